#include "plot/run/picture_run.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "io/safe_create.h"
#include "plot/drawing/svg_writer.h"
#include "plot/model/level_trust.h"

namespace wavix_plot {

namespace fs = std::filesystem;

namespace {

int axis_of(const std::string& name) {
    return name == "x" ? 0 : name == "y" ? 1 : name == "z" ? 2 : -1;
}

}  // namespace

std::string point_text(const Point3& p) {
    // Appended piece by piece: GCC 12 warns falsely of "(" + a temporary string once inlined.
    std::string text = "(";
    text += number_text("%.2f", p[0]) + ", " + number_text("%.2f", p[1]) + ", ";
    text += number_text("%.2f", p[2]) + ") m";
    return text;
}

void PictureRun::note(const std::string& text) {
    out << kTool << text << '\n';
    notes.push_back(text);
}

void PictureRun::refuse(const std::string& text) {
    err << kTool << text << '\n';
    notes.push_back(text);
    failed = true;
}

// A warning: on standard error and at the top of the page, once; the run still succeeds.
void PictureRun::warn(const std::string& text) {
    if (std::find(warnings.begin(), warnings.end(), text) != warnings.end()) return;
    err << kTool << text << '\n';
    warnings.push_back(text);
}

// The warning a level too near the run's cutoff carries (warned once), or none.
std::vector<std::string> PictureRun::level_warnings(double level,
                                                    const FieldConversion& conversion) {
    if (!manifest) return {};
    const std::optional<LevelTrust> trust = judge_level(*manifest, conversion, level);
    if (!trust || trust->trusted) return {};
    const std::string text = untrusted_level_text(*trust);
    warn(text);
    return {text};
}

bool PictureRun::write_file(const std::string& name, const std::string& content) {
    const fs::path path = options.directory / name;
    // Written in place, never through a symbolic link that stands at the name.
    int reason = 0;
    const int fd = SAFE_CREATE::OPEN_IN_PLACE(path.string(), reason);
    if (fd >= 0) {
        const char* p = content.data();
        const char* const end = p + content.size();
        while (reason == 0 && p < end) {
            const ssize_t n = ::write(fd, p, static_cast<std::size_t>(end - p));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) reason = n < 0 ? errno : EIO;
            else p += n;
        }
        if (::close(fd) != 0 && reason == 0) reason = errno;
        if (reason == 0) return true;
        // The reason the system gave (a full disk, a file-size limit).
        std::error_code ignored;
        fs::remove(path, ignored);
    }
    err << kTool << "cannot write " << path.string() << ": " << SAFE_CREATE::REASON(reason)
        << '\n';
    return false;
}

// A picture of an earlier run of the tool must not pass for one of this run's files; a
// symbolic link at its name is left alone and reported.
void PictureRun::forget_picture(const std::string& picture) {
    const fs::path path = options.directory / picture;
    if (SAFE_CREATE::REMOVE(path.string()) == SAFE_CREATE::LINK)
        refuse("cannot remove " + path.string() + ": " + SAFE_CREATE::REASON(SAFE_CREATE::LINK));
}

// The largest file read: the array of the fields at every receiver for every position is read
// row by row, so only its header and the manifest bound it; every other file is read whole.
std::uintmax_t PictureRun::size_limit(const std::string& input) const {
    return input == kTransmitterFields ? kLargestArrayBytes
                                       : std::min(options.largest_result_file, kMaxFileBytes);
}

void PictureRun::nothing_to_draw(const std::string& input, const std::string& picture,
                                 const std::string& reason) {
    note(input + " " + reason + ": no " + picture + ".");
    forget_picture(picture);
}

bool PictureRun::emit(const std::string& picture, const std::string& caption,
                      const std::string& svg, bool detail) {
    if (!write_file(picture, svg)) return false;
    out << kTool << "wrote " << picture << '\n';
    pictures.push_back(Picture{picture, caption, detail});
    return true;
}

void PictureRun::load_walls() {
    if (walls_loaded_) return;
    walls_loaded_ = true;
    const fs::path path = options.directory / "AllWalls.dat";
    std::error_code error;
    if ((manifest && !manifest->lists("AllWalls.dat")) || !fs::exists(path, error)) {
        if (manifest && manifest->lists("AllWalls.dat"))
            refuse("AllWalls.dat is listed in " + std::string(kManifest) +
                   " but not found: the heat maps show no walls.");
        else
            note("AllWalls.dat not found: the heat maps show no walls.");
        return;
    }
    try {
        if (manifest) check_listed_size(path, *manifest->listed("AllWalls.dat"));
        walls = read_walls_file(path, "AllWalls.dat");
        walls_known = true;
    } catch (const MalformedFile& problem) {
        refuse(std::string(problem.what()) + "; the heat maps show no walls.");
    }
}

// The title line about the run: frequency, where the receivers lie, threshold, images.
std::vector<std::string> PictureRun::run_lines(const std::string& what) const {
    if (!manifest) return {};
    const RunManifest& run = *manifest;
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
    if (!manifest || !manifest->source) return std::nullopt;
    const int u = axis_of(data.u_name), v = axis_of(data.v_name);
    if (u < 0 || v < 0) return std::nullopt;
    const Point3& p = *manifest->source;
    return MapMark{p[static_cast<std::size_t>(u)], p[static_cast<std::size_t>(v)], "",
                   "Transmitter at " + point_text(p)};
}

// The caption's word on the level: where the map is hatched.
std::string PictureRun::level_caption(const HeatMapData& data) const {
    if (!options.level) return "";
    return "; hatched below " + number_text("%g", *options.level) + " " + data.unit;
}

// XMITFIELDS.npy of a transmitter-grid run whose manifest gives the frequency, read once; nothing
// when the run did not write it or it is refused.
const FieldRows* PictureRun::transmitter_fields() {
    if (!transmitter_fields_loaded_ && manifest && manifest->wavelength_m > 0 &&
        manifest->lists(kTransmitterFields)) {
        transmitter_fields_loaded_ = true;
        const RunManifest& run = *manifest;
        transmitter_fields_ = load(
            kTransmitterFields,
            options.wants_access_points() ? "aps.csv" : "coverage per position in placement.svg",
            [&run](const fs::path& path) {
                NpyFieldFile read = NpyFieldFile::open(path, kTransmitterFields);
                check_matrix_shape(
                    read, run.transmitters.size(), static_cast<std::size_t>(run.receivers.count),
                    kTransmitterFields, "transmitter positions x receivers of the run");
                read.check_every_row();
                return read;
            });
    }
    return transmitter_fields_ ? &*transmitter_fields_ : nullptr;
}

std::vector<PositionStatistics> PictureRun::checked_position_statistics(
    const fs::path& path) const {
    std::vector<PositionStatistics> rows = read_position_statistics(path, "XMITSTATS.DAT");
    if (manifest) check_position_statistics(rows, *manifest, "XMITSTATS.DAT");
    return rows;
}

}  // namespace wavix_plot
