// Figures of a run that the result files carry in their comment records ("CM Date: ...",
// "CM Source Antenna Radiated Power: ...", "CM Image tree levels: ...").
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wavix_plot {

struct RunFact {
    std::string label;  // "Date", "Input File", "Threshold", ...
    std::string value;  // the rest of the record, blanks trimmed: "100.00 milliWatts."
    std::string file;   // the file it was read from
};

// A comment record "CM <label>: <value>" as a fact; nothing for a comment without a colon or
// without a value.
std::optional<RunFact> fact_from_comment(std::string_view record, const std::string& file);

// Merges the facts of several files: one entry per distinct label and value, in the order first
// seen, the files that agree listed together ("RCVR.RPL, ET.TBL").
std::vector<RunFact> merge_facts(const std::vector<RunFact>& facts);

}  // namespace wavix_plot
