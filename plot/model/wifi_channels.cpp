/*
 * Keeps the channel lists of the two Wi-Fi bands and turns a planner's slot, counted from 1, into
 * the channel number at that place. Around this it picks a band from a word or a frequency, labels
 * it, and words the error for a request of more channels than the list holds.
 */
#include "plot/model/wifi_channels.h"

namespace wavix_plot {

namespace {

const std::vector<int> kChannels24 = {1, 6, 11, 13};
const std::vector<int> kChannels5 = {36,  40,  44,  48,  52,  56,  60,  64,  100,
                                     104, 108, 112, 116, 120, 124, 128, 132, 136,
                                     140, 144, 149, 153, 157, 161, 165};

std::string channel_list(const std::vector<int>& channels) {
    std::string list;
    for (const int channel : channels) list += (list.empty() ? "" : ", ") + std::to_string(channel);
    return list;
}

}  // namespace

std::optional<WifiBand> band_from_word(const std::string& word) {
    if (word == "2.4") return WifiBand::Ghz24;
    if (word == "5") return WifiBand::Ghz5;
    return std::nullopt;
}

WifiBand band_of_frequency(double frequency_mhz) {
    return frequency_mhz < 3000 ? WifiBand::Ghz24 : WifiBand::Ghz5;
}

std::string band_label(WifiBand band) {
    return band == WifiBand::Ghz24 ? "2.4 GHz" : "5 GHz";
}

const std::vector<int>& band_channels(WifiBand band) {
    return band == WifiBand::Ghz24 ? kChannels24 : kChannels5;
}

// Slot 4 at 2.4 GHz is index 3, channel 13; slots 0 and 5 give 0, which is in neither list.
int channel_number(WifiBand band, int slot) {
    const std::vector<int>& channels = band_channels(band);
    // Testing for below 1 first keeps a negative slot from being cast to a huge unsigned number.
    if (slot < 1 || static_cast<std::size_t>(slot) > channels.size()) return 0;
    return channels[static_cast<std::size_t>(slot - 1)];
}

std::string channels_beyond_band(WifiBand band, int channels) {
    const std::vector<int>& list = band_channels(band);
    if (channels <= static_cast<int>(list.size())) return "";
    return "--channels " + std::to_string(channels) + ": the " + band_label(band) + " band has " +
           std::to_string(list.size()) + " channels here: " + channel_list(list);
}

}  // namespace wavix_plot
