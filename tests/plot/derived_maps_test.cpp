// The derived maps: the local mean of a receiver grid, and the placement map of a transmitter
// grid (its plane, the ranking of the positions and the picture with the best five marked).
#include "derived_maps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <sstream>

#include "plot_run.h"
#include "support/run_fixtures.h"
#include "support/xml_checker.h"

namespace {

using namespace plot_test;
using wavix_plot::PositionStatistics;

// Left at their defaults, p50 and mean tie between rows, so only p90 can order them; a test passes
// them when it needs a later tie-break. The value before p90 follows it 3 lower and the last is
// fixed.
PositionStatistics position(int number, wavix_plot::Point3 at, double p90, double p50 = -40,
                            double mean = -35) {
    return PositionStatistics{number, at, p90 - 3, p90, p50, mean, -20};
}

// A receiver grid as long as an office floor of 64 offices a side: 512 columns of 24 receivers
// every 0.5 m from (0.25, 0.25), whose coordinates the table gives to four digits (255.75 is
// written 0.2558E+03), is still the regular grid it is.
TEST(LocalMean, AGridBeyondAHundredMetresIsRegularDespiteItsFourDigitCoordinates) {
    // "%.3e" keeps one digit before the point and three after, so from 100 m on the rounding can
    // move a coordinate by 0.05 m: 255.75 comes back as 255.8. Even columns then need not look
    // exactly 0.5 m apart.
    const auto four_digits = [](double x) {
        char text[32];
        std::snprintf(text, sizeof text, "%.3e", x);
        return std::stod(text);
    };
    wavix_plot::FieldTable table;
    table.file = "ET.TBL";
    table.column_count = 512;
    // Points are stored column by column, so receiver r of column c is at index 24 * c + r; the
    // index 24 * 300 below relies on this order.
    for (int c = 0; c < 512; ++c) {
        for (int r = 0; r < 24; ++r) {
            table.points.push_back({four_digits(0.25 + 0.5 * c), four_digits(0.25 + 0.5 * r), 0.1});
        }
    }
    wavix_plot::FieldConversion conversion;
    conversion.wavelength_m = 0.125;
    EXPECT_TRUE(wavix_plot::local_mean_data(table, 2.0, conversion).has_value());
    // Only the first receiver of column 300 moves. The 0.2 m is four times the largest rounding
    // error, so a tolerance that accepts the rounded grid must still refuse this one.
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
    // 2, 3 and 4 tie at -45; p50 puts 3 and 4 (-38) before 2 (-40), and the mean puts 4 (-30)
    // before 3 (-35). Then come 7 at -47 and 1 at -50, which leaves 6 at -60 as the sixth and cut.
    EXPECT_EQ(order, (std::vector<int>{4, 3, 2, 7, 1}));
    // A row of -999.99 is left out even when there are places to spare, so the result may be
    // shorter than the number asked for, or empty.
    EXPECT_EQ(wavix_plot::best_positions({position(5, {4, 0, 2}, -999.99)}, 5).size(), 0u);
}

TEST(Placement, PlaneIsTheOneWhoseCoordinateAllPositionsShare) {
    // Number and power are the same in every row, so only the coordinates can decide the plane.
    const auto plane_of = [](std::vector<wavix_plot::Point3> points) {
        std::vector<PositionStatistics> rows;
        for (const auto& p : points) rows.push_back(position(1, p, -50));
        return wavix_plot::placement_plane(rows, "");
    };
    EXPECT_EQ(plane_of({{0, 0, 2}, {1, 3, 2}}), "xy");
    EXPECT_EQ(plane_of({{0, 4, 0}, {1, 4, 2}}), "xz");
    EXPECT_EQ(plane_of({{3, 0, 0}, {3, 1, 2}}), "yz");
    // With no positions to compare, the second argument is the answer.
    EXPECT_EQ(wavix_plot::placement_plane({}, "yz"), "yz");
}

TEST(Placement, PictureMarksTheBestFivePositionsAndThePageListsThem) {
    ScratchDirectory dir;
    std::ostringstream stats;
    stats << "CM XMITSTATS.DAT\n";
    // 4 x 3 positions; the field peaks at (2, 1): positions nearer to it rank higher.
    int number = 0;
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 3; ++y) {
            // The peak at x = 2, y = 1 gets -40.2. The 0.1 * x term separates positions equally
            // far from it: position 5 gets -43.1 and position 11 gets -43.3.
            const double p90 = -40 - 3 * std::hypot(x - 2, y - 1) - 0.1 * x;
            // Numbers run along y first, so the position is 3 * x + y + 1 and the peak is 8. The
            // last three columns are constant and leave the ranking to P90.
            stats << fortran_i(++number, 8) << fortran_f(x, 10, 3) << fortran_f(y, 10, 3)
                  << fortran_f(2.5, 10, 3) << fortran_f(p90 - 3, 10, 2) << fortran_f(p90, 10, 2)
                  << fortran_f(-30, 10, 2) << fortran_f(-28, 10, 2) << fortran_f(-10, 10, 2)
                  << '\n';
        }
    write_file(dir / "XMITSTATS.DAT", stats.str());
    wavix_plot::PlotOptions options;
    options.directory = dir.path();
    std::ostringstream out, err;
    ASSERT_EQ(wavix_plot::make_pictures(options, out, err), 0) << err.str();
    const XmlDocument svg = parse_xml(read_file(dir / "placement.svg"));
    ASSERT_TRUE(svg.well_formed) << svg.error;
    EXPECT_EQ(svg.root.find_all("rect", "cell").size(), 12u);
    const auto marks = svg.root.find_all("g", "best-position");
    // Must stop the test on a mismatch, because the loop below indexes the five expected texts by
    // mark.
    ASSERT_EQ(marks.size(), 5u);
    // Positions 7 and 9 tie at -43.2 in every statistic and are expected in file order.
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

}  // namespace
