// The floor plan in metres from the manifest: walls coloured by construction with a legend,
// walls that do not reach the receiver plane dashed, the transmitter, axes and a scale bar.
#include "plot/drawing/plan_metres.h"

#include <gtest/gtest.h>

#include <sstream>

#include "plot/run/plot_run.h"
#include "support/run_fixtures.h"
#include "support/xml_checker.h"

namespace {

using namespace plot_test;
namespace fs = std::filesystem;

// A room 8 m x 5 m: brick outer walls, a partition with a doorway (two panels and a lintel
// above 2.1 m), a glass panel only 1 m high, and the floor.
std::string manifest_with_walls() {
    const auto wall = [](const char* construction, const char* p1, const char* p2, double t,
                         const char* normal) {
        return std::string("{\"construction\": \"") + construction + "\", \"point1_m\": [" + p1 +
               "], \"point2_m\": [" + p2 + "], \"thickness_m\": " + std::to_string(t) +
               ", \"normal\": [" + normal + "]}";
    };
    const std::string walls = "\"wall_list\": [" +
                              wall("BRICK 24 cm", "0, 0, 0", "8, 0, 3", 0.24, "0, 1, 0") + ", " +
                              wall("BRICK 24 cm", "0, 5, 0", "8, 5, 3", 0.24, "0, 1, 0") + ", " +
                              wall("GYPSUM 10 cm", "4, 0, 0", "4, 2, 3", 0.1, "1, 0, 0") + ", " +
                              wall("GYPSUM 10 cm", "4, 3, 0", "4, 5, 3", 0.1, "1, 0, 0") + ", " +
                              wall("GYPSUM 10 cm", "4, 2, 2.1", "4, 3, 3", 0.1, "1, 0, 0") + ", " +
                              wall("GLASS 1 cm", "6, 1, 0", "6, 4, 1", 0.01, "1, 0, 0") + ", " +
                              wall("CONCRETE 20 cm", "0, 0, 0", "8, 5, 0", 0.2, "0, 0, 1") + "], ";
    std::string text = manifest_text({"PLAN.LAB"});
    text.insert(text.find("\"elapsed_s\""), walls);
    return text;
}

TEST(PlanInMetres, WallsByConstructionAndTheDoorwayOpen) {
    ScratchDirectory dir;
    write_file(dir / "wavix-run.json", manifest_with_walls());
    const wavix_plot::RunManifest run =
        wavix_plot::read_manifest(dir / "wavix-run.json", "wavix-run.json");
    ASSERT_EQ(run.wall_list.size(), 7u);
    EXPECT_EQ(*wavix_plot::plan_cut_height(run), 1.0);  // the receiver grid's z
    const auto svg_text = wavix_plot::plan_metres_svg(run);
    ASSERT_TRUE(svg_text.has_value());
    const XmlDocument svg = parse_xml(*svg_text);
    ASSERT_TRUE(svg.well_formed) << svg.error;

    const auto walls = svg.root.find_all("rect", "wall");
    ASSERT_EQ(walls.size(), 6u);  // the floor is not seen as a wall from above
    std::vector<std::string> open;
    for (const XmlElement* wall : walls)
        if (wall->has_class("open")) open.push_back(wall->find_all("title")[0]->text);
    // The lintel over the doorway: the cut at 1 m passes under it.
    EXPECT_EQ(open, (std::vector<std::string>{"GYPSUM 10 cm, z 2.10 to 3.00 m"}));
    EXPECT_EQ(walls[0]->attribute("fill"), walls[1]->attribute("fill"));  // both brick
    EXPECT_NE(walls[0]->attribute("fill"), walls[2]->attribute("fill"));
    EXPECT_FALSE(walls[5]->has_class("open"));  // the glass reaches 1 m, the cut height

    std::vector<std::string> legend;
    for (const XmlElement* entry : svg.root.find_all("g", "legend-entry"))
        legend.push_back(entry->find_all("text")[0]->text);
    EXPECT_EQ(legend, (std::vector<std::string>{"BRICK 24 cm", "GYPSUM 10 cm", "GLASS 1 cm"}));
    EXPECT_EQ(svg.root.find_all("g", "transmitter-marker").size(), 2u);  // the plan and the key
    const auto scale = svg.root.find_all("g", "scale-bar");
    ASSERT_EQ(scale.size(), 1u);
    // The plan spans 11 m (the receivers reach x = 10 m): a bar of 2 m, near a fifth of it.
    EXPECT_EQ(scale[0]->find_all("text")[0]->text, "2 m");
    EXPECT_NE(svg.root.all_text().find("x (m)"), std::string::npos);
    EXPECT_NE(svg.root.all_text().find("2400 MHz, threshold 20 dB, 1234 images"),
              std::string::npos);

    // The brick wall is 8 m long: four lengths of the scale bar.
    const double bar = std::stod(scale[0]->find_all("rect")[0]->attribute("width"));
    EXPECT_NEAR(std::stod(walls[0]->attribute("width")), 4 * bar, 0.05);
}

// The positions of a transmitter grid: red dots, those inside a wall black crosses, each with
// a key.
TEST(PlanInMetres, TransmitterPositionsInsideAWallAreCrossesOfTheirOwn) {
    std::string text = manifest_with_walls();
    text.insert(text.find("\"elapsed_s\""),
                "\"transmitter_grid\": {\"plane\": \"xy\", \"positions_m\": [[1, 1, 2], "
                "[2, 1, 2], [4, 1, 2], [5, 1, 2]], \"positions_inside_walls\": [3]}, ");
    ScratchDirectory dir;
    write_file(dir / "wavix-run.json", text);
    const auto svg_text =
        wavix_plot::plan_metres_svg(wavix_plot::read_manifest(dir / "wavix-run.json", "m"));
    ASSERT_TRUE(svg_text.has_value());
    const XmlDocument svg = parse_xml(*svg_text);
    ASSERT_TRUE(svg.well_formed) << svg.error;
    EXPECT_EQ(svg.root.find_all("circle", "transmitter-position").size(), 3u);
    const auto crosses = svg.root.find_all("g", "inside-wall");
    ASSERT_EQ(crosses.size(), 2u);  // position 3 on the plan, and its key
    // Position 3 at x = 4 m lies on the partition's line: the cross's centre is the wall's.
    const auto lines = crosses[0]->find_all("line");
    ASSERT_EQ(lines.size(), 2u);
    const double x =
        (std::stod(lines[0]->attribute("x1")) + std::stod(lines[0]->attribute("x2"))) / 2;
    const auto walls = svg.root.find_all("rect", "wall");
    EXPECT_NEAR(
        x, std::stod(walls[2]->attribute("x")) + std::stod(walls[2]->attribute("width")) / 2, 0.05);
    EXPECT_NE(svg.root.all_text().find("transmitter position inside a wall"), std::string::npos);
}

TEST(PlanInMetres, ThePageShowsThePlanAndTheProgramsDrawing) {
    ScratchDirectory dir;
    PlanScene scene;
    scene.walls = office_walls();
    write_file(dir / "PLAN.LAB", plan_drawing(scene));
    write_file(dir / "wavix-run.json", manifest_with_walls());
    wavix_plot::PlotOptions options;
    options.directory = dir.path();
    std::ostringstream out, err;
    ASSERT_EQ(wavix_plot::make_pictures(options, out, err), 0) << err.str();
    const XmlDocument page = parse_xml(read_file(dir / "index.html"));
    std::vector<std::string> sources;
    for (const XmlElement* img : page.root.find_all("img"))
        sources.push_back(img->attribute("src"));
    EXPECT_EQ(sources, (std::vector<std::string>{"plan.svg", "drawing.svg"}));
    EXPECT_FALSE(parse_xml(read_file(dir / "drawing.svg")).root.find_all("line", "drawn").empty());
}

}  // namespace
