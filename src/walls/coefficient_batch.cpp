#include "walls/coefficient_batch.h"

#include <algorithm>

#include "walls/coefficient_kernels.h"

namespace COEFFICIENT_BATCH {

namespace {

using COEFFICIENT_KERNELS::EXPONENTIALS;
using COEFFICIENT_KERNELS::POLARISATIONS;
using LANES::REALS;
using LANES::WIDTH;

// Groups of WIDTH cosines a pass works through: the first halves of the kernel for all
// of them, then all their exponentials, then the second halves. Their values wait on the
// stack (a few kilobytes) in between.
constexpr std::size_t CHUNK = 4;

// Runs the kernel on the cosines WIDTH at a time; a last, partial group repeats its first
// cosine in the lanes it does not fill.
template <class Kernel>
[[gnu::always_inline]] inline void run(const Kernel& kernel, std::span<const REAL> cosines,
                                       std::span<WALL_FIELD::COEFFICIENTS> out) {
    const std::size_t count = std::min(cosines.size(), out.size());
    for (std::size_t start = 0; start < count; start += CHUNK * WIDTH) {
        const std::size_t groups = std::min(CHUNK, (count - start + WIDTH - 1) / WIDTH);
        auto lanes = [&](std::size_t g) {
            return std::min<std::size_t>(WIDTH, count - start - g * WIDTH);
        };
        REALS c[CHUNK];
        typename Kernel::template STATE<REALS> state[CHUNK];
        EXPONENTIALS<REALS> e[CHUNK];
        for (std::size_t g = 0; g < groups; ++g) {
            const std::size_t first = start + g * WIDTH, used = lanes(g);
            // A whole group in one load (lane by lane, the stores would stall the load
            // of the vector).
            if (used == WIDTH) {
                __builtin_memcpy(&c[g], &cosines[first], sizeof c[g]);
            } else {
                c[g] = LANES::lanes_from([&](int i) LANES_LAMBDA {
                    return cosines[first + (std::size_t(i) < used ? std::size_t(i) : 0)];
                });
            }
            kernel.before(c[g], state[g], e[g]);
        }
        for (std::size_t g = 0; g < groups; ++g) {
            COEFFICIENT_KERNELS::take_exponentials(e[g], int(lanes(g)));
        }
        for (std::size_t g = 0; g < groups; ++g) {
            const POLARISATIONS<REALS> k = kernel.after(c[g], state[g], e[g]);
            const std::size_t first = start + g * WIDTH;
            for (std::size_t i = 0; i < lanes(g); ++i) {
                out[first + i] = {LANES::lane(k.PERP, int(i)), LANES::lane(k.PAR, int(i))};
            }
            // A NaN may come from a division the one-value code hands to the library
            // (see LANES::divide): those cosines are worked out one at a time.
            const LANES::MASK nan = (k.PERP.re != k.PERP.re) | (k.PERP.im != k.PERP.im) |
                                    (k.PAR.re != k.PAR.re) | (k.PAR.im != k.PAR.im);
            if (LANES::any(nan)) {
                for (std::size_t i = 0; i < lanes(g); ++i) {
                    if (nan[i]) {
                        out[first + i] = COEFFICIENT_KERNELS::as_coefficients(
                            COEFFICIENT_KERNELS::at_one_cosine(kernel, cosines[first + i]));
                    }
                }
            }
        }
    }
}

VECTOR_ENTRY void solid_reflection(const SOLID_WALL_RECORD& wall, std::span<const REAL> cosines,
                                   std::span<WALL_FIELD::COEFFICIENTS> out) {
    run(COEFFICIENT_KERNELS::SOLID_REFLECTION{wall}, cosines, out);
}

VECTOR_ENTRY void solid_transmission(const SOLID_WALL_RECORD& wall, std::span<const REAL> cosines,
                                     std::span<WALL_FIELD::COEFFICIENTS> out) {
    run(COEFFICIENT_KERNELS::SOLID_TRANSMISSION{wall}, cosines, out);
}

VECTOR_ENTRY void layered_reflection(const COEFFICIENT_KERNELS::STACK_PLAN& plan,
                                     std::span<const REAL> cosines,
                                     std::span<WALL_FIELD::COEFFICIENTS> out) {
    run(COEFFICIENT_KERNELS::LAYERED_REFLECTION{plan}, cosines, out);
}

VECTOR_ENTRY void layered_transmission(const COEFFICIENT_KERNELS::STACK_PLAN& plan, REAL thickness,
                                       std::span<const REAL> cosines,
                                       std::span<WALL_FIELD::COEFFICIENTS> out) {
    run(COEFFICIENT_KERNELS::LAYERED_TRANSMISSION{plan, thickness}, cosines, out);
}

}  // namespace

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
