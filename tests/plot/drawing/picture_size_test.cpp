// What a picture may grow to: a heat map is at most kFixedBytes plus kBytesPerCell per cell
// (the bound docs/access-points.md states), whatever the values and places of its cells, and a
// banded colour scale has at most kMostColourBands bands.
#include <gtest/gtest.h>

#include "plot/drawing/derived_maps.h"
#include "plot/drawing/heat_map.h"

namespace {

using namespace wavix_plot;

constexpr std::size_t kFixedBytes = 8'000'000;
constexpr std::size_t kBytesPerCell = 1000;

std::size_t count_of(const std::string& text, const std::string& piece) {
    std::size_t count = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++count;
    return count;
}

// A map of `columns` x `rows` cells `spacing` apart at the far end of the coordinates, every
// cell as long as a cell gets: a value and a note, alternate cells inside a wall, half of the
// others below the level, so that each has its contour edges.
HeatMapData worst_map(int columns, int rows, double spacing) {
    HeatMapData data;
    data.file = "XMITSTATS.DAT";
    data.titles = {"Where to put the transmitter"};
    data.unit = "dBm";
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r) {
            HeatCell cell{-999999.125 + c * spacing, -999999.125 + r * spacing, true,
                          (c + r) % 4 < 2 ? -123.456789 : 123.456789};
            cell.inside_wall = (c + r) % 2 == 1;
            data.cells.push_back(cell);
            data.cell_notes.push_back("coverage 100.0 %");
        }
    return data;
}

TEST(PictureSize, AHeatMapGrowsByAtMostItsBytesPerCell) {
    HeatMapOptions options;
    options.level = 0;
    options.colour_step = 3;
    const struct {
        int columns, rows;
        double spacing;
    } grids[] = {{1, 1, 1.0},
                 {40, 25, 0.001},
                 {300, 300, 0.001},
                 // Drawn as an image: a regular grid, and cells scattered far apart.
                 {600, 600, 0.5},
                 {600, 600, 3000},
                 {2, 130000, 7.5}};
    for (const auto& grid : grids) {
        const HeatMapData data = worst_map(grid.columns, grid.rows, grid.spacing);
        const std::size_t size = heat_map_svg(data, {}, options).size();
        EXPECT_LE(size, kFixedBytes + kBytesPerCell * data.cells.size())
            << grid.columns << " x " << grid.rows;
    }
}

TEST(PictureSize, ABandedScaleHasAtMostItsBandsWhateverTheRange) {
    HeatMapData data = worst_map(2, 2, 1.0);
    data.cells[0].value = -999.99;
    data.cells[1].value = 200;
    HeatMapOptions options;
    options.colour_step = kPlacementStepDb;
    options.colours = Range{-1e30, 1e30};
    const std::string svg = heat_map_svg(data, {}, options);
    EXPECT_GE(count_of(svg, "class=\"bar-band\""), 1u);
    EXPECT_LE(count_of(svg, "class=\"bar-band\""), static_cast<std::size_t>(kMostColourBands));
    // The placement map keeps 40 bands of 3 dB below the best position.
    const Range range = placement_colours(data, std::nullopt);
    EXPECT_DOUBLE_EQ(range.high, 201);
    EXPECT_DOUBLE_EQ(range.low, 201 - kPlacementMostBands * kPlacementStepDb);
}

}  // namespace
