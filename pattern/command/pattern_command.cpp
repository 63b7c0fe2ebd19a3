/*
 * Turns an antenna pattern file into the text of a solution file and puts that file in place under
 * the name given with -o. The command line becomes a set of options whose defaults depend on one
 * another, the pattern is read from a regular file, and the conversion itself works on values in
 * memory, handing back text, warnings or an error. The caller alone prints these and picks the
 * exit status. The order at the end matters: the solution is written under a temporary name, the
 * reports are flushed, and then the file takes its own name. Messages about failed streams rest on
 * errno, which has to be cleared before the writing starts.
 */
#include "pattern/command/pattern_command.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <ios>
#include <limits>
#include <sstream>

#include "io/interrupts.h"
#include "pattern/writers/pending_file.h"

namespace wavix_pattern {

namespace {

constexpr const char* kTool = "wavix-pattern: ";
// Shown by --version and also written into the first comment line of every solution file.
constexpr const char* kVersion = "1.0";
// The deck's IMPORT line reads a name of at most 14 characters.
constexpr std::size_t kImportNameLength = 14;

// Accepts a word only when all of it is one finite number. After the number, reading one more
// character must fail, so "90deg" and "5,5" are refused; "1e999" is refused too, since it does not
// fit a double.
std::optional<double> parse_real(const std::string& text) {
    std::istringstream in(text);
    double value = 0;
    char extra = 0;
    if (!(in >> value) || in >> extra || !std::isfinite(value)) return std::nullopt;
    return value;
}

// The word after an option; an error naming the option when there is none.
std::optional<std::string> word_after(const std::vector<std::string>& arguments, std::size_t& k,
                                      CommandLine& command) {
    // Moves the caller's index onto the value, so that the loop's own step then passes it. The
    // word is taken whatever it looks like: "--downtilt -5" gives the value -5, and "-o --help"
    // gives an output named "--help".
    if (k + 1 < arguments.size()) return arguments[++k];
    command.error = arguments[k] + " needs a value";
    return std::nullopt;
}

// An empty result, for a missing word as for a bad number, comes with command.error set, so
// callers need not report anything themselves.
std::optional<double> number_after(const std::vector<std::string>& arguments, std::size_t& k,
                                   CommandLine& command) {
    // Copied before the index moves: after word_after, arguments[k] is the value, and the message
    // has to name the option.
    const std::string option = arguments[k];
    const auto word = word_after(arguments, k, command);
    if (!word) return std::nullopt;
    const auto value = parse_real(*word);
    if (!value) command.error = option + " needs a number, not '" + *word + "'";
    return value;
}

// Prints with a set number of decimals. A value that would round to zero is made a plain 0 first:
// with two decimals the limit is 0.005, so -0.004 gives "0.00". An infinite value passes through
// and prints as "-inf" or "inf".
std::string fixed(double value, int decimals) {
    if (std::fabs(value) < 0.5 * std::pow(10.0, -decimals)) value = 0;  // no "-0.00"
    std::ostringstream s;
    s.setf(std::ios::fixed);
    s.precision(decimals);
    s << value;
    return s.str();
}

}  // namespace

// Reads the words in order and stops at the first error. The range of a single value is checked as
// it is read; rules between options wait until after the loop, because options may come in any
// order. An option given twice keeps its last value, while a second pattern file is an error.
CommandLine parse_command_line(const std::vector<std::string>& arguments) {
    CommandLine command;
    PatternOptions& o = command.options;
    std::optional<std::string> mount, frame;
    for (std::size_t k = 0; k < arguments.size() && command.error.empty(); ++k) {
        const std::string& a = arguments[k];
        if (a == "--help" || a == "-h") {
            command.help = true;
        } else if (a == "--version") {
            command.version = true;
        } else if (a == "-o" || a == "--output") {
            if (const auto w = word_after(arguments, k, command)) o.output = *w;
        } else if (a == "--frequency") {
            // Looked up before number_after moves k, for use in the range message below. When no
            // word follows, the option itself stands in, but then there is no number and the range
            // message is not reached.
            const std::string& word = k + 1 < arguments.size() ? arguments[k + 1] : a;
            o.frequency_mhz = number_after(arguments, k, command);
            if (o.frequency_mhz && !(*o.frequency_mhz > 0)) {
                command.error = "--frequency needs a frequency in MHz above 0";
            } else if (o.frequency_mhz && (*o.frequency_mhz < LOWEST_FREQUENCY_MHZ ||
                                           *o.frequency_mhz > HIGHEST_FREQUENCY_MHZ)) {
                command.error =
                    "--frequency needs 0.1 to 999999999 MHz (the solution file's "
                    "range), not '" +
                    word + "'";
            }
        } else if (a == "--mount") {
            mount = word_after(arguments, k, command);
            if (mount && *mount != "ceiling" && *mount != "wall")
                command.error = "--mount needs ceiling or wall, not '" + *mount + "'";
        } else if (a == "--frame") {
            frame = word_after(arguments, k, command);
            if (frame && *frame != "ceiling" && *frame != "boresight")
                command.error = "--frame needs ceiling or boresight, not '" + *frame + "'";
        } else if (a == "--azimuth") {
            if (const auto v = number_after(arguments, k, command)) {
                o.mounting.azimuth_deg = *v;
                if (!(*v >= -360 && *v <= 360))
                    command.error = "--azimuth needs -360 to 360 degrees";
            }
        } else if (a == "--downtilt") {
            if (const auto v = number_after(arguments, k, command)) {
                o.mounting.downtilt_deg = *v;
                // Remembered apart from the value, because 0 is a valid downtilt and could not be
                // told from an option left out. The checks after the loop need the difference.
                o.downtilt_given = true;
                if (!(*v >= -90 && *v <= 90)) command.error = "--downtilt needs -90 to 90 degrees";
            }
        } else if (a == "--polarisation" || a == "--polarization") {
            const auto w = word_after(arguments, k, command);
            // Giving the option at all, even as vertical, silences the warning in convert_pattern
            // about the file's own POLARIZATION.
            o.polarisation_given = true;
            if (w && *w == "vertical")
                o.polarisation = Polarisation::Vertical;
            else if (w && *w == "horizontal")
                o.polarisation = Polarisation::Horizontal;
            else if (w)
                command.error = a + " needs vertical or horizontal, not '" + *w + "'";
        } else if (a == "--unitless-gain") {
            const auto w = word_after(arguments, k, command);
            if (w && (*w == "dbd" || *w == "dBd"))
                o.unitless = UnitlessGain::Dbd;
            else if (w && (*w == "dbi" || *w == "dBi"))
                o.unitless = UnitlessGain::Dbi;
            else if (w)
                command.error = "--unitless-gain needs dBd or dBi, not '" + *w + "'";
        } else if (a == "--normalise" || a == "--normalize") {
            const auto w = word_after(arguments, k, command);
            if (w && *w == "gain")
                o.normalise = Normalise::Gain;
            else if (w && *w == "power")
                o.normalise = Normalise::Power;
            else if (w)
                command.error = a + " needs gain or power, not '" + *w + "'";
        } else if (a.size() > 1 && a[0] == '-') {
            // A lone "-" has size 1 and does not come here: it is taken as the name of the pattern
            // file.
            command.error = "unknown option " + a;
        } else if (!o.input.empty()) {
            command.error = "more than one pattern file given";
        } else {
            o.input = a;
        }
    }
    // Help and version skip the checks below, so "--help" alone does not complain of a missing
    // file. The order of words counts: "--help --bogus" still prints the help, since the caller
    // looks at help before the error, while "--bogus --help" stops at the first word and is an
    // error.
    if (!command.error.empty() || command.help || command.version) return command;
    // Without --mount the optional is empty and compares unequal to "wall", which makes the
    // ceiling the default.
    o.wall = mount == "wall";
    // On the ceiling the file is read in the ceiling frame unless told it describes the
    // antenna by its boresight; a wall antenna is always described by its boresight.
    o.frame = !o.wall && frame != "boresight" ? Frame::Ceiling : Frame::Boresight;
    // Options that contradict the mount are refused rather than ignored. Past this block the
    // downtilt is settled: 0 for the ceiling frame, 90 for a boresight file on the ceiling, and on
    // a wall the given value or 0. The mounting texts and antenna_frame rely on that.
    if (o.wall && frame == "ceiling") {
        command.error =
            "--frame ceiling is for --mount ceiling (a wall antenna's file is read "
            "by its boresight)";
    } else if (!o.wall) {
        if (o.downtilt_given) {
            command.error =
                "--downtilt is for --mount wall (on the ceiling the file's --frame "
                "sets the tilt)";
        }
        // The ceiling frame is the building's own frame turned by the azimuth; a boresight
        // file hangs with the boresight straight down.
        o.mounting.downtilt_deg = o.frame == Frame::Ceiling ? 0 : 90;
    } else if (!o.downtilt_given) {
        o.mounting.downtilt_deg = 0;
    }
    // Tested last and only without an earlier error, so that the first problem found is the one
    // reported.
    if (command.error.empty() && o.input.empty()) command.error = "no pattern file given";
    if (command.error.empty() && o.output.empty()) command.error = "no output file given (-o NAME)";
    return command;
}

// The limits named in this text, such as the 14 characters of an IMPORT name, the 21 x 73 grid and
// the 3 dB and 6 dB of the warning, are typed out and not taken from the constants. Changing a
// constant means changing the words here as well.
std::string usage_text() {
    return "usage: wavix-pattern [OPTIONS] FILE -o NAME\n"
           "Converts an antenna pattern file in the MSI/Planet text format into the solution\n"
           "file NAME that a deck reads with IMPORT, mounted in the building's coordinates\n"
           "(x, y, z in metres, z up; the file's theta is measured from +z, phi from +x\n"
           "towards +y).\n"
           "\n"
           "The MSI file: header lines KEY VALUE (NAME, MAKE, FREQUENCY in MHz, GAIN with the\n"
           "unit dBi or dBd, TILT, POLARIZATION, H_WIDTH, V_WIDTH, FRONT_TO_BACK, COMMENT;\n"
           "other keys are ignored), then the blocks 'HORIZONTAL n' and 'VERTICAL n', each of\n"
           "n lines 'angle attenuation' with angles increasing in 0..359.99 degrees and\n"
           "attenuations in dB below GAIN.\n"
           "  Horizontal cut: azimuth az counter-clockwise (seen from above) from the cuts' 0.\n"
           "  Vertical cut: v = 0 the horizon at the cuts' 0, 90 straight down, 180 the\n"
           "  horizon behind, 270 straight up.\n"
           "  Gain in a direction of azimuth az and elevation el (above the antenna's horizon):\n"
           "    G = GAIN - min(A_h(az) + A_v(v), A_max)  dBi\n"
           "  with v = -el in front (|az| <= 90) and v = 180 + el behind, cuts interpolated\n"
           "  linearly in dB between their angles, and A_max the deepest attenuation of\n"
           "  either cut (so the back is not attenuated twice by the front-to-back ratio).\n"
           "\n"
           "The file's frame, the antenna's own frame in which the cuts lie:\n"
           "  ceiling    as a ceiling access point hangs, the usual form of their files: the\n"
           "             horizontal cut in the ceiling plane (azimuth about the vertical), the\n"
           "             vertical cut from the horizon (0) to straight down (90). An omni\n"
           "             file gives an omni field in the room.\n"
           "  boresight  about the antenna's boresight, the direction of both cuts' 0 (a wall\n"
           "             or sector antenna, a patch): the mounting points the boresight.\n"
           "  --mount ceiling assumes the ceiling frame, --mount wall the boresight frame.\n"
           "\n"
           "The solution file: 21 polar angles x 73 azimuths (5 degree steps) of r*E, the\n"
           "peak field times the distance in volts, with RADIATED POWER 1 W: in the peak\n"
           "direction |r*E| = sqrt(eta0/(2 pi) * G * 1 W), G the linear gain. The program\n"
           "scales the fields by sqrt(SOURCE_POWER / RADIATED POWER), so the deck's\n"
           "SOURCE_POWER is the power fed to the antenna and the peak radiates GAIN times it.\n"
           "\n"
           "Options:\n"
           "  -o, --output NAME       the solution file (the deck's IMPORT reads at most 14\n"
           "                          characters: a longer name is warned about)\n"
           "  --frequency MHZ         the deck's frequency, written into the file (default:\n"
           "                          the file's FREQUENCY; the deck must be within 1 %)\n"
           "  --mount ceiling|wall    ceiling (default): the antenna's up axis +z, the cuts'\n"
           "                          0 along the azimuth (with --frame boresight: boresight\n"
           "                          straight down, -z, the up axis along the azimuth);\n"
           "                          wall: boresight horizontal along the azimuth, up axis +z\n"
           "  --frame ceiling|boresight\n"
           "                          the file's frame (default ceiling on the ceiling;\n"
           "                          boresight, the only one, on a wall)\n"
           "  --azimuth DEG           turns the antenna about +z, from +x towards +y\n"
           "                          (default 0: the cuts' 0, or the ceiling boresight\n"
           "                          frame's up axis, along +x)\n"
           "  --downtilt DEG          wall mount: boresight DEG below the horizon (default 0)\n"
           "  --polarisation vertical|horizontal\n"
           "                          E along the antenna's theta-hat (vertical, default; from\n"
           "                          its up axis) or its phi-hat (horizontal); phase zero\n"
           "  --unitless-gain dBd|dBi how a GAIN without unit is read (default dBd, the\n"
           "                          format's traditional unit; dBi = dBd + 2.15)\n"
           "  --normalise gain|power  gain (default): as above; power: RADIATED POWER is the\n"
           "                          power of the fields, so the deck's SOURCE_POWER is\n"
           "                          radiated and the peak gain is the pattern's directivity\n"
           "  --help, --version\n"
           "\n"
           "After the conversion standard error gives the gain the program will see at the\n"
           "horizon towards +x, +y, -x, -y, straight down and straight up, and warns when a\n"
           "horizontal cut that is omni within 3 dB comes out more than 6 dB lopsided at the\n"
           "horizon (the file converted in the wrong frame).\n"
           "\n"
           "Exit status: 0 done, 1 a malformed pattern file (file:LINE: error: ...) or an\n"
           "unwritable output, 2 a wrong command line. See docs/deck.md, 'The solution file'.\n";
}

std::string version_text() {
    return std::string("wavix-pattern ") + kVersion + "\n";
}

namespace {

// The mounting in words, for the summary line and the solution file's comments. On the ceiling no
// downtilt is printed: parse_command_line has fixed it by the frame, and the frame is named.
std::string mounting_text(const PatternOptions& o) {
    const std::string az = fixed(o.mounting.azimuth_deg, 1);
    if (o.wall) {
        return "wall, boresight at azimuth " + az + " deg, " + fixed(o.mounting.downtilt_deg, 1) +
               " deg below the horizon";
    }
    if (o.frame == Frame::Ceiling)
        return "ceiling, ceiling frame: up axis +z, the cuts' 0 at azimuth " + az + " deg";
    return "ceiling, boresight -z, antenna up axis at azimuth " + az + " deg";
}

// The mounting line that the program copies into its run manifest.
std::string mounting_record(const PatternOptions& o) {
    // Unlike mounting_text, this has the same four fields in the same order for every mount. The
    // defaults give "ceiling, frame ceiling, azimuth 0.0 deg, downtilt 0.0 deg"; a boresight file
    // on the ceiling shows a downtilt of 90.0.
    return std::string(o.wall ? "wall" : "ceiling") + ", frame " +
           (o.frame == Frame::Ceiling ? "ceiling" : "boresight") + ", azimuth " +
           fixed(o.mounting.azimuth_deg, 1) + " deg, downtilt " +
           fixed(o.mounting.downtilt_deg, 1) + " deg";
}

// Grid rows and columns of the directions reported after a conversion.
constexpr std::size_t kZenithRow = 0, kHorizonRow = 10, kNadirRow = SOLUTION_THETAS.size() - 1;
// Rows are picked by number, so a change of the polar angles has to stop the build here; otherwise
// the compass report would put the name of the horizon on another angle.
static_assert(SOLUTION_THETAS[kHorizonRow] == 90 && SOLUTION_THETAS[kNadirRow] == 180);
constexpr int kHorizonColumns = SOLUTION_PHIS - 1;  // the last repeats the first
// With steps of 5 degrees this is 18 columns: +x is column 0, +y column 18, -x column 36 and -y
// column 54.
constexpr std::size_t kQuarterTurn = std::size_t(90 / SOLUTION_PHI_STEP);

// Starts from minus infinity, so a grid without any field returns minus infinity, which
// convert_pattern then refuses as too low a peak.
double largest_gain(const GainGrid& gains) {
    double largest = -std::numeric_limits<double>::infinity();
    for (const auto& row : gains)
        for (double g : row) largest = std::max(largest, g);
    return largest;
}

// What the program will see where a planner looks first: the horizon in the four compass
// directions, below and above the antenna.
std::string compass_text(const GainGrid& gains, const std::string& output) {
    struct Direction {
        const char* name;
        double dbi;
    };
    const auto& horizon = gains[kHorizonRow];
    // At the two poles every azimuth is the same direction, so column 0 is enough for straight
    // down and straight up.
    const Direction directions[] = {{"horizon east (+x)", horizon[0]},
                                    {"horizon north (+y)", horizon[kQuarterTurn]},
                                    {"horizon west (-x)", horizon[2 * kQuarterTurn]},
                                    {"horizon south (-y)", horizon[3 * kQuarterTurn]},
                                    {"straight down (-z)", gains[kNadirRow][0]},
                                    {"straight up (+z)", gains[kZenithRow][0]}};
    std::string text = std::string(kTool) + "gain of " + output + " as the program reads it:\n";
    for (const Direction& d : directions) {
        std::string name = std::string("  ") + d.name;
        // The longest name takes 20 characters with its indent, so 22 leaves two blanks before the
        // values. A name longer than 22 would be cut off by resize.
        name.resize(22, ' ');
        // A direction far below the peak is written as no field at all.
        if (!std::isfinite(d.dbi)) {
            text += name + "   no field\n";
            continue;
        }
        std::string value = fixed(d.dbi, 2);
        // Right-aligns the number in 7 characters: "2.15" gets three blanks in front. The
        // comparison comes first because the sizes are unsigned and 7 minus a larger size would
        // wrap to a huge count.
        value.insert(0, value.size() < 7 ? 7 - value.size() : 0, ' ');
        text += name + value + " dBi\n";
    }
    return text;
}

// An omni horizontal cut that comes out lopsided at the horizon was, almost always, read in
// the wrong frame: say which and the option that reads it the other way.
std::string lopsided_warning(const MsiPattern& pattern, const GainGrid& gains,
                             const PatternOptions& o) {
    // Compares the spread of the cut as given with the spread at the horizon of the converted
    // grid. Turning an omni cut about the vertical cannot make it lopsided; laying its plane on
    // its side can. The cut must hold at least one angle, since both ends are dereferenced.
    const auto& h = pattern.horizontal.attenuations;
    const auto [least, deepest] = std::minmax_element(h.begin(), h.end());
    const auto& horizon = gains[kHorizonRow];
    const auto [low, high] =
        std::minmax_element(horizon.begin(), horizon.begin() + kHorizonColumns);
    // Silent when the cut itself spans more than 3 dB, when the horizon spans 6 dB or less, or
    // when some direction has no field and there is no finite spread to print. A cut within 1 dB
    // whose horizon runs from -18 to 2 dBi spans 20 dB and is warned about. The negated comparison
    // also catches the NaN of a horizon with no field at all, minus infinity less minus infinity.
    if (*deepest - *least > 3 || !(*high - *low > 6) || !std::isfinite(*low)) return "";
    std::string cause, fix;
    if (o.frame == Frame::Ceiling) {
        cause =
            "the file probably describes the antenna by its boresight, not in the ceiling "
            "frame";
        fix = "--frame boresight";
    } else {
        cause =
            "the file is probably in the ceiling frame (horizontal cut in the ceiling "
            "plane, 90 in the vertical cut straight down), not described by its boresight";
        // On a wall the advice has to be the other mount, because parse_command_line refuses
        // --frame ceiling together with --mount wall.
        fix = o.wall ? "--mount ceiling" : "--frame ceiling";
    }
    return std::string(kTool) + "warning: the horizontal cut is omni within 3 dB, yet the gain " +
           "at the horizon spans " + fixed(*high - *low, 2) + " dB (" + fixed(*low, 2) + " to " +
           fixed(*high, 2) + " dBi): " + cause + "; convert it with " + fix + "\n";
}

// What the program needs of a solution file beyond its fields: a field it can read (a gain
// this far below isotropic is written in numbers too small for single precision), and
// for --normalise power a power it can divide by.
constexpr double LOWEST_PEAK_DBI = -200, LOWEST_MEAN_GAIN_DB = -200;

// Meaningful only when errno was set to 0 before the work that failed; otherwise it could name an
// older, unrelated error. Call it before anything else that may change errno.
std::string system_error() {
    return errno != 0 ? std::strerror(errno) : "the stream failed";
}

// Reads the pattern file; "" or the message that refuses it. Only a regular file is read
// (a FIFO could wait for a writer, a device never end), with the reader's line limits.
std::string read_pattern(const PatternOptions& o, MsiPattern& pattern,
                         std::vector<std::string>& warnings) {
    // Filled with what the path turned out to be when it is not a regular file. If it stays empty
    // and there is no descriptor, the open itself failed, which gets the other message.
    std::string other;
    const int fd = INTERRUPTS::OPEN_REGULAR_FILE(o.input, other);
    if (fd < 0 && !other.empty()) return o.input + ": error: not a regular file: it is " + other;
    if (fd < 0) return std::string(kTool) + "cannot open " + o.input;
    // The buffer reads from the descriptor, which this function closes itself once the parsing is
    // over, whether it succeeded or ended in one of the errors caught below. Nothing may read from
    // the stream after that close.
    INTERRUPTS::INPUT_BUFFER bytes(fd);
    std::istream in(&bytes);
    std::string error;
    try {
        pattern = read_msi(in, o.input, o.unitless, warnings);
    } catch (const PatternFileError& e) {
        // Used as it stands, without the tool's prefix: messages about the content of the file
        // begin with its name, as the help describes.
        error = e.what();
    } catch (const std::ios_base::failure&) {
        error = std::string(kTool) + "cannot read " + o.input + ": " + system_error();
    }
    ::close(fd);
    return error;
}

}  // namespace

// Does no input or output: everything goes back in the result. When error is set there is no
// solution, summary or report, but warnings gathered up to that point are still there, and the
// caller prints them first.
SolutionConversion convert_pattern(const MsiPattern& pattern, const PatternOptions& o) {
    SolutionConversion c;
    // Only the first letter counts, in either case, so "H", "horizontal" and "Hor" all match. The
    // cast is needed because toupper is undefined for a negative char.
    if (!o.polarisation_given && !pattern.polarisation.empty() &&
        std::toupper(static_cast<unsigned char>(pattern.polarisation[0])) == 'H') {
        c.warnings.push_back(std::string(kTool) + "warning: the file's POLARIZATION is " +
                             pattern.polarisation +
                             "; the field is written vertical unless --polarisation horizontal "
                             "is given");
    }
    if (!o.frequency_mhz && !pattern.frequency_mhz) {
        c.error = o.input + ": error: no FREQUENCY line: give the deck's with --frequency MHZ";
        return c;
    }
    const double mhz = o.frequency_mhz ? *o.frequency_mhz : *pattern.frequency_mhz;
    // The tenth is taken of the frequency being written, not of the measured one: at 2400 MHz the
    // limit is 240 MHz, so a pattern measured at 2200 passes and one at 2100 is warned about.
    // Without --frequency both are the same number and nothing is said.
    if (pattern.frequency_mhz && std::fabs(mhz - *pattern.frequency_mhz) > 0.1 * mhz) {
        c.warnings.push_back(std::string(kTool) + "warning: the pattern was measured at " +
                             fixed(*pattern.frequency_mhz, 1) + " MHz, more than 10 % from " +
                             fixed(mhz, 1) + " MHz");
    }
    // Only the last part of the path is judged, since a directory is no part of the name:
    // "out/ap.sol" counts as 6 characters and passes, "antenna-lobby.sol" has 17 and is warned
    // about. It stays a warning because the file can be renamed afterwards.
    const std::string stem = std::filesystem::path(o.output).filename().string();
    if (stem.size() > kImportNameLength || stem.find_first_of(" ,/'\"") != std::string::npos) {
        c.warnings.push_back(std::string(kTool) +
                             "warning: IMPORT reads a name of at most 14 characters without "
                             "blanks, commas or quotes; '" +
                             stem + "' cannot be named on an IMPORT line");
    }

    const AntennaGain gain(pattern);
    const AntennaGain::Sphere sphere = gain.over_the_sphere();
    // Gain less directivity is the share of the fed power that is radiated, in dB. Losses make it
    // negative; a positive value means more power out than in, and 1 dB over is about 126 %. Half
    // a dB is let pass before warning.
    const double efficiency_db = pattern.gain_dbi - sphere.directivity_dbi;
    if (efficiency_db > 0.5) {
        c.warnings.push_back(
            std::string(kTool) + "warning: GAIN " + fixed(pattern.gain_dbi, 2) +
            " dBi exceeds the directivity of the pattern the cuts give, " +
            fixed(sphere.directivity_dbi, 2) + " dBi: the fields radiate " +
            fixed(100 * sphere.mean_gain, 0) + " % of the power fed" +
            (o.normalise == Normalise::Gain ? " (--normalise power keeps the power)" : ""));
    }
    // A mean gain of 0 gives minus infinity here. The test is written so that this and a NaN both
    // fail it, and it has to come before the mean gain is used as the radiated power, by which
    // fields get divided.
    const double mean_gain_db = 10 * std::log10(sphere.mean_gain);
    if (o.normalise == Normalise::Power && !(mean_gain_db >= LOWEST_MEAN_GAIN_DB)) {
        c.error = o.input + ": error: --normalise power: the pattern radiates nothing, its mean " +
                  "gain over the sphere is " + fixed(mean_gain_db, 2) + " dB (below " +
                  fixed(LOWEST_MEAN_GAIN_DB, 0) + " dB)";
        return c;
    }
    const std::string source = std::filesystem::path(o.input).filename().string();
    SolutionHeader header;
    header.frequency_mhz = mhz;
    // The program scales fields by sqrt(SOURCE_POWER / RADIATED POWER), so this number alone makes
    // the two modes differ. With a mean gain of 0.5, power mode writes 0.5 W: the same fields are
    // then scaled up by sqrt(2), and the peak is seen 3.01 dB higher than in gain mode.
    header.radiated_power_w = o.normalise == Normalise::Gain ? 1.0 : sphere.mean_gain;
    const std::string polarisation =
        o.polarisation == Polarisation::Vertical ? "vertical" : "horizontal";
    header.comments = {
        "WAVIX solution file written by wavix-pattern " + std::string(kVersion) + " from " + source,
        "Antenna: " + pattern.name + (pattern.make.empty() ? "" : " (" + pattern.make + ")") +
            ", gain " + fixed(pattern.gain_dbi, 2) + " dBi, directivity of the cuts " +
            fixed(sphere.directivity_dbi, 2) + " dBi, " + polarisation + " polarisation",
        "Mounting: " + mounting_text(o),
        o.normalise == Normalise::Gain
            ? "Power: the peak radiates GAIN times the deck's SOURCE_POWER"
            : "Power: the fields radiate the deck's SOURCE_POWER"};
    // Built with the same 1.0 in both modes; the choice of --normalise does not touch the fields,
    // only the power in the header.
    const SolutionGrid grid = solution_grid(gain, antenna_frame(o.mounting), o.polarisation, 1.0);
    // Judged against 1.0 and not against the header's power, because the question is how small the
    // written numbers are. Dividing by a small radiated power would raise the gain and hide fields
    // too small to read. A grid without any field gives minus infinity and is refused here too.
    const double peak_fed_dbi = largest_gain(written_gains(grid, 1.0));
    if (!(peak_fed_dbi >= LOWEST_PEAK_DBI)) {
        c.error = o.input + ": error: the pattern radiates nothing the program can read: its " +
                  "largest gain on the solution file's grid is " + fixed(peak_fed_dbi, 2) +
                  " dBi (below " + fixed(LOWEST_PEAK_DBI, 0) + " dBi)";
        return c;
    }
    // The gains with the header's power taken into account, as the program will see them: the peak
    // gain comment, the compass report and the lopsided warning all use these.
    const GainGrid gains = written_gains(grid, header.radiated_power_w);
    // Added only now because the peak gain is not known until the grid exists. It must come before
    // solution_text, which writes the header's comments into the file.
    header.comments.insert(
        header.comments.end(),
        {"wavix-pattern source: " + source, "wavix-pattern mounting: " + mounting_record(o),
         "wavix-pattern peak gain: " + fixed(largest_gain(gains), 2) + " dBi"});
    c.solution = solution_text(header, grid);
    c.summary = o.output + ": " + pattern.name + ", " + fixed(mhz, 3) + " MHz, gain " +
                fixed(pattern.gain_dbi, 2) + " dBi (directivity of the cuts " +
                fixed(sphere.directivity_dbi, 2) + " dBi), " + polarisation + " polarisation, " +
                mounting_text(o) + "\n";
    c.report = compass_text(gains, o.output) + lopsided_warning(pattern, gains, o);
    return c;
}

namespace {

// Whether everything written to the two streams since errno was cleared got out; says so
// on err when out failed.
bool written_out(std::ostream& out, std::ostream& err) {
    // Buffered text may not fail until it is flushed, so the flush comes before the test. The
    // reason is fetched at once, since writing to err could change errno.
    out.flush();
    const std::string why = system_error();
    if (!out) {
        err << kTool << "cannot write standard output: " << why << '\n';
        err.flush();
        return false;
    }
    err.flush();
    // A failure of err cannot be reported on err itself; it shows only in the exit status of the
    // caller.
    return bool(err);
}

}  // namespace

int run_wavix_pattern(const std::vector<std::string>& arguments, std::ostream& out,
                      std::ostream& err) {
    const CommandLine command = parse_command_line(arguments);
    // Covers both the help text and the reading of the pattern file, whose messages take their
    // reason from errno.
    errno = 0;
    if (command.help || command.version) {
        out << (command.help ? usage_text() : version_text());
        return written_out(out, err) ? kExitDone : kExitBadFile;
    }
    if (!command.error.empty()) {
        err << kTool << command.error << " (wavix-pattern --help lists the options)\n";
        return kExitBadCommandLine;
    }
    const PatternOptions& o = command.options;

    std::vector<std::string> warnings;
    MsiPattern pattern;
    const std::string refusal = read_pattern(o, pattern, warnings);
    // Printed before the refusal is looked at, so warnings about earlier lines of a malformed file
    // are not lost.
    for (const std::string& w : warnings) err << w << '\n';
    if (!refusal.empty()) {
        err << refusal << '\n';
        return kExitBadFile;
    }
    const SolutionConversion conversion = convert_pattern(pattern, o);
    for (const std::string& w : conversion.warnings) err << w << '\n';
    if (!conversion.error.empty()) {
        err << conversion.error << '\n';
        return kExitBadFile;
    }
    // The file is written whole under a temporary name and takes its own name only when the
    // reports are out too: a failure leaves no half file and no file reported unwritten.
    PendingFile file(o.output);
    std::string failure = file.write(conversion.solution);
    if (failure.empty()) {
        // Cleared again because writing the pending file may have left a value that would be
        // blamed for a failing standard output.
        errno = 0;
        out << conversion.summary;
        // Returning here, or after the report below, leaves commit uncalled, so the output name is
        // not taken by the new file.
        if (!written_out(out, err)) return kExitBadFile;
        err << conversion.report;
        if (!written_out(out, err)) return kExitBadFile;
        // Comes last, after both streams are flushed. If taking the name fails, the message below
        // and exit status 1 say so, even though the summary is already out.
        failure = file.commit();
    }
    if (!failure.empty()) {
        err << kTool << "cannot write " << o.output << ": " << failure << '\n';
        return kExitBadFile;
    }
    return kExitDone;
}

}  // namespace wavix_pattern
