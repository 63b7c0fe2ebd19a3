/*
 * Turns a finished access-point plan into a CSV table, four SVG maps over the receiver grid, and a
 * page section with text and two tables. The plan is only read here; what is still derived is the
 * MCS of each receiver and the SINR each MCS needs, both through the rate functions. Each map
 * starts from the same empty grid, fills in one value per receiver and is drawn with its own copy
 * of the style. Access points are indexed in plan order from 0 and shown by rank, from 1.
 */
#include "plot/page/access_point_pictures.h"

#include <cmath>
#include <sstream>

#include "plot/drawing/colour_map.h"
#include "plot/drawing/heat_map.h"
#include "plot/drawing/svg_writer.h"
#include "plot/model/wifi_rate.h"

namespace wavix_plot {

namespace {

// Receivers whose best server stays below the level: a light grey, apart from the darker grey
// of the receivers inside walls.
constexpr const char* kBelowLevelColour = "#e6e6e6";

// Takes a fraction, not a percentage: 0.9714 gives "97.1 %".
std::string percent_text(double share) {
    return number_text("%.1f", 100 * share) + " %";
}

std::string dbm_text(double dbm) {
    return number_text("%g", dbm) + " dBm";
}

// NaN reads "none" and an infinity "no signal", so neither reaches the number format. A receiver
// with zero signal power has an SINR of minus infinity, which a median can take on.
std::string median_text(double value, const char* format, const char* unit) {
    if (std::isnan(value)) return "none";
    if (std::isinf(value)) return "no signal";
    return number_text(format, value) + " " + unit;
}

// The colour of the access point of rank `index` + 1: the category colours without their
// grey, which marks the receivers below the level.
std::string access_point_colour(std::size_t index) {
    std::vector<const char*> colours;
    for (const char* colour : kCategoryColours)
        if (std::string(colour) != "#7f7f7f") colours.push_back(colour);
    // The colours start over once the list is used up, so on a large plan two access points can
    // share one; the labels still tell them apart by rank and channel.
    return colours[index % colours.size()];
}

// The plan stores slots counted from 1, not channel numbers: slot 2 at 2.4 GHz is written as "6".
// Output that shows a channel has to go through this conversion.
std::string channel_text(const AccessPointPlan& plan, const AccessPointSettings& settings,
                         std::size_t k) {
    return std::to_string(channel_number(settings.band, plan.channels[k]));
}

// The legend of the best-server map and the marks on the maps both take their text from here, so
// the two agree on rank and channel.
std::string access_point_label(const AccessPointPlan& plan, const AccessPointSettings& settings,
                               std::size_t k) {
    return "AP " + std::to_string(k + 1) + ", channel " + channel_text(plan, settings, k);
}

// Position numbers in the plan count from 0 into the run's transmitters. One past their end gives
// a default Point3 instead of reading outside the list.
Point3 position_of(const RunManifest& run, std::size_t p) {
    return p < run.transmitters.size() ? run.transmitters[p] : Point3{};
}

// "1, 6, 11": the channels of the band the plan uses.
std::string channel_list_text(const AccessPointSettings& settings) {
    std::string list;
    // Lists the slots the plan may use, whether or not an access point took each one. With 3
    // channels at 2.4 GHz this gives "1, 6, 11"; a slot beyond the band's list would show as 0.
    for (int slot = 1; slot <= settings.channels; ++slot)
        list += (list.empty() ? "" : ", ") + std::to_string(channel_number(settings.band, slot));
    return list;
}

// An empty map of the receiver grid: a cell per receiver in the order of RCVR.DAT, column
// after column along u, each column along v.
HeatMapData receiver_map(const RunManifest& run, const std::string& title,
                         const std::string& unit) {
    const ReceiverSet& grid = run.receivers;
    const std::array<int, 3> axes = plane_axes(grid.plane);
    // Without a recorded first receiver the map starts at a default Point3.
    const Point3 first = grid.first.value_or(Point3{});
    HeatMapData data;
    data.file = kTransmitterFields;
    data.titles = {title, std::string(kTransmitterFields) +
                              ", the fields of every transmitter "
                              "position at every receiver"};
    data.u_name = data.u_title = std::string(1, "xyz"[axes[0]]);
    data.v_name = data.v_title = std::string(1, "xyz"[axes[1]]);
    data.unit = unit;
    const std::size_t rows = static_cast<std::size_t>(grid.rows);
    // The index splits into column k / rows and row k % rows. With 25 rows, receiver 53 is in
    // column 2, row 3; at a separation of 0.5 m it lies 1.0 m along u and 1.5 m along v from the
    // first. Cells start without a value, and each figure decides which of them get one.
    for (std::size_t k = 0; k < static_cast<std::size_t>(grid.columns) * rows; ++k)
        data.cells.push_back(HeatCell{first[static_cast<std::size_t>(axes[0])] +
                                          static_cast<double>(k / rows) * grid.separation,
                                      first[static_cast<std::size_t>(axes[1])] +
                                          static_cast<double>(k % rows) * grid.separation,
                                      false, 0.0});
    return data;
}

// The access points as numbered marks on the receiver plane.
std::vector<MapMark> access_point_marks(const AccessPointPlan& plan,
                                        const AccessPointSettings& settings,
                                        const RunManifest& run) {
    // A mark keeps only the two coordinates in the receiver plane; its text gives all three, so
    // the height of an access point over a horizontal grid is not lost.
    const std::array<int, 3> axes = plane_axes(run.receivers.plane);
    std::vector<MapMark> marks;
    for (std::size_t k = 0; k < plan.positions.size(); ++k) {
        const Point3 p = position_of(run, plan.positions[k]);
        marks.push_back(MapMark{p[static_cast<std::size_t>(axes[0])],
                                p[static_cast<std::size_t>(axes[1])], std::to_string(k + 1),
                                access_point_label(plan, settings, k) + ": position " +
                                    std::to_string(plan.positions[k] + 1) + " at (" +
                                    number_text("%.2f", p[0]) + ", " + number_text("%.2f", p[1]) +
                                    ", " + number_text("%.2f", p[2]) + ") m"});
    }
    return marks;
}

// The cell value is an index into the categories, not a quantity. With three access points, 0 to 2
// are their colours and 3 is the grey for receivers below the level.
AccessPointFigure best_server_figure(const PositionCoverage& coverage, const AccessPointPlan& plan,
                                     const AccessPointSettings& settings, const RunManifest& run,
                                     HeatMapOptions style, const std::vector<WallPanel>& walls) {
    HeatMapData data = receiver_map(run, "Serving access point", "");
    for (std::size_t k = 0; k < plan.positions.size(); ++k)
        style.categories.push_back(
            ColourKey{access_point_colour(k), access_point_label(plan, settings, k)});
    // The grey has to be added after the access points: its index must equal the number of
    // positions, which is the value the loop below gives to receivers that are not reached.
    style.categories.push_back(
        ColourKey{kBelowLevelColour, "below " + dbm_text(settings.level_dbm)});
    for (std::size_t r = 0; r < data.cells.size(); ++r) {
        const ReceiverService& service = plan.receivers[r];
        HeatCell& cell = data.cells[r];
        // Receivers left out of the coverage count stay without a value, which keeps them apart
        // from counted receivers that are merely below the level.
        cell.has_value = coverage.counted(r);
        // A negative server means that no access point serves the receiver. A power exactly at the
        // level counts as reached.
        const bool reached = service.server >= 0 && service.power_dbm >= settings.level_dbm;
        cell.value = reached ? service.server : static_cast<double>(plan.positions.size());
    }
    return {"best-server.svg",
            "Serving access point of each receiver, below " + dbm_text(settings.level_dbm) +
                " in grey (" + kTransmitterFields + ")",
            heat_map_svg(data, walls, style)};
}

// Drawn from the SINR itself, without categories or a level. A receiver without a server has no
// SINR to show, so its cell stays empty.
AccessPointFigure sinr_figure(const AccessPointPlan& plan, const RunManifest& run,
                              HeatMapOptions style, const std::vector<WallPanel>& walls) {
    HeatMapData data = receiver_map(run, "SINR of the serving access point", "dB");
    data.colour_title = "SINR (dB)";
    for (std::size_t r = 0; r < data.cells.size(); ++r) {
        data.cells[r].has_value = plan.receivers[r].server >= 0;
        data.cells[r].value = plan.receivers[r].sinr_db;
    }
    return {"sinr.svg",
            "Signal over interference (same channel) and noise at each receiver, dB (" +
                std::string(kTransmitterFields) + ")",
            heat_map_svg(data, walls, style)};
}

// Like the best-server map, this one stores category indices: 0 for no rate, then MCS 0 to 11 as 1
// to 12.
AccessPointFigure rate_figure(const PositionCoverage& coverage, const AccessPointPlan& plan,
                              const AccessPointSettings& settings, const RunManifest& run,
                              HeatMapOptions style, const std::vector<WallPanel>& walls) {
    HeatMapData data = receiver_map(run, "PHY rate, 802.11ax 20 MHz, one spatial stream", "Mb/s");
    style.categories.push_back(ColourKey{hex_colour(viridis(0)), "0 Mb/s (below MCS 0)"});
    // The colours spread evenly over the map, from 1/12 for MCS 0 to 1 for MCS 11, leaving 0 to
    // the category without a rate. The order of these entries must follow the MCS, since the cells
    // refer to them by index.
    for (int mcs = 0; mcs < kMcsCount; ++mcs)
        style.categories.push_back(
            ColourKey{hex_colour(viridis(static_cast<double>(mcs + 1) / kMcsCount)),
                      number_text("%.1f", kMcsRateMbps[static_cast<std::size_t>(mcs)]) +
                          " Mb/s (MCS " + std::to_string(mcs) + ")"});
    for (std::size_t r = 0; r < data.cells.size(); ++r) {
        data.cells[r].has_value = coverage.counted(r);
        // highest_mcs gives -1 below MCS 0, so adding 1 turns that into category 0; MCS 4 becomes
        // category 5, labelled 51.6 Mb/s.
        data.cells[r].value = 1 + highest_mcs(plan.receivers[r].sinr_db, settings.noise_dbm);
    }
    return {
        "rate.svg",
        "PHY rate at each receiver, Mb/s, from its SINR (" + std::string(kTransmitterFields) + ")",
        heat_map_svg(data, walls, style)};
}

// Shows the power itself, also where it is under the level; the level only goes into the style,
// for the hatching the caption speaks of.
AccessPointFigure coverage_figure(const AccessPointPlan& plan, const AccessPointSettings& settings,
                                  const RunManifest& run, HeatMapOptions style,
                                  const std::vector<WallPanel>& walls) {
    HeatMapData data = receiver_map(run, "Power of the serving access point", "dBm");
    data.colour_title = "Best-server power (dBm)";
    for (std::size_t r = 0; r < data.cells.size(); ++r) {
        data.cells[r].has_value = plan.receivers[r].server >= 0;
        data.cells[r].value = plan.receivers[r].power_dbm;
    }
    style.level = settings.level_dbm;
    return {"coverage.svg",
            "Power of the serving access point, dBm, hatched below " +
                dbm_text(settings.level_dbm) + " (" + kTransmitterFields + ")",
            heat_map_svg(data, walls, style)};
}

}  // namespace

// The two shares have different bases: the first is out of the counted receivers, the second out
// of the reachable ones. With 1392 of 1440 reachable and 1352 covered, the text says 97.1 %, not
// 93.9 %.
std::string reach_statement(const AccessPointPlan& plan, const AccessPointSettings& settings) {
    return std::to_string(plan.reachable) + " of " + std::to_string(plan.counted) +
           " receivers can be reached by some position at " + dbm_text(settings.level_dbm) + "; " +
           percent_text(plan.coverage) + " of those are covered.";
}

// Rows follow plan order, so the last column is a running total and sorting them by another column
// would break its meaning.
std::string access_points_csv(const AccessPointPlan& plan, const AccessPointSettings& settings,
                              const RunManifest& run, const std::vector<std::string>& comments) {
    std::ostringstream out;
    out << "rank,position,x_m,y_m,z_m,channel,receivers_served,cumulative_coverage_percent\n";
    for (std::size_t k = 0; k < plan.positions.size(); ++k) {
        const Point3 p = position_of(run, plan.positions[k]);
        // Rank and position are both stored from 0 and written from 1.
        out << k + 1 << ',' << plan.positions[k] + 1;
        for (const double c : p) out << ',' << number_text("%.3f", c);
        out << ',' << channel_text(plan, settings, k) << ',' << plan.served[k] << ','
            << number_text("%.2f", 100 * plan.cumulative_coverage[k]) << '\n';
    }
    // The comments come after the data so that the header stays the first line. Each has to be a
    // single line, as only its beginning gets the "# ".
    for (const std::string& comment : comments) out << "# " << comment << '\n';
    return out.str();
}

std::vector<AccessPointFigure> access_point_figures(const PositionCoverage& coverage,
                                                    const AccessPointPlan& plan,
                                                    const AccessPointSettings& settings,
                                                    const RunManifest& run,
                                                    const AccessPointScene& scene) {
    const ReceiverSet& grid = run.receivers;
    // The signs are checked before the casts, as a negative count would become a huge unsigned
    // one. The product must match the coverage's receivers because the figures use the cell index
    // for both the coverage and the plan; the plan must hold an entry per receiver too.
    if (grid.kind != "grid" || grid.columns <= 0 || grid.rows <= 0 ||
        static_cast<std::size_t>(grid.columns) * static_cast<std::size_t>(grid.rows) !=
            coverage.receivers())
        return {};
    HeatMapOptions style;
    style.draw_walls = scene.walls != nullptr;
    style.run_lines = scene.run_lines;
    style.best_positions = access_point_marks(plan, settings, run);
    const std::vector<WallPanel> none;
    // Walls are passed on by reference, so the empty list that replaces a null pointer has to
    // outlive the calls below.
    const std::vector<WallPanel>& walls = scene.walls ? *scene.walls : none;
    // Only the two maps judged by the level carry its warnings. The copy is made after the walls,
    // run lines and marks are set, so both styles share those.
    HeatMapOptions judged = style;
    judged.warnings = scene.level_warnings;
    std::vector<AccessPointFigure> figures = {
        best_server_figure(coverage, plan, settings, run, judged, walls),
        sinr_figure(plan, run, style, walls),
        rate_figure(coverage, plan, settings, run, style, walls),
        coverage_figure(plan, settings, run, judged, walls)};
    return figures;
}

// The paragraphs run from the summary through the notes and the reach to the definitions, so
// warnings stand directly under the figures they concern.
PageSection access_point_section(const AccessPointPlan& plan, const AccessPointSettings& settings,
                                 const RunManifest& run, const std::string& how,
                                 const std::vector<std::string>& notes) {
    PageSection section;
    section.id = "access-points";
    section.heading = "Access-point plan";
    section.paragraphs.push_back(std::to_string(plan.positions.size()) + " access points (" + how +
                                 ") on " + std::to_string(settings.channels) + " channel" +
                                 (settings.channels == 1 ? "" : "s") + ": coverage " +
                                 percent_text(plan.coverage) + ", median SINR " +
                                 median_text(plan.median_sinr_db, "%.1f", "dB") + ", median rate " +
                                 median_text(plan.median_rate_mbps, "%.1f", "Mb/s") + ".");
    section.paragraphs.insert(section.paragraphs.end(), notes.begin(), notes.end());
    std::string reach = reach_statement(plan, settings);
    // The sentence is left out when every counted receiver is reachable, which avoids "The other 0
    // are unreachable".
    if (plan.reachable < plan.counted)
        reach += " The other " + std::to_string(plan.counted - plan.reachable) +
                 " are unreachable: no candidate position gives them " +
                 dbm_text(settings.level_dbm) + ", so no plan covers them.";
    section.paragraphs.push_back(reach);
    // This paragraph restates in words how the plan was computed: the coverage base, the channel
    // choice with its tie rule, the SINR and the median. A change to any of those calculations has
    // to be carried over here by hand.
    section.paragraphs.push_back(
        "Coverage is the share of the receivers not inside walls (a field from at least one "
        "transmitter position) that some candidate position reaches at the level, whose "
        "serving access point, the strongest of the plan, reaches " +
        dbm_text(settings.level_dbm) + ". The powers are those of the heat maps, from " +
        kTransmitterFields +
        ". The channels are assigned in plan order, each access point taking the channel "
        "whose access points already assigned reach the level at the fewest of the receivers "
        "it reaches (the earlier channel of the " +
        band_label(settings.band) + " list " + channel_list_text(settings) +
        " on a tie). SINR = S / (I + N) in mW: S "
        "the serving power, I the sum of the other access points on its channel, N the noise "
        "floor of " +
        dbm_text(settings.noise_dbm) +
        ". Medians are over the receivers not inside walls: the largest value at least half of "
        "them reach.");
    // The escapes are the UTF-8 bytes of the micro and minus signs. A hex escape takes in every
    // hex digit that follows it, so the text right after one must not begin with 0 to 9 or a to f;
    // the "s" here is fine.
    section.paragraphs.push_back(
        "The rate is the PHY rate of an 802.11ax link, 20 MHz channel, one spatial stream, "
        "0.8 \xC2\xB5s guard interval, of the highest MCS whose required SINR the receiver "
        "reaches (at or above; 0 below MCS 0). The SINR an MCS requires is its minimum receiver "
        "sensitivity for 20 MHz less the noise floor: SINR_k = sensitivity_k \xE2\x88\x92 (" +
        dbm_text(settings.noise_dbm) + ").");

    PageTable points{"Access points",
                     {"Rank", "Position", "x (m)", "y (m)", "z (m)", "Channel", "Receivers served",
                      "Coverage up to it"},
                     {}};
    // The cells must keep the order of the column titles above. Coordinates have two decimals here
    // against three in the CSV.
    for (std::size_t k = 0; k < plan.positions.size(); ++k) {
        const Point3 p = position_of(run, plan.positions[k]);
        points.rows.push_back({std::to_string(k + 1), std::to_string(plan.positions[k] + 1),
                               number_text("%.2f", p[0]), number_text("%.2f", p[1]),
                               number_text("%.2f", p[2]), channel_text(plan, settings, k),
                               std::to_string(plan.served[k]),
                               percent_text(plan.cumulative_coverage[k])});
    }
    PageTable rates{"802.11ax, 20 MHz, one spatial stream, 0.8 \xC2\xB5s guard interval",
                    {"MCS", "Rate (Mb/s)", "Sensitivity (dBm)", "Required SINR (dB)"},
                    {}};
    // The last column uses the same function that picks the MCS for the rate map, so table and map
    // agree. At a noise floor of -95 dBm, MCS 11 needs -52 + 95 = 43 dB.
    for (int mcs = 0; mcs < kMcsCount; ++mcs)
        rates.rows.push_back({std::to_string(mcs),
                              number_text("%.1f", kMcsRateMbps[static_cast<std::size_t>(mcs)]),
                              number_text("%g", kMcsSensitivityDbm[static_cast<std::size_t>(mcs)]),
                              number_text("%g", required_sinr_db(mcs, settings.noise_dbm))});
    section.tables = {points, rates};
    return section;
}

}  // namespace wavix_plot
