// A small writer of standalone SVG documents: every number it writes is a page coordinate with two
// decimals, every text is escaped and made valid UTF-8, so the result is always well-formed XML.
#pragma once

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "plot/readers/number_text.h"

namespace wavix_plot {

struct PagePoint {
    double x = 0.0;
    double y = 0.0;
};

// Escapes &, <, >, " and ' and replaces bytes that are not valid UTF-8 by U+FFFD.
std::string escape_xml(std::string_view text);

// A page coordinate: finite, clamped to +-1e7, at most two decimals, no trailing zeros.
std::string page_number(double value);

class SvgWriter {
  public:
    // A document of `width` x `height` pixels whose user units are pixels.
    SvgWriter(double width, double height, std::string_view title);
    // A document of `width` x `height` pixels showing the user-unit box given by `view_box`.
    SvgWriter(double width, double height, double view_x, double view_y, double view_width,
              double view_height, std::string_view title);

    // `attributes` is written as given inside the element: ` class="cell" fill="#440154"`.
    void rect(double x, double y, double width, double height, std::string_view attributes);
    // The same with a <title> child: the text a browser shows when the pointer rests on it.
    void rect(double x, double y, double width, double height, std::string_view attributes,
              std::string_view title);
    void line(PagePoint from, PagePoint to, std::string_view attributes);
    void polyline(const std::vector<PagePoint>& points, std::string_view attributes);
    void circle(PagePoint centre, double radius, std::string_view attributes);
    void text(PagePoint at, std::string_view content, std::string_view attributes);
    void open_group(std::string_view attributes);
    void close_group();
    // Raw markup of the caller's own (definitions, styles); must be well-formed.
    void raw(std::string_view markup);

    std::string finish();

  private:
    void rect_start(double x, double y, double width, double height, std::string_view attributes);
    void begin(double width, double height, std::string_view view_box, std::string_view title);
    std::ostringstream out_;
    int open_groups_ = 0;
};

}  // namespace wavix_plot
