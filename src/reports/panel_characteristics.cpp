#include "reports/panel_characteristics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "core/basic_problem_data.h"
#include "io/output_files.h"
#include "io/console.h"
#include "io/records.h"
#include "scene/points.h"
#include "scene/wall.h"
#include "walls/layered_wall.h"
#include "walls/solid_wall.h"

namespace PANEL_CHARACTERISTICS {

State& state() {
    static State s;
    return s;
}

void reset() {
    state() = State{};
}

namespace {

using RECORDS::FMT;
using RECORDS::FREE;
using WALL_TYPE_DEFINITIONS::WALL_DEFINITION;

void console_line(std::string_view text) {
    CONSOLE::console().line(text);
}

// The test panel: the plane x = 0, 2 m by 2 m, so its normal is (1, 0, 0) and the
// plane of incidence of a direction (-cos, -sin, 0) is the xy plane.
WALL_GEOMETRY test_panel(REAL thickness) {
    WALL_GEOMETRY g;
    g.POINT1 = {0, -1, 0};
    g.POINT2 = {0, 1, 2};
    g.THICKNESS = thickness;
    return g;
}

// A test wall of one wall type, built from its definition text; only the record of
// the type's kind is filled.
struct TestWall {
    char kind = ' ';
    SOLID_WALL_RECORD solid;
    LAYERED_WALL_RECORD layered;
    std::array<Name10, MAX_LAYERS> materials;  // the solid wall's in the first

    // The materials' parameters at the current frequency (an ITU material's change with
    // it), then the wall's permittivities.
    void initialize() {
        const REAL freq = BASIC_PROBLEM_DATA::state().FREQ_MHZ;
        if (kind == 'S') {
            THE_MATERIALS::MATERIAL_PARAMETERS_AT(materials[0], freq, solid.EPSR, solid.SIGMA,
                                                  solid.MUR);
            THE_SOLID_WALLS::SOLID_WALL_INITIALIZATION(solid);
        }
        if (kind == 'L') {
            for (int k = 0; k < layered.NUM_LAYERS; ++k) {
                THE_MATERIALS::MATERIAL_PARAMETERS_AT(materials[k], freq, layered.LAYER_EPSR[k],
                                                      layered.LAYER_SIGMA[k],
                                                      layered.LAYER_MUR[k]);
            }
            THE_LAYERED_WALLS::LAYERED_WALL_INITIALIZATION(layered);
        }
    }
    void reflect(const Vec3& dir, CVec3& e) const {
        if (kind == 'S') THE_SOLID_WALLS::SOLID_REFLECTION_COEFF(solid, dir, e);
        if (kind == 'L') THE_LAYERED_WALLS::LAYERED_REFLECTION_COEFF(layered, dir, e);
    }
    void transmit(const Vec3& dir, CVec3& e) const {
        if (kind == 'S') THE_SOLID_WALLS::SOLID_TRANSMISSION_COEFF(solid, dir, e);
        if (kind == 'L') THE_LAYERED_WALLS::LAYERED_TRANSMISSION_COEFF(layered, dir, e);
    }
};

TestWall build_test_wall(const WALL_DEFINITION& type) {
    TestWall wall;
    wall.kind = type.KIND;
    if (type.KIND == 'S') {
        Name10 material;
        REAL thickness = 0;
        THE_SOLID_WALLS::GET_SOLID_WALL_INFO(type.DEFINITION, material, thickness);
        SOLID_WALL_RECORD& w = wall.solid;
        w.GEOMETRY = test_panel(thickness * 0.01f);
        THE_MATERIALS::FIND_MATERIAL_PARAMETERS(material, w.EPSR, w.SIGMA, w.MUR);
        wall.materials[0] = material;
    } else if (type.KIND == 'L') {
        int n = 0;
        std::array<Name10, MAX_LAYERS> names;
        std::array<REAL, MAX_LAYERS> thicknesses{};
        THE_LAYERED_WALLS::GET_LAYERED_WALL_INFO(type.DEFINITION, n, names, thicknesses);
        // The recursions need one layer at least and the record holds seven.
        if (n < 1 || n > MAX_LAYERS) {
            CONSOLE::FATAL({FREE("Fatal error reading a wall definition."), FREE(type.DEFINITION)});
        }
        LAYERED_WALL_RECORD& w = wall.layered;
        REAL total = 0;
        for (int k = 0; k < n; ++k) total += thicknesses[k];
        w.GEOMETRY = test_panel(total * 0.01f);
        w.NUM_LAYERS = n;
        for (int k = 0; k < n; ++k) {
            w.LAYER_THICKNESS[k] = thicknesses[k] * 0.01f;
            THE_MATERIALS::FIND_MATERIAL_PARAMETERS(names[k], w.LAYER_EPSR[k], w.LAYER_SIGMA[k],
                                                    w.LAYER_MUR[k]);
        }
        wall.materials = names;
    }
    return wall;
}

// |c|, in double and rounded once.
double squared_modulus(COMPLEX c) {
    return double(c.real()) * c.real() + double(c.imag()) * c.imag();
}
REAL modulus(COMPLEX c) {
    return REAL(std::sqrt(squared_modulus(c)));
}
// Magnitude of the in-plane (x, y) part of a field vector.
REAL in_plane_magnitude(const CVec3& e) {
    return REAL(std::sqrt(squared_modulus(e.x) + squared_modulus(e.y)));
}

// "ANGLEXX.DAT" or "FREQXX.DAT" with XX the wall type's number in two digits, in three
// from wall type 100 on ("ANGLE100.DAT").
Name14 table_file_name(std::string_view stem, int type_number) {
    std::string number = RECORDS::FMT_I_WIDENED(type_number, 2);
    if (!number.empty() && number[0] == ' ') number[0] = '0';
    return Name14(std::string(stem) + number + ".DAT");
}

void announce_table(const Name14& name, const WALL_DEFINITION& type) {
    console_line(FREE("Create file ", name, " for wall type ", type.NAME));
}

void write_angle_table(const WALL_DEFINITION& type, int type_number) {
    const Name14 name = table_file_name("ANGLE", type_number);
    const RECORDS::Destination to(name.trimmed());
    OUTPUT_FILES::OUTPUT_FILE out(name.view());
    const auto record = [&out](std::string_view text) { out << text << '\n'; };
    record(FMT("('CM Wall type: ',A20)", {type.NAME}));
    record("YTITLE  Coefficient");
    record("COLUMN1 Angle of incidence (degrees)");
    record("COLUMN2 Reflection coefficient, parallel ");
    record("COLUMN3 Reflection coefficient, perpendicular");
    record("COLUMN4 Transmission coefficient, parallel ");
    record("COLUMN5 Transmission coefficient, perpendicular");
    record(FMT("('TITLE Wall type: ',A20)", {type.NAME}));
    record("Angle       Ref Par         Ref Perp       Trans Par      Trans Perp");
    announce_table(name, type);

    TestWall wall = build_test_wall(type);
    if (wall.kind != 'S' && wall.kind != 'L') {
        CONSOLE::FATAL({FREE("Fatal error in sub. OUTPUT_PANEL_REF_ANGLE"),
                        FREE("Wall type not recognised.")});
    }
    wall.initialize();

    constexpr std::string_view row_layout = "(F5.1,' ',E15.7,' ',E15.7,' ',E15.7,' ',E15.7)";
    for (int n = 0; n < 180; ++n) {
        const REAL theta = 0.5f * REAL(n);
        const REAL r = theta * 0.01745329f;
        const Vec3 dir{-std::cos(r), -std::sin(r), 0};
        // Both polarisations at once: parallel (in the plane of incidence, across DIR)
        // in x and y, perpendicular in z.
        const CVec3 incident{COMPLEX(-std::sin(r), 0), COMPLEX(std::cos(r), 0), COMPLEX(1, 0)};
        CVec3 e = incident;
        wall.reflect(dir, e);
        const REAL ref_perp = modulus(e.z);
        const REAL ref_par = in_plane_magnitude(e);
        e = incident;
        wall.transmit(dir, e);
        const REAL trans_perp = modulus(e.z);
        const REAL trans_par = in_plane_magnitude(e);
        record(FMT(row_layout, {theta, ref_par, ref_perp, trans_par, trans_perp}));
    }
    // Grazing incidence: everything is reflected, nothing passes.
    record(FMT(row_layout, {90.0f, 1.0f, 1.0f, 0.0f, 0.0f}));
    out.close();
}

void write_frequency_table(const WALL_DEFINITION& type, int type_number, REAL start, REAL step) {
    BASIC_PROBLEM_DATA::State& basic = BASIC_PROBLEM_DATA::state();
    const Name14 name = table_file_name("FREQ", type_number);
    const RECORDS::Destination to(name.trimmed());
    OUTPUT_FILES::OUTPUT_FILE out(name.view());
    const auto record = [&out](std::string_view text) { out << text << '\n'; };
    record(FMT("('CM Wall type: ',A20)", {type.NAME}));
    record("YTITLE  Coefficient for Normal Incidence");
    record("COLUMN1 Frequency (MHz)");
    record("COLUMN2 Reflection coefficient");
    record("COLUMN3 Transmission coefficient");
    record(FMT("('TITLE  Normal Incidence for: ',A20)", {type.NAME}));
    record("Frequency           Reflection     Transmission");
    announce_table(name, type);

    TestWall wall = build_test_wall(type);
    if (wall.kind != 'S' && wall.kind != 'L') {  // the table keeps its header only
        out.close();
        return;
    }

    const Vec3 dir{-std::cos(0.0f), -std::sin(0.0f), 0};
    const CVec3 incident{COMPLEX(0, 0), COMPLEX(1, 0), COMPLEX(1, 0)};
    for (int j = 1; j <= 1000; ++j) {
        basic.FREQ_MHZ = REAL(j - 1) * step + start;
        BASIC_PROBLEM_DATA::BASIC_INITIALIZATION();
        wall.initialize();
        CVec3 e = incident;
        wall.reflect(dir, e);
        const REAL r = modulus(e.z);
        e = incident;
        wall.transmit(dir, e);
        const REAL t = modulus(e.z);
        record(FMT("(E15.7,' ',E15.7,' ',E15.7,' ')", {basic.FREQ_MHZ, r, t}));
    }
    out.close();
}

int wall_type_count() {
    const WALL_TYPE_DEFINITIONS::State& types = WALL_TYPE_DEFINITIONS::state();
    return std::min(types.NUM_WALL_DEFINITIONS, int(types.DEFINED_WALLS.size()));
}

}  // namespace

void SET_PANEL_REFANGLE_FLAG() {
    state().IREFANGLEFLAG = 1;
}

void SET_PANEL_REFFREQ_FLAG(const DeckLine& line) {
    State& s = state();
    s.IREFFREQFLAG = 1;
    if (!RECORDS::READ_LIST(line.view(), 8, 120, s.FREQ_START, s.FREQ_STOP)) {
        CONSOLE::FATAL({FREE("Fatal error! Cannot read input line:"), FREE(line)});
    }
    // A value 0 asks for a band of 1000 MHz about the frequency given so far.
    const REAL freq = BASIC_PROBLEM_DATA::state().FREQ_MHZ;
    if (s.FREQ_START == 0) s.FREQ_START = freq - 500;
    if (s.FREQ_STOP == 0) s.FREQ_STOP = freq + 500;
}

void OUTPUT_PANEL_REF_FREQ() {
    const State& s = state();
    BASIC_PROBLEM_DATA::State& basic = BASIC_PROBLEM_DATA::state();
    const REAL step = (s.FREQ_STOP - s.FREQ_START) / 1000;

    // The wavelength is undefined at zero frequency and negative below it: refuse a
    // sweep whose first or last row would go there (the rows lie between the two).
    const REAL last = REAL(999) * step + s.FREQ_START;
    if (!(s.FREQ_START > 0) || !(last > 0)) {
        CONSOLE::FATAL(
            {FREE("Fatal error: the REFFREQ sweep reaches zero or negative frequencies."),
             FREE("Start and stop frequencies (MHz): ", s.FREQ_START, s.FREQ_STOP)});
    }

    console_line(FREE());
    console_line(FREE());
    console_line(FREE("Output the ref coeff vs. freq..."));
    console_line(FREE(s.FREQ_START, s.FREQ_STOP));

    const REAL operating_freq = basic.FREQ_MHZ;
    const WALL_TYPE_DEFINITIONS::State& types = WALL_TYPE_DEFINITIONS::state();
    for (int i = 1; i <= wall_type_count(); ++i) {
        write_frequency_table(types.DEFINED_WALLS[i - 1], i, s.FREQ_START, step);
    }
    CONSOLE::console().pause();

    // The rest of the run computes at the operating frequency again.
    basic.FREQ_MHZ = operating_freq;
    BASIC_PROBLEM_DATA::BASIC_INITIALIZATION();
}

void OUTPUT_PANEL_REF_ANGLE() {
    console_line(FREE());
    console_line(FREE());
    console_line(FREE("Output the ref coeff vs. angle..."));
    const WALL_TYPE_DEFINITIONS::State& types = WALL_TYPE_DEFINITIONS::state();
    for (int i = 1; i <= wall_type_count(); ++i) {
        write_angle_table(types.DEFINED_WALLS[i - 1], i);
    }
    CONSOLE::console().pause();
}

}  // namespace PANEL_CHARACTERISTICS
