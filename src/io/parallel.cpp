/*
 * Spreads numbered tasks over threads created for each call and hands their results back in order.
 * Workers draw task numbers from one shared counter until it reaches the count or a failure is
 * flagged. Chunked work runs on top of this window by window, each window finishing before its
 * results are joined.
 */
#include "io/parallel.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace PARALLEL {

int THREADS() {
    if (const char* text = std::getenv("WAVIX_THREADS")) {
        char* end = nullptr;
        const long n = std::strtol(text, &end, 10);
        // The whole text must be a number in range: "8x", an empty text, 0 or 2000 falls through
        // to the core count.
        if (end != text && *end == '\0' && n >= 1 && n <= 1024) return int(n);
    }
    // hardware_concurrency may return 0 when the number is unknown.
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

void FOR_EACH(int threads, std::size_t count,
              const std::function<void(int thread, std::size_t task)>& task) {
    const std::size_t used = std::min<std::size_t>(std::size_t(std::max(threads, 1)), count);
    // With one thread or at most one task no thread is made, and an exception leaves directly.
    if (used <= 1) {
        for (std::size_t k = 0; k < count; ++k) task(0, k);
        return;
    }
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex guard;
    std::size_t failed_task = count;
    std::exception_ptr failure;
    auto worker = [&](int thread) {
        // A task handed out is run, even after another has failed: the lowest failure
        // is the one a single thread would have met.
        while (!failed.load()) {
            // The atomic increment gives each k to one worker; the counter may run past count,
            // hence the test below.
            const std::size_t k = next++;
            if (k >= count) break;
            try {
                task(thread, k);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(guard);
                // Tasks already running may fail too: if 5 fails and then 3, the exception of 3
                // replaces that of 5.
                if (k < failed_task) {
                    failed_task = k;
                    failure = std::current_exception();
                }
                failed = true;
            }
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(used - 1);
    for (std::size_t t = 1; t < used; ++t) {
        // A thread the system refuses leaves its tasks to the others.
        try {
            pool.emplace_back(worker, int(t));
        } catch (const std::system_error&) {
            break;
        }
    }
    worker(0);
    // The workers hold references to the locals above, so all must end before this function
    // returns or throws.
    for (std::thread& t : pool) t.join();
    if (failure) std::rethrow_exception(failure);
}

void IN_ORDER(
    int threads, std::size_t count, std::size_t chunk, std::size_t window,
    const std::function<void(int thread, std::size_t slot, std::size_t first, std::size_t last)>&
        make,
    const std::function<void(std::size_t slot, std::size_t first, std::size_t last)>& join) {
    chunk = std::max<std::size_t>(chunk, 1);
    window = std::max<std::size_t>(window, 1);
    // Rounded up: 10 items in chunks of 4 make 3 chunks, the last being [8, 10).
    const std::size_t chunks = (count + chunk - 1) / chunk;
    for (std::size_t first_chunk = 0; first_chunk < chunks; first_chunk += window) {
        const std::size_t in_window = std::min(window, chunks - first_chunk);
        const auto first = [&](std::size_t slot) { return (first_chunk + slot) * chunk; };
        const auto last = [&](std::size_t slot) { return std::min(count, first(slot) + chunk); };
        // An exception from make leaves here, before any chunk of this window is joined; earlier
        // windows already are.
        FOR_EACH(threads, in_window, [&](int thread, std::size_t slot) {
            make(thread, slot, first(slot), last(slot));
        });
        for (std::size_t slot = 0; slot < in_window; ++slot) join(slot, first(slot), last(slot));
    }
}

}  // namespace PARALLEL
