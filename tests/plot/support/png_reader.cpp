/*
 * Decodes PNG files with 8-bit samples and no interlacing into RGB bytes, using its own inflate
 * and checksum code. read_png walks the chunks, checks their CRCs and joins the IDAT bodies;
 * zlib_inflate unpacks the joined stream, after which read_png undoes the row filters and expands
 * grey or palette pixels to three bytes. One BitReader passes from block to block, so the bit
 * position carries over, and the blocks append to one output, which later matches copy from. Bad
 * deflate data throws InflateError, which zlib_inflate turns into false and an error text.
 */
#include "png_reader.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace plot_test {

namespace {

// A type of its own, so that the catch in zlib_inflate takes only faults of the stream and lets
// others, such as a failed allocation, pass.
class InflateError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Takes bits from the low end of each byte upwards, the order deflate uses. pos_ is the byte
// holding the next bit and bit_ (0 to 7) the place within it. The data is held by reference and
// must outlive the reader.
class BitReader {
  public:
    BitReader(const std::vector<std::uint8_t>& data, std::size_t start)
        : data_(data), pos_(start) {}

    // The first bit read becomes the lowest of the result: three bits from the byte 0x06 are 0, 1,
    // 1 and give 6. A count of 0 returns 0 and reads nothing, which symbols without extra bits
    // rely on.
    unsigned bits(int count) {
        unsigned value = 0;
        for (int k = 0; k < count; ++k) {
            if (pos_ >= data_.size()) throw InflateError("deflate stream ends early");
            const unsigned bit = (data_[pos_] >> bit_) & 1u;
            value |= bit << k;
            // pos_ may now equal the size; that is an error only if another bit is asked for.
            if (++bit_ == 8) bit_ = 0, ++pos_;
        }
        return value;
    }

    // On a byte boundary this does nothing, so a whole unread byte is never skipped.
    void align_to_byte() {
        if (bit_ != 0) bit_ = 0, ++pos_;
    }

    // Ignores bit_, so the reader must be aligned before the call.
    std::uint8_t byte() {
        if (pos_ >= data_.size()) throw InflateError("deflate stream ends early");
        return data_[pos_++];
    }

    std::size_t position() const { return pos_; }

  private:
    const std::vector<std::uint8_t>& data_;
    std::size_t pos_;
    int bit_ = 0;
};

// Canonical Huffman code given by its code lengths, decoded bit by bit (codes are at most 15 bits).
struct Huffman {
    // count[n] is the number of codes of length n, and symbols lists the coded symbols by length,
    // then by value. That is enough to decode, because canonical codes of one length are
    // consecutive numbers.
    std::array<int, 16> count{};
    std::vector<int> symbols;

    // Takes one length per symbol, 0 to 15, where 0 means the symbol has no code. The lengths {2,
    // 1, 3, 3} give symbols {1, 0, 2, 3}, with the groups starting at 0, 1 and 2.
    explicit Huffman(const std::vector<int>& lengths) {
        for (const int length : lengths) ++count[static_cast<std::size_t>(length)];
        // Symbols without a code must not shift the start of the first group.
        count[0] = 0;
        std::array<int, 16> offsets{};
        for (int length = 1; length < 16; ++length)
            offsets[length] = offsets[length - 1] + count[length - 1];
        symbols.assign(lengths.size(), 0);
        for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol)
            if (lengths[symbol] != 0)
                symbols[offsets[lengths[symbol]]++] = static_cast<int>(symbol);
    }

    // At each length, first is the lowest code of that length and index the place of its symbol.
    // With the lengths {2, 1, 3, 3} and the bits 1, 1, 0, length 1 has code 1 against first 0,
    // length 2 code 3 against first 2, both outside their one-code groups; at length 3 code 6
    // equals first, and symbols[2] is symbol 2.
    int decode(BitReader& in) const {
        int code = 0, first = 0, index = 0;
        for (int length = 1; length < 16; ++length) {
            // Huffman codes are stored highest bit first, unlike the other fields, so they are
            // built up one bit at a time.
            code |= static_cast<int>(in.bits(1));
            const int n = count[length];
            if (code - n < first) return symbols[static_cast<std::size_t>(index + (code - first))];
            index += n;
            first = (first + n) << 1;
            code <<= 1;
        }
        // Reached when 15 bits match no code, as with a table in which every length is 0.
        throw InflateError("invalid Huffman code");
    }
};

// Indexed by symbol - 257; the extra bits are added to the base. Symbol 265 has index 8, base 11
// and one extra bit, so it means length 11 or 12.
constexpr std::array<int, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                             15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                             67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<int, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Indexed by the distance symbol itself: symbol 4 has base 5 and one extra bit, so distance 5 or
// 6.
constexpr std::array<int, 30> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<int, 30> kDistanceExtra = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Decodes one block up to its end symbol 256. A match is read in a fixed order: length symbol, its
// extra bits, distance symbol, its extra bits.
void inflate_codes(BitReader& in, const Huffman& lengths, const Huffman& distances,
                   std::vector<std::uint8_t>& out) {
    while (true) {
        const int symbol = lengths.decode(in);
        if (symbol < 256) {
            out.push_back(static_cast<std::uint8_t>(symbol));
            continue;
        }
        if (symbol == 256) return;
        const int length_code = symbol - 257;
        // The fixed table assigns codes to symbols 286 and 287 too, but they stand for no length
        // and would index past the tables.
        if (length_code >= 29) throw InflateError("bad length symbol");
        const int length =
            kLengthBase[length_code] + static_cast<int>(in.bits(kLengthExtra[length_code]));
        const int distance_code = distances.decode(in);
        if (distance_code >= 30) throw InflateError("bad distance symbol");
        const auto distance =
            static_cast<std::size_t>(kDistanceBase[distance_code] +
                                     static_cast<int>(in.bits(kDistanceExtra[distance_code])));
        // out holds the earlier blocks as well, so a match may reach back across a block boundary.
        if (distance > out.size()) throw InflateError("distance before the start of the data");
        // Copied byte by byte because source and target may overlap: distance 1 with length 5
        // repeats the last byte five times. The index follows the growing end of out.
        for (int k = 0; k < length; ++k) out.push_back(out[out.size() - distance]);
    }
}

void inflate_stored(BitReader& in, std::vector<std::uint8_t>& out) {
    // The block header ends inside a byte, while the length fields start on the next boundary.
    in.align_to_byte();
    const unsigned length = in.byte() | (in.byte() << 8);
    const unsigned complement = in.byte() | (in.byte() << 8);
    if ((length ^ 0xFFFFu) != complement) throw InflateError("stored block length check fails");
    for (unsigned k = 0; k < length; ++k) out.push_back(in.byte());
}

void inflate_fixed(BitReader& in, std::vector<std::uint8_t>& out) {
    // All 288 symbols get a length, even the two that are not valid in data, because they take
    // part in numbering the codes.
    std::vector<int> lengths(288);
    for (int s = 0; s < 144; ++s) lengths[s] = 8;
    for (int s = 144; s < 256; ++s) lengths[s] = 9;
    for (int s = 256; s < 280; ++s) lengths[s] = 7;
    for (int s = 280; s < 288; ++s) lengths[s] = 8;
    // Two of the 32 five-bit codes stay unassigned, and decode throws on them.
    const std::vector<int> distance_lengths(30, 5);
    inflate_codes(in, Huffman(lengths), Huffman(distance_lengths), out);
}

// The block carries its own tables, themselves Huffman coded: first the code for the lengths, then
// the lengths, then the data.
void inflate_dynamic(BitReader& in, std::vector<std::uint8_t>& out) {
    const int literal_count = static_cast<int>(in.bits(5)) + 257;
    const int distance_count = static_cast<int>(in.bits(5)) + 1;
    const int code_length_count = static_cast<int>(in.bits(4)) + 4;
    // The lengths arrive in this order, and those not sent stay 0.
    constexpr std::array<int, 19> kOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                            11, 4,  12, 3, 13, 2, 14, 1, 15};
    std::vector<int> code_lengths(19, 0);
    for (int k = 0; k < code_length_count; ++k)
        code_lengths[kOrder[k]] = static_cast<int>(in.bits(3));
    const Huffman code_length_code(code_lengths);

    std::vector<int> lengths;
    // Literal and distance lengths form one sequence, since a repeat may run from the first table
    // into the second.
    while (static_cast<int>(lengths.size()) < literal_count + distance_count) {
        const int symbol = code_length_code.decode(in);
        if (symbol < 16) {
            lengths.push_back(symbol);
            continue;
        }
        // value stays 0 for symbols 17 and 18, which stand for runs of unused symbols; only 16
        // repeats the length before it.
        int repeat = 0, value = 0;
        if (symbol == 16) {
            if (lengths.empty()) throw InflateError("repeat with no previous length");
            value = lengths.back();
            repeat = 3 + static_cast<int>(in.bits(2));
        } else if (symbol == 17) {
            repeat = 3 + static_cast<int>(in.bits(3));
        } else {
            repeat = 11 + static_cast<int>(in.bits(7));
        }
        for (int k = 0; k < repeat; ++k) lengths.push_back(value);
    }
    // A repeat can step over the end: with 258 lengths wanted and 250 present, a run of 11 makes
    // 261.
    if (static_cast<int>(lengths.size()) != literal_count + distance_count)
        throw InflateError("code lengths overrun");
    const std::vector<int> literal_lengths(lengths.begin(), lengths.begin() + literal_count);
    const std::vector<int> distance_lengths(lengths.begin() + literal_count, lengths.end());
    inflate_codes(in, Huffman(literal_lengths), Huffman(distance_lengths), out);
}

// Does no range check: the caller must make sure that four bytes exist at this offset. Widening
// before the shift keeps a top byte of 128 or more out of the sign bit of int.
std::uint32_t read_be32(const std::vector<std::uint8_t>& data, std::size_t at) {
    return (std::uint32_t{data[at]} << 24) | (std::uint32_t{data[at + 1]} << 16) |
           (std::uint32_t{data[at + 2]} << 8) | std::uint32_t{data[at + 3]};
}

std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // The subtraction gives a mask of all ones when the low bit is set and 0 otherwise, so the
        // polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

// Picks the neighbour closest to a + b - c, ties going to a, then b. For 10, 20 and 15 the
// estimate is 15, so c is returned. The estimate can leave the range of a byte, hence int.
int paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

}  // namespace

// out must be empty on entry: blocks are appended to it and the checksum runs over all of it.
// After a failure it may hold part of the data.
bool zlib_inflate(const std::vector<std::uint8_t>& stream, std::vector<std::uint8_t>& out,
                  std::string& error) {
    try {
        if (stream.size() < 6) throw InflateError("zlib stream too short");
        // The low four bits name the method, 8 for deflate, and both header bytes read as one
        // number must divide by 31: 0x789C is 30876 = 31 x 996.
        if ((stream[0] & 0x0F) != 8 || ((stream[0] << 8) | stream[1]) % 31 != 0)
            throw InflateError("bad zlib header");
        // With this bit set, a dictionary identifier would stand where the first block is
        // expected.
        if (stream[1] & 0x20) throw InflateError("preset dictionary not supported");
        BitReader in(stream, 2);
        bool last = false;
        while (!last) {
            last = in.bits(1) == 1;
            const unsigned type = in.bits(2);
            if (type == 0)
                inflate_stored(in, out);
            else if (type == 1)
                inflate_fixed(in, out);
            else if (type == 2)
                inflate_dynamic(in, out);
            else
                throw InflateError("reserved block type");
        }
        // The checksum starts on a byte boundary, so the unused bits after the last block are
        // dropped first.
        in.align_to_byte();
        const std::size_t at = in.position();
        if (at + 4 > stream.size()) throw InflateError("missing Adler-32");
        // Both sums are reduced at every step and stay below 65521, so b fits the upper 16 bits.
        // Empty output gives 1.
        std::uint32_t a = 1, b = 0;
        for (const std::uint8_t byte : out) {
            a = (a + byte) % 65521;
            b = (b + a) % 65521;
        }
        if (((b << 16) | a) != read_be32(stream, at)) throw InflateError("Adler-32 mismatch");
        return true;
    } catch (const InflateError& failure) {
        error = failure.what();
        return false;
    }
}

// image is changed as soon as the header chunk is read, so its contents count only when the result
// is true.
bool read_png(const std::string& path, RgbImage& image, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    const std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(file)),
                                         std::istreambuf_iterator<char>());
    constexpr std::array<std::uint8_t, 8> kSignature = {137, 80, 78, 71, 13, 10, 26, 10};
    if (data.size() < 8 || !std::equal(kSignature.begin(), kSignature.end(), data.begin())) {
        error = "not a PNG file";
        return false;
    }
    std::vector<std::uint8_t> compressed;
    std::vector<std::uint8_t> palette;  // 3 bytes per entry
    // The -1 makes a file without a header chunk end as an unsupported colour type.
    int bit_depth = 0, colour_type = -1, interlace = 0;
    std::size_t at = 8;
    bool ended = false;
    while (!ended) {
        // Twelve bytes are the least a chunk takes: length, type and CRC, four each.
        if (at + 12 > data.size()) {
            error = "truncated chunk";
            return false;
        }
        const std::uint32_t length = read_be32(data, at);
        // Subtracting from the size, which the check above keeps from going below zero, avoids a
        // sum that a huge length could overflow.
        if (length > data.size() - at - 12) {
            error = "chunk longer than the file";
            return false;
        }
        const std::string type(data.begin() + static_cast<long>(at + 4),
                               data.begin() + static_cast<long>(at + 8));
        const std::uint8_t* body = data.data() + at + 8;
        // The CRC covers the type and the body but not the length field, hence the start at at + 4
        // and the size length + 4.
        if (crc32(data.data() + at + 4, length + 4) != read_be32(data, at + 8 + length)) {
            error = "CRC mismatch in chunk " + type;
            return false;
        }
        if (type == "IHDR" && length >= 13) {
            image.width = static_cast<int>(read_be32(data, at + 8));
            image.height = static_cast<int>(read_be32(data, at + 12));
            bit_depth = body[8];
            colour_type = body[9];
            interlace = body[12];
        } else if (type == "PLTE") {
            palette.assign(body, body + length);
        } else if (type == "IDAT") {
            // The compressed stream may be split between chunks at any byte, so it is joined
            // before inflating.
            compressed.insert(compressed.end(), body, body + length);
        } else if (type == "IEND") {
            ended = true;
        }
        at += 12 + length;
    }
    // With 8-bit samples this is also the number of bytes per pixel, which the filters need to
    // find the pixel to the left.
    int channels = 0;
    switch (colour_type) {
        case 0:
        case 3:
            channels = 1;
            break;
        case 2:
            channels = 3;
            break;
        case 4:
            channels = 2;
            break;
        case 6:
            channels = 4;
            break;
        default:
            error = "unsupported colour type " + std::to_string(colour_type);
            return false;
    }
    // The limit of 20000 a side keeps the largest image at 1.6 billion bytes, four channels
    // included.
    if (bit_depth != 8 || interlace != 0 || image.width <= 0 || image.height <= 0 ||
        image.width > 20000 || image.height > 20000) {
        error = "unsupported PNG layout";
        return false;
    }
    std::vector<std::uint8_t> raw;
    if (!zlib_inflate(compressed, raw, error)) return false;
    const auto stride = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(channels);
    const auto height = static_cast<std::size_t>(image.height);
    // Each row starts with one filter byte: an RGB image 10 pixels wide takes 31 bytes a row.
    if (raw.size() != height * (stride + 1)) {
        error = "image data of the wrong size";
        return false;
    }
    // Undo the per-row filters: each byte was predicted from its left, upper and upper-left bytes.
    std::vector<std::uint8_t> pixels(height * stride);
    // Top to bottom, because a row may be predicted from the finished row above it.
    for (std::size_t row = 0; row < height; ++row) {
        const std::uint8_t filter = raw[row * (stride + 1)];
        const std::uint8_t* in = raw.data() + row * (stride + 1) + 1;
        std::uint8_t* out = pixels.data() + row * stride;
        const std::uint8_t* up = row > 0 ? out - stride : nullptr;
        for (std::size_t i = 0; i < stride; ++i) {
            // Neighbours come from the decoded output, not the filtered input, and count as 0
            // outside the image.
            const int a = i >= static_cast<std::size_t>(channels) ? out[i - channels] : 0;
            const int b = up ? up[i] : 0;
            const int c = (up && i >= static_cast<std::size_t>(channels)) ? up[i - channels] : 0;
            int predicted = 0;
            switch (filter) {
                case 0:
                    predicted = 0;
                    break;
                case 1:
                    predicted = a;
                    break;
                case 2:
                    predicted = b;
                    break;
                case 3:
                    // The sum is formed in int and does not wrap: 200 and 100 give 150.
                    predicted = (a + b) / 2;
                    break;
                case 4:
                    predicted = paeth(a, b, c);
                    break;
                default:
                    error = "bad filter type";
                    return false;
            }
            // The cast wraps modulo 256, as the filters require: 250 + 10 is stored as 4.
            out[i] = static_cast<std::uint8_t>(in[i] + predicted);
        }
    }
    image.rgb.resize(height * static_cast<std::size_t>(image.width) * 3);
    for (std::size_t p = 0; p < height * static_cast<std::size_t>(image.width); ++p) {
        const std::uint8_t* px = pixels.data() + p * static_cast<std::size_t>(channels);
        if (colour_type == 3) {
            const std::size_t entry = static_cast<std::size_t>(px[0]) * 3;
            // Index 5 needs palette bytes 15 to 17. A file without a palette fails here at its
            // first pixel.
            if (entry + 3 > palette.size()) {
                error = "palette index beyond the palette";
                return false;
            }
            std::copy_n(palette.begin() + static_cast<long>(entry), 3, image.rgb.begin() + static_cast<long>(p * 3));
            continue;
        }
        // One or two channels mean grey, copied to all three colours; an alpha sample, second or
        // fourth, is dropped.
        const bool grey = channels <= 2;
        image.rgb[p * 3] = px[0];
        image.rgb[p * 3 + 1] = grey ? px[0] : px[1];
        image.rgb[p * 3 + 2] = grey ? px[0] : px[2];
    }
    return true;
}

}  // namespace plot_test
