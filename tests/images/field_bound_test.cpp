// The pieces of the field bound against brute force: the walls' largest reflection
// against dense sampling of their coefficient routines, the direction cone and the
// distance of a window against points of the window, the refusal of walls that are not
// passive, and the node limit of a build.
#include "images/field_bound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <vector>

#include "core/basic_problem_data.h"
#include "driver/wavix.h"
#include "images/image_scene.h"
#include "images/image_tree.h"
#include "scene/floor_plan.h"
#include "support/wavix_test.h"
#include "walls/layered_wall.h"
#include "walls/solid_wall.h"

namespace {

using FIELD_BOUND::REFLECTION_BOUND;

class FieldBoundTest : public WavixTest {
  protected:
    // The walls of the lines, at the frequency given, initialised as a run does it.
    void scene(const std::string& frequency, const std::vector<std::string>& walls) {
        BASIC_PROBLEM_DATA::INITIALIZE_CONSTANTS();
        deck({"FREQUENCY " + frequency, "MATERIAL CONCRETE 6 50 1", "MATERIAL GYPSUM 2.8 5 1",
              "MATERIAL AIR 1 0 1", "MATERIAL GLASS 6.3 0 1", "MATERIAL BRICK 4.4 10 1",
              "MATERIAL FERRITE 3 20 2.5", "MATERIAL WATER 80 1000 1", "POINT A 0 0 0",
              "POINT B 4 0 3"});
        for (const std::string& w : walls) deck({w});
        BASIC_PROBLEM_DATA::BASIC_INITIALIZATION();
        THE_FLOOR_PLAN::INITIALIZE_ALL_WALL_PARAMETERS();
    }

    // max(|K_perp|, |K_par|) of the coefficients K of wall iw at cosine c, with K the
    // reflection or the transmission as the path code applies it.
    template <class SolidCoefficients, class LayeredCoefficients>
    static double largest(int iw, REAL c, SolidCoefficients solid, LayeredCoefficients layered) {
        const THE_FLOOR_PLAN::State& plan = THE_FLOOR_PLAN::state();
        const THE_FLOOR_PLAN::WALL_ENTRY& e = plan.WALLS[std::size_t(iw - 1)];
        const WALL_FIELD::COEFFICIENTS k = e.KIND == 'S'
                                               ? solid(plan.SOLID_WALLS[e.INDEX - 1], c)
                                               : layered(plan.LAYERED_WALLS[e.INDEX - 1], c);
        return std::max(std::abs(std::complex<double>(k.PERP)),
                        std::abs(std::complex<double>(k.PAR)));
    }
    static double reflection(int iw, REAL c) {
        return largest(iw, c, THE_SOLID_WALLS::reflection_coefficients,
                       THE_LAYERED_WALLS::reflection_coefficients);
    }
    static double transmission(int iw, REAL c) {
        return largest(iw, c, THE_SOLID_WALLS::transmission_coefficients,
                       THE_LAYERED_WALLS::transmission_coefficients);
    }
};

TEST_F(FieldBoundTest, LargestReflectionBoundsEveryCosineOfSolidAndLayeredWalls) {
    // Thin and thick slabs, lossless and lossy, a drywall with its air gap, a stack of
    // seven layers with a permeable one, at two frequencies (the slabs' internal bounces
    // turn faster with frequency and thickness).
    const std::vector<std::string> walls = {
        "SOLID_WALL A B CONCRETE 25", "SOLID_WALL A B GLASS 1", "SOLID_WALL A B BRICK 60",
        "SOLID_WALL A B WATER 3",
        "LAYERED_WALL A B 3 GYPSUM 1.25 AIR 9 GYPSUM 1.25",
        "LAYERED_WALL A B 7 GLASS 1 AIR 2 FERRITE 3 BRICK 10 AIR 5 GYPSUM 2 CONCRETE 20"};
    for (const char* frequency : {"2400", "5800"}) {
        SCOPED_TRACE(frequency);
        WAVIX::RESET_ALL_MODULES();
        scene(frequency, walls);
        const std::optional<FIELD_BOUND::WALL_BOUNDS> bounds = FIELD_BOUND::MAKE_WALL_BOUNDS(0);
        ASSERT_TRUE(bounds);
        ASSERT_EQ(bounds->DISTINCT.size(), walls.size());
        std::mt19937 random(11);
        std::uniform_real_distribution<double> any(0.0, 1.0);
        for (int iw = 1; iw <= int(walls.size()); ++iw) {
            SCOPED_TRACE(walls[std::size_t(iw - 1)]);
            const REFLECTION_BOUND& b = bounds->DISTINCT[std::size_t(bounds->BOUND_OF[iw - 1])];
            double worst = 0;  // largest |R| / bound at one cosine
            for (int j = 0; j <= 400000; ++j) {
                const REAL c = std::max(WALL_FIELD::GRAZING_COS, REAL(j / 400000.0));
                worst = std::max(worst, reflection(iw, c) / double(b.OVER(c, c)));
            }
            EXPECT_LE(worst, 1.0);
            // A range's bound covers every cosine of it, and is the largest there.
            for (int k = 0; k < 2000; ++k) {
                double lo = any(random), hi = any(random);
                if (hi < lo) std::swap(lo, hi);
                const REAL range = b.OVER(lo, hi);
                double largest = 0;
                for (int j = 0; j <= 16; ++j) {
                    const double c = lo + (hi - lo) * j / 16;
                    EXPECT_LE(b.OVER(c, c), range);
                    largest = std::max(largest, reflection(iw, std::max(1e-3f, REAL(c))));
                }
                EXPECT_LE(largest, range);
            }
            // Grazing rays are not reflected at all: the field passes as it is.
            EXPECT_GE(b.OVER(0.0, 0.0), 1.0f);
            EXPECT_LE(b.OVER(0.0, 1.0), 1.0001f);
        }
        // Tight where it matters: near normal incidence a 25 cm concrete wall reflects
        // about 40 % of the field, and the bound is close to that.
        const REFLECTION_BOUND& concrete = bounds->DISTINCT[std::size_t(bounds->BOUND_OF[0])];
        double sampled = 0;
        for (int j = 0; j <= 1000; ++j) sampled = std::max(sampled, reflection(1, REAL(0.8 + 0.2 * j / 1000)));
        EXPECT_LT(concrete.OVER(0.8, 1.0), sampled + 0.02);
        EXPECT_LT(sampled, 0.6);
    }
}

TEST_F(FieldBoundTest, LargestTransmissionBoundsEveryCosineOfSolidAndLayeredWalls) {
    const std::vector<std::string> walls = {
        "SOLID_WALL A B CONCRETE 25",
        "SOLID_WALL A B GLASS 1",
        "SOLID_WALL A B BRICK 60",
        "SOLID_WALL A B WATER 3",
        "LAYERED_WALL A B 3 GYPSUM 1.25 AIR 9 GYPSUM 1.25",
        "LAYERED_WALL A B 7 GLASS 1 AIR 2 FERRITE 3 BRICK 10 AIR 5 GYPSUM 2 CONCRETE 20"};
    for (const char* frequency : {"2400", "5800"}) {
        SCOPED_TRACE(frequency);
        WAVIX::RESET_ALL_MODULES();
        scene(frequency, walls);
        const std::optional<FIELD_BOUND::WALL_BOUNDS> bounds = FIELD_BOUND::MAKE_WALL_BOUNDS(0);
        ASSERT_TRUE(bounds);
        ASSERT_EQ(bounds->TRANSMISSION.size(), bounds->DISTINCT.size());
        for (int iw = 1; iw <= int(walls.size()); ++iw) {
            SCOPED_TRACE(walls[std::size_t(iw - 1)]);
            const std::size_t construction = std::size_t(bounds->BOUND_OF[iw - 1]);
            const REFLECTION_BOUND& t = bounds->TRANSMISSION[construction];
            const REFLECTION_BOUND& r = bounds->DISTINCT[construction];
            double worst = 0;  // largest |T| / bound at one cosine
            for (int j = 0; j <= 400000; ++j) {
                const REAL c = std::max(WALL_FIELD::GRAZING_COS, REAL(j / 400000.0));
                worst = std::max(worst, transmission(iw, c) / double(t.AT(c)));
                // One lookup gives what the range of one cosine gives.
                ASSERT_EQ(t.AT(c), t.OVER(c, c));
                ASSERT_EQ(r.AT(c), r.OVER(c, c));
            }
            EXPECT_LE(worst, 1.0);
            EXPECT_LE(t.OVER(0.0, 1.0), 1.0001f);
        }
        // Tight where it matters: at normal incidence 25 cm of concrete lets through about
        // a third of the field (10 dB), and the bound is close to that.
        const REFLECTION_BOUND& concrete = bounds->TRANSMISSION[std::size_t(bounds->BOUND_OF[0])];
        EXPECT_LT(concrete.AT(1.0f), transmission(1, 1.0f) + 0.02);
        EXPECT_LT(transmission(1, 1.0f), 0.4);
    }
}

TEST_F(FieldBoundTest, WallsThatAreNotPassiveLeaveNoBound) {
    // A negative conductivity amplifies; a permeability of 0 or less is no material.
    const char* const active[] = {"MATERIAL GAIN 4 -20 1", "MATERIAL ODD 4 10 0"};
    for (const char* material : active) {
        SCOPED_TRACE(material);
        WAVIX::RESET_ALL_MODULES();
        deck({material});
        const std::string name = std::string(material).substr(9, 4);
        scene("2400", {"SOLID_WALL A B CONCRETE 25",
                       "LAYERED_WALL A B 2 GYPSUM 2 " + name + " 3"});
        EXPECT_FALSE(FIELD_BOUND::MAKE_WALL_BOUNDS(0));
    }
    WAVIX::RESET_ALL_MODULES();
    scene("2400", {"SOLID_WALL A B CONCRETE 25", "LAYERED_WALL A B 2 GYPSUM 2 AIR 3",
                   "SOLID_WALL A B CONCRETE 25"});
    const std::optional<FIELD_BOUND::WALL_BOUNDS> bounds = FIELD_BOUND::MAKE_WALL_BOUNDS(0);
    ASSERT_TRUE(bounds);
    // Walls of one construction share one bound.
    EXPECT_EQ(bounds->DISTINCT.size(), 2u);
    EXPECT_EQ(bounds->BOUND_OF, (std::vector<int>{0, 1, 0}));
}

TEST(FieldBoundGeometry, ConeAndDistanceHoldEveryDirectionThroughTheWindow) {
    std::mt19937 random(5);
    std::uniform_real_distribution<float> coordinate(-20.0f, 20.0f), offset(0.01f, 15.0f);
    for (int k = 0; k < 300; ++k) {
        const char orientation = "XYZ"[k % 3];
        const int a = k % 3, u = FACE_U_AXIS[a], v = FACE_V_AXIS[a];
        Vec3 e{coordinate(random), coordinate(random), coordinate(random)};
        const REAL face = e[a] + (k % 2 ? offset(random) : -offset(random));
        std::array<REAL, 2> wu{coordinate(random), coordinate(random)};
        std::array<REAL, 2> wv{coordinate(random), coordinate(random)};
        std::sort(wu.begin(), wu.end());
        std::sort(wv.begin(), wv.end());
        const IMAGE_RECORD image = image_scene::image_on_face(e, orientation, face, wu, wv);
        const FIELD_BOUND::DIRECTION_CONE cone = FIELD_BOUND::WINDOW_CONE(image);
        const double distance = FIELD_BOUND::WINDOW_DISTANCE(image);
        // A grid over the window, and the point of the window under the image, where the
        // distance and the cone's extremes lie.
        std::vector<double> us{std::clamp(double(e[u]), double(wu[0]), double(wu[1]))};
        std::vector<double> vs{std::clamp(double(e[v]), double(wv[0]), double(wv[1]))};
        for (int i = 0; i <= 40; ++i) {
            us.push_back(wu[0] + (double(wu[1]) - wu[0]) * i / 40.0);
            vs.push_back(wv[0] + (double(wv[1]) - wv[0]) * i / 40.0);
        }
        double nearest = 1e30;
        std::array<double, 3> lo{1, 1, 1}, hi{0, 0, 0};
        for (const double xu : us) {
            for (const double xv : vs) {
                double x[3];
                x[a] = face;
                x[u] = xu;
                x[v] = xv;
                const double d[3] = {x[0] - e.x, x[1] - e.y, x[2] - e.z};
                const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
                nearest = std::min(nearest, length);
                for (int b = 0; b < 3; ++b) {
                    const double c = std::fabs(d[b]) / length;
                    EXPECT_GE(c, cone.LO[b]);
                    EXPECT_LE(c, cone.HI[b]);
                    lo[b] = std::min(lo[b], c);
                    hi[b] = std::max(hi[b], c);
                }
            }
        }
        EXPECT_NEAR(distance, nearest, 1e-9 * nearest);
        for (int b = 0; b < 3; ++b) {
            // No wider than the slack and the grid's spacing allow.
            EXPECT_GT(cone.LO[b], lo[b] - FIELD_BOUND::COS_SLACK - 0.02);
            EXPECT_LT(cone.HI[b], hi[b] + FIELD_BOUND::COS_SLACK + 0.02);
        }
    }
}

}  // namespace
