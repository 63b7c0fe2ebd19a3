/*
 * Loads a two-dimensional array of non-negative single-precision values from a NumPy .npy file.
 * The whole file is read into memory and then checked from front to back: magic, format version,
 * header length, header text, and the size of the data against the declared shape. HeaderParser
 * turns the header into a map of entries, and declared_shape accepts it only for the one layout
 * read here. Each step relies on the bounds set by the ones before it, so their order matters.
 * Comparing the shape with what the run expects is a separate call, made on the finished matrix.
 */
#include "npy_reader.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <string_view>

#include "svg_writer.h"
#include "text_file.h"

namespace wavix_plot {

namespace {

// Six bytes, 0x93 and five letters, so the format version stands at bytes 6 and 7.
constexpr std::string_view kMagic = "\x93NUMPY";
constexpr std::size_t kFloatBytes = 4;

// Goes from the last byte to the first, so the hex bytes 76 00 give 0x0076 = 118. The result holds
// four bytes; with a larger count the highest ones would be shifted out.
std::uint32_t little_endian(const unsigned char* bytes, std::size_t count) {
    std::uint32_t value = 0;
    for (std::size_t k = count; k-- > 0;) value = (value << 8) | bytes[k];
    return value;
}

// The header dictionary, a Python literal such as
// {'descr': '<f4', 'fortran_order': False, 'shape': (3, 4), }: its values as written, a
// string without its quotes, True/False, or a tuple of whole numbers.
struct HeaderValue {
    std::string text;                 // a string's content, or "True"/"False"
    std::optional<std::vector<std::size_t>> shape;  // a tuple
};

// Reads just the few Python literals that such a header needs. It refers to the caller's text and
// file name, but the map it returns owns its strings.
class HeaderParser {
  public:
    HeaderParser(std::string_view text, const std::string& file) : text_(text), file_(file) {}

    std::map<std::string, HeaderValue> dictionary() {
        std::map<std::string, HeaderValue> entries;
        expect('{');
        // Looking for the brace at the top of the loop allows a comma after the last entry. After
        // a value without a comma, the brace must come next.
        while (!take('}')) {
            const std::string key = quoted();
            expect(':');
            // Checked before the value is stored, since the assignment below would silently
            // replace the first one.
            if (entries.count(key)) fail("the header names " + in_quotes(key) + " twice");
            entries[key] = value();
            if (!take(',')) {
                expect('}');
                break;
            }
        }
        skip_blanks();
        if (at_ < text_.size()) fail("the header holds more than its dictionary");
        return entries;
    }

  private:
    [[noreturn]] void fail(const std::string& problem) const { throw MalformedFile(file_, 0, problem); }

    void skip_blanks() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n')) ++at_;
    }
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
        // The string ends at the next quote of the kind that opened it; the other kind may stand
        // inside, and a backslash has no special meaning.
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
            // The thirteenth digit is refused, so a size is at most 999,999,999,999. The limit
            // counts leading zeros too.
            if (at_ - first >= 12) fail("the header gives an impossible array size");
            value = value * 10 + static_cast<std::size_t>(text_[at_] - '0');
        }
        if (at_ == first) fail("the header's shape holds something other than whole numbers");
        return value;
    }
    HeaderValue value() {
        skip_blanks();
        HeaderValue read;
        if (take('(')) {
            read.shape.emplace();
            // '(3, 4)' gives 3 and 4, '(3,)' a single 3 and '()' an empty shape. How many
            // dimensions are allowed is left to declared_shape.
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
            for (const std::string_view word : {std::string_view("True"), std::string_view("False")})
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

// The size has to be the measured size of the file: if fewer bytes can be read, this throws rather
// than return a string with zeros at its end.
std::string read_bytes(const std::filesystem::path& path, const std::string& file,
                       std::uintmax_t size) {
    std::string bytes(static_cast<std::size_t>(size), '\0');
    std::ifstream in(path, std::ios::binary);
    if (!in || !in.read(bytes.data(), static_cast<std::streamsize>(size)))
        throw MalformedFile(file, 0, "cannot be read");
    return bytes;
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
    // Exactly three entries, together with the three lookups by name, mean that no other key can
    // be present.
    if (entries.size() != 3)
        throw MalformedFile(file, 0, "the header holds other keys than 'descr', 'fortran_order' "
                                     "and 'shape'");
    const HeaderValue& type = entry("descr");
    if (type.shape || type.text != "<f4")
        throw MalformedFile(file, 0,
                            "holds values of type " + in_quotes(type.text) +
                                ", not '<f4' (little-endian single precision)");
    if (entry("fortran_order").text != "False")
        throw MalformedFile(file, 0, "is not in C order (fortran_order is not False)");
    const HeaderValue& shape = entry("shape");
    // The optional is empty when the value was a string or truth value; '(12,)' has one dimension
    // and is refused as well.
    if (!shape.shape || shape.shape->size() != 2)
        throw MalformedFile(file, 0, "holds no two-dimensional array");
    return *shape.shape;
}

}  // namespace

FloatMatrix read_npy_matrix(const std::filesystem::path& path, const std::string& display_name) {
    const std::uintmax_t size = checked_file_size(path, display_name);
    const std::string bytes = read_bytes(path, display_name, size);
    // Unsigned, because a plain char may be signed and bytes above 0x7F would then turn negative
    // in the version and lengths.
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    // Ten bytes cover the magic, the version and a two-byte length, so the reads of data[6] and
    // data[7] stay inside the file.
    if (bytes.size() < 10 || std::string_view(bytes).substr(0, kMagic.size()) != kMagic)
        throw MalformedFile(display_name, 0, "is no NumPy array file (no \\x93NUMPY magic)");
    const int major = data[6], minor = data[7];
    if ((major != 1 && major != 2) || minor != 0)
        throw MalformedFile(display_name, 0,
                            "has array format version " + std::to_string(major) + "." +
                                std::to_string(minor) + ", not 1.0 or 2.0");
    // The length field takes two bytes in format 1.0 and four in 2.0, so the header starts at byte
    // 10 or 12.
    const std::size_t length_bytes = major == 1 ? 2 : 4;
    const std::size_t header_start = 8 + length_bytes;
    // Only ten bytes are certain so far, and format 2.0 needs twelve. Without this test the
    // subtraction below could wrap around to a huge size.
    if (bytes.size() < header_start)
        throw MalformedFile(display_name, 0, "ends inside its header");
    const std::size_t header_length = little_endian(data + 8, length_bytes);
    if (header_length > bytes.size() - header_start)
        throw MalformedFile(display_name, 0, "ends inside its header");
    const std::string_view header = std::string_view(bytes).substr(header_start, header_length);
    if (header.empty() || header.back() != '\n')
        throw MalformedFile(display_name, 0, "has a header that does not end its line");
    // The closing newline is left out. A byte above 0x7F fails either way: as a signed char it is
    // below ' ', as an unsigned one above '~'.
    for (const char c : header.substr(0, header.size() - 1))
        if (c < ' ' || c > '~')
            throw MalformedFile(display_name, 0,
                                "has a header byte " + hex_byte(static_cast<unsigned char>(c)) +
                                    " that is no printable ASCII character");
    const std::vector<std::size_t> shape = declared_shape(header, display_name);

    FloatMatrix matrix;
    matrix.rows = shape[0];
    matrix.columns = shape[1];
    const std::size_t available = bytes.size() - header_start - header_length;
    // Sizes of up to 12 digits each cannot overflow the product below; the file's size bounds
    // what is read.
    const double wanted = static_cast<double>(matrix.rows) * static_cast<double>(matrix.columns) *
                          static_cast<double>(kFloatBytes);
    // A 3 x 4 array needs 3 * 4 * 4 = 48 bytes; both fewer and more are refused. A match also
    // shows that the integer product in the resize below fits, as it is a quarter of a real size.
    if (wanted != static_cast<double>(available))
        throw MalformedFile(display_name, 0,
                            "holds " + std::to_string(available) + " bytes of data, but its " +
                                std::to_string(matrix.rows) + " x " +
                                std::to_string(matrix.columns) + " array needs " +
                                number_text("%.0f", wanted) +
                                " bytes: the file is cut short or damaged");
    const unsigned char* values = data + header_start + header_length;
    matrix.values.resize(matrix.rows * matrix.columns);
    for (std::size_t k = 0; k < matrix.values.size(); ++k) {
        // Built from single bytes, so the result does not depend on the machine's byte order: 00
        // 00 80 3F becomes 0x3F800000, which is 1.0.
        const float value = std::bit_cast<float>(little_endian(values + k * kFloatBytes, kFloatBytes));
        // Values run row by row: with 4 columns, k = 5 is reported as row 2, column 2. An array of
        // zero columns has no values, so the division by columns is not reached.
        if (!std::isfinite(value) || value < 0)
            throw MalformedFile(display_name, 0,
                                "row " + std::to_string(k / matrix.columns + 1) + ", column " +
                                    std::to_string(k % matrix.columns + 1) +
                                    " holds no field (a finite value of 0 V/m or more)");
        matrix.values[k] = value;
    }
    return matrix;
}

void check_matrix_shape(const FloatMatrix& matrix, std::size_t rows, std::size_t columns,
                        const std::string& display_name, const std::string& what) {
    // Rows and columns are compared separately, so a 4 x 3 array is refused for a 3 x 4 run
    // although both hold 12 values. Reading the file only checks it against its own header.
    if (matrix.rows == rows && matrix.columns == columns) return;
    throw MalformedFile(display_name, 0,
                        "holds a " + std::to_string(matrix.rows) + " x " +
                            std::to_string(matrix.columns) + " array, but the run has " +
                            std::to_string(rows) + " x " + std::to_string(columns) + " " + what +
                            ": the file is not this run's");
}

}  // namespace wavix_plot
