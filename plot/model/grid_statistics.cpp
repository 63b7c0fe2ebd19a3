#include "plot/model/grid_statistics.h"

#include <algorithm>
#include <cmath>

namespace wavix_plot {

std::vector<double> local_mean_fields(const FieldGrid& grid, double window_m) {
    const int nu = grid.columns, nv = grid.rows;
    const std::size_t n = grid.fields.size();
    std::vector<double> means(n, 0.0);
    if (nu <= 0 || nv <= 0 || n != static_cast<std::size_t>(nu) * static_cast<std::size_t>(nv))
        return means;
    // Half the window in whole cells; a tiny allowance keeps a receiver exactly on the edge.
    // A window wider than the grid holds the whole grid.
    const double cells = grid.spacing > 0 ? std::floor(window_m / 2 / grid.spacing + 1e-9) : 0.0;
    const int half =
        static_cast<int>(std::clamp(cells, 0.0, static_cast<double>(std::max(nu, nv))));
    const auto index = [nv](int c, int r) {
        return static_cast<std::size_t>(c) * static_cast<std::size_t>(nv) +
               static_cast<std::size_t>(r);
    };
    // Sums over the window, along v and then along u, summed directly (not as differences of
    // running totals, which would lose the weak receivers next to a strong one).
    std::vector<double> power_v(n, 0.0), count_v(n, 0.0), power(n, 0.0), count(n, 0.0);
    for (int c = 0; c < nu; ++c)
        for (int r = 0; r < nv; ++r)
            for (int k = std::max(r - half, 0); k <= std::min(r + half, nv - 1); ++k) {
                const double e = grid.fields[index(c, k)];
                power_v[index(c, r)] += e * e;
                count_v[index(c, r)] += e > 0 ? 1.0 : 0.0;
            }
    for (int c = 0; c < nu; ++c)
        for (int r = 0; r < nv; ++r)
            for (int k = std::max(c - half, 0); k <= std::min(c + half, nu - 1); ++k) {
                power[index(c, r)] += power_v[index(k, r)];
                count[index(c, r)] += count_v[index(k, r)];
            }
    for (std::size_t k = 0; k < n; ++k)
        if (grid.fields[k] > 0) means[k] = std::sqrt(power[k] / count[k]);
    return means;
}

double coverage_share(const std::vector<double>& values, double level) {
    if (values.empty()) return 0.0;
    const auto reached =
        std::count_if(values.begin(), values.end(), [level](double v) { return v >= level; });
    return static_cast<double>(reached) / static_cast<double>(values.size());
}

}  // namespace wavix_plot
