// Result files of a run, written by the tests from their documented record layouts, and a
// scratch directory to hold them.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/xml_checker.h"

namespace plot_test {

// Fixed-column fields: Ew.d ("0.1250000E+02"), Fw.d, Iw, and the free-format real (15 columns).
std::string fortran_e(double value, int width, int decimals);
std::string fortran_f(double value, int width, int decimals);
std::string fortran_i(long value, int width);
std::string free_real(double value);

// A fresh directory under the system's temporary directory, removed with its content at the end.
class ScratchDirectory {
  public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

void write_file(const std::filesystem::path& path, const std::string& content);
std::string read_file(const std::filesystem::path& path);

// A receiver or transmitter grid as the deck defines it: u and v start values, separation (m).
struct GridLayout {
    double ust = 0.0;
    double vst = 0.0;
    double separation = 0.5;
    int numu = 3;
    int numv = 4;
    std::string plane = "xy";
};
using FieldOfPoint = std::function<double(double u, double v)>;

struct RunHeader {
    std::string day = "17-Feb-2003";
    std::string input_file = "office.wvi";
    double power_mw = 100.0;
    double threshold_db = -60.0;
    int levels = 3;
    long sources = 1234;
};

// "EX.TBL" .. "ET.TBL": 35 header records, then the column and point records (2E11.4).
std::string receiver_table(const std::string& file, const std::string& component,
                           const GridLayout& grid, const FieldOfPoint& field,
                           const RunHeader& run = {});
// "MIF.TBL": 39 header records, then the data block.
std::string transmitter_table(const GridLayout& grid, const FieldOfPoint& field,
                              const RunHeader& run = {});

// "RCVR.RPL" for a receiver line: per receiver the abscissa and |Ex|, |Ey|, |Ez|, Et.
struct LineReceiver {
    double abscissa = 0.0;
    std::array<double, 4> fields{};
};
std::string receiver_plot_file(const std::vector<LineReceiver>& receivers,
                               const RunHeader& run = {});

struct Ray {
    double path_length = 0.0;
    double field = 0.0;
};
// "RAYS.RPL" (with the cutoff records when ecutoff > 0) and "RAYS.DAT".
std::string rays_plot_file(const std::vector<Ray>& rays, double ecutoff, const RunHeader& run = {});
std::string rays_data_file(const std::vector<Ray>& rays, const RunHeader& run = {});

struct Wall {
    std::array<double, 3> point1{};
    std::array<double, 3> point2{};
    double thickness = 0.2;
    bool layered = false;
};
// "AllWalls.dat": the normal is the axis along which the two corners agree.
std::string walls_listing(const std::vector<Wall>& walls);

// "PLAN.LAB" of a scene drawn as the drawing primitives do: named points spanning
// [xmin, xmax] x [ymin, ymax], the transmitter circle, a dashed receiver outline, the walls.
struct PlanScene {
    double xmin = 0, xmax = 10, ymin = 0, ymax = 5;
    std::array<double, 3> source{2, 2.5, 1.5};
    std::vector<Wall> walls;
    bool grid_outline = true;
    std::array<double, 3> grid_first{0, 0, 1};
    std::array<double, 3> grid_last{10, 5, 1};
};
std::string plan_drawing(const PlanScene& scene);
// One "LI" record.
std::string line_record(long u1, long v1, long u2, long v2);

// The office of the examples: a 10 m x 5 m room with an inner wall, floor and ceiling.
std::vector<Wall> office_walls();

// Writes the result files of a sample run into `directory`: PLAN.LAB, AllWalls.dat, the four
// receiver tables of a 0.25 m grid at z = 1 m (receivers in walls at zero), RCVR.RPL and RAYS.RPL.
void write_sample_run(const std::filesystem::path& directory);

// "RCVR.DAT" of a receiver grid: per column a record of u, then v, |Ex|, |Ey|, |Ez|, Et
// (5E15.7) of each receiver, the components being the shares 0.6, 0.3, 0.74 of Et.
std::string receiver_list(const GridLayout& grid, const FieldOfPoint& field);

// "wavix-run.json" of a run at 2400 MHz with the sample run's receiver grid at z = 1 m and the
// transmitter at (2, 2.5, 1.5), listing `files` by name. `status` tells how the run ended;
// `extra` holds more members ("\"wall_list\": [...]"), written before the list of files.
std::string manifest_text(const std::vector<std::string>& files,
                          const std::string& status = "normal end", const std::string& extra = "");
// The same of a normal end, listing each file as {"name": ..., "bytes": ...} with its size
// in `directory`.
std::string manifest_with_sizes(const std::filesystem::path& directory,
                                const std::vector<std::string>& files);
inline constexpr double kSampleWavelength = 0.124913521;

// The sample run with its manifest and RCVR.DAT.
void write_sample_run_with_manifest(const std::filesystem::path& directory);

// A NumPy array file: the magic, format version `major`.0, the header dictionary
// {'descr': ..., 'fortran_order': False, 'shape': (rows, columns), } padded with blanks to a
// multiple of 64 bytes and ended by a newline, then the values as little-endian float32.
// `shape` replaces the shape's text when not empty ("(2, 3, 4)").
std::string npy_file(std::size_t rows, std::size_t columns, const std::vector<float>& values,
                     int major = 1, const std::string& descr = "<f4",
                     const std::string& shape = "");

// Three positions over a 5 x 2 grid of receivers 1 m apart at z = 1 m; receivers 0-2, 3-5 and
// 6-8 are rooms A, B, C, receiver 9 lies inside a wall. Position 1 (in A) gives -60 dBm in A
// and -65 dBm at receivers 3, 4; position 2 (in B) -60 dBm in B and -65 dBm at 2 and 6;
// position 3 (in C) -60 dBm in C; -80 dBm elsewhere.
// Writes XMITFIELDS.npy, XMITSTATS.DAT and wavix-run.json listing `files`.
void write_three_rooms_run(const std::filesystem::path& dir,
                           const std::vector<std::string>& files = {"XMITFIELDS.npy",
                                                                    "XMITSTATS.DAT"});

// The peak field (V/m) in which an isotropic antenna receives `dbm` at `wavelength_m`:
// P = E^2 lambda^2 / (8 pi eta0), eta0 = 376.730286 ohm.
float field_of_dbm(double dbm, double wavelength_m = kSampleWavelength);

// A transmitter-grid run made by hand: position p (from 1) at (p, 0, 2.5) m, a grid of
// `receiver_columns` x `receiver_rows` receivers 1 m apart from (0, 0, 1) m, and per position
// the power (dBm, isotropic) at each receiver in RCVR.DAT order; a power below -300 dBm
// stands for no field (0 V/m).
struct HandRun {
    std::vector<std::vector<double>> dbm;
    int receiver_columns = 1;
    int receiver_rows = 1;
    double frequency_mhz = 2400;
    std::string grid_members;  // more members of "transmitter_grid" ("\"positions_...\": [5]")
    std::string members;       // more top-level members
};
// Writes XMITFIELDS.npy, XMITSTATS.DAT and wavix-run.json listing both.
void write_hand_run(const std::filesystem::path& dir, const HandRun& run);

// The grid of the sample run and its field (V/m), for checks.
GridLayout sample_grid();
double sample_field(double x, double y);

// A run of wavix-plot in-process on dir with the given options (dir last): its exit status
// and what it wrote to standard output and standard error.
struct ToolRun {
    int status = -1;
    std::string out, err;
};
ToolRun plot(const std::filesystem::path& dir, std::vector<std::string> arguments = {});

// The XML document of a picture or page the tool wrote; a test fails when it is not
// well-formed.
XmlDocument parsed(const std::filesystem::path& path);

}  // namespace plot_test
