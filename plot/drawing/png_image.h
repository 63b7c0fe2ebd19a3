// An image of at most 256 colours written as PNG (libpng) and embedded in a page as a data:
// URI: the heat map of a large grid is one such image instead of one SVG element per cell.
// A byte per pixel names its colour, which keeps the file small.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wavix_plot {

struct PaletteColour {
    std::uint8_t red = 0, green = 0, blue = 0;
    std::uint8_t alpha = 255;  // 0: transparent
};

struct PaletteImage {
    int width = 0;
    int height = 0;
    std::vector<PaletteColour> palette;  // at most 256
    std::vector<std::uint8_t> pixels;    // a palette index per pixel, rows top to bottom

    // An image of `width` x `height` pixels of colour 0.
    PaletteImage(int width, int height, std::vector<PaletteColour> palette);
    void set(int column, int row, std::uint8_t colour);
};

// The PNG file of the image (8-bit palette, with transparency where the palette has it). Throws
// std::runtime_error when libpng fails (out of memory) or the image is empty.
std::string png_bytes(const PaletteImage& image);

// "data:image/png;base64,..." of the image.
std::string png_data_uri(const PaletteImage& image);

// Base64 of RFC 4648, with padding.
std::string base64(std::string_view bytes);

}  // namespace wavix_plot
