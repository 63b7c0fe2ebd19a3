// A symbolic link at the solution file's name or at its temporary name is refused by name
// (exit 1), and neither its target nor a missing target is written.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "pattern_support.h"
#include "support/wavix_test.h"

namespace {

using namespace pattern_test;
namespace fs = std::filesystem;

class PatternLinks : public WavixTest {};

TEST_F(PatternLinks, ALinkAtTheOutputOrItsTemporaryNameIsRefused) {
    fs::copy_file(example("antennas/dipole.msi"), "dipole.msi");
    // The converter runs inside this process, so getpid() here gives the same number as in its
    // temporary name.
    const std::string temporary = "out.sol." + std::to_string(::getpid()) + ".tmp";
    fs::create_directory("outside");
    // The unnamed stream closes at the end of the statement, so the text is on disk before any
    // link points at it.
    std::ofstream("outside/precious") << "not to be written\n";
    const std::string reason =
        "it is a symbolic link, and links in an output folder are never followed\n";
    for (const std::string& name : {std::string("out.sol"), temporary}) {
        for (const bool dangling : {false, true}) {
            SCOPED_TRACE(name + (dangling ? " (dangling)" : ""));
            // A link may point at a file that does not exist; writing through it would create
            // outside/missing, which is checked below.
            fs::create_symlink(fs::absolute(dangling ? "outside/missing" : "outside/precious"),
                               name);
            const Conversion run = convert({"dipole.msi", "--mount", "wall", "-o", "out.sol"});
            EXPECT_EQ(run.status, wavix_pattern::kExitBadFile);
            EXPECT_EQ(run.out, "");
            // The message adds the link's name only when it differs from the output name it
            // already gives.
            const std::string named = name == "out.sol" ? "" : temporary + ": ";
            EXPECT_NE(run.err.find("wavix-pattern: cannot write out.sol: " + named + reason),
                      std::string::npos)
                << run.err;
            EXPECT_EQ(read_text("outside/precious"), "not to be written\n");
            EXPECT_FALSE(fs::exists("outside/missing"));
            EXPECT_TRUE(fs::is_symlink(name));
            // Removes the link and not its target, freeing the name for the next round's
            // create_symlink, which throws if the name exists.
            fs::remove(name);
        }
    }
}

}  // namespace
