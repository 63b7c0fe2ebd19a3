/*
 * Fills a RunManifest from the manifest's JSON tree. Only the list of files is required, and
 * without it MalformedFile is thrown. The other fields go through small helpers that turn a
 * missing member, or one of the wrong kind, into an empty string, zero or no point, so a manifest
 * with gaps still loads. For texts and counts a caller therefore cannot tell an absent field from
 * one written as empty or 0.
 */
#include "manifest_reader.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "json_reader.h"
#include "text_file.h"

namespace wavix_plot {

namespace {

using Kind = JsonValue::Kind;

std::string text_of(const JsonValue& object, const char* name) {
    const JsonValue* value = object.member(name);
    return value && value->kind == Kind::String ? value->text : std::string();
}

double number_of(const JsonValue& object, const char* name) {
    const JsonValue* value = object.member(name);
    return value && value->kind == Kind::Number ? value->number : 0.0;
}

// A count of the run: a whole number from 0 up to the largest int. Anything else (a fraction,
// a negative or an absurd magnitude, which no run writes) counts as absent.
int count_of(const JsonValue& object, const char* name) {
    const double value = number_of(object, name);
    // The range is tested before the cast, which is undefined for a double that int cannot hold.
    // 12.0 gives 12, while 2.5 differs from its floor 2 and gives 0.
    const bool whole =
        value >= 0 && value <= std::numeric_limits<int>::max() && value == std::floor(value);
    return whole ? static_cast<int>(value) : 0;
}

// Takes a pointer so that the result of member() can be passed straight in, null included. An
// array such as [1, 2] or [1, 2, "3"] gives no point rather than a partly filled one.
std::optional<Point3> point_of(const JsonValue* value) {
    if (!value || value->kind != Kind::Array || value->items.size() != 3) return std::nullopt;
    Point3 point{};
    for (std::size_t k = 0; k < 3; ++k) {
        if (value->items[k].kind != Kind::Number) return std::nullopt;
        point[k] = value->items[k].number;
    }
    return point;
}

ReceiverSet receivers_of(const JsonValue* value) {
    ReceiverSet set;
    if (!value || value->kind != Kind::Object) return set;
    set.kind = text_of(*value, "kind");
    set.count = count_of(*value, "count");
    set.first = point_of(value->member("first_m"));
    set.last = point_of(value->member("last_m"));
    set.separation = number_of(*value, "separation_m");
    set.columns = count_of(*value, "columns");
    set.rows = count_of(*value, "rows");
    set.plane = text_of(*value, "plane");
    set.fixed_axis = text_of(*value, "fixed_axis");
    set.fixed_coordinate = number_of(*value, "fixed_coordinate_m");
    return set;
}

}  // namespace

// Exact comparison with the names as the manifest writes them; another spelling of the same path
// is not found.
bool RunManifest::lists(const std::string& file) const {
    return std::find(files.begin(), files.end(), file) != files.end();
}

RunManifest read_manifest(const std::filesystem::path& path, const std::string& display_name) {
    const JsonValue root = read_json_file(path, display_name);
    const JsonValue* files = root.member("files");
    // A root that is no object has no members, so files is null then and its kind is not read.
    if (root.kind != Kind::Object || !files || files->kind != Kind::Array)
        throw MalformedFile(display_name, 0, "holds no list of \"files\"");
    RunManifest run;
    for (const JsonValue& file : files->items)
        if (file.kind == Kind::String) run.files.push_back(file.text);
    run.status = text_of(root, "status");
    run.deck = text_of(root, "deck");
    run.date = text_of(root, "date");
    run.frequency_mhz = number_of(root, "frequency_mhz");
    run.wavelength_m = number_of(root, "wavelength_m");
    // The impedance of free space divides the received power: only a positive one is taken.
    if (const double eta0 = number_of(root, "eta0_ohm"); eta0 > 0) run.eta0_ohm = eta0;
    run.source_power_mw = number_of(root, "source_power_mw");
    run.threshold_db = number_of(root, "threshold_db");
    run.source_kind = text_of(root, "source_kind");
    run.source = point_of(root.member("source_location_m"));
    if (const JsonValue* grid = root.member("transmitter_grid");
        grid && grid->kind == Kind::Object) {
        run.transmitter_plane = text_of(*grid, "plane");
        // If positions_m is no array, its items are empty and the loop does nothing. An entry that
        // is no triple of numbers is dropped, which moves the later transmitters down by one
        // index.
        if (const JsonValue* positions = grid->member("positions_m"))
            for (const JsonValue& position : positions->items)
                if (const auto point = point_of(&position)) run.transmitters.push_back(*point);
    }
    run.receivers = receivers_of(root.member("receivers"));
    run.images = count_of(root, "images");
    run.walls = count_of(root, "walls");
    if (const JsonValue* walls = root.member("wall_list"))
        for (const JsonValue& wall : walls->items) {
            const auto p1 = point_of(wall.member("point1_m"));
            const auto p2 = point_of(wall.member("point2_m"));
            const auto normal = point_of(wall.member("normal"));
            // A wall without both points and its normal is skipped, so wall_list can be shorter
            // than the walls count, which is read on its own. A missing thickness does not drop
            // the wall but reads as 0.
            if (!p1 || !p2 || !normal) continue;
            run.wall_list.push_back(
                BuiltWall{text_of(wall, "construction"),
                          WallPanel{*p1, *p2, number_of(wall, "thickness_m"), *normal}});
        }
    if (const JsonValue* elapsed = root.member("elapsed_s");
        elapsed && elapsed->kind == Kind::Object) {
        run.tree_seconds = number_of(*elapsed, "image_tree");
        run.receiver_seconds = number_of(*elapsed, "receiver_loop");
    }
    return run;
}

}  // namespace wavix_plot
