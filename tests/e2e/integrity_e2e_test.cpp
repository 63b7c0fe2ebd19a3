// Results that are complete or say they are not: a write that fails (a full disk, a
// file-size limit, a closed standard output), a run stopped by a signal, two runs in one
// directory and a check run, each seen from outside on the real program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/run_wavix.h"

namespace {

namespace fs = std::filesystem;

const std::string STOP = " Stop - Program terminated.\n";

// A room with one brick wall and a dipole; the receivers and options come after it.
const std::string ROOM =
    "a room\nFREQUENCY 2400\nSOURCE_POWER 100\nETHRESHOLD 20\n"
    "MATERIAL BRICK 4.4 10 1\nPOINT A 0 0 0\nPOINT B 6 0 3\nSOLID_WALL A B BRICK 20\n"
    "POINT TX 1 2 1.5\nSOURCE_LOCATION TX\nDIPOLE        0 0 1\n";
const std::string POINT_RAYS = "POINT RX 3 1 1.5\nRCVRPOINT RX\nRAYLIST\nRPLFILE\n";
const std::string GRID_TABLES =
    "POINT G1 0.5 0.5 1.2\nPOINT G2 5.5 3.5 1.2\nRCVRGRID G1 G2 100\nTBLFILE\n";
const std::string LINE_PLOT = "POINT L1 0.5 1 1.2\nPOINT L2 5.5 1 1.2\nRCVRLINE L1 L2 50\nRPLFILE\n";
const std::string XMIT_GRID = "POINT T1 2 1 2\nPOINT T2 3 2 2\nXMITGRID T1 T2 100\n";
const std::string WALL_TABLES = "WALL_TYPE INNER SOLID BRICK 10\nREFANGLE\nREFFREQ 500 5500\n";

// The program, started in a directory with pipes on its standard input and output
// (standard error goes to console.err), so that a test can answer its pauses, wait for a
// line and send it a signal. A file-size limit and environment variables ("NAME=value"),
// when given, are set in the child alone.
class LiveRun {
  public:
    LiveRun(const fs::path& dir, const std::vector<std::string>& args, rlim_t file_limit = 0,
            const std::vector<std::string>& environment = {}) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            signal(SIGPIPE, SIG_DFL);
            if (chdir(dir.c_str()) != 0) _exit(126);
            dup2(in[0], 0);
            dup2(out[1], 1);
            const int err = open("console.err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(err, 2);
            for (const int fd : {in[0], in[1], out[0], out[1], err}) close(fd);
            if (file_limit != 0) {
                const rlimit limit{file_limit, file_limit};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            for (const std::string& variable : environment) {
                putenv(const_cast<char*>(variable.c_str()));
            }
            std::vector<char*> argv{const_cast<char*>(WAVIX_EXE)};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(WAVIX_EXE, argv.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        in_ = in[1];
        out_ = out[0];
    }
    ~LiveRun() {
        if (pid_ > 0 && !finished_) {
            kill(pid_, SIGKILL);
            finish();
        }
        end_input();
        if (out_ >= 0) close(out_);
    }
    // Reads standard output until text has appeared; false when the output ended first.
    bool wait_for(std::string_view text) {
        while (output_.find(text) == std::string::npos) {
            if (!read_some()) return false;
        }
        return true;
    }
    void send(std::string_view text) {
        if (in_ >= 0 && write(in_, text.data(), text.size()) < 0) end_input();
    }
    void end_input() {
        if (in_ >= 0) close(in_);
        in_ = -1;
    }
    void signal_it(int signal) { kill(pid_, signal); }
    // Reads to the end and waits: the exit status, or 128 + the signal that ended it.
    int finish() {
        end_input();
        while (read_some()) {
        }
        int raw = 0;
        waitpid(pid_, &raw, 0);
        finished_ = true;
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    }
    const std::string& output() const { return output_; }

  private:
    bool read_some() {
        char chunk[4096];
        ssize_t n = 0;
        do {
            n = read(out_, chunk, sizeof chunk);
        } while (n < 0 && errno == EINTR);
        if (n <= 0) return false;
        output_.append(chunk, std::size_t(n));
        return true;
    }
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    bool finished_ = false;
    std::string output_;
};

// One string member of the manifest ("" when it is missing).
std::string manifest_text(const TemporaryDirectory& dir, const std::string& key) {
    const std::string manifest = dir.read("wavix-run.json");
    const std::regex member("\"" + key + "\": \"([^\"]*)\"");
    std::smatch match;
    return std::regex_search(manifest, match, member) ? match[1].str() : "";
}

// The files of the manifest with their sizes, from its "file_bytes" member.
std::map<std::string, std::uintmax_t> listed_sizes(const TemporaryDirectory& dir) {
    const std::string manifest = dir.read("wavix-run.json");
    const std::size_t open = manifest.find("\"file_bytes\": {");
    std::map<std::string, std::uintmax_t> sizes;
    if (open == std::string::npos) return sizes;
    const std::string list = manifest.substr(open, manifest.find('}', open) - open);
    const std::regex entry("\"([^\"]+)\": ([0-9]+)");
    for (auto it = std::sregex_iterator(list.begin(), list.end(), entry);
         it != std::sregex_iterator(); ++it) {
        sizes[(*it)[1]] = std::stoull((*it)[2]);
    }
    return sizes;
}

// Every file the manifest lists is there with the size it gives.
void expect_sizes_hold(const TemporaryDirectory& dir) {
    const auto sizes = listed_sizes(dir);
    EXPECT_FALSE(sizes.empty());
    for (const auto& [name, bytes] : sizes) {
        ASSERT_TRUE(dir.exists(name)) << name;
        EXPECT_EQ(fs::file_size(dir.path / name), bytes) << name;
    }
}

// A free-format line of a text and an integer, as the console writes it.
std::string free_line(const std::string& text, int value) {
    const std::string number = std::to_string(value);
    return " " + text + std::string(12 - number.size(), ' ') + number;
}

// The environment of a run whose files named in dir/full-device.list (written by the test
// while the run waits) lie on a full device: every write to them fails with ENOSPC. The
// address sanitizer of a GCC build accepts a library loaded before its own.
std::vector<std::string> full_device_environment(const TemporaryDirectory& dir) {
    const char* asan = std::getenv("ASAN_OPTIONS");
    return {std::string("LD_PRELOAD=") + FULL_DEVICE_LIBRARY,
            "WAVIX_TEST_FULL_DEVICE=" + (dir.path / "full-device.list").string(),
            std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") +
                "verify_asan_link_order=0"};
}

// Puts the names on the full device of a run started with full_device_environment.
void fill_device(const TemporaryDirectory& dir, const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& name : names) list += name + "\n";
    dir.write("full-device.list", list);
}

// Answers every pause of a run; the deck's name is on the command line.
int answer_pauses(LiveRun& run) {
    run.send(std::string(16, '\n'));
    return run.finish();
}

}  // namespace

// A normal end lists every file with the size it has.
TEST(Integrity, NormalEndListsEveryFileWithItsSize) {
    TemporaryDirectory dir;
    dir.write("deck.wvi", ROOM + POINT_RAYS);
    const WavixRun run = run_wavix(dir.path, "", "--batch deck.wvi");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(manifest_text(dir, "status"), "normal end");
    expect_sizes_hold(dir);
    EXPECT_EQ(listed_sizes(dir).size(), 6u);  // AllWalls, PLAN, image, RAYS, RAYLISTS, RCVR
}

// A write error on each kind of file: the file is put on a full device once the run has
// removed the files of an earlier run (at its first pause), and the run must stop with the
// file's name, the system's reason, exit status 1 and a manifest that says so.
TEST(Integrity, WriteErrorOnEachKindOfFileIsAFatalStop) {
    struct Case {
        std::string options;               // deck lines after the room
        std::vector<std::string> broken;   // the names that lead to the full device
        std::string message;               // the file named on the console
        std::string status = "fatal stop"; // of the manifest left ("": none)
    };
    const std::vector<Case> cases = {
        {POINT_RAYS, {"AllWalls.dat"}, "AllWalls.dat"},
        {POINT_RAYS, {"PLAN.LAB"}, "PLAN.LAB"},
        {POINT_RAYS, {"image.dat"}, "image.dat"},
        {POINT_RAYS, {"RAYS.RPL"}, "RAYS.RPL"},
        {POINT_RAYS, {"RAYLISTS.DAT"}, "RAYLISTS.DAT"},
        {POINT_RAYS, {"RCVR.DAT"}, "RCVR.DAT"},
        {GRID_TABLES, {"EZ.TBL"}, "EZ.TBL"},
        {LINE_PLOT, {"RCVR.RPL"}, "RCVR.RPL"},
        {GRID_TABLES + XMIT_GRID, {"UPDATE.DAT.tmp"}, "UPDATE.DAT"},
        {GRID_TABLES + XMIT_GRID, {"MIF.TBL"}, "MIF.TBL"},
        {GRID_TABLES + XMIT_GRID, {"XMITSTATS.DAT"}, "XMITSTATS.DAT"},
        {GRID_TABLES + XMIT_GRID, {"XMITFIELDS.npy"}, "XMITFIELDS.npy"},
        {POINT_RAYS + WALL_TABLES, {"ANGLE01.DAT"}, "ANGLE01.DAT"},
        {POINT_RAYS + WALL_TABLES, {"FREQ01.DAT"}, "FREQ01.DAT"},
        // The manifest has no room for a new copy, nor in place.
        {POINT_RAYS, {"wavix-run.json.tmp", "wavix-run.json"}, "wavix-run.json", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.broken.front());
        TemporaryDirectory dir;
        dir.write("deck.wvi", ROOM + c.options);
        LiveRun run(dir.path, {"deck.wvi"}, 0, full_device_environment(dir));
        ASSERT_TRUE(run.wait_for("\n ?\n")) << run.output();
        fill_device(dir, c.broken);
        EXPECT_EQ(answer_pauses(run), 1) << run.output();
        EXPECT_NE(run.output().find(" Fatal error: cannot write the file " + c.message + "\n"),
                  std::string::npos)
            << run.output();
        EXPECT_TRUE(run.output().ends_with(STOP));
        EXPECT_NE(dir.read("console.err").find("No space left on device"), std::string::npos);
        if (c.status.empty()) continue;  // the manifest still leads to the full device
        EXPECT_EQ(manifest_text(dir, "status"), c.status);
    }
}

// A manifest that has no room for a new copy beside the old one (a full disk) is
// rewritten in place rather than left telling the earlier story.
TEST(Integrity, ManifestWithoutRoomForACopyIsRewrittenInPlace) {
    TemporaryDirectory dir;
    dir.write("deck.wvi", ROOM + POINT_RAYS);
    LiveRun run(dir.path, {"deck.wvi"}, 0, full_device_environment(dir));
    ASSERT_TRUE(run.wait_for("\n ?\n")) << run.output();
    EXPECT_EQ(manifest_text(dir, "status"), "running");
    fill_device(dir, {"wavix-run.json.tmp"});
    EXPECT_EQ(answer_pauses(run), 0) << run.output();
    EXPECT_EQ(manifest_text(dir, "status"), "normal end");
    expect_sizes_hold(dir);
}

// A disk that fills up (here: a file-size limit of the process): whichever file meets it
// first stops the run, and the manifest tells the sizes that reached the disk.
TEST(Integrity, FileSizeLimitIsAFatalStop) {
    TemporaryDirectory dir;
    // A line of receivers 1 cm apart: RCVR.DAT of about 38 kB.
    dir.write("deck.wvi", ROOM + "POINT L1 0.5 1 1.2\nPOINT L2 5.5 1 1.2\nRCVRLINE L1 L2 1\n");
    LiveRun run(dir.path, {"--batch", "deck.wvi"}, 16384);
    EXPECT_EQ(run.finish(), 1) << run.output();
    EXPECT_NE(run.output().find(" Fatal error: cannot write the file RCVR.DAT\n"), std::string::npos)
        << run.output();
    EXPECT_TRUE(run.output().ends_with(STOP));
    EXPECT_NE(dir.read("console.err").find("File too large"), std::string::npos);
    EXPECT_EQ(manifest_text(dir, "status"), "fatal stop");
    EXPECT_EQ(listed_sizes(dir).at("RCVR.DAT"), 16384u);
    expect_sizes_hold(dir);
}

// A disk that is really full: the transmitter-grid example into a 36 kB file system
// (where mounting one is permitted).
TEST(Integrity, FullDiskIsAFatalStop) {
    TemporaryDirectory dir;
    fs::create_directory(dir.path / "full");
    if (mount("tmpfs", (dir.path / "full").c_str(), "tmpfs", 0, "size=36k") != 0) {
        GTEST_SKIP() << "no small file system can be mounted here";
    }
    dir.write("xmitgrid.wvi", read_file(fs::path(WAVIX_SOURCE_DIR) / "examples/xmitgrid.wvi"));
    const WavixRun run = run_wavix(dir.path, "", "--batch --output full xmitgrid.wvi");
    const std::string manifest = read_file(dir.path / "full/wavix-run.json");
    TemporaryDirectory full;
    fs::copy(dir.path / "full", full.path);
    umount2((dir.path / "full").c_str(), MNT_DETACH);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(" Fatal error: cannot write the file "), std::string::npos);
    EXPECT_TRUE(run.output.ends_with(STOP));
    EXPECT_NE(dir.read("console.err").find("No space left on device"), std::string::npos);
    EXPECT_EQ(manifest_text(full, "status"), "fatal stop") << manifest;
    expect_sizes_hold(full);
}

// Standard output that cannot be written (a full device, a pipe nobody reads) fails the
// run: exit status 1, the reason on standard error.
TEST(Integrity, StandardOutputThatCannotBeWrittenFailsTheRun) {
    TemporaryDirectory dir;
    dir.write("deck.wvi", ROOM + POINT_RAYS);
    for (const std::string redirect : {"> /dev/full", "| true"}) {
        SCOPED_TRACE(redirect);
        // The reader of the pipe is gone before the program writes.
        const std::string command = "cd '" + dir.path.string() + "' && { sleep 0.2; '" +
                                    std::string(WAVIX_EXE) +
                                    "' --batch deck.wvi 2> console.err; echo $? > status; } " +
                                    redirect;
        std::system(command.c_str());
        EXPECT_EQ(dir.read("status"), "1\n");
        EXPECT_NE(dir.read("console.err").find("wavix: cannot write standard output"),
                  std::string::npos)
            << dir.read("console.err");
        EXPECT_EQ(manifest_text(dir, "status"), "fatal stop");
    }
}

// A signal stops the run at its next safe point, inside the image tree, the receiver loop
// or the transmitter grid: the console says so, the exit status is 128 + the signal, the
// manifest says "interrupted", and no result of the stopped phase is written.
TEST(Integrity, SignalStopsTheRunAndTheManifestSaysSo) {
    // A corridor whose tree and receiver grid would take minutes.
    const std::string corridor =
        "corridor\nFREQUENCY 900\nSOURCE_POWER 10\nETHRESHOLD 40\n"
        "MATERIAL CONCRETE  6.0  50.0  1.0\nPOINT A1 0 0 0\nPOINT A2 30 0 2.8\n"
        "POINT B1 0 2 0\nPOINT B2 30 2 2.8\nPOINT E1 0 0 0\nPOINT E2 0 2 2.8\n"
        "SOLID_WALL A1 A2 CONCRETE 20\nSOLID_WALL B1 B2 CONCRETE 10\n"
        "SOLID_WALL E1 E2 CONCRETE 20\nFLOOR CONCRETE 20\nCEILING CONCRETE 20 2.8\n"
        "POINT TX 1 1 2\nSOURCE_LOCATION TX\nDIPOLE        0 0 1\n";
    const std::string many_receivers =
        "POINT G1 0.5 0.2 1.5\nPOINT G2 29.5 1.8 1.5\nRCVRGRID G1 G2 2\n";
    const std::string many_positions = "POINT T1 1 1 2\nPOINT T2 5 3.5 2\nXMITGRID T1 T2 10\n";
    struct Case {
        std::string deck;
        std::string wait_for;   // a line of the phase to stop
        int signal;
        std::string name;
        std::string not_after;  // a line the stopped phase would have written
    };
    const std::vector<Case> cases = {
        {corridor + many_receivers, free_line("Make images at level: ", 5) + "\n", SIGHUP,
         "SIGHUP", "The image tree contains"},
        {std::regex_replace(corridor, std::regex("ETHRESHOLD 40"), "ETHRESHOLD 15") +
             many_receivers,
         " Calculating the field at the receivers...\n", SIGINT, "SIGINT",
         "Writing the field"},
        {ROOM + GRID_TABLES + many_positions, free_line("Transmitter # ", 2), SIGTERM, "SIGTERM",
         free_line("Transmitter # ", 50)},
        {ROOM + GRID_TABLES + many_positions, free_line("Transmitter # ", 2), SIGPIPE, "SIGPIPE",
         free_line("Transmitter # ", 50)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory dir;
        dir.write("deck.wvi", c.deck);
        LiveRun run(dir.path, {"--batch", "deck.wvi"});
        ASSERT_TRUE(run.wait_for(c.wait_for)) << run.output();
        EXPECT_EQ(manifest_text(dir, "status"), "running");
        run.signal_it(c.signal);
        EXPECT_EQ(run.finish(), 128 + c.signal) << run.output();
        const std::string& out = run.output();
        EXPECT_TRUE(out.ends_with(" Fatal error: the run was interrupted by signal " + c.name +
                                  "\n" + STOP))
            << out.substr(out.size() > 400 ? out.size() - 400 : 0);
        EXPECT_EQ(out.find(c.not_after), std::string::npos);
        EXPECT_EQ(manifest_text(dir, "status"), "interrupted");
        EXPECT_EQ(manifest_text(dir, "stop_signal"), c.name);
        EXPECT_FALSE(dir.exists("RCVR.DAT") || dir.exists("MIF.TBL"));
        expect_sizes_hold(dir);
    }
}

// While one run holds a directory, a second one started there stops at once and touches
// nothing.
TEST(Integrity, SecondRunInTheSameDirectoryStopsAndTouchesNothing) {
    TemporaryDirectory dir;
    dir.write("deck.wvi", ROOM + GRID_TABLES);
    dir.write("RCVR.DAT", "an earlier run\n");
    dir.write("wavix-run.json", "{}\n");
    const int lock = open((dir.path / ".wavix.lock").c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
    const WavixRun run = run_wavix(dir.path, "", "--batch deck.wvi");
    close(lock);
    EXPECT_EQ(run.status, 1);
    const std::string where = fs::canonical(dir.path).string();
    EXPECT_NE(dir.read("console.err").find("another WAVIX run is writing into " + where),
              std::string::npos)
        << dir.read("console.err");
    EXPECT_TRUE(run.output.ends_with(STOP));
    EXPECT_EQ(dir.read("RCVR.DAT"), "an earlier run\n");
    EXPECT_EQ(dir.read("wavix-run.json"), "{}\n");
    EXPECT_FALSE(dir.exists("AllWalls.dat") || dir.exists("PLAN.LAB"));

    // Once the lock is free, the next run goes ahead.
    EXPECT_EQ(run_wavix(dir.path, "", "--batch deck.wvi").status, 0);
    EXPECT_EQ(manifest_text(dir, "status"), "normal end");
}

// A check reads the deck and leaves the directory as it was: no manifest, no listing, no
// drawing, and the results of an earlier run in place.
TEST(Integrity, CheckLeavesTheDirectoryUntouched) {
    TemporaryDirectory dir;
    dir.write("deck.wvi", ROOM + GRID_TABLES);
    ASSERT_EQ(run_wavix(dir.path, "", "--batch deck.wvi").status, 0);
    const std::map<std::string, std::string> before = run_files(dir.path);
    const std::string manifest = dir.read("wavix-run.json");
    fs::remove(dir.path / ".wavix.lock");
    for (const std::string deck : {"deck.wvi", "broken.wvi"}) {
        dir.write("broken.wvi", ROOM + "RCVRGRID G1 G2 100\n");
        run_wavix(dir.path, "", "--check " + deck);
        EXPECT_EQ(run_files(dir.path), before) << deck;
        EXPECT_EQ(dir.read("wavix-run.json"), manifest) << deck;
        EXPECT_FALSE(dir.exists(".wavix.lock")) << deck;
    }
}

// A results folder may come from elsewhere with symbolic links in it: a link at any name
// the run writes (or removes, as a result of an earlier run), at a temporary name or at
// the lock file stops the run, naming the link, and neither its target nor a missing
// target is written.
TEST(Integrity, SymbolicLinkAtAnOutputNameIsRefused) {
    struct Case {
        std::string name;
        std::string options;  // deck lines after the room
        std::string verb;     // of the console line
    };
    const std::string RAYS_DAT = "POINT RX 3 1 1.5\nRCVRPOINT RX\n";
    const std::vector<Case> cases = {
        {"PLAN.LAB", POINT_RAYS, "create"},
        {"AllWalls.dat", POINT_RAYS, "create"},
        {"image.dat", POINT_RAYS, "create"},
        {"RAYLISTS.DAT", POINT_RAYS, "create"},
        {"RAYS.RPL", POINT_RAYS, "create"},
        {"RAYS.DAT", RAYS_DAT, "create"},
        {"ANGLE01.DAT", POINT_RAYS + WALL_TABLES, "create"},
        {"FREQ01.DAT", POINT_RAYS + WALL_TABLES, "create"},
        {"UPDATE.DAT", GRID_TABLES + XMIT_GRID, "create"},
        {"UPDATE.DAT.tmp", GRID_TABLES + XMIT_GRID, "create"},
        {"wavix-run.json", POINT_RAYS, "create"},
        {"wavix-run.json.tmp", POINT_RAYS, "create"},
        {".wavix.lock", POINT_RAYS, "create"},
        // The results of an earlier run are removed first.
        {"RCVR.DAT", POINT_RAYS, "remove"},
        {"RCVR.RPL", LINE_PLOT, "remove"},
        {"EX.TBL", GRID_TABLES, "remove"},
        {"EY.TBL", GRID_TABLES, "remove"},
        {"EZ.TBL", GRID_TABLES, "remove"},
        {"ET.TBL", GRID_TABLES, "remove"},
        {"MIF.TBL", GRID_TABLES + XMIT_GRID, "remove"},
        {"XMITSTATS.DAT", GRID_TABLES + XMIT_GRID, "remove"},
        {"XMITFIELDS.npy", GRID_TABLES + XMIT_GRID, "remove"},
    };
    TemporaryDirectory outside;
    outside.write("precious", "not to be written\n");
    for (const Case& c : cases) {
        for (const bool dangling : {false, true}) {
            SCOPED_TRACE(c.name + (dangling ? " (dangling)" : ""));
            TemporaryDirectory dir;
            dir.write("deck.wvi", ROOM + c.options);
            const fs::path target = outside.path / (dangling ? "missing" : "precious");
            fs::create_symlink(target, dir.path / c.name);
            const WavixRun run = run_wavix(dir.path, "", "--batch deck.wvi");
            EXPECT_EQ(run.status, 1) << run.output;
            EXPECT_NE(run.output.find(" Fatal error: cannot " + c.verb + " the file " + c.name +
                                      "\n" + STOP),
                      std::string::npos)
                << run.output;
            EXPECT_NE(dir.read("console.err")
                          .find("wavix: cannot " + c.verb + " " + c.name +
                                ": it is a symbolic link, and links in an output folder are "
                                "never followed\n"),
                      std::string::npos)
                << dir.read("console.err");
            EXPECT_EQ(outside.read("precious"), "not to be written\n");
            EXPECT_FALSE(outside.exists("missing"));
            EXPECT_TRUE(fs::is_symlink(dir.path / c.name));
        }
    }
}
