/*
 * Turns the coordinates of a picture's paths and rects into boxes and points and compares them;
 * the comparison is strict, so a point on a box's edge is outside it.
 */
#include "support/svg_areas.h"

#include <algorithm>
#include <sstream>

namespace plot_test {

bool PageBox::holds(double x, double y) const {
    return x > std::min(left, right) && x < std::max(left, right) && y > std::min(top, bottom) &&
           y < std::max(top, bottom);
}

std::vector<PageBox> path_boxes(const std::string& d) {
    std::vector<PageBox> boxes;
    std::string text = d;
    for (char& c : text)
        if (c == 'M' || c == 'H' || c == 'V' || c == 'Z') c = ' ';
    std::istringstream in(text);
    // Five numbers make one rectangle, the last leading back to x0: "M1 2H5V6H1Z" reads as 1 2 5 6
    // 1 and gives {1, 2, 5, 6}.
    for (double x0, y0, x1, y1, back; in >> x0 >> y0 >> x1 >> y1 >> back;)
        if (back == x0) boxes.push_back({x0, y0, x1, y1});
    return boxes;
}

PageCentre centre_of(const XmlElement& rect) {
    return {std::stod(rect.attribute("x")) + std::stod(rect.attribute("width")) / 2,
            std::stod(rect.attribute("y")) + std::stod(rect.attribute("height")) / 2};
}

bool any_holds(const std::vector<PageBox>& boxes, PageCentre point) {
    return std::any_of(boxes.begin(), boxes.end(),
                       [point](const PageBox& box) { return box.holds(point.x, point.y); });
}

}  // namespace plot_test
