#include "paths/path_batch.h"

#include <bit>

#include "core/basic_problem_data.h"
#include "walls/coefficient_batch.h"
#include "walls/fast_complex.h"

namespace PATH_AND_FIELD_CALCULATION {

namespace {

// Spherical spreading and phase of the whole unfolded path: e^{-j*BETA0*L}/L.
void apply_spreading(CVec3& e, REAL pathlen) {
    const COMPLEX phase =
        FAST_COMPLEX::exp(COMPLEX(0.0f, -BASIC_PROBLEM_DATA::state().BETA0 * pathlen));
    e.x = e.x * phase / pathlen;
    e.y = e.y * phase / pathlen;
    e.z = e.z * phase / pathlen;
}

}  // namespace

void PATH_BATCH::start_path(const CVec3& source_field) {
    PATH& path = paths_.emplace_back();
    path.field = source_field;
    path.first_step = int(steps_.size());
}

void PATH_BATCH::start_group(const PANEL& panel, int g) {
    GROUP& group = groups_[std::size_t(g)];
    group.panel = &panel;
    group.last_bits.fill(NO_COSINE);
    used_groups_.push_back(g);
}

void PATH_BATCH::end_path(REAL pathlen, bool spreading) {
    PATH& path = paths_.back();
    path.pathlen = pathlen;
    path.spreading = spreading;
    path.num_steps = int(steps_.size()) - path.first_step;
}

void PATH_BATCH::end_dead_path() {
    PATH& path = paths_.back();
    path.dead = true;
    path.num_steps = 0;
}

void PATH_BATCH::evaluate() {
    for (const int g : used_groups_) {
        GROUP& group = groups_[std::size_t(g)];
        group.values.resize(group.cosines.size());
        const bool transmitted = g % 2 == 1;
        if (group.panel->SOLID) {
            COEFFICIENT_BATCH::SOLID(*group.panel->SOLID, transmitted, group.cosines, group.values);
        } else {
            COEFFICIENT_BATCH::LAYERED(*group.panel->LAYERED, transmitted, group.cosines,
                                       group.values);
        }
    }
    COEFFICIENT_BATCH::BASES(steps_, bases_);
    // Each wall's update waits on the one before it; two paths side by side keep the
    // processor busy in the meantime.
    std::size_t j = 0;
    for (; j + 1 < paths_.size(); j += 2) finish(paths_[j], paths_[j + 1]);
    if (j < paths_.size()) finish(paths_[j], paths_[j]);
}

inline void PATH_BATCH::apply_step(int k, CVec3& field) const {
    const COEFFICIENT_PLACE& place = places_[std::size_t(k)];
    const WALL_FIELD::COEFFICIENTS& c =
        groups_[std::size_t(place.group)].values[std::size_t(place.index)];
    WALL_FIELD::apply_coefficients(bases_[std::size_t(k)], c.PERP, c.PAR, field);
}

void PATH_BATCH::finish(PATH& one, PATH& other) const {
    // One path given twice is finished once.
    const bool two = &one != &other;
    int k = one.first_step, k_other = other.first_step;
    const int end = k + (one.dead ? 0 : one.num_steps);
    const int end_other = two && !other.dead ? k_other + other.num_steps : k_other;
    while (k < end || k_other < end_other) {
        if (k < end) apply_step(k++, one.field);
        if (k_other < end_other) apply_step(k_other++, other.field);
    }
    for (PATH* path : {&one, &other}) {
        if (path->dead) {
            path->field = CVec3{};
        } else if (path->spreading) {
            apply_spreading(path->field, path->pathlen);
        }
        if (!two) break;
    }
}

void PATH_BATCH::clear() {
    for (const int g : used_groups_) {
        GROUP& group = groups_[std::size_t(g)];
        group.panel = nullptr;
        group.cosines.clear();
    }
    used_groups_.clear();
    steps_.clear();
    places_.clear();
    paths_.clear();
}

}  // namespace PATH_AND_FIELD_CALCULATION
