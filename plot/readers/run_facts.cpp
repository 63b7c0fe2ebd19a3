/*
 * Turns comment records into labelled facts and folds together equal facts gathered from several
 * files. The text is copied out of the record, so a fact outlives the line it came from.
 */
#include "plot/readers/run_facts.h"

#include <algorithm>

#include "plot/readers/text_file.h"

namespace wavix_plot {

std::optional<RunFact> fact_from_comment(std::string_view record, const std::string& file) {
    if (!has_keyword(record, "CM")) return std::nullopt;
    const std::string_view body = trim(record.substr(2));
    // The first colon splits the record, so "CM Date: 10:30" gives the label "Date" and the value
    // "10:30".
    const std::size_t colon = body.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string_view label = trim(body.substr(0, colon));
    const std::string_view value = trim(body.substr(colon + 1));
    if (label.empty() || value.empty()) return std::nullopt;
    return RunFact{std::string(label), std::string(value), file};
}

std::vector<RunFact> merge_facts(const std::vector<RunFact>& facts) {
    std::vector<RunFact> merged;
    // Runs parallel to merged: entry k lists the files already named in merged[k].file, so a file
    // repeating a fact is not named twice.
    std::vector<std::vector<std::string>> files_of_entry;
    for (const RunFact& fact : facts) {
        std::size_t k = 0;
        while (k < merged.size() &&
               (merged[k].label != fact.label || merged[k].value != fact.value))
            ++k;
        if (k == merged.size()) {
            merged.push_back(fact);
            files_of_entry.push_back({fact.file});
            continue;
        }
        std::vector<std::string>& files = files_of_entry[k];
        if (std::find(files.begin(), files.end(), fact.file) != files.end()) continue;
        files.push_back(fact.file);
        merged[k].file += ", " + fact.file;
    }
    return merged;
}

}  // namespace wavix_plot
