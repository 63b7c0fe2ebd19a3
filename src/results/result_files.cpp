// Result files of a single-transmitter run. RCVR.DAT lists every receiver; RCVR.RPL (a
// receiver line) and the TBL contour tables (a receiver grid) are read by external
// plotting tools, so their keyword records are fixed settings of those tools.
#include "results/result_files.h"

#include <cmath>
#include <string>
#include <string_view>

#include "core/basic_problem_data.h"
#include "images/image_tree.h"
#include "io/output_files.h"
#include "io/console.h"
#include "io/records.h"
#include "results/receivers.h"
#include "sources/sources.h"

namespace THE_RECEIVERS {

using RECORDS::FMT;
using RECORDS::FREE;

namespace {

// Ends each record with a plain newline and does not flush, so a file of a million records is not
// forced out line by line.
void put(std::ostream& out, std::string_view record) {
    out << record << '\n';
}

// The moduli of one receiver's field components and its total field.
struct FieldMagnitudes {
    REAL ex, ey, ez, et;
};

// Et is taken from the complex field itself, not from the three moduli already rounded here.
// Moduli of 3, 4 and 0 V/m go with a total of 5.
FieldMagnitudes magnitudes(const CVec3& field) {
    return {MODULUS(field.x), MODULUS(field.y), MODULUS(field.z), TOTAL_FIELD(field)};
}

// Takes the 1-based receiver number and checks no range: 0 would wrap to a huge index. Callers
// keep i between 1 and receiver_count(). The reference points into RECEIVER_LIST and is valid only
// while that list is not resized.
const RECEIVER_RECORD& receiver(int i) {
    return state().RECEIVER_LIST[std::size_t(i - 1)];
}

// Receivers the table really holds, at most NUM_RECEIVERS.
int receiver_count() {
    const State& s = state();
    const int held = int(s.RECEIVER_LIST.size());
    // The smaller of the two counts bounds the loops that call receiver(i). With NUM_RECEIVERS at
    // 10 and 8 records held, the result is 8 and element 7 is the last one read.
    return s.NUM_RECEIVERS < held ? s.NUM_RECEIVERS : held;
}

// The data records of a grid can number a million per file: they are assembled from the
// single descriptors rather than by parsing their layout again for every record.

// (5E15.7) with one value: a column record of RCVR.DAT.
std::string e15_7(REAL a) {
    return RECORDS::FMT_E(a, 15, 7);
}

// (5E15.7) of a coordinate and the four magnitudes: a receiver record of RCVR.DAT.
std::string five_values(REAL a, const FieldMagnitudes& m) {
    std::string r;
    // Five fields of 15 characters make 75, so the string is allocated once per record.
    r.reserve(75);
    // The order here has to match the column titles in RCVR_HEADER: location, Ex, Ey, Ez, Et.
    for (const REAL x : {a, m.ex, m.ey, m.ez, m.et}) r += RECORDS::FMT_E(x, 15, 7);
    return r;
}

// (2E11.4) of one or two values: the data records of a TBL table.
std::string e11_4(REAL a) {
    return RECORDS::FMT_E(a, 11, 4);
}
std::string e11_4(REAL a, REAL b) {
    return RECORDS::FMT_E(a, 11, 4) + RECORDS::FMT_E(b, 11, 4);
}

// Heads the line and point forms of RCVR.DAT. The grid form goes without it and starts directly
// with a column record.
constexpr std::string_view RCVR_HEADER =
    "CM  location(m)       Ex             Ey             Ez             Et";

// The title records are split over three places, and their order depends on the calls below:
// WRITE_TBL_PLOT_START ends with TITLE1, TITLE2 and TITLE3 are written here because they need the
// run's data, and WRITE_TBL_PLOT_END goes on from TFLAG to END.
void write_tbl_header(std::ostream& out, const Name14& name, std::string_view code) {
    const BASIC_PROBLEM_DATA::State& basic = BASIC_PROBLEM_DATA::state();
    const REAL power = SOURCE_BASE_CLASS::state().SOURCE_POWER;
    const State& s = state();
    put(out, FMT("(A14)", {name}));
    put(out, "CM");
    put(out, "CM");
    put(out, "CM TBL FILE CREATED BY PROGRAM WAVIX");
    put(out, "CM");
    put(out, FMT("('CM Date: ',A11)", {basic.DAY}));
    put(out, "CM");
    put(out, FMT("('CM Input File: ',A14)", {basic.INPUT_FILE}));
    put(out, "CM");
    put(out, FMT("('CM Field Component: ',A2)", {code}));
    put(out, "CM");
    put(out, FMT("('CM Source Antenna Radiated Power: ',F10.2,' milliWatts.')", {power}));
    for (int i = 0; i < 4; ++i) put(out, "CM");
    WRITE_TBL_PLOT_START(out);
    put(out, FMT("('TITLE2 Using Input File: ',A14)", {basic.INPUT_FILE}));
    put(out, FMT("('TITLE3 Source Radiated Power:',F10.2,' milliWatts.')", {power}));
    WRITE_TBL_PLOT_END(out, s.RCVR_PLANE);
}

// One contour table: the header, then per column a record of u alone followed by a
// record (v, value) for each receiver of the column.
template <class Value>
void write_one_table(const Name14& name, std::string_view code, Value value) {
    const State& s = state();
    const RECORDS::Destination to(name.trimmed());
    OUTPUT_FILES::OUTPUT_FILE out(name.view());
    write_tbl_header(out, name, code);
    // WRITE_TBL_DATA counts points from 1, as receiver() does, and stops at receiver_count(), so
    // the lambda never asks for a receiver the list lacks. Capturing value by reference is enough
    // because the function is used only during this call.
    WRITE_TBL_DATA(out, {s.NUMU, s.NUMV, s.SEPARATION, s.UST, s.VST}, receiver_count(),
                   [&value](int k) { return value(magnitudes(receiver(k).FIELD)); });
    out.close();
}

// The axis (0 x, 1 y, 2 z) along which the first two receivers differ, or -1. A single
// receiver is compared with the origin.
int abscissa_axis() {
    const int n = receiver_count();
    if (n < 1) return -1;
    const Vec3 a = receiver(1).LOCATION;
    const Vec3 b = n >= 2 ? receiver(2).LOCATION : Vec3{};
    for (int axis = 0; axis < 3; ++axis) {
        // The comparison is exact and the first differing axis wins. Receivers at (1, 2, 3) and
        // (1, 2.5, 3) give 1, while a slanting line that changes in x and z gives 0. A single
        // receiver at (0, 0, 2) gives 2, and one at the origin gives -1.
        if (a[axis] != b[axis]) return axis;
    }
    return -1;
}

}  // namespace

void WRITE_RECEIVER_FIELDS() {
    CONSOLE::console().line(FREE("Writing the field to the output file..."));
    // Has to run before the writers, since each of them reads the fields from RECEIVER_LIST again.
    // Done later, RCVR.DAT and the optional files could disagree about receivers inside walls.
    ZERO_RECEIVERS_INSIDE_WALLS();
    const State& s = state();
    // The optional files depend on the kind of receivers: RPLFLAG counts only for a line and
    // TBLFLAG only for a grid. With no receivers defined (0), no file is written.
    switch (s.IRCVR_SEMAPHORE) {
        case 1:
            WRITE_RECEIVER_LINE_OUTPUT();
            if (s.RPLFLAG == 1) WRITE_RPL_FILE();
            break;
        case 2:
            WRITE_RECEIVER_GRID_OUTPUT();
            if (s.TBLFLAG == 1) WRITE_TBL_FILE();
            break;
        case 3:
            WRITE_RECEIVER_POINT_OUTPUT();
            break;
        default:
            break;
    }
}

void WRITE_RECEIVER_LINE_OUTPUT() {
    const State& s = state();
    const RECORDS::Destination to(s.RCVRFILE.trimmed());
    OUTPUT_FILES::OUTPUT_FILE out(s.RCVRFILE.view());
    put(out, RCVR_HEADER);
    const int n = receiver_count();
    for (int i = 1; i <= n; ++i) {
        // Multiplied from the index rather than summed step by step, so rounding errors do not
        // build up along the line. With a separation of 0.5 m, receiver 4 is at 1.5 m. The first
        // receiver is the zero point, wherever it stands in the building.
        const REAL distance = REAL(i - 1) * s.SEPARATION;
        put(out, five_values(distance, magnitudes(receiver(i).FIELD)));
    }
    out.close();
}

void WRITE_RECEIVER_GRID_OUTPUT() {
    const State& s = state();
    const RECORDS::Destination to(s.RCVRFILE.trimmed());
    OUTPUT_FILES::OUTPUT_FILE out(s.RCVRFILE.view());
    const int n = receiver_count();
    // Runs on across the columns, because the list holds the grid column by column. With NUMV = 3,
    // the first receiver of column 2 is number 4.
    int k = 0;
    for (int c = 1; c <= s.NUMU; ++c) {
        put(out, e15_7(REAL(c - 1) * s.SEPARATION + s.UST));
        // The test on k ends the rows when the list is shorter than NUMU x NUMV. The column
        // records still follow, so the file then has columns with no receivers under them.
        for (int r = 1; r <= s.NUMV && k < n; ++r) {
            ++k;
            const REAL v = REAL(r - 1) * s.SEPARATION + s.VST;
            put(out, five_values(v, magnitudes(receiver(k).FIELD)));
        }
    }
    out.close();
}

void WRITE_RECEIVER_POINT_OUTPUT() {
    const State& s = state();
    const RECORDS::Destination to(s.RCVRFILE.trimmed());
    OUTPUT_FILES::OUTPUT_FILE out(s.RCVRFILE.view());
    put(out, RCVR_HEADER);
    // A single point has no distance to show, so its location column is 0. With no receiver held,
    // the file consists of the header alone.
    if (receiver_count() >= 1) put(out, five_values(0.0f, magnitudes(receiver(1).FIELD)));
    out.close();
}

void WRITE_RPL_FILE() {
    CONSOLE::console().line(FREE("Writing the RPL file..."));
    const State& s = state();
    const BASIC_PROBLEM_DATA::State& basic = BASIC_PROBLEM_DATA::state();
    const SOURCE_BASE_CLASS::State& source = SOURCE_BASE_CLASS::state();
    const RECORDS::Destination to(s.RPLFILE.trimmed());
    OUTPUT_FILES::OUTPUT_FILE out(s.RPLFILE.view());
    put(out, FMT("(A14)", {s.RPLFILE}));
    put(out, "CM");
    put(out, "CM");
    put(out, "CM Program wavix");
    put(out, "CM");
    put(out, FMT("('CM Date: ',A11)", {basic.DAY}));
    put(out, "CM");
    put(out, FMT("('CM Input File: ',A14)", {basic.INPUT_FILE}));
    put(out, "CM");
    put(out,
        FMT("('CM Source Antenna Radiated Power: ',F10.2,' milliWatts.')", {source.SOURCE_POWER}));
    put(out, "CM");
    put(out, "CM Field strengths in Volts/metre");
    put(out, "CM");
    int levels = 0;
    int sources = 0;
    THE_IMAGE_TREE::GET_NLEVELS(levels);
    THE_IMAGE_TREE::GET_NSOURCES(sources);
    put(out, FMT("('CM Threshold: ',F10.2,' dB.')", {basic.ETHRESHOLD}));
    put(out, "CM");
    put(out, FMT("('CM Image tree levels:   ',I4)", {levels}));
    put(out, "CM");
    put(out, FMT("('CM Image tree sources: ',I10)", {sources}));
    put(out, "CM");
    put(out, "CM");
    // LEA0 to LEA3 name the four curves. The data records at the end of this function carry the
    // matching tags A0 to A3, so the two sets must be changed together and kept in the same order.
    put(out, "LEA0  Ex                                         1   1   0   0.0000000E+00");
    put(out, "LEA1  Ey                                         2   2   0   0.0000000E+00");
    put(out, "LEA2  Ez                                         3   4   0   0.0000000E+00");
    put(out, "LEA3  Etotal                                     5   5   0   0.0000000E+00");
    put(out, "TF 0");
    put(out, "T1 Electric Field Strengths Computed by Program WAVIX");
    put(out, FMT("('T2 Using Input File: ',A14)", {basic.INPUT_FILE}));
    put(out, FMT("('T3 Source Radiated Power:',F10.2,' milliWatts.')", {source.SOURCE_POWER}));
    put(out, "YA         Electric Field Strength (V/m)       ");
    // The title must agree with the abscissa chosen in the receiver loop below, which tests the
    // same RPLVARIABLE. Another value writes no XA record and leaves every abscissa at 0.
    switch (s.RPLVARIABLE) {
        case 0:
            put(out, "XA    Distance along the receiver line    ");
            break;
        case 1:
            put(out, "XA    Distance along the coordinate axis  ");
            break;
        case 2:
            put(out, "XA    Distance from the antenna  ");
            break;
        default:
            break;
    }
    put(out, "CM");
    put(out, "PI    3    1");
    put(out, "ZA    0");
    put(out, "GR    0");
    put(out, "SC    0 0   0.2000000E+02");
    put(out, "LF    1");
    put(out, "AS      0.73529    ");
    put(out, "NO    0");
    put(out, "LO    0      1450.      1150.   200");
    put(out, "EN");

    // Settled once for the whole file, so that all records use the same coordinate even if later
    // receivers also differ along another axis.
    const int axis = abscissa_axis();
    const int n = receiver_count();
    for (int i = 1; i <= n; ++i) {
        const RECEIVER_RECORD& r = receiver(i);
        REAL a = 0;
        if (s.RPLVARIABLE == 0) {
            // The same distance as in RCVR.DAT, so the two files can be compared record by record.
            a = REAL(i - 1) * s.SEPARATION;
        } else if (s.RPLVARIABLE == 1) {
            // An axis of -1 means that no coordinate tells the first two receivers apart. It must
            // not be used as an index, so the abscissa falls back to 0.
            a = axis >= 0 ? r.LOCATION[axis] : 0.0f;
        } else if (s.RPLVARIABLE == 2) {
            // Straight-line distance in metres: an antenna at the origin and a receiver at (3, 4,
            // 0) give 5. On a line that passes the antenna it falls and then rises, so the
            // abscissa need not increase from record to record.
            a = VECTOR_OPERATIONS::MAG(r.LOCATION - source.SOURCE_LOCATION);
        }
        const FieldMagnitudes m = magnitudes(r.FIELD);
        // The four curves are interleaved, one record each per receiver, and the tag tells them
        // apart. Ten receivers therefore give 40 data records.
        put(out, FMT("(A2,E17.6,E15.6)", {"A0", a, m.ex}));
        put(out, FMT("(A2,E17.6,E15.6)", {"A1", a, m.ey}));
        put(out, FMT("(A2,E17.6,E15.6)", {"A2", a, m.ez}));
        put(out, FMT("(A2,E17.6,E15.6)", {"A3", a, m.et}));
    }
    out.close();
}

void WRITE_TBL_FILE() {
    // Each table is a complete file with its own header, and the receivers are walked again for
    // each of the four. The names are repeated in DELETE_RECEIVER_FILES, which must know every
    // table written here.
    write_one_table(Name14("EX.TBL"), "EX", [](const FieldMagnitudes& m) { return m.ex; });
    write_one_table(Name14("EY.TBL"), "EY", [](const FieldMagnitudes& m) { return m.ey; });
    write_one_table(Name14("EZ.TBL"), "EZ", [](const FieldMagnitudes& m) { return m.ez; });
    write_one_table(Name14("ET.TBL"), "ET", [](const FieldMagnitudes& m) { return m.et; });
}

void OPEN_RAYS_FILE() {
    State& s = state();
    const BASIC_PROBLEM_DATA::State& basic = BASIC_PROBLEM_DATA::state();
    // Refers to the file held in the shared state, not to a local one, so it stays open after the
    // return for WRITE_DISTANCE_AND_FIELD to append to.
    OUTPUT_FILES::OUTPUT_FILE& out = s.RAYS;
    const std::string_view threshold_layout =
        "('CM Threshold: ',F10.2,' dB below the isotropic level.')";
    // RPLFLAG decides here which file and header are used. The rplflag later passed to
    // WRITE_DISTANCE_AND_FIELD chooses the record layout separately, so both have to agree for the
    // records to suit the header.
    if (s.RPLFLAG == 0) {
        const RECORDS::Destination to("RAYS.DAT");
        out.open("RAYS.DAT");
        put(out, "CM Field strength as a function of ray path length.");
        put(out, FMT(threshold_layout, {basic.ETHRESHOLD}));
        put(out, "CM Path length(m)  Field strength(V/m)");
        return;
    }
    const RECORDS::Destination to("RAYS.RPL");
    out.open("RAYS.RPL");
    put(out, "rays.rpl");
    put(out, "CM Field strength as a function of ray path length");
    put(out, FMT(threshold_layout, {basic.ETHRESHOLD}));
    put(out, "CM Path length(m)  Field strength(V/m)");
    // The logarithm needs a positive field: zero would give minus infinity and a negative value
    // NaN. The factor is 20 because this is a field strength, not a power, so a cutoff of 0.001
    // V/m is written as -60 dB.
    if (basic.ECUTOFF > 0) {
        put(out, FMT("('CM Cutoff field strength: ',E15.7,' V/m ')", {basic.ECUTOFF}));
        put(out, FMT("('CM Cutoff field in dB(1 V/m): ',F10.2,' dB.')",
                     {20.0f * std::log10(basic.ECUTOFF)}));
    }
    put(out, FMT("('LEA0  ',F10.2,' dB threshold                    0   1   5   0.0000000E+00')",
                 {basic.ETHRESHOLD}));
    put(out, "TF 0");
    put(out, "XA             Path length (m)            ");
    put(out, "YA          Field strength (V/m)          ");
    put(out, "EN");
}

void CLOSE_RAYS_FILE() {
    state().RAYS.close();
}

void RELEASE_RAYS_FILE() {
    state().RAYS.release();
}

// The pointer is borrowed from the shared state: the caller must not delete it, and should ask
// again after the file has been closed or reopened.
std::ostream* RAYS_FILE() {
    OUTPUT_FILES::OUTPUT_FILE& out = state().RAYS;
    return out.is_open() ? &out : nullptr;
}

void WRITE_DISTANCE_AND_FIELD(REAL pathlen, REAL emag, int rplflag) {
    const RECORDS::Destination to(rplflag == 1 ? "RAYS.RPL" : "RAYS.DAT");
    OUTPUT_FILES::OUTPUT_FILE& out = state().RAYS;
    // Lets callers report rays without first checking that a rays file was wanted.
    if (!out.is_open()) return;
    if (rplflag != 0) {
        put(out, FMT("('A0',E17.7,E15.7)", {pathlen, emag}));
    } else {
        put(out, FREE(pathlen, emag));
    }
}

void DELETE_RECEIVER_FILES() {
    // The names are fixed here and not taken from RCVRFILE or RPLFILE. The rays files are not in
    // the list and stay in place.
    for (const char* name : {"RCVR.RPL", "RCVR.DAT", "EX.TBL", "EY.TBL", "EZ.TBL", "ET.TBL"}) {
        OUTPUT_FILES::remove(name);
    }
}

void WRITE_TBL_PLOT_START(std::ostream& out) {
    put(out, "SQUARE    1");
    put(out, "COLOR HOT-SCALE SPECTRUM");
    put(out, "ZTITLE         Electric Field Strength (V/m)       ");
    put(out, "TITLE1 Electric Field Strengths Computed by Program WAVIX");
}

void WRITE_TBL_PLOT_END(std::ostream& out, const FixedText<2>& plane) {
    put(out, "TFLAG     0");
    put(out, "XLABEL    0.00000.5000             1         4");
    put(out, "YLABEL    0.00000.5000             1         4");
    put(out, "ZLABEL    0.00000.2000             1         3");
    put(out, "MODE      0");
    put(out, "CONDEL0.2000        0.0000         6");
    put(out, "BOXES   240  120");
    put(out, "YDIRN    UP");
    put(out, "CM  ");
    put(out, "CM ");
    // For the plane "xz" the two titles end in x and z: the first letter labels the horizontal
    // axis of the plot and the second the vertical one.
    put(out, FMT("('XTITLE         Distance in ',A1)", {plane.view().substr(0, 1)}));
    put(out, FMT("('YTITLE         Distance in ',A1)", {plane.view().substr(1, 1)}));
    put(out, "END  ");
}

void WRITE_TBL_DATA(std::ostream& out, const TBL_GRID& grid, int count,
                    const std::function<REAL(int)>& value_of) {
    // Number of the last point written, carried on from one column to the next. With NUMU = 2,
    // NUMV = 2 and count = 3, the records are u1, points 1 and 2, u2, point 3.
    int k = 0;
    for (int c = 1; c <= grid.NUMU; ++c) {
        put(out, e11_4(REAL(c - 1) * grid.SEPARATION + grid.UST));
        // k is tested before it is raised, so value_of is called once for each number from 1 up to
        // count at most, in rising order. A count of 0 leaves only the column records.
        for (int r = 1; r <= grid.NUMV && k < count; ++r) {
            ++k;
            const REAL v = REAL(r - 1) * grid.SEPARATION + grid.VST;
            put(out, e11_4(v, value_of(k)));
        }
    }
}

}  // namespace THE_RECEIVERS
