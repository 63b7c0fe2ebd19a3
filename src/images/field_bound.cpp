#include "images/field_bound.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <type_traits>

#include "core/basic_problem_data.h"
#include "scene/floor_plan.h"
#include "sources/sources.h"
#include "walls/layered_wall.h"
#include "walls/solid_wall.h"

namespace FIELD_BOUND {

namespace {

constexpr int LEVELS = 10;  // 2^(LEVELS - 1) = COS_BINS
static_assert(1 << (LEVELS - 1) == COS_BINS);

// The largest turn of the internal phase between two samples, rad.
constexpr double PHASE_STEP = 0.05;
constexpr int MIN_SAMPLES_PER_BIN = 8;
constexpr int MAX_SAMPLES_PER_BIN = 256;
// Added to every bin's bound: the rounding of the single-precision coefficients.
constexpr double ROUNDING = 1e-4;
// A passive wall reflects at most the whole field: |R| <= 1, which its single-precision
// coefficients meet within ROUNDING.
constexpr double PASSIVE_BOUND = 1.0 + ROUNDING;
// Sampled |R| or |T| above this cannot come from a passive wall.
constexpr double PASSIVE_LIMIT = 1.0 + 1e-3;

int bin_of(double c) {
    if (!(c > 0.0)) return 0;
    return std::min(COS_BINS - 1, int(c * COS_BINS));
}

// The range of |x - p| over x in [w1, w2]: nearest and farthest.
void distances(double p, double w1, double w2, double& nearest, double& farthest) {
    nearest = p < w1 ? w1 - p : p > w2 ? p - w2 : 0.0;
    farthest = std::max(std::fabs(p - w1), std::fabs(p - w2));
}

double widened_low(double c) {
    return std::clamp(c - COS_SLACK, 0.0, 1.0);
}

double widened_high(double c) {
    return std::clamp(c + COS_SLACK, 0.0, 1.0);
}

// The image's face and window as seen from its location: the distance h to the face
// and, on the face's in-plane axes U and V, the nearest and farthest offsets.
struct VIEW {
    int axis = -1, u = 0, v = 0;
    double h = 0, near_u = 0, far_u = 0, near_v = 0, far_v = 0;
};

VIEW view_of(const IMAGE_RECORD& image) {
    VIEW w;
    w.axis = IMAGE_ORIENTATION_AXIS(image.ORIENTATION);
    if (w.axis < 0) return w;
    w.u = FACE_U_AXIS[w.axis];
    w.v = FACE_V_AXIS[w.axis];
    const Vec3& e = image.LOCATION;
    w.h = std::fabs(double(image.POSITION) - double(e[w.axis]));
    distances(e[w.u], image.WINDOW_U[0], image.WINDOW_U[1], w.near_u, w.far_u);
    distances(e[w.v], image.WINDOW_V[0], image.WINDOW_V[1], w.near_v, w.far_v);
    return w;
}

// Largest max(|R_perp|, |R_par|) or |T| magnitudes of a wall over a sweep of cosines
// beyond the grazing bin, to tell a passive wall.
template <class Coefficients>
double largest_magnitude(Coefficients coefficients) {
    constexpr int SWEEP = 1024;
    double largest = 0;
    for (int j = SWEEP / COS_BINS; j <= SWEEP; ++j) {
        const WALL_FIELD::COEFFICIENTS k = coefficients(REAL(double(j) / SWEEP));
        const double m = std::max(std::abs(std::complex<double>(k.PERP)),
                                  std::abs(std::complex<double>(k.PAR)));
        if (!std::isfinite(m)) return std::numeric_limits<double>::infinity();
        largest = std::max(largest, m);
    }
    return largest;
}

// A medium whose mu * eps has a real part of at least 1: there the normalised wavenumber
// S = sqrt(mu eps - 1 + C^2) has |dS/dC| = C / |S| <= 1, so the internal phase of a layer
// of thickness d turns by at most 2 BETA0 d per unit of C.
bool slow_medium(COMPLEX eps, REAL mu) {
    return double(mu) * double(eps.real()) >= 1.0;
}

// The construction of a wall: what its coefficients depend on besides the cosine.
std::vector<float> construction_of(const THE_FLOOR_PLAN::WALL_ENTRY& entry) {
    const THE_FLOOR_PLAN::State& plan = THE_FLOOR_PLAN::state();
    if (entry.KIND == 'S') {
        const SOLID_WALL_RECORD& w = plan.SOLID_WALLS[std::size_t(entry.INDEX - 1)];
        return {0.0f, w.GEOMETRY.THICKNESS, w.EPSC.real(), w.EPSC.imag()};
    }
    const LAYERED_WALL_RECORD& w = plan.LAYERED_WALLS[std::size_t(entry.INDEX - 1)];
    std::vector<float> key{float(w.NUM_LAYERS)};
    for (int k = 0; k < std::clamp(w.NUM_LAYERS, 0, MAX_LAYERS); ++k) {
        key.insert(key.end(), {w.LAYER_THICKNESS[k], w.LAYER_EPSC[k].real(),
                               w.LAYER_EPSC[k].imag(), w.LAYER_MUR[k]});
    }
    return key;
}

// The reflection and transmission bounds of one wall.
struct WALL_BOUND {
    REFLECTION_BOUND reflection, transmission;
};

// The bounds of one wall, or nothing when the wall is not passive.
template <class Record>
std::optional<WALL_BOUND> bound_of(const Record& wall, bool passive_material, bool slow,
                                   double phase_rate) {
    auto reflection = [&wall](REAL c) {
        if constexpr (std::is_same_v<Record, SOLID_WALL_RECORD>) {
            return THE_SOLID_WALLS::reflection_coefficients(wall, c);
        } else {
            return THE_LAYERED_WALLS::reflection_coefficients(wall, c);
        }
    };
    auto transmission = [&wall](REAL c) {
        if constexpr (std::is_same_v<Record, SOLID_WALL_RECORD>) {
            return THE_SOLID_WALLS::transmission_coefficients(wall, c);
        } else {
            return THE_LAYERED_WALLS::transmission_coefficients(wall, c);
        }
    };
    if (!passive_material || !(largest_magnitude(reflection) <= PASSIVE_LIMIT) ||
        !(largest_magnitude(transmission) <= PASSIVE_LIMIT)) {
        return std::nullopt;
    }
    if (!slow) return WALL_BOUND{REFLECTION_BOUND::UNIT(), REFLECTION_BOUND::UNIT()};
    return WALL_BOUND{REFLECTION_BOUND::SAMPLED(reflection, phase_rate),
                      REFLECTION_BOUND::SAMPLED(transmission, phase_rate)};
}

std::optional<WALL_BOUND> bound_of_wall(const THE_FLOOR_PLAN::WALL_ENTRY& entry) {
    const THE_FLOOR_PLAN::State& plan = THE_FLOOR_PLAN::state();
    const double twice_beta0 = 2.0 * double(BASIC_PROBLEM_DATA::state().BETA0);
    if (entry.KIND == 'S') {
        const SOLID_WALL_RECORD& w = plan.SOLID_WALLS[std::size_t(entry.INDEX - 1)];
        return bound_of(w, w.SIGMA >= 0.0f, slow_medium(w.EPSC, 1.0f),
                        twice_beta0 * w.GEOMETRY.THICKNESS);
    }
    const LAYERED_WALL_RECORD& w = plan.LAYERED_WALLS[std::size_t(entry.INDEX - 1)];
    bool passive = w.NUM_LAYERS >= 1 && w.NUM_LAYERS <= MAX_LAYERS;
    bool slow = true;
    double rate = 0;
    for (int k = 0; passive && k < w.NUM_LAYERS; ++k) {
        passive = w.LAYER_SIGMA[k] >= 0.0f && w.LAYER_MUR[k] > 0.0f;
        slow = slow && slow_medium(w.LAYER_EPSC[k], w.LAYER_MUR[k]);
        rate += twice_beta0 * w.LAYER_THICKNESS[k];
    }
    return bound_of(w, passive, slow, rate);
}

// ECUTOFF * reach is the bound at unit distance: a reach rounded up to single precision.
REAL rounded_up(double reach) {
    if (!(reach < double(std::numeric_limits<REAL>::max()))) {
        return std::numeric_limits<REAL>::infinity();
    }
    const REAL r = REAL(reach);
    return double(r) < reach ? std::nextafter(r, std::numeric_limits<REAL>::infinity()) : r;
}

}  // namespace

DIRECTION_CONE WINDOW_CONE(const IMAGE_RECORD& image) {
    DIRECTION_CONE cone;
    cone.HI = {1.0, 1.0, 1.0};
    const VIEW w = view_of(image);
    if (w.axis < 0) return cone;
    const double h2 = w.h * w.h;
    auto ratio = [](double part, double square) {
        return square > 0.0 ? part / std::sqrt(square) : 1.0;
    };
    const double d_min2 = h2 + w.near_u * w.near_u + w.near_v * w.near_v;
    const double d_max2 = h2 + w.far_u * w.far_u + w.far_v * w.far_v;
    // |u_a| = h / |X - e| falls as X moves away; |u_U| grows with X's offset on U and
    // falls with its offset on V (and the other way round for V).
    const double lo[3] = {ratio(w.h, d_max2),
                          ratio(w.near_u, h2 + w.near_u * w.near_u + w.far_v * w.far_v),
                          ratio(w.near_v, h2 + w.near_v * w.near_v + w.far_u * w.far_u)};
    const double hi[3] = {ratio(w.h, d_min2),
                          ratio(w.far_u, h2 + w.far_u * w.far_u + w.near_v * w.near_v),
                          ratio(w.far_v, h2 + w.far_v * w.far_v + w.near_u * w.near_u)};
    const int axes[3] = {w.axis, w.u, w.v};
    for (int k = 0; k < 3; ++k) {
        cone.LO[std::size_t(axes[k])] = widened_low(lo[k]);
        cone.HI[std::size_t(axes[k])] = widened_high(hi[k]);
    }
    return cone;
}

double WINDOW_DISTANCE(const IMAGE_RECORD& image) {
    const VIEW w = view_of(image);
    if (w.axis < 0) return 0.0;
    return std::sqrt(w.h * w.h + w.near_u * w.near_u + w.near_v * w.near_v);
}

int SAMPLES_PER_BIN(double phase_rate) {
    const double needed = std::ceil(phase_rate / COS_BINS / PHASE_STEP);
    if (!(needed <= MAX_SAMPLES_PER_BIN)) return 0;
    return std::max(MIN_SAMPLES_PER_BIN, int(needed));
}

REFLECTION_BOUND REFLECTION_BOUND::UNIT() {
    REFLECTION_BOUND b;
    const std::vector<REAL> bins(COS_BINS, REAL(PASSIVE_BOUND));
    b.BUILD_RANGES(bins);
    return b;
}

REFLECTION_BOUND REFLECTION_BOUND::FROM_SAMPLES(std::span<const double> m, int per_bin) {
    const int last = int(m.size()) - 1;
    std::vector<REAL> bins(COS_BINS, REAL(PASSIVE_BOUND));
    for (int i = 1; i < COS_BINS; ++i) {
        // The bin's samples and one more on each side.
        const int first = std::max(0, i * per_bin - 1);
        const int end = std::min(last, (i + 1) * per_bin + 1);
        double largest = 0, step = 0;
        for (int j = first; j <= end; ++j) {
            largest = std::max(largest, m[std::size_t(j)]);
            if (j < end) step = std::max(step, std::fabs(m[std::size_t(j + 1)] - m[std::size_t(j)]));
        }
        bins[std::size_t(i)] = REAL(std::min(PASSIVE_BOUND, largest + step + ROUNDING));
    }
    REFLECTION_BOUND b;
    b.BUILD_RANGES(bins);
    return b;
}

void REFLECTION_BOUND::BUILD_RANGES(std::span<const REAL> bins) {
    RANGE_MAX.assign(std::size_t(LEVELS) * COS_BINS, 0.0f);
    std::copy(bins.begin(), bins.end(), RANGE_MAX.begin());
    for (int k = 1; k < LEVELS; ++k) {
        const int half = 1 << (k - 1);
        REAL* level = RANGE_MAX.data() + std::size_t(k) * COS_BINS;
        const REAL* below = level - COS_BINS;
        for (int i = 0; i + 2 * half <= COS_BINS; ++i) {
            level[i] = std::max(below[i], below[i + half]);
        }
    }
}

REAL REFLECTION_BOUND::OVER(double lo, double hi) const {
    const int i0 = bin_of(std::min(lo, hi));
    const int i1 = bin_of(std::max(lo, hi));
    const int k = std::bit_width(unsigned(i1 - i0 + 1)) - 1;
    const REAL* level = RANGE_MAX.data() + std::size_t(k) * COS_BINS;
    return std::max(level[i0], level[i1 - (1 << k) + 1]);
}

std::optional<WALL_BOUNDS> MAKE_WALL_BOUNDS(double margin_db) {
    const THE_FLOOR_PLAN::State& plan = THE_FLOOR_PLAN::state();
    WALL_BOUNDS bounds;
    std::vector<std::vector<float>> constructions;
    for (int iw = 1; iw <= plan.NUM_WALLS; ++iw) {
        const THE_FLOOR_PLAN::WALL_ENTRY& entry = plan.WALLS[std::size_t(iw - 1)];
        const std::vector<float> construction = construction_of(entry);
        const auto same = std::find(constructions.begin(), constructions.end(), construction);
        int index = int(same - constructions.begin());
        if (same == constructions.end()) {
            std::optional<WALL_BOUND> bound = bound_of_wall(entry);
            if (!bound) return std::nullopt;
            constructions.push_back(construction);
            bounds.DISTINCT.push_back(std::move(bound->reflection));
            bounds.TRANSMISSION.push_back(std::move(bound->transmission));
        }
        bounds.BOUND_OF.push_back(index);
        bounds.AXIS_OF.push_back(std::max(0, WALL::NORMAL_AXIS(THE_FLOOR_PLAN::GEOM(iw))));
    }
    const double level = BASIC_PROBLEM_DATA::state().ECUTOFF * std::pow(10.0, -margin_db / 20);
    bounds.SOURCE_REACH = level > 0.0 ? ALL_SOURCES_CLASS::PEAK_NORMED_SOURCE_FIELD() / level
                                      : std::numeric_limits<double>::infinity();
    return bounds;
}

void CHAIN::START(const WALL_BOUNDS& bounds, std::span<const int> walls) {
    bounds_ = &bounds;
    groups_.clear();
    for (const int iw : walls) {
        const int bound = bounds.BOUND_OF[std::size_t(iw - 1)];
        const int axis = bounds.AXIS_OF[std::size_t(iw - 1)];
        auto same = std::find_if(groups_.begin(), groups_.end(), [&](const GROUP& g) {
            return g.bound == bound && g.axis == axis;
        });
        if (same == groups_.end()) {
            groups_.push_back({bound, axis, 1});
        } else {
            same->count += 1;
        }
    }
}

REAL CHAIN::CHILD_REACH(const IMAGE_RECORD& child) const {
    const WALL_BOUNDS& b = *bounds_;
    const DIRECTION_CONE cone = WINDOW_CONE(child);
    auto largest = [&](int bound, int axis) {
        const std::size_t a = std::size_t(axis);
        return double(b.DISTINCT[std::size_t(bound)].OVER(cone.LO[a], cone.HI[a]));
    };
    const int own = child.WALL_NUMBER - 1;
    double product = largest(b.BOUND_OF[std::size_t(own)], b.AXIS_OF[std::size_t(own)]);
    for (const GROUP& g : groups_) product *= std::pow(largest(g.bound, g.axis), g.count);
    return rounded_up(b.SOURCE_REACH * product * (1.0 + REACH_SLACK));
}

bool CHAIN::KEEPS(const IMAGE_RECORD& child, REAL& reach) const {
    reach = CHILD_REACH(child);
    return WINDOW_DISTANCE(child) <= double(reach);
}

}  // namespace FIELD_BOUND
