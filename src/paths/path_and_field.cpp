#include "paths/path_and_field.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "driver/basic_problem_data.h"
#include "images/windows.h"
#include "io/output_files.h"
#include "io/console.h"
#include "io/progress.h"
#include "io/records.h"
#include "reports/graphics.h"
#include "results/receivers.h"
#include "results/result_files.h"
#include "scene/floor_plan.h"
#include "sources/sources.h"

namespace PATH_AND_FIELD_CALCULATION {

using RECORDS::FMT;
using RECORDS::FREE;

namespace {

Vec3 divided(const Vec3& v, REAL length) {
    return {v.x / length, v.y / length, v.z / length};
}

// Direction and length of the segment a-b; fail = 1 when it has no length.
void UNIT_DIRECTION(const Vec3& a, const Vec3& b, Vec3& u, REAL& len, int& fail) {
    u = b - a;
    len = VECTOR_OPERATIONS::MAG(u);
    if (len != 0.0f) {
        u = divided(u, len);
        fail = 0;
    } else {
        fail = 1;
    }
}

// Spherical spreading and phase of the whole unfolded path: e^{-j*BETA0*L}/L.
void apply_spreading(CVec3& e, REAL pathlen) {
    const COMPLEX phase = std::exp(COMPLEX(0.0f, -BASIC_PROBLEM_DATA::state().BETA0 * pathlen));
    e.x = e.x * phase / pathlen;
    e.y = e.y * phase / pathlen;
    e.z = e.z * phase / pathlen;
}

}  // namespace

void FIND_REFLECTION_POINT(const IMAGE_RECORD& image, const Vec3& target, Vec3& rpoint, int& fail) {
    const Vec3 p0 = image.LOCATION;
    Vec3 d = target - p0;
    const REAL length = VECTOR_OPERATIONS::MAG(d);
    if (length == 0.0f) {
        CONSOLE::FATAL({FMT("(' Fatal error in sub. FIND_REFLECTION_POINT')"),
                        FMT("(' LENGTH is zero! '/' TARGET = ',3E15.7/' image  = ',3E15.7)",
                            {target.x, target.y, target.z, p0.x, p0.y, p0.z})});
    }
    d = divided(d, length);
    const int a = IMAGE_ORIENTATION_AXIS(image.ORIENTATION);
    if (a < 0 || d[a] == 0.0f) {
        fail = 1;
        return;
    }
    const REAL t = (image.POSITION - p0[a]) / d[a];
    rpoint = p0 + t * d;
    fail = t > length ? 1 : 0;
    if (t < 0.0f) fail = 1;
}

void BUILD_PATH(const std::vector<THE_IMAGE_TREE::IMAGE_NODE>& nodes, int index, const Vec3& r,
                RAY_PATH& path, int& fail) {
    path.NUM_PATH_NODES = 0;
    fail = 0;
    Vec3 target = r;
    // Walk up from the image to the source; the source (level 0) ends the walk.
    for (int k = index; nodes[k].PARENT >= 0; k = nodes[k].PARENT) {
        const IMAGE_RECORD& image = nodes[k].IMAGE;
        const int n = ++path.NUM_PATH_NODES;
        if (n > MAX_PATH_NODES) {
            CONSOLE::FATAL({FREE("Fatal error: too many nodes in the path.")});
        }
        PATH_NODE& node = path.THE_PATH[n - 1];
        node.WALL_NUMBER = image.WALL_NUMBER;
        Vec3 rpoint;
        FIND_REFLECTION_POINT(image, target, rpoint, fail);
        if (fail == 1) return;
        CHECK_THE_WINDOW(image, rpoint, fail);
        if (fail == 1) return;
        node.POINT = rpoint;
        // Two reflections at one point (a ray into the line where two panels meet) make
        // no path.
        if (n > 1 && VECTOR_OPERATIONS::MAG(rpoint - path.THE_PATH[n - 2].POINT) < 1e-6f) {
            fail = 1;
            return;
        }
        target = rpoint;
    }
}

void REFLECTION_UPDATE(int iwall, const Vec3& dir, CVec3& efield) {
    const THE_FLOOR_PLAN::State& plan = THE_FLOOR_PLAN::state();
    const THE_FLOOR_PLAN::WALL_ENTRY& entry = plan.WALLS[iwall - 1];
    if (entry.KIND == 'S') {
        THE_SOLID_WALLS::SOLID_REFLECTION_COEFF(plan.SOLID_WALLS[entry.INDEX - 1], dir, efield);
    } else {
        THE_LAYERED_WALLS::LAYERED_REFLECTION_COEFF(plan.LAYERED_WALLS[entry.INDEX - 1], dir,
                                                    efield);
    }
}

void TRANSMISSION_UPDATE(int iwall, const Vec3& dir, CVec3& efield) {
    const THE_FLOOR_PLAN::State& plan = THE_FLOOR_PLAN::state();
    const THE_FLOOR_PLAN::WALL_ENTRY& entry = plan.WALLS[iwall - 1];
    if (entry.KIND == 'S') {
        THE_SOLID_WALLS::SOLID_TRANSMISSION_COEFF(plan.SOLID_WALLS[entry.INDEX - 1], dir, efield);
    } else {
        THE_LAYERED_WALLS::LAYERED_TRANSMISSION_COEFF(plan.LAYERED_WALLS[entry.INDEX - 1], dir,
                                                      efield);
    }
}

void FIND_TRANSMISSIONS_AND_UPDATE(const Vec3& p_from, const Vec3& p_to, const Vec3& dir,
                                   CVec3& efield) {
    const int num_walls = THE_FLOOR_PLAN::state().NUM_WALLS;
    for (int iw = 1; iw <= num_walls; ++iw) {
        const WALL_GEOMETRY& g = THE_FLOOR_PLAN::GEOM(iw);
        // The panel's axis: x or y when that normal component is 1, otherwise z.
        int a = WALL::NORMAL_AXIS(g);
        if (a < 0) a = 2;
        const REAL da = dir[a];
        // A segment parallel to the panel never crosses it.
        if (da == 0.0f) continue;
        // The panel's mid-plane must lie between the ends of the segment, ends included.
        if (da > 0.0f) {
            if (!(p_from[a] <= g.POINT1[a] && g.POINT2[a] <= p_to[a])) continue;
        } else {
            if (!(g.POINT1[a] <= p_from[a] && g.POINT2[a] >= p_to[a])) continue;
        }
        const REAL t = (g.POINT1[a] - p_from[a]) / da;
        bool inside = true;
        for (int b = 0; b < 3 && inside; ++b) {
            if (b == a) continue;
            const REAL crossing = p_from[b] + t * dir[b];
            inside = g.POINT1[b] <= crossing && crossing <= g.POINT2[b];
        }
        if (inside) TRANSMISSION_UPDATE(iw, dir, efield);
    }
}

void FIND_PATH_FIELD(const RAY_PATH& path, const Vec3& r, REAL& pathlen, CVec3& epath) {
    const Vec3 s = SOURCE_BASE_CLASS::state().SOURCE_LOCATION;
    const int n = path.NUM_PATH_NODES;
    epath = CVec3{};
    Vec3 u;
    int fail = 0;
    if (n == 0) {
        ALL_SOURCES_CLASS::FIND_SOURCE_FIELD(r, epath);
        UNIT_DIRECTION(s, r, u, pathlen, fail);
        if (fail == 1) {
            epath = CVec3{};
            return;
        }
        FIND_TRANSMISSIONS_AND_UPDATE(s, r, u, epath);
        return;
    }

    // Leave the source toward the first reflection point (the one nearest the source).
    pathlen = 0.0f;
    Vec3 p_from = s;
    Vec3 p_to = path.THE_PATH[n - 1].POINT;
    ALL_SOURCES_CLASS::FIND_NORMED_SOURCE_FIELD(p_to, epath, pathlen);
    REAL segment = 0.0f;
    UNIT_DIRECTION(p_from, p_to, u, segment, fail);
    if (fail == 1) {
        epath = CVec3{};
        return;
    }
    FIND_TRANSMISSIONS_AND_UPDATE(p_from, p_to, u, epath);
    REFLECTION_UPDATE(path.THE_PATH[n - 1].WALL_NUMBER, u, epath);
    p_from = p_to;

    // Each later reflection, toward the receiver.
    for (int k = n - 1; k >= 1; --k) {
        p_to = path.THE_PATH[k - 1].POINT;
        UNIT_DIRECTION(p_from, p_to, u, segment, fail);
        if (fail == 1) {
            epath = CVec3{};
            return;
        }
        pathlen = pathlen + segment;
        FIND_TRANSMISSIONS_AND_UPDATE(p_from, p_to, u, epath);
        REFLECTION_UPDATE(path.THE_PATH[k - 1].WALL_NUMBER, u, epath);
        p_from = p_to;
    }

    // The last segment reaches the receiver.
    UNIT_DIRECTION(p_from, r, u, segment, fail);
    if (fail == 1) {
        epath = CVec3{};
        return;
    }
    FIND_TRANSMISSIONS_AND_UPDATE(p_from, r, u, epath);
    pathlen = pathlen + segment;
    apply_spreading(epath, pathlen);
}

REAL FIELD_MAGNITUDE(const CVec3& e) {
    const double sum = std::norm(std::complex<double>(e.x)) + std::norm(std::complex<double>(e.y)) +
                       std::norm(std::complex<double>(e.z));
    return REAL(std::sqrt(sum));
}

namespace {

// Paths weaker than this are added to the field but not reported.
constexpr REAL REPORTED_FIELD = 1e-12f;

void DRAW_THE_OBSERVER(const Vec3& r) {
    const REAL zshift = THE_GRAPHICS::state().ZSHIFT;
    THE_GRAPHICS::DRAW_CROSS(r.x, r.y);
    THE_GRAPHICS::DRAW_CROSS(r.x, zshift + r.z);
}

void ADD_PATH_TO_GRAPHICS(const RAY_PATH& path, const Vec3& r) {
    const Vec3 s = SOURCE_BASE_CLASS::state().SOURCE_LOCATION;
    const REAL zshift = THE_GRAPHICS::state().ZSHIFT;
    const int n = path.NUM_PATH_NODES;
    THE_GRAPHICS::START_LINE(s.x, s.y);
    for (int k = n; k >= 1; --k) {
        THE_GRAPHICS::JOIN_WITH_SOLID_LINE(path.THE_PATH[k - 1].POINT.x,
                                           path.THE_PATH[k - 1].POINT.y);
    }
    THE_GRAPHICS::JOIN_WITH_SOLID_LINE(r.x, r.y);
    THE_GRAPHICS::START_LINE(s.x, zshift + s.z);
    for (int k = n; k >= 1; --k) {
        THE_GRAPHICS::JOIN_WITH_SOLID_LINE(path.THE_PATH[k - 1].POINT.x,
                                           zshift + path.THE_PATH[k - 1].POINT.z);
    }
    THE_GRAPHICS::JOIN_WITH_SOLID_LINE(r.x, zshift + r.z);
}

void append_record(std::string& text, const std::string& record) {
    text += record;
    text += '\n';
}

// The path's entry in the ray list.
void list_path(std::string& text, const RAY_PATH& path, REAL pathlen, REAL magnitude) {
    const int n = path.NUM_PATH_NODES;
    if (n == 0) {
        append_record(text, FREE("Direct ray"));
    } else {
        append_record(text, FREE("Number of refletion points in this path: ", n));
        for (int k = n; k >= 1; --k) {
            const Vec3& p = path.THE_PATH[k - 1].POINT;
            append_record(text, FMT("(' Reflection poin:',3F10.2)", {p.x, p.y, p.z}));
        }
    }
    append_record(text, FREE(pathlen, magnitude));
}

}  // namespace

void FIND_THE_FIELD(const Vec3& r, CVec3& field, RAY_PATH& scratch, const PATH_REPORT& report) {
    if (report.single_receiver) DRAW_THE_OBSERVER(r);
    field = CVec3{};
    const std::vector<THE_IMAGE_TREE::IMAGE_NODE>& nodes = THE_IMAGE_TREE::IMAGES();
    // Newest image first; the source, node 0, gives the direct ray last.
    for (int k = int(nodes.size()) - 1; k >= 0; --k) {
        int fail = 0;
        BUILD_PATH(nodes, k, r, scratch, fail);
        if (fail != 0) continue;
        REAL pathlen = 0.0f;
        CVec3 epath;
        FIND_PATH_FIELD(scratch, r, pathlen, epath);
        field = field + epath;
        if (!report.raylist && !report.single_receiver) continue;
        const REAL magnitude = FIELD_MAGNITUDE(epath);
        if (!(magnitude > REPORTED_FIELD)) continue;
        if (report.raylist) list_path(*report.raylist, scratch, pathlen, magnitude);
        if (report.single_receiver) {
            ADD_PATH_TO_GRAPHICS(scratch, r);
            THE_RECEIVERS::WRITE_DISTANCE_AND_FIELD(pathlen, magnitude,
                                                    THE_RECEIVERS::state().RPLFLAG);
        }
    }
}

int RECEIVER_THREADS() {
    if (const char* text = std::getenv("WAVIX_THREADS")) {
        char* end = nullptr;
        const long n = std::strtol(text, &end, 10);
        if (end != text && *end == '\0' && n >= 1 && n <= 1024) return int(n);
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

namespace {

// What one receiver leaves to be written once the receivers before it are written.
struct RECEIVER_OUTPUT {
    std::string raylist;
    std::string fatal_lines;  // console lines of a fatal stop met at this receiver
    std::exception_ptr failure;
};

// Receivers are evaluated a block at a time so that the held-back output stays small.
constexpr int BLOCK = 1024;

struct ReceiverLoop {
    THE_RECEIVERS::State& receivers = THE_RECEIVERS::state();
    bool listing = BASIC_PROBLEM_DATA::state().IRAYLIST_FLAG == 1;
    bool single = receivers.NUM_RECEIVERS == 1;
    std::vector<RECEIVER_OUTPUT> outputs = std::vector<RECEIVER_OUTPUT>(BLOCK);
    std::atomic<int> first_failure{0};

    // Evaluates receiver i (0-based) into its output slot; messages of a fatal stop are
    // held back in the slot.
    void evaluate(int i, RECEIVER_OUTPUT& out, RAY_PATH& scratch, CONSOLE::Console& held,
                  std::ostringstream& held_text) {
        RECEIVER_RECORD& receiver = receivers.RECEIVER_LIST[i];
        out.raylist.clear();
        out.fatal_lines.clear();
        out.failure = nullptr;
        const Vec3& r = receiver.LOCATION;
        if (listing) {
            append_record(out.raylist, FREE("Receiver location: ", r.x, r.y, r.z));
        }
        PATH_REPORT report{listing ? &out.raylist : nullptr, single};
        CONSOLE::set_thread_console(&held);
        try {
            FIND_THE_FIELD(r, receiver.FIELD, scratch, report);
            if (listing) {
                append_record(out.raylist, FREE("End of the ray list for this observer."));
            }
        } catch (const CONSOLE::FatalStop&) {
            out.failure = std::current_exception();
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

    // Evaluates receivers [start, start + count) on the given number of threads.
    void evaluate_block(int start, int count, int threads) {
        std::atomic<int> next{0};
        auto worker = [&] {
            RAY_PATH scratch;
            std::ostringstream held_text;
            CONSOLE::Console held(std::cin, held_text);
            for (int k = next++; k < count; k = next++) {
                const int i = start + k;
                const int failed = first_failure.load();
                if (failed != 0 && i + 1 > failed) break;
                evaluate(i, outputs[k], scratch, held, held_text);
                PROGRESS::RECEIVER_DONE(receivers.NUM_RECEIVERS);
            }
        };
        std::vector<std::thread> pool;
        for (int t = 1; t < threads; ++t) pool.emplace_back(worker);
        worker();
        for (std::thread& t : pool) t.join();
    }
};

}  // namespace

void FIND_RECEIVER_FIELDS(int flag) {
    CONSOLE::Console& console = CONSOLE::console();
    console.line(FREE("Calculating the field at the receivers..."));
    ReceiverLoop loop;
    std::ofstream raylists;
    if (loop.listing) {
        raylists.open(OUTPUT_FILES::path("RAYLISTS.DAT"), std::ios::trunc);
        const Vec3 s = SOURCE_BASE_CLASS::state().SOURCE_LOCATION;
        raylists << FREE("Transmitter location: ", s.x, s.y, s.z) << '\n';
    }
    const int n = loop.receivers.NUM_RECEIVERS;
    // A single receiver draws into the plan as it goes: it stays on this thread.
    const int threads = loop.single ? 1 : std::min(RECEIVER_THREADS(), n);
    for (int start = 0; start < n; start += BLOCK) {
        const int count = std::min(BLOCK, n - start);
        loop.evaluate_block(start, count, std::max(1, std::min(threads, count)));
        for (int k = 0; k < count; ++k) {
            const int i = start + k;
            if (flag == 1) console.line(FREE("Receiver # ", i + 1, " of ", n));
            const RECEIVER_OUTPUT& out = loop.outputs[k];
            if (loop.listing) raylists << out.raylist;
            if (out.failure) {
                console.out() << out.fatal_lines;
                std::rethrow_exception(out.failure);
            }
        }
    }
    if (loop.listing) raylists << FMT("(' End of the list of rays.')") << '\n';
}

}  // namespace PATH_AND_FIELD_CALCULATION
