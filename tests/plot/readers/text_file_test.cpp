// Strict numbers and safe line reading: what every reader of the tool relies on.
#include "plot/readers/text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <string>

#include "support/run_fixtures.h"

namespace {

using plot_test::ScratchDirectory;
using plot_test::write_file;
using wavix_plot::MalformedFile;
using wavix_plot::parse_integer;
using wavix_plot::parse_real;
using wavix_plot::read_text_lines;

TEST(ParseReal, TakesTheFormsOfTheResultFiles) {
    const struct {
        const char* text;
        double expected;
    } cases[] = {
        {"12.5", 12.5},
        {"  0.1250000E+02", 12.5},   // E15.7
        {"-0.1000E+01", -1.0},       // E11.4, negative
        {"   900.0000    ", 900.0},  // free-format fixed point
        {"3E5", 3e5},
        {"+0.5", 0.5},
        {".5", 0.5},
        {"0.3402824E+39", 3.402824e38},  // the largest single-precision value, rounded up
        {"0.1E-400", 0.0},               // underflows to zero
    };
    for (const auto& c : cases) {
        const std::optional<double> value = parse_real(c.text);
        ASSERT_TRUE(value.has_value()) << c.text;
        EXPECT_DOUBLE_EQ(*value, c.expected) << c.text;
    }
}

TEST(ParseReal, RefusesWhatNoRunWrites) {
    for (const char* text :
         {"", "   ", "nan", "NaN", "inf", "-Infinity", "1e999", "0.1E+41", "0x1p3", "1.2.3", "E5",
          "1e", "--1", "1,5", "12 5", "1.0D+02", "********"}) {
        EXPECT_FALSE(parse_real(text).has_value()) << text;
    }
}

TEST(ParseInteger, SignedDecimalOfAtMostNineDigits) {
    EXPECT_EQ(parse_integer("  -1750"), -1750);
    EXPECT_EQ(parse_integer("+12"), 12);
    EXPECT_EQ(parse_integer("999999999"), 999999999);
    for (const char* text : {"", "-", "1.0", "1 2", "1234567890", "******", "0x10", "nan"})
        EXPECT_FALSE(parse_integer(text).has_value()) << text;
}

// The message of a refused file, or "" when it was read.
std::string problem_reading_path(const std::filesystem::path& path) {
    try {
        read_text_lines(path, "ET.TBL");
    } catch (const MalformedFile& problem) {
        return problem.what();
    }
    return "";
}

std::string problem_reading(const std::string& content) {
    ScratchDirectory dir;
    write_file(dir / "ET.TBL", content);
    return problem_reading_path(dir / "ET.TBL");
}

TEST(ReadTextLines, RefusesFilesThatAreNotShortTextRecords) {
    EXPECT_EQ(problem_reading(""), "ET.TBL: is empty");
    EXPECT_EQ(problem_reading("CM\nCM\x01\n"),
              "ET.TBL line 2: control character 0x01: not a text file");
    EXPECT_EQ(problem_reading(std::string("CM\n\x89PNG\0\0", 9)),
              "ET.TBL line 2: control character 0x00: not a text file");
    EXPECT_EQ(problem_reading("CM\nCM\n" + std::string(5000, 'A') + "\n"),
              "ET.TBL line 3: line longer than 4096 characters: not a result file");
}

TEST(ReadTextLines, NumbersLinesAndDropsCarriageReturns) {
    ScratchDirectory dir;
    write_file(dir / "X", "first\r\nsecond\nthird");  // no newline after the last record
    const auto lines = read_text_lines(dir / "X", "X");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "first");
    EXPECT_EQ(lines[2].number, 3);
    EXPECT_EQ(lines[2].text, "third");
}

// The file is read in pieces of 1 MiB: a record across the seam of two pieces is read whole.
TEST(ReadTextLines, ARecordAcrossTwoPiecesOfTheFileIsReadWhole) {
    ScratchDirectory dir;
    std::string text;
    for (int k = 0; text.size() < (3u << 19); ++k)
        text += std::to_string(k) + std::string(90, 'x') + "\n";
    write_file(dir / "X", text);
    const auto lines = read_text_lines(dir / "X", "X");
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
    for (const auto& line : lines)
        ASSERT_EQ(line.text, std::to_string(line.number - 1) + std::string(90, 'x'));
}

// A pipe or a device is never opened: reading it could wait for ever or never end.
TEST(ReadTextLines, RefusesWhatIsNoRegularFileWithoutOpeningIt) {
    ScratchDirectory dir;
    ASSERT_EQ(mkfifo((dir / "ET.TBL").c_str(), 0600), 0);
    EXPECT_EQ(problem_reading_path(dir / "ET.TBL"), "ET.TBL: is not a regular file");
    EXPECT_EQ(problem_reading_path("/dev/zero"), "ET.TBL: is not a regular file");
    EXPECT_EQ(problem_reading_path(dir / "absent"), "ET.TBL: cannot be read");
}

}  // namespace
