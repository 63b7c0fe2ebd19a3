/*
 * Turns the text records of a drawing into lists of lines and circles in drawing units. Each
 * record is dispatched on its first two characters; line and circle records go through one
 * fixed-column integer parser, which reports overflowed fields by a flag instead of throwing. The
 * caller counts such records and skips them, while an unreadable integer, a wrong record length or
 * an unknown keyword ends the reading with MalformedFile.
 */
#include "plot/readers/plan_reader.h"

#include <array>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "plot/readers/text_file.h"

namespace wavix_plot {

namespace {

constexpr std::size_t kKeywordWidth = 2;
constexpr std::size_t kIntegerWidth = 6;

// When `overflowed` is set, the fields that overflowed still hold 0, so `values` must not be used
// before the flag is tested.
struct IntegerFields {
    std::array<long, 6> values{};
    bool overflowed = false;
};

// A blank field is not an overflow: it fails later as an invalid integer.
bool is_overflow(std::string_view field) {
    field = trim(field);
    return !field.empty() && field.find_first_not_of('*') == std::string_view::npos;
}

// Reads `count` 6-column integers after the 2-character keyword, followed by at most
// `optional_count` more (the trailing setting of a line record, which is not used).
IntegerFields read_integers(const TextLine& line, std::size_t count, std::size_t optional_count,
                            const std::string& file) {
    IntegerFields fields;
    const std::string_view record = trim_right(line.text);
    // A line record needs 2 + 4 * 6 = 26 columns, or 32 with its trailing setting; a circle record
    // needs 2 + 6 * 6 = 38.
    const std::size_t needed = kKeywordWidth + count * kIntegerWidth;
    // Integers are right-justified, so a complete record ends exactly at the end of a field.
    const std::size_t longest = needed + optional_count * kIntegerWidth;
    if (record.size() < needed || (record.size() != needed && record.size() != longest))
        throw MalformedFile(file, line.number,
                            std::to_string(count) + " integers of 6 columns expected after " +
                                in_quotes(record.substr(0, kKeywordWidth)) + ", found " +
                                std::to_string(record.size()) + " columns in all");
    for (std::size_t k = 0; k < count + optional_count; ++k) {
        const std::size_t first = kKeywordWidth + k * kIntegerWidth;
        const std::string_view text = columns(record, first, kIntegerWidth);
        if (k >= count && text.empty()) break;
        if (is_overflow(text)) {
            // The loop goes on after an overflow, so a malformed field further along the record is
            // still refused.
            fields.overflowed = true;
            continue;
        }
        const auto value = parse_integer(text);
        if (!value)
            throw MalformedFile(
                file, line.number,
                "the value " + in_quotes(trim(text)) + " in columns " + std::to_string(first + 1) +
                    "-" + std::to_string(first + kIntegerWidth) + " is not a valid integer");
        // An optional field must be a valid integer too, but its value is dropped.
        if (k < count) fields.values[k] = *value;
    }
    return fields;
}

}  // namespace

PlanDrawing read_plan_file(const std::filesystem::path& path, const std::string& display_name) {
    PlanDrawing drawing;
    for (const TextLine& line : read_text_lines(path, display_name)) {
        const std::string_view record = line.text;
        if (record.substr(0, kKeywordWidth) == "LI") {
            const IntegerFields f = read_integers(line, 4, 1, display_name);
            if (f.overflowed) {
                ++drawing.overflowed_records;
                continue;
            }
            drawing.lines.push_back(DrawnLine{f.values[0], f.values[1], f.values[2], f.values[3]});
        } else if (record.substr(0, kKeywordWidth) == "CI") {
            const IntegerFields f = read_integers(line, 6, 0, display_name);
            if (f.overflowed) {
                ++drawing.overflowed_records;
                continue;
            }
            // A circle at (100, 200) of radius 50 is written 100 200 150 250 150 250: both
            // differences give 50 and the last pair repeats the one before it. The difference may
            // be negative if it is the same on both axes; its absolute value is stored.
            const long radius = f.values[2] - f.values[0];
            const bool consistent = f.values[3] - f.values[1] == radius &&
                                    f.values[4] == f.values[2] && f.values[5] == f.values[3];
            if (!consistent)
                throw MalformedFile(display_name, line.number,
                                    "circle record whose radius differs between its values");
            drawing.circles.push_back(DrawnCircle{f.values[0], f.values[1], std::labs(radius)});
        } else if (!(has_keyword(record, "CM") || has_keyword(record, "SC") ||
                     trim_right(record) == "ERASE")) {
            throw MalformedFile(display_name, line.number,
                                "unknown drawing record " + in_quotes(record));
        }
    }
    return drawing;
}

}  // namespace wavix_plot
