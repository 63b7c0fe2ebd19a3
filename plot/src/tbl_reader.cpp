/*
 * Reads a grid table into a FieldTable: a keyword header up to END, then records of one or two
 * fixed-width values. read_header fills the titles and facts and returns where the data starts,
 * and read_data turns the rest into points. Both are strict: an unknown header record or a data
 * record of another shape throws MalformedFile with its line number. lies_in_xy_plane judges a
 * finished table by its axis titles.
 */
#include "tbl_reader.h"

#include <array>
#include <string_view>

#include "text_file.h"

namespace wavix_plot {

namespace {

constexpr std::size_t kFieldWidth = 11;

// Header records that carry nothing for a picture but belong to the layout.
constexpr std::array<std::string_view, 9> kSettingKeywords = {
    "SQUARE", "COLOR", "TFLAG", "XLABEL", "YLABEL", "ZLABEL", "MODE", "BOXES", "YDIRN"};

// Accepts TITLE1 to TITLE9; "TITLE10" fails because a blank or the end must follow the digit. The
// size test comes first to keep record[5] inside the record.
bool is_title_keyword(std::string_view record) {
    return record.size() >= 6 && record.substr(0, 5) == "TITLE" && record[5] >= '1' &&
           record[5] <= '9' && (record.size() == 6 || record[6] == ' ');
}

bool is_setting(std::string_view record) {
    // The contour spacing record has its first value glued to the keyword: "CONDEL0.2000 ...".
    if (record.substr(0, 6) == "CONDEL") return true;
    for (const std::string_view keyword : kSettingKeywords)
        if (has_keyword(record, keyword)) return true;
    return false;
}

// Reads the header block; returns the index of the first data record.
std::size_t read_header(const std::vector<TextLine>& lines, FieldTable& table) {
    // The first record is the file's own name and is not interpreted.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string_view record = lines[i].text;
        // When END is the last line, the index returned equals lines.size() and read_data adds no
        // point.
        if (trim_right(record) == "END") return i + 1;
        if (has_keyword(record, "CM")) {
            // A comment that yields no fact is passed over without an error.
            if (auto fact = fact_from_comment(record, table.file)) table.facts.push_back(*fact);
        } else if (is_title_keyword(record)) {
            // 6 is the length of "TITLE1", and also of "XTITLE" and its siblings below.
            table.titles.push_back(text_after(record, 6));
        } else if (has_keyword(record, "XTITLE")) {
            table.x_title = text_after(record, 6);
        } else if (has_keyword(record, "YTITLE")) {
            table.y_title = text_after(record, 6);
        } else if (has_keyword(record, "ZTITLE")) {
            table.z_title = text_after(record, 6);
        } else if (!is_setting(record)) {
            throw MalformedFile(table.file, lines[i].number,
                                "unknown header record " + in_quotes(record));
        }
    }
    const int last = lines.empty() ? 0 : lines.back().number;
    throw MalformedFile(table.file, last, "the file ends before the END record of its header");
}

// `first` counts from 0 but the message counts from 1: the second value has first = 11 and is
// reported as columns 12-22.
double read_field(const TextLine& line, std::size_t first, const std::string& file) {
    const std::string_view text = columns(line.text, first, kFieldWidth);
    const auto value = parse_real(text);
    if (!value)
        throw MalformedFile(file, line.number,
                            "the value " + in_quotes(trim(text)) + " in columns " +
                                std::to_string(first + 1) + "-" +
                                std::to_string(first + kFieldWidth) + " is not a valid number");
    return *value;
}

// Carries the value of the latest column record into each point record that follows. A record
// holding 1.0, then one holding 2.0 and 5.0, adds the point (1.0, 2.0, 5.0).
void read_data(const std::vector<TextLine>& lines, std::size_t first, FieldTable& table) {
    // Guards u, which means nothing until a column record has been read.
    bool column_open = false;
    double u = 0.0;
    for (std::size_t i = first; i < lines.size(); ++i) {
        const TextLine& line = lines[i];
        // Trailing blanks are not counted, so padding after the last value does not change the
        // kind of record.
        const std::size_t length = trim_right(line.text).size();
        if (length == 0) throw MalformedFile(table.file, line.number, "blank record in the data");
        // Values are right-justified in their 11 columns, so a whole record ends at column 11
        // (a column record) or 22 (a point record); anything else is cut short or foreign.
        if (length != kFieldWidth && length != 2 * kFieldWidth)
            throw MalformedFile(table.file, line.number,
                                "data record of " + std::to_string(length) +
                                    " columns: one or two values of 11 columns expected");
        // The length is exactly 11 or 22 by now, so this picks out the column records.
        if (length <= kFieldWidth) {
            u = read_field(line, 0, table.file);
            column_open = true;
            // Counts a column even when no point record follows it.
            ++table.column_count;
            continue;
        }
        if (!column_open)
            throw MalformedFile(table.file, line.number,
                                "point record before the first column record");
        const double v = read_field(line, 0, table.file);
        const double field = read_field(line, kFieldWidth, table.file);
        if (field < 0.0) throw MalformedFile(table.file, line.number, "negative field strength");
        table.points.push_back(GridPoint{u, v, field});
    }
}

}  // namespace

FieldTable read_tbl_file(const std::filesystem::path& path, const std::string& display_name) {
    FieldTable table;
    table.file = display_name;
    const std::vector<TextLine> lines = read_text_lines(path, display_name);
    const std::size_t first_data = read_header(lines, table);
    read_data(lines, first_data, table);
    return table;
}

// Only the last character of each title counts: "Position x" matches, "x (m)" does not. The tests
// for empty titles come first because back() needs at least one character.
bool lies_in_xy_plane(const FieldTable& table) {
    return !table.x_title.empty() && table.x_title.back() == 'x' && !table.y_title.empty() &&
           table.y_title.back() == 'y';
}

}  // namespace wavix_plot
