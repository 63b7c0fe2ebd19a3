// The run manifest: its reader, the pictures limited to the files the run wrote, the facts and
// titles it gives, and whole runs of wavix followed by the tool.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <sstream>

#include "plot/readers/manifest_reader.h"
#include "plot/readers/text_file.h"
#include "plot/run/plot_run.h"
#include "support/run_fixtures.h"
#include "support/xml_checker.h"

namespace {

using namespace plot_test;
namespace fs = std::filesystem;

// Draws the pictures of `directory` and returns what both streams received, standard output first,
// so a test finds a note whichever stream carried it. `options` is a copy, so setting its
// directory leaves the caller's object alone. An exit code other than 0 fails the calling test
// without stopping it, which makes this unfit for tests that expect a refusal.
std::string run_tool(const fs::path& directory, wavix_plot::PlotOptions options = {}) {
    options.directory = directory;
    std::ostringstream out, err;
    EXPECT_EQ(wavix_plot::make_pictures(options, out, err), 0) << err.str();
    return out.str() + err.str();
}

// Gives the `src` of the page's pictures in the order `find_all` yields them, so comparing the
// result with a list checks order and completeness at once.
std::vector<std::string> pictures_on_page(const fs::path& directory) {
    const XmlDocument page = parse_xml(read_file(directory / "index.html"));
    EXPECT_TRUE(page.well_formed) << page.error;
    std::vector<std::string> sources;
    for (const XmlElement* img : page.root.find_all("img"))
        sources.push_back(img->attribute("src"));
    return sources;
}

// Just the file names are passed in, so the other values expected here are the ones
// `manifest_text` fills in by itself; a change to its defaults has to be repeated here.
TEST(Manifest, ReadsWhatTheRunWasAndItsFiles) {
    ScratchDirectory dir;
    write_file(dir / "wavix-run.json", manifest_text({"PLAN.LAB", "ET.TBL"}));
    const wavix_plot::RunManifest run =
        wavix_plot::read_manifest(dir / "wavix-run.json", "wavix-run.json");
    // Stops the test on a wrong count, because the next lines index the entries.
    ASSERT_EQ(run.files.size(), 2u);
    EXPECT_EQ(run.files[0].name, "PLAN.LAB");
    EXPECT_EQ(run.files[1].name, "ET.TBL");
    EXPECT_TRUE(run.finished());
    EXPECT_EQ(run.status, "normal end");
    EXPECT_EQ(run.frequency_mhz, 2400);
    EXPECT_DOUBLE_EQ(run.wavelength_m, kSampleWavelength);
    // Dereferencing an empty optional is undefined, so its presence is asserted before the point
    // is compared.
    ASSERT_TRUE(run.source.has_value());
    EXPECT_EQ(*run.source, (wavix_plot::Point3{2, 2.5, 1.5}));
    EXPECT_EQ(run.receivers.kind, "grid");
    EXPECT_EQ(run.receivers.columns, 41);
    EXPECT_EQ(run.receivers.fixed_axis, "z");
    EXPECT_EQ(run.images, 1234);
    EXPECT_EQ(run.receiver_seconds, 2.25);
}

TEST(Manifest, MalformedJsonIsRefusedWithItsLine) {
    const std::pair<std::string, std::string> cases[] = {
        {"{\"files\": [\"A\",]}", "wavix-run.json line 1: not valid JSON: "},
        {"{\"files\":\n [\"A\"}", "wavix-run.json line 2: not valid JSON: "},
        {"{\"status\": \"normal end\",\n\"files\": []} x", "wavix-run.json line 2: not valid JSON: "},
        {"{\"a\": \"\\q\"}", "wavix-run.json line 1: not valid JSON: "},
        {"{\"a\": \"\xFF\"}", "wavix-run.json line 1: not valid JSON: "},
        {"{\"status\": \"normal end\", \"files\": [], \"a\": 121e395}",
         "wavix-run.json: not valid JSON: number overflow parsing '121e395'"},
        {"{\"files\": [\"A\",]}",
         "wavix-run.json line 1: not valid JSON: syntax error while parsing value - unexpected "
         "']'; expected '[', '{', or a literal"},
        {"", "wavix-run.json: is empty"},
        {"{\"files\": \"A\"}", "wavix-run.json: holds no list of \"files\""},
        {"[1, 2]", "wavix-run.json: is no JSON object"},
        {"{\"files\": [\"A\", 3]}",
         "wavix-run.json: an entry of \"files\" is neither a name nor {\"name\": ...}"},
        {"{\"files\": [{\"name\": \"A\", \"bytes\": -1}]}",
         "wavix-run.json: the size of A is no number of bytes"},
        {"{\"files\": []}", "wavix-run.json: holds no \"status\" of the run"},
    };
    // A fresh folder for each text keeps one case from reading what another left.
    for (const auto& [text, message] : cases) {
        ScratchDirectory dir;
        write_file(dir / "wavix-run.json", text);
        // The exception is caught by hand because its message is compared; an exception of another
        // type leaves the loop and fails the test.
        try {
            wavix_plot::read_manifest(dir / "wavix-run.json", "wavix-run.json");
            ADD_FAILURE() << text;
        } catch (const wavix_plot::MalformedFile& problem) {
            // Cuts the message to the length of the expected beginning. A message shorter than
            // that comes back whole from `substr` and simply compares unequal.
            EXPECT_EQ(std::string(problem.what()).substr(0, message.size()), message) << text;
        }
    }
}

// The run writes its manifest on one line; an apartment of 28 panels makes it 5,255
// characters. Nothing in JSON limits a line, and nothing in the reader may.
TEST(Manifest, ALongManifestIsReadWhole) {
    // Forty walls of 120 to 122 characters, with their separators and the list's own name and
    // brackets, come to 4,953 characters before the rest of the manifest is added.
    std::string walls = "\"wall_list\": [";
    for (int k = 0; k < 40; ++k)
        walls += std::string(k ? ", " : "") +
                 "{\"construction\": \"BRICK 24 cm\", \"point1_m\": [0, " + std::to_string(k) +
                 ", 0], \"point2_m\": [10, " + std::to_string(k) +
                 ", 3], \"thickness_m\": 0.24, \"normal\": [0, 1, 0]}";
    walls += "]";
    ScratchDirectory dir;
    write_sample_run_with_manifest(dir.path());
    const std::string text =
        manifest_text({"PLAN.LAB", "AllWalls.dat", "RCVR.DAT", "EX.TBL", "EY.TBL", "EZ.TBL",
                       "ET.TBL"},
                      "normal end", walls);
    // These two assertions guard the premise: the text is longer than `kMaxLineLength`, and its
    // first newline is its last character, so it is one line. If the fixture began to write
    // shorter or broken lines, the test would otherwise pass without testing anything.
    ASSERT_GT(text.size(), wavix_plot::kMaxLineLength);
    ASSERT_EQ(text.find('\n'), text.size() - 1);
    // Replaces the manifest in the folder while the sample's data files stay, so the drawing below
    // works from the long text.
    write_file(dir / "wavix-run.json", text);
    const wavix_plot::RunManifest run =
        wavix_plot::read_manifest(dir / "wavix-run.json", "wavix-run.json");
    EXPECT_EQ(run.frequency_mhz, 2400);
    EXPECT_EQ(run.wall_list.size(), 40u);
    EXPECT_EQ(run.files.size(), 7u);

    // Drawing in dBm needs the run's frequency, which comes from the manifest. The absent note and
    // the title of the bar therefore show that the whole tool, not just the reader, gets through
    // the long line.
    wavix_plot::PlotOptions options;
    options.unit = wavix_plot::FieldUnit::Dbm;
    const std::string notes = run_tool(dir.path(), options);
    EXPECT_EQ(notes.find("no frequency known"), std::string::npos) << notes;
    const XmlDocument et = parse_xml(read_file(dir / "et.svg"));
    ASSERT_TRUE(et.well_formed);
    const auto titles = et.root.find_all("text", "bar-title");
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(titles[0]->text, "Received power, isotropic antenna (dBm)");
    // The strongest receiver of the sample field, in dBm at 2400 MHz, is far below 0 dBm,
    // where a level in dBuV/m would be far above.
    double strongest = -1e9;
    // Cells without a value have an empty `data-value`, on which `std::stod` would throw, so they
    // are passed over.
    for (const XmlElement* cell : et.root.find_all("rect", "cell"))
        if (!cell->attribute("data-value").empty())
            strongest = std::max(strongest, std::stod(cell->attribute("data-value")));
    EXPECT_LT(strongest, 0.0);
}

// Covers the ways a size can be given: A is a bare name whose 7 bytes stand in "file_bytes", B
// carries its own 1200, and C is an object without a size and stays empty rather than 0. For D,
// which is not in the list, `listed` returns null.
TEST(Manifest, FileSizesAreReadWhereTheRunGivesThem) {
    ScratchDirectory dir;
    write_file(dir / "wavix-run.json",
               "{\"status\": \"normal end\", \"files\": [\"A\", {\"name\": \"B\", \"bytes\": "
               "1200}, {\"name\": \"C\"}], \"file_bytes\": {\"A\": 7}}");
    const wavix_plot::RunManifest run =
        wavix_plot::read_manifest(dir / "wavix-run.json", "wavix-run.json");
    ASSERT_EQ(run.files.size(), 3u);
    EXPECT_EQ(run.listed("A")->bytes, std::optional<std::uintmax_t>(7));
    EXPECT_EQ(run.listed("B")->bytes, std::optional<std::uintmax_t>(1200));
    EXPECT_FALSE(run.listed("C")->bytes.has_value());
    EXPECT_EQ(run.listed("D"), nullptr);
}

// A count no run writes (a fraction, a negative, beyond an int) is read as absent, never
// converted out of range; an impedance of free space that is not positive is not taken.
TEST(Manifest, ValuesNoRunWritesAreIgnored) {
    ScratchDirectory dir;
    // The column count is 2147483648, one more than the largest 32-bit int, so a plain conversion
    // would not keep its value.
    write_file(dir / "wavix-run.json",
               "{\"status\": \"normal end\", \"files\": [], \"receivers\": {\"kind\": \"grid\", \"count\": 1e30, "
               "\"columns\": 2147483648, \"rows\": -3}, \"images\": 9e18, \"walls\": 2.5, "
               "\"eta0_ohm\": 0}");
    const wavix_plot::RunManifest run =
        wavix_plot::read_manifest(dir / "wavix-run.json", "wavix-run.json");
    EXPECT_EQ(run.receivers.count, 0);
    EXPECT_EQ(run.receivers.columns, 0);
    EXPECT_EQ(run.receivers.rows, 0);
    EXPECT_EQ(run.images, 0);
    EXPECT_EQ(run.walls, 0);
    // Compared with a default-built manifest, so the test follows the default without restating
    // its number.
    EXPECT_EQ(run.eta0_ohm, wavix_plot::RunManifest{}.eta0_ohm);
    // The other side of the limit: 2147483647 is the largest 32-bit int and must be taken, which
    // shows that the bound is exact and not merely cautious.
    write_file(dir / "wavix-run.json",
               "{\"status\": \"normal end\", \"files\": [], \"receivers\": {\"columns\": 2147483647}, "
               "\"images\": 0}");
    EXPECT_EQ(wavix_plot::read_manifest(dir / "wavix-run.json", "wavix-run.json").receivers.columns,
              2147483647);
}

// The manifest is one line however many walls and transmitter positions it lists: that of a
// building of 500 walls and 1000 positions is read whole.
TEST(Manifest, TheOneLineOfALargeBuildingIsRead) {
    // Both lists are built with the separator before every entry but the first, since JSON allows
    // no comma after the last one.
    std::string walls, positions;
    for (int i = 0; i < 500; ++i) {
        walls += std::string(i ? ", " : "") + "{\"construction\": \"DRYWALL\", \"point1_m\": [" +
                 std::to_string(i) + ", 0, 0], \"point2_m\": [" + std::to_string(i) +
                 ", 4, 3], \"thickness_m\": 0.115, \"normal\": [1, 0, 0]}";
    }
    for (int i = 0; i < 1000; ++i) positions += std::string(i ? ", " : "") + "[1, 2, 3]";
    const std::string text = "{\"status\": \"normal end\", \"files\": [], \"transmitter_grid\": {\"positions_m\": [" +
                             positions + "]}, \"wall_list\": [" + walls + "]}\n";
    // The positions take 10,998 characters and the walls 60,778, so the text is well past the
    // limit asserted here. The assertion keeps the test meaningful if the entries are shortened.
    ASSERT_GT(text.size(), 50000u);
    ScratchDirectory dir;
    write_file(dir / "wavix-run.json", text);
    const wavix_plot::RunManifest run =
        wavix_plot::read_manifest(dir / "wavix-run.json", "wavix-run.json");
    // The wall list comes last in the text, so a full count of it shows that reading went on to
    // the end of the line.
    EXPECT_EQ(run.wall_list.size(), 500u);
    EXPECT_EQ(run.transmitters.size(), 1000u);
}

// "positions_inside_walls" names positions of the grid by their number from 1; absent, none
// lies in a wall. Since those positions are drawn apart, anything else is refused.
TEST(Manifest, PositionsInsideWallsAreReadStrictly) {
    // Twenty positions make 1 to 20 the valid numbers. They may be identical because the tests
    // refer to them by number alone.
    std::string positions;
    for (int i = 0; i < 20; ++i) positions += std::string(i ? ", " : "") + "[1, 2, 3]";
    // `member` brings its own leading comma, so an empty string gives a manifest without the
    // member.
    const auto manifest_with = [&positions](const std::string& member) {
        return "{\"status\": \"normal end\", \"files\": [], \"transmitter_grid\": "
               "{\"positions_m\": [" +
               positions + "]" + member + "}}";
    };
    ScratchDirectory dir;
    // Overwrites the same file on each call and lets a refusal pass through to the caller.
    const auto read = [&dir](const std::string& text) {
        write_file(dir / "wavix-run.json", text);
        return wavix_plot::read_manifest(dir / "wavix-run.json", "wavix-run.json");
    };
    // The numbers come back in the order listed, unsorted, and both ends of the range, 1 and 20,
    // are accepted.
    EXPECT_EQ(read(manifest_with(", \"positions_inside_walls\": [3, 17, 1, 20]"))
                  .transmitters_inside_walls,
              (std::vector<int>{3, 17, 1, 20}));
    EXPECT_TRUE(read(manifest_with("")).transmitters_inside_walls.empty());
    EXPECT_TRUE(
        read(manifest_with(", \"positions_inside_walls\": []")).transmitters_inside_walls.empty());
    // 0 and 21 lie just outside the range, and 3.0 and 1e2 are whole in value but not written as
    // integers. 4294967299 is 2^32 + 3: cut to 32 bits it would turn into the valid number 3, so
    // the range has to be checked before any narrowing.
    const char* refused[] = {"0",    "21",   "-3",  "3.0", "2.5",       "\"3\"",
                             "true", "null", "[3]", "1e2", "4294967299"};
    // Each item is tried alone and between two valid numbers, so a check that looked at the first
    // entry only would be caught.
    for (const char* item : refused)
        for (const std::string& list :
             {"[" + std::string(item) + "]", "[1, " + std::string(item) + ", 2]"})
            try {
                read(manifest_with(", \"positions_inside_walls\": " + list));
                ADD_FAILURE() << list;
            } catch (const wavix_plot::MalformedFile& problem) {
                // The full text is compared: every bad entry gives the same message, whose upper
                // limit is the number of positions in the manifest.
                EXPECT_EQ(std::string(problem.what()),
                          "wavix-run.json: \"positions_inside_walls\" is no list of position "
                          "numbers from 1 to 20")
                    << list;
            }
    // Here the member itself is no list. A null is refused too and does not count as absent.
    for (const char* member : {"3", "\"3, 17\"", "{\"3\": 1}", "null"})
        EXPECT_THROW(read(manifest_with(", \"positions_inside_walls\": " + std::string(member))),
                     wavix_plot::MalformedFile)
            << member;
}

TEST(Manifest, OnlyTheFilesOfTheRunAreDrawn) {
    ScratchDirectory dir;
    write_sample_run_with_manifest(dir.path());
    // Left by earlier runs, but not written by this one.
    write_file(dir / "MIF.TBL", transmitter_table(GridLayout{1, 1, 0.5, 3, 5, "xy"},
                                                  [](double u, double v) { return u * v; }));
    // Stands for a picture of an earlier drawing. The tool has to delete it, not merely refrain
    // from writing it, for the last check to hold.
    write_file(dir / "rays.svg", "<svg/>");
    const std::string notes = run_tool(dir.path());
    // Comparing whole lists fails on a picture too many, one missing or a changed order.
    EXPECT_EQ(pictures_on_page(dir.path()),
              (std::vector<std::string>{"plan.svg", "et.svg", "et-mean.svg", "ex.svg", "ey.svg",
                                        "ez.svg"}));
    EXPECT_NE(notes.find("MIF.TBL was not written by this run (wavix-run.json): no mif.svg."),
              std::string::npos);
    EXPECT_NE(notes.find("RAYS.RPL was not written by this run"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "mif.svg"));
    EXPECT_FALSE(fs::exists(dir / "rays.svg"));
}

// A manifest that cannot be read leaves no way to tell this run's files from others: nothing
// is drawn, and the page of an earlier drawing is removed.
TEST(Manifest, AnUnreadableManifestIsAnErrorAndNothingIsDrawn) {
    ScratchDirectory dir;
    // The sample's data files are there, so the broken manifest is what prevents the drawing.
    write_sample_run(dir.path());
    write_file(dir / "index.html", "<html/>");
    write_file(dir / "wavix-run.json", "{\"files\": ");
    // `make_pictures` is called directly because `run_tool` expects the exit code 0.
    wavix_plot::PlotOptions options;
    options.directory = dir.path();
    std::ostringstream out, err;
    EXPECT_EQ(wavix_plot::make_pictures(options, out, err), wavix_plot::kExitFailed);
    // `rfind` with position 0 can match at the start alone, so this tests that the message begins
    // with the given text.
    EXPECT_EQ(err.str().rfind("wavix-plot: wavix-run.json line 1: not valid JSON: ", 0), 0u)
        << err.str();
    EXPECT_NE(err.str().find(": nothing drawn.\n"), std::string::npos) << err.str();
    EXPECT_FALSE(fs::exists(dir / "index.html"));
    EXPECT_FALSE(fs::exists(dir / "et.svg"));
}

TEST(Manifest, TitlesTellTheRunAndTheTransmitterIsMarked) {
    ScratchDirectory dir;
    write_sample_run_with_manifest(dir.path());
    run_tool(dir.path());
    for (const char* picture : {"et.svg", "et-mean.svg", "ex.svg"}) {
        const XmlDocument svg = parse_xml(read_file(dir / picture));
        ASSERT_TRUE(svg.well_formed) << picture;
        // The bar put after each title keeps the searched text from matching across two of them:
        // the facts must stand together in one title.
        std::string titles;
        for (const XmlElement* title : svg.root.find_all("text", "title"))
            titles += title->text + "|";
        EXPECT_NE(titles.find("2400 MHz, receivers at z = 1.00 m, threshold 20 dB, 1234 images"),
                  std::string::npos)
            << picture << ": " << titles;
        const auto markers = svg.root.find_all("g", "transmitter-marker");
        // Asserted so that taking the first marker below is valid, and so that a marker drawn
        // twice fails.
        ASSERT_EQ(markers.size(), 1u) << picture;
        EXPECT_EQ(markers[0]->find_all("title")[0]->text, "Transmitter at (2.00, 2.50, 1.50) m");
    }
    const std::string page = read_file(dir / "index.html");
    // The constant agrees with lambda^2 / (8 pi eta0) for a peak field of 1 V/m: with lambda =
    // 0.1249 m and eta0 = 376.73 ohm this is 1.648e-6 W, which is -27.83 dBm.
    EXPECT_NE(page.find("P in dBm = 20 log10(|E| / 1 V/m) -27.83 dB."), std::string::npos);
    EXPECT_NE(page.find("<td>normal end</td>"), std::string::npos);
}

#ifdef WAVIX_EXE
// Runs the program on `deck` inside `dir` and returns its exit code, or -1 if it did not end by
// itself, so a crash cannot pass for 0. The `cd` takes effect in the shell that `std::system`
// starts, leaving the test's own working directory unchanged. Input comes from /dev/null so that a
// prompt cannot hang the test, and the output stays in console.out in the folder.
int run_wavix_in(const fs::path& dir, const std::string& deck) {
    write_file(dir / "room.wvi", deck);
    const std::string command = "cd '" + dir.string() + "' && '" + std::string(WAVIX_EXE) +
                                "' room.wvi < /dev/null > console.out 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The common beginning of the decks: a vertical dipole 1.5 m above the origin at 2400 MHz. It ends
// in a newline because each test appends its receiver lines directly.
const std::string kFreeSpace =
    "free space\nFREQUENCY 2400\nSOURCE_POWER 100\nPOINT TX 0 0 1.5\nSOURCE_LOCATION TX\n"
    "DIPOLE        0 0 1\n";

TEST(WholeRuns, APageAfterTwoRunsInOneFolderShowsOnlyTheSecond) {
    ScratchDirectory dir;
    // First a receiver point with its rays, then a grid: RAYS.RPL stays from the first run.
    ASSERT_EQ(run_wavix_in(dir.path(), kFreeSpace + "POINT RX 3 1 1.5\nRCVRPOINT RX\nRPLFILE\n"),
              0);
    run_tool(dir.path());
    // Shows that the first drawing did put the rays on the page; without this the absence checked
    // at the end would prove nothing.
    EXPECT_NE(read_file(dir / "index.html").find("rays.svg"), std::string::npos);
    ASSERT_EQ(run_wavix_in(dir.path(), kFreeSpace +
                                           "POINT G1 1 1 1.5\nPOINT G2 4 3 1.5\nRCVRGRID G1 G2 50\n"
                                           "TBLFILE\n"),
              0);
    // The plot file of the first run must still be there, or the test would not show that the
    // manifest is what keeps it out.
    ASSERT_TRUE(fs::exists(dir / "RAYS.RPL"));
    run_tool(dir.path());
    const std::vector<std::string> pictures = pictures_on_page(dir.path());
    EXPECT_EQ(pictures, (std::vector<std::string>{"plan.svg", "et.svg", "et-mean.svg", "ex.svg",
                                                  "ey.svg", "ez.svg"}));
    EXPECT_FALSE(fs::exists(dir / "rays.svg"));
}

TEST(WholeRuns, ReceivedPowerOfTheFreeSpaceDipoleIsFriis) {
    // Receivers broadside to a vertical dipole in free space: P = Pt (lambda/(4 pi r))^2 1.64.
    ScratchDirectory dir;
    // The grid lies at the height of the source, 1.5 m, which puts each receiver broadside to the
    // vertical dipole, as the formula requires.
    ASSERT_EQ(run_wavix_in(dir.path(),
                           kFreeSpace + "POINT G1 1 -2 1.5\nPOINT G2 6 2 1.5\nRCVRGRID G1 G2 100\n"
                                        "TBLFILE\n"),
              0);
    wavix_plot::PlotOptions options;
    // Makes the tool write receivers.csv, which is read back below.
    options.export_files = true;
    run_tool(dir.path(), options);
    std::istringstream csv(read_file(dir / "receivers.csv"));
    std::string line;
    // Drops the heading line, whose names `std::stod` could not convert.
    std::getline(csv, line);
    int rows = 0;
    const double wavelength = 299.792458 / 2400, pi = 3.14159265358979323846;
    while (std::getline(csv, line)) {
        std::vector<double> values;
        std::istringstream fields(line);
        for (std::string item; std::getline(fields, item, ',');) values.push_back(std::stod(item));
        // The ninth value is read below, so a row of another width ends the test here.
        ASSERT_EQ(values.size(), 9u);
        const double r = std::hypot(values[0], values[1], values[2] - 1.5);
        // 0.1 is the source power of 100 in the deck taken as milliwatts, and 1.64 the gain of a
        // half-wave dipole. At r = 1 m the power is 0.1 (0.12491 / 12.566)^2 1.64 = 1.62e-5 W, or
        // -17.90 dBm after the division by 1 mW.
        const double friis = 0.1 * std::pow(wavelength / (4 * pi * r), 2) * 1.64;
        EXPECT_NEAR(values[8], 10 * std::log10(friis / 1e-3), 0.02) << line;
        ++rows;
    }
    // x runs from 1 to 6 m and y from -2 to 2 m in steps of 1 m, both ends included. The count
    // also catches an empty file, for which the loop would check nothing.
    EXPECT_EQ(rows, 6 * 5);
}
#endif

}  // namespace
