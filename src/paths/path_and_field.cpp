#include "paths/path_and_field.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "core/basic_problem_data.h"
#include "io/console.h"
#include "io/interrupts.h"
#include "io/parallel.h"
#include "io/progress.h"
#include "io/records.h"
#include "paths/work_sharing.h"
#include "scene/floor_plan.h"
#include "sources/sources.h"

namespace PATH_AND_FIELD_CALCULATION {

using RECORDS::FMT;
using RECORDS::FREE;

namespace {

Vec3 divided(const Vec3& v, REAL length) {
    return {v.x / length, v.y / length, v.z / length};
}

[[noreturn]] [[gnu::noinline]] void image_on_target(const Vec3& target, const Vec3& p0) {
    CONSOLE::FATAL({FMT("(' Fatal error in sub. FIND_REFLECTION_POINT')"),
                    FMT("(' LENGTH is zero! '/' TARGET = ',3E15.7/' image  = ',3E15.7)",
                        {target.x, target.y, target.z, p0.x, p0.y, p0.z})});
}

}  // namespace

namespace {

// Where the reflection point of an image lies.
enum class POINT { IN_REACH, OUT_OF_REACH, IMAGE_ON_TARGET };

// FIND_REFLECTION_POINT on a face normal to axis A: whether the point lies between the
// image and the target. Inlined: it is the innermost work of every walk up the tree.
template <int A>
[[gnu::always_inline]] inline POINT reflection_point_on(const IMAGE_RECORD& image,
                                                        const Vec3& target, Vec3& rpoint) {
    const Vec3 p0 = image.LOCATION;
    Vec3 d = target - p0;
    const REAL length = VECTOR_OPERATIONS::MAG(d);
    if (length == 0.0f) return POINT::IMAGE_ON_TARGET;
    d = divided(d, length);
    if (d.at<A>() == 0.0f) return POINT::OUT_OF_REACH;
    const REAL t = (image.POSITION - p0.at<A>()) / d.at<A>();
    rpoint = p0 + t * d;
    return !(t > length) && !(t < 0.0f) ? POINT::IN_REACH : POINT::OUT_OF_REACH;
}

// The reflection point of the image, and whether it lies between image and target (and,
// when asked, in the image's window). The axis is settled once per image, so the
// coordinates are read directly.
template <bool IN_WINDOW>
POINT reflection_point(const IMAGE_RECORD& image, const Vec3& target, Vec3& rpoint) {
    auto on = [&]<int A>() {
        const POINT p = reflection_point_on<A>(image, target, rpoint);
        if (!IN_WINDOW || p != POINT::IN_REACH) return p;
        return WINDOW_HOLDS_ON<A>(image, rpoint) ? p : POINT::OUT_OF_REACH;
    };
    switch (IMAGE_ORIENTATION_AXIS(image.ORIENTATION)) {
        case 0: return on.template operator()<0>();
        case 1: return on.template operator()<1>();
        case 2: return on.template operator()<2>();
        default:
            // No face to reflect in; an image standing on its target still stops the run.
            return VECTOR_OPERATIONS::MAG(target - image.LOCATION) == 0.0f ? POINT::IMAGE_ON_TARGET
                                                                           : POINT::OUT_OF_REACH;
    }
}

// Asks the processor to bring node k of the tree into cache ahead of its use: the tree is
// far larger than the caches, and a walk would otherwise wait on each node it reads.
inline void prefetch_node(const std::vector<THE_IMAGE_TREE::IMAGE_NODE>& nodes, int k) {
    const char* at = reinterpret_cast<const char*>(nodes.data() + k);
    __builtin_prefetch(at);
    __builtin_prefetch(at + sizeof(THE_IMAGE_TREE::IMAGE_NODE) - 1);
}

// How many images ahead of the ones being culled their planes are asked for.
constexpr std::size_t IMAGES_AHEAD = 16;

// A walk from a receiver up the image tree: the node it has reached, the point the ray
// leaves toward it (the receiver, then each reflection point) and the path so far.
struct WALK {
    int node;
    Vec3 target;
    RAY_PATH& path;
};

enum class STEP { ON, ARRIVED, NO_PATH, IMAGE_ON_TARGET, TOO_MANY_NODES };

// One reflection of the walk: the image of its node reflects the ray toward the target.
// Stops of the run are left to the caller.
STEP walk_step(const std::vector<THE_IMAGE_TREE::IMAGE_NODE>& nodes, WALK& walk) {
    // The source (level 0) ends the walk.
    const THE_IMAGE_TREE::IMAGE_NODE& tree_node = nodes[std::size_t(walk.node)];
    if (tree_node.PARENT < 0) return STEP::ARRIVED;
    // The parent is read by the next step; its load overlaps this step's arithmetic.
    prefetch_node(nodes, tree_node.PARENT);
    RAY_PATH& path = walk.path;
    const int n = ++path.NUM_PATH_NODES;
    if (n > MAX_PATH_NODES) return STEP::TOO_MANY_NODES;
    PATH_NODE& node = path.THE_PATH[std::size_t(n - 1)];
    node.WALL_NUMBER = tree_node.IMAGE.WALL_NUMBER;
    Vec3 rpoint;
    const POINT point = reflection_point<true>(tree_node.IMAGE, walk.target, rpoint);
    if (point == POINT::IMAGE_ON_TARGET) return STEP::IMAGE_ON_TARGET;
    if (point == POINT::OUT_OF_REACH) return STEP::NO_PATH;
    node.POINT = rpoint;
    // Two reflections at one point (a ray into the line where two panels meet) make no
    // path.
    if (n > 1 && SHORTER_THAN_A_MICRON(rpoint - path.THE_PATH[std::size_t(n - 2)].POINT)) {
        return STEP::NO_PATH;
    }
    walk.target = rpoint;
    walk.node = tree_node.PARENT;
    return STEP::ON;
}

}  // namespace

void FIND_REFLECTION_POINT(const IMAGE_RECORD& image, const Vec3& target, Vec3& rpoint, int& fail) {
    const POINT point = reflection_point<false>(image, target, rpoint);
    if (point == POINT::IMAGE_ON_TARGET) image_on_target(target, image.LOCATION);
    fail = point == POINT::IN_REACH ? 0 : 1;
}

void BUILD_PATH(const std::vector<THE_IMAGE_TREE::IMAGE_NODE>& nodes, int index, const Vec3& r,
                RAY_PATH& path, int& fail) {
    path.NUM_PATH_NODES = 0;
    WALK walk{index, r, path};
    STEP step = STEP::ON;
    while (step == STEP::ON) step = walk_step(nodes, walk);
    if (step == STEP::IMAGE_ON_TARGET) {
        image_on_target(walk.target, nodes[std::size_t(walk.node)].IMAGE.LOCATION);
    }
    if (step == STEP::TOO_MANY_NODES) {
        CONSOLE::FATAL({FREE("Fatal error: too many nodes in the path.")});
    }
    fail = step == STEP::ARRIVED ? 0 : 1;
}

REAL FIELD_MAGNITUDE(const CVec3& e) {
    const double sum = std::norm(std::complex<double>(e.x)) + std::norm(std::complex<double>(e.y)) +
                       std::norm(std::complex<double>(e.z));
    return REAL(std::sqrt(sum));
}

namespace {

// Adds the fields of the batch's paths to field in their order, tells the sink of the
// reported ones and empties the batch. nodes/first_node: the paths' nodes, for the sink.
void finish_batch(PATH_BATCH& batch, const std::vector<PATH_NODE>& nodes,
                  const std::vector<int>& first_node, const Vec3& r, CVec3& field,
                  RAY_PATH& scratch, const PATH_REPORT& report) {
    batch.evaluate();
    for (int j = 0; j < batch.size(); ++j) {
        const CVec3& epath = batch.field(j);
        if (report.weak && batch.weak(j)) {
            WEAK_PART& weak = *report.weak;
            weak.FIELD = weak.FIELD + epath;
            weak.POWER[0] += std::norm(std::complex<double>(epath.x));
            weak.POWER[1] += std::norm(std::complex<double>(epath.y));
            weak.POWER[2] += std::norm(std::complex<double>(epath.z));
        } else {
            field = field + epath;
        }
        if (!report.sink) continue;
        const REAL magnitude = FIELD_MAGNITUDE(epath);
        if (!(magnitude > REPORTED_FIELD)) continue;
        const int first = first_node[std::size_t(j)];
        const int count = first_node[std::size_t(j) + 1] - first;
        std::copy_n(nodes.begin() + first, count, scratch.THE_PATH.begin());
        scratch.NUM_PATH_NODES = count;
        report.sink->path_found(scratch, r, batch.pathlen(j), magnitude, *report.held);
    }
    batch.clear();
}

}  // namespace

void FIND_THE_FIELD(const LOOP_TABLES& tables, const std::vector<int>& images, const Vec3& r,
                    CVec3& field, FIELD_SCRATCH& scratch, const PATH_REPORT& report) {
    field = CVec3{};
    const std::vector<THE_IMAGE_TREE::IMAGE_NODE>& nodes = THE_IMAGE_TREE::IMAGES();
    PATH_BATCH& batch = scratch.batch;
    // With a sink, each path's nodes are kept until its field is known.
    std::vector<PATH_NODE>& kept_nodes = scratch.nodes;
    std::vector<int>& first_node = scratch.first_node;
    batch.clear();
    kept_nodes.clear();
    first_node.assign(1, 0);
    bool finishing = false;  // a batch that fails while it is finished is not finished again
    auto finish = [&] {
        if (finishing) return;
        finishing = true;
        finish_batch(batch, kept_nodes, first_node, r, field, scratch.reported, report);
        kept_nodes.clear();
        first_node.assign(1, 0);
        finishing = false;
    };
    // A valid path's field is recorded in the batch, its nodes kept for the sink.
    auto add_path = [&](const RAY_PATH& path) {
        if (report.valid_paths) ++*report.valid_paths;
        if (!FIND_PATH_FIELD(tables.PANELS, path, r, scratch.crossed, batch, report.split)) {
            return;
        }
        if (report.sink) {
            kept_nodes.insert(kept_nodes.end(), path.THE_PATH.begin(),
                              path.THE_PATH.begin() + path.NUM_PATH_NODES);
            first_node.push_back(int(kept_nodes.size()));
        }
        if (batch.full()) finish();
    };
    try {
        LANE_WALKS& walks = scratch.walks;
        walks.start(nodes, tables.TREE, images, r);
        while (const RAY_PATH* path = walks.next()) add_path(*path);
    } catch (...) {
        // The paths found before a fatal stop are summed and reported, as they are
        // without one.
        finish();
        throw;
    }
    finish();
}

namespace {

// What a thread reuses to find the fields of four receivers at once.
struct FOUR_FIELD_SCRATCH {
    FOUR_RECEIVER_WALKS walks;
    std::array<PATH_BATCH, 4> batches;  // each receiver's own
};

// The fields of four receivers over the same images, as FIND_THE_FIELD finds each one's
// without a sink: each receiver's paths in the order of the images, in batches of its
// own, summed in the same order. valid_paths counts their valid paths. false, the fields
// unfinished, when the walk of one of them would stop the run.
bool FIND_FOUR_FIELDS(const LOOP_TABLES& tables, const std::vector<int>& images,
                      std::span<const Vec3, 4> r, std::span<CVec3, 4> fields,
                      FOUR_FIELD_SCRATCH& four, FIELD_SCRATCH& scratch, std::int64_t& valid_paths,
                      const PATH_SPLIT* split) {
    // Without a sink, finish_batch only sums the fields.
    auto finish = [&](std::size_t l) {
        finish_batch(four.batches[l], scratch.nodes, scratch.first_node, r[l], fields[l],
                     scratch.reported, PATH_REPORT{});
    };
    for (std::size_t l = 0; l < 4; ++l) {
        fields[l] = CVec3{};
        four.batches[l].clear();
    }
    FOUR_RECEIVER_WALKS& walks = four.walks;
    walks.start(tables.TREE, images, r);
    while (walks.more()) {
        const int made = walks.walk_next();
        if (made == FOUR_RECEIVER_WALKS::STOP) return false;
        for (unsigned left = unsigned(made); left != 0; left &= left - 1) {
            const auto l = std::size_t(std::countr_zero(left));
            ++valid_paths;
            FIND_PATH_FIELD(tables.PANELS, walks.path(int(l)), r[l], scratch.crossed,
                            four.batches[l], split);
            if (four.batches[l].full()) finish(l);
        }
    }
    for (std::size_t l = 0; l < 4; ++l) finish(l);
    return true;
}

}  // namespace

namespace {

// Planes the beam table may take: the run's memory budget (the image tree's) less what the
// tree's nodes and the loop's other tables of the images hold.
std::int64_t planes_within_budget(const LOOP_TABLES& tables) {
    const std::size_t budget = THE_IMAGE_TREE::state().MEMORY_BUDGET;
    if (budget == 0) return std::numeric_limits<std::int64_t>::max();
    const std::size_t images = tables.IMAGES_NEWEST_FIRST.size();
    const std::size_t held = THE_IMAGE_TREE::NODE_BYTES() + tables.TREE.bytes() +
                             images * sizeof(int) + (images + 1) * sizeof(std::int64_t);
    return budget > held ? std::int64_t((budget - held) / sizeof(BEAM_PLANE)) : 0;
}

}  // namespace

LOOP_TABLES LOOP_TABLES::build(CULLING culling, const RECEIVER_POINTS& receivers,
                               int block_receivers, int threads) {
    LOOP_TABLES tables;
    tables.PANELS = PANEL_TABLE::build();
    tables.TREE = WALK_TREE::build(THE_IMAGE_TREE::IMAGES(), threads);
    tables.CULLING_MODE = culling;
    tables.TILING = MAKE_RECEIVER_TILING(receivers, block_receivers);
    const int num_images = int(THE_IMAGE_TREE::IMAGES().size());
    for (int k = num_images - 1; k >= 0; --k) tables.IMAGES_NEWEST_FIRST.push_back(k);
    if (culling != CULLING::OFF && !tables.TILING.TILES.empty()) {
        const std::span<const Vec3> list = receivers.LOCATIONS;
        Vec3 lo = list[0], hi = lo;
        for (const Vec3& r : list) {
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], r[a]);
                hi[a] = std::max(hi[a], r[a]);
            }
        }
        tables.BEAMS = BEAM_TABLE::build(THE_IMAGE_TREE::IMAGES(), lo, hi,
                                         planes_within_budget(tables), threads);
    }
    return tables;
}

CULLING CULLING_FROM_ENVIRONMENT() {
    const char* text = std::getenv("WAVIX_CULLING");
    const std::string mode = text ? text : "";
    if (mode == "off") return CULLING::OFF;
    if (mode == "check") return CULLING::CHECK;
    return CULLING::ON;
}

int RECEIVER_THREADS() {
    return PARALLEL::THREADS();
}

namespace {

LOOP_STATISTICS last_statistics;

// What one receiver leaves to be written once the receivers before it are written.
struct RECEIVER_OUTPUT {
    std::string held;         // for the sink
    std::string fatal_lines;  // console lines of a fatal stop met at this receiver
    std::exception_ptr failure;
};

// Images, newest first, that may reach a group or tile of receivers, and (in check mode)
// the others.
struct GROUP_IMAGES {
    std::vector<int> kept, culled;
};

// While it lives, what the thread writes to the console goes nowhere: for work whose
// messages are not wanted, or come again when the work is done another way.
struct SILENCED_CONSOLE {
    std::ostringstream text;
    CONSOLE::Console console{std::cin, text};
    SILENCED_CONSOLE() { CONSOLE::set_thread_console(&console); }
    ~SILENCED_CONSOLE() { CONSOLE::set_thread_console(nullptr); }
    SILENCED_CONSOLE(const SILENCED_CONSOLE&) = delete;
    SILENCED_CONSOLE& operator=(const SILENCED_CONSOLE&) = delete;
};

// What each thread keeps from group to group.
struct WORKER_SCRATCH {
    FIELD_SCRATCH field;
    FOUR_FIELD_SCRATCH four;
    std::vector<GROUP_IMAGES> tile_images;  // of the tiles of a group
    LOOP_STATISTICS counts;
    // The console of the receivers it evaluates, whose lines are held back.
    std::ostringstream held_text;
    CONSOLE::Console held{std::cin, held_text};
};

// Images culled for the groups by one thread at a time, and runs of them held before
// they are joined (per thread).
constexpr std::size_t IMAGES_PER_RUN = 2048;
constexpr std::size_t RUNS_PER_THREAD = 16;

struct ReceiverLoop {
    const RECEIVER_POINTS& receivers;
    std::span<CVec3> fields;
    PATH_SINK* sink;
    const LOOP_TABLES& tables;
    const int threads;  // at most
    const RECEIVER_TILING& tiling;  // of these receivers
    // The split of the paths (WEAK_PATHS_GRID), and each receiver's weak part when the
    // weak paths are kept (empty otherwise).
    const PATH_SPLIT* split;
    std::span<WEAK_PART> weak;
    std::vector<RECEIVER_OUTPUT> outputs;
    std::atomic<int> first_failure{0};  // 1-based index of the first failed receiver, or 0
    // Groups culled together, and the images that may reach each one's box (in check
    // mode also the others).
    static constexpr int GROUPS_AT_ONCE = 64;
    static_assert(GROUPS_AT_ONCE <= BOX_SET::MAX && GROUP_SIDE * GROUP_SIDE <= BOX_SET::MAX);
    std::vector<GROUP_IMAGES> group_images;
    // Each run of images culled for the groups, by group, until it is joined.
    std::vector<std::vector<GROUP_IMAGES>> runs_culled;
    // Each thread's scratch, made on the heap by the thread at its first group: the paths
    // it holds take some hundred kilobytes, more than a thread's stack may have to spare.
    std::vector<std::unique_ptr<WORKER_SCRATCH>> scratches;
    std::vector<int> group_order;  // the groups of a batch in the order they are handed out
    std::vector<std::int64_t> group_cost;
    // Read once for the loop: whether beams cull, whether culled images are traced in
    // check mode, and, when the tree is pruned below the cutoff, each image's reach (the
    // path length beyond which its every path is weaker than the cutoff,
    // images/field_bound.h); empty otherwise.
    const bool culling = tables.CULLING_MODE != CULLING::OFF && !tables.BEAMS.FIRST.empty();
    const bool check = tables.CULLING_MODE == CULLING::CHECK;
    const std::vector<REAL>& reach = THE_IMAGE_TREE::state().REACH;
    const std::vector<THE_IMAGE_TREE::IMAGE_NODE>& nodes = THE_IMAGE_TREE::IMAGES();

    // Evaluates receiver i (0-based) into its output slot over the given images; messages
    // of a fatal stop are held back in the slot.
    void evaluate(int i, const std::vector<int>& images, RECEIVER_OUTPUT& out,
                  WORKER_SCRATCH& scratch, CONSOLE::Console& held, std::ostringstream& held_text) {
        out.held.clear();
        out.fatal_lines.clear();
        out.failure = nullptr;
        const Vec3& r = receivers.LOCATIONS[i];
        PATH_REPORT report{sink, &out.held, &scratch.counts.VALID_PATHS, split, nullptr};
        if (!weak.empty()) {
            report.weak = &weak[std::size_t(i)];
            *report.weak = WEAK_PART{};
        }
        CONSOLE::set_thread_console(&held);
        try {
            if (sink) sink->receiver_start(r, out.held);
            FIND_THE_FIELD(tables, images, r, fields[i], scratch.field, report);
            if (sink) sink->receiver_end(out.held);
        } catch (...) {
            out.failure = std::current_exception();
        }
        CONSOLE::set_thread_console(nullptr);
        out.fatal_lines = held_text.str();
        held_text.str("");
        if (out.failure) {
            int expected = first_failure.load();
            while ((expected == 0 || i + 1 < expected) &&
                   !first_failure.compare_exchange_weak(expected, i + 1)) {
            }
        }
    }

    // Evaluates the four receivers i[0..3] at once over the given images, when nothing
    // but their fields is wanted; false, nothing kept, when one of them would stop the
    // run: they are then evaluated one by one, so that the stop comes as it always does.
    bool evaluate_four(const int* i, const std::vector<int>& images, WORKER_SCRATCH& scratch) {
        std::array<Vec3, 4> r;
        for (std::size_t l = 0; l < 4; ++l) r[l] = receivers.LOCATIONS[std::size_t(i[l])];
        std::array<CVec3, 4> found;
        std::int64_t valid_paths = 0;
        bool done = false;
        {
            // Whatever fails here fails again, with its messages, when the receivers are
            // evaluated one by one.
            const SILENCED_CONSOLE silenced;
            try {
                done = FIND_FOUR_FIELDS(tables, images, r, found, scratch.four, scratch.field,
                                        valid_paths, split);
            } catch (...) {
                done = false;
            }
        }
        if (!done) return false;
        for (std::size_t l = 0; l < 4; ++l) {
            fields[std::size_t(i[l])] = found[l];
            PROGRESS::RECEIVER_DONE(int(receivers.LOCATIONS.size()));
        }
        scratch.counts.VALID_PATHS += valid_paths;
        return true;
    }

    // Check mode: traces every culled image for receiver i and counts the paths found
    // (and stops met), which culling must never have skipped.
    void check_culled(int i, const std::vector<int>& culled, WORKER_SCRATCH& scratch) {
        const SILENCED_CONSOLE silenced;
        for (const int k : culled) {
            ++scratch.counts.CHECKED;
            int fail = 1;
            try {
                BUILD_PATH(nodes, k, receivers.LOCATIONS[i], scratch.field.path, fail);
            } catch (...) {
                fail = 0;
            }
            if (fail == 0) ++scratch.counts.CULLED_PATHS;
        }
    }

    // Files image k among the images of each box of the set (images[b] for box b): kept
    // when its beam may reach the box, culled (listed in check mode) when it cannot, and
    // left out when the box lies beyond its reach (never the direct ray): such an image
    // is neither traced nor checked there.
    void sort_image(int k, const BOX_SET& boxes, std::span<GROUP_IMAGES> images) const {
        const std::uint64_t every = boxes.COUNT >= 64 ? ~std::uint64_t(0)
                                                      : (std::uint64_t(1) << boxes.COUNT) - 1;
        const std::uint64_t reached = culling ? tables.BEAMS.reaching(k, boxes) : every;
        if (reach.empty() || k == 0) {
            for (std::uint64_t left = reached; left != 0; left &= left - 1) {
                images[std::size_t(std::countr_zero(left))].kept.push_back(k);
            }
            if (check) {
                for (std::uint64_t left = every & ~reached; left != 0; left &= left - 1) {
                    images[std::size_t(std::countr_zero(left))].culled.push_back(k);
                }
            }
            return;
        }
        const Vec3& apex = nodes[std::size_t(k)].IMAGE.LOCATION;
        for (int b = 0; b < boxes.COUNT; ++b) {
            if (BEYOND_REACH(apex, reach[std::size_t(k)], boxes.center(b), boxes.half(b))) {
                continue;
            }
            if ((reached >> b) & 1) {
                images[std::size_t(b)].kept.push_back(k);
            } else if (check) {
                images[std::size_t(b)].culled.push_back(k);
            }
        }
    }

    // The images that may reach the boxes of groups [first, first + count), for each
    // group newest first. Image by image, so that each image's planes are read once for
    // all the groups; runs of images are culled on the threads, each into lists of its
    // own, and joined in image order.
    void cull_groups(int first, int count) {
        group_images.resize(std::size_t(count));
        for (GROUP_IMAGES& g : group_images) {
            g.kept.clear();
            g.culled.clear();
        }
        if (!culling && reach.empty()) {
            for (GROUP_IMAGES& g : group_images) g.kept = tables.IMAGES_NEWEST_FIRST;
            return;
        }
        const std::vector<TILE_GROUP>& groups = tiling.GROUPS;
        BOX_SET boxes;
        for (int g = 0; g < count; ++g) {
            const TILE_GROUP& group = groups[std::size_t(first + g)];
            boxes.add(group.CENTER, group.HALF);
        }
        const std::vector<int>& images = tables.IMAGES_NEWEST_FIRST;
        runs_culled.resize(RUNS_PER_THREAD * std::size_t(threads));
        auto cull = [&](int, std::size_t slot, std::size_t from, std::size_t to) {
            std::vector<GROUP_IMAGES>& run = runs_culled[slot];
            run.resize(std::size_t(count));
            for (GROUP_IMAGES& g : run) {
                g.kept.clear();
                g.culled.clear();
            }
            for (std::size_t j = from; j < to; ++j) sort_image(images[j], boxes, run);
        };
        auto join = [&](std::size_t slot, std::size_t, std::size_t) {
            const std::vector<GROUP_IMAGES>& run = runs_culled[slot];
            for (std::size_t g = 0; g < std::size_t(count); ++g) {
                GROUP_IMAGES& to = group_images[g];
                to.kept.insert(to.kept.end(), run[g].kept.begin(), run[g].kept.end());
                to.culled.insert(to.culled.end(), run[g].culled.begin(), run[g].culled.end());
            }
        };
        PARALLEL::IN_ORDER(threads, images.size(), IMAGES_PER_RUN, runs_culled.size(), cull,
                           join);
    }

    // The images that may reach each tile of the group: among those of the group, those
    // that may reach the tile's box; image by image, as for the groups.
    void cull_tiles(const TILE_GROUP& group, const GROUP_IMAGES& images,
                    WORKER_SCRATCH& scratch) const {
        const int count = group.NUM_TILES;
        scratch.tile_images.resize(std::size_t(count));
        for (GROUP_IMAGES& tile : scratch.tile_images) {
            tile.kept.clear();
            if (check) tile.culled = images.culled;
        }
        const RECEIVER_TILE* tiles = &tiling.TILES[std::size_t(group.FIRST_TILE)];
        BOX_SET boxes;
        for (int t = 0; t < count; ++t) boxes.add(tiles[t].CENTER, tiles[t].HALF);
        const std::vector<int>& kept = images.kept;
        for (std::size_t j = 0; j < kept.size(); ++j) {
            if (culling && j + IMAGES_AHEAD < kept.size()) {
                tables.BEAMS.prefetch(kept[j + IMAGES_AHEAD]);
            }
            sort_image(kept[j], boxes, scratch.tile_images);
        }
        for (int t = 0; t < count; ++t) {
            const std::int64_t receivers_in_tile = std::int64_t(tiles[t].RECEIVERS.size());
            scratch.counts.CANDIDATES +=
                receivers_in_tile * std::int64_t(tables.IMAGES_NEWEST_FIRST.size());
            scratch.counts.EVALUATED +=
                receivers_in_tile * std::int64_t(scratch.tile_images[std::size_t(t)].kept.size());
        }
    }

    // Whether receiver i comes after the first failed receiver.
    bool after_failure(int i) const {
        const int failed = first_failure.load();
        return failed != 0 && i + 1 > failed;
    }

    // Evaluates the groups of one block, GROUPS_AT_ONCE at a time.
    void evaluate_block(const RECEIVER_BLOCK& block) {
        const std::vector<TILE_GROUP>& groups = tiling.GROUPS;
        const std::vector<RECEIVER_TILE>& tiles = tiling.TILES;
        for (int first = 0; first < block.NUM_GROUPS; first += GROUPS_AT_ONCE) {
            const int first_group = block.FIRST_GROUP + first;
            if (after_failure(tiles[std::size_t(groups[std::size_t(first_group)].FIRST_TILE)]
                                  .RECEIVERS.front())) {
                return;
            }
            const int count = std::min(GROUPS_AT_ONCE, block.NUM_GROUPS - first);
            cull_groups(first_group, count);
            evaluate_groups(block, first_group, count);
        }
    }

    // Evaluates groups [first, first + count) of the block on the threads. The groups are
    // handed out costliest first (most receiver-image pairs left by the group culling), so
    // that the last ones to end, while the other threads wait, are short.
    void evaluate_groups(const RECEIVER_BLOCK& block, int first, int count) {
        scratches.resize(std::size_t(threads));
        group_order.resize(std::size_t(count));
        group_cost.resize(std::size_t(count));
        for (int g = 0; g < count; ++g) {
            const TILE_GROUP& group = tiling.GROUPS[std::size_t(first + g)];
            std::int64_t in_group = 0;
            for (int t = 0; t < group.NUM_TILES; ++t) {
                in_group +=
                    std::int64_t(tiling.TILES[std::size_t(group.FIRST_TILE + t)].RECEIVERS.size());
            }
            group_cost[std::size_t(g)] =
                in_group * std::int64_t(group_images[std::size_t(g)].kept.size());
            group_order[std::size_t(g)] = g;
        }
        std::stable_sort(group_order.begin(), group_order.end(), [&](int a, int b) {
            return group_cost[std::size_t(a)] > group_cost[std::size_t(b)];
        });
        PARALLEL::FOR_EACH(threads, std::size_t(count), [&](int thread, std::size_t k) {
            std::unique_ptr<WORKER_SCRATCH>& own = scratches[std::size_t(thread)];
            if (!own) own = std::make_unique<WORKER_SCRATCH>();
            const std::size_t g = std::size_t(group_order[k]);
            evaluate_group(block, first + int(g), group_images[g], *own);
        });
        for (const std::unique_ptr<WORKER_SCRATCH>& scratch : scratches) {
            if (!scratch) continue;
            last_statistics.add(scratch->counts);
            scratch->counts = LOOP_STATISTICS{};
        }
    }

    // Evaluates the receivers of group g of the block, among the given images.
    void evaluate_group(const RECEIVER_BLOCK& block, int g, const GROUP_IMAGES& group_images,
                        WORKER_SCRATCH& scratch) {
        const TILE_GROUP& group = tiling.GROUPS[std::size_t(g)];
        const RECEIVER_TILE* tiles = &tiling.TILES[std::size_t(group.FIRST_TILE)];
        if (after_failure(tiles[0].RECEIVERS.front())) return;
        cull_tiles(group, group_images, scratch);
        for (int t = 0; t < group.NUM_TILES; ++t) {
            const GROUP_IMAGES& images = scratch.tile_images[std::size_t(t)];
            const std::vector<int>& in_tile = tiles[t].RECEIVERS;
            std::size_t j = 0;
            // The receivers of a tile walk the same images: four at a time when only
            // their fields are wanted; the rest, and any four that meet a stop of the
            // run, one by one.
            for (; !sink && !check && weak.empty() && j + 4 <= in_tile.size(); j += 4) {
                if (after_failure(in_tile[j]) || INTERRUPTS::REQUESTED()) break;
                if (!evaluate_four(&in_tile[j], images.kept, scratch)) break;
            }
            for (; j < in_tile.size(); ++j) {
                const int i = in_tile[j];
                if (after_failure(i)) break;
                if (INTERRUPTS::REQUESTED()) break;  // the run stops: fields not used
                RECEIVER_OUTPUT& out = outputs[std::size_t(i - block.FIRST)];
                evaluate(i, images.kept, out, scratch, scratch.held, scratch.held_text);
                PROGRESS::RECEIVER_DONE(int(receivers.LOCATIONS.size()));
                if (out.failure) break;
                if (check) check_culled(i, images.culled, scratch);
            }
        }
    }
};

}  // namespace

void LOOP_STATISTICS::add(const LOOP_STATISTICS& other) {
    CANDIDATES += other.CANDIDATES;
    EVALUATED += other.EVALUATED;
    VALID_PATHS += other.VALID_PATHS;
    CHECKED += other.CHECKED;
    CULLED_PATHS += other.CULLED_PATHS;
}

const LOOP_STATISTICS& LAST_LOOP_STATISTICS() {
    return last_statistics;
}

namespace {

// How a receiver's evaluation failed, so that the failure can travel between processes.
enum class FAILURE : std::uint8_t { NONE, STOP, MEMORY, OTHER };

FAILURE failure_kind(const std::exception_ptr& failure) {
    if (!failure) return FAILURE::NONE;
    try {
        std::rethrow_exception(failure);
    } catch (const CONSOLE::FatalStop&) {
        return FAILURE::STOP;
    } catch (const std::bad_alloc&) {
        return FAILURE::MEMORY;
    } catch (...) {
        return FAILURE::OTHER;
    }
}

std::exception_ptr failure_of_kind(FAILURE kind) {
    switch (kind) {
        case FAILURE::NONE: return nullptr;
        case FAILURE::STOP: return std::make_exception_ptr(CONSOLE::FatalStop{});
        case FAILURE::MEMORY: return std::make_exception_ptr(std::bad_alloc{});
        case FAILURE::OTHER: break;
    }
    return std::make_exception_ptr(std::runtime_error("receiver evaluation failed"));
}

}  // namespace

namespace {

WEAK_GRID_USED last_weak_grid;

// Evaluates the receivers of the tiling into fields (and weak, when given) on the threads
// and processes of the run; flag 1 writes one progress line per receiver.
void run_loop(int flag, const RECEIVER_POINTS& receivers, std::span<CVec3> fields, PATH_SINK* sink,
              const LOOP_TABLES& tables, const RECEIVER_TILING& tiling, int threads,
              bool writes_at_once, const PATH_SPLIT* split, std::span<WEAK_PART> weak) {
    CONSOLE::Console& console = CONSOLE::console();
    const int n = int(receivers.LOCATIONS.size());
    ReceiverLoop loop{receivers, fields, sink, tables, threads, tiling, split, weak,
                      {},        {0},    {},   {},     {},      {},     {}};
    if (sink) sink->loop_start();
    const std::vector<RECEIVER_BLOCK>& blocks = tiling.BLOCKS;

    // Item b is block b - 1: its receivers' fields, held-back path text and any fatal stop.
    WORK_SHARING::ITEM_WORK work;
    work.compute = [&](int b) {
        const RECEIVER_BLOCK& block = blocks[std::size_t(b - 1)];
        loop.outputs.assign(block.COUNT, RECEIVER_OUTPUT{});
        loop.first_failure = 0;
        loop.evaluate_block(block);
        return loop.first_failure.load() != 0;
    };
    work.pack = [&](int b) {
        const RECEIVER_BLOCK& block = blocks[std::size_t(b - 1)];
        WORK_SHARING::PACKED packed;
        for (int k = 0; k < block.COUNT; ++k) {
            const RECEIVER_OUTPUT& out = loop.outputs[std::size_t(k)];
            packed.put(fields[std::size_t(block.FIRST + k)]);
            if (!weak.empty()) packed.put(weak[std::size_t(block.FIRST + k)]);
            packed.put(failure_kind(out.failure));
            packed.put_text(out.held);
            packed.put_text(out.fatal_lines);
        }
        return packed.bytes();
    };
    work.unpack = [&](int b, const std::string& bytes) {
        const RECEIVER_BLOCK& block = blocks[std::size_t(b - 1)];
        WORK_SHARING::PACKED packed(bytes);
        loop.outputs.assign(block.COUNT, RECEIVER_OUTPUT{});
        for (int k = 0; k < block.COUNT; ++k) {
            RECEIVER_OUTPUT& out = loop.outputs[std::size_t(k)];
            fields[std::size_t(block.FIRST + k)] = packed.get<CVec3>();
            if (!weak.empty()) weak[std::size_t(block.FIRST + k)] = packed.get<WEAK_PART>();
            out.failure = failure_of_kind(packed.get<FAILURE>());
            out.held = packed.get_text();
            out.fatal_lines = packed.get_text();
        }
    };
    work.commit = [&](int b) {
        const RECEIVER_BLOCK& block = blocks[std::size_t(b - 1)];
        for (int k = 0; k < block.COUNT; ++k) {
            const int i = block.FIRST + k;
            if (flag == 1) console.line(FREE("Receiver # ", i + 1, " of ", n));
            const RECEIVER_OUTPUT& out = loop.outputs[std::size_t(k)];
            if (sink) sink->receiver_done(out.held);
            if (out.failure) {
                // Line by line, so that the console knows the message the run stops with.
                std::istringstream lines(out.fatal_lines);
                for (std::string line; std::getline(lines, line);) console.line(line);
                std::rethrow_exception(out.failure);
            }
        }
    };
    if (writes_at_once) {
        WORK_SHARING::RUN_LOCALLY(int(blocks.size()), work);
    } else {
        WORK_SHARING::RUN_ITEMS(int(blocks.size()), work);
    }
    if (sink) sink->loop_end();
}

// The coarse grid of WEAK_PATHS_GRID over the rectangle of a grid of receivers.
struct COARSE_GRID {
    int NUMU = 0, NUMV = 0;
    std::vector<Vec3> LOCATIONS;  // column by column, as the receivers' grid
};

// Points on one side: as many as a spacing of at most `spacing` needs from the first
// receiver to the last (both included); one for a side of one receiver.
int coarse_count(int fine, double fine_step, double spacing) {
    if (fine <= 1) return 1;
    const double extent = double(fine - 1) * fine_step;
    const double steps = std::ceil(extent / spacing * (1.0 - 1e-9));
    return int(std::clamp(steps, 1.0, double(fine - 1))) + 1;
}

// Coarse point j of count, in receiver steps along a side of `fine` receivers.
double fine_index(int j, int count, int fine) {
    return count <= 1 ? 0.0 : double(j) * double(fine - 1) / double(count - 1);
}

COARSE_GRID make_coarse_grid(const RECEIVER_POINTS& fine, double spacing_m) {
    const std::span<const Vec3> at = fine.LOCATIONS;
    const int nu = fine.NUMU, nv = fine.NUMV;
    const Vec3 origin = at[0];
    const Vec3 du = nu > 1 ? at[std::size_t(nv)] - origin : Vec3{};
    const Vec3 dv = nv > 1 ? at[1] - origin : Vec3{};
    COARSE_GRID grid;
    grid.NUMU = coarse_count(nu, double(VECTOR_OPERATIONS::MAG(du)), spacing_m);
    grid.NUMV = coarse_count(nv, double(VECTOR_OPERATIONS::MAG(dv)), spacing_m);
    for (int j = 0; j < grid.NUMU; ++j) {
        const double fu = fine_index(j, grid.NUMU, nu);
        for (int k = 0; k < grid.NUMV; ++k) {
            const double fv = fine_index(k, grid.NUMV, nv);
            // A coarse point on a receiver takes the receiver's own location.
            if (fu == std::floor(fu) && fv == std::floor(fv)) {
                grid.LOCATIONS.push_back(at[std::size_t(fu) * std::size_t(nv) + std::size_t(fv)]);
                continue;
            }
            Vec3 p;
            for (int a = 0; a < 3; ++a) {
                p[a] = REAL(double(origin[a]) + fu * double(du[a]) + fv * double(dv[a]));
            }
            grid.LOCATIONS.push_back(p);
        }
    }
    return grid;
}

// The weak power of the coarse grid, interpolated bilinearly to receiver (c, k) of a grid
// of nu x nv receivers.
std::array<double, 3> interpolated_power(const COARSE_GRID& grid, std::span<const WEAK_PART> weak,
                                         int c, int k, int nu, int nv) {
    auto cell = [](int i, int fine, int count, int& j0, double& t) {
        const double x = fine <= 1 ? 0.0 : double(i) * double(count - 1) / double(fine - 1);
        j0 = std::min(int(std::floor(x)), std::max(0, count - 2));
        t = count <= 1 ? 0.0 : x - double(j0);
    };
    int j0 = 0, k0 = 0;
    double tu = 0, tv = 0;
    cell(c, nu, grid.NUMU, j0, tu);
    cell(k, nv, grid.NUMV, k0, tv);
    const int j1 = std::min(j0 + 1, grid.NUMU - 1), k1 = std::min(k0 + 1, grid.NUMV - 1);
    auto power = [&](int j, int kk, std::size_t a) {
        return weak[std::size_t(j) * std::size_t(grid.NUMV) + std::size_t(kk)].POWER[a];
    };
    std::array<double, 3> p{};
    for (std::size_t a = 0; a < 3; ++a) {
        p[a] = (1 - tu) * ((1 - tv) * power(j0, k0, a) + tv * power(j0, k1, a)) +
               tu * ((1 - tv) * power(j1, k0, a) + tv * power(j1, k1, a));
    }
    return p;
}

// The strong field with the weak power added: |E|^2 = |E_strong|^2 + P, the components
// scaled alike; with no strong field, each component the root of its own weak power.
CVec3 with_weak_power(const CVec3& strong, const std::array<double, 3>& p) {
    const std::complex<double> e[3] = {strong.x, strong.y, strong.z};
    const double strong2 = std::norm(e[0]) + std::norm(e[1]) + std::norm(e[2]);
    const double weak2 = p[0] + p[1] + p[2];
    if (strong2 > 0) {
        const double scale = std::sqrt((strong2 + weak2) / strong2);
        return {COMPLEX(e[0] * scale), COMPLEX(e[1] * scale), COMPLEX(e[2] * scale)};
    }
    return {COMPLEX(REAL(std::sqrt(p[0]))), COMPLEX(REAL(std::sqrt(p[1]))),
            COMPLEX(REAL(std::sqrt(p[2])))};
}

// The split WEAK_PATHS_GRID asks for (strong paths only, the weak ones dropped), or
// nothing when the run does not split its paths; a line that cannot apply is warned of.
std::optional<PATH_SPLIT> requested_split(const RECEIVER_POINTS& receivers) {
    if (!(THE_IMAGE_TREE::state().WEAK_PATHS_SPACING_CM > 0)) return std::nullopt;
    if (receivers.NUMU <= 0 || receivers.NUMV <= 0 ||
        std::size_t(receivers.NUMU) * std::size_t(receivers.NUMV) != receivers.LOCATIONS.size()) {
        std::cerr << "warning: WEAK_PATHS_GRID is ignored: the receivers are not a grid "
                     "(RCVRGRID)\n";
        return std::nullopt;
    }
    const double level = THE_IMAGE_TREE::PRUNING_LEVEL();
    if (!(level > 0)) {
        std::cerr << "warning: WEAK_PATHS_GRID is ignored: the run has no cutoff field to split "
                     "the paths at\n";
        return std::nullopt;
    }
    std::optional<PATH_SPLIT> split = PATH_SPLIT::MAKE(level, true);
    if (!split) {
        std::cerr << "warning: WEAK_PATHS_GRID is ignored: a wall's material has sigma < 0 or "
                     "mu_r <= 0, so no field bound holds\n";
    }
    return split;
}

}  // namespace

const WEAK_GRID_USED& LAST_WEAK_GRID() {
    return last_weak_grid;
}

void FIND_RECEIVER_FIELDS(int flag, const RECEIVER_POINTS& receivers, std::span<CVec3> fields,
                          PATH_SINK* sink) {
    CONSOLE::Console& console = CONSOLE::console();
    console.line(FREE("Calculating the field at the receivers..."));
    const int n = int(receivers.LOCATIONS.size());
    // With a sink, small blocks keep the held-back text small; without, one block.
    // Processes that share the receivers take a few blocks each.
    int block_receivers = sink ? 1024 : std::numeric_limits<int>::max();
    const int processes = WORK_SHARING::PROCESSES();
    if (processes > 1) {
        block_receivers = std::min(block_receivers, std::max(1, n / (4 * processes)));
    }
    // A sink that writes as it is called (the drawing of a single receiver) keeps every
    // receiver on this thread and in this process.
    const bool writes_at_once = sink && !sink->concurrent();
    const int threads = writes_at_once ? 1 : std::max(1, RECEIVER_THREADS());
    const LOOP_TABLES tables =
        LOOP_TABLES::build(CULLING_FROM_ENVIRONMENT(), receivers, block_receivers, threads);
    last_statistics = LOOP_STATISTICS{};
    last_weak_grid = WEAK_GRID_USED{};
    const std::optional<PATH_SPLIT> split = requested_split(receivers);
    if (split) {
        // The coarse grid first, in full and silently (its receivers are no result of
        // their own), then the strong paths of every receiver.
        const COARSE_GRID coarse = make_coarse_grid(
            receivers, double(THE_IMAGE_TREE::state().WEAK_PATHS_SPACING_CM) / 100);
        const RECEIVER_POINTS coarse_points{coarse.LOCATIONS, coarse.NUMU, coarse.NUMV};
        const int coarse_block = processes > 1
                                     ? std::max(1, int(coarse.LOCATIONS.size()) / (4 * processes))
                                     : std::numeric_limits<int>::max();
        const RECEIVER_TILING coarse_tiling = MAKE_RECEIVER_TILING(coarse_points, coarse_block);
        std::vector<CVec3> coarse_strong(coarse.LOCATIONS.size());
        std::vector<WEAK_PART> weak(coarse.LOCATIONS.size());
        PATH_SPLIT keep_weak = *split;
        keep_weak.DROP_WEAK = false;
        run_loop(0, coarse_points, coarse_strong, nullptr, tables, coarse_tiling, threads, false,
                 &keep_weak, weak);
        run_loop(flag, receivers, fields, sink, tables, tables.TILING, threads, writes_at_once,
                 &*split, {});
        for (int c = 0; c < receivers.NUMU; ++c) {
            for (int k = 0; k < receivers.NUMV; ++k) {
                CVec3& e = fields[std::size_t(c) * std::size_t(receivers.NUMV) + std::size_t(k)];
                e = with_weak_power(
                    e, interpolated_power(coarse, weak, c, k, receivers.NUMU, receivers.NUMV));
            }
        }
        last_weak_grid = {coarse.NUMU, coarse.NUMV, split->LEVEL};
    } else {
        run_loop(flag, receivers, fields, sink, tables, tables.TILING, threads, writes_at_once,
                 nullptr, {});
    }
    if (tables.CULLING_MODE == CULLING::CHECK) {
        std::cerr << "culling check: " << last_statistics.CHECKED
                  << " culled candidates traced, " << last_statistics.CULLED_PATHS
                  << " paths among them\n";
    }
}

}  // namespace PATH_AND_FIELD_CALCULATION
