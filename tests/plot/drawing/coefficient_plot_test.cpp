// Pictures of the wall coefficient tables: one per wall type, from its angle and frequency tables.
#include "plot/drawing/coefficient_plot.h"

#include <gtest/gtest.h>

#include <sstream>

#include "plot/readers/text_file.h"
#include "plot/run/plot_run.h"
#include "support/run_fixtures.h"
#include "support/xml_checker.h"

namespace {

using namespace plot_test;
namespace fs = std::filesystem;

// Pads to exactly 20 characters and would cut a longer name, which keeps the header records at a
// fixed width.
std::string name_field(const std::string& name) {
    std::string field = name;
    field.resize(20, ' ');
    return field;
}

// ANGLEnn.DAT: 9 header records, then rows of the angle (F5.1) and four coefficients (E15.7).
std::string angle_table(const std::string& type, int rows) {
    std::ostringstream out;
    out << "CM Wall type: " << name_field(type) << "\nYTITLE  Coefficient\n"
        << "COLUMN1 Angle of incidence (degrees)\nCOLUMN2 Reflection coefficient, parallel \n"
        << "COLUMN3 Reflection coefficient, perpendicular\n"
        << "COLUMN4 Transmission coefficient, parallel \n"
        << "COLUMN5 Transmission coefficient, perpendicular\nTITLE Wall type: " << name_field(type)
        << "\nAngle       Ref Par         Ref Perp       Trans Par      Trans Perp\n";
    for (int n = 0; n < rows; ++n) {
        // 181 rows give steps of 0.5 degrees, 3 rows give 0, 45 and 90. Reflection rises from 0.3
        // to 1 while transmission falls from 0.7 to 0, so the last row holds a zero, which has no
        // finite decibel value.
        const double angle = 90.0 * n / (rows - 1), r = 0.3 + 0.7 * angle / 90;
        out << fortran_f(angle, 5, 1);
        for (const double c : {r, r, 1 - r, 1 - r}) out << ' ' << fortran_e(c, 15, 7);
        out << '\n';
    }
    return out.str();
}

// FREQnn.DAT: 7 header records, then rows of the frequency and the two coefficients.
std::string frequency_table(const std::string& type, int rows) {
    std::ostringstream out;
    out << "CM Wall type: " << name_field(type) << "\nYTITLE  Coefficient for Normal Incidence\n"
        << "COLUMN1 Frequency (MHz)\nCOLUMN2 Reflection coefficient\n"
        << "COLUMN3 Transmission coefficient\nTITLE  Normal Incidence for: " << name_field(type)
        << "\nFrequency           Reflection     Transmission\n";
    // Each row ends in a blank before the newline, so the reader has to accept trailing space. The
    // coefficients stay constant and only the frequency moves, by 1 MHz a row from 1900.
    for (int n = 0; n < rows; ++n)
        out << fortran_e(1900 + n, 15, 7) << ' ' << fortran_e(0.4, 15, 7) << ' '
            << fortran_e(0.9, 15, 7) << " \n";
    return out.str();
}

// The number in the file name ties the two tables together: type 1 has both, types 2 and 100 have
// only the frequency table, and type 3 has neither.
TEST(WallTypePictures, OnePicturePerWallTypeWithBothTables) {
    ScratchDirectory dir;
    write_file(dir / "ANGLE01.DAT", angle_table("OUTER", 181));
    write_file(dir / "FREQ01.DAT", frequency_table("OUTER", 50));
    write_file(dir / "FREQ02.DAT", frequency_table("WINDOW", 50));
    // The last wall type a deck can have: three digits in the name.
    write_file(dir / "FREQ100.DAT", frequency_table("LAST", 50));
    wavix_plot::PlotOptions options;
    options.directory = dir.path();
    std::ostringstream out, err;
    ASSERT_EQ(wavix_plot::make_pictures(options, out, err), 0) << err.str();
    // A wall type without an angle table is not worth a message on the error stream.
    EXPECT_EQ(err.str(), "");

    const XmlDocument first = parse_xml(read_file(dir / "walltype01.svg"));
    ASSERT_TRUE(first.well_formed) << first.error;
    const auto curves = first.root.find_all("polyline", "coefficient");
    // Four curves come from the angle table and two from the frequency table.
    ASSERT_EQ(curves.size(), 4u + 2u);
    const std::string points = curves[0]->attribute("points");
    // Each point is written as "x,y", so the commas count the points: one for each of the 181
    // angles.
    EXPECT_EQ(std::count(points.begin(), points.end(), ','), 181);
    // The blanks that pad the name in the file must not reach the title.
    EXPECT_EQ(first.root.find_all("text", "title")[0]->text, "Wall type OUTER");
    EXPECT_EQ(first.root.find_all("text", "key")[3]->text,
              "Transmission coefficient, perpendicular");
    EXPECT_NE(first.root.all_text().find("-10 dB"), std::string::npos);
    const XmlDocument second = parse_xml(read_file(dir / "walltype02.svg"));
    EXPECT_EQ(second.root.find_all("polyline", "coefficient").size(), 2u);
    // A gap in the numbering gives no picture, and does not stop the search before type 100.
    EXPECT_FALSE(fs::exists(dir / "walltype03.svg"));
    EXPECT_EQ(parse_xml(read_file(dir / "walltype100.svg")).root.find_all("text", "title")[0]->text,
              "Wall type LAST");
    EXPECT_NE(read_file(dir / "index.html")
                  .find("Wall type WINDOW: |R| and |T| against angle and frequency (FREQ02.DAT)"),
              std::string::npos);
}

TEST(WallTypePictures, AMalformedRowIsRefusedWithItsLine) {
    ScratchDirectory dir;
    std::string table = angle_table("OUTER", 3);
    table.insert(table.rfind('\n', table.size() - 2) + 1, " 45.0  0.5\n");
    write_file(dir / "ANGLE01.DAT", table);
    try {
        wavix_plot::read_coefficient_table(dir / "ANGLE01.DAT", "ANGLE01.DAT");
        // Reached only if the reader accepted the table; without it the test would pass when
        // nothing is thrown.
        ADD_FAILURE();
    } catch (const wavix_plot::MalformedFile& problem) {
        // The message carries the name given as second argument, not the path of the scratch
        // directory.
        EXPECT_EQ(std::string(problem.what()), "ANGLE01.DAT line 12: 5 values expected, found 2");
    }
}

}  // namespace
