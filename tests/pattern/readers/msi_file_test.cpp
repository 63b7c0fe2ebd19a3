/*
 * Feeds pattern files built as strings to read_msi and compares what comes back: the header values
 * and cuts of the pattern, the warnings it collects, or the text of the PatternFileError it
 * throws. The local read helpers wrap each string in a stream and pass the name a.msi, which is
 * why the expected messages start with that name and a line number. The interpolation test needs
 * no file and fills a Cut by hand. Expected line numbers depend on the exact number of lines in
 * the strings, so a line added to a shared header or block shifts them.
 */
#include "pattern/readers/msi_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

using namespace wavix_pattern;

namespace {

// A cut of n lines at 360/n degree steps whose attenuation is the angle over ten.
std::string block(const std::string& name, int n) {
    // The text is n + 1 lines long, the keyword line and n data lines. With n = 4 the data are 0
    // 0, 90 9, 180 18 and 270 27, so the angles increase and stay below 360, as the reader
    // demands.
    std::string text = name + " " + std::to_string(n) + "\n";
    for (int i = 0; i < n; ++i) {
        const double a = 360.0 * i / n;
        text += std::to_string(a) + " " + std::to_string(a / 10) + "\n";
    }
    return text;
}

const std::string GOOD_HEADER = "NAME test antenna\nMAKE nobody\nFREQUENCY 2400\nGAIN 7 dBi\n";
// Built from GOOD_HEADER, which must stay defined above it: globals of one file are initialised in
// the order they are written.
const std::string GOOD = GOOD_HEADER + block("HORIZONTAL", 360) + block("VERTICAL", 360);

// The warnings go to the caller's vector, so a test can count them. The default for a GAIN without
// a unit is dBd.
MsiPattern read(const std::string& text, std::vector<std::string>& warnings,
                UnitlessGain unitless = UnitlessGain::Dbd) {
    std::istringstream in(text);
    return read_msi(in, "a.msi", unitless, warnings);
}

// Drops the warnings, for tests that look only at the pattern or at the exception.
MsiPattern read(const std::string& text) {
    std::vector<std::string> warnings;
    return read(text, warnings);
}

}  // namespace

TEST(MsiFile, ReadsHeaderAndBothCuts) {
    std::vector<std::string> warnings;
    const MsiPattern p = read(GOOD, warnings);
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(p.name, "test antenna");
    EXPECT_EQ(p.make, "nobody");
    // Fatal on failure, since the next line dereferences the frequency.
    ASSERT_TRUE(p.frequency_mhz);
    EXPECT_EQ(*p.frequency_mhz, 2400);
    EXPECT_EQ(p.gain_dbi, 7);
    ASSERT_EQ(p.horizontal.angles.size(), 360u);
    ASSERT_EQ(p.vertical.angles.size(), 360u);
    // The block steps by 1 degree here, so index 90 is the line for 90 degrees, with attenuation
    // 90 / 10 = 9.
    EXPECT_DOUBLE_EQ(p.vertical.attenuations[90], 9.0);
}

// GAIN in dBi, in dBd (2.15 dB more in dBi), the unit against the number, and without a
// unit: read as dBd unless asked otherwise, with a warning that names the line.
TEST(MsiFile, GainUnits) {
    struct Case {
        std::string line;
        UnitlessGain unitless;
        double dbi;
        bool warns;
    };
    // A dBd value gains 2.15: 5 becomes 7.15 and -1.5 becomes 0.65. That -1.5 dbd row passes Dbi
    // as the unitless choice and still expects the conversion, so a written unit wins over the
    // option. The last two rows differ in the option alone.
    const std::vector<Case> cases = {
        {"GAIN 7 dBi", UnitlessGain::Dbd, 7.0, false},
        {"GAIN 7 DBI", UnitlessGain::Dbd, 7.0, false},
        {"GAIN 7dBi", UnitlessGain::Dbd, 7.0, false},
        {"GAIN 5 dBd", UnitlessGain::Dbd, 7.15, false},
        {"GAIN -1.5 dbd", UnitlessGain::Dbi, 0.65, false},
        {"GAIN 5", UnitlessGain::Dbd, 7.15, true},
        {"GAIN 5", UnitlessGain::Dbi, 5.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<std::string> warnings;
        const MsiPattern p =
            read("FREQUENCY 900\n" + c.line + "\n" + block("HORIZONTAL", 4) + block("VERTICAL", 4),
                 warnings, c.unitless);
        EXPECT_NEAR(p.gain_dbi, c.dbi, 1e-12);
        EXPECT_EQ(p.gain_had_unit, !c.warns);
        if (c.warns) {
            ASSERT_EQ(warnings.size(), 1u);
            // rfind from position 0 tests for a prefix, which leaves the rest of the warning's
            // wording free.
            EXPECT_EQ(warnings[0].rfind("a.msi:2: warning: GAIN has no unit", 0), 0u)
                << warnings[0];
        } else {
            EXPECT_TRUE(warnings.empty());
        }
    }
}

// Lower-case keys, CR-LF line ends, tabs, blank lines, a plus sign and vendors' own keys
// are all read.
TEST(MsiFile, ToleratesTheFormsVendorsWrite) {
    // A carriage return left on a line would show up in the name, which must be exactly "patch".
    // Blank lines stand in the header and between the blocks, so they must not count as data
    // lines.
    const std::string text =
        "name\tpatch\r\nfrequency 5500\r\n\r\nELECTRICAL_TILT 0\r\ngain 3 dBi\r\n"
        "horizontal 2\r\n0\t+1.5\r\n180 20\r\n\r\nvertical 2\r\n0 0\r\n180 20\r\n";
    const MsiPattern p = read(text);
    EXPECT_EQ(p.name, "patch");
    EXPECT_EQ(p.gain_dbi, 3);
    EXPECT_EQ(p.horizontal.angles, (std::vector<double>{0, 180}));
    EXPECT_EQ(p.horizontal.attenuations, (std::vector<double>{1.5, 20}));
}

// Linear in dB between tabulated angles, across 360 from the last to the first, for any
// angle given (negative, above 360).
TEST(MsiFile, CutInterpolationWrapsAround) {
    Cut cut;
    cut.angles = {0, 90, 180, 270};
    cut.attenuations = {0, 10, 20, 30};
    // Between 270 (30 dB) and 360, which is 0 again (0 dB), the cut falls by a third of a dB per
    // degree: 315 gives 15 and 359 gives 1/3. -45 is the same direction as 315, and 720 + 45 the
    // same as 45, halfway from 0 to 10 dB.
    const std::vector<std::pair<double, double>> cases = {
        {0, 0},    {45, 5},   {90, 10},       {269.5, 20 + 10 * 89.5 / 90},
        {315, 15}, {-45, 15}, {359, 1.0 / 3}, {720 + 45, 5}};
    for (const auto& [angle, expected] : cases) {
        SCOPED_TRACE(angle);
        EXPECT_NEAR(cut.attenuation_at(angle), expected, 1e-9);
    }
    EXPECT_EQ(cut.deepest(), 30);
}

// Every malformed file is refused with its line and what is wrong there.
TEST(MsiFile, MalformedFilesAreRefusedWithTheirLine) {
    const std::string h = block("HORIZONTAL", 4), v = block("VERTICAL", 4);
    // Header lines 1-2, HORIZONTAL on line 3 (data 4-7), VERTICAL on line 8 (data 9-12).
    const std::string head = "FREQUENCY 900\nGAIN 3 dBi\n";
    struct Case {
        std::string text, message;
    };
    const std::vector<Case> cases = {
        {head + h, "a.msi:7: error: no VERTICAL block"},
        {head + v, "a.msi:7: error: no HORIZONTAL block"},
        {"FREQUENCY 900\n" + h + v, "a.msi:11: error: no GAIN line"},
        {"", "a.msi:0: error: no GAIN line"},
        {head + "HORIZONTAL 4\n0 0\n90 1\n180 2\n" + v,
         "a.msi:7: error: expected 4 data lines in the HORIZONTAL block, found 3 before "
         "'VERTICAL'"},
        {head + "HORIZONTAL 4\n0 0\n90 1\n180 2\n270 3\n300 4\n" + v,
         "a.msi:8: error: more data lines than the HORIZONTAL block's count of 4"},
        {head + h + "VERTICAL 4\n0 0\n90 1\n",
         "a.msi:10: error: the file ends inside the "
         "VERTICAL block: 2 of 4 data lines"},
        {head + "HORIZONTAL\n" + v,
         "a.msi:3: error: HORIZONTAL needs the number of its data "
         "lines (a whole number from 1)"},
        {head + "HORIZONTAL 3.5\n",
         "a.msi:3: error: HORIZONTAL needs the number of its data "
         "lines (a whole number from 1)"},
        {head + "HORIZONTAL 4\n0 0\n90 x1\n",
         "a.msi:5: error: line 2 of the HORIZONTAL block: "
         "attenuation 'x1' is not a finite number"},
        {head + "HORIZONTAL 4\n0 0\n90 nan\n",
         "a.msi:5: error: line 2 of the HORIZONTAL block: "
         "attenuation 'nan' is not a finite number"},
        {head + "HORIZONTAL 4\n0 0\n90 inf\n",
         "a.msi:5: error: line 2 of the HORIZONTAL block: "
         "attenuation 'inf' is not a finite number"},
        {head + "HORIZONTAL 4\n0 0\n90 1e999\n",
         "a.msi:5: error: line 2 of the HORIZONTAL "
         "block: attenuation '1e999' is not a finite "
         "number"},
        {head + "HORIZONTAL 4\n0 0\n90 1 2\n",
         "a.msi:5: error: line 2 of the HORIZONTAL block: "
         "expected two numbers, an angle and an "
         "attenuation"},
        {head + "HORIZONTAL 4\n0 0\n90\n",
         "a.msi:5: error: line 2 of the HORIZONTAL block: "
         "expected two numbers, an angle and an attenuation"},
        {head + "HORIZONTAL 4\n0 0\n90 1\n90 2\n",
         "a.msi:6: error: line 3 of the HORIZONTAL "
         "block: angle 90 given twice (the angles "
         "increase)"},
        {head + "HORIZONTAL 4\n0 0\n90 1\n45 2\n",
         "a.msi:6: error: line 3 of the HORIZONTAL "
         "block: angle 45 is out of order (the "
         "angles increase)"},
        {head + "HORIZONTAL 4\n0 0\n90 1\n360 2\n",
         "a.msi:6: error: line 3 of the HORIZONTAL "
         "block: angle 360 is not in 0 to 359.99"},
        {head + "HORIZONTAL 4\n0 +-1\n",
         "a.msi:4: error: line 1 of the HORIZONTAL block: "
         "attenuation '+-1' is not a finite number"},
        {head + "HORIZONTAL 4\n-10 0\n",
         "a.msi:4: error: line 1 of the HORIZONTAL block: angle "
         "-10 is not in 0 to 359.99"},
        {head + h + h, "a.msi:8: error: HORIZONTAL given twice (first on line 3)"},
        {head + "GAIN 4 dBi\n", "a.msi:3: error: GAIN given twice (first on line 2)"},
        {"FREQUENCY 900\nGAIN seven dBi\n", "a.msi:2: error: GAIN value 'seven' is not a number"},
        {"FREQUENCY 900\nGAIN 7 dB\n", "a.msi:2: error: GAIN unit 'dB' is neither dBi nor dBd"},
        {"FREQUENCY 900\nGAIN\n", "a.msi:2: error: GAIN needs a value"},
        {"FREQUENCY 2.4GHz\n", "a.msi:1: error: FREQUENCY needs a frequency in MHz above 0"},
        {"FREQUENCY -900\n", "a.msi:1: error: FREQUENCY needs a frequency in MHz above 0"},
        {"NAME x\n0 0\n", "a.msi:2: error: a data line outside a HORIZONTAL or VERTICAL block"},
        {std::string("NAME x\nGAIN 3 dBi\0\n", 19),
         "a.msi:2: error: not text: the line holds a NUL byte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Reaching the line after read means the file was accepted, which is a failure. It is
        // recorded without leaving the loop, so the remaining cases still run.
        try {
            read(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const PatternFileError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}
