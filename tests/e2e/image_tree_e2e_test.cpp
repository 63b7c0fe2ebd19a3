// The image tree drops every image whose beam is empty: such an image carries no ray, so
// the fields, ray lists and every other result stay as they are with the dead images
// kept (WAVIX_DEAD_IMAGES=keep); only the counts of images change.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/basic_problem_data.h"
#include "images/beams.h"
#include "images/image_tree.h"
#include "paths/path_and_field.h"
#include "support/run_wavix.h"
#include "support/wavix_test.h"

namespace {

namespace IT = THE_IMAGE_TREE;

// A furnished room, 8 m x 6 m x 3 m: brick walls, concrete floor and ceiling, a layered
// partition, a glass screen at right angles to it, a desk and a cabinet.
const std::string ROOM =
    "FREQUENCY 2400\nSOURCE_POWER 100\n"
    "MATERIAL BRICK 4.4 10 1\nMATERIAL CONCRETE 6 50 1\nMATERIAL GYPSUM 2.8 5 1\n"
    "MATERIAL WOOD 2 2 1\nMATERIAL GLASS 6.3 0 1\n"
    "POINT P1 0 0 0\nPOINT P2 8 0 3\nPOINT P3 0 6 0\nPOINT P4 8 6 3\n"
    "POINT P5 0 0 0\nPOINT P6 0 6 3\nPOINT P7 8 0 0\nPOINT P8 8 6 3\n"
    "POINT Q1 5 0 0\nPOINT Q2 5 3.5 2.4\nPOINT S1 5 4.5 0\nPOINT S2 8 4.5 2\n"
    "POINT D1 1 4 0\nPOINT D2 2.5 5 0.9\nPOINT K1 6 1 0\nPOINT K2 7.2 2.6 1.8\n"
    "SOLID_WALL P1 P2 BRICK 24\nSOLID_WALL P3 P4 BRICK 24\n"
    "SOLID_WALL P5 P6 BRICK 24\nSOLID_WALL P7 P8 BRICK 24\n"
    "LAYERED_WALL Q1 Q2 3 GYPSUM 1.25 WOOD 7.5 GYPSUM 1.25\n"
    "SOLID_WALL S1 S2 GLASS 1\n"
    "SOLID_BOX D1 D2 WOOD 4\nSOLID_BOX K1 K2 WOOD 60\n"
    "FLOOR CONCRETE 20\nCEILING CONCRETE 20 3.0\n"
    "POINT TX 2.2 2.1 2.5\nSOURCE_LOCATION TX\nDIPOLE        0 0.3 1\n";

std::string without_image_counts(const std::string& text) {
    std::istringstream in(text);
    std::string kept;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("CM Image tree", 0) != 0) kept += line + '\n';
    }
    return kept;
}

// Runs the deck with the dead images dropped and with them kept, and compares every
// file the two runs wrote, apart from the image list and the counts of images.
void expect_same_results(const std::string& name, const std::string& deck) {
    TemporaryDirectory live, all;
    live.write(name + ".wvi", deck);
    all.write(name + ".wvi", deck);
    const WavixRun a = run_wavix(live.path, "\n\n\n", name);
    const WavixRun b = run_wavix(all.path, "\n\n\n", name, "WAVIX_DEAD_IMAGES=keep");
    ASSERT_EQ(a.status, 0) << a.output;
    ASSERT_EQ(b.status, 0) << b.output;
    const auto kept = run_files(all.path);
    const auto dropped = run_files(live.path);
    ASSERT_EQ(dropped.size(), kept.size()) << name;
    for (const auto& [file, text] : kept) {
        if (file == "image.dat") continue;
        ASSERT_TRUE(dropped.count(file)) << file;
        EXPECT_EQ(without_image_counts(dropped.at(file)), without_image_counts(text))
            << name << ": " << file;
    }
    EXPECT_GE(kept.size(), 4u) << name;
    // The image list names the same newest-first walk, one node per six records.
    if (all.exists("image.dat")) {
        ASSERT_TRUE(live.exists("image.dat"));
        const auto records = [](const std::string& text) {
            return std::count(text.begin(), text.end(), '\n');
        };
        EXPECT_LT(records(live.read("image.dat")), records(all.read("image.dat")));
        EXPECT_EQ(records(live.read("image.dat")) % 6, 0);
    }
}

std::string example(const std::string& name) {
    std::ifstream in(std::string(WAVIX_SOURCE_DIR) + "/examples/" + name + ".wvi");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(DeadImages, TheExamplesGiveTheSameResultsWithoutThem) {
    for (const char* name : {"office", "corridor", "onepoint", "xmitgrid"}) {
        expect_same_results(name, example(name));
    }
}

TEST(DeadImages, FurnishedRoomsGiveTheSameFieldsAndRaysWithoutThem) {
    expect_same_results("grid", "grid\n" + ROOM +
                                    "ETHRESHOLD 18\nPOINT G1 0.3 0.3 1.2\nPOINT G2 7.7 5.7 1.2\n"
                                    "RCVRGRID G1 G2 25\nTBLFILE\nRAYLIST\n");
    expect_same_results("line", "line\n" + ROOM +
                                    "ETHRESHOLD 22\nPOINT L1 0.2 5.5 0.5\nPOINT L2 7.8 0.2 2.8\n"
                                    "RCVRLINE L1 L2 5\nRPLFILE RANGE\nRAYLIST\n");
    expect_same_results("point", "point\n" + ROOM +
                                     "ETHRESHOLD 20\nPOINT RX 6.5 5.2 1.0\nRCVRPOINT RX\n");
}

// The same, image by image, with the path search of the receiver loop: none of the
// images that the tree drops makes a path to any receiver of a fine grid through the
// room, at two thresholds.
class DeadImagesInProcess : public WavixTest {};

TEST_F(DeadImagesInProcess, NoDroppedImageMakesAPath) {
    for (const char* threshold : {"ETHRESHOLD 18", "ETHRESHOLD 21"}) {
        WAVIX::RESET_ALL_MODULES();
        std::istringstream lines(ROOM + threshold + "\n");
        BASIC_PROBLEM_DATA::INITIALIZE_CONSTANTS();
        for (std::string line; std::getline(lines, line);) deck({line});
        WAVIX::INITIALIZATION();
        IT::state().KEEP_DEAD_IMAGES = true;
        IT::MAKE_IMAGE_TREE();
        const std::vector<IT::IMAGE_NODE>& nodes = IT::IMAGES();

        // The beam of every node, from its parent's.
        std::vector<std::vector<IT::BEAM_POINT>> beams(nodes.size());
        std::vector<int> dead;
        for (std::size_t i = 1; i < nodes.size(); ++i) {
            const IT::IMAGE_NODE& n = nodes[i];
            if (n.LEVEL == 1) {
                IT::WINDOW_BEAM(n.IMAGE, beams[i]);
            } else {
                const auto parent = std::size_t(n.PARENT);
                IT::FIND_THE_BEAM(nodes[parent].IMAGE, beams[parent], n.IMAGE, beams[i]);
            }
            if (beams[i].empty()) dead.push_back(int(i));
        }
        EXPECT_EQ(std::int64_t(nodes.size() - dead.size()), IT::state().LIVE_IMAGES);
        ASSERT_GT(dead.size(), nodes.size() / 5) << threshold;

        // Receivers every 10 cm in x and y at three heights, and the rays of the live
        // images counted so that the search is seen to find paths.
        PATH_AND_FIELD_CALCULATION::RAY_PATH path;
        int live_paths = 0, dead_paths = 0;
        for (REAL z : {0.4f, 1.3f, 2.7f}) {
            for (int ix = 1; ix < 80; ++ix) {
                for (int iy = 1; iy < 60; ++iy) {
                    const Vec3 r{0.1f * REAL(ix), 0.1f * REAL(iy), z};
                    for (int k : dead) {
                        int fail = 0;
                        PATH_AND_FIELD_CALCULATION::BUILD_PATH(nodes, k, r, path, fail);
                        if (fail == 0) ++dead_paths;
                    }
                    if (ix % 8 != 0 || iy % 8 != 0) continue;
                    for (int k = 0; k < int(nodes.size()); ++k) {
                        int fail = 0;
                        PATH_AND_FIELD_CALCULATION::BUILD_PATH(nodes, k, r, path, fail);
                        if (fail == 0) ++live_paths;
                    }
                }
            }
        }
        EXPECT_EQ(dead_paths, 0) << threshold;
        EXPECT_GT(live_paths, 2000) << threshold;
    }
}
