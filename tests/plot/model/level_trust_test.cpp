// The coverage level against the run's cutoff: the cutoff power from the closed form
// P_fed (lambda / 4 pi)^2 less the threshold, the warning on every map judged by the level and
// at the top of the page, and a level whose sign was lost.
#include "plot/model/level_trust.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>

#include "plot/run/plot_run.h"
#include "support/run_fixtures.h"
#include "support/xml_checker.h"

namespace {

using namespace plot_test;
using namespace wavix_plot;
namespace fs = std::filesystem;

constexpr double kPi = 3.14159265358979323846;
constexpr double kEta0 = 376.730286;
constexpr double kLightSpeed = 299792458.0;

double wavelength_of(double frequency_mhz) {
    return kLightSpeed / (frequency_mhz * 1e6);
}

// The cutoff as received power: the isotropic power at 1 m, P_fed (lambda / 4 pi)^2, less the
// threshold, in dBm.
double closed_form_cutoff_dbm(double frequency_mhz, double power_mw, double threshold_db) {
    return 10 * std::log10(power_mw) + 20 * std::log10(wavelength_of(frequency_mhz) / (4 * kPi)) -
           threshold_db;
}

// The cutoff field the program works with: the isotropic peak field at 1 m,
// sqrt(eta0 P / 2 pi), lowered by the threshold.
double cutoff_field(double power_mw, double threshold_db) {
    return std::sqrt(kEta0 * power_mw / 1000 / (2 * kPi)) * std::pow(10.0, -threshold_db / 20);
}

std::string text(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

struct LevelCase {
    double frequency_mhz, power_mw, threshold_db;
    bool cutoff_dbm_given;   // a manifest that states "cutoff_dbm"; else only the field (old runs)
    double above_cutoff_db;  // the level's distance above the cutoff
};

TEST(LevelTrust, ALevelLessThanTenDecibelsAboveTheCutoffNamesTheThresholdItNeeds) {
    const LevelCase cases[] = {
        {2400, 100, 20, true, 9.99},   {2400, 100, 20, true, 10.01},  {2400, 100, 20, false, 9.99},
        {2400, 100, 20, false, 10.01}, {5500, 100, 20, false, -19.7}, {5500, 20, 36, true, 3.0},
        {5500, 20, 36, false, 25.0},   {2400, 20, 15, false, 0.0},
    };
    for (const LevelCase& c : cases) {
        const double cutoff = closed_form_cutoff_dbm(c.frequency_mhz, c.power_mw, c.threshold_db);
        RunManifest run;
        run.wavelength_m = wavelength_of(c.frequency_mhz);
        run.eta0_ohm = kEta0;
        run.threshold_db = c.threshold_db;
        if (c.cutoff_dbm_given)
            run.cutoff_dbm = cutoff;
        else
            run.cutoff_field_v_per_m = cutoff_field(c.power_mw, c.threshold_db);
        const double level = cutoff + c.above_cutoff_db;
        const FieldConversion dbm{FieldUnit::Dbm, run.wavelength_m, kEta0, 0.0};
        const auto trust = judge_level(run, dbm, level);
        const std::string name = text("%g MHz", c.frequency_mhz) + text(", %g mW", c.power_mw) +
                                 text(", %g dB", c.threshold_db) +
                                 text(", level %g dB above", c.above_cutoff_db);
        ASSERT_TRUE(trust) << name;
        EXPECT_NEAR(trust->cutoff_dbm, cutoff, 1e-6) << name;
        EXPECT_EQ(trust->trusted, c.above_cutoff_db >= 10) << name;
        const int needed = static_cast<int>(std::ceil(c.threshold_db + 15 - c.above_cutoff_db));
        EXPECT_EQ(trust->needed_threshold_db, needed) << name;
        EXPECT_EQ(untrusted_level_text(*trust),
                  "Coverage at " + text("%g", level) +
                      " dBm is not trustworthy: the run left out paths weaker than " +
                      text("%.1f", cutoff) + " dBm (ETHRESHOLD " + text("%g", c.threshold_db) +
                      " dB), and a level needs that cutoff 10 dB or more below it. Run with "
                      "ETHRESHOLD " +
                      std::to_string(needed) + " or more.")
            << name;
    }
}

TEST(LevelTrust, TheOfficeFloorAtFiveAndAHalfGigahertzNeedsFiftyFiveDecibelsForMinus67Dbm) {
    // 100 mW at 5.5 GHz: -27.3 dBm at 1 m; -67 dBm lies 39.7 dB below it, so the cutoff must
    // lie 54.7 dB below it: ETHRESHOLD 55. At 20 dB the cutoff is -47.3 dBm.
    RunManifest run;
    run.wavelength_m = wavelength_of(5500);
    run.eta0_ohm = kEta0;
    run.threshold_db = 20;
    run.cutoff_field_v_per_m = cutoff_field(100, 20);
    const auto trust =
        judge_level(run, FieldConversion{FieldUnit::Dbm, run.wavelength_m, kEta0}, -67);
    ASSERT_TRUE(trust);
    EXPECT_FALSE(trust->trusted);
    EXPECT_EQ(trust->needed_threshold_db, 55);
    EXPECT_EQ(untrusted_level_text(*trust),
              "Coverage at -67 dBm is not trustworthy: the run left out paths weaker than -47.3 "
              "dBm (ETHRESHOLD 20 dB), and a level needs that cutoff 10 dB or more below it. Run "
              "with ETHRESHOLD 55 or more.");

    // A receiving antenna of 5 dBi: the level -67 dBm is -72 dBm at an isotropic antenna.
    const auto with_gain =
        judge_level(run, FieldConversion{FieldUnit::Dbm, run.wavelength_m, kEta0, 5.0}, -67);
    ASSERT_TRUE(with_gain);
    EXPECT_EQ(with_gain->needed_threshold_db, 60);
    EXPECT_EQ(with_gain->level_text, "-67 dBm (-72.0 dBm at an isotropic antenna)");

    // No cutoff told (a run without a threshold, or a manifest of neither member): no check.
    run.cutoff_field_v_per_m = 0;
    EXPECT_FALSE(judge_level(run, FieldConversion{FieldUnit::Dbm, run.wavelength_m, kEta0}, -67));
}

// The lines of the warning drawn on a map, joined.
std::string drawn_warning(const fs::path& picture) {
    std::string joined;
    const XmlDocument doc = parsed(picture);
    for (const XmlElement* line : doc.root.find_all("text", "warning"))
        joined += (joined.empty() ? "" : " ") + line->text;
    return joined;
}

// The sample run at 2400 MHz, 100 mW, ETHRESHOLD 20 dB: a cutoff of -40.05 dBm.
void write_run_with_cutoff(const fs::path& dir) {
    write_sample_run_with_manifest(dir);
    write_file(
        dir / "wavix-run.json",
        manifest_text(
            {"PLAN.LAB", "AllWalls.dat", "RCVR.DAT", "EX.TBL", "EY.TBL", "EZ.TBL", "ET.TBL"},
            "normal end", "\"cutoff_field_v_per_m\": " + text("%.9g", cutoff_field(100, 20))));
}

TEST(LevelTrust, EveryMapJudgedByAnUntrustedLevelAndThePageTopCarryTheWarning) {
    ScratchDirectory dir;
    write_run_with_cutoff(dir.path());
    const double cutoff = closed_form_cutoff_dbm(2400, 100, 20);
    ASSERT_NEAR(cutoff, -40.05, 0.01);
    const std::string warning =
        "Coverage at -45 dBm is not trustworthy: the run left out paths weaker than -40.1 dBm "
        "(ETHRESHOLD 20 dB), and a level needs that cutoff 10 dB or more below it. Run with "
        "ETHRESHOLD " +
        std::to_string(static_cast<int>(std::ceil(20 + cutoff + 45 + 15))) + " or more.";
    const ToolRun run = plot(dir.path(), {"--level", "-45"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "wavix-plot: " + warning + "\n");  // once, though several maps carry it
    EXPECT_EQ(drawn_warning(dir / "et.svg"), warning);
    EXPECT_EQ(drawn_warning(dir / "et-mean.svg"), warning);
    EXPECT_EQ(drawn_warning(dir / "ex.svg"), "");  // a component is not judged by the level

    const XmlDocument page = parsed(dir / "index.html");
    const XmlElement& body = *page.root.find_all("body")[0];
    ASSERT_GE(body.children.size(), 2u);
    EXPECT_EQ(body.children[0].name, "h1");
    EXPECT_TRUE(body.children[1].has_class("warning"));
    EXPECT_EQ(body.children[1].text, warning);
    const std::string all = page.root.all_text();
    EXPECT_NE(all.find("(total field Et, ET.TBL); NOT TRUSTWORTHY at this threshold (see the top "
                       "of the page)."),
              std::string::npos)
        << all;
    for (const XmlElement* figure : page.root.find_all("figcaption")) {
        const bool judged = figure->text.rfind("Total field Et", 0) == 0 ||
                            figure->text.rfind("Local mean", 0) == 0;
        EXPECT_EQ(figure->text.find("NOT TRUSTWORTHY") != std::string::npos, judged)
            << figure->text;
    }

    // -30 dBm lies 10.05 dB above the cutoff: trusted, nothing said.
    const ToolRun trusted = plot(dir.path(), {"--level", "-30"});
    EXPECT_EQ(trusted.status, 0);
    EXPECT_EQ(trusted.err, "");
    EXPECT_EQ(drawn_warning(dir / "et.svg"), "");
    EXPECT_TRUE(parsed(dir / "index.html").root.find_all("p", "warning").empty());
}

TEST(LevelTrust, ALevelInDbmAboveZeroIsRefusedAsALostSign) {
    ScratchDirectory dir;
    write_sample_run_with_manifest(dir.path());
    const struct {
        std::vector<std::string> arguments;
        std::string error;  // empty: accepted
    } cases[] = {
        {{"--level", "67"},
         "wavix-plot: --level 67: a received power above 0 dBm; did you mean --level -67?\n"},
        {{"--level", "0.5", "--aps", "2"},
         "wavix-plot: --level 0.5: a received power above 0 dBm; did you mean --level -0.5?\n"},
        {{"--level", "67", "--unit", "dbuv"}, ""},  // a field of 67 dBuV/m
        {{"--level", "0"}, ""},
    };
    for (const auto& c : cases) {
        const ToolRun run = plot(dir.path(), c.arguments);
        if (c.error.empty()) {
            EXPECT_EQ(run.status, 0) << c.arguments[1] << run.err;
            continue;
        }
        EXPECT_EQ(run.status, kExitBadCommandLine) << c.arguments[1];
        EXPECT_EQ(run.err.substr(0, c.error.size()), c.error);
    }
}

}  // namespace
