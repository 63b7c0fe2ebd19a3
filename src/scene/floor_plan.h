// Every wall panel of the building in one numbered list.
#pragma once

#include <cassert>
#include <optional>
#include <vector>

#include "walls/layered_wall.h"
#include "walls/solid_wall.h"

namespace THE_FLOOR_PLAN {

inline constexpr int MAX_SOLID_WALLS = 5000;
inline constexpr int MAX_LAYERED_WALLS = 5000;

struct WALL_ENTRY {
    char KIND = 'S';  // 'S': SOLID_WALLS, 'L': LAYERED_WALLS
    int INDEX = 0;    // 1-based position in that table
};

struct State {
    // Wall number i (1-based) is WALLS[i-1]; the record tables are 0-based vectors
    // whose element INDEX-1 is the record of INDEX.
    std::vector<WALL_ENTRY> WALLS;
    int NUM_WALLS = 0;
    std::vector<SOLID_WALL_RECORD> SOLID_WALLS;
    int NUM_SOLID_WALLS = 0;
    std::vector<LAYERED_WALL_RECORD> LAYERED_WALLS;
    int NUM_LAYERED_WALLS = 0;
    int IFLOOR = 0;
    int ICEILING = 0;
    int IFLOOR_INDEX = 0;
    int ICEILING_INDEX = 0;
    REAL CEILING_HEIGHT = 0;
};

State& state();
void reset();

void ADD_ANOTHER_SOLID_WALL(const DeckLine& line);
void ADD_ANOTHER_LAYERED_WALL(const DeckLine& line);
// One FLOOR and one CEILING line per deck: a second one stops the run.
void ADD_THE_FLOOR(const DeckLine& line);
void ADD_THE_CEILING(const DeckLine& line);
void READ_SOLID_BOX(const DeckLine& line);
void READ_DEFINE_WALL(const DeckLine& line);

void DEFINE_FLOOR_AND_CEILING();

// The box the building spans: every wall's corners, the floor's and the ceiling's only for
// their height (in x and y they are stretched over every point, walls or not). A point
// beyond it stands beyond the walls, above the ceiling or below the floor.
struct BOX {
    Vec3 LOW, HIGH;
    bool HOLDS(const Vec3& p) const;  // boundary included
};
// None when the deck has no wall but the floor and the ceiling.
std::optional<BOX> BUILDING_BOX();
void INITIALIZE_ALL_WALL_PARAMETERS();
void WALL_ERROR_CHECKING();
void WRITE_ALL_WALLS();
// Geometry of wall number i, 1 <= i <= NUM_WALLS (a copy).
void GET_GEOM(int i, WALL_GEOMETRY& geometry);
// The same geometry without a copy, for the per-ray code: the reference stays valid while
// the wall tables do not grow, that is for the whole computation after the deck.
inline const WALL_GEOMETRY& GEOM(int i) {
    const State& s = state();
    assert(i >= 1 && i <= s.NUM_WALLS);
    const WALL_ENTRY& entry = s.WALLS[i - 1];
    return entry.KIND == 'S' ? s.SOLID_WALLS[entry.INDEX - 1].GEOMETRY
                             : s.LAYERED_WALLS[entry.INDEX - 1].GEOMETRY;
}

}  // namespace THE_FLOOR_PLAN
