/*
 * Sweeps a closed outline from its lowest y to its highest, turning each band between corner
 * heights into rectangles. Those reaching the top of the latest band wait in `open`, where the
 * next band may extend them; the others move to `done`. An empty outline gives no rectangles.
 */
#include "floorplan/walls/slabs.h"

#include <algorithm>
#include <cmath>

namespace wavix_floorplan {

namespace {

constexpr double kSame = 0.001;   // m
constexpr double kThinnest = 0.01;  // m: thinner bands or rectangles are left out

}  // namespace

std::vector<Rectangle> slab_rectangles(const std::vector<Vec2>& outline) {
    std::vector<double> ys;
    for (const Vec2& p : outline) ys.push_back(p.y);
    std::sort(ys.begin(), ys.end());
    std::vector<double> levels;
    for (const double y : ys) {
        // Heights are compared with the last one kept: 0, 0.0004 and 3 give levels 0 and 3.
        if (levels.empty() || y - levels.back() > kSame) levels.push_back(y);
    }
    std::vector<Rectangle> done, open;
    for (std::size_t k = 0; k + 1 < levels.size(); ++k) {
        const double y0 = levels[k], y1 = levels[k + 1];
        if (y1 - y0 < kThinnest) continue;
        const double middle = 0.5 * (y0 + y1);
        std::vector<double> xs;
        for (std::size_t i = 0; i < outline.size(); ++i) {
            const Vec2 p = outline[i], q = outline[(i + 1) % outline.size()];
            // Skips edges that don't cross the middle, horizontal ones included, so the division
            // below is never by zero.
            if ((p.y <= middle) == (q.y <= middle)) continue;
            // An edge from (4, 0) to (2, 2) crosses middle 1 at x = 3.
            xs.push_back(p.x + (middle - p.y) * (q.x - p.x) / (q.y - p.y));
        }
        std::sort(xs.begin(), xs.end());
        std::vector<Rectangle> band;
        for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
            if (xs[i + 1] - xs[i] >= kThinnest) band.push_back({xs[i], y0, xs[i + 1], y1});
        }
        std::vector<Rectangle> still_open;
        for (Rectangle& r : band) {
            for (auto it = open.begin(); it != open.end(); ++it) {
                if (std::fabs(it->x0 - r.x0) <= kSame && std::fabs(it->x1 - r.x1) <= kSame &&
                    std::fabs(it->y1 - r.y0) <= kSame) {
                    // The lower rectangle's x values are kept, so small differences don't add up
                    // over many bands.
                    r.y0 = it->y0;
                    r.x0 = it->x0;
                    r.x1 = it->x1;
                    open.erase(it);
                    break;
                }
            }
            still_open.push_back(r);
        }
        // What is left in `open` found no continuation in this band.
        done.insert(done.end(), open.begin(), open.end());
        open = std::move(still_open);
    }
    done.insert(done.end(), open.begin(), open.end());
    std::sort(done.begin(), done.end(), [](const Rectangle& a, const Rectangle& b) {
        return a.y0 < b.y0 || (a.y0 == b.y0 && a.x0 < b.x0);
    });
    return done;
}

}  // namespace wavix_floorplan
