#include "plot/run/sections.h"

#include <algorithm>

#include "plot/drawing/derived_maps.h"
#include "plot/drawing/heat_map.h"
#include "plot/drawing/svg_writer.h"
#include "plot/readers/tbl_reader.h"

namespace wavix_plot {

namespace fs = std::filesystem;

namespace {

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

bool draw_receiver_grid(PictureRun& tool) {
    std::vector<GridPicture> maps;
    std::optional<HeatMapData> mean;                      // the local mean of Et beside the raw map
    std::optional<Range> total_values, component_values;  // the values of Et, of the components
    for (const TableSource& source : kComponentTables) {
        const auto table =
            tool.load(source.input, source.picture, [&tool, &source](const fs::path& path) {
                FieldTable read = read_tbl_file(path, source.input);
                if (tool.manifest) check_receiver_table(read, tool.manifest->receivers);
                return read;
            });
        if (!table) continue;
        keep_run_facts(table->facts, tool.facts);
        if (table->points.empty()) {
            tool.nothing_to_draw(source.input, source.picture, "holds no grid point");
            continue;
        }
        const bool total = source.input == std::string(kTotalField);
        if (total && tool.options.average_m > 0) {
            mean = local_mean_data(*table, tool.options.average_m, tool.conversion);
            if (!mean) tool.note("ET.TBL is no regular grid: no et-mean.svg.");
        }
        // Only the cells are kept: a large grid must not lie in memory twice.
        GridPicture map{source, lies_in_xy_plane(*table), heat_map_data(*table, tool.conversion)};
        std::optional<Range>& values = total ? total_values : component_values;
        if (const auto range = value_range(map.data))
            values = values ? Range{std::min(values->low, range->low),
                                    std::max(values->high, range->high)}
                            : *range;
        if (total && tool.options.level)
            tool.remarks.push_back(
                coverage_text(map.data, *tool.options.level) + " (total field Et, " + kTotalField +
                ")" + untrusted_caption(tool.level_warnings(*tool.options.level, tool.conversion)) +
                ".");
        maps.push_back(std::move(map));
    }
    if (!mean) tool.forget_picture("et-mean.svg");

    const std::string unit = unit_label(tool.conversion.unit);
    for (const GridPicture& map : maps) {
        const bool total = map.source.input == std::string(kTotalField);
        HeatMapOptions style;
        style.conversion = tool.conversion;
        style.colours = tool.options.range
                            ? *tool.options.range
                            : (total ? total_values : component_values).value_or(range_of({}));
        // The level is one of received power or field: it judges Et, not a component.
        if (total) style.level = tool.options.level;
        if (style.level) style.warnings = tool.level_warnings(*style.level, tool.conversion);
        if (map.in_xy_plane) {
            tool.load_walls();
            style.draw_walls = tool.walls_known;
        }
        style.run_lines = tool.run_lines("");
        style.transmitter = tool.transmitter_mark(map.data);
        const std::string caption = std::string(map.source.caption) + ", " + unit + " (" +
                                    map.source.input + ")" + tool.level_caption(map.data) +
                                    untrusted_caption(style.warnings);
        if (!tool.emit(map.source.picture, caption, heat_map_svg(map.data, tool.walls, style),
                       map.source.detail))
            return false;
        if (total && mean) {
            // The coverage is Et's, stated once; the local mean is hatched by the same level.
            style.coverage_title = false;
            style.transmitter = tool.transmitter_mark(*mean);
            const std::string mean_caption = mean->titles.back() + ", " + unit +
                                             tool.level_caption(*mean) +
                                             untrusted_caption(style.warnings);
            if (!tool.emit("et-mean.svg", mean_caption, heat_map_svg(*mean, tool.walls, style)))
                return false;
        }
    }
    return true;
}

// The page's word on a run of several transmitter grids; empty for one.
std::string several_grids_text(const PictureRun& tool) {
    if (!tool.manifest || tool.manifest->transmitter_grids.size() < 2) return "";
    const TransmitterGridLine& last = tool.manifest->transmitter_grids.back();
    return "The run has " + std::to_string(tool.manifest->transmitter_grids.size()) +
           " transmitter grids (" + std::to_string(tool.manifest->transmitters.size()) +
           " positions): MIF.TBL and mif.svg describe the last grid only (positions " +
           std::to_string(last.first) + " to " + std::to_string(last.first + last.count - 1) +
           "); XMITSTATS.DAT, XMITFIELDS.npy and placement.svg hold every position.";
}

bool draw_transmitter_grid(PictureRun& tool) {
    const std::string several_grids = several_grids_text(tool);
    if (!several_grids.empty()) tool.remarks.push_back(several_grids);
    const TableSource& source = kTransmitterTable;
    const auto table =
        tool.load(source.input, source.picture, [&tool, &source](const fs::path& path) {
            FieldTable read = read_tbl_file(path, source.input);
            if (tool.manifest) check_transmitter_table(read, *tool.manifest);
            return read;
        });
    if (!table) return true;
    keep_run_facts(table->facts, tool.facts);
    if (table->points.empty()) {
        tool.nothing_to_draw(source.input, source.picture, "holds no grid point");
        return true;
    }
    HeatMapOptions style;
    style.conversion = tool.conversion;
    if (lies_in_xy_plane(*table)) {
        tool.load_walls();
        style.draw_walls = tool.walls_known;
    }
    style.run_lines = tool.run_lines("");
    // Each cell is the strongest single receiver for a transmitter there: bright near a
    // receiver, which says little about where to put the transmitter.
    const std::string title = std::string("Largest receiver ") +
                              (tool.conversion.unit == FieldUnit::Dbm ? "power" : "field") +
                              " reached from each transmitter position";
    style.notes.push_back(
        "Each position: the strongest single receiver. placement.svg ranks the "
        "positions by the power 90 % of the receivers reach.");
    if (!several_grids.empty())
        style.notes.push_back(
            "Of several transmitter grids, the last one only; placement.svg shows every grid.");
    HeatMapData data = heat_map_data(*table, tool.conversion);
    data.titles.front() = title;
    const std::string caption = title + ", " + unit_label(tool.conversion.unit) + " (" +
                                source.input + (several_grids.empty() ? "" : ", the last grid") +
                                ")";
    return tool.emit(source.picture, caption, heat_map_svg(data, tool.walls, style), source.detail);
}

}  // namespace

bool draw_field_maps(PictureRun& tool) {
    return draw_receiver_grid(tool) && draw_transmitter_grid(tool);
}

}  // namespace wavix_plot
