// An image of RGBA pixels written as PNG (libpng) and embedded in a page as a data: URI: the
// heat map of a large grid is one such image instead of one SVG element per cell.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wavix_plot {

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // 4 bytes per pixel, rows top to bottom

    RgbaImage(int width, int height);
    void set(int column, int row, std::uint8_t red, std::uint8_t green, std::uint8_t blue,
             std::uint8_t alpha = 255);
};

// The PNG file of the image (8-bit RGBA, not interlaced). Throws std::runtime_error when
// libpng fails (out of memory).
std::string png_bytes(const RgbaImage& image);

// "data:image/png;base64,..." of the image.
std::string png_data_uri(const RgbaImage& image);

// Base64 of RFC 4648, with padding.
std::string base64(std::string_view bytes);

}  // namespace wavix_plot
