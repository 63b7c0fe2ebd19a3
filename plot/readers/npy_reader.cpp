/*
 * Reads a two-dimensional NumPy array of field values, from disk or from bytes in memory, one row
 * at a time. The constructor checks the structure once (magic, version, header dictionary, exact
 * data size) and keeps the shape and the data offset, from which read_row seeks straight to a row
 * and checks its values. Rows share one stream and one byte buffer, so calls on the same object
 * must not overlap, although read_row is const. read_npy_matrix uses the same path to load a whole
 * array, and check_matrix_shape compares an array with the dimensions of the run.
 */
#include "plot/readers/npy_reader.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <string_view>

#include "plot/readers/number_text.h"
#include "plot/readers/text_file.h"

namespace wavix_plot {

namespace {

// The hex escape ends at N, which is no hex digit, so this is six bytes: 0x93 and the five
// letters.
constexpr std::string_view kMagic = "\x93NUMPY";
constexpr std::size_t kFloatBytes = 4;

// Starts from the last byte, the most significant one, so the result does not depend on the byte
// order of the machine. The bytes 0x76 0x00 give 0x0076 = 118. The count may be 4 at most, the
// width of the result.
std::uint32_t little_endian(const unsigned char* bytes, std::size_t count) {
    std::uint32_t value = 0;
    for (std::size_t k = count; k-- > 0;) value = (value << 8) | bytes[k];
    return value;
}

// The header dictionary, a Python literal such as
// {'descr': '<f4', 'fortran_order': False, 'shape': (3, 4), }: its values as written, a
// string without its quotes, True/False, or a tuple of whole numbers.
struct HeaderValue {
    std::string text;                               // a string's content, or "True"/"False"
    // Set even for an empty tuple, so an absent shape means that the value was no tuple.
    std::optional<std::vector<std::size_t>> shape;  // a tuple
};

// A single cursor moves forward through the text, and dictionary() uses it up, so one parser reads
// one header. It keeps a view and a reference: the header text and the file name must outlive it,
// while the values it returns are copies.
class HeaderParser {
  public:
    HeaderParser(std::string_view text, const std::string& file) : text_(text), file_(file) {}

    std::map<std::string, HeaderValue> dictionary() {
        std::map<std::string, HeaderValue> entries;
        expect('{');
        while (!take('}')) {
            const std::string key = quoted();
            expect(':');
            // Without this a second entry would silently replace the first.
            if (entries.count(key)) fail("the header names " + in_quotes(key) + " twice");
            entries[key] = value();
            // After a comma the loop looks for the closing brace again, so the trailing comma in
            // "(3, 4), }" is accepted. Without a comma nothing but the brace may follow.
            if (!take(',')) {
                expect('}');
                break;
            }
        }
        skip_blanks();
        // Blanks may follow the brace, since NumPy pads its headers with spaces and a newline.
        if (at_ < text_.size()) fail("the header holds more than its dictionary");
        return entries;
    }

  private:
    [[noreturn]] void fail(const std::string& problem) const {
        throw MalformedFile(file_, 0, problem);
    }

    void skip_blanks() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n')) ++at_;
    }
    // Skips blanks even when it returns false, which does no harm because the other reading
    // methods skip them as well.
    bool take(char c) {
        skip_blanks();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    void expect(char c) {
        if (!take(c)) fail(std::string("the header is no array description (") + c + " expected)");
    }
    std::string quoted() {
        skip_blanks();
        if (at_ >= text_.size() || (text_[at_] != '\'' && text_[at_] != '"'))
            fail("the header is no array description (a quoted name expected)");
        const char quote = text_[at_++];
        // Only the same kind of quote closes the name, and a backslash has no special meaning.
        const std::size_t end = text_.find(quote, at_);
        if (end == std::string_view::npos) fail("the header has an unclosed quote");
        const std::string content(text_.substr(at_, end - at_));
        at_ = end + 1;
        return content;
    }
    std::size_t whole_number() {
        skip_blanks();
        std::size_t value = 0;
        const std::size_t first = at_;
        for (; at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9'; ++at_) {
            // Fires on the 13th digit, leading zeros included, so the largest result is
            // 999999999999.
            if (at_ - first >= 12) fail("the header gives an impossible array size");
            value = value * 10 + static_cast<std::size_t>(text_[at_] - '0');
        }
        // No digit was consumed, as with a minus sign or a quote.
        if (at_ == first) fail("the header's shape holds something other than whole numbers");
        return value;
    }
    // The first character decides: a parenthesis starts a tuple, a quote a string, and anything
    // else must be True or False.
    HeaderValue value() {
        skip_blanks();
        HeaderValue read;
        if (take('(')) {
            read.shape.emplace();
            // The same comma rule as in dictionary(): "(3,)" and "()" both parse here, and
            // declared_shape then refuses them for not having two sizes.
            while (!take(')')) {
                read.shape->push_back(whole_number());
                if (!take(',')) {
                    expect(')');
                    break;
                }
            }
        } else if (at_ < text_.size() && (text_[at_] == '\'' || text_[at_] == '"')) {
            read.text = quoted();
        } else {
            // The cursor never passes the end of the text, so substr cannot throw; at the very end
            // it gives an empty view that matches neither word.
            for (const std::string_view word :
                 {std::string_view("True"), std::string_view("False")})
                if (text_.substr(at_, word.size()) == word) {
                    at_ += word.size();
                    read.text = word;
                    return read;
                }
            fail("the header holds a value that is no string, truth value or shape");
        }
        return read;
    }

    std::string_view text_;
    const std::string& file_;
    std::size_t at_ = 0;
};

// `count` bytes from `offset` of the stream; false when the stream ends before them.
bool read_at(std::istream& in, std::uintmax_t offset, unsigned char* bytes, std::size_t count) {
    // A read that ran short leaves the stream in a failed state, and without clearing it the next
    // seek and read would fail too.
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(reinterpret_cast<char*>(bytes), static_cast<std::streamsize>(count));
    // A failed seek also ends here, because the read then delivers 0 bytes. Asking for 0 bytes
    // succeeds.
    return in.gcount() == static_cast<std::streamsize>(count);
}

// The array's shape from the header, after checking that the values are what the program
// writes.
std::vector<std::size_t> declared_shape(std::string_view header, const std::string& file) {
    const std::map<std::string, HeaderValue> entries = HeaderParser(header, file).dictionary();
    const auto entry = [&](const char* key) -> const HeaderValue& {
        const auto found = entries.find(key);
        if (found == entries.end())
            throw MalformedFile(file, 0, std::string("the header has no \"") + key + "\"");
        return found->second;
    };
    // Keys are unique in the map, so a count of three together with the three lookups below proves
    // that exactly the expected keys are there.
    if (entries.size() != 3)
        throw MalformedFile(file, 0,
                            "the header holds other keys than 'descr', 'fortran_order' "
                            "and 'shape'");
    const HeaderValue& type = entry("descr");
    if (type.shape || type.text != "<f4")
        throw MalformedFile(file, 0,
                            "holds values of type " + in_quotes(type.text) +
                                ", not '<f4' (little-endian single precision)");
    if (entry("fortran_order").text != "False")
        throw MalformedFile(file, 0, "is not in C order (fortran_order is not False)");
    const HeaderValue& shape = entry("shape");
    if (!shape.shape || shape.shape->size() != 2)
        throw MalformedFile(file, 0, "holds no two-dimensional array");
    return *shape.shape;
}

}  // namespace

// The size is taken once, before opening, and the constructor measures the header and the data
// against it.
NpyFieldFile NpyFieldFile::open(const std::filesystem::path& path, const std::string& display_name,
                                std::uintmax_t largest) {
    const std::uintmax_t size = checked_file_size(path, display_name, largest);
    auto in = std::make_unique<std::ifstream>(path, std::ios::binary);
    if (!*in) throw MalformedFile(display_name, 0, "cannot be read");
    return NpyFieldFile(std::move(in), size, display_name);
}

NpyFieldFile NpyFieldFile::from_bytes(std::string bytes, const std::string& display_name) {
    // Taken before the move: within the call below, the order in which the arguments are evaluated
    // is not fixed.
    const std::uintmax_t size = bytes.size();
    return NpyFieldFile(std::make_unique<std::istringstream>(std::move(bytes)), size, display_name);
}

NpyFieldFile::NpyFieldFile(std::unique_ptr<std::istream> in, std::uintmax_t size,
                           const std::string& display_name)
    : in_(std::move(in)), file_(display_name) {
    unsigned char prefix[12] = {};
    // A file shorter than 12 bytes is read as far as it goes, and the rest of the prefix stays
    // zero.
    const std::size_t prefix_bytes = static_cast<std::size_t>(std::min<std::uintmax_t>(size, 12));
    if (!read_at(*in_, 0, prefix, prefix_bytes)) throw MalformedFile(file_, 0, "cannot be read");
    // Ten bytes are the shortest possible start: 6 of magic, 2 of version and 2 of header length.
    if (size < 10 ||
        std::string_view(reinterpret_cast<const char*>(prefix), kMagic.size()) != kMagic)
        throw MalformedFile(file_, 0, "is no NumPy array file (no \\x93NUMPY magic)");
    const int major = prefix[6], minor = prefix[7];
    if ((major != 1 && major != 2) || minor != 0)
        throw MalformedFile(file_, 0,
                            "has array format version " + std::to_string(major) + "." +
                                std::to_string(minor) + ", not 1.0 or 2.0");
    // Version 1.0 stores the header length in 2 bytes and 2.0 in 4, so the header starts at byte
    // 10 or 12.
    const std::size_t length_bytes = major == 1 ? 2 : 4;
    const std::size_t header_start = 8 + length_bytes;
    // Catches a version 2.0 file of 10 or 11 bytes, for which the unsigned subtraction below would
    // wrap around to a huge number.
    if (size < header_start) throw MalformedFile(file_, 0, "ends inside its header");
    const std::size_t header_length = little_endian(prefix + 8, length_bytes);
    if (header_length > size - header_start)
        throw MalformedFile(file_, 0, "ends inside its header");
    // Tested before the string is allocated, since a 4-byte length can announce up to 4 GiB.
    if (header_length > kLargestArrayHeader)
        throw MalformedFile(file_, 0,
                            "has a header of " + std::to_string(header_length) +
                                " bytes, more than the " + std::to_string(kLargestArrayHeader) +
                                " an array description can have");
    std::string header(header_length, '\0');
    if (!read_at(*in_, header_start, reinterpret_cast<unsigned char*>(header.data()),
                 header_length))
        throw MalformedFile(file_, 0, "cannot be read");
    if (header.empty() || header.back() != '\n')
        throw MalformedFile(file_, 0, "has a header that does not end its line");
    // The closing newline, tested just above, is left out. Bytes from 0x80 up are refused whether
    // char is signed (below the space) or unsigned (above the tilde).
    for (const char c : std::string_view(header).substr(0, header.size() - 1))
        if (c < ' ' || c > '~')
            throw MalformedFile(file_, 0,
                                "has a header byte " + hex_byte(static_cast<unsigned char>(c)) +
                                    " that is no printable ASCII character");
    const std::vector<std::size_t> shape = declared_shape(header, file_);
    rows_ = shape[0];
    columns_ = shape[1];
    // An array of 0 x 0 passes, while 0 x 5 or 5 x 0 is refused.
    if ((rows_ == 0) != (columns_ == 0))
        throw MalformedFile(file_, 0,
                            "holds an empty array of " + std::to_string(rows_) + " x " +
                                std::to_string(columns_) + ": no fields");
    data_start_ = header_start + header_length;
    const std::uintmax_t available = size - data_start_;
    // Sizes of up to 12 digits each cannot overflow the product below in a double; the file's
    // size, checked against it exactly, bounds every row read.
    const double wanted = static_cast<double>(rows_) * static_cast<double>(columns_) *
                          static_cast<double>(kFloatBytes);
    // A 3 x 4 array needs 3 * 4 * 4 = 48 bytes. Both 47 and 49 fail, so surplus bytes are refused
    // as well as missing ones.
    if (wanted != static_cast<double>(available))
        throw MalformedFile(file_, 0,
                            "holds " + std::to_string(available) + " bytes of data, but its " +
                                std::to_string(rows_) + " x " + std::to_string(columns_) +
                                " array needs " + number_text("%.0f", wanted) +
                                " bytes: the file is cut short or damaged");
}

// Rows count from 0 here and from 1 in the messages. Both buffers are resized, not rebuilt, so a
// caller that passes the same vector again avoids new allocations. After a throw the vector may
// hold part of the row.
void NpyFieldFile::read_row(std::size_t row, std::vector<float>& values) const {
    bytes_.resize(columns_ * kFloatBytes);
    values.resize(columns_);
    // The buffer is exactly one row long, so its size is also the step between rows: with 4
    // columns and data from byte 128, row 2 starts at 128 + 2 * 16 = 160.
    if (row >= rows_ ||
        !read_at(*in_, data_start_ + static_cast<std::uintmax_t>(row) * bytes_.size(),
                 bytes_.data(), bytes_.size()))
        throw MalformedFile(file_, 0,
                            "row " + std::to_string(row + 1) +
                                " cannot be read: the file changed while it was read");
    for (std::size_t k = 0; k < columns_; ++k) {
        const float value =
            std::bit_cast<float>(little_endian(bytes_.data() + k * kFloatBytes, kFloatBytes));
        // NaN is not below 0, so the comparison alone would let it through. Negative zero passes.
        if (!std::isfinite(value) || value < 0)
            throw MalformedFile(file_, 0,
                                "row " + std::to_string(row + 1) + ", column " +
                                    std::to_string(k + 1) +
                                    " holds no field (a finite value of 0 V/m or more)");
        values[k] = value;
    }
}

// Throws at the first bad value and otherwise has no result. It holds one row at a time, so a
// large file can be checked before its rows are used.
void NpyFieldFile::check_every_row() const {
    std::vector<float> values;
    for (std::size_t row = 0; row < rows_; ++row) read_row(row, values);
}

// Replaces the content of out. The row is not checked here and must be below rows.
void FloatMatrix::read_row(std::size_t row, std::vector<float>& out) const {
    const auto first = values.begin() + static_cast<std::ptrdiff_t>(row * columns);
    out.assign(first, first + static_cast<std::ptrdiff_t>(columns));
}

FloatMatrix read_npy_matrix(const std::filesystem::path& path, const std::string& display_name) {
    const NpyFieldFile file = NpyFieldFile::open(path, display_name, kMaxFileBytes);
    FloatMatrix matrix;
    matrix.rows = file.row_count();
    matrix.columns = file.column_count();
    // The constructor has matched this product with the size of the file, so a false shape in the
    // header cannot cause a huge reservation.
    matrix.values.reserve(matrix.rows * matrix.columns);
    std::vector<float> row;
    for (std::size_t p = 0; p < matrix.rows; ++p) {
        file.read_row(p, row);
        matrix.values.insert(matrix.values.end(), row.begin(), row.end());
    }
    return matrix;
}

// Both dimensions must agree in order: a 4 x 3 array is refused where the run has 3 x 4. The text
// in what follows the expected numbers in the message and says what they count.
void check_matrix_shape(const FieldRows& matrix, std::size_t rows, std::size_t columns,
                        const std::string& display_name, const std::string& what) {
    if (matrix.row_count() == rows && matrix.column_count() == columns) return;
    throw MalformedFile(display_name, 0,
                        "holds a " + std::to_string(matrix.row_count()) + " x " +
                            std::to_string(matrix.column_count()) + " array, but the run has " +
                            std::to_string(rows) + " x " + std::to_string(columns) + " " + what +
                            ": the file is not this run's");
}

}  // namespace wavix_plot
