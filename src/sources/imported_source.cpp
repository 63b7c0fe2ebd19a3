#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <unistd.h>

#include "core/basic_problem_data.h"
#include "io/console.h"
#include "io/interrupts.h"
#include "io/records.h"
#include "sources/sources.h"

namespace IMPORTED_SOURCE_CLASS {

using VECTOR_OPERATIONS::MAG;
using VECTOR_OPERATIONS::MAGPH;

namespace {

// Polar angles (degrees) of the 21 pattern blocks of a solution file, in file order.
constexpr std::array<REAL, NUM_THETA> PATTERN_THETAS = {
    0, 25, 37, 45, 53, 60, 66, 72, 78, 84, 90, 96, 102, 108, 114, 120, 127, 135, 143, 155, 180};

constexpr REAL DEGREE = 0.01745329f;  // radians per degree
constexpr REAL PI = 3.1415927f;

// Radians to degrees with the exact factor, in double, rounded once. The direction
// straight down, pi in single precision, then gives exactly 180 and 2 pi gives 360;
// dividing by 0.01745329 (1.4e-7 below pi/180) would give 180.00003 and put the
// direction straight down outside the pattern.
REAL to_degrees(REAL radians) {
    return REAL(double(radians) * (180.0 / 3.14159265358979323846));
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The solution file as a sequence of 80-character records: a longer line is cut, a
// shorter one padded with blanks, a carriage return before the end of line dropped.
// Every way the file can fail to be the expected text ends the run with the file's name
// and the line where reading stopped.
class SolutionFile {
  public:
    SolutionFile(std::FILE* file, const Name14& name) : file_(file), name_(name) {}

    // Reads the next record; false at the end of the file.
    bool next_line() {
        int c = std::getc(file_.get());
        if (c == EOF) {
            check_read_error();
            return false;
        }
        ++number_;
        std::string text, whole;
        std::size_t length = 0;
        int last = 0;
        for (; c != EOF && c != '\n'; c = std::getc(file_.get())) {
            // A text file holds no NUL; this also ends an endless stream of zeros.
            if (c == '\0')
                fail("Line " + std::to_string(number_) + " is not text: it holds a NUL byte.");
            if (length < Text80::size()) text.push_back(char(c));
            if (length < MAX_WHOLE_LINE) whole.push_back(char(c));
            ++length;
            last = c;
        }
        if (c == EOF) check_read_error();
        if (last == '\r' && length <= Text80::size()) text.pop_back();
        if (last == '\r' && length <= MAX_WHOLE_LINE) whole.pop_back();
        line_.assign(text);
        whole_ = std::move(whole);
        return true;
    }

    const Text80& line() const { return line_; }
    // The line beyond its 80 columns too (up to MAX_WHOLE_LINE characters): a comment
    // line before FREQUENCY may be longer than a record.
    const std::string& whole_line() const { return whole_; }
    long long number() const { return number_; }
    std::string at_this_line() const { return "line " + std::to_string(number_); }
    std::string at_the_end() const { return "the file ends after line " + std::to_string(number_); }

    [[noreturn]] void fail(const std::string& detail) const {
        CONSOLE::FATAL({RECORDS::FREE("Fatal error reading the solution file: ", name_),
                        RECORDS::FREE(detail)});
    }

  private:
    void check_read_error() const {
        if (std::ferror(file_.get())) {
            fail("Reading failed after line " + std::to_string(number_) + ".");
        }
    }

    std::unique_ptr<std::FILE, FileCloser> file_;
    Name14 name_;
    static constexpr std::size_t MAX_WHOLE_LINE = 400;
    Text80 line_;
    std::string whole_;
    long long number_ = 0;
};

// A line the converter writes before FREQUENCY: " wavix-pattern KEY: value". The value with
// its trailing blanks cut, when the line is one of these.
std::optional<std::string> header_value(const std::string& line, std::string_view key) {
    const std::string prefix = " wavix-pattern " + std::string(key) + ": ";
    if (line.rfind(prefix, 0) != 0) return std::nullopt;
    std::string value = line.substr(prefix.size());
    value.erase(value.find_last_not_of(" \t") + 1);
    return value;
}

// Remembers what a line before FREQUENCY says about the antenna.
void remember_header(const std::string& line, State& s) {
    if (const auto value = header_value(line, "source")) s.PATTERN_SOURCE = *value;
    if (const auto value = header_value(line, "mounting")) s.PATTERN_MOUNTING = *value;
    if (const auto value = header_value(line, "peak gain")) {
        // "7.00 dBi": the number before the unit.
        char* end = nullptr;
        const double gain = std::strtod(value->c_str(), &end);
        if (end != value->c_str() && std::isfinite(gain)) s.PATTERN_PEAK_GAIN_DBI = gain;
    }
}

// The pattern read from one file, kept apart until the whole file has been read.
struct Pattern {
    std::array<std::array<COMPLEX, NUM_PHI>, NUM_THETA> etheta{};
    std::array<std::array<COMPLEX, NUM_PHI>, NUM_THETA> ephi{};
};

// |E| at phase p degrees.
COMPLEX from_magnitude_and_phase(REAL magnitude, REAL phase_degrees) {
    const REAL p = phase_degrees * DEGREE;
    return COMPLEX(magnitude * std::cos(p), magnitude * std::sin(p));
}

// One pattern block: its header (searched from the line last read) and its 73 points.
void read_pattern_block(SolutionFile& file, int k, REAL expected_theta, Pattern& pattern) {
    while (file.line().columns(1, 2) != "RP") {
        if (!file.next_line()) {
            file.fail("Expected the RP header of pattern " + std::to_string(k + 1) + " of 21; " +
                      file.at_the_end() + ".");
        }
    }
    const std::string_view header = file.line().view();
    REAL theta = 0, points = 0;
    if (!RECORDS::READ_LIST(header, 3, 14, theta) || !RECORDS::READ_LIST(header, 52, 55, points)) {
        file.fail("Expected theta in columns 3-14 and the number of points in columns 52-55 of " +
                  file.at_this_line() + ".");
    }
    if (points != 73.0f) {
        CONSOLE::FATAL({RECORDS::FREE("Fatal error: all patterns in the \"solution\""),
                        RECORDS::FREE("file must have 73 points.")});
    }
    if (!(std::fabs(theta - expected_theta) <= 0.1f)) {
        CONSOLE::FATAL({RECORDS::FREE("Fatal error: missing radiation pattern!"),
                        RECORDS::FREE("Expected RP for theta=", expected_theta),
                        RECORDS::FREE("Found    RP for theta=", theta)});
    }
    const long long header_line = file.number();
    for (int n = 0; n < NUM_PHI; ++n) {
        if (!file.next_line()) {
            file.fail("Expected 73 point lines after the RP header on line " +
                      std::to_string(header_line) + "; " + file.at_the_end() + ".");
        }
        // |Etheta| E9.3, |Ephi| E10.3, phase of Etheta F6.1, phase of Ephi F6.1.
        const Text80& l = file.line();
        REAL etheta = 0, ephi = 0, etheta_phase = 0, ephi_phase = 0;
        if (!RECORDS::READ_REAL_FIELD(l.columns(1, 9), 3, etheta) ||
            !RECORDS::READ_REAL_FIELD(l.columns(10, 19), 3, ephi) ||
            !RECORDS::READ_REAL_FIELD(l.columns(20, 25), 1, etheta_phase) ||
            !RECORDS::READ_REAL_FIELD(l.columns(26, 31), 1, ephi_phase)) {
            file.fail(
                "Expected |Etheta| (E9.3), |Ephi| (E10.3) and their phases (F6.1, F6.1)"
                " in columns 1-31 of " +
                file.at_this_line() + ".");
        }
        pattern.etheta[k][n] = from_magnitude_and_phase(etheta, etheta_phase);
        pattern.ephi[k][n] = from_magnitude_and_phase(ephi, ephi_phase);
    }
}

}  // namespace

State& state() {
    static State s;
    return s;
}

void reset() {
    state() = State{};
}

void READ_IMPORTED_SOURCE(const DeckLine& line) {
    State& s = state();
    CONSOLE::Console& console = CONSOLE::console();

    // Nothing readable in the columns leaves the name blank.
    Name14 name;
    if (!RECORDS::READ_LIST(line.view(), 17, 120, name)) name = Name14{};
    s.SOLUTION_FILE_NAME = name;
    console.line(RECORDS::FREE("Imported source, use \"solution file\":", name));
    if (name.is_blank()) {
        CONSOLE::FATAL({RECORDS::FREE("Fatal error: the solution file name is blank.")});
    }
    // Not a FIFO or a device, which could keep the run waiting for a writer; a directory
    // opens and then fails at its first read, as any file that cannot be read.
    const std::string path(name.trimmed());
    std::string other;
    const int fd = INTERRUPTS::OPEN_REGULAR_FILE(path, other);
    std::FILE* opened = fd >= 0                  ? ::fdopen(fd, "r")
                        : other == "a directory" ? std::fopen(path.c_str(), "r")
                                                 : nullptr;
    if (opened == nullptr) {
        if (fd >= 0) ::close(fd);
        CONSOLE::FATAL({RECORDS::FREE("Fatal error: cannot open the solution file.")});
    }
    SolutionFile file(opened, name);

    // The frequency the pattern was computed at must be the deck's, within 1 %. The lines
    // before it are free text; those of the converter describe the antenna.
    s.PATTERN_SOURCE.clear();
    s.PATTERN_MOUNTING.clear();
    s.PATTERN_PEAK_GAIN_DBI.reset();
    s.FILE_FREQUENCY = 0;
    while (true) {
        if (!file.next_line()) {
            file.fail("Expected a line beginning with FREQUENCY; " + file.at_the_end() + ".");
        }
        if (file.line().columns(1, 9) == "FREQUENCY") break;
        remember_header(file.whole_line(), s);
    }
    REAL frequency = 0;
    if (!RECORDS::READ_LIST(file.line().view(), 11, 23, frequency)) {
        file.fail("Expected the frequency in MHz in columns 11-23 of " + file.at_this_line() + ".");
    }
    console.line(RECORDS::FREE("Imported source frequency: ", frequency));
    s.FILE_FREQUENCY = frequency;
    const REAL deck_frequency = BASIC_PROBLEM_DATA::state().FREQ_MHZ;
    // Written so that no frequency at all (0/0) fails too.
    if (!(std::fabs(deck_frequency - frequency) / deck_frequency <= 0.01f)) {
        CONSOLE::FATAL({RECORDS::FREE("Fatal error: the frequency in the solution file"),
                        RECORDS::FREE("             is incorrect.")});
    }

    // The power, in watts, that the file's field values radiate.
    do {
        if (!file.next_line()) {
            CONSOLE::FATAL({RECORDS::FREE("Fatal error: radiated power not found in the "),
                            RECORDS::FREE("             solution file.")});
        }
    } while (file.line().columns(13, 26) != "RADIATED POWER");
    REAL unscaled_power = 0;
    if (!RECORDS::READ_LIST(file.line().view(), 28, 80, unscaled_power)) {
        file.fail("Expected the radiated power in watts in columns 28-80 of " +
                  file.at_this_line() + ".");
    }
    console.line(RECORDS::FREE("Imported source radiated power: ", unscaled_power));

    s.RP_EXPECTED = PATTERN_THETAS;
    auto pattern = std::make_unique<Pattern>();
    for (int k = 0; k < NUM_THETA; ++k) read_pattern_block(file, k, s.RP_EXPECTED[k], *pattern);

    s.ETHETA_IN = pattern->etheta;
    s.EPHI_IN = pattern->ephi;
    s.UNSCALED_RADIATED_POWER = unscaled_power;
}

void INITIALIZE_IMPORTED_SOURCE() {
    State& s = state();
    if (!(s.UNSCALED_RADIATED_POWER > 0.0f)) {
        CONSOLE::FATAL({RECORDS::FREE("Fatal error: zero radiated power in the "),
                        RECORDS::FREE("\"solution\" file?")});
    }
    // Fields scale with the square root of the power; the deck gives mW, the file W.
    s.FIELD_SCALE_FACTOR =
        std::sqrt(SOURCE_BASE_CLASS::state().SOURCE_POWER * 0.001f / s.UNSCALED_RADIATED_POWER);
    if (!(s.FIELD_SCALE_FACTOR > 0.0f)) {
        CONSOLE::FATAL({RECORDS::FREE("Fatal error: zero field scale factor?")});
    }
}

// Normed field towards point: the interpolated pattern, scaled to the deck's power,
// resolved on theta-hat and phi-hat of the building's axes (theta from +z, phi from +x
// towards +y). Zero at the source point.
void FIND_NORMED_IMPORTED_SOURCE_FIELD(const Vec3& point, CVec3& efield, REAL& r) {
    const State& s = state();
    const Vec3 d = point - SOURCE_BASE_CLASS::state().SOURCE_LOCATION;
    r = MAG(d);
    efield = CVec3{};
    if (r == 0.0f) return;

    const Vec3 rhat{d.x / r, d.y / r, d.z / r};
    const REAL cos_theta = rhat.z;
    const REAL sin_theta = std::sqrt(std::max(0.0f, 1.0f - cos_theta * cos_theta));
    REAL theta = 0, phi = 0;
    ARCTAN_RAD(cos_theta, sin_theta, theta);
    ARCTAN_RAD(rhat.x, rhat.y, phi);
    if (phi < 0.0f) phi += BASIC_PROBLEM_DATA::state().TPI;

    COMPLEX eth, eph;
    FIND_FIELD_COMPONENTS(theta, phi, eth, eph);
    eth *= s.FIELD_SCALE_FACTOR;
    eph *= s.FIELD_SCALE_FACTOR;

    const REAL cos_phi = std::cos(phi), sin_phi = std::sin(phi);
    const Vec3 theta_hat{cos_phi * cos_theta, sin_phi * cos_theta, -sin_theta};
    const Vec3 phi_hat{-sin_phi, cos_phi, 0.0f};
    efield = {eth * theta_hat.x + eph * phi_hat.x, eth * theta_hat.y + eph * phi_hat.y,
              eth * theta_hat.z + eph * phi_hat.z};
}

// E = F(rhat)*e^{-j*beta0*R}/R; zero at the source point itself.
void FIND_IMPORTED_SOURCE_FIELD(const Vec3& point, CVec3& efield) {
    REAL r = 0;
    FIND_NORMED_IMPORTED_SOURCE_FIELD(point, efield, r);
    if (r == 0.0f) return;
    const COMPLEX phase = std::exp(COMPLEX(0.0f, -BASIC_PROBLEM_DATA::state().BETA0 * r));
    efield = {efield.x * phase / r, efield.y * phase / r, efield.z * phase / r};
}

// Pattern components at (theta, phi) in radians, unscaled: magnitude and phase
// interpolated first across theta (between the two bracketing blocks), then across phi.
void FIND_FIELD_COMPONENTS(REAL theta, REAL phi, COMPLEX& eth, COMPLEX& eph) {
    const State& s = state();
    const REAL theta_deg = to_degrees(theta);
    REAL phi_deg = to_degrees(phi);
    if (theta_deg < 0.0f) {
        CONSOLE::FATAL({RECORDS::FREE("Fatal error: spherical angle THETA cannot be "),
                        RECORDS::FREE("             less than zero.")});
    }
    if (theta_deg > 180.0f) {
        CONSOLE::FATAL({RECORDS::FREE("Fatal error: spherical angle THETA cannot be "),
                        RECORDS::FREE("             greater than 180 degrees.")});
    }
    if (phi_deg < 0.0f) phi_deg += 360.0f;

    // theta in (RP_EXPECTED[k-1], RP_EXPECTED[k]]; theta = 0 takes the first interval.
    int k = 1;
    while (k < NUM_THETA && !(theta_deg <= s.RP_EXPECTED[k])) ++k;
    if (k == NUM_THETA) {
        CONSOLE::FATAL({RECORDS::FREE("Fatal error in the imported source interpolation.")});
    }
    // phi in (5(n-1), 5n] degrees, n = 1..72 (columns n-1 and n here); phi = 0 takes the
    // first column, never the last. Anything beyond 355 stays in the last interval.
    int n = 1;
    while (n < NUM_PHI - 1 && !(REAL(5 * n) >= phi_deg)) ++n;
    const REAL phi1 = REAL(5 * (n - 1)), phi2 = REAL(5 * n);
    const REAL theta1 = s.RP_EXPECTED[k - 1], theta2 = s.RP_EXPECTED[k];

    COMPLEX a, b;
    RANGLE_INTERPOLATION(theta1, s.ETHETA_IN[k - 1][n - 1], theta2, s.ETHETA_IN[k][n - 1],
                         theta_deg, a);
    RANGLE_INTERPOLATION(theta1, s.ETHETA_IN[k - 1][n], theta2, s.ETHETA_IN[k][n], theta_deg, b);
    RANGLE_INTERPOLATION(phi1, a, phi2, b, phi_deg, eth);

    RANGLE_INTERPOLATION(theta1, s.EPHI_IN[k - 1][n - 1], theta2, s.EPHI_IN[k][n - 1], theta_deg,
                         a);
    RANGLE_INTERPOLATION(theta1, s.EPHI_IN[k - 1][n], theta2, s.EPHI_IN[k][n], theta_deg, b);
    RANGLE_INTERPOLATION(phi1, a, phi2, b, phi_deg, eph);
}

// Magnitude and phase (degrees, as MAGPH gives them, not unwrapped) each interpolated
// on a straight line: between 170 and -170 degrees the phase passes through 0.
void RANGLE_INTERPOLATION(REAL x1, COMPLEX c1, REAL x2, COMPLEX c2, REAL x, COMPLEX& c) {
    REAL m1 = 0, p1 = 0, m2 = 0, p2 = 0;
    MAGPH(c1, m1, p1);
    MAGPH(c2, m2, p2);
    REAL m = 0, p = 0;
    REAL_LINEAR(x1, m1, x2, m2, x, m);
    REAL_LINEAR(x1, p1, x2, p2, x, p);
    c = from_magnitude_and_phase(m, p);
}

// y = y1 + (x - x1)/(x2 - x1)*(y2 - y1)
void REAL_LINEAR(REAL x1, REAL y1, REAL x2, REAL y2, REAL x, REAL& y) {
    y = y1 + (x - x1) / (x2 - x1) * (y2 - y1);
}

// Angle of (x, y) in radians, in (-pi, pi]; the origin gives 0.
void ARCTAN_RAD(REAL x, REAL y, REAL& angle) {
    const REAL pi2 = BASIC_PROBLEM_DATA::state().PI2;
    if (x == 0.0f && y == 0.0f) {
        angle = 0.0f;
    } else if (x == 0.0f) {
        angle = y > 0.0f ? pi2 : -pi2;
    } else if (y == 0.0f) {
        angle = x > 0.0f ? 0.0f : PI;
    } else {
        angle = std::atan2(y, x);
    }
}

double PEAK_NORMED_IMPORTED_FIELD() {
    const State& s = state();
    double theta = 0, phi = 0;
    for (int k = 0; k < NUM_THETA; ++k) {
        for (int n = 0; n < NUM_PHI; ++n) {
            theta = std::max(theta, std::abs(std::complex<double>(s.ETHETA_IN[k][n])));
            phi = std::max(phi, std::abs(std::complex<double>(s.EPHI_IN[k][n])));
        }
    }
    return double(s.FIELD_SCALE_FACTOR) * std::sqrt(theta * theta + phi * phi);
}

}  // namespace IMPORTED_SOURCE_CLASS
