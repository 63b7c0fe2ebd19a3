#include "access_point_plan.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "wifi_rate.h"

namespace wavix_plot {

PositionCoverage::PositionCoverage(const FloatMatrix& fields, const FieldConversion& power,
                                   double level_dbm)
    : fields_(fields),
      power_(power),
      words_((fields.columns + kBits - 1) / kBits),
      reach_bits_(fields.rows * words_, 0),
      counted_(fields.columns, 0),
      candidate_(fields.rows, 1) {
    for (std::size_t p = 0; p < positions(); ++p)
        for (std::size_t r = 0; r < receivers(); ++r) {
            const float field = fields.at(p, r);
            if (!(field > 0)) continue;
            counted_[r] = 1;
            if (power_.value_of(field) >= level_dbm)
                reach_bits_[p * words_ + r / kBits] |= std::uint64_t{1} << (r % kBits);
        }
    counted_receivers_ = static_cast<std::size_t>(std::count(counted_.begin(), counted_.end(), 1));
}

double PositionCoverage::power_dbm(std::size_t p, std::size_t r) const {
    const float field = fields_.at(p, r);
    return field > 0 ? power_.value_of(field) : -std::numeric_limits<double>::infinity();
}

std::size_t PositionCoverage::overlap(std::size_t a, std::size_t b) const {
    std::size_t both = 0;
    for (std::size_t w = 0; w < words_; ++w)
        both += static_cast<std::size_t>(std::popcount(row(a)[w] & row(b)[w]));
    return both;
}

std::size_t PositionCoverage::reached_beyond(std::size_t p,
                                             const std::vector<std::uint64_t>& already) const {
    std::size_t reached = 0;
    for (std::size_t w = 0; w < words_; ++w)
        reached += static_cast<std::size_t>(std::popcount(row(p)[w] & ~already[w]));
    return reached;
}

void PositionCoverage::add_reached(std::size_t p, std::vector<std::uint64_t>& set) const {
    for (std::size_t w = 0; w < words_; ++w) set[w] |= row(p)[w];
}

std::size_t PositionCoverage::reachable_receivers() const {
    std::vector<std::uint64_t> reached(words_, 0);
    for (std::size_t p = 0; p < positions(); ++p)
        if (candidate(p)) add_reached(p, reached);
    std::size_t count = 0;
    for (std::size_t w = 0; w < words_; ++w)
        count += static_cast<std::size_t>(std::popcount(reached[w]));
    return count;
}

std::vector<double> coverage_per_position(const PositionCoverage& coverage) {
    std::vector<double> shares(coverage.positions(), 0.0);
    if (coverage.counted_receivers() == 0) return shares;
    const std::vector<std::uint64_t> none(coverage.words(), 0);
    for (std::size_t p = 0; p < coverage.positions(); ++p)
        shares[p] = static_cast<double>(coverage.reached_beyond(p, none)) /
                    static_cast<double>(coverage.counted_receivers());
    return shares;
}

namespace {

// The sum over the counted receivers of the best-server power in mW once position p joins the
// access points whose best power at each receiver is `best_mw`.
double summed_best_power_mw(const PositionCoverage& coverage, std::size_t p,
                            const std::vector<double>& best_mw) {
    double sum = 0.0;
    for (std::size_t r = 0; r < coverage.receivers(); ++r)
        if (coverage.counted(r)) sum += std::max(best_mw[r], milliwatts(coverage.power_dbm(p, r)));
    return sum;
}

// Sums that differ by rounding alone (the same powers added in another order) are a tie.
bool clearly_larger(double a, double b) {
    return a > b + 1e-9 * std::max(std::abs(a), std::abs(b));
}

}  // namespace

std::vector<std::size_t> choose_positions(const PositionCoverage& coverage, std::size_t count) {
    std::vector<std::size_t> chosen;
    std::vector<unsigned char> taken(coverage.positions(), 0);
    std::vector<std::uint64_t> covered(coverage.words(), 0);
    std::vector<double> best_mw(coverage.receivers(), 0.0);
    while (chosen.size() < count) {
        std::vector<std::size_t> gains(coverage.positions(), 0);
        std::size_t best_gain = 0;
        for (std::size_t p = 0; p < coverage.positions(); ++p) {
            if (taken[p] || !coverage.candidate(p)) continue;
            gains[p] = coverage.reached_beyond(p, covered);
            best_gain = std::max(best_gain, gains[p]);
        }
        if (best_gain == 0) break;  // no access point would add a receiver
        std::size_t best = coverage.positions();
        double best_sum = 0.0;
        for (std::size_t p = 0; p < coverage.positions(); ++p) {
            if (taken[p] || !coverage.candidate(p) || gains[p] != best_gain) continue;
            const double sum = summed_best_power_mw(coverage, p, best_mw);
            if (best == coverage.positions() || clearly_larger(sum, best_sum))
                best = p, best_sum = sum;
        }
        taken[best] = 1;
        chosen.push_back(best);
        coverage.add_reached(best, covered);
        for (std::size_t r = 0; r < coverage.receivers(); ++r)
            best_mw[r] = std::max(best_mw[r], milliwatts(coverage.power_dbm(best, r)));
    }
    return chosen;
}

std::vector<int> assign_channels(const PositionCoverage& coverage,
                                 const std::vector<std::size_t>& plan, int channels) {
    std::vector<int> assigned;
    for (std::size_t k = 0; k < plan.size(); ++k) {
        int best = 1;
        std::size_t best_overlap = 0;
        for (int channel = 1; channel <= channels; ++channel) {
            std::size_t shared = 0;
            for (std::size_t j = 0; j < k; ++j)
                if (assigned[j] == channel) shared += coverage.overlap(plan[k], plan[j]);
            if (channel == 1 || shared < best_overlap) best = channel, best_overlap = shared;
        }
        assigned.push_back(best);
    }
    return assigned;
}

double upper_median(std::vector<double> values) {
    if (values.empty()) return std::numeric_limits<double>::quiet_NaN();
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

namespace {

// The strongest access point of the plan at receiver r (the earlier on a tie), with the SINR
// and rate of its link.
ReceiverService service_at(const PositionCoverage& coverage, const AccessPointPlan& plan,
                           std::size_t r, const AccessPointSettings& settings) {
    ReceiverService service;
    service.power_dbm = -std::numeric_limits<double>::infinity();
    for (std::size_t k = 0; k < plan.positions.size(); ++k) {
        const double power = coverage.power_dbm(plan.positions[k], r);
        if (power > service.power_dbm) service.server = static_cast<int>(k), service.power_dbm = power;
    }
    service.sinr_db = -std::numeric_limits<double>::infinity();
    if (service.server < 0) return service;
    const std::size_t server = static_cast<std::size_t>(service.server);
    double interference_mw = 0.0;
    for (std::size_t k = 0; k < plan.positions.size(); ++k)
        if (k != server && plan.channels[k] == plan.channels[server])
            if (const double power = coverage.power_dbm(plan.positions[k], r); std::isfinite(power))
                interference_mw += milliwatts(power);
    service.sinr_db = sinr_db(milliwatts(service.power_dbm), interference_mw,
                              milliwatts(settings.noise_dbm));
    service.rate_mbps = rate_mbps(service.sinr_db, settings.noise_dbm);
    return service;
}

}  // namespace

AccessPointPlan evaluate_plan(const PositionCoverage& coverage,
                              const std::vector<std::size_t>& positions,
                              const AccessPointSettings& settings) {
    AccessPointPlan plan;
    plan.positions = positions;
    plan.channels = assign_channels(coverage, positions, settings.channels);
    plan.served.assign(positions.size(), 0);
    plan.receivers.resize(coverage.receivers());
    plan.counted = coverage.counted_receivers();
    plan.reachable = coverage.reachable_receivers();
    std::vector<double> sinrs, rates;
    std::size_t& covered = plan.covered;
    for (std::size_t r = 0; r < coverage.receivers(); ++r) {
        if (!coverage.counted(r)) continue;
        const ReceiverService service = service_at(coverage, plan, r, settings);
        plan.receivers[r] = service;
        sinrs.push_back(service.sinr_db);
        rates.push_back(service.rate_mbps);
        if (service.server >= 0 && service.power_dbm >= settings.level_dbm) {
            ++plan.served[static_cast<std::size_t>(service.server)];
            ++covered;
        }
    }
    // Receivers no candidate reaches cannot be covered by any plan: the share leaves them out.
    const double reachable = static_cast<double>(std::max<std::size_t>(plan.reachable, 1));
    plan.coverage = static_cast<double>(covered) / reachable;
    // The receivers the first k access points reach at the level.
    std::vector<std::uint64_t> reached(coverage.words(), 0);
    std::size_t reached_count = 0;
    for (const std::size_t p : positions) {
        reached_count += coverage.reached_beyond(p, reached);
        coverage.add_reached(p, reached);
        plan.cumulative_coverage.push_back(static_cast<double>(reached_count) / reachable);
    }
    plan.median_sinr_db = upper_median(sinrs);
    plan.median_rate_mbps = upper_median(rates);
    return plan;
}

}  // namespace wavix_plot
