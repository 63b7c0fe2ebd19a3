// Inputs that would make the program wait for ever: a deck or solution file that is a FIFO
// is refused before it is opened, and a signal ends a wait for console input at once, the
// first time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>

#include "support/run_wavix.h"

namespace {

const std::string STOP = " Stop - Program terminated.\n";

std::string manifest_text(const TemporaryDirectory& dir, const std::string& key) {
    const std::string manifest = dir.read("wavix-run.json");
    const std::regex member("\"" + key + "\": \"([^\"]*)\"");
    std::smatch match;
    return std::regex_search(manifest, match, member) ? match[1].str() : "";
}

// Waits up to a minute for the child to end: its exit status, or 128 + the signal that
// ended it; -1 when it did not end (it is then killed).
int wait_for_end(pid_t child) {
    int raw = 0;
    for (int tenth = 0; tenth < 600; ++tenth) {
        if (waitpid(child, &raw, WNOHANG) == child)
            return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(child, SIGKILL);
    waitpid(child, &raw, 0);
    return -1;
}

}  // namespace

// A FIFO as the deck, named on the command line or at the prompt, is refused at once with
// no writer on the other end: a fatal stop that says why.
TEST(HostileInput, FifoDeckIsRefusedAtOnce) {
    struct Case {
        std::string console_input, argument;
    };
    for (const Case& c : {Case{"", "--batch deck.wvi"}, Case{"deck\n", "--batch"}}) {
        SCOPED_TRACE(c.argument);
        TemporaryDirectory dir;
        ASSERT_EQ(mkfifo((dir.path / "deck.wvi").c_str(), 0644), 0);
        // A deck that waited for a writer would hang: the time limit makes that a failure.
        const WavixRun run = run_wavix(dir.path, c.console_input, c.argument, "timeout 20");
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_TRUE(run.output.ends_with(
            " Fatal error: the input file is not a regular file: deck.wvi      \n" + STOP))
            << run.output;
        EXPECT_EQ(dir.read("console.err"),
                  "deck.wvi: error: the deck is not a regular file: it is a FIFO (named pipe)\n");
        EXPECT_EQ(manifest_text(dir, "status"), "fatal stop");
    }
}

// A FIFO named as the solution file of an IMPORT line is not waited on either: the run
// stops at once, as for a file that cannot be opened.
TEST(HostileInput, FifoSolutionFileIsRefusedAtOnce) {
    TemporaryDirectory dir;
    ASSERT_EQ(mkfifo((dir.path / "ant.sol").c_str(), 0644), 0);
    dir.write("deck.wvi",
              "FREQUENCY       2400\n"
              "POINT     TX        1.0 1.0 1.0\n"
              "SOURCE_POWER    100\n"
              "SOURCE_LOCATION TX\n"
              "IMPORT          ant.sol\n");
    const WavixRun run = run_wavix(dir.path, "", "--batch deck.wvi", "timeout 20");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_TRUE(run.output.ends_with(" Fatal error: cannot open the solution file.\n" + STOP))
        << run.output;
}

// Waiting at the prompt for the deck's name on a console that never answers (a FIFO whose
// writer never writes), one SIGTERM ends the run as any interrupted run ends: the stop
// message, status 128 + 15 and "interrupted" in the manifest.
TEST(HostileInput, SignalEndsTheWaitForConsoleInput) {
    TemporaryDirectory dir;
    const std::filesystem::path console = dir.path / "console.fifo";
    ASSERT_EQ(mkfifo(console.c_str(), 0644), 0);
    // Held open for writing (and never written) by the test, so the run's reads wait.
    const int writer = open(console.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(dir.path.c_str()) != 0) _exit(126);
        const int in = open("console.fifo", O_RDONLY);
        const int out = open("console.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open("console.err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0) _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execl(WAVIX_EXE, WAVIX_EXE, static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(child, 0);
    // The prompt is written before the read begins; the read may not have begun yet when
    // the signal comes, which must end it all the same.
    const std::string prompt = " What is the name of the input file?\n";
    for (int tenth = 0; tenth < 600 && dir.read("console.out").find(prompt) == std::string::npos;
         ++tenth) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_NE(dir.read("console.out").find(prompt), std::string::npos);
    kill(child, SIGTERM);
    const int status = wait_for_end(child);
    close(writer);
    EXPECT_EQ(status, 128 + SIGTERM);
    EXPECT_TRUE(
        dir.read("console.out")
            .ends_with(prompt + " Fatal error: the run was interrupted by signal SIGTERM\n" + STOP))
        << dir.read("console.out");
    EXPECT_EQ(manifest_text(dir, "status"), "interrupted");
    EXPECT_EQ(manifest_text(dir, "stop_signal"), "SIGTERM");
}
