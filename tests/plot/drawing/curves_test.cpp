// Curve plots: one polyline per receiver-line curve with its legend, and the rays on a
// logarithmic field axis.
#include "plot/drawing/curves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "plot/readers/rpl_reader.h"
#include "support/run_fixtures.h"
#include "support/xml_checker.h"

namespace {

using namespace plot_test;
using wavix_plot::PlotFile;

// The reader takes a path, so the text goes through a real file; the name is passed again as the
// second argument.
PlotFile read_text(const std::string& name, const std::string& content) {
    ScratchDirectory dir;
    write_file(dir / name, content);
    return wavix_plot::read_rpl_file(dir / name, name);
}

// Expects "x,y" pairs with white space between the pairs and none inside them. An empty attribute
// gives no points, and text that is not a number makes std::stod throw.
std::vector<std::pair<double, double>> points_of(const XmlElement& polyline) {
    std::vector<std::pair<double, double>> points;
    std::istringstream in(polyline.attribute("points"));
    std::string pair;
    while (in >> pair) {
        const std::size_t comma = pair.find(',');
        points.emplace_back(std::stod(pair.substr(0, comma)), std::stod(pair.substr(comma + 1)));
    }
    return points;
}

TEST(ReceiverCurves, OnePolylinePerCurveWithItsLegend) {
    // Seven receivers from 0 to 3 m: Ex rises by 0.1 a step, Ey stays at 0.2, Ez falls and Etotal
    // rises, so a curve drawn from the wrong column can be told by its shape.
    std::vector<LineReceiver> line;
    for (int i = 0; i < 7; ++i)
        line.push_back({0.5 * i, {0.1 * i, 0.2, 0.05 * (7 - i), 0.3 + 0.1 * i}});
    const XmlDocument doc =
        parse_xml(wavix_plot::receiver_curves_svg(read_text("RCVR.RPL", receiver_plot_file(line))));
    ASSERT_TRUE(doc.well_formed) << doc.error;
    const auto curves = doc.root.find_all("polyline", "curve");
    // The loop below indexes four curves, so a wrong count has to end the test here.
    ASSERT_EQ(curves.size(), 4u);
    const char* legends[] = {"Ex", "Ey", "Ez", "Etotal"};
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(curves[k]->attribute("data-legend"), legends[k]);
        EXPECT_EQ(points_of(*curves[k]).size(), 7u);
    }
    const auto entries = doc.root.find_all("text", "legend-entry");
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[3]->text, "Etotal");
    // Distance grows to the right; a larger field is higher on the page (smaller y).
    const auto ex = points_of(*curves[0]);
    for (std::size_t i = 1; i < ex.size(); ++i) {
        EXPECT_GT(ex[i].first, ex[i - 1].first);
        EXPECT_LT(ex[i].second, ex[i - 1].second);
    }
    // Equal fields are drawn at equal heights: Ey is constant.
    const auto ey = points_of(*curves[1]);
    // Exact equality is fair here, as equal fields should be written as the same number.
    EXPECT_DOUBLE_EQ(ey.front().second, ey.back().second);
    const std::string text = doc.root.all_text();
    EXPECT_NE(text.find("Distance along the receiver line"), std::string::npos);
    EXPECT_NE(text.find("Electric Field Strength (V/m)"), std::string::npos);
}

TEST(RaysPlot, OneDotPerRayOnALogarithmicFieldAxis) {
    // Fields 1, 0.1, 0.01 and 0.001 V/m: equal steps on the page, one decade each.
    const std::vector<Ray> rays = {{2, 1.0}, {4, 0.1}, {6, 0.01}, {8, 0.001}};
    const XmlDocument doc =
        parse_xml(wavix_plot::rays_svg(read_text("RAYS.RPL", rays_plot_file(rays, 0))));
    ASSERT_TRUE(doc.well_formed) << doc.error;
    const auto dots = doc.root.find_all("circle", "ray");
    ASSERT_EQ(dots.size(), 4u);
    std::vector<double> y, x;
    for (const XmlElement* dot : dots) {
        x.push_back(std::stod(dot->attribute("cx")));
        y.push_back(std::stod(dot->attribute("cy")));
    }
    // The first step is the measure for the others. On a linear axis it would be ten times the
    // second, as 1 to 0.1 spans 0.9 and 0.1 to 0.01 only 0.09.
    const double decade = y[1] - y[0];
    // Rules out dots that all lie at one height, whose steps of zero would pass the comparisons
    // below. The 0.02 there leaves room for rounded coordinates.
    EXPECT_GT(decade, 10.0);
    EXPECT_NEAR(y[2] - y[1], decade, 0.02);
    EXPECT_NEAR(y[3] - y[2], decade, 0.02);
    EXPECT_NEAR(x[2] - x[1], x[1] - x[0], 0.02);  // path length stays linear
    EXPECT_NE(doc.root.all_text().find("Path length (m)"), std::string::npos);
}

TEST(RaysPlot, RaysOfZeroFieldAreLeftOffTheLogarithmicAxis) {
    ScratchDirectory dir;
    // Zero has no logarithm, so the middle ray has no place on the axis. It must be dropped
    // without harming the picture or the rays on either side.
    write_file(dir / "RAYS.DAT", rays_data_file({{2, 0.5}, {3, 0.0}, {4, 0.25}}));
    // The data file has its own reader, but it yields the same PlotFile type, so rays_svg draws
    // both kinds.
    const PlotFile plot = wavix_plot::read_rays_dat_file(dir / "RAYS.DAT", "RAYS.DAT");
    const XmlDocument doc = parse_xml(wavix_plot::rays_svg(plot));
    ASSERT_TRUE(doc.well_formed) << doc.error;
    EXPECT_EQ(doc.root.find_all("circle", "ray").size(), 2u);
}

}  // namespace
