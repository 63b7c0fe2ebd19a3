// Small scenes for the image-tree tests: panels put straight into the floor plan's
// tables, the source and the cutoff set directly, and an independent brute-force search
// of physical reflection paths in double precision.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/basic_problem_data.h"
#include "images/image_tree.h"
#include "scene/floor_plan.h"
#include "sources/sources.h"

namespace image_scene {

// Appends a solid panel spanned by corners a and b (they share one coordinate), of the
// given thickness; returns its wall number.
inline int add_panel(Vec3 a, Vec3 b, REAL thickness) {
    SOLID_WALL_RECORD w;
    WALL_GEOMETRY& g = w.GEOMETRY;
    g.POINT1 = {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
    g.POINT2 = {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
    g.THICKNESS = thickness;
    int axis = g.POINT1.x == g.POINT2.x ? 0 : g.POINT1.y == g.POINT2.y ? 1 : 2;
    g.NORMAL = Vec3{};
    g.NORMAL[axis] = 1.0f;
    g.FRONT = g.POINT1[axis] + thickness * 0.5f;
    g.BACK = g.POINT1[axis] - thickness * 0.5f;
    THE_FLOOR_PLAN::State& s = THE_FLOOR_PLAN::state();
    s.SOLID_WALLS.push_back(w);
    s.NUM_SOLID_WALLS += 1;
    s.WALLS.push_back({'S', s.NUM_SOLID_WALLS});
    s.NUM_WALLS += 1;
    return s.NUM_WALLS;
}

inline void set_source(Vec3 location, REAL eiso, REAL ecutoff, REAL tolerance = 0.003331027f) {
    SOURCE_BASE_CLASS::state().SOURCE_LOCATION = location;
    SOURCE_BASE_CLASS::state().EISO = eiso;
    BASIC_PROBLEM_DATA::state().ECUTOFF = ecutoff;
    BASIC_PROBLEM_DATA::state().TOLERANCE = tolerance;
}

// An image record with its face and window.
inline IMAGE_RECORD image_on_face(Vec3 location, char orientation, REAL position,
                                  std::array<REAL, 2> u, std::array<REAL, 2> v) {
    IMAGE_RECORD r;
    r.LOCATION = location;
    r.ORIENTATION = orientation;
    r.POSITION = position;
    r.WINDOW_U = u;
    r.WINDOW_V = v;
    return r;
}

inline const WALL_GEOMETRY& panel(int iw) {
    return THE_FLOOR_PLAN::state().SOLID_WALLS[std::size_t(iw - 1)].GEOMETRY;
}

struct D3 {
    double v[3];
    double& operator[](int i) { return v[i]; }
    double operator[](int i) const { return v[i]; }
};

inline D3 d3(Vec3 p) {
    return {{p.x, p.y, p.z}};
}

inline int axis_of(const WALL_GEOMETRY& g) {
    return g.NORMAL.x == 1.0f ? 0 : g.NORMAL.y == 1.0f ? 1 : 2;
}

// A physical path: the wall sequence from the source, the images and the reflection
// points (point k on wall k).
struct Path {
    std::vector<int> walls;
    std::vector<D3> images;  // images[k] for walls[k]
    std::vector<D3> points;
};

// Mirror of p in the face of the panel turned toward it; false when p lies within the
// panel's thickness widened by tol.
inline bool mirror(const WALL_GEOMETRY& g, const D3& p, double tol, D3& image, double& face) {
    const int a = axis_of(g);
    if (p[a] > g.FRONT + tol) {
        face = g.FRONT;
    } else if (p[a] < g.BACK - tol) {
        face = g.BACK;
    } else {
        return false;
    }
    image = p;
    image[a] = 2 * face - p[a];
    return true;
}

// Traces the reflection path source -> walls[0] -> ... -> receiver backward by the image
// method in double precision; true when every reflection point lies on its segment and
// on its panel, at least margin inside the panel's edges (so that rounding cannot move a
// point across an edge).
inline bool trace(const std::vector<int>& walls, const D3& source, const D3& receiver, double tol,
                  Path& path, double margin = 1e-4) {
    path.walls = walls;
    path.images.assign(walls.size(), D3{});
    path.points.assign(walls.size(), D3{});
    std::vector<double> faces(walls.size());
    D3 prev = source;
    for (std::size_t k = 0; k < walls.size(); ++k) {
        if (!mirror(panel(walls[k]), prev, tol, path.images[k], faces[k])) return false;
        prev = path.images[k];
    }
    D3 target = receiver;
    for (std::size_t k = walls.size(); k-- > 0;) {
        const WALL_GEOMETRY& g = panel(walls[k]);
        const int a = axis_of(g);
        const D3& img = path.images[k];
        const double den = target[a] - img[a];
        if (den == 0) return false;
        const double t = (faces[k] - img[a]) / den;
        if (!(t > 1e-9 && t < 1 - 1e-9)) return false;
        D3 p;
        for (int i = 0; i < 3; ++i) p[i] = img[i] + t * (target[i] - img[i]);
        p[a] = faces[k];
        for (int i = 0; i < 3; ++i) {
            if (i == a) continue;
            if (p[i] < g.POINT1[i] + margin || p[i] > g.POINT2[i] - margin) return false;
        }
        path.points[k] = p;
        target = p;
    }
    return true;
}

// Every wall sequence (no wall twice in a row) of 1..max_level reflections whose path
// from source to receiver physically exists.
inline std::vector<Path> physical_paths(const D3& source, const D3& receiver, int max_level,
                                        double tol) {
    std::vector<Path> found;
    const int n = THE_FLOOR_PLAN::state().NUM_WALLS;
    std::vector<int> seq;
    // Depth-first enumeration with an explicit counter per level.
    std::vector<int> next(std::size_t(max_level) + 1, 1);
    int depth = 0;
    while (true) {
        if (depth < max_level && next[std::size_t(depth)] <= n) {
            const int w = next[std::size_t(depth)]++;
            if (!seq.empty() && seq.back() == w) continue;
            seq.push_back(w);
            Path p;
            if (trace(seq, source, receiver, tol, p)) found.push_back(p);
            ++depth;
            next[std::size_t(depth)] = 1;
        } else {
            if (depth == 0) break;
            seq.pop_back();
            --depth;
        }
    }
    return found;
}

// Index of the node reached from the source through the wall sequence, -1 when the tree
// holds no such chain.
inline int node_of(const std::vector<int>& walls) {
    const auto& nodes = THE_IMAGE_TREE::IMAGES();
    int current = 0;
    for (int w : walls) {
        int hit = -1;
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            if (nodes[i].PARENT == current && nodes[i].IMAGE.WALL_NUMBER == w) {
                hit = int(i);
                break;
            }
        }
        if (hit < 0) return -1;
        current = hit;
    }
    return current;
}

}  // namespace image_scene
