#include "plot/drawing/heat_map.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "plot/drawing/colour_map.h"
#include "plot/drawing/plot_axes.h"
#include "plot/drawing/png_image.h"
#include "plot/drawing/svg_writer.h"
#include "plot/model/grid_statistics.h"

namespace wavix_plot {

namespace {

constexpr double kPageWidth = 820;
constexpr double kAreaLeft = 90;
constexpr double kAreaWidth = 540;
constexpr double kAreaHeight = 420;
constexpr double kBarWidth = 20;
constexpr int kBarSteps = 64;
constexpr double kKeyHeight = 16;  // a line of the keys under the colour bar

// The hatching of the cells below the level: thin lines across at 45 degrees, 6 px apart, in
// the level's colour, so that the area reads as "below" also in grey-scale prints, where the
// colour scale's dark end alone would not tell it from a weak area above the level.
constexpr const char* kHatchId = "below-level-hatch";
constexpr const char* kHatchMaskId = "below-level-mask";

// The smallest gap between distinct sorted values: the grid's spacing along one axis.
double grid_spacing(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    double spacing = 0.0;
    for (std::size_t k = 1; k < values.size(); ++k) {
        const double gap = values[k] - values[k - 1];
        if (gap > 0.0 && (spacing == 0.0 || gap < spacing)) spacing = gap;
    }
    return spacing;
}

struct CellGeometry {
    double du = 1.0;  // cell width along u (data units)
    double dv = 1.0;  // cell height along v
    Range u;          // extent of the cells along u
    Range v;
    double u_first = 0.0;  // the first cell's centre
    double v_first = 0.0;
};

bool has_own_size(const HeatCell& cell) {
    return cell.size > 0.0;
}

bool any_own_size(const HeatMapData& data) {
    return std::any_of(data.cells.begin(), data.cells.end(), has_own_size);
}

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
    cells.dv = dv > 0.0 ? dv : cells.du;
    const Range u = range_of(us), v = range_of(vs);
    cells.u_first = u.low;
    cells.v_first = v.low;
    Range u_extent{u.low - cells.du / 2, u.high + cells.du / 2};
    Range v_extent{v.low - cells.dv / 2, v.high + cells.dv / 2};
    if (any_own_size(data)) {
        u_extent = {u.high, u.low};
        v_extent = {v.high, v.low};
        for (const HeatCell& cell : data.cells) {
            const double half_u = (has_own_size(cell) ? cell.size : cells.du) / 2;
            const double half_v = (has_own_size(cell) ? cell.size : cells.dv) / 2;
            u_extent = {std::min(u_extent.low, cell.u - half_u),
                        std::max(u_extent.high, cell.u + half_u)};
            v_extent = {std::min(v_extent.low, cell.v - half_v),
                        std::max(v_extent.high, cell.v + half_v)};
        }
    }
    cells.u = usable_range(u_extent);
    cells.v = usable_range(v_extent);
    return cells;
}

// Half the sides of a cell as drawn.
double half_width(const HeatCell& cell, const CellGeometry& cells) {
    return (has_own_size(cell) ? cell.size : cells.du) / 2;
}
double half_height(const HeatCell& cell, const CellGeometry& cells) {
    return (has_own_size(cell) ? cell.size : cells.dv) / 2;
}

// The plot area: the same scale on both axes, as on a map, unless that would squeeze one side
// below a readable size.
Frame plot_frame(const CellGeometry& cells, double top) {
    const double u_span = cells.u.high - cells.u.low;
    const double v_span = cells.v.high - cells.v.low;
    const double scale = std::min(kAreaWidth / u_span, kAreaHeight / v_span);
    double width = u_span * scale, height = v_span * scale;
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

// The colour scale: continuous, or in bands of `step` from the range's low end.
struct ColourScale {
    Range range;
    std::optional<double> step;

    // Where a value lies on the scale, 0 to 1: with bands, the middle of its band.
    double position(double value) const {
        if (step && value >= range.low && value < range.high)
            value = range.low + (std::floor((value - range.low) / *step) + 0.5) * *step;
        return (value - range.low) / (range.high - range.low);
    }
};

// The bands of a scale in steps of `step`: at most kMostColourBands, a range wider than that
// many steps taking bands of a whole number of steps. Nothing for a continuous scale.
std::optional<double> band_step(Range range, std::optional<double> step) {
    if (!step || !(*step > 0) || !std::isfinite(*step)) return std::nullopt;
    const double bands = (range.high - range.low) / *step;
    if (!(bands <= kMostColourBands)) {
        const double steps_per_band = std::ceil(bands / kMostColourBands);
        if (!std::isfinite(steps_per_band)) return std::nullopt;
        return *step * steps_per_band;
    }
    return step;
}

// The colour of a cell with a value: its place on the scale, or its category.
class CellColours {
  public:
    CellColours(ColourScale scale, const std::vector<ColourKey>& categories)
        : scale_(scale), categories_(categories) {}

    const ColourKey* category(double value) const {
        const double index = std::round(value);
        if (categories_.empty() || !(index >= 0) ||
            index >= static_cast<double>(categories_.size()))
            return nullptr;
        return &categories_[static_cast<std::size_t>(index)];
    }
    std::string colour(double value) const {
        if (const ColourKey* key = category(value)) return key->colour;
        return hex_colour(viridis(scale_.position(value)));
    }
    // The colours of a large map's image after transparency and no field: the categories, or
    // the scale in kImageSteps steps.
    std::vector<Rgb> image_colours() const;
    std::uint8_t image_index(double value) const;

  private:
    ColourScale scale_;
    const std::vector<ColourKey>& categories_;
};

bool is_below(const HeatCell& cell, double level) {
    return cell.has_value && cell.value < level;
}

// A transmitter position inside a wall: the white of the walls with a dark cross; `kind` is
// the class of its box.
void draw_inside_wall_cell(SvgWriter& svg, double x0, double y0, double x1, double y1,
                           const std::string& kind, const std::string& title) {
    svg.open_group(" class=\"inside-wall-position\"");
    svg.rect(x0, y0, x1 - x0, y1 - y0,
             " class=\"" + kind + "\" fill=\"" + kMapWallFill + "\" stroke=\"" + kMapWallStroke +
                 "\" stroke-width=\"0.8\"",
             title);
    const double inset = std::min(x1 - x0, y1 - y0) * 0.2;
    const std::string pen = std::string(" stroke=\"") + kMapWallStroke + "\" stroke-width=\"1.2\"";
    svg.line({x0 + inset, y0 + inset}, {x1 - inset, y1 - inset}, pen);
    svg.line({x0 + inset, y1 - inset}, {x1 - inset, y0 + inset}, pen);
    svg.close_group();
}

// Each cell is stroked in its own colour a little beyond its edges, so that neighbours overlap
// and no background shows between them at any zoom.
void draw_cells(SvgWriter& svg, const HeatMapData& data, const CellGeometry& cells,
                const Axis& u_axis, const Axis& v_axis, const CellColours& colours) {
    svg.open_group(" class=\"cells\" clip-path=\"url(#plot-area)\" stroke-width=\"0.6\"");
    for (std::size_t k = 0; k < data.cells.size(); ++k) {
        const HeatCell& cell = data.cells[k];
        const double x0 = u_axis.to_page(cell.u - half_width(cell, cells));
        const double x1 = u_axis.to_page(cell.u + half_width(cell, cells));
        const double y0 = v_axis.to_page(cell.v + half_height(cell, cells));
        const double y1 = v_axis.to_page(cell.v - half_height(cell, cells));
        const std::string where = position_text(data, cell.u, cell.v);
        const std::string cell_note = k < data.cell_notes.size() && !data.cell_notes[k].empty()
                                          ? ", " + data.cell_notes[k]
                                          : "";
        if (cell.inside_wall) {
            draw_inside_wall_cell(svg, x0, y0, x1, y1, "cell inside-wall",
                                  where + ": inside a wall" + cell_note);
            continue;
        }
        if (!cell.has_value) {
            svg.rect(x0, y0, x1 - x0, y1 - y0,
                     std::string(" class=\"cell no-data\" fill=\"") + kNoDataColour +
                         "\" stroke=\"" + kNoDataColour + "\"",
                     where + ": no field" + cell_note);
            continue;
        }
        const std::string colour = colours.colour(cell.value);
        const ColourKey* key = colours.category(cell.value);
        svg.rect(x0, y0, x1 - x0, y1 - y0,
                 " class=\"cell\" fill=\"" + colour + "\" stroke=\"" + colour + "\" data-value=\"" +
                     value_text(cell.value) + "\"",
                 where + ": " +
                     (key ? key->label : number_text("%.4g", cell.value) + " " + data.unit) +
                     cell_note);
    }
    svg.close_group();
}

// The number of pixels along one axis of the cells' image: a pixel per cell, at most
// kLargestImageSide.
int image_side(Range extent, double cell_size) {
    const double cells = std::round((extent.high - extent.low) / cell_size);
    if (!(cells >= 1)) return 1;
    return static_cast<int>(std::min<double>(cells, kLargestImageSide));
}

// The pixel of a coordinate along an axis of `pixels` pixels over `extent`.
int pixel_of(double value, Range extent, int pixels) {
    const double at = std::floor((value - extent.low) / (extent.high - extent.low) * pixels);
    if (!(at >= 0)) return 0;  // also NaN
    return static_cast<int>(std::min<double>(at, pixels - 1));
}

// The colours of the cells' image: 0 where no cell lies (transparent), 1 for no field, then
// the scale in kImageSteps steps.
constexpr int kImageSteps = 254;

PaletteColour palette_colour(Rgb colour) {
    return PaletteColour{static_cast<std::uint8_t>(colour.red),
                         static_cast<std::uint8_t>(colour.green),
                         static_cast<std::uint8_t>(colour.blue), 255};
}

std::vector<Rgb> CellColours::image_colours() const {
    std::vector<Rgb> colours;
    for (const ColourKey& key : categories_) colours.push_back(rgb_of_hex(key.colour));
    for (int k = 0; categories_.empty() && k < kImageSteps; ++k)
        colours.push_back(viridis(static_cast<double>(k) / (kImageSteps - 1)));
    return colours;
}

std::uint8_t CellColours::image_index(double value) const {
    if (category(value)) return static_cast<std::uint8_t>(2 + std::lround(value));
    const double step =
        std::round(std::clamp(scale_.position(value), 0.0, 1.0) * (kImageSteps - 1));
    return static_cast<std::uint8_t>(2 + (std::isnan(step) ? 0 : static_cast<int>(step)));
}

std::vector<PaletteColour> cells_palette(const CellColours& colours) {
    std::vector<PaletteColour> palette = {PaletteColour{255, 255, 255, 0},
                                          palette_colour(rgb_of_hex(kNoDataColour))};
    for (const Rgb colour : colours.image_colours()) palette.push_back(palette_colour(colour));
    return palette;
}

// The cells of a large grid as an image, a pixel per cell, each of the palette colour that
// `colour_of` gives it; pixels of no cell have colour 0.
template <class ColourOf>
PaletteImage cells_image(const HeatMapData& data, const CellGeometry& cells,
                         std::vector<PaletteColour> palette, ColourOf colour_of) {
    int columns = image_side(cells.u, cells.du), rows = image_side(cells.v, cells.dv);
    // Cells scattered over a wide extent (no regular grid) would leave most pixels empty: the
    // image has at most a few pixels per cell, its sides shrunk alike.
    const double most_pixels = 4.0 * static_cast<double>(data.cells.size()) + 16;
    const double pixels = static_cast<double>(columns) * static_cast<double>(rows);
    if (pixels > most_pixels) {
        const double shrink = std::sqrt(most_pixels / pixels);
        columns = std::max(1, static_cast<int>(static_cast<double>(columns) * shrink));
        rows = std::max(1, static_cast<int>(static_cast<double>(rows) * shrink));
    }
    PaletteImage image(columns, rows, std::move(palette));
    for (const HeatCell& cell : data.cells) {
        const int column = pixel_of(cell.u, cells.u, columns);
        const int row = rows - 1 - pixel_of(cell.v, cells.v, rows);
        image.set(column, row, colour_of(cell));
    }
    return image;
}

// The <image> element of such an image, stretched over the cells' extent.
std::string image_element(const PaletteImage& image, const CellGeometry& cells, const Axis& u_axis,
                          const Axis& v_axis, const std::string& attributes) {
    const double x0 = u_axis.to_page(cells.u.low), x1 = u_axis.to_page(cells.u.high);
    const double y0 = v_axis.to_page(cells.v.high), y1 = v_axis.to_page(cells.v.low);
    return "<image" + attributes + " x=\"" + page_number(x0) + "\" y=\"" + page_number(y0) +
           "\" width=\"" + page_number(x1 - x0) + "\" height=\"" + page_number(y1 - y0) +
           "\" preserveAspectRatio=\"none\" image-rendering=\"optimizeSpeed\" "
           "style=\"image-rendering:pixelated\" data-columns=\"" +
           std::to_string(image.width) + "\" data-rows=\"" + std::to_string(image.height) +
           "\" href=\"" + png_data_uri(image) + "\"";
}

// The cells of a large grid as one image. A transmitter position inside a wall takes the grey
// of no field there: a grid that large is one of receivers.
void draw_cells_as_image(SvgWriter& svg, const HeatMapData& data, const CellGeometry& cells,
                         const Axis& u_axis, const Axis& v_axis, const CellColours& colours) {
    const PaletteImage image =
        cells_image(data, cells, cells_palette(colours), [&colours](const HeatCell& cell) {
            return cell.has_value ? colours.image_index(cell.value) : std::uint8_t{1};
        });
    svg.raw(image_element(image, cells, u_axis, v_axis,
                          " class=\"cells-image\" clip-path=\"url(#plot-area)\"") +
            "><title>" +
            escape_xml(data.file + ": " + std::to_string(data.cells.size()) +
                       " cells drawn as an image of " + std::to_string(image.width) + " x " +
                       std::to_string(image.height) + " pixels") +
            "</title></image>");
}

// The pattern that hatches the area below the level.
std::string hatch_pattern() {
    return std::string("<pattern id=\"") + kHatchId +
           "\" patternUnits=\"userSpaceOnUse\" width=\"6\" height=\"6\" "
           "patternTransform=\"rotate(45)\"><line x1=\"3\" y1=\"0\" x2=\"3\" y2=\"6\" stroke=\"" +
           kLevelColour + "\" stroke-width=\"1.5\"/></pattern>";
}

std::string below_level_title(const HeatMapData& data, double level) {
    return "<title>" +
           escape_xml("Below " + number_text("%g", level) + " " + data.unit + " (hatched)") +
           "</title>";
}

// The cells below the level, hatched: one path of rectangles, the cells that follow each other
// in a column (the order of the tables) joined into one rectangle.
void draw_below_level(SvgWriter& svg, const HeatMapData& data, const CellGeometry& cells,
                      const Axis& u_axis, const Axis& v_axis, double level) {
    const std::vector<HeatCell>& all = data.cells;
    const auto next_in_column = [&cells](const HeatCell& a, const HeatCell& b) {
        const double du = 2 * half_width(a, cells), dv = 2 * half_height(a, cells);
        return a.size == b.size && std::abs(b.u - a.u) < 0.25 * du &&
               std::abs(b.v - a.v - dv) < 0.25 * dv;
    };
    std::string path;
    for (std::size_t k = 0; k < all.size();) {
        if (!is_below(all[k], level)) {
            ++k;
            continue;
        }
        std::size_t last = k;
        while (last + 1 < all.size() && is_below(all[last + 1], level) &&
               next_in_column(all[last], all[last + 1]))
            ++last;
        const double x0 = u_axis.to_page(all[k].u - half_width(all[k], cells));
        const double x1 = u_axis.to_page(all[k].u + half_width(all[k], cells));
        const double y0 = v_axis.to_page(all[last].v + half_height(all[last], cells));
        const double y1 = v_axis.to_page(all[k].v - half_height(all[k], cells));
        path += 'M' + page_number(x0) + ' ' + page_number(y0) + 'H' + page_number(x1) + 'V' +
                page_number(y1) + 'H' + page_number(x0) + 'Z';
        k = last + 1;
    }
    if (path.empty()) return;
    svg.raw("<path class=\"below-level\" d=\"" + path + "\" fill=\"url(#" + kHatchId +
            ")\" stroke=\"none\" clip-path=\"url(#plot-area)\">" + below_level_title(data, level) +
            "</path>");
}

// The same for a large grid: the hatching over the plot area, shown through a mask that is an
// image of the cells below the level (white) among the others (transparent). Two colours
// compress to a small fraction of the cells' own image.
void draw_below_level_masked(SvgWriter& svg, const HeatMapData& data, const CellGeometry& cells,
                             const Axis& u_axis, const Axis& v_axis, const Frame& frame,
                             double level) {
    bool any = false;
    for (const HeatCell& cell : data.cells) any = any || is_below(cell, level);
    if (!any) return;
    const PaletteImage mask = cells_image(
        data, cells, {PaletteColour{0, 0, 0, 0}, PaletteColour{255, 255, 255, 255}},
        [level](const HeatCell& cell) { return static_cast<std::uint8_t>(is_below(cell, level)); });
    const std::string box = " x=\"" + page_number(frame.left) + "\" y=\"" + page_number(frame.top) +
                            "\" width=\"" + page_number(frame.width) + "\" height=\"" +
                            page_number(frame.height) + "\"";
    svg.raw(std::string("<mask id=\"") + kHatchMaskId + "\" maskUnits=\"userSpaceOnUse\"" + box +
            ">" + image_element(mask, cells, u_axis, v_axis, " class=\"below-level-mask\"") +
            "/></mask>");
    svg.raw("<rect class=\"below-level\"" + box + " fill=\"url(#" + kHatchId + ")\" mask=\"url(#" +
            kHatchMaskId + ")\" clip-path=\"url(#plot-area)\">" + below_level_title(data, level) +
            "</rect>");
}

void draw_walls(SvgWriter& svg, const std::vector<WallPanel>& walls, const Axis& u_axis,
                const Axis& v_axis) {
    svg.open_group(std::string(" class=\"walls\" clip-path=\"url(#plot-area)\" fill=\"") +
                   kMapWallFill + "\" fill-opacity=\"0.85\" stroke=\"" + kMapWallStroke +
                   "\" stroke-width=\"0.8\"");
    for (const WallPanel& wall : walls) {
        PlanRectangle box;
        if (!plan_rectangle(wall, box)) continue;
        const double x0 = u_axis.to_page(box.x1), x1 = u_axis.to_page(box.x2);
        const double y0 = v_axis.to_page(box.y2), y1 = v_axis.to_page(box.y1);
        svg.rect(std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0), std::abs(y1 - y0),
                 " class=\"wall\"");
    }
    svg.close_group();
}

// The contour at `level`: the edges between a cell at or above it and a neighbour with a value
// below it, so that the line follows the cells exactly as they are drawn.
void draw_contour(SvgWriter& svg, const HeatMapData& data, const CellGeometry& cells,
                  const Axis& u_axis, const Axis& v_axis, double level) {
    if (any_own_size(data)) return;
    // Only a regular grid has neighbours to compare: its cells lie at whole steps from the
    // first, on a lattice of not many more places than cells.
    const double most_places = 4.0 * static_cast<double>(data.cells.size()) + 16;
    double steps_u = 0, steps_v = 0;
    for (const HeatCell& cell : data.cells) {
        steps_u = std::max(steps_u, std::round((cell.u - cells.u_first) / cells.du));
        steps_v = std::max(steps_v, std::round((cell.v - cells.v_first) / cells.dv));
    }
    if (!(steps_u >= 0 && steps_v >= 0 && (steps_u + 1) * (steps_v + 1) <= most_places)) return;
    const long columns = static_cast<long>(steps_u) + 1, rows = static_cast<long>(steps_v) + 1;
    const double size = static_cast<double>(columns) * static_cast<double>(rows);
    // Every offset lies between 0 and the largest step now (the first cell is the lowest).
    const auto column = [&](double u) { return std::lround((u - cells.u_first) / cells.du); };
    const auto row = [&](double v) { return std::lround((v - cells.v_first) / cells.dv); };
    std::vector<long> at(static_cast<std::size_t>(size), -1);
    for (std::size_t k = 0; k < data.cells.size(); ++k)
        at[static_cast<std::size_t>(column(data.cells[k].u) * rows + row(data.cells[k].v))] =
            static_cast<long>(k);
    const auto below = [&](long c, long r) {
        if (c < 0 || r < 0 || c >= columns || r >= rows) return false;
        const long k = at[static_cast<std::size_t>(c * rows + r)];
        return k >= 0 && data.cells[static_cast<std::size_t>(k)].has_value &&
               data.cells[static_cast<std::size_t>(k)].value < level;
    };
    std::string path;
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
    svg.raw("<path class=\"contour\" d=\"" + path + "\" fill=\"none\" stroke=\"" + kLevelColour +
            "\" stroke-width=\"2.2\" stroke-linecap=\"square\" "
            "clip-path=\"url(#plot-area)\"><title>" +
            escape_xml("Contour at " + number_text("%g", level) + " " + data.unit) +
            "</title></path>");
}

void draw_marks(SvgWriter& svg, const HeatMapOptions& options, const Axis& u_axis,
                const Axis& v_axis) {
    if (const auto& tx = options.transmitter)
        draw_transmitter_marker(svg, {u_axis.to_page(tx->u), v_axis.to_page(tx->v)}, tx->title);
    for (const MapMark& mark : options.best_positions) {
        const PagePoint at{u_axis.to_page(mark.u), v_axis.to_page(mark.v)};
        svg.open_group(" class=\"best-position\"");
        svg.raw("<title>" + escape_xml(mark.title) + "</title>");
        svg.circle(at, 9, " fill=\"#ffffff\" stroke=\"#d62728\" stroke-width=\"2\"");
        svg.text({at.x, at.y + 4}, mark.label,
                 " text-anchor=\"middle\" font-size=\"11\" font-weight=\"bold\" fill=\"#d62728\"");
        svg.close_group();
    }
}

// The colour bar: a continuous scale with round ticks, or its bands with a tick at each edge
// (every second or third edge when there are many).
void draw_colour_bar(SvgWriter& svg, const Frame& frame, const ColourScale& colours,
                     const std::string& title, const std::optional<double>& level) {
    const double left = kAreaLeft + kAreaWidth + 40;
    const Range range = colours.range;
    const Axis bar{range, frame.top + frame.height, frame.top, false};
    svg.open_group(" class=\"colour-bar\" shape-rendering=\"crispEdges\"");
    std::vector<double> ticks;
    double step = 1.0;
    if (colours.step) {
        step = *colours.step;
        // band_step leaves at most kMostColourBands bands.
        const double band_count = std::ceil((range.high - range.low) / step - 1e-9);
        const int bands = static_cast<int>(std::clamp(band_count, 1.0, kMostColourBands));
        const int every = (bands + 9) / 10;
        for (int k = 0; k < bands; ++k) {
            const double low = range.low + k * step, high = std::min(range.high, low + step);
            svg.rect(left, bar.to_page(high), kBarWidth, bar.to_page(low) - bar.to_page(high),
                     " class=\"bar-band\" fill=\"" +
                         hex_colour(viridis(colours.position((low + high) / 2))) + "\"");
        }
        for (int k = 0; k <= bands; k += every)
            ticks.push_back(std::min(range.high, range.low + k * step));
    } else {
        const double step_height = frame.height / kBarSteps;
        for (int k = 0; k < kBarSteps; ++k) {
            const double t = (k + 0.5) / kBarSteps;
            const double y = frame.top + frame.height - (k + 1) * step_height;
            svg.rect(left, y, kBarWidth, step_height + 0.5,
                     " fill=\"" + hex_colour(viridis(t)) + "\"");
        }
        ticks = nice_ticks(range, 6);
        step = ticks.size() >= 2 ? ticks[1] - ticks[0] : 1.0;
    }
    svg.close_group();
    svg.rect(left, frame.top, kBarWidth, frame.height, " fill=\"none\" stroke=\"#333333\"");

    for (const double tick : ticks) {
        const double y = bar.to_page(tick);
        svg.line({left + kBarWidth, y}, {left + kBarWidth + 4, y}, " stroke=\"#333333\"");
        svg.text({left + kBarWidth + 7, y + 4}, tick_label(tick, step),
                 " class=\"bar-label\" font-size=\"11\"");
    }
    if (level && *level >= range.low && *level <= range.high) {
        const double y = bar.to_page(*level);
        svg.line({left - 4, y}, {left + kBarWidth + 4, y},
                 std::string(" class=\"bar-level\" stroke=\"") + kLevelColour +
                     "\" stroke-width=\"2.2\"");
    }
    const PagePoint title_at{left + kBarWidth + 72, frame.top + frame.height / 2};
    svg.text(
        title_at, title,
        " class=\"bar-title\" text-anchor=\"middle\" font-size=\"12\" transform=\"rotate(-90 " +
            page_number(title_at.x) + " " + page_number(title_at.y) + ")\"");
}

// The key of a map of categories in place of the colour bar: a swatch and a label each.
void draw_legend(SvgWriter& svg, const Frame& frame, const std::vector<ColourKey>& categories) {
    const double left = kAreaLeft + kAreaWidth + 24;
    const double step = std::min(18.0, frame.height / static_cast<double>(categories.size()));
    svg.open_group(" class=\"legend\" font-size=\"11\"");
    double y = frame.top;
    for (const ColourKey& key : categories) {
        svg.open_group(" class=\"legend-entry\"");
        svg.rect(left, y, 12, std::min(12.0, step - 2),
                 " fill=\"" + key.colour + "\" stroke=\"#333333\" stroke-width=\"0.5\"");
        svg.text({left + 18, y + std::min(10.0, step - 3)}, key.label, " class=\"legend-label\"");
        svg.close_group();
        y += step;
    }
    svg.close_group();
}

// What the keys under the colour bar explain, a line each.
struct Keys {
    bool no_data = false;
    bool inside_wall = false;
    std::optional<double> level;
    std::size_t lines() const {
        return (no_data ? 1u : 0u) + (inside_wall ? 1u : 0u) + (level ? 2u : 0u);
    }
};

Keys keys_of(const HeatMapData& data, const HeatMapOptions& options) {
    Keys keys;
    for (const HeatCell& cell : data.cells) {
        keys.inside_wall = keys.inside_wall || cell.inside_wall;
        keys.no_data = keys.no_data || (!cell.has_value && !cell.inside_wall);
    }
    keys.level = options.level;
    return keys;
}

void draw_keys(SvgWriter& svg, const Frame& frame, const Keys& keys, const std::string& unit) {
    const double left = kAreaLeft + kAreaWidth + 40;
    double y = frame.top + frame.height + 14;
    const auto label = [&](const std::string& text) {
        svg.text({left + kBarWidth + 6, y + 10}, text, " font-size=\"11\"");
        y += kKeyHeight;
    };
    if (keys.level) {
        const std::string level = number_text("%g", *keys.level) + " " + unit;
        svg.line({left, y + 6}, {left + kBarWidth, y + 6},
                 std::string(" class=\"contour-key\" stroke=\"") + kLevelColour +
                     "\" stroke-width=\"2.2\"");
        label("contour at " + level);
        svg.rect(left, y, kBarWidth, 12,
                 std::string(" class=\"below-level-key\" fill=\"url(#") + kHatchId +
                     ")\" stroke=\"#333333\"");
        label("below " + level);
    }
    if (keys.no_data) {
        svg.rect(left, y, kBarWidth, 12,
                 std::string(" class=\"no-data-key\" fill=\"") + kNoDataColour +
                     "\" stroke=\"#333333\"");
        label("no field (0 V/m)");
    }
    if (keys.inside_wall) {
        svg.open_group(" class=\"inside-wall-key\"");
        draw_inside_wall_cell(svg, left, y, left + kBarWidth, y + 12, "key", "inside a wall");
        svg.close_group();
        label("inside a wall");
    }
}

// A warning's lines of at most `width` characters, broken between words.
std::vector<std::string> wrapped(const std::string& text, std::size_t width) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        start = end + 1;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// At font size 12, about this many characters fill the page's width.
constexpr std::size_t kWarningLineCharacters = 110;
constexpr double kWarningLineHeight = 16;

std::vector<std::string> warning_lines(const HeatMapOptions& options) {
    std::vector<std::string> lines;
    for (const std::string& warning : options.warnings)
        for (std::string& line : wrapped(warning, kWarningLineCharacters))
            lines.push_back(std::move(line));
    return lines;
}

// The last title line: which table, and which component, since the titles are alike for all four.
std::string source_line(const FieldTable& table) {
    for (const RunFact& fact : table.facts)
        if (fact.label == "Field Component") return table.file + ", field component " + fact.value;
    return table.file;
}

std::string colour_title(const FieldTable& table, const FieldConversion& conversion) {
    if (conversion.unit == FieldUnit::Dbm) {
        const std::string antenna =
            conversion.rx_gain_dbi == 0.0
                ? "isotropic antenna"
                : number_text("%g", conversion.rx_gain_dbi) + " dBi antenna";
        return "Received power, " + antenna + " (dBm)";
    }
    std::string title = table.z_title.empty() ? "Electric Field Strength (V/m)" : table.z_title;
    const std::size_t unit = title.find("(V/m)");
    std::string label = unit_label(conversion.unit);
    label.insert(label.begin(), '(');
    label += ')';
    if (unit == std::string::npos) return title + " " + label;
    return title.replace(unit, 5, label);
}

// The axis letter of a table's axis title "Distance in x".
std::string axis_name(const std::string& title, const char* otherwise) {
    if (!title.empty() && (title.back() == 'x' || title.back() == 'y' || title.back() == 'z'))
        return std::string(1, title.back());
    return otherwise;
}

}  // namespace

void draw_transmitter_marker(SvgWriter& svg, PagePoint at, const std::string& title) {
    svg.open_group(" class=\"transmitter-marker\"");
    svg.raw("<title>" + escape_xml(title) + "</title>");
    svg.circle(at, 8, " fill=\"none\" stroke=\"#ffffff\" stroke-width=\"4\"");
    svg.circle(at, 8,
               " fill=\"#d62728\" fill-opacity=\"0.35\" stroke=\"#d62728\" stroke-width=\"2\"");
    svg.line({at.x - 5, at.y - 5}, {at.x + 5, at.y + 5}, " stroke=\"#d62728\" stroke-width=\"2\"");
    svg.line({at.x - 5, at.y + 5}, {at.x + 5, at.y - 5}, " stroke=\"#d62728\" stroke-width=\"2\"");
    svg.close_group();
}

double field_in_db(double volts_per_metre) {
    return 20.0 * std::log10(volts_per_metre);
}

HeatMapData heat_map_data(const FieldTable& table, const FieldConversion& conversion) {
    HeatMapData data;
    data.file = table.file;
    data.titles = table.titles;
    data.titles.push_back(source_line(table));
    data.u_name = axis_name(table.x_title, "u");
    data.v_name = axis_name(table.y_title, "v");
    data.u_title = table.x_title.empty() ? data.u_name : table.x_title;
    data.v_title = table.y_title.empty() ? data.v_name : table.y_title;
    data.colour_title = colour_title(table, conversion);
    data.unit = unit_label(conversion.unit);
    data.cells.reserve(table.points.size());
    for (const GridPoint& point : table.points) {
        HeatCell cell{point.u, point.v, point.field > 0.0, 0.0};
        if (cell.has_value) cell.value = conversion.value_of(point.field);
        data.cells.push_back(cell);
    }
    return data;
}

std::vector<double> values_of(const HeatMapData& data) {
    std::vector<double> values;
    for (const HeatCell& cell : data.cells)
        if (cell.has_value) values.push_back(cell.value);
    return values;
}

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
    const Keys keys = keys_of(data, options);
    const Range colour_range =
        usable_range(options.colours ? *options.colours : range_of(values_of(data)));
    const ColourScale colours{colour_range, band_step(colour_range, options.colour_step)};

    std::vector<std::string> titles = data.titles;
    if (titles.empty()) titles.push_back(data.file);
    titles.insert(titles.end(), options.run_lines.begin(), options.run_lines.end());
    if (options.level && options.coverage_title)
        titles.push_back(coverage_text(data, *options.level));
    const std::vector<std::string> warnings = warning_lines(options);
    const double warnings_top = titles_height(titles.size()) + 14;
    const double warnings_height = kWarningLineHeight * static_cast<double>(warnings.size());
    const CellGeometry cells = cell_geometry(data);
    const Frame frame = plot_frame(cells, titles_height(titles.size()) + 18 + warnings_height);
    // Below the plot: tick labels and the axis title; beside them the keys; then the notes.
    const double notes_top =
        std::max(frame.top + frame.height + 72,
                 frame.top + frame.height + 28 + kKeyHeight * static_cast<double>(keys.lines()));
    const double page_height = notes_top + 16 * static_cast<double>(options.notes.size());

    SvgWriter svg(kPageWidth, page_height, data.file + ": " + titles.front());
    svg.rect(0, 0, kPageWidth, page_height, " fill=\"#ffffff\"");
    draw_titles(svg, kPageWidth, titles);
    for (std::size_t k = 0; k < warnings.size(); ++k)
        svg.text({kPageWidth / 2, warnings_top + kWarningLineHeight * static_cast<double>(k)},
                 warnings[k],
                 " class=\"warning\" text-anchor=\"middle\" font-size=\"12\" "
                 "font-weight=\"bold\" fill=\"#c00000\"");
    const Axis u_axis{cells.u, frame.left, frame.left + frame.width, false};
    const Axis v_axis{cells.v, frame.top + frame.height, frame.top, false};
    svg.raw("<defs><clipPath id=\"plot-area\"><rect x=\"" + page_number(frame.left) + "\" y=\"" +
            page_number(frame.top) + "\" width=\"" + page_number(frame.width) + "\" height=\"" +
            page_number(frame.height) + "\"/></clipPath>" +
            (options.level ? hatch_pattern() : std::string()) + "</defs>");

    const bool as_image = data.cells.size() > kLargestVectorMap;
    const CellColours cell_colours(colours, options.categories);
    if (as_image)
        draw_cells_as_image(svg, data, cells, u_axis, v_axis, cell_colours);
    else
        draw_cells(svg, data, cells, u_axis, v_axis, cell_colours);
    if (options.level && as_image)
        draw_below_level_masked(svg, data, cells, u_axis, v_axis, frame, *options.level);
    else if (options.level)
        draw_below_level(svg, data, cells, u_axis, v_axis, *options.level);
    if (options.draw_walls) draw_walls(svg, walls, u_axis, v_axis);
    if (options.level) draw_contour(svg, data, cells, u_axis, v_axis, *options.level);
    draw_marks(svg, options, u_axis, v_axis);
    draw_axes(svg, frame, u_axis, v_axis, nice_ticks(cells.u, 6), nice_ticks(cells.v, 6),
              data.u_title + " (m)", data.v_title + " (m)");
    if (options.categories.empty())
        draw_colour_bar(svg, frame, colours, data.colour_title, options.level);
    else
        draw_legend(svg, frame, options.categories);
    draw_keys(svg, frame, keys, data.unit);
    for (std::size_t k = 0; k < options.notes.size(); ++k)
        svg.text({kAreaLeft, notes_top - 6 + 16 * static_cast<double>(k)}, options.notes[k],
                 " class=\"note\" font-size=\"12\"");
    return svg.finish();
}

}  // namespace wavix_plot
