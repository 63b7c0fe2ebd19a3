/*
 * Turns pattern text into an MsiPattern and interpolates between the angles of its cuts. read_msi
 * splits the bytes into lines and passes each to Reader::line, which chooses by the data lines
 * still owed to the open block: while some are owed the line must be data, otherwise it must be a
 * key. finish then checks that the last block is complete and the required keys were seen. An
 * error throws PatternFileError with the current line number, so no partial pattern is returned,
 * while warnings gather in the caller's vector.
 */
#include "pattern/readers/msi_file.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <map>
#include <sstream>

namespace wavix_pattern {

// Needs at least one angle and as many attenuations as angles, in increasing order. The reader
// ensures this: a block's count starts at 1 and data_line appends to both vectors together.
double Cut::attenuation_at(double degrees) const {
    const std::size_t n = angles.size();
    if (n == 1) return attenuations[0];
    double a = std::fmod(degrees, 360.0);
    if (a < 0) a += 360.0;
    // First tabulated angle above a; before the first or after the last, the interval
    // runs across 360 from the last angle to the first.
    const std::size_t upper =
        std::size_t(std::upper_bound(angles.begin(), angles.end(), a) - angles.begin());
    // With angles 10 and 350, a = 5 lies before the first, so i1 is 350 and i2 is 10. The two
    // corrections below make x2 370 and a 365, giving t = 15 / 20 = 0.75.
    const std::size_t i1 = upper == 0 ? n - 1 : upper - 1;
    const std::size_t i2 = upper == n ? 0 : upper;
    double x1 = angles[i1], x2 = angles[i2];
    if (x2 <= x1) x2 += 360.0;
    if (a < x1) a += 360.0;
    const double t = (a - x1) / (x2 - x1);
    return attenuations[i1] + t * (attenuations[i2] - attenuations[i1]);
}

// The cut must not be empty, since the iterator is dereferenced unchecked.
double Cut::deepest() const {
    return *std::max_element(attenuations.begin(), attenuations.end());
}

namespace {

std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

std::string upper(std::string text) {
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// A number as the messages give it: 1e+300, 7, 2.15.
std::string shortest(double value) {
    // Ten digits let the highest frequency print as 999999999; the stream's default of six would
    // give 1e+09.
    std::ostringstream text;
    text.precision(10);
    text << value;
    return text.str();
}

// A whole word as a finite number.
std::optional<double> number(const std::string& word) {
    double value = 0;
    const char* begin = word.data();
    const char* end = begin + word.size();
    // from_chars takes no leading plus, so one is skipped here. In "+-5" it is kept, so that the
    // word is still refused.
    if (end - begin > 1 && *begin == '+' && begin[1] != '-') ++begin;
    const auto [stop, error] = std::from_chars(begin, end, value);
    // Requiring stop == end refuses a number with a tail, such as "7dBi", and isfinite refuses
    // "inf" and "nan", which from_chars accepts.
    if (error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Holds the state between lines. remaining_ is above 0 only while block_ points at the cut being
// filled. block_ points into this object's own pattern_, so a copy made after a block header would
// go on filling the first object's cut.
class Reader {
  public:
    Reader(const std::string& file_name, UnitlessGain unitless, std::vector<std::string>& warnings)
        : file_(file_name), unitless_(unitless), warnings_(warnings) {}

    void line(const std::string& raw) {
        // Counted before any check, so that messages name this line. Blank lines count too, though
        // they are skipped even inside a block.
        ++number_;
        if (raw.find('\0') != std::string::npos) fail("not text: the line holds a NUL byte");
        std::string text = raw;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        const std::vector<std::string> words = words_of(text);
        if (words.empty()) return;
        if (remaining_ > 0) {
            data_line(words);
        } else if (number(words[0])) {
            // block_ stays set after its block is full, which tells a surplus data line from one
            // that comes before any block.
            fail(block_ ? "more data lines than the " + block_name_ + " block's count of " +
                              std::to_string(block_count_)
                        : "a data line outside a HORIZONTAL or VERTICAL block");
        } else {
            key_line(words, text);
        }
    }

    // Refuses the next line without reading it: the file is not a pattern file.
    [[noreturn]] void refuse_next_line(const std::string& what) {
        // The refused line never reaches line(), so it is counted here for the message to carry
        // its number.
        ++number_;
        fail(what);
    }

    MsiPattern finish() {
        if (remaining_ > 0) {
            fail("the file ends inside the " + block_name_ +
                 " block: " + std::to_string(block_count_ - remaining_) + " of " +
                 std::to_string(block_count_) + " data lines");
        }
        // Presence is taken from seen_ because gain_dbi's default of 0 is also a valid gain.
        // FREQUENCY and the text keys may be absent.
        if (!seen_.count("GAIN")) fail("no GAIN line");
        if (!seen_.count("HORIZONTAL")) fail("no HORIZONTAL block");
        if (!seen_.count("VERTICAL")) fail("no VERTICAL block");
        return pattern_;
    }

  private:
    [[noreturn]] void fail(const std::string& what) const {
        throw PatternFileError(file_ + ":" + std::to_string(number_) + ": error: " + what);
    }
    void warn(const std::string& what) {
        warnings_.push_back(file_ + ":" + std::to_string(number_) + ": warning: " + what);
    }

    // Keys given twice are refused: which of the two the vendor meant is unknown.
    void first_time(const std::string& key) {
        // emplace leaves an existing entry alone, so where still holds the line of the first
        // occurrence.
        const auto [where, fresh] = seen_.emplace(key, number_);
        if (!fresh)
            fail(key + " given twice (first on line " + std::to_string(where->second) + ")");
    }

    void key_line(const std::vector<std::string>& words, const std::string& text) {
        const std::string key = upper(words[0]);
        // The value is cut from the text rather than joined from the words, which keeps the
        // spacing inside a name.
        const std::size_t start = text.find(words[0]) + words[0].size();
        const std::size_t first = text.find_first_not_of(" \t", start);
        const std::string value = first == std::string::npos ? "" : text.substr(first);
        if (key == "HORIZONTAL" || key == "VERTICAL") {
            first_time(key);
            block_header(key, words);
        } else if (key == "GAIN") {
            first_time(key);
            gain(words);
        } else if (key == "FREQUENCY") {
            first_time(key);
            const auto mhz = words.size() >= 2 ? number(words[1]) : std::nullopt;
            if (!mhz || !(*mhz > 0)) fail("FREQUENCY needs a frequency in MHz above 0");
            if (*mhz < LOWEST_FREQUENCY_MHZ || *mhz > HIGHEST_FREQUENCY_MHZ) {
                fail("FREQUENCY " + words[1] + " is outside " + shortest(LOWEST_FREQUENCY_MHZ) +
                     " to " + shortest(HIGHEST_FREQUENCY_MHZ) + " MHz (the solution file's range)");
            }
            pattern_.frequency_mhz = *mhz;
        } else if (key == "NAME") {
            first_time(key);
            pattern_.name = value;
        } else if (key == "MAKE") {
            first_time(key);
            pattern_.make = value;
        } else if (key == "POLARIZATION" || key == "POLARISATION") {
            // Both spellings share one entry, so a file that gives each of them once is refused as
            // a repeat.
            first_time("POLARIZATION");
            pattern_.polarisation = value;
        } else if (key == "TILT") {
            first_time(key);
            pattern_.tilt = value;
        }
        // H_WIDTH, V_WIDTH, FRONT_TO_BACK, COMMENT and vendors' own keys describe the
        // pattern that the blocks give; they are not needed to convert it.
    }

    // GAIN value [dBi|dBd], the unit also written against the number (7dBi).
    void gain(const std::vector<std::string>& words) {
        if (words.size() < 2) fail("GAIN needs a value");
        std::string number_text = words[1], unit;
        // The first d or D splits "7dBi" into "7" and "dBi". Without a letter in this word, the
        // next word, if there is one, is the unit.
        const std::size_t letter = number_text.find_first_of("dD");
        if (letter != std::string::npos) {
            unit = number_text.substr(letter);
            number_text.resize(letter);
        } else if (words.size() >= 3) {
            unit = words[2];
        }
        const auto value = number(number_text);
        if (!value) fail("GAIN value '" + words[1] + "' is not a number");
        const std::string u = upper(unit);
        const std::string as_written =
            words[1] + (letter == std::string::npos && words.size() >= 3 ? " " + words[2] : "");
        if (u == "DBI") {
            pattern_.gain_dbi = *value;
        } else if (u == "DBD") {
            pattern_.gain_dbi = *value + DBD_TO_DBI;
        } else if (u.empty()) {
            pattern_.gain_had_unit = false;
            const bool dbd = unitless_ == UnitlessGain::Dbd;
            pattern_.gain_dbi = *value + (dbd ? DBD_TO_DBI : 0.0);
            warn(std::string("GAIN has no unit: read as ") + (dbd ? "dBd" : "dBi") +
                 " (--unitless-gain chooses)");
        } else {
            fail("GAIN unit '" + unit + "' is neither dBi nor dBd");
        }
        // The range is checked after conversion to dBi: 99 dBd passes as a number but becomes
        // 101.15 dBi and is refused, with both values in the message.
        const double dbi = pattern_.gain_dbi;
        if (!(dbi >= LOWEST_GAIN_DBI && dbi <= HIGHEST_GAIN_DBI)) {
            fail("GAIN " + as_written + (dbi != *value ? " (" + shortest(dbi) + " dBi)" : "") +
                 " is outside " + shortest(LOWEST_GAIN_DBI) + " to " + shortest(HIGHEST_GAIN_DBI) +
                 " dBi");
        }
    }

    void block_header(const std::string& key, const std::vector<std::string>& words) {
        const auto count = words.size() >= 2 ? number(words[1]) : std::nullopt;
        // The bounds come before the conversion to int below, which would be undefined for a count
        // such as 1e300. "360.0" is accepted, "360.5" is not.
        if (!count || *count < 1 || *count > 36000 || *count != std::floor(*count)) {
            fail(key + " needs the number of its data lines (a whole number from 1)");
        }
        block_ = key == "HORIZONTAL" ? &pattern_.horizontal : &pattern_.vertical;
        block_name_ = key;
        block_count_ = int(*count);
        remaining_ = block_count_;
    }

    void data_line(const std::vector<std::string>& words) {
        const std::string where = "line " + std::to_string(block_count_ - remaining_ + 1) +
                                  " of the " + block_name_ + " block";
        // Tested before the word count, so that a key arriving too early is reported as a short
        // block and not as a malformed data line. It also makes the later use of *angle valid.
        if (!number(words[0])) {
            fail("expected " + std::to_string(block_count_) + " data lines in the " + block_name_ +
                 " block, found " + std::to_string(block_count_ - remaining_) + " before '" +
                 words[0] + "'");
        }
        if (words.size() != 2) fail(where + ": expected two numbers, an angle and an attenuation");
        const auto angle = number(words[0]);
        const auto attenuation = number(words[1]);
        if (!attenuation) fail(where + ": attenuation '" + words[1] + "' is not a finite number");
        if (*attenuation < LEAST_ATTENUATION_DB || *attenuation > DEEPEST_ATTENUATION_DB) {
            fail(where + ": attenuation " + words[1] + " is outside " +
                 shortest(LEAST_ATTENUATION_DB) + " to " + shortest(DEEPEST_ATTENUATION_DB) +
                 " dB");
        }
        if (!(*angle >= 0 && *angle < 360))
            fail(where + ": angle " + words[0] + " is not in 0 to 359.99");
        // attenuation_at's binary search relies on strictly increasing angles, and it would take
        // two equal neighbours for the interval across 360.
        if (!block_->angles.empty() && !(*angle > block_->angles.back())) {
            fail(where + ": angle " + words[0] +
                 (*angle == block_->angles.back() ? " given twice" : " is out of order") +
                 " (the angles increase)");
        }
        if (*attenuation < 0) warn(where + ": negative attenuation: the gain there exceeds GAIN");
        block_->angles.push_back(*angle);
        block_->attenuations.push_back(*attenuation);
        --remaining_;
    }

    std::string file_;
    UnitlessGain unitless_;
    std::vector<std::string>& warnings_;
    MsiPattern pattern_;
    std::map<std::string, long long> seen_;
    long long number_ = 0;
    Cut* block_ = nullptr;
    std::string block_name_;
    int block_count_ = 0;
    int remaining_ = 0;
};

}  // namespace

MsiPattern read_msi(std::istream& in, const std::string& file_name, UnitlessGain unitless,
                    std::vector<std::string>& warnings) {
    Reader reader(file_name, unitless, warnings);
    // Reading the buffer directly lets its exceptions reach the caller; the istream's own input
    // functions would catch them and set badbit instead.
    std::streambuf& bytes = *in.rdbuf();
    constexpr int END = std::char_traits<char>::eof();
    std::string line;
    long long lines = 0;
    int c = bytes.sbumpc();
    while (c != END) {
        // Checked before the line is read: exactly MAX_LINES lines pass, and the first byte of one
        // more ends the reading.
        if (lines == MAX_LINES) {
            reader.refuse_next_line("more than " + std::to_string(MAX_LINES) +
                                    " lines: not a pattern file");
        }
        line.clear();
        for (; c != END && c != '\n'; c = bytes.sbumpc()) {
            // A line of exactly MAX_LINE_BYTES passes if its newline or the end of the file comes
            // next.
            if (line.size() == MAX_LINE_BYTES) {
                reader.refuse_next_line("not text: the line has not ended after " +
                                        std::to_string(MAX_LINE_BYTES / 1024) + " KiB");
            }
            line.push_back(char(c));
        }
        ++lines;
        reader.line(line);
        // c is always one byte ahead, so a last line without a newline is still read, and a final
        // newline adds no empty line.
        if (c == '\n') c = bytes.sbumpc();
    }
    return reader.finish();
}

}  // namespace wavix_pattern
