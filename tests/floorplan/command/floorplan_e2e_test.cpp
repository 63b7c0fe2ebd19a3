// The converter and the program run as a user runs them, in a temporary directory: a small
// floor of double-line walls with a door, a window and a slab converts with its header and
// the program reads the deck without a warning, listing the panels the converter wrote.
#include <cstdlib>

#include "floorplan/floorplan_support.h"

using namespace floorplan_test;

namespace {

struct ToolRun {
    int status = -1;
    std::string out, err;
};

ToolRun run_floorplan(const TemporaryDirectory& dir, const std::string& arguments) {
    const std::string command = "cd '" + dir.path.string() + "' && '" + WAVIX_FLOORPLAN_EXE +
                                "' " + arguments + " > tool.out 2> tool.err";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, dir.read("tool.out"), dir.read("tool.err")};
}

// Two rooms of 5 m x 4 m in millimetres: outer walls 20 cm, a 10 cm partition, a door in
// the partition, a window in the south wall, the floor slab under both.
std::string two_rooms() {
    return dxf(rectangle("WALL", 0, 0, 10000, 4000) + rectangle("WALL", 200, 200, 9800, 3800) +
                   line("PART", 4950, 200, 4950, 3800) + line("PART", 5050, 200, 5050, 3800) +
                   rectangle("DOOR", 4950, 1000, 5050, 1900) + line("WIN", 2000, 100, 3500, 100) +
                   rectangle("SLAB", 0, 0, 10000, 4000),
               4);
}

}  // namespace

TEST(FloorplanRun, ConvertedFloorRunsAndListsItsPanels) {
    TemporaryDirectory dir;
    dir.write("plan.dxf", two_rooms());
    dir.write("layers.txt", kLayers);
    dir.write("header.wvi", std::string(kHeader) + "GEOMETRY_ONLY\n");
    const ToolRun tool = run_floorplan(dir, "plan.dxf --layers layers.txt --header header.wvi -o floor.wvi");
    ASSERT_EQ(tool.status, 0) << tool.err;
    EXPECT_EQ(tool.out, "");
    EXPECT_NE(tool.err.find("  layer WALL (wall OUTER): 4 walls, 27.20 m\n"), std::string::npos) << tool.err;
    EXPECT_NE(tool.err.find("  deck: 12 panels (12 solid of 5000, 0 layered of 5000), 24 points of 20000\n"),
              std::string::npos)
        << tool.err;

    const std::vector<DeckPanel> panels = panels_of(dir.read("floor.wvi"));
    ASSERT_EQ(panels.size(), 12u) << describe(panels);
    const WavixRun run = run_wavix(dir.path, "", "--batch floor.wvi");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(dir.read("console.err").find("warning"), std::string::npos) << dir.read("console.err");
    // AllWalls.dat lists the panels in deck order, corners ordered as the deck gives them.
    std::istringstream walls(dir.read("AllWalls.dat"));
    std::vector<std::array<double, 6>> listed;
    for (std::string l; std::getline(walls, l);) {
        std::istringstream words(l);
        std::string key;
        words >> key;
        if (key == "POINT1") listed.push_back({});
        if (key != "POINT1" && key != "POINT2") continue;
        const std::size_t at = key == "POINT1" ? 0 : 3;
        words >> listed.back()[at] >> listed.back()[at + 1] >> listed.back()[at + 2];
    }
    ASSERT_EQ(listed.size(), panels.size());
    for (std::size_t k = 0; k < panels.size(); ++k) {
        const DeckPanel& p = panels[k];
        const std::array<double, 6> want = {p.x0, p.y0, p.z0, p.x1, p.y1, p.z1};
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(listed[k][i], want[i], 1e-4) << describe({p});
    }
}
