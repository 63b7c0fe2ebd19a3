// The tree of mirror images of the source.
//
// An image of level n is the mirror image of a level n-1 image in one panel and stands
// for every ray that leaves the source and reaches a receiver after n reflections, the
// last on that panel. Images are pruned while they are made: by geometry (a panel on the
// wrong side of the parent's face, or one whose thickness holds the parent), by the
// window (nothing of the parent's window can be seen on the panel), from level 3 on by
// the field (an isotropic field at the distance from the parent image to the new
// mirroring face no longer exceeds the cutoff), and by the beam (no ray through every
// window on the way reaches the panel: see images/beams.h). A dropped image takes no
// sequence number.
//
// Only the beams of two levels are held while the tree grows: those of the level being
// expanded and of the level being made. The nodes live in one flat vector in creation
// order with a parent index each: it keeps what a tree of named nodes would hold (creation
// order, names, parent links), and the walk to the parent takes constant time.
#include "images/image_tree.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <new>
#include <span>
#include <sstream>
#include <string>
#include <string_view>

#include "core/basic_problem_data.h"
#include "images/beams.h"
#include "images/field_bound.h"
#include "images/panel_index.h"
#include "images/windows.h"
#include "io/console.h"
#include "io/interrupts.h"
#include "io/output_files.h"
#include "io/parallel.h"
#include "io/progress.h"
#include "io/records.h"
#include "scene/floor_plan.h"
#include "sources/sources.h"

namespace THE_IMAGE_TREE {

namespace {

using RECORDS::FREE;

void console_line(std::string_view text) {
    CONSOLE::console().line(text);
}

std::string tree_size_line(int levels, int sources) {
    return RECORDS::FMT("(' The image tree contains ',I4,' levels and ',I8,' sources.')",
                        {levels, sources});
}

// Bytes of a vector's storage.
template <typename T>
std::size_t bytes_of(const std::vector<T>& v) {
    return v.capacity() * sizeof(T);
}

// Maps in the pages of the block [begin, end) ahead of its use, pieces of it on the
// threads: a block's pages are then taken in a few calls instead of one fault each as
// elements are appended (a hint, where the system has it).
void map_in(std::uintptr_t begin, std::uintptr_t end, int threads) {
#ifdef MADV_POPULATE_WRITE
    const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGE_SIZE));
    const std::uintptr_t from = (begin + page - 1) & ~(page - 1);
    const std::uintptr_t to = end & ~(page - 1);
    constexpr std::uintptr_t PIECE = std::uintptr_t(4) << 20;
    const std::size_t pieces = from < to ? (to - from + PIECE - 1) / PIECE : 0;
    PARALLEL::FOR_EACH(threads, pieces, [&](int, std::size_t k) {
        const std::uintptr_t at = from + k * PIECE;
        madvise(reinterpret_cast<void*>(at), std::min(PIECE, to - at), MADV_POPULATE_WRITE);
    });
#else
    (void)begin, (void)end, (void)threads;
#endif
}

// Moves v into fresh storage of the given capacity. The tree's stores grow to tens of
// megabytes: on a large block the kernel is asked for huge pages, and the whole block is
// mapped in on the threads before the elements are copied in, so that neither the copy
// nor the appends that follow, which run on one thread, wait on page faults.
template <typename T>
void grow_to(std::vector<T>& v, std::size_t capacity, int threads) {
    std::vector<T> grown;
    grown.reserve(capacity);
    const auto begin = reinterpret_cast<std::uintptr_t>(grown.data());
    const std::uintptr_t end = begin + capacity * sizeof(T);
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t HUGE_PAGE = std::uintptr_t(2) << 20;
    const std::uintptr_t first = (begin + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
    const std::uintptr_t last = end & ~(HUGE_PAGE - 1);
    if (first < last) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
    map_in(begin, end, threads);
    grown.insert(grown.end(), v.begin(), v.end());
    v.swap(grown);
}

// The beams of the nodes of one level, in creation order: node FIRST_NODE + k has the
// polygon POINTS[START[k]] .. POINTS[START[k + 1]] (empty for a dead image).
struct LEVEL_BEAMS {
    std::int32_t FIRST_NODE = 0;
    std::vector<BEAM_POINT> POINTS;
    std::vector<std::uint32_t> START{0};

    std::span<const BEAM_POINT> of(std::int32_t node) const {
        const std::size_t k = std::size_t(node - FIRST_NODE);
        return {POINTS.data() + START[k], POINTS.data() + START[k + 1]};
    }
    void restart(std::int32_t first_node) {
        FIRST_NODE = first_node;
        POINTS.clear();
        START.assign(1, 0);
    }
    std::size_t bytes() const { return bytes_of(POINTS) + bytes_of(START); }
};

// The children a run of parents makes, in creation order, as one thread finds them before
// they are joined to the tree: each child's node, reach and beam (the points up to
// BEAM_ENDS[j]). A run that meets a stop of the run lists the children made before it,
// the stop and the console lines written for it.
struct CHILDREN {
    std::vector<IMAGE_NODE> NODES;
    std::vector<REAL> REACH;
    std::vector<BEAM_POINT> POINTS;
    std::vector<std::uint32_t> BEAM_ENDS;
    bool MORE = false;  // a candidate passed the geometric tests
    std::exception_ptr FAILURE;
    std::string CONSOLE_LINES;

    void clear() {
        NODES.clear();
        REACH.clear();
        POINTS.clear();
        BEAM_ENDS.clear();
        MORE = false;
        FAILURE = nullptr;
        CONSOLE_LINES.clear();
    }
    std::span<const BEAM_POINT> beam(std::size_t j) const {
        const std::size_t from = j == 0 ? 0 : BEAM_ENDS[j - 1];
        return {POINTS.data() + from, POINTS.data() + BEAM_ENDS[j]};
    }
};

// Issues the next sequence number. A tree that has used every number cannot grow: it is
// treated as the memory running out.
void next_sequence_number(State& s) {
    if (s.NODE_SEQUENCE_NUMBER == INT_MAX) throw std::bad_alloc();
    s.NODE_SEQUENCE_NUMBER += 1;
}

// What a thread reuses while it makes children: the chain of reflections of the parent
// being expanded (for the reach of its children, when the tree is pruned), the parent's
// beam's cuts, the walls its children are sought in, and the candidate child's beam.
struct MAKER {
    FIELD_BOUND::CHAIN chain;
    std::vector<int> chain_walls;
    std::vector<AFFINE> cuts;
    std::vector<int> candidates;
    std::vector<BEAM_POINT> beam;
};

// Parents of a level handed to a thread at once, and runs of them held before they are
// joined (per thread).
constexpr std::size_t PARENTS_PER_RUN = 64;
constexpr std::size_t RUNS_PER_THREAD = 32;

// The build's working storage: the tree, the beams of the level being expanded (the
// parents) and of the level being made (the children). Every vector of these grows
// through reserve_for, which holds the whole to the memory budget. The threads' scratch
// and the runs of children not yet joined (one window of runs) are not counted: they stay
// small whatever the tree. With bounds, the tree is pruned below the cutoff.
struct BUILDER {
    State& s;
    const std::vector<WALL_GEOMETRY>& walls;
    const PANEL_INDEX& index;  // the panels by their boxes
    const FIELD_BOUND::WALL_BOUNDS* bounds = nullptr;
    int threads = 1;
    LEVEL_BEAMS parents, children;
    std::vector<MAKER> makers;   // one per thread
    std::vector<CHILDREN> runs;  // one per run of a window

    std::size_t bytes() const {
        return bytes_of(s.NODES) + bytes_of(s.SHALLOW_SEQUENCE) + bytes_of(s.REACH) +
               parents.bytes() + children.bytes();
    }

    // The chain of reflections of the node, for the reach of its children.
    void start_chain(MAKER& m, std::int32_t node) const {
        m.chain_walls.clear();
        for (std::int32_t j = node; j > 0; j = s.NODES[std::size_t(j)].PARENT) {
            m.chain_walls.push_back(s.NODES[std::size_t(j)].IMAGE.WALL_NUMBER);
        }
        m.chain.START(*bounds, m.chain_walls);
    }

    // Room for `more` further elements in v, growing it by half when it is full. The old
    // storage is held while the new one is filled, so both count against the budget; a
    // vector that cannot grow within it is out of memory. size: the elements v holds, or
    // will hold once the elements joined before these are copied in.
    template <typename T>
    void reserve_for(std::vector<T>& v, std::size_t more) {
        reserve_for(v, v.size(), more);
    }
    template <typename T>
    void reserve_for(std::vector<T>& v, std::size_t size, std::size_t more) {
        if (size + more <= v.capacity()) return;
        const std::size_t wanted = std::max(size + more, v.capacity() + v.capacity() / 2);
        const std::size_t capacity = std::max<std::size_t>(wanted, 16);
        const std::size_t peak = bytes() + capacity * sizeof(T);
        if (capacity > v.max_size() || peak > s.MEMORY_BUDGET) throw std::bad_alloc();
        s.PEAK_BYTES = std::max(s.PEAK_BYTES, peak);
        grow_to(v, capacity, threads);
    }

    // Appends a node with the sequence number just issued, and its beam to the level's.
    void create_a_node(const IMAGE_RECORD& image, std::int32_t parent, int level,
                       std::span<const BEAM_POINT> node_beam, REAL reach) {
        reserve_for(s.NODES, 1);
        s.NODES.push_back(IMAGE_NODE{image, parent, level});
        if (bounds) {
            reserve_for(s.REACH, 1);
            s.REACH.push_back(reach);
        }
        if (level <= 1) {
            reserve_for(s.SHALLOW_SEQUENCE, 1);
            s.SHALLOW_SEQUENCE.push_back(s.NODE_SEQUENCE_NUMBER);
        }
        if (!node_beam.empty() || level == 0) s.LIVE_IMAGES += 1;
        if (level == 0) return;
        if (children.POINTS.size() + node_beam.size() > UINT32_MAX) throw std::bad_alloc();
        reserve_for(children.POINTS, node_beam.size());
        reserve_for(children.START, 1);
        children.POINTS.insert(children.POINTS.end(), node_beam.begin(), node_beam.end());
        children.START.push_back(std::uint32_t(children.POINTS.size()));
    }

    // Appends the children of a run to the level being made, as create_a_node would one
    // by one (their sequence numbers just issued): the storage grows, and the budget is
    // held, at the same children, but each store takes the run's records in one piece.
    // Those joined before a child that passes the budget are kept, as they are one by one.
    void join_children(const CHILDREN& made) {
        // The sizes the stores reach, child by child.
        std::size_t nodes = s.NODES.size(), reaches = s.REACH.size();
        std::size_t points = children.POINTS.size(), starts = children.START.size();
        try {
            for (std::size_t j = 0; j < made.NODES.size(); ++j) {
                next_sequence_number(s);
                reserve_for(s.NODES, nodes, 1);
                ++nodes;
                if (bounds) {
                    reserve_for(s.REACH, reaches, 1);
                    ++reaches;
                }
                const std::size_t beam_points = made.beam(j).size();
                if (beam_points != 0) s.LIVE_IMAGES += 1;
                if (points + beam_points > UINT32_MAX) throw std::bad_alloc();
                reserve_for(children.POINTS, points, beam_points);
                points += beam_points;
                reserve_for(children.START, starts, 1);
                ++starts;
            }
        } catch (const std::bad_alloc&) {
            copy_children(made, nodes, reaches, points, starts);
            throw;
        }
        copy_children(made, nodes, reaches, points, starts);
    }

    // Copies the run's records into the stores up to the given sizes (whose room is made).
    void copy_children(const CHILDREN& made, std::size_t nodes, std::size_t reaches,
                       std::size_t points, std::size_t starts) {
        const auto first = [](const auto& from, std::size_t count) {
            return from.begin() + std::ptrdiff_t(count);
        };
        s.NODES.insert(s.NODES.end(), made.NODES.begin(),
                       first(made.NODES, nodes - s.NODES.size()));
        s.REACH.insert(s.REACH.end(), made.REACH.begin(),
                       first(made.REACH, reaches - s.REACH.size()));
        const std::uint32_t base = std::uint32_t(children.POINTS.size());
        children.POINTS.insert(children.POINTS.end(), made.POINTS.begin(),
                               first(made.POINTS, points - children.POINTS.size()));
        for (std::size_t j = 0; children.START.size() < starts; ++j) {
            children.START.push_back(base + made.BEAM_ENDS[j]);
        }
    }

    // The level just made becomes the one to expand; the new level starts after it.
    void next_level() {
        std::swap(parents, children);
        children.restart(static_cast<std::int32_t>(s.NODES.size()));
    }
};

// The walls in which a child of parent may have a beam, ascending, into m.candidates,
// and the parent's cuts into m.cuts. A panel wholly outside one cut of the parent's beam
// gives a child without a beam, which is dropped; the others are every wall when the
// dead images are kept or the parent has no cuts.
void find_candidates(const BUILDER& b, MAKER& m, const IMAGE_RECORD& parent,
                     std::span<const BEAM_POINT> parent_beam) {
    const bool cut = BEAM_CUTS(parent, parent_beam, m.cuts);
    if (cut && !b.s.KEEP_DEAD_IMAGES) {
        b.index.reached(m.cuts, m.candidates);
        return;
    }
    m.candidates.resize(b.walls.size());
    for (std::size_t k = 0; k < b.walls.size(); ++k) m.candidates[k] = int(k) + 1;
}

// Whether some wall other than the parent's own passes the geometric tests.
bool any_wall_passes(const BUILDER& b, const IMAGE_RECORD& parent) {
    for (int iw = 1; iw <= int(b.walls.size()); ++iw) {
        if (iw == parent.WALL_NUMBER) continue;
        int skip = 0;
        DO_WE_NEED_THE_IMAGE(b.walls[std::size_t(iw - 1)], parent, skip);
        if (skip == 0) return true;
    }
    return false;
}

// The children of node `index` at level `level`, in wall order, appended to out. From
// level 3 on a child must pass the field test. A child whose beam is empty is dropped
// (unless dead images are kept). With track_more, out.MORE is set when some candidate
// passes the geometric tests (among every wall, also those the parent's beam cannot
// reach). Reads the tree, which does not change while children are made.
void make_children(const BUILDER& b, MAKER& m, std::int32_t index, int level, bool field_test,
                   bool track_more, CHILDREN& out) {
    const State& s = b.s;
    const REAL eiso = SOURCE_BASE_CLASS::state().EISO;
    const REAL ecutoff = BASIC_PROBLEM_DATA::state().ECUTOFF;
    const IMAGE_RECORD& parent = s.NODES[std::size_t(index)].IMAGE;
    const std::span<const BEAM_POINT> parent_beam = b.parents.of(index);
    if (b.bounds) b.start_chain(m, index);
    find_candidates(b, m, parent, parent_beam);
    IMAGE_RECORD child;
    for (const int iw : m.candidates) {
        if (iw == parent.WALL_NUMBER) continue;
        const WALL_GEOMETRY& wall = b.walls[std::size_t(iw - 1)];
        int skip = 0;
        DO_WE_NEED_THE_IMAGE(wall, parent, skip);
        if (skip != 0) continue;
        if (track_more) out.MORE = true;
        int err = 0;
        FIND_IMAGE_POSITION(parent.LOCATION, wall, child.LOCATION, err);
        if (err != 0) continue;
        if (field_test) {
            // Half the distance between the two images: the distance from the parent
            // image to the new mirroring face.
            const REAL d = 0.5f * VECTOR_OPERATIONS::MAG(parent.LOCATION - child.LOCATION);
            if (!(eiso / d > ecutoff)) continue;
        }
        child.WALL_NUMBER = iw;
        FIND_POSITION_AND_ORIENTATION(wall, parent.LOCATION, child);
        int empty = 0;
        FIND_THE_WINDOW(wall, parent, child, empty);
        if (empty != 0) continue;
        REAL reach = 0;
        if (b.bounds && !m.chain.KEEPS(child, reach)) continue;
        FIND_THE_BEAM(m.cuts, child, m.beam);
        if (m.beam.empty() && !s.KEEP_DEAD_IMAGES) continue;
        out.NODES.push_back(IMAGE_NODE{child, index, level});
        out.REACH.push_back(reach);
        out.POINTS.insert(out.POINTS.end(), m.beam.begin(), m.beam.end());
        if (out.POINTS.size() > UINT32_MAX) throw std::bad_alloc();
        out.BEAM_ENDS.push_back(std::uint32_t(out.POINTS.size()));
    }
    if (track_more && !out.MORE && any_wall_passes(b, parent)) out.MORE = true;
}

// While it lives, what the thread writes to the console is held in text (the lines of a
// stop met while children are made, written out when the children before it are joined).
struct HELD_CONSOLE {
    std::istringstream no_input;
    std::ostringstream text;
    CONSOLE::Console console{no_input, text};
    CONSOLE::Console* before = CONSOLE::thread_console();
    HELD_CONSOLE() { CONSOLE::set_thread_console(&console); }
    ~HELD_CONSOLE() { CONSOLE::set_thread_console(before); }
    HELD_CONSOLE(const HELD_CONSOLE&) = delete;
    HELD_CONSOLE& operator=(const HELD_CONSOLE&) = delete;
};

// Builds level `level` from the nodes of level - 1, which are the newest nodes of the
// store: they are taken newest first, and each one's children in wall order. more, when
// given, is set to 1 when a candidate passes the geometric tests.
//
// Runs of parents are shared among the threads, each making its runs' children into
// buffers of its own; the runs are joined to the tree in parent order, child by child as
// one thread would create them, so the nodes, their sequence numbers and the memory
// budget's accounting (where a build that passes it ends) are those of one thread. A
// stop met in a run comes, with its console lines, after the children made before it.
void expand_level(BUILDER& b, int level, bool field_test, int* more) {
    State& s = b.s;
    b.next_level();
    const std::int32_t newest = static_cast<std::int32_t>(s.NODES.size()) - 1;
    const std::size_t count = std::size_t(newest + 1 - b.parents.FIRST_NODE);
    auto make = [&](int thread, std::size_t slot, std::size_t first, std::size_t last) {
        CHILDREN& out = b.runs[slot];
        out.clear();
        const HELD_CONSOLE held;
        try {
            for (std::size_t k = first; k < last; ++k) {
                if (INTERRUPTS::REQUESTED()) break;  // the run stops: the tree is not used
                make_children(b, b.makers[std::size_t(thread)], newest - std::int32_t(k), level,
                              field_test, more != nullptr, out);
            }
        } catch (...) {
            out.FAILURE = std::current_exception();
        }
        out.CONSOLE_LINES = held.text.str();
    };
    auto join = [&](std::size_t slot, std::size_t, std::size_t) {
        const CHILDREN& made = b.runs[slot];
        b.join_children(made);
        if (more && made.MORE) *more = 1;
        if (made.FAILURE) {
            std::istringstream lines(made.CONSOLE_LINES);
            for (std::string line; std::getline(lines, line);) console_line(line);
            std::rethrow_exception(made.FAILURE);
        }
    };
    PARALLEL::IN_ORDER(b.threads, count, PARENTS_PER_RUN, b.runs.size(), make, join);
}

void build(BUILDER& b) {
    State& s = b.s;
    const Vec3 source = SOURCE_BASE_CLASS::state().SOURCE_LOCATION;

    // Level 0: the source itself. Its orientation, face and window mean nothing; they
    // are left blank and zero.
    s.NODE_SEQUENCE_NUMBER = 1;
    IMAGE_RECORD image;
    image.LOCATION = source;
    image.WALL_NUMBER = 0;
    b.create_a_node(image, -1, 0, {}, b.bounds ? REAL(b.bounds->SOURCE_REACH) : 0.0f);

    // Level 1: one image per panel, seeing through the whole panel. A candidate refused
    // by the mirror step keeps the sequence number it took.
    b.children.restart(1);
    MAKER& m = b.makers[0];
    if (b.bounds) b.start_chain(m, 0);
    for (int iw = 1; iw <= static_cast<int>(b.walls.size()); ++iw) {
        const WALL_GEOMETRY& wall = b.walls[std::size_t(iw - 1)];
        int skip = 0;
        DO_WE_NEED_FIRST_IMAGE(wall, source, skip);
        if (skip != 0) continue;
        next_sequence_number(s);
        int err = 0;
        FIND_IMAGE_POSITION(source, wall, image.LOCATION, err);
        if (err != 0) continue;
        image.WALL_NUMBER = iw;
        FIND_POSITION_AND_ORIENTATION(wall, source, image);
        SET_WHOLE_WALL_WINDOW(wall, image);
        REAL reach = 0;
        if (b.bounds && !m.chain.KEEPS(image, reach)) continue;
        WINDOW_BEAM(image, m.beam);
        b.create_a_node(image, 0, 1, m.beam, reach);
    }
    s.FIRST_DEEP_SEQUENCE = s.NODE_SEQUENCE_NUMBER + 1;

    expand_level(b, 2, false, nullptr);
    console_line(FREE("Make images at level: ", 3));
    expand_level(b, 3, true, nullptr);
    int level = 3;
    int more = 1;
    while (more == 1 && !INTERRUPTS::REQUESTED()) {
        more = 0;
        level += 1;
        console_line(FREE("Make images at level: ", level));
        expand_level(b, level, true, &more);
        PROGRESS::TREE_LEVEL(level, std::int64_t(s.NODES.size()));
    }
    INTERRUPTS::SAFE_POINT();  // a tree cut short is not reported
}

// The allocator keeps the blocks the tree frees for its next ones: a block above its
// thresholds would be given back to the kernel when freed and faulted in again page by
// page when the next store grows (each tree store is freed as it grows, and every tree of
// a transmitter grid frees the last one's). Set once, at the first tree.
void keep_freed_memory() {
#ifdef M_MMAP_THRESHOLD
    static const bool done = [] {
        mallopt(M_MMAP_THRESHOLD, 32 << 20);  // the largest that glibc accepts
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
        return true;
    }();
    (void)done;
#endif
}

// Half of the machine's physical memory.
std::size_t default_memory_budget() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || page_size <= 0) return std::size_t(4) << 30;
    return std::size_t(pages) / 2 * std::size_t(page_size);
}

}  // namespace

bool KEEP_DEAD_IMAGES_FROM_ENVIRONMENT() {
    const char* text = std::getenv("WAVIX_DEAD_IMAGES");
    return text != nullptr && std::string_view(text) == "keep";
}

namespace {

State fresh_state() {
    State fresh;
    fresh.KEEP_DEAD_IMAGES = KEEP_DEAD_IMAGES_FROM_ENVIRONMENT();
    return fresh;
}

}  // namespace

State& state() {
    static State s = fresh_state();
    return s;
}

void reset() {
    state() = fresh_state();
}

void DO_WE_NEED_FIRST_IMAGE(const WALL_GEOMETRY& wall, const Vec3& point, int& skip) {
    skip = 0;
    const int axis = WALL::NORMAL_AXIS(wall);
    if (axis < 0) return;
    const REAL c = point[axis];
    if (wall.BACK <= c && c <= wall.FRONT) skip = 1;
}

void DO_WE_NEED_THE_IMAGE(const WALL_GEOMETRY& wall, const IMAGE_RECORD& parent, int& skip) {
    skip = 0;
    // Rays leaving the parent's window travel to the side of its face away from the
    // parent image; the panel must reach into that side.
    const int a = IMAGE_ORIENTATION_AXIS(parent.ORIENTATION);
    if (a >= 0) {
        const REAL face = parent.POSITION;
        const REAL p = parent.LOCATION[a];
        const bool parallel = wall.NORMAL[a] == 1.0f;
        if (p < face) {
            if (parallel ? wall.BACK < face : wall.POINT2[a] < face) skip = 1;
        } else {
            if (parallel ? wall.FRONT > face : wall.POINT1[a] > face) skip = 1;
        }
    }
    if (skip == 0) DO_WE_NEED_FIRST_IMAGE(wall, parent.LOCATION, skip);
}

void FIND_IMAGE_POSITION(const Vec3& point, const WALL_GEOMETRY& wall, Vec3& image_location,
                         int& err) {
    err = 0;
    int axis = -1;
    for (int k = 0; k < 3; ++k) {
        if (wall.NORMAL[k] != 0.0f) {
            axis = k;
            break;
        }
    }
    if (axis < 0) CONSOLE::FATAL({" Fatal error in FIND_IMAGE_POSITION"});
    const REAL tolerance = BASIC_PROBLEM_DATA::state().TOLERANCE;
    const REAL c = point[axis];
    REAL mirrored = 0;
    if (c > wall.FRONT + tolerance) {
        mirrored = 2.0f * wall.FRONT - c;
    } else if (c < wall.BACK - tolerance) {
        mirrored = 2.0f * wall.BACK - c;
    } else {
        err = 1;
        return;
    }
    image_location = point;
    image_location[axis] = mirrored;
}

void FIND_POSITION_AND_ORIENTATION(const WALL_GEOMETRY& wall, const Vec3& point,
                                   IMAGE_RECORD& image) {
    const int axis = WALL::NORMAL_AXIS(wall);
    if (axis < 0) return;
    image.ORIENTATION = "XYZ"[axis];
    image.POSITION = wall.FRONT < point[axis] ? wall.FRONT : wall.BACK;
}

void SET_WHOLE_WALL_WINDOW(const WALL_GEOMETRY& wall, IMAGE_RECORD& image) {
    const int axis = IMAGE_ORIENTATION_AXIS(image.ORIENTATION);
    if (axis < 0) return;
    const int u = axis == 0 ? 1 : 0;
    const int v = axis == 2 ? 1 : 2;
    image.WINDOW_U = {wall.POINT1[u], wall.POINT2[u]};
    image.WINDOW_V = {wall.POINT1[v], wall.POINT2[v]};
}

void MAKE_IMAGE_TREE() {
    State& s = state();
    console_line(FREE("Make the image tree..."));
    RELEASE_IMAGE_TREE();
    s.NODE_SEQUENCE_NUMBER = 0;

    // The panels do not change while the tree is built: fetch each one once.
    const int num_walls = THE_FLOOR_PLAN::state().NUM_WALLS;
    std::vector<WALL_GEOMETRY> walls(std::size_t(num_walls > 0 ? num_walls : 0));
    for (int iw = 1; iw <= num_walls; ++iw)
        THE_FLOOR_PLAN::GET_GEOM(iw, walls[std::size_t(iw - 1)]);

    if (s.MEMORY_BUDGET == 0) s.MEMORY_BUDGET = default_memory_budget();
    keep_freed_memory();
    s.LIVE_IMAGES = 0;
    s.PEAK_BYTES = 0;
    s.BUDGET_PASSED = false;
    const std::optional<FIELD_BOUND::WALL_BOUNDS> bounds =
        s.PRUNE_BELOW_CUTOFF ? FIELD_BOUND::MAKE_WALL_BOUNDS(s.PRUNE_MARGIN_DB) : std::nullopt;
    try {
        const PANEL_INDEX index = PANEL_INDEX::build(walls);
        const int threads = PARALLEL::THREADS();
        BUILDER builder{s, walls, index, bounds ? &*bounds : nullptr, threads, {}, {}, {}, {}};
        builder.makers.resize(std::size_t(threads));
        builder.runs.resize(RUNS_PER_THREAD * std::size_t(threads));
        build(builder);
    } catch (const std::bad_alloc&) {
        if (s.END_AT_BUDGET) {
            s.BUDGET_PASSED = true;
            s.NLEVELS = s.NODES.empty() ? 0 : s.NODES.back().LEVEL;
            return;
        }
        const std::size_t made = s.NODES.size();
        RELEASE_IMAGE_TREE();
        CONSOLE::FATAL({FREE("Fatal error: out of memory while building the image tree."),
                        FREE("Number of images made so far: ", static_cast<std::int64_t>(made))});
    }

    // The newest node names the depth and the count of the tree.
    s.NODE_NAME = Name16();
    RETRIEVE_ITERATOR(s.NODE_NAME, s.THE_IMAGE, s.PARENT_NODE);
    s.NODE_SEQUENCE_NUMBER = NODE_SEQUENCE(static_cast<std::int32_t>(s.NODES.size()) - 1);
    s.NLEVELS = s.NODES.back().LEVEL;
    console_line(tree_size_line(s.NLEVELS, s.NODE_SEQUENCE_NUMBER));
    console_line(FREE());
}

void READ_PRUNE_BELOW_CUTOFF(const DeckLine& line) {
    State& s = state();
    s.PRUNE_BELOW_CUTOFF = true;
    // Blank columns (or the words of a comment) do not read as a number: the default stays.
    REAL margin = s.PRUNE_MARGIN_DB;
    if (RECORDS::READ_LIST(line.view(), 19, 80, margin)) s.PRUNE_MARGIN_DB = margin;
}

void READ_WEAK_PATHS_GRID(const DeckLine& line) {
    REAL spacing = 0;
    if (RECORDS::READ_LIST(line.view(), 17, 80, spacing) && spacing > 0 && std::isfinite(spacing)) {
        state().WEAK_PATHS_SPACING_CM = spacing;
        return;
    }
    std::cerr << "warning: WEAK_PATHS_GRID needs a spacing above 0 cm from column 17; "
                 "the line is ignored\n";
}

double PRUNING_LEVEL() {
    const State& s = state();
    const double margin_db = s.PRUNE_BELOW_CUTOFF ? double(s.PRUNE_MARGIN_DB) : 0.0;
    return double(BASIC_PROBLEM_DATA::state().ECUTOFF) * std::pow(10.0, -margin_db / 20);
}

const std::vector<IMAGE_NODE>& IMAGES() {
    return state().NODES;
}

std::size_t NODE_BYTES() {
    const State& s = state();
    return bytes_of(s.NODES) + bytes_of(s.SHALLOW_SEQUENCE) + bytes_of(s.REACH);
}

int NODE_SEQUENCE(std::int32_t index) {
    const State& s = state();
    const std::size_t shallow = s.SHALLOW_SEQUENCE.size();
    if (std::size_t(index) < shallow) return s.SHALLOW_SEQUENCE[std::size_t(index)];
    return s.FIRST_DEEP_SEQUENCE + int(std::size_t(index) - shallow);
}

Name16 NODE_NAME_OF(std::int32_t index) {
    return IMAGE_NODE_NAME(state().NODES[std::size_t(index)].LEVEL, NODE_SEQUENCE(index));
}

Name16 PARENT_NAME_OF(std::int32_t index) {
    const std::int32_t parent = state().NODES[std::size_t(index)].PARENT;
    return parent < 0 ? FOREST_ROOT_NAME : NODE_NAME_OF(parent);
}

void RETRIEVE_ITERATOR(Name16& name, IMAGE_RECORD& image, Name16& parent_name) {
    State& s = state();
    // A blank name starts a new walk at the newest node.
    if (name.is_blank()) s.WALK_CURSOR = static_cast<std::int32_t>(s.NODES.size()) - 1;
    if (s.WALK_CURSOR < 0 || std::size_t(s.WALK_CURSOR) >= s.NODES.size()) {
        name = Name16("none");
        return;
    }
    const std::int32_t index = s.WALK_CURSOR--;
    name = NODE_NAME_OF(index);
    image = s.NODES[std::size_t(index)].IMAGE;
    parent_name = PARENT_NAME_OF(index);
}

void GET_NLEVELS(int& n) {
    n = state().NLEVELS;
}

void GET_NSOURCES(int& n) {
    n = state().NODE_SEQUENCE_NUMBER;
}

void WRITE_IMAGES_TO_FILE() {
    State& s = state();
    console_line(FREE("Writing the images to file \"image.dat\"..."));
    {
        const RECORDS::Destination to("image.dat");
        OUTPUT_FILES::OUTPUT_FILE out("image.dat");
        const std::string indent(16, ' ');
        std::string records;
        s.NODE_NAME = Name16();
        while (true) {
            RETRIEVE_ITERATOR(s.NODE_NAME, s.THE_IMAGE, s.PARENT_NODE);
            if (s.NODE_NAME == Name16("none")) break;
            const IMAGE_RECORD& r = s.THE_IMAGE;
            using RECORDS::FMT_A, RECORDS::FMT_E, RECORDS::FMT_I_WIDENED;
            records.clear();
            records += FMT_A(s.NODE_NAME.view(), 16) + " with parent " +
                       FMT_A(s.PARENT_NODE.view(), 16) + '\n';
            records += indent + " in wall number: " + FMT_I_WIDENED(r.WALL_NUMBER, 3) + '\n';
            records += indent + " located at:" + FMT_E(r.LOCATION.x, 15, 7) +
                       FMT_E(r.LOCATION.y, 15, 7) + FMT_E(r.LOCATION.z, 15, 7) + '\n';
            records += indent +
                       " Wall orientation: " + FMT_A(std::string_view(&r.ORIENTATION, 1), 2) +
                       " at postion " + FMT_E(r.POSITION, 15, 7) + '\n';
            records += indent + " Window U coords " + FMT_E(r.WINDOW_U[0], 15, 7) +
                       FMT_E(r.WINDOW_U[1], 15, 7) + '\n';
            records += indent + " Window V coords " + FMT_E(r.WINDOW_V[0], 15, 7) +
                       FMT_E(r.WINDOW_V[1], 15, 7) + '\n';
            out << records;
        }
        out.close();
    }
    console_line(FREE("Finished writing \"image.dat\"..."));
}

void REPORT_HOW_MANY_IMAGES() {
    const State& s = state();
    console_line(FREE());
    console_line(tree_size_line(s.NLEVELS, s.NODE_SEQUENCE_NUMBER));
    console_line(FREE());
}

void RELEASE_IMAGE_TREE() {
    State& s = state();
    std::vector<IMAGE_NODE>().swap(s.NODES);
    std::vector<std::int32_t>().swap(s.SHALLOW_SEQUENCE);
    std::vector<REAL>().swap(s.REACH);
    s.WALK_CURSOR = -1;
}

}  // namespace THE_IMAGE_TREE
