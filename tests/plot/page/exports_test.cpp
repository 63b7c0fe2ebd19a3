// Exports for other tools: receivers.csv and xmitstats.csv read back by numpy (Debian's
// python3-numpy; skipped without it), and et.vti read as XML with its grid and values.
#include "plot/page/exports.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

#include "plot/run/plot_run.h"
#include "support/run_fixtures.h"
#include "support/xml_checker.h"

namespace {

using namespace plot_test;
namespace fs = std::filesystem;

// Checks exported files by reading them back with other parsers instead of comparing their text:
// numpy for the CSV files, the XML checker for et.vti. export_sample writes and exports the sample
// run; python runs a script in the same folder and hands back what it printed, which the tests
// compare with expected values, for the sample run computed from sample_field and dbm_of. The
// numpy tests ask numpy_available first and skip before a folder is made.
const char* const kPython = "/usr/bin/python3";

// The import itself is the test. A missing interpreter makes the shell exit with a status other
// than 0, so that case also gives false.
bool numpy_available() {
    const std::string command = std::string(kPython) + " -c 'import numpy' > /dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs a Python script in `directory` and returns what it prints.
std::string python(const fs::path& directory, const std::string& script) {
    // The script, its output and the exported files share one folder, so after the cd a script
    // opens them by their bare names.
    write_file(directory / "check.py", script);
    const std::string command =
        "cd '" + directory.string() + "' && " + kPython + " check.py > python.out 2>&1";
    const int status = std::system(command.c_str());
    // EXPECT and not ASSERT, because a fatal check needs a function that returns void. After a
    // failed script the output, with its error text, is still returned.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << read_file(directory / "python.out");
    return read_file(directory / "python.out");
}

// A failed ASSERT leaves this helper only, not the test that called it. Stderr has to be empty as
// well, so even a warning on a successful export counts as a failure.
void export_sample(const fs::path& directory) {
    write_sample_run_with_manifest(directory);
    wavix_plot::PlotOptions options;
    options.directory = directory;
    options.export_files = true;
    std::ostringstream out, err;
    ASSERT_EQ(wavix_plot::make_pictures(options, out, err), 0) << err.str();
    ASSERT_EQ(err.str(), "");
}

// Received power in dBm for a peak field e in V/m: the power density e * e / (2 * 376.73) times
// the aperture wavelength squared / (4 * pi), over 1 mW. The field must not be 0, where the
// logarithm is minus infinity.
double dbm_of(double e) {
    return 10 * std::log10(e * e * kSampleWavelength * kSampleWavelength /
                           (8 * 3.14159265358979323846 * 376.730286) / 1e-3);
}

TEST(Exports, ReceiversCsvReadsWithNumpy) {
    if (!numpy_available()) GTEST_SKIP() << "numpy is not installed for " << kPython;
    ScratchDirectory dir;
    export_sample(dir.path());
    // Receiver 50 is column 2, row 8 of the 21 per column: x = 0.5, y = 2.0.
    const std::string printed = python(
        dir.path(),
        "import numpy\n"
        "a = numpy.loadtxt('receivers.csv', delimiter=',', skiprows=1)\n"
        "g = numpy.genfromtxt('receivers.csv', delimiter=',', names=True)\n"
        "print(a.shape[0], a.shape[1], g.dtype.names[0], g.dtype.names[8])\n"
        "r = a[50]\n"
        "print('%.4f %.4f %.4f %.6g %.6g %.4f' % (r[0], r[1], r[2], r[6], r[3] / r[6], r[8]))\n"
        "print(int(numpy.isnan(a[:, 8]).sum()), int((a[:, 6] == 0).sum()))\n");
    const GridLayout grid = sample_grid();
    std::istringstream lines(printed);
    std::string shape, receiver, empty;
    std::getline(lines, shape);
    std::getline(lines, receiver);
    std::getline(lines, empty);
    EXPECT_EQ(shape, std::to_string(grid.numu * grid.numv) + " 9 x_m power_dBm");
    const double e = sample_field(0.5, 2.0);
    char expected[128];
    // The field goes through fortran_e and back so that it carries the rounding of that number
    // format before it is printed with six digits. The 0.6 is the ratio of Ex to Et in the sample.
    std::snprintf(expected, sizeof expected, "0.5000 2.0000 1.0000 %.6g 0.6 %.4f",
                  std::stod(fortran_e(e, 15, 7)), dbm_of(e));
    EXPECT_EQ(receiver, expected);
    // Receivers inside walls: no field, and no power ("nan").
    std::istringstream counts(empty);
    // Starting from 0 makes a line that cannot be read fail the check for more than 0 below.
    int nan_count = 0, zero_count = 0;
    counts >> nan_count >> zero_count;
    EXPECT_GT(zero_count, 0);
    EXPECT_EQ(nan_count, zero_count);
}

TEST(Exports, TransmitterStatisticsCsvReadsWithNumpy) {
    if (!numpy_available()) GTEST_SKIP() << "numpy is not installed for " << kPython;
    ScratchDirectory dir;
    write_file(
        dir / "XMITSTATS.DAT",
        "CM XMITSTATS.DAT: received power\n"
        "CM   No.      x(m)      y(m)      z(m)  P95(dBm)  P90(dBm)  P50(dBm) Mean(dBm)  Max(dBm)\n"
        "       1     2.000     5.500     2.500    -60.25    -55.50    -45.00    -40.12    -20.00\n"
        "       2     3.000     5.500     2.500   -999.99   -999.99    -47.82    -50.83    "
        "-47.82\n");
    wavix_plot::PlotOptions options;
    options.directory = dir.path();
    options.export_files = true;
    std::ostringstream out, err;
    // Without a manifest nothing can be exported, and the tool says so.
    ASSERT_EQ(wavix_plot::make_pictures(options, out, err), wavix_plot::kExitFailed);
    EXPECT_NE(err.str().find("--export needs wavix-run.json"), std::string::npos) << err.str();
    EXPECT_FALSE(fs::exists(dir / "xmitstats.csv"));
    err.str("");
    std::string manifest = manifest_text({"XMITSTATS.DAT"});
    // A replaced length of 0 inserts the transmitter grid before the key. Its two positions are
    // those of the two rows above.
    manifest.replace(manifest.find("\"source_location_m\""), 0,
                     "\"transmitter_grid\": {\"plane\": \"xy\", \"positions_m\": [[2, 5.5, 2.5], "
                     "[3, 5.5, 2.5]]}, ");
    write_file(dir / "wavix-run.json", manifest);
    // The gain is added to the powers: -55.50 + 2 = -53.5 for P90 of the first row, -47.82 + 2 =
    // -45.82 for P50 of the second. The entries of -999.99 come out as nan, not as -997.99.
    options.rx_gain_dbi = 2;
    ASSERT_EQ(wavix_plot::make_pictures(options, out, err), 0) << err.str();
    const std::string printed =
        python(dir.path(),
               "import numpy\n"
               "a = numpy.loadtxt('xmitstats.csv', delimiter=',', skiprows=1)\n"
               "print(a.shape, a[0, 5], a[1, 6], numpy.isnan(a[1, 4]), numpy.isnan(a[1, 5]))\n");
    EXPECT_EQ(printed, "(2, 9) -53.5 -45.82 True True\n");
}

TEST(Exports, GridAsVtkImageDataWithItsDimensionsAndValues) {
    ScratchDirectory dir;
    export_sample(dir.path());
    const XmlDocument vti = parse_xml(read_file(dir / "et.vti"));
    ASSERT_TRUE(vti.well_formed) << vti.error;
    EXPECT_EQ(vti.root.name, "VTKFile");
    EXPECT_EQ(vti.root.attribute("type"), "ImageData");
    const XmlElement* image = vti.root.find_all("ImageData")[0];
    const GridLayout grid = sample_grid();
    // An extent gives the first and last point index, so 41 x 21 points in one plane are 0 40 0 20
    // 0 0.
    EXPECT_EQ(image->attribute("WholeExtent"), "0 " + std::to_string(grid.numu - 1) + " 0 " +
                                                   std::to_string(grid.numv - 1) + " 0 0");
    EXPECT_EQ(image->attribute("Origin"), "0 0 1");
    EXPECT_EQ(image->attribute("Spacing"), "0.25 0.25 0.25");
    std::map<std::string, std::vector<double>> arrays;
    for (const XmlElement* array : vti.root.find_all("DataArray")) {
        std::istringstream values(array->text);
        std::vector<double>& list = arrays[array->attribute("Name")];
        // Reading stops at the first token that is no number, and the size check below then finds
        // too few values; an array that is missing has size 0 there.
        for (double v; values >> v;) list.push_back(v);
    }
    for (const char* name : {"Et", "Ex", "Ey", "Ez", "Et_dBuV_per_m", "P_dBm"})
        EXPECT_EQ(arrays[name].size(), static_cast<std::size_t>(grid.numu * grid.numv)) << name;
    // Point (i, j) is value i + numu * j: x runs fastest.
    const int i = 12, j = 7;
    const double e = sample_field(i * grid.separation, j * grid.separation);
    // Here 12 + 41 * 7 = 299. In receivers.csv the rows run along y first, so the same point is 12
    // * 21 + 7 = 259 there.
    const std::size_t k = static_cast<std::size_t>(i + grid.numu * j);
    EXPECT_NEAR(arrays["Et"][k], e, 1e-6 * e);
    EXPECT_NEAR(arrays["Ex"][k], 0.6 * e, 1e-6 * e);
    EXPECT_NEAR(arrays["P_dBm"][k], dbm_of(e), 1e-4);
    // 1 V is 1e6 uV, which adds 120 dB.
    EXPECT_NEAR(arrays["Et_dBuV_per_m"][k], 20 * std::log10(e) + 120, 1e-4);
    EXPECT_EQ(arrays["P_dBm"][0], -999.99);  // the corner lies in the outer walls
}

}  // namespace
