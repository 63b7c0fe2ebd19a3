// Contour tables: the header's titles and figures, the grid of the data block, and the refusal
// of anything that is not a table, by its exact message.
#include "plot/readers/tbl_reader.h"

#include <gtest/gtest.h>

#include <sstream>

#include "plot/readers/text_file.h"
#include "support/run_fixtures.h"

namespace {

using namespace plot_test;
using wavix_plot::FieldTable;
using wavix_plot::lies_in_xy_plane;
using wavix_plot::MalformedFile;
using wavix_plot::read_tbl_file;

// The name serves twice: as the file's name on disk and as the name the reader puts at the head of
// its messages. The scratch directory is local to this call, so the returned table has to hold its
// points and titles itself and cannot go back to the file.
FieldTable read_table_text(const std::string& name, const std::string& content) {
    ScratchDirectory dir;
    write_file(dir / name, content);
    return read_tbl_file(dir / name, name);
}

// The first fact with that label wins. A missing label gives "(none)" instead of a failure, so a
// test can also check that a fact is absent.
std::string fact(const FieldTable& table, const std::string& label) {
    for (const auto& f : table.facts)
        if (f.label == label) return f.value;
    return "(none)";
}

TEST(TblReader, ReadsTheGridColumnByColumn) {
    const GridLayout grid{-1.0, 2.0, 0.5, 3, 4, "xy"};
    const auto field = [](double u, double v) { return 0.01 * (u + 3) * v; };
    const FieldTable table = read_table_text("ET.TBL", receiver_table("ET.TBL", "ET", grid, field));

    EXPECT_EQ(table.column_count, 3);
    ASSERT_EQ(table.points.size(), 12u);
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 4; ++r) {
            // Points are stored column after column, v running fastest. For c = 2 and r = 1 the
            // index is 9, with u = 0 and v = 2.5, and the field is 0.01 * 3 * 2.5 = 0.075.
            const auto& p = table.points[static_cast<std::size_t>(c * 4 + r)];
            const double u = -1.0 + 0.5 * c, v = 2.0 + 0.5 * r;
            EXPECT_DOUBLE_EQ(p.u, u);
            EXPECT_DOUBLE_EQ(p.v, v);
            // The tolerance is relative. All twelve values fit in four significant digits, such as
            // 0.01 * 2.5 * 2.5 = 0.0625, so writing them loses nothing; a field that needs more
            // digits could be off by more than this bound.
            EXPECT_NEAR(p.field, field(u, v), 5e-5 * field(u, v));  // four digits in the file
        }
}

TEST(TblReader, ReadsTitlesAndRunFiguresOfTheHeader) {
    const FieldTable table = read_table_text(
        "EX.TBL", receiver_table("EX.TBL", "EX", GridLayout{}, [](double, double) { return 1.0; }));
    EXPECT_EQ(table.titles,
              (std::vector<std::string>{"Electric Field Strengths Computed by Program WAVIX",
                                        "Using Input File: office.wvi",
                                        "Source Radiated Power:    100.00 milliWatts."}));
    EXPECT_EQ(table.x_title, "Distance in x");
    EXPECT_EQ(table.y_title, "Distance in y");
    EXPECT_EQ(table.z_title, "Electric Field Strength (V/m)");
    EXPECT_EQ(fact(table, "Date"), "17-Feb-2003");
    EXPECT_EQ(fact(table, "Input File"), "office.wvi");
    EXPECT_EQ(fact(table, "Field Component"), "EX");
    EXPECT_EQ(fact(table, "Source Antenna Radiated Power"), "100.00 milliWatts.");
    EXPECT_TRUE(lies_in_xy_plane(table));
}

TEST(TblReader, ReadsTheTransmitterGridTable) {
    GridLayout grid{0, 0, 0.5, 3, 5, "xz"};
    const FieldTable table = read_table_text(
        "MIF.TBL", transmitter_table(grid, [](double u, double v) { return u + v + 0.1; }));
    EXPECT_EQ(table.points.size(), 15u);
    EXPECT_EQ(table.titles.size(), 3u);  // TITLE1 and two TITLE2 records
    EXPECT_EQ(table.titles[1], "Maximum receiver field over a transmitter grid.");
    EXPECT_EQ(fact(table, "Field Component"), "(none)");
    // y_title belongs to the vertical axis of the drawing, not to the coordinate y: on an xz grid
    // it names z.
    EXPECT_EQ(table.y_title, "Distance in z");
    EXPECT_FALSE(lies_in_xy_plane(table));  // walls are not drawn over a vertical grid
}

// The sample table with line `number` (1-based) replaced, or, with `keep` set, ending after the
// first `keep` characters of that line.
std::string edited_table(int number, const std::string& replacement, std::size_t keep = 0) {
    const std::string text =
        receiver_table("ET.TBL", "ET", GridLayout{}, [](double, double) { return 0.5; });
    std::istringstream in(text);
    std::string line, out;
    for (int n = 1; std::getline(in, line); ++n) {
        if (n == number) {
            // The cut leaves no newline and no later line, so the file ends inside the record.
            // Since 0 means replace, a cut before the first character cannot be asked for, and the
            // replacement is ignored when keep is set.
            if (keep > 0) return out + line.substr(0, keep);
            out += replacement + "\n";
        } else {
            out += line + "\n";
        }
    }
    // A number past the last line gives the table back unchanged.
    return out;
}

TEST(TblReader, RefusesMalformedTablesNamingFileAndLine) {
    // 35 header records; record 36 opens the first column, 37 to 40 are its points.
    const struct {
        std::string content;
        std::string message;
    } cases[] = {
        {edited_table(20, "FOO   1"), "ET.TBL line 20: unknown header record \"FOO   1\""},
        {edited_table(35, "CM"), "ET.TBL line 36: unknown header record \" 0.0000E+00\""},
        {edited_table(31, "", 2),
         "ET.TBL line 31: the file ends before the END record of its header"},
        {edited_table(37, " 0.0000E+00 0.1x00E+01"),
         "ET.TBL line 37: the value \"0.1x00E+01\" in columns 12-22 is not a valid number"},
        {edited_table(38, " 0.5000E+00        NaN"),
         "ET.TBL line 38: the value \"NaN\" in columns 12-22 is not a valid number"},
        {edited_table(38, " 0.5000E+00 0.1000E+99"),
         "ET.TBL line 38: the value \"0.1000E+99\" in columns 12-22 is not a valid number"},
        {edited_table(39, " 0.5000E+00-0.1000E+01"), "ET.TBL line 39: negative field strength"},
        {edited_table(36, " 0.5000E+00 0.5000E+00"),
         "ET.TBL line 36: point record before the first column record"},
        {edited_table(40, ""), "ET.TBL line 40: blank record in the data"},
        {edited_table(40, "", 15),
         "ET.TBL line 40: data record of 15 columns: one or two values of 11 columns expected"},
        {edited_table(41, "", 5),
         "ET.TBL line 41: data record of 5 columns: one or two values of 11 columns expected"},
        {edited_table(37, " 0.0000E+00 0.5000E+00 0.5000E+00"),
         "ET.TBL line 37: data record of 33 columns: one or two values of 11 columns expected"},
    };
    for (const auto& c : cases) {
        try {
            read_table_text("ET.TBL", c.content);
            // Reached only if nothing was thrown. ADD_FAILURE does not end the test, so the
            // remaining cases still run.
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const MalformedFile& problem) {
            EXPECT_EQ(std::string(problem.what()), c.message);
        }
    }
}

}  // namespace
