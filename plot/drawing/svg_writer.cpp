/*
 * Builds an SVG document as text in one string stream. The constructors write the XML header, the
 * root element and the title; each drawing call then appends its element at once, so later shapes
 * cover earlier ones. Coordinates pass through page_number and text content through escape_xml,
 * while attributes and raw markup go in as given and must already be valid. finish closes what is
 * still open and must be the last call, made once.
 */
#include "plot/drawing/svg_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace wavix_plot {

namespace {

// Also bounds the length of the text: "-10000000.00" fits easily in the buffer of page_number.
constexpr double kLargestPageCoordinate = 1e7;

// Length of the valid UTF-8 sequence starting at text[i], 0 when it is not one.
std::size_t utf8_sequence_length(std::string_view text, std::size_t i) {
    // The ranges below leave out 0x80 to 0xBF, which only continue a sequence, 0xC0 and 0xC1,
    // which could only start overlong forms, and anything above 0xF4, which would pass U+10FFFF.
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    unsigned int code = 0;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2, code = lead & 0x1Fu;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3, code = lead & 0x0Fu;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4, code = lead & 0x07u;
    else
        return 0;
    // The text ends in the middle of the sequence.
    if (i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0u) != 0x80u) return 0;
        // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        code = (code << 6) | (next & 0x3Fu);
    }
    // Overlong means a character written in more bytes than it needs, such as E0 80 80 for zero.
    // Two-byte forms need no test because their lead bytes already rule it out.
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    // U+FFFE and U+FFFF are valid in UTF-8 but not allowed in XML.
    if (overlong || surrogate || code > 0x10FFFF || code == 0xFFFE || code == 0xFFFF) return 0;
    return length;
}

}  // namespace

std::string escape_xml(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            const std::size_t length = utf8_sequence_length(text, i);
            if (length == 0) {
                // Only one byte is skipped, so a good character right after a broken one survives:
                // C3 followed by "A" gives U+FFFD and then "A".
                escaped += "\xEF\xBF\xBD";
                ++i;
            } else {
                escaped.append(text.substr(i, length));
                i += length;
            }
            continue;
        }
        ++i;
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&apos;";
                break;
            // Tab and newline pass unchanged; a carriage return is replaced like the other control
            // characters.
            default:
                // Control characters are not allowed in XML text; the readers refuse them anyway.
                if (byte < 0x20 && c != '\t' && c != '\n')
                    escaped += "\xEF\xBF\xBD";
                else
                    escaped += c;
        }
    }
    return escaped;
}

std::string page_number(double value) {
    // Done before the clamp, which would let NaN through. Infinity therefore becomes 0, not the
    // largest coordinate.
    if (!std::isfinite(value)) value = 0.0;
    value = std::clamp(value, -kLargestPageCoordinate, kLargestPageCoordinate);
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    // "%.2f" always prints a point, so stripping zeros stops there at the latest: "100.00" becomes
    // "100." and then "100", never "1".
    std::string number(text);
    while (number.back() == '0') number.pop_back();
    if (number.back() == '.') number.pop_back();
    // A small negative value such as -0.001 has been cut from "-0.00" to "-0" by now.
    if (number == "-0") number = "0";
    return number;
}

SvgWriter::SvgWriter(double width, double height, std::string_view title) {
    const std::string box = "0 0 " + page_number(width) + " " + page_number(height);
    begin(width, height, box, title);
}

SvgWriter::SvgWriter(double width, double height, double view_x, double view_y, double view_width,
                     double view_height, std::string_view title) {
    // The box is rounded to two decimals like any coordinate, so the user units should not be so
    // large that this matters.
    const std::string box = page_number(view_x) + " " + page_number(view_y) + " " +
                            page_number(view_width) + " " + page_number(view_height);
    begin(width, height, box, title);
}

void SvgWriter::begin(double width, double height, std::string_view view_box,
                      std::string_view title) {
    out_ << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         << "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\""
         << page_number(width) << "\" height=\"" << page_number(height) << "\" viewBox=\""
         << view_box << "\" font-family=\"DejaVu Sans, Helvetica, Arial, sans-serif\">\n"
         << "<title>" << escape_xml(title) << "</title>\n";
}

// Leaves the tag open so that the caller can either end it or add a title child. Negative sizes,
// which SVG does not allow, become zero.
void SvgWriter::rect_start(double x, double y, double width, double height,
                           std::string_view attributes) {
    out_ << "<rect x=\"" << page_number(x) << "\" y=\"" << page_number(y) << "\" width=\""
         << page_number(std::max(width, 0.0)) << "\" height=\""
         << page_number(std::max(height, 0.0)) << "\"" << attributes;
}

void SvgWriter::rect(double x, double y, double width, double height, std::string_view attributes) {
    rect_start(x, y, width, height, attributes);
    out_ << "/>\n";
}

void SvgWriter::rect(double x, double y, double width, double height, std::string_view attributes,
                     std::string_view title) {
    rect_start(x, y, width, height, attributes);
    out_ << "><title>" << escape_xml(title) << "</title></rect>\n";
}

void SvgWriter::line(PagePoint from, PagePoint to, std::string_view attributes) {
    out_ << "<line x1=\"" << page_number(from.x) << "\" y1=\"" << page_number(from.y) << "\" x2=\""
         << page_number(to.x) << "\" y2=\"" << page_number(to.y) << "\"" << attributes << "/>\n";
}

void SvgWriter::polyline(const std::vector<PagePoint>& points, std::string_view attributes) {
    out_ << "<polyline points=\"";
    for (std::size_t k = 0; k < points.size(); ++k) {
        // The separator goes before every point but the first; an empty list gives an empty
        // attribute, which draws nothing.
        if (k > 0) out_ << ' ';
        out_ << page_number(points[k].x) << ',' << page_number(points[k].y);
    }
    out_ << "\"" << attributes << "/>\n";
}

void SvgWriter::circle(PagePoint centre, double radius, std::string_view attributes) {
    out_ << "<circle cx=\"" << page_number(centre.x) << "\" cy=\"" << page_number(centre.y)
         << "\" r=\"" << page_number(std::max(radius, 0.0)) << "\"" << attributes << "/>\n";
}

void SvgWriter::text(PagePoint at, std::string_view content, std::string_view attributes) {
    out_ << "<text x=\"" << page_number(at.x) << "\" y=\"" << page_number(at.y) << "\""
         << attributes << ">" << escape_xml(content) << "</text>\n";
}

void SvgWriter::open_group(std::string_view attributes) {
    out_ << "<g" << attributes << ">\n";
    // The count lets finish close groups the caller left open.
    ++open_groups_;
}

void SvgWriter::close_group() {
    // A close without a matching open is ignored, as it would otherwise write a stray end tag.
    if (open_groups_ == 0) return;
    out_ << "</g>\n";
    --open_groups_;
}

// A group opened in raw markup is not counted, so the caller must also close it in raw markup.
void SvgWriter::raw(std::string_view markup) {
    out_ << markup << '\n';
}

std::string SvgWriter::finish() {
    while (open_groups_ > 0) close_group();
    out_ << "</svg>\n";
    return out_.str();
}

}  // namespace wavix_plot
