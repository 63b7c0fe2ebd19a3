// The table of named wall types.
#include "scene/wall.h"

#include <string>
#include <vector>

#include "support/wavix_test.h"

namespace {

// The form in which an error message repeats a deck line: a blank, then the line as DeckLine holds
// it.
std::string echo(const std::string& line) {
    return " " + DeckLine(line).str();
}

using WallTest = WavixTest;

// ---- Wall types ------------------------------------------------------------------------

TEST_F(WallTest, WallTypeLinesGiveNameKindAndDefinitionText) {
    // Ten characters more than a definition holds; the LONG entry below must come back cut to 80.
    const std::string long_text(90, 'x');
    // WALL_TYPE with one blank and WALLTYPE with two both put the name in column 11. With one
    // blank after WALLTYPE the G falls in column 10, so GLASS is stored as LASS.
    deck({"WALL_TYPE BRICK SOLID BRICKMAT 20", "WALLTYPE  OFFICE LAYERED 2 PLASTER 1.5 BRICK 10",
          // A single blank after WALLTYPE: the name is read from column 11, the kind is
          // still found by the scan; only the first letter of the kind word counts.
          "WALLTYPE GLASS SLAB PANE 0.6", "WALL_TYPE LONG L " + long_text, "WALL_TYPE EMPTY S",
          "WALL_TYPE BRICK L 2 A 1 B 1"});
    const auto& s = WALL_TYPE_DEFINITIONS::state();
    // An assertion rather than an expectation, because the loop below indexes the table by the
    // length of the expected list.
    ASSERT_EQ(s.NUM_WALL_DEFINITIONS, 6);
    struct Expect {
        const char* name;
        char kind;
        std::string definition;
    };
    // Entries keep the order of the deck. A type with no text after its kind gets a blank
    // definition, and a second BRICK is stored rather than refused, unlike a second point or
    // material of one name.
    const std::vector<Expect> expected = {{"BRICK", 'S', "BRICKMAT 20"},
                                          {"OFFICE", 'L', "2 PLASTER 1.5 BRICK 10"},
                                          {"LASS", 'S', "PANE 0.6"},
                                          {"LONG", 'L', std::string(80, 'x')},
                                          {"EMPTY", 'S', ""},
                                          {"BRICK", 'L', "2 A 1 B 1"}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(s.DEFINED_WALLS[i].NAME, Name20(expected[i].name)) << i;
        EXPECT_EQ(s.DEFINED_WALLS[i].KIND, expected[i].kind) << i;
        EXPECT_EQ(s.DEFINED_WALLS[i].DEFINITION, Text80(expected[i].definition)) << i;
    }

    // A lookup returns the first type of the name.
    char kind = ' ';
    Text80 definition;
    WALL_TYPE_DEFINITIONS::LOOK_UP_WALL_TYPE(Name20("BRICK"), kind, definition);
    EXPECT_EQ(kind, 'S');
    EXPECT_EQ(definition, Text80("BRICKMAT 20"));
}

TEST_F(WallTest, BadWallTypeLinesStopWithTheirMessages) {
    // Shared by three cases: a lower-case kind, a missing kind and a word starting with another
    // letter all get this message.
    const std::vector<std::string> not_a_kind = {" Fatal Error: a WALLTYPE must be either",
                                                 " \"SOLID\" or \"LAYERED\"."};
    struct Case {
        std::string line;
        std::vector<std::string> tail;
    };
    const std::vector<Case> cases = {
        {"WALL_TYPE", {" Fatal error reading input line:", echo("WALL_TYPE")}},
        {"WALL_TYPE BRICK solid M 20", not_a_kind},
        {"WALL_TYPE BRICK", not_a_kind},
        {"WALL_TYPE BRICK Xtra M 20", not_a_kind},
    };
    // The cases run without a reset between them, since none of the expected messages depends on
    // earlier lines.
    for (const Case& c : cases) expect_fatal([&] { deck({c.line}); }, c.tail);
}

TEST_F(WallTest, LookingUpAnUndefinedTypeListsEveryDefinedType) {
    deck({"WALL_TYPE BRICK SOLID BRICKMAT 20", "WALL_TYPE OFFICE LAYERED 2 A 1 B 1"});
    char kind;
    Text80 definition;
    // The lookup is case sensitive, so brick does not find BRICK. The message pads names to twenty
    // characters and lists the defined types in deck order.
    expect_fatal(
        [&] { WALL_TYPE_DEFINITIONS::LOOK_UP_WALL_TYPE(Name20("brick"), kind, definition); },
        {" Fatal Error: Wall type has not been defined!", " Wall type=brick               ",
         " Defined wall types:", " BRICK               ", " OFFICE              "});
}

}  // namespace
