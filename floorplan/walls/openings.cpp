/*
 * Cuts openings out of walls and returns panels for the wall that remains and for the parts below,
 * inside and above each opening. wall_panels has place_openings assign pieces to walls and merge
 * them, records each opening as a cut on its host walls, and adds the lengths that remaining
 * leaves between the cuts. Intervals run along the wall's axis, and heights count from the storey
 * until elevation is added. The rule numbers of walls and pieces index the rules vector.
 */
#include "floorplan/walls/openings.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace wavix_floorplan {

namespace {

struct Interval {
    double lo, hi;
};

// Negative when the two are apart; its size is then the gap between them.
double overlap(const AxisLine& a, const AxisLine& b) {
    return std::min(a.hi, b.hi) - std::max(a.lo, b.lo);
}

struct Opening {
    Interval span;
    std::vector<std::size_t> hosts;  // walls it is cut from; the first is the primary
    int rule;
};

// The pieces of each (primary wall, rule), merged where they overlap or touch.
std::vector<Opening> place_openings(const std::vector<Wall>& walls,
                                    const std::vector<OpeningPiece>& pieces,
                                    OpeningCounts& counts) {
    // The key order makes openings come out by wall index and then by rule, whatever the order of
    // the pieces.
    std::map<std::pair<std::size_t, int>, std::vector<std::pair<Interval, std::vector<std::size_t>>>>
        by_host;
    for (const OpeningPiece& p : pieces) {
        std::vector<std::size_t> hosts;
        std::size_t primary = 0;
        double best = -1e300;
        for (std::size_t w = 0; w < walls.size(); ++w) {
            const AxisLine& at = walls[w].at;
            if (at.axis != p.at.axis) continue;
            // The piece may lie off the wall's centre line by half the thickness plus
            // kOpeningReach, so lines drawn on a wall face still count.
            if (std::fabs(p.at.c - at.c) > 0.5 * walls[w].thickness + kOpeningReach) continue;
            const double o = overlap(p.at, at);
            // A gap up to the joint tolerance still makes the wall a host, so a piece that just
            // misses a wall's end is not lost.
            if (o < -kJointTolerance) continue;
            hosts.push_back(w);
            // The wall with the longest overlap becomes the primary; on a tie the margin keeps the
            // one listed first.
            if (o > best + 1e-9) {
                best = o;
                primary = w;
            }
        }
        if (hosts.empty()) {
            // Counts single pieces, while placed counts openings after merging, so the two don't
            // add up to the number of pieces.
            ++counts.unplaced[static_cast<std::size_t>(p.rule)];
            continue;
        }
        // Moves the primary to the front and keeps the others in order. wall_panels reads
        // hosts.front() for the position and heights of the opening.
        std::stable_partition(hosts.begin(), hosts.end(), [&](std::size_t w) { return w == primary; });
        by_host[{primary, p.rule}].push_back({{p.at.lo, p.at.hi}, hosts});
    }
    std::vector<Opening> openings;
    for (auto& [key, list] : by_host) {
        // Merging in a single pass needs the pieces in order of their start.
        std::sort(list.begin(), list.end(),
                  [](const auto& a, const auto& b) { return a.first.lo < b.first.lo; });
        // The lambda below names the rule through a variable of its own: a structured
        // binding cannot be captured before C++20 (and clang 14 refuses it still).
        const auto rule = key.second;
        // The list is never empty, since an entry exists only once a piece has been pushed into
        // it.
        Opening current{list.front().first, list.front().second, rule};
        auto flush = [&] {
            // Sorting starts at the second host so that the primary stays in front.
            std::sort(current.hosts.begin() + 1, current.hosts.end());
            current.hosts.erase(std::unique(current.hosts.begin(), current.hosts.end()),
                                current.hosts.end());
            openings.push_back(current);
            ++counts.placed[static_cast<std::size_t>(rule)];
        };
        for (std::size_t k = 1; k < list.size(); ++k) {
            if (list[k].first.lo <= current.span.hi + kJointTolerance) {
                // The maximum is needed because a later piece can lie wholly inside the span so
                // far. Pieces 1.0 to 2.0 and 1.2 to 1.5 stay 1.0 to 2.0.
                current.span.hi = std::max(current.span.hi, list[k].first.hi);
                current.hosts.insert(current.hosts.end(), list[k].second.begin(),
                                     list[k].second.end());
            } else {
                flush();
                current = {list[k].first, list[k].second, rule};
            }
        }
        // The loop flushes only when a gap follows, so the last opening is stored here.
        flush();
    }
    return openings;
}

// The parts of [lo, hi] outside every cut.
std::vector<Interval> remaining(double lo, double hi, std::vector<Interval> cuts) {
    std::sort(cuts.begin(), cuts.end(), [](const Interval& a, const Interval& b) { return a.lo < b.lo; });
    std::vector<Interval> parts;
    // at is the end of what has been dealt with. For a wall from 0 to 5 with cuts 1 to 2 and 1.5
    // to 3, it yields 0 to 1, moves to 2 and then 3, and leaves 3 to 5.
    double at = lo;
    for (const Interval& c : cuts) {
        // The minimum handles a cut that begins beyond the wall's end. A cut that ends before the
        // wall begins changes nothing, because at never moves back.
        if (c.lo > at) parts.push_back({at, std::min(c.lo, hi)});
        at = std::max(at, c.hi);
        if (at >= hi) break;
    }
    if (at < hi) parts.push_back({at, hi});
    std::vector<Interval> kept;
    for (const Interval& p : parts) {
        // Slivers shorter than kShortest are left out, so the parts and cuts may not quite fill
        // the wall.
        if (p.hi - p.lo >= kShortest) kept.push_back(p);
    }
    return kept;
}

}  // namespace

// Takes only the axis and the c coordinate from at; the extent comes from lo and hi, since a panel
// usually covers just part of a wall.
Panel wall_panel(const AxisLine& at, double lo, double hi, double z0, double z1,
                 const std::string& wall_type, int rule) {
    Panel p;
    p.wall_type = wall_type;
    p.rule = rule;
    p.z0 = z0;
    p.z1 = z1;
    if (at.axis == Axis::X) {
        p.plane = Plane::FixedY;
        p.x0 = lo;
        p.x1 = hi;
        p.y0 = p.y1 = at.c;
    } else {
        p.plane = Plane::FixedX;
        p.y0 = lo;
        p.y1 = hi;
        p.x0 = p.x1 = at.c;
    }
    return p;
}

std::vector<Panel> wall_panels(const std::vector<Wall>& walls,
                               const std::vector<OpeningPiece>& pieces,
                               const std::vector<LayerRule>& rules, double elevation,
                               OpeningCounts& counts) {
    // Has to come before place_openings, which raises these counts by rule index.
    counts.placed.assign(rules.size(), 0);
    counts.unplaced.assign(rules.size(), 0);
    const std::vector<Opening> openings = place_openings(walls, pieces, counts);
    std::vector<std::vector<Interval>> cuts(walls.size());
    std::vector<Panel> opening_panels;
    for (const Opening& o : openings) {
        const Wall& host = walls[o.hosts.front()];
        const LayerRule& host_rule = rules[static_cast<std::size_t>(host.rule)];
        const LayerRule& rule = rules[static_cast<std::size_t>(o.rule)];
        double lo = o.span.lo, hi = o.span.hi;
        double hull_lo = 1e300, hull_hi = -1e300;
        for (const std::size_t w : o.hosts) {
            // The opening is clipped to the joint extent of its hosts, not to the primary alone.
            // With walls from 0 to 2 and from 2 to 4, an opening from 1.5 to 2.5 keeps its full
            // length and cuts both.
            hull_lo = std::min(hull_lo, walls[w].at.lo);
            hull_hi = std::max(hull_hi, walls[w].at.hi);
        }
        lo = std::max(lo, hull_lo);
        hi = std::min(hi, hull_hi);
        if (hi - lo < kShortest) continue;
        // Every host gets the whole span; remaining later ignores what lies outside a wall.
        for (const std::size_t w : o.hosts) cuts[w].push_back({lo, hi});
        const double bottom = host_rule.low, top = host_rule.high;
        // For a wall from 0 to 2.7 and a window from 0.9 to 2.1, the panels are 0 to 0.9, 0.9 to
        // 2.1 and 2.1 to 2.7. For a door the sill equals the bottom. The clamps need bottom no
        // higher than top, which parse_rule enforces for wall layers.
        const double sill = rule.role == LayerRole::Window ? std::clamp(rule.low, bottom, top) : bottom;
        const double head = std::clamp(rule.high, bottom, top);
        auto add = [&](double z0, double z1, const std::string& type, int named_after) {
            if (z1 - z0 >= kShortest) {
                opening_panels.push_back(wall_panel(host.at, lo, hi, elevation + z0,
                                                    elevation + z1, type, named_after));
            }
        };
        // The parts below and above take the host's wall type and rule, so they are named after
        // the wall's layer. Only a window fills the middle; a door leaves it open.
        add(bottom, sill, host_rule.wall_type, host.rule);
        if (rule.role == LayerRole::Window) add(sill, head, rule.wall_type, o.rule);
        add(head, top, host_rule.wall_type, host.rule);
    }
    std::vector<Panel> panels;
    for (std::size_t w = 0; w < walls.size(); ++w) {
        const Wall& wall = walls[w];
        const LayerRule& rule = rules[static_cast<std::size_t>(wall.rule)];
        for (const Interval& part : remaining(wall.at.lo, wall.at.hi, cuts[w])) {
            panels.push_back(wall_panel(wall.at, part.lo, part.hi, elevation + rule.low,
                                        elevation + rule.high, rule.wall_type, wall.rule));
        }
    }
    // Opening panels follow all the wall parts. deck_text numbers panels in this order, so a
    // change here renames points in the deck.
    panels.insert(panels.end(), opening_panels.begin(), opening_panels.end());
    return panels;
}

}  // namespace wavix_floorplan
