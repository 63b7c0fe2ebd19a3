// Heat maps: one cell per grid point, levels in dB re 1 V/m, cells without field kept out of the
// scale, the colour scale, and the walls over a horizontal grid.
#include "plot/drawing/heat_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <sstream>

#include "plot/drawing/colour_map.h"
#include "plot/drawing/svg_writer.h"
#include "support/png_reader.h"
#include "support/run_fixtures.h"
#include "support/svg_areas.h"
#include "support/xml_checker.h"

namespace {

using namespace plot_test;
using wavix_plot::FieldTable;
using wavix_plot::GridPoint;
using wavix_plot::HeatMapOptions;
using wavix_plot::WallPanel;

FieldTable table_of(const std::vector<GridPoint>& points,
                    const std::string& x_title = "Distance in x",
                    const std::string& y_title = "Distance in y") {
    FieldTable table;
    table.file = "ET.TBL";
    table.titles = {"Electric Field Strengths Computed by Program WAVIX"};
    table.x_title = x_title;
    table.y_title = y_title;
    table.z_title = "Electric Field Strength (V/m)";
    table.facts = {{"Field Component", "ET", "ET.TBL"}};
    table.points = points;
    return table;
}

XmlDocument parsed(const std::string& svg) {
    XmlDocument doc = parse_xml(svg);
    EXPECT_TRUE(doc.well_formed) << doc.error;
    EXPECT_EQ(doc.root.name, "svg");
    return doc;
}

double number(const XmlElement* element, const std::string& key) {
    return std::stod(element->attribute(key));
}

// A 3 x 2 grid at 0.5 m spacing with fields 1, 0.1, 0.01 V/m, one zero and two more.
std::vector<GridPoint> small_grid() {
    return {{1.0, 2.0, 1.0}, {1.0, 2.5, 0.1}, {1.5, 2.0, 0.01},
            {1.5, 2.5, 0.0}, {2.0, 2.0, 0.5}, {2.0, 2.5, 0.02}};
}

TEST(HeatMap, FieldInDbIsTwentyLogTen) {
    EXPECT_DOUBLE_EQ(wavix_plot::field_in_db(1.0), 0.0);
    EXPECT_DOUBLE_EQ(wavix_plot::field_in_db(0.01), -40.0);
    EXPECT_NEAR(wavix_plot::field_in_db(2.0), 6.0206, 1e-4);
}

TEST(HeatMap, DrawsOneCellPerGridPointWithItsLevelInDb) {
    const XmlDocument doc = parsed(heat_map_svg(table_of(small_grid()), {}, HeatMapOptions{}));
    const auto cells = doc.root.find_all("rect", "cell");
    ASSERT_EQ(cells.size(), 6u);
    const double expected_db[] = {
        0.0, -20.0, -40.0, NAN, 20 * std::log10(0.5), 20 * std::log10(0.02)};
    for (std::size_t k = 0; k < cells.size(); ++k) {
        if (std::isnan(expected_db[k])) {
            EXPECT_TRUE(cells[k]->has_class("no-data"));
            EXPECT_EQ(cells[k]->attribute("fill"), wavix_plot::kNoDataColour);
            continue;
        }
        EXPECT_NEAR(std::stod(cells[k]->attribute("data-value")), expected_db[k], 1e-4) << k;
    }
    // The scale runs from the weakest to the strongest non-zero field: -40 dB darkest, 0 dB
    // brightest.
    EXPECT_EQ(cells[2]->attribute("fill"), wavix_plot::hex_colour(wavix_plot::viridis(0.0)));
    EXPECT_EQ(cells[0]->attribute("fill"), wavix_plot::hex_colour(wavix_plot::viridis(1.0)));
    EXPECT_EQ(cells[1]->attribute("fill"), wavix_plot::hex_colour(wavix_plot::viridis(0.5)));
    EXPECT_EQ(doc.root.find_all("rect", "no-data-key").size(), 1u);
    const auto titles = doc.root.find_all("text", "title");
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(titles[0]->text, "Electric Field Strengths Computed by Program WAVIX");
    EXPECT_EQ(titles[1]->text, "ET.TBL, field component ET");
    EXPECT_NE(doc.root.all_text().find("Electric Field Strength (dB re 1 V/m)"), std::string::npos);
    EXPECT_NE(doc.root.all_text().find("Distance in x (m)"), std::string::npos);
}

TEST(HeatMap, LinearOptionColoursByVoltsPerMetre) {
    HeatMapOptions options;
    options.conversion.unit = wavix_plot::FieldUnit::Vm;
    const XmlDocument doc = parsed(heat_map_svg(table_of(small_grid()), {}, options));
    const auto cells = doc.root.find_all("rect", "cell");
    EXPECT_NEAR(std::stod(cells[1]->attribute("data-value")), 0.1, 1e-9);
    EXPECT_NEAR(std::stod(cells[2]->attribute("data-value")), 0.01, 1e-9);
    EXPECT_NE(doc.root.all_text().find("Electric Field Strength (V/m)"), std::string::npos);
}

TEST(HeatMap, CellsTellTheirPositionAndValueOnHover) {
    const XmlDocument doc = parsed(heat_map_svg(table_of(small_grid()), {}, HeatMapOptions{}));
    const auto cells = doc.root.find_all("rect", "cell");
    EXPECT_EQ(cells[0]->find_all("title")[0]->text, "x = 1.00 m, y = 2.00 m: 0 dB re 1 V/m");
    EXPECT_EQ(cells[2]->find_all("title")[0]->text, "x = 1.50 m, y = 2.00 m: -40 dB re 1 V/m");
    EXPECT_EQ(cells[3]->find_all("title")[0]->text, "x = 1.50 m, y = 2.50 m: no field");
}

TEST(HeatMap, ContourRunsBetweenTheCellsAboveAndBelowTheLevel) {
    // In dB: u = 1: 0, -20; u = 1.5: -40, no field; u = 2: -6, -34. At -10 dB the cells
    // 0 and -6 are covered: each has a neighbour below the level on its right or left and above.
    HeatMapOptions options;
    options.level = -10;
    const XmlDocument doc = parsed(heat_map_svg(table_of(small_grid()), {}, options));
    const auto contour = doc.root.find_all("path", "contour");
    ASSERT_EQ(contour.size(), 1u);
    const std::string d = contour[0]->attribute("d");
    EXPECT_EQ(std::count(d.begin(), d.end(), 'M'), 4);
    const auto cells = doc.root.find_all("rect", "cell");
    // The edge between u = 1 and u = 1.5 at the first row is one of them.
    const double edge = number(cells[2], "x");
    const std::string vertical = "M" + wavix_plot::page_number(edge) + " ";
    EXPECT_NE(d.find(vertical), std::string::npos) << d;
    EXPECT_NE(
        doc.root.all_text().find("Coverage: 40.0 % of the receivers at or above -10 dB re 1 V/m"),
        std::string::npos);
    options.level = 10;  // nothing reaches it: no line, and 0 %
    const XmlDocument none = parsed(heat_map_svg(table_of(small_grid()), {}, options));
    EXPECT_TRUE(none.root.find_all("path", "contour").empty());
    EXPECT_NE(none.root.all_text().find("Coverage: 0.0 %"), std::string::npos);
}

double db_field(double db) {
    return std::pow(10.0, db / 20);
}

// A 3 x 3 grid, 1 m apart, in dB re 1 V/m by column (v upwards); 0 V/m is a receiver in a wall.
TEST(HeatMap, HatchesExactlyTheCellsBelowTheLevel) {
    const double level = -10;
    const double db[3][3] = {{-5, -15, -25}, {-20, NAN, -12}, {-30, -8, -40}};
    std::vector<GridPoint> points;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            points.push_back({1.0 * c, 1.0 * r, std::isnan(db[c][r]) ? 0.0 : db_field(db[c][r])});
    HeatMapOptions options;
    options.level = level;
    const XmlDocument doc = parsed(heat_map_svg(table_of(points), {}, options));
    const auto hatched = doc.root.find_all("path", "below-level");
    ASSERT_EQ(hatched.size(), 1u);
    // Filled with the hatch pattern defined in the document, in the level's colour.
    const std::string fill = hatched[0]->attribute("fill");
    const auto patterns = doc.root.find_all("pattern");
    ASSERT_EQ(patterns.size(), 1u);
    EXPECT_EQ(fill, "url(#" + patterns[0]->attribute("id") + ")");
    EXPECT_EQ(patterns[0]->find_all("line")[0]->attribute("stroke"), wavix_plot::kLevelColour);

    const std::vector<PageBox> boxes = path_boxes(hatched[0]->attribute("d"));
    // Below -10: -15 and -25 of the first column (next to each other: one rectangle), -20
    // and -12 of the second (apart: the receiver without field between them is not hatched),
    // -30 and -40 of the third.
    EXPECT_EQ(boxes.size(), 5u);
    const auto cells = doc.root.find_all("rect", "cell");
    ASSERT_EQ(cells.size(), 9u);
    for (std::size_t k = 0; k < cells.size(); ++k) {
        const double value = db[k / 3][k % 3];
        EXPECT_EQ(any_holds(boxes, centre_of(*cells[k])), value < level)
            << "cell " << k << ", " << value << " dB";
    }
    // The keys tell the contour and the hatching.
    EXPECT_NE(doc.root.all_text().find("contour at -10 dB re 1 V/m"), std::string::npos);
    EXPECT_NE(doc.root.all_text().find("below -10 dB re 1 V/m"), std::string::npos);
    EXPECT_EQ(doc.root.find_all("rect", "below-level-key").size(), 1u);

    // Nothing below the level: no hatching; without a level neither pattern nor hatching.
    options.level = -50;
    EXPECT_TRUE(parsed(heat_map_svg(table_of(points), {}, options))
                    .root.find_all("path", "below-level")
                    .empty());
    const XmlDocument plain = parsed(heat_map_svg(table_of(points), {}, HeatMapOptions{}));
    EXPECT_TRUE(plain.root.find_all("pattern").empty());
    EXPECT_TRUE(plain.root.find_all("rect", "below-level-key").empty());
}

// The contour and the hatching must read against the walls drawn over the map, the
// construction colours of the plan, the grey of no field and every colour of the scale.
TEST(ColourMap, TheLevelColourIsNoWallColourAndNotOnTheScale) {
    const auto rgb = wavix_plot::rgb_of_hex;
    const auto distance = [](wavix_plot::Rgb a, wavix_plot::Rgb b) {
        return std::hypot(a.red - b.red, a.green - b.green, a.blue - b.blue);
    };
    const wavix_plot::Rgb level = rgb(wavix_plot::kLevelColour);
    std::vector<std::string> others = {wavix_plot::kMapWallFill, wavix_plot::kMapWallStroke,
                                       wavix_plot::kNoDataColour};
    others.insert(others.end(), wavix_plot::kCategoryColours.begin(),
                  wavix_plot::kCategoryColours.end());
    for (const std::string& other : others) EXPECT_GT(distance(level, rgb(other)), 120) << other;
    for (int k = 0; k <= 1000; ++k)
        EXPECT_GT(distance(level, wavix_plot::viridis(k / 1000.0)), 120) << k;
}

// Placement-style bands: values less than a band apart in one colour, a tick at each edge.
TEST(HeatMap, AStepScaleColoursWholeBands) {
    wavix_plot::HeatMapData data;
    data.file = "XMITSTATS.DAT";
    data.unit = "dBm";
    const double values[] = {-50.5, -49.2, -48.2, -41.7};
    for (int k = 0; k < 4; ++k) data.cells.push_back({1.0 * k, 0.0, true, values[k]});
    HeatMapOptions options;
    options.colours = wavix_plot::Range{-64, -40};
    options.colour_step = 3;
    options.level = -46;
    const XmlDocument doc = parsed(wavix_plot::heat_map_svg(data, {}, options));
    const auto cells = doc.root.find_all("rect", "cell");
    ASSERT_EQ(cells.size(), 4u);
    // -50.5 and -49.2 lie in the band -52 to -49, the fifth of eight: its middle's colour.
    EXPECT_EQ(cells[0]->attribute("fill"), cells[1]->attribute("fill"));
    EXPECT_EQ(cells[0]->attribute("fill"), wavix_plot::hex_colour(wavix_plot::viridis(4.5 / 8)));
    EXPECT_EQ(cells[2]->attribute("fill"), wavix_plot::hex_colour(wavix_plot::viridis(5.5 / 8)));
    EXPECT_EQ(cells[3]->attribute("fill"), wavix_plot::hex_colour(wavix_plot::viridis(7.5 / 8)));
    EXPECT_EQ(doc.root.find_all("rect", "bar-band").size(), 8u);
    std::vector<std::string> labels;
    for (const XmlElement* label : doc.root.find_all("text", "bar-label"))
        labels.push_back(label->text);
    EXPECT_EQ(labels, (std::vector<std::string>{"-64", "-61", "-58", "-55", "-52", "-49", "-46",
                                                "-43", "-40"}));
    EXPECT_EQ(doc.root.find_all("line", "bar-level").size(), 1u);
}

TEST(HeatMap, AFixedColourRangeClampsTheColours) {
    HeatMapOptions options;
    options.colours = wavix_plot::Range{-20, -10};
    const XmlDocument doc = parsed(heat_map_svg(table_of(small_grid()), {}, options));
    const auto cells = doc.root.find_all("rect", "cell");
    EXPECT_EQ(cells[0]->attribute("fill"), wavix_plot::hex_colour(wavix_plot::viridis(1.0)));
    EXPECT_EQ(cells[1]->attribute("fill"), wavix_plot::hex_colour(wavix_plot::viridis(0.0)));
    EXPECT_EQ(cells[2]->attribute("fill"), wavix_plot::hex_colour(wavix_plot::viridis(0.0)));
}

TEST(HeatMap, CellsTileTheGridWithVUpwards) {
    const XmlDocument doc = parsed(heat_map_svg(table_of(small_grid()), {}, HeatMapOptions{}));
    const auto cells = doc.root.find_all("rect", "cell");
    const double width = number(cells[0], "width"), height = number(cells[0], "height");
    EXPECT_NEAR(width, height, 0.02);  // 0.5 m both ways on a map of equal scales
    // Next column to the right, touching; next row above, touching.
    EXPECT_NEAR(number(cells[2], "x"), number(cells[0], "x") + width, 0.02);
    EXPECT_NEAR(number(cells[1], "y"), number(cells[0], "y") - height, 0.02);
}

TEST(HeatMap, AllCellsWithoutFieldStillGiveAPicture) {
    const XmlDocument doc =
        parsed(heat_map_svg(table_of({{0, 0, 0.0}, {0, 1, 0.0}}), {}, HeatMapOptions{}));
    EXPECT_EQ(doc.root.find_all("rect", "no-data").size(), 2u);
    EXPECT_EQ(doc.root.all_text().find("nan"), std::string::npos);
    EXPECT_EQ(doc.root.all_text().find("inf"), std::string::npos);
}

TEST(HeatMap, ExtremeButValidNumbersKeepTheDocumentFinite) {
    HeatMapOptions options;
    options.level = -100;  // a contour over cells that are no regular grid
    const XmlDocument doc =
        parsed(heat_map_svg(table_of({{-1e38, 1e-30, 1e-38}, {1e38, 1e-30, 3e38}, {0, 0, 1e-6}}),
                            {}, options));
    for (const XmlElement* cell : doc.root.find_all("rect", "cell"))
        for (const char* key : {"x", "y", "width", "height"}) {
            const double value = number(cell, key);
            EXPECT_TRUE(std::isfinite(value) && std::abs(value) <= 1e7) << key;
        }
}

WallPanel wall(std::array<double, 3> p1, std::array<double, 3> p2, double t) {
    WallPanel w;
    w.point1 = p1;
    w.point2 = p2;
    w.thickness = t;
    w.normal = p1[0] == p2[0]   ? std::array<double, 3>{1, 0, 0}
               : p1[1] == p2[1] ? std::array<double, 3>{0, 1, 0}
                                : std::array<double, 3>{0, 0, 1};
    return w;
}

TEST(HeatMap, DrawsTheVerticalWallsOverAHorizontalGrid) {
    // A wall at x = 1.25 between the first two columns, one along y = 2.75, and a floor.
    const std::vector<WallPanel> walls = {wall({1.25, 1.75, 0}, {1.25, 2.75, 3}, 0.1),
                                          wall({0.75, 2.75, 0}, {2.25, 2.75, 3}, 0.1),
                                          wall({0, 0, 0}, {3, 3, 0}, 0.3)};
    HeatMapOptions options;
    options.draw_walls = true;
    const XmlDocument doc = parsed(heat_map_svg(table_of(small_grid()), walls, options));
    const auto drawn = doc.root.find_all("rect", "wall");
    ASSERT_EQ(drawn.size(), 2u);  // the floor is not drawn
    const auto cells = doc.root.find_all("rect", "cell");
    // The wall x = 1.25 lies on the edge between the cells of u = 1 and u = 1.5.
    const double edge = number(cells[2], "x");
    EXPECT_NEAR(number(drawn[0], "x") + number(drawn[0], "width") / 2, edge, 0.02);
    EXPECT_NEAR(number(drawn[0], "width"), number(cells[0], "width") * 0.1 / 0.5, 0.02);

    options.draw_walls = false;
    EXPECT_TRUE(parsed(heat_map_svg(table_of(small_grid()), walls, options))
                    .root.find_all("rect", "wall")
                    .empty());
}

TEST(ColourMap, BrightensSteadilyFromDarkPurpleToYellow) {
    EXPECT_EQ(wavix_plot::hex_colour(wavix_plot::viridis(0.0)), "#440154");
    EXPECT_EQ(wavix_plot::hex_colour(wavix_plot::viridis(1.0)), "#fde725");
    EXPECT_EQ(wavix_plot::hex_colour(wavix_plot::viridis(-3.0)), "#440154");
    EXPECT_EQ(wavix_plot::hex_colour(wavix_plot::viridis(NAN)), "#440154");
    double previous = -1.0;
    for (int k = 0; k <= 100; ++k) {
        const auto c = wavix_plot::viridis(k / 100.0);
        const double luma = 0.2126 * c.red + 0.7152 * c.green + 0.0722 * c.blue;
        EXPECT_GT(luma, previous) << k;
        previous = luma;
    }
}

}  // namespace

namespace {

std::vector<std::uint8_t> from_base64(const std::string& text) {
    const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<std::uint8_t> bytes;
    unsigned bits = 0;
    int count = 0;
    for (const char c : text) {
        if (c == '=') break;
        const std::size_t value = digits.find(c);
        EXPECT_NE(value, std::string::npos) << "not base64: " << c;
        bits = (bits << 6) | static_cast<unsigned>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes.push_back(static_cast<std::uint8_t>((bits >> count) & 0xFF));
        }
    }
    return bytes;
}

constexpr int kLargeColumns = 601, kLargeRows = 420;  // 252420 cells, just above the threshold

// Values rise with u from 0 to 1; the cell at the first column and top row has none.
wavix_plot::HeatMapData large_grid() {
    wavix_plot::HeatMapData data;
    data.file = "ET.TBL";
    data.titles = {"Large grid"};
    data.unit = "dB";
    for (int c = 0; c < kLargeColumns; ++c)
        for (int r = 0; r < kLargeRows; ++r) {
            const bool none = c == 0 && r == kLargeRows - 1;
            data.cells.push_back(
                {0.1 * c, 0.1 * r, !none, static_cast<double>(c) / (kLargeColumns - 1)});
        }
    return data;
}

// The PNG image of a data: URI.
RgbImage embedded_image(const std::string& href) {
    const std::string prefix = "data:image/png;base64,";
    EXPECT_EQ(href.rfind(prefix, 0), 0u);
    ScratchDirectory dir;
    const std::vector<std::uint8_t> png = from_base64(href.substr(prefix.size()));
    write_file(dir / "cells.png", std::string(png.begin(), png.end()));
    RgbImage image;
    std::string error;
    EXPECT_TRUE(read_png((dir / "cells.png").string(), image, error)) << error;
    return image;
}

}  // namespace

// Above the cell threshold the cells are one PNG image, a pixel per cell, with the largest v
// at the top; the rest of the picture (axes, colour bar) stays vector.
TEST(HeatMap, ALargeGridIsOneEmbeddedImageWithAPixelPerCell) {
    const int columns = kLargeColumns, rows = kLargeRows;
    ASSERT_GT(static_cast<std::size_t>(columns * rows), wavix_plot::kLargestVectorMap);
    const wavix_plot::HeatMapData data = large_grid();
    HeatMapOptions options;
    const XmlDocument doc = parsed(wavix_plot::heat_map_svg(data, {}, options));
    EXPECT_TRUE(doc.root.find_all("rect", "cell").empty());
    const auto images = doc.root.find_all("image", "cells-image");
    ASSERT_EQ(images.size(), 1u);
    const std::string href = images[0]->attribute("href");
    EXPECT_LT(href.size(), 2'000'000u);

    const RgbImage image = embedded_image(href);
    ASSERT_EQ(image.width, columns);
    ASSERT_EQ(image.height, rows);
    const auto pixel = [&image](int x, int y) {
        const std::size_t at = (static_cast<std::size_t>(y) * image.width + x) * 3;
        return wavix_plot::hex_colour({image.rgb[at], image.rgb[at + 1], image.rgb[at + 2]});
    };
    EXPECT_EQ(pixel(0, 0), wavix_plot::kNoDataColour);                      // top left: no field
    EXPECT_EQ(pixel(0, rows - 1), wavix_plot::hex_colour(wavix_plot::viridis(0)));
    EXPECT_EQ(pixel(columns - 1, 0), wavix_plot::hex_colour(wavix_plot::viridis(1)));
    // The scale in 254 steps.
    EXPECT_EQ(pixel(300, 200), wavix_plot::hex_colour(wavix_plot::viridis(127.0 / 253)));
    EXPECT_EQ(pixel(3, 200), wavix_plot::hex_colour(wavix_plot::viridis(1.0 / 253)));

    // The image fills the plot area, which holds the cells' extent: half a cell beyond the
    // first and last centres, at the same scale along both axes.
    const auto frames = doc.root.find_all("rect", "frame");
    ASSERT_EQ(frames.size(), 1u);
    for (const char* key : {"x", "y", "width", "height"})
        EXPECT_NEAR(number(images[0], key), number(frames[0], key), 0.02) << key;
    EXPECT_NEAR(number(images[0], "width") / number(images[0], "height"),
                static_cast<double>(columns) / rows, 0.01);
}

// A large grid is hatched through a mask: an image of the cells below the level, white, over
// the same extent as the cells' image, small beside it.
TEST(HeatMap, ALargeGridIsHatchedThroughAMaskOfTheCellsBelowTheLevel) {
    const wavix_plot::HeatMapData data = large_grid();
    HeatMapOptions options;
    options.level = 0.5;
    const XmlDocument doc = parsed(wavix_plot::heat_map_svg(data, {}, options));
    const auto hatched = doc.root.find_all("rect", "below-level");
    ASSERT_EQ(hatched.size(), 1u);
    const auto masks = doc.root.find_all("mask");
    ASSERT_EQ(masks.size(), 1u);
    EXPECT_EQ(hatched[0]->attribute("mask"), "url(#" + masks[0]->attribute("id") + ")");
    const auto mask_images = masks[0]->find_all("image", "below-level-mask");
    ASSERT_EQ(mask_images.size(), 1u);
    const auto cells_image = doc.root.find_all("image", "cells-image")[0];
    for (const char* key : {"x", "y", "width", "height"})
        EXPECT_EQ(mask_images[0]->attribute(key), cells_image->attribute(key)) << key;
    EXPECT_LT(mask_images[0]->attribute("href").size(), 100'000u);

    const RgbImage mask = embedded_image(mask_images[0]->attribute("href"));
    ASSERT_EQ(mask.width, kLargeColumns);
    ASSERT_EQ(mask.height, kLargeRows);
    std::size_t wrong = 0;
    for (int x = 0; x < mask.width; ++x)
        for (int y = 0; y < mask.height; ++y) {
            const bool white = mask.rgb[(static_cast<std::size_t>(y) * mask.width + x) * 3] == 255;
            const bool has_value = !(x == 0 && y == 0);  // the cell without field, top left
            const bool below = has_value && static_cast<double>(x) / (kLargeColumns - 1) < 0.5;
            wrong += white != below;
        }
    EXPECT_EQ(wrong, 0u);
}

namespace {

using wavix_plot::ColourKey;

// A grid of `columns` x `rows` cells 1 m apart, column after column, with the values of `value`.
wavix_plot::HeatMapData grid_data(int columns, int rows,
                                  const std::function<double(int, int)>& value) {
    wavix_plot::HeatMapData data;
    data.file = "XMITFIELDS.npy";
    data.titles = {"Categories"};
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r) data.cells.push_back({1.0 * c, 1.0 * r, true, value(c, r)});
    return data;
}

TEST(HeatMap, CategoriesColourTheCellsAndALegendReplacesTheColourBar) {
    HeatMapOptions options;
    options.categories = {ColourKey{"#1f77b4", "AP 1, channel 1"},
                          ColourKey{"#ff7f0e", "AP 2, channel 2"},
                          ColourKey{"#e6e6e6", "below -67 dBm"}};
    const auto category = [](int c, int r) { return static_cast<double>((c + r) % 3); };
    wavix_plot::HeatMapData small = grid_data(2, 3, category);
    small.cells[5].has_value = false;
    const XmlDocument doc = parsed(wavix_plot::heat_map_svg(small, {}, options));
    const auto cells = doc.root.find_all("rect", "cell");
    ASSERT_EQ(cells.size(), 6u);
    for (std::size_t k = 0; k < 5; ++k) {
        const ColourKey& key = options.categories[static_cast<std::size_t>(small.cells[k].value)];
        EXPECT_EQ(cells[k]->attribute("fill"), key.colour) << k;
        EXPECT_NE(cells[k]->find_all("title")[0]->text.find(key.label), std::string::npos) << k;
    }
    std::vector<std::string> labels;
    for (const XmlElement* label : doc.root.find_all("text", "legend-label"))
        labels.push_back(label->text);
    EXPECT_EQ(labels, (std::vector<std::string>{"AP 1, channel 1", "AP 2, channel 2",
                                                "below -67 dBm"}));
    EXPECT_TRUE(doc.root.find_all("g", "colour-bar").empty());
    EXPECT_EQ(doc.root.find_all("rect", "no-data-key").size(), 1u);

    // A grid drawn as one image takes the same colours.
    const int columns = 600, rows = 420;
    const XmlDocument large =
        parsed(wavix_plot::heat_map_svg(grid_data(columns, rows, category), {}, options));
    const std::string href = large.root.find_all("image", "cells-image")[0]->attribute("href");
    ScratchDirectory dir;
    const std::vector<std::uint8_t> png = from_base64(href.substr(href.find(',') + 1));
    write_file(dir / "cells.png", std::string(png.begin(), png.end()));
    RgbImage image;
    std::string error;
    ASSERT_TRUE(read_png((dir / "cells.png").string(), image, error)) << error;
    for (const auto& [c, r] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{7, 3}}) {
        const std::size_t at = (static_cast<std::size_t>(rows - 1 - r) * image.width +
                                static_cast<std::size_t>(c)) * 3;
        EXPECT_EQ(wavix_plot::hex_colour({image.rgb[at], image.rgb[at + 1], image.rgb[at + 2]}),
                  options.categories[static_cast<std::size_t>(category(c, r))].colour);
    }
}

}  // namespace
