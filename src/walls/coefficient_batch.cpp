#include "walls/coefficient_batch.h"

#include <algorithm>

#include "walls/coefficient_kernels.h"

namespace COEFFICIENT_BATCH {

namespace {

using COEFFICIENT_KERNELS::POLARISATIONS;
using LANES::REALS;
using LANES::WIDTH;

// Each entry point is compiled for several processors, the widest vectors first, and
// the one the processor runs is chosen when the program starts. Everything it calls is
// inlined into it, so that each copy uses its own registers throughout.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define VECTOR_ENTRY \
    __attribute__((flatten, target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#else
#define VECTOR_ENTRY __attribute__((flatten))
#endif

// Runs the kernel on the cosines WIDTH at a time; a last, partial group repeats its first
// cosine in the lanes it does not fill.
template <class Kernel>
[[gnu::always_inline]] inline void run(std::span<const REAL> cosines,
                                       std::span<WALL_FIELD::COEFFICIENTS> out, Kernel kernel) {
    const std::size_t count = std::min(cosines.size(), out.size());
    for (std::size_t first = 0; first < count; first += WIDTH) {
        const std::size_t lanes = std::min<std::size_t>(WIDTH, count - first);
        const REALS c = LANES::lanes_from([&](int i) LANES_LAMBDA {
            return cosines[first + (std::size_t(i) < lanes ? std::size_t(i) : 0)];
        });
        const POLARISATIONS<REALS> k = kernel(c);
        for (std::size_t i = 0; i < lanes; ++i) {
            out[first + i] = {LANES::lane(k.PERP, int(i)), LANES::lane(k.PAR, int(i))};
        }
    }
}

VECTOR_ENTRY void solid_reflection(const SOLID_WALL_RECORD& wall, std::span<const REAL> cosines,
                                   std::span<WALL_FIELD::COEFFICIENTS> out) {
    run(cosines, out, [&](REALS c) LANES_LAMBDA { return COEFFICIENT_KERNELS::solid_reflection(wall, c); });
}

VECTOR_ENTRY void solid_transmission(const SOLID_WALL_RECORD& wall, std::span<const REAL> cosines,
                                     std::span<WALL_FIELD::COEFFICIENTS> out) {
    run(cosines, out, [&](REALS c) LANES_LAMBDA { return COEFFICIENT_KERNELS::solid_transmission(wall, c); });
}

VECTOR_ENTRY void layered_reflection(const COEFFICIENT_KERNELS::STACK_PLAN& plan,
                                     std::span<const REAL> cosines,
                                     std::span<WALL_FIELD::COEFFICIENTS> out) {
    run(cosines, out, [&](REALS c) LANES_LAMBDA { return COEFFICIENT_KERNELS::layered_reflection(plan, c); });
}

VECTOR_ENTRY void layered_transmission(const COEFFICIENT_KERNELS::STACK_PLAN& plan, REAL thickness,
                                       std::span<const REAL> cosines,
                                       std::span<WALL_FIELD::COEFFICIENTS> out) {
    run(cosines, out, [&](REALS c) LANES_LAMBDA {
        return COEFFICIENT_KERNELS::layered_transmission(plan, thickness, c);
    });
}

VECTOR_ENTRY void bases(std::span<const WALL_FIELD::INTERACTION> interactions,
                        std::span<WALL_FIELD::BASIS> out) {
    using WALL_FIELD::VECTOR_LANES;
    const std::size_t count = std::min(interactions.size(), out.size());
    for (std::size_t first = 0; first < count; first += WIDTH) {
        const std::size_t lanes = std::min<std::size_t>(WIDTH, count - first);
        auto lane = [&](int i) LANES_LAMBDA -> const WALL_FIELD::INTERACTION& {
            return interactions[first + (std::size_t(i) < lanes ? std::size_t(i) : 0)];
        };
        const VECTOR_LANES<REALS> normal{
            LANES::lanes_from([&](int i) LANES_LAMBDA { return lane(i).NORMAL.x; }),
            LANES::lanes_from([&](int i) LANES_LAMBDA { return lane(i).NORMAL.y; }),
            LANES::lanes_from([&](int i) LANES_LAMBDA { return lane(i).NORMAL.z; })};
        const VECTOR_LANES<REALS> dir{
            LANES::lanes_from([&](int i) LANES_LAMBDA { return lane(i).DIR.x; }),
            LANES::lanes_from([&](int i) LANES_LAMBDA { return lane(i).DIR.y; }),
            LANES::lanes_from([&](int i) LANES_LAMBDA { return lane(i).DIR.z; })};
        // All bits set in the lanes of reflections.
        const LANES::MASK reflected =
            LANES::lanes_from([&](int i) LANES_LAMBDA { return lane(i).REFLECTED ? 1.0f : 0.0f; }) != 0.0f;
        const WALL_FIELD::BASIS_LANES<REALS> b = WALL_FIELD::basis_lanes(normal, dir, reflected);
        auto vec = [](const VECTOR_LANES<REALS>& v, int i) { return Vec3{v.x[i], v.y[i], v.z[i]}; };
        for (std::size_t i = 0; i < lanes; ++i) {
            out[first + i] = {vec(b.p, int(i)), vec(b.q_in, int(i)), vec(b.q_out, int(i))};
        }
    }
}

}  // namespace

void BASES(std::span<const WALL_FIELD::INTERACTION> interactions,
           std::span<WALL_FIELD::BASIS> out) {
    bases(interactions, out);
}

void SOLID(const SOLID_WALL_RECORD& wall, bool transmitted, std::span<const REAL> cosines,
           std::span<WALL_FIELD::COEFFICIENTS> out) {
    if (transmitted) {
        solid_transmission(wall, cosines, out);
    } else {
        solid_reflection(wall, cosines, out);
    }
}

void LAYERED(const LAYERED_WALL_RECORD& wall, bool transmitted, std::span<const REAL> cosines,
             std::span<WALL_FIELD::COEFFICIENTS> out) {
    const COEFFICIENT_KERNELS::STACK_PLAN plan = COEFFICIENT_KERNELS::plan_stack(wall);
    if (transmitted) {
        layered_transmission(plan, wall.GEOMETRY.THICKNESS, cosines, out);
    } else {
        layered_reflection(plan, cosines, out);
    }
}

}  // namespace COEFFICIENT_BATCH
