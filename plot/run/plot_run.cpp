#include "plot/run/plot_run.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <limits>
#include <optional>

#include "plot/drawing/coefficient_plot.h"
#include "plot/drawing/curves.h"
#include "plot/drawing/derived_maps.h"
#include "plot/drawing/heat_map.h"
#include "plot/drawing/plan_metres.h"
#include "plot/drawing/plan_picture.h"
#include "plot/drawing/svg_writer.h"
#include "plot/model/level_trust.h"
#include "plot/model/run_checks.h"
#include "plot/page/access_point_pictures.h"
#include "plot/page/exports.h"
#include "plot/page/html_index.h"
#include "plot/readers/manifest_reader.h"
#include "plot/readers/npy_reader.h"
#include "plot/readers/rpl_reader.h"
#include "plot/readers/run_facts.h"
#include "plot/readers/tbl_reader.h"
#include "plot/readers/text_file.h"
#include "plot/readers/walls_reader.h"

namespace wavix_plot {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTool = "wavix-plot: ";
constexpr const char* kManifest = "wavix-run.json";
constexpr int kBestPositions = 5;
constexpr int kWallTypes = 100;  // wall types of a deck, at most

struct TableSource {
    const char* input;
    const char* picture;
    const char* caption;
    bool detail;  // a picture for the specialist, in the page's Details
};

// The receiver tables, Et first. Et is judged by the level and has a colour range of its own;
// the components, a share of it each, share theirs and are details.
constexpr TableSource kComponentTables[] = {
    {"ET.TBL", "et.svg", "Total field Et over the receiver grid", false},
    {"EX.TBL", "ex.svg", "Field component |Ex| over the receiver grid", true},
    {"EY.TBL", "ey.svg", "Field component |Ey| over the receiver grid", true},
    {"EZ.TBL", "ez.svg", "Field component |Ez| over the receiver grid", true},
};
constexpr const char* kTotalField = "ET.TBL";
constexpr TableSource kTransmitterTable = {"MIF.TBL", "mif.svg", "", true};

std::string point_text(const Point3& p) {
    // Appended piece by piece: GCC 12 warns falsely of "(" + a temporary string once inlined.
    std::string text = "(";
    text += number_text("%.2f", p[0]) + ", " + number_text("%.2f", p[1]) + ", ";
    text += number_text("%.2f", p[2]) + ") m";
    return text;
}

int axis_of(const std::string& name) {
    return name == "x" ? 0 : name == "y" ? 1 : name == "z" ? 2 : -1;
}

// The same conversion to received power in dBm, whatever unit the heat maps show.
FieldConversion dbm_conversion(FieldConversion conversion) {
    conversion.unit = FieldUnit::Dbm;
    return conversion;
}

// A heat map of the receiver grid, ready to draw.
struct GridPicture {
    TableSource source;
    bool in_xy_plane = false;  // the walls can be drawn over it
    HeatMapData data;
};

// The smallest and largest value of the cells that have one.
std::optional<Range> value_range(const HeatMapData& data) {
    std::optional<Range> range;
    for (const HeatCell& cell : data.cells) {
        if (!cell.has_value) continue;
        if (!range) range = Range{cell.value, cell.value};
        range->low = std::min(range->low, cell.value);
        range->high = std::max(range->high, cell.value);
    }
    return range;
}

class PictureRun {
  public:
    PictureRun(const PlotOptions& options, std::ostream& out, std::ostream& err)
        : options_(options), out_(out), err_(err) {}

    int run();

  private:
    // The file read by `read`, or nothing (noted, and the picture of an earlier run removed)
    // when this run did not write it, it is missing or it is malformed.
    template <class Read>
    auto load(const std::string& input, const std::string& picture, Read read)
        -> std::optional<decltype(read(fs::path()))>;
    void nothing_to_draw(const std::string& input, const std::string& picture,
                         const std::string& reason);
    bool emit(const std::string& picture, const std::string& caption, const std::string& svg,
              bool detail = false);
    bool write_file(const std::string& name, const std::string& content);
    void forget_picture(const std::string& picture);
    void note(const std::string& text);
    void refuse(const std::string& text);
    void warn(const std::string& text);
    std::vector<std::string> level_warnings(double level, const FieldConversion& conversion);
    std::string several_grids_text() const;
    std::vector<PositionStatistics> placement_rows(const std::vector<PositionStatistics>& rows,
                                                   const std::string& plane,
                                                   PlacementExtras& extras,
                                                   std::vector<std::string>& grid_notes) const;
    bool load_manifest();
    void choose_conversion();
    void load_walls();
    std::string rays_input();
    std::string heading() const;
    std::vector<std::string> run_lines(const std::string& what) const;
    std::optional<MapMark> transmitter_mark(const HeatMapData& data) const;
    std::string level_caption(const HeatMapData& data) const;
    std::optional<double> placement_level();

    bool draw_plan();
    bool draw_receiver_grid();
    bool draw_transmitter_grid();
    bool draw_placement();
    bool draw_access_points();
    std::uintmax_t size_limit(const std::string& input) const;
    bool draw_checked_access_points();
    const FieldRows* transmitter_fields();
    double access_point_level() const;
    bool draw_curves();
    bool draw_wall_types();
    bool written_here(const std::string& input) const;
    std::vector<PositionStatistics> checked_position_statistics(const fs::path& path) const;
    bool export_files();

    const PlotOptions& options_;
    std::ostream& out_;
    std::ostream& err_;
    std::optional<RunManifest> manifest_;
    FieldConversion conversion_;
    std::vector<Picture> pictures_;
    std::vector<RunFact> facts_;
    std::vector<std::string> notes_;
    std::vector<std::string> remarks_;
    std::vector<std::string> warnings_;  // at the top of the page
    std::vector<WallPanel> walls_;
    bool walls_known_ = false;
    bool walls_loaded_ = false;
    std::optional<NpyFieldFile> transmitter_fields_;
    bool transmitter_fields_loaded_ = false;
    std::vector<PageSection> sections_;
    bool failed_ = false;  // a file was refused or an asked-for output could not be made
};

void PictureRun::note(const std::string& text) {
    out_ << kTool << text << '\n';
    notes_.push_back(text);
}

void PictureRun::refuse(const std::string& text) {
    err_ << kTool << text << '\n';
    notes_.push_back(text);
    failed_ = true;
}

// A warning: on standard error and at the top of the page, once; the run still succeeds.
void PictureRun::warn(const std::string& text) {
    if (std::find(warnings_.begin(), warnings_.end(), text) != warnings_.end()) return;
    err_ << kTool << text << '\n';
    warnings_.push_back(text);
}

// The warning a level too near the run's cutoff carries (warned once), or none.
std::vector<std::string> PictureRun::level_warnings(double level,
                                                    const FieldConversion& conversion) {
    if (!manifest_) return {};
    const std::optional<LevelTrust> trust = judge_level(*manifest_, conversion, level);
    if (!trust || trust->trusted) return {};
    const std::string text = untrusted_level_text(*trust);
    warn(text);
    return {text};
}

// The caption's word on a map judged by a level that is not trusted.
std::string untrusted_caption(const std::vector<std::string>& warnings) {
    return warnings.empty() ? "" : "; NOT TRUSTWORTHY at this threshold (see the top of the page)";
}

bool PictureRun::write_file(const std::string& name, const std::string& content) {
    const fs::path path = options_.directory / name;
    errno = 0;
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        if (file) file.write(content.data(), static_cast<std::streamsize>(content.size()));
        if (file && file.flush()) {
            file.close();
            if (file) return true;
        }
    }
    // The reason the system gave (a full disk, a file-size limit), when it gave one.
    const int reason = errno;
    std::error_code ignored;
    fs::remove(path, ignored);
    err_ << kTool << "cannot write " << path.string()
         << (reason != 0 ? std::string(": ") + std::strerror(reason) : std::string()) << '\n';
    return false;
}

// A picture of an earlier run of the tool must not pass for one of this run's files.
void PictureRun::forget_picture(const std::string& picture) {
    std::error_code ignored;
    fs::remove(options_.directory / picture, ignored);
}

template <class Read>
auto PictureRun::load(const std::string& input, const std::string& picture, Read read)
    -> std::optional<decltype(read(fs::path()))> {
    if (manifest_ && !manifest_->lists(input)) {
        note(input + " was not written by this run (" + kManifest + "): no " + picture + ".");
        forget_picture(picture);
        return std::nullopt;
    }
    const fs::path path = options_.directory / input;
    std::error_code error;
    if (!fs::exists(path, error)) {
        if (manifest_)
            refuse(input + " is listed in " + kManifest + " but not found: no " + picture +
                   " written.");
        else
            note(input + " not found: no " + picture + ".");
        forget_picture(picture);
        return std::nullopt;
    }
    try {
        checked_file_size(path, input, size_limit(input));
        if (manifest_) check_listed_size(path, *manifest_->listed(input), size_limit(input));
        return read(path);
    } catch (const MalformedFile& problem) {
        refuse(std::string(problem.what()) + "; no " + picture + " written.");
        forget_picture(picture);
        return std::nullopt;
    }
}

// The largest file read: the array of the fields at every receiver for every position is read
// row by row, so only its header and the manifest bound it; every other file is read whole.
std::uintmax_t PictureRun::size_limit(const std::string& input) const {
    return input == kTransmitterFields ? kLargestArrayBytes
                                       : std::min(options_.largest_result_file, kMaxFileBytes);
}

void PictureRun::nothing_to_draw(const std::string& input, const std::string& picture,
                                 const std::string& reason) {
    note(input + " " + reason + ": no " + picture + ".");
    forget_picture(picture);
}

bool PictureRun::emit(const std::string& picture, const std::string& caption,
                      const std::string& svg, bool detail) {
    if (!write_file(picture, svg)) return false;
    out_ << kTool << "wrote " << picture << '\n';
    pictures_.push_back(Picture{picture, caption, detail});
    return true;
}

// "IMPORT ap.sol (from patch.msi), mounting: ceiling, ..., peak gain 7.00 dBi", "dipole, peak
// gain 2.15 dBi"; from the source kind alone for a run that does not describe its antenna.
std::string antenna_text(const RunManifest& run) {
    if (!run.antenna) return run.source_kind;
    const AntennaFacts& antenna = *run.antenna;
    std::string text = antenna.kind;
    if (!antenna.file.empty()) text = "IMPORT " + antenna.file;
    if (!antenna.source.empty()) text += " (from " + antenna.source + ")";
    if (!antenna.mounting.empty()) text += ", mounting: " + antenna.mounting;
    if (antenna.peak_gain_dbi)
        text += ", peak gain " + number_text("%.2f", *antenna.peak_gain_dbi) + " dBi";
    return text;
}

// "100 mW (20.0 dBm)".
std::string power_fed_text(const RunManifest& run) {
    std::string text = number_text("%g", run.source_power_mw) + " mW";
    std::optional<double> dbm = run.source_power_dbm;
    if (!dbm && run.source_power_mw > 0) dbm = 10 * std::log10(run.source_power_mw);
    if (dbm) text += " (" + number_text("%.1f", *dbm) + " dBm)";
    return text;
}

// "exact", or "below the cutoff, margin 18 dB".
std::string pruning_text(const RunManifest& run) {
    if (run.pruning != "below cutoff") return run.pruning;
    std::string text = "below the cutoff";
    if (run.pruning_margin_db)
        text += ", margin " + number_text("%g", *run.pruning_margin_db) + " dB";
    return text;
}

// The manifest tells which files are the run's and whether the run finished. False when the
// folder must not be drawn: the manifest cannot be read, or the run did not end normally.
bool PictureRun::load_manifest() {
    const fs::path path = options_.directory / kManifest;
    std::error_code error;
    if (!fs::exists(path, error)) {
        note(std::string(kManifest) +
             " not found: drawing every result file present, whichever run wrote it.");
        return true;
    }
    try {
        manifest_ = read_manifest(path, kManifest);
    } catch (const MalformedFile& problem) {
        refuse(std::string(problem.what()) + ": nothing drawn.");
        return false;
    }
    const RunManifest& run = *manifest_;
    if (!run.finished()) {
        const std::string status = "the run's status is \"" + run.status + "\", not \"" +
                                   kNormalEnd + "\"";
        if (!options_.unfinished) {
            refuse(std::string(kManifest) + ": " + status +
                   ": its files are not those of a finished run; nothing drawn (--unfinished "
                   "draws them).");
            return false;
        }
        remarks_.push_back("This run did not end normally (" + status +
                           "): the pictures show the files it wrote before it stopped.");
    }
    const auto fact = [this](const std::string& label, const std::string& value) {
        facts_.push_back(RunFact{label, value, kManifest});
    };
    fact("Run", run.status);
    fact("Frequency", number_text("%g", run.frequency_mhz) + " MHz");
    if (const std::string antenna = antenna_text(run); !antenna.empty()) fact("Antenna", antenna);
    fact("Power fed", power_fed_text(run));
    fact("Threshold", number_text("%g", run.threshold_db) + " dB");
    if (!run.pruning.empty()) fact("Pruning", pruning_text(run));
    if (const std::optional<double> cutoff = cutoff_power_dbm(run))
        fact("Cutoff", number_text("%.1f", *cutoff) + " dBm (received by an isotropic antenna)");
    fact("Images", std::to_string(run.images));
    fact("Walls", std::to_string(run.walls));
    if (run.source) fact("Transmitter", point_text(*run.source));
    if (!run.transmitters.empty())
        fact("Transmitter positions", std::to_string(run.transmitters.size()));
    fact("Elapsed", number_text("%.3g", run.tree_seconds) + " s image tree, " +
                        number_text("%.3g", run.receiver_seconds) + " s receiver loop");
    return true;
}

// dBm needs the wavelength, which only the manifest gives.
void PictureRun::choose_conversion() {
    conversion_.unit = options_.unit;
    conversion_.rx_gain_dbi = options_.rx_gain_dbi;
    if (manifest_) {
        conversion_.wavelength_m = manifest_->wavelength_m;
        conversion_.eta0_ohm = manifest_->eta0_ohm;
    }
    if (conversion_.unit == FieldUnit::Dbm && !(conversion_.wavelength_m > 0)) {
        note("no frequency known (it comes from " + std::string(kManifest) +
             "): the heat maps show dB\xC2\xB5V/m instead of dBm.");
        conversion_.unit = FieldUnit::Dbuv;
    }
    remarks_.push_back(conversion_.statement());
}

void keep_run_facts(const std::vector<RunFact>& found, std::vector<RunFact>& facts) {
    for (const RunFact& fact : found)
        if (fact.label != "Field Component") facts.push_back(fact);  // told by each caption
}

void PictureRun::load_walls() {
    if (walls_loaded_) return;
    walls_loaded_ = true;
    const fs::path path = options_.directory / "AllWalls.dat";
    std::error_code error;
    if ((manifest_ && !manifest_->lists("AllWalls.dat")) || !fs::exists(path, error)) {
        if (manifest_ && manifest_->lists("AllWalls.dat"))
            refuse("AllWalls.dat is listed in " + std::string(kManifest) +
                   " but not found: the heat maps show no walls.");
        else
            note("AllWalls.dat not found: the heat maps show no walls.");
        return;
    }
    try {
        if (manifest_) check_listed_size(path, *manifest_->listed("AllWalls.dat"));
        walls_ = read_walls_file(path, "AllWalls.dat");
        walls_known_ = true;
    } catch (const MalformedFile& problem) {
        refuse(std::string(problem.what()) + "; the heat maps show no walls.");
    }
}

// Both rays files can be present, one left by an earlier run: the one this run wrote, or
// without a manifest the newer one.
std::string PictureRun::rays_input() {
    if (manifest_) return manifest_->lists("RAYS.DAT") ? "RAYS.DAT" : "RAYS.RPL";
    std::error_code rpl_error, dat_error;
    const auto rpl_time = fs::last_write_time(options_.directory / "RAYS.RPL", rpl_error);
    const auto dat_time = fs::last_write_time(options_.directory / "RAYS.DAT", dat_error);
    if (rpl_error && dat_error) return "RAYS.RPL";
    if (rpl_error) return "RAYS.DAT";
    if (dat_error) return "RAYS.RPL";
    const std::string newer = dat_time > rpl_time ? "RAYS.DAT" : "RAYS.RPL";
    note("both RAYS.RPL and RAYS.DAT are present: drawing the newer, " + newer + ".");
    return newer;
}

std::string PictureRun::heading() const {
    std::string heading = "WAVIX run";
    if (manifest_ && !manifest_->deck.empty()) {
        heading += " of " + manifest_->deck;
    } else {
        for (const RunFact& fact : facts_)
            if (fact.label == "Input File") {
                heading += " of " + fact.value;
                break;
            }
    }
    if (manifest_ && !manifest_->finished()) heading += " (" + manifest_->status + ", not finished)";
    return heading;
}

// The title line about the run: frequency, where the receivers lie, threshold, images.
std::vector<std::string> PictureRun::run_lines(const std::string& what) const {
    if (!manifest_) return {};
    const RunManifest& run = *manifest_;
    std::string line = number_text("%g", run.frequency_mhz) + " MHz";
    if (!what.empty()) line += ", " + what;
    if (run.receivers.kind == "grid" && !run.receivers.fixed_axis.empty())
        line += ", receivers at " + run.receivers.fixed_axis + " = " +
                number_text("%.2f", run.receivers.fixed_coordinate) + " m";
    line += ", threshold " + number_text("%g", run.threshold_db) + " dB, " +
            std::to_string(run.images) +
            (run.transmitters.empty() ? " images" : " images (last tree)");
    return {line};
}

std::optional<MapMark> PictureRun::transmitter_mark(const HeatMapData& data) const {
    if (!manifest_ || !manifest_->source) return std::nullopt;
    const int u = axis_of(data.u_name), v = axis_of(data.v_name);
    if (u < 0 || v < 0) return std::nullopt;
    const Point3& p = *manifest_->source;
    return MapMark{p[static_cast<std::size_t>(u)], p[static_cast<std::size_t>(v)], "",
                   "Transmitter at " + point_text(p)};
}

// The caption's word on the level: where the map is hatched.
std::string PictureRun::level_caption(const HeatMapData& data) const {
    if (!options_.level) return "";
    return "; hatched below " + number_text("%g", *options_.level) + " " + data.unit;
}

// The level on the placement map, whose powers are in dBm: the level when it is in dBm too.
std::optional<double> PictureRun::placement_level() {
    if (!options_.level || conversion_.unit == FieldUnit::Dbm) return options_.level;
    note("placement.svg shows dBm: the level " + number_text("%g", *options_.level) + " " +
         unit_label(conversion_.unit) + " is not drawn on it.");
    return std::nullopt;
}

// With the manifest the plan is drawn in metres from it, and PLAN.LAB (plan, elevation and
// rays as the program draws them) becomes drawing.svg; without it PLAN.LAB is the plan.
bool PictureRun::draw_plan() {
    const bool in_metres = manifest_ && !manifest_->wall_list.empty();
    const std::string drawing_picture = in_metres ? "drawing.svg" : "plan.svg";
    if (in_metres) {
        if (const auto plan = plan_metres_svg(*manifest_))
            if (!emit("plan.svg", "Floor plan in metres (" + std::string(kManifest) + ")", *plan))
                return false;
    }
    const auto drawing = load("PLAN.LAB", drawing_picture, [this](const fs::path& path) {
        const PlanDrawing drawing = read_plan_file(path, "PLAN.LAB");
        if (drawing.overflowed_records > 0)
            note("PLAN.LAB: " + std::to_string(drawing.overflowed_records) +
                 " record(s) with coordinates too large for their columns left out.");
        return drawing;
    });
    if (!drawing) return true;
    if (drawing->lines.empty() && drawing->circles.empty()) {
        nothing_to_draw("PLAN.LAB", drawing_picture, "holds no line or circle");
        return true;
    }
    return emit(drawing_picture, "Floor plan and elevation (PLAN.LAB)",
                plan_svg(*drawing, "Floor plan"));
}

bool PictureRun::draw_receiver_grid() {
    std::vector<GridPicture> maps;
    std::optional<HeatMapData> mean;  // the local mean of Et beside the raw map
    std::optional<Range> total_values, component_values;  // the values of Et, of the components
    for (const TableSource& source : kComponentTables) {
        const auto table = load(source.input, source.picture, [this, &source](const fs::path& path) {
            FieldTable read = read_tbl_file(path, source.input);
            if (manifest_) check_receiver_table(read, manifest_->receivers);
            return read;
        });
        if (!table) continue;
        keep_run_facts(table->facts, facts_);
        if (table->points.empty()) {
            nothing_to_draw(source.input, source.picture, "holds no grid point");
            continue;
        }
        const bool total = source.input == std::string(kTotalField);
        if (total && options_.average_m > 0) {
            mean = local_mean_data(*table, options_.average_m, conversion_);
            if (!mean) note("ET.TBL is no regular grid: no et-mean.svg.");
        }
        // Only the cells are kept: a large grid must not lie in memory twice.
        GridPicture map{source, lies_in_xy_plane(*table), heat_map_data(*table, conversion_)};
        std::optional<Range>& values = total ? total_values : component_values;
        if (const auto range = value_range(map.data))
            values = values ? Range{std::min(values->low, range->low),
                                    std::max(values->high, range->high)}
                            : *range;
        if (total && options_.level)
            remarks_.push_back(
                coverage_text(map.data, *options_.level) + " (total field Et, " + kTotalField +
                ")" + untrusted_caption(level_warnings(*options_.level, conversion_)) + ".");
        maps.push_back(std::move(map));
    }
    if (!mean) forget_picture("et-mean.svg");

    const std::string unit = unit_label(conversion_.unit);
    for (const GridPicture& map : maps) {
        const bool total = map.source.input == std::string(kTotalField);
        HeatMapOptions style;
        style.conversion = conversion_;
        style.colours = options_.range
                            ? *options_.range
                            : (total ? total_values : component_values).value_or(range_of({}));
        // The level is one of received power or field: it judges Et, not a component.
        if (total) style.level = options_.level;
        if (style.level) style.warnings = level_warnings(*style.level, conversion_);
        if (map.in_xy_plane) {
            load_walls();
            style.draw_walls = walls_known_;
        }
        style.run_lines = run_lines("");
        style.transmitter = transmitter_mark(map.data);
        const std::string caption = std::string(map.source.caption) + ", " + unit + " (" +
                                    map.source.input + ")" + level_caption(map.data) +
                                    untrusted_caption(style.warnings);
        if (!emit(map.source.picture, caption, heat_map_svg(map.data, walls_, style),
                  map.source.detail))
            return false;
        if (total && mean) {
            // The coverage is Et's, stated once; the local mean is hatched by the same level.
            style.coverage_title = false;
            style.transmitter = transmitter_mark(*mean);
            const std::string mean_caption = mean->titles.back() + ", " + unit +
                                             level_caption(*mean) +
                                             untrusted_caption(style.warnings);
            if (!emit("et-mean.svg", mean_caption, heat_map_svg(*mean, walls_, style)))
                return false;
        }
    }
    return true;
}

// The page's word on a run of several transmitter grids; empty for one.
std::string PictureRun::several_grids_text() const {
    if (!manifest_ || manifest_->transmitter_grids.size() < 2) return "";
    const TransmitterGridLine& last = manifest_->transmitter_grids.back();
    return "The run has " + std::to_string(manifest_->transmitter_grids.size()) +
           " transmitter grids (" + std::to_string(manifest_->transmitters.size()) +
           " positions): MIF.TBL and mif.svg describe the last grid only (positions " +
           std::to_string(last.first) + " to " + std::to_string(last.first + last.count - 1) +
           "); XMITSTATS.DAT, XMITFIELDS.npy and placement.svg hold every position.";
}

bool PictureRun::draw_transmitter_grid() {
    const std::string several_grids = several_grids_text();
    if (!several_grids.empty()) remarks_.push_back(several_grids);
    const TableSource& source = kTransmitterTable;
    const auto table = load(source.input, source.picture, [this, &source](const fs::path& path) {
        FieldTable read = read_tbl_file(path, source.input);
        if (manifest_) check_transmitter_table(read, *manifest_);
        return read;
    });
    if (!table) return true;
    keep_run_facts(table->facts, facts_);
    if (table->points.empty()) {
        nothing_to_draw(source.input, source.picture, "holds no grid point");
        return true;
    }
    HeatMapOptions style;
    style.conversion = conversion_;
    if (lies_in_xy_plane(*table)) {
        load_walls();
        style.draw_walls = walls_known_;
    }
    style.run_lines = run_lines("");
    // Each cell is the strongest single receiver for a transmitter there: bright near a
    // receiver, which says little about where to put the transmitter.
    const std::string title = std::string("Largest receiver ") +
                              (conversion_.unit == FieldUnit::Dbm ? "power" : "field") +
                              " reached from each transmitter position";
    style.notes.push_back(
        "Each position: the strongest single receiver. placement.svg ranks the "
        "positions by the power 90 % of the receivers reach.");
    if (!several_grids.empty())
        style.notes.push_back(
            "Of several transmitter grids, the last one only; placement.svg shows every grid.");
    HeatMapData data = heat_map_data(*table, conversion_);
    data.titles.front() = title;
    const std::string caption = title + ", " + unit_label(conversion_.unit) + " (" + source.input +
                                (several_grids.empty() ? "" : ", the last grid") + ")";
    return emit(source.picture, caption, heat_map_svg(data, walls_, style), source.detail);
}

// The plane of the most positions among several grids (the earlier grid's on a tie).
std::string plane_of_most_positions(const std::vector<TransmitterGridLine>& grids) {
    std::string best;
    long best_count = -1;
    for (const TransmitterGridLine& grid : grids) {
        long count = 0;
        for (const TransmitterGridLine& other : grids)
            if (other.plane == grid.plane) count += other.count;
        if (count > best_count) best = grid.plane, best_count = count;
    }
    return best.empty() ? "xy" : best;
}

// The positions the placement map of the `plane` plane draws. Of several transmitter grids,
// each position gets its grid's spacing as its cell size, every grid is described in
// `grid_notes`, and a grid in another plane is left out (and said so).
std::vector<PositionStatistics> PictureRun::placement_rows(
    const std::vector<PositionStatistics>& rows, const std::string& plane, PlacementExtras& extras,
    std::vector<std::string>& grid_notes) const {
    if (!manifest_ || manifest_->transmitter_grids.size() < 2) return rows;
    const RunManifest& run = *manifest_;
    const std::size_t positions = run.transmitters.size();
    extras.cell_size.assign(positions, 0.0);
    std::vector<unsigned char> left_out(positions, 0);
    const int fixed = plane_axes(plane)[2];
    for (std::size_t g = 0; g < run.transmitter_grids.size(); ++g) {
        const TransmitterGridLine& grid = run.transmitter_grids[g];
        const std::size_t first = static_cast<std::size_t>(grid.first - 1);
        const std::size_t end = std::min(positions, first + static_cast<std::size_t>(grid.count));
        std::string text = "Grid " + std::to_string(g + 1) + ": " + std::to_string(grid.columns) +
                           " x " + std::to_string(grid.rows) + " positions " +
                           number_text("%g", grid.separation_m) + " m apart in the " + grid.plane +
                           " plane (positions " + std::to_string(grid.first) + " to " +
                           std::to_string(grid.first + grid.count - 1) + ")";
        if (grid.plane != plane) {
            text += ": not drawn on this map of the " + plane + " plane";
            for (std::size_t k = first; k < end; ++k) left_out[k] = 1;
        } else if (first < end) {
            text += ", " + std::string(1, "xyz"[fixed]) + " = " +
                    number_text("%.2f", run.transmitters[first][static_cast<std::size_t>(fixed)]) +
                    " m";
        }
        grid_notes.push_back(text + ".");
        for (std::size_t k = first; k < end; ++k) extras.cell_size[k] = grid.separation_m;
    }
    std::vector<PositionStatistics> drawn;
    for (const PositionStatistics& row : rows)
        if (row.number < 1 || static_cast<std::size_t>(row.number) > positions ||
            !left_out[static_cast<std::size_t>(row.number - 1)])
            drawn.push_back(row);
    return drawn;
}

// The placement picture: the power that 90 % of the receivers reach, for each transmitter
// position, with the best positions numbered.
bool PictureRun::draw_placement() {
    const auto rows = load("XMITSTATS.DAT", "placement.svg", [this](const fs::path& path) {
        return checked_position_statistics(path);
    });
    if (!rows) return true;
    if (rows->empty()) {
        nothing_to_draw("XMITSTATS.DAT", "placement.svg", "holds no position");
        return true;
    }
    const std::string plane =
        manifest_ && manifest_->transmitter_grids.size() > 1
            ? plane_of_most_positions(manifest_->transmitter_grids)
            : placement_plane(*rows, manifest_ ? manifest_->transmitter_plane : "");
    const double gain = options_.rx_gain_dbi;
    PlacementExtras extras;
    if (manifest_) extras.inside_walls = manifest_->transmitters_inside_walls;
    std::vector<std::string> grid_notes;
    const std::vector<PositionStatistics> drawn = placement_rows(*rows, plane, extras, grid_notes);
    // With a level, each position's share of the receivers at or above it, from the
    // receivers' fields per position (XMITFIELDS.npy) when the run wrote them.
    const std::optional<double> level = placement_level();
    if (const FieldRows* fields = level ? transmitter_fields() : nullptr) {
        try {
            for (const double share : coverage_per_position(
                     PositionCoverage(*fields, dbm_conversion(conversion_), *level)))
                extras.coverage_percent.push_back(100 * share);
        } catch (const MalformedFile& problem) {
            refuse(std::string(problem.what()) + "; no coverage per position in placement.svg.");
            extras.coverage_percent.clear();
        }
    }
    const HeatMapData data = placement_data(drawn, plane, gain, extras);
    HeatMapOptions style;
    if (plane == "xy") {
        load_walls();
        style.draw_walls = walls_known_;
    }
    style.level = level;
    if (level) style.warnings = level_warnings(*level, conversion_);
    style.coverage_title = false;
    style.colours = placement_colours(data, style.level);
    style.colour_step = kPlacementStepDb;
    style.run_lines = run_lines("transmitters in the " + plane + " plane");
    std::string caption =
        "Power reached by 90 % of the receivers for each transmitter position, "
        "dBm in " +
        number_text("%g", kPlacementStepDb) + " dB steps";
    if (style.level) {
        const std::string level = number_text("%g", *style.level) + " dBm";
        style.run_lines.push_back("Level " + level +
                                  ": hatched where fewer than 90 % of the "
                                  "receivers reach it");
        caption += "; level " + level + ", hatched below" + untrusted_caption(style.warnings);
    }
    style.notes.insert(style.notes.end(), grid_notes.begin(), grid_notes.end());
    style.notes.push_back("Best positions by the power 90 % of the receivers reach:");
    for (const PositionStatistics& best :
         best_positions(drawn, kBestPositions, extras.inside_walls)) {
        const std::string rank = std::to_string(style.best_positions.size() + 1);
        std::string text = rank + ". position " + std::to_string(best.number) + " at " +
                           point_text(best.position) + ": P90 " +
                           number_text("%.1f", best.p90 + gain) + " dBm, P50 " +
                           number_text("%.1f", best.p50 + gain) + " dBm, mean " +
                           number_text("%.1f", best.mean + gain) + " dBm";
        if (const std::string coverage = coverage_note(best.number, extras); !coverage.empty())
            text += ", " + coverage;
        const int u = plane == "yz" ? 1 : 0, v = plane == "xy" ? 1 : 2;
        style.best_positions.push_back(MapMark{best.position[static_cast<std::size_t>(u)],
                                               best.position[static_cast<std::size_t>(v)], rank,
                                               text});
        style.notes.push_back(text);
        remarks_.push_back("Best transmitter position " + text);
    }
    if (style.level)
        remarks_.push_back(placement_summary(data, *style.level) +
                           untrusted_caption(style.warnings));
    return emit("placement.svg", caption + " (XMITSTATS.DAT)", heat_map_svg(data, walls_, style));
}

// The level of the access-point plan and of the coverage per position: --level when the heat
// maps are in dBm.
double PictureRun::access_point_level() const {
    return options_.level && options_.unit == FieldUnit::Dbm ? *options_.level
                                                             : kDefaultAccessPointLevelDbm;
}

// XMITFIELDS.npy of a transmitter-grid run whose manifest gives the frequency, read once; nothing
// when the run did not write it or it is refused.
const FieldRows* PictureRun::transmitter_fields() {
    if (!transmitter_fields_loaded_ && manifest_ && manifest_->wavelength_m > 0 &&
        manifest_->lists(kTransmitterFields)) {
        transmitter_fields_loaded_ = true;
        const RunManifest& run = *manifest_;
        transmitter_fields_ = load(
            kTransmitterFields,
            options_.wants_access_points() ? "aps.csv" : "coverage per position in placement.svg",
            [&run](const fs::path& path) {
                NpyFieldFile read = NpyFieldFile::open(path, kTransmitterFields);
                check_matrix_shape(read, run.transmitters.size(),
                                   static_cast<std::size_t>(run.receivers.count),
                                   kTransmitterFields,
                                   "transmitter positions x receivers of the run");
                read.check_every_row();
                return read;
            });
    }
    return transmitter_fields_ ? &*transmitter_fields_ : nullptr;
}

// The plan reads XMITFIELDS.npy row by row as it goes: a row that can no longer be read (the
// file changed since it was checked) ends it like a refused file.
bool PictureRun::draw_checked_access_points() {
    try {
        return draw_access_points();
    } catch (const MalformedFile& problem) {
        refuse(std::string(problem.what()) + "; no aps.csv written.");
        for (const char* output : {"aps.csv", "best-server.svg", "sinr.svg", "rate.svg",
                                   "coverage.svg"})
            forget_picture(output);
        return true;
    }
}

// Why a plan has fewer access points than --aps asked for.
std::string plan_stopped_text(std::size_t chosen, double level_dbm) {
    const std::string level = number_text("%g", level_dbm) + " dBm";
    if (chosen == 0)
        return "--aps: no candidate position gives any receiver " + level +
               ": no access point chosen.";
    return "--aps: the plan stops at " + std::to_string(chosen) + " access point" +
           (chosen == 1 ? "" : "s") + ": no further position adds a receiver at " + level + ".";
}

// The access points chosen or given on the command line, from XMITFIELDS.npy: aps.csv, the maps
// of the plan and its section of the page.
bool PictureRun::draw_access_points() {
    const char* const outputs[] = {"aps.csv", "best-server.svg", "sinr.svg", "rate.svg",
                                   "coverage.svg"};
    for (const char* output : outputs) forget_picture(output);
    if (!options_.wants_access_points()) return true;
    const char* const needs = "--aps and --ap-positions need ";
    if (!manifest_ || !(manifest_->wavelength_m > 0)) {
        refuse(std::string(needs) + kManifest + " (positions, receivers, frequency): no aps.csv.");
        return true;
    }
    if (!manifest_->lists(kTransmitterFields)) {
        refuse(std::string(needs) + kTransmitterFields +
               ", the field of every receiver for every transmitter position, which this run "
               "did not write (" + kManifest + "): no aps.csv.");
        return true;
    }
    const FieldRows* fields = transmitter_fields();
    if (!fields) return true;  // refused, and said so
    // The run's positions, from the manifest, which the file's shape matched.
    const int positions = static_cast<int>(
        std::min<std::size_t>(fields->row_count(), std::numeric_limits<int>::max()));
    const std::vector<int>& given = options_.ap_positions;
    if (options_.access_points && *options_.access_points > positions) {
        refuse("--aps " + std::to_string(*options_.access_points) + ": the run has only " +
               std::to_string(positions) + " transmitter positions; no aps.csv.");
        return true;
    }
    for (const int number : given)
        if (number > positions) {
            refuse("--ap-positions: position " + std::to_string(number) + " is not one of the " +
                   "run's " + std::to_string(positions) + " transmitter positions; no aps.csv.");
            return true;
        }
    const RunManifest& run = *manifest_;
    const auto among = [](const std::vector<int>& numbers, int number) {
        return std::find(numbers.begin(), numbers.end(), number) != numbers.end();
    };
    for (const int number : given) {
        const char* where = among(run.transmitters_inside_walls, number) ? "inside a wall"
                            : among(run.transmitters_outside_building, number)
                                ? "outside the building"
                                : nullptr;
        if (where) {
            refuse("--ap-positions: position " + std::to_string(number) + " lies " + where + " (" +
                   kManifest + "); no access point can stand there; no aps.csv.");
            return true;
        }
    }
    AccessPointSettings settings{access_point_level(), options_.noise_dbm, options_.channels,
                                 options_.band.value_or(band_of_frequency(run.frequency_mhz))};
    if (const std::string beyond = channels_beyond_band(settings.band, settings.channels);
        !beyond.empty()) {
        refuse(beyond +
               (options_.band
                    ? ""
                    : " (the band of the run's " + number_text("%g", run.frequency_mhz) + " MHz)") +
               "; no aps.csv.");
        return true;
    }
    const std::vector<std::string> warnings =
        level_warnings(settings.level_dbm, dbm_conversion(conversion_));
    PositionCoverage coverage(*fields, dbm_conversion(conversion_), settings.level_dbm);
    for (const std::vector<int>* excluded :
         {&run.transmitters_inside_walls, &run.transmitters_outside_building})
        for (const int number : *excluded)
            if (number >= 1 && number <= positions)
                coverage.exclude(static_cast<std::size_t>(number - 1));
    std::vector<std::size_t> chosen;
    for (const int number : given) chosen.push_back(static_cast<std::size_t>(number - 1));
    if (options_.access_points)
        chosen = choose_positions(coverage, static_cast<std::size_t>(*options_.access_points));
    const AccessPointPlan plan = evaluate_plan(coverage, chosen, settings);
    std::vector<std::string> plan_notes = warnings;
    if (options_.access_points &&
        chosen.size() < static_cast<std::size_t>(*options_.access_points)) {
        const std::string stopped = plan_stopped_text(chosen.size(), settings.level_dbm);
        err_ << kTool << stopped << '\n';  // not a failure: the plan is what helps
        plan_notes.push_back(stopped);
    }
    std::vector<std::string> comments = plan_notes;
    if (plan.reachable < plan.counted) comments.push_back(reach_statement(plan, settings));
    if (!write_file("aps.csv", access_points_csv(plan, settings, run, comments))) return false;
    out_ << kTool << "wrote aps.csv\n";
    AccessPointScene scene;
    if (run.receivers.plane == "xy") {
        load_walls();
        if (walls_known_) scene.walls = &walls_;
    }
    scene.run_lines = run_lines("access points from " + std::string(kTransmitterFields));
    scene.level_warnings = warnings;
    const std::vector<AccessPointFigure> figures =
        access_point_figures(coverage, plan, settings, run, scene);
    if (figures.empty()) note("the run's receivers are no grid: no maps of the access points.");
    for (const AccessPointFigure& figure : figures) {
        const bool judged = figure.file == "best-server.svg" || figure.file == "coverage.svg";
        if (!emit(figure.file, figure.caption + (judged ? untrusted_caption(warnings) : ""),
                  figure.svg))
            return false;
    }
    sections_.push_back(access_point_section(
        plan, settings, run,
        options_.access_points ? "chosen for coverage, one at a time" : "given by --ap-positions",
        plan_notes));
    return true;
}

bool PictureRun::draw_curves() {
    const auto line = load("RCVR.RPL", "rcvr.svg", [this](const fs::path& path) {
        PlotFile read = read_rpl_file(path, "RCVR.RPL");
        if (manifest_) check_receiver_line(read, manifest_->receivers);
        return read;
    });
    if (line) {
        keep_run_facts(line->facts, facts_);
        bool any = false;
        for (const Curve& curve : line->curves) any = any || !curve.points.empty();
        if (!any)
            nothing_to_draw("RCVR.RPL", "rcvr.svg", "holds no data record");
        else if (!emit("rcvr.svg", "Field along the receiver line (RCVR.RPL)",
                       receiver_curves_svg(*line)))
            return false;
    }
    const std::string rays_file = rays_input();
    const auto rays = load(rays_file, "rays.svg", [&rays_file](const fs::path& path) {
        return rays_file == "RAYS.DAT" ? read_rays_dat_file(path, rays_file)
                                       : read_rpl_file(path, rays_file);
    });
    if (!rays) return true;
    keep_run_facts(rays->facts, facts_);
    for (const Curve& curve : rays->curves)
        for (const CurvePoint& point : curve.points)
            if (point.y > 0.0)
                return emit("rays.svg", "Rays reaching the receiver (" + rays_file + ")",
                            rays_svg(*rays));
    nothing_to_draw(rays_file, "rays.svg", "holds no ray of positive field");
    return true;
}

// A file of this run: listed by the manifest, or without one present in the directory.
bool PictureRun::written_here(const std::string& input) const {
    if (manifest_) return manifest_->lists(input);
    std::error_code error;
    return fs::exists(options_.directory / input, error);
}

// One picture per wall type from its ANGLEnn.DAT and FREQnn.DAT (three digits from wall
// type 100 on), for every wall type a deck can define.
bool PictureRun::draw_wall_types() {
    for (int n = 1; n <= kWallTypes; ++n) {
        const std::string number = number_text("%02.0f", n);
        const std::string picture = "walltype" + number + ".svg";
        const std::string angle_file = "ANGLE" + number + ".DAT";
        const std::string frequency_file = "FREQ" + number + ".DAT";
        std::optional<CoefficientTable> angle, frequency;
        const auto read = [](const std::string& file) {
            return [file](const fs::path& path) { return read_coefficient_table(path, file); };
        };
        if (written_here(angle_file)) angle = load(angle_file, picture, read(angle_file));
        if (written_here(frequency_file))
            frequency = load(frequency_file, picture, read(frequency_file));
        if (!angle && !frequency) {
            forget_picture(picture);
            continue;
        }
        const std::string type = angle ? angle->wall_type : frequency->wall_type;
        std::string sources = angle ? angle_file : "";
        if (frequency) sources += (sources.empty() ? "" : ", ") + frequency_file;
        if (!emit(
                picture,
                "Wall type " + type + ": |R| and |T| against angle and frequency (" + sources + ")",
                wall_type_svg(angle, frequency)))
            return false;
    }
    return true;
}

std::vector<PositionStatistics> PictureRun::checked_position_statistics(const fs::path& path) const {
    std::vector<PositionStatistics> rows = read_position_statistics(path, "XMITSTATS.DAT");
    if (manifest_) check_position_statistics(rows, *manifest_, "XMITSTATS.DAT");
    return rows;
}

bool PictureRun::export_files() {
    std::vector<std::string> written;
    const auto save = [&](const std::string& name, const std::string& text) {
        if (!write_file(name, text)) return false;
        out_ << kTool << "wrote " << name << '\n';
        written.push_back(name);
        return true;
    };
    const FieldConversion power = dbm_conversion(conversion_);
    if (!manifest_ || !(power.wavelength_m > 0)) {
        refuse("--export needs " + std::string(kManifest) +
               " (receiver positions and frequency): nothing exported.");
        return true;
    }
    const ReceiverSet& receivers = manifest_->receivers;
    if (manifest_->transmitters.empty()) {
        const auto rows = load("RCVR.DAT", "receivers.csv", [&receivers](const fs::path& path) {
            std::vector<ReceiverRow> read = read_receiver_rows(path, "RCVR.DAT", receivers);
            check_receiver_rows(read, receivers, "RCVR.DAT");
            return read;
        });
        if (rows && !save("receivers.csv", receivers_csv(*rows, power))) return false;
        if (rows && receivers.kind == "grid" && !save("et.vti", grid_vti(*rows, receivers, power)))
            return false;
    } else {
        const auto rows = load("XMITSTATS.DAT", "xmitstats.csv", [this](const fs::path& path) {
            return checked_position_statistics(path);
        });
        if (rows && !save("xmitstats.csv", statistics_csv(*rows, options_.rx_gain_dbi)))
            return false;
    }
    if (written.empty()) refuse("--export: nothing exported.");
    if (!written.empty()) {
        std::string list;
        for (const std::string& name : written) list += (list.empty() ? "" : ", ") + name;
        remarks_.push_back("Exported: " + list + ".");
    }
    return true;
}

int PictureRun::run() {
    std::error_code error;
    if (!fs::is_directory(options_.directory, error)) {
        err_ << kTool << options_.directory.string() << " is not a directory\n";
        return kExitFailed;
    }
    if (!load_manifest()) {
        // A page of an earlier drawing must not stand for this folder.
        forget_picture("index.html");
        return kExitFailed;
    }
    choose_conversion();
    const bool ok = draw_plan() && draw_receiver_grid() && draw_transmitter_grid() &&
                    draw_placement() && draw_checked_access_points() && draw_curves() &&
                    draw_wall_types() &&
                    (!options_.export_files || export_files());
    if (!ok) return kExitFailed;

    const std::string page = index_html(heading(), pictures_, merge_facts(facts_), remarks_, notes_,
                                        sections_, warnings_);
    if (!write_file("index.html", page)) return kExitFailed;
    out_ << kTool << "wrote index.html with " << pictures_.size() << " picture(s)\n";
    if (failed_) {
        err_ << kTool << "not every picture or export could be made (see above)\n";
        return kExitFailed;
    }
    return kExitDone;
}

}  // namespace

namespace {

// The value after an option, as a number; an error naming the option when there is none.
std::optional<double> number_after(const std::vector<std::string>& arguments, std::size_t& k,
                                   CommandLine& command) {
    const std::string& option = arguments[k];
    if (k + 1 < arguments.size())
        if (const auto value = parse_real(arguments[k + 1])) {
            ++k;
            return value;
        }
    command.error = option + " needs a number";
    return std::nullopt;
}

// The whole number after an option, from 1 to `largest`.
std::optional<int> count_after(const std::vector<std::string>& arguments, std::size_t& k,
                               int largest, CommandLine& command) {
    const std::string& option = arguments[k];
    if (k + 1 < arguments.size())
        if (const auto value = parse_integer(arguments[k + 1]); value && *value >= 1 &&
                                                               *value <= largest) {
            ++k;
            return static_cast<int>(*value);
        }
    command.error = option + " needs a whole number from 1 to " + std::to_string(largest);
    return std::nullopt;
}

// "3,17,42": position numbers from 1 on, each once.
std::vector<int> position_list(const std::vector<std::string>& arguments, std::size_t& k,
                               CommandLine& command) {
    std::vector<int> numbers;
    const std::string& list = k + 1 < arguments.size() ? arguments[k + 1] : std::string();
    for (const std::string_view item : split_items(list)) {
        const auto number = parse_integer(item);
        if (!number || *number < 1) {
            command.error = "--ap-positions needs position numbers from 1 on, such as 3,17,42";
            return {};
        }
        if (std::find(numbers.begin(), numbers.end(), *number) != numbers.end()) {
            command.error = "--ap-positions names position " + std::to_string(*number) + " twice";
            return {};
        }
        numbers.push_back(static_cast<int>(*number));
    }
    if (numbers.empty() || numbers.size() > static_cast<std::size_t>(kMostAccessPoints))
        command.error = "--ap-positions needs 1 to " + std::to_string(kMostAccessPoints) +
                        " position numbers, such as 3,17,42";
    else
        ++k;
    return numbers;
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& arguments) {
    CommandLine command;
    PlotOptions& options = command.options;
    bool directory_given = false;
    for (std::size_t k = 0; k < arguments.size() && command.error.empty(); ++k) {
        const std::string& argument = arguments[k];
        if (argument == "--help" || argument == "-h") {
            command.help = true;
        } else if (argument == "--version") {
            command.version = true;
        } else if (argument == "--unfinished") {
            options.unfinished = true;
        } else if (argument == "--linear") {
            options.unit = FieldUnit::Vm;
        } else if (argument == "--unit") {
            const auto unit =
                k + 1 < arguments.size() ? unit_from_word(arguments[k + 1]) : std::nullopt;
            if (unit) {
                options.unit = *unit;
                ++k;
            } else {
                command.error = "--unit needs one of dbm, dbuv, db, vm";
            }
        } else if (argument == "--rx-gain") {
            if (const auto gain = number_after(arguments, k, command)) options.rx_gain_dbi = *gain;
        } else if (argument == "--level") {
            options.level = number_after(arguments, k, command);
        } else if (argument == "--average") {
            const auto side = number_after(arguments, k, command);
            if (side && *side < 0) command.error = "--average needs a side of 0 m or more";
            if (side) options.average_m = *side;
        } else if (argument == "--range") {
            const auto low = number_after(arguments, k, command);
            const auto high = low ? number_after(arguments, k, command) : std::nullopt;
            if (low && high && !(*high > *low)) command.error = "--range needs MIN below MAX";
            if (low && high) options.range = Range{*low, *high};
            if (low && !high) command.error = "--range needs two numbers, MIN and MAX";
        } else if (argument == "--export") {
            options.export_files = true;
        } else if (argument == "--aps") {
            options.access_points = count_after(arguments, k, kMostAccessPoints, command);
        } else if (argument == "--ap-positions") {
            options.ap_positions = position_list(arguments, k, command);
        } else if (argument == "--channels") {
            if (const auto channels = count_after(arguments, k, 1000, command))
                options.channels = *channels;
        } else if (argument == "--band") {
            options.band =
                k + 1 < arguments.size() ? band_from_word(arguments[k + 1]) : std::nullopt;
            if (options.band)
                ++k;
            else
                command.error = "--band needs 2.4 or 5 (GHz)";
        } else if (argument == "--noise") {
            if (const auto noise = number_after(arguments, k, command)) options.noise_dbm = *noise;
        } else if (argument.size() > 1 && argument[0] == '-') {
            command.error = "unknown option " + argument;
        } else if (directory_given) {
            command.error = "more than one directory given";
        } else if (argument.empty()) {
            command.error = "empty directory name";
        } else {
            options.directory = argument;
            directory_given = true;
        }
    }
    // A received power above 1 mW is no coverage level indoors: most likely the sign was lost.
    if (command.error.empty() && options.level && options.unit == FieldUnit::Dbm &&
        *options.level > 0)
        command.error = "--level " + number_text("%g", *options.level) +
                        ": a received power above 0 dBm; did you mean --level " +
                        number_text("%g", -*options.level) + "?";
    if (command.error.empty() && options.band)
        command.error = channels_beyond_band(*options.band, options.channels);
    if (command.error.empty() && options.access_points && !options.ap_positions.empty())
        command.error = "--aps and --ap-positions exclude each other";
    if (command.error.empty() && options.wants_access_points() && options.level &&
        options.unit != FieldUnit::Dbm)
        command.error = "--aps and --ap-positions read --level in dBm: not with --unit other "
                        "than dbm";
    return command;
}

std::string usage_text() {
    return "usage: wavix-plot [OPTIONS] [DIRECTORY]\n"
           "Draws the result files of a finished WAVIX run in DIRECTORY (default: the current\n"
           "directory) as SVG pictures beside them, and index.html showing them all. When the\n"
           "run's manifest wavix-run.json is there, only the files that run wrote are drawn;\n"
           "a manifest that cannot be read, or whose run has not ended normally, is an error.\n"
           "  plan.svg                  from PLAN.LAB\n"
           "  et.svg, et-mean.svg       from ET.TBL (walls from AllWalls.dat): Et and its local\n"
           "                            mean, on one colour range\n"
           "  ex/ey/ez.svg              from EX/EY/EZ.TBL, on a colour range of their own\n"
           "  mif.svg                   from MIF.TBL: the largest receiver power reached from\n"
           "                            each transmitter position\n"
           "  placement.svg             from XMITSTATS.DAT: the power 90 % of the receivers\n"
           "                            reach, in 3 dB steps, the five best positions numbered\n"
           "  rcvr.svg                  from RCVR.RPL\n"
           "  rays.svg                  from RAYS.RPL or RAYS.DAT\n"
           "index.html shows the report; the component maps, mif.svg and the notes about files\n"
           "are in its collapsed Details section.\n"
           "Options:\n"
           "  --unit dbm|dbuv|db|vm  received power in dBm (default; needs the manifest's\n"
           "                         frequency), field in dBuV/m, dB re 1 V/m or V/m\n"
           "  --linear               the same as --unit vm\n"
           "  --rx-gain DBI          receiving antenna gain added to the power (default 0 dBi)\n"
           "  --range MIN MAX        colour range of the receiver maps, in the unit\n"
           "  --level X              contour at X over Et, the area below it hatched, and the\n"
           "                         share of receivers at or above it (coverage); on\n"
           "                         placement.svg (dBm) the positions whose 90 % power is\n"
           "                         below X hatched. A level less than 10 dB above the run's\n"
           "                         cutoff is flagged as not trustworthy; in dBm it must not\n"
           "                         be above 0\n"
           "  --average METRES       side of the local-mean window (default 1 m; 0: no map)\n"
           "  --export               also write receivers.csv, et.vti (receiver grid) or\n"
           "                         xmitstats.csv (transmitter grid)\n"
           "  --aps K                plan K Wi-Fi access points among the transmitter positions\n"
           "                         (XMITFIELDS.npy), each adding the most receivers at the\n"
           "                         level (--level, default -67 dBm), fewer when no position\n"
           "                         adds one: aps.csv, best-server.svg, sinr.svg, rate.svg,\n"
           "                         coverage.svg and a section of the page\n"
           "  --ap-positions N,N,..  the same for the given positions (numbers from 1)\n"
           "  --channels N           channels the access points share (default 3)\n"
           "  --band 2.4|5           their band: channels 1, 6, 11, 13 or 36, 40, 44, ...\n"
           "                         (default: the run's frequency, below 3000 MHz 2.4)\n"
           "  --noise DBM            noise floor for SINR and rate (default -95 dBm)\n"
           "  --unfinished           draw the files of a run whose manifest does not tell a\n"
           "                         normal end (still running, fatal stop, interrupted)\n"
           "  --version              show the version\n"
           "  --help                 show this text\n"
           "Every file is checked against the manifest (size, receivers, grid, positions); a\n"
           "file that does not match, is malformed, holds a value outside its physical range\n"
           "or is larger than " +
           std::to_string(kMaxFileBytes / (1024 * 1024)) +
           " MiB (refused by its size, unread; XMITFIELDS.npy is read\n"
           "row by row, bound by its header) gets no picture. Grids of more than\n" +
           std::to_string(kLargestVectorMap) +
           " cells are drawn as one embedded PNG image. Exit status: 0 when every picture\n"
           "and export was made, 1 when one was not, 2 for a wrong command line.\n";
}

// The version of wavix whose files the tool reads.
std::string version_text() {
#ifdef NDEBUG
    return "wavix-plot 1K(A) (release build)\n";
#else
    return "wavix-plot 1K(A) (debug build)\n";
#endif
}

int make_pictures(const PlotOptions& options, std::ostream& out, std::ostream& err) {
    PictureRun run(options, out, err);
    return run.run();
}

int run_wavix_plot(const std::vector<std::string>& arguments, std::ostream& out,
                   std::ostream& err) {
    const CommandLine command = parse_command_line(arguments);
    if (!command.error.empty()) {
        err << kTool << command.error << '\n' << usage_text();
        return kExitBadCommandLine;
    }
    if (command.help) {
        out << usage_text();
        return kExitDone;
    }
    if (command.version) {
        out << version_text();
        return kExitDone;
    }
    return make_pictures(command.options, out, err);
}

}  // namespace wavix_plot
