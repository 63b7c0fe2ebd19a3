// A minimal PNG reader for the tests (8-bit grey, RGB, palette, grey+alpha or RGBA, not
// interlaced), with its own zlib inflate: enough to read the screenshots of a headless browser
// and the heat maps of large grids.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plot_test {

// Decompresses a zlib stream (header, deflate blocks, Adler-32). Returns false and sets `error`
// on any fault.
bool zlib_inflate(const std::vector<std::uint8_t>& stream, std::vector<std::uint8_t>& out,
                  std::string& error);

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // 3 bytes per pixel, rows top to bottom; alpha dropped
};

bool read_png(const std::string& path, RgbImage& image, std::string& error);

}  // namespace plot_test
