// The floor-plan drawing: line and circle records in drawing units, overflowed fields, refusals.
#include "plot/readers/plan_reader.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "plot/readers/text_file.h"
#include "support/run_fixtures.h"

namespace {

using namespace plot_test;
using wavix_plot::MalformedFile;
using wavix_plot::PlanDrawing;
using wavix_plot::read_plan_file;

// Reads `content` as a file named PLAN.LAB, the name that the refusals quote. The folder lasts
// until the drawing has been read.
PlanDrawing read_plan_text(const std::string& content) {
    ScratchDirectory dir;
    write_file(dir / "PLAN.LAB", content);
    return read_plan_file(dir / "PLAN.LAB", "PLAN.LAB");
}

// Counts the lines that begin with `keyword`, independently of the reader, to give the number of
// records it should find. A keyword further along a line does not count.
std::size_t count_records(const std::string& text, const std::string& keyword) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
        if (text.compare(at, keyword.size(), keyword) == 0) ++count;
        // Without this a last line that lacks its newline would loop for ever: `npos` + 1 wraps
        // round to 0 and the search would start again at the top.
        if (text.find('\n', at) == std::string::npos) break;
    }
    return count;
}

TEST(PlanReader, ReadsEveryLineAndTheTransmitterCircles) {
    PlanScene scene;  // named points over 0-10 m by 0-5 m: scale 350, offsets -1750 and -875
    scene.walls = office_walls();
    const std::string text = plan_drawing(scene);
    const PlanDrawing drawing = read_plan_text(text);

    EXPECT_EQ(drawing.lines.size(), count_records(text, "LI"));
    EXPECT_EQ(drawing.overflowed_records, 0);
    ASSERT_EQ(drawing.circles.size(), 2u);
    // Transmitter at (2, 2.5, 1.5): plan centre (-1050, 0); elevation at V = 350 (6 + 1.5) - 875.
    EXPECT_EQ(drawing.circles[0].u, -1050);
    // From the offsets above: U = 350 x 2 - 1750 = -1050 and V = 350 x 2.5 - 875 = 0.
    EXPECT_EQ(drawing.circles[0].v, 0);
    EXPECT_EQ(drawing.circles[0].radius, 10);
    // The second circle is the same transmitter in the elevation: 350 x 7.5 - 875 = 1750.
    EXPECT_EQ(drawing.circles[1].v, 1750);
    // The outer wall x = 0, 0.2 m thick, from y = 0 to 5: its plan box spans U -1785 to -1715.
    const auto touches = [&](long u) {
        // The smaller and larger V are compared, so the line may be drawn in either direction.
        return std::any_of(drawing.lines.begin(), drawing.lines.end(), [u](const auto& l) {
            return l.u1 == u && l.u2 == u && std::min(l.v1, l.v2) == -875 &&
                   std::max(l.v1, l.v2) == 875;
        });
    };
    EXPECT_TRUE(touches(-1785));
    EXPECT_TRUE(touches(-1715));
}

TEST(PlanReader, LeavesOutRecordsWhoseCoordinatesOverflowed) {
    // One line and one circle have a field of asterisks, which is how Fortran prints a number too
    // wide for its columns. -99999 fills all six columns and is still a valid value.
    const PlanDrawing drawing = read_plan_text(
        "CM\nCM\nSC MODE BAR\nSC BAR   7\nERASE\n" + line_record(1, 2, 3, 4) +
        "LI******     2     3     4     0\n" + "CI     0     0    10    10    10    10\n" +
        "CI     0     0******    10    10    10\n" + line_record(-99999, 5, 6, 7));
    ASSERT_EQ(drawing.lines.size(), 2u);
    // The last record became the second line, so reading goes on after the records left out.
    EXPECT_EQ(drawing.lines[1].u1, -99999);
    EXPECT_EQ(drawing.circles.size(), 1u);
    EXPECT_EQ(drawing.overflowed_records, 2);
}

TEST(PlanReader, RefusesMalformedDrawingsNamingFileAndLine) {
    const std::string head = "CM\nCM\nSC MODE BAR\nSC BAR   7\n";
    // A record is two letters and fields of six columns: three integers make 2 + 18 = 20 columns
    // and six make 38. The second field therefore covers columns 9 to 14. A circle gives its
    // centre and then its radius four times, and these must agree.
    const struct {
        std::string record;
        std::string message;
    } cases[] = {
        {"LI     1     2     3",
         "PLAN.LAB line 5: 4 integers of 6 columns expected after \"LI\", found 20 columns in all"},
        {"LI     1     2     3     4     0     0",
         "PLAN.LAB line 5: 4 integers of 6 columns expected after \"LI\", found 38 columns in all"},
        {"LI     1   2.5     3     4     0",
         "PLAN.LAB line 5: the value \"2.5\" in columns 9-14 is not a valid integer"},
        {"LI     1   NaN     3     4     0",
         "PLAN.LAB line 5: the value \"NaN\" in columns 9-14 is not a valid integer"},
        {"CI     0     0    10    12    10    10",
         "PLAN.LAB line 5: circle record whose radius differs between its values"},
        {"XX 1 2", "PLAN.LAB line 5: unknown drawing record \"XX 1 2\""},
        {"", "PLAN.LAB line 5: unknown drawing record \"\""},
    };
    for (const auto& c : cases) {
        try {
            // A good record follows the bad one, so the refusal cannot come from the file ending
            // there.
            read_plan_text(head + c.record + "\n" + line_record(1, 2, 3, 4));
            ADD_FAILURE() << "accepted: " << c.record;
        } catch (const MalformedFile& problem) {
            EXPECT_EQ(std::string(problem.what()), c.message);
        }
    }
}

}  // namespace
