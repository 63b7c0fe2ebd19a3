// Safe, strict reading of the text files of a finished run.
//
// Every result file is plain text with short records. Anything else (a binary file, a line of
// thousands of characters, a number such as "NaN" or "1E999") is reported as a malformed file
// naming the file and the line, so that no picture is drawn from it.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace wavix_plot {

// One record of a file with its 1-based line number, kept for messages.
struct TextLine {
    int number = 0;
    std::string text;
};

// A file that cannot be read as the record layout it should have. `line` is 0 when the problem
// concerns the whole file (empty, too large, unreadable).
class MalformedFile : public std::runtime_error {
  public:
    MalformedFile(std::string file, int line, const std::string& problem);
    const std::string& file() const { return file_; }
    int line() const { return line_; }

  private:
    std::string file_;
    int line_;
};

inline constexpr std::size_t kMaxFileBytes = 256u * 1024u * 1024u;
inline constexpr std::size_t kMaxLineLength = 4096;
// WAVIX writes single-precision values; anything beyond this magnitude cannot come from a run.
inline constexpr double kLargestMagnitude = 1e39;

// Reads every line of `path`. `display_name` names the file in messages. A final "\r" of a line is
// dropped (a file copied through another system). Throws MalformedFile for an unreadable or empty
// file, a file over kMaxFileBytes, a control character or a line over max_line_length.
std::vector<TextLine> read_text_lines(const std::filesystem::path& path,
                                      const std::string& display_name,
                                      std::size_t max_line_length = kMaxLineLength);

std::string_view trim(std::string_view text);
std::string_view trim_right(std::string_view text);

// Columns [first, first + width) of a record, shorter (or empty) when the record ends earlier.
std::string_view columns(std::string_view record, std::size_t first, std::size_t width);

// A real written in fixed-point or exponent form ("12.5", "-0.1250000E+02", "3E5"), surrounded by
// blanks or not. Rejects everything else, including "nan", "inf", hexadecimal and magnitudes above
// kLargestMagnitude.
std::optional<double> parse_real(std::string_view text);

// A decimal integer with an optional sign, surrounded by blanks or not, of at most 9 digits.
std::optional<long> parse_integer(std::string_view text);

// Splits a free-format record into its items: items are separated by blanks or commas.
std::vector<std::string_view> split_items(std::string_view record);

// True when `record` begins with `keyword` followed by a blank or by the end of the record.
bool has_keyword(std::string_view record, std::string_view keyword);

// The text of a record after its keyword, without surrounding blanks.
std::string text_after(std::string_view record, std::size_t keyword_length);

// Quotes a piece of a record for a message, cut to a readable length.
std::string in_quotes(std::string_view text);

}  // namespace wavix_plot
