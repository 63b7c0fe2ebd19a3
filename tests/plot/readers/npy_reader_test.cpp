// The array files of the transmitter fields: what the program writes is read value for value,
// anything else is refused with the file's name, never read beyond its end.
#include "plot/readers/npy_reader.h"

#include <gtest/gtest.h>

#include <cmath>

#include "plot/readers/text_file.h"
#include "support/run_fixtures.h"

namespace {

using namespace plot_test;
using wavix_plot::FloatMatrix;
using wavix_plot::MalformedFile;
using wavix_plot::read_npy_matrix;

// Six values for the 2 x 3 arrays below. They can be compared exactly because the file holds the
// same 4-byte floats, with no conversion to text. The leading zero matters too: a field of 0 is
// valid, while a negative one is refused.
const std::vector<float> kValues = {0.0f, 1.5f, 2.25e-6f, 3.0f, 4.0f, 0.125f};

// The message of the refusal of `bytes` as XMITFIELDS.npy; empty when it is read.
std::string refusal(const std::string& bytes) {
    ScratchDirectory dir;
    write_file(dir / "XMITFIELDS.npy", bytes);
    try {
        // The matrix is dropped since the outcome alone counts. An exception of another type is
        // not caught here and fails the test that called.
        read_npy_matrix(dir / "XMITFIELDS.npy", "XMITFIELDS.npy");
    } catch (const MalformedFile& problem) {
        return problem.what();
    }
    return "";
}

TEST(NpyReader, ReadsBothHeaderVersionsRowAfterRow) {
    for (const int major : {1, 2}) {
        ScratchDirectory dir;
        const std::string bytes = npy_file(2, 3, kValues, major);
        // Subtracting the 24 bytes of data leaves the prefix and the header, whose length must be
        // a multiple of 64. This checks the fixture, so that the reader is tried on files laid out
        // as NumPy lays them out.
        EXPECT_EQ((bytes.size() - kValues.size() * 4) % 64, 0u);  // data on a 64-byte boundary
        write_file(dir / "a.npy", bytes);
        const FloatMatrix matrix = read_npy_matrix(dir / "a.npy", "a.npy");
        EXPECT_EQ(matrix.rows, 2u) << major;
        EXPECT_EQ(matrix.columns, 3u);
        EXPECT_EQ(matrix.values, kValues);
        EXPECT_EQ(matrix.at(1, 0), 3.0f);  // C order: the second row starts with the fourth value
        EXPECT_EQ(matrix.at(0, 2), 2.25e-6f);
    }
}

// Each case spoils one thing in a file that is otherwise good, so the message can be traced to
// that one fault.
TEST(NpyReader, RefusesEveryOtherLayoutNamingTheFile) {
    const std::string good = npy_file(2, 3, kValues);
    std::string version3 = good;
    // Bytes 0 to 5 hold the magic string and byte 6 the major version.
    version3[6] = 3;
    std::string bad_magic = good;
    bad_magic[1] = 'n';
    std::string no_newline = good;
    // The byte just before the data is the newline that ends the header.
    no_newline[good.size() - kValues.size() * 4 - 1] = ' ';
    std::string foreign_byte = good;
    // Replaces the f inside the type string; the length stays the same, so the header's declared
    // size is still right.
    foreign_byte[foreign_byte.find("<f4") + 1] = '\xCB';
    std::string huge_header = good;
    // Bytes 8 and 9 hold the header length of version 1, low byte first: 0xFFFF declares 65,535
    // bytes, far more than the file has.
    huge_header[8] = '\xFF', huge_header[9] = '\xFF';
    // Good data take 6 x 4 = 24 bytes, hence 23 with one cut off and 28 with four added, while a
    // declared (3, 3) needs 36. The absurd shape has about 1e22 elements, more than 64 bits can
    // count, so a plain product would wrap round. The cut at 9 falls inside the 10-byte prefix,
    // the one at 40 inside the header text.
    const struct {
        const char* what;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"big-endian", npy_file(2, 3, kValues, 1, ">f4"), "type \">f4\", not '<f4'"},
        {"double", npy_file(2, 3, kValues, 1, "<f8"), "type \"<f8\""},
        {"three dimensions", npy_file(2, 3, kValues, 1, "<f4", "(1, 2, 3)"), "no two-dimensional"},
        {"one dimension", npy_file(2, 3, kValues, 1, "<f4", "(6,)"), "no two-dimensional"},
        {"short data", good.substr(0, good.size() - 1), "23 bytes of data"},
        {"data too long", good + "1234", "28 bytes of data"},
        {"more rows declared", npy_file(2, 3, kValues, 1, "<f4", "(3, 3)"), "array needs 36 bytes"},
        {"absurd shape", npy_file(2, 3, kValues, 1, "<f4", "(99999999999, 99999999999)"),
         "array needs"},
        {"version 3.0", version3, "version 3.0"},
        {"magic", bad_magic, "no NumPy array file"},
        {"cut in the header", good.substr(0, 40), "ends inside its header"},
        {"cut in the prefix", good.substr(0, 9), "no NumPy array file"},
        {"header length beyond the file", huge_header, "ends inside its header"},
        {"header line not ended", no_newline, "does not end its line"},
        {"byte beyond ASCII", foreign_byte, "header byte 0xCB that is no printable ASCII"},
        {"negative field", npy_file(2, 3, {0, 1, 2, -3, 4, 5}), "row 2, column 1 holds no field"},
        {"not a number", npy_file(1, 2, {1, std::nanf("")}), "row 1, column 2"},
        {"empty", "", "no NumPy array file"},
    };
    for (const auto& c : cases) {
        const std::string message = refusal(c.bytes);
        // An accepted file gives an empty message, which fails this check as well.
        EXPECT_EQ(message.rfind("XMITFIELDS.npy: ", 0), 0u) << c.what << ": " << message;
        EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
    }
    // Fortran order and foreign keys.
    std::string fortran = good;
    // The blank after True keeps the word at five characters, so the header length stays right and
    // the order is the single fault.
    fortran.replace(fortran.find("False"), 5, "True ");
    EXPECT_NE(refusal(fortran).find("not in C order"), std::string::npos) << refusal(fortran);
    // The shape argument goes into the header text as it stands, so more keys can be added behind
    // the tuple.
    const std::string extra_key = npy_file(2, 3, kValues, 1, "<f4", "(2, 3), 'extra': (1,)");
    EXPECT_NE(refusal(extra_key).find("other keys"), std::string::npos) << refusal(extra_key);
    const std::string doubled = npy_file(2, 3, kValues, 1, "<f4", "(2, 3), 'shape': (2, 3)");
    EXPECT_NE(refusal(doubled).find("names \"shape\" twice"), std::string::npos) << refusal(doubled);
}

TEST(NpyReader, ShapeMustBeTheRunsPositionsByReceivers) {
    // The values stay empty: the shape check goes by the two counts alone.
    FloatMatrix matrix;
    matrix.rows = 2;
    matrix.columns = 3;
    EXPECT_NO_THROW(wavix_plot::check_matrix_shape(matrix, 2, 3, "XMITFIELDS.npy", "x"));
    try {
        // Rows and columns are swapped, so both shapes have 6 elements and a comparison of totals
        // would miss the mistake.
        wavix_plot::check_matrix_shape(matrix, 3, 2, "XMITFIELDS.npy",
                                       "transmitter positions x receivers of the run");
        FAIL() << "a transposed array passed";
    } catch (const MalformedFile& problem) {
        EXPECT_STREQ(problem.what(),
                     "XMITFIELDS.npy: holds a 2 x 3 array, but the run has 3 x 2 transmitter "
                     "positions x receivers of the run: the file is not this run's");
    }
}

}  // namespace
