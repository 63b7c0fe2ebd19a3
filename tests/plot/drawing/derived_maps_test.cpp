// The derived maps: the local mean of a receiver grid, and the placement map of a transmitter
// grid (its plane, the ranking of the positions and the picture with the best five marked).
#include "plot/drawing/derived_maps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>

#include "plot/run/plot_run.h"
#include "support/run_fixtures.h"
#include "support/svg_areas.h"
#include "support/xml_checker.h"

namespace {

using namespace plot_test;
using wavix_plot::PositionStatistics;

PositionStatistics position(int number, wavix_plot::Point3 at, double p90, double p50 = -40,
                            double mean = -35) {
    return PositionStatistics{number, at, p90 - 3, p90, p50, mean, -20};
}

// A receiver grid as long as an office floor of 64 offices a side: 512 columns of 24 receivers
// every 0.5 m from (0.25, 0.25), whose coordinates the table gives to four digits (255.75 is
// written 0.2558E+03), is still the regular grid it is.
TEST(LocalMean, AGridBeyondAHundredMetresIsRegularDespiteItsFourDigitCoordinates) {
    const auto four_digits = [](double x) {
        char text[32];
        std::snprintf(text, sizeof text, "%.3e", x);
        return std::stod(text);
    };
    wavix_plot::FieldTable table;
    table.file = "ET.TBL";
    table.column_count = 512;
    for (int c = 0; c < 512; ++c) {
        for (int r = 0; r < 24; ++r) {
            table.points.push_back({four_digits(0.25 + 0.5 * c), four_digits(0.25 + 0.5 * r), 0.1});
        }
    }
    wavix_plot::FieldConversion conversion;
    conversion.wavelength_m = 0.125;
    EXPECT_TRUE(wavix_plot::local_mean_data(table, 2.0, conversion).has_value());
    table.points[24 * 300].u += 0.2;  // a column out of place
    EXPECT_FALSE(wavix_plot::local_mean_data(table, 2.0, conversion).has_value());
}

TEST(Placement, BestPositionsRankByNinetyThenFiftyPercentThenMean) {
    const std::vector<PositionStatistics> rows = {
        position(1, {0, 0, 2}, -50),      position(2, {1, 0, 2}, -45),
        position(3, {2, 0, 2}, -45, -38), position(4, {3, 0, 2}, -45, -38, -30),
        position(5, {4, 0, 2}, -999.99),  position(6, {5, 0, 2}, -60),
        position(7, {6, 0, 2}, -47),
    };
    std::vector<int> order;
    for (const PositionStatistics& best : wavix_plot::best_positions(rows, 5))
        order.push_back(best.number);
    EXPECT_EQ(order, (std::vector<int>{4, 3, 2, 7, 1}));
    EXPECT_EQ(wavix_plot::best_positions({position(5, {4, 0, 2}, -999.99)}, 5).size(), 0u);
}

TEST(Placement, PlaneIsTheOneWhoseCoordinateAllPositionsShare) {
    const auto plane_of = [](std::vector<wavix_plot::Point3> points) {
        std::vector<PositionStatistics> rows;
        for (const auto& p : points) rows.push_back(position(1, p, -50));
        return wavix_plot::placement_plane(rows, "");
    };
    EXPECT_EQ(plane_of({{0, 0, 2}, {1, 3, 2}}), "xy");
    EXPECT_EQ(plane_of({{0, 4, 0}, {1, 4, 2}}), "xz");
    EXPECT_EQ(plane_of({{3, 0, 0}, {3, 1, 2}}), "yz");
    EXPECT_EQ(wavix_plot::placement_plane({}, "yz"), "yz");
}

// XMITSTATS.DAT of 4 x 3 positions (x 0..3, y 0..2, numbered column by column); the power
// 90 % of the receivers reach peaks at (2, 1): positions nearer to it rank higher.
void write_position_statistics(const std::filesystem::path& directory) {
    std::ostringstream stats;
    stats << "CM XMITSTATS.DAT\n";
    int number = 0;
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 3; ++y) {
            const double p90 = -40 - 3 * std::hypot(x - 2, y - 1) - 0.1 * x;
            stats << fortran_i(++number, 8) << fortran_f(x, 10, 3) << fortran_f(y, 10, 3)
                  << fortran_f(2.5, 10, 3) << fortran_f(p90 - 3, 10, 2) << fortran_f(p90, 10, 2)
                  << fortran_f(-30, 10, 2) << fortran_f(-28, 10, 2) << fortran_f(-10, 10, 2)
                  << '\n';
        }
    write_file(directory / "XMITSTATS.DAT", stats.str());
}

TEST(Placement, PictureMarksTheBestFivePositionsAndThePageListsThem) {
    ScratchDirectory dir;
    write_position_statistics(dir.path());
    wavix_plot::PlotOptions options;
    options.directory = dir.path();
    std::ostringstream out, err;
    ASSERT_EQ(wavix_plot::make_pictures(options, out, err), 0) << err.str();
    const XmlDocument svg = parse_xml(read_file(dir / "placement.svg"));
    ASSERT_TRUE(svg.well_formed) << svg.error;
    EXPECT_EQ(svg.root.find_all("rect", "cell").size(), 12u);
    const auto marks = svg.root.find_all("g", "best-position");
    ASSERT_EQ(marks.size(), 5u);
    const char* expected[] = {"position 8 at (2.00, 1.00, 2.50) m", "position 5 at (1.00, 1.00",
                              "position 7 at (2.00, 0.00", "position 9 at (2.00, 2.00",
                              "position 11 at (3.00, 1.00"};
    for (std::size_t k = 0; k < marks.size(); ++k) {
        EXPECT_EQ(marks[k]->find_all("text")[0]->text, std::to_string(k + 1));
        EXPECT_NE(marks[k]->find_all("title")[0]->text.find(expected[k]), std::string::npos)
            << marks[k]->find_all("title")[0]->text;
    }
    const std::string page = read_file(dir / "index.html");
    EXPECT_NE(page.find("Best transmitter position 1. position 8 at (2.00, 1.00, 2.50) m: P90 "
                        "-40.2 dBm"),
              std::string::npos);
}

// The map's colours are 3 dB bands with an edge at the level, at least eight of them, the
// strongest position in the top band.
TEST(Placement, ColoursAreWholeThreeDecibelBandsFromTheLevel) {
    wavix_plot::HeatMapData data;
    for (const double p90 : {-50.5, -49.2, -41.7}) data.cells.push_back({0, 0, true, p90});
    data.cells.push_back({0, 0, false, 0});    // no field
    data.cells.push_back({0, 0, false, -90});  // inside a wall: no value, never in the range
    data.cells.back().inside_wall = true;
    const auto range = [&data](std::optional<double> level) {
        const wavix_plot::Range r = wavix_plot::placement_colours(data, level);
        return std::pair<double, double>{r.low, r.high};
    };
    // Bands from -46: -52 to -40 holds every value; widened downwards to 8 bands.
    EXPECT_EQ(range(-46.0), (std::pair<double, double>{-64, -40}));
    EXPECT_EQ(range(-67.0), (std::pair<double, double>{-64, -40}));
    // Without a level the edges are whole multiples of 3 dBm.
    EXPECT_EQ(range(std::nullopt), (std::pair<double, double>{-63, -39}));
    // A wide spread keeps all its bands: -80.2 lies in the band from -82.
    data.cells.push_back({0, 0, true, -80.2});
    EXPECT_EQ(range(-46.0), (std::pair<double, double>{-82, -40}));
}

// A position inside a wall is no candidate: it is drawn as such (not as a poor position, not
// hatched below the level), with a key, and never ranked. The positions come from a manifest
// written by hand.
TEST(Placement, PositionsInsideAWallAreMarkedAsSuchAndNeverRanked) {
    ScratchDirectory dir;
    write_position_statistics(dir.path());
    std::string positions;
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 3; ++y)
            positions += std::string(positions.empty() ? "" : ", ") + "[" + std::to_string(x) +
                         ", " + std::to_string(y) + ", 2.5]";
    // Position 8 is the best of all, position 1 (P90 -46.7 dBm) below the level.
    write_file(dir / "wavix-run.json",
               manifest_text({"XMITSTATS.DAT"}, "normal end",
                             "\"transmitter_grid\": {\"plane\": \"xy\", \"columns\": 4, "
                             "\"rows\": 3, \"positions_m\": [" +
                                 positions + "], \"positions_inside_walls\": [1, 8]}"));
    wavix_plot::PlotOptions options;
    options.directory = dir.path();
    options.level = -45;
    std::ostringstream out, err;
    ASSERT_EQ(wavix_plot::make_pictures(options, out, err), 0) << err.str();
    const XmlDocument svg = parse_xml(read_file(dir / "placement.svg"));
    ASSERT_TRUE(svg.well_formed) << svg.error;
    const auto inside = svg.root.find_all("rect", "inside-wall");
    ASSERT_EQ(inside.size(), 2u);
    EXPECT_EQ(inside[0]->find_all("title")[0]->text, "x = 0.00 m, y = 0.00 m: inside a wall");
    EXPECT_EQ(inside[1]->find_all("title")[0]->text, "x = 2.00 m, y = 1.00 m: inside a wall");
    EXPECT_TRUE(svg.root.find_all("rect", "no-data").empty());
    EXPECT_EQ(svg.root.find_all("g", "inside-wall-key").size(), 1u);
    EXPECT_NE(svg.root.all_text().find("inside a wall"), std::string::npos);
    // Ten positions with a value; below the level, positions 2 and 3 beside position 1 are
    // hatched, position 1 inside the wall is not.
    const auto cells = svg.root.find_all("rect", "cell");
    ASSERT_EQ(cells.size(), 12u);
    const auto hatched = svg.root.find_all("path", "below-level");
    ASSERT_EQ(hatched.size(), 1u);
    const std::vector<PageBox> boxes = path_boxes(hatched[0]->attribute("d"));
    EXPECT_FALSE(any_holds(boxes, centre_of(*cells[0])));
    EXPECT_TRUE(any_holds(boxes, centre_of(*cells[1])));
    EXPECT_TRUE(any_holds(boxes, centre_of(*cells[2])));
    EXPECT_FALSE(any_holds(boxes, centre_of(*cells[7])));

    // The best five without position 8: 5, then 7 and 9 (equal), 11, 4.
    const auto marks = svg.root.find_all("g", "best-position");
    ASSERT_EQ(marks.size(), 5u);
    const char* expected[] = {"position 5 ", "position 7 ", "position 9 ", "position 11 ",
                              "position 4 "};
    for (std::size_t k = 0; k < marks.size(); ++k)
        EXPECT_NE(marks[k]->find_all("title")[0]->text.find(expected[k]), std::string::npos)
            << marks[k]->find_all("title")[0]->text;
    // The level is stated on the map and on the page.
    EXPECT_NE(svg.root.all_text().find("Level -45 dBm: hatched where fewer than 90 % of the "
                                       "receivers reach it"),
              std::string::npos);
    const std::string page = parse_xml(read_file(dir / "index.html")).root.all_text();
    EXPECT_NE(page.find("level -45 dBm"), std::string::npos);
    // Within a metre of (2, 1) in x and y, the peak aside, 8 positions reach -45 dBm.
    EXPECT_NE(page.find("8 of 10 transmitter positions give -45 dBm or more to 90 % of the "
                        "receivers (2 inside a wall not counted)."),
              std::string::npos)
        << page;
}

// The placement map is in dBm: a level in another unit is not drawn on it, and a note says so.
TEST(Placement, ALevelInAnotherUnitThanDbmIsNotDrawnOnIt) {
    ScratchDirectory dir;
    write_position_statistics(dir.path());
    write_file(dir / "wavix-run.json", manifest_text({"XMITSTATS.DAT"}));
    wavix_plot::PlotOptions options;
    options.directory = dir.path();
    options.unit = wavix_plot::FieldUnit::Dbuv;
    options.level = 60;
    std::ostringstream out, err;
    ASSERT_EQ(wavix_plot::make_pictures(options, out, err), 0) << err.str();
    EXPECT_NE(out.str().find("placement.svg shows dBm: the level 60 dB\xC2\xB5V/m is not drawn on "
                             "it."),
              std::string::npos)
        << out.str();
    const XmlDocument svg = parse_xml(read_file(dir / "placement.svg"));
    EXPECT_TRUE(svg.root.find_all("path", "below-level").empty());
    EXPECT_TRUE(svg.root.find_all("path", "contour").empty());
    EXPECT_EQ(svg.root.all_text().find("Level "), std::string::npos);
}

// Where a run gives each position's coverage, its cell and its line among the best tell it.
TEST(Placement, CoverageOfEachPositionIsShownWhereItIsKnown) {
    const std::vector<PositionStatistics> rows = {position(1, {0, 0, 2}, -50),
                                                  position(2, {1, 0, 2}, -45)};
    wavix_plot::PlacementExtras extras;
    EXPECT_TRUE(wavix_plot::placement_data(rows, "xy", 0, extras).cell_notes.empty());
    extras.coverage_percent = {72.25, 96.5};
    const wavix_plot::HeatMapData data = wavix_plot::placement_data(rows, "xy", 0, extras);
    EXPECT_EQ(data.cell_notes, (std::vector<std::string>{"coverage 72.2 %", "coverage 96.5 %"}));
    const XmlDocument svg = parse_xml(wavix_plot::heat_map_svg(data, {}, {}));
    ASSERT_TRUE(svg.well_formed);
    EXPECT_EQ(svg.root.find_all("rect", "cell")[1]->find_all("title")[0]->text,
              "x = 1.00 m, y = 0.00 m: -45 dBm, coverage 96.5 %");
    EXPECT_EQ(wavix_plot::coverage_note(3, extras), "");
}

}  // namespace
