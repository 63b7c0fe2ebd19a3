// Tasks shared among threads, and outputs joined in task order whatever the thread count.
#include "io/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Thread numbers run from 0 to threads - 1, so a task may use its number as an index into storage
// kept per thread.
TEST(Parallel, EveryTaskRunsOnceOnAThreadOfItsOwnNumber) {
    for (const int threads : {1, 2, 5}) {
        SCOPED_TRACE(threads);
        // The counters are atomic so that a task handed to two threads at once would still be
        // counted twice. The plain vector of thread numbers needs no such care as long as each
        // task writes its own element.
        std::vector<std::atomic<int>> runs(1000);
        std::vector<int> thread_of(runs.size(), -1);
        PARALLEL::FOR_EACH(threads, runs.size(), [&](int thread, std::size_t k) {
            ++runs[k];
            thread_of[k] = thread;
        });
        for (std::size_t k = 0; k < runs.size(); ++k) {
            ASSERT_EQ(runs[k].load(), 1) << k;
            ASSERT_GE(thread_of[k], 0);
            ASSERT_LT(thread_of[k], threads);
        }
    }
}

TEST(Parallel, TheLowestFailedTaskIsRethrown) {
    for (const int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        try {
            PARALLEL::FOR_EACH(threads, 200, [](int, std::size_t k) {
                if (k == 40 || k == 41) throw std::runtime_error(std::to_string(k));
            });
            FAIL() << "no exception";
        } catch (const std::runtime_error& e) {
            // Task 41 may fail first on another thread; task 40 was handed out before it.
            EXPECT_EQ(std::string(e.what()), "40");
        }
    }
}

// The 1000 items make 143 chunks: 142 of seven and a last one of six, from 994 to 1000. They fill
// 35 windows of four and one of three.
TEST(Parallel, ChunksAreJoinedInOrderWindowByWindow) {
    // 1000 items in chunks of 7, 4 chunks to a window: every item made once, joined in
    // order, and no more than a window's outputs held at once.
    for (const int threads : {1, 2, 3}) {
        SCOPED_TRACE(threads);
        const std::size_t window = 4;
        std::vector<std::vector<int>> outputs(window);
        std::vector<int> joined;
        std::size_t expected_first = 0;
        PARALLEL::IN_ORDER(
            threads, 1000, 7, window,
            [&](int, std::size_t slot, std::size_t first, std::size_t last) {
                ASSERT_LT(slot, window);
                // Slots are used again by later windows; without the clearing, a chunk would still
                // carry the items of the one before it in that slot.
                outputs[slot].clear();
                for (std::size_t k = first; k < last; ++k) outputs[slot].push_back(int(k * k));
            },
            [&](std::size_t slot, std::size_t first, std::size_t last) {
                ASSERT_EQ(first, expected_first);
                ASSERT_EQ(last, std::min<std::size_t>(1000, first + 7));
                // This variable and the joined vector have no lock, so the joining calls must come
                // one after another.
                expected_first = last;
                joined.insert(joined.end(), outputs[slot].begin(), outputs[slot].end());
            });
        ASSERT_EQ(joined.size(), 1000u);
        for (std::size_t k = 0; k < joined.size(); ++k) ASSERT_EQ(joined[k], int(k * k));
    }
}

// Counts from 1 to 1024 are taken as they stand; any other text here must give the same count as
// no variable at all.
TEST(Parallel, ThreadsComeFromTheEnvironmentWithinItsLimits) {
    const struct {
        const char* value;
        int threads;
    } cases[] = {{"1", 1}, {"3", 3}, {"1024", 1024}};
    for (const auto& c : cases) {
        setenv("WAVIX_THREADS", c.value, 1);
        EXPECT_EQ(PARALLEL::THREADS(), c.threads) << c.value;
    }
    setenv("WAVIX_THREADS", "1", 1);
    const int one = PARALLEL::THREADS();
    for (const char* refused : {"0", "-2", "1025", "2x", ""}) {
        setenv("WAVIX_THREADS", refused, 1);
        const int every_core = PARALLEL::THREADS();
        // The variable is removed between the two calls, so the second gives the default to
        // compare with. The last round leaves it unset.
        unsetenv("WAVIX_THREADS");
        EXPECT_EQ(every_core, PARALLEL::THREADS()) << refused;
    }
    EXPECT_EQ(one, 1);
}

}  // namespace
