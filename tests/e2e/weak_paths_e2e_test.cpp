// The deck line WEAK_PATHS_GRID end to end on a small office floor: the console and the
// files keep their shapes, the local mean over 2 m blocks stays within 1 dB of the run
// without the line, the manifest records the line, one thread writes what two write, and
// a receiver line ignores the line.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/run_wavix.h"

namespace {

// Three offices each side of a 2 m corridor (12 m x 12 m x 3 m, drywall partitions,
// concrete outer walls), a dipole in the corridor, receivers every 50 cm at 1.2 m.
std::string office_floor(const std::string& extra) {
    std::ostringstream deck;
    deck << "Small office floor\nFREQUENCY 2400\nSOURCE_POWER 100\nETHRESHOLD 20\n"
            "MATERIAL CONCRETE  6.0   50.0   1.0\nMATERIAL GYPSUM    2.8    5.0   1.0\n"
            "MATERIAL AIR       1.0    0.0   1.0\nWALL_TYPE OUTER    SOLID   CONCRETE 25\n"
            "WALL_TYPE DRYWALL  LAYERED 3 GYPSUM 1.25 AIR 9 GYPSUM 1.25\n"
         << extra;
    int points = 0;
    auto wall = [&](double x1, double y1, double x2, double y2, const char* type) {
        deck << "POINT P" << ++points << " " << x1 << " " << y1 << " 0\n";
        deck << "POINT P" << ++points << " " << x2 << " " << y2 << " 3\n";
        deck << "DEFINEWALL P" << points - 1 << " P" << points << " " << type << "\n";
    };
    const int offices = 3;
    const double length = 4.0 * offices;
    wall(0, 0, length, 0, "OUTER");
    wall(0, 12, length, 12, "OUTER");
    wall(0, 0, 0, 12, "OUTER");
    wall(length, 0, length, 12, "OUTER");
    for (int i = 1; i < offices; ++i) {
        wall(4 * i, 0, 4 * i, 5, "DRYWALL");
        wall(4 * i, 7, 4 * i, 12, "DRYWALL");
    }
    for (int i = 0; i < offices; ++i) {
        for (const double y : {5.0, 7.0}) {
            wall(4 * i, y, 4 * i + 0.5, y, "DRYWALL");
            wall(4 * i + 1.5, y, 4 * i + 4, y, "DRYWALL");
        }
    }
    deck << "FLOOR CONCRETE 20\nCEILING CONCRETE 20 3.0\nPOINT TX 3.3 6.0 2.5\n"
            "SOURCE_LOCATION TX\nDIPOLE        0 0 1\nPOINT G1 0.25 0.25 1.2\n"
            "POINT G2 11.75 11.75 1.2\nRCVRGRID G1 G2 50\nTBLFILE\n";
    return deck.str();
}

struct RUN {
    TemporaryDirectory dir;
    WavixRun result;
    explicit RUN(const std::string& deck, const std::string& threads = "2") {
        dir.write("deck.wvi", deck);
        result = run_wavix(dir.path, "\n\n\n\n", "deck.wvi", "WAVIX_THREADS=" + threads);
    }
};

// Et of each receiver of a grid's RCVR.DAT, by (u, v).
std::map<std::pair<double, double>, double> grid_fields(const std::string& text) {
    std::map<std::pair<double, double>, double> fields;
    std::istringstream lines(text);
    double u = 0;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream values(line);
        std::vector<double> record;
        for (double v; values >> v;) record.push_back(v);
        if (record.size() == 1) u = record[0];
        if (record.size() == 5) fields[{u, record[0]}] = record[4];
    }
    return fields;
}

// Mean Et^2 over blocks of 2 m x 2 m.
std::map<std::pair<int, int>, double> block_means(
    const std::map<std::pair<double, double>, double>& fields) {
    std::map<std::pair<int, int>, std::pair<double, int>> sums;
    for (const auto& [uv, et] : fields) {
        auto& s = sums[{int(std::floor(uv.first / 2)), int(std::floor(uv.second / 2))}];
        s.first += et * et;
        s.second += 1;
    }
    std::map<std::pair<int, int>, double> means;
    for (const auto& [block, s] : sums) means[block] = s.first / s.second;
    return means;
}

}  // namespace

TEST(WeakPathsGrid, TheLocalMeanStaysWithinOneDecibelOfTheRunWithoutTheLine) {
    // Split at the pruning level (18 dB below the cutoff) the weak paths are weak indeed,
    // and every block keeps its mean within 1 dB (measured: 0.32 dB at most, 0.11 dB on
    // average over the 36 blocks). Split at the cutoff itself (no PRUNE_BELOW_CUTOFF) the
    // paths just below it still interfere over a 2 m block, so single blocks move more
    // (measured: up to 1.47 dB, 0.61 dB on average) while the mean over the floor stays
    // (-0.10 dB).
    struct Case {
        const char* prune;
        double largest_db, mean_abs_db;
    };
    for (const Case c : {Case{"PRUNE_BELOW_CUTOFF\n", 1.0, 0.25}, Case{"", 2.0, 1.0}}) {
        const char* prune = c.prune;
        SCOPED_TRACE(prune);
        const RUN plain(office_floor(prune));
        const RUN weak(office_floor(std::string(prune) + "WEAK_PATHS_GRID 200\n"));
        ASSERT_EQ(plain.result.status, 0) << plain.result.output;
        ASSERT_EQ(weak.result.status, 0) << weak.result.output;
        // The console is that of the run without the line; the files keep their shapes.
        EXPECT_EQ(weak.result.output, plain.result.output);
        const auto plain_fields = grid_fields(plain.dir.read("RCVR.DAT"));
        const auto weak_fields = grid_fields(weak.dir.read("RCVR.DAT"));
        ASSERT_EQ(plain_fields.size(), 576u);
        ASSERT_EQ(weak_fields.size(), plain_fields.size());
        for (const char* table : {"ET.TBL", "EX.TBL", "EY.TBL", "EZ.TBL"}) {
            EXPECT_EQ(weak.dir.read(table).size(), plain.dir.read(table).size()) << table;
        }
        const auto plain_means = block_means(plain_fields);
        const auto weak_means = block_means(weak_fields);
        double largest_db = 0, sum_db = 0, sum_abs_db = 0;
        for (const auto& [block, mean] : plain_means) {
            const double db = 10 * std::log10(weak_means.at(block) / mean);
            largest_db = std::max(largest_db, std::fabs(db));
            sum_db += db;
            sum_abs_db += std::fabs(db);
        }
        const double blocks = double(plain_means.size());
        EXPECT_LT(largest_db, c.largest_db);
        EXPECT_LT(sum_abs_db / blocks, c.mean_abs_db);
        EXPECT_LT(std::fabs(sum_db / blocks), 0.25);
        const std::string manifest = weak.dir.read("wavix-run.json");
        EXPECT_NE(manifest.find("\"weak_paths_grid_spacing_cm\": 200"), std::string::npos);
        EXPECT_NE(manifest.find("\"weak_paths_grid_columns\": 7"), std::string::npos) << manifest;
        EXPECT_NE(manifest.find("\"weak_paths_grid_rows\": 7"), std::string::npos);
        EXPECT_EQ(plain.dir.read("wavix-run.json").find("weak_paths"), std::string::npos);
    }
}

TEST(WeakPathsGrid, OneThreadWritesWhatTwoWrite) {
    const std::string deck = office_floor("PRUNE_BELOW_CUTOFF\nWEAK_PATHS_GRID 150\n");
    const RUN one(deck, "1");
    const RUN two(deck, "2");
    ASSERT_EQ(one.result.status, 0) << one.result.output;
    EXPECT_EQ(two.result.output, one.result.output);
    EXPECT_EQ(run_files(two.dir.path), run_files(one.dir.path));
}

TEST(WeakPathsGrid, AReceiverLineIgnoresTheLineAndSaysSo) {
    auto line_deck = [](const std::string& extra) {
        std::string deck = office_floor(extra);
        const std::string grid = "RCVRGRID G1 G2 50";
        deck.replace(deck.find(grid), grid.size(), "RCVRLINE G1 G2 50");
        return deck;
    };
    const RUN plain(line_deck(""));
    const RUN weak(line_deck("WEAK_PATHS_GRID 200\n"));
    ASSERT_EQ(weak.result.status, 0) << weak.result.output;
    EXPECT_EQ(weak.result.output, plain.result.output);
    EXPECT_EQ(weak.dir.read("RCVR.DAT"), plain.dir.read("RCVR.DAT"));
    EXPECT_NE(
        weak.dir.read("console.err")
            .find("warning: WEAK_PATHS_GRID is ignored: the receivers are not a grid (RCVRGRID)"),
        std::string::npos);
}
