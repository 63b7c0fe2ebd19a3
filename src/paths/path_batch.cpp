#include "paths/path_batch.h"

#include <algorithm>
#include <bit>

#include "core/basic_problem_data.h"
#include "walls/coefficient_batch.h"
#include "walls/fast_complex.h"
#include "walls/lanes.h"

namespace PATH_AND_FIELD_CALCULATION {

namespace {

// The phase of the whole unfolded path, e^{-j*BETA0*L}.
COMPLEX spreading_phase(REAL pathlen) {
    return FAST_COMPLEX::exp(COMPLEX(0.0f, -BASIC_PROBLEM_DATA::state().BETA0 * pathlen));
}

// Spherical spreading and phase of the whole unfolded path: e^{-j*BETA0*L}/L.
void apply_spreading(CVec3& e, REAL pathlen) {
    const COMPLEX phase = spreading_phase(pathlen);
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
    path.field = CVec3{};
    path.num_steps = 0;
    path.spreading = false;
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
    // The paths go through the vector lanes side by side, those with about as many walls
    // together (the order of the paths' fields does not change their bits).
    sort_by_walls();
    for (std::size_t j = 0; j < order_.size(); j += LANES::WIDTH) {
        const int count = int(std::min<std::size_t>(LANES::WIDTH, order_.size() - j));
        const unsigned left = finish_side_by_side(&order_[j], count);
        for (int l = 0; l < count; ++l) {
            if ((left >> l) & 1) {
                finish_one(paths_[std::size_t(order_[j + std::size_t(l)])]);
            }
        }
    }
}

void PATH_BATCH::sort_by_walls() {
    // A counting sort: paths of more walls than the last count share it.
    constexpr int COUNTS = 64;
    std::array<int, COUNTS + 1> start{};
    auto count_of = [&](const PATH& path) {
        return std::min(path.num_steps, COUNTS - 1);
    };
    for (const PATH& path : paths_) ++start[std::size_t(count_of(path)) + 1];
    for (int c = 1; c <= COUNTS; ++c) start[std::size_t(c)] += start[std::size_t(c) - 1];
    order_.resize(paths_.size());
    for (std::size_t j = 0; j < paths_.size(); ++j) {
        order_[std::size_t(start[std::size_t(count_of(paths_[j]))]++)] = int(j);
    }
}

namespace {

using LANES::CLANES;
using LANES::DOUBLES;
using LANES::lanes_of;
using LANES::MASK;
using LANES::REALS;
using LANES::WIDTH;

// a * b as std::complex<float> computes it, and in nan_both the lanes whose parts both
// came out NaN: there std::complex takes the library's product instead (which recovers
// infinite operands), so those paths are finished one by one.
LANES_INLINE CLANES<REALS> product(CLANES<REALS> a, CLANES<REALS> b, MASK& nan_both) {
    const CLANES<REALS> p = a * b;
    nan_both |= (p.re != p.re) & (p.im != p.im);
    return p;
}

// e . r for a complex vector e and a real one, summed in double as VECTOR_OPERATIONS::CDOT
// sums.
LANES_INLINE CLANES<REALS> cdot(const CLANES<REALS> (&e)[3],
                                const WALL_FIELD::VECTOR_LANES<REALS>& r) {
    using LANES::narrowed;
    using LANES::widened;
    const DOUBLES x = widened(r.x), y = widened(r.y), z = widened(r.z);
    return {narrowed(widened(e[0].re) * x + widened(e[1].re) * y + widened(e[2].re) * z),
            narrowed(widened(e[0].im) * x + widened(e[1].im) * y + widened(e[2].im) * z)};
}

}  // namespace

// Each lane repeats apply_coefficients and apply_spreading on its own path's values, in
// their order, so each path's field has the bits of the one-path code.
VECTOR_ENTRY unsigned PATH_BATCH::finish_side_by_side(const int* order, int count) {
    int first[WIDTH] = {};
    std::int32_t walls[WIDTH] = {}, spreads[WIDTH] = {};
    float parts[6][WIDTH] = {};  // the field's x.re, x.im, y.re, y.im, z.re, z.im
    float phase_re[WIDTH] = {}, phase_im[WIDTH] = {}, length[WIDTH] = {};
    int most = 0;
    for (int l = 0; l < count; ++l) {
        const PATH& path = paths_[std::size_t(order[l])];
        first[l] = path.first_step;
        walls[l] = path.num_steps;
        most = std::max(most, walls[l]);
        const COMPLEX* field = &path.field.x;
        for (int a = 0; a < 3; ++a) {
            parts[2 * a][l] = field[a].real();
            parts[2 * a + 1][l] = field[a].imag();
        }
        spreads[l] = path.spreading ? -1 : 0;
        length[l] = path.pathlen;
        if (spreads[l]) {
            const COMPLEX phase = spreading_phase(path.pathlen);
            phase_re[l] = phase.real();
            phase_im[l] = phase.imag();
        }
    }
    CLANES<REALS> e[3];
    for (int a = 0; a < 3; ++a) e[a] = {lanes_of(parts[2 * a]), lanes_of(parts[2 * a + 1])};
    const MASK wall_count = lanes_of(walls);
    MASK troubled{};
    // Step s of each lane's path: the wall's normal, the ray's direction and the
    // coefficients (PERP, PAR), and whether the wall reflects the ray (all bits set). The
    // basis they make is worked out in the lanes, as WALL_FIELD::basis works it out for one.
    float step[10][WIDTH] = {};
    std::int32_t reflected[WIDTH] = {};
    for (int s = 0; s < most; ++s) {
        for (int l = 0; l < count; ++l) {
            if (s >= walls[l]) continue;
            const STEP& at = steps_[std::size_t(first[l] + s)];
            for (int a = 0; a < 3; ++a) {
                step[a][l] = at.normal[a];
                step[3 + a][l] = at.dir[a];
            }
            reflected[l] = at.reflected ? -1 : 0;
            const WALL_FIELD::COEFFICIENTS& c = coefficients(at.place);
            step[6][l] = c.PERP.real();
            step[7][l] = c.PERP.imag();
            step[8][l] = c.PAR.real();
            step[9][l] = c.PAR.imag();
        }
        using WALL_FIELD::VECTOR_LANES;
        const WALL_FIELD::BASIS_LANES<REALS> basis = WALL_FIELD::basis_lanes(
            VECTOR_LANES<REALS>{lanes_of(step[0]), lanes_of(step[1]), lanes_of(step[2])},
            VECTOR_LANES<REALS>{lanes_of(step[3]), lanes_of(step[4]), lanes_of(step[5])},
            lanes_of(reflected));
        const CLANES<REALS> c_perp{lanes_of(step[6]), lanes_of(step[7])};
        const CLANES<REALS> c_par{lanes_of(step[8]), lanes_of(step[9])};
        MASK nan_both{};
        const CLANES<REALS> e_perp = product(c_perp, cdot(e, basis.p), nan_both);
        const CLANES<REALS> e_par = product(c_par, cdot(e, basis.q_in), nan_both);
        const MASK active = s < wall_count;
        troubled |= active & nan_both;
        const REALS p[3] = {basis.p.x, basis.p.y, basis.p.z};
        const REALS q_out[3] = {basis.q_out.x, basis.q_out.y, basis.q_out.z};
        for (int a = 0; a < 3; ++a) {
            const CLANES<REALS> turned =
                LANES::scaled(e_perp, p[a]) + LANES::scaled(e_par, q_out[a]);
            e[a] = LANES::select(active, turned, e[a]);
        }
    }
    const MASK spreading = lanes_of(spreads);
    const CLANES<REALS> phase{lanes_of(phase_re), lanes_of(phase_im)};
    const REALS pathlen = lanes_of(length);
    for (int a = 0; a < 3; ++a) {
        MASK nan_both{};
        const CLANES<REALS> turned = product(e[a], phase, nan_both);
        troubled |= spreading & nan_both;
        e[a] = LANES::select(spreading, CLANES<REALS>{turned.re / pathlen, turned.im / pathlen},
                             e[a]);
    }
    unsigned left = 0;
    for (int l = 0; l < count; ++l) {
        if (troubled[l]) {
            left |= 1u << l;
            continue;
        }
        CVec3& field = paths_[std::size_t(order[l])].field;
        field = {{e[0].re[l], e[0].im[l]}, {e[1].re[l], e[1].im[l]}, {e[2].re[l], e[2].im[l]}};
    }
    return left;
}

inline void PATH_BATCH::apply_step(int k, CVec3& field) const {
    const STEP& step = steps_[std::size_t(k)];
    const WALL_FIELD::COEFFICIENTS& c = coefficients(step.place);
    WALL_FIELD::apply_coefficients(WALL_FIELD::basis({step.normal, step.dir, step.reflected}),
                                   c.PERP, c.PAR, field);
}

void PATH_BATCH::finish_one(PATH& path) const {
    for (int k = path.first_step; k < path.first_step + path.num_steps; ++k) {
        apply_step(k, path.field);
    }
    if (path.spreading) apply_spreading(path.field, path.pathlen);
}

void PATH_BATCH::clear() {
    for (const int g : used_groups_) {
        GROUP& group = groups_[std::size_t(g)];
        group.panel = nullptr;
        group.cosines.clear();
    }
    used_groups_.clear();
    steps_.clear();
    paths_.clear();
}

}  // namespace PATH_AND_FIELD_CALCULATION
