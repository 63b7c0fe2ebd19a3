// The screenshot reader of the browser test: zlib inflate (stored, fixed and dynamic Huffman
// blocks) and the PNG row filters.
#include "support/png_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/run_fixtures.h"

namespace {

using plot_test::RgbImage;
using plot_test::zlib_inflate;

// Takes two digits per byte, so an odd last digit is dropped by the i + 1 test.
std::vector<std::uint8_t> from_hex(const std::string& hex) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// A failed inflate is only an EXPECT, so the partial output still comes back and the caller's
// comparison shows how far it got.
std::string inflated_text(const std::string& hex) {
    std::vector<std::uint8_t> out;
    std::string error;
    EXPECT_TRUE(zlib_inflate(from_hex(hex), out, error)) << error;
    return std::string(out.begin(), out.end());
}

TEST(Inflate, DecodesFixedHuffmanBlocks) {
    // zlib's compression of "hello".
    EXPECT_EQ(inflated_text("789ccb48cdc9c90700062c0215"), "hello");
}

TEST(Inflate, DecodesDynamicHuffmanBlocksWithBackReferences) {
    std::string expected;
    // The 60 records repeat their words while the numbers change, so literals and back references
    // are both needed. The first is "ray 0 field -20.000 dB; ", the second has -20.370.
    for (int i = 0; i < 60; ++i) {
        char piece[64];
        std::snprintf(piece, sizeof piece, "ray %d field %.3f dB; ", i, -20 - i * 0.37);
        expected += piece;
    }
    // zlib's level-9 compression of `expected`: one dynamic-Huffman block.
    EXPECT_EQ(inflated_text(
                  "78da4dd43b6a04311045d1ad680316aa9f54c29977323036181c4de6dd5b8151ddf4dde8a0ea7e3d"
                  "7edb685fdf9f3fcff6a6a38f31daf3e3bdbdce2ed86dd5aed897d76e77972e52bb63f7ac3db067d4"
                  "3eefae5db5f6853d76ed897dcfdaf7ddad9bc1351016c125f63e2016457090c5101266297474015a"
                  "0221a09689b0c19672cfae704b224cc0a5e4ab0fc8752038e42a088b6f5df2ec02b91a4240ae8e90"
                  "906bc97757c875224cc875216cc8f5caed9c26e4ba1116e476e5768e1372130487dc142179e6576e"
                  "e73e21374708c82d1036e476e5764e14725b0813722bf93951c86d2338e43e1012722ff93951c85d"
                  "1102723784cd2fbce4e74421f74098907bc9cf8942ee0bc120f74458907bc9cf89421e0321200f41"
                  "48c8a3e4e744210f43989087236cfedcaedccf89421e1361411e57eed207e491080e796c84fc97ff"
                  "01cf6c889e"),
              expected);
}

// Each stream is the "hello" stream with one fault. In the last, the header 0x789d is 30877, which
// is not a multiple of 31 as zlib demands; 0x789c is 30876 = 31 * 996.
TEST(Inflate, RefusesDamagedStreams) {
    std::vector<std::uint8_t> out;
    std::string error;
    EXPECT_FALSE(zlib_inflate(from_hex("789ccb48cdc9c90700062c0216"), out, error));  // Adler-32
    EXPECT_FALSE(zlib_inflate(from_hex("789ccb48cdc9"), out, error));                // cut short
    EXPECT_FALSE(zlib_inflate(from_hex("789dcb48cdc9c90700062c0215"), out, error));  // header check
}

std::uint32_t crc32(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= static_cast<std::uint8_t>(c);
        // 0 - (crc & 1) is all ones when the bit shifted out is 1 and zero otherwise, so the
        // polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

// PNG lengths and CRCs, and zlib's Adler-32, have the high byte first: be32(2) gives 00 00 00 02.
std::string be32(std::uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
            static_cast<char>(value >> 8), static_cast<char>(value)};
}

// The length counts the body alone, while the CRC covers type and body. An empty IEND thus has
// length 0 but still a CRC over its four letters.
std::string chunk(const std::string& type, const std::string& body) {
    return be32(static_cast<std::uint32_t>(body.size())) + type + body + be32(crc32(type + body));
}

// A zlib stream of one stored block.
std::string stored_zlib(const std::string& data) {
    // The two Adler-32 sums; a starts at 1, so a single byte 97 leaves both a and b at 98.
    std::uint32_t a = 1, b = 0;
    for (const char c : data) {
        a = (a + static_cast<std::uint8_t>(c)) % 65521;
        b = (b + a) % 65521;
    }
    // A stored block has a 16-bit length, so the data must stay below 65536 bytes; the five rows
    // here take 5 * 7 = 35.
    const auto n = static_cast<std::uint16_t>(data.size());
    const auto complement = static_cast<std::uint16_t>(~n);
    // 78 01 is the zlib header and the third byte, 01, marks a final stored block. The length and
    // its complement follow low byte first, unlike the checksum at the end.
    return std::string("\x78\x01\x01", 3) + static_cast<char>(n & 0xFF) +
           static_cast<char>(n >> 8) + static_cast<char>(complement & 0xFF) +
           static_cast<char>(complement >> 8) + data + be32((b << 16) | a);
}

// The test plays the encoder: it filters known pixels by hand, so the reader must give back
// exactly those pixels.
TEST(PngReader, UndoesEveryRowFilter) {
    // A 2 x 5 RGB image; row r uses filter r (none, sub, up, average, Paeth).
    const std::uint8_t pixels[5][6] = {{10, 20, 30, 200, 100, 50},
                                       {12, 22, 32, 250, 5, 60},
                                       {0, 255, 128, 1, 2, 3},
                                       {90, 80, 70, 60, 50, 40},
                                       {33, 66, 99, 132, 165, 198}};
    std::string raw;
    for (int r = 0; r < 5; ++r) {
        raw += static_cast<char>(r);
        for (int i = 0; i < 6; ++i) {
            // The left neighbour is 3 bytes back, the same channel of the previous pixel.
            // Neighbours outside the image count as 0.
            const int a = i >= 3 ? pixels[r][i - 3] : 0;
            const int b = r > 0 ? pixels[r - 1][i] : 0;
            const int c = (r > 0 && i >= 3) ? pixels[r - 1][i - 3] : 0;
            int predicted = 0;
            if (r == 1) predicted = a;
            if (r == 2) predicted = b;
            if (r == 3) predicted = (a + b) / 2;
            if (r == 4) {
                const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b),
                          pc = std::abs(p - c);
                // Ties go to a, then b, then c, as PNG prescribes. For r = 4, i = 0: a = 0, b =
                // 90, c = 0, so p = 90, pb = 0 and b is chosen.
                predicted = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
            }
            // Differences wrap modulo 256: 33 - 90 = -57 is stored as 199.
            raw += static_cast<char>((pixels[r][i] - predicted) & 0xFF);
        }
    }
    // IHDR ends with depth 8, colour type 2 (RGB) and three zero bytes. The explicit length 5
    // keeps those zeros, at which a plain literal would end.
    const std::string png =
        std::string("\x89PNG\r\n\x1a\n", 8) +
        chunk("IHDR", be32(2) + be32(5) + std::string("\x08\x02\x00\x00\x00", 5)) +
        chunk("IDAT", stored_zlib(raw)) + chunk("IEND", "");
    plot_test::ScratchDirectory dir;
    plot_test::write_file(dir / "a.png", png);
    RgbImage image;
    std::string error;
    ASSERT_TRUE(plot_test::read_png((dir / "a.png").string(), image, error)) << error;
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 5);
    for (int r = 0; r < 5; ++r)
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(image.rgb[static_cast<std::size_t>(r * 6 + i)], pixels[r][i])
                << r << "," << i;

    // 40 bytes hold the signature (8), the whole IHDR chunk (25) and 7 bytes of the IDAT chunk, so
    // the cut falls inside its type name.
    plot_test::write_file(dir / "b.png", png.substr(0, 40));
    EXPECT_FALSE(plot_test::read_png((dir / "b.png").string(), image, error));
}

}  // namespace
