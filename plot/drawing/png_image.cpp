/*
 * Encodes a palette image as a PNG held in memory and, for embedding in a page, as base64 text.
 * png_data_uri calls png_bytes, which checks the image and lays out the colour, alpha and row
 * arrays that libpng expects. write_png then makes the libpng calls, and a callback collects the
 * output in a string. A libpng failure comes back as false and is turned into an exception only in
 * png_bytes, outside the reach of longjmp.
 */
#include "plot/drawing/png_image.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <stdexcept>
#include <utility>

namespace wavix_plot {

namespace {

// The io pointer is the `out` string that write_png registered; libpng calls this many times, a
// piece at a time.
void append_to_string(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

// A string needs no flushing, but a null flush function would make libpng use its default, which
// takes the io pointer for a FILE*.
void no_flush(png_structp) {}

// The libpng calls, kept apart from any C++ object with a destructor, since libpng reports a
// failure by longjmp back to the setjmp here. Returns false on a failure.
bool write_png(const PaletteImage& image, const png_color* colours, const png_byte* alphas,
               int transparent, png_bytep* rows, std::string& out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // A failed allocation and any later libpng error both end in this branch. `png` and `info` are
    // set before setjmp, so they still hold their values after the jump.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_set_write_fn(png, &out, append_to_string, no_flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
                 static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The palette and its transparency have to be set before png_write_info, which writes them
    // ahead of the pixels.
    png_set_PLTE(png, info, colours, static_cast<int>(image.palette.size()));
    if (transparent > 0) png_set_tRNS(png, info, alphas, transparent, nullptr);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

// Negative sizes count as zero here, since a cast to size_t would turn them into enormous ones;
// png_bytes refuses the resulting empty image.
PaletteImage::PaletteImage(int width_, int height_, std::vector<PaletteColour> palette_)
    : width(width_), height(height_), palette(std::move(palette_)),
      pixels(static_cast<std::size_t>(std::max(width_, 0)) *
                 static_cast<std::size_t>(std::max(height_, 0)),
             0) {}

// `column` and `row` must lie inside the image and `colour` must be an index into the palette;
// none of them is checked.
void PaletteImage::set(int column, int row, std::uint8_t colour) {
    pixels[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) +
           static_cast<std::size_t>(column)] = colour;
}

std::string png_bytes(const PaletteImage& image) {
    if (image.width <= 0 || image.height <= 0 || image.palette.empty() ||
        image.palette.size() > 256)
        throw std::runtime_error("no image to write");
    std::vector<png_color> colours;
    std::vector<png_byte> alphas;
    int transparent = 0;  // entries of the tRNS chunk: up to the last colour not opaque
    for (const PaletteColour& colour : image.palette) {
        colours.push_back(png_color{colour.red, colour.green, colour.blue});
        alphas.push_back(colour.alpha);
        // Alphas 255, 0, 255 give 2: entries missing from the end of the chunk count as opaque.
        if (colour.alpha != 255) transparent = static_cast<int>(alphas.size());
    }
    std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
    // The rows point into image.pixels without a copy. The cast is there because libpng takes
    // pointers to non-const bytes.
    for (std::size_t r = 0; r < rows.size(); ++r)
        rows[r] = const_cast<png_bytep>(image.pixels.data() +
                                        r * static_cast<std::size_t>(image.width));
    std::string out;
    if (!write_png(image, colours.data(), alphas.data(), transparent, rows.data(), out))
        throw std::runtime_error("the PNG image cannot be made");
    return out;
}

std::string png_data_uri(const PaletteImage& image) {
    return "data:image/png;base64," + base64(png_bytes(image));
}

std::string base64(std::string_view bytes) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Four digits for every three bytes begun: 4 bytes give 8 digits.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t k = 0;
    for (; k + 2 < bytes.size(); k += 3) {
        // Going through unsigned char keeps bytes of 0x80 and above from being sign-extended over
        // their neighbours. "Hi!" becomes "SGkh".
        const unsigned n = static_cast<unsigned char>(bytes[k]) << 16 |
                           static_cast<unsigned char>(bytes[k + 1]) << 8 |
                           static_cast<unsigned char>(bytes[k + 2]);
        out += kDigits[n >> 18];
        out += kDigits[(n >> 12) & 63];
        out += kDigits[(n >> 6) & 63];
        out += kDigits[n & 63];
    }
    // One or two bytes are left over; the missing ones count as zero bits and are marked by
    // padding: "H" gives "SA==", "Hi" gives "SGk=".
    if (k < bytes.size()) {
        unsigned n = static_cast<unsigned char>(bytes[k]) << 16;
        if (k + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[k + 1]) << 8;
        out += kDigits[n >> 18];
        out += kDigits[(n >> 12) & 63];
        out += k + 1 < bytes.size() ? kDigits[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

}  // namespace wavix_plot
