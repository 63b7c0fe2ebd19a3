/*
 * Checks a parsed value against its range and, when it lies outside, reports where in the record
 * it stands.
 */
#include "plot/readers/value_ranges.h"

#include "plot/readers/number_text.h"

namespace wavix_plot {

std::string columns_of(std::string_view text, std::string_view record) {
    // Pointer subtraction, so text must be a view into record's own characters, not a copy: a
    // 10-character piece at offset 48 gives "49-58".
    const std::size_t first = static_cast<std::size_t>(text.data() - record.data()) + 1;
    return std::to_string(first) + "-" + std::to_string(first + text.size() - 1);
}

double in_range(double value, const PhysicalRange& range, const std::string& what,
                std::string_view text, const TextLine& line, const std::string& file) {
    if (value >= range.low && value <= range.high) return value;
    const std::string unit = *range.unit ? std::string(" ") + range.unit : std::string();
    // Trimmed first, so the columns reported are those of the number without its padding.
    text = trim(text);
    constexpr std::size_t kLongest = 40;
    const std::string shown =
        text.size() <= kLongest ? std::string(text) : std::string(text.substr(0, kLongest)) + "...";
    throw MalformedFile(file, line.number,
                        what + " " + shown + unit + " in columns " + columns_of(text, line.text) +
                            " is out of range (" + number_text("%g", range.low) + " to " +
                            number_text("%g", range.high) + unit + ")");
}

}  // namespace wavix_plot
