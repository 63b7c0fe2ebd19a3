/*
 * Scans a header deck for the wall types it defines and the point names it takes, and keeps the
 * whole text. read_header_deck chooses lines by their first word, values_from splits the rest into
 * values, and wall_type_of derives kind and thickness from them. Unreadable values raise no error:
 * the thickness just stays empty.
 */
#include "floorplan/reading/header_deck.h"

#include <cmath>
#include <sstream>
#include <vector>

namespace wavix_floorplan {

namespace {

// The values of a deck line from a column on (1-based): blanks and commas separate them,
// a slash ends them; only the first 120 characters are seen.
std::vector<std::string> values_from(const std::string& line, std::size_t column) {
    std::string seen = line.substr(0, std::min<std::size_t>(line.size(), 120));
    if (!seen.empty() && seen.back() == '\r') seen.pop_back();
    std::vector<std::string> values;
    // Also keeps column - 1 a valid start for the loop below.
    if (seen.size() < column) return values;
    std::string word;
    // Runs one place past the end, where a blank stands in, so a word that reaches the end of the
    // line is still stored.
    for (std::size_t k = column - 1; k <= seen.size(); ++k) {
        const char c = k < seen.size() ? seen[k] : ' ';
        if (c == '/') break;
        if (c == ' ' || c == ',') {
            if (!word.empty()) values.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) values.push_back(word);
    return values;
}

// Accepts a number followed by other characters: "20m" gives 20. RuleReader::number in the layer
// map refuses that.
std::optional<double> number(const std::string& word) {
    std::istringstream in(word);
    double v = 0;
    if (!(in >> v) || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Values are the name, the kind, then the rest by kind. Thicknesses are divided by 100 to get
// metres. values[1][0] exists because values_from stores no empty word.
HeaderWallType wall_type_of(const std::vector<std::string>& values) {
    HeaderWallType type;
    if (values.size() < 2) return type;
    type.layered = values[1][0] == 'L';
    if (!type.layered) {
        if (values.size() >= 4) {
            if (const auto t = number(values[3])) type.thickness_m = *t / 100;
        }
        return type;
    }
    const auto count = values.size() >= 3 ? number(values[2]) : std::nullopt;
    if (!count || *count < 1 || *count > 7) return type;
    const std::size_t n = static_cast<std::size_t>(*count);
    double sum = 0;
    for (std::size_t k = 0; k < n; ++k) {
        // Layer thicknesses sit at every second value from index 4: three layers read indexes 4, 6
        // and 8, and 1.5, 20 and 1.5 add up to 0.23 m. One unreadable layer leaves the thickness
        // empty rather than a partial sum.
        const std::size_t at = 4 + 2 * k;
        const auto t = at < values.size() ? number(values[at]) : std::nullopt;
        if (!t) return type;
        sum += *t;
    }
    type.thickness_m = sum / 100;
    return type;
}

}  // namespace

HeaderDeck read_header_deck(const std::string& text) {
    HeaderDeck header;
    header.text = text;
    std::istringstream in(text);
    int number_of_line = 0;
    for (std::string line; std::getline(in, line);) {
        ++number_of_line;
        if (line.rfind("WALLTYPE", 0) == 0 || line.rfind("WALL_TYPE", 0) == 0) {
            const std::vector<std::string> values = values_from(line, 11);
            if (values.empty()) continue;
            HeaderWallType type = wall_type_of(values);
            type.line = number_of_line;
            // emplace leaves an existing entry alone, so names that agree in their first 20
            // characters count as one, with the earliest line's data.
            header.wall_types.emplace(values[0].substr(0, 20), type);
        } else if (line.rfind("POINT", 0) == 0) {
            const std::vector<std::string> values = values_from(line, 6);
            if (!values.empty()) header.point_names.insert(values[0].substr(0, 10));
        }
    }
    return header;
}

}  // namespace wavix_floorplan
