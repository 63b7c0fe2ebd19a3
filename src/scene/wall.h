// The walls of the deck: wall lines read into wall records (their corners and materials
// are named points and materials of the scene), and the table of named wall types.
#pragma once

#include <vector>

#include "io/fixed_text.h"
#include "walls/layered_wall.h"
#include "walls/solid_wall.h"
#include "walls/wall_geometry.h"

namespace WALL {

// Corners of a wall line from its two named points: POINT1 takes the smaller and POINT2
// the larger value of each coordinate; then CHECK_WALL_PLANE.
void SET_CORNERS_FROM_POINTS(WALL_GEOMETRY& geometry, const Name10& first, const Name10& second,
                             const DeckLine& line);

}  // namespace WALL

// The wall lines proper: a solid or layered wall between two named points, the floor and
// the ceiling.
namespace THE_SOLID_WALLS {

void READ_ONE_SOLID_WALL(SOLID_WALL_RECORD& wall, const DeckLine& line);
void DEFINE_THE_FLOOR(SOLID_WALL_RECORD& wall, const DeckLine& line);
void DEFINE_THE_CEILING(SOLID_WALL_RECORD& wall, REAL& height, const DeckLine& line);

}  // namespace THE_SOLID_WALLS

namespace THE_LAYERED_WALLS {

void READ_ONE_LAYERED_WALL(LAYERED_WALL_RECORD& wall, const DeckLine& line);

}  // namespace THE_LAYERED_WALLS

namespace WALL_TYPE_DEFINITIONS {

inline constexpr int MAX_WALL_DEFINITIONS = 100;

struct WALL_DEFINITION {
    Name20 NAME;
    char KIND = ' ';  // 'S' solid, 'L' layered
    Text80 DEFINITION;
};

struct State {
    std::vector<WALL_DEFINITION> DEFINED_WALLS;
    int NUM_WALL_DEFINITIONS = 0;
};

State& state();
void reset();

void READ_WALL_DEFINITION(const DeckLine& line);
void LOOK_UP_WALL_TYPE(const Name20& name, char& kind, Text80& definition);

}  // namespace WALL_TYPE_DEFINITIONS
