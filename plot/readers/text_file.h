// Safe, strict reading of the text files of a finished run.
//
// Every result file is plain text with short records. Anything else (a binary file, a line of
// thousands of characters, a number such as "NaN" or "1E999") is reported as a malformed file
// naming the file and the line, so that no picture is drawn from it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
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

// The largest result file read: the tables of a 3000 x 3000 receiver grid (about 210 MB each)
// fit; anything larger is refused by its size, before a byte is read.
inline constexpr std::uintmax_t kMaxFileBytes = 512u * 1024u * 1024u;
inline constexpr std::size_t kMaxLineLength = 4096;
// WAVIX writes single-precision values; anything beyond this magnitude cannot come from a run.
inline constexpr double kLargestMagnitude = 1e39;

// The size of `path` in bytes, from the file system, without reading it. Throws MalformedFile
// for a directory, anything else that is not a regular file (a pipe, a device), a file that
// cannot be examined, and a file over `limit` bytes.
std::uintmax_t checked_file_size(const std::filesystem::path& path,
                                 const std::string& display_name,
                                 std::uintmax_t limit = kMaxFileBytes);

// Calls `visit` with every line of `path` in turn, reading the file piece by piece, so that a
// large table never lies in memory whole. `display_name` names the file in messages. A final
// "\r" of a line is dropped (a file copied through another system). Throws MalformedFile for a
// file refused by checked_file_size, an unreadable or empty file, a control character or a line
// over kMaxLineLength.
void for_each_text_line(const std::filesystem::path& path, const std::string& display_name,
                        const std::function<void(const TextLine&)>& visit);

// Every line of `path`, with the checks of for_each_text_line.
std::vector<TextLine> read_text_lines(const std::filesystem::path& path,
                                      const std::string& display_name);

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

// A byte for a message: "0x0D".
std::string hex_byte(unsigned char byte);

// Quotes a piece of a record for a message, cut to a readable length.
std::string in_quotes(std::string_view text);

}  // namespace wavix_plot
