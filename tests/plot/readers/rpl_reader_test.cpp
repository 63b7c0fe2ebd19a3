// Plot files: the interleaved curves and legends of RCVR.RPL, the rays files in both layouts,
// and refusals by their exact message.
#include "plot/readers/rpl_reader.h"

#include <gtest/gtest.h>

#include "plot/readers/text_file.h"
#include "support/run_fixtures.h"

namespace {

using namespace plot_test;
using wavix_plot::MalformedFile;
using wavix_plot::PlotFile;
using wavix_plot::read_rays_dat_file;
using wavix_plot::read_rpl_file;

// The file is stored under the name that is also passed for messages, so a refusal quotes what the
// test expects.
PlotFile read_rpl_text(const std::string& name, const std::string& content) {
    ScratchDirectory dir;
    write_file(dir / name, content);
    return read_rpl_file(dir / name, name);
}

// Returns the value of the first fact with this label. A missing one gives "(none)", which shows
// up plainly in the failed comparison.
std::string fact(const PlotFile& plot, const std::string& label) {
    for (const auto& f : plot.facts)
        if (f.label == label) return f.value;
    return "(none)";
}

// Receiver i stands at 0.5 i and its component k has the value i + 0.1 (k + 1): the third
// component of the second receiver is 1.3. Every value differs from the others, so a point put in
// the wrong curve or place is noticed. The fourth is not the root of the squares of the others
// (0.4 against 0.374), so it has to be read from the file, not worked out.
std::vector<LineReceiver> three_receivers() {
    return {{0.0, {0.1, 0.2, 0.3, 0.4}}, {0.5, {1.1, 1.2, 1.3, 1.4}}, {1.0, {2.1, 2.2, 2.3, 2.4}}};
}

TEST(RplReader, SeparatesTheFourInterleavedCurves) {
    const PlotFile plot = read_rpl_text("RCVR.RPL", receiver_plot_file(three_receivers()));
    ASSERT_EQ(plot.curves.size(), 4u);
    const char* legends[] = {"Ex", "Ey", "Ez", "Etotal"};
    for (int k = 0; k < 4; ++k) {
        const auto& curve = plot.curves[static_cast<std::size_t>(k)];
        EXPECT_EQ(curve.index, k);
        EXPECT_EQ(curve.legend, legends[k]);
        // Asserted because the points are indexed below.
        ASSERT_EQ(curve.points.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_DOUBLE_EQ(curve.points[static_cast<std::size_t>(i)].x, 0.5 * i);
            // The expected value is computed and may differ from the parsed one in the last bit,
            // so the comparison allows a few units in the last place.
            EXPECT_DOUBLE_EQ(curve.points[static_cast<std::size_t>(i)].y, i + 0.1 * (k + 1));
        }
    }
}

TEST(RplReader, ReadsTitlesAxisTitlesAndRunFigures) {
    // Three figures are set so that they can be told apart in the result; the date expected below
    // is the fixture's own.
    RunHeader run;
    run.levels = 4;
    run.sources = 98765;
    run.threshold_db = -75.5;
    const PlotFile plot = read_rpl_text("RCVR.RPL", receiver_plot_file(three_receivers(), run));
    EXPECT_EQ(plot.titles.size(), 3u);
    EXPECT_EQ(plot.titles[0], "Electric Field Strengths Computed by Program WAVIX");
    EXPECT_EQ(plot.x_title, "Distance along the receiver line");
    EXPECT_EQ(plot.y_title, "Electric Field Strength (V/m)");
    EXPECT_EQ(fact(plot, "Image tree levels"), "4");
    EXPECT_EQ(fact(plot, "Image tree sources"), "98765");
    // Facts are kept as the file's text: the two decimals, the unit and the closing full stop are
    // all part of the value.
    EXPECT_EQ(fact(plot, "Threshold"), "-75.50 dB.");
    EXPECT_EQ(fact(plot, "Date"), "17-Feb-2003");
}

TEST(RplReader, ReadsBothRaysFiles) {
    // The fields run from 0.5 down to 4.5e-7, so exponents of different sizes have to be read
    // correctly.
    const std::vector<Ray> rays = {{3.25, 0.5}, {7.5, 1.25e-3}, {12.0, 4.5e-7}};
    const PlotFile rpl = read_rpl_text("RAYS.RPL", rays_plot_file(rays, 3.2e-4));
    ASSERT_EQ(rpl.curves.size(), 1u);
    EXPECT_EQ(rpl.curves[0].legend, "-60.00 dB threshold");
    EXPECT_EQ(rpl.x_title, "Path length (m)");
    EXPECT_EQ(fact(rpl, "Cutoff field strength"), "0.3200000E-03 V/m");
    // The cutoff given above, in decibels: 20 log10(3.2e-4) = -69.90.
    EXPECT_EQ(fact(rpl, "Cutoff field in dB(1 V/m)"), "-69.90 dB.");

    ScratchDirectory dir;
    write_file(dir / "RAYS.DAT", rays_data_file(rays));
    const PlotFile dat = read_rays_dat_file(dir / "RAYS.DAT", "RAYS.DAT");
    EXPECT_EQ(fact(dat, "Threshold"), "-60.00 dB below the isotropic level.");
    // Both layouts are held to the same rays, so the two readers must agree with each other as
    // well.
    for (const PlotFile* plot : {&rpl, &dat}) {
        ASSERT_EQ(plot->curves[0].points.size(), 3u);
        for (std::size_t i = 0; i < rays.size(); ++i) {
            // The tolerance is relative because the files hold a limited number of digits; a fixed
            // one would be meaningless for a field of 4.5e-7.
            EXPECT_NEAR(plot->curves[0].points[i].x, rays[i].path_length,
                        1e-6 * rays[i].path_length);
            EXPECT_NEAR(plot->curves[0].points[i].y, rays[i].field, 1e-6 * rays[i].field);
        }
    }
}

TEST(RplReader, RaysDataMaySeparateItsValuesByCommas) {
    ScratchDirectory dir;
    // The first row has a blank after its comma and the second has none; either must give two
    // values.
    write_file(dir / "RAYS.DAT", "CM Threshold: -60.00 dB.\n 3.5, 0.25\n4.0,1e-3\n");
    const PlotFile dat = read_rays_dat_file(dir / "RAYS.DAT", "RAYS.DAT");
    ASSERT_EQ(dat.curves[0].points.size(), 2u);
    EXPECT_DOUBLE_EQ(dat.curves[0].points[1].y, 1e-3);
}

TEST(RplReader, RefusesMalformedPlotFilesNamingFileAndLine) {
    const std::string good = receiver_plot_file(three_receivers());
    const std::size_t data = good.find("EN\n") + 3;  // the header has 40 records
    const std::string header = good.substr(0, data);
    // A data record has 2 + 17 + 15 = 34 columns, and the shortened one has 26. The value 1e40
    // would fit a double but is beyond a float, and it is refused like text that is no number. In
    // RAYS.DAT comments may stand ahead of the rays but not among them.
    const struct {
        std::string name;
        std::string content;
        std::string message;
    } cases[] = {
        {"RCVR.RPL", good.substr(0, good.find("EN\n")),
         "RCVR.RPL line 39: the file ends before the EN record of its header"},
        {"RCVR.RPL", header + "B0   0.000000E+00   0.100000E+00\n",
         "RCVR.RPL line 41: expected a data record \"A0\" to \"A9\", found \"B0   0.000000E+00   "
         "0.100000E+00\""},
        {"RCVR.RPL", header + "A0   0.000000E+00   0.1000\n",
         "RCVR.RPL line 41: data record of 26 columns, 34 expected"},
        {"RCVR.RPL", header + "A0" + fortran_e(0, 17, 6) + fortran_e(-0.1, 15, 6) + "\n",
         "RCVR.RPL line 41: negative field strength"},
        {"RCVR.RPL", header + "A0   0.000000E+00        -nan(ind)\n",
         "RCVR.RPL line 41: the value \"-nan(ind)\" is not a valid number"},
        {"RCVR.RPL", header + "A0" + fortran_e(1e40, 17, 7) + fortran_e(0.1, 15, 6) + "\n",
         "RCVR.RPL line 41: the value \"0.1000000E+41\" is not a valid number"},
        {"RCVR.RPL", "RCVR.RPL\nLEA0  Ex    1   1\nEN\n",
         "RCVR.RPL line 2: legend record without its four settings"},
        {"RCVR.RPL", "RCVR.RPL\nZZ 1\nEN\n", "RCVR.RPL line 2: unknown header record \"ZZ 1\""},
        {"RAYS.DAT", "CM x\n 1.0  0.5\nCM y\n", "RAYS.DAT line 3: comment record among the rays"},
        {"RAYS.DAT", "CM x\n 1.0  0.5  0.25\n",
         "RAYS.DAT line 2: expected two values (path length and field), found 3"},
        {"RAYS.DAT", "CM x\n -1.0  0.5\n", "RAYS.DAT line 2: negative path length"},
    };
    for (const auto& c : cases) {
        ScratchDirectory dir;
        write_file(dir / c.name, c.content);
        try {
            // The name in the case chooses the reader, since the two kinds of file have different
            // layouts.
            if (c.name == "RAYS.DAT")
                read_rays_dat_file(dir / c.name, c.name);
            else
                read_rpl_file(dir / c.name, c.name);
            // Reached when the reader accepted the file; the loop then goes on, so one run reports
            // all the cases that fail.
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const MalformedFile& problem) {
            // Compared in full, so the line number and the quoted text are checked along with the
            // reason.
            EXPECT_EQ(std::string(problem.what()), c.message);
        }
    }
}

}  // namespace
