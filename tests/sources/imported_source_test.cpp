#include <filesystem>
#include <optional>

#include "solution_file.h"
#include "source_fixture.h"

using namespace source_test;

namespace {

constexpr double DEG = PI / 180;

class ImportedSource : public SourceTest {
  protected:
    void SetUp() override {
        SourceTest::SetUp();
        deck({"POINT TX 1 2 3", "SOURCE_LOCATION TX"});
    }

    static std::string import_line(const std::string& name) { return command("IMPORT", 17, name); }
    // Writes the file and reads it through the deck's IMPORT line.
    static void import(const std::string& text, const std::string& name = "pattern.sol") {
        write_file(name, text);
        deck({import_line(name)});
    }
    // The deck's power, and the source initialised as the run does it.
    static void power(const std::string& mw) {
        deck({"SOURCE_POWER " + mw});
        ALL_SOURCES_CLASS::INITIALIZE_SOURCE();
    }

    static CVec3 normed(D3 p, float& r) {
        CVec3 e;
        IMPORTED_SOURCE_CLASS::FIND_NORMED_IMPORTED_SOURCE_FIELD(to_vec3(p), e, r);
        return e;
    }
    static CVec3 field(D3 p) {
        CVec3 e;
        IMPORTED_SOURCE_CLASS::FIND_IMPORTED_SOURCE_FIELD(to_vec3(p), e);
        return e;
    }
    static std::array<CD, 2> lookup(double theta_deg, double phi_deg) {
        COMPLEX eth, eph;
        IMPORTED_SOURCE_CLASS::FIND_FIELD_COMPONENTS(float(theta_deg * DEG), float(phi_deg * DEG),
                                                     eth, eph);
        return {CD(eth), CD(eph)};
    }

    const D3 tx{1, 2, 3};
    const std::vector<std::string> varied = solution_lines(900, 1.0, varied_pattern);
};

// Direction of polar angle t and azimuth p (degrees) and its theta-hat and phi-hat.
struct Direction {
    D3 r, theta, phi;
};
Direction direction(double t, double p) {
    t *= DEG;
    p *= DEG;
    return {{std::sin(t) * std::cos(p), std::sin(t) * std::sin(p), std::cos(t)},
            {std::cos(t) * std::cos(p), std::cos(t) * std::sin(p), -std::sin(t)},
            {-std::sin(p), std::cos(p), 0}};
}

TEST_F(ImportedSource, ReadingReportsTheFileAndFillsTheWholeGrid) {
    import(join(varied));
    const std::vector<std::string> expected_console = {
        " Imported source, use \"solution file\":pattern.sol   ",
        " Imported source frequency:    900.0000    ",
        " Imported source radiated power:    1.000000    ",
    };
    EXPECT_EQ(console_lines(), expected_console);

    const auto& s = IMPORTED_SOURCE_CLASS::state();
    EXPECT_EQ(s.SOLUTION_FILE_NAME, Name14("pattern.sol"));
    EXPECT_EQ(s.UNSCALED_RADIATED_POWER, 1.0f);
    for (int k = 0; k < 21; ++k) {
        EXPECT_EQ(s.RP_EXPECTED[k], float(PATTERN_THETAS[k]));
        for (int n = 0; n < 73; ++n) {
            const auto v = record_value(varied[point_line(k, n) - 1]);
            EXPECT_LT(std::abs(CD(s.ETHETA_IN[k][n]) - v[0]), 1e-6 * std::abs(v[0])) << k << n;
            EXPECT_LT(std::abs(CD(s.EPHI_IN[k][n]) - v[1]), 1e-6 * std::abs(v[1])) << k << n;
        }
    }
}

// The converter's lines before FREQUENCY describe the antenna (the mounting line is
// longer than a record of 80 columns and is kept whole); the file reads as without them.
// Lines that only look like them, or a gain that is no number, say nothing.
TEST_F(ImportedSource, ConverterLinesBeforeTheFrequencyDescribeTheAntenna) {
    const std::string mounting =
        "ceiling, frame ceiling, azimuth 0.0 deg, downtilt 90.0 deg, and more words to pass "
        "column 80";
    struct Case {
        std::vector<std::string> header;
        std::string source, mounting;
        std::optional<double> gain;
    };
    const std::vector<Case> cases = {
        {{" wavix-pattern source: patch.msi   ", " wavix-pattern mounting: " + mounting,
          " wavix-pattern peak gain: 7.00 dBi"},
         "patch.msi",
         mounting,
         7.0},
        {{" wavix-pattern peak gain: -3.25 dBi\r"}, "", "", -3.25},
        {{}, "", "", std::nullopt},
        {{"wavix-pattern source: no leading blank", " wavix-pattern  source: two blanks",
          " wavix-pattern peak gain: high dBi", " wavix-pattern mounting:ceiling"},
         "",
         "",
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header.empty() ? "no header lines" : c.header[0]);
        std::vector<std::string> lines = varied;
        lines.insert(lines.begin() + 1, c.header.begin(), c.header.end());
        clear_console();
        import(join(lines));
        const auto& s = IMPORTED_SOURCE_CLASS::state();
        EXPECT_EQ(s.PATTERN_SOURCE, c.source);
        EXPECT_EQ(s.PATTERN_MOUNTING, c.mounting);
        EXPECT_EQ(s.PATTERN_PEAK_GAIN_DBI, c.gain);
        EXPECT_EQ(s.FILE_FREQUENCY, 900.0f);
        EXPECT_EQ(console_lines().size(), 3u) << console_text();
        const auto v = record_value(varied[point_line(4, 7) - 1]);
        EXPECT_LT(std::abs(CD(s.ETHETA_IN[4][7]) - v[0]), 1e-6 * std::abs(v[0]));
    }
    // A second IMPORT of a file without the lines forgets those of the first.
    std::vector<std::string> described = varied;
    described.insert(described.begin() + 1, " wavix-pattern source: patch.msi");
    import(join(described));
    import(join(varied));
    EXPECT_EQ(IMPORTED_SOURCE_CLASS::state().PATTERN_SOURCE, "");
}

// At every grid direction the lookup gives the file's own values (values of order 1, which
// the file holds to three digits; single-precision angles move a phase by up to 1e-4 rad
// where the stored phases wrap around); phi = 0 takes the first column and phi = 360 the
// last, even when a (hostile) file makes them differ.
TEST_F(ImportedSource, LookupReproducesTheFileAtEveryGridDirection) {
    std::vector<std::string> lines = solution_lines(900, 1.0, [](int k, int n) {
        PatternPoint p = varied_pattern(k, n);
        if (n == 72) p = {3.0, 120.0 - k, 0.05, -60.0};
        return p;
    });
    import(join(lines));
    for (int k = 0; k < 21; ++k) {
        for (int n = 0; n < 73; ++n) {
            const auto v = record_value(lines[point_line(k, n) - 1]);
            const auto got = lookup(PATTERN_THETAS[k], 5.0 * n);
            EXPECT_LT(std::abs(got[0] - v[0]), 3e-4)
                << "theta " << PATTERN_THETAS[k] << " phi " << 5 * n;
            EXPECT_LT(std::abs(got[1] - v[1]), 3e-4)
                << "theta " << PATTERN_THETAS[k] << " phi " << 5 * n;
        }
    }
}

// The normed field is the scaled pattern resolved on theta-hat and phi-hat, with no radial
// part; the full field adds e^{-j*beta0*R}/R.
TEST_F(ImportedSource, FieldIsThePatternOnThetaAndPhiUnitVectors) {
    // The file's fields radiate 0.25 W; the deck asks for 1 W: every field doubles.
    import(join(solution_lines(900, 0.25, varied_pattern)));
    power("1000");
    EXPECT_NEAR(IMPORTED_SOURCE_CLASS::state().FIELD_SCALE_FACTOR, 2.0, 1e-6);

    const double r = 7.5;
    for (int k = 1; k < 20; k += 3) {
        for (const int n : {0, 9, 18, 36, 40, 71}) {
            const double t = PATTERN_THETAS[k], p = 5.0 * n;
            const Direction d = direction(t, p);
            const auto v = record_value(varied[point_line(k, n) - 1]);
            float rr = 0;
            const C3 e = from(normed(tx + r * d.r, rr));
            EXPECT_NEAR(rr, r, 1e-6 * r);
            EXPECT_LT(std::abs(component(e, d.theta) - 2.0 * v[0]), 1e-4) << t << " " << p;
            EXPECT_LT(std::abs(component(e, d.phi) - 2.0 * v[1]), 1e-4) << t << " " << p;
            EXPECT_LT(std::abs(component(e, d.r)), 1e-4) << t << " " << p;

            const C3 full = from(field(tx + r * d.r));
            const C3 expected = (std::exp(CD(0, -beta0(MHZ) * r)) / r) * e;
            EXPECT_LT(distance(full, expected), 2e-5 * norm(e)) << t << " " << p;
        }
    }
}

// The bound of the normed field the pruning below the cutoff takes as the source's
// largest: no direction exceeds it, and some come close.
TEST_F(ImportedSource, PeakNormedFieldBoundsEveryDirection) {
    import(join(solution_lines(900, 0.25, varied_pattern)));
    power("1000");
    const double peak = ALL_SOURCES_CLASS::PEAK_NORMED_SOURCE_FIELD();
    double largest = 0;
    for (int t = 0; t <= 360; ++t) {
        for (int p = 0; p < 720; ++p) {
            const Direction d = direction(0.5 * t, 0.5 * p + 0.25);
            float rr = 0;
            largest = std::max(largest, norm(from(normed(tx + 3.0 * d.r, rr))));
        }
    }
    EXPECT_LE(largest, peak * (1 + 1e-6));
    EXPECT_GT(largest, 0.5 * peak);
}

// Straight up: the theta = 0 block at phi = 0, theta-hat = +x. Straight down: the
// theta = 180 block at phi = 0, theta-hat = -x. Neither is an error.
TEST_F(ImportedSource, StraightAboveAndBelowTakeThePoleBlocksAtPhiZero) {
    import(join(varied));
    power("1000");
    const auto above = record_value(varied[point_line(0, 0) - 1]);
    const auto below = record_value(varied[point_line(20, 0) - 1]);
    const C3 up = from(field(tx + D3{0, 0, 4}));
    const C3 down = from(field(tx + D3{0, 0, -4}));
    const CD phase = std::exp(CD(0, -beta0(MHZ) * 4)) / 4.0;
    EXPECT_LT(distance(up, C3{phase * above[0], phase * above[1], 0}), 1e-5);
    EXPECT_LT(distance(down, C3{-phase * below[0], phase * below[1], 0}), 1e-5);
}

// The dipole's own pattern, sampled into a file, gives back the dipole: at grid directions
// to the three digits of the file, in between within the interpolation's error; and the
// field scales with the square root of the deck's power.
TEST_F(ImportedSource, SampledDipolePatternReproducesTheDipole) {
    // Vertical dipole radiating 1 W: E*R = j*eta0*I/(2 pi) * cos((pi/2)cos t)/sin t along
    // theta-hat.
    const double amplitude = eta0() * dipole_current(1000) / (2 * PI);
    const auto dipole_pattern = [&](int k, int) {
        const double t = PATTERN_THETAS[std::size_t(k)] * DEG;
        const double a = std::sin(t) < 1e-9 ? 0 : std::cos(PI / 2 * std::cos(t)) / std::sin(t);
        return PatternPoint{amplitude * a, 90.0, 0.0, 0.0};
    };
    import(join(solution_lines(900, 1.0, dipole_pattern)));
    deck({"SOURCE_POWER 1000"});
    ALL_SOURCES_CLASS::INITIALIZE_SOURCE();

    const double r = 12;
    const auto check = [&](double t, double p, double tolerance) {
        const D3 point = tx + r * direction(t, p).r;
        CVec3 e;
        ALL_SOURCES_CLASS::FIND_SOURCE_FIELD(to_vec3(point), e);
        const C3 expected = dipole_field(tx, {0, 0, 1}, 1000, MHZ, point);
        EXPECT_LT(distance(from(e), expected), tolerance * amplitude / r) << t << " " << p;
    };
    // Grid directions: E9.3 keeps three digits.
    for (int k = 1; k < 20; ++k) {
        for (const double p : {0.0, 45.0, 130.0, 275.0}) check(PATTERN_THETAS[k], p, 5e-3);
    }
    // Between the grid angles, where the blocks are 6 degrees apart.
    for (const double t : {63.0, 81.5, 93.0, 99.0, 117.0}) check(t, 47.5, 1e-2);

    // Four times the power, twice the field.
    const D3 point = tx + r * direction(81.5, 47.5).r;
    CVec3 once, twice;
    ALL_SOURCES_CLASS::FIND_SOURCE_FIELD(to_vec3(point), once);
    deck({"SOURCE_POWER 4000"});
    ALL_SOURCES_CLASS::INITIALIZE_SOURCE();
    ALL_SOURCES_CLASS::FIND_SOURCE_FIELD(to_vec3(point), twice);
    EXPECT_LT(distance(from(twice), 2.0 * from(once)), 1e-6 * norm(from(once)));
    deck({"SOURCE_POWER 8000"});
    ALL_SOURCES_CLASS::INITIALIZE_SOURCE();
    CVec3 doubled;
    ALL_SOURCES_CLASS::FIND_SOURCE_FIELD(to_vec3(point), doubled);
    EXPECT_LT(distance(from(doubled), std::sqrt(2.0) * from(twice)), 1e-6 * norm(from(twice)));
}

TEST_F(ImportedSource, ZeroFieldAtTheSourcePoint) {
    import(join(varied));
    power("1000");
    float r = -1;
    EXPECT_EQ(normed(tx, r), CVec3{});
    EXPECT_EQ(r, 0.0f);
    EXPECT_EQ(field(tx), CVec3{});
}

TEST_F(ImportedSource, MagnitudeAndPhaseInterpolation) {
    struct Case {
        double x1;
        CD c1;
        double x2;
        CD c2;
        double x;
        CD expected;
    };
    const Case cases[] = {
        // Phases as MAGPH gives them, not unwrapped: 170 and -170 meet at 0, not 180.
        {0, std::polar(1.0, 170 * DEG), 1, std::polar(1.0, -170 * DEG), 0.5, 1.0},
        {0, std::polar(2.0, 10 * DEG), 10, std::polar(4.0, 30 * DEG), 2.5,
         std::polar(2.5, 15 * DEG)},
        {25, CD(0, 3), 37, CD(0, 3), 37, CD(0, 3)},
        {40, CD(-1, 0), 45, CD(0, -1), 42, std::polar(1.0, (180 - 0.4 * 270) * DEG)},
        {0, 0.0, 5, CD(2, 0), 5, CD(2, 0)},
    };
    for (const Case& c : cases) {
        COMPLEX got;
        IMPORTED_SOURCE_CLASS::RANGLE_INTERPOLATION(float(c.x1), COMPLEX(c.c1), float(c.x2),
                                                    COMPLEX(c.c2), float(c.x), got);
        EXPECT_LT(std::abs(CD(got) - c.expected), 1e-6) << c.x1 << " " << c.x2 << " " << c.x;
    }
    float y = 0;
    IMPORTED_SOURCE_CLASS::REAL_LINEAR(2, 10, 6, -10, 3, y);
    EXPECT_EQ(y, 5.0f);
}

TEST_F(ImportedSource, AngleOfAPoint) {
    struct Case {
        float x, y;
        double angle;
    };
    const Case cases[] = {
        {0, 0, 0},      {0, 2, PI / 2},        {0, -2, -PI / 2}, {3, 0, 0},          {-3, 0, PI},
        {1, 1, PI / 4}, {-1, -1, -3 * PI / 4}, {-1, 1e-30f, PI}, {1, -1e-3f, -1e-3},
    };
    for (const Case& c : cases) {
        float angle = 99;
        IMPORTED_SOURCE_CLASS::ARCTAN_RAD(c.x, c.y, angle);
        EXPECT_NEAR(angle, c.angle, 1e-6) << c.x << " " << c.y;
    }
}

TEST_F(ImportedSource, FileFrequencyMustBeWithinOnePercentOfTheDeck) {
    for (const double mhz : {904.5, 895.5, 900.0}) {
        import(join(solution_lines(mhz, 1.0, varied_pattern)));
    }
    for (const double mhz : {913.5, 886.5, 0.0}) {
        expect_fatal(
            [&] { import(join(solution_lines(mhz, 1.0, varied_pattern))); },
            {" Fatal error: the frequency in the solution file", "              is incorrect."});
    }
    // An IMPORT line above the deck's FREQUENCY line: no frequency yet.
    BASIC_PROBLEM_DATA::reset();
    write_file("pattern.sol", join(varied));
    expect_fatal(
        [] {
            deck({import_line("pattern.sol"), "FREQUENCY 900"});
        },
        {" Fatal error: the frequency in the solution file", "              is incorrect."});
}

TEST_F(ImportedSource, BlocksMustComeInOrderWithTheirAnglesAnd73Points) {
    // Without the 37 degree block.
    std::vector<std::string> lines = varied;
    lines.erase(lines.begin() + header_line(2) - 1, lines.begin() + header_line(3) - 1);
    expect_fatal([&] { import(join(lines)); }, {" Fatal error: missing radiation pattern!",
                                                " Expected RP for theta=   37.00000    ",
                                                " Found    RP for theta=   45.00000    "});

    // 60 and 66 swapped.
    lines = varied;
    std::rotate(lines.begin() + header_line(5) - 1, lines.begin() + header_line(6) - 1,
                lines.begin() + header_line(7) - 1);
    expect_fatal([&] { import(join(lines)); }, {" Fatal error: missing radiation pattern!",
                                                " Expected RP for theta=   60.00000    ",
                                                " Found    RP for theta=   66.00000    "});

    // Within 0.1 degree is the same angle.
    lines = varied;
    lines[header_line(2) - 1] = header_record(37.05, 73);
    import(join(lines));
    lines[header_line(2) - 1] = header_record(37.2, 73);
    expect_fatal([&] { import(join(lines)); }, {" Fatal error: missing radiation pattern!",
                                                " Expected RP for theta=   37.00000    ",
                                                " Found    RP for theta=   37.20000    "});

    for (const int points : {72, 74, 0}) {
        lines = varied;
        lines[header_line(9) - 1] = header_record(PATTERN_THETAS[9], points);
        expect_fatal(
            [&] { import(join(lines)); },
            {" Fatal error: all patterns in the \"solution\"", " file must have 73 points."});
    }
}

// Files that are not what they should be end the run with the file's name and what was
// expected where, never a crash or a read past the end.
TEST_F(ImportedSource, MalformedFilesStopWithTheLineWhereReadingFailed) {
    const std::string name_line = " Fatal error reading the solution file: pattern.sol   ";
    struct Case {
        std::string what;
        std::string text;
        std::string detail;
    };
    auto edited = [&](int line, const std::string& text) {
        std::vector<std::string> lines = varied;
        lines[std::size_t(line - 1)] = text;
        return join(lines);
    };
    auto first = [&](int count) {
        return join(std::vector<std::string>(varied.begin(), varied.begin() + count));
    };
    std::string binary, binary_without_nul;
    for (int i = 0; i < 4 * 256; ++i) binary.push_back(char(i % 256));
    for (int i = 0; i < 4 * 255; ++i) binary_without_nul.push_back(char(1 + i % 255));

    const Case cases[] = {
        {"empty", "", "Expected a line beginning with FREQUENCY; the file ends after line 0."},
        {"no frequency line", "frequency 900\nRP 0\n  FREQUENCY 900\n",
         "Expected a line beginning with FREQUENCY; the file ends after line 3."},
        {"frequency not a number", edited(3, "FREQUENCY  nine hundred"),
         "Expected the frequency in MHz in columns 11-23 of line 3."},
        {"frequency beyond column 23", edited(3, "FREQUENCY               900"),
         "Expected the frequency in MHz in columns 11-23 of line 3."},
        {"power not a number", edited(4, "            RADIATED POWER  one watt"),
         "Expected the radiated power in watts in columns 28-80 of line 4."},
        {"header unreadable", edited(header_line(2), "RP  thirty-seven"),
         "Expected theta in columns 3-14 and the number of points in columns 52-55 of line " +
             std::to_string(header_line(2)) + "."},
        {"point count missing", edited(header_line(4), "RP        45.0"),
         "Expected theta in columns 3-14 and the number of points in columns 52-55 of line " +
             std::to_string(header_line(4)) + "."},
        {"point not a number", edited(point_line(0, 2), "0.1x3E+01 0.100E+01  10.0  20.0"),
         "Expected |Etheta| (E9.3), |Ephi| (E10.3) and their phases (F6.1, F6.1) in columns "
         "1-31 of line 8."},
        {"phase not a number", edited(point_line(7, 40), "0.100E+01 0.100E+01  1O.0  20.0"),
         "Expected |Etheta| (E9.3), |Ephi| (E10.3) and their phases (F6.1, F6.1) in columns "
         "1-31 of line " +
             std::to_string(point_line(7, 40)) + "."},
        {"ends inside a block", first(point_line(4, 9)),
         "Expected 73 point lines after the RP header on line " + std::to_string(header_line(4)) +
             "; the file ends after line " + std::to_string(point_line(4, 9)) + "."},
        {"ends before the last block", first(header_line(20) - 1),
         "Expected the RP header of pattern 21 of 21; the file ends after line " +
             std::to_string(header_line(20) - 1) + "."},
        // The last line, without its end of line, still counts (and reads as 0.1, 0, 0, 0).
        {"ends without a newline", first(header_line(3)) + "0.1",
         "Expected 73 point lines after the RP header on line " + std::to_string(header_line(3)) +
             "; the file ends after line " + std::to_string(header_line(3) + 1) + "."},
        {"binary", binary, "Line 1 is not text: it holds a NUL byte."},
        {"binary without NUL", binary_without_nul,
         "Expected a line beginning with FREQUENCY; the file ends after line 5."},
        {"NUL late in a point line",
         edited(point_line(3, 3), "0.100E+01 0.100E+01  10.0  20.0" + std::string(200, ' ') + '\0'),
         "Line " + std::to_string(point_line(3, 3)) + " is not text: it holds a NUL byte."},
        {"one endless line", std::string(5 << 20, 'A'),
         "Expected a line beginning with FREQUENCY; the file ends after line 1."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_fatal([&] { import(c.text); }, {name_line, " " + c.detail});
    }
}

TEST_F(ImportedSource, FileNameAndOpeningErrors) {
    const std::string blank_name = " Imported source, use \"solution file\":              ";
    for (const std::string& line :
         std::vector<std::string>{"IMPORT", import_line("''"), "IMPORT    name"}) {
        expect_fatal([&] { deck({line}); },
                     {blank_name, " Fatal error: the solution file name is blank."});
    }
    expect_fatal([] { deck({import_line("absent.sol")}); },
                 {" Imported source, use \"solution file\":absent.sol    ",
                  " Fatal error: cannot open the solution file."});

    // A directory opens but cannot be read.
    std::filesystem::create_directory("patterns");
    expect_fatal([] { deck({import_line("patterns")}); },
                 {" Fatal error reading the solution file: patterns      ",
                  " Reading failed after line 0."});

    // No RADIATED POWER line after the FREQUENCY line.
    expect_fatal(
        [&] {
            import(join({varied[0], varied[2], varied[3].substr(0, 20)}));
        },
        {" Fatal error: radiated power not found in the ", "              solution file."});
}

// Layout freedoms of a real pattern program's output: CR-LF line ends, text beyond
// column 80, very long lines, text between blocks and after the last one.
TEST_F(ImportedSource, TextOutsideTheColumnsReadIsIgnored) {
    import(join(varied));
    const auto plain = IMPORTED_SOURCE_CLASS::state();

    std::vector<std::string> lines = {std::string(3 << 20, '*'), "RP IS NOT A HEADER HERE"};
    for (std::size_t i = 0; i < varied.size(); ++i) {
        std::string l = varied[i];
        l.resize(80, ' ');
        l += std::string(1000, i % 2 ? '#' : '9');
        if (l.compare(0, 2, "RP") == 0) lines.push_back(" comment line before a block");
        lines.push_back(l);
    }
    lines.push_back("RP  999.0 trailing text is never read");
    lines.push_back("garbage garbage");
    for (const char* eol : {"\r\n", "\n"}) {
        IMPORTED_SOURCE_CLASS::reset();
        import(join(lines, eol), "pattern2.sol");
        const auto& s = IMPORTED_SOURCE_CLASS::state();
        EXPECT_EQ(s.ETHETA_IN, plain.ETHETA_IN);
        EXPECT_EQ(s.EPHI_IN, plain.EPHI_IN);
        EXPECT_EQ(s.UNSCALED_RADIATED_POWER, plain.UNSCALED_RADIATED_POWER);
    }
    // A CR-LF file as it comes.
    IMPORTED_SOURCE_CLASS::reset();
    import(join(varied, "\r\n"), "pattern3.sol");
    EXPECT_EQ(IMPORTED_SOURCE_CLASS::state().ETHETA_IN, plain.ETHETA_IN);
}

TEST_F(ImportedSource, ScalingNeedsPowerInTheFileAndInTheDeck) {
    std::vector<std::string> lines = varied;
    lines[3] = "            RADIATED POWER 0.0";
    import(join(lines));
    expect_fatal([] { power("1000"); },
                 {" Fatal error: zero radiated power in the ", " \"solution\" file?"});

    import(join(varied));
    deck({"SOURCE_POWER 0"});
    expect_fatal([] { ALL_SOURCES_CLASS::INITIALIZE_SOURCE(); },
                 {" Fatal error: zero field scale factor?"});
    expect_fatal([] { power("-5"); }, {" Fatal error: zero field scale factor?"});
}

TEST_F(ImportedSource, PolarAngleOutsideZeroTo180IsFatal) {
    import(join(varied));
    COMPLEX eth, eph;
    expect_fatal(
        [&] { IMPORTED_SOURCE_CLASS::FIND_FIELD_COMPONENTS(-0.01f, 0, eth, eph); },
        {" Fatal error: spherical angle THETA cannot be ", "              less than zero."});
    expect_fatal([&] { IMPORTED_SOURCE_CLASS::FIND_FIELD_COMPONENTS(3.15f, 0, eth, eph); },
                 {" Fatal error: spherical angle THETA cannot be ",
                  "              greater than 180 degrees."});
    expect_fatal([&] { IMPORTED_SOURCE_CLASS::FIND_FIELD_COMPONENTS(std::nanf(""), 0, eth, eph); },
                 {" Fatal error in the imported source interpolation."});
}

}  // namespace
