// Bad drawings, layer maps and command lines: each its exact message, exit status 1 (2 for
// the command line), and no output file left.
#include "floorplan/floorplan_support.h"

using namespace floorplan_test;

namespace {

// One failing conversion: convert() gets the drawing and the layer map, and message is the whole
// of the expected error output apart from the directory in front and the newline at the end. The
// name only labels a failed check.
struct BadCase {
    const char* name;
    std::string drawing;
    std::string layers;
    std::string message;  // after "DIR/"
};

}  // namespace

TEST(FloorplanBadInput, EachGivesItsMessageAndNoOutput) {
    const std::string good = dxf(line("WALL", 0, 0, 5, 0));
    // Cuts just before the ENDSEC that precedes the ENTITIES section, so neither the entities nor
    // the closing EOF remain. If dxf() laid these groups out differently, find would give npos,
    // substr would keep the whole drawing, and the row would no longer be truncated.
    std::string truncated = good.substr(0, good.find("0\nENDSEC\n0\nSECTION\n2\nENTITIES"));
    // The binary row passes its length because the text holds NUL bytes, at which a string built
    // from the bare literal would end: 18 characters, CR, LF, 0x1a, three NULs and the literal's
    // own terminator make 25.
    const std::vector<BadCase> cases = {
        {"not a DXF", "hello\nworld\n", kLayers,
         "plan.dxf:1: not a DXF file (an ASCII DXF begins with the group 0 SECTION)"},
        {"binary DXF", std::string("AutoCAD Binary DXF\r\n\x1a\0\0\0", 25), kLayers,
         "plan.dxf:1: a binary DXF file, which dxflib cannot read: save the drawing as ASCII DXF"},
        {"truncated", truncated, kLayers,
         "plan.dxf:18: the file ends before the group 0 EOF: it is truncated"},
        {"huge coordinate", dxf(line("WALL", 0, 0, 1e9, 0)), kLayers,
         "plan.dxf:25: a coordinate of 1e+09 m on layer WALL is beyond the 100 km a floor plan may span"},
        {"empty drawing", dxf(""), kLayers,
         "plan.dxf:28: the drawing is empty: no LINE, LWPOLYLINE, POLYLINE, ARC, CIRCLE or INSERT in "
         "model space"},
        {"no units", dxf(line("WALL", 0, 0, 5, 0), std::nullopt), kLayers,
         "plan.dxf:1: the drawing gives no units ($INSUNITS is missing or 0): give --units m, cm or mm"},
        {"unknown unit", dxf(line("WALL", 0, 0, 5, 0), 3), kLayers,
         "plan.dxf:10: $INSUNITS 3 is not a unit the importer knows (in, ft, mm, cm, m): give --units m, "
         "cm or mm"},
        {"block inserting itself", dxf(insert("WALL", "B", 0, 0, 1, 0), 6, {{"B", insert("0", "B", 1, 0, 1, 0)}}),
         kLayers, "plan.dxf:35: block references nested more than 16 deep (a block that inserts itself?)"},
        {"unknown role", good, "WALL wal OUTER 0 3\n",
         "layers.txt:1: unknown role 'wal' (wall, window, door, slab or ignore)"},
        {"missing value", good, "# map\nWALL wall OUTER 0\n",
         "layers.txt:2: a wall layer needs WALLTYPE BOTTOM TOP after the role"},
        {"too many values", good, "WALL door 2 3\n", "layers.txt:1: too many values for a door layer (HEAD)"},
        {"not a number", good, "WALL wall OUTER 0 3m\n", "layers.txt:1: TOP needs a number of metres, not '3m'"},
        {"heights out of order", good, "WALL window GLASS 2 1\n", "layers.txt:1: HEAD must be above SILL"},
        {"layer twice", good, "WALL wall OUTER 0 3\nwall ignore\n",
         "layers.txt:2: layer wall is already mapped on line 1"},
        {"wall type not in the header", good, "WALL wall BRICKWALL 0 3\n",
         "layers.txt:1: the wall type BRICKWALL is not defined in DIR/header.wvi (no WALLTYPE line names "
         "it)"},
    };
    for (const BadCase& c : cases) {
        // A new directory for each row, so a floor.wvi found below can only come from this row's
        // conversion.
        TemporaryDirectory dir;
        const Conversion run = convert(dir, c.drawing, "", c.layers);
        std::string message = c.message;
        // Only the row about the undefined wall type names a second path inside its message. The
        // test on npos is needed for the others, as replace would throw on it.
        if (const auto at = message.find("DIR/"); at != std::string::npos) {
            message.replace(at, 4, dir.path.string() + "/");
        }
        EXPECT_EQ(run.status, 1) << c.name;
        // Compares the complete error text, so a second message or a stray warning fails the row
        // too.
        EXPECT_EQ(run.err, dir.path.string() + "/" + message + "\n") << c.name;
        EXPECT_FALSE(dir.exists("floor.wvi")) << c.name;
    }
}

// An earlier output stays as it was when the conversion fails, and no temporary file is left.
TEST(FloorplanBadInput, AFailureLeavesAnEarlierOutputAlone) {
    TemporaryDirectory dir;
    // Written before the conversion, under the name that the conversion would give its output.
    dir.write("floor.wvi", "earlier\n");
    const Conversion run = convert(dir, "not a drawing\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(dir.read("floor.wvi"), "earlier\n");
    std::size_t files = 0;
    // Each regular file adds 1, so a temporary file left beside the four would give 5.
    for (const auto& e : std::filesystem::directory_iterator(dir.path)) files += e.is_regular_file();
    EXPECT_EQ(files, 4u);  // plan.dxf, layers.txt, header.wvi, floor.wvi
}

TEST(FloorplanBadInput, WrongCommandLinesExitWithTwo) {
    // No row creates its files, so each error must come from the arguments alone. The three bad
    // prefixes fail differently: "S1-" on its hyphen, "ABCD" on its length of 4, "" on having no
    // character. The last row also lacks -o, yet the missing value must be the error reported.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"plan.dxf", "-o", "f.wvi"}, "no layer map given (--layers LAYERS.txt)"},
        {{"plan.dxf", "--layers", "l.txt"}, "no output file given (-o FLOOR.wvi)"},
        {{"--layers", "l.txt", "-o", "f.wvi"}, "no DXF drawing given"},
        {{"plan.dxf", "--layers", "l.txt", "-o", "f.wvi", "--rotate", "left"},
         "--rotate needs an angle in degrees or auto, not 'left'"},
        {{"plan.dxf", "--layers", "l.txt", "-o", "f.wvi", "--units", "in"},
         "--units needs m, cm or mm, not 'in'"},
        {{"plan.dxf", "--layers", "l.txt", "-o", "f.wvi", "--diagonals", "0"},
         "--diagonals needs a step of 0.05 to 10 metres, not '0'"},
        {{"plan.dxf", "--layers", "l.txt", "-o", "f.wvi", "--prefix", "S1-"},
         "--prefix needs 1 to 3 letters or digits, not 'S1-'"},
        {{"plan.dxf", "--layers", "l.txt", "-o", "f.wvi", "--prefix", "ABCD"},
         "--prefix needs 1 to 3 letters or digits, not 'ABCD'"},
        {{"plan.dxf", "--layers", "l.txt", "-o", "f.wvi", "--prefix", ""},
         "--prefix needs 1 to 3 letters or digits, not ''"},
        {{"plan.dxf", "--layers", "l.txt", "-o", "f.wvi", "--bogus"}, "unknown option --bogus"},
        {{"plan.dxf", "--layers"}, "--layers needs a value"},
    };
    for (const auto& [arguments, message] : cases) {
        // New streams for each row, since err would otherwise still hold the messages of earlier
        // rows.
        std::ostringstream out, err;
        EXPECT_EQ(wavix_floorplan::run_wavix_floorplan(arguments, out, err), 2) << message;
        EXPECT_EQ(err.str(), "wavix-floorplan: " + message + " (wavix-floorplan --help lists the options)\n");
    }
    std::ostringstream out, err;
    // --version succeeds with no drawing, layer map or output named, and prints to out.
    EXPECT_EQ(wavix_floorplan::run_wavix_floorplan({"--version"}, out, err), 0);
    EXPECT_EQ(out.str(), "wavix-floorplan 1.0\n");
}
