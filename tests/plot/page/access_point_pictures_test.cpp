// The access-point plan over a whole run folder: a hand-made manifest of a transmitter grid and
// its XMITFIELDS.npy (the three rooms of the plan's tests, here in dBm), drawn by the tool.
#include "plot/page/access_point_pictures.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "plot/run/plot_run.h"
#include "support/run_fixtures.h"
#include "support/xml_checker.h"

namespace {

using namespace plot_test;
namespace fs = std::filesystem;

// Lays out small run folders whose fields are known by hand, runs the tool on them and checks what
// lands in the folder. A test writes a run, calls the tool, checks its exit status, then reads
// aps.csv, the SVG maps or index.html back, where the same plan has to show alike. Several tests
// call the tool more than once on one folder, so the order matters: a later check can depend on
// files that an earlier call left or removed. The text lists compared keep document order.
std::vector<std::string> texts_of(const std::vector<const XmlElement*>& elements) {
    std::vector<std::string> texts;
    for (const XmlElement* element : elements) texts.push_back(element->text);
    return texts;
}

// std::system returns a wait status and not the exit code, so it has to be unpacked. A shell ended
// by a signal, or a child that could not be created, gives -1, which no exit code equals.
int exit_status_of(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(AccessPointRun, ExecutableWritesThePlanOfTheGreedyChoice) {
    ScratchDirectory dir;
    write_three_rooms_run(dir.path());
    const std::string exe = WAVIX_PLOT_EXE;
    // The redirections stand in this order so that stderr joins stdout in out.txt, which is
    // printed if the status is not 0. The quotes keep a path with spaces in one argument.
    ASSERT_EQ(exit_status_of("'" + exe + "' --aps 3 '" + dir.path().string() + "' > '" +
                             (dir / "out.txt").string() + "' 2>&1"),
              0)
        << read_file(dir / "out.txt");
    // Positions 1 and 2 reach 5 of the 9 receivers outside walls (the lower number first),
    // then 3 adds three and 2 the last one; channels of the 2.4 GHz band (the run's 2400 MHz):
    // 3 shares nothing with 1 (channel 1), 2 overlaps both (channel 6). Each serves its own
    // room.
    EXPECT_EQ(read_file(dir / "aps.csv"),
              "rank,position,x_m,y_m,z_m,channel,receivers_served,cumulative_coverage_percent\n"
              "1,1,1.000,1.000,2.500,1,3,55.56\n"
              "2,3,5.000,1.000,2.500,1,3,88.89\n"
              "3,2,3.000,1.000,2.500,6,3,100.00\n");
    for (const char* picture : {"best-server.svg", "sinr.svg", "rate.svg", "coverage.svg"})
        EXPECT_TRUE(fs::exists(dir / picture)) << picture;
}

// Two access points cover 5 + 3 = 8 of the 9 receivers, 88.89 %. Position 1 serves 5 receivers
// here and not 3 as in the plan of three, because it keeps the two that position 2 would take
// over.
TEST(AccessPointRun, MapsLegendAndPageShowThePlan) {
    ScratchDirectory dir;
    write_three_rooms_run(dir.path());
    // Two channels are allowed but one is enough: positions 1 and 3 share no receiver, so both get
    // channel 1.
    const ToolRun run = plot(dir.path(), {"--aps", "2", "--channels", "2"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_file(dir / "aps.csv"),
              "rank,position,x_m,y_m,z_m,channel,receivers_served,cumulative_coverage_percent\n"
              "1,1,1.000,1.000,2.500,1,5,55.56\n"
              "2,3,5.000,1.000,2.500,1,3,88.89\n");

    const XmlDocument best = parsed(dir / "best-server.svg");
    EXPECT_EQ(texts_of(best.root.find_all("text", "legend-label")),
              (std::vector<std::string>{"AP 1, channel 1", "AP 2, channel 1", "below -67 dBm"}));
    EXPECT_EQ(best.root.find_all("rect", "no-data-key").size(), 1u);  // under the legend
    // The second marker carries the rank 2, although it stands at transmitter position 3.
    EXPECT_EQ(texts_of(best.root.find_all("g", "best-position")[1]->find_all("text")),
              (std::vector<std::string>{"2"}));
    const auto cells = best.root.find_all("rect", "cell");
    // Fatal, because the indexing below would run past the end of a shorter list.
    ASSERT_EQ(cells.size(), 10u);
    // Receiver 5 (column 2, row 1) is below the level: the grey of the legend's third entry.
    EXPECT_EQ(cells[5]->attribute("data-value"), "2");
    // The data-value is the index of the legend entry, counted from 0: 0 for AP 1, 1 for AP 2, and
    // 2 for the entry after them, below the level.
    EXPECT_EQ(cells[0]->attribute("data-value"), "0");
    EXPECT_EQ(cells[7]->attribute("data-value"), "1");
    EXPECT_EQ(best.root.find_all("rect", "no-data").size(), 1u);

    const XmlDocument rate = parsed(dir / "rate.svg");
    EXPECT_EQ(rate.root.find_all("g", "legend-entry").size(), 13u);  // 0, MCS 0-11
    // Entry 0 is the rate 0, so MCS n stands at index n + 1 and MCS 11 at 12.
    EXPECT_EQ(texts_of(rate.root.find_all("text", "legend-label"))[12], "143.4 Mb/s (MCS 11)");
    const XmlDocument coverage = parsed(dir / "coverage.svg");
    EXPECT_EQ(coverage.root.find_all("path", "below-level").size(), 1u);
    EXPECT_EQ(coverage.root.find_all("path", "contour").size(), 1u);
    EXPECT_EQ(parsed(dir / "sinr.svg").root.find_all("rect", "cell").size(), 10u);

    const XmlDocument page = parsed(dir / "index.html");
    const auto sections = page.root.find_all("section");
    ASSERT_EQ(sections.size(), 1u);
    // The summary is the section's first paragraph. It tells the 2 channels allowed, although this
    // plan uses only channel 1.
    const std::string summary = sections[0]->find_all("p")[0]->text;
    EXPECT_NE(summary.find("2 access points (chosen for coverage, one at a time) on 2 channels: "
                           "coverage 88.9 %"),
              std::string::npos)
        << summary;
    const auto tables = sections[0]->find_all("table");
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0]->find_all("tr").size(), 3u);   // header and two access points
    EXPECT_EQ(tables[1]->find_all("tr").size(), 13u);  // header and twelve MCS
    for (const char* picture : {"best-server.svg", "sinr.svg", "rate.svg", "coverage.svg"})
        EXPECT_NE(read_file(dir / "index.html").find(std::string("src=\"") + picture),
                  std::string::npos);
}

// The percentage is what a position reaches by itself, out of the 9 receivers outside walls: 5 / 9
// = 55.6 % for positions 1 and 2, 3 / 9 = 33.3 % for position 3. The coverage text depends on
// --level alone and needs no plan.
TEST(AccessPointRun, PlacementHoverTextsTellTheCoverageOfEachPositionAtTheLevel) {
    ScratchDirectory dir;
    write_three_rooms_run(dir.path());
    ASSERT_EQ(plot(dir.path(), {"--level", "-67"}).status, 0);
    const XmlDocument placement = parsed(dir / "placement.svg");
    const auto cells = placement.root.find_all("rect", "cell");
    ASSERT_EQ(cells.size(), 3u);
    const char* expected[] = {"55.6 %", "55.6 %", "33.3 %"};
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_NE(cells[k]->find_all("title")[0]->text.find(
                      "coverage " + std::string(expected[k])),
                  std::string::npos)
            << cells[k]->find_all("title")[0]->text;
    EXPECT_FALSE(fs::exists(dir / "aps.csv"));  // no plan without --aps

    // Without a level the map tells no coverage.
    ASSERT_EQ(plot(dir.path(), {}).status, 0);
    // The folder was drawn again, so this reads the new placement.svg and not the one with the
    // level.
    EXPECT_EQ(read_file(dir / "placement.svg").find("coverage "), std::string::npos);
}

// Status 1 stands for a request that the run cannot meet, 2 for arguments that are wrong in
// themselves. The steps build on each other: the accepted plan leaves an aps.csv that the refusal
// after it has to remove, and the replaced XMITFIELDS.npy stays in the folder for the steps that
// follow.
TEST(AccessPointRun, GivenPositionsAndRefusals) {
    ScratchDirectory dir;
    write_three_rooms_run(dir.path());
    // At -62 dBm each position reaches only its own room: no overlap, one channel for both.
    ToolRun run = plot(dir.path(), {"--ap-positions", "2,3", "--level", "-62"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Each of the two adds its own three receivers: 3 / 9 = 33.33 %, then 6 / 9 = 66.67 %.
    EXPECT_EQ(read_file(dir / "aps.csv"),
              "rank,position,x_m,y_m,z_m,channel,receivers_served,cumulative_coverage_percent\n"
              "1,2,3.000,1.000,2.500,1,3,33.33\n"
              "2,3,5.000,1.000,2.500,1,3,66.67\n");

    run = plot(dir.path(), {"--ap-positions", "1,4"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("position 4 is not one of the run's 3 transmitter positions"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(dir / "aps.csv"));  // not the earlier plan
    run = plot(dir.path(), {"--aps", "4"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("the run has only 3 transmitter positions"), std::string::npos);

    // A file of another run's shape.
    write_file(dir / "XMITFIELDS.npy", npy_file(2, 10, std::vector<float>(20, 1e-3f)));
    // The 20 values fill a 2 x 10 array completely, so the refusal comes from the shape and not
    // from a lack of data.
    run = plot(dir.path(), {"--aps", "1"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("XMITFIELDS.npy: holds a 2 x 10 array, but the run has 3 x 10"),
              std::string::npos)
        << run.err;

    // A run that did not write the fields.
    ScratchDirectory other;
    write_three_rooms_run(other.path(), {"XMITSTATS.DAT"});
    run = plot(other.path(), {"--aps", "1"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("--aps and --ap-positions need XMITFIELDS.npy"), std::string::npos)
        << run.err;
    EXPECT_EQ(plot(other.path(), {}).status, 0);  // nothing asked of it: no complaint

    // The folder still holds the 2 x 10 array, yet the status is 2 and not 1: the arguments are
    // refused whatever the run holds. The cases are a count of 0, a count that is no number, a
    // position given twice, a position 0 where numbering starts at 1, both ways of choosing at
    // once, no channels, and a plan combined with --unit vm.
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"--aps", "0"}, {"--aps", "x"}, {"--ap-positions", "3,3"}, {"--ap-positions", "0"},
             {"--aps", "1", "--ap-positions", "2"}, {"--channels", "0"},
             {"--aps", "1", "--unit", "vm", "--level", "0.1"}})
        EXPECT_EQ(plot(dir.path(), arguments).status, 2) << arguments[0] << " " << arguments[1];
}

// The hand-computed case of the plan's tests (access_point_plan_test.cpp), in dBm: receivers
// 3 x 2 (0-5), position 5 inside a wall, position 6 outside the building.
HandRun tie_and_stop_run() {
    // Below the -67 dBm level, so such a receiver counts as not reached, but it is still a power
    // that can weigh in a tie.
    const double none = -90;
    HandRun run;
    // One row per position, one value per receiver. Position 5 would reach all six receivers and
    // position 6 would reach receiver 3, so a plan that let either of them in would cover more
    // than receivers 0, 1 and 2.
    run.dbm = {
        {-66, -66, none, none, none, none}, {-61, -61, none, none, none, none},
        {-70, -70, -65, none, none, none},  {-95, -95, -65, -80, -95, -95},
        {-50, -50, -50, -50, -50, -50},     {none, none, none, -60, none, none},
    };
    run.receiver_columns = 3;
    run.receiver_rows = 2;
    // Positions are numbered from 1, so 5 is the row of -50 dBm and 6 the last row.
    run.grid_members = "\"positions_inside_walls\": [5], \"positions_outside_building\": [6]";
    return run;
}

// Position 2 covers receivers 0 and 1. Positions 3 and 4 then both add receiver 2 at -65 dBm, and
// over the receivers still open 4 gives more power in sum, through its -80 against -90 dBm at
// receiver 3. The -70 dBm of position 3 at receivers 0 and 1 must not sway this tie, since those
// are covered already. After that no allowed position adds a receiver, so the 4 access points
// asked for end as 2.
TEST(AccessPointRun, ThePlanStopsWhenNoPositionAddsAReceiverAndTellsTheUnreachableApart) {
    ScratchDirectory dir;
    write_hand_run(dir.path(), tie_and_stop_run());
    const ToolRun run = plot(dir.path(), {"--aps", "4"});
    // A plan that stops early is a success with a note on stderr, not an error.
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string stopped =
        "--aps: the plan stops at 2 access points: no further position adds a receiver at "
        "-67 dBm.";
    // Receivers 0, 1 and 2 are the reachable ones, and the percentages in aps.csv count these
    // alone: 2 / 3 = 66.67 % after the first access point, 3 / 3 = 100 % after the second.
    const std::string reach =
        "3 of 6 receivers can be reached by some position at -67 dBm; 100.0 % of those are "
        "covered.";
    EXPECT_EQ(run.err, "wavix-plot: " + stopped + "\n");
    // Position 2 before 1 (more power), 4 before 3 (more power at receiver 3), never 5 or 6.
    EXPECT_EQ(read_file(dir / "aps.csv"),
              "rank,position,x_m,y_m,z_m,channel,receivers_served,cumulative_coverage_percent\n"
              "1,2,2.000,0.000,2.500,1,2,66.67\n"
              "2,4,4.000,0.000,2.500,1,1,100.00\n"
              "# " +
                  stopped + "\n# " + reach + "\n");
    const XmlDocument page = parsed(dir / "index.html");
    const auto paragraphs = texts_of(page.root.find_all("section")[0]->find_all("p"));
    // Paragraph 0 is the summary and the two notes follow it. Fatal, so that index 2 exists below.
    ASSERT_GE(paragraphs.size(), 3u);
    EXPECT_EQ(paragraphs[1], stopped);
    EXPECT_EQ(paragraphs[2], reach +
                                 " The other 3 are unreachable: no candidate position gives "
                                 "them -67 dBm, so no plan covers them.");
}

// One position that is not allowed refuses the whole list: in "2,5" position 2 could stand, yet no
// aps.csv is written.
TEST(AccessPointRun, APositionInsideAWallOrOutsideTheBuildingCannotBeGiven) {
    ScratchDirectory dir;
    write_hand_run(dir.path(), tie_and_stop_run());
    const struct {
        const char* positions;
        const char* error;
    } cases[] = {
        {"2,5",
         "wavix-plot: --ap-positions: position 5 lies inside a wall (wavix-run.json); no access "
         "point can stand there; no aps.csv.\n"},
        {"6",
         "wavix-plot: --ap-positions: position 6 lies outside the building (wavix-run.json); no "
         "access point can stand there; no aps.csv.\n"},
    };
    for (const auto& c : cases) {
        const ToolRun run = plot(dir.path(), {"--ap-positions", c.positions});
        EXPECT_EQ(run.status, 1) << c.positions;
        // Compares the first line of the messages only. Without a line break find gives npos, npos
        // + 1 wraps to 0, and the empty text fails the comparison.
        EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1), c.error);
        EXPECT_FALSE(fs::exists(dir / "aps.csv"));
    }
    // The same run accepts positions 2 and 4, so the refusals above come from the positions and
    // not from the folder.
    EXPECT_EQ(plot(dir.path(), {"--ap-positions", "2,4"}).status, 0);
}

// Every position reaches every receiver: each access point overlaps all the others, so the
// given ones take the band's channels in turn.
TEST(AccessPointRun, ChannelsAreTheNumbersOfTheBand) {
    // Channels are expected in rank order: six access points on three channels wrap to 1, 6, 11,
    // 1, 6, 11. Without --band the run's frequency picks the band; with it the option wins, which
    // is why the 2400 MHz run can take six channels of the 5 GHz band in the fourth case.
    const struct {
        double frequency_mhz;
        std::vector<std::string> options;
        std::vector<int> channels;
    } cases[] = {
        {2400, {"--channels", "3"}, {1, 6, 11, 1, 6, 11}},
        {2400, {"--channels", "4"}, {1, 6, 11, 13, 1, 6}},
        {5500, {"--channels", "6"}, {36, 40, 44, 48, 52, 56}},
        {2400, {"--channels", "6", "--band", "5"}, {36, 40, 44, 48, 52, 56}},
        {5500, {"--channels", "2", "--band", "2.4"}, {1, 6, 1, 6, 1, 6}},
    };
    for (const auto& c : cases) {
        ScratchDirectory dir;
        HandRun hall;
        // Six positions by four receivers; the inner size has to equal columns times rows, 2 x 2.
        hall.dbm.assign(6, std::vector<double>(4, -50));
        hall.receiver_columns = 2;
        hall.receiver_rows = 2;
        hall.frequency_mhz = c.frequency_mhz;
        write_hand_run(dir.path(), hall);
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"--ap-positions", "1,2,3,4,5,6"});
        const ToolRun run = plot(dir.path(), arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        std::istringstream csv(read_file(dir / "aps.csv"));
        std::string line;
        // Drops the header row, whose sixth field is no number for std::stoi.
        std::getline(csv, line);
        std::vector<int> channels;
        while (std::getline(csv, line)) {
            std::vector<std::string> fields;
            std::istringstream row(line);
            for (std::string field; std::getline(row, field, ',');) fields.push_back(field);
            // Field 5 is the channel column. at() throws on a row with fewer fields, so a note
            // line without commas would fail the test.
            channels.push_back(std::stoi(fields.at(5)));
        }
        EXPECT_EQ(channels, c.channels) << c.frequency_mhz << " MHz " << c.options[1];
        const XmlDocument best = parsed(dir / "best-server.svg");
        EXPECT_EQ(texts_of(best.root.find_all("text", "legend-label"))[1],
                  "AP 2, channel " + std::to_string(c.channels[1]));
        const XmlDocument page = parsed(dir / "index.html");
        // Row 0 is the table's header, so row 2 is AP 2; cell 5 is the channel, the same place as
        // in aps.csv.
        EXPECT_EQ(page.root.find_all("section")[0]->find_all("tr")[2]->find_all("td")[5]->text,
                  std::to_string(c.channels[1]));
    }
}

// The limit belongs to the band. With --band the excess shows from the arguments alone, even when
// no plan is asked for, and the status is 2; without it the run has to supply the band, and the
// status is 1.
TEST(AccessPointRun, MoreChannelsThanTheBandHasAreRefused) {
    ScratchDirectory dir;
    write_three_rooms_run(dir.path());
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string error;
    } cases[] = {
        {{"--band", "2.4", "--channels", "5"},
         2,
         "wavix-plot: --channels 5: the 2.4 GHz band has 4 channels here: 1, 6, 11, 13\n"},
        {{"--band", "5", "--channels", "26", "--aps", "1"},
         2,
         "wavix-plot: --channels 26: the 5 GHz band has 25 channels here: 36, 40, 44, 48, 52, "
         "56, 60, 64, 100, 104, 108, 112, 116, 120, 124, 128, 132, 136, 140, 144, 149, 153, 157, "
         "161, 165\n"},
        {{"--band", "6"}, 2, "wavix-plot: --band needs 2.4 or 5 (GHz)\n"},
        // The band of the run's frequency: known once the manifest is read.
        {{"--channels", "5", "--aps", "1"},
         1,
         "wavix-plot: --channels 5: the 2.4 GHz band has 4 channels here: 1, 6, 11, 13 (the "
         "band of the run's 2400 MHz); no aps.csv.\n"},
    };
    for (const auto& c : cases) {
        const ToolRun run = plot(dir.path(), c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments[1];
        EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1), c.error);
    }
}

TEST(AccessPointRun, TheMapsJudgedByAnUntrustedLevelCarryTheWarning) {
    ScratchDirectory dir;
    HandRun run = tie_and_stop_run();
    // ETHRESHOLD 20 dB, a cutoff of -40.05 dBm at 2400 MHz: -67 dBm is far below it, and
    // 20 + (-40.05) - (-67) + 15 = 61.95 dB puts the cutoff 15 dB below it: 62.
    run.members = "\"threshold_db\": 20, \"cutoff_dbm\": -40.05";
    write_hand_run(dir.path(), run);
    // Asks for exactly the 2 access points this run can use, so no stop note is added and the
    // warning stands alone on stderr.
    const ToolRun result = plot(dir.path(), {"--aps", "2"});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string warning =
        "Coverage at -67 dBm is not trustworthy: the run left out paths weaker than -40.0 dBm "
        "(ETHRESHOLD 20 dB), and a level needs that cutoff 10 dB or more below it. Run with "
        "ETHRESHOLD 62 or more.";
    EXPECT_EQ(result.err, "wavix-plot: " + warning + "\n");
    for (const char* picture : {"best-server.svg", "coverage.svg", "sinr.svg", "rate.svg"}) {
        const XmlDocument doc = parsed(dir / picture);
        // The best-server and coverage maps depend on the level, so the doubt about it concerns
        // them; the SINR and rate maps must carry no warning.
        const bool judged =
            std::string(picture) == "best-server.svg" || std::string(picture) == "coverage.svg";
        EXPECT_EQ(doc.root.find_all("text", "warning").empty(), !judged) << picture;
    }
    const XmlDocument page = parsed(dir / "index.html");
    EXPECT_EQ(texts_of(page.root.find_all("p", "warning")), (std::vector<std::string>{warning}));
    // With no stop note, the warning is the paragraph right after the summary.
    EXPECT_EQ(page.root.find_all("section")[0]->find_all("p")[1]->text, warning);
}

}  // namespace
