#include "io/npy_array.h"

#include <algorithm>
#include <bit>

namespace NPY_ARRAY {

std::string FLOAT32_HEADER(std::uint64_t rows, std::uint64_t columns) {
    std::string dict = "{'descr': '<f4', 'fortran_order': False, 'shape': (" +
                       std::to_string(rows) + ", " + std::to_string(columns) + "), }";
    // Magic (6 bytes), version (2) and header length (2) come before the dict.
    constexpr std::size_t PREAMBLE = 10;
    const std::size_t unpadded = PREAMBLE + dict.size() + 1;  // with its newline
    dict.append((ALIGNMENT - unpadded % ALIGNMENT) % ALIGNMENT, ' ');
    dict += '\n';
    const std::size_t length = dict.size();
    std::string header("\x93NUMPY\x01\x00", 8);
    header += char(length & 0xff);
    header += char((length >> 8) & 0xff);
    return header + dict;
}

void WRITE_FLOAT32(std::ostream& out, std::span<const float> values) {
    // In blocks, so that a row of a million receivers needs no buffer of its size.
    constexpr std::size_t BLOCK = 1024;
    char bytes[BLOCK * 4];
    for (std::size_t start = 0; start < values.size(); start += BLOCK) {
        const std::size_t n = std::min(BLOCK, values.size() - start);
        for (std::size_t k = 0; k < n; ++k) {
            const std::uint32_t bits = std::bit_cast<std::uint32_t>(values[start + k]);
            for (int b = 0; b < 4; ++b) bytes[4 * k + b] = char((bits >> (8 * b)) & 0xff);
        }
        out.write(bytes, std::streamsize(4 * n));
    }
}

}  // namespace NPY_ARRAY
