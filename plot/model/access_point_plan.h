// A plan of Wi-Fi access points from a transmitter-grid run: which of the candidate positions
// to use (chosen greedily for coverage, or given), the channel of each, and what every
// receiver gets: its serving access point, the power, the SINR and the rate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "plot/model/field_units.h"
#include "plot/model/wifi_channels.h"
#include "plot/readers/npy_reader.h"

namespace wavix_plot {

struct AccessPointSettings {
    double level_dbm = -67.0;         // a receiver is covered when its best server reaches this
    double noise_dbm = -95.0;         // the receiver's noise floor
    int channels = 3;                 // channels to share among the access points
    WifiBand band = WifiBand::Ghz24;  // whose channel numbers they get, in its order
};

// The fields of every transmitter position (row) at every receiver (column), in V/m, read as
// received power in dBm: which position reaches the level where, and which receivers count.
// A receiver without field from every position lies inside a wall and does not count.
//
// The fields are read a row at a time, as often as needed (one pass over the rows when made,
// one for each access point chosen), never held whole: the memory is a few values per
// receiver and per position, and a bit per receiver for each position of a plan.
class PositionCoverage {
  public:
    // `power` converts a field to dBm (the unit of the heat maps, with the receiving gain).
    // Reads every row once; throws MalformedFile for a row that cannot be read.
    PositionCoverage(const FieldRows& fields, const FieldConversion& power, double level_dbm);

    std::size_t positions() const { return fields_.row_count(); }
    std::size_t receivers() const { return fields_.column_count(); }
    bool counted(std::size_t receiver) const { return counted_[receiver] != 0; }
    std::size_t counted_receivers() const { return counted_receivers_; }
    // Receivers position p reaches at the level.
    std::size_t reached(std::size_t p) const { return reached_[p]; }
    // The power of a field in dBm; -infinity without field.
    double power_dbm(float field) const;
    // The power of a field reaches the level.
    bool reaches(float field) const;
    // Receivers that both positions reach at the level.
    std::size_t overlap(std::size_t a, std::size_t b) const;
    // The receivers each of `positions` reaches at the level, as words(): bit r % 64 of word
    // r / 64 of its row.
    std::vector<std::vector<std::uint64_t>> reach_sets(
        const std::vector<std::size_t>& positions) const;
    std::size_t words() const { return (receivers() + kBits - 1) / kBits; }
    // A position that is no candidate (inside a wall, outside the building) is never chosen
    // and reaches no receiver for the plan.
    void exclude(std::size_t p) { candidate_[p] = 0; }
    bool candidate(std::size_t p) const { return candidate_[p] != 0; }
    // Counted receivers that some candidate reaches at the level.
    std::size_t reachable_receivers() const;
    // Row p of the fields.
    void read_row(std::size_t p, std::vector<float>& row) const { fields_.read_row(p, row); }

  private:
    static constexpr std::size_t kBits = 64;

    const FieldRows& fields_;
    FieldConversion power_;
    double level_dbm_;
    // Fields at or above `surely_reaching_` reach the level, fields at or below
    // `surely_short_` do not; between the two the power decides, so that the test is exactly
    // power_dbm(field) >= level while most fields need no logarithm.
    double surely_reaching_ = 0.0;
    double surely_short_ = 0.0;
    std::vector<unsigned char> counted_;
    std::size_t counted_receivers_ = 0;
    std::vector<std::size_t> reached_;
    std::vector<unsigned char> candidate_;
};

// For every position, the share (0 to 1) of the counted receivers it reaches at the level.
std::vector<double> coverage_per_position(const PositionCoverage& coverage);

// Up to `count` candidate positions (0-based), chosen one at a time: each adds the most
// receivers not yet reached at the level by the ones before (the first: the most receivers).
// Of positions adding as many, the one giving the larger sum over the counted receivers of the
// best-server power in mW (the strongest of the chosen ones and it) is taken, then the lower
// position. The choice stops early when no candidate adds a receiver.
std::vector<std::size_t> choose_positions(const PositionCoverage& coverage, std::size_t count);

// Channel slots 1 to `channels` (1: the band's first channel) for the access points of `plan`,
// in plan order: each takes the slot whose access points already assigned share the fewest
// receivers reached at the level with it; ties go to the lower slot.
std::vector<int> assign_channels(const PositionCoverage& coverage,
                                 const std::vector<std::size_t>& plan, int channels);

// What one receiver gets from the plan.
struct ReceiverService {
    int server = -1;         // index in the plan of the strongest access point; -1: none has field
    double power_dbm = 0.0;  // of the serving access point
    double sinr_db = 0.0;    // -infinity without a server
    double rate_mbps = 0.0;
};

struct AccessPointPlan {
    std::vector<std::size_t> positions;       // 0-based, in plan order (rank 1 first)
    std::vector<int> channels;                // per access point its slot (see assign_channels)
    std::vector<std::size_t> served;          // per access point: receivers it serves at the level
    std::vector<double> cumulative_coverage;  // per rank: share covered by the first ones
    std::vector<ReceiverService> receivers;   // every receiver; those not counted stay empty
    std::size_t counted = 0;                  // receivers not inside walls
    std::size_t reachable = 0;                // of them, those some candidate reaches at the level
    std::size_t covered = 0;                  // of them, those whose server reaches the level
    double coverage = 0.0;                    // covered / reachable
    double median_sinr_db = 0.0;              // over the counted receivers; NaN without any
    double median_rate_mbps = 0.0;
};

// The plan of the given positions: channels, servers, SINR (the serving power over the other
// access points of its channel plus the noise, all in mW) and rate at every receiver.
AccessPointPlan evaluate_plan(const PositionCoverage& coverage,
                              const std::vector<std::size_t>& positions,
                              const AccessPointSettings& settings);

// The middle of `values`: the largest value that at least half of them reach (the upper
// median); NaN for none.
double upper_median(std::vector<double> values);

}  // namespace wavix_plot
