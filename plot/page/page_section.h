// A section of index.html beyond the pictures: a heading, paragraphs and tables of text.
#pragma once

#include <string>
#include <vector>

namespace wavix_plot {

struct PageTable {
    std::string caption;
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
};

struct PageSection {
    std::string id;  // the section's id attribute ("access-points")
    std::string heading;
    std::vector<std::string> paragraphs;
    std::vector<PageTable> tables;
};

// The section as XHTML, every text escaped: <section id=...><h2>, <p>, <table class="section">.
std::string section_html(const PageSection& section);

}  // namespace wavix_plot
