// A number as text, for the messages, titles and tables of the tool.
#pragma once

#include <string>

namespace wavix_plot {

// A number written by a printf format of one double: number_text("%.2f", 1.5) is "1.50".
std::string number_text(const char* format, double value);

}  // namespace wavix_plot
