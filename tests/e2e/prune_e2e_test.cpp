// The deck line PRUNE_BELOW_CUTOFF end to end: a deck without it (or with the words in a
// comment) writes exactly the files and console of the shipped deck; with it, the run
// writes the same files from a smaller tree, says so in its manifest, and --check reports
// the pruned tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>

#include "support/run_wavix.h"

namespace {

const std::filesystem::path SOURCE_DIR = WAVIX_SOURCE_DIR;

std::string office() {
    return read_file(SOURCE_DIR / "examples" / "office.wvi");
}

// The deck with line added after its ETHRESHOLD line.
std::string with_line(const std::string& line) {
    return std::regex_replace(office(), std::regex("\nETHRESHOLD([^\n]*)"),
                              "\nETHRESHOLD$1\n" + line);
}

struct RUN {
    TemporaryDirectory dir;
    WavixRun result;
    explicit RUN(const std::string& deck, const std::string& options = "") {
        dir.write("deck.wvi", deck);
        result = run_wavix(dir.path, "\n\n\n\n", options + " deck.wvi", "WAVIX_THREADS=2");
    }
};

// The receiver records of a grid's RCVR.DAT (five values each).
std::vector<std::vector<double>> receiver_records(const std::string& text) {
    std::vector<std::vector<double>> records;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream values(line);
        std::vector<double> record;
        for (double v; values >> v;) record.push_back(v);
        if (record.size() == 5) records.push_back(record);
    }
    return records;
}

// The console without the lines that tell the tree's levels and size.
std::string tree_lines_removed(const std::string& console) {
    return std::regex_replace(
        console, std::regex(" (The image tree contains|Make images at level:)[^\n]*\n"), "");
}

}  // namespace

TEST(PruneBelowCutoff, WithoutTheLineNothingChanges) {
    const RUN shipped(office());
    ASSERT_EQ(shipped.result.status, 0);
    for (const char* comment : {" PRUNE_BELOW_CUTOFF", "prune_below_cutoff"}) {
        SCOPED_TRACE(comment);
        const RUN commented(with_line(comment));
        EXPECT_EQ(commented.result.output, shipped.result.output);
        EXPECT_EQ(run_files(commented.dir.path), run_files(shipped.dir.path));
    }
    EXPECT_NE(shipped.dir.read("wavix-run.json").find("\"pruning\": \"exact\""),
              std::string::npos);
}

TEST(PruneBelowCutoff, TheLinePrunesTheTreeAndTheRunSaysSo) {
    const RUN exact(office());
    const RUN pruned(with_line("PRUNE_BELOW_CUTOFF 0"));
    ASSERT_EQ(pruned.result.status, 0) << pruned.result.output;
    // The same console but for the levels and size of the tree, the same files of the
    // same shapes.
    EXPECT_TRUE(tree_lines_removed(pruned.result.output) ==
                tree_lines_removed(exact.result.output));
    std::smatch m;
    const std::regex sources("levels and +([0-9]+) sources");
    ASSERT_TRUE(std::regex_search(exact.result.output, m, sources));
    const long exact_images = std::stol(m[1]);
    ASSERT_TRUE(std::regex_search(pruned.result.output, m, sources));
    EXPECT_LT(std::stol(m[1]) * 4, exact_images);
    const auto exact_files = run_files(exact.dir.path);
    const auto pruned_files = run_files(pruned.dir.path);
    ASSERT_EQ(pruned_files.size(), exact_files.size());
    const auto a = receiver_records(exact.dir.read("RCVR.DAT"));
    const auto b = receiver_records(pruned.dir.read("RCVR.DAT"));
    ASSERT_EQ(a.size(), b.size());
    ASSERT_GT(a.size(), 500u);
    // Every receiver keeps a field (its direct ray at least); the manifest counts those
    // above the cutoff.
    const std::string manifest = pruned.dir.read("wavix-run.json");
    EXPECT_NE(manifest.find("\"pruning\": \"below cutoff\", \"pruning_margin_db\": 0,"),
              std::string::npos);
    ASSERT_TRUE(std::regex_search(manifest, m, std::regex("\"cutoff_field_v_per_m\": ([0-9.e+-]+)")));
    const double cutoff = std::stod(m[1]);
    int above = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i][0], b[i][0]);
        EXPECT_EQ(a[i][4] > 0, b[i][4] > 0);
        if (b[i][4] > cutoff) ++above;
    }
    EXPECT_NE(manifest.find("\"receivers_above_cutoff\": " + std::to_string(above)),
              std::string::npos)
        << above;

    const RUN check(with_line("PRUNE_BELOW_CUTOFF"), "--check");
    EXPECT_EQ(check.result.status, 0);
    EXPECT_NE(check.dir.read("console.err").find("image tree (pruned below the cutoff, margin 18 dB)"),
              std::string::npos);
}

TEST(PruneBelowCutoff, AMarginKeepsThePathsWithinItBelowTheCutoff) {
    // The default margin and one written out are the same run; a larger margin keeps more
    // images, but never more than the exact tree, and the manifest tells the margin.
    const RUN by_default(with_line("PRUNE_BELOW_CUTOFF"));
    const RUN written(with_line("PRUNE_BELOW_CUTOFF 18"));
    ASSERT_EQ(by_default.result.status, 0) << by_default.result.output;
    EXPECT_EQ(written.result.output, by_default.result.output);
    EXPECT_EQ(written.dir.read("RCVR.DAT"), by_default.dir.read("RCVR.DAT"));
    EXPECT_NE(by_default.dir.read("wavix-run.json").find("\"pruning_margin_db\": 18,"),
              std::string::npos);
    std::smatch m;
    const std::regex sources("levels and +([0-9]+) sources");
    auto images = [&](const RUN& run) {
        EXPECT_TRUE(std::regex_search(run.result.output, m, sources));
        return std::stol(m[1]);
    };
    const RUN at_cutoff(with_line("PRUNE_BELOW_CUTOFF 0"));
    const RUN exact(office());
    EXPECT_LT(images(at_cutoff) * 10, images(by_default));
    EXPECT_LT(images(by_default), images(exact));
}

TEST(PruneBelowCutoff, AWrongMarginIsExplainedWithTheLineNamed) {
    const RUN negative(with_line("PRUNE_BELOW_CUTOFF -6"));
    EXPECT_EQ(negative.result.status, 1);
    const std::string& out = negative.result.output;
    EXPECT_NE(out.find(" Fatal error: the margin of PRUNE_BELOW_CUTOFF must be 0 dB or more:\n"
                       "   -6.000000     dB\n Stop - Program terminated.\n"),
              std::string::npos)
        << out;
    EXPECT_TRUE(out.ends_with(" Stop - Program terminated.\n"));
    const std::string err = negative.dir.read("console.err");
    EXPECT_TRUE(std::regex_search(err, std::regex("deck.wvi:[0-9]+: .*a margin of -6 dB is not allowed")))
        << err;
    EXPECT_FALSE(std::filesystem::exists(negative.dir.path / "RCVR.DAT"));

    // A mistyped margin is no number: the line keeps the default margin, with a warning.
    const RUN mistyped(with_line("PRUNE_BELOW_CUTOFF 1O"));
    EXPECT_EQ(mistyped.result.status, 0);
    EXPECT_TRUE(std::regex_search(mistyped.dir.read("console.err"),
                                  std::regex("deck.wvi:[0-9]+: warning: '1O' is not a number, so "
                                             "it is read as a comment and PRUNE_BELOW_CUTOFF "
                                             "keeps its default margin of 18 dB")))
        << mistyped.dir.read("console.err");
    EXPECT_NE(mistyped.dir.read("wavix-run.json").find("\"pruning_margin_db\": 18,"),
              std::string::npos);
}

TEST(PruneBelowCutoff, WallsThatAreNotPassiveKeepTheExactTreeWithAWarning) {
    // Wood of a negative conductivity amplifies: no bound holds.
    auto active = [](std::string deck) {
        return std::regex_replace(deck, std::regex("MATERIAL WOOD      2.0    2.0"),
                                  "MATERIAL WOOD      2.0   -2.0");
    };
    const RUN exact(active(office()));
    const RUN pruned(active(with_line("PRUNE_BELOW_CUTOFF")));
    EXPECT_EQ(pruned.result.output, exact.result.output);
    EXPECT_EQ(run_files(pruned.dir.path), run_files(exact.dir.path));
    EXPECT_NE(pruned.dir.read("console.err").find("warning: PRUNE_BELOW_CUTOFF is ignored"),
              std::string::npos);
}
