/*
 * Expands a drawing into lists of points in metres, with block references resolved and curves cut
 * into straight pieces. place handles one entity, and insert calls it again for each entity of a
 * block, passing down the combined transform and the layer, so the recursion follows the nesting
 * of the blocks. Points are stored through add_point, which checks their range and counts them
 * over the whole drawing; a broken limit ends the run with an InputError.
 */
#include "floorplan/reading/drawing_flatten.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace wavix_floorplan {

namespace {

// Beyond this count an arc gets longer pieces instead of more points.
constexpr int kMostArcPieces = 10000;

std::string where(const std::string& file, int line) {
    return file + ":" + std::to_string(line) + ": ";
}

std::string number_text(double value) {
    std::ostringstream s;
    s.precision(6);
    s << value;
    return s.str();
}

class Flattener {
public:
    Flattener(const DxfDrawing& drawing, double metres_per_unit, const std::string& file)
        : drawing_(drawing), file_(file) {
        units_.a = units_.d = metres_per_unit;
    }

    std::vector<FlatShape> run() {
        for (const DxfEntity& e : drawing_.entities) place(e, units_, "", e.line, 0);
        return std::move(shapes_);
    }

private:
    void place(const DxfEntity& e, const Affine2& transform, const std::string& outer_layer,
               int top_line, int depth) {
        // Contents on layer 0 take the layer of the reference that places them, already resolved,
        // so a layer passes down through nested references on layer 0. At the top level
        // outer_layer is empty and layer 0 stays.
        const std::string layer = (e.layer == "0" && !outer_layer.empty()) ? outer_layer : e.layer;
        FlatShape shape;
        shape.layer = layer;
        shape.line = top_line;
        switch (e.kind) {
            case EntityKind::Line:
                for (const PolylineVertex& v : e.vertices) add_point(shape, transform.apply(v.point));
                break;
            case EntityKind::Polyline:
                add_polyline(shape, e, transform);
                break;
            case EntityKind::Arc: {
                // From 270 to 90 degrees the difference is -180, which becomes 180; equal angles
                // give a whole circle.
                double sweep = e.end_deg - e.start_deg;
                while (sweep <= 0) sweep += 360;
                if (!std::isfinite(sweep) || sweep > 360) sweep = 360;
                add_arc(shape, e.centre, e.radius, e.start_deg * kDegree, sweep * kDegree,
                        transform);
                break;
            }
            case EntityKind::Circle:
                add_arc(shape, e.centre, e.radius, 0, 2 * kPi, transform);
                // A circle no longer than kArcPiece is left with one point here, and the size
                // check at the end of place drops it.
                shape.points.pop_back();  // the last point is the first
                shape.closed = true;
                break;
            case EntityKind::Insert:
                insert(e, transform, layer, top_line, depth);
                return;
        }
        if (shape.points.size() >= 2) shapes_.push_back(std::move(shape));
    }

    void insert(const DxfEntity& e, const Affine2& transform, const std::string& layer,
                int top_line, int depth) {
        const auto block = drawing_.blocks.find(e.block);
        if (block == drawing_.blocks.end()) return;  // a reference to nothing draws nothing
        if (depth >= kDeepestNesting) {
            throw InputError(where(file_, e.line) + "block references nested more than " +
                             std::to_string(kDeepestNesting) +
                             " deep (a block that inserts itself?)");
        }
        // Counts of zero or less place one copy. 100 x 100 passes the check below, while 1000 x 11
        // makes 11000 and fails.
        const int columns = std::clamp(e.columns, 1, 1000), rows = std::clamp(e.rows, 1, 1000);
        if (static_cast<double>(columns) * rows > 10000) {
            throw InputError(where(file_, e.line) + "an array of " + std::to_string(columns) +
                             " x " + std::to_string(rows) + " block references is too large");
        }
        const double angle = e.rotation_deg * kDegree;
        const double c = std::cos(angle), s = std::sin(angle);
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column) {
                // Scale, then rotate, then move to the insertion point; the array's spacing
                // is along the rotated axes.
                const Vec2 offset = rotated({column * e.column_spacing, row * e.row_spacing},
                                            angle);
                Affine2 local;
                local.a = c * e.scale_x;
                local.b = -s * e.scale_y;
                local.c = s * e.scale_x;
                local.d = c * e.scale_y;
                // local has no shift yet, so this is the base point scaled and rotated only. With
                // base (1, 0), scale 2, rotation 90 and position (10, 0) it is (0, 2), the shift
                // becomes (10, -2) and the base lands on (10, 0), the insertion point.
                const Vec2 base = local.apply(block->second.base);
                local.e = e.position.x + offset.x - base.x;
                local.f = e.position.y + offset.y - base.y;
                // Counted apart from the points, because nested arrays of blocks that draw nothing
                // would never reach the point limit.
                if (++placements_ > kMostPoints) {
                    throw InputError(where(file_, top_line) + "the drawing places more than " +
                                     std::to_string(kMostPoints) + " block references");
                }
                const Affine2 placed = transform.after(local);
                for (const DxfEntity& inner : block->second.entities) {
                    place(inner, placed, layer, top_line, depth + 1);
                }
            }
        }
    }

    void add_polyline(FlatShape& shape, const DxfEntity& e, const Affine2& transform) {
        shape.closed = e.closed;
        const std::size_t n = e.vertices.size();
        for (std::size_t k = 0; k < n; ++k) {
            const PolylineVertex& v = e.vertices[k];
            add_point(shape, transform.apply(v.point));
            const bool last = k + 1 == n;
            // The last vertex of an open polyline has no segment after it, so its bulge is
            // ignored; in a closed one it bends the segment back to the first vertex.
            if ((last && !e.closed) || v.bulge == 0 || !std::isfinite(v.bulge)) continue;
            const Vec2 p = v.point, q = e.vertices[last ? 0 : k + 1].point;
            const Vec2 chord = q - p;
            if (length(chord) == 0) continue;
            const double b = std::clamp(v.bulge, -1e6, 1e6);
            // The bulge is the tangent of a quarter of the arc's angle, positive for
            // counter-clockwise. From (0, 0) to (2, 0) a bulge of 1 gives the centre (1, 0) and a
            // half circle through (1, -1).
            const Vec2 centre = 0.5 * (p + q) + ((1 - b * b) / (4 * b)) * Vec2{-chord.y, chord.x};
            const Vec2 from = p - centre;
            std::vector<Vec2> arc = arc_points(centre, length(from), std::atan2(from.y, from.x),
                                               4 * std::atan(b), transform, kArcPiece);
            shape.curved = true;
            // The two ends of the arc are skipped, since they are vertices that the loop adds
            // itself.
            for (std::size_t j = 1; j + 1 < arc.size(); ++j) add_point(shape, arc[j]);
        }
    }

    void add_arc(FlatShape& shape, Vec2 centre, double radius, double start, double sweep,
                 const Affine2& transform) {
        shape.curved = true;
        for (const Vec2& p : arc_points(centre, radius, start, sweep, transform, kArcPiece)) {
            add_point(shape, p);
        }
    }

    void add_point(FlatShape& shape, Vec2 p) {
        for (const double v : {p.x, p.y}) {
            // Written as a negation so that NaN fails too.
            if (!(std::fabs(v) <= kLargestCoordinate)) {
                throw InputError(where(file_, shape.line) + "a coordinate of " +
                                 number_text(v) + " m on layer " + shape.layer +
                                 " is beyond the 100 km a floor plan may span");
            }
        }
        if (++points_ > kMostPoints) {
            throw InputError(where(file_, shape.line) + "the drawing expands to more than " +
                             std::to_string(kMostPoints) + " points");
        }
        shape.points.push_back(p);
    }

    const DxfDrawing& drawing_;
    const std::string& file_;
    Affine2 units_;
    std::vector<FlatShape> shapes_;
    std::size_t points_ = 0, placements_ = 0;
};

}  // namespace

std::vector<Vec2> arc_points(Vec2 centre, double radius, double start, double sweep,
                             const Affine2& transform, double max_piece) {
    // The largest stretch sets the count, so that an unevenly scaled arc also keeps to max_piece.
    // A quarter circle of radius 1000 at scale 0.001 is 1.571 m long and, with max_piece 0.1, gets
    // 16 pieces and 17 points.
    double pieces = std::ceil(std::fabs(sweep) * std::fabs(radius) *
                              transform.largest_stretch() / max_piece);
    // This also catches NaN; a zero radius or sweep gives one piece with two equal points.
    if (!(pieces >= 1)) pieces = 1;
    // The cap is applied before the cast, as an infinite count would not fit an int.
    const int n = static_cast<int>(std::min<double>(pieces, kMostArcPieces));
    std::vector<Vec2> points;
    points.reserve(n + 1);
    for (int k = 0; k <= n; ++k) {
        const double angle = start + sweep * k / n;
        points.push_back(
            transform.apply(centre + radius * Vec2{std::cos(angle), std::sin(angle)}));
    }
    return points;
}

std::vector<FlatShape> flatten(const DxfDrawing& drawing, double metres_per_unit,
                               const std::string& file_name) {
    return Flattener(drawing, metres_per_unit, file_name).run();
}

}  // namespace wavix_floorplan
