#include "plot/run/sections.h"

#include <cmath>

#include "plot/drawing/svg_writer.h"
#include "plot/model/level_trust.h"

namespace wavix_plot {

namespace fs = std::filesystem;

namespace {

// "IMPORT ap.sol (from patch.msi), mounting: ceiling, ..., peak gain 7.00 dBi", "dipole, peak
// gain 2.15 dBi"; from the source kind alone for a run that does not describe its antenna.
std::string antenna_text(const RunManifest& run) {
    if (!run.antenna) return run.source_kind;
    const AntennaFacts& antenna = *run.antenna;
    std::string text = antenna.kind;
    if (!antenna.file.empty()) text = "IMPORT " + antenna.file;
    if (!antenna.source.empty()) text += " (from " + antenna.source + ")";
    if (!antenna.mounting.empty()) text += ", mounting: " + antenna.mounting;
    if (antenna.peak_gain_dbi)
        text += ", peak gain " + number_text("%.2f", *antenna.peak_gain_dbi) + " dBi";
    return text;
}

// "100 mW (20.0 dBm)".
std::string power_fed_text(const RunManifest& run) {
    std::string text = number_text("%g", run.source_power_mw) + " mW";
    std::optional<double> dbm = run.source_power_dbm;
    if (!dbm && run.source_power_mw > 0) dbm = 10 * std::log10(run.source_power_mw);
    if (dbm) text += " (" + number_text("%.1f", *dbm) + " dBm)";
    return text;
}

// "exact", or "below the cutoff, margin 18 dB".
std::string pruning_text(const RunManifest& run) {
    if (run.pruning != "below cutoff") return run.pruning;
    std::string text = "below the cutoff";
    if (run.pruning_margin_db)
        text += ", margin " + number_text("%g", *run.pruning_margin_db) + " dB";
    return text;
}

// The manifest tells which files are the run's and whether the run finished. False when the
// folder must not be drawn: the manifest cannot be read, or the run did not end normally.
bool load_manifest(PictureRun& tool) {
    const fs::path path = tool.options.directory / kManifest;
    std::error_code error;
    if (!fs::exists(path, error)) {
        tool.note(std::string(kManifest) +
                  " not found: drawing every result file present, whichever run wrote it.");
        return true;
    }
    try {
        tool.manifest = read_manifest(path, kManifest);
    } catch (const MalformedFile& problem) {
        tool.refuse(std::string(problem.what()) + ": nothing drawn.");
        return false;
    }
    const RunManifest& run = *tool.manifest;
    if (!run.finished()) {
        const std::string status =
            "the run's status is \"" + run.status + "\", not \"" + kNormalEnd + "\"";
        if (!tool.options.unfinished) {
            tool.refuse(std::string(kManifest) + ": " + status +
                        ": its files are not those of a finished run; nothing drawn (--unfinished "
                        "draws them).");
            return false;
        }
        tool.remarks.push_back("This run did not end normally (" + status +
                               "): the pictures show the files it wrote before it stopped.");
    }
    const auto fact = [&tool](const std::string& label, const std::string& value) {
        tool.facts.push_back(RunFact{label, value, kManifest});
    };
    fact("Run", run.status);
    fact("Frequency", number_text("%g", run.frequency_mhz) + " MHz");
    if (const std::string antenna = antenna_text(run); !antenna.empty()) fact("Antenna", antenna);
    fact("Power fed", power_fed_text(run));
    fact("Threshold", number_text("%g", run.threshold_db) + " dB");
    if (!run.pruning.empty()) fact("Pruning", pruning_text(run));
    if (const std::optional<double> cutoff = cutoff_power_dbm(run))
        fact("Cutoff", number_text("%.1f", *cutoff) + " dBm (received by an isotropic antenna)");
    fact("Images", std::to_string(run.images));
    fact("Walls", std::to_string(run.walls));
    if (run.source) fact("Transmitter", point_text(*run.source));
    if (!run.transmitters.empty())
        fact("Transmitter positions", std::to_string(run.transmitters.size()));
    fact("Elapsed", number_text("%.3g", run.tree_seconds) + " s image tree, " +
                        number_text("%.3g", run.receiver_seconds) + " s receiver loop");
    return true;
}

// dBm needs the wavelength, which only the manifest gives.
void choose_conversion(PictureRun& tool) {
    tool.conversion.unit = tool.options.unit;
    tool.conversion.rx_gain_dbi = tool.options.rx_gain_dbi;
    if (tool.manifest) {
        tool.conversion.wavelength_m = tool.manifest->wavelength_m;
        tool.conversion.eta0_ohm = tool.manifest->eta0_ohm;
    }
    if (tool.conversion.unit == FieldUnit::Dbm && !(tool.conversion.wavelength_m > 0)) {
        tool.note("no frequency known (it comes from " + std::string(kManifest) +
                  "): the heat maps show dB\xC2\xB5V/m instead of dBm.");
        tool.conversion.unit = FieldUnit::Dbuv;
    }
    tool.remarks.push_back(tool.conversion.statement());
}

}  // namespace

bool read_run_facts(PictureRun& tool) {
    if (!load_manifest(tool)) return false;
    choose_conversion(tool);
    return true;
}

std::string page_heading(const PictureRun& tool) {
    std::string heading = "WAVIX run";
    if (tool.manifest && !tool.manifest->deck.empty()) {
        heading += " of " + tool.manifest->deck;
    } else {
        for (const RunFact& fact : tool.facts)
            if (fact.label == "Input File") {
                heading += " of " + fact.value;
                break;
            }
    }
    if (tool.manifest && !tool.manifest->finished())
        heading += " (" + tool.manifest->status + ", not finished)";
    return heading;
}

}  // namespace wavix_plot
