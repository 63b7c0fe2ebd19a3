// The ITU-R P.2040-3 building materials: the formulas of every kind against the table,
// and the ITU_MATERIAL line that puts one in the material table.
#include "scene/itu_materials.h"

#include <cmath>
#include <string>

#include "core/basic_problem_data.h"
#include "scene/points.h"
#include "support/wavix_test.h"

namespace {

using ItuMaterials = WavixTest;

// Table 3 of the recommendation, typed again here: name, a, b, c, d, range in GHz.
struct Row {
    const char* name;
    // The relative permittivity is a * f^b and the conductivity c * f^d, with f in GHz; low and
    // high bound the range in which the row holds.
    double a, b, c, d, low, high;
};
// Rows may stand in any order, because the test finds each kind by name. A kind added to the
// program needs a row here too, or the size check below fails.
const Row TABLE[] = {
    {"vacuum", 1, 0, 0, 0, 0.001, 100},
    {"concrete", 5.24, 0, 0.0462, 0.7822, 1, 100},
    {"brick", 3.91, 0, 0.0238, 0.16, 1, 40},
    {"plasterboard", 2.73, 0, 0.0085, 0.9395, 1, 100},
    {"wood", 1.99, 0, 0.0047, 1.0718, 0.001, 100},
    {"glass", 6.31, 0, 0.0036, 1.3394, 0.1, 100},
    {"ceiling_board", 1.48, 0, 0.0011, 1.0750, 1, 100},
    {"chipboard", 2.58, 0, 0.0217, 0.7800, 1, 100},
    {"plywood", 2.71, 0, 0.33, 0, 1, 40},
    {"marble", 7.074, 0, 0.0055, 0.9262, 1, 60},
    {"floorboard", 3.66, 0, 0.0044, 1.3515, 50, 100},
    {"metal", 1, 0, 1e7, 0, 1, 100},
    {"very_dry_ground", 3, 0, 0.00015, 2.52, 1, 10},
    {"medium_dry_ground", 15, -0.1, 0.035, 1.63, 1, 10},
    {"wet_ground", 30, -0.4, 0.15, 1.30, 1, 10},
};

TEST_F(ItuMaterials, EveryKindFollowsItsPowerLawsAtTwoFrequencies) {
    ASSERT_EQ(std::size(TABLE), std::size_t(ITU_MATERIALS::NUM_KINDS));
    for (const Row& row : TABLE) {
        // FIND_KIND gives -1 for an unknown name, so the index is asserted before it is used to
        // subscript KINDS.
        const int k = ITU_MATERIALS::FIND_KIND(row.name);
        ASSERT_GE(k, 0) << row.name;
        const ITU_MATERIALS::KIND& kind = ITU_MATERIALS::KINDS[std::size_t(k)];
        // The lower limit and the geometric mean of the range. For concrete these are 1 and 10
        // GHz; at 1 GHz every power is 1, so only the second frequency tests the exponents there.
        for (const double f : {row.low, std::sqrt(row.low * row.high)}) {
            const ITU_MATERIALS::PARAMETERS p = ITU_MATERIALS::EVALUATE(kind, f);
            EXPECT_NEAR(p.EPSR, row.a * std::pow(f, row.b), 1e-12 * row.a) << row.name << f;
            const double sigma = row.c * std::pow(f, row.d);
            // The tolerance is relative to the conductivity. For vacuum c is 0, so the tolerance
            // is 0 too and the result must be exactly zero.
            EXPECT_NEAR(p.SIGMA, sigma, 1e-12 * std::fabs(sigma)) << row.name << " " << f;
            // The first pass puts f on the lower limit itself, so that limit must count as inside
            // the range.
            EXPECT_TRUE(ITU_MATERIALS::IN_RANGE(kind, f)) << row.name << " " << f;
        }
        // One percent outside either end is already out of range: for brick, 0.99 GHz and 40.4
        // GHz.
        EXPECT_FALSE(ITU_MATERIALS::IN_RANGE(kind, row.low * 0.99)) << row.name;
        EXPECT_FALSE(ITU_MATERIALS::IN_RANGE(kind, row.high * 1.01)) << row.name;
    }
    // Two values worked by hand: concrete at 2.4 GHz, wet ground at 5 GHz.
    const auto at = [](const char* name, double f) {
        return ITU_MATERIALS::EVALUATE(ITU_MATERIALS::KINDS[ITU_MATERIALS::FIND_KIND(name)], f);
    };
    // The power is written as exp(d * log(f)), so the check does not repeat the pow call above.
    // Concrete gives about 0.0916 at 2.4 GHz, and wet ground a permittivity of about 15.76 at 5
    // GHz.
    EXPECT_NEAR(at("concrete", 2.4).SIGMA, 0.0462 * std::exp(0.7822 * std::log(2.4)), 1e-12);
    EXPECT_NEAR(at("wet_ground", 5).EPSR, 30 / std::exp(0.4 * std::log(5.0)), 1e-12);
}

TEST_F(ItuMaterials, KindsAreNamedInAnyCase) {
    EXPECT_EQ(ITU_MATERIALS::FIND_KIND("Concrete"), ITU_MATERIALS::FIND_KIND("concrete"));
    EXPECT_EQ(ITU_MATERIALS::FIND_KIND("CEILING_BOARD"), ITU_MATERIALS::FIND_KIND("ceiling_board"));
    EXPECT_GE(ITU_MATERIALS::FIND_KIND("METAL"), 0);
    // Only the case of the letters is forgiven: a shortened name, a trailing blank and an empty
    // name all give -1.
    EXPECT_EQ(ITU_MATERIALS::FIND_KIND("concret"), -1);
    EXPECT_EQ(ITU_MATERIALS::FIND_KIND("concrete "), -1);
    EXPECT_EQ(ITU_MATERIALS::FIND_KIND(""), -1);
}

// The line adds an entry like MATERIAL's, at the frequency above it; the entry remembers
// its kind so that other frequencies can be asked for.
TEST_F(ItuMaterials, TheLineDefinesAMaterialAtTheDecksFrequency) {
    // The deck gives MHz and the formulas take GHz, so 2400 is evaluated as 2.4. A comma separates
    // the fields as well as a blank does.
    deck({"FREQUENCY 2400", "ITU_MATERIAL C CONCRETE", "MATERIAL B 4.4 10 1",
          "ITU_MATERIAL G,glass"});
    REAL epsr, sigma, mur;
    THE_MATERIALS::FIND_MATERIAL_PARAMETERS(Name10("C"), epsr, sigma, mur);
    EXPECT_EQ(epsr, 5.24f);
    // The expected value is worked out in double and rounded to float once, at the end; the exact
    // comparison relies on the program's result rounding to the same float.
    EXPECT_EQ(sigma, float(0.0462 * std::pow(2.4, 0.7822)));
    EXPECT_EQ(mur, 1.0f);
    THE_MATERIALS::FIND_MATERIAL_PARAMETERS(Name10("G"), epsr, sigma, mur);
    EXPECT_EQ(sigma, float(0.0036 * std::pow(2.4, 1.3394)));
    // C, B and G count together, since both commands fill the same table.
    EXPECT_EQ(THE_MATERIALS::state().NUM_MATERIALS, 3);

    // This frequency is in MHz, as in the deck. Concrete's permittivity has exponent 0, so only
    // the conductivity changes between 2400 and 5800.
    THE_MATERIALS::MATERIAL_PARAMETERS_AT(Name10("C"), 5800, epsr, sigma, mur);
    EXPECT_EQ(sigma, float(0.0462 * std::pow(5.8, 0.7822)));
    EXPECT_EQ(epsr, 5.24f);
    THE_MATERIALS::MATERIAL_PARAMETERS_AT(Name10("B"), 5800, epsr, sigma, mur);
    EXPECT_EQ(sigma, 0.01f);  // a MATERIAL line holds at every frequency
    EXPECT_EQ(epsr, 4.4f);
    // The table itself keeps the deck's frequency.
    THE_MATERIALS::FIND_MATERIAL_PARAMETERS(Name10("C"), epsr, sigma, mur);
    EXPECT_EQ(sigma, float(0.0462 * std::pow(2.4, 0.7822)));
}

TEST_F(ItuMaterials, BadLinesStopWithTheirMessages) {
    // With no FREQUENCY line read, the frequency is still zero, and the message shows that value.
    expect_fatal([] { deck({"ITU_MATERIAL C concrete"}); },
                 {" Fatal error: ITU_MATERIAL must follow the FREQUENCY line!",
                  " Frequency (MHz):   0.0000000E+00"});
    // Empties the material table between the cases, so that a C left by one of them cannot turn
    // the next into a duplicate name.
    THE_MATERIALS::reset();
    expect_fatal([] { deck({"FREQUENCY 2400", "ITU_MATERIAL C brik"}); },
                 {" Fatal error: unknown ITU material kind: brik",
                  " The kinds are: vacuum, concrete, brick, plasterboard, wood, glass, "
                  "ceiling_board, chipboard, plywood, marble, floorboard, metal, "
                  "very_dry_ground, medium_dry_ground, wet_ground"});
    THE_MATERIALS::reset();
    // A missing kind is reported as an unreadable line, not as an unknown kind.
    expect_fatal([] { deck({"FREQUENCY 2400", "ITU_MATERIAL C"}); },
                 {" Fatal error! Cannot read input line:",
                  " " + DeckLine("ITU_MATERIAL C").str()});
    THE_MATERIALS::reset();
    // Names must be unique across both commands: the ITU line is refused because a MATERIAL line
    // has already taken C.
    expect_fatal([] { deck({"FREQUENCY 2400", "MATERIAL C 4 1 1", "ITU_MATERIAL C wood"}); },
                 {" Fatal error: all the materials must have unique names!"});
}

}  // namespace
