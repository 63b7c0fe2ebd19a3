// A strict reader of NumPy's ".npy" array files as the program writes them: a 2-D array of
// little-endian single-precision numbers in C order (rows one after the other).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <memory>
#include <string>
#include <vector>

namespace wavix_plot {

// A matrix of fields read row by row: the transmitter positions' fields at every receiver.
class FieldRows {
  public:
    virtual ~FieldRows() = default;
    virtual std::size_t row_count() const = 0;
    virtual std::size_t column_count() const = 0;
    // The `column_count()` values of row `row` into `values`. Throws MalformedFile for a row
    // that cannot be read or a value that is no field (a finite value of 0 V/m or more).
    virtual void read_row(std::size_t row, std::vector<float>& values) const = 0;
};

// A matrix of `rows` x `columns` values, row after row, in memory.
struct FloatMatrix : FieldRows {
    std::size_t rows = 0;
    std::size_t columns = 0;
    std::vector<float> values;

    float at(std::size_t row, std::size_t column) const { return values[row * columns + column]; }
    std::size_t row_count() const override { return rows; }
    std::size_t column_count() const override { return columns; }
    void read_row(std::size_t row, std::vector<float>& out) const override;
};

// The largest array file opened: far beyond any run (10^5 positions x 10^6 receivers write
// 400 GB), small enough that every offset and size is exact in a double and a stream offset.
inline constexpr std::uintmax_t kLargestArrayBytes = std::uintmax_t{1} << 50;
// The header of an array file is one line describing it, a few hundred bytes; NumPy itself
// reads no longer one by default.
inline constexpr std::size_t kLargestArrayHeader = 10000;

// An array file opened for reading row by row: only the header is read when it is opened, and
// each row is read when asked for, so that a file of any size is used in the memory of a row.
// A file whose size is not exactly its header's array, or over `largest` bytes, is refused
// when it is opened; a value that is no field when its row is read.
class NpyFieldFile : public FieldRows {
  public:
    // The file at `path`; `display_name` names it in messages.
    static NpyFieldFile open(const std::filesystem::path& path, const std::string& display_name,
                             std::uintmax_t largest = kLargestArrayBytes);
    // The bytes of a file, for tests and fuzzing.
    static NpyFieldFile from_bytes(std::string bytes, const std::string& display_name);

    std::size_t row_count() const override { return rows_; }
    std::size_t column_count() const override { return columns_; }
    void read_row(std::size_t row, std::vector<float>& values) const override;
    // Reads every row once: every value is a field, and the file is as long as its header says.
    void check_every_row() const;

  private:
    NpyFieldFile(std::unique_ptr<std::istream> in, std::uintmax_t size,
                 const std::string& display_name);

    std::unique_ptr<std::istream> in_;
    std::string file_;
    std::uintmax_t data_start_ = 0;
    std::size_t rows_ = 0;
    std::size_t columns_ = 0;
    mutable std::vector<unsigned char> bytes_;  // one row as read
};

// Reads an array file of format version 1.0 or 2.0 whose header declares '<f4', C order and
// two dimensions, and whose data fills the rest of the file exactly. Throws MalformedFile,
// naming the file, for anything else: another magic, version, type, order or rank, a header
// that is no dictionary of those three keys, data cut short or followed by more bytes, a
// value that is not a finite number of 0 or more (a field), or a file over kMaxFileBytes.
FloatMatrix read_npy_matrix(const std::filesystem::path& path, const std::string& display_name);

// Throws MalformedFile unless the matrix has `rows` x `columns` values; `what` says what they
// are ("transmitter positions x receivers of the run").
void check_matrix_shape(const FieldRows& matrix, std::size_t rows, std::size_t columns,
                        const std::string& display_name, const std::string& what);

}  // namespace wavix_plot
