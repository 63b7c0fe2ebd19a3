// The header deck copied before the floor's walls: what the importer needs to know of it
// (its wall types with their thickness and kind, and the point names it already uses).
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>

namespace wavix_floorplan {

struct HeaderWallType {
    bool layered = false;
    std::optional<double> thickness_m;  // the sum of the layers; none when unreadable
    int line = 0;
};

struct HeaderDeck {
    std::string text;
    std::map<std::string, HeaderWallType> wall_types;  // the first definition of each name
    std::set<std::string> point_names;
};

// Reads the lines as the program does: the command word from column 1, a WALLTYPE's name
// from column 11 (cut to 20 characters), a POINT's name from column 6 (cut to 10).
HeaderDeck read_header_deck(const std::string& text);

}  // namespace wavix_floorplan
