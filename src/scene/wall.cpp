// The walls of the deck: the corners of a wall line from its named points, the wall
// lines themselves (materials looked up by name), and the table of named wall types.
#include "scene/wall.h"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "io/console.h"
#include "io/records.h"
#include "scene/points.h"

namespace WALL {

// Both points must already be defined, since an unknown name stops the run in the lookup.
void SET_CORNERS_FROM_POINTS(WALL_GEOMETRY& geometry, const Name10& first, const Name10& second,
                             const DeckLine& line) {
    Vec3& a = geometry.POINT1;
    Vec3& b = geometry.POINT2;
    THE_POINTS::LOOK_UP_COORDS(first, a.x, a.y, a.z);
    THE_POINTS::LOOK_UP_COORDS(second, b.x, b.y, b.z);
    for (int axis = 0; axis < 3; ++axis) {
        // Each axis is sorted by itself, so the corners need not be the named points: (4,0,0) and
        // (0,0,3) give POINT1 (0,0,0) and POINT2 (4,0,3), the same rectangle.
        if (a[axis] > b[axis]) std::swap(a[axis], b[axis]);
    }
    CHECK_WALL_PLANE(geometry, line);
}

}  // namespace WALL

namespace {

[[noreturn]] void cannot_read(const DeckLine& line) {
    CONSOLE::FATAL({RECORDS::FREE("Fatal error! Cannot read input line:"), RECORDS::FREE(line)});
}

[[noreturn]] void cannot_read_layered(const DeckLine& line) {
    CONSOLE::FATAL(
        {RECORDS::FREE("Fatal error! Cannot read layered wall line:"), RECORDS::FREE(line)});
}

// Copies the numbers into the record, so the material must be defined above the wall line, and the
// wall keeps the values found at this moment.
void copy_material(SOLID_WALL_RECORD& wall, const Name10& material) {
    THE_MATERIALS::FIND_MATERIAL_PARAMETERS(material, wall.EPSR, wall.SIGMA, wall.MUR);
}

}  // namespace

namespace THE_SOLID_WALLS {

void READ_ONE_SOLID_WALL(SOLID_WALL_RECORD& wall, const DeckLine& line) {
    Name10 first, second, material;
    REAL thickness = 0;
    if (!RECORDS::READ_LIST(line.view(), 12, 80, first, second, material, thickness)) {
        cannot_read(line);
    }
    // Scaled to the unit of the coordinates: 15 on the line is stored as 0.15.
    wall.GEOMETRY.THICKNESS = thickness * 0.01f;

    WALL::SET_CORNERS_FROM_POINTS(wall.GEOMETRY, first, second, line);
    copy_material(wall, material);
}

// Sets only the z of the corners and leaves their x and y as they are. z is the middle plane of
// the slab: a thickness of 20 becomes 0.2 and puts it at -0.1.
void DEFINE_THE_FLOOR(SOLID_WALL_RECORD& wall, const DeckLine& line) {
    Name10 material;
    REAL thickness = 0;
    if (!RECORDS::READ_LIST(line.view(), 6, 80, material, thickness)) cannot_read(line);
    wall.GEOMETRY.THICKNESS = thickness * 0.01f;
    // The upper face (FRONT) lies at z = 0.
    const REAL z = -wall.GEOMETRY.THICKNESS / 2.0f;
    wall.GEOMETRY.POINT1.z = z;
    wall.GEOMETRY.POINT2.z = z;
    copy_material(wall, material);
}

// Like the floor, sets only z, at the slab's middle plane: thickness 20 and lower face 3 give z =
// 3.1, while height returns 3.
void DEFINE_THE_CEILING(SOLID_WALL_RECORD& wall, REAL& height, const DeckLine& line) {
    Name10 material;
    REAL thickness = 0;
    REAL lower_face = 0;
    if (!RECORDS::READ_LIST(line.view(), 8, 80, material, thickness, lower_face)) {
        cannot_read(line);
    }
    wall.GEOMETRY.THICKNESS = thickness * 0.01f;
    // The lower face (BACK) lies at the given height.
    const REAL z = lower_face + wall.GEOMETRY.THICKNESS / 2.0f;
    wall.GEOMETRY.POINT1.z = z;
    wall.GEOMETRY.POINT2.z = z;
    copy_material(wall, material);
    height = lower_face;
}

}  // namespace THE_SOLID_WALLS

namespace THE_LAYERED_WALLS {

// Reads the line twice, because the number of layers must be known before the layers themselves
// can be read.
void READ_ONE_LAYERED_WALL(LAYERED_WALL_RECORD& wall, const DeckLine& line) {
    Name10 first, second;
    int n = 0;
    if (!RECORDS::READ_LIST(line.view(), 14, 120, first, second, n)) cannot_read_layered(line);
    // These tests leave n between 2 and MAX_LAYERS, which keeps the fixed-size arrays below within
    // bounds.
    if (n == 1) {
        CONSOLE::FATAL({RECORDS::FREE("Fatal error: layered wall with only one layer."),
                        RECORDS::FREE("Use SOLID_WALL for a wall with one layer.")});
    } else if (n > MAX_LAYERS) {
        CONSOLE::FATAL({RECORDS::FREE("Fatal Error: a layered wall has too many layers!")});
    } else if (n < 1) {
        CONSOLE::FATAL(
            {RECORDS::FREE("Fatal error: layered wall with no layers."), RECORDS::FREE(line)});
    }

    // Second pass over the same columns, now with the n layers.
    std::array<Name10, MAX_LAYERS> names;
    std::array<REAL, MAX_LAYERS> thickness{};
    {
        RECORDS::ListReader reader(line.view(), 14, 120);
        int again = 0;
        // A new reader starts at the first column again, so the two names and the count are read
        // once more just to step past them.
        bool ok = reader.next(first) && reader.next(second) && reader.next(again);
        for (int k = 0; ok && k < n; ++k) ok = reader.next(names[k]) && reader.next(thickness[k]);
        if (!ok) cannot_read_layered(line);
    }

    WALL::SET_CORNERS_FROM_POINTS(wall.GEOMETRY, first, second, line);

    wall.NUM_LAYERS = n;
    for (int k = 0; k < n; ++k) {
        THE_MATERIALS::FIND_MATERIAL_PARAMETERS(names[k], wall.LAYER_EPSR[k], wall.LAYER_SIGMA[k],
                                                wall.LAYER_MUR[k]);
        wall.LAYER_THICKNESS[k] = thickness[k] * 0.01f;
    }
    // The wall's thickness is the sum of its scaled layers: 1.25, 10 and 1.25 on the line give
    // 0.125.
    REAL total = 0;
    for (int k = 0; k < n; ++k) total += wall.LAYER_THICKNESS[k];
    wall.GEOMETRY.THICKNESS = total;
}

}  // namespace THE_LAYERED_WALLS

namespace WALL_TYPE_DEFINITIONS {

State& state() {
    static State s;
    return s;
}

void reset() {
    state() = State{};
}

namespace {

// Blanks of a deck line; a tab separates words as a blank does, as in the list reader.
bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

// Stores a named wall type as its kind letter and the unparsed rest of the line; the layer or
// material words are not checked here.
void READ_WALL_DEFINITION(const DeckLine& line) {
    State& s = state();
    // The definition is counted before the capacity test.
    ++s.NUM_WALL_DEFINITIONS;
    // With the count already raised, the entry numbered MAX_WALL_DEFINITIONS still passes and the
    // next one stops the run.
    if (s.NUM_WALL_DEFINITIONS > MAX_WALL_DEFINITIONS) {
        CONSOLE::FATAL({RECORDS::FREE("Fatal error: too many wall definitions."),
                        RECORDS::FREE("Increase dimension MAX_WALL_DEFINITIONS")});
    }
    s.DEFINED_WALLS.emplace_back();
    WALL_DEFINITION& entry = s.DEFINED_WALLS.back();

    // Only the name comes from the list reader; the definition is free text containing blanks, so
    // the rest is scanned by hand.
    if (!RECORDS::READ_LIST(line.view(), 11, 120, entry.NAME)) {
        CONSOLE::FATAL({RECORDS::FREE("Fatal error reading input line:"), RECORDS::FREE(line)});
    }

    // From column 10: blanks, the name, blanks; the next word's first letter is the kind.
    const std::string_view text = line.view();
    std::size_t i = 9;
    while (i < text.size() && is_blank(text[i])) ++i;
    while (i < text.size() && !is_blank(text[i])) ++i;
    while (i < text.size() && is_blank(text[i])) ++i;
    // A line that ends after the name gives a blank here and fails the test below. Only the first
    // letter counts, and it must be a capital.
    const char kind = i < text.size() ? text[i] : ' ';
    if (kind != 'S' && kind != 'L') {
        CONSOLE::FATAL({RECORDS::FREE("Fatal Error: a WALLTYPE must be either"),
                        RECORDS::FREE("\"SOLID\" or \"LAYERED\".")});
    }
    entry.KIND = kind;

    // The definition is what follows the kind word, up to 80 characters.
    while (i < text.size() && !is_blank(text[i])) ++i;
    while (i < text.size() && is_blank(text[i])) ++i;
    // A kind letter was found, so i is at most text.size() and substr cannot throw; a line ending
    // after the kind word gives an empty definition.
    entry.DEFINITION = Text80(text.substr(i));
}

// Searches in definition order, so the first entry of that name is the one returned. For an
// unknown name it lists the defined types and stops the run.
void LOOK_UP_WALL_TYPE(const Name20& name, char& kind, Text80& definition) {
    const State& s = state();
    for (const WALL_DEFINITION& entry : s.DEFINED_WALLS) {
        if (entry.NAME == name) {
            kind = entry.KIND;
            definition = entry.DEFINITION;
            return;
        }
    }
    CONSOLE::Console& console = CONSOLE::console();
    console.line(RECORDS::FREE("Fatal Error: Wall type has not been defined!"));
    console.line(RECORDS::FREE("Wall type=", name));
    console.line(RECORDS::FREE("Defined wall types:"));
    for (const WALL_DEFINITION& entry : s.DEFINED_WALLS) console.line(RECORDS::FREE(entry.NAME));
    // The message is already on the console, written line by line because the number of names
    // varies; this call only ends the run.
    CONSOLE::FATAL({});
}

}  // namespace WALL_TYPE_DEFINITIONS
