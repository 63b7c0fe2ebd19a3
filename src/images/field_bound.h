// An upper bound of the field that any ray path through an image can deliver: what the
// pruning below the cutoff (the deck line PRUNE_BELOW_CUTOFF) compares with the pruning
// level E_p, the cutoff field ECUTOFF lowered by the line's margin m (dB):
// E_p = ECUTOFF 10^(-m/20).
//
// Every panel is axis-aligned, so a mirror in it flips the sign of one coordinate. Unfolded
// into the frame of an image of level n, a path from the source through its n reflections
// to a receiver R is the straight segment from the image's location e to R, of length
// L = |R - e|, and every segment of the real path has the direction u = (R - e)/L with
// some of its components' signs flipped. The cosine of incidence on the k-th wall of the
// chain, whose normal lies along axis a_k, is therefore |u_{a_k}|, the same for every
// segment that meets a wall across that axis. Each wall multiplies the perpendicular and
// the parallel component of the field by its own coefficient, which changes the field's
// magnitude by at most the larger of the two, so
//
//   |E| <= F_peak * prod_k max(|R_perp,k|, |R_par,k|)(|u_{a_k}|) * prod_j |T_j| / L,
//
// with F_peak the source's largest normed field (ALL_SOURCES_CLASS::PEAK_NORMED_SOURCE_FIELD).
// The path's last reflection point lies in the image's window, so u is one of the
// directions from e through the window (its DIRECTION_CONE) and L is at least the distance
// from e to the window (WINDOW_DISTANCE). The transmissions are left out: which walls a
// path crosses depends on the receiver, and a passive slab between two air half-spaces has
// |T| <= 1 (and |R| <= 1), so leaving them out keeps the bound an upper bound. Hence
//
//   |E| <= E_p * REACH / L,   REACH = F_peak / E_p * prod_k RMAX_k(cone)
//
// (each RMAX_k the largest |R| of the k-th wall at the cone's cosines on its axis): every
// path of an image is weaker than the pruning level once it is longer than the image's
// REACH. With m = 0 the pruning level is the cutoff itself.
// An image is kept when its window lies within its REACH; since |R| <= 1 for every later
// reflection and a descendant's paths pass through this image's window on the way, none of
// the descendants of a dropped image could reach the pruning level either.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <optional>
#include <span>
#include <vector>

#include "images/image_record.h"
#include "walls/wall_field.h"

namespace FIELD_BOUND {

// The cosines of incidence are bounded on COS_BINS equal bins of [0, 1].
inline constexpr int COS_BINS = 512;
// Widening of every cosine range, for the single-precision directions of the path code
// (reflection points a few 1e-6 m off the exact ones, over segments of a few mm at least).
inline constexpr double COS_SLACK = 0.005;
// Relative widening of every reach, for the rounding of the fields and path lengths.
inline constexpr double REACH_SLACK = 2e-3;

// The directions u of the rays from an image's location through its window: the range
// [LO[a], HI[a]] of |u_a| on each axis a (x, y, z), widened by COS_SLACK within [0, 1].
struct DIRECTION_CONE {
    std::array<double, 3> LO{}, HI{};
};

DIRECTION_CONE WINDOW_CONE(const IMAGE_RECORD& image);
// Shortest distance from the image's location to its window (m).
double WINDOW_DISTANCE(const IMAGE_RECORD& image);

// An upper bound of max(|R_perp(C)|, |R_par(C)|) of one wall over any range of cosines of
// incidence C, from samples of its coefficients. Each bin's bound is the largest sample in
// the bin and next to it, plus the largest step between neighbouring samples there (a
// smooth function between two samples exceeds the larger of them by less than the step
// when the phase of the slab's internal bounces turns by at most 0.05 rad per sample, which
// fixes the sampling density), plus 1e-4 for rounding. Grazing rays (C < GRAZING_COS) are
// not reflected, so the first bin is 1. No bound exceeds 1 (passive walls) by more than
// the rounding.
class REFLECTION_BOUND {
  public:
    // The bound of a wall whose reflection coefficients at C are reflection(C), with
    // internal bounces that turn by at most phase_rate radians per unit of C.
    template <class Reflection>
    static REFLECTION_BOUND SAMPLED(Reflection reflection, double phase_rate);
    // |R| <= 1 (and the rounding) at every cosine: the bound of a passive wall that cannot
    // be sampled safely.
    static REFLECTION_BOUND UNIT();
    // The largest |R| at cosines in [lo, hi] (taken within [0, 1]).
    REAL OVER(double lo, double hi) const;
    // The largest |R| at the cosine c: OVER(c, c), one lookup.
    REAL AT(REAL c) const {
        const int bin = c > 0.0f ? std::min(COS_BINS - 1, int(double(c) * COS_BINS)) : 0;
        return RANGE_MAX[std::size_t(bin)];
    }

  private:
    static REFLECTION_BOUND FROM_SAMPLES(std::span<const double> magnitudes,
                                         int samples_per_bin);
    void BUILD_RANGES(std::span<const REAL> bins);
    // Level k holds COS_BINS entries from k * COS_BINS: entry i is the largest bin bound
    // of bins i .. i + 2^k - 1 (a sparse table: any range is two lookups).
    std::vector<REAL> RANGE_MAX;
};

// Samples in a bin needed for a wall whose internal phase turns phase_rate radians per
// unit of the cosine (0 when it turns too fast to sample: UNIT applies).
int SAMPLES_PER_BIN(double phase_rate);

template <class Reflection>
REFLECTION_BOUND REFLECTION_BOUND::SAMPLED(Reflection reflection, double phase_rate) {
    const int per_bin = SAMPLES_PER_BIN(phase_rate);
    if (per_bin == 0) return UNIT();
    const int count = COS_BINS * per_bin + 1;
    // The first bin, where rays graze the wall, is 1 whatever the samples: it is not
    // sampled (there the coefficients of a stack with a layer of air are 0/0).
    std::vector<double> magnitudes(std::size_t(count), 1.0);
    for (int j = per_bin - 1; j < count; ++j) {
        const WALL_FIELD::COEFFICIENTS k = reflection(REAL(double(j) / (count - 1)));
        magnitudes[std::size_t(j)] = std::max(std::abs(std::complex<double>(k.PERP)),
                                              std::abs(std::complex<double>(k.PAR)));
    }
    return FROM_SAMPLES(magnitudes, per_bin);
}

// The bounds of every wall of the floor plan at the current frequency, and the reach of
// the source itself.
struct WALL_BOUNDS {
    std::vector<REFLECTION_BOUND> DISTINCT;  // one per distinct construction
    // max(|T_perp|, |T_par|) of the same constructions, bounded the same way: a slab's
    // transmission shares the internal bounces of its reflection, so the same sampling
    // density holds (and a passive slab between two air half-spaces has |T| <= 1).
    std::vector<REFLECTION_BOUND> TRANSMISSION;
    std::vector<int> BOUND_OF;               // by wall number - 1: index in DISTINCT
    std::vector<int> AXIS_OF;                // by wall number - 1: the normal's axis
    double SOURCE_REACH = 0;                 // F_peak / E_p (m); infinite without a cutoff
};

// The bounds of the scene's walls for the pruning level margin_db (dB) below the cutoff,
// or nothing when no bound can be proven: a wall of a material with a negative
// conductivity or a permeability not above 0 is not passive (or one whose sampled |R| or
// |T| exceeds 1).
std::optional<WALL_BOUNDS> MAKE_WALL_BOUNDS(double margin_db);

// The reflections of one image's chain grouped by construction and axis, so that the
// reach of each child of the image takes a few lookups.
class CHAIN {
  public:
    // The chain of the image whose walls (wall numbers, in any order) are given.
    void START(const WALL_BOUNDS& bounds, std::span<const int> walls);
    // The reach (m) of a child of that image: its chain is the image's plus the child's
    // wall, over the child's cone. Rounded up to single precision.
    REAL CHILD_REACH(const IMAGE_RECORD& child) const;
    // Whether the child's window lies within its reach; reach is set either way.
    bool KEEPS(const IMAGE_RECORD& child, REAL& reach) const;

  private:
    struct GROUP {
        int bound = 0, axis = 0, count = 0;
    };
    const WALL_BOUNDS* bounds_ = nullptr;
    std::vector<GROUP> groups_;
};

}  // namespace FIELD_BOUND
