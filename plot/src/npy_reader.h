// A strict reader of NumPy's ".npy" array files as the program writes them: a 2-D array of
// little-endian single-precision numbers in C order (rows one after the other).
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace wavix_plot {

// A matrix of `rows` x `columns` values, row after row.
struct FloatMatrix {
    std::size_t rows = 0;
    std::size_t columns = 0;
    std::vector<float> values;

    float at(std::size_t row, std::size_t column) const { return values[row * columns + column]; }
};

// Reads an array file of format version 1.0 or 2.0 whose header declares '<f4', C order and
// two dimensions, and whose data fills the rest of the file exactly. Throws MalformedFile,
// naming the file, for anything else: another magic, version, type, order or rank, a header
// that is no dictionary of those three keys, data cut short or followed by more bytes, a
// value that is not a finite number of 0 or more (a field), or a file over kMaxFileBytes.
FloatMatrix read_npy_matrix(const std::filesystem::path& path, const std::string& display_name);

// Throws MalformedFile unless the matrix has `rows` x `columns` values; `what` says what they
// are ("transmitter positions x receivers of the run").
void check_matrix_shape(const FloatMatrix& matrix, std::size_t rows, std::size_t columns,
                        const std::string& display_name, const std::string& what);

}  // namespace wavix_plot
