// The page "index.html" that shows every picture of a run with the run's figures.
#pragma once

#include <string>
#include <vector>

#include "plot/page/page_section.h"
#include "plot/readers/run_facts.h"

namespace wavix_plot {

struct Picture {
    std::string file;     // "et.svg", beside the page
    std::string caption;  // "Total field, ET.TBL"
    bool detail = false;  // for the specialist (a field component): in the Details section
};

// A well-formed XHTML page: the facts as a table, the remarks (units, coverage, best positions)
// as paragraphs, the sections, every picture as an <img>. The pictures marked `detail` and the
// notes (files skipped or refused) follow in a collapsed <details class="details"> section,
// "Details", so that the page reads as a report and the specialist's material is one click
// away. The warnings (what the reader must not take at face value) come first, right under the
// heading, as <p class="warning">.
std::string index_html(const std::string& heading, const std::vector<Picture>& pictures,
                       const std::vector<RunFact>& facts, const std::vector<std::string>& remarks,
                       const std::vector<std::string>& notes,
                       const std::vector<PageSection>& sections = {},
                       const std::vector<std::string>& warnings = {});

}  // namespace wavix_plot
