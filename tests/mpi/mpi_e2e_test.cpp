// A run shared by the processes of an MPI job prints and writes exactly what the same
// program run as one process does, for 1, 2 and 3 processes, stops included.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/run_wavix.h"

namespace {

const std::string MPIRUN = "mpirun --allow-run-as-root --oversubscribe -n ";

std::string example(const std::string& name) {
    return read_file(std::filesystem::path(WAVIX_SOURCE_DIR) / "examples" / (name + ".wvi"));
}

// Runs the deck once as one process, then as jobs of 1, 2 and 3 processes, and compares
// the console and every file. The deck is named at the prompt when console_input says so,
// otherwise on the command line with --batch.
void expect_same_as_one_process(const std::string& name, const std::string& deck,
                                int expected_status, const std::string& console_input = "") {
    const std::string argument = console_input.empty() ? "--batch " + name + ".wvi" : "";
    TemporaryDirectory one;
    one.write(name + ".wvi", deck);
    const WavixRun reference = run_wavix(one.path, console_input, argument);
    ASSERT_EQ(reference.status, expected_status) << reference.output;
    const auto expected = run_files(one.path);
    for (int k = 1; k <= 3; ++k) {
        TemporaryDirectory dir;
        dir.write(name + ".wvi", deck);
        const WavixRun run = run_wavix(dir.path, console_input, argument, MPIRUN + std::to_string(k));
        EXPECT_EQ(run.status, expected_status) << k << " processes\n" << dir.read("console.err");
        EXPECT_EQ(run.output, reference.output) << k << " processes";
        EXPECT_EQ(run_files(dir.path), expected) << k << " processes";
    }
}

// The exit status of every process of a job of k processes run on the deck.
std::vector<int> process_statuses(const std::string& deck, int k) {
    TemporaryDirectory dir;
    dir.write("deck.wvi", deck);
    const std::string command = "cd '" + dir.path.string() + "' && " + MPIRUN +
                                std::to_string(k) + " sh -c '\"" + WAVIX_EXE +
                                "\" --batch deck.wvi > /dev/null 2>&1; "
                                "echo $? > status.$OMPI_COMM_WORLD_RANK' "
                                "< /dev/null > /dev/null 2>&1";
    std::system(command.c_str());
    std::vector<int> statuses;
    for (int rank = 0; rank < k; ++rank) {
        const std::string text = dir.read("status." + std::to_string(rank));
        statuses.push_back(text.empty() ? -1 : std::stoi(text));
    }
    return statuses;
}

// A long floor hall; receivers below the floor, so that each transmitter position has an
// image in the floor that a receiver may stand on: the ray to that receiver has no length.
const std::string HALL =
    "FREQUENCY 900\nSOURCE_POWER 10\nMATERIAL CONCRETE 6 50 1\nMATERIAL BRICK 4.4 10 1\n"
    "POINT F1 -60 -5 0\nPOINT F2 60 7 0\nFLOOR CONCRETE 20\n"
    "POINT W1 -60 -5 0\nPOINT W2 60 -5 3\nSOLID_WALL W1 W2 BRICK 24\n"
    "POINT W3 -60 7 0\nPOINT W4 60 7 3\nSOLID_WALL W3 W4 BRICK 24\n"
    "POINT W5 -3 -5 0\nPOINT W6 -3 7 3\nSOLID_WALL W5 W6 BRICK 24\n"
    "POINT W7 6 -5 0\nPOINT W8 6 7 3\nSOLID_WALL W7 W8 BRICK 24\n"
    "POINT TX 1 1 2\nSOURCE_LOCATION TX\nDIPOLE        0 0 1\n";

// Receiver 1661 of 3321 stands on the floor's image of the source.
const std::string RECEIVER_ON_IMAGE = "receiver on the image\n" + HALL +
                                      "ETHRESHOLD 30\nPOINT L1 -9 -4 -2\nPOINT L2 11 6 -2\n"
                                      "RCVRGRID L1 L2 25\n";

// The process of rank `rank` of the job whose scratch directories go to tmpdir; 0 when
// there is none (yet).
pid_t process_of_rank(int rank, const std::string& tmpdir) {
    const std::string rank_entry = "OMPI_COMM_WORLD_RANK=" + std::to_string(rank);
    const std::string tmpdir_entry = "TMPDIR=" + tmpdir;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string environment = read_file(entry.path() / "environ");
        bool has_rank = false, has_tmpdir = false;
        for (std::size_t at = 0; at < environment.size();) {
            const std::size_t end = environment.find('\0', at);
            const std::string item = environment.substr(at, end - at);
            has_rank = has_rank || item == rank_entry;
            has_tmpdir = has_tmpdir || item == tmpdir_entry;
            if (end == std::string::npos) break;
            at = end + 1;
        }
        if (has_rank && has_tmpdir) return pid_t(std::stoi(name));
    }
    return 0;
}

// Runs the transmitter-grid example with many positions as a job of three processes in
// dir, and sends the signal to the process of the given rank once the positions are under
// way. The job's outcome; its scratch directories are made in dir/tmp.
WavixRun signal_a_rank_of_a_grid_job(const TemporaryDirectory& dir, int rank, int signal) {
    std::string grid = example("xmitgrid");
    grid.replace(grid.find("XMITGRID T1 T2 100"), 18, "XMITGRID T1 T2 10");  // many positions
    dir.write("grid.wvi", grid);
    const std::string tmpdir = (dir.path / "tmp").string();
    std::filesystem::create_directory(tmpdir);
    WavixRun run;
    // mpirun stops the others with SIGTERM and kills them a grace time later (1 s by
    // default): a loaded machine gets a longer one.
    std::thread job([&] {
        run = run_wavix(dir.path, "", "--batch grid.wvi",
                        "TMPDIR='" + tmpdir + "' mpirun --mca odls_base_sigkill_timeout 3 " +
                            MPIRUN.substr(7) + "3");
    });
    pid_t worker = 0;
    for (int tries = 0; tries < 600 && worker == 0; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (dir.read("console.out").find("Transmitter #") != std::string::npos) {
            worker = process_of_rank(rank, tmpdir);
        }
    }
    EXPECT_NE(worker, 0) << dir.read("console.out");
    if (worker != 0) kill(worker, signal);
    job.join();
    return run;
}

}  // namespace

// A process of the job that dies takes the job down: the first process records that the
// run was stopped, and no scratch directory is left behind, not even the dead one's.
TEST(Mpi, ProcessThatDiesLeavesAnInterruptedManifestAndNoScratch) {
    TemporaryDirectory dir;
    signal_a_rank_of_a_grid_job(dir, 1, SIGKILL);
    const std::string manifest = dir.read("wavix-run.json");
    EXPECT_NE(manifest.find("\"status\": \"interrupted\""), std::string::npos)
        << manifest.substr(0, 40) << "\n" << dir.read("console.err");
    EXPECT_TRUE(dir.read("console.out").ends_with(" Stop - Program terminated.\n"));
    for (const auto& entry : std::filesystem::directory_iterator(dir.path / "tmp")) {
        EXPECT_NE(entry.path().filename().string().rfind("wavix-rank-", 0), 0u) << entry.path();
    }
}

// A worker stopped by SIGTERM (and only it) stops the job as the signal stops one process:
// the manifest says "interrupted", the console names the signal, the status is 128 + 15.
TEST(Mpi, WorkerStoppedBySigtermLeavesAnInterruptedRun) {
    TemporaryDirectory dir;
    const WavixRun run = signal_a_rank_of_a_grid_job(dir, 2, SIGTERM);
    const std::string manifest = dir.read("wavix-run.json");
    EXPECT_NE(manifest.find("\"status\": \"interrupted\""), std::string::npos)
        << manifest.substr(0, 40) << "\n" << dir.read("console.err");
    EXPECT_NE(run.output.find("Fatal error: the run was interrupted by signal SIGTERM"),
              std::string::npos)
        << run.output;
    EXPECT_TRUE(run.output.ends_with(" Stop - Program terminated.\n"));
    EXPECT_EQ(run.status, 128 + SIGTERM) << dir.read("console.err");
}

TEST(Mpi, TransmitterGridExampleNamedAtThePrompt) {
    expect_same_as_one_process("xmitgrid", example("xmitgrid"), 0, "xmitgrid\n\n");
}

TEST(Mpi, TransmitterGridsThatListOrDrawTheirRays) {
    // With ray lists each position's receivers are shared; a single receiver draws every
    // position's rays, so every process computes the whole grid.
    std::string grid = example("xmitgrid");
    grid.replace(grid.find("XMITGRID T1 T2 100"), 18, "XMITGRID T1 T2 400");  // 5 positions
    expect_same_as_one_process("listed", grid + "RAYLIST\n", 0);
    const std::size_t receivers = grid.find("RCVRGRID");
    grid.replace(receivers, grid.find('\n', receivers) - receivers, "RCVRPOINT G2");
    expect_same_as_one_process("drawn", grid, 0);
}

TEST(Mpi, ReceiverGridExample) {
    expect_same_as_one_process("apartment", example("apartment"), 0);
}

TEST(Mpi, ReceiverGridWithRayLists) {
    expect_same_as_one_process("lists", "ray lists\n" + HALL +
                                            "ETHRESHOLD 20\nPOINT G1 -9.5 -4.5 1.2\n"
                                            "POINT G2 5.5 6.5 1.2\nRCVRGRID G1 G2 50\n"
                                            "TBLFILE\nRAYLIST\n",
                               0);
}

TEST(Mpi, SingleReceiverWithRayList) {
    expect_same_as_one_process("onepoint", example("onepoint"), 0);
}

TEST(Mpi, FatalStopInTheMiddleOfTheReceiverLoop) {
    expect_same_as_one_process("hit", RECEIVER_ON_IMAGE, 1);
    TemporaryDirectory dir;
    dir.write("hit.wvi", RECEIVER_ON_IMAGE);
    const std::string output = run_wavix(dir.path, "", "--batch hit.wvi", MPIRUN + "3").output;
    const std::string tail =
        " Receiver #         1661 of         3321\n"
        " Fatal error in sub. FIND_REFLECTION_POINT\n";
    EXPECT_NE(output.find(tail), std::string::npos) << output;
    EXPECT_EQ(process_statuses(RECEIVER_ON_IMAGE, 3), (std::vector<int>{1, 1, 1}));
}

TEST(Mpi, FatalStopInTheMiddleOfATransmitterGrid) {
    // Position 47 of 85, (1.5, 0.5, 2), has its floor image on the first receiver.
    expect_same_as_one_process("gridhit", "position on a receiver's image\n" + HALL +
                                              "ETHRESHOLD 20\nPOINT T1 -3 0 2\nPOINT T2 5 2 2\n"
                                              "XMITGRID T1 T2 50\nPOINT G1 1.5 0.5 -2\n"
                                              "POINT G2 10.5 5.5 -2\nRCVRGRID G1 G2 100\n",
                               1);
}

TEST(Mpi, StopsBeforeTheWorkEndEveryProcess) {
    const std::string unknown_point = "bad deck\nFREQUENCY 900\nRCVRPOINT NOPE\n";
    expect_same_as_one_process("bad", unknown_point, 1);
    EXPECT_EQ(process_statuses(unknown_point, 3), (std::vector<int>{1, 1, 1}));
    // No deck at all: the name at the prompt names no file.
    expect_same_as_one_process("missing", "", 1, "nothing\n");
}
