/*
 * Draws a grid of field values as an SVG page. heat_map_data turns a field table into cells, and
 * heat_map_svg turns cells, walls and options into the page; its overload for a table chains the
 * two. The cell centres give the cell size, this gives the plot frame, and the frame gives the two
 * axes that take metres to page units. The drawing steps add to one SvgWriter, so a later call
 * paints over an earlier one. Cells, walls, hatching and contour are clipped to "plot-area", which
 * heat_map_svg has to define in the same page.
 */
#include "heat_map.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "colour_map.h"
#include "grid_statistics.h"
#include "png_image.h"
#include "plot_axes.h"
#include "svg_writer.h"

namespace wavix_plot {

namespace {

constexpr double kPageWidth = 820;
// The area spans 90 to 630 of the 820 page units. The rest on the right holds the colour bar or
// the legend, which are placed from these constants.
constexpr double kAreaLeft = 90;
constexpr double kAreaWidth = 540;
constexpr double kAreaHeight = 420;
constexpr double kBarWidth = 20;
constexpr int kBarSteps = 64;

// The smallest gap between distinct sorted values: the grid's spacing along one axis.
double grid_spacing(std::vector<double> values) {
    // The values come in by copy, so sorting leaves the caller's list as it was. Sorted values 0,
    // 0, 0.5, 1.5 have the gaps 0, 0.5 and 1, and the result is 0.5. Gaps of 0 come from cells
    // that share a coordinate and are skipped. With fewer than two distinct values the result is
    // 0, which cell_geometry takes as no spacing.
    std::sort(values.begin(), values.end());
    double spacing = 0.0;
    for (std::size_t k = 1; k < values.size(); ++k) {
        const double gap = values[k] - values[k - 1];
        if (gap > 0.0 && (spacing == 0.0 || gap < spacing)) spacing = gap;
    }
    return spacing;
}

// The size and extent of the cells in data units, worked out once so that all drawing steps agree
// on where a cell begins and ends.
struct CellGeometry {
    double du = 1.0;  // cell width along u (data units)
    double dv = 1.0;  // cell height along v
    Range u;          // extent of the cells along u
    Range v;
    double u_first = 0.0;  // the first cell's centre
    double v_first = 0.0;
};

// Cells are given by their centres, so the extent reaches half a cell beyond the outermost ones.
// Centres 0, 1 and 2 give a width of 1 and an extent of -0.5 to 2.5.
CellGeometry cell_geometry(const HeatMapData& data) {
    std::vector<double> us, vs;
    for (const HeatCell& cell : data.cells) {
        us.push_back(cell.u);
        vs.push_back(cell.v);
    }
    CellGeometry cells;
    const double du = grid_spacing(us);
    const double dv = grid_spacing(vs);
    // A grid of one column or one row takes its cell size from the other direction.
    cells.du = du > 0.0 ? du : (dv > 0.0 ? dv : 1.0);
    // This has to follow the line above, as cells.du is by now settled and positive. A single cell
    // has no spacing either way and becomes 1 by 1.
    cells.dv = dv > 0.0 ? dv : cells.du;
    const Range u = range_of(us), v = range_of(vs);
    cells.u_first = u.low;
    cells.v_first = v.low;
    cells.u = usable_range({u.low - cells.du / 2, u.high + cells.du / 2});
    cells.v = usable_range({v.low - cells.dv / 2, v.high + cells.dv / 2});
    return cells;
}

// The plot area: the same scale on both axes, as on a map, unless that would squeeze one side
// below a readable size.
Frame plot_frame(const CellGeometry& cells, double top) {
    const double u_span = cells.u.high - cells.u.low;
    const double v_span = cells.v.high - cells.v.low;
    // The smaller scale lets both sides fit. A square extent of 10 by 10 gets min(54, 42) = 42
    // units per metre, so the plot is 420 by 420 and is centred with its left edge at 150.
    const double scale = std::min(kAreaWidth / u_span, kAreaHeight / v_span);
    double width = u_span * scale, height = v_span * scale;
    // An extent of 100 by 10 would come out as 540 by 54 and so takes the full area, giving up the
    // equal scale. The negated tests also catch a NaN, for which a plain "less than" would be
    // false.
    if (!(width >= 120) || !(height >= 120)) width = kAreaWidth, height = kAreaHeight;
    return Frame{kAreaLeft + (kAreaWidth - width) / 2, top, width, height};
}

std::string value_text(double value) {
    return number_text("%.6g", value);
}

std::string position_text(const HeatMapData& data, double u, double v) {
    return data.u_name + " = " + number_text("%.2f", u) + " m, " + data.v_name + " = " +
           number_text("%.2f", v) + " m";
}

// Where a value lies on the colour scale, 0 to 1.
double scale_position(double value, Range colours) {
    // The two ends must differ, which is why heat_map_svg passes the range through usable_range
    // first. A value outside the range gives a result outside 0 to 1, and image_index clamps it
    // before counting steps.
    return (value - colours.low) / (colours.high - colours.low);
}

// The colour of a cell with a value: its place on the scale, or its category.
class CellColours {
  public:
    CellColours(Range colours, const std::vector<ColourKey>& categories)
        : colours_(colours), categories_(categories) {}

    // The value is rounded to the nearest index, so 1.8 picks category 2. The result is null
    // without categories, for a NaN, or for an index outside the list: with three categories, 2.6
    // rounds to 3 and has none. The range test comes before the cast, which would be undefined for
    // such values.
    const ColourKey* category(double value) const {
        const double index = std::round(value);
        if (categories_.empty() || !(index >= 0) || index >= static_cast<double>(categories_.size()))
            return nullptr;
        return &categories_[static_cast<std::size_t>(index)];
    }
    // A value without a category falls back to the continuous scale.
    std::string colour(double value) const {
        if (const ColourKey* key = category(value)) return key->colour;
        return hex_colour(viridis(scale_position(value, colours_)));
    }
    // The 254 colours of a large map's image after transparency and no field.
    std::vector<Rgb> image_colours() const;
    std::uint8_t image_index(double value) const;

  private:
    Range colours_;
    // Held by reference, so the list must outlive this object. In heat_map_svg it belongs to the
    // options, which last for the whole call.
    const std::vector<ColourKey>& categories_;
};

// Each cell is stroked in its own colour a little beyond its edges, so that neighbours overlap
// and no background shows between them at any zoom.
void draw_cells(SvgWriter& svg, const HeatMapData& data, const CellGeometry& cells,
                const Axis& u_axis, const Axis& v_axis, const CellColours& colours) {
    svg.open_group(" class=\"cells\" clip-path=\"url(#plot-area)\" stroke-width=\"0.6\"");
    for (std::size_t k = 0; k < data.cells.size(); ++k) {
        const HeatCell& cell = data.cells[k];
        // The edges are half a cell from the centre. The v axis runs up the page, where y grows
        // downwards, so the higher v gives the smaller y0 and the height stays positive.
        const double x0 = u_axis.to_page(cell.u - cells.du / 2);
        const double x1 = u_axis.to_page(cell.u + cells.du / 2);
        const double y0 = v_axis.to_page(cell.v + cells.dv / 2);
        const double y1 = v_axis.to_page(cell.v - cells.dv / 2);
        const std::string where = position_text(data, cell.u, cell.v);
        // The notes run parallel to the cells and may be a shorter list, so the index is checked
        // before it is used.
        const std::string note =
            k < data.cell_notes.size() && !data.cell_notes[k].empty() ? ", " + data.cell_notes[k]
                                                                      : "";
        // A cell without a field has no value to show, so it gets the fixed grey key and no
        // data-value attribute.
        if (!cell.has_value) {
            svg.rect(x0, y0, x1 - x0, y1 - y0,
                     std::string(" class=\"cell no-data\" fill=\"") + kNoDataColour +
                         "\" stroke=\"" + kNoDataColour + "\"",
                     where + ": no field" + note);
            continue;
        }
        const std::string colour = colours.colour(cell.value);
        const ColourKey* key = colours.category(cell.value);
        svg.rect(x0, y0, x1 - x0, y1 - y0,
                 " class=\"cell\" fill=\"" + colour + "\" stroke=\"" + colour + "\" data-value=\"" +
                     value_text(cell.value) + "\"",
                 where + ": " +
                     (key ? key->label : number_text("%.4g", cell.value) + " " + data.unit) + note);
    }
    svg.close_group();
}

// The number of pixels along one axis of the cells' image: a pixel per cell, at most
// kLargestImageSide.
int image_side(Range extent, double cell_size) {
    // The extent divided by the cell size is a whole number only up to rounding errors, so it is
    // rounded and not cut off: 2.9999 must still give 3 cells.
    const double cells = std::round((extent.high - extent.low) / cell_size);
    if (!(cells >= 1)) return 1;
    return static_cast<int>(std::min<double>(cells, kLargestImageSide));
}

// The pixel of a coordinate along an axis of `pixels` pixels over `extent`.
int pixel_of(double value, Range extent, int pixels) {
    // A centre lies in the middle of its pixel. Over -0.5 to 2.5 with 3 pixels, the value 1 gives
    // 1.5 and so pixel 1. The clamp matters at the upper end, where 2.5 would give pixel 3, one
    // past the last.
    const double at = std::floor((value - extent.low) / (extent.high - extent.low) * pixels);
    return static_cast<int>(std::clamp<double>(at, 0, pixels - 1));
}

// The colours of the cells' image: 0 where no cell lies (transparent), 1 for no field, then
// the scale in kImageSteps steps.
constexpr int kImageSteps = 254;

PaletteColour palette_colour(Rgb colour) {
    return PaletteColour{static_cast<std::uint8_t>(colour.red),
                         static_cast<std::uint8_t>(colour.green),
                         static_cast<std::uint8_t>(colour.blue), 255};
}

// The colour "#rrggbb".
Rgb rgb_of(const std::string& hex) {
    // Each channel is two hex digits, starting after the "#" at places 1, 3 and 5. "#d62728" gives
    // 214, 39 and 40. std::stoi throws if no digit can be read.
    const auto channel = [&hex](std::size_t first) {
        return std::stoi(hex.substr(first, 2), nullptr, 16);
    };
    return Rgb{channel(1), channel(3), channel(5)};
}

// The order must match image_index: the n-th colour here ends up at palette place n + 2. With
// categories the list is theirs alone, and without them the first and last step are exactly the
// ends of the scale.
std::vector<Rgb> CellColours::image_colours() const {
    std::vector<Rgb> colours;
    for (const ColourKey& key : categories_) colours.push_back(rgb_of(key.colour));
    for (int k = 0; categories_.empty() && k < kImageSteps; ++k)
        colours.push_back(viridis(static_cast<double>(k) / (kImageSteps - 1)));
    return colours;
}

std::uint8_t CellColours::image_index(double value) const {
    // Rounded in the same way as in category, so that the image and the legend agree. Category 3
    // has palette place 5.
    if (category(value)) return static_cast<std::uint8_t>(2 + std::lround(value));
    // The middle of the scale gives 0.5 * 253 = 126.5, rounded to 127, and so place 129. The top
    // gives 2 + 253 = 255, the largest number a byte can hold.
    const double step =
        std::round(std::clamp(scale_position(value, colours_), 0.0, 1.0) * (kImageSteps - 1));
    // A NaN passes through the clamp unchanged, and casting it to int would be undefined, so it
    // takes the lowest step.
    return static_cast<std::uint8_t>(2 + (std::isnan(step) ? 0 : static_cast<int>(step)));
}

// The first two places are fixed: 0 is fully transparent, for pixels that no cell covers, and 1 is
// for no field. image_index starts at 2 for this reason.
std::vector<PaletteColour> cells_palette(const CellColours& colours) {
    std::vector<PaletteColour> palette = {PaletteColour{255, 255, 255, 0},
                                          palette_colour(rgb_of(kNoDataColour))};
    for (const Rgb colour : colours.image_colours()) palette.push_back(palette_colour(colour));
    return palette;
}

// The cells of a large grid as one image, a pixel per cell, stretched over the cells' extent.
void draw_cells_as_image(SvgWriter& svg, const HeatMapData& data, const CellGeometry& cells,
                         const Axis& u_axis, const Axis& v_axis, const CellColours& colours) {
    const int columns = image_side(cells.u, cells.du), rows = image_side(cells.v, cells.dv);
    PaletteImage image(columns, rows, cells_palette(colours));
    // Cells can share a pixel once image_side has capped the number of columns or rows.
    for (const HeatCell& cell : data.cells) {
        const int column = pixel_of(cell.u, cells.u, columns);
        // Image rows count from the top and v from the bottom, so the row is turned over: with 3
        // rows, the lowest cells go to row 2.
        const int row = rows - 1 - pixel_of(cell.v, cells.v, rows);
        image.set(column, row,
                  cell.has_value ? colours.image_index(cell.value) : 1);
    }
    const double x0 = u_axis.to_page(cells.u.low), x1 = u_axis.to_page(cells.u.high);
    const double y0 = v_axis.to_page(cells.v.high), y1 = v_axis.to_page(cells.v.low);
    // The image is stretched to the extent whatever its own proportions. The pixelated rendering
    // keeps the cell edges sharp, where smoothing would blend neighbouring values.
    svg.raw("<image class=\"cells-image\" x=\"" + page_number(x0) + "\" y=\"" + page_number(y0) +
            "\" width=\"" + page_number(x1 - x0) + "\" height=\"" + page_number(y1 - y0) +
            "\" preserveAspectRatio=\"none\" image-rendering=\"optimizeSpeed\" "
            "style=\"image-rendering:pixelated\" clip-path=\"url(#plot-area)\" "
            "data-columns=\"" + std::to_string(columns) + "\" data-rows=\"" +
            std::to_string(rows) + "\" href=\"" + png_data_uri(image) + "\"><title>" +
            escape_xml(data.file + ": " + std::to_string(data.cells.size()) +
                       " cells drawn as an image of " + std::to_string(columns) + " x " +
                       std::to_string(rows) + " pixels") +
            "</title></image>");
}

void draw_walls(SvgWriter& svg, const std::vector<WallPanel>& walls, const Axis& u_axis,
                const Axis& v_axis) {
    svg.open_group(
        " class=\"walls\" clip-path=\"url(#plot-area)\" fill=\"#ffffff\" fill-opacity=\"0.85\" "
        "stroke=\"#000000\" stroke-width=\"0.8\"");
    for (const WallPanel& wall : walls) {
        PlanRectangle box;
        // A panel for which plan_rectangle returns false gives no box and is left out.
        if (!plan_rectangle(wall, box)) continue;
        const double x0 = u_axis.to_page(box.x1), x1 = u_axis.to_page(box.x2);
        const double y0 = v_axis.to_page(box.y2), y1 = v_axis.to_page(box.y1);
        // SVG does not accept a negative width or height, so the box is normalised whichever way
        // round its corners come.
        svg.rect(std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0), std::abs(y1 - y0),
                 " class=\"wall\"");
    }
    svg.close_group();
}

// The contour at `level`: the edges between a cell at or above it and a neighbour with a value
// below it, so that the line follows the cells exactly as they are drawn.
void draw_contour(SvgWriter& svg, const HeatMapData& data, const CellGeometry& cells,
                  const Axis& u_axis, const Axis& v_axis, double level) {
    // The nearest whole index absorbs rounding errors in the coordinates. With a first centre of 0
    // and a width of 0.5, u = 1.5 is column 3.
    const auto column = [&](double u) { return std::lround((u - cells.u_first) / cells.du); };
    const auto row = [&](double v) { return std::lround((v - cells.v_first) / cells.dv); };
    long columns = 0, rows = 0;
    for (const HeatCell& cell : data.cells) {
        columns = std::max(columns, column(cell.u) + 1);
        rows = std::max(rows, row(cell.v) + 1);
    }
    // Only a regular grid has neighbours to compare.
    const double size = static_cast<double>(columns) * static_cast<double>(rows);
    // Scattered points can have a tiny spacing over a wide extent, which would ask for a huge
    // table. The limit lets 100 cells use at most 416 places; beyond that no contour is drawn.
    if (size <= 0 || size > 4.0 * static_cast<double>(data.cells.size()) + 16) return;
    // Maps a grid place to the index of its cell, with -1 where there is none. Places are counted
    // column by column as column * rows + row, and the lookup below has to use the same formula.
    std::vector<long> at(static_cast<std::size_t>(size), -1);
    for (std::size_t k = 0; k < data.cells.size(); ++k)
        at[static_cast<std::size_t>(column(data.cells[k].u) * rows + row(data.cells[k].v))] =
            static_cast<long>(k);
    // Places off the grid, gaps and cells without a field all answer false, so the contour does
    // not run along the outer border or around areas with no field.
    const auto below = [&](long c, long r) {
        if (c < 0 || r < 0 || c >= columns || r >= rows) return false;
        const long k = at[static_cast<std::size_t>(c * rows + r)];
        return k >= 0 && data.cells[static_cast<std::size_t>(k)].has_value &&
               data.cells[static_cast<std::size_t>(k)].value < level;
    };
    std::string path;
    // Each edge is a move and a line of its own, so the edges need not be joined into a ring or
    // put in order.
    const auto edge = [&](double u1, double v1, double u2, double v2) {
        path += 'M';
        path += page_number(u_axis.to_page(u1));
        path += ' ';
        path += page_number(v_axis.to_page(v1));
        path += 'L';
        path += page_number(u_axis.to_page(u2));
        path += ' ';
        path += page_number(v_axis.to_page(v2));
    };
    for (const HeatCell& cell : data.cells) {
        // Only the cell at or above the level draws the edge. Its neighbour below the level is
        // skipped here, so a shared edge is not drawn twice.
        if (!cell.has_value || cell.value < level) continue;
        const long c = column(cell.u), r = row(cell.v);
        const double ul = cell.u - cells.du / 2, uh = cell.u + cells.du / 2;
        const double vl = cell.v - cells.dv / 2, vh = cell.v + cells.dv / 2;
        if (below(c + 1, r)) edge(uh, vl, uh, vh);
        if (below(c - 1, r)) edge(ul, vl, ul, vh);
        if (below(c, r + 1)) edge(ul, vh, uh, vh);
        if (below(c, r - 1)) edge(ul, vl, uh, vl);
    }
    if (path.empty()) return;
    svg.raw("<path class=\"contour\" d=\"" + path +
            "\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2.2\" stroke-linecap=\"square\" "
            "clip-path=\"url(#plot-area)\"><title>" +
            escape_xml("Contour at " + number_text("%g", level) + " " + data.unit) +
            "</title></path>");
}

void draw_marks(SvgWriter& svg, const HeatMapOptions& options, const Axis& u_axis,
                const Axis& v_axis) {
    if (const auto& tx = options.transmitter)
        draw_transmitter_marker(svg, {u_axis.to_page(tx->u), v_axis.to_page(tx->v)}, tx->title);
    // Drawn after the transmitter, so that a label stays readable where the two meet.
    for (const MapMark& mark : options.best_positions) {
        const PagePoint at{u_axis.to_page(mark.u), v_axis.to_page(mark.v)};
        svg.open_group(" class=\"best-position\"");
        svg.raw("<title>" + escape_xml(mark.title) + "</title>");
        svg.circle(at, 9, " fill=\"#ffffff\" stroke=\"#d62728\" stroke-width=\"2\"");
        // Text is placed by its baseline, so it is moved 4 units down to sit in the middle of the
        // circle.
        svg.text({at.x, at.y + 4}, mark.label,
                 " text-anchor=\"middle\" font-size=\"11\" font-weight=\"bold\" fill=\"#d62728\"");
        svg.close_group();
    }
}

void draw_colour_bar(SvgWriter& svg, const Frame& frame, Range colours, bool has_no_data,
                     const std::string& title, const std::optional<double>& level) {
    // Measured from the full area and not from the frame, so the bar keeps its place at 670 when
    // the plot is narrower.
    const double left = kAreaLeft + kAreaWidth + 40;
    const double step_height = frame.height / kBarSteps;
    svg.open_group(" class=\"colour-bar\" shape-rendering=\"crispEdges\"");
    for (int k = 0; k < kBarSteps; ++k) {
        // Each step takes the colour at its middle: the lowest is at 0.5 / 64, about 0.008. The
        // steps are stacked from the bottom upwards, to match the axis of the bar.
        const double t = (k + 0.5) / kBarSteps;
        const double y = frame.top + frame.height - (k + 1) * step_height;
        // The extra half unit of height overlaps the step drawn before, so no background shows
        // between them.
        svg.rect(left, y, kBarWidth, step_height + 0.5, " fill=\"" + hex_colour(viridis(t)) + "\"");
    }
    svg.close_group();
    svg.rect(left, frame.top, kBarWidth, frame.height, " fill=\"none\" stroke=\"#333333\"");

    const Axis bar{colours, frame.top + frame.height, frame.top, false};
    const std::vector<double> ticks = nice_ticks(colours, 6);
    // tick_label is given the distance between ticks, and a single tick has none, so 1 stands in
    // for it.
    const double step = ticks.size() >= 2 ? ticks[1] - ticks[0] : 1.0;
    for (const double tick : ticks) {
        const double y = bar.to_page(tick);
        svg.line({left + kBarWidth, y}, {left + kBarWidth + 4, y}, " stroke=\"#333333\"");
        svg.text({left + kBarWidth + 7, y + 4}, tick_label(tick, step),
                 " class=\"bar-label\" font-size=\"11\"");
    }
    // A level outside the scale has no place on the bar, and its line would land above or below
    // it.
    if (level && *level >= colours.low && *level <= colours.high) {
        const double y = bar.to_page(*level);
        svg.line({left - 4, y}, {left + kBarWidth + 4, y},
                 " class=\"bar-level\" stroke=\"#ffffff\" stroke-width=\"2.2\"");
    }
    // The title is turned about its own anchor point. About the page origin, the rotation would
    // carry it away from the bar.
    const PagePoint title_at{left + kBarWidth + 72, frame.top + frame.height / 2};
    svg.text(
        title_at, title,
        " class=\"bar-title\" text-anchor=\"middle\" font-size=\"12\" transform=\"rotate(-90 " +
            page_number(title_at.x) + " " + page_number(title_at.y) + ")\"");
    if (has_no_data) {
        const double y = frame.top + frame.height + 14;
        svg.rect(left, y, kBarWidth, 12,
                 std::string(" class=\"no-data-key\" fill=\"") + kNoDataColour +
                     "\" stroke=\"#333333\"");
        svg.text({left + kBarWidth + 6, y + 10}, "no field (0 V/m)", " font-size=\"11\"");
    }
}

// The key of a map of categories in place of the colour bar: a swatch and a label each.
void draw_legend(SvgWriter& svg, const Frame& frame, const std::vector<ColourKey>& categories,
                 bool has_no_data) {
    const double left = kAreaLeft + kAreaWidth + 24;
    // Entries are 18 units apart, or closer if they would not fit beside the plot: 40 entries in a
    // height of 420 get 10.5 units each. The swatch and the text shrink with the step.
    const double step =
        std::min(18.0, frame.height / static_cast<double>(categories.size() + (has_no_data ? 1 : 0)));
    svg.open_group(" class=\"legend\" font-size=\"11\"");
    double y = frame.top;
    // Draws one entry and moves y on, so the order of the calls is the order on the page.
    const auto entry = [&](const std::string& colour, const std::string& label) {
        svg.open_group(" class=\"legend-entry\"");
        svg.rect(left, y, 12, std::min(12.0, step - 2),
                 " fill=\"" + colour + "\" stroke=\"#333333\" stroke-width=\"0.5\"");
        svg.text({left + 18, y + std::min(10.0, step - 3)}, label, " class=\"legend-label\"");
        svg.close_group();
        y += step;
    };
    for (const ColourKey& key : categories) entry(key.colour, key.label);
    if (has_no_data) entry(kNoDataColour, "no field (0 V/m)");
    svg.close_group();
}

// Diagonal hatching over the cells below `level`, one rectangle per run of such cells along v.
void draw_hatching(SvgWriter& svg, const HeatMapData& data, const CellGeometry& cells,
                   const Axis& u_axis, const Axis& v_axis, double level) {
    std::string path;
    // The first and last cell of the open run point into data.cells, and both are null when no run
    // is open. Runs form only if cells of one column follow each other with rising v.
    const HeatCell* run_first = nullptr;
    const HeatCell* run_last = nullptr;
    const auto close_run = [&] {
        if (!run_first) return;
        const double x0 = u_axis.to_page(run_first->u - cells.du / 2);
        const double x1 = u_axis.to_page(run_first->u + cells.du / 2);
        const double y0 = v_axis.to_page(run_last->v + cells.dv / 2);
        const double y1 = v_axis.to_page(run_first->v - cells.dv / 2);
        // Writes the rectangle as a move to x0 y0, then across, down and back, and closes it. The
        // blank serves as the command for y0 because it only separates the two numbers of the
        // move.
        for (const auto& [command, value] : {std::pair{'M', x0}, std::pair{' ', y0},
                                             std::pair{'H', x1}, std::pair{'V', y1},
                                             std::pair{'H', x0}}) {
            path += command;
            path += page_number(value);
        }
        path += 'Z';
        run_first = run_last = nullptr;
    };
    for (const HeatCell& cell : data.cells) {
        const bool below = cell.has_value && cell.value < level;
        // The cell must lie in the same column and exactly one cell height above the last one,
        // give or take a millionth of that height. A gap or a new column therefore starts a new
        // rectangle.
        const bool next_in_run = run_last && cell.u == run_last->u &&
                                 std::abs(cell.v - run_last->v - cells.dv) < 1e-6 * cells.dv;
        // The old run has to be closed before this cell is taken in. Otherwise one rectangle would
        // stretch over the gap or into the next column.
        if (!below || !next_in_run) close_run();
        if (!below) continue;
        if (!run_first) run_first = &cell;
        run_last = &cell;
    }
    // A run that reaches the last cell has nothing after it to close it.
    close_run();
    if (path.empty()) return;
    svg.raw("<defs><pattern id=\"below-level-hatch\" patternUnits=\"userSpaceOnUse\" width=\"6\" "
            "height=\"6\" patternTransform=\"rotate(45)\"><rect width=\"6\" height=\"6\" "
            "fill=\"#ffffff\" fill-opacity=\"0.25\"/><line x1=\"0\" y1=\"0\" x2=\"0\" y2=\"6\" "
            "stroke=\"#404040\" stroke-width=\"1.5\"/></pattern></defs>");
    svg.raw("<path class=\"below-level\" d=\"" + path +
            "\" fill=\"url(#below-level-hatch)\" stroke=\"none\" clip-path=\"url(#plot-area)\">"
            "<title>" +
            escape_xml("Below " + number_text("%g", level) + " " + data.unit) + "</title></path>");
}

// The last title line: which table, and which component, since the titles are alike for all four.
std::string source_line(const FieldTable& table) {
    // The first fact with this label decides, and a table without one is named by its file alone.
    for (const RunFact& fact : table.facts)
        if (fact.label == "Field Component") return table.file + ", field component " + fact.value;
    return table.file;
}

std::string colour_title(const FieldTable& table, const FieldConversion& conversion) {
    if (conversion.unit == FieldUnit::Dbm) {
        // A gain of exactly 0 dBi is that of an isotropic antenna, so it is put in words.
        const std::string antenna =
            conversion.rx_gain_dbi == 0.0
                ? "isotropic antenna"
                : number_text("%g", conversion.rx_gain_dbi) + " dBi antenna";
        return "Received power, " + antenna + " (dBm)";
    }
    std::string title = table.z_title.empty() ? "Electric Field Strength (V/m)" : table.z_title;
    // The table's own title is kept and only its unit is exchanged. If "(V/m)" is not in it, the
    // unit is added at the end. The 5 in the replacement is the length of "(V/m)".
    const std::size_t unit = title.find("(V/m)");
    std::string label = unit_label(conversion.unit);
    label.insert(label.begin(), '(');
    label += ')';
    if (unit == std::string::npos) return title + " " + label;
    return title.replace(unit, 5, label);
}

// The axis letter of a table's axis title "Distance in x".
std::string axis_name(const std::string& title, const char* otherwise) {
    // Only the last letter counts, so "Distance in x" gives "x". An empty title or another ending
    // gives the name passed in.
    if (!title.empty() && (title.back() == 'x' || title.back() == 'y' || title.back() == 'z'))
        return std::string(1, title.back());
    return otherwise;
}

}  // namespace

void draw_transmitter_marker(SvgWriter& svg, PagePoint at, const std::string& title) {
    svg.open_group(" class=\"transmitter-marker\"");
    svg.raw("<title>" + escape_xml(title) + "</title>");
    // The white ring is twice as wide as the red one drawn over it, which leaves a white rim of
    // one unit on either side and keeps the marker visible on dark cells.
    svg.circle(at, 8, " fill=\"none\" stroke=\"#ffffff\" stroke-width=\"4\"");
    svg.circle(at, 8,
               " fill=\"#d62728\" fill-opacity=\"0.35\" stroke=\"#d62728\" stroke-width=\"2\"");
    svg.line({at.x - 5, at.y - 5}, {at.x + 5, at.y + 5}, " stroke=\"#d62728\" stroke-width=\"2\"");
    svg.line({at.x - 5, at.y + 5}, {at.x + 5, at.y - 5}, " stroke=\"#d62728\" stroke-width=\"2\"");
    svg.close_group();
}

// Decibels relative to 1 V/m: 1 gives 0 and 10 gives 20. A field of 0 gives minus infinity, so
// callers have to deal with no field first.
double field_in_db(double volts_per_metre) {
    return 20.0 * std::log10(volts_per_metre);
}

HeatMapData heat_map_data(const FieldTable& table, const FieldConversion& conversion) {
    HeatMapData data;
    data.file = table.file;
    data.titles = table.titles;
    // Added after the table's own titles, so the list is not empty even for a table without
    // titles.
    data.titles.push_back(source_line(table));
    data.u_name = axis_name(table.x_title, "u");
    data.v_name = axis_name(table.y_title, "v");
    data.u_title = table.x_title.empty() ? data.u_name : table.x_title;
    data.v_title = table.y_title.empty() ? data.v_name : table.y_title;
    data.colour_title = colour_title(table, conversion);
    data.unit = unit_label(conversion.unit);
    data.cells.reserve(table.points.size());
    for (const GridPoint& point : table.points) {
        // Only a positive field counts as a value. Others keep 0.0 and must be told apart by
        // has_value, because 0 is also a valid level in decibels. The conversion is skipped for
        // them.
        HeatCell cell{point.u, point.v, point.field > 0.0, 0.0};
        if (cell.has_value) cell.value = conversion.value_of(point.field);
        data.cells.push_back(cell);
    }
    return data;
}

// Cells without a field are left out, so their 0.0 affects neither the colour scale nor the
// coverage share.
std::vector<double> values_of(const HeatMapData& data) {
    std::vector<double> values;
    for (const HeatCell& cell : data.cells)
        if (cell.has_value) values.push_back(cell.value);
    return values;
}

// coverage_share returns a fraction, which is turned into a percentage here: 0.873 is shown as
// 87.3.
std::string coverage_text(const HeatMapData& data, double level) {
    return "Coverage: " + number_text("%.1f", 100 * coverage_share(values_of(data), level)) +
           " % of the receivers at or above " + number_text("%g", level) + " " + data.unit;
}

std::string heat_map_svg(const FieldTable& table, const std::vector<WallPanel>& walls,
                         const HeatMapOptions& options) {
    return heat_map_svg(heat_map_data(table, options.conversion), walls, options);
}

std::string heat_map_svg(const HeatMapData& data, const std::vector<WallPanel>& walls,
                         const HeatMapOptions& options) {
    bool has_no_data = false;
    for (const HeatCell& cell : data.cells) has_no_data = has_no_data || !cell.has_value;
    // A range in the options wins over that of the data, which lets several maps share one scale.
    const Range colours =
        usable_range(options.colours ? *options.colours : range_of(values_of(data)));

    std::vector<std::string> titles = data.titles;
    if (titles.empty()) titles.push_back(data.file);
    titles.insert(titles.end(), options.run_lines.begin(), options.run_lines.end());
    // All title lines must be in place before the frame is laid out, since their number decides
    // how far down the plot begins.
    if (options.level) titles.push_back(coverage_text(data, *options.level));
    const CellGeometry cells = cell_geometry(data);
    const Frame frame = plot_frame(cells, titles_height(titles.size()) + 18);
    // Below the plot: tick labels, the axis title, the key of the cells without field, notes.
    const double notes_top = frame.top + frame.height + 72;
    // The page grows by 16 units for each note. The height has to be known here, as SvgWriter
    // takes it when it is created.
    const double page_height = notes_top + 16 * static_cast<double>(options.notes.size());

    SvgWriter svg(kPageWidth, page_height, data.file + ": " + titles.front());
    svg.rect(0, 0, kPageWidth, page_height, " fill=\"#ffffff\"");
    draw_titles(svg, kPageWidth, titles);
    // The v axis starts at the bottom of the frame and ends at the top, so that larger v is higher
    // on the page.
    const Axis u_axis{cells.u, frame.left, frame.left + frame.width, false};
    const Axis v_axis{cells.v, frame.top + frame.height, frame.top, false};
    svg.raw("<defs><clipPath id=\"plot-area\"><rect x=\"" + page_number(frame.left) + "\" y=\"" +
            page_number(frame.top) + "\" width=\"" + page_number(frame.width) + "\" height=\"" +
            page_number(frame.height) + "\"/></clipPath></defs>");

    const CellColours cell_colours(colours, options.categories);
    // One SVG element per cell allows a tooltip for each, but gets heavy on a large grid, so
    // beyond this limit the cells become a single image.
    if (data.cells.size() > kLargestVectorMap)
        draw_cells_as_image(svg, data, cells, u_axis, v_axis, cell_colours);
    else
        draw_cells(svg, data, cells, u_axis, v_axis, cell_colours);
    // The order from here on is the order of the layers. The hatching lies on the cells and under
    // the walls, and the contour and marks follow the walls so that these do not hide them.
    if (options.level && options.hatch_below_level)
        draw_hatching(svg, data, cells, u_axis, v_axis, *options.level);
    if (options.draw_walls) draw_walls(svg, walls, u_axis, v_axis);
    if (options.level) draw_contour(svg, data, cells, u_axis, v_axis, *options.level);
    draw_marks(svg, options, u_axis, v_axis);
    draw_axes(svg, frame, u_axis, v_axis, nice_ticks(cells.u, 6), nice_ticks(cells.v, 6),
              data.u_title + " (m)", data.v_title + " (m)");
    if (options.categories.empty())
        draw_colour_bar(svg, frame, colours, has_no_data, data.colour_title, options.level);
    else
        draw_legend(svg, frame, options.categories, has_no_data);
    // The text baseline is 6 units above the start of the notes, and each further note is 16 units
    // lower, the same step as in the page height.
    for (std::size_t k = 0; k < options.notes.size(); ++k)
        svg.text({kAreaLeft, notes_top - 6 + 16 * static_cast<double>(k)}, options.notes[k],
                 " class=\"note\" font-size=\"12\"");
    return svg.finish();
}

}  // namespace wavix_plot
