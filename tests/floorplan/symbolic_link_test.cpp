// A symbolic link at the deck's name or at its temporary name is refused by name (exit 1),
// and neither its target nor a missing target is written.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "floorplan_support.h"

namespace {

using namespace floorplan_test;
namespace fs = std::filesystem;

TEST(FloorplanLinks, ALinkAtTheOutputOrItsTemporaryNameIsRefused) {
    TemporaryDirectory outside;
    outside.write("precious", "not to be written\n");
    // The process id matches the converter's own because convert() runs it inside this process; a
    // spawned converter would have another id and miss the planted link.
    const std::string temporary = ".floor.wvi." + std::to_string(::getpid());
    for (const std::string& name : {std::string("floor.wvi"), temporary}) {
        for (const bool dangling : {false, true}) {
            SCOPED_TRACE(name + (dangling ? " (dangling)" : ""));
            // A fresh directory for each of the four cases, since create_symlink throws when the
            // name is already taken.
            TemporaryDirectory dir;
            fs::create_symlink(outside.path / (dangling ? "missing" : "precious"), dir.path / name);
            const Conversion run = convert(dir, dxf(rectangle("WALL", 0, 0, 10, 5)));
            EXPECT_EQ(run.status, wavix_floorplan::kExitBadInput);
            const std::string output = (dir.path / "floor.wvi").string();
            // The error names the link separately only when it is not the output itself: empty for
            // floor.wvi, the full path and a colon for the temporary name.
            const std::string named = name == "floor.wvi" ? "" : (dir.path / name).string() + ": ";
            EXPECT_EQ(run.err, "wavix-floorplan: cannot write " + output + ": " + named +
                                   "it is a symbolic link, and links in an output folder are "
                                   "never followed\n");
            EXPECT_EQ(outside.read("precious"), "not to be written\n");
            // Opening the dangling link for writing would have created this file.
            EXPECT_FALSE(outside.exists("missing"));
            // is_symlink examines the link, not its target, so it holds for the dangling case too
            // and fails if the link was removed or replaced by a deck.
            EXPECT_TRUE(fs::is_symlink(dir.path / name));
        }
    }
}

}  // namespace
