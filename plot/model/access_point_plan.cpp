/*
 * Chooses access point positions from a table of fields, one row per position and one column per
 * receiver, and works out how well a plan serves the receivers. PositionCoverage reads the whole
 * table once to count what each position reaches; after that rows are read again when needed
 * instead of being kept. choose_positions picks positions greedily on top of it. evaluate_plan
 * takes a list of positions, gives them channels, finds each receiver's server and link quality,
 * and sums these up.
 */
#include "plot/model/access_point_plan.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "plot/model/wifi_rate.h"

namespace wavix_plot {

namespace {

// The field (V/m) whose power is `level`: the powers are 20 log10 of the field plus a constant,
// or the field itself.
double field_at_level(const FieldConversion& power, double level) {
    // A scale that is not logarithmic already has the field itself as its level.
    if (!power.logarithmic()) return level;
    // The logarithm of 1 is zero, so value_of(1.0) is the constant. With a constant of -30, a
    // level of -70 gives 10^(-40 / 20) = 0.01 V/m.
    return std::pow(10.0, (level - power.value_of(1.0)) / 20);
}

}  // namespace

// Every position starts as a candidate. The constructor goes through all rows, so its cost grows
// with the whole table.
PositionCoverage::PositionCoverage(const FieldRows& fields, const FieldConversion& power,
                                   double level_dbm)
    : fields_(fields),
      power_(power),
      level_dbm_(level_dbm),
      counted_(fields.column_count(), 0),
      reached_(fields.row_count(), 0),
      candidate_(fields.row_count(), 1) {
    const double level_field = field_at_level(power_, level_dbm_);
    // These two bounds let reaches compare fields directly and skip the conversion for nearly all
    // values. They lie a millionth of the level to either side of it; a level that is not positive
    // swaps the factors, so that surely_reaching_ stays the upper bound.
    surely_reaching_ = level_field * (level_field > 0 ? 1 + 1e-6 : 1 - 1e-6);
    surely_short_ = level_field * (level_field > 0 ? 1 - 1e-6 : 1 + 1e-6);
    std::vector<float> row;
    for (std::size_t p = 0; p < positions(); ++p) {
        fields_.read_row(p, row);
        for (std::size_t r = 0; r < receivers(); ++r) {
            // Zero, negative and NaN fields mean no signal. A receiver is counted once any
            // position gives it a positive field, at whatever power.
            if (!(row[r] > 0)) continue;
            counted_[r] = 1;
            reached_[p] += reaches(row[r]);
        }
    }
    counted_receivers_ = static_cast<std::size_t>(std::count(counted_.begin(), counted_.end(), 1));
}

double PositionCoverage::power_dbm(float field) const {
    // Minus infinity loses every comparison, so a position without signal is never taken as the
    // strongest.
    return field > 0 ? power_.value_of(field) : -std::numeric_limits<double>::infinity();
}

bool PositionCoverage::reaches(float field) const {
    if (!(field > 0)) return false;
    if (field >= surely_reaching_) return true;
    if (field <= surely_short_) return false;
    // Only fields within the narrow band around the level get here, where rounding in
    // field_at_level could tip the result, so the exact conversion decides.
    return power_.value_of(field) >= level_dbm_;
}

// One bit per receiver, in the order of `chosen`. Packed this way, comparing two positions takes a
// few word operations instead of another pass over their rows.
std::vector<std::vector<std::uint64_t>> PositionCoverage::reach_sets(
    const std::vector<std::size_t>& chosen) const {
    std::vector<std::vector<std::uint64_t>> sets;
    std::vector<float> row;
    for (const std::size_t p : chosen) {
        std::vector<std::uint64_t>& set = sets.emplace_back(words(), 0);
        fields_.read_row(p, row);
        for (std::size_t r = 0; r < receivers(); ++r)
            if (reaches(row[r])) set[r / kBits] |= std::uint64_t{1} << (r % kBits);
    }
    return sets;
}

namespace {

// Both sets must have the same number of words: 1101 and 0111 share 0101, so the result is 2.
std::size_t common_bits(const std::vector<std::uint64_t>& a, const std::vector<std::uint64_t>& b) {
    std::size_t both = 0;
    for (std::size_t w = 0; w < a.size(); ++w)
        both += static_cast<std::size_t>(std::popcount(a[w] & b[w]));
    return both;
}

// Bits of `set` not in `already`.
std::size_t new_bits(const std::vector<std::uint64_t>& set,
                     const std::vector<std::uint64_t>& already) {
    // With 1101 in `set` and 0101 in `already`, only 1000 is new, so the result is 1.
    std::size_t added = 0;
    for (std::size_t w = 0; w < set.size(); ++w)
        added += static_cast<std::size_t>(std::popcount(set[w] & ~already[w]));
    return added;
}

// To count what a set adds, call new_bits before this; afterwards nothing is new.
void add_bits(const std::vector<std::uint64_t>& set, std::vector<std::uint64_t>& into) {
    for (std::size_t w = 0; w < set.size(); ++w) into[w] |= set[w];
}

}  // namespace

std::size_t PositionCoverage::overlap(std::size_t a, std::size_t b) const {
    const auto sets = reach_sets({a, b});
    return common_bits(sets[0], sets[1]);
}

std::size_t PositionCoverage::reachable_receivers() const {
    // Unlike reached_, which counts receivers per position, this marks each receiver once however
    // many candidates reach it.
    std::vector<unsigned char> reached(receivers(), 0);
    std::vector<float> row;
    for (std::size_t p = 0; p < positions(); ++p) {
        // Positions that reach nobody are skipped to save reading their rows.
        if (!candidate(p) || reached_[p] == 0) continue;
        fields_.read_row(p, row);
        for (std::size_t r = 0; r < receivers(); ++r) reached[r] |= reaches(row[r]) ? 1 : 0;
    }
    return static_cast<std::size_t>(std::count(reached.begin(), reached.end(), 1));
}

std::vector<double> coverage_per_position(const PositionCoverage& coverage) {
    std::vector<double> shares(coverage.positions(), 0.0);
    // With no counted receiver every share stays 0 and the division is avoided.
    if (coverage.counted_receivers() == 0) return shares;
    for (std::size_t p = 0; p < coverage.positions(); ++p)
        shares[p] = static_cast<double>(coverage.reached(p)) /
                    static_cast<double>(coverage.counted_receivers());
    return shares;
}

namespace {

// The sum over the counted receivers of the best-server power in mW once the position whose
// fields are `row` joins the access points whose best power at each receiver is `best_mw`.
double summed_best_power_mw(const PositionCoverage& coverage, const std::vector<float>& row,
                            const std::vector<double>& best_mw) {
    // The powers are added in milliwatts because decibel values cannot be summed. Receivers where
    // the new position is weaker keep their present best.
    double sum = 0.0;
    for (std::size_t r = 0; r < coverage.receivers(); ++r)
        if (coverage.counted(r))
            sum += std::max(best_mw[r], milliwatts(coverage.power_dbm(row[r])));
    return sum;
}

// Sums that differ by rounding alone (the same powers added in another order) are a tie.
bool clearly_larger(double a, double b) {
    // The tolerance is relative: 1000 and 1000.0000005 differ by less than 0.000001 and count as
    // equal.
    return a > b + 1e-9 * std::max(std::abs(a), std::abs(b));
}

// Receivers the fields `row` reach at the level that `covered` does not hold.
std::size_t reached_beyond(const PositionCoverage& coverage, const std::vector<float>& row,
                           const std::vector<unsigned char>& covered) {
    std::size_t added = 0;
    for (std::size_t r = 0; r < coverage.receivers(); ++r)
        added += !covered[r] && coverage.reaches(row[r]);
    return added;
}

}  // namespace

// Each choice reads the rows of the candidates once for what they add, then again the rows of
// those that add the most, for their summed power.
std::vector<std::size_t> choose_positions(const PositionCoverage& coverage, std::size_t count) {
    // Greedy: if A reaches receivers 1, 2, 3, B reaches 3, 4 and C reaches 4, 5, then A comes
    // first and C second, as B would add only receiver 4. The result is in order of choice and may
    // be shorter than `count`.
    std::vector<std::size_t> chosen;
    std::vector<unsigned char> taken(coverage.positions(), 0);
    std::vector<unsigned char> covered(coverage.receivers(), 0);
    std::vector<double> best_mw(coverage.receivers(), 0.0);
    std::vector<std::size_t> gains(coverage.positions(), 0);
    std::vector<float> row;
    while (chosen.size() < count) {
        std::size_t best_gain = 0;
        for (std::size_t p = 0; p < coverage.positions(); ++p) {
            // The gains outlive a round, so a position skipped below must not keep its old value
            // and be picked up again by the second loop.
            gains[p] = 0;
            // A position that reaches nobody adds nobody.
            if (taken[p] || !coverage.candidate(p) || coverage.reached(p) == 0) continue;
            coverage.read_row(p, row);
            gains[p] = reached_beyond(coverage, row, covered);
            best_gain = std::max(best_gain, gains[p]);
        }
        if (best_gain == 0) break;  // no access point would add a receiver
        // The number of positions stands for none yet, so the first position with the best gain is
        // always accepted.
        std::size_t best = coverage.positions();
        double best_sum = 0.0;
        for (std::size_t p = 0; p < coverage.positions(); ++p) {
            if (gains[p] != best_gain) continue;
            coverage.read_row(p, row);
            const double sum = summed_best_power_mw(coverage, row, best_mw);
            // Only a clearly larger sum replaces the choice, so on a tie the earlier position
            // stays.
            if (best == coverage.positions() || clearly_larger(sum, best_sum))
                best = p, best_sum = sum;
        }
        taken[best] = 1;
        chosen.push_back(best);
        // `row` still holds the last candidate compared, so the winner's row must be read again
        // before the state is updated.
        coverage.read_row(best, row);
        for (std::size_t r = 0; r < coverage.receivers(); ++r) {
            covered[r] = covered[r] || coverage.reaches(row[r]);
            best_mw[r] = std::max(best_mw[r], milliwatts(coverage.power_dbm(row[r])));
        }
    }
    return chosen;
}

// Greedy in plan order: each access point takes the channel on which it shares the fewest
// receivers with those already placed. If the overlaps on channels 1, 2 and 3 are 10, 4 and 7, it
// gets channel 2.
std::vector<int> assign_channels(const PositionCoverage& coverage,
                                 const std::vector<std::size_t>& plan, int channels) {
    const std::vector<std::vector<std::uint64_t>> sets = coverage.reach_sets(plan);
    std::vector<int> assigned;
    for (std::size_t k = 0; k < plan.size(); ++k) {
        int best = 1;
        std::size_t best_overlap = 0;
        for (int channel = 1; channel <= channels; ++channel) {
            std::size_t shared = 0;
            // A receiver shared with two earlier access points on this channel counts twice.
            for (std::size_t j = 0; j < k; ++j)
                if (assigned[j] == channel) shared += common_bits(sets[k], sets[j]);
            // Channel 1 sets the starting value and later ones must be strictly better, so ties go
            // to the lowest channel.
            if (channel == 1 || shared < best_overlap) best = channel, best_overlap = shared;
        }
        assigned.push_back(best);
    }
    return assigned;
}

// Takes a copy because nth_element reorders the values. With an even count the upper of the two
// middle values is returned, not their mean: {1, 2, 3, 4} gives 3. No values give NaN.
double upper_median(std::vector<double> values) {
    if (values.empty()) return std::numeric_limits<double>::quiet_NaN();
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

namespace {

// The strongest access point of the plan at every receiver (the earlier on a tie), with the
// SINR and rate of its link: the plan's rows read once for the servers, once more for the
// interference on each server's channel.
void serve_receivers(const PositionCoverage& coverage, AccessPointPlan& plan,
                     const AccessPointSettings& settings) {
    // plan.positions and plan.channels must be filled in and plan.receivers sized to the receivers
    // before this runs.
    const std::size_t receivers = coverage.receivers();
    std::vector<ReceiverService>& services = plan.receivers;
    for (ReceiverService& service : services) {
        service.power_dbm = -std::numeric_limits<double>::infinity();
        service.sinr_db = -std::numeric_limits<double>::infinity();
    }
    std::vector<float> row;
    for (std::size_t k = 0; k < plan.positions.size(); ++k) {
        coverage.read_row(plan.positions[k], row);
        for (std::size_t r = 0; r < receivers; ++r) {
            const double power = coverage.power_dbm(row[r]);
            // Strictly greater, so a later access point of equal power does not take over. A
            // receiver with no signal from any of them keeps its initial server.
            if (power > services[r].power_dbm)
                services[r].server = static_cast<int>(k), services[r].power_dbm = power;
        }
    }
    // A second pass is needed because which access points interfere depends on the server's
    // channel, known only after all rows have been compared.
    std::vector<double> interference_mw(receivers, 0.0);
    for (std::size_t k = 0; k < plan.positions.size(); ++k) {
        coverage.read_row(plan.positions[k], row);
        for (std::size_t r = 0; r < receivers; ++r) {
            const int server = services[r].server;
            // Skips receivers without a server, the server's own signal and access points on other
            // channels.
            if (server < 0 || k == static_cast<std::size_t>(server) ||
                plan.channels[k] != plan.channels[static_cast<std::size_t>(server)])
                continue;
            // Minus infinity means no signal and adds nothing.
            if (const double power = coverage.power_dbm(row[r]); std::isfinite(power))
                interference_mw[r] += milliwatts(power);
        }
    }
    for (std::size_t r = 0; r < receivers; ++r) {
        ReceiverService& service = services[r];
        if (service.server < 0) continue;
        // The ratio needs linear powers, so signal and noise are both converted from dBm here.
        service.sinr_db = sinr_db(milliwatts(service.power_dbm), interference_mw[r],
                                  milliwatts(settings.noise_dbm));
        service.rate_mbps = rate_mbps(service.sinr_db, settings.noise_dbm);
    }
}

}  // namespace

AccessPointPlan evaluate_plan(const PositionCoverage& coverage,
                              const std::vector<std::size_t>& positions,
                              const AccessPointSettings& settings) {
    AccessPointPlan plan;
    plan.positions = positions;
    // Channels come before serve_receivers, which needs them to tell interference from harmless
    // signals.
    plan.channels = assign_channels(coverage, positions, settings.channels);
    plan.served.assign(positions.size(), 0);
    plan.receivers.resize(coverage.receivers());
    plan.counted = coverage.counted_receivers();
    plan.reachable = coverage.reachable_receivers();
    serve_receivers(coverage, plan, settings);
    std::vector<double> sinrs, rates;
    // A reference, so the increments in the loop go straight into the plan.
    std::size_t& covered = plan.covered;
    for (std::size_t r = 0; r < coverage.receivers(); ++r) {
        ReceiverService& service = plan.receivers[r];
        if (!coverage.counted(r)) {
            // Clears what serve_receivers wrote, so receivers without signal from any position
            // show default values and stay out of the medians.
            service = ReceiverService{};
            continue;
        }
        // Counted receivers that this plan leaves without a server are included with minus
        // infinity, which pulls the median down.
        sinrs.push_back(service.sinr_db);
        rates.push_back(service.rate_mbps);
        // A receiver whose strongest signal is below the level still has a server and a rate, but
        // counts neither as served nor as covered.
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
    // If the first access point reaches 60 of 200 reachable receivers and the second reaches 50,
    // of which 20 are already in, the entries are 0.3 and 0.45.
    for (const std::vector<std::uint64_t>& set : coverage.reach_sets(positions)) {
        reached_count += new_bits(set, reached);
        add_bits(set, reached);
        plan.cumulative_coverage.push_back(static_cast<double>(reached_count) / reachable);
    }
    // Both medians are NaN when no receiver is counted.
    plan.median_sinr_db = upper_median(sinrs);
    plan.median_rate_mbps = upper_median(rates);
    return plan;
}

}  // namespace wavix_plot
