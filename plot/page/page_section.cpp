/*
 * Turns one section into an XHTML fragment, in the order heading, paragraphs, tables, which
 * index_html inserts unchanged. All texts are escaped here, so callers must pass them plain.
 */
#include "plot/page/page_section.h"

#include <sstream>

#include "plot/drawing/svg_writer.h"

namespace wavix_plot {

std::string section_html(const PageSection& section) {
    std::ostringstream html;
    html << "<section id=\"" << escape_xml(section.id) << "\">\n<h2>" << escape_xml(section.heading)
         << "</h2>\n";
    for (const std::string& paragraph : section.paragraphs)
        html << "<p class=\"remark\">" << escape_xml(paragraph) << "</p>\n";
    for (const PageTable& table : section.tables) {
        html << "<table class=\"section\">\n<caption>" << escape_xml(table.caption)
             << "</caption>\n<tr>";
        for (const std::string& cell : table.header) html << "<th>" << escape_xml(cell) << "</th>";
        html << "</tr>\n";
        // Rows are written as they come, without comparing their length with the header: two cells
        // under three headings give a shorter row.
        for (const std::vector<std::string>& row : table.rows) {
            html << "<tr>";
            for (const std::string& cell : row) html << "<td>" << escape_xml(cell) << "</td>";
            html << "</tr>\n";
        }
        html << "</table>\n";
    }
    html << "</section>\n";
    return html.str();
}

}  // namespace wavix_plot
