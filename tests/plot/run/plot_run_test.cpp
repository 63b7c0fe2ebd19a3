// The tool over whole run directories: every picture and the page, files missing or refused,
// inputs that are not result files at all, and the command line.
#include "plot/run/plot_run.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

#include "support/run_fixtures.h"
#include "support/xml_checker.h"

namespace {

using namespace plot_test;
namespace fs = std::filesystem;
using wavix_plot::make_pictures;
using wavix_plot::PlotOptions;

// What one call of the tool left behind. Notes and progress go to out, refusals to err; status
// starts at -1 so that a run that never set it is not taken for a success.
struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Calls make_pictures in this process, without parsing a command line. The options are a copy, and
// whatever directory they hold is replaced by the one given.
ToolRun run_in(const fs::path& directory, PlotOptions options = {}) {
    options.directory = directory;
    std::ostringstream out, err;
    ToolRun run;
    run.status = make_pictures(options, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

// Pictures and the page are both read as XML, so the page has to be well-formed too, not merely
// readable to a browser. A parse error is recorded without stopping the test, and the caller still
// gets the document.
XmlDocument parsed_file(const fs::path& path) {
    XmlDocument doc = parse_xml(read_file(path));
    EXPECT_TRUE(doc.well_formed) << path << ": " << doc.error;
    return doc;
}

// The sources come in the order find_all gives, and tests compare whole lists, so moving a picture
// on the page or showing it twice fails them.
std::vector<std::string> image_sources_in(const XmlElement& part) {
    std::vector<std::string> sources;
    for (const XmlElement* img : part.find_all("img")) sources.push_back(img->attribute("src"));
    return sources;
}

std::vector<std::string> image_sources(const XmlDocument& page) {
    return image_sources_in(page.root);
}

// Rows of the facts table: label -> value.
std::map<std::string, std::string> fact_rows(const XmlDocument& page) {
    // Takes every tr of the page: each must have a th and a td, since the first of each is read
    // unchecked. Of two rows with the same label the later one stays.
    std::map<std::string, std::string> rows;
    for (const XmlElement* row : page.root.find_all("tr"))
        rows[row->find_all("th")[0]->text] = row->find_all("td")[0]->text;
    return rows;
}

void write_transmitter_table(const fs::path& directory) {
    write_file(directory / "MIF.TBL",
               transmitter_table(GridLayout{1, 1, 0.5, 3, 5, "xy"},
                                 [](double u, double v) { return 0.1 * u * v; }));
}

TEST(PlotRun, DrawsEveryPictureOfARunAndShowsThemOnOnePage) {
    ScratchDirectory dir;
    write_sample_run(dir.path());
    write_transmitter_table(dir.path());
    const ToolRun run = run_in(dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");

    const std::vector<std::string> pictures = {"plan.svg", "et.svg",   "et-mean.svg",
                                               "ex.svg",   "ey.svg",   "ez.svg",
                                               "mif.svg",  "rcvr.svg", "rays.svg"};
    for (const std::string& picture : pictures) {
        const XmlDocument doc = parsed_file(dir / picture);
        EXPECT_EQ(doc.root.name, "svg") << picture;
    }
    const GridLayout grid = sample_grid();
    const XmlDocument et = parsed_file(dir / "et.svg");
    EXPECT_EQ(et.root.find_all("rect", "cell").size(),
              static_cast<std::size_t>(grid.numu * grid.numv));
    EXPECT_GT(et.root.find_all("rect", "no-data").size(), 0u);  // receivers inside walls
    EXPECT_EQ(et.root.find_all("rect", "wall").size(), 5u);     // every wall but floor and ceiling
    EXPECT_EQ(parsed_file(dir / "mif.svg").root.find_all("rect", "cell").size(), 15u);
    EXPECT_EQ(parsed_file(dir / "rcvr.svg").root.find_all("polyline", "curve").size(), 4u);
    EXPECT_EQ(parsed_file(dir / "rays.svg").root.find_all("circle", "ray").size(), 25u);

    const XmlDocument page = parsed_file(dir / "index.html");
    EXPECT_EQ(page.root.name, "html");
    // The report first; the field components and the transmitter grid's largest powers are
    // details.
    EXPECT_EQ(image_sources(page),
              (std::vector<std::string>{"plan.svg", "et.svg", "et-mean.svg", "rcvr.svg", "rays.svg",
                                        "ex.svg", "ey.svg", "ez.svg", "mif.svg"}));
    const auto details = page.root.find_all("details", "details");
    ASSERT_EQ(details.size(), 1u);
    EXPECT_EQ(image_sources_in(*details[0]),
              (std::vector<std::string>{"ex.svg", "ey.svg", "ez.svg", "mif.svg"}));
    const auto facts = fact_rows(page);
    EXPECT_EQ(facts.at("Input File"), "office.wvi");
    EXPECT_EQ(facts.at("Date"), "17-Feb-2003");
    EXPECT_EQ(facts.at("Source Antenna Radiated Power"), "100.00 milliWatts.");
    EXPECT_EQ(facts.at("Image tree levels"), "3");
    EXPECT_EQ(facts.at("Image tree sources"), "1234");
    EXPECT_EQ(facts.at("Cutoff field in dB(1 V/m)"), "-69.90 dB.");
    EXPECT_TRUE(facts.count("Threshold"));
    // A receiver table's header has this fact, but with ET, EX, EY and EZ on one page no single
    // value would hold for the run.
    EXPECT_FALSE(facts.count("Field Component"));
    EXPECT_EQ(page.root.find_all("h1")[0]->text, "WAVIX run of office.wvi");
}

TEST(PlotRun, UnitOptionChoosesTheQuantityOfTheHeatMaps) {
    ScratchDirectory dir;
    write_file(dir / "ET.TBL",
               receiver_table("ET.TBL", "ET", GridLayout{0, 0, 1, 1, 2},
                              [](double, double v) { return v == 0 ? 0.01 : 1.0; }));
    using wavix_plot::FieldUnit;
    // Field levels are 20 times the decimal logarithm of a ratio: 0.01 V/m is 20 * log10(0.01) =
    // -40 dB against 1 V/m, and 20 * log10(0.01 / 1e-6) = 80 dB against 1 microvolt per metre; 1
    // V/m gives 0 and 120.
    const struct {
        FieldUnit unit;
        double weak, strong;
    } cases[] = {{FieldUnit::Vm, 0.01, 1.0},
                 {FieldUnit::Db, -40.0, 0.0},
                 {FieldUnit::Dbuv, 80.0, 120.0},
                 // Without the manifest the frequency is unknown: dBm falls back to dBuV/m.
                 {FieldUnit::Dbm, 80.0, 120.0}};
    for (const auto& c : cases) {
        PlotOptions options;
        options.unit = c.unit;
        EXPECT_EQ(run_in(dir.path(), options).status, 0);
        const XmlDocument picture = parsed_file(dir / "et.svg");
        const auto cells = picture.root.find_all("rect", "cell");
        // The indexing below needs both cells, so this check stops the test. Cells come in the
        // order of the table's points, the weak one first.
        ASSERT_EQ(cells.size(), 2u);
        EXPECT_NEAR(std::stod(cells[0]->attribute("data-value")), c.weak, 1e-9);
        EXPECT_NEAR(std::stod(cells[1]->attribute("data-value")), c.strong, 1e-9);
    }
}

// The labels of a picture's colour bar.
std::vector<std::string> bar_labels(const fs::path& picture) {
    std::vector<std::string> labels;
    // The document needs a name of its own: find_all returns pointers into it, and a temporary
    // would be gone while the loop still follows them.
    const XmlDocument doc = parsed_file(picture);
    for (const XmlElement* label : doc.root.find_all("text", "bar-label"))
        labels.push_back(label->text);
    return labels;
}

// The colour range of a map: its colour bar's lowest and highest label.
std::pair<double, double> bar_ends(const fs::path& picture) {
    const std::vector<std::string> labels = bar_labels(picture);
    EXPECT_GE(labels.size(), 2u) << picture;
    // EXPECT_GE does not leave the function, and front() of an empty vector is undefined, so too
    // few labels end here with a pair of zeros.
    if (labels.size() < 2) return {0, 0};
    return {std::stod(labels.front()), std::stod(labels.back())};
}

TEST(PlotRun, EtHasAColourRangeOfItsOwnAndTheComponentsShareOneUnlessOneIsGiven) {
    ScratchDirectory dir;
    write_sample_run_with_manifest(dir.path());
    // Components far weaker than Et, as a tenth of it each: on Et's range they would sit at
    // its dark end.
    for (const char* component : {"EX", "EY", "EZ"}) {
        // Replaces the sample's own component tables. The factor 0.1 on a field is 20 * log10(0.1)
        // = -20 dB at every receiver, in any of the logarithmic units.
        const std::string file = std::string(component) + ".TBL";
        write_file(dir / file,
                   receiver_table(file, component, sample_grid(),
                                  [](double x, double y) { return 0.1 * sample_field(x, y); }));
    }
    EXPECT_EQ(run_in(dir.path()).status, 0);
    const std::vector<std::string> et = bar_labels(dir / "et.svg");
    const std::vector<std::string> ex = bar_labels(dir / "ex.svg");
    EXPECT_GE(et.size(), 3u);
    EXPECT_EQ(bar_labels(dir / "et-mean.svg"), et);
    for (const char* picture : {"ey.svg", "ez.svg"})
        EXPECT_EQ(bar_labels(dir / picture), ex) << picture;
    // A tenth of the field is 20 dB down: the ranges are apart by about that much.
    EXPECT_NEAR(bar_ends(dir / "et.svg").second - bar_ends(dir / "ex.svg").second, 20, 5);
    // The top of the components' range may lie less than 15 dB above the foot of Et's. On one
    // shared range of 15 dB or more this could not hold, as its top would be at least that far
    // above its foot.
    EXPECT_LT(bar_ends(dir / "ex.svg").second, bar_ends(dir / "et.svg").first + 15);

    PlotOptions options;
    // A given range replaces both computed ones, for Et and for a component alike: from -60 to -20
    // in steps of 5 makes nine labels, both ends included.
    options.range = wavix_plot::Range{-60, -20};
    EXPECT_EQ(run_in(dir.path(), options).status, 0);
    for (const char* picture : {"et.svg", "ey.svg"})
        EXPECT_EQ(bar_labels(dir / picture),
                  (std::vector<std::string>{"-60", "-55", "-50", "-45", "-40", "-35", "-30", "-25",
                                            "-20"}))
            << picture;
}

// The level judges the total field: Et's coverage is stated once on the page (and in et.svg's
// own title), Et and its local mean are hatched below it, the components are not judged.
TEST(PlotRun, CoverageIsStatedOnceForTheTotalField) {
    ScratchDirectory dir;
    write_sample_run_with_manifest(dir.path());
    PlotOptions options;
    // The sample run comes with its manifest because the page is to state this level in dBm;
    // without a frequency the maps fall back to dBuV/m.
    options.level = -25;
    EXPECT_EQ(run_in(dir.path(), options).status, 0);
    const std::string page = parsed_file(dir / "index.html").root.all_text();
    const std::size_t first = page.find("Coverage: ");
    ASSERT_NE(first, std::string::npos) << page;
    EXPECT_EQ(page.find("Coverage: ", first + 1), std::string::npos) << page;
    EXPECT_NE(page.find("of the receivers at or above -25 dBm (total field Et, ET.TBL)."),
              std::string::npos)
        << page;
    const auto text_of = [&dir](const char* picture) {
        return parsed_file(dir / picture).root.all_text();
    };
    EXPECT_NE(text_of("et.svg").find("Coverage: "), std::string::npos);
    for (const char* picture : {"et-mean.svg", "ex.svg", "ey.svg", "ez.svg"})
        EXPECT_EQ(text_of(picture).find("Coverage: "), std::string::npos) << picture;
    for (const char* picture : {"et.svg", "et-mean.svg"}) {
        const XmlDocument doc = parsed_file(dir / picture);
        EXPECT_EQ(doc.root.find_all("path", "contour").size(), 1u) << picture;
        EXPECT_EQ(doc.root.find_all("path", "below-level").size(), 1u) << picture;
    }
    for (const char* picture : {"ex.svg", "ey.svg", "ez.svg"}) {
        const XmlDocument doc = parsed_file(dir / picture);
        EXPECT_TRUE(doc.root.find_all("path", "contour").empty()) << picture;
        EXPECT_TRUE(doc.root.find_all("path", "below-level").empty()) << picture;
    }
}

// Every colour a wall is drawn in, on the plan and over the heat maps, is far from the
// contour's, so that the line is never taken for a wall.
TEST(PlotRun, TheContourIsInAColourNoWallIsDrawnIn) {
    std::string walls = "\"wall_list\": [";
    const char* constructions[] = {"BRICK 24 cm", "GLASS 1 cm", "WOOD 4 cm", "CONCRETE 20 cm",
                                   "GYPSUM 1 cm", "METAL 1 mm", "TILE 2 cm", "STONE 30 cm",
                                   "CORK 2 cm",   "FOAM 10 cm", "STEEL 1 cm"};
    // Wall k stands at x = 0.9 k, so the last is at 9.0; each is 5 m long, 3 m high and faces
    // along x. All are vertical and no two coincide, so each shows when seen from above. The comma
    // goes before every wall but the first, as JSON allows none after the last.
    for (int k = 0; k < 11; ++k)
        walls += std::string(k ? ", " : "") + "{\"construction\": \"" + constructions[k] +
                 "\", \"point1_m\": [" + std::to_string(k * 0.9) + ", 0, 0], \"point2_m\": [" +
                 std::to_string(k * 0.9) + ", 5, 3], \"thickness_m\": 0.1, \"normal\": [1, 0, 0]}";
    walls += "]";
    ScratchDirectory dir;
    write_sample_run_with_manifest(dir.path());
    // Written after the sample run, whose own manifest it replaces; in the other order the wall
    // list would be lost.
    write_file(dir / "wavix-run.json", manifest_text({"PLAN.LAB", "AllWalls.dat", "RCVR.DAT",
                                                      "EX.TBL", "EY.TBL", "EZ.TBL", "ET.TBL"},
                                                     "normal end", walls));
    PlotOptions options;
    options.level = -25;
    EXPECT_EQ(run_in(dir.path(), options).status, 0);
    // Splits "#rrggbb" into three numbers: "#ff8000" gives 255, 128 and 0. A short form such as
    // "#fff" has another length and is reported.
    const auto rgb = [](const std::string& hex) {
        EXPECT_EQ(hex.size(), 7u) << hex;
        return std::array<int, 3>{std::stoi(hex.substr(1, 2), nullptr, 16),
                                  std::stoi(hex.substr(3, 2), nullptr, 16),
                                  std::stoi(hex.substr(5, 2), nullptr, 16)};
    };
    // On the plan each wall's rectangle carries its colours; on a heat map the group around the
    // walls does, so the two are gathered differently.
    std::vector<std::string> wall_colours;
    const XmlDocument plan = parsed_file(dir / "plan.svg");
    for (const XmlElement* wall : plan.root.find_all("rect", "wall"))
        for (const char* key : {"fill", "stroke"}) wall_colours.push_back(wall->attribute(key));
    const XmlDocument et = parsed_file(dir / "et.svg");
    for (const XmlElement* group : et.root.find_all("g", "walls"))
        for (const char* key : {"fill", "stroke"}) wall_colours.push_back(group->attribute(key));
    // unique only drops equal neighbours, so the list is sorted first; erase then cuts off the
    // leftover tail.
    std::sort(wall_colours.begin(), wall_colours.end());
    wall_colours.erase(std::unique(wall_colours.begin(), wall_colours.end()), wall_colours.end());
    // Also keeps the comparison below from passing merely because no wall, or too few colours,
    // were found.
    EXPECT_GE(wall_colours.size(), 12u);  // ten construction colours, white and black
    const auto contours = et.root.find_all("path", "contour");
    ASSERT_EQ(contours.size(), 1u);
    const std::array<int, 3> contour = rgb(contours[0]->attribute("stroke"));
    for (const std::string& colour : wall_colours) {
        const std::array<int, 3> wall = rgb(colour);
        // Distance in RGB space, where black and white are about 442 apart. Differences of 100, 60
        // and 40 give about 123 and pass; 100, 60 and 20 give about 118 and fail.
        EXPECT_GT(std::hypot(contour[0] - wall[0], contour[1] - wall[1], contour[2] - wall[2]), 120)
            << colour;
    }
}

// The page reads as a report: the specialist's pictures (field components, the largest power
// of each transmitter position) and the notes about files follow in a section that is
// collapsed until opened.
TEST(PlotRun, DetailsAreCollapsedAndHoldTheComponentsTheLargestPowersAndTheNotes) {
    ScratchDirectory dir;
    write_sample_run_with_manifest(dir.path());
    const ToolRun run = run_in(dir.path());
    EXPECT_EQ(run.status, 0);
    const XmlDocument page = parsed_file(dir / "index.html");
    const auto details = page.root.find_all("details");
    ASSERT_EQ(details.size(), 1u);
    EXPECT_TRUE(details[0]->attribute("open").empty());
    ASSERT_EQ(details[0]->find_all("summary").size(), 1u);
    EXPECT_EQ(details[0]->find_all("summary")[0]->text, "Details");
    // Every note is in it: "MIF.TBL was not written by this run ..." and the others.
    EXPECT_NE(run.out.find("MIF.TBL was not written by this run"), std::string::npos);
    // Equal counts for the page and for the section mean that no note stands outside it.
    EXPECT_EQ(page.root.find_all("li").size(), details[0]->find_all("li").size());
    EXPECT_NE(details[0]->all_text().find("MIF.TBL was not written by this run"),
              std::string::npos);
    EXPECT_EQ(image_sources_in(*details[0]),
              (std::vector<std::string>{"ex.svg", "ey.svg", "ez.svg"}));

    // mif.svg, titled for what it shows, goes there too.
    write_transmitter_table(dir.path());
    // The new manifest lists MIF.TBL as well. Writing the table alone would not do: one that the
    // manifest does not list is passed over with the note checked above.
    write_file(dir / "wavix-run.json",
               manifest_text({"PLAN.LAB", "AllWalls.dat", "RCVR.DAT", "EX.TBL", "EY.TBL", "EZ.TBL",
                              "ET.TBL", "MIF.TBL"}));
    EXPECT_EQ(run_in(dir.path()).status, 0);
    const XmlDocument again = parsed_file(dir / "index.html");
    const auto sources = image_sources_in(*again.root.find_all("details")[0]);
    EXPECT_EQ(std::count(sources.begin(), sources.end(), "mif.svg"), 1);
    const XmlDocument mif = parsed_file(dir / "mif.svg");
    const auto titles = mif.root.find_all("text", "title");
    ASSERT_FALSE(titles.empty());
    EXPECT_EQ(titles[0]->text, "Largest receiver power reached from each transmitter position");
    EXPECT_EQ(mif.root.all_text().find("Electric Field Strengths"), std::string::npos);
}

TEST(PlotRun, MissingFilesAreNotedAndThePageIsStillWritten) {
    ScratchDirectory dir;
    const ToolRun run = run_in(dir.path());
    // A missing input is no failure: it gets a note on out and the status stays 0. A file that is
    // there but cannot be read as what it should be makes the run fail, as the next tests show.
    EXPECT_EQ(run.status, 0);
    for (const char* note : {"wavix-plot: PLAN.LAB not found: no plan.svg.\n",
                             "wavix-plot: ET.TBL not found: no et.svg.\n",
                             "wavix-plot: MIF.TBL not found: no mif.svg.\n",
                             "wavix-plot: XMITSTATS.DAT not found: no placement.svg.\n",
                             "wavix-plot: wavix-run.json not found: drawing every result file "
                             "present, whichever run wrote it.\n",
                             "wavix-plot: RCVR.RPL not found: no rcvr.svg.\n",
                             "wavix-plot: RAYS.RPL not found: no rays.svg.\n",
                             "wavix-plot: wrote index.html with 0 picture(s)\n"})
        EXPECT_NE(run.out.find(note), std::string::npos) << note;
    const XmlDocument page = parsed_file(dir / "index.html");
    EXPECT_TRUE(image_sources(page).empty());
    // One note per missing file, the missing manifest and the unknown frequency.
    EXPECT_EQ(page.root.find_all("li").size(), 11u);
}

TEST(PlotRun, AMalformedFileGetsNoPictureAndTheOthersAreDrawn) {
    ScratchDirectory dir;
    write_sample_run(dir.path());
    std::string table = read_file(dir / "ET.TBL");
    // Record 40 is the fourth point of the first column.
    std::size_t at = 0;
    for (int n = 1; n < 40; ++n) at = table.find('\n', at) + 1;
    // Replaces the record up to its newline but not the newline itself, so the lines after it keep
    // their numbers.
    table.replace(at, table.find('\n', at) - at, " 0.7500E+00 0.1x00E+01");
    write_file(dir / "ET.TBL", table);
    // A refused input must also remove the picture of an earlier run; left in place, et.svg would
    // pass for the result of this one.
    write_file(dir / "et.svg", "<svg/>");  // a picture left from an earlier run

    const ToolRun run = run_in(dir.path());
    EXPECT_EQ(run.status, wavix_plot::kExitFailed);
    // The whole of err is compared: one line for the file, one closing line for the run, and
    // nothing for the files that were read.
    EXPECT_EQ(
        run.err,
        "wavix-plot: ET.TBL line 40: the value \"0.1x00E+01\" in columns 12-22 is not a valid "
        "number; no et.svg written.\n"
        "wavix-plot: not every picture or export could be made (see above)\n");
    EXPECT_FALSE(fs::exists(dir / "et.svg"));
    EXPECT_TRUE(fs::exists(dir / "ex.svg"));
    const XmlDocument page = parsed_file(dir / "index.html");
    const auto sources = image_sources(page);
    EXPECT_EQ(std::count(sources.begin(), sources.end(), "et.svg"), 0);
    EXPECT_EQ(std::count(sources.begin(), sources.end(), "ex.svg"), 1);
    EXPECT_NE(page.root.all_text().find("ET.TBL line 40"), std::string::npos);
}

TEST(PlotRun, AMalformedWallsListingLeavesTheHeatMapsWithoutWalls) {
    ScratchDirectory dir;
    write_sample_run(dir.path());
    write_file(dir / "AllWalls.dat", "\n Solid wall:\n POINT1 1 2\n");
    const ToolRun run = run_in(dir.path());
    // A refused walls listing costs the maps only their walls, yet the run still counts as failed.
    EXPECT_EQ(run.status, wavix_plot::kExitFailed);
    EXPECT_EQ(
        run.err,
        "wavix-plot: AllWalls.dat line 3: POINT1 needs 3 value(s), found 2; the heat maps show "
        "no walls.\n"
        "wavix-plot: not every picture or export could be made (see above)\n");
    const XmlDocument et = parsed_file(dir / "et.svg");
    EXPECT_TRUE(et.root.find_all("rect", "wall").empty());
    EXPECT_FALSE(et.root.find_all("rect", "cell").empty());
}

TEST(PlotRun, OfTwoRaysFilesTheNewerIsDrawn) {
    ScratchDirectory dir;
    // Two rays in one file and three in the other: the number of circles tells which file was
    // drawn.
    write_file(dir / "RAYS.RPL", rays_plot_file({{1, 0.5}, {2, 0.25}}, 0));
    write_file(dir / "RAYS.DAT", rays_data_file({{1, 0.5}, {2, 0.25}, {3, 0.1}}));
    // Both files have just been written and their times may be equal, so RAYS.DAT is moved a
    // minute to either side of RAYS.RPL. The second pass runs in the same directory and has to
    // replace the picture of the first.
    const auto now = fs::last_write_time(dir / "RAYS.RPL");
    for (const bool dat_newer : {true, false}) {
        fs::last_write_time(dir / "RAYS.DAT", now + std::chrono::seconds(dat_newer ? 60 : -60));
        const ToolRun run = run_in(dir.path());
        EXPECT_NE(run.out.find(std::string("drawing the newer, ") +
                               (dat_newer ? "RAYS.DAT" : "RAYS.RPL")),
                  std::string::npos);
        EXPECT_EQ(parsed_file(dir / "rays.svg").root.find_all("circle", "ray").size(),
                  dat_newer ? 3u : 2u);
    }
}

// Contents that are no result file: each must give a message naming the file, no picture, no crash.
std::vector<std::pair<std::string, std::string>> foreign_contents() {
    std::string binary;
    // 7919 is odd, so k * 7919 + 13 runs through all 256 byte values before it repeats; the 4096
    // bytes hold each of them 16 times, the zero byte and the control characters included.
    for (int k = 0; k < 4096; ++k) binary += static_cast<char>((k * 7919 + 13) % 256);
    const std::string huge = "X\nEND\n 0.1000E+01\n 0.1E+99999 0.1000E+01\n";
    // The byte 0xFF occurs in no valid UTF-8 text, and the angle brackets and the ampersand would
    // break the page if a message quoted them unescaped.
    return {
        {"binary", binary},
        {"huge numbers", huge},
        {"nan", "nan\nnan nan nan\nEND\nEN\n       nan        nan\n"},
        {"very long line", "X\n" + std::string(100000, '7') + "\n"},
        {"truncated", "RCVR.RPL\nCM\nCM Date: 1"},
        {"only newlines", "\n\n\n\n"},
        {"utf-8 and markup", "<svg>&amp;\xC3\xA9\xFF</svg>\n"},
    };
}

TEST(PlotRun, ForeignContentNeverCrashesAndGivesNoPicture) {
    const struct {
        const char* input;
        const char* picture;
    } files[] = {{"PLAN.LAB", "plan.svg"},
                 {"ET.TBL", "et.svg"},
                 {"EX.TBL", "ex.svg"},
                 {"MIF.TBL", "mif.svg"},
                 {"RCVR.RPL", "rcvr.svg"},
                 {"RAYS.RPL", "rays.svg"},
                 {"RAYS.DAT", "rays.svg"},
                 {"XMITSTATS.DAT", "placement.svg"},
                 {"ANGLE01.DAT", "walltype01.svg"}};
    for (const auto& [label, content] : foreign_contents())
        for (const auto& file : files) {
            // Each pair gets a directory of its own, so a picture or a message can only come from
            // the one input written here.
            ScratchDirectory dir;
            write_file(dir / file.input, content);
            const ToolRun run = run_in(dir.path());
            EXPECT_EQ(run.status, wavix_plot::kExitFailed) << file.input << ", " << label;
            EXPECT_FALSE(fs::exists(dir / file.picture)) << file.input << ", " << label;
            // rfind with start 0 tries position 0 only, which makes this a test for a prefix: the
            // first thing on err must be about this file.
            EXPECT_EQ(run.err.rfind(std::string("wavix-plot: ") + file.input, 0), 0u)
                << file.input << ", " << label << ": " << run.err;
            // Parsed for the check inside parsed_file: the page is written in spite of the refusal
            // and has to stay well-formed with the message on it.
            parsed_file(dir / "index.html");
        }
}

TEST(PlotRun, ADirectoryInPlaceOfAFileIsRefused) {
    ScratchDirectory dir;
    // Something of that name exists, so it must not be passed over as a missing file, which would
    // leave the status at 0.
    fs::create_directory(dir / "ET.TBL");
    const ToolRun run = run_in(dir.path());
    EXPECT_EQ(run.status, wavix_plot::kExitFailed);
    EXPECT_EQ(run.err.rfind("wavix-plot: ET.TBL: is a directory, not a file; no et.svg written.\n",
                            0),
              0u);
}

TEST(CommandLine, ReadsOptionsAndDirectory) {
    using wavix_plot::FieldUnit;
    using wavix_plot::parse_command_line;
    auto c = parse_command_line({});
    EXPECT_EQ(c.options.directory, fs::path("."));
    EXPECT_EQ(c.options.unit, FieldUnit::Dbm);
    EXPECT_EQ(c.options.average_m, 1.0);
    EXPECT_FALSE(c.options.level || c.options.range || c.options.export_files);
    c = parse_command_line({"--linear", "run1"});
    EXPECT_EQ(c.options.unit, FieldUnit::Vm);
    EXPECT_EQ(c.options.directory, fs::path("run1"));
    // The directory may stand before the options, and numbers that start with a minus are taken as
    // values of the option before them, not as options of their own.
    c = parse_command_line({"run1", "--unit", "dbuv", "--rx-gain", "2.5", "--range", "-90", "-30",
                            "--level", "-65", "--average", "0", "--export"});
    EXPECT_TRUE(c.error.empty()) << c.error;
    EXPECT_EQ(c.options.unit, FieldUnit::Dbuv);
    EXPECT_EQ(c.options.rx_gain_dbi, 2.5);
    ASSERT_TRUE(c.options.range && c.options.level);
    EXPECT_EQ(c.options.range->low, -90);
    EXPECT_EQ(c.options.range->high, -30);
    EXPECT_EQ(*c.options.level, -65);
    EXPECT_EQ(c.options.average_m, 0.0);
    EXPECT_TRUE(c.options.export_files);
    EXPECT_TRUE(parse_command_line({"--help"}).help);
    EXPECT_TRUE(parse_command_line({"--version"}).version);
    EXPECT_TRUE(parse_command_line({"--unfinished", "run1"}).options.unfinished);
    const std::pair<std::vector<std::string>, std::string> errors[] = {
        {{"--log"}, "unknown option --log"},
        {{"a", "b"}, "more than one directory given"},
        {{""}, "empty directory name"},
        {{"--unit", "dbw"}, "--unit needs one of dbm, dbuv, db, vm"},
        {{"--unit"}, "--unit needs one of dbm, dbuv, db, vm"},
        {{"--level", "high"}, "--level needs a number"},
        {{"--level", "nan"}, "--level needs a number"},
        {{"--range", "-30", "-90"}, "--range needs MIN below MAX"},
        {{"--range", "-30"}, "--range needs two numbers, MIN and MAX"},
        {{"--average", "-1"}, "--average needs a side of 0 m or more"},
        {{"--rx-gain"}, "--rx-gain needs a number"},
    };
    for (const auto& [arguments, error] : errors)
        EXPECT_EQ(parse_command_line(arguments).error, error) << arguments.front();
}

TEST(CommandLine, ExitStatusTellsABadCommandLineOrAnUnusableDirectory) {
    std::ostringstream out, err;
    EXPECT_EQ(wavix_plot::run_wavix_plot({"--log"}, out, err), wavix_plot::kExitBadCommandLine);
    // Checked before the later calls append to the same stream; the usage text has to follow the
    // message directly.
    EXPECT_EQ(err.str().rfind("wavix-plot: unknown option --log\nusage: wavix-plot", 0), 0u);
    ScratchDirectory dir;
    EXPECT_EQ(wavix_plot::run_wavix_plot({(dir / "absent").string()}, out, err),
              wavix_plot::kExitFailed);
    write_file(dir / "file", "x");
    EXPECT_EQ(wavix_plot::run_wavix_plot({(dir / "file").string()}, out, err),
              wavix_plot::kExitFailed);
    // /proc cannot take new files, even for root.
    std::ostringstream proc_err;
    EXPECT_EQ(wavix_plot::run_wavix_plot({"/proc"}, out, proc_err),
              wavix_plot::kExitFailed);
    EXPECT_NE(proc_err.str().find("wavix-plot: cannot write /proc/index.html"), std::string::npos);
}

int exit_status_of(const std::string& command) {
    // system() returns a wait status, not the exit code: on Linux an exit code of 1 arrives as
    // 256. The -1 can be no exit code and stands for a shell that was ended by a signal or could
    // not be started.
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Executable, RunsInTheCurrentDirectoryByDefault) {
    ScratchDirectory dir;
    write_sample_run(dir.path());
    const std::string exe = WAVIX_PLOT_EXE;
    // The cd happens in the shell that system() starts, so this process keeps its own directory,
    // and && keeps the tool from running elsewhere if cd fails. Being quoted, the paths may hold
    // spaces, but no single quote.
    EXPECT_EQ(exit_status_of("cd '" + dir.path().string() + "' && '" + exe + "' > out.txt 2>&1"),
              0);
    EXPECT_TRUE(fs::exists(dir / "et.svg"));
    EXPECT_TRUE(fs::exists(dir / "index.html"));
    // The statuses are written as plain numbers, since these are what a calling script sees: 2 for
    // a bad command line, 0 for the help text, 1 for a directory that cannot be used.
    EXPECT_EQ(exit_status_of("'" + exe + "' --bogus > /dev/null 2>&1"), 2);
    EXPECT_EQ(exit_status_of("'" + exe + "' --help > /dev/null 2>&1"), 0);
    EXPECT_EQ(exit_status_of("'" + exe + "' --version > '" + (dir / "version.txt").string() +
                             "' 2>&1"),
              0);
    EXPECT_EQ(read_file(dir / "version.txt").rfind("wavix-plot ", 0), 0u);
    EXPECT_EQ(exit_status_of("'" + exe + "' '" + (dir / "absent").string() + "' > /dev/null 2>&1"),
              1);
}

}  // namespace
