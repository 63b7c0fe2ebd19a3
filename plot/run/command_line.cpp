/*
 * Turns the program's arguments into a CommandLine and supplies the usage and version texts. One
 * pass goes through the arguments from left to right; options with a value hand the shared index
 * to helpers, which move it onto the value they consumed, so that the loop's own step then passes
 * it. Errors are collected as text in the result, not thrown, and the first one ends the pass.
 * Rules that tie several options together are tested after the pass, so the order in which the
 * options were typed does not matter to them.
 */
#include "plot/run/command_line.h"

#include <algorithm>

#include "plot/drawing/heat_map.h"
#include "plot/drawing/svg_writer.h"

namespace wavix_plot {

namespace {

// The value after an option, as a number; an error naming the option when there is none.
std::optional<double> number_after(const std::vector<std::string>& arguments, std::size_t& k,
                                   CommandLine& command) {
    // Bound before the index moves, so it still refers to the option itself when the message is
    // built.
    const std::string& option = arguments[k];
    // The value is read before anything asks whether it begins with a dash, which is why --level
    // -70 takes -70 as its number and not as an unknown option.
    if (k + 1 < arguments.size())
        if (const auto value = parse_real(arguments[k + 1])) {
            ++k;
            return value;
        }
    // The index stays on the option here; that causes no second reading of it, since a set error
    // ends the loop in parse_command_line.
    command.error = option + " needs a number";
    return std::nullopt;
}

// The whole number after an option, from 1 to `largest`.
std::optional<int> count_after(const std::vector<std::string>& arguments, std::size_t& k,
                               int largest, CommandLine& command) {
    const std::string& option = arguments[k];
    // The range is tested on the parsed integer before it is narrowed to int, so a number too
    // large for int is refused and not cut down to some other value.
    if (k + 1 < arguments.size())
        if (const auto value = parse_integer(arguments[k + 1]);
            value && *value >= 1 && *value <= largest) {
            ++k;
            return static_cast<int>(*value);
        }
    command.error = option + " needs a whole number from 1 to " + std::to_string(largest);
    return std::nullopt;
}

// "3,17,42": position numbers from 1 on, each once.
std::vector<int> position_list(const std::vector<std::string>& arguments, std::size_t& k,
                               CommandLine& command) {
    std::vector<int> numbers;
    // The conditional yields a temporary string in both cases, and binding it to a const reference
    // keeps it alive for the loop over its items.
    const std::string& list = k + 1 < arguments.size() ? arguments[k + 1] : std::string();
    for (const std::string_view item : split_items(list)) {
        const auto number = parse_integer(item);
        // One bad item rejects the whole list: 3,0,42 fails at the 0 and returns no numbers, not
        // just the 3 read so far.
        if (!number || *number < 1) {
            command.error = "--ap-positions needs position numbers from 1 on, such as 3,17,42";
            return {};
        }
        // A repeated position would stand for two access points at one place. With 3,17,3 the
        // third item is found among the first two and ends the reading.
        if (std::find(numbers.begin(), numbers.end(), *number) != numbers.end()) {
            command.error = "--ap-positions names position " + std::to_string(*number) + " twice";
            return {};
        }
        numbers.push_back(static_cast<int>(*number));
    }
    // The count is tested once the items are read; only a list of 1 to 200 numbers moves the index
    // past the argument.
    if (numbers.empty() || numbers.size() > static_cast<std::size_t>(kMostAccessPoints))
        command.error = "--ap-positions needs 1 to " + std::to_string(kMostAccessPoints) +
                        " position numbers, such as 3,17,42";
    else
        ++k;
    return numbers;
}

}  // namespace

// A later option overwrites an earlier one, so --linear --unit dbm ends with dBm. When error is
// set, the options may be half filled and must not be used.
CommandLine parse_command_line(const std::vector<std::string>& arguments) {
    CommandLine command;
    PlotOptions& options = command.options;
    bool directory_given = false;
    // Neither --help nor --version stops the pass, so a wrong argument after them still sets the
    // error beside the flag; the caller has to decide which counts.
    for (std::size_t k = 0; k < arguments.size() && command.error.empty(); ++k) {
        const std::string& argument = arguments[k];
        if (argument == "--help" || argument == "-h") {
            command.help = true;
        } else if (argument == "--version") {
            command.version = true;
        } else if (argument == "--unfinished") {
            options.unfinished = true;
        } else if (argument == "--linear") {
            options.unit = FieldUnit::Vm;
        } else if (argument == "--unit") {
            // The bounds test comes first, so --unit as the last argument gives the error about
            // its words instead of reading past the end.
            const auto unit =
                k + 1 < arguments.size() ? unit_from_word(arguments[k + 1]) : std::nullopt;
            if (unit) {
                options.unit = *unit;
                ++k;
            } else {
                command.error = "--unit needs one of dbm, dbuv, db, vm";
            }
        } else if (argument == "--rx-gain") {
            // Assigned only when a number was read, because the option is a plain double whose
            // default must survive a failed reading.
            if (const auto gain = number_after(arguments, k, command)) options.rx_gain_dbi = *gain;
        } else if (argument == "--level") {
            // This option is itself optional, so the empty result of a failed reading can be
            // stored directly.
            options.level = number_after(arguments, k, command);
        } else if (argument == "--average") {
            const auto side = number_after(arguments, k, command);
            // Zero is allowed, as it means that no local-mean map is wanted.
            if (side && *side < 0) command.error = "--average needs a side of 0 m or more";
            if (side) options.average_m = *side;
        } else if (argument == "--range") {
            const auto low = number_after(arguments, k, command);
            // The second number is read only after the first succeeded; otherwise the index would
            // not have moved and the same argument would be tried again as the maximum.
            const auto high = low ? number_after(arguments, k, command) : std::nullopt;
            // Equal ends are refused too: --range -70 -70 would leave a colour range without any
            // width.
            if (low && high && !(*high > *low)) command.error = "--range needs MIN below MAX";
            if (low && high) options.range = Range{*low, *high};
            // Replaces the general message of number_after, since the user did give one number and
            // lacks the other.
            if (low && !high) command.error = "--range needs two numbers, MIN and MAX";
        } else if (argument == "--export") {
            options.export_files = true;
        } else if (argument == "--aps") {
            options.access_points = count_after(arguments, k, kMostAccessPoints, command);
        } else if (argument == "--ap-positions") {
            options.ap_positions = position_list(arguments, k, command);
        } else if (argument == "--channels") {
            // 1000 is just a coarse bound for reading; how many channels a band really offers is
            // tested when the band is known.
            if (const auto channels = count_after(arguments, k, 1000, command))
                options.channels = *channels;
        } else if (argument == "--band") {
            // An unknown word leaves the band empty, and the error set below keeps that from being
            // taken for the default band.
            options.band =
                k + 1 < arguments.size() ? band_from_word(arguments[k + 1]) : std::nullopt;
            if (options.band)
                ++k;
            else
                command.error = "--band needs 2.4 or 5 (GHz)";
        } else if (argument == "--noise") {
            if (const auto noise = number_after(arguments, k, command)) options.noise_dbm = *noise;
        } else if (argument.size() > 1 && argument[0] == '-') {
            // A lone dash fails the length test above and is taken as a directory name. A negative
            // number comes here only if no option before it consumed it.
            command.error = "unknown option " + argument;
        } else if (directory_given) {
            // Needs its own flag, because the directory starts as "." and its value cannot tell
            // whether one was typed.
            command.error = "more than one directory given";
        } else if (argument.empty()) {
            command.error = "empty directory name";
        } else {
            options.directory = argument;
            directory_given = true;
        }
    }
    // A received power above 1 mW is no coverage level indoors: most likely the sign was lost.
    if (command.error.empty() && options.level && options.unit == FieldUnit::Dbm &&
        *options.level > 0)
        command.error = "--level " + number_text("%g", *options.level) +
                        ": a received power above 0 dBm; did you mean --level " +
                        number_text("%g", -*options.level) + "?";
    // Without --band nothing is tested here, since the default band depends on the run's
    // frequency; draw_access_points makes up for it. With --band alone, the default of 3 channels
    // is tested.
    if (command.error.empty() && options.band)
        command.error = channels_beyond_band(*options.band, options.channels);
    // One asks for positions to be chosen and the other fixes them, so a plan could not follow
    // both.
    if (command.error.empty() && options.access_points && !options.ap_positions.empty())
        command.error = "--aps and --ap-positions exclude each other";
    // It is the combination with --level that is refused: --unit dbuv --aps 3 is accepted and
    // plans at -67 dBm, but adding --level 40 would give a level in dBuV/m where dBm is needed.
    if (command.error.empty() && options.wants_access_points() && options.level &&
        options.unit != FieldUnit::Dbm)
        command.error =
            "--aps and --ap-positions read --level in dBm: not with --unit other "
            "than dbm";
    return command;
}

// The file size and cell limits are taken from their constants, the former in whole MiB with any
// remainder dropped. The other defaults, such as 3 channels, -67 dBm and -95 dBm, are plain text
// and must be changed here by hand when PlotOptions or its constants change.
std::string usage_text() {
    return "usage: wavix-plot [OPTIONS] [DIRECTORY]\n"
           "Draws the result files of a finished WAVIX run in DIRECTORY (default: the current\n"
           "directory) as SVG pictures beside them, and index.html showing them all. When the\n"
           "run's manifest wavix-run.json is there, only the files that run wrote are drawn;\n"
           "a manifest that cannot be read, or whose run has not ended normally, is an error.\n"
           "  plan.svg                  from PLAN.LAB\n"
           "  et.svg, et-mean.svg       from ET.TBL (walls from AllWalls.dat): Et and its local\n"
           "                            mean, on one colour range\n"
           "  ex/ey/ez.svg              from EX/EY/EZ.TBL, on a colour range of their own\n"
           "  mif.svg                   from MIF.TBL: the largest receiver power reached from\n"
           "                            each transmitter position\n"
           "  placement.svg             from XMITSTATS.DAT: the power 90 % of the receivers\n"
           "                            reach, in 3 dB steps, the five best positions numbered\n"
           "  rcvr.svg                  from RCVR.RPL\n"
           "  rays.svg                  from RAYS.RPL or RAYS.DAT\n"
           "index.html shows the report; the component maps, mif.svg and the notes about files\n"
           "are in its collapsed Details section.\n"
           "Options:\n"
           "  --unit dbm|dbuv|db|vm  received power in dBm (default; needs the manifest's\n"
           "                         frequency), field in dBuV/m, dB re 1 V/m or V/m\n"
           "  --linear               the same as --unit vm\n"
           "  --rx-gain DBI          receiving antenna gain added to the power (default 0 dBi)\n"
           "  --range MIN MAX        colour range of the receiver maps, in the unit\n"
           "  --level X              contour at X over Et, the area below it hatched, and the\n"
           "                         share of receivers at or above it (coverage); on\n"
           "                         placement.svg (dBm) the positions whose 90 % power is\n"
           "                         below X hatched. A level less than 10 dB above the run's\n"
           "                         cutoff is flagged as not trustworthy; in dBm it must not\n"
           "                         be above 0\n"
           "  --average METRES       side of the local-mean window (default 1 m; 0: no map)\n"
           "  --export               also write receivers.csv, et.vti (receiver grid) or\n"
           "                         xmitstats.csv (transmitter grid)\n"
           "  --aps K                plan K Wi-Fi access points among the transmitter positions\n"
           "                         (XMITFIELDS.npy), each adding the most receivers at the\n"
           "                         level (--level, default -67 dBm), fewer when no position\n"
           "                         adds one: aps.csv, best-server.svg, sinr.svg, rate.svg,\n"
           "                         coverage.svg and a section of the page\n"
           "  --ap-positions N,N,..  the same for the given positions (numbers from 1)\n"
           "  --channels N           channels the access points share (default 3)\n"
           "  --band 2.4|5           their band: channels 1, 6, 11, 13 or 36, 40, 44, ...\n"
           "                         (default: the run's frequency, below 3000 MHz 2.4)\n"
           "  --noise DBM            noise floor for SINR and rate (default -95 dBm)\n"
           "  --unfinished           draw the files of a run whose manifest does not tell a\n"
           "                         normal end (still running, fatal stop, interrupted)\n"
           "  --version              show the version\n"
           "  --help                 show this text\n"
           "Every file is checked against the manifest (size, receivers, grid, positions); a\n"
           "file that does not match, is malformed, holds a value outside its physical range\n"
           "or is larger than " +
           std::to_string(kMaxFileBytes / (1024 * 1024)) +
           " MiB (refused by its size, unread; XMITFIELDS.npy is read\n"
           "row by row, bound by its header) gets no picture. Grids of more than\n" +
           std::to_string(kLargestVectorMap) +
           " cells are drawn as one embedded PNG image. Exit status: 0 when every picture\n"
           "and export was made, 1 when one was not, 2 for a wrong command line.\n";
}

// The version of wavix whose files the tool reads.
std::string version_text() {
#ifdef NDEBUG
    // Chosen when compiling: NDEBUG, the macro that also turns off assert, selects the release
    // wording.
    return "wavix-plot 1K(A) (release build)\n";
#else
    return "wavix-plot 1K(A) (debug build)\n";
#endif
}

}  // namespace wavix_plot
