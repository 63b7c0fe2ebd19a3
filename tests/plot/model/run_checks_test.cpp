// The files of a run checked against its manifest: a cut table or receiver list, a file whose
// size is not the one the run wrote, a file too large to read, and a run that did not end
// normally. Each is an error naming the file and the counts, and the tool exits with 1.
#include "plot/model/run_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "plot/readers/text_file.h"
#include "plot/run/plot_run.h"
#include "support/run_fixtures.h"
#include "support/xml_checker.h"

namespace {

using namespace plot_test;
namespace fs = std::filesystem;

struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

ToolRun run_in(const fs::path& directory, wavix_plot::PlotOptions options = {}) {
    options.directory = directory;
    std::ostringstream out, err;
    ToolRun run;
    run.status = wavix_plot::make_pictures(options, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

// The first `records` records of a file, as a run killed while writing it leaves them.
void cut_after(const fs::path& path, int records) {
    const std::string text = read_file(path);
    std::size_t at = 0;
    for (int n = 0; n < records; ++n) at = text.find('\n', at) + 1;
    write_file(path, text.substr(0, at));
}

int records_of(const fs::path& path) {
    const std::string text = read_file(path);
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

TEST(RunChecks, ACutFileOfTheRunIsAnErrorNamingTheFileAndTheCounts) {
    // The sample grid: 41 columns of 21 receivers. ET.TBL has 35 header records, then per
    // column one record of u and 21 points; RCVR.DAT the same without the header.
    const struct {
        const char* file;
        int kept_records;
        const char* picture;
        const char* message;
    } cases[] = {
        // Cut after 20 whole columns.
        {"ET.TBL", 35 + 20 * 22, "et.svg",
         "ET.TBL: 420 of 861 cells of the run's 41 x 21 receiver grid: the file is cut short "
         "or is not this run's; no et.svg written."},
        // Cut inside column 21, after 7 of its points.
        {"EX.TBL", 35 + 20 * 22 + 8, "ex.svg",
         "EX.TBL line 483: column 21 holds 7 of the 21 points of the first: the table is cut "
         "short or damaged; no ex.svg written."},
        {"RCVR.DAT", 20 * 22, "receivers.csv",
         "RCVR.DAT: 420 of 861 receivers: the file is cut short or is not this run's; no "
         "receivers.csv written."},
    };
    for (const auto& c : cases) {
        ScratchDirectory dir;
        write_sample_run_with_manifest(dir.path());
        cut_after(dir / c.file, c.kept_records);
        wavix_plot::PlotOptions options;
        options.export_files = true;
        const ToolRun run = run_in(dir.path(), options);
        EXPECT_EQ(run.status, wavix_plot::kExitFailed) << c.file;
        EXPECT_NE(run.err.find(std::string("wavix-plot: ") + c.message + "\n"), std::string::npos)
            << run.err;
        EXPECT_FALSE(fs::exists(dir / c.picture)) << c.file;
        EXPECT_TRUE(fs::exists(dir / "index.html"));  // the others are drawn and shown
    }
}

TEST(RunChecks, AFileOfAnotherSizeThanTheRunWroteIsRefused) {
    ScratchDirectory dir;
    write_sample_run_with_manifest(dir.path());
    const std::vector<std::string> files = {"PLAN.LAB", "AllWalls.dat", "RCVR.DAT", "EX.TBL",
                                            "EY.TBL",   "EZ.TBL",       "ET.TBL"};
    write_file(dir / "wavix-run.json", manifest_with_sizes(dir.path(), files));
    EXPECT_EQ(run_in(dir.path()).status, 0);

    const auto bytes = fs::file_size(dir / "EY.TBL");
    cut_after(dir / "EY.TBL", records_of(dir / "EY.TBL") - 1);  // one point record less
    const ToolRun run = run_in(dir.path());
    EXPECT_EQ(run.status, wavix_plot::kExitFailed);
    EXPECT_EQ(run.err, "wavix-plot: EY.TBL: " + std::to_string(bytes - 23) +
                           " bytes, but the run wrote " + std::to_string(bytes) +
                           ": the file is cut short or is not this run's; no ey.svg written.\n"
                           "wavix-plot: not every picture or export could be made (see above)\n");

    // The sizes may also come as a map beside the list of names.
    write_file(dir / "wavix-run.json",
               manifest_text(files, "normal end",
                             "\"file_bytes\": {\"EY.TBL\": " + std::to_string(bytes) + "}"));
    EXPECT_NE(run_in(dir.path()).err.find("EY.TBL: " + std::to_string(bytes - 23) + " bytes"),
              std::string::npos);
}

TEST(RunChecks, AFileListedButMissingIsAnError) {
    ScratchDirectory dir;
    write_sample_run_with_manifest(dir.path());
    fs::remove(dir / "EZ.TBL");
    const ToolRun run = run_in(dir.path());
    EXPECT_EQ(run.status, wavix_plot::kExitFailed);
    EXPECT_NE(run.err.find("wavix-plot: EZ.TBL is listed in wavix-run.json but not found: no "
                           "ez.svg written.\n"),
              std::string::npos);
}

TEST(RunChecks, AFileOfAnotherGridIsRefusedByItsPlace) {
    ScratchDirectory dir;
    write_sample_run_with_manifest(dir.path());
    GridLayout shifted = sample_grid();
    shifted.ust = 1.0;
    write_file(dir / "ET.TBL", receiver_table("ET.TBL", "ET", shifted, sample_field));
    const ToolRun run = run_in(dir.path());
    EXPECT_EQ(run.status, wavix_plot::kExitFailed);
    EXPECT_NE(run.err.find("ET.TBL: the first cell lies at (1, 0) m, the run's first receiver at "
                           "(0, 0) m: the file is not this run's"),
              std::string::npos)
        << run.err;
}

// A file over the limit is refused by its size: a sparse file of zero bytes would be refused
// for its first byte if it were read.
TEST(RunChecks, AFileOverTheSizeLimitIsRefusedUnread) {
    ScratchDirectory dir;
    write_file(dir / "ET.TBL", "");
    fs::resize_file(dir / "ET.TBL", wavix_plot::kMaxFileBytes + 1);
    const ToolRun run = run_in(dir.path());
    EXPECT_EQ(run.status, wavix_plot::kExitFailed);
    EXPECT_NE(run.err.find("wavix-plot: ET.TBL: is 536870913 bytes, more than the 512 MiB a "
                           "result file can have: not read; no et.svg written.\n"),
              std::string::npos)
        << run.err;
}

TEST(RunChecks, ARunThatDidNotEndNormallyIsNotPresentedAsFinished) {
    for (const char* status : {"running", "fatal stop", "interrupted"}) {
        ScratchDirectory dir;
        write_sample_run(dir.path());
        write_file(dir / "index.html", "<html/>");  // the page of an earlier drawing
        write_file(dir / "wavix-run.json",
                   manifest_text({"PLAN.LAB", "AllWalls.dat", "ET.TBL"}, status));
        const ToolRun refused = run_in(dir.path());
        EXPECT_EQ(refused.status, wavix_plot::kExitFailed) << status;
        EXPECT_EQ(refused.err, std::string("wavix-plot: wavix-run.json: the run's status is \"") +
                                   status +
                                   "\", not \"normal end\": its files are not those of a finished "
                                   "run; nothing drawn (--unfinished draws them).\n");
        EXPECT_FALSE(fs::exists(dir / "index.html")) << status;
        EXPECT_FALSE(fs::exists(dir / "et.svg")) << status;

        wavix_plot::PlotOptions options;
        options.unfinished = true;
        const ToolRun drawn = run_in(dir.path(), options);
        EXPECT_EQ(drawn.status, 0) << drawn.err;
        EXPECT_TRUE(fs::exists(dir / "et.svg"));
        const XmlDocument page = parse_xml(read_file(dir / "index.html"));
        ASSERT_TRUE(page.well_formed);
        EXPECT_EQ(page.root.find_all("h1")[0]->text,
                  std::string("WAVIX run of office.wvi (") + status + ", not finished)");
    }
}

}  // namespace
