// Reading that a stop can end: regular files opened without waiting, and a read of a pipe
// that ends once a stop is requested.
#include "io/interrupts.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <ios>
#include <istream>
#include <iterator>
#include <string>

namespace {

struct Folder {
    std::filesystem::path path;
    Folder() {
        char pattern[] = "/tmp/wavix-io-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

std::string all_of(std::istream& in) {
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// A regular file is opened; anything else is named and not opened (a FIFO with no writer
// would make open() wait); a missing file leaves errno.
TEST(Interrupts, OnlyRegularFilesAreOpened) {
    Folder dir;
    std::ofstream(dir.path / "deck.wvi") << "title\n";
    ASSERT_EQ(mkfifo((dir.path / "fifo").c_str(), 0644), 0);
    std::filesystem::create_directory(dir.path / "folder");
    struct Case {
        std::string path, other;
    };
    for (const Case& c : {Case{(dir.path / "fifo").string(), "a FIFO (named pipe)"},
                          Case{(dir.path / "folder").string(), "a directory"},
                          Case{"/dev/null", "a character device"}}) {
        std::string other = "?";
        EXPECT_EQ(INTERRUPTS::OPEN_REGULAR_FILE(c.path, other), -1) << c.path;
        EXPECT_EQ(other, c.other);
    }
    std::string other = "?";
    errno = 0;
    EXPECT_EQ(INTERRUPTS::OPEN_REGULAR_FILE((dir.path / "missing").string(), other), -1);
    EXPECT_EQ(other, "");
    EXPECT_EQ(errno, ENOENT);

    const int fd = INTERRUPTS::OPEN_REGULAR_FILE((dir.path / "deck.wvi").string(), other);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "reads of the file wait for the disk";
    INTERRUPTS::INPUT_BUFFER buffer(fd);
    std::istream in(&buffer);
    EXPECT_EQ(all_of(in), "title\n");
    close(fd);
}

// Through a pipe the bytes arrive as written and end when the writer closes; once a stop is
// requested a read that would wait ends at once, with what came before it kept.
TEST(Interrupts, ReadOfAPipeEndsAtAStop) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    INTERRUPTS::INPUT_BUFFER buffer(ends[0]);
    std::istream in(&buffer);
    ASSERT_EQ(write(ends[1], "deck.wvi\n", 9), 9);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "deck.wvi");
    // The writer stays open: without the stop the next read would wait for ever.
    INTERRUPTS::NOTE(SIGTERM);
    EXPECT_FALSE(std::getline(in, line));
    INTERRUPTS::NOTE(0);
    close(ends[1]);
    close(ends[0]);
}

// A read that fails is not the end of the input: it throws, with the system's error.
TEST(Interrupts, FailingReadThrows) {
    Folder dir;
    const int fd = open(dir.path.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    INTERRUPTS::INPUT_BUFFER buffer(fd);
    errno = 0;
    EXPECT_THROW(buffer.sbumpc(), std::ios_base::failure);
    EXPECT_EQ(errno, EISDIR);
    close(fd);
}
