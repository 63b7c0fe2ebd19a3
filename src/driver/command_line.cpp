#include "driver/command_line.h"

#include <cmath>
#include <cstdlib>

namespace COMMAND_LINE {

namespace {

constexpr const char* PROGRAM_VERSION = "1K(A)";

#ifdef NDEBUG
constexpr const char* BUILD_TYPE = "release build";
#else
constexpr const char* BUILD_TYPE = "debug build";
#endif

// "--output DIR" or "--output=DIR"; false when the argument is not this option. what
// names the value in the message of a missing one ("a directory").
bool take_value(const std::vector<std::string>& arguments, std::size_t& i,
                const std::string& option, const std::string& what, std::string& value,
                std::string& error) {
    const std::string& a = arguments[i];
    if (a.rfind(option + "=", 0) == 0) {
        value = a.substr(option.size() + 1);
    } else if (a == option) {
        if (i + 1 == arguments.size()) {
            error = option + " needs " + what;
            return true;
        }
        value = arguments[++i];
    } else {
        return false;
    }
    if (value.empty() && error.empty()) error = option + " needs " + what;
    return true;
}

// The lowest planning level taken: far below the noise of any receiver (about -100 dBm
// in 20 MHz), and low enough that the threshold it needs stays a number of its own.
constexpr double LOWEST_LEVEL_DBM = -200;

// The planning level of --level: a received power in dBm, so below 0 for any real plan;
// a level above 0 has most likely lost its sign.
void read_level(const std::string& text, Options& o) {
    char* end = nullptr;
    const double level = std::strtod(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(level)) {
        o.error = "--level needs a level in dBm, e.g. --level -67 (not '" + text + "')";
    } else if (level > 0) {
        o.error = "--level " + text + ": a planning level is a received power in dBm, below " +
                  "0 dBm (e.g. -67); was the minus sign dropped?";
    } else if (level < LOWEST_LEVEL_DBM) {
        o.error = "--level " + text + ": a planning level lies between -200 and 0 dBm";
    } else {
        o.level = level;
    }
}

}  // namespace

Options PARSE(const std::vector<std::string>& arguments) {
    Options o;
    bool only_names = false;  // after "--" every argument is a deck path
    for (std::size_t i = 0; i < arguments.size() && o.error.empty(); ++i) {
        const std::string& a = arguments[i];
        const bool option = !only_names && a.size() > 1 && a[0] == '-';
        if (!option) {
            // An empty word (a shell variable that was not set) names no deck; taking it for
            // "ask at the prompt" would hang a script that waits on the console.
            if (a.empty()) {
                o.error = "an empty argument where a deck path was expected";
            } else if (!o.deck.empty()) {
                o.error = "more than one deck given ('" + o.deck + "' and '" + a + "')";
            }
            o.deck = a;
        } else if (a == "--") {
            only_names = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--batch") {
            o.batch = true;
        } else if (a == "--quiet" || a == "-q") {
            o.quiet = true;
        } else if (a == "--check") {
            o.check = true;
        } else if (std::string level;
                   take_value(arguments, i, "--level", "a level in dBm", level, o.error)) {
            if (o.error.empty()) read_level(level, o);
        } else if (!take_value(arguments, i, "--output", "a directory", o.output, o.error)) {
            o.error = "unknown option '" + a + "'";
        }
    }
    // A level asks for its threshold, which only a check works out.
    if (o.error.empty() && o.level && !o.check && !o.help && !o.version) {
        o.error =
            "--level works with --check only: wavix --check --level X deck names the "
            "threshold a planning level of X dBm needs and sizes the tree at it";
    }
    return o;
}

std::string USAGE() {
    return "Usage: wavix [options] [deck]\n"
           "\n"
           "Predicts the electric field of one transmitting antenna inside a building.\n"
           "The deck (an input file of commands) is given by its path, or typed at the\n"
           "prompt when no path is given (\"office\" opens office.wvi). Standard output\n"
           "carries the program's console text only; diagnostics, warnings, the deck\n"
           "summary and the progress bar go to standard error.\n"
           "\n"
           "Options:\n"
           "  -h, --help        show this text and stop\n"
           "      --version     show the version and the build type and stop\n"
           "      --batch       do not wait for Enter at the pauses\n"
           "      --output DIR  write every output file in DIR (created when missing);\n"
           "                    the deck and solution files are still found from the\n"
           "                    directory the program was started in\n"
           "      --check       read and check the deck, build the image tree, report its\n"
           "                    size, memory and an estimate of the receiver-loop time on\n"
           "                    standard error, and stop before the receivers are\n"
           "                    computed (no waiting at the pauses); no file is written\n"
           "                    or removed\n"
           "      --level X     with --check: the ETHRESHOLD a planning level of X dBm\n"
           "                    (received power, isotropic antenna) needs, so that the\n"
           "                    cutoff lies 15 dB below X, and the image tree sized at\n"
           "                    it, exact and pruned\n"
           "  -q, --quiet       no progress bar and no deck summary (warnings and\n"
           "                    explanations of fatal errors still show)\n"
           "\n"
           "Exit status: 0 after a normal end (or a --check without fatal errors),\n"
           "1 after a fatal error (a file or standard output that cannot be written, or\n"
           "another run writing into the same directory, included), 2 for a wrong command\n"
           "line, 128 + the signal after a run stopped by SIGINT, SIGTERM, SIGHUP or\n"
           "SIGPIPE (130, 143, 129, 141). wavix-run.json in the output directory tells\n"
           "how the run ended and the size of every file it wrote.\n"
           "\n"
           "The deck format, every command with its columns and units: docs/deck.md\n";
}

std::string VERSION_TEXT() {
    return std::string("wavix ") + PROGRAM_VERSION + " (" + BUILD_TYPE + ")\n";
}

}  // namespace COMMAND_LINE
