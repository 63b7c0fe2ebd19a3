// Areas of the pictures as the tests read them back: the rectangles of a path, and whether a
// point of the page lies in one.
#pragma once

#include <string>
#include <vector>

#include "support/xml_checker.h"

namespace plot_test {

struct PageBox {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool holds(double x, double y) const;
};

// The rectangles "Mx0 y0Hx1Vy1Hx0Z" of a path such as the hatched area below the level.
std::vector<PageBox> path_boxes(const std::string& d);

// The page point in the middle of a <rect>.
struct PageCentre {
    double x = 0, y = 0;
};
PageCentre centre_of(const XmlElement& rect);

bool any_holds(const std::vector<PageBox>& boxes, PageCentre point);

}  // namespace plot_test
