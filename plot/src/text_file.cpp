/*
 * Loads a text file whole, checks it and cuts it into numbered lines, and offers the parsing
 * helpers for the records in them. read_text_lines throws MalformedFile for a bad file, while the
 * number parsers return nothing for bad text, so that the caller can word the message with its own
 * line and columns. trim, columns and split_items return views into the caller's text, which must
 * outlive them.
 */
#include "text_file.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace wavix_plot {

namespace {

std::string describe(const std::string& file, int line, const std::string& problem) {
    if (line <= 0) return file + ": " + problem;
    return file + " line " + std::to_string(line) + ": " + problem;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Reads at most `limit` + 1 bytes, so that an oversized file is recognised without reading it all.
std::string read_bytes(const std::filesystem::path& path, std::size_t limit, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    std::string bytes;
    if (!ok) return bytes;
    char buffer[65536];
    while (in && bytes.size() <= limit) {
        in.read(buffer, sizeof buffer);
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
    }
    // Reaching the end of the file sets eofbit and failbit, which is normal here; only badbit
    // means that the reading itself failed.
    if (in.bad()) ok = false;
    return bytes;
}

std::string hex_byte(unsigned char byte) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

}  // namespace

// The base class is initialised before the members, so describe() reads `file` before it is moved
// into file_.
MalformedFile::MalformedFile(std::string file, int line, const std::string& problem)
    : std::runtime_error(describe(file, line, problem)), file_(std::move(file)), line_(line) {}

std::vector<TextLine> read_text_lines(const std::filesystem::path& path,
                                      const std::string& display_name,
                                      std::size_t max_line_length) {
    std::error_code error;
    // Tested first because on some systems a directory opens like a file and fails only when read,
    // which would give a vaguer message.
    if (std::filesystem::is_directory(path, error))
        throw MalformedFile(display_name, 0, "is a directory, not a file");
    bool ok = false;
    const std::string bytes = read_bytes(path, kMaxFileBytes, ok);
    if (!ok) throw MalformedFile(display_name, 0, "cannot be read");
    // Reading stops soon after the limit is passed, so this size shows that the file is too large,
    // not how large it is.
    if (bytes.size() > kMaxFileBytes)
        throw MalformedFile(display_name, 0,
                            "is larger than " + std::to_string(kMaxFileBytes / (1024 * 1024)) +
                                " MiB, too large for a result file");
    if (bytes.empty()) throw MalformedFile(display_name, 0, "is empty");

    std::vector<TextLine> lines;
    std::size_t start = 0;
    int number = 0;
    // A newline at the very end opens no further line, so "a" and "b" give two lines with or
    // without it. Empty lines in between are kept and counted.
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        ++number;
        std::string_view text(bytes.data() + start, end - start);
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        if (text.size() > max_line_length)
            throw MalformedFile(display_name, number,
                                "line longer than " + std::to_string(max_line_length) +
                                    " characters: not a result file");
        for (const char c : text) {
            // char may be signed: without the cast, bytes from 0x80 up would look negative and be
            // refused as control characters. A carriage return that does not end its line is
            // refused here.
            const auto byte = static_cast<unsigned char>(c);
            if ((byte < 0x20 && c != '\t') || byte == 0x7F)
                throw MalformedFile(display_name, number,
                                    "control character " + hex_byte(byte) + ": not a text file");
        }
        // The text is copied because the buffer it points into ends with this function.
        lines.push_back(TextLine{number, std::string(text)});
        start = end + 1;
    }
    return lines;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    return trim_right(text);
}

std::string_view trim_right(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

std::string_view columns(std::string_view record, std::size_t first, std::size_t width) {
    // substr throws when the start lies past the end, so short records are caught here; it clips
    // the width by itself.
    if (first >= record.size()) return {};
    return record.substr(first, width);
}

std::optional<double> parse_real(std::string_view text) {
    text = trim(text);
    // Check the form first: from_chars alone would also take "nan", "inf" and hexadecimal.
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    // Digits on both sides of the point count together, so "5." and ".5" pass while "." and "+" do
    // not.
    std::size_t mantissa_digits = 0;
    while (i < text.size() && is_digit(text[i])) ++i, ++mantissa_digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && is_digit(text[i])) ++i, ++mantissa_digits;
    }
    if (mantissa_digits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t exponent_digits = 0;
        while (i < text.size() && is_digit(text[i])) ++i, ++exponent_digits;
        // An exponent mark needs at least one digit after it: "3E" and "3E+" are refused.
        if (exponent_digits == 0) return std::nullopt;
    }
    // Whatever is left over refuses the text, such as the D in "1D5" or the blank in "1 2".
    if (i != text.size()) return std::nullopt;

    // strtod gives HUGE_VAL on overflow (rejected below) and 0 or a subnormal on underflow. The
    // program never changes the C locale, so the decimal point is '.'.
    const std::string digits(text);
    // strtod needs a terminating null character, which a string_view does not promise, hence the
    // copy in `digits`.
    const double value = std::strtod(digits.c_str(), nullptr);
    if (!std::isfinite(value) || std::abs(value) > kLargestMagnitude) return std::nullopt;
    return value;
}

std::optional<long> parse_integer(std::string_view text) {
    text = trim(text);
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t digits = text.size() - i;
    // Nine digits reach 999999999 at most, which fits a long even of 32 bits, so the conversion
    // below cannot overflow and its result needs no check.
    if (digits == 0 || digits > 9) return std::nullopt;
    for (std::size_t k = i; k < text.size(); ++k)
        if (!is_digit(text[k])) return std::nullopt;
    // from_chars takes a minus sign but no plus sign.
    if (text.front() == '+') text.remove_prefix(1);
    long value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// A run of separators counts as one: "1,,2" gives two items with no empty one between them, and
// separators at either end add nothing.
std::vector<std::string_view> split_items(std::string_view record) {
    std::vector<std::string_view> items;
    std::size_t i = 0;
    while (i < record.size()) {
        while (i < record.size() && (record[i] == ' ' || record[i] == '\t' || record[i] == ','))
            ++i;
        const std::size_t start = i;
        while (i < record.size() && record[i] != ' ' && record[i] != '\t' && record[i] != ',') ++i;
        if (i > start) items.push_back(record.substr(start, i - start));
    }
    return items;
}

bool has_keyword(std::string_view record, std::string_view keyword) {
    if (record.substr(0, keyword.size()) != keyword) return false;
    // The size test guards the read of the next character. "MODEL" does not match the keyword
    // "MODE", and neither does "MODE" followed by a tab.
    return record.size() == keyword.size() || record[keyword.size()] == ' ';
}

std::string text_after(std::string_view record, std::size_t keyword_length) {
    if (keyword_length >= record.size()) return {};
    return std::string(trim(record.substr(keyword_length)));
}

std::string in_quotes(std::string_view text) {
    constexpr std::size_t kLongest = 40;
    std::string quoted(1, '"');
    quoted += text.substr(0, kLongest);
    // The dots show that text was cut; a piece of exactly 40 characters is still shown whole.
    quoted += text.size() <= kLongest ? "\"" : "...\"";
    return quoted;
}

}  // namespace wavix_plot
