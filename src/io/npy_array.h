// NumPy's array file format (.npy, version 1.0) for a two-dimensional array of
// little-endian 32-bit floats in C order, so that numpy.load reads a result table as it is.
//
// The file is the magic "\x93NUMPY", the version bytes 1 0, the header's length as a
// little-endian 16-bit integer, the header (a Python dict literal padded with blanks and
// ended by a newline, so that the data starts at a multiple of 64 bytes), then the values
// row after row. The rows can be written one at a time as they are found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <span>
#include <string>

namespace NPY_ARRAY {

// Where the data of a version 1.0 file starts is a multiple of this.
inline constexpr std::size_t ALIGNMENT = 64;

// Everything before the data of a rows x columns array of '<f4' in C order.
std::string FLOAT32_HEADER(std::uint64_t rows, std::uint64_t columns);

// Writes the values as little-endian 32-bit floats, whatever the byte order of the machine.
void WRITE_FLOAT32(std::ostream& out, std::span<const float> values);

}  // namespace NPY_ARRAY
