// Whole runs checked against closed forms computed here in double precision: the
// half-wave dipole in free space, a wall crossed at normal incidence, and the two-ray
// model of a direct ray plus its reflection in a floor slab.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <sstream>
#include <utility>
#include <vector>

#include "support/run_wavix.h"

namespace {

using cd = std::complex<double>;
const double PI = 3.14159265358979323846;
// Free space as the program defines it (single-precision constants, here in double).
const double MU0 = 1.256637e-6, EPS0 = 8.854188e-12;
const double ETA0 = std::sqrt(MU0 / EPS0);
const double CLIGHT = 1.0 / std::sqrt(MU0 * EPS0);

struct V {
    double x, y, z;
};
V operator-(V a, V b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
double dot(V a, V b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
double norm(V a) {
    return std::sqrt(dot(a, a));
}

// Peak current of a half-wave dipole radiating power_mw: P = 0.609 eta0 I^2 / (2 pi).
double dipole_current(double power_mw) {
    return std::sqrt(power_mw * 1e-3 * 2 * PI / (ETA0 * 0.609));
}

// |E| of a z-directed half-wave dipole at distance vector d.
double dipole_field(double power_mw, V d) {
    const double r = norm(d);
    const double cos_t = d.z / r, sin_t = std::sqrt(1 - cos_t * cos_t);
    return ETA0 * dipole_current(power_mw) / (2 * PI * r) * std::cos(PI / 2 * cos_t) / sin_t;
}

// Data records (all values) of RCVR.DAT.
std::vector<std::vector<double>> records(const std::string& text) {
    std::vector<std::vector<double>> rows;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("CM", 0) == 0) continue;
        std::istringstream fields(line);
        std::vector<double> row;
        for (double v; fields >> v;) row.push_back(v);
        rows.push_back(row);
    }
    return rows;
}

const char* MATERIALS =
    "MATERIAL BRICK 4.4 10 1\n"
    "MATERIAL CONCRETE 6.0 50 1\n";

}  // namespace

TEST(Physics, FreeSpaceDipoleAlongAReceiverLine) {
    TemporaryDirectory dir;
    dir.write("free.wvi",
              "free space\nFREQUENCY 900\nSOURCE_POWER 250\nPOINT TX 0 0 1.5\n"
              "SOURCE_LOCATION TX\nDIPOLE        0 0 1\nPOINT L1 1 -2 0.5\nPOINT L2 10 4 3\n"
              "RCVRLINE L1 L2 50\n");
    const WavixRun run = run_wavix(dir.path, "free\n\n");
    ASSERT_EQ(run.status, 0) << run.output;
    const auto rows = records(dir.read("RCVR.DAT"));
    ASSERT_GT(rows.size(), 15u);
    const V p1{1, -2, 0.5}, p2{10, 4, 3};
    const V dir12{(p2.x - p1.x) / norm(p2 - p1), (p2.y - p1.y) / norm(p2 - p1),
                  (p2.z - p1.z) / norm(p2 - p1)};
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), 5u);
        const double s = row[0];
        const V r{p1.x + s * dir12.x, p1.y + s * dir12.y, p1.z + s * dir12.z};
        const double expected = dipole_field(250, r - V{0, 0, 1.5});
        EXPECT_NEAR(row[4] / expected, 1.0, 1e-5) << "at s = " << s;
    }
}

namespace {

// Slab of relative permittivity eps (complex, lossy) and thickness t (m) at angle of
// incidence with cosine c: the Fresnel coefficients of the half-space and the multiple
// reflections inside the slab. Perpendicular (TE) and parallel (TM) polarisation.
struct Slab {
    cd r_perp, r_par, t_perp, t_par;
};

Slab slab(cd eps, double t, double c, double beta0) {
    const cd s = std::sqrt(eps - (1 - c * c));
    const cd g_perp = (c - s) / (c + s);
    const cd g_par = (eps * c - s) / (eps * c + s);
    const cd p = std::exp(cd(0, -2 * beta0 * t) * s);
    const cd q = std::exp(cd(0, -beta0 * t) * s);
    const cd shift = std::exp(cd(0, beta0 * t * c));
    Slab out;
    out.r_perp = g_perp * (1.0 - p) / (1.0 - g_perp * g_perp * p);
    out.r_par = g_par * (1.0 - p) / (1.0 - g_par * g_par * p);
    out.t_perp = q * (1.0 - g_perp * g_perp) / (1.0 - g_perp * g_perp * q * q) * shift;
    out.t_par = q * (1.0 - g_par * g_par) / (1.0 - g_par * g_par * q * q) * shift;
    return out;
}

cd complex_permittivity(double eps_r, double sigma_ms_per_m, double freq_mhz) {
    const double wave = CLIGHT / (freq_mhz * 1e6);
    return {eps_r, -2 * (ETA0 / (4 * PI)) * wave * sigma_ms_per_m * 1e-3};
}

}  // namespace

TEST(Physics, WallCrossedAtNormalIncidenceScalesTheDirectField) {
    TemporaryDirectory dir;
    // A brick wall 24 cm thick in the plane x = 3 between the dipole and the receiver.
    dir.write("wall.wvi", std::string("one wall\nFREQUENCY 900\nSOURCE_POWER 100\n") + MATERIALS +
                              "POINT W1 3 -5 0\nPOINT W2 3 5 4\nSOLID_WALL W1 W2 BRICK 24\n"
                              "POINT TX 0 0 2\nSOURCE_LOCATION TX\nDIPOLE        0 0 1\n"
                              "POINT RX 7 0 2\nRCVRPOINT RX\n");
    const WavixRun run = run_wavix(dir.path, "wall\n\n");
    ASSERT_EQ(run.status, 0) << run.output;
    const auto rows = records(dir.read("RCVR.DAT"));
    ASSERT_EQ(rows.size(), 1u);
    const double beta0 = 2 * PI * 900e6 / CLIGHT;
    const Slab brick = slab(complex_permittivity(4.4, 10, 900), 0.24, 1.0, beta0);
    // The dipole's field is vertical: perpendicular to the plane of incidence (any
    // plane through the wall's normal will do at normal incidence, both coefficients
    // are equal there).
    const double expected = dipole_field(100, V{7, 0, 0}) * std::abs(brick.t_perp);
    EXPECT_NEAR(rows[0][4] / expected, 1.0, 1e-5);
    EXPECT_NEAR(std::abs(brick.t_perp), std::abs(brick.t_par), 1e-12);
}

TEST(Physics, TwoRaysOverAFloorSlab) {
    TemporaryDirectory dir;
    // Floor of concrete 20 cm thick whose upper face is z = 0; the named points spread it
    // over 40 m x 40 m. Source 2.5 m high, receivers 1.5 m high along x.
    dir.write("floor.wvi", std::string("floor only\nFREQUENCY 2400\nSOURCE_POWER 100\n") +
                               MATERIALS +
                               "POINT F1 -20 -20 0\nPOINT F2 20 20 0\nFLOOR CONCRETE 20\n"
                               "POINT TX 0 0 2.5\nSOURCE_LOCATION TX\nDIPOLE        0 0 1\n"
                               "POINT L1 1 0 1.5\nPOINT L2 15 0 1.5\nRCVRLINE L1 L2 100\n");
    const WavixRun run = run_wavix(dir.path, "floor\n\n");
    ASSERT_EQ(run.status, 0) << run.output;
    const auto rows = records(dir.read("RCVR.DAT"));
    ASSERT_EQ(rows.size(), 15u);

    const double beta0 = 2 * PI * 2400e6 / CLIGHT;
    const cd eps = complex_permittivity(6.0, 50, 2400);
    const double h1 = 2.5, h2 = 1.5;
    const double current = dipole_current(100);
    for (const auto& row : rows) {
        const double x = 1 + row[0];
        // Direct ray: a z-directed dipole; theta measured from the axis.
        const double r1 = std::hypot(x, h2 - h1);
        const double cos1 = (h2 - h1) / r1, sin1 = x / r1;
        const cd amp1 = cd(0, ETA0 * current / (2 * PI)) * std::cos(PI / 2 * cos1) / sin1 *
                        std::exp(cd(0, -beta0 * r1)) / r1;
        // E along theta-hat = (cos t cos phi, cos t sin phi, -sin t) with phi = 0.
        const cd e1x = amp1 * cos1, e1z = -amp1 * sin1;
        // Reflected ray: leaves toward the specular point, unfolded length r2.
        const double r2 = std::hypot(x, h1 + h2);
        const double cos2 = -(h1 + h2) / r2, sin2 = x / r2;
        const cd amp2 = cd(0, ETA0 * current / (2 * PI)) * std::cos(PI / 2 * cos2) / sin2;
        // Incident direction d = (sin2, 0, cos2); the field lies in the plane of incidence
        // (parallel polarisation): along q_in = p x d with p = unit(d x n), n = z.
        const V d{sin2, 0, cos2};
        // p = d x z / |d x z| = (0, -1, 0) for d in the x-z plane with positive x.
        const V p{0, -1, 0};
        const V q_in{p.y * d.z - p.z * d.y, p.z * d.x - p.x * d.z, p.x * d.y - p.y * d.x};
        const V d_r{d.x, d.y, -d.z};
        const V q_out{p.y * d_r.z - p.z * d_r.y, p.z * d_r.x - p.x * d_r.z,
                      p.x * d_r.y - p.y * d_r.x};
        const cd e_in_x = amp2 * cos2, e_in_z = -amp2 * sin2;
        const cd e_par = e_in_x * q_in.x + e_in_z * q_in.z;
        const double c = std::abs(d.z);
        const cd r_par = slab(eps, 0.2, c, beta0).r_par;
        const cd spread = std::exp(cd(0, -beta0 * r2)) / r2;
        const cd e2x = r_par * e_par * q_out.x * spread, e2z = r_par * e_par * q_out.z * spread;
        const double expected = std::sqrt(std::norm(e1x + e2x) + std::norm(e1z + e2z));
        EXPECT_NEAR(row[4] / expected, 1.0, 1e-4) << "at x = " << x;
    }
}

TEST(Physics, RayListOfASingleReceiverFollowsTheMirrorGeometry) {
    TemporaryDirectory dir;
    dir.write("ray.wvi", std::string("ray list\nFREQUENCY 2400\nSOURCE_POWER 100\n") + MATERIALS +
                             "POINT F1 -20 -20 0\nPOINT F2 20 20 0\nFLOOR CONCRETE 20\n"
                             "POINT TX 1 2 2.5\nSOURCE_LOCATION TX\nDIPOLE        0 0 1\n"
                             "POINT RX 7 6 1.5\nRCVRPOINT RX\nRAYLIST\n");
    const WavixRun run = run_wavix(dir.path, "ray\n\n");
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream list(dir.read("RAYLISTS.DAT"));
    std::vector<std::string> lines;
    for (std::string l; std::getline(list, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), 9u) << dir.read("RAYLISTS.DAT");
    EXPECT_EQ(lines[2], " Number of refletion points in this path:            1");
    // The floor reflection: image of the source at z = -2.5, the point where the line from
    // the image to the receiver meets z = 0.
    const V image{1, 2, -2.5}, rx{7, 6, 1.5};
    const double t = 2.5 / 4.0;
    std::istringstream point(lines[3].substr(17));
    double px, py, pz;
    point >> px >> py >> pz;
    EXPECT_NEAR(px, 1 + t * 6, 0.005);
    EXPECT_NEAR(py, 2 + t * 4, 0.005);
    EXPECT_NEAR(pz, 0.0, 0.005);
    std::istringstream lengths(lines[4]);
    double pathlen, field;
    lengths >> pathlen >> field;
    EXPECT_NEAR(pathlen / norm(rx - image), 1.0, 1e-6);
    EXPECT_EQ(lines[5], " Direct ray");
    std::istringstream direct(lines[6]);
    direct >> pathlen >> field;
    EXPECT_NEAR(pathlen / norm(rx - V{1, 2, 2.5}), 1.0, 1e-6);
    EXPECT_NEAR(field / dipole_field(100, rx - V{1, 2, 2.5}), 1.0, 1e-5);
    EXPECT_EQ(lines[7], " End of the ray list for this observer.");
    EXPECT_EQ(lines[8], " End of the list of rays.");
}

namespace {

// A gypsum wall 12.5 cm thick in the plane x = 0, narrower and lower than the receiver grid
// that spans both of its sides, so the grid sees rays through it, around it and reflected
// in it and in the floor.
std::string gypsum_deck(const std::string& wall_line) {
    return "one gypsum wall\nFREQUENCY 1000\nSOURCE_POWER 100\nETHRESHOLD 30\n" +
           std::string(MATERIALS) + "MATERIAL GYPSUM 2.8 5 1\n" +
           "POINT W1 0 -1.5 0\nPOINT W2 0 1.5 2\n" + wall_line + "\n" +
           "POINT F1 -4 -4 0\nPOINT F2 4 4 0\nFLOOR CONCRETE 20\n"
           "POINT TX -2 0.3 1.5\nSOURCE_LOCATION TX\nDIPOLE        0 0 1\n"
           "POINT G1 -3 -3 1\nPOINT G2 3 3 1\nRCVRGRID G1 G2 100\n";
}

std::vector<std::vector<double>> gypsum_fields(const std::string& wall_line) {
    TemporaryDirectory dir;
    dir.write("gypsum.wvi", gypsum_deck(wall_line));
    const WavixRun run = run_wavix(dir.path, "gypsum\n\n");
    EXPECT_EQ(run.status, 0) << run.output;
    // Receiver records only (y, |Ex|, |Ey|, |Ez|, Et), without the x of each grid column.
    std::vector<std::vector<double>> fields;
    for (const auto& row : records(dir.read("RCVR.DAT"))) {
        if (row.size() == 5) fields.push_back(row);
    }
    return fields;
}

}  // namespace

// One physical wall written two ways gives one field: the two-layer stack of the same
// gypsum carries the same transmission phase as the solid slab, so every coherent sum of
// rays through it and around it agrees.
TEST(Physics, LayeredWallOfOneMaterialGivesTheFieldsOfTheSolidWall) {
    const auto solid = gypsum_fields("SOLID_WALL W1 W2 GYPSUM 12.5");
    const auto layered = gypsum_fields("LAYERED_WALL W1 W2 2 GYPSUM 6.25 GYPSUM 6.25");
    ASSERT_EQ(solid.size(), 49u);
    ASSERT_EQ(layered.size(), solid.size());
    for (std::size_t i = 0; i < solid.size(); ++i) {
        ASSERT_EQ(solid[i].size(), layered[i].size());
        const double total = solid[i].back();
        for (std::size_t k = 0; k < solid[i].size(); ++k) {
            const double scale = std::max(std::abs(solid[i][k]), total);
            EXPECT_LE(std::abs(layered[i][k] - solid[i][k]), 1e-5 * scale)
                << "receiver " << i << ", column " << k;
        }
    }
}

namespace {

// Transmission of a stack of lossless layers (eps, thickness in m) between free-space
// half-spaces for the perpendicular field, from the characteristic matrix of each layer,
//   [[cos d, j sin d / Y], [j Y sin d, cos d]],   Y = K = sqrt(eps - sin^2),  d = beta0 h K,
// with K^2 formed as (eps - 1) + c^2, exact at grazing incidence.
double stack_transmission_perp(const std::vector<std::pair<double, double>>& layers, double c,
                               double beta0) {
    const cd j(0, 1);
    cd m11 = 1, m12 = 0, m21 = 0, m22 = 1;
    for (const auto& [eps, h] : layers) {
        const cd k = std::sqrt(cd(eps - 1 + c * c));
        const cd d = beta0 * h * k;
        const cd a11 = std::cos(d), a12 = j * std::sin(d) / k, a21 = j * k * std::sin(d);
        const cd n11 = m11 * a11 + m12 * a21, n12 = m11 * a12 + m12 * a11;
        const cd n21 = m21 * a11 + m22 * a21, n22 = m21 * a12 + m22 * a11;
        m11 = n11, m12 = n12, m21 = n21, m22 = n22;
    }
    return std::abs(2.0 * c / (c * (m11 + m12 * c) + m21 + m22 * c));
}

}  // namespace

// A ray that crosses a foil with an air gap almost in its plane: glass 0.5 mm, air 1 mm,
// glass 0.5 mm in the plane x = 0, the source and the receivers 4 mm off its two faces
// and 40 to 80 m apart along it (cosine of incidence 2.5e-4 to 1.25e-4). In single
// precision 1 - cos^2 rounds there, and the air gap once had no wavenumber at all: a NaN
// field written as asterisks. The field is the dipole's times the foil's transmission,
// about 1.7e-4 V/m at 60 m (cos 1.67e-4).
TEST(Physics, AFoilWithAnAirGapPassesANearlyGrazingRay) {
    TemporaryDirectory dir;
    dir.write("foil.wvi",
              "foil\nFREQUENCY 900\nSOURCE_POWER 100\nETHRESHOLD 10\n"
              "MATERIAL GLASS 6.3 0 1\nMATERIAL AIR 1 0 1\n"
              "POINT F1 0 -20 0\nPOINT F2 0 80 3\n"
              "LAYERED_WALL F1 F2 3 GLASS 0.05 AIR 0.1 GLASS 0.05\n"
              "POINT TX -0.005 0 1.5\nSOURCE_LOCATION TX\nDIPOLE        0 0 1\n"
              "POINT L1 0.005 40 1.5\nPOINT L2 0.005 80 1.5\nRCVRLINE L1 L2 500\n");
    const WavixRun run = run_wavix(dir.path, "foil\n\n");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string table = dir.read("RCVR.DAT");
    EXPECT_EQ(table.find('*'), std::string::npos) << table;
    const auto rows = records(table);
    ASSERT_EQ(rows.size(), 9u) << table;
    const double beta0 = 2 * PI * 900e6 / CLIGHT;
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), 5u);
        // The dipole's field is vertical, across the plane of incidence.
        const V d{0.01, 40 + row[0], 0};
        const double t = stack_transmission_perp({{6.3, 0.0005}, {1.0, 0.001}, {6.3, 0.0005}},
                                                 d.x / norm(d), beta0);
        EXPECT_NEAR(row[4] / (dipole_field(100, d) * t), 1.0, 1e-3) << "at y = " << d.y;
    }
}
