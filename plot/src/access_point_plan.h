// A plan of Wi-Fi access points from a transmitter-grid run: which of the candidate positions
// to use (chosen greedily for coverage, or given), the channel of each, and what every
// receiver gets: its serving access point, the power, the SINR and the rate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "field_units.h"
#include "npy_reader.h"
#include "wifi_channels.h"

namespace wavix_plot {

struct AccessPointSettings {
    double level_dbm = -67.0;  // a receiver is covered when its best server reaches this
    double noise_dbm = -95.0;  // the receiver's noise floor
    int channels = 3;          // channels to share among the access points
    WifiBand band = WifiBand::Ghz24;  // whose channel numbers they get, in its order
};

// The fields of every transmitter position (row) at every receiver (column), in V/m, read as
// received power in dBm: which position reaches the level where, and which receivers count.
// A receiver without field from every position lies inside a wall and does not count.
class PositionCoverage {
  public:
    // `power` converts a field to dBm (the unit of the heat maps, with the receiving gain).
    PositionCoverage(const FloatMatrix& fields, const FieldConversion& power, double level_dbm);

    std::size_t positions() const { return fields_.rows; }
    std::size_t receivers() const { return fields_.columns; }
    bool counted(std::size_t receiver) const { return counted_[receiver] != 0; }
    std::size_t counted_receivers() const { return counted_receivers_; }
    // The power of position p at receiver r reaches the level.
    bool reaches(std::size_t p, std::size_t r) const {
        return (row(p)[r / kBits] >> (r % kBits)) & 1u;
    }
    // The power of position p at receiver r in dBm; -infinity where it has no field.
    double power_dbm(std::size_t p, std::size_t r) const;
    // Receivers that both positions reach at the level.
    std::size_t overlap(std::size_t a, std::size_t b) const;
    // Receivers position p reaches at the level, leaving out those marked in `already` (a set
    // of receivers as words(): bit r % 64 of word r / 64).
    std::size_t reached_beyond(std::size_t p, const std::vector<std::uint64_t>& already) const;
    // Marks in `set` the receivers position p reaches at the level.
    void add_reached(std::size_t p, std::vector<std::uint64_t>& set) const;
    std::size_t words() const { return words_; }
    // A position that is no candidate (inside a wall, outside the building) is never chosen
    // and reaches no receiver for the plan.
    void exclude(std::size_t p) { candidate_[p] = 0; }
    bool candidate(std::size_t p) const { return candidate_[p] != 0; }
    // Counted receivers that some candidate reaches at the level.
    std::size_t reachable_receivers() const;

  private:
    static constexpr std::size_t kBits = 64;
    const std::uint64_t* row(std::size_t p) const { return reach_bits_.data() + p * words_; }

    const FloatMatrix& fields_;
    FieldConversion power_;
    std::size_t words_ = 0;                   // per position, a bit per receiver
    std::vector<std::uint64_t> reach_bits_;  // positions x words_
    std::vector<unsigned char> counted_;
    std::size_t counted_receivers_ = 0;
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
    int server = -1;          // index in the plan of the strongest access point; -1: none has field
    double power_dbm = 0.0;   // of the serving access point
    double sinr_db = 0.0;     // -infinity without a server
    double rate_mbps = 0.0;
};

struct AccessPointPlan {
    std::vector<std::size_t> positions;  // 0-based, in plan order (rank 1 first)
    std::vector<int> channels;           // per access point its slot (see assign_channels)
    std::vector<std::size_t> served;     // per access point: receivers it serves at the level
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
