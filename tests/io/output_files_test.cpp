// The output-file facility: where files land, what the manifest learns of them, and that a
// write that fails stops the run.
#include "io/output_files.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "io/console.h"

namespace {

namespace fs = std::filesystem;

std::string content(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// While it lives, every write that would make a file longer fails, as on a full device: a
// file-size limit of no byte for the process, whose signal is ignored (the write then fails
// with EFBIG, a checked error). A link to /dev/full would do, but no file is written through
// a link.
class NoRoomForWrites {
  public:
    NoRoomForWrites() {
        getrlimit(RLIMIT_FSIZE, &before_);
        handler_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit none{0, before_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &none);
    }
    ~NoRoomForWrites() {
        setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, handler_);
    }

  private:
    rlimit before_{};
    void (*handler_)(int) = nullptr;
};

struct OutputFiles : ::testing::Test {
    fs::path dir;
    std::istringstream in;
    std::ostringstream out;
    CONSOLE::Console console{in, out};
    void SetUp() override {
        char pattern[] = "/tmp/wavix-output-files-XXXXXX";
        dir = mkdtemp(pattern);
        OUTPUT_FILES::reset();
        OUTPUT_FILES::set_directory(dir.string());
        CONSOLE::set_console(&console);
    }
    void TearDown() override {
        CONSOLE::set_console(nullptr);
        OUTPUT_FILES::set_directory("");
        OUTPUT_FILES::set_discarding(false);
        OUTPUT_FILES::reset();
        fs::remove_all(dir);
    }
    // The names and sizes the manifest would list.
    std::string listed() const {
        std::string text;
        for (const OUTPUT_FILES::WRITTEN& f : OUTPUT_FILES::written()) {
            text += f.name + "=" + std::to_string(f.bytes) + " ";
        }
        return text;
    }
};

TEST_F(OutputFiles, NamesLandInTheOutputDirectoryWithoutTrailingBlanks) {
    OUTPUT_FILES::set_directory("");
    EXPECT_EQ(OUTPUT_FILES::located("RCVR.DAT      "), "RCVR.DAT");
    OUTPUT_FILES::set_directory("out dir");
    EXPECT_EQ(OUTPUT_FILES::located("ET.TBL"), "out dir/ET.TBL");
    OUTPUT_FILES::set_directory("/tmp/run/");
    EXPECT_EQ(OUTPUT_FILES::located("EX.TBL"), "/tmp/run/EX.TBL");
}

// Each file once, in the order first opened, with the bytes that reached it; a file
// written again keeps its place and takes its new size; a replaced file is listed only
// once it is in place.
TEST_F(OutputFiles, ListsEachFileOnceWithTheBytesOnDisk) {
    {
        OUTPUT_FILES::OUTPUT_FILE plan("PLAN.LAB  ");
        plan << "CM\nCM\n";
        OUTPUT_FILES::OUTPUT_FILE update("UPDATE.DAT", OUTPUT_FILES::MODE::REPLACE);
        update << "position 1\n";
        EXPECT_EQ(listed(), "PLAN.LAB=0 ");
        EXPECT_FALSE(fs::exists(dir / "UPDATE.DAT"));
        update.close();
        plan.close();
    }
    OUTPUT_FILES::OUTPUT_FILE again("PLAN.LAB");
    again << "X\n";
    again.close();
    EXPECT_EQ(listed(), "PLAN.LAB=2 UPDATE.DAT=11 ");
    EXPECT_EQ(content(dir / "PLAN.LAB"), "X\n");
    EXPECT_EQ(content(dir / "UPDATE.DAT"), "position 1\n");
    EXPECT_FALSE(fs::exists(dir / "UPDATE.DAT.tmp"));

    // Large files pass through the buffer whole.
    const std::string record(999, 'r');
    OUTPUT_FILES::OUTPUT_FILE big("BIG.DAT");
    for (int i = 0; i < 300; ++i) big << record << '\n';
    big.close();
    EXPECT_EQ(fs::file_size(dir / "BIG.DAT"), 300000u);
    EXPECT_EQ(listed(), "PLAN.LAB=2 UPDATE.DAT=11 BIG.DAT=300000 ");

    OUTPUT_FILES::reset();
    EXPECT_TRUE(OUTPUT_FILES::written().empty());
    EXPECT_EQ(OUTPUT_FILES::directory(), dir.string());
}

// A full device: the close that finds it stops the run with the file's name, and the
// manifest lists what reached the file; a replaced file keeps its old content.
TEST_F(OutputFiles, WriteThatFailsStopsTheRun) {
    OUTPUT_FILES::OUTPUT_FILE rcvr("RCVR.DAT");
    rcvr << "a record\n";
    {
        const NoRoomForWrites full;
        EXPECT_THROW(rcvr.close(), CONSOLE::FatalStop);
    }
    EXPECT_EQ(out.str(), " Fatal error: cannot write the file RCVR.DAT\n");
    EXPECT_EQ(listed(), "RCVR.DAT=0 ");

    std::ofstream(dir / "UPDATE.DAT") << "old\n";
    OUTPUT_FILES::OUTPUT_FILE update("UPDATE.DAT", OUTPUT_FILES::MODE::REPLACE);
    update << "new\n";
    {
        const NoRoomForWrites full;
        EXPECT_THROW(update.close(), CONSOLE::FatalStop);
    }
    EXPECT_EQ(content(dir / "UPDATE.DAT"), "old\n");
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "UPDATE.DAT.tmp")));

    // Past the buffer the failure shows at the flush that meets it.
    OUTPUT_FILES::OUTPUT_FILE big("BIG.DAT");
    {
        const NoRoomForWrites full;
        for (int i = 0; i < 100000; ++i) big << "0123456789";
        EXPECT_TRUE(big.bad());
        EXPECT_THROW(big.flush_checked(), CONSOLE::FatalStop);
    }

    // A file that cannot be created.
    fs::create_directory(dir / "ET.TBL");
    EXPECT_THROW(OUTPUT_FILES::OUTPUT_FILE("ET.TBL"), CONSOLE::FatalStop);
    EXPECT_NE(out.str().find(" Fatal error: cannot create the file ET.TBL\n"), std::string::npos);
}

// A file left to close itself (a writer stopped by a fatal error elsewhere) is not
// reported at once, but the end of the run still finds it.
TEST_F(OutputFiles, FailureOfAFileClosedUncheckedIsFoundAtTheEnd) {
    {
        const NoRoomForWrites full;
        OUTPUT_FILES::OUTPUT_FILE("PLAN.LAB") << "CM\n";
    }
    EXPECT_TRUE(out.str().empty());
    EXPECT_THROW(OUTPUT_FILES::CHECK_ALL_WRITTEN(), CONSOLE::FatalStop);
    EXPECT_EQ(out.str(), " Fatal error: cannot write the file PLAN.LAB\n");
    EXPECT_NO_THROW(OUTPUT_FILES::CHECK_ALL_WRITTEN());  // reported once
}

TEST_F(OutputFiles, DiscardingWritesAndRemovesNothing) {
    std::ofstream(dir / "MIF.TBL") << "earlier\n";
    OUTPUT_FILES::set_discarding(true);
    OUTPUT_FILES::OUTPUT_FILE plan("PLAN.LAB");
    plan << "CM\n";
    plan.close();
    OUTPUT_FILES::remove("MIF.TBL");
    EXPECT_FALSE(fs::exists(dir / "PLAN.LAB"));
    EXPECT_TRUE(fs::exists(dir / "MIF.TBL"));
    EXPECT_TRUE(OUTPUT_FILES::written().empty());
    OUTPUT_FILES::set_discarding(false);
    OUTPUT_FILES::remove("MIF.TBL");
    EXPECT_FALSE(fs::exists(dir / "MIF.TBL"));
}

// One lock per directory: a second holder is refused while the first holds it.
TEST_F(OutputFiles, DirectoryLockIsHeldByOneAtATime) {
    {
        OUTPUT_FILES::DIRECTORY_LOCK first;
        ASSERT_TRUE(first.take());
        OUTPUT_FILES::DIRECTORY_LOCK second;
        EXPECT_FALSE(second.take());
    }
    OUTPUT_FILES::DIRECTORY_LOCK after;
    EXPECT_TRUE(after.take());
}

}  // namespace
