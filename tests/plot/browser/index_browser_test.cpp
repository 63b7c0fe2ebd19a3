// index.html as a browser paints it: headless Chromium takes a screenshot of the page of a sample
// run, and the heat map must really be there in colour. Skipped where Chromium is not installed.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>

#include "plot/drawing/colour_map.h"
#include "plot/run/plot_run.h"
#include "support/png_reader.h"
#include "support/run_fixtures.h"
#include "support/svg_areas.h"
#include "support/xml_checker.h"

namespace {

using namespace plot_test;
namespace fs = std::filesystem;

const char* const kChromium = "/usr/bin/chromium";

struct Colours {
    long chromatic_pixels = 0;  // clearly coloured: viridis cells, not text, greys or white
    // Colours that fill areas, not the edges of anti-aliased text and lines: at least 100 pixels.
    std::size_t area_colours = 0;
};

Colours colours_of(const RgbImage& image) {
    Colours colours;
    std::map<int, long> pixels_of_colour;
    for (std::size_t p = 0; p + 2 < image.rgb.size(); p += 3) {
        const int r = image.rgb[p], g = image.rgb[p + 1], b = image.rgb[p + 2];
        if (std::max({r, g, b}) - std::min({r, g, b}) <= 40) continue;
        ++colours.chromatic_pixels;
        ++pixels_of_colour[(r << 16) | (g << 8) | b];
    }
    for (const auto& [colour, count] : pixels_of_colour)
        if (count >= 100) ++colours.area_colours;
    return colours;
}

// Renders `page` in a window of the given size and reads the screenshot.
RgbImage screenshot(const fs::path& page, const fs::path& work, int width = 1200,
                    int height = 900) {
    const fs::path png = work / "screenshot.png";
    const std::string command =
        std::string("timeout 120 ") + kChromium +
        " --headless --no-sandbox --disable-gpu --disable-quic --no-first-run"
        " --disable-background-networking --disable-component-update --disable-sync"
        " --user-data-dir='" +
        (work / "profile").string() + "' --screenshot='" + png.string() +
        "' --window-size=" + std::to_string(width) + "," + std::to_string(height) + " 'file://" +
        page.string() + "' > '" + (work / "chromium.log").string() + "' 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(work / "chromium.log");
    RgbImage image;
    std::string error;
    EXPECT_TRUE(read_png(png.string(), image, error)) << error;
    return image;
}

Colours painted_colours(const fs::path& run_directory) {
    std::ostringstream out, err;
    wavix_plot::PlotOptions options;
    options.directory = run_directory;
    EXPECT_EQ(wavix_plot::make_pictures(options, out, err), 0) << err.str();
    ScratchDirectory work;
    const RgbImage image = screenshot(run_directory / "index.html", work.path());
    EXPECT_EQ(image.width, 1200);
    EXPECT_EQ(image.height, 900);
    return colours_of(image);
}

TEST(IndexInBrowser, PaintsTheHeatMapOfTheRun) {
    if (!fs::exists(kChromium)) GTEST_SKIP() << kChromium << " is not installed";
    ScratchDirectory run;
    write_sample_run(run.path());
    const Colours colours = painted_colours(run.path());
    // The cells of the first heat map, beside the plan, cover about 370 x 190 pixels.
    EXPECT_GT(colours.chromatic_pixels, 40000);
    EXPECT_GT(colours.area_colours, 40u);
}

TEST(IndexInBrowser, APageWithoutHeatMapPaintsAlmostNoColour) {
    if (!fs::exists(kChromium)) GTEST_SKIP() << kChromium << " is not installed";
    // The same run with the plan only: the measure above must come from the heat map.
    ScratchDirectory run;
    PlanScene scene;
    scene.walls = office_walls();
    write_file(run / "PLAN.LAB", plan_drawing(scene));
    const Colours colours = painted_colours(run.path());
    EXPECT_LT(colours.chromatic_pixels, 10000);
    // The coloured text of the notes (files not found) gives a few repeated edge colours.
    EXPECT_LT(colours.area_colours, 20u);
}

struct Pixel {
    int r = 0, g = 0, b = 0;
};

Pixel pixel_at(const RgbImage& image, double x, double y) {
    const int px = static_cast<int>(x), py = static_cast<int>(y);
    if (px < 0 || py < 0 || px >= image.width || py >= image.height) return {};
    const std::size_t k = 3 * (static_cast<std::size_t>(py) * image.width + px);
    return {image.rgb[k], image.rgb[k + 1], image.rgb[k + 2]};
}

// The midpoints of the segments "Mx yLx y" of a contour path.
std::vector<std::pair<double, double>> segment_midpoints(const std::string& d) {
    std::vector<std::pair<double, double>> points;
    std::string text = d;
    for (char& c : text)
        if (c == 'M' || c == 'L') c = ' ';
    std::istringstream in(text);
    for (double x1, y1, x2, y2; in >> x1 >> y1 >> x2 >> y2;)
        points.push_back({(x1 + x2) / 2, (y1 + y2) / 2});
    return points;
}

// The level's magenta, also where a thin line of it is blended with the cell below: red and
// blue well above green. Neither the scale, the walls nor the transmitter marker come near.
bool is_level_colour(const Pixel& p) {
    return p.r > 150 && p.b > 150 && p.g + 100 < std::min(p.r, p.b);
}

struct PaintedMap {
    XmlDocument svg;
    RgbImage image;
};

// et.svg of the sample run (walls drawn) with a level, as a browser paints it.
PaintedMap painted_et_map(const fs::path& run, double level) {
    write_sample_run_with_manifest(run);
    std::ostringstream out, err;
    wavix_plot::PlotOptions options;
    options.directory = run;
    options.level = level;
    EXPECT_EQ(wavix_plot::make_pictures(options, out, err), 0) << err.str();
    PaintedMap map{parse_xml(read_file(run / "et.svg")), {}};
    EXPECT_TRUE(map.svg.well_formed);
    const int width = std::stoi(map.svg.root.attribute("width"));
    const int height = std::stoi(map.svg.root.attribute("height"));
    ScratchDirectory work;
    map.image = screenshot(run / "et.svg", work.path(), width, height);
    return map;
}

TEST(HeatMapInBrowser, TheTransmitterMarkerAndTheContourArePainted) {
    if (!fs::exists(kChromium)) GTEST_SKIP() << kChromium << " is not installed";
    ScratchDirectory run;
    const PaintedMap map = painted_et_map(run.path(), -25);
    const XmlDocument& svg = map.svg;
    const RgbImage& image = map.image;
    ASSERT_FALSE(svg.root.find_all("rect", "wall").empty());

    // The marker: red around its centre.
    const auto markers = svg.root.find_all("g", "transmitter-marker");
    ASSERT_EQ(markers.size(), 1u);
    const XmlElement* circle = markers[0]->find_all("circle")[0];
    const double cx = std::stod(circle->attribute("cx")), cy = std::stod(circle->attribute("cy"));
    int red = 0;
    for (int dy = -10; dy <= 10; ++dy)
        for (int dx = -10; dx <= 10; ++dx) {
            const Pixel p = pixel_at(image, cx + dx, cy + dy);
            red += p.r > 150 && p.g < 110 && p.b < 110;
        }
    EXPECT_GT(red, 20);

    // The contour: in the level's colour where its segments are drawn, over the coloured
    // cells and the white walls alike.
    const auto contours = svg.root.find_all("path", "contour");
    ASSERT_EQ(contours.size(), 1u);
    const auto midpoints = segment_midpoints(contours[0]->attribute("d"));
    ASSERT_GT(midpoints.size(), 20u);
    std::size_t magenta = 0;
    for (const auto& [x, y] : midpoints) magenta += is_level_colour(pixel_at(image, x, y));
    EXPECT_GT(magenta, midpoints.size() * 8 / 10);
}

// The share of pixels in the level's colour inside a box, kept 3 px clear of its edges (where
// the contour runs).
struct Share {
    long level_coloured = 0;
    long all = 0;
};

void count_inside(const RgbImage& image, const PageBox& box, Share& share) {
    const double left = std::min(box.left, box.right) + 3,
                 right = std::max(box.left, box.right) - 3;
    const double top = std::min(box.top, box.bottom) + 3,
                 bottom = std::max(box.top, box.bottom) - 3;
    for (double y = top; y < bottom; ++y)
        for (double x = left; x < right; ++x) {
            ++share.all;
            share.level_coloured += is_level_colour(pixel_at(image, x, y));
        }
}

TEST(HeatMapInBrowser, TheAreaBelowTheLevelIsHatchedAndNoOtherCell) {
    if (!fs::exists(kChromium)) GTEST_SKIP() << kChromium << " is not installed";
    ScratchDirectory run;
    const PaintedMap map = painted_et_map(run.path(), -25);
    const auto hatched = map.svg.root.find_all("path", "below-level");
    ASSERT_EQ(hatched.size(), 1u);
    const std::vector<PageBox> boxes = path_boxes(hatched[0]->attribute("d"));
    ASSERT_FALSE(boxes.empty());
    Share below, above;
    for (const PageBox& box : boxes) count_inside(map.image, box, below);
    for (const XmlElement* cell : map.svg.root.find_all("rect", "cell")) {
        if (cell->has_class("no-data") || any_holds(boxes, centre_of(*cell))) continue;
        const double x = std::stod(cell->attribute("x")), y = std::stod(cell->attribute("y"));
        count_inside(map.image,
                     {x, y, x + std::stod(cell->attribute("width")),
                      y + std::stod(cell->attribute("height"))},
                     above);
    }
    ASSERT_GT(below.all, 2000);
    ASSERT_GT(above.all, 2000);
    // Lines 1.5 px wide every 6 px: a fifth of the area, less their blended edges.
    EXPECT_GT(below.level_coloured, below.all / 10);
    EXPECT_LT(above.level_coloured, above.all / 200 + 1);
}

// The Details section is collapsed: its pictures are not painted until it is opened. A run of
// the field components alone puts every heat map there.
TEST(IndexInBrowser, TheDetailsAreCollapsedUntilOpened) {
    if (!fs::exists(kChromium)) GTEST_SKIP() << kChromium << " is not installed";
    ScratchDirectory run;
    write_sample_run(run.path());
    for (const char* file : {"ET.TBL", "PLAN.LAB", "RCVR.RPL", "RAYS.RPL"}) fs::remove(run / file);
    std::ostringstream out, err;
    wavix_plot::PlotOptions options;
    options.directory = run.path();
    ASSERT_EQ(wavix_plot::make_pictures(options, out, err), 0) << err.str();
    std::string page = read_file(run / "index.html");
    const std::string collapsed = "<details class=\"details\">";
    const std::size_t at = page.find(collapsed);
    ASSERT_NE(at, std::string::npos);
    write_file(run / "opened.html",
               page.replace(at, collapsed.size(), "<details class=\"details\" open=\"open\">"));
    ScratchDirectory work;
    const Colours shut = colours_of(screenshot(run / "index.html", work.path()));
    const Colours open = colours_of(screenshot(run / "opened.html", work.path()));
    EXPECT_LT(shut.chromatic_pixels, 10000);
    EXPECT_GT(open.chromatic_pixels, 40000);
}

TEST(HeatMapInBrowser, TheBestServerLegendIsPaintedInTheAccessPointsColours) {
    if (!fs::exists(kChromium)) GTEST_SKIP() << kChromium << " is not installed";
    ScratchDirectory run;
    write_three_rooms_run(run.path());
    std::ostringstream out, err;
    wavix_plot::PlotOptions options;
    options.directory = run.path();
    options.access_points = 2;
    ASSERT_EQ(wavix_plot::make_pictures(options, out, err), 0) << err.str();
    const XmlDocument svg = parse_xml(read_file(run / "best-server.svg"));
    ASSERT_TRUE(svg.well_formed);
    ScratchDirectory work;
    const RgbImage image = screenshot(run / "best-server.svg", work.path(),
                                      std::stoi(svg.root.attribute("width")),
                                      std::stoi(svg.root.attribute("height")));
    const auto entries = svg.root.find_all("g", "legend-entry");
    ASSERT_EQ(entries.size(), 3u);  // AP 1, AP 2, below the level
    for (const XmlElement* entry : entries) {
        const XmlElement* swatch = entry->find_all("rect")[0];
        const std::string fill = swatch->attribute("fill");
        const Pixel p = pixel_at(image, std::stod(swatch->attribute("x")) + 6,
                                 std::stod(swatch->attribute("y")) + 5);
        const wavix_plot::Rgb colour = wavix_plot::rgb_of_hex(fill);
        const Pixel expected{colour.red, colour.green, colour.blue};
        EXPECT_NEAR(p.r, expected.r, 3) << fill;
        EXPECT_NEAR(p.g, expected.g, 3) << fill;
        EXPECT_NEAR(p.b, expected.b, 3) << fill;
    }
}

}  // namespace
