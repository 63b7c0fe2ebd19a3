// A results folder received from elsewhere may hold symbolic links: a link at any name the
// tool writes, or removes as a picture of an earlier drawing, is refused by name (exit 1)
// and neither its target nor a missing target is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "plot/run/plot_run.h"
#include "support/run_fixtures.h"

namespace {

using namespace plot_test;
namespace fs = std::filesystem;

TEST(SymbolicLinks, ALinkAtAnyNameTheToolWritesIsRefused) {
    // The runs drawn: the sample receiver-grid run with its manifest (and --export), the
    // same without a manifest, and a transmitter-grid run with --aps 1 and --export.
    enum class Run { Sample, WithoutManifest, AccessPoints };
    struct Case {
        std::string name;
        std::string verb;  // "write" for a file this drawing makes, "remove" for one it clears
        Run run = Run::Sample;
    };
    const std::vector<Case> cases = {
        {"index.html", "write"},
        {"plan.svg", "write"},
        {"et.svg", "write"},
        {"ex.svg", "write"},
        {"ey.svg", "write"},
        {"ez.svg", "write"},
        {"et-mean.svg", "write"},
        {"receivers.csv", "write"},
        {"et.vti", "write"},
        {"rcvr.svg", "write", Run::WithoutManifest},
        {"rays.svg", "write", Run::WithoutManifest},
        {"aps.csv", "write", Run::AccessPoints},
        {"best-server.svg", "write", Run::AccessPoints},
        {"sinr.svg", "write", Run::AccessPoints},
        {"rate.svg", "write", Run::AccessPoints},
        {"coverage.svg", "write", Run::AccessPoints},
        {"placement.svg", "write", Run::AccessPoints},
        {"xmitstats.csv", "write", Run::AccessPoints},
        // Pictures of an earlier drawing that this one does not make are removed.
        {"drawing.svg", "remove"},
        {"rcvr.svg", "remove"},
        {"rays.svg", "remove"},
        {"mif.svg", "remove"},
        {"placement.svg", "remove"},
        {"walltype01.svg", "remove"},
        {"walltype100.svg", "remove"},
        {"aps.csv", "remove"},
        {"coverage.svg", "remove"},
    };
    ScratchDirectory outside;
    write_file(outside / "precious", "not to be written\n");
    for (const Case& c : cases) {
        for (const bool dangling : {false, true}) {
            SCOPED_TRACE(c.name + (dangling ? " (dangling)" : ""));
            ScratchDirectory dir;
            wavix_plot::PlotOptions options;
            options.directory = dir.path();
            options.export_files = c.run != Run::WithoutManifest;
            if (c.run == Run::AccessPoints) {
                write_three_rooms_run(dir.path());
                options.access_points = 1;
            } else if (c.run == Run::WithoutManifest) {
                write_sample_run(dir.path());
            } else {
                write_sample_run_with_manifest(dir.path());
            }
            fs::create_symlink(outside / (dangling ? "missing" : "precious"), dir / c.name);
            std::ostringstream out, err;
            EXPECT_EQ(wavix_plot::make_pictures(options, out, err), wavix_plot::kExitFailed);
            EXPECT_NE(
                err.str().find("wavix-plot: cannot " + c.verb + " " + (dir / c.name).string() +
                               ": it is a symbolic link, and links in an output folder "
                               "are never followed\n"),
                std::string::npos)
                << err.str();
            EXPECT_EQ(read_file(outside / "precious"), "not to be written\n");
            EXPECT_FALSE(fs::exists(outside / "missing"));
            EXPECT_TRUE(fs::is_symlink(dir / c.name));
        }
    }
}

}  // namespace
