// What the report tells of the run before any picture: the facts a client checks first (the
// antenna, the power fed, the threshold, the pruning, the cutoff), and a run of several
// transmitter grids, every one of them on the placement map.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <sstream>
#include <string>
#include <utility>

#include "plot/run/plot_run.h"
#include "support/run_fixtures.h"
#include "support/xml_checker.h"

namespace {

using namespace plot_test;
namespace fs = std::filesystem;
using Rows = std::vector<std::pair<std::string, std::string>>;

// The first rows of the facts table, label and value, up to the image count.
Rows first_facts(const fs::path& page) {
    // The page is parsed as XML, so index.html has to be well formed for these checks to work.
    const XmlDocument doc = parsed(page);
    Rows rows;
    for (const XmlElement* row : doc.root.find_all("table", "facts").at(0)->find_all("tr")) {
        const std::string label = row->find_all("th").at(0)->text;
        // The label is compared before the value is read, so neither the "Images" row nor one
        // below it is returned; a table without that row is returned whole.
        if (label == "Images") break;
        rows.emplace_back(label, row->find_all("td").at(0)->text);
    }
    return rows;
}

// The cases share one sample run and differ only in the members added to its manifest, so a
// changed row can be traced to those members. Both ways of giving the cutoff, in dBm and as a
// field strength, must end in the same text: -40.0523 and the value derived from 0.244864 V/m both
// round to -40.1.
TEST(RunReport, TheFactsTableShowsAntennaPowerThresholdPruningAndCutoff) {
    const std::vector<std::string> files = {"PLAN.LAB", "AllWalls.dat", "RCVR.DAT", "EX.TBL",
                                            "EY.TBL",   "EZ.TBL",       "ET.TBL"};
    const struct {
        const char* name;
        std::string members;  // beyond the sample manifest: 2400 MHz, 100 mW, 20 dB, dipole
        // Compared as a whole vector, so a missing, additional or reordered row fails. The last
        // two cases thereby also check that no Pruning or Cutoff row appears when the manifest
        // gives neither.
        Rows expected;
    } cases[] = {
        {"a converted pattern, pruned",
         "\"source_power_dbm\": 20, \"cutoff_dbm\": -40.0523, \"pruning\": \"below cutoff\", "
         "\"pruning_margin_db\": 18, \"antenna\": {\"kind\": \"imported pattern\", \"file\": "
         "\"ap.sol\", \"source\": \"patch.msi\", \"mounting\": \"ceiling, frame ceiling, "
         "azimuth 0.0 deg, downtilt 90.0 deg\", \"peak_gain_dbi\": 7}",
         {{"Run", "normal end"},
          {"Frequency", "2400 MHz"},
          {"Antenna",
           "IMPORT ap.sol (from patch.msi), mounting: ceiling, frame ceiling, azimuth 0.0 deg, "
           "downtilt 90.0 deg, peak gain 7.00 dBi"},
          {"Power fed", "100 mW (20.0 dBm)"},
          {"Threshold", "20 dB"},
          {"Pruning", "below the cutoff, margin 18 dB"},
          {"Cutoff", "-40.1 dBm (received by an isotropic antenna)"}}},
        // 100 mW (lambda / 4 pi)^2 at 2400 MHz is -20.05 dBm; 20 dB below it -40.05 dBm. The
        // field: sqrt(eta0 0.1 W / 2 pi) 10^(-20/20) = 0.24486 V/m.
        {"a dipole, exact, the cutoff from its field",
         "\"cutoff_field_v_per_m\": 0.244864, \"pruning\": \"exact\", \"antenna\": {\"kind\": "
         "\"dipole\", \"peak_gain_dbi\": 2.15}",
         {{"Run", "normal end"},
          {"Frequency", "2400 MHz"},
          {"Antenna", "dipole, peak gain 2.15 dBi"},
          {"Power fed", "100 mW (20.0 dBm)"},
          {"Threshold", "20 dB"},
          {"Pruning", "exact"},
          {"Cutoff", "-40.1 dBm (received by an isotropic antenna)"}}},
        {"an imported pattern without the converter's lines",
         "\"antenna\": {\"kind\": \"imported pattern\", \"file\": \"ap.sol\"}",
         {{"Run", "normal end"},
          {"Frequency", "2400 MHz"},
          {"Antenna", "IMPORT ap.sol"},
          {"Power fed", "100 mW (20.0 dBm)"},
          {"Threshold", "20 dB"}}},
        {"a run that tells none of them",
         "",
         {{"Run", "normal end"},
          {"Frequency", "2400 MHz"},
          {"Antenna", "dipole"},
          {"Power fed", "100 mW (20.0 dBm)"},
          {"Threshold", "20 dB"}}},
    };
    for (const auto& c : cases) {
        // A new folder for each case keeps a page drawn for the case before from being read by
        // mistake.
        ScratchDirectory dir;
        write_sample_run_with_manifest(dir.path());
        // Written after the fixture, so that the manifest with this case's members is the one the
        // tool reads.
        write_file(dir / "wavix-run.json", manifest_text(files, "normal end", c.members));
        // A failed drawing ends the whole test here, since there may be no page to parse; a wrong
        // row below is only recorded and the next case still runs.
        ASSERT_EQ(plot(dir.path()).status, 0) << c.name;
        EXPECT_EQ(first_facts(dir / "index.html"), c.expected) << c.name;
    }
}

// The manifest names no antenna and no pruning, so the expected rows go straight from the
// frequency to the power and from the threshold to the cutoff.
TEST(RunReport, APowerOtherThanAWholeDecadeIsShownInDbmToo) {
    // 50 mW: 16.99 dBm. At 2400 MHz with ETHRESHOLD 30 dB the cutoff lies at
    // 16.99 - 40.05 - 30 = -53.06 dBm.
    ScratchDirectory dir;
    HandRun run;
    run.dbm = {{-60}};
    // The field is sqrt(376.73 x 0.05 / 2 pi) = 1.7315 V/m, lowered by 30 dB, that is times
    // 0.03162, which gives 0.05475 V/m.
    run.members =
        "\"source_power_mw\": 50, \"threshold_db\": 30, \"cutoff_field_v_per_m\": 0.0547533";
    write_hand_run(dir.path(), run);
    ASSERT_EQ(plot(dir.path()).status, 0);
    const Rows facts = first_facts(dir / "index.html");
    EXPECT_EQ(facts, (Rows{{"Run", "normal end"},
                           {"Frequency", "2400 MHz"},
                           {"Power fed", "50 mW (17.0 dBm)"},
                           {"Threshold", "30 dB"},
                           {"Cutoff", "-53.1 dBm (received by an isotropic antenna)"}}));
}

// Grid 1: 3 x 2 positions 1 m apart at z = 2.5 m; grid 2: 2 x 1 positions 0.5 m apart at
// z = 1 m; grid 3: one position in the xz plane.
void write_three_grid_run(const fs::path& dir) {
    // The order matters: the manifest below refers to these entries by number, 1 to 6, 7 to 8 and
    // 9, so the grids must follow one another without gaps. Within grid 1 y runs faster than x.
    const std::vector<std::array<double, 3>> positions = {{1, 1, 2.5}, {1, 2, 2.5}, {2, 1, 2.5},
                                                          {2, 2, 2.5}, {3, 1, 2.5}, {3, 2, 2.5},
                                                          {5, 1, 1},   {5.5, 1, 1}, {6, 0, 2}};
    // Both texts are filled in one loop, so the statistics file and the manifest cannot disagree
    // about a position.
    std::ostringstream stats, places;
    stats << "CM XMITSTATS.DAT\n";
    for (std::size_t p = 0; p < positions.size(); ++p) {
        stats << fortran_i(static_cast<long>(p + 1), 8);
        for (const double c : positions[p]) stats << fortran_f(c, 10, 3);
        // The 90 % power climbs 1 dB per position, from -70 dBm at position 1 to -62 dBm at
        // position 9, so a level given in whole dBm splits the positions at a known number.
        const double p90 = -70 + static_cast<double>(p);
        for (const double value : {p90 - 3, p90, p90 + 5, p90 + 5, p90 + 15})
            stats << fortran_f(value, 10, 2);
        stats << '\n';
        places << (p ? ", " : "") << "[" << positions[p][0] << ", " << positions[p][1] << ", "
               << positions[p][2] << "]";
    }
    write_file(dir / "XMITSTATS.DAT", stats.str());
    // The members directly in "transmitter_grid" repeat the last grid (xz, 1 x 1), while "grids"
    // lists all three. "first" counts from 1, and the counts 6 + 2 + 1 must add up to the nine
    // positions.
    write_file(dir / "wavix-run.json",
               "{\"status\": \"normal end\", \"deck\": \"grids.wvi\", \"frequency_mhz\": 2400, "
               "\"wavelength_m\": 0.124913521, \"transmitter_grid\": {\"plane\": \"xz\", "
               "\"columns\": 1, \"rows\": 1, \"separation_m\": 1, \"positions_m\": [" +
                   places.str() +
                   "], \"grids\": [{\"plane\": \"xy\", \"columns\": 3, \"rows\": 2, "
                   "\"separation_m\": 1, \"first\": 1, \"count\": 6}, {\"plane\": \"xy\", "
                   "\"columns\": 2, \"rows\": 1, \"separation_m\": 0.5, \"first\": 7, \"count\": "
                   "2}, {\"plane\": \"xz\", \"columns\": 1, \"rows\": 1, \"separation_m\": 1, "
                   "\"first\": 9, \"count\": 1}]}, \"receivers\": {\"kind\": \"grid\", \"count\": "
                   "4, \"first_m\": [0, 0, 1], \"last_m\": [1, 1, 1], \"separation_m\": 1, "
                   "\"plane\": \"xy\", \"columns\": 2, \"rows\": 2}, \"files\": "
                   "[\"XMITSTATS.DAT\"]}\n");
}

// The width is in units of the drawing, not metres, so callers should compare widths with each
// other.
double width_of(const XmlElement& rect) {
    return std::stod(rect.attribute("width"));
}

TEST(RunReport, ThePlacementMapDrawsEveryGridAtItsOwnSpacing) {
    ScratchDirectory dir;
    write_three_grid_run(dir.path());
    // At -65 dBm position 6 lies exactly on the level and does not count as below it; positions 1
    // to 5 do.
    const ToolRun run = plot(dir.path(), {"--level", "-65"});
    ASSERT_EQ(run.status, 0) << run.err;
    const XmlDocument placement = parsed(dir / "placement.svg");
    // The cells are expected in position order: index 0 belongs to the 1 m grid, indices 6 and 7
    // to the 0.5 m grid.
    const auto cells = placement.root.find_all("rect", "cell");
    // The eight positions of the two xy grids; the xz grid's position is left out.
    ASSERT_EQ(cells.size(), 8u);
    // Half the spacing must give half the width on the common scale; one cell size for the whole
    // map would fail here.
    EXPECT_NEAR(width_of(*cells[6]), width_of(*cells[0]) / 2, 1e-6);
    EXPECT_NEAR(width_of(*cells[7]), width_of(*cells[6]), 1e-6);
    // Index 7 is position 8, the second of grid 2, at x = 5 + 0.5 m.
    EXPECT_NE(cells[7]->find_all("title")[0]->text.find("x = 5.50 m, y = 1.00 m"),
              std::string::npos);
    // Positions 1-5 lie below -65 dBm (90 % power -70 to -66 dBm), each hatched at its size.
    EXPECT_EQ(placement.root.find_all("path", "below-level").size(), 1u);
    std::vector<std::string> notes;
    for (const XmlElement* note : placement.root.find_all("text", "note"))
        notes.push_back(note->text);
    // Each note must match in full, but their order is free and further notes are allowed.
    for (const char* expected :
         {"Grid 1: 3 x 2 positions 1 m apart in the xy plane (positions 1 to 6), z = 2.50 m.",
          "Grid 2: 2 x 1 positions 0.5 m apart in the xy plane (positions 7 to 8), z = 1.00 m.",
          "Grid 3: 1 x 1 positions 1 m apart in the xz plane (positions 9 to 9): not drawn on "
          "this map of the xy plane."})
        EXPECT_NE(std::find(notes.begin(), notes.end(), expected), notes.end()) << expected;
    EXPECT_NE(parsed(dir / "index.html")
                  .root.all_text()
                  .find("The run has 3 transmitter grids (9 positions): MIF.TBL and mif.svg "
                        "describe the last grid only (positions 9 to 9); XMITSTATS.DAT, "
                        "XMITFIELDS.npy and placement.svg hold every position."),
              std::string::npos);

    // One grid, as older runs tell it (no "grids"): no word of grids.
    ScratchDirectory single;
    // This fixture's manifest has a single grid; the raw text of both files is searched, so the
    // words may not appear in a title or an attribute either.
    write_three_rooms_run(single.path(), {"XMITSTATS.DAT"});
    ASSERT_EQ(plot(single.path()).status, 0);
    EXPECT_EQ(read_file(single / "placement.svg").find("Grid 1"), std::string::npos);
    EXPECT_EQ(read_file(single / "index.html").find("transmitter grids"), std::string::npos);
}

}  // namespace
