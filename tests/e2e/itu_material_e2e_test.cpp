// The deck line ITU_MATERIAL end to end: a material of the ITU-R P.2040-3 table gives the
// fields of the MATERIAL line with the same values, warns outside its fitted range, stops
// on an unknown kind or before the frequency, and metal walls give finite fields.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_wavix.h"

namespace {

const std::filesystem::path SOURCE_DIR = WAVIX_SOURCE_DIR;

// A room of material C at 2.4 GHz: two walls, a floor and a ceiling, a receiver grid
// within the walls' extent (so no receiver is warned about as outside the building).
std::string room(const std::string& material_line, const std::string& frequency = "2400") {
    return "ITU material room\n"
           "FREQUENCY " + frequency + "\n"
           "SOURCE_POWER 100\n"
           "ETHRESHOLD 15\n" +
           material_line + "\n"
           "POINT TX 1 1 1.5\n"
           "SOURCE_LOCATION TX\n"
           "DIPOLE        0 0 1\n"
           "POINT A 3 -1 0\n"
           "POINT B 3 5 2.7\n"
           "SOLID_WALL A B C 20\n"
           "POINT D -1 3 0\n"
           "POINT E 5 3 2.7\n"
           "SOLID_WALL D E C 10\n"
           "FLOOR C 20\n"
           "CEILING C 20 2.7\n"
           "POINT G1 0 0 1\n"
           "POINT G2 5 5 1\n"
           "RCVRGRID G1 G2 50\n";
}

// The whole run happens in the constructor. The directory is a member, so the result files can be
// read until the RUN goes out of scope.
struct RUN {
    TemporaryDirectory dir;
    WavixRun result;
    std::string errors;
    explicit RUN(const std::string& deck) {
        dir.write("deck.wvi", deck);
        // The deck is named as an argument, so the newlines on standard input only answer pauses.
        result = run_wavix(dir.path, "\n\n\n\n", "deck.wvi");
        errors = dir.read("console.err");
    }
};

// Every number of the receiver records of RCVR.DAT (five values each).
std::vector<double> receiver_values(const std::string& text) {
    std::vector<double> values;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::vector<double> record;
        // Reading stops at the first token that is not a number, so a heading gives a short record
        // and is left out. A receiver line with a field printed as NaN or asterisks is left out as
        // well, which is why callers check the count of values.
        for (double v; in >> v;) record.push_back(v);
        if (record.size() == 5) values.insert(values.end(), record.begin(), record.end());
    }
    return values;
}

// The MATERIAL line takes the conductivity in mS/m, hence the factor 1000: 0.0916 S/m is written
// as about 91.6. Nine significant digits keep the rounding far below the 1e-5 tolerance of the
// comparisons.
std::string material_line(double epsr, double sigma_s_per_m) {
    char text[80];
    std::snprintf(text, sizeof text, "MATERIAL C %.9g %.9g 1", epsr, sigma_s_per_m * 1000);
    return text;
}

}  // namespace

TEST(ItuMaterial, GivesTheFieldsOfTheMaterialLineWithItsValues) {
    struct Case {
        const char* kind;
        double a, c, d;
    };
    // The kinds are spelled in different cases on purpose, because the deck line accepts any case.
    for (const Case& k : {Case{"concrete", 5.24, 0.0462, 0.7822},
                          Case{"Plasterboard", 2.73, 0.0085, 0.9395},
                          Case{"GLASS", 6.31, 0.0036, 1.3394}}) {
        SCOPED_TRACE(k.kind);
        const RUN itu(room(std::string("ITU_MATERIAL C ") + k.kind));
        // The permittivity is the constant a, and the conductivity is c * f^d with f in GHz. For
        // concrete at 2.4 GHz this is 0.0462 * 2.4^0.7822, about 0.0916 S/m.
        const RUN plain(room(material_line(k.a, k.c * std::pow(2.4, k.d))));
        ASSERT_EQ(itu.result.status, 0) << itu.result.output;
        ASSERT_EQ(plain.result.status, 0) << plain.result.output;
        const std::vector<double> a = receiver_values(itu.dir.read("RCVR.DAT"));
        const std::vector<double> b = receiver_values(plain.dir.read("RCVR.DAT"));
        ASSERT_EQ(a.size(), b.size());
        // Equal sizes alone would also hold for two empty lists; this makes sure that all 121
        // receivers were read.
        ASSERT_EQ(a.size(), 5u * 121);
        for (std::size_t i = 0; i < a.size(); ++i) {
            // The tolerance is relative to the plain run, so a value of zero there must be matched
            // exactly.
            EXPECT_NEAR(a[i], b[i], 1e-5 * std::fabs(b[i])) << "value " << i;
        }
        EXPECT_EQ(itu.errors.find("warning"), std::string::npos) << itu.errors;
    }
}

TEST(ItuMaterial, OutsideItsRangeItWarnsAndUsesTheFormula) {
    // 800 MHz is below the 1 GHz where the range of concrete begins. The run must still end
    // normally, with the warning as its only sign.
    const RUN low(room("ITU_MATERIAL C concrete", "800"));
    ASSERT_EQ(low.result.status, 0) << low.result.output;
    EXPECT_NE(low.errors.find("deck.wvi:5: warning: material 'C': concrete is tabulated for "
                              "1-100 GHz; at 0.8 GHz its formulas are extrapolated (eps_r "
                              "5.24, sigma 0.0388006 S/m)"),
              std::string::npos)
        << low.errors;
    // 0.0462 * 0.8^0.7822 gives the 0.0388006 S/m quoted in the warning.
    const RUN plain(room(material_line(5.24, 0.0462 * std::pow(0.8, 0.7822)), "800"));
    EXPECT_EQ(receiver_values(low.dir.read("RCVR.DAT")).size(), 5u * 121);
    const std::vector<double> a = receiver_values(low.dir.read("RCVR.DAT"));
    const std::vector<double> b = receiver_values(plain.dir.read("RCVR.DAT"));
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], 1e-5 * std::fabs(b[i]));
}

TEST(ItuMaterial, UnknownKindAndMissingFrequencyStop) {
    const RUN unknown(room("ITU_MATERIAL C brik"));
    EXPECT_EQ(unknown.result.status, 1);
    EXPECT_NE(unknown.result.output.find(
                  " Fatal error: unknown ITU material kind: brik\n The kinds are: vacuum, "
                  "concrete, brick,"),
              std::string::npos)
        << unknown.result.output;
    EXPECT_TRUE(unknown.result.output.ends_with(" Stop - Program terminated.\n"));
    EXPECT_NE(unknown.errors.find("deck.wvi:5: error: 'brik' is not a material of ITU-R "
                                  "P.2040-3; the kinds (in any case) are: vacuum, concrete,"),
              std::string::npos)
        << unknown.errors;

    std::string early = room("ITU_MATERIAL C concrete");
    early.replace(early.find("FREQUENCY 2400\n"), 15, "");
    early.insert(early.find("POINT TX"), "FREQUENCY 2400\n");
    const RUN before(early);
    EXPECT_EQ(before.result.status, 1);
    EXPECT_NE(before.result.output.find(
                  " Fatal error: ITU_MATERIAL must follow the FREQUENCY line!\n"),
              std::string::npos)
        << before.result.output;
    EXPECT_NE(before.errors.find("deck.wvi:4: error: ITU_MATERIAL evaluates its material at "
                                 "the deck's frequency: put a FREQUENCY line"),
              std::string::npos)
        << before.errors;
}

// Metal walls reflect almost all and pass nothing: every field is finite, and no more than
// the same room's in free space times the count of paths allows.
TEST(ItuMaterial, MetalWallsGiveFiniteFields) {
    const RUN metal(room("ITU_MATERIAL C metal"));
    ASSERT_EQ(metal.result.status, 0) << metal.result.output;
    const std::vector<double> values = receiver_values(metal.dir.read("RCVR.DAT"));
    // This count catches a field that is not printed as a number, since receiver_values leaves out
    // such a line.
    ASSERT_EQ(values.size(), 5u * 121);
    for (double v : values) EXPECT_TRUE(std::isfinite(v));
    // These searches cover the whole file, including the lines that receiver_values skips.
    EXPECT_EQ(metal.dir.read("RCVR.DAT").find("NaN"), std::string::npos);
    EXPECT_EQ(metal.dir.read("RCVR.DAT").find("*"), std::string::npos);
}

TEST(ItuMaterial, TheExampleDeckRunsToItsEnd) {
    TemporaryDirectory dir;
    // The example is copied so that its results are written to the temporary directory and not
    // beside the sources.
    dir.write("apartment_itu.wvi", read_file(SOURCE_DIR / "examples" / "apartment_itu.wvi"));
    const WavixRun run = run_wavix(dir.path, "\n\n\n\n", "apartment_itu.wvi");
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.output.ends_with(" Stop - Program terminated.\n")) << run.output;
    EXPECT_TRUE(dir.exists("ET.TBL"));
    EXPECT_EQ(dir.read("console.err").find("warning"), std::string::npos)
        << dir.read("console.err");
}
