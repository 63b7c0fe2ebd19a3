#include "floorplan/walls/wall_cleaning.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <tuple>

namespace wavix_floorplan {

std::vector<Strand> merge_collinear(std::vector<Strand> strands) {
    std::sort(strands.begin(), strands.end(), [](const Strand& a, const Strand& b) {
        return std::tie(a.v, a.lo, a.hi, a.line) < std::tie(b.v, b.lo, b.hi, b.line);
    });
    std::vector<Strand> merged;
    for (std::size_t first = 0; first < strands.size();) {
        std::size_t end = first + 1;
        while (end < strands.size() && strands[end].v - strands[first].v <= kCollinear) ++end;
        std::vector<Strand> group(strands.begin() + first, strands.begin() + end);
        double weighted = 0, total = 0;
        for (const Strand& s : group) {
            weighted += s.v * (s.hi - s.lo);
            total += s.hi - s.lo;
        }
        const double v = total > 0 ? weighted / total : group.front().v;
        std::sort(group.begin(), group.end(),
                  [](const Strand& a, const Strand& b) { return std::tie(a.lo, a.hi) < std::tie(b.lo, b.hi); });
        Strand current = group.front();
        current.v = v;
        for (std::size_t k = 1; k < group.size(); ++k) {
            if (group[k].lo <= current.hi + kCollinear) {
                current.hi = std::max(current.hi, group[k].hi);
                current.line = std::min(current.line, group[k].line);
            } else {
                merged.push_back(current);
                current = group[k];
                current.v = v;
            }
        }
        merged.push_back(current);
        first = end;
    }
    return merged;
}

namespace {

struct UnionFind {
    std::vector<std::size_t> parent;
    explicit UnionFind(std::size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), 0); }
    std::size_t root(std::size_t k) {
        while (parent[k] != k) k = parent[k] = parent[parent[k]];
        return k;
    }
    void join(std::size_t a, std::size_t b) {
        a = root(a);
        b = root(b);
        if (a != b) parent[std::max(a, b)] = std::min(a, b);
    }
};

}  // namespace

std::vector<WallStrand> pair_double_lines(const std::vector<Strand>& input) {
    std::vector<Strand> s = input;
    std::sort(s.begin(), s.end(), [](const Strand& a, const Strand& b) {
        return std::tie(a.v, a.lo, a.hi) < std::tie(b.v, b.lo, b.hi);
    });
    struct Candidate {
        double distance;
        std::size_t low, high;  // low has the smaller v
    };
    std::vector<Candidate> candidates;
    for (std::size_t i = 0; i < s.size(); ++i) {
        for (std::size_t j = i + 1; j < s.size() && s[j].v - s[i].v <= kThickestWall + 1e-9; ++j) {
            const double d = s[j].v - s[i].v;
            const double overlap = std::min(s[i].hi, s[j].hi) - std::max(s[i].lo, s[j].lo);
            if (d >= kThinnestWall - 1e-9 && overlap > kJointTolerance) {
                candidates.push_back({d, i, j});
            }
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
    // side: +1 when the face's wall lies towards larger v, -1 towards smaller; and at what
    // distance the opposite face is.
    std::vector<int> side(s.size(), 0);
    std::vector<double> distance(s.size(), 0);
    UnionFind faces(s.size());
    auto fits = [&](std::size_t k, int wanted, double d) {
        return side[k] == 0 || (side[k] == wanted && std::fabs(distance[k] - d) <= kJointTolerance);
    };
    for (const Candidate& c : candidates) {
        if (!fits(c.low, +1, c.distance) || !fits(c.high, -1, c.distance)) continue;
        side[c.low] = +1;
        side[c.high] = -1;
        distance[c.low] = distance[c.high] = c.distance;
        faces.join(c.low, c.high);
    }
    // Each set of paired faces is one wall between its lowest and highest face.
    std::vector<WallStrand> walls;
    std::vector<double> lowest, highest;
    std::vector<long> wall_of(s.size(), -1);
    for (std::size_t k = 0; k < s.size(); ++k) {
        const std::size_t r = faces.root(k);
        if (wall_of[r] < 0) {
            wall_of[r] = static_cast<long>(walls.size());
            walls.push_back({s[k].v, s[k].lo, s[k].hi, std::nullopt, s[k].line});
            lowest.push_back(s[k].v);
            highest.push_back(s[k].v);
            continue;
        }
        const auto w = static_cast<std::size_t>(wall_of[r]);
        walls[w].lo = std::min(walls[w].lo, s[k].lo);
        walls[w].hi = std::max(walls[w].hi, s[k].hi);
        walls[w].line = std::min(walls[w].line, s[k].line);
        lowest[w] = std::min(lowest[w], s[k].v);
        highest[w] = std::max(highest[w], s[k].v);
    }
    for (std::size_t w = 0; w < walls.size(); ++w) {
        if (highest[w] == lowest[w]) continue;  // a single line
        walls[w].v = 0.5 * (lowest[w] + highest[w]);
        walls[w].drawn_thickness = highest[w] - lowest[w];
    }
    return walls;
}

namespace {

bool inside_outline(Axis axis, double c, double u, const Wall& w) {
    const double t = kJointTolerance;
    const double along = axis == w.at.axis ? u : c;
    const double across = axis == w.at.axis ? c : u;
    return along >= w.at.lo - t && along <= w.at.hi + t &&
           std::fabs(across - w.at.c) <= 0.5 * w.thickness + t;
}

}  // namespace

std::size_t drop_outline_lines(std::vector<Wall>& walls) {
    std::vector<bool> drop(walls.size(), false);
    for (std::size_t i = 0; i < walls.size(); ++i) {
        if (walls[i].drawn_thickness) continue;
        const AxisLine& l = walls[i].at;
        for (std::size_t j = 0; j < walls.size() && !drop[i]; ++j) {
            if (!walls[j].drawn_thickness) continue;
            drop[i] = inside_outline(l.axis, l.c, l.lo, walls[j]) &&
                      inside_outline(l.axis, l.c, l.hi, walls[j]);
        }
    }
    std::size_t dropped = 0;
    std::vector<Wall> kept;
    for (std::size_t i = 0; i < walls.size(); ++i) {
        if (drop[i]) {
            ++dropped;
        } else {
            kept.push_back(walls[i]);
        }
    }
    walls = std::move(kept);
    return dropped;
}

namespace {

// Whether the end `end` of wall b (0: lo, 1: hi) lies on wall a, which runs across it.
bool end_meets(const Wall& b, int end, const Wall& a) {
    const double e = end == 0 ? b.at.lo : b.at.hi;
    const double t = kJointTolerance;
    return std::fabs(e - a.at.c) <= 0.5 * a.thickness + t &&
           b.at.c >= a.at.lo - 0.5 * b.thickness - t && b.at.c <= a.at.hi + 0.5 * b.thickness + t;
}

}  // namespace

namespace {

// One round of joining: the ends that meet a wall across them, moved to its centre line,
// all from the walls as they are, so that the order of the walls does not matter; an end
// that meets two walls goes to the nearer centre line. Whether anything moved.
bool join_once(std::vector<Wall>& walls) {
    std::vector<std::optional<double>> new_end(2 * walls.size());
    for (std::size_t i = 0; i < walls.size(); ++i) {
        for (int end = 0; end < 2; ++end) {
            const double drawn = end == 0 ? walls[i].at.lo : walls[i].at.hi;
            auto& slot = new_end[2 * i + static_cast<std::size_t>(end)];
            for (const Wall& met : walls) {
                if (met.at.axis == walls[i].at.axis || !end_meets(walls[i], end, met)) continue;
                const double c = met.at.c;
                if (!slot || std::fabs(c - drawn) < std::fabs(*slot - drawn) ||
                    (std::fabs(c - drawn) == std::fabs(*slot - drawn) && c < *slot)) {
                    slot = c;
                }
            }
        }
    }
    bool moved = false;
    for (std::size_t i = 0; i < walls.size(); ++i) {
        Wall& w = walls[i];
        const double lo = new_end[2 * i].value_or(w.at.lo);
        const double hi = new_end[2 * i + 1].value_or(w.at.hi);
        if (hi - lo >= kShortest && (lo != w.at.lo || hi != w.at.hi)) {
            w.at.lo = lo;
            w.at.hi = hi;
            moved = true;
        }
    }
    return moved;
}

}  // namespace

void join_walls(std::vector<Wall>& walls) {
    // A wall drawn to the corner of two others (a glass front in line with the core's wall,
    // up to the face of the core's cross wall) meets the cross wall only once that has been
    // carried to the corner: a second round joins it. An end once on a centre line stays
    // there, so the rounds end.
    for (int round = 0; round < 3; ++round) {
        if (!join_once(walls)) break;
    }
}

}  // namespace wavix_floorplan
