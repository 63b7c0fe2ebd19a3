// Work shared among the cores. The receiver loop and the steps before it (the image tree,
// the loop's tables, the culling of receiver groups) run their tasks on the same number
// of threads; what the tasks produce is joined in task order on the calling thread, so
// that no result depends on the thread count.
#pragma once

#include <cstddef>
#include <functional>

namespace PARALLEL {

// Threads a run uses: the environment variable WAVIX_THREADS (1 to 1024), otherwise every
// core.
int THREADS();

// Calls task(thread, k) once for every k in [0, count), on up to `threads` threads: the
// calling thread is thread 0, the others 1, 2, ... Tasks are handed out in order of k as
// threads come free, so which thread runs a task is not known in advance: a task writes
// only to its own output and its thread's scratch. Returns when every task started has
// ended; once a task throws no further task starts, and the exception of the lowest
// failed task is rethrown.
void FOR_EACH(int threads, std::size_t count,
              const std::function<void(int thread, std::size_t task)>& task);

// Items [0, count) in chunks of `chunk` items, `window` chunks at a time: for every chunk
// of a window make(thread, slot, first, last) runs on the threads (FOR_EACH; slot is the
// chunk's place in the window, below `window`), and then join(slot, first, last) for each
// of them in order on the calling thread. The caller keeps one output per slot and
// reuses it from window to window, so that what the chunks hold before they are joined
// is one window's worth, whatever the count.
void IN_ORDER(
    int threads, std::size_t count, std::size_t chunk, std::size_t window,
    const std::function<void(int thread, std::size_t slot, std::size_t first, std::size_t last)>&
        make,
    const std::function<void(std::size_t slot, std::size_t first, std::size_t last)>& join);

}  // namespace PARALLEL
