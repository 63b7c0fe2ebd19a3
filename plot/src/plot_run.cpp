/*
 * Turns the result files of one directory into SVG pictures and an index page. run_wavix_plot
 * parses the arguments and hands the options to a PictureRun, whose run() passes each input
 * through make(), which checks that the input exists, calls a drawing function and writes the
 * picture. Pictures, facts and notes pile up in the object on the way, and index.html is built
 * from them last. A missing or malformed input costs only its own picture, while a picture that
 * cannot be written ends the run.
 */
#include "plot_run.h"

#include <fstream>
#include <functional>
#include <optional>

#include "curves.h"
#include "heat_map.h"
#include "html_index.h"
#include "plan_picture.h"
#include "rpl_reader.h"
#include "run_facts.h"
#include "tbl_reader.h"
#include "text_file.h"
#include "walls_reader.h"

namespace wavix_plot {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTool = "wavix-plot: ";

// One heat map: run() takes the rows in order and stops at the first picture that cannot be
// written.
struct TableSource {
    const char* input;
    const char* picture;
    const char* caption;
};

constexpr TableSource kTables[] = {
    {"ET.TBL", "et.svg", "Total field Et over the receiver grid"},
    {"EX.TBL", "ex.svg", "Field component |Ex| over the receiver grid"},
    {"EY.TBL", "ey.svg", "Field component |Ey| over the receiver grid"},
    {"EZ.TBL", "ez.svg", "Field component |Ez| over the receiver grid"},
    {"MIF.TBL", "mif.svg", "Largest receiver field for each transmitter position"},
};

// What one picture needs: its SVG text, or nothing with the reason (no data to draw).
struct Drawn {
    // When this is empty, nothing_to_draw holds a phrase that make() puts after the input's name,
    // as in "RCVR.RPL holds no data record: no rcvr.svg."
    std::optional<std::string> svg;
    std::string nothing_to_draw;
};

// State of a single run. The options and both streams are held by reference and must outlive the
// object. run() does not clear the lists it fills, so a second call on the same object would add
// everything twice.
class PictureRun {
  public:
    PictureRun(const PlotOptions& options, std::ostream& out, std::ostream& err)
        : options_(options), out_(out), err_(err) {}

    int run();

  private:
    // Returns false only when the picture could not be written. A missing, malformed or empty
    // input returns true, so that the run goes on with the next file.
    bool make(const std::string& input, const std::string& picture, const std::string& caption,
              const std::function<Drawn(const fs::path&)>& draw);
    bool write_file(const std::string& name, const std::string& content);
    void forget_picture(const std::string& picture);
    void note(const std::string& text);
    void refuse(const std::string& text);
    void load_walls();
    std::string rays_input();
    std::string heading() const;

    const PlotOptions& options_;
    std::ostream& out_;
    std::ostream& err_;
    std::vector<Picture> pictures_;
    std::vector<RunFact> facts_;
    std::vector<std::string> notes_;
    std::vector<WallPanel> walls_;
    // True only after AllWalls.dat was read without an error; until then walls_ stays empty.
    bool walls_known_ = false;
    // Set at the first attempt, successful or not, so that the file is read and its note given
    // once for all the heat maps.
    bool walls_loaded_ = false;
};

void PictureRun::note(const std::string& text) {
    out_ << kTool << text << '\n';
    notes_.push_back(text);
}

// The console line goes to the error stream, but the text still joins notes_ and so reaches the
// index page.
void PictureRun::refuse(const std::string& text) {
    err_ << kTool << text << '\n';
    notes_.push_back(text);
}

// Replaces any older file of that name. A failure is told on err_ and not in notes_, because run()
// writes no index page after one.
bool PictureRun::write_file(const std::string& name, const std::string& content) {
    const fs::path path = options_.directory / name;
    {
        // The inner block closes the stream before the removal below, so the partial file is no
        // longer open when it is deleted.
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        if (file) file.write(content.data(), static_cast<std::streamsize>(content.size()));
        // Flushing before the verdict matters: a full disk may show only when the buffered bytes
        // go out.
        if (file && file.flush()) return true;
    }
    std::error_code ignored;
    fs::remove(path, ignored);
    err_ << kTool << "cannot write " << path.string() << '\n';
    return false;
}

// A picture of an earlier run of the tool must not pass for one of this run's files.
void PictureRun::forget_picture(const std::string& picture) {
    // Taking an error code keeps remove() from throwing, and a picture that was never there is no
    // problem either.
    std::error_code ignored;
    fs::remove(options_.directory / picture, ignored);
}

bool PictureRun::make(const std::string& input, const std::string& picture,
                      const std::string& caption,
                      const std::function<Drawn(const fs::path&)>& draw) {
    const fs::path path = options_.directory / input;
    std::error_code error;
    // With the error code, a path that cannot be examined counts as not found instead of throwing.
    if (!fs::exists(path, error)) {
        note(input + " not found: no " + picture + ".");
        forget_picture(picture);
        return true;
    }
    Drawn drawn;
    try {
        // Only MalformedFile is caught below; any other exception from a reader or a drawing
        // function leaves run().
        drawn = draw(path);
    } catch (const MalformedFile& problem) {
        refuse(std::string(problem.what()) + "; no " + picture + " written.");
        forget_picture(picture);
        return true;
    }
    if (!drawn.svg) {
        note(input + " " + drawn.nothing_to_draw + ": no " + picture + ".");
        forget_picture(picture);
        return true;
    }
    if (!write_file(picture, *drawn.svg)) return false;
    out_ << kTool << "wrote " << picture << '\n';
    // Recorded only after the write succeeded, so the index page gets no picture that this run did
    // not produce. The caption ends in its source, as in "Rays reaching the receiver (RAYS.RPL)".
    pictures_.push_back(Picture{picture, caption + " (" + input + ")"});
    return true;
}

void PictureRun::load_walls() {
    if (walls_loaded_) return;
    walls_loaded_ = true;
    const fs::path path = options_.directory / "AllWalls.dat";
    std::error_code error;
    if (!fs::exists(path, error)) {
        note("AllWalls.dat not found: the heat maps show no walls.");
        return;
    }
    try {
        walls_ = read_walls_file(path, "AllWalls.dat");
        walls_known_ = true;
    } catch (const MalformedFile& problem) {
        refuse(std::string(problem.what()) + "; the heat maps show no walls.");
    }
}

// Both rays files can be present, one left by an earlier run: the newer one belongs to this run.
std::string PictureRun::rays_input() {
    std::error_code rpl_error, dat_error;
    const auto rpl_time = fs::last_write_time(options_.directory / "RAYS.RPL", rpl_error);
    const auto dat_time = fs::last_write_time(options_.directory / "RAYS.DAT", dat_error);
    // With neither file there, a name is still needed: make() then reports RAYS.RPL as not found
    // and removes an old rays.svg.
    if (rpl_error && dat_error) return "RAYS.RPL";
    if (rpl_error) return "RAYS.DAT";
    if (dat_error) return "RAYS.RPL";
    // The comparison is strict, so equal times choose RAYS.RPL.
    const std::string newer = dat_time > rpl_time ? "RAYS.DAT" : "RAYS.RPL";
    note("both RAYS.RPL and RAYS.DAT are present: drawing the newer, " + newer + ".");
    return newer;
}

// Uses the first "Input File" fact gathered from the inputs, so it has to be called after the
// make() calls that collect the facts.
std::string PictureRun::heading() const {
    for (const RunFact& fact : facts_)
        if (fact.label == "Input File") return "WAVIX run of " + fact.value;
    return "WAVIX run";
}

// Appends without looking for repeats; run() passes the whole list through merge_facts before the
// page is built.
void keep_run_facts(const std::vector<RunFact>& found, std::vector<RunFact>& facts) {
    for (const RunFact& fact : found)
        if (fact.label != "Field Component") facts.push_back(fact);  // told by each caption
}

int PictureRun::run() {
    std::error_code error;
    if (!fs::is_directory(options_.directory, error)) {
        err_ << kTool << options_.directory.string() << " is not a directory\n";
        return kExitUnwritableDirectory;
    }

    // The drawing functions capture by reference, which holds because make() calls them before it
    // returns. From here on, ok carries a write failure forward and each later step is skipped
    // once it is false.
    bool ok = make("PLAN.LAB", "plan.svg", "Floor plan and elevation", [&](const fs::path& path) {
        const PlanDrawing drawing = read_plan_file(path, "PLAN.LAB");
        if (drawing.overflowed_records > 0)
            note("PLAN.LAB: " + std::to_string(drawing.overflowed_records) +
                 " record(s) with coordinates too large for their columns left out.");
        // The note on overflowed records comes before this test, so it is given even when nothing
        // is left to draw.
        if (drawing.lines.empty() && drawing.circles.empty())
            return Drawn{std::nullopt, "holds no line or circle"};
        return Drawn{plan_svg(drawing, "Floor plan"), {}};
    });

    for (const TableSource& source : kTables) {
        if (!ok) break;
        const std::string unit = options_.linear_field ? "V/m" : "dB re 1 V/m";
        // With --linear the first caption becomes "Total field Et over the receiver grid, V/m",
        // and make() adds " (ET.TBL)".
        ok = make(source.input, source.picture, std::string(source.caption) + ", " + unit,
                  [&](const fs::path& path) {
                      const FieldTable table = read_tbl_file(path, source.input);
                      // Facts are kept before the test for points, so a table with a header alone
                      // still adds to the index page.
                      keep_run_facts(table.facts, facts_);
                      if (table.points.empty()) return Drawn{std::nullopt, "holds no grid point"};
                      HeatMapOptions style;
                      style.linear_field = options_.linear_field;
                      // Walls are loaded only for a table whose axes are x and y; a run without
                      // such a table gives no note about AllWalls.dat.
                      if (lies_in_xy_plane(table)) {
                          load_walls();
                          style.draw_walls = walls_known_;
                      }
                      return Drawn{heat_map_svg(table, walls_, style), {}};
                  });
    }

    if (ok)
        ok = make("RCVR.RPL", "rcvr.svg", "Field along the receiver line",
                  [&](const fs::path& path) {
                      const PlotFile plot = read_rpl_file(path, "RCVR.RPL");
                      keep_run_facts(plot.facts, facts_);
                      // One curve with a point is enough to draw the whole file.
                      for (const Curve& curve : plot.curves)
                          if (!curve.points.empty()) return Drawn{receiver_curves_svg(plot), {}};
                      return Drawn{std::nullopt, "holds no data record"};
                  });

    if (ok) {
        const std::string rays = rays_input();
        ok = make(rays, "rays.svg", "Rays reaching the receiver", [&](const fs::path& path) {
            const PlotFile plot =
                rays == "RAYS.DAT" ? read_rays_dat_file(path, rays) : read_rpl_file(path, rays);
            keep_run_facts(plot.facts, facts_);
            // One point above zero is enough; a file whose points are all 0 gives no picture.
            for (const Curve& curve : plot.curves)
                for (const CurvePoint& point : curve.points)
                    if (point.y > 0.0) return Drawn{rays_svg(plot), {}};
            return Drawn{std::nullopt, "holds no ray of positive field"};
        });
    }
    // Pictures written so far stay in place, but index.html is not rebuilt.
    if (!ok) return kExitUnwritableDirectory;

    const std::string page = index_html(heading(), pictures_, merge_facts(facts_), notes_);
    if (!write_file("index.html", page)) return kExitUnwritableDirectory;
    out_ << kTool << "wrote index.html with " << pictures_.size() << " picture(s)\n";
    return kExitDone;
}

}  // namespace

// Takes the arguments in order and stops at the first error, so there is one message at most.
// "--help" does not stop the scan: "--help --bad" still ends as an unknown option.
CommandLine parse_command_line(const std::vector<std::string>& arguments) {
    CommandLine command;
    bool directory_given = false;
    for (const std::string& argument : arguments) {
        if (argument == "--help" || argument == "-h") {
            command.help = true;
        } else if (argument == "--linear") {
            command.options.linear_field = true;
        } else if (argument.size() > 1 && argument[0] == '-') {
            // A lone "-" is too short for this branch and is taken as a directory name. A
            // directory whose name starts with a dash has to be given as "./-name".
            command.error = "unknown option " + argument;
        } else if (directory_given) {
            command.error = "more than one directory given";
        } else if (argument.empty()) {
            command.error = "empty directory name";
        } else {
            command.options.directory = argument;
            directory_given = true;
        }
        if (!command.error.empty()) break;
    }
    return command;
}

std::string usage_text() {
    return "usage: wavix-plot [--linear] [DIRECTORY]\n"
           "Draws the result files of a finished WAVIX run in DIRECTORY (default: the current\n"
           "directory) as SVG pictures beside them, and index.html showing them all:\n"
           "  plan.svg                  from PLAN.LAB\n"
           "  et/ex/ey/ez/mif.svg       from ET/EX/EY/EZ.TBL and MIF.TBL (walls from "
           "AllWalls.dat)\n"
           "  rcvr.svg                  from RCVR.RPL\n"
           "  rays.svg                  from RAYS.RPL or RAYS.DAT\n"
           "Options:\n"
           "  --linear   colour the heat maps by the field in V/m (default: dB re 1 V/m)\n"
           "  --help     show this text\n";
}

int make_pictures(const PlotOptions& options, std::ostream& out, std::ostream& err) {
    PictureRun run(options, out, err);
    return run.run();
}

int run_wavix_plot(const std::vector<std::string>& arguments, std::ostream& out,
                   std::ostream& err) {
    const CommandLine command = parse_command_line(arguments);
    // Tested before help, so a faulty line gives the error status even if it also asks for help.
    if (!command.error.empty()) {
        err << kTool << command.error << '\n' << usage_text();
        return kExitBadCommandLine;
    }
    if (command.help) {
        out << usage_text();
        return kExitDone;
    }
    return make_pictures(command.options, out, err);
}

}  // namespace wavix_plot
