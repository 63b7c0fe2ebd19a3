/*
 * Parses the layer map into one LayerRule per line that has words, stopping at the first bad one
 * with an InputError. read_layer_map splits a line with words_of and passes the words to
 * parse_rule together with a RuleReader, which carries the file and line for the messages.
 * parse_rule checks the number of words against kRoles before it reads any value. LayerMap::find
 * serves lookups and, during reading, the test for duplicates.
 */
#include "floorplan/reading/layer_map.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "floorplan/geometry/plan_geometry.h"
#include "floorplan/reading/dxf_reader.h"

namespace wavix_floorplan {

namespace {

// A deck reads wall-type names of at most 20 characters.
constexpr std::size_t kLongestWallType = 20;

struct RoleSyntax {
    const char* name;
    LayerRole role;
    const char* values;  // the values after the role, as the messages name them
    std::size_t count;
};

// The table drives both parse_rule and role_name. A new role needs a row here and a case in
// parse_rule's switch, and count has to cover the words that case reads.
constexpr RoleSyntax kRoles[] = {
    {"wall", LayerRole::Wall, "WALLTYPE BOTTOM TOP", 3},
    {"window", LayerRole::Window, "WALLTYPE SILL HEAD", 3},
    {"door", LayerRole::Door, "HEAD", 1},
    {"slab", LayerRole::Slab, "WALLTYPE THICKNESS", 2},
    {"ignore", LayerRole::Ignore, "", 0},
};

std::vector<std::string> words_of(const std::string& line) {
    // Without a '#', find returns npos and substr takes the whole line. A layer name in the map
    // can therefore hold neither a blank nor a '#'.
    std::istringstream in(line.substr(0, line.find('#')));
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Holds the "file:line: " prefix of one map line, so that helpers can report errors without being
// passed the position.
class RuleReader {
public:
    RuleReader(const std::string& file, int line) : prefix_(file + ":" + std::to_string(line) + ": ") {}

    // Being noreturn, it lets parse_rule go on after a failed check as if the check had held, for
    // example when it uses syntax.
    [[noreturn]] void fail(const std::string& what) const { throw InputError(prefix_ + what); }

    double number(const std::string& word, const char* what) const {
        std::istringstream in(word);
        double value = 0;
        char extra = 0;
        // Reading one more character succeeds only if something other than blanks follows, so
        // "2.7m" is refused. The limit of 1000 catches heights given in millimetres, such as 2700.
        if (!(in >> value) || in >> extra || !std::isfinite(value) || std::fabs(value) > 1000) {
            fail(std::string(what) + " needs a number of metres, not '" + word + "'");
        }
        return value;
    }

private:
    std::string prefix_;
};

LayerRule parse_rule(const std::vector<std::string>& words, const RuleReader& reader) {
    LayerRule rule;
    rule.layer = words[0];
    if (words.size() < 2) reader.fail("layer " + words[0] + " has no role (wall, window, door, slab or ignore)");
    const RoleSyntax* syntax = nullptr;
    for (const RoleSyntax& s : kRoles) {
        if (words[1] == s.name) syntax = &s;
    }
    if (!syntax) {
        reader.fail("unknown role '" + words[1] +
                    "' (wall, window, door, slab or ignore)");
    }
    rule.role = syntax->role;
    // The layer and role are not counted: "A-WALL wall EXT 0 2.7" has five words and three values.
    // Requiring the exact count makes the indexes words[2] to words[4] below valid.
    const std::size_t given = words.size() - 2;
    if (given < syntax->count) {
        reader.fail(std::string("a ") + syntax->name + " layer needs " + syntax->values +
                    " after the role");
    }
    if (given > syntax->count) {
        reader.fail(std::string("too many values for a ") + syntax->name + " layer (" +
                    (syntax->count ? std::string(syntax->values) : std::string("none")) + ")");
    }
    // Roles with two or more values begin with a wall type. A door's single value is a height, so
    // its wall_type stays empty.
    if (syntax->count >= 2) {
        rule.wall_type = words[2];
        if (rule.wall_type.size() > kLongestWallType) {
            reader.fail("the wall type " + rule.wall_type + " is longer than 20 characters");
        }
    }
    switch (rule.role) {
        case LayerRole::Wall:
            rule.low = reader.number(words[3], "BOTTOM");
            rule.high = reader.number(words[4], "TOP");
            if (!(rule.high > rule.low)) reader.fail("TOP must be above BOTTOM");
            break;
        case LayerRole::Window:
            rule.low = reader.number(words[3], "SILL");
            rule.high = reader.number(words[4], "HEAD");
            if (!(rule.high > rule.low)) reader.fail("HEAD must be above SILL");
            break;
        // low keeps its default of 0, the floor, so the head only has to be above that.
        case LayerRole::Door:
            rule.high = reader.number(words[2], "HEAD");
            if (!(rule.high > 0)) reader.fail("HEAD must be above the floor");
            break;
        case LayerRole::Slab:
            rule.slab_thickness = reader.number(words[3], "THICKNESS");
            // The upper limit refuses a thickness meant in centimetres, such as 20.
            if (!(rule.slab_thickness > 0 && rule.slab_thickness <= 2)) {
                reader.fail("THICKNESS is in metres: more than 0 and at most 2");
            }
            break;
        case LayerRole::Ignore:
            break;
    }
    return rule;
}

}  // namespace

// Gives an empty string for a role without a row in the table. The names are string literals, so
// the pointer stays valid.
const char* role_name(LayerRole role) {
    for (const RoleSyntax& s : kRoles) {
        if (s.role == role) return s.name;
    }
    return "";
}

// Returns the first match, or null for an unmapped layer. The pointer leads into rules and must
// not be kept while rules are added.
const LayerRule* LayerMap::find(const std::string& layer) const {
    const std::string key = upper_case(layer);
    for (const LayerRule& rule : rules) {
        if (upper_case(rule.layer) == key) return &rule;
    }
    return nullptr;
}

LayerMap read_layer_map(std::istream& in, const std::string& file_name) {
    LayerMap map;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        const std::vector<std::string> words = words_of(line);
        if (words.empty()) continue;
        const RuleReader reader(file_name, number);
        LayerRule rule = parse_rule(words, reader);
        rule.line = number;
        // Looked up before the rule is added, or it would find itself. The comparison ignores
        // case, so "Walls" and "WALLS" clash.
        if (const LayerRule* earlier = map.find(rule.layer)) {
            reader.fail("layer " + rule.layer + " is already mapped on line " +
                        std::to_string(earlier->line));
        }
        map.rules.push_back(std::move(rule));
    }
    if (map.rules.empty()) {
        throw InputError(file_name + ":" + std::to_string(std::max(number, 1)) +
                         ": the layer map names no layer");
    }
    return map;
}

}  // namespace wavix_floorplan
