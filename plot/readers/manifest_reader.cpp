#include "plot/readers/manifest_reader.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>

#include "plot/readers/text_file.h"

namespace wavix_plot {

namespace {

using Json = nlohmann::json;

// The manifest is small (a few kB; a grid of 10000 transmitter positions some 500 kB): a
// larger file is no manifest and is not parsed.
constexpr std::uintmax_t kMaxManifestBytes = 16u * 1024u * 1024u;

std::string text_of(const Json& object, const char* name) {
    const auto value = object.find(name);
    return value != object.end() && value->is_string() ? value->get<std::string>() : std::string();
}

// A number of the run; anything but a finite number of a magnitude a run can write counts as
// absent (0).
double number_of(const Json& object, const char* name) {
    const auto value = object.find(name);
    if (value == object.end() || !value->is_number()) return 0.0;
    const double number = value->get<double>();
    return std::isfinite(number) && std::abs(number) <= kLargestMagnitude ? number : 0.0;
}

// A number the run may leave out or write as null (nothing then).
std::optional<double> optional_number_of(const Json& object, const char* name) {
    const auto value = object.find(name);
    if (value == object.end() || !value->is_number()) return std::nullopt;
    const double number = value->get<double>();
    if (!std::isfinite(number) || std::abs(number) > kLargestMagnitude) return std::nullopt;
    return number;
}

bool is_count(double value, double largest) {
    return value >= 0 && value <= largest && value == std::floor(value);
}

// A count of the run: a whole number from 0 up to the largest int. Anything else (a fraction,
// a negative or an absurd magnitude, which no run writes) counts as absent.
int count_of(const Json& object, const char* name) {
    const double value = number_of(object, name);
    return is_count(value, std::numeric_limits<int>::max()) ? static_cast<int>(value) : 0;
}

const Json* member(const Json& object, const char* name) {
    const auto value = object.find(name);
    return value != object.end() ? &*value : nullptr;
}

std::optional<Point3> point_of(const Json* value) {
    if (!value || !value->is_array() || value->size() != 3) return std::nullopt;
    Point3 point{};
    for (std::size_t k = 0; k < 3; ++k) {
        const Json& item = (*value)[k];
        if (!item.is_number()) return std::nullopt;
        point[k] = item.get<double>();
        if (!std::isfinite(point[k]) || std::abs(point[k]) > kLargestMagnitude) return std::nullopt;
    }
    return point;
}

ReceiverSet receivers_of(const Json* value) {
    ReceiverSet set;
    if (!value || !value->is_object()) return set;
    set.kind = text_of(*value, "kind");
    set.count = count_of(*value, "count");
    set.first = point_of(member(*value, "first_m"));
    set.last = point_of(member(*value, "last_m"));
    set.separation = number_of(*value, "separation_m");
    set.columns = count_of(*value, "columns");
    set.rows = count_of(*value, "rows");
    set.plane = text_of(*value, "plane");
    set.fixed_axis = text_of(*value, "fixed_axis");
    set.fixed_coordinate = number_of(*value, "fixed_coordinate_m");
    return set;
}

// The size in bytes a manifest gives for a file; a value that is no whole number of bytes is
// a damaged manifest.
std::uintmax_t bytes_of(const Json& value, const std::string& file, const std::string& manifest) {
    const double bytes = value.is_number() ? value.get<double>() : -1.0;
    if (!is_count(bytes, 9.0e15))
        throw MalformedFile(manifest, 0, "the size of " + file + " is no number of bytes");
    return static_cast<std::uintmax_t>(bytes);
}

// "files": names, or objects {"name": ..., "bytes": ...}; sizes may also come as a map
// "file_bytes": {name: bytes}. A file without a size is not checked for it.
std::vector<ListedFile> files_of(const Json& root, const std::string& manifest) {
    const Json* files = member(root, "files");
    if (!files || !files->is_array())
        throw MalformedFile(manifest, 0, "holds no list of \"files\"");
    std::vector<ListedFile> listed;
    for (const Json& item : *files) {
        ListedFile file;
        if (item.is_string()) {
            file.name = item.get<std::string>();
        } else if (item.is_object() && member(item, "name") && (*member(item, "name")).is_string()) {
            file.name = text_of(item, "name");
            if (const Json* bytes = member(item, "bytes"))
                file.bytes = bytes_of(*bytes, file.name, manifest);
        } else {
            throw MalformedFile(manifest, 0,
                                "an entry of \"files\" is neither a name nor {\"name\": ...}");
        }
        listed.push_back(file);
    }
    if (const Json* sizes = member(root, "file_bytes"); sizes && sizes->is_object())
        for (ListedFile& file : listed)
            if (const Json* bytes = member(*sizes, file.name.c_str()))
                file.bytes = bytes_of(*bytes, file.name, manifest);
    return listed;
}

// A list of positions of a transmitter grid of `positions` positions ("positions_inside_walls"):
// their numbers, from 1 in grid order; absent, none. Anything else is a damaged manifest, since
// the positions it names are drawn apart from the others and never chosen.
std::vector<int> position_numbers(const Json& grid, const char* name, std::size_t positions,
                                  const std::string& manifest) {
    const Json* list = member(grid, name);
    if (!list) return {};
    std::vector<int> numbers;
    const auto in_range = [positions](const Json& item) {
        return item.is_number_integer() && item.get<std::int64_t>() >= 1 &&
               item.get<std::int64_t>() <= static_cast<std::int64_t>(positions);
    };
    if (list->is_array())
        for (const Json& item : *list) {
            if (!in_range(item)) break;
            numbers.push_back(item.get<int>());
        }
    if (!list->is_array() || numbers.size() != list->size())
        throw MalformedFile(manifest, 0,
                            "\"" + std::string(name) +
                                "\" is no list of position numbers from 1 to " +
                                std::to_string(positions));
    return numbers;
}

// "grids": one object per grid line; an entry that is not a whole grid is left out.
std::vector<TransmitterGridLine> grid_lines(const Json& grid) {
    std::vector<TransmitterGridLine> lines;
    const Json* list = member(grid, "grids");
    if (!list || !list->is_array()) return lines;
    for (const Json& item : *list) {
        if (!item.is_object()) continue;
        TransmitterGridLine line{text_of(item, "plane"),  count_of(item, "columns"),
                                 count_of(item, "rows"),  number_of(item, "separation_m"),
                                 count_of(item, "first"), count_of(item, "count")};
        if (line.first >= 1 && line.count >= 1) lines.push_back(line);
    }
    return lines;
}

std::optional<AntennaFacts> antenna_of(const Json* value) {
    if (!value || !value->is_object()) return std::nullopt;
    return AntennaFacts{text_of(*value, "kind"), text_of(*value, "file"), text_of(*value, "source"),
                        text_of(*value, "mounting"), optional_number_of(*value, "peak_gain_dbi")};
}

// The library's message without its "[json.exception.parse_error.101] " tag and, for a
// parse error, its "parse error at line 1, column 5: " position, which the reader tells itself.
std::string library_message(const Json::exception& error) {
    std::string what = error.what();
    if (const std::size_t tag = what.find("] "); what.rfind("[json.exception.", 0) == 0 &&
                                                  tag != std::string::npos)
        what.erase(0, tag + 2);
    if (what.rfind("parse error", 0) == 0)
        if (const std::size_t colon = what.find(": "); colon != std::string::npos)
            what.erase(0, colon + 2);
    return what;
}

// The whole document, or MalformedFile naming the line of the fault.
Json parse_document(const std::filesystem::path& path, const std::string& display_name) {
    // Read whole: the manifest is one long line, and JSON has no line length.
    const std::uintmax_t size = checked_file_size(path, display_name, kMaxManifestBytes);
    if (size == 0) throw MalformedFile(display_name, 0, "is empty");
    std::string text(static_cast<std::size_t>(size), '\0');
    std::ifstream in(path, std::ios::binary);
    if (!in || !in.read(text.data(), static_cast<std::streamsize>(size)))
        throw MalformedFile(display_name, 0, "cannot be read");
    try {
        return Json::parse(text);
    } catch (const Json::parse_error& error) {
        const std::size_t at = std::min<std::size_t>(error.byte, text.size());
        const int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + at, '\n'));
        throw MalformedFile(display_name, line, "not valid JSON: " + library_message(error));
    } catch (const Json::exception& error) {
        // A number beyond the range of a double, which the library refuses on its own.
        throw MalformedFile(display_name, 0, "not valid JSON: " + library_message(error));
    }
}

}  // namespace

std::array<int, 3> plane_axes(const std::string& plane) {
    if (plane == "xz") return {0, 2, 1};
    if (plane == "yz") return {1, 2, 0};
    return {0, 1, 2};
}

bool RunManifest::lists(const std::string& file) const {
    return listed(file) != nullptr;
}

const ListedFile* RunManifest::listed(const std::string& file) const {
    const auto found = std::find_if(files.begin(), files.end(),
                                    [&file](const ListedFile& listed) { return listed.name == file; });
    return found != files.end() ? &*found : nullptr;
}

RunManifest read_manifest(const std::filesystem::path& path, const std::string& display_name) {
    const Json root = parse_document(path, display_name);
    if (!root.is_object()) throw MalformedFile(display_name, 0, "is no JSON object");
    RunManifest run;
    run.files = files_of(root, display_name);
    run.status = text_of(root, "status");
    if (run.status.empty()) throw MalformedFile(display_name, 0, "holds no \"status\" of the run");
    run.deck = text_of(root, "deck");
    run.date = text_of(root, "date");
    run.frequency_mhz = number_of(root, "frequency_mhz");
    run.wavelength_m = number_of(root, "wavelength_m");
    // The impedance of free space divides the received power: only a positive one is taken.
    if (const double eta0 = number_of(root, "eta0_ohm"); eta0 > 0) run.eta0_ohm = eta0;
    run.source_power_mw = number_of(root, "source_power_mw");
    run.source_power_dbm = optional_number_of(root, "source_power_dbm");
    run.threshold_db = number_of(root, "threshold_db");
    run.cutoff_field_v_per_m = number_of(root, "cutoff_field_v_per_m");
    run.cutoff_dbm = optional_number_of(root, "cutoff_dbm");
    run.pruning = text_of(root, "pruning");
    run.pruning_margin_db = optional_number_of(root, "pruning_margin_db");
    run.antenna = antenna_of(member(root, "antenna"));
    run.source_kind = text_of(root, "source_kind");
    run.source = point_of(member(root, "source_location_m"));
    if (const Json* grid = member(root, "transmitter_grid"); grid && grid->is_object()) {
        run.transmitter_plane = text_of(*grid, "plane");
        run.transmitter_columns = count_of(*grid, "columns");
        run.transmitter_rows = count_of(*grid, "rows");
        if (const Json* positions = member(*grid, "positions_m"); positions && positions->is_array())
            for (const Json& position : *positions)
                if (const auto point = point_of(&position)) run.transmitters.push_back(*point);
        run.transmitters_inside_walls = position_numbers(*grid, "positions_inside_walls",
                                                         run.transmitters.size(), display_name);
        run.transmitters_outside_building = position_numbers(*grid, "positions_outside_building",
                                                             run.transmitters.size(), display_name);
        run.transmitter_grids = grid_lines(*grid);
    }
    run.receivers = receivers_of(member(root, "receivers"));
    run.images = count_of(root, "images");
    run.walls = count_of(root, "walls");
    if (const Json* walls = member(root, "wall_list"); walls && walls->is_array())
        for (const Json& wall : *walls) {
            if (!wall.is_object()) continue;
            const auto p1 = point_of(member(wall, "point1_m"));
            const auto p2 = point_of(member(wall, "point2_m"));
            const auto normal = point_of(member(wall, "normal"));
            if (!p1 || !p2 || !normal) continue;
            run.wall_list.push_back(
                BuiltWall{text_of(wall, "construction"),
                          WallPanel{*p1, *p2, number_of(wall, "thickness_m"), *normal}});
        }
    if (const Json* elapsed = member(root, "elapsed_s"); elapsed && elapsed->is_object()) {
        run.tree_seconds = number_of(*elapsed, "image_tree");
        run.receiver_seconds = number_of(*elapsed, "receiver_loop");
    }
    return run;
}

}  // namespace wavix_plot
