/*
 * Writes the deck text: the header, the comment lines, then for each panel two POINT lines and the
 * DEFINEWALL line that joins them. layer_codes returns one code per rule in the order of the
 * rules, and deck_text needs that same order because Panel::rule indexes the codes. Panels are
 * numbered per rule as they come, so their order decides the names.
 */
#include "deck_writer.h"

#include <cctype>
#include <cmath>
#include <cstdio>

namespace wavix_floorplan {

std::string metres(double x) {
    // Values that would print as zero become a plain 0; otherwise -0.0004 would print as "-0.000".
    if (std::fabs(x) < 0.0005) x = 0;
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", x);
    return text;
}

std::vector<std::string> layer_codes(const std::vector<LayerRule>& rules) {
    std::vector<std::string> codes;
    std::set<std::string> used;
    for (const LayerRule& rule : rules) {
        std::vector<std::string> words(1);
        for (const char c : rule.layer) {
            if (std::isalnum(static_cast<unsigned char>(c))) {
                words.back() += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            } else if (!words.back().empty()) {
                words.emplace_back();
            }
        }
        // A separator at the end leaves an empty last word: "A-WALL-" then gives WALL. A name
        // without letters or digits falls back to L.
        if (words.back().empty() && words.size() > 1) words.pop_back();
        std::string code = words.back().empty() ? std::string(1, 'L') : words.back().substr(0, 4);
        // Three layers that all end in WALL get WALL, WAL2 and WAL3: the code is cut to make room
        // for the number within four characters.
        for (int digit = 2; used.count(code) && digit <= 99; ++digit) {
            const std::string number = std::to_string(digit);
            code = code.substr(0, std::min<std::size_t>(code.size(), 4 - number.size())) + number;
        }
        used.insert(code);
        codes.push_back(code);
    }
    return codes;
}

DeckLines deck_text(const std::string& header, const std::vector<std::string>& comments,
                    const std::vector<Panel>& panels, const std::vector<std::string>& codes) {
    DeckLines deck;
    std::string& out = deck.text;
    out = header;
    // Keeps the first comment from joining a header line that lacks its newline.
    if (!out.empty() && out.back() != '\n') out += '\n';
    for (const std::string& c : comments) out += "  " + c + "\n";
    std::vector<int> numbers(codes.size(), 0);
    char line[200];
    for (const Panel& p : panels) {
        // The count is raised before use, so the first panel of code EXT has the points EXT1A and
        // EXT1B.
        const std::string name =
            codes[static_cast<std::size_t>(p.rule)] +
            std::to_string(++numbers[static_cast<std::size_t>(p.rule)]);
        const std::string a = name + "A", b = name + "B";
        std::snprintf(line, sizeof line, "POINT %-10s %11s %11s %8s\n", a.c_str(),
                      metres(p.x0).c_str(), metres(p.y0).c_str(), metres(p.z0).c_str());
        out += line;
        std::snprintf(line, sizeof line, "POINT %-10s %11s %11s %8s\n", b.c_str(),
                      metres(p.x1).c_str(), metres(p.y1).c_str(), metres(p.z1).c_str());
        out += line;
        std::snprintf(line, sizeof line, "DEFINEWALL %-10s %-10s %s\n", a.c_str(), b.c_str(),
                      p.wall_type.c_str());
        out += line;
        deck.point_names.push_back(a);
        deck.point_names.push_back(b);
    }
    return deck;
}

}  // namespace wavix_floorplan
