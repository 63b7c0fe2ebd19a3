/*
 * Checks that the common source entry points hand each call to the source chosen by the deck, or
 * deal with there being none. The fixture places the source and sets its power; each test then
 * reads its source lines, calls INITIALIZE_SOURCE and only after that asks for fields. Expected
 * values are worked out separately in double precision.
 */
#include "solution_file.h"
#include "source_fixture.h"

using namespace source_test;

namespace {

class AllSources : public SourceTest {
  protected:
    void SetUp() override {
        // The base set-up runs first, before the deck lines that build on it.
        SourceTest::SetUp();
        deck({"POINT TX 1 2 3", "SOURCE_LOCATION TX", "SOURCE_POWER 1000"});
    }
    const D3 tx{1, 2, 3};
};

TEST_F(AllSources, WithoutASourceOnlyTheFullFieldStops) {
    ALL_SOURCES_CLASS::INITIALIZE_SOURCE();
    EXPECT_TRUE(console_lines().empty());

    // Recognisable values, to show that the normed call leaves both outputs as they were when
    // there is no source.
    const CVec3 untouched{{1, 2}, {3, 4}, {5, 6}};
    CVec3 e = untouched;
    float r = -7;
    ALL_SOURCES_CLASS::FIND_NORMED_SOURCE_FIELD({5, 5, 5}, e, r);
    EXPECT_EQ(e, untouched);
    EXPECT_EQ(r, -7.0f);

    expect_fatal(
        [&] {
            ALL_SOURCES_CLASS::FIND_SOURCE_FIELD({5, 5, 5}, e);
        },
        {" Fatal error: no source has been defined!"});
}

// The kind of the last DIPOLE or IMPORT line decides which field the entry points give:
// a pattern of constant E-phi (1 V at 1 W, phase 0) is told apart from the dipole by its
// polarisation.
TEST_F(AllSources, EntryPointsFollowTheSourceKind) {
    write_file("phi.sol", join(solution_lines(900, 1.0, [](int, int) {
                   return PatternPoint{0, 0, 1, 0};
               })));
    const D3 offset{3, 4, 5};
    const double r = norm(offset);
    const D3 rhat = unit(offset);
    const D3 phi_hat = unit({-rhat.y, rhat.x, 0});
    const CD phase = std::exp(CD(0, -beta0(MHZ) * r));

    // IMPORT comes last here, so it must override the DIPOLE line before it.
    deck({command("DIPOLE", 15, "0 0 1"), command("IMPORT", 17, "phi.sol")});
    ALL_SOURCES_CLASS::INITIALIZE_SOURCE();
    CVec3 e;
    float rr = 0;
    ALL_SOURCES_CLASS::FIND_NORMED_SOURCE_FIELD(to_vec3(tx + offset), e, rr);
    EXPECT_NEAR(rr, r, 1e-6 * r);
    // The deck's 1000 mW equals the file's 1 W, so the pattern is not rescaled and its amplitude
    // stays 1.
    EXPECT_LT(distance(from(e), CD(1) * phi_hat), 1e-5);
    ALL_SOURCES_CLASS::FIND_SOURCE_FIELD(to_vec3(tx + offset), e);
    EXPECT_LT(distance(from(e), (phase / r) * phi_hat), 1e-5 / r);

    deck({command("DIPOLE", 15, "0 0 1")});
    ALL_SOURCES_CLASS::INITIALIZE_SOURCE();
    const C3 dipole = dipole_field(tx, {0, 0, 1}, 1000, MHZ, tx + offset);
    ALL_SOURCES_CLASS::FIND_SOURCE_FIELD(to_vec3(tx + offset), e);
    EXPECT_LT(distance(from(e), dipole), 1e-5 * norm(dipole));
    ALL_SOURCES_CLASS::FIND_NORMED_SOURCE_FIELD(to_vec3(tx + offset), e, rr);
    // Dividing out e^{-j*beta0*r}/r turns the full field into the normed one.
    EXPECT_LT(distance(from(e), (r / phase) * dipole), 1e-5 * r * norm(dipole));
}

}  // namespace
