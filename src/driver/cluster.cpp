#include "driver/cluster.h"

#include <mpi.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>

#include "driver/input_file.h"
#include "driver/wavix.h"
#include "io/interrupts.h"
#include "io/records.h"
#include "paths/work_sharing.h"

namespace CLUSTER {

namespace {

constexpr int LEADER = 0;
constexpr int TAG_RESULT = 1;  // worker to leader: the item just computed, and a request
constexpr int TAG_NEXT = 2;    // leader to worker: the next item, or 0 for none

// Waits for a request without spinning: processes waiting at the end of a run must leave
// the cores to those still computing (the cores of a node are often oversubscribed).
// False when the run is stopped by a signal while it waits: a process of the job that has
// died (the job is then stopped) would never answer.
bool completed(MPI_Request& request) {
    int done = 0;
    for (int round = 0;; ++round) {
        MPI_Test(&request, &done, MPI_STATUS_IGNORE);
        if (done) return true;
        if (INTERRUPTS::REQUESTED()) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(round < 100 ? 50 : 1000));
    }
}

// Ends the wait of the process's own thread when the run is stopped: at most one console
// line says why.
[[noreturn]] void stopped() {
    if (INTERRUPTS::STOPPED_BY() == 0) INTERRUPTS::SAFE_POINT();
    throw CONSOLE::FatalStop{};
}

void wait_for(MPI_Request& request) {
    if (!completed(request)) stopped();
}

void send_bytes(const std::string& bytes, int to, int tag) {
    MPI_Request request;
    MPI_Isend(bytes.data(), int(bytes.size()), MPI_BYTE, to, tag, MPI_COMM_WORLD, &request);
    wait_for(request);
}

// From the thread that serves the workers: false when the run was stopped.
bool send_item(int item, int to) {
    MPI_Request request;
    MPI_Isend(&item, 1, MPI_INT, to, TAG_NEXT, MPI_COMM_WORLD, &request);
    return completed(request);
}

int receive_item() {
    int item = 0;
    MPI_Request request;
    MPI_Irecv(&item, 1, MPI_INT, LEADER, TAG_NEXT, MPI_COMM_WORLD, &request);
    wait_for(request);
    return item;
}

// The bytes of a message already probed.
std::string receive_probed(const MPI_Status& status) {
    int size = 0;
    MPI_Get_count(&status, MPI_BYTE, &size);
    std::string bytes(std::size_t(size), '\0');
    MPI_Recv(bytes.data(), size, MPI_BYTE, status.MPI_SOURCE, status.MPI_TAG, MPI_COMM_WORLD,
             MPI_STATUS_IGNORE);
    return bytes;
}

// Every process of the job meets here. Each says whether it has left the run (ended),
// whether its part went wrong (failed), and which signal it received, if any.
struct VOTE {
    bool any_ended = false;
    bool all_ended = false;
    bool any_failed = false;
    int signal = 0;  // a signal some process received (the largest number), 0 for none
};

VOTE vote(bool ended, bool failed) {
    int mine[4] = {ended ? 1 : 0, ended ? -1 : 0, failed ? 1 : 0, INTERRUPTS::RECEIVED()};
    int all[4] = {0, 0, 0, 0};
    MPI_Request request;
    MPI_Iallreduce(mine, all, 4, MPI_INT, MPI_MAX, MPI_COMM_WORLD, &request);
    wait_for(request);
    return {all[0] == 1, all[1] == -1, all[2] == 1, all[3]};
}

// A run that stops because another process of the job received a signal ends as that process
// does: interrupted by the signal, as a one-process run would be.
void adopt_signal(const VOTE& vote) {
    if (vote.signal != 0) INTERRUPTS::ADOPT(vote.signal);
}

// A stream buffer that takes everything and keeps nothing, and gives no input.
class NullBuffer : public std::streambuf {
  protected:
    int overflow(int c) override { return c == traits_type::eof() ? 0 : c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};
NullBuffer null_buffer;

// What the processes share of one run.
class Run final : public WORK_SHARING::SHARING {
  public:
    Run(int rank, int size, bool threads) : rank_(rank), size_(size), threads_(threads) {}

    // The deck: sent by the leader once read, received by the others before they read it.
    // A leader that stops before (no deck name, no file) sends none.
    void exchange_deck(std::string& answer, std::string& text, bool have) {
        deck_exchanged_ = true;
        WORK_SHARING::PACKED packed;
        std::int64_t size = -1;
        if (rank_ == LEADER && have) {
            packed.put_text(answer);
            packed.put_text(text);
            size = std::int64_t(packed.bytes().size());
        }
        MPI_Request request;
        MPI_Ibcast(&size, 1, MPI_INT64_T, LEADER, MPI_COMM_WORLD, &request);
        wait_for(request);
        if (size < 0) throw CONSOLE::FatalStop{};
        std::string bytes = packed.bytes();
        bytes.resize(std::size_t(size));
        MPI_Ibcast(bytes.data(), int(size), MPI_BYTE, LEADER, MPI_COMM_WORLD, &request);
        wait_for(request);
        WORK_SHARING::PACKED received(bytes);
        answer = received.get_text();
        text = received.get_text();
    }

    // Leaves the run: the deck exchange not yet done is done with no deck, then the votes
    // go on until every process has left. The exit status is the leader's.
    int finish(int status) {
        if (!deck_exchanged_) {
            std::string answer, text;
            try {
                exchange_deck(answer, text, false);
            } catch (const CONSOLE::FatalStop&) {
            }
        }
        VOTE last;
        try {
            do {
                last = vote(true, rank_ == LEADER && status != 0);
            } while (!last.all_ended);
        } catch (const CONSOLE::FatalStop&) {
            return status != 0 ? status : 1;  // stopped while the others were awaited
        }
        return last.any_failed ? 1 : 0;
    }

    int PROCESSES() const override { return size_; }

    void RUN(int count, const WORK_SHARING::ITEM_WORK& work) override {
        if (const VOTE before = vote(false, false); before.any_ended) {
            adopt_signal(before);
            if (rank_ == LEADER) {
                std::cerr << "wavix: another process of the job has stopped\n";
                if (INTERRUPTS::STOPPED_BY() != 0)
                    CONSOLE::FATAL({RECORDS::FREE("Fatal error: the run was interrupted by signal ",
                                                  INTERRUPTS::NAME(INTERRUPTS::STOPPED_BY()))});
                CONSOLE::FATAL({RECORDS::FREE(
                    "Fatal error: a process of the parallel run stopped before the computation.")});
            }
            throw CONSOLE::FatalStop{};
        }
        std::exception_ptr failure;
        try {
            if (rank_ == LEADER) {
                lead(count, work);
            } else {
                follow(work);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        // Every process learns whether the leader stopped while writing the items.
        const VOTE after = vote(false, failure != nullptr);
        if (after.any_failed || after.any_ended) {
            adopt_signal(after);
            if (failure) std::rethrow_exception(failure);
            throw CONSOLE::FatalStop{};
        }
    }

  private:
    // A worker: asks for an item, computes it, sends what it leaves with the next request.
    void follow(const WORK_SHARING::ITEM_WORK& work) {
        WORK_SHARING::PACKED message;
        message.put(0);
        for (;;) {
            send_bytes(message.bytes(), LEADER, TAG_RESULT);
            const int item = receive_item();
            if (item == 0) return;
            message = WORK_SHARING::PACKED();
            try {
                const bool failed = work.compute(item);
                message.put(item);
                message.put(failed);
                message.put_text(work.pack(item));
            } catch (...) {
                // Items hold their own stops; anything else is a fault of the program.
                std::fprintf(stderr, "wavix: process %d failed on item %d\n", rank_, item);
                MPI_Abort(MPI_COMM_WORLD, 1);
            }
        }
    }

    // The items in hand at the leader, shared between its computing thread and the thread
    // that serves the workers.
    struct Dealer {
        std::mutex guard;
        std::condition_variable arrived_one;
        int next = 1;       // the next item to deal out
        int limit = 0;      // no item beyond the first failed one is dealt out or written
        std::map<int, std::string> arrived;  // items computed, not yet written
        int workers = 0;    // workers still asking
        int first_asks = 0; // workers that have asked for their first item

        int take() {
            std::lock_guard lock(guard);
            return next <= limit ? next++ : 0;
        }
        void put(int item, bool failed, std::string bytes) {
            {
                std::lock_guard lock(guard);
                if (failed) limit = std::min(limit, item);
                arrived[item] = std::move(bytes);
            }
            arrived_one.notify_all();
        }
        void stop() {
            std::lock_guard lock(guard);
            limit = 0;
        }
    };

    // Answers one waiting worker, if any; false when none was waiting.
    static bool serve_one(Dealer& dealer) {
        int waiting = 0;
        MPI_Status status;
        MPI_Iprobe(MPI_ANY_SOURCE, TAG_RESULT, MPI_COMM_WORLD, &waiting, &status);
        if (!waiting) return false;
        WORK_SHARING::PACKED message(receive_probed(status));
        const int item = message.get<int>();
        if (item > 0) {
            const bool failed = message.get<bool>();
            dealer.put(item, failed, message.get_text());
        } else {
            {
                std::lock_guard lock(dealer.guard);
                ++dealer.first_asks;
            }
            dealer.arrived_one.notify_all();
        }
        const int next = dealer.take();
        if (!send_item(next, status.MPI_SOURCE)) return false;
        if (next == 0) {
            std::lock_guard lock(dealer.guard);
            --dealer.workers;
        }
        return true;
    }

    static void serve(Dealer& dealer) {
        for (int idle = 0; !INTERRUPTS::REQUESTED();) {
            {
                std::lock_guard lock(dealer.guard);
                if (dealer.workers == 0) return;
            }
            if (serve_one(dealer)) {
                idle = 0;
            } else {
                std::this_thread::sleep_for(std::chrono::microseconds(++idle < 100 ? 50 : 500));
            }
        }
    }

    // The leader: computes items too (while a second thread serves the workers, when MPI
    // allows it) and writes every item in order as soon as the ones before it are in.
    void lead(int count, const WORK_SHARING::ITEM_WORK& work) {
        Dealer dealer;
        dealer.limit = count;
        dealer.workers = size_ - 1;
        std::thread server;
        if (threads_) server = std::thread(serve, std::ref(dealer));
        int written = 0;
        // Writes the items that are in, in order; true when every item is written.
        const auto write_ready = [&] {
            for (;;) {
                std::string bytes;
                {
                    std::lock_guard lock(dealer.guard);
                    if (written >= dealer.limit) return true;
                    const auto it = dealer.arrived.find(written + 1);
                    if (it == dealer.arrived.end()) return false;
                    bytes = std::move(it->second);
                    dealer.arrived.erase(it);
                }
                work.unpack(written + 1, bytes);
                work.commit(written + 1);
                ++written;
            }
        };
        if (threads_) {
            // The first items go to the workers, which ask at once: every process has a
            // share even when the items are few and quick.
            std::unique_lock lock(dealer.guard);
            while (!dealer.arrived_one.wait_for(lock, std::chrono::milliseconds(50), [&] {
                return dealer.first_asks == size_ - 1;
            })) {
                if (!INTERRUPTS::REQUESTED()) continue;
                lock.unlock();
                server.join();
                stopped();
            }
        }
        try {
            for (int item = threads_ ? dealer.take() : 0; item != 0; item = dealer.take()) {
                const bool failed = work.compute(item);
                dealer.put(item, failed, work.pack(item));
                write_ready();
            }
            while (!write_ready()) {
                INTERRUPTS::SAFE_POINT();
                if (threads_) {
                    std::unique_lock lock(dealer.guard);
                    dealer.arrived_one.wait_for(lock, std::chrono::milliseconds(50));
                } else if (!serve_one(dealer)) {
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
            }
        } catch (...) {
            // A stop while writing: no more items; the workers finish the ones they hold.
            dealer.stop();
            if (server.joinable()) server.join();
            serve(dealer);
            throw;
        }
        if (server.joinable()) server.join();
        serve(dealer);
    }

    int rank_;
    int size_;
    bool threads_;
    bool deck_exchanged_ = false;
};

// The scratch directories of every process, at the leader (the others get none): whichever
// process is left at the end removes them, also those of a process that was killed.
std::vector<std::string> gather_paths(const std::string& mine, int rank, int size) {
    constexpr int WIDTH = 4096;
    std::string sent(WIDTH, '\0');
    sent.replace(0, std::min<std::size_t>(mine.size(), WIDTH - 1), mine.substr(0, WIDTH - 1));
    std::string all(rank == LEADER ? std::size_t(WIDTH) * std::size_t(size) : 0, '\0');
    MPI_Request request;
    MPI_Igather(sent.data(), WIDTH, MPI_CHAR, all.data(), WIDTH, MPI_CHAR, LEADER,
                MPI_COMM_WORLD, &request);
    if (!completed(request)) return {};
    std::vector<std::string> paths;
    for (int k = 0; k < (rank == LEADER ? size : 0); ++k) {
        const std::string path(all.c_str() + std::size_t(k) * WIDTH);
        if (!path.empty()) paths.push_back(path);
    }
    return paths;
}

void remove_directories(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
}

// A private directory for the files of a worker, removed when it goes.
struct ScratchDirectory {
    std::string path;
    explicit ScratchDirectory(int rank) {
        if (rank == LEADER) return;
        const std::string name = "wavix-rank-" + std::to_string(rank) + "-XXXXXX";
        std::error_code error;
        std::string pattern = (std::filesystem::temp_directory_path(error) / name).string();
        if (error) pattern = "/tmp/" + name;
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
};

}  // namespace

JOB::JOB(int& argc, char**& argv) {
    int provided = MPI_THREAD_SINGLE;
    MPI_Init_thread(&argc, &argv, MPI_THREAD_SERIALIZED, &provided);
    threads_ = provided >= MPI_THREAD_SERIALIZED;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank_);
    MPI_Comm_size(MPI_COMM_WORLD, &size_);
    if (rank_ != LEADER) {
        std::cin.rdbuf(&null_buffer);
        std::cout.rdbuf(&null_buffer);
        std::cerr.rdbuf(&null_buffer);
    }
}

JOB::~JOB() {
    // A job stopped by a signal is being taken down: a process that has died would never
    // meet the others in MPI_Finalize.
    if (!INTERRUPTS::REQUESTED()) MPI_Finalize();
}

int JOB::RUN(CONSOLE::Console& console, const COMMAND_LINE::Options& options) {
    if (size_ == 1) return WAVIX::RUN(console, options);
    Run run(rank_, size_, threads_);
    THE_INPUT_FILE::State& input = THE_INPUT_FILE::state();
    COMMAND_LINE::Options mine = options;
    ScratchDirectory scratch(rank_);
    const std::vector<std::string> scratch_folders = gather_paths(scratch.path, rank_, size_);
    if (rank_ == LEADER) {
        input.SEND_DECK = [&run](const std::string& answer, const std::string& text) {
            std::string a = answer, t = text;
            run.exchange_deck(a, t, true);
        };
    } else {
        if (scratch.path.empty()) {
            // Nowhere to put this process's files: it leaves, and the run stops before
            // the computation.
            std::fprintf(stderr, "wavix: process %d cannot create a temporary directory\n", rank_);
            return run.finish(1);
        }
        input.RECEIVE_DECK = [&run](std::string& answer, std::string& text) {
            run.exchange_deck(answer, text, false);
        };
        mine.output = scratch.path;
        mine.batch = true;
        mine.quiet = true;
    }
    WORK_SHARING::INSTALL(&run);
    const int status = WAVIX::RUN(console, mine);
    WORK_SHARING::INSTALL(nullptr);
    // A stopped job is being taken down: what is left of it goes first.
    if (INTERRUPTS::REQUESTED()) remove_directories(scratch_folders);
    input.SEND_DECK = nullptr;
    input.RECEIVE_DECK = nullptr;
    const int job_status = run.finish(status);
    remove_directories(scratch_folders);
    return rank_ == LEADER ? status : job_status;
}

}  // namespace CLUSTER
