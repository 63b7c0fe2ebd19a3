/*
 * Writes the run's results as data files for other programs. The manifest decides the kind: a run
 * without transmitter positions exports its receivers, any other its statistics per position. Each
 * successful write is recorded, and the list ends up as a remark on the page.
 */
#include "plot/run/sections.h"

#include "plot/page/exports.h"

namespace wavix_plot {

namespace fs = std::filesystem;

bool export_files(PictureRun& tool) {
    std::vector<std::string> written;
    // The name is recorded only after the write succeeded, so the remark lists no failed file.
    const auto save = [&](const std::string& name, const std::string& text) {
        if (!tool.write_file(name, text)) return false;
        tool.out << kTool << "wrote " << name << '\n';
        written.push_back(name);
        return true;
    };
    // Exports are in received power whatever --unit says, hence the need for a wavelength even
    // when the maps show a field.
    const FieldConversion power = dbm_conversion(tool.conversion);
    if (!tool.manifest || !(power.wavelength_m > 0)) {
        tool.refuse("--export needs " + std::string(kManifest) +
                    " (receiver positions and frequency): nothing exported.");
        return true;
    }
    const ReceiverSet& receivers = tool.manifest->receivers;
    if (tool.manifest->transmitters.empty()) {
        const auto rows =
            tool.load("RCVR.DAT", "receivers.csv", [&receivers](const fs::path& path) {
                std::vector<ReceiverRow> read = read_receiver_rows(path, "RCVR.DAT", receivers);
                // Checked inside the loader, before any row can reach an export.
                check_receiver_rows(read, receivers, "RCVR.DAT");
                return read;
            });
        // Rows that could not be loaded skip the export without failing; false means that a write
        // failed.
        if (rows && !save("receivers.csv", receivers_csv(*rows, power))) return false;
        if (rows && receivers.kind == "grid" && !save("et.vti", grid_vti(*rows, receivers, power)))
            return false;
    } else {
        const auto rows = tool.load(
            "XMITSTATS.DAT", "xmitstats.csv",
            [&tool](const fs::path& path) { return tool.checked_position_statistics(path); });
        if (rows && !save("xmitstats.csv", statistics_csv(*rows, tool.options.rx_gain_dbi)))
            return false;
    }
    // Reached with nothing written when the loader gave no rows.
    if (written.empty()) tool.refuse("--export: nothing exported.");
    if (!written.empty()) {
        std::string list;
        for (const std::string& name : written) list += (list.empty() ? "" : ", ") + name;
        tool.remarks.push_back("Exported: " + list + ".");
    }
    return true;
}

}  // namespace wavix_plot
