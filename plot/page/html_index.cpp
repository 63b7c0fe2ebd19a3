/*
 * Builds the whole page as one XHTML string in a string stream and leaves saving it to the caller.
 * Plain text goes through escape_xml as it is appended, while sections arrive as finished markup
 * from section_html. The order is fixed: heading, warnings, facts, remarks, sections, pictures,
 * then a collapsed block for the specialist. The detail flag splits the one picture list between
 * the open block and the collapsed one, and the same helper writes both, called with opposite
 * flags.
 */
#include "plot/page/html_index.h"

#include <algorithm>
#include <ostream>
#include <sstream>

#include "plot/drawing/svg_writer.h"

namespace wavix_plot {

namespace {

// Goes into the page unescaped, so it must stay free of < and &, which would break the XHTML. The
// class names have to match the markup written below and in section_html, which uses "remark" and
// "section". Two figures and their gap take 560 + 12 + 560 = 1132 px, and the width limits keep
// warnings and remarks about as wide as that row.
constexpr const char* kStyle =
    "body { font-family: 'DejaVu Sans', Helvetica, Arial, sans-serif; margin: 16px; "
    "color: #222222; }\n"
    "h1 { font-size: 20px; margin: 0 0 8px 0; }\n"
    "table.facts { border-collapse: collapse; font-size: 13px; margin-bottom: 12px; }\n"
    "table.facts th { text-align: left; padding: 1px 12px 1px 0; font-weight: normal; "
    "color: #555555; }\n"
    "table.facts td { padding: 1px 12px 1px 0; }\n"
    "table.facts td.from { color: #888888; font-size: 11px; }\n"
    "div.pictures { display: flex; flex-wrap: wrap; gap: 12px; }\n"
    "figure { margin: 0; width: 560px; }\n"
    "figure img { width: 560px; height: auto; border: 1px solid #dddddd; }\n"
    "figcaption { font-size: 13px; margin-top: 2px; }\n"
    "ul.notes { font-size: 13px; color: #8a4b00; }\n"
    "details.details { margin-top: 16px; }\n"
    "details.details summary { font-size: 15px; cursor: pointer; margin-bottom: 8px; }\n"
    "p.warning { font-size: 14px; font-weight: bold; color: #c00000; border: 2px solid "
    "#c00000; padding: 4px 8px; margin: 4px 0 10px 0; max-width: 1124px; }\n"
    "p.remark { font-size: 13px; margin: 2px 0 8px 0; max-width: 1140px; }\n"
    "h2 { font-size: 16px; margin: 14px 0 6px 0; }\n"
    "table.section { border-collapse: collapse; font-size: 13px; margin: 0 0 10px 0; }\n"
    "table.section caption { text-align: left; font-size: 13px; padding-bottom: 2px; }\n"
    "table.section th, table.section td { border: 1px solid #dddddd; padding: 1px 8px; "
    "text-align: right; }\n";

// The pictures of one part of the page (the report, or its details) as figures.
void write_figures(std::ostream& page, const std::vector<Picture>& pictures, bool details) {
    // Returns before the opening div, so a part without pictures leaves no empty block. An empty
    // list ends here too, because none_of is true for it.
    if (std::none_of(pictures.begin(), pictures.end(),
                     [details](const Picture& p) { return p.detail == details; }))
        return;
    page << "<div class=\"pictures\">\n";
    for (const Picture& picture : pictures) {
        // Skipping instead of sorting keeps the caller's order within each part.
        if (picture.detail != details) continue;
        const std::string file = escape_xml(picture.file);
        page << "<figure><a href=\"" << file << "\"><img src=\"" << file << "\" alt=\""
             << escape_xml(picture.caption) << "\"/></a><figcaption>" << escape_xml(picture.caption)
             << "</figcaption></figure>\n";
    }
    page << "</div>\n";
}

}  // namespace

// Blocks that depend on a list are left out when it is empty, except that a lack of pictures is
// said in words.
std::string index_html(const std::string& heading, const std::vector<Picture>& pictures,
                       const std::vector<RunFact>& facts, const std::vector<std::string>& remarks,
                       const std::vector<std::string>& notes,
                       const std::vector<PageSection>& sections,
                       const std::vector<std::string>& warnings) {
    std::ostringstream page;
    page << "<!DOCTYPE html>\n"
         << "<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n"
         << "<head>\n<meta charset=\"utf-8\"/>\n"
         << "<title>" << escape_xml(heading) << "</title>\n"
         << "<style>\n"
         << kStyle << "</style>\n</head>\n<body>\n"
         << "<h1>" << escape_xml(heading) << "</h1>\n";
    for (const std::string& warning : warnings)
        page << "<p class=\"warning\">" << escape_xml(warning) << "</p>\n";

    // Without this test a run with no facts would get a table without rows.
    if (!facts.empty()) {
        page << "<table class=\"facts\">\n";
        for (const RunFact& fact : facts)
            page << "<tr><th>" << escape_xml(fact.label) << "</th><td>" << escape_xml(fact.value)
                 << "</td><td class=\"from\">" << escape_xml(fact.file) << "</td></tr>\n";
        page << "</table>\n";
    }

    for (const std::string& remark : remarks)
        page << "<p class=\"remark\">" << escape_xml(remark) << "</p>\n";

    // Already escaped by section_html; escaping it again would show the tags as text.
    for (const PageSection& section : sections) page << section_html(section);

    write_figures(page, pictures, false);
    // Tests the whole list, not just the pictures shown above: when all of them are marked detail,
    // the sentence is left out, since they follow under Details.
    if (pictures.empty()) page << "<p>No picture could be made from this directory.</p>\n";

    // Either a note or a detail picture is enough to open the block. With two notes and no detail
    // picture, write_figures adds nothing and the block holds the list alone.
    const bool details = !notes.empty() || std::any_of(pictures.begin(), pictures.end(),
                                                       [](const Picture& p) { return p.detail; });
    if (details) {
        page << "<details class=\"details\">\n<summary>Details</summary>\n";
        write_figures(page, pictures, true);
        if (!notes.empty()) {
            page << "<ul class=\"notes\">\n";
            for (const std::string& note : notes) page << "<li>" << escape_xml(note) << "</li>\n";
            page << "</ul>\n";
        }
        page << "</details>\n";
    }
    page << "</body>\n</html>\n";
    return page.str();
}

}  // namespace wavix_plot
