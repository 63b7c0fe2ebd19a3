/*
 * Names the layers that make panels and prints the panels as deck text. layer_codes returns one
 * entry for each rule, in rule order, and deck_text picks a panel's code by the rule index the
 * panel carries, so both must work from the same list. A code that could collide with an earlier
 * one once a number follows it is refused, which lets deck_text count each rule's panels from 1.
 */
#include "floorplan/deck/deck_writer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace wavix_floorplan {

std::string metres(double x) {
    // Values that would round to zero become zero first, as -0.0003 would otherwise print as
    // "-0.000".
    if (std::fabs(x) < 0.0005) x = 0;
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", x);
    return text;
}

namespace {

bool makes_panels(LayerRole role) {
    return role == LayerRole::Wall || role == LayerRole::Window || role == LayerRole::Slab;
}

// The letters and digits of the layer name's last word, upper case ("L" when it has none).
std::string last_word(const std::string& layer) {
    std::vector<std::string> words(1);
    for (const char c : layer) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            words.back() += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        } else if (!words.back().empty()) {
            // A new word starts only when the current one has letters or digits, so a run of
            // separators makes a single break.
            words.emplace_back();
        }
    }
    // A trailing separator, as in "WALL-EXT-", leaves an empty word at the end; dropping it gives
    // EXT.
    if (words.back().empty() && words.size() > 1) words.pop_back();
    return words.back().empty() ? std::string(1, 'L') : words.back();
}

// Whether longer is shorter followed by a number (digits, the first not 0): then shorter
// with one panel number reads as longer with another.
bool numbered_from(const std::string& longer, const std::string& shorter) {
    // Panel numbers have no leading zero, so EXT0 cannot be EXT with a number.
    if (longer.size() <= shorter.size() || longer.compare(0, shorter.size(), shorter) != 0 ||
        longer[shorter.size()] == '0') {
        return false;
    }
    return std::all_of(longer.begin() + static_cast<long>(shorter.size()), longer.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

bool reads_alike(const std::string& a, const std::string& b) {
    return a == b || numbered_from(a, b) || numbered_from(b, a);
}

}  // namespace

std::vector<std::string> layer_codes(const std::vector<LayerRule>& rules, std::size_t length) {
    std::vector<std::string> codes;
    std::vector<std::string> used;
    auto unused = [&](const std::string& code) {
        return std::none_of(used.begin(), used.end(),
                            [&](const std::string& u) { return reads_alike(code, u); });
    };
    for (const LayerRule& rule : rules) {
        if (!makes_panels(rule.role)) {
            // The empty entry keeps the codes in step with the rules.
            codes.emplace_back();
            continue;
        }
        const std::string base = last_word(rule.layer).substr(0, length);
        std::vector<std::string> candidates = {base};
        // With length 4 and EXT taken, EXT2 to EXT9 all clash, since each is EXT followed by a
        // digit, and EX10 is the first that can pass. The numbers stop before they would fill the
        // whole length.
        for (int digit = 2; digit <= 99; ++digit) {
            const std::string number = std::to_string(digit);
            if (number.size() >= length) break;
            candidates.push_back(base.substr(0, std::min(base.size(), length - number.size())) +
                                 number);
        }
        for (char letter = 'A'; letter <= 'Z'; ++letter) {
            candidates.push_back(base.substr(0, base.size() - 1) + letter);
        }
        const auto code = std::find_if(candidates.begin(), candidates.end(), unused);
        codes.push_back(code == candidates.end() ? std::string() : *code);
        // An empty code is not recorded: a later code such as 12 would count as the empty one with
        // a number and be refused.
        if (!codes.back().empty()) used.push_back(codes.back());
    }
    return codes;
}

DeckLines deck_text(const std::string& header, const std::vector<std::string>& comments,
                    const std::vector<Panel>& panels, const std::vector<std::string>& codes,
                    const std::string& prefix) {
    DeckLines deck;
    std::string& out = deck.text;
    out = header;
    if (!out.empty() && out.back() != '\n') out += '\n';
    for (const std::string& c : comments) out += "  " + c + "\n";
    std::vector<int> numbers(codes.size(), 0);
    char line[200];
    for (const Panel& p : panels) {
        // The count goes up before it is used, so the second panel of a rule coded EXT gets the
        // points EXT2A and EXT2B after the prefix.
        const std::string name =
            prefix + codes[static_cast<std::size_t>(p.rule)] +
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
