/*
 * Formats one number through a fixed buffer, keeping at most 63 characters of text.
 */
#include "plot/readers/number_text.h"

#include <cstdio>

namespace wavix_plot {

std::string number_text(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace wavix_plot
