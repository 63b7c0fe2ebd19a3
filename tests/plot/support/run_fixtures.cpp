/*
 * Writes complete run directories for the plot tests and runs the plot tool on them. Number
 * formatters that imitate Fortran's fixed-width fields feed the writers of tables, line plots,
 * wall listings and drawings, which return their text as strings. A small office with a formula
 * for its field supplies the sample run, while other runs turn hand-chosen dBm levels into a NumPy
 * array of field strengths. A JSON manifest ties each such directory together by naming its files
 * and geometry, so its numbers have to agree with the data written beside it. The last functions
 * call the tool in the same process and parse the XML it leaves.
 */
#include "run_fixtures.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "plot/run/plot_run.h"

namespace plot_test {

namespace fs = std::filesystem;

// Imitates Fortran's Ew.d with a leading zero, right-aligned. For (250, 11, 4) printf gives
// 2.500e+02, which becomes " 0.2500E+03". Zero skips that step and keeps digits of 0 and exponent
// 0. Needs at least 2 decimals, because the digits are split around printf's point.
std::string fortran_e(double value, int width, int decimals) {
    std::string digits = std::string(static_cast<std::size_t>(decimals), '0');
    int exponent = 0;
    if (value != 0.0) {
        // printf's d.ddd form carries the same rounded digits as Fortran's 0.dddd form.
        char text[64];
        std::snprintf(text, sizeof text, "%.*e", decimals - 1, std::abs(value));
        const std::string s(text);
        const std::size_t e = s.find('e');
        // Joins the leading digit to the decimals, leaving out the point at index 1.
        digits = s.substr(0, 1) + s.substr(2, e - 2);
        // Moving the point one place left raises the exponent by one: 2.5e+02 is 0.25E+03.
        exponent = std::atoi(s.c_str() + e + 1) + 1;
    }
    char exponent_text[16];
    std::snprintf(exponent_text, sizeof exponent_text, "%c%02d", exponent < 0 ? '-' : '+',
                  std::abs(exponent));
    const std::string field =
        std::string(value < 0 ? "-" : "") + "0." + digits + "E" + exponent_text;
    // Like Fortran, fills a field that is too narrow with asterisks, so the columns after it keep
    // their places.
    if (static_cast<int>(field.size()) > width)
        return std::string(static_cast<std::size_t>(width), '*');
    return std::string(static_cast<std::size_t>(width) - field.size(), ' ') + field;
}

std::string fortran_f(double value, int width, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%*.*f", width, decimals, value);
    if (static_cast<int>(std::string(text).size()) > width)
        return std::string(static_cast<std::size_t>(width), '*');
    return text;
}

// The sign counts towards the width: -12345 fits 6 columns, -123456 turns into asterisks.
std::string fortran_i(long value, int width) {
    char text[64];
    std::snprintf(text, sizeof text, "%*ld", width, value);
    if (static_cast<int>(std::string(text).size()) > width)
        return std::string(static_cast<std::size_t>(width), '*');
    return text;
}

// Gives seven significant digits in 15 characters either way. From 0.1 up to 1e7 the decimals
// shrink as the integer part grows, and four blanks stand where the exponent would be: 3.0 has one
// integer digit, so six decimals, "   3.000000    ". Other values, zero included, take the
// exponent form.
std::string free_real(double value) {
    const double magnitude = std::abs(value);
    if (magnitude >= 0.1 && magnitude < 1e7) {
        const int integer_digits =
            magnitude >= 1.0 ? static_cast<int>(std::floor(std::log10(magnitude))) + 1 : 0;
        return fortran_f(value, 11, 7 - integer_digits) + "    ";
    }
    return fortran_e(value, 15, 7);
}

ScratchDirectory::ScratchDirectory() {
    // mkdtemp replaces the six X in place, so the pattern must be a writable string that ends with
    // them; afterwards it holds the real path.
    std::string pattern = (fs::temp_directory_path() / "wavix-plot-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

// The error_code overload keeps remove_all from throwing file system errors out of a destructor; a
// directory that cannot be removed stays behind silently.
ScratchDirectory::~ScratchDirectory() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

// Binary mode keeps every byte as given, which the .npy and PNG contents need. An open that failed
// also leaves the stream in error, so the one check after the write covers it.
void write_file(const fs::path& path, const std::string& content) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << content;
    if (!file) throw std::runtime_error("cannot write " + path.string());
}

// Gives back the bytes unchanged, blanks and line ends included. A file that cannot be opened
// yields an empty string, not an exception.
std::string read_file(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

namespace {

// Cuts or fills to exactly `width` characters, so a long deck name cannot shift the rest of a
// record.
std::string padded(const std::string& text, std::size_t width) {
    std::string field = text.substr(0, width);
    field.resize(width, ' ');
    return field;
}

// Writes one block per grid column: a line with u, then numv lines of v and field. The sample grid
// gives 41 * 22 = 902 lines.
void table_data(std::ostringstream& out, const GridLayout& grid, const FieldOfPoint& field) {
    for (int c = 0; c < grid.numu; ++c) {
        // Computed from the index and not by adding steps, so rounding errors do not pile up along
        // the grid.
        const double u = c * grid.separation + grid.ust;
        out << fortran_e(u, 11, 4) << '\n';
        for (int r = 0; r < grid.numv; ++r) {
            const double v = r * grid.separation + grid.vst;
            out << fortran_e(v, 11, 4) << fortran_e(field(u, v), 11, 4) << '\n';
        }
    }
}

// Shared by the receiver and transmitter tables, so both carry the same settings between their
// titles and the axis names.
void table_settings(std::ostringstream& out) {
    out << "TFLAG     0\n"
        << "XLABEL    0.00000.5000             1         4\n"
        << "YLABEL    0.00000.5000             1         4\n"
        << "ZLABEL    0.00000.2000             1         3\n"
        << "MODE      0\n"
        << "CONDEL0.2000        0.0000         6\n"
        << "BOXES   240  120\n"
        << "YDIRN    UP\n"
        << "CM  \n"
        << "CM \n";
}

std::string rpl_comments(const RunHeader& run) {
    std::ostringstream out;
    out << "CM\nCM\nCM Program wavix\nCM\n"
        << "CM Date: " << padded(run.day, 11) << "\nCM\n"
        << "CM Input File: " << padded(run.input_file, 14) << "\nCM\n"
        << "CM Source Antenna Radiated Power: " << fortran_f(run.power_mw, 10, 2)
        << " milliWatts.\nCM\n"
        << "CM Field strengths in Volts/metre\nCM\n"
        << "CM Threshold: " << fortran_f(run.threshold_db, 10, 2) << " dB.\nCM\n"
        << "CM Image tree levels:   " << fortran_i(run.levels, 4) << "\nCM\n"
        << "CM Image tree sources: " << fortran_i(run.sources, 10) << "\nCM\nCM\n";
    return out.str();
}

// A wall is given by two opposite corners of its middle plane, so the axis on which both agree is
// the normal: (0, 5, 0) to (10, 5, 3) gives y. The comparison is exact, and a wall that agrees on
// neither x nor y is taken as horizontal.
std::array<double, 3> normal_of(const Wall& wall) {
    if (wall.point1[0] == wall.point2[0]) return {1, 0, 0};
    if (wall.point1[1] == wall.point2[1]) return {0, 1, 0};
    return {0, 0, 1};
}

// The drawing primitives: metres to drawing units and the LI / CI records.
class Drawing {
  public:
    explicit Drawing(const PlanScene& scene) {
        const double sx = 3500 / (scene.xmax - scene.xmin);
        const double sy = 2500 / (scene.ymax - scene.ymin);
        // The smaller scale makes the plan fit both ways. A scene of 10 m by 5 m allows 350 and
        // 500 units per metre, and 350 is used. The scene must have some extent on both axes, or
        // the divisions above fail.
        scale_ = sx < sy ? sx : sy;
        // Puts the middle of the scene at the drawing's origin: x from 0 to 10 m at 350 units per
        // metre runs from -1750 to 1750.
        uoffset_ = -(scene.xmax + scene.xmin) * (scale_ * 0.5);
        voffset_ = -(scene.ymax + scene.ymin) * (scale_ * 0.5);
        // The elevation is drawn above the plan, with height 0 one metre beyond ymax.
        zshift_ = scene.ymax + 1;
        out_ << "CM\nCM\nSC MODE BAR\nSC BAR   7\n";
    }
    double zshift() const { return zshift_; }
    double u(double x) const { return scale_ * x + uoffset_; }
    double v(double y) const { return scale_ * y + voffset_; }

    // Takes drawing units, not metres; callers convert with u() and v() first. Rounding happens
    // only here, at the last step.
    void uv_line(double u1, double v1, double u2, double v2) {
        out_ << line_record(std::lround(u1), std::lround(v1), std::lround(u2), std::lround(v2));
    }
    void box(double x1, double y1, double x2, double y2) {
        uv_line(u(x1), v(y1), u(x2), v(y1));
        uv_line(u(x2), v(y1), u(x2), v(y2));
        uv_line(u(x2), v(y2), u(x1), v(y2));
        uv_line(u(x1), v(y2), u(x1), v(y1));
    }
    // Takes metres. Centre and radius are rounded separately, so the radius in the record does not
    // depend on where the circle lies.
    void circle(double x, double y, double r) {
        const long iu = std::lround(u(x)), iv = std::lround(v(y)), ir = std::lround(scale_ * r);
        out_ << "CI" << fortran_i(iu, 6) << fortran_i(iv, 6) << fortran_i(iu + ir, 6)
             << fortran_i(iv + ir, 6) << fortran_i(iu + ir, 6) << fortran_i(iv + ir, 6) << '\n';
    }
    // Dashes of 25 units with gaps of 25, the last record reaching the end point.
    void dashed(double x1, double y1, double x2, double y2) {
        // The ends are converted before the line is divided, so dashes have the same length at any
        // scale.
        const double u0 = u(x1), v0 = v(y1), u1 = u(x2), v1 = v(y2);
        const double length = std::hypot(u1 - u0, v1 - v0);
        // A line without length has no direction, and the division below would be by zero.
        if (length == 0) return;
        const double du = (u1 - u0) / length, dv = (v1 - v0) / length;
        double pen_u = u0, pen_v = v0;
        // s is where a dash ends, at 25, 75, 125 and so on. A line of 120 units gets 0 to 25, 50
        // to 75 and, from the record after the loop, 100 to 120.
        for (double s = 25; s < length; s += 50) {
            const double end_u = u0 + du * s, end_v = v0 + dv * s;
            uv_line(pen_u, pen_v, end_u, end_v);
            // If the gap would pass the end point, the pen stays at the end of the dash. A line of
            // 90 units then gets 50 to 75 and 75 to 90, so it still reaches its end.
            if (s + 25 <= length)
                pen_u = u0 + du * (s + 25), pen_v = v0 + dv * (s + 25);
            else
                pen_u = end_u, pen_v = end_v;
        }
        uv_line(pen_u, pen_v, u1, v1);
    }
    void raw(const std::string& record) { out_ << record << '\n'; }
    std::string text() const { return out_.str(); }

  private:
    double scale_ = 1, uoffset_ = 0, voffset_ = 0, zshift_ = 0;
    std::ostringstream out_;
};

}  // namespace

// `field` is asked for the value of this one component, so the caller applies the component's
// share first. The order is fixed: comments, titles, shared settings, axis names, END, then the
// data.
std::string receiver_table(const std::string& file, const std::string& component,
                           const GridLayout& grid, const FieldOfPoint& field,
                           const RunHeader& run) {
    std::ostringstream out;
    out << padded(file, 14) << "\nCM\nCM\nCM TBL FILE CREATED BY PROGRAM WAVIX\nCM\n"
        << "CM Date: " << padded(run.day, 11) << "\nCM\n"
        << "CM Input File: " << padded(run.input_file, 14) << "\nCM\n"
        << "CM Field Component: " << padded(component, 2) << "\nCM\n"
        << "CM Source Antenna Radiated Power: " << fortran_f(run.power_mw, 10, 2)
        << " milliWatts.\n"
        << "CM\nCM\nCM\nCM\n"
        << "SQUARE    1\nCOLOR HOT-SCALE SPECTRUM\n"
        << "ZTITLE         Electric Field Strength (V/m)       \n"
        << "TITLE1 Electric Field Strengths Computed by Program WAVIX\n"
        << "TITLE2 Using Input File: " << padded(run.input_file, 14) << '\n'
        << "TITLE3 Source Radiated Power:" << fortran_f(run.power_mw, 10, 2) << " milliWatts.\n";
    table_settings(out);
    // The two letters of the plane name the axes, "xy" giving x across and y up, so it must have
    // at least two characters.
    out << "XTITLE         Distance in " << grid.plane[0] << '\n'
        << "YTITLE         Distance in " << grid.plane[1] << '\n'
        << "END  \n";
    table_data(out, grid, field);
    return out.str();
}

// Lays out its data like receiver_table, but u and v are transmitter coordinates and the file name
// in the first record is fixed.
std::string transmitter_table(const GridLayout& grid, const FieldOfPoint& field,
                              const RunHeader& run) {
    std::ostringstream out;
    out << padded("MIF.TBL", 14) << "\nCM\nCM\nCM TBL FILE CREATED BY PROGRAM WAVIX\nCM\n"
        << "CM Date: " << padded(run.day, 11) << "\nCM\n"
        << "CM Input File: " << padded(run.input_file, 14) << "\n"
        << "CM\nCM\nCM\nCM\n"
        << "CM This file contains the maximum field over all the \n"
        << "CM receiver locations at each transmitter location over\n"
        << "CM a grid of transmitter locations.  The coordinates in this\n"
        << "CM file are the coordinates of each transmitter location.  \n"
        << "CM The field is the largest field found for all receiver\n"
        << "CM positions when the transmitter is at the given location.\n"
        << "CM\nCM\n"
        << "SQUARE    1\nCOLOR HOT-SCALE SPECTRUM\n"
        << "ZTITLE         Electric Field Strength (V/m)       \n"
        << "TITLE1 Electric Field Strengths Computed by Program WAVIX\n"
        << "TITLE2 Maximum receiver field over a transmitter grid.\n"
        << "TITLE2 Using Input File: " << padded(run.input_file, 14) << '\n';
    table_settings(out);
    out << "XTITLE         Distance in " << grid.plane[0] << '\n'
        << "YTITLE         Distance in " << grid.plane[1] << '\n'
        << "END  \n";
    table_data(out, grid, field);
    return out.str();
}

std::string receiver_plot_file(const std::vector<LineReceiver>& receivers, const RunHeader& run) {
    std::ostringstream out;
    out << padded("RCVR.RPL", 14) << '\n'
        << rpl_comments(run)
        << "LEA0  Ex                                         1   1   0   0.0000000E+00\n"
        << "LEA1  Ey                                         2   2   0   0.0000000E+00\n"
        << "LEA2  Ez                                         3   4   0   0.0000000E+00\n"
        << "LEA3  Etotal                                     5   5   0   0.0000000E+00\n"
        << "TF 0\n"
        << "T1 Electric Field Strengths Computed by Program WAVIX\n"
        << "T2 Using Input File: " << padded(run.input_file, 14) << '\n'
        << "T3 Source Radiated Power:" << fortran_f(run.power_mw, 10, 2) << " milliWatts.\n"
        << "YA         Electric Field Strength (V/m)       \n"
        << "XA    Distance along the receiver line    \n"
        << "CM\nPI    3    1\nZA    0\nGR    0\nSC    0 0   0.2000000E+02\nLF    1\n"
        << "AS      0.73529    \nNO    0\nLO    0      1450.      1150.   200\nEN\n";
    // Each receiver writes four records, A0 to A3, with the same abscissa. The number picks the
    // curve declared by LEA0 to LEA3, so the fields must be in the order Ex, Ey, Ez, total.
    for (const LineReceiver& receiver : receivers)
        for (int k = 0; k < 4; ++k)
            out << 'A' << k << fortran_e(receiver.abscissa, 17, 6)
                << fortran_e(receiver.fields[static_cast<std::size_t>(k)], 15, 6) << '\n';
    return out.str();
}

std::string rays_plot_file(const std::vector<Ray>& rays, double ecutoff, const RunHeader& run) {
    std::ostringstream out;
    out << "rays.rpl\n"
        << "CM Field strength as a function of ray path length\n"
        << "CM Threshold: " << fortran_f(run.threshold_db, 10, 2)
        << " dB below the isotropic level.\n"
        << "CM Path length(m)  Field strength(V/m)\n";
    // A logarithm needs a positive value, so a cutoff of zero leaves both records out. 3.2e-4 V/m
    // is written as -69.90 dB.
    if (ecutoff > 0) {
        out << "CM Cutoff field strength: " << fortran_e(ecutoff, 15, 7) << " V/m \n"
            << "CM Cutoff field in dB(1 V/m): " << fortran_f(20 * std::log10(ecutoff), 10, 2)
            << " dB.\n";
    }
    out << "LEA0  " << fortran_f(run.threshold_db, 10, 2)
        << " dB threshold                    0   1   5   0.0000000E+00\n"
        << "TF 0\n"
        << "XA             Path length (m)            \n"
        << "YA          Field strength (V/m)          \n"
        << "EN\n";
    // Rays keep the order of the list; nothing sorts them by path length.
    for (const Ray& ray : rays)
        out << "A0" << fortran_e(ray.path_length, 17, 7) << fortran_e(ray.field, 15, 7) << '\n';
    return out.str();
}

// Holds the same pairs as the A0 records of rays_plot_file, but through free_real, so the notation
// changes with the magnitude. Each line is a blank and two fields of 15 characters.
std::string rays_data_file(const std::vector<Ray>& rays, const RunHeader& run) {
    std::ostringstream out;
    out << "CM Field strength as a function of ray path length.\n"
        << "CM Threshold: " << fortran_f(run.threshold_db, 10, 2)
        << " dB below the isotropic level.\n"
        << "CM Path length(m)  Field strength(V/m)\n";
    for (const Ray& ray : rays)
        out << ' ' << free_real(ray.path_length) << free_real(ray.field) << '\n';
    return out.str();
}

std::string walls_listing(const std::vector<Wall>& walls) {
    std::ostringstream out;
    const std::string lead(10, ' ');  // a blank, then TR9
    for (const Wall& wall : walls) {
        const std::array<double, 3> normal = normal_of(wall);
        // normal_of returns exact zeros and ones, so comparing with 1 is reliable. The index then
        // picks the coordinate at which the wall's middle plane lies.
        const int axis = normal[0] == 1 ? 0 : normal[1] == 1 ? 1 : 2;
        const double plane = wall.point1[static_cast<std::size_t>(axis)];
        out << '\n' << (wall.layered ? " Layered wall:" : " Solid wall:") << '\n';
        out << lead << " POINT1 ";
        for (const double c : wall.point1) out << fortran_e(c, 15, 7);
        out << '\n' << lead << " POINT2 ";
        for (const double c : wall.point2) out << fortran_e(c, 15, 7);
        out << '\n' << lead << " THICKNESS " << fortran_e(wall.thickness, 15, 7) << '\n';
        out << lead << " NORMAL ";
        for (const double c : normal) out << fortran_e(c, 15, 7);
        // Front is the face on the positive side of the axis, whichever way the room lies: a 0.2 m
        // wall at x = 10 has its front at 10.1 and its back at 9.9.
        out << '\n' << lead << " FRONT " << fortran_e(plane + wall.thickness * 0.5, 15, 7) << '\n';
        out << lead << " BACK  " << fortran_e(plane - wall.thickness * 0.5, 15, 7) << '\n';
    }
    return out.str();
}

// Four fields of 6 columns with no separator, so they are told apart by position alone. Values
// outside -99999 to 999999 become asterisks.
std::string line_record(long u1, long v1, long u2, long v2) {
    return "LI" + fortran_i(u1, 6) + fortran_i(v1, 6) + fortran_i(u2, 6) + fortran_i(v2, 6) +
           "     0\n";
}

// Draws two views in one coordinate system: the plan at (x, y) and, above it, the elevation at (x,
// z + height).
std::string plan_drawing(const PlanScene& scene) {
    Drawing d(scene);
    const double z = d.zshift();
    d.raw("ERASE");
    // circle() expects metres, so 10 drawing units are divided by the units per metre: at 350 this
    // is 0.0286 m, which circle() scales back to 10.
    const double r = 10 / (d.u(1) - d.u(0));
    d.circle(scene.source[0], scene.source[1], r);
    d.circle(scene.source[0], z + scene.source[2], r);
    // The rectangle between the first and last receiver, in both views. For a horizontal grid the
    // elevation shrinks to a line: its two upright sides have no length, and dashed() draws
    // nothing for them.
    if (scene.grid_outline) {
        const auto& a = scene.grid_first;
        const auto& b = scene.grid_last;
        d.dashed(a[0], a[1], b[0], a[1]);
        d.dashed(b[0], a[1], b[0], b[1]);
        d.dashed(b[0], b[1], a[0], b[1]);
        d.dashed(a[0], b[1], a[0], a[1]);
        d.dashed(a[0], z + a[2], b[0], z + a[2]);
        d.dashed(b[0], z + a[2], b[0], z + b[2]);
        d.dashed(b[0], z + b[2], a[0], z + b[2]);
        d.dashed(a[0], z + b[2], a[0], z + a[2]);
    }
    for (const Wall& wall : scene.walls) {
        // The points lie in the middle plane, so half the thickness is added on each side, along
        // the normal only.
        const double t = wall.thickness / 2;
        const auto& p1 = wall.point1;
        const auto& p2 = wall.point2;
        const std::array<double, 3> normal = normal_of(wall);
        // A wall across x shows its thickness in both views.
        if (normal[0] == 1) {
            d.box(p1[0] - t, p1[1], p2[0] + t, p2[1]);
            d.box(p1[0] - t, z + p1[2], p2[0] + t, z + p2[2]);
        } else if (normal[1] == 1) {
            // A wall across y shows its thickness in the plan; the elevation looks at it face on
            // and gets its full outline.
            d.box(p1[0], p1[1] - t, p2[0], p2[1] + t);
            d.box(p1[0], z + p1[2], p2[0], z + p2[2]);
        } else {
            // A floor or ceiling covers its whole outline in the plan and shows its thickness only
            // in the elevation.
            d.box(p1[0], p1[1], p2[0], p2[1]);
            d.box(p1[0], z + p1[2] - t, p2[0], z + p2[2] + t);
        }
    }
    return d.text();
}

// A room of 10 x 5 x 3 m: four outer walls, a layered partition at x = 4 that stops at y = 3.5 and
// leaves 1.5 m open, floor and ceiling. sample_field repeats these positions and half thicknesses,
// and the sample manifest gives the count of 7, so a change here needs changes there too.
std::vector<Wall> office_walls() {
    return {
        {{0, 0, 0}, {0, 5, 3}, 0.2, false},  {{10, 0, 0}, {10, 5, 3}, 0.2, false},
        {{0, 0, 0}, {10, 0, 3}, 0.2, false}, {{0, 5, 0}, {10, 5, 3}, 0.2, false},
        {{4, 0, 0}, {4, 3.5, 3}, 0.1, true}, {{0, 0, 0}, {10, 5, 0}, 0.3, false},
        {{0, 0, 3}, {10, 5, 3}, 0.3, false},
    };
}

// 40 steps of 0.25 m reach x = 10 and 20 steps reach y = 5, the last corner given in the sample
// manifest.
GridLayout sample_grid() {
    return GridLayout{0.0, 0.0, 0.25, 41, 21, "xy"};
}

double sample_field(double x, double y) {
    // Receivers inside a wall slab are written with zero field.
    const bool in_outer_wall = x <= 0.1 || x >= 9.9 || y <= 0.1 || y >= 4.9;
    // The limits are the walls' half thicknesses: 0.05 for the partition, 0.1 for the outer walls
    // above.
    const bool in_inner_wall = std::abs(x - 4) <= 0.05 && y <= 3.5;
    if (in_outer_wall || in_inner_wall) return 0.0;
    // A 100 mW source at (2, 2.5, 1.5), receivers at z = 1: E = sqrt(30 P) / d with a standing
    // wave ripple, 10 dB weaker behind the inner wall.
    const double dx = x - 2, dy = y - 2.5;
    // 0.25 is the height difference of 0.5 m squared. It keeps d at 0.5 or more, so a receiver
    // right below the source causes no division by zero.
    const double d = std::sqrt(dx * dx + dy * dy + 0.25);
    // The ripple factor runs between 0.7 and 1.3. At d = 0.5 the cosine is -0.5 and the factor
    // 0.85, so e is about 2.94 V/m.
    double e = std::sqrt(30 * 0.1) / d * (1 + 0.3 * std::cos(2 * M_PI * d / 1.5));
    // Where the straight line from the source crosses x = 4. For a receiver at (6, 4.5) it is 2.5
    // + 2 * 2 / 4 = 3.5, still on the partition; at (6, 4.75) it is 3.625, through the opening. At
    // x = 2 the quotient is not finite, but the result counts only for x > 4.
    const double y_at_wall = 2.5 + dy * (4 - 2) / dx;
    if (x > 4 && y_at_wall <= 3.5) e *= 0.316;
    return e;
}

// Writes into a directory that must exist already, and writes no manifest;
// write_sample_run_with_manifest adds one.
void write_sample_run(const fs::path& directory) {
    const RunHeader run;
    PlanScene scene;
    scene.walls = office_walls();
    write_file(directory / "PLAN.LAB", plan_drawing(scene));
    write_file(directory / "AllWalls.dat", walls_listing(scene.walls));
    const GridLayout grid = sample_grid();
    // The shares are amplitudes whose squares add up to 0.36 + 0.09 + 0.5476 = 0.9976, so the
    // three components combine to nearly the total in ET.TBL.
    const struct {
        const char* file;
        const char* component;
        double share;
    } tables[] = {{"EX.TBL", "EX", 0.6},
                  {"EY.TBL", "EY", 0.3},
                  {"EZ.TBL", "EZ", 0.74},
                  {"ET.TBL", "ET", 1.0}};
    for (const auto& table : tables) {
        const double share = table.share;
        write_file(directory / table.file,
                   receiver_table(
                       table.file, table.component, grid,
                       [share](double u, double v) { return share * sample_field(u, v); }, run));
    }
    std::vector<LineReceiver> line;
    // 19 receivers along y = 2.5, from x = 0.5 to 9.5, with abscissas counted from the first. The
    // one at x = 4 (abscissa 3.5) lies inside the partition and has zero field.
    for (int i = 0; i < 19; ++i) {
        const double x = 0.5 + 0.5 * i;
        const double e = sample_field(x, 2.5);
        line.push_back(LineReceiver{0.5 * i, {0.6 * e, 0.3 * e, 0.74 * e, e}});
    }
    write_file(directory / "RCVR.RPL", receiver_plot_file(line, run));
    std::vector<Ray> rays;
    // Lengths run from 3 to 43.8 m while the field falls by 0.7 per ray. From i = 21 on it is
    // below the cutoff of 3.2e-4 passed below, so the file has rays on both sides of it.
    for (int i = 0; i < 25; ++i) rays.push_back(Ray{3.0 + 1.7 * i, 0.5 * std::pow(0.7, i)});
    write_file(directory / "RAYS.RPL", rays_plot_file(rays, 3.2e-4, run));
}

// Walks the grid in the same order as table_data, but with wider numbers and all four values on
// one line.
std::string receiver_list(const GridLayout& grid, const FieldOfPoint& field) {
    std::ostringstream out;
    for (int c = 0; c < grid.numu; ++c) {
        const double u = c * grid.separation + grid.ust;
        out << fortran_e(u, 15, 7) << '\n';
        for (int r = 0; r < grid.numv; ++r) {
            const double v = r * grid.separation + grid.vst;
            const double et = field(u, v);
            out << fortran_e(v, 15, 7);
            // These must equal the shares in write_sample_run, or the list and the tables would
            // disagree.
            for (const double share : {0.6, 0.3, 0.74, 1.0}) out << fortran_e(share * et, 15, 7);
            out << '\n';
        }
    }
    return out.str();
}

// Inverts P = E² λ² / (8 π eta0), the power an isotropic antenna takes from a wave of peak
// amplitude E. -60 dBm is 1e-9 W, which at a wavelength of 0.125 m gives about 0.0246 V/m. Levels
// below -300 stand for no field at all and give exactly 0.
float field_of_dbm(double dbm, double wavelength_m) {
    if (dbm < -300) return 0.0f;
    const double pi = 3.14159265358979323846, eta0 = 376.730286;
    const double watts = std::pow(10.0, dbm / 10) / 1000;
    return static_cast<float>(std::sqrt(watts * 8 * pi * eta0) / wavelength_m);
}

// run.dbm has one row per transmitter position and one level per receiver in it. The transmitters
// stand 1 m apart in a single row.
void write_hand_run(const fs::path& dir, const HandRun& run) {
    const double wavelength = 299792458.0 / (run.frequency_mhz * 1e6);
    const std::size_t positions = run.dbm.size();
    const std::size_t receivers = static_cast<std::size_t>(run.receiver_columns) *
                                  static_cast<std::size_t>(run.receiver_rows);
    std::vector<float> fields;
    for (const std::vector<double>& row : run.dbm) {
        // A row of the wrong length would shift all later values in the flat array. The check
        // comes before the first write, so a refused run leaves no files.
        if (row.size() != receivers) throw std::invalid_argument("a row per receiver, please");
        for (const double p : row) fields.push_back(field_of_dbm(p, wavelength));
    }
    write_file(dir / "XMITFIELDS.npy", npy_file(positions, receivers, fields));
    std::ostringstream stats, places;
    stats << "CM XMITSTATS.DAT\n";
    // p is both the position's number and its x coordinate, so the statistics and the manifest
    // place transmitter 3 at (3, 0, 2.5).
    for (std::size_t p = 1; p <= positions; ++p) {
        stats << fortran_i(static_cast<long>(p), 8) << fortran_f(static_cast<double>(p), 10, 3)
              << fortran_f(0, 10, 3) << fortran_f(2.5, 10, 3);
        // The same five values for every position; they are not computed from run.dbm.
        for (const double value : {-80.0, -80.0, -70.0, -70.0, -60.0})
            stats << fortran_f(value, 10, 2);
        stats << '\n';
        places << (p > 1 ? ", " : "") << "[" << p << ", 0, 2.5]";
    }
    write_file(dir / "XMITSTATS.DAT", stats.str());
    std::ostringstream manifest;
    // grid_members and members are pieces of JSON inserted as they are, so they come without a
    // comma at either end; the commas are added only when a piece is not empty. Receivers start at
    // 0 and stand 1 m apart, which makes the last coordinate columns - 1 and rows - 1.
    manifest << "{\"status\": \"normal end\", \"deck\": \"hand.wvi\", \"frequency_mhz\": "
             << run.frequency_mhz << ", \"wavelength_m\": " << std::setprecision(12) << wavelength
             << ", \"eta0_ohm\": 376.730286, \"transmitter_grid\": {\"plane\": \"xy\", "
             << "\"columns\": " << positions << ", \"rows\": 1, \"positions_m\": [" << places.str()
             << "]" << (run.grid_members.empty() ? "" : ", ") << run.grid_members
             << "}, \"receivers\": {\"kind\": \"grid\", \"count\": " << receivers
             << ", \"first_m\": [0, 0, 1], \"last_m\": [" << run.receiver_columns - 1 << ", "
             << run.receiver_rows - 1 << ", 1], \"separation_m\": 1, \"plane\": \"xy\", "
             << "\"columns\": " << run.receiver_columns << ", \"rows\": " << run.receiver_rows
             << ", \"fixed_axis\": \"z\", \"fixed_coordinate_m\": 1}, \"images\": 10, "
             << "\"walls\": 0, " << run.members << (run.members.empty() ? "" : ", ")
             << "\"files\": [\"XMITFIELDS.npy\", \"XMITSTATS.DAT\"]}\n";
    write_file(dir / "wavix-run.json", manifest.str());
}

// Three transmitters over 5 x 2 receivers, each strongest at its own group of three. `files` only
// fills the manifest's list: the function writes the two XMIT files whatever it names, and no
// others.
void write_three_rooms_run(const fs::path& dir, const std::vector<std::string>& files) {
    const double own = -60, near = -65, far = -80;
    const std::vector<std::vector<double>> dbm = {
        {own, own, own, near, near, far, far, far, far},
        {far, far, near, own, own, own, near, far, far},
        {far, far, far, far, far, far, own, own, own},
    };
    std::vector<float> fields;
    for (const auto& row : dbm) {
        for (const double p : row) fields.push_back(field_of_dbm(p));
        // The table has nine levels per row; the tenth receiver gets no field from any
        // transmitter.
        fields.push_back(0.0f);
    }
    write_file(dir / "XMITFIELDS.npy", npy_file(3, 10, fields));
    std::ostringstream stats;
    stats << "CM XMITSTATS.DAT\n";
    for (int p = 0; p < 3; ++p)
        stats << fortran_i(p + 1, 8) << fortran_f(1 + 2 * p, 10, 3) << fortran_f(1, 10, 3)
              << fortran_f(2.5, 10, 3) << fortran_f(-80, 10, 2) << fortran_f(-80, 10, 2)
              << fortran_f(-70, 10, 2) << fortran_f(-70, 10, 2) << fortran_f(-60, 10, 2) << '\n';
    write_file(dir / "XMITSTATS.DAT", stats.str());
    std::string listed;
    // Names go between quotes without escaping, so they must not contain quotes or backslashes.
    for (const std::string& file : files) listed += (listed.empty() ? "\"" : ", \"") + file + "\"";
    write_file(dir / "wavix-run.json",
               "{\"status\": \"normal end\", \"deck\": \"rooms.wvi\", \"frequency_mhz\": 2400, "
               "\"wavelength_m\": 0.124913521, \"eta0_ohm\": 376.730286, \"transmitter_grid\": "
               "{\"plane\": \"xy\", \"columns\": 3, \"rows\": 1, \"positions_m\": [[1, 1, 2.5], "
               "[3, 1, 2.5], [5, 1, 2.5]]}, \"receivers\": {\"kind\": \"grid\", \"count\": 10, "
               "\"first_m\": [0, 0, 1], \"last_m\": [4, 1, 1], \"separation_m\": 1, \"plane\": "
               "\"xy\", \"columns\": 5, \"rows\": 2, \"fixed_axis\": \"z\", "
               "\"fixed_coordinate_m\": 1}, \"images\": 10, \"walls\": 0, \"files\": [" +
                   listed + "]}\n");
}

// Writes NumPy's .npy format. `descr`, `shape` and `major` affect only the header: the data are
// always 4-byte floats, low byte first, so a caller can make a header that disagrees with them.
std::string npy_file(std::size_t rows, std::size_t columns, const std::vector<float>& values,
                     int major, const std::string& descr, const std::string& shape) {
    std::string header = "{'descr': '";
    header += descr;
    header += "', 'fortran_order': False, 'shape': ";
    if (shape.empty())
        header += '(' + std::to_string(rows) + ", " + std::to_string(columns) + ')';
    else
        header += shape;
    header += ", }";
    // Magic, version and length field together take 10 bytes in version 1 and 12 otherwise. Blanks
    // then bring prefix, header and line end to a multiple of 64: a 60-character header in version
    // 1 makes 71 bytes, so 57 blanks are added to reach 128.
    const std::size_t prefix = 6 + 2 + (major == 1 ? 2 : 4);
    while ((prefix + header.size() + 1) % 64 != 0) header += ' ';
    header += '\n';
    std::string bytes = "\x93NUMPY";
    bytes += static_cast<char>(major);
    bytes += '\0';
    // The header length, low byte first, in 2 or 4 bytes. It includes the blanks and the line end,
    // so it can be written only after the padding.
    for (std::size_t k = 0; k < prefix - 8; ++k)
        bytes += static_cast<char>((header.size() >> (8 * k)) & 0xFF);
    bytes += header;
    for (const float value : values) {
        // Copies the float's bits into an integer and shifts them out, so the bytes do not depend
        // on the host's order: 1.0 is 0x3F800000 and is written 00 00 80 3F.
        std::uint32_t word = 0;
        std::memcpy(&word, &value, sizeof word);
        for (int k = 0; k < 4; ++k) bytes += static_cast<char>((word >> (8 * k)) & 0xFF);
    }
    return bytes;
}

namespace {

// The manifest of the sample run with `items` (JSON texts) as its list of files.
std::string manifest_with_items(const std::vector<std::string>& items, const std::string& status,
                                const std::string& extra) {
    const GridLayout grid = sample_grid();
    std::ostringstream out;
    // Count, separation, columns and rows come from sample_grid; the corners, the source and the
    // number of walls are typed in and have to follow the sample scene by hand.
    out << "{\"program\": \"wavix\", \"status\": \"" << status << "\", \"deck\": \"office.wvi\", "
        << "\"date\": \"17-Feb-2003\", \"frequency_mhz\": 2400, \"wavelength_m\": "
        << "0.124913521, \"eta0_ohm\": 376.730286, \"source_power_mw\": 100, "
        << "\"threshold_db\": 20, \"source_kind\": \"dipole\", "
        << "\"source_location_m\": [2, 2.5, 1.5], \"receivers\": {\"kind\": \"grid\", "
        << "\"count\": " << grid.numu * grid.numv
        << ", \"first_m\": [0, 0, 1], \"last_m\": [10, 5, 1], "
        << "\"separation_m\": " << grid.separation
        << ", \"plane\": \"xy\", \"columns\": " << grid.numu << ", \"rows\": " << grid.numv
        << ", \"fixed_axis\": \"z\", \"fixed_coordinate_m\": 1}, \"images\": 1234, "
        << "\"image_levels\": 3, \"walls\": 7, \"elapsed_s\": {\"image_tree\": 0.5, "
        << "\"receiver_loop\": 2.25}, " << extra << (extra.empty() ? "" : ", ") << "\"files\": [";
    for (std::size_t k = 0; k < items.size(); ++k) out << (k ? ", " : "") << items[k];
    out << "]}\n";
    return out.str();
}

}  // namespace

// Lists the files as plain JSON strings and does not look at the disk, so it can name files that
// do not exist. `extra` is inserted as JSON members without a trailing comma.
std::string manifest_text(const std::vector<std::string>& files, const std::string& status,
                          const std::string& extra) {
    std::vector<std::string> items;
    for (const std::string& file : files) items.push_back('"' + file + '"');
    return manifest_with_items(items, status, extra);
}

// Lists each file as an object with its name and size. fs::file_size throws for a missing file, so
// the files must be written before this is called.
std::string manifest_with_sizes(const fs::path& directory, const std::vector<std::string>& files) {
    std::vector<std::string> items;
    for (const std::string& file : files)
        items.push_back("{\"name\": \"" + file + "\", \"bytes\": " +
                        std::to_string(fs::file_size(directory / file)) + "}");
    return manifest_with_items(items, "normal end", "");
}

void write_sample_run_with_manifest(const fs::path& directory) {
    write_sample_run(directory);
    write_file(directory / "RCVR.DAT", receiver_list(sample_grid(), sample_field));
    write_file(directory / "wavix-run.json",
               manifest_text({"PLAN.LAB", "AllWalls.dat", "RCVR.DAT", "EX.TBL", "EY.TBL", "EZ.TBL",
                              "ET.TBL"}));
}

// The directory goes last, after the options. The tool runs in this process and writes to string
// streams, so a test can check status, output and messages without a shell.
ToolRun plot(const std::filesystem::path& dir, std::vector<std::string> arguments) {
    arguments.push_back(dir.string());
    std::ostringstream out, err;
    ToolRun run;
    run.status = wavix_plot::run_wavix_plot(arguments, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

// A malformed document fails the test but is still returned, so the caller's own checks run as
// well.
XmlDocument parsed(const std::filesystem::path& path) {
    XmlDocument doc = parse_xml(read_file(path));
    EXPECT_TRUE(doc.well_formed) << path << ": " << doc.error;
    return doc;
}

}  // namespace plot_test
