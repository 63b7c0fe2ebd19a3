#include "results/run_manifest.h"

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <sstream>
#include <string_view>
#include <vector>

#include "core/basic_problem_data.h"
#include "images/image_tree.h"
#include "io/output_files.h"
#include "paths/path_and_field.h"
#include "results/receivers.h"
#include "results/transmitter_grid.h"
#include "scene/floor_plan.h"
#include "scene/points.h"
#include "sources/sources.h"

namespace RUN_MANIFEST {

namespace {

using Clock = std::chrono::steady_clock;

struct PhaseClock {
    double total_seconds = 0;
    std::optional<Clock::time_point> started;
};

struct State {
    std::array<PhaseClock, 2> phases;
};

State& state() {
    static State s;
    return s;
}

PhaseClock& clock_of(PHASE phase) {
    return state().phases[phase == PHASE::IMAGE_TREE ? 0 : 1];
}

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A JSON text: strings escaped, numbers finite (null otherwise), members and array items
// separated as they are added.
class Json {
  public:
    Json& open(std::string_view key, char bracket) {
        member(key);
        out_ << bracket;
        first_ = true;
        return *this;
    }
    Json& close(char bracket) {
        out_ << bracket;
        first_ = false;
        return *this;
    }
    Json& text(std::string_view key, std::string_view value) {
        member(key);
        quoted(value);
        return *this;
    }
    Json& number(std::string_view key, double value) {
        member(key);
        real(value);
        return *this;
    }
    Json& count(std::string_view key, std::uint64_t value) {
        member(key);
        out_ << value;
        return *this;
    }
    Json& point(std::string_view key, const Vec3& p) {
        open(key, '[');
        for (int k = 0; k < 3; ++k) number({}, p[k]);
        return close(']');
    }
    std::string str() const { return out_.str() + "\n"; }

  private:
    // A member "key": of an object, or an array item when key is empty.
    void member(std::string_view key) {
        if (!first_) out_ << ", ";
        first_ = false;
        if (!key.empty()) {
            quoted(key);
            out_ << ": ";
        }
    }
    void quoted(std::string_view value) {
        out_ << '"';
        for (const char c : value) {
            if (c == '"' || c == '\\') {
                out_ << '\\' << c;
            } else if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out_ << escaped;
            } else {
                out_ << c;
            }
        }
        out_ << '"';
    }
    void real(double value) {
        if (!std::isfinite(value)) {
            out_ << "null";
            return;
        }
        char digits[32];
        std::snprintf(digits, sizeof digits, "%.9g", value);
        out_ << digits;
    }
    std::ostringstream out_;
    bool first_ = true;
};

std::string trimmed(std::string_view text) {
    const std::size_t end = text.find_last_not_of(' ');
    return std::string(end == std::string_view::npos ? std::string_view()
                                                     : text.substr(0, end + 1));
}

const char* source_kind(int type) {
    return type == 1 ? "dipole" : type == 2 ? "imported pattern" : "none";
}

const char* receiver_kind(int semaphore) {
    return semaphore == 1 ? "line" : semaphore == 2 ? "grid" : semaphore == 3 ? "point" : "none";
}

// The coordinate a plane "xy", "xz" or "yz" leaves fixed: z, y or x.
int fixed_axis(std::string_view plane) {
    return plane == "xy" ? 2 : plane == "xz" ? 1 : 0;
}

void write_receivers(Json& json) {
    const THE_RECEIVERS::State& r = THE_RECEIVERS::state();
    const int count = std::min<int>(r.NUM_RECEIVERS, int(r.RECEIVER_LIST.size()));
    json.open("receivers", '{').text("kind", receiver_kind(r.IRCVR_SEMAPHORE));
    json.number("count", count);
    if (count > 0) {
        json.point("first_m", r.RECEIVER_LIST.front().LOCATION);
        json.point("last_m", r.RECEIVER_LIST[count - 1].LOCATION);
    }
    if (r.IRCVR_SEMAPHORE == 1 || r.IRCVR_SEMAPHORE == 2) {
        json.number("separation_m", r.SEPARATION);
    }
    if (r.IRCVR_SEMAPHORE == 2 && count > 0) {
        const std::string plane(r.RCVR_PLANE.view());
        const int axis = fixed_axis(plane);
        json.text("plane", plane).number("columns", r.NUMU).number("rows", r.NUMV);
        json.text("fixed_axis", std::string(1, "xyz"[axis]));
        json.number("fixed_coordinate_m", r.RECEIVER_LIST.front().LOCATION[axis]);
    }
    // Known once the walls are complete.
    if (r.MISPLACED_RECEIVERS_FOUND) {
        json.number("outside_building", r.RECEIVERS_OUTSIDE_BUILDING);
        json.number("inside_slab", r.RECEIVERS_INSIDE_SLAB);
    }
    json.close('}');
}

void write_transmitters(Json& json) {
    const TRANSMITTER_GRID::State& g = TRANSMITTER_GRID::state();
    if (g.XMIT_GRID_FLAG == 0) {
        json.point("source_location_m", SOURCE_BASE_CLASS::state().SOURCE_LOCATION);
        return;
    }
    json.open("transmitter_grid", '{').text("plane", g.XMIT_PLANE.view());
    json.number("columns", g.NUMU).number("rows", g.NUMV).number("separation_m", g.SEPARATION);
    // Every grid line in deck order (the members above describe the last one).
    json.open("grids", '[');
    for (const TRANSMITTER_GRID::GRID_LINE& line : g.GRID_LINES) {
        json.open({}, '{').text("plane", line.PLANE.view());
        json.number("columns", line.NUMU).number("rows", line.NUMV);
        json.number("separation_m", line.SEPARATION);
        json.number("first", line.FIRST).number("count", line.COUNT);
        json.close('}');
    }
    json.close(']');
    json.open("positions_m", '[');
    const int count = std::min<int>(g.NUM_GRID_XMITTERS, int(g.GRID_XMITTER_LIST.size()));
    for (int i = 0; i < count; ++i) json.point({}, g.GRID_XMITTER_LIST[i].LOCATION);
    json.close(']');
    // Numbered from 1 in grid order, as in MIF.TBL and XMITSTATS.DAT; known once the walls
    // are complete, so a run stopped before then does not say.
    const auto positions = [&json](std::string_view key, const std::vector<int>& numbers) {
        json.open(key, '[');
        for (const int position : numbers) json.count({}, std::uint64_t(position));
        json.close(']');
    };
    if (g.POSITIONS_INSIDE_WALLS_FOUND) {
        positions("positions_inside_walls", g.POSITIONS_INSIDE_WALLS);
    }
    if (g.POSITIONS_OUTSIDE_BUILDING_FOUND) {
        positions("positions_outside_building", g.POSITIONS_OUTSIDE_BUILDING);
    }
    json.close('}');
}

// The antenna: a dipole (2.15 dBi), or the imported pattern's file with what its header
// lines say about the antenna, or none.
void write_antenna(Json& json) {
    const int type = ALL_SOURCES_CLASS::state().ISOURCE_TYPE;
    json.open("antenna", '{').text("kind", source_kind(type));
    if (type == 1) json.number("peak_gain_dbi", DIPOLE_SOURCE_CLASS::PEAK_GAIN_DBI);
    if (type == 2) {
        const IMPORTED_SOURCE_CLASS::State& pattern = IMPORTED_SOURCE_CLASS::state();
        json.text("file", trimmed(pattern.SOLUTION_FILE_NAME.view()));
        if (!pattern.PATTERN_SOURCE.empty()) json.text("source", pattern.PATTERN_SOURCE);
        if (!pattern.PATTERN_MOUNTING.empty()) json.text("mounting", pattern.PATTERN_MOUNTING);
        if (pattern.PATTERN_PEAK_GAIN_DBI) {
            json.number("peak_gain_dbi", *pattern.PATTERN_PEAK_GAIN_DBI);
        }
    }
    json.close('}');
}

// The power fed in dBm, and the cutoff as the power an isotropic antenna receives at the
// cutoff field, P = E^2 lambda^2 / (8 pi eta0): what a planning level is compared with.
void write_powers_in_dbm(Json& json, double power_mw, double ecutoff) {
    json.number("source_power_dbm", 10 * std::log10(power_mw));
    json.number("cutoff_dbm", ecutoff > 0 ? TRANSMITTER_GRID::RECEIVED_POWER_DBM(ecutoff)
                                          : std::numeric_limits<double>::quiet_NaN());
}

// The material of these electrical constants, by name; the constants when none matches.
std::string material_name(REAL epsr, REAL sigma, REAL mur) {
    for (const THE_MATERIALS::MATERIAL_ENTRY& m : THE_MATERIALS::state().MATERIAL) {
        if (m.EPSR == epsr && m.SIGMA == sigma && m.MUR == mur) return trimmed(m.NAME.view());
    }
    char text[64];
    std::snprintf(text, sizeof text, "eps_r %g, sigma %g S/m", epsr, sigma);
    return text;
}

std::string centimetres(REAL metres) {
    char text[32];
    std::snprintf(text, sizeof text, " %g cm", std::round(double(metres) * 10000) / 100);
    return text;
}

// How a wall is built: "BRICK 24 cm", or its layers "GYPSUM 1.25 cm / WOOD 7.5 cm / ...".
std::string construction(const THE_FLOOR_PLAN::WALL_ENTRY& entry) {
    const THE_FLOOR_PLAN::State& plan = THE_FLOOR_PLAN::state();
    if (entry.KIND == 'S' && entry.INDEX >= 1 && entry.INDEX <= int(plan.SOLID_WALLS.size())) {
        const SOLID_WALL_RECORD& w = plan.SOLID_WALLS[entry.INDEX - 1];
        return material_name(w.EPSR, w.SIGMA, w.MUR) + centimetres(w.GEOMETRY.THICKNESS);
    }
    if (entry.KIND == 'L' && entry.INDEX >= 1 && entry.INDEX <= int(plan.LAYERED_WALLS.size())) {
        const LAYERED_WALL_RECORD& w = plan.LAYERED_WALLS[entry.INDEX - 1];
        std::string layers;
        for (int k = 0; k < std::min(w.NUM_LAYERS, MAX_LAYERS); ++k) {
            if (k > 0) layers += " / ";
            layers += material_name(w.LAYER_EPSR[k], w.LAYER_SIGMA[k], w.LAYER_MUR[k]) +
                      centimetres(w.LAYER_THICKNESS[k]);
        }
        return layers;
    }
    return "";
}

// Every wall in its order, with its construction, for pictures of the plan in metres.
void write_walls(Json& json) {
    const THE_FLOOR_PLAN::State& plan = THE_FLOOR_PLAN::state();
    json.open("wall_list", '[');
    const int count = std::min<int>(plan.NUM_WALLS, int(plan.WALLS.size()));
    for (int i = 1; i <= count; ++i) {
        WALL_GEOMETRY g;
        THE_FLOOR_PLAN::GET_GEOM(i, g);
        json.open({}, '{').text("construction", construction(plan.WALLS[i - 1]));
        json.point("point1_m", g.POINT1).point("point2_m", g.POINT2);
        json.number("thickness_m", g.THICKNESS).point("normal", g.NORMAL);
        json.close('}');
    }
    json.close(']');
}

// Whether the tree was pruned below the cutoff (and the margin, dB), and how many receivers (of the last
// position in a grid run) have a total field above the cutoff: the receivers whose
// field the dropped paths, each weaker than the cutoff, hardly change.
void write_pruning(Json& json) {
    const THE_RECEIVERS::State& r = THE_RECEIVERS::state();
    const REAL cutoff = BASIC_PROBLEM_DATA::state().ECUTOFF;
    const int count = std::min<int>(r.NUM_RECEIVERS, int(r.RECEIVER_LIST.size()));
    int above = 0;
    for (int i = 0; i < count; ++i) {
        if (THE_RECEIVERS::TOTAL_FIELD(r.RECEIVER_LIST[i].FIELD) > cutoff) ++above;
    }
    const THE_IMAGE_TREE::State& tree = THE_IMAGE_TREE::state();
    json.text("pruning", tree.PRUNE_BELOW_CUTOFF ? "below cutoff" : "exact");
    if (tree.PRUNE_BELOW_CUTOFF) json.number("pruning_margin_db", tree.PRUNE_MARGIN_DB);
    json.number("receivers_above_cutoff", above);
    // WEAK_PATHS_GRID: the coarse grid's spacing, the level the paths are split at, and the
    // coarse grid's size (0 x 0 when the run did not split its paths: no receiver grid).
    if (tree.WEAK_PATHS_SPACING_CM > 0) {
        const PATH_AND_FIELD_CALCULATION::WEAK_GRID_USED& weak =
            PATH_AND_FIELD_CALCULATION::LAST_WEAK_GRID();
        json.number("weak_paths_grid_spacing_cm", tree.WEAK_PATHS_SPACING_CM);
        json.number("weak_paths_level_v_per_m", THE_IMAGE_TREE::PRUNING_LEVEL());
        json.number("weak_paths_grid_columns", weak.NUMU);
        json.number("weak_paths_grid_rows", weak.NUMV);
    }
}

}  // namespace

void START(PHASE phase) {
    clock_of(phase).started = Clock::now();
}

void STOP(PHASE phase) {
    PhaseClock& c = clock_of(phase);
    if (!c.started) return;
    c.total_seconds += seconds_since(*c.started);
    c.started.reset();
}

double ELAPSED_SECONDS(PHASE phase) {
    const PhaseClock& c = clock_of(phase);
    return c.total_seconds + (c.started ? seconds_since(*c.started) : 0.0);
}

const char* STATUS_TEXT(STATUS status) {
    switch (status) {
        case STATUS::RUNNING:
            return "running";
        case STATUS::NORMAL_END:
            return "normal end";
        case STATUS::FATAL_STOP:
            return "fatal stop";
        case STATUS::INTERRUPTED:
            return "interrupted";
    }
    return "";
}

std::string MANIFEST_TEXT(STATUS status, const std::string& stop_signal) {
    const BASIC_PROBLEM_DATA::State& basic = BASIC_PROBLEM_DATA::state();
    const SOURCE_BASE_CLASS::State& source = SOURCE_BASE_CLASS::state();
    int images = 0, levels = 0;
    THE_IMAGE_TREE::GET_NSOURCES(images);
    THE_IMAGE_TREE::GET_NLEVELS(levels);

    Json json;
    json.open({}, '{');
    json.text("program", "wavix").text("status", STATUS_TEXT(status));
    if (status == STATUS::INTERRUPTED) json.text("stop_signal", stop_signal);
    json.text("deck", trimmed(basic.INPUT_FILE.view())).text("date", trimmed(basic.DAY.view()));
    json.text("geometry_only", basic.GEOMETRY_FLAG == 'Y' ? "yes" : "no");
    json.number("frequency_mhz", basic.FREQ_MHZ).number("wavelength_m", basic.WAVE);
    json.number("eta0_ohm", basic.ETA0);
    json.number("source_power_mw", source.SOURCE_POWER);
    json.number("threshold_db", basic.ETHRESHOLD).number("cutoff_field_v_per_m", basic.ECUTOFF);
    write_powers_in_dbm(json, source.SOURCE_POWER, basic.ECUTOFF);
    json.text("source_kind", source_kind(ALL_SOURCES_CLASS::state().ISOURCE_TYPE));
    write_antenna(json);
    write_transmitters(json);
    write_receivers(json);
    json.number("images", images).number("image_levels", levels);
    write_pruning(json);
    json.number("walls", THE_FLOOR_PLAN::state().NUM_WALLS);
    write_walls(json);
    json.open("elapsed_s", '{');
    json.number("image_tree", ELAPSED_SECONDS(PHASE::IMAGE_TREE));
    json.number("receiver_loop", ELAPSED_SECONDS(PHASE::RECEIVER_LOOP));
    json.close('}');
    // The names, and the bytes each file holds: a reader can check that none was cut.
    std::vector<OUTPUT_FILES::WRITTEN> files = OUTPUT_FILES::written();
    std::erase_if(files, [](const OUTPUT_FILES::WRITTEN& f) { return f.name == MANIFEST_FILE; });
    json.open("files", '[');
    for (const OUTPUT_FILES::WRITTEN& file : files) json.text({}, file.name);
    json.close(']');
    json.open("file_bytes", '{');
    for (const OUTPUT_FILES::WRITTEN& file : files) json.count(file.name, file.bytes);
    json.close('}').close('}');
    return json.str();
}

void WRITE_RUN_MANIFEST(STATUS status, const std::string& stop_signal) {
    const std::string text = MANIFEST_TEXT(status, stop_signal);
    {
        OUTPUT_FILES::OUTPUT_FILE out(MANIFEST_FILE, OUTPUT_FILES::MODE::REPLACE);
        out << text;
        if (out.release()) return;
    }
    // No room for a second copy (a full disk): the manifest is rewritten in place, so that
    // the old one does not go on telling another story.
    OUTPUT_FILES::OUTPUT_FILE out(MANIFEST_FILE);
    out << text;
    out.close();
}

void reset() {
    state() = State{};
}

}  // namespace RUN_MANIFEST
