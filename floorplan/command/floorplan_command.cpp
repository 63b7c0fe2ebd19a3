/*
 * Turns a command line into options and carries out the conversion they ask for, from a DXF
 * drawing and a layer map to a deck file and a summary. run_wavix_floorplan parses the arguments
 * and hands them to convert, which reads the inputs, flattens the drawing to metres, turns it,
 * builds walls, openings and slabs, and gathers them as panels. The index of a layer's rule in the
 * map ties the steps together: tallies, segments, thicknesses, opening counts and name codes are
 * vectors with one entry per rule. Helpers report bad input by throwing InputError, which
 * run_wavix_floorplan turns into a message and an exit status. The deck is written only after the
 * checks that can refuse it.
 */
#include "floorplan/command/floorplan_command.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "floorplan/deck/deck_writer.h"
#include "floorplan/reading/drawing_flatten.h"
#include "floorplan/reading/dxf_reader.h"
#include "floorplan/reading/header_deck.h"
#include "floorplan/reading/layer_map.h"
#include "floorplan/walls/alignment.h"
#include "floorplan/walls/openings.h"
#include "floorplan/walls/slabs.h"
#include "floorplan/walls/wall_cleaning.h"
#include "io/safe_create.h"

namespace wavix_floorplan {

namespace {

constexpr const char* kTool = "wavix-floorplan: ";
constexpr const char* kVersion = "1.0";
// Limits of the program that reads the deck. convert compares its counts with them at the end and
// only warns.
constexpr std::size_t kMostSolidWalls = 5000, kMostLayeredWalls = 5000, kMostPoints = 20000;
constexpr int kMostPanelsPerLayer = 99999;  // the number in a 10-character name
// A point name is prefix, layer code, panel number and one letter; name_codes shares out the 10
// characters among them.
constexpr std::size_t kLongestName = 10, kLongestCode = 4, kLongestPrefix = 3;
constexpr std::uintmax_t kLargestDrawing = 512u << 20;

// Accepts the text only if all of it is one finite number. A character left after the number
// refuses it, so "2.5m" gives nothing, while "2.5 " passes because >> skips blanks.
std::optional<double> parse_real(const std::string& text) {
    std::istringstream in(text);
    double value = 0;
    char extra = 0;
    if (!(in >> value) || in >> extra || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Takes the argument after an option and moves k onto it, so the caller's loop does not read it
// again as an option. A leading dash is not looked at, which lets "--elevation -3" work. At the
// end of the list it sets the error, which also ends the caller's loop.
std::optional<std::string> word_after(const std::vector<std::string>& arguments, std::size_t& k,
                                      CommandLine& command) {
    if (k + 1 < arguments.size()) return arguments[++k];
    command.error = arguments[k] + " needs a value";
    return std::nullopt;
}

// The cast matters: isalnum is undefined for a negative char, which a byte above 127 can be.
bool valid_prefix(const std::string& text) {
    return !text.empty() && text.size() <= kLongestPrefix &&
           std::all_of(text.begin(), text.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// Fixed-point text with no minus sign on a value that rounds to zero: -0.004 with two decimals is
// below half of 0.01, so it is set to 0 and printed as 0.00, not -0.00.
std::string fixed(double value, int decimals) {
    if (std::fabs(value) < 0.5 * std::pow(10.0, -decimals)) value = 0;
    std::ostringstream s;
    s.setf(std::ios::fixed);
    s.precision(decimals);
    s << value;
    return s.str();
}

// "1 wall", "2 walls": a count with its noun in agreement.
std::string counted(std::size_t n, const std::string& one, const std::string& many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Cuts the folders off: plans/floor1.dxf becomes floor1.dxf.
std::string base_name(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

}  // namespace

// Reads the arguments from left to right and stops at the first error; a repeated option replaces
// the earlier value. --help does not end the scan, but an error before it does, so "--bogus
// --help" is reported as an error.
CommandLine parse_command_line(const std::vector<std::string>& arguments) {
    CommandLine command;
    FloorplanOptions& o = command.options;
    for (std::size_t k = 0; k < arguments.size() && command.error.empty(); ++k) {
        const std::string& a = arguments[k];
        if (a == "--help" || a == "-h") {
            command.help = true;
        } else if (a == "--version") {
            command.version = true;
        } else if (a == "-o" || a == "--output") {
            if (const auto w = word_after(arguments, k, command)) o.output = *w;
        } else if (a == "--layers") {
            if (const auto w = word_after(arguments, k, command)) o.layers = *w;
        } else if (a == "--header") {
            if (const auto w = word_after(arguments, k, command)) o.header = *w;
        } else if (a == "--elevation") {
            const auto w = word_after(arguments, k, command);
            const auto v = w ? parse_real(*w) : std::nullopt;
            // When the value is missing, w is empty, neither branch runs, and the message set by
            // word_after stands. --diagonals and --prefix follow the same pattern.
            if (w && (!v || std::fabs(*v) > 10000)) {
                command.error = "--elevation needs a height in metres, not '" + *w + "'";
            } else if (v) {
                o.elevation = *v;
            }
        } else if (a == "--rotate") {
            const auto w = word_after(arguments, k, command);
            if (!w) continue;
            // An empty rotation_deg alone could mean either "auto" or "no --rotate"; this flag
            // tells them apart until the end of the parse.
            o.rotation_given = true;
            if (*w == "auto") {
                // Also drops an angle set by an earlier --rotate.
                o.rotation_deg.reset();
            } else if (const auto v = parse_real(*w); v && std::fabs(*v) <= 360) {
                o.rotation_deg = *v;
            } else {
                command.error = "--rotate needs an angle in degrees or auto, not '" + *w + "'";
            }
        } else if (a == "--units") {
            const auto w = word_after(arguments, k, command);
            if (!w) continue;
            const std::map<std::string, double> units = {{"m", 1.0}, {"cm", 0.01}, {"mm", 0.001}};
            if (const auto u = units.find(*w); u != units.end()) {
                o.metres_per_unit = u->second;
                o.units_name = *w;
            } else {
                command.error = "--units needs m, cm or mm, not '" + *w + "'";
            }
        } else if (a == "--diagonals") {
            const auto w = word_after(arguments, k, command);
            const auto v = w ? parse_real(*w) : std::nullopt;
            if (w && (!v || !(*v >= 0.05 && *v <= 10))) {
                command.error = "--diagonals needs a step of 0.05 to 10 metres, not '" + *w + "'";
            } else if (v) {
                o.diagonal_step = v;
            }
        } else if (a == "--prefix") {
            const auto w = word_after(arguments, k, command);
            if (w && !valid_prefix(*w)) {
                command.error = "--prefix needs 1 to 3 letters or digits, not '" + *w + "'";
            } else if (w) {
                o.prefix = *w;
            }
        } else if (a.size() > 1 && a[0] == '-') {
            // A lone "-" is too short to count as an option and is taken as the drawing's name.
            command.error = "unknown option " + a;
        } else if (!o.drawing.empty()) {
            command.error = "more than one drawing given";
        } else {
            o.drawing = a;
        }
    }
    // Help and version need no files, so they return before the checks for missing arguments.
    if (!command.error.empty() || command.help || command.version) return command;
    // From here on an empty rotation_deg means auto; without --rotate the drawing is turned by 0
    // degrees.
    if (!o.rotation_given) o.rotation_deg = 0;
    if (o.drawing.empty()) {
        command.error = "no DXF drawing given";
    } else if (o.layers.empty()) {
        command.error = "no layer map given (--layers LAYERS.txt)";
    } else if (o.output.empty()) {
        command.error = "no output file given (-o FLOOR.wvi)";
    }
    return command;
}

// The text repeats limits that the parser enforces, such as the 1 to 3 characters of a prefix, the
// step of --diagonals and the unit names; change them together.
std::string usage_text() {
    return "usage: wavix-floorplan PLAN.dxf --layers LAYERS.txt [--elevation Z] [--rotate DEG|auto]\n"
           "                       [--units m|cm|mm] [--header HEADER.wvi] [--diagonals STEP]\n"
           "                       [--prefix TEXT] -o FLOOR.wvi\n"
           "Converts the walls, openings and slabs of an ASCII DXF floor plan into the POINT and\n"
           "DEFINEWALL lines of a deck.\n"
           "\n"
           "LAYERS.txt, one line per DXF layer ('#' starts a comment; heights in metres above\n"
           "the storey's elevation):\n"
           "  LAYER wall WALLTYPE BOTTOM TOP    lines are walls from BOTTOM to TOP; two parallel\n"
           "                                    lines 5-60 cm apart are the faces of one wall\n"
           "  LAYER window WALLTYPE SILL HEAD   lines in a wall: an opening filled from SILL to\n"
           "                                    HEAD, the wall kept below and above\n"
           "  LAYER door HEAD                   lines in a wall: open from the floor to HEAD\n"
           "  LAYER slab WALLTYPE THICKNESS     closed outlines: a horizontal panel at the\n"
           "                                    storey's elevation (THICKNESS in metres)\n"
           "  LAYER ignore                      drawn nowhere\n"
           "\n"
           "Options:\n"
           "  -o, --output FLOOR.wvi  the deck fragment (written whole or not at all)\n"
           "  --layers LAYERS.txt     the layer map\n"
           "  --elevation Z           lifts everything by Z metres (the storey's floor)\n"
           "  --rotate DEG|auto       turns the drawing about the origin by DEG degrees\n"
           "                          counter-clockwise, or by the angle that puts the most\n"
           "                          wall length on the axes; walls within 1 degree of an\n"
           "                          axis are then put on it\n"
           "  --units m|cm|mm         the drawing's unit (default: its $INSUNITS)\n"
           "  --header HEADER.wvi     a deck written first (frequency, materials, wall types,\n"
           "                          source, receivers); it must define every wall type of\n"
           "                          the map, whose thickness the drawing is checked against\n"
           "  --diagonals STEP        approximates a wall off the axes by a staircase of\n"
           "                          axis-aligned panels STEP metres long (default: left out)\n"
           "  --prefix TEXT           1 to 3 letters or digits that start every point name\n"
           "                          (one per storey, so that joined storeys keep unique\n"
           "                          names; the layer codes are shortened to make room)\n"
           "  --help, --version\n"
           "\n"
           "The summary goes to standard error. Exit status: 0 done, 1 a bad drawing, layer\n"
           "map or header (file:LINE: ...) or an unwritable output, 2 a wrong command line.\n";
}

std::string version_text() {
    return std::string("wavix-floorplan ") + kVersion + "\n";
}

namespace {

// Returns the file's bytes as one string; what is the noun for the message. The size is tested
// before the file is read into memory, and a file of exactly 512 MiB still passes. If the size
// cannot be found, the test is skipped and opening the file decides.
std::string read_whole(const std::string& path, const std::string& what) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (!ec && size > kLargestDrawing) {
        throw InputError(path + ":1: the " + what + " is larger than 512 MiB");
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) throw InputError(std::string(kTool) + "cannot open " + path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string where(const std::string& file, int line) {
    return file + ":" + std::to_string(line) + ": ";
}

// Counts of one layer for the summary, kept at the index of its rule. The shape counts are taken
// while the drawing is sorted by layer; walls and wall_length come after the walls are cleaned and
// joined.
struct LayerTally {
    std::size_t walls = 0, curved = 0, shapes = 0, slabs = 0, open_outlines = 0;
    double wall_length = 0;
};

// The factor from drawing units to metres. --units wins over the drawing's own $INSUNITS; name
// receives the unit and where it came from, for the deck's comments and the summary.
double metres_per_unit(const FloorplanOptions& o, const DxfDrawing& drawing, std::string& name) {
    if (o.metres_per_unit) {
        name = o.units_name + " (--units)";
        return *o.metres_per_unit;
    }
    const int line = drawing.insunits ? drawing.insunits_line : 1;
    if (!drawing.insunits || *drawing.insunits == 0) {
        throw InputError(where(o.drawing, line) +
                         "the drawing gives no units ($INSUNITS is missing or 0): give "
                         "--units m, cm or mm");
    }
    // The $INSUNITS codes that are accepted, with their length in metres. With code 4 a line of
    // 6,000 units is 6,000 x 0.001 = 6 m long.
    const std::map<int, std::pair<double, const char*>> known = {
        {1, {0.0254, "in"}}, {2, {0.3048, "ft"}}, {4, {0.001, "mm"}},
        {5, {0.01, "cm"}},   {6, {1.0, "m"}}};
    const auto unit = known.find(*drawing.insunits);
    if (unit == known.end()) {
        throw InputError(where(o.drawing, line) + "$INSUNITS " +
                         std::to_string(*drawing.insunits) +
                         " is not a unit the importer knows (in, ft, mm, cm, m): give --units "
                         "m, cm or mm");
    }
    name = std::string(unit->second.second) + " ($INSUNITS)";
    return unit->second.first;
}

// The straight edges between neighbouring points, each carrying the shape's line number. The test
// k + 1 < n also holds off an empty shape, where n - 1 would wrap round.
std::vector<Segment> edges_of(const FlatShape& shape) {
    std::vector<Segment> edges;
    const std::size_t n = shape.points.size();
    for (std::size_t k = 0; k + 1 < n; ++k) edges.push_back({shape.points[k], shape.points[k + 1], shape.line});
    // A closed shape of two points gets no closing edge, as that would be its only edge again,
    // backwards.
    if (shape.closed && n > 2) edges.push_back({shape.points[n - 1], shape.points[0], shape.line});
    return edges;
}

// A diagonal wall's centre line, in the plane.
struct Diagonal {
    Vec2 a, b;
    // rule is the index of the layer's rule, line the place in the drawing that messages name.
    int rule = 0, line = 0;
};

// The walls of one layer from its segments (already turned): short ones dropped, the
// rest snapped, merged and paired, per direction.
void walls_of_layer(const std::vector<Segment>& segments, int rule, double type_thickness,
                    std::vector<Wall>& walls, std::vector<Diagonal>& diagonals,
                    std::size_t& dropped) {
    // A strand is a line reduced to its offset across the direction and its extent along it, which
    // is the form merge_collinear works on.
    std::vector<Strand> along_x, along_y;
    std::vector<Segment> slanted;
    for (const Segment& s : segments) {
        // Tested first, so that a tiny segment, whose direction means little, becomes neither a
        // wall nor a diagonal.
        if (length(s) < kShortest) {
            ++dropped;
        } else if (const auto l = snap_to_axis(s)) {
            (l->axis == Axis::X ? along_x : along_y).push_back({l->c, l->lo, l->hi, l->line});
        } else {
            slanted.push_back(s);
        }
    }
    for (const Axis axis : {Axis::X, Axis::Y}) {
        for (const WallStrand& w :
             pair_double_lines(merge_collinear(axis == Axis::X ? along_x : along_y))) {
            Wall wall;
            wall.at = {axis, w.v, w.lo, w.hi, w.line};
            wall.drawn_thickness = w.drawn_thickness;
            // A wall drawn as a single line has no drawn thickness and takes that of its wall
            // type, which is 0 when no header gives one.
            wall.thickness = w.drawn_thickness.value_or(type_thickness);
            wall.rule = rule;
            walls.push_back(wall);
        }
    }
    // Diagonals of one direction (within the snap angle) are paired in their own frame.
    auto direction = [](const Segment& s) {
        // The direction in degrees from 0 up to 180, whichever end comes first: a line from (1, 1)
        // to (0, 0) gives -135, then 225, then 45, the same as the line drawn the other way.
        double a = std::atan2(s.b.y - s.a.y, s.b.x - s.a.x) / kDegree;
        a = std::fmod(a + 360.0, 180.0);
        return a;
    };
    // Sorting puts like directions next to each other, so that one pass can cut them into groups.
    std::sort(slanted.begin(), slanted.end(),
              [&](const Segment& p, const Segment& q) { return direction(p) < direction(q); });
    for (std::size_t first = 0; first < slanted.size();) {
        std::size_t end = first + 1;
        // Each direction is compared with the first of the group, not with its neighbour, so a
        // chain of small differences cannot stretch a group beyond the snap angle.
        while (end < slanted.size() &&
               direction(slanted[end]) - direction(slanted[first]) <= kSnapDegrees) {
            ++end;
        }
        const double angle = direction(slanted[first]) * kDegree;
        std::vector<Strand> strands;
        for (std::size_t k = first; k < end; ++k) {
            // Turned back by the group's angle, its lines run nearly along x and can be merged and
            // paired like walls on an axis. A line from (0, 0) to (1, 1) becomes the strand at
            // offset 0 from 0 to 1.414; averaging the two y values levels a small remaining tilt.
            const Vec2 a = rotated(slanted[k].a, -angle), b = rotated(slanted[k].b, -angle);
            strands.push_back({0.5 * (a.y + b.y), std::min(a.x, b.x), std::max(a.x, b.x),
                               slanted[k].line});
        }
        // The paired centre lines are turned forward again into the plan. Their drawn thickness is
        // not kept.
        for (const WallStrand& w : pair_double_lines(merge_collinear(strands))) {
            diagonals.push_back({rotated({w.lo, w.v}, angle), rotated({w.hi, w.v}, angle), rule,
                                 w.line});
        }
        first = end;
    }
}

std::string point_text(Vec2 p) { return "(" + metres(p.x) + ", " + metres(p.y) + ")"; }

// The layers' codes, as long as a name of prefix, code, panel number and A or B fits in
// 10 characters (4 at most; shortened for a prefix or long numbers).
std::vector<std::string> name_codes(const FloorplanOptions& o, const LayerMap& map,
                                    const std::vector<int>& per_rule) {
    // Starts at 1 so that at least one digit is reserved.
    int most = 1;
    for (const int count : per_rule) most = std::max(most, count);
    const std::size_t digits = std::to_string(most).size();
    // With no prefix and 120 panels there is room for 10 - 1 - 0 - 3 = 6 characters, cut to 4;
    // with a prefix of 3 and 99,999 panels it is 10 - 1 - 3 - 5 = 1. The subtraction is unsigned
    // and stays at 1 or more only because the prefix length and the panels per layer are limited
    // beforehand.
    const std::size_t length = std::min(kLongestCode, kLongestName - 1 - o.prefix.size() - digits);
    std::vector<std::string> codes = layer_codes(map.rules, length);
    for (std::size_t r = 0; r < map.rules.size(); ++r) {
        // A layer without panels needs no code, so an empty one is an error only where panels must
        // be named.
        if (per_rule[r] > 0 && codes[r].empty()) {
            throw InputError(where(o.layers, map.rules[r].line) + "layer " + map.rules[r].layer +
                             " is left without a name for its panels: the last words of the "
                             "layer names begin too much alike");
        }
    }
    return codes;
}

// The deck is written whole under a temporary name beside it (.NAME.PID) and renamed over
// its name: a reader never sees half a deck. A symbolic link at either name is refused,
// never followed.
void write_atomically(const std::string& path, const std::string& text) {
    // Builds the error for the caller to throw; each failure below names the output path through
    // it.
    const auto refused = [&path](const std::string& reason) {
        return InputError(std::string(kTool) + "cannot write " + path + ": " + reason);
    };
    if (const int error = SAFE_CREATE::CHECK_NAME(path); error != 0)
        throw refused(SAFE_CREATE::REASON(error));
    const std::filesystem::path target(path);
    // The temporary file must lie in the target's own folder, since a rename does not work across
    // file systems. A bare file name has no parent path and means the current folder.
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    // For out/floor.wvi and process 4321 this is out/.floor.wvi.4321.
    const std::string temporary =
        (folder / ("." + target.filename().string() + "." + std::to_string(::getpid())))
            .string();
    int error = 0;
    const int fd = SAFE_CREATE::OPEN_TEMPORARY(temporary, error);
    if (fd < 0) throw refused(temporary + ": " + SAFE_CREATE::REASON(error));
    std::size_t written = 0;
    // write may take only part of the text, so the loop carries on from what was written. An
    // interrupted call is repeated, and a call that writes nothing counts as an I/O error, which
    // keeps the loop from running for ever.
    while (error == 0 && written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) error = n < 0 ? errno : EIO;
        else written += static_cast<std::size_t>(n);
    }
    // The data must be on disk before the rename; otherwise a crash could leave the final name on
    // a file without its contents.
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    // The descriptor is closed even after a failure, and an error from close is kept only if there
    // was none before it.
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0) error = SAFE_CREATE::RENAME_OVER(temporary, path);
    // Whatever failed since the temporary file was opened, that file is removed before the error
    // is thrown.
    if (error != 0) {
        ::unlink(temporary.c_str());
        throw refused(SAFE_CREATE::REASON(error));
    }
}

// Runs the whole conversion and returns kExitDone, or throws InputError. Warnings go to err as
// they are found, so some may appear before an error that leaves no deck written.
int convert(const FloorplanOptions& o, std::ostream& err) {
    // The layer map and the header.
    std::ifstream map_file(o.layers);
    if (!map_file) throw InputError(std::string(kTool) + "cannot open " + o.layers);
    const LayerMap map = read_layer_map(map_file, o.layers);
    const std::vector<LayerRule>& rules = map.rules;
    std::optional<HeaderDeck> header;
    if (!o.header.empty()) header = read_header_deck(read_whole(o.header, "header"));
    // An entry stays 0 for a rule without a wall type, without a header, or when the header gives
    // the type no thickness.
    std::vector<double> type_thickness(rules.size(), 0);
    std::map<std::string, bool> type_layered;
    for (std::size_t r = 0; r < rules.size(); ++r) {
        if (rules[r].wall_type.empty() || !header) continue;
        const auto type = header->wall_types.find(rules[r].wall_type);
        if (type == header->wall_types.end()) {
            throw InputError(where(o.layers, rules[r].line) + "the wall type " +
                             rules[r].wall_type + " is not defined in " + o.header +
                             " (no WALLTYPE line names it)");
        }
        type_thickness[r] = type->second.thickness_m.value_or(0);
        // Kept by type name, since the panels carry the name of their wall type.
        type_layered[rules[r].wall_type] = type->second.layered;
    }

    // The drawing, flat and in metres.
    const DxfDrawing drawing = read_dxf(read_whole(o.drawing, "drawing"), o.drawing);
    std::string units;
    const double scale = metres_per_unit(o, drawing, units);
    const std::vector<FlatShape> shapes = flatten(drawing, scale, o.drawing);
    if (shapes.empty()) {
        throw InputError(where(o.drawing, drawing.lines) +
                         "the drawing is empty: no LINE, LWPOLYLINE, POLYLINE, ARC, CIRCLE or "
                         "INSERT in model space");
    }
    std::vector<LayerTally> tally(rules.size());
    // Counted per layer, so that a layer missing from the map gives one message, however many
    // entities it has.
    std::map<std::string, std::size_t> unmapped;
    // The index of each shape's rule, or -1 for a layer not in the map; later loops skip the -1
    // shapes.
    std::vector<int> rule_of(shapes.size(), -1);
    for (std::size_t k = 0; k < shapes.size(); ++k) {
        const LayerRule* rule = map.find(shapes[k].layer);
        if (!rule) {
            ++unmapped[shapes[k].layer];
            continue;
        }
        // map.find must return a pointer into map.rules, to which rules refers; the difference
        // from its start is the rule's index. A pointer to a copy would give nonsense here.
        rule_of[k] = static_cast<int>(rule - rules.data());
        LayerTally& t = tally[static_cast<std::size_t>(rule_of[k])];
        ++t.shapes;
        if (shapes[k].curved) ++t.curved;
    }
    for (const auto& [layer, count] : unmapped) {
        err << kTool << "layer " << layer << " is not in " << base_name(o.layers) << ": its "
            << counted(count, "entity is", "entities are") << " ignored\n";
    }

    // Turned onto the axes.
    std::vector<Segment> wall_segments;
    // Collected before any turning, because the automatic angle is worked out from these edges.
    // Only wall layers count, so slabs and openings have no say in it.
    for (std::size_t k = 0; k < shapes.size(); ++k) {
        if (rule_of[k] < 0 || rules[static_cast<std::size_t>(rule_of[k])].role != LayerRole::Wall) continue;
        for (const Segment& s : edges_of(shapes[k])) wall_segments.push_back(s);
    }
    const double rotation_deg = o.rotation_deg ? *o.rotation_deg : auto_rotation_degrees(wall_segments);
    const double turn = rotation_deg * kDegree;
    // Returns a turned copy and leaves shapes in the drawing's own coordinates.
    auto turned = [&](const FlatShape& shape) {
        FlatShape t = shape;
        for (Vec2& p : t.points) p = rotated(p, turn);
        return t;
    };

    // Walls, openings, slabs.
    std::size_t dropped = 0;
    std::vector<Wall> walls;
    std::vector<Diagonal> diagonals;
    std::vector<OpeningPiece> pieces;
    std::vector<Panel> slab_panels;
    // Segments are kept apart by rule, so two parallel lines are paired as the faces of one wall
    // only if they are on the same layer.
    std::vector<std::vector<Segment>> layer_segments(rules.size());
    for (std::size_t k = 0; k < shapes.size(); ++k) {
        if (rule_of[k] < 0) continue;
        const auto r = static_cast<std::size_t>(rule_of[k]);
        const LayerRule& rule = rules[r];
        if (rule.role == LayerRole::Ignore) continue;
        const FlatShape shape = turned(shapes[k]);
        if (rule.role == LayerRole::Wall) {
            for (const Segment& s : edges_of(shape)) layer_segments[r].push_back(s);
        } else if (rule.role == LayerRole::Window || rule.role == LayerRole::Door) {
            if (shape.curved) continue;  // a door's swing
            for (const Segment& s : edges_of(shape)) {
                // Only lines on an axis become opening pieces; short ones and those off the axes
                // are passed over without being counted.
                if (length(s) < kShortest) continue;
                if (const auto l = snap_to_axis(s)) pieces.push_back({*l, rule_of[k]});
            }
        } else if (rule.role == LayerRole::Slab) {
            // An outline that is open or has fewer than three points encloses nothing; it is
            // counted for the summary and left out.
            if (!shape.closed || shape.points.size() < 3) {
                ++tally[r].open_outlines;
                continue;
            }
            ++tally[r].slabs;
            // The outline may be split into several rectangles, each a panel of its own, but it
            // counts as one slab. z0 and z1 are equal because a panel is a flat plane; the
            // thickness lies in the wall type.
            for (const Rectangle& q : slab_rectangles(shape.points)) {
                Panel p;
                p.plane = Plane::FixedZ;
                p.x0 = q.x0;
                p.y0 = q.y0;
                p.x1 = q.x1;
                p.y1 = q.y1;
                p.z0 = p.z1 = o.elevation;
                p.wall_type = rule.wall_type;
                p.rule = rule_of[k];
                slab_panels.push_back(p);
            }
            // The map's thickness is only compared with the header's, never written to the deck. A
            // slab of 0.20 m against a type of 0.25 m is warned about; against 0.205 m it is
            // within the 1 cm allowed.
            if (header && std::fabs(type_thickness[r] - rule.slab_thickness) > 0.01) {
                err << kTool << "warning: " << where(o.drawing, shape.line) << "the slab on layer "
                    << shape.layer << " is " << fixed(100 * rule.slab_thickness, 1)
                    << " cm thick in the map, its wall type " << rule.wall_type << " "
                    << fixed(100 * type_thickness[r], 1) << " cm\n";
            }
        }
    }
    for (std::size_t r = 0; r < rules.size(); ++r) {
        if (rules[r].role != LayerRole::Wall) continue;
        // walls grows layer by layer; this marks where the present layer's walls begin, so that
        // only they are compared with its wall type.
        const std::size_t before = walls.size();
        walls_of_layer(layer_segments[r], static_cast<int>(r), type_thickness[r], walls,
                       diagonals, dropped);
        for (std::size_t w = before; w < walls.size(); ++w) {
            const Wall& wall = walls[w];
            // Only a wall drawn with two faces has a thickness of its own to compare.
            if (header && wall.drawn_thickness &&
                std::fabs(*wall.drawn_thickness - type_thickness[r]) > 0.01) {
                err << kTool << "warning: " << where(o.drawing, wall.at.line) << "a wall on layer "
                    << rules[r].layer << " is drawn " << fixed(100 * *wall.drawn_thickness, 1)
                    << " cm thick, its wall type " << rules[r].wall_type << " is "
                    << fixed(100 * type_thickness[r], 1) << " cm\n";
            }
        }
        if (tally[r].curved > 0) {
            err << kTool << "layer " << rules[r].layer << ": "
                << counted(tally[r].curved, "arc, circle or bulged polyline",
                           "arcs, circles or bulged polylines")
                << " approximated by straight pieces of at most 50 cm\n";
        }
    }
    // Works on the walls of all layers together, as does join_walls after it, so both wait until
    // the loop over the layers has finished. The tallies below are taken afterwards and count only
    // the walls that remain.
    const std::size_t outline_lines = drop_outline_lines(walls);
    join_walls(walls);
    // Orders the walls by layer, direction, offset and start, so the panels made from them follow
    // the plan and not the order of entities in the drawing.
    std::stable_sort(walls.begin(), walls.end(), [](const Wall& a, const Wall& b) {
        return std::tie(a.rule, a.at.axis, a.at.c, a.at.lo) < std::tie(b.rule, b.at.axis, b.at.c, b.at.lo);
    });
    for (const Wall& w : walls) {
        LayerTally& t = tally[static_cast<std::size_t>(w.rule)];
        ++t.walls;
        t.wall_length += w.at.hi - w.at.lo;
    }
    OpeningCounts openings;
    // Besides returning the panels, this fills openings with the placed and unplaced counts per
    // rule.
    std::vector<Panel> panels = wall_panels(walls, pieces, rules, o.elevation, openings);

    // Diagonals: listed, and left out or approximated.
    double diagonal_length = 0, total_length = 0;
    std::size_t stair_panels = 0;
    for (const Wall& w : walls) total_length += w.at.hi - w.at.lo;
    // Each diagonal is listed whether or not it is approximated, and its length counts towards the
    // share in the summary. The coordinates printed are those after turning, not the drawing's.
    for (const Diagonal& d : diagonals) {
        const double l = length(d.b - d.a);
        diagonal_length += l;
        total_length += l;
        const LayerRule& rule = rules[static_cast<std::size_t>(d.rule)];
        err << kTool << where(o.drawing, d.line) << "a wall off the axes on layer " << rule.layer
            << " from " << point_text(d.a) << " to " << point_text(d.b) << ", " << fixed(l, 2)
            << " m: ";
        if (!o.diagonal_step) {
            err << "left out (--diagonals STEP approximates it)\n";
            continue;
        }
        std::size_t made = 0;
        for (const AxisLine& piece : staircase(d.a, d.b, *o.diagonal_step)) {
            // A step of the staircase shorter than the shortest wall makes no panel and is not
            // counted.
            if (piece.hi - piece.lo < kShortest) continue;
            // The map's heights are above the storey's floor: with an elevation of 3 m, a wall
            // from 0 to 2.7 m stands from 3 to 5.7 m. Openings are not cut into these panels.
            panels.push_back(wall_panel(piece, piece.lo, piece.hi, o.elevation + rule.low,
                                        o.elevation + rule.high, rule.wall_type, d.rule));
            ++made;
        }
        stair_panels += made;
        err << "approximated by " << counted(made, "panel", "panels") << '\n';
    }
    for (const Panel& p : slab_panels) panels.push_back(p);
    // Brings the panels of a layer together, including slabs and staircase panels added late. The
    // sort is stable, so within a layer the order made above is kept.
    std::stable_sort(panels.begin(), panels.end(),
                     [](const Panel& a, const Panel& b) { return a.rule < b.rule; });

    // The deck.
    std::size_t layered = 0;
    std::vector<int> per_rule(rules.size(), 0);
    for (const Panel& p : panels) {
        // A type not entered in type_layered reads as false, so without a header all panels are
        // counted as solid.
        if (type_layered[p.wall_type]) ++layered;
        // Counted first and then compared: panel 99,999 passes and the next one throws. name_codes
        // relies on this limit of five digits.
        if (++per_rule[static_cast<std::size_t>(p.rule)] > kMostPanelsPerLayer) {
            throw InputError(where(o.layers, rules[static_cast<std::size_t>(p.rule)].line) +
                             "layer " + rules[static_cast<std::size_t>(p.rule)].layer +
                             " makes more than 99999 panels");
        }
    }
    const std::size_t solid = panels.size() - layered;
    // Start values beyond any plan, so that the first panel replaces them all. With no panels they
    // would remain, which is why box then says "none".
    double x0 = 1e300, y0 = 1e300, z0 = 1e300, x1 = -1e300, y1 = -1e300, z1 = -1e300;
    for (const Panel& p : panels) {
        x0 = std::min(x0, p.x0);
        y0 = std::min(y0, p.y0);
        z0 = std::min(z0, p.z0);
        x1 = std::max(x1, p.x1);
        y1 = std::max(y1, p.y1);
        z1 = std::max(z1, p.z1);
    }
    std::size_t openings_placed = 0, slabs = 0;
    for (std::size_t r = 0; r < rules.size(); ++r) {
        openings_placed += openings.placed[r];
        slabs += tally[r].slabs;
    }
    const std::string box = panels.empty()
                                ? std::string("none")
                                : "x " + metres(x0) + " to " + metres(x1) + ", y " + metres(y0) +
                                      " to " + metres(y1) + ", z " + metres(z0) + " to " +
                                      metres(z1) + " m";
    std::vector<std::string> comments = {
        "Floor plan converted by wavix-floorplan " + std::string(kVersion) + " from " +
            base_name(o.drawing) + " with the layer map " + base_name(o.layers),
        "units " + units + ", turned " + fixed(rotation_deg, 3) + " deg" +
            (o.rotation_deg ? "" : " (auto)") + ", elevation " + metres(o.elevation) + " m",
        counted(walls.size(), "wall", "walls") + ", " +
            counted(openings_placed, "opening", "openings") + ", " +
            counted(slabs, "slab", "slabs") + ", " +
            counted(diagonals.size(), "wall", "walls") + " off the axes" +
            (o.diagonal_step
                 ? " (" + counted(stair_panels, "staircase panel", "staircase panels") + ")"
                 : " (left out)") +
            ", " + counted(dropped, "segment", "segments") + " under 1 cm dropped",
        counted(panels.size(), "panel", "panels") + ", " +
            counted(2 * panels.size(), "point", "points") + "; bounding box " + box};
    // The header's text, empty without a header, goes in for the front of the deck. The names that
    // come back are checked against the header's before anything is written.
    const DeckLines deck = deck_text(header ? header->text : std::string(), comments, panels,
                                     name_codes(o, map, per_rule), o.prefix);
    if (header) {
        for (const std::string& name : deck.point_names) {
            // Header and panels end up in one deck, where a point name must have one meaning.
            if (header->point_names.count(name)) {
                throw InputError(std::string(kTool) + o.header + " defines the point " + name +
                                 ", a name the floor plan's panels use: rename it");
            }
        }
    }
    // The last step that can refuse the run; the summary below describes a deck that is already in
    // place.
    write_atomically(o.output, deck.text);

    // The summary.
    err << kTool << base_name(o.drawing) << " -> " << o.output << ": units " << units
        << ", turned " << fixed(rotation_deg, 3) << " deg" << (o.rotation_deg ? "" : " (auto)")
        << ", elevation " << metres(o.elevation) << " m\n";
    // One line per rule of the map, in the map's order, even for a layer that the drawing does not
    // use.
    for (std::size_t r = 0; r < rules.size(); ++r) {
        const LayerRule& rule = rules[r];
        err << "  layer " << rule.layer << " (" << role_name(rule.role)
            << (rule.wall_type.empty() ? "" : " " + rule.wall_type) << "): ";
        switch (rule.role) {
            case LayerRole::Wall:
                err << counted(tally[r].walls, "wall", "walls") << ", "
                    << fixed(tally[r].wall_length, 2) << " m\n";
                break;
            case LayerRole::Window:
            case LayerRole::Door:
                err << counted(openings.placed[r], "opening", "openings") << " placed";
                if (openings.unplaced[r]) {
                    err << ", " << counted(openings.unplaced[r], "line", "lines")
                        << " in no wall left out";
                }
                err << '\n';
                break;
            case LayerRole::Slab:
                err << counted(tally[r].slabs, "slab", "slabs");
                if (tally[r].open_outlines) {
                    err << ", " << counted(tally[r].open_outlines, "outline", "outlines")
                        << " not closed left out";
                }
                err << '\n';
                break;
            case LayerRole::Ignore:
                err << counted(tally[r].shapes, "entity", "entities") << " ignored\n";
                break;
        }
    }
    // Guards against a drawing without walls, where the division would be 0 by 0. With 5 m off the
    // axes in 50 m of wall the share is 10 %.
    const double share = total_length > 0 ? 100 * diagonal_length / total_length : 0;
    err << "  walls off the axes: " << diagonals.size();
    if (o.diagonal_step) {
        err << " approximated by " << counted(stair_panels, "panel", "panels");
    } else {
        err << " left out, " << fixed(diagonal_length, 2) << " m, " << fixed(share, 1)
            << " % of the wall length";
    }
    err << '\n';
    err << "  dropped: " << counted(dropped, "segment", "segments") << " under 1 cm, "
        << counted(outline_lines, "line", "lines") << " inside double-line walls (ends, jambs)\n";
    err << "  bounding box: " << box << '\n';
    err << "  deck: " << counted(panels.size(), "panel", "panels");
    // Which types are layered is known only from a header; without one the panels are set against
    // the two limits added together, 10,000.
    if (header) {
        err << " (" << solid << " solid of " << kMostSolidWalls << ", " << layered
            << " layered of " << kMostLayeredWalls << ")";
    } else {
        err << " (of " << kMostSolidWalls + kMostLayeredWalls << ")";
    }
    err << ", " << counted(2 * panels.size(), "point", "points") << " of " << kMostPoints << '\n';
    // Only a warning: the deck stays and the status is still kExitDone. Each panel takes two
    // points and the header's own are added, so 4,500 solid and 4,500 layered panels use 18,000,
    // and a header with 2,001 points passes the 20,000.
    if (solid > kMostSolidWalls || layered > kMostLayeredWalls ||
        2 * panels.size() + (header ? header->point_names.size() : 0) > kMostPoints) {
        err << kTool << "warning: the deck exceeds the program's limits and will not run\n";
    }
    return kExitDone;
}

}  // namespace

// Help comes before version, and both before an error, so "--help --bogus" prints the help and
// succeeds. out receives only these two texts; messages and the summary go to err.
int run_wavix_floorplan(const std::vector<std::string>& arguments, std::ostream& out,
                        std::ostream& err) {
    const CommandLine command = parse_command_line(arguments);
    if (command.help) {
        out << usage_text();
        return kExitDone;
    }
    if (command.version) {
        out << version_text();
        return kExitDone;
    }
    if (!command.error.empty()) {
        err << kTool << command.error << " (wavix-floorplan --help lists the options)\n";
        return kExitBadCommandLine;
    }
    try {
        // Only InputError is caught here, as its text is meant for the user as it stands. Other
        // exceptions pass on to the caller.
        return convert(command.options, err);
    } catch (const InputError& e) {
        err << e.what() << '\n';
        return kExitBadInput;
    }
}

}  // namespace wavix_floorplan
