// The Wi-Fi channels an access-point plan hands out: the channel numbers of a band, in the
// order a planner uses them (channels that do not overlap first).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace wavix_plot {

enum class WifiBand { Ghz24, Ghz5 };

// "2.4" or "5"; nothing for any other word.
std::optional<WifiBand> band_from_word(const std::string& word);

// The band of a run's frequency: 2.4 GHz below 3000 MHz, 5 GHz from there on.
WifiBand band_of_frequency(double frequency_mhz);

// "2.4 GHz", "5 GHz".
std::string band_label(WifiBand band);

// 2.4 GHz: 1, 6, 11 (20 MHz apart, no overlap) and 13 as a fourth; 5 GHz: the 20 MHz channels
// 36 to 64, 100 to 144 and 149 to 165 in order.
const std::vector<int>& band_channels(WifiBand band);

// The channel number of slot `slot` (from 1) of the band's list.
int channel_number(WifiBand band, int slot);

// An error text when `channels` exceed the band ("--channels 5: the 2.4 GHz band has 4
// channels here: 1, 6, 11, 13"); empty when they fit.
std::string channels_beyond_band(WifiBand band, int channels);

}  // namespace wavix_plot
