/*
 * Turns a position on the heat map scale into a colour by interpolating between fixed samples, and
 * converts colours to and from their "#rrggbb" text.
 */
#include "plot/drawing/colour_map.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <string>

namespace wavix_plot {

namespace {

// Nine evenly spaced samples of viridis; linear interpolation between them stays within a small
// fraction of a step of the full map.
constexpr std::array<Rgb, 9> kViridisSamples = {{{68, 1, 84},
                                                 {71, 45, 123},
                                                 {59, 82, 139},
                                                 {44, 114, 142},
                                                 {33, 145, 140},
                                                 {40, 174, 128},
                                                 {94, 201, 98},
                                                 {173, 220, 48},
                                                 {253, 231, 37}}};

int blend(int a, int b, double weight) {
    return static_cast<int>(std::lround(a + (b - a) * weight));
}

}  // namespace

Rgb viridis(double t) {
    if (!(t > 0.0)) return kViridisSamples.front();  // also NaN
    if (t >= 1.0) return kViridisSamples.back();
    // Nine samples make eight intervals: t = 0.3 gives position 2.4, so samples 2 and 3 are mixed
    // with weight 0.4 into {53, 95, 140}. The early return for t >= 1 keeps below + 1 within the
    // array.
    const double position = t * (kViridisSamples.size() - 1);
    const auto below = static_cast<std::size_t>(position);
    const double weight = position - static_cast<double>(below);
    const Rgb& a = kViridisSamples[below];
    const Rgb& b = kViridisSamples[below + 1];
    return Rgb{blend(a.red, b.red, weight), blend(a.green, b.green, weight),
               blend(a.blue, b.blue, weight)};
}

std::string hex_colour(Rgb colour) {
    // Room for "#", six digits and the terminating null. The masks hold each channel to two
    // digits, so 256 would come out as 00.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", colour.red & 0xFF, colour.green & 0xFF,
                  colour.blue & 0xFF);
    return text;
}

Rgb rgb_of_hex(const std::string& hex) {
    // Reads two hex digits: "#1f77b4" gives 31, 119, 180. Text that is too short or does not start
    // a channel with a hex digit makes substr or stoi throw.
    const auto channel = [&hex](std::size_t first) {
        return std::stoi(hex.substr(first, 2), nullptr, 16);
    };
    return Rgb{channel(1), channel(3), channel(5)};
}

}  // namespace wavix_plot
