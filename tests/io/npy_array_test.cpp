// The .npy header and data bytes, checked against the layout NumPy reads.
#include "io/npy_array.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The ten bytes before the dictionary, the dictionary, its blanks and the newline must together
// fill whole blocks of 64. For 3 rows and 4 columns the dictionary has 59 characters, so 10 + 59 +
// 1 = 70 bytes grow to 128 with 58 blanks.
TEST(NpyArray, HeaderIsTheVersionOneLayoutPaddedToSixtyFourBytes) {
    struct Case {
        std::uint64_t rows, columns;
        std::string shape;
    };
    const std::vector<Case> cases = {
        {3, 4, "(3, 4)"},
        {1, 1, "(1, 1)"},
        {0, 7, "(0, 7)"},
        {100000, 1000000, "(100000, 1000000)"},
        {18446744073709551615u, 18446744073709551615u,
         "(18446744073709551615, 18446744073709551615)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        const std::string header = NPY_ARRAY::FLOAT32_HEADER(c.rows, c.columns);
        ASSERT_GE(header.size(), 10u);
        // The explicit length keeps the closing zero byte, which a plain C string would lose.
        EXPECT_EQ(header.substr(0, 8), std::string("\x93NUMPY\x01\x00", 8));
        EXPECT_EQ(header.size() % 64, 0u);
        // Bytes 8 and 9 hold the length of what follows them, low byte first: 118 for the (3, 4)
        // header. The casts stop a byte of 0x80 or more from being widened as a negative number.
        const std::size_t length = std::uint8_t(header[8]) | std::uint8_t(header[9]) << 8;
        EXPECT_EQ(length, header.size() - 10);

        const std::string dict = header.substr(10);
        const std::string expected =
            "{'descr': '<f4', 'fortran_order': False, 'shape': " + c.shape + ", }";
        EXPECT_EQ(dict.substr(0, expected.size()), expected);
        EXPECT_EQ(dict.back(), '\n');
        const std::string padding = dict.substr(expected.size(), dict.size() - expected.size() - 1);
        EXPECT_EQ(padding.find_first_not_of(' '), std::string::npos);
        // A full 64 blanks would still satisfy the size check but waste a block.
        EXPECT_LT(padding.size(), 64u);
    }
}

TEST(NpyArray, ValuesAreLittleEndianFloat32InTheirOrder) {
    std::ostringstream out;
    const std::vector<float> values = {1.0f, -2.5f, 0.0f, 3.0e-7f};
    NPY_ARRAY::WRITE_FLOAT32(out, values);
    // IEEE 754 single precision: 1.0 = 0x3F800000, -2.5 = 0xC0200000, 3e-7 = 0x34A10FB0.
    const std::string expected("\x00\x00\x80\x3f"
                               "\x00\x00\x20\xc0"
                               "\x00\x00\x00\x00"
                               "\xb0\x0f\xa1\x34",
                               16);
    EXPECT_EQ(out.str(), expected);

    // More values than one block of the writer.
    std::ostringstream many;
    // Whole numbers this small are exact in a float, so the comparison below needs no tolerance.
    std::vector<float> ramp(2500);
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = float(i);
    NPY_ARRAY::WRITE_FLOAT32(many, ramp);
    const std::string bytes = many.str();
    ASSERT_EQ(bytes.size(), 4 * ramp.size());
    for (const std::size_t i : {0u, 1023u, 1024u, 2499u}) {
        // Building the number by shifts gives the same result on a host of either byte order.
        const std::uint32_t bits = std::uint32_t(std::uint8_t(bytes[4 * i])) |
                                   std::uint32_t(std::uint8_t(bytes[4 * i + 1])) << 8 |
                                   std::uint32_t(std::uint8_t(bytes[4 * i + 2])) << 16 |
                                   std::uint32_t(std::uint8_t(bytes[4 * i + 3])) << 24;
        EXPECT_EQ(std::bit_cast<float>(bits), float(i)) << i;
    }
}

}  // namespace
