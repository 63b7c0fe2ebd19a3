/*
 * Streams a text file to a visitor line by line and supplies the strict parsing helpers the record
 * readers build on. for_each_text_line has the size checked first, then feeds blocks to a
 * LineSplitter, which joins lines cut at block borders, checks them and hands them on. Problems
 * are thrown as MalformedFile, so a visitor may already have seen the earlier lines by then. The
 * helpers that return a string_view point into the caller's text, which must outlive the result.
 */
#include "plot/readers/text_file.h"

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

}  // namespace

std::string hex_byte(unsigned char byte) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

// The base class is initialised first, so describe still reads file before it is moved into file_.
MalformedFile::MalformedFile(std::string file, int line, const std::string& problem)
    : std::runtime_error(describe(file, line, problem)), file_(std::move(file)), line_(line) {}

std::uintmax_t checked_file_size(const std::filesystem::path& path,
                                 const std::string& display_name, std::uintmax_t limit) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error) throw MalformedFile(display_name, 0, "cannot be read");
    if (std::filesystem::is_directory(status))
        throw MalformedFile(display_name, 0, "is a directory, not a file");
    if (!std::filesystem::is_regular_file(status))
        throw MalformedFile(display_name, 0, "is not a regular file");
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) throw MalformedFile(display_name, 0, "cannot be read");
    if (size > limit) {
        const std::uintmax_t mib = 1024 * 1024;
        // A limit of whole mebibytes reads as "512 MiB", another such as 1000 as "1000 bytes".
        const std::string largest = limit % mib == 0 ? std::to_string(limit / mib) + " MiB"
                                                     : std::to_string(limit) + " bytes";
        throw MalformedFile(display_name, 0,
                            "is " + std::to_string(size) + " bytes, more than the " + largest +
                                " a result file can have: not read");
    }
    return size;
}

namespace {

// Splits the bytes of a file into lines and checks each one.
class LineSplitter {
  public:
    LineSplitter(const std::string& display_name,
                 const std::function<void(const TextLine&)>& visit)
        : display_name_(display_name), visit_(visit) {}

    // Takes the next piece of the file: every line it completes is visited.
    void take(std::string_view piece) {
        while (!piece.empty()) {
            const std::size_t end = piece.find('\n');
            const std::string_view part = piece.substr(0, end);
            // Checked before appending, so that a file without newlines does not grow pending_
            // beyond the limit. The extra character leaves room for a final "\r": 4096 characters
            // plus "\r" pass here, while 4097 others are refused in finish_line. The line is not
            // counted yet, hence number_ + 1.
            if (pending_.size() + part.size() > kMaxLineLength + 1) too_long(number_ + 1);
            pending_.append(part);
            // No newline in this piece: the part stays in pending_ until a later piece or end()
            // completes it.
            if (end == std::string_view::npos) return;
            finish_line();
            piece.remove_prefix(end + 1);
        }
    }

    // The end of the file: a last line without its newline is visited too.
    void end() {
        // pending_ is empty after a final newline, so no extra blank line is visited.
        if (!pending_.empty()) finish_line();
    }

  private:
    [[noreturn]] void too_long(int number) const {
        throw MalformedFile(display_name_, number,
                            "line longer than " + std::to_string(kMaxLineLength) +
                                " characters: not a result file");
    }

    void finish_line() {
        line_.number = ++number_;
        std::string_view text = pending_;
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        if (text.size() > kMaxLineLength) too_long(number_);
        for (const char c : text) {
            // As a signed char, a byte from 0x80 up would be negative and be taken for a control
            // character; unsigned, accented letters pass. A "\r" left inside the line is refused.
            const auto byte = static_cast<unsigned char>(c);
            if ((byte < 0x20 && c != '\t') || byte == 0x7F)
                throw MalformedFile(display_name_, number_,
                                    "control character " + hex_byte(byte) + ": not a text file");
        }
        line_.text.assign(text);
        pending_.clear();
        // line_ is reused for the next line, so a visitor that keeps the text must copy it, as
        // read_text_lines does.
        visit_(line_);
    }

    // References, not copies: both must outlive the splitter, as the arguments of
    // for_each_text_line do.
    const std::string& display_name_;
    const std::function<void(const TextLine&)>& visit_;
    std::string pending_;
    TextLine line_;
    int number_ = 0;
};

}  // namespace

void for_each_text_line(const std::filesystem::path& path, const std::string& display_name,
                        const std::function<void(const TextLine&)>& visit) {
    const std::uintmax_t size = checked_file_size(path, display_name);
    if (size == 0) throw MalformedFile(display_name, 0, "is empty");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw MalformedFile(display_name, 0, "cannot be read");
    LineSplitter lines(display_name, visit);
    std::vector<char> buffer(1 << 20);
    std::uintmax_t read = 0;
    // A short last read sets the fail bit but still reports its bytes in gcount, so they are taken
    // before the loop ends; bad() afterwards tells a real read error from the end of the file.
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        read += static_cast<std::uintmax_t>(in.gcount());
        // A file still being written must not be read past the limit checked above.
        if (read > kMaxFileBytes) throw MalformedFile(display_name, 0, "grows while it is read");
        lines.take(std::string_view(buffer.data(), static_cast<std::size_t>(in.gcount())));
    }
    if (in.bad()) throw MalformedFile(display_name, 0, "cannot be read");
    lines.end();
}

std::vector<TextLine> read_text_lines(const std::filesystem::path& path,
                                      const std::string& display_name) {
    std::vector<TextLine> lines;
    for_each_text_line(path, display_name, [&lines](const TextLine& line) { lines.push_back(line); });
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
    // substr throws when first lies past the end, so a short record is answered here.
    if (first >= record.size()) return {};
    return record.substr(first, width);
}

std::optional<double> parse_real(std::string_view text) {
    text = trim(text);
    // Check the form first: from_chars alone would also take "nan", "inf" and hexadecimal.
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t mantissa_digits = 0;
    while (i < text.size() && is_digit(text[i])) ++i, ++mantissa_digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && is_digit(text[i])) ++i, ++mantissa_digits;
    }
    // Also turns away empty text, which makes text.front() below valid. "5." and ".5" pass, a lone
    // "." does not.
    if (mantissa_digits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t exponent_digits = 0;
        while (i < text.size() && is_digit(text[i])) ++i, ++exponent_digits;
        if (exponent_digits == 0) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;

    // from_chars takes no '+' sign; it is fast, which counts in a table of millions of values.
    // Out of range it gives nothing: strtod then tells overflow (HUGE_VAL, rejected below) from
    // underflow (0 or a subnormal). The program never changes the C locale, so the decimal
    // point is '.'.
    const std::string_view unsigned_text = text.front() == '+' ? text.substr(1) : text;
    double value = 0.0;
    const auto [end, error] =
        std::from_chars(unsigned_text.data(), unsigned_text.data() + unsigned_text.size(), value);
    if (error == std::errc::result_out_of_range) {
        // strtod needs a terminated string, hence the copy. "1E999" becomes infinity and is
        // refused below; "1E-999" becomes 0 and is accepted.
        value = std::strtod(std::string(text).c_str(), nullptr);
    } else if (error != std::errc() || end != unsigned_text.data() + unsigned_text.size()) {
        return std::nullopt;
    }
    if (!std::isfinite(value) || std::abs(value) > kLargestMagnitude) return std::nullopt;
    return value;
}

std::optional<long> parse_integer(std::string_view text) {
    text = trim(text);
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t digits = text.size() - i;
    // Nine digits give at most 999999999, which fits a long of 32 bits, so the from_chars result
    // needs no check.
    if (digits == 0 || digits > 9) return std::nullopt;
    for (std::size_t k = i; k < text.size(); ++k)
        if (!is_digit(text[k])) return std::nullopt;
    if (text.front() == '+') text.remove_prefix(1);
    long value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

std::vector<std::string_view> split_items(std::string_view record) {
    std::vector<std::string_view> items;
    std::size_t i = 0;
    while (i < record.size()) {
        // A run of separators counts as one: "1, 2,,3" gives three items and no empty one.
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
    // "CM" thus does not match "CMX 1"; a tab after the keyword does not count as a blank.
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
    // Exactly 40 characters are shown whole; from 41 on, the first 40 are followed by dots.
    quoted += text.size() <= kLongest ? "\"" : "...\"";
    return quoted;
}

}  // namespace wavix_plot
