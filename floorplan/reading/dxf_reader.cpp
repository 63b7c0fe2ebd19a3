/*
 * Turns the text of an ASCII DXF into a DxfDrawing. read_dxf splits the text into lines, has
 * check_ascii_dxf refuse what dxflib would misread, then feeds dxflib one group at a time. dxflib
 * calls back into Collector, which appends each entity to model space or to the block being
 * defined. The line list and the stream walk the same text in step, which is how entities get
 * their line numbers, so entity_line has to be set before each dxflib call.
 */
#include "floorplan/reading/dxf_reader.h"

#include <dl_creationadapter.h>
#include <dl_dxf.h>

#include <algorithm>
#include <cctype>
#include <sstream>

namespace wavix_floorplan {

// The cast to unsigned char matters: toupper is undefined for the negative values a plain char can
// take with accented letters.
std::string upper_case(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

namespace {

// dxflib reads lines of at most this many characters.
constexpr std::size_t kLongestLine = 1000;

// Dropping \r as well lets files with CRLF line ends compare equal to plain words such as "EOF". A
// text of blanks only gives an empty string.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// A final newline adds no empty line: "a\nb\n" gives two lines, because start then equals the size
// and the loop ends. A \r stays on its line, so comparisons go through trimmed.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::string where(const std::string& file, int line) {
    return file + ":" + std::to_string(line) + ": ";
}

// Checks what dxflib takes for granted: text lines of bounded length, pairs of a group code
// and a value, the first group 0 SECTION (after comments), the last 0 EOF.
void check_ascii_dxf(const std::vector<std::string>& lines, const std::string& text,
                     const std::string& file) {
    if (text.rfind("AutoCAD Binary DXF", 0) == 0) {
        throw InputError(where(file, 1) +
                         "a binary DXF file, which dxflib cannot read: save the drawing as "
                         "ASCII DXF");
    }
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::string& l = lines[k];
        if (l.size() > kLongestLine || l.find('\0') != std::string::npos) {
            throw InputError(where(file, static_cast<int>(k) + 1) +
                             "not a DXF file (a binary or overlong line)");
        }
    }
    // Comments are whole groups, so both the 999 and its text are skipped. Testing first + 1 keeps
    // the value line within the list as well.
    std::size_t first = 0;
    while (first + 1 < lines.size() && trimmed(lines[first]) == "999") first += 2;
    if (first + 1 >= lines.size() || trimmed(lines[first]) != "0" ||
        trimmed(lines[first + 1]) != "SECTION") {
        throw InputError(where(file, 1) +
                         "not a DXF file (an ASCII DXF begins with the group 0 SECTION)");
    }
    // Steps over group codes only; values are read just to find EOF. The first 0 EOF ends the
    // check, so anything after it is ignored.
    for (std::size_t k = 0; k < lines.size(); k += 2) {
        const std::string code = trimmed(lines[k]);
        // A code has one to six characters once trimmed, so an empty line where a code belongs is
        // refused too.
        const bool integer = !code.empty() && code.size() < 7 &&
                             std::all_of(code.begin(), code.end(), [](char c) {
                                 return std::isdigit(static_cast<unsigned char>(c)) || c == '-';
                             });
        if (!integer) {
            throw InputError(where(file, static_cast<int>(k) + 1) + "not a DXF file: '" +
                             code.substr(0, 40) + "' is not a group code");
        }
        if (code == "0" && k + 1 < lines.size() && trimmed(lines[k + 1]) == "EOF") return;
    }
    // Reached when each code was well formed but no EOF came; the message points at the last line.
    throw InputError(where(file, static_cast<int>(lines.size())) +
                     "the file ends before the group 0 EOF: it is truncated");
}

// Collects the entities dxflib reports. Polyline vertices arrive one by one after their
// polyline; a polyline is complete when anything else arrives.
class Collector : public DL_CreationAdapter {
public:
    explicit Collector(DxfDrawing& drawing) : drawing_(drawing) {}

    // read_dxf sets this before each dxflib call; the callbacks only copy it.
    int entity_line = 0;  // the line of the group 0 that began the entity being reported

    void finish() { close_polyline(); }

    // The line stored here is that of a group 0, not of the variable; read_dxf replaces it with
    // the variable's own line afterwards.
    void setVariableInt(const std::string& key, int value, int) override {
        if (key == "$INSUNITS") {
            drawing_.insunits = value;
            drawing_.insunits_line = entity_line;
        }
    }
    void addBlock(const DL_BlockData& data) override {
        close_polyline();
        // Upper case here and in addInsert makes a reference find its block whatever case the file
        // uses.
        block_ = upper_case(data.name);
        DxfBlock& block = drawing_.blocks[*block_];
        // The map entry may already exist: a second definition of a name starts empty and replaces
        // the first instead of adding to it.
        block = DxfBlock{};
        block.base = {data.bpx, data.bpy};
        block.line = entity_line;
    }
    void endBlock() override {
        close_polyline();
        // From here on entities() means model space again.
        block_.reset();
    }
    void addLine(const DL_LineData& data) override {
        DxfEntity& e = add(EntityKind::Line);
        e.vertices = {{{data.x1, data.y1}, 0}, {{data.x2, data.y2}, 0}};
    }
    void addArc(const DL_ArcData& data) override {
        DxfEntity& e = add(EntityKind::Arc);
        e.centre = {data.cx, data.cy};
        e.radius = data.radius;
        e.start_deg = data.angle1;
        e.end_deg = data.angle2;
    }
    void addCircle(const DL_CircleData& data) override {
        DxfEntity& e = add(EntityKind::Circle);
        e.centre = {data.cx, data.cy};
        e.radius = data.radius;
    }
    void addPolyline(const DL_PolylineData& data) override {
        DxfEntity& e = add(EntityKind::Polyline);
        // Bit 1 of the DXF polyline flags marks a closed polyline; the other bits are not kept.
        e.closed = (data.flags & 1) != 0;
        // Has to come after add(), which clears the flag for the previous polyline.
        polyline_open_ = true;
    }
    void addVertex(const DL_VertexData& data) override {
        // A vertex with no open polyline is dropped. While the flag is set, the last entity of the
        // current list is the polyline itself, because add, addBlock and endBlock clear it.
        if (!polyline_open_) return;
        entities().back().vertices.push_back({{data.x, data.y}, data.bulge});
    }
    void endSequence() override { close_polyline(); }
    void addInsert(const DL_InsertData& data) override {
        DxfEntity& e = add(EntityKind::Insert);
        e.block = upper_case(data.name);
        e.position = {data.ipx, data.ipy};
        e.scale_x = data.sx;
        e.scale_y = data.sy;
        e.rotation_deg = data.angle;
        e.columns = data.cols;
        e.rows = data.rows;
        e.column_spacing = data.colSp;
        e.row_spacing = data.rowSp;
    }

private:
    // The list that new entities go to, chosen anew at each call from whether a block is being
    // defined.
    std::vector<DxfEntity>& entities() {
        return block_ ? drawing_.blocks[*block_].entities : drawing_.entities;
    }
    // Appends an entity with its layer and line filled in and returns it for the caller to
    // complete. The reference holds only until the list grows again, so callers fill it at once
    // and don't keep it.
    DxfEntity& add(EntityKind kind) {
        close_polyline();
        DxfEntity e;
        e.kind = kind;
        e.layer = getAttributes().getLayer();
        e.line = entity_line;
        entities().push_back(std::move(e));
        return entities().back();
    }
    void close_polyline() { polyline_open_ = false; }

    // Not owned: the drawing has to outlive the collector.
    DxfDrawing& drawing_;
    // The upper-case name of the block being defined, and its key in drawing_.blocks; empty in
    // model space.
    std::optional<std::string> block_;
    bool polyline_open_ = false;
};

}  // namespace

DxfDrawing read_dxf(const std::string& text, const std::string& file_name) {
    const std::vector<std::string> lines = split_lines(text);
    // Has to run before dxflib sees the text, since the loop below relies on whole pairs and an
    // EOF.
    check_ascii_dxf(lines, text, file_name);
    DxfDrawing drawing;
    drawing.lines = static_cast<int>(lines.size());
    Collector collector(drawing);
    DL_Dxf dxf;
    std::istringstream stream(text);
    // One group (two lines) per call, so that each entity is known by its line: dxflib
    // reports an entity when the group 0 of the next one arrives.
    int last_zero = 1, zero_before = 1;
    for (std::size_t group = 0; 2 * group + 1 < lines.size(); ++group) {
        const int line = static_cast<int>(2 * group) + 1;
        const bool zero = trimmed(lines[2 * group]) == "0";
        if (zero) {
            zero_before = last_zero;
            last_zero = line;
        }
        collector.entity_line = zero ? zero_before : last_zero;
        const bool more = dxf.readDxfGroups(stream, &collector);
        // Tested after the call, because it is the EOF group that makes dxflib report the last
        // entity.
        if (zero && trimmed(lines[2 * group + 1]) == "EOF") break;
        if (!more || !stream) break;
    }
    collector.finish();
    if (drawing.insunits) {
        for (std::size_t k = 0; k < lines.size(); ++k) {
            // Searches by text for the variable's own line; if the name occurs more than once, the
            // last one wins.
            if (trimmed(lines[k]) == "$INSUNITS") drawing.insunits_line = static_cast<int>(k) + 1;
        }
    }
    return drawing;
}

}  // namespace wavix_floorplan
