// The tool under a file-size limit: the write beyond it fails, is reported naming the file, the
// cut file is removed and the exit status is 1 (the process is not killed by SIGXFSZ).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <regex>

#include "support/run_fixtures.h"

namespace {

using namespace plot_test;
namespace fs = std::filesystem;

TEST(WriteFailure, AFileSizeLimitEndsTheRunWithAMessageAndNoCutFile) {
    ScratchDirectory dir;
    write_sample_run_with_manifest(dir.path());
    // 16 blocks of 512 bytes: the inputs are only read, and the pictures of the sample run are
    // larger.
    const std::string command = "/bin/sh -c 'ulimit -f 16; exec \"" + std::string(WAVIX_PLOT_EXE) +
                                "\" \"" + dir.path().string() + "\"' > \"" +
                                (dir / "out.txt").string() + "\" 2> \"" +
                                (dir / "err.txt").string() + "\"";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal";
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string err = read_file(dir / "err.txt");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(err, found,
                                  std::regex("wavix-plot: cannot write (.*/([a-z-]+\\.svg)): "
                                             "File too large\n")))
        << err;
    EXPECT_EQ(found[1].str(), (dir / found[2].str()).string());
    EXPECT_FALSE(fs::exists(dir / found[2].str())) << "the cut file is left";
    for (const auto& entry : fs::directory_iterator(dir.path()))
        if (entry.path().extension() == ".svg" || entry.path().extension() == ".html")
            EXPECT_LE(entry.file_size(), 16u * 512u) << entry.path();
}

}  // namespace
