// The quantities of the heat maps (received power in dBm against the free-space dipole), the
// local mean of the power, and the coverage share.
#include "plot/model/field_units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "plot/model/grid_statistics.h"

namespace {

using wavix_plot::FieldConversion;
using wavix_plot::FieldGrid;
using wavix_plot::FieldUnit;

const double kPi = 3.14159265358979323846;
const double kEta0 = 376.730313;

TEST(FieldUnits, PowerInDbmOfTheFreeSpaceDipoleIsFriis) {
    // A half-wave dipole radiating Pt has the peak current I of Pt = 0.609 eta0 I^2 / (2 pi) and,
    // broadside at r, the peak field |E| = eta0 I / (2 pi r). An isotropic antenna there receives
    // Pt (lambda / (4 pi r))^2 times the dipole's gain, 1.64.
    for (const double mhz : {900.0, 2400.0, 5800.0})
        for (const double r : {0.3, 4.0, 55.0}) {
            const double pt = 0.1, wavelength = 299.792458 / mhz;
            const double current = std::sqrt(pt * 2 * kPi / (0.609 * kEta0));
            const double e = kEta0 * current / (2 * kPi * r);
            const double friis = pt * std::pow(wavelength / (4 * kPi * r), 2) * 1.64;
            FieldConversion dbm{FieldUnit::Dbm, wavelength, kEta0, 0.0};
            EXPECT_NEAR(dbm.value_of(e), 10 * std::log10(friis / 1e-3), 0.01)
                << mhz << " MHz, " << r;
            dbm.rx_gain_dbi = 2.15;  // a dipole receiving
            EXPECT_NEAR(dbm.value_of(e), 10 * std::log10(friis / 1e-3) + 2.15, 0.01);
        }
}

// 20 dB per decade of the field and of the wavelength, down to values whose square would
// underflow a double.
TEST(FieldUnits, PowerInDbmOfAWeakFieldAtAShortWavelengthStaysFinite) {
    const FieldConversion at_1m{FieldUnit::Dbm, 1.0, kEta0, 0.0};
    const FieldConversion short_wave{FieldUnit::Dbm, 1e-200, kEta0, 0.0};
    EXPECT_NEAR(at_1m.value_of(1e-200), at_1m.value_of(1.0) - 4000, 1e-9);
    EXPECT_NEAR(short_wave.value_of(1e-200), at_1m.value_of(1.0) - 8000, 1e-9);
}

TEST(FieldUnits, EachUnitOfTheField) {
    const struct {
        FieldUnit unit;
        double value_of_1v;  // the value of 1 V/m
        double decade;       // the value of 0.3 V/m less that of 0.03 V/m
    } cases[] = {{FieldUnit::Vm, 1.0, 0.27},
                 {FieldUnit::Db, 0.0, 20.0},
                 {FieldUnit::Dbuv, 120.0, 20.0},
                 {FieldUnit::Dbm, -24.8245, 20.0}};  // 3 dBi, 0.125 m
    for (const auto& c : cases) {
        const FieldConversion conversion{c.unit, 0.125, kEta0, 3.0};
        EXPECT_NEAR(conversion.value_of(1.0), c.value_of_1v, 1e-4);
        EXPECT_NEAR(conversion.value_of(0.3) - conversion.value_of(0.03), c.decade, 1e-9);
    }
    const FieldConversion dbm{FieldUnit::Dbm, 0.125, kEta0, 3.0};
    EXPECT_NE(dbm.statement().find("P in dBm = 20 log10(|E| / 1 V/m) -24.82 dB."),
              std::string::npos)
        << dbm.statement();
}

FieldGrid grid_of(int columns, int rows, double spacing, double (*field)(double u, double v)) {
    FieldGrid grid{columns, rows, spacing, {}};
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r) grid.fields.push_back(field(c * spacing, r * spacing));
    return grid;
}

TEST(LocalMean, AConstantFieldStaysConstantAndEmptyCellsStayEmpty) {
    FieldGrid grid = grid_of(9, 7, 0.25, [](double, double) { return 0.37; });
    grid.fields[10] = 0.0;  // a receiver inside a wall: left out, and without value itself
    for (const double window : {0.0, 0.5, 1.0, 3.0, 100.0}) {
        const std::vector<double> mean = wavix_plot::local_mean_fields(grid, window);
        ASSERT_EQ(mean.size(), grid.fields.size());
        for (std::size_t k = 0; k < mean.size(); ++k)
            EXPECT_NEAR(mean[k], k == 10 ? 0.0 : 0.37, 1e-12) << window << ", " << k;
    }
}

TEST(LocalMean, TwoEqualRaysAverageToTheSumOfTheirPowers) {
    // |1 + exp(j k u)|: the fading pattern of two rays of 1 V/m with a path difference growing
    // along u. Over a window of whole periods of the pattern the power is 1 + 1 = 2.
    const double spacing = 0.0125, wavelength = 0.125;
    const FieldGrid grid = grid_of(401, 3, spacing, [](double u, double) {
        return std::abs(1.0 + std::polar(1.0, 2 * kPi * u / 0.125));
    });
    // 1 m holds 8 periods and 81 receivers, the first and last one at the same phase.
    const std::vector<double> mean = wavix_plot::local_mean_fields(grid, 8 * wavelength);
    const std::vector<double> raw = grid.fields;
    double raw_low = 10, raw_high = 0;
    for (int c = 40; c <= 360; ++c)
        for (int r = 0; r < 3; ++r) {
            const std::size_t k = static_cast<std::size_t>(c * 3 + r);
            EXPECT_NEAR(mean[k] * mean[k], 2.0, 2.0 / 80) << c;  // the end sample counts twice
            raw_low = std::min(raw_low, raw[k]), raw_high = std::max(raw_high, raw[k]);
        }
    EXPECT_LT(raw_low, 0.2);  // the raw map fades deeply
    EXPECT_GT(raw_high, 1.9);
}

TEST(Coverage, ShareOfValuesAtOrAboveTheLevel) {
    const std::vector<double> values = {-80, -70, -65, -65, -50, -40, -90, -30};
    const struct {
        double level, share;
    } cases[] = {{-65, 5.0 / 8}, {-64.9, 3.0 / 8}, {-100, 1.0}, {0, 0.0}, {-30, 1.0 / 8}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(wavix_plot::coverage_share(values, c.level), c.share) << c.level;
    EXPECT_EQ(wavix_plot::coverage_share({}, -50), 0.0);
}

}  // namespace
