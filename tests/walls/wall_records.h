// Solid and layered wall records made from material numbers, initialised at the run's
// frequency, for the wall tests.
#pragma once

#include <vector>

#include "walls/layered_wall.h"
#include "walls/solid_wall.h"

namespace wall_records {

// One homogeneous layer: sigma in S/m, thickness in m.
struct Material {
    float epsr, sigma, mur, thickness;
};

inline SOLID_WALL_RECORD solid(const Material& m, const WALL_GEOMETRY& geometry = {}) {
    SOLID_WALL_RECORD w;
    w.GEOMETRY = geometry;
    w.GEOMETRY.THICKNESS = m.thickness;
    w.EPSR = m.epsr;
    w.SIGMA = m.sigma;
    w.MUR = m.mur;
    THE_SOLID_WALLS::SOLID_WALL_INITIALIZATION(w);
    return w;
}

inline LAYERED_WALL_RECORD stack(const std::vector<Material>& layers,
                                 const WALL_GEOMETRY& geometry = {}) {
    LAYERED_WALL_RECORD w;
    w.GEOMETRY = geometry;
    w.GEOMETRY.THICKNESS = 0.0f;
    w.NUM_LAYERS = int(layers.size());
    for (std::size_t k = 0; k < layers.size(); ++k) {
        w.LAYER_EPSR[k] = layers[k].epsr;
        w.LAYER_SIGMA[k] = layers[k].sigma;
        w.LAYER_MUR[k] = layers[k].mur;
        w.LAYER_THICKNESS[k] = layers[k].thickness;
        w.GEOMETRY.THICKNESS += layers[k].thickness;
    }
    THE_LAYERED_WALLS::LAYERED_WALL_INITIALIZATION(w);
    return w;
}

}  // namespace wall_records
