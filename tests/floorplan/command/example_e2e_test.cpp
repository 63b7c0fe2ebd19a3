// The shipped floor-plan example, converted as a planner converts it: every wall of the
// drawing becomes panels on its centre line, the openings are cut where they are drawn, the
// diagonal screen is reported, and the deck runs.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "floorplan/floorplan_support.h"
#include "support/run_wavix.h"

namespace {

constexpr double kTolerance = 0.01;  // m: centre lines, ends, heights

std::filesystem::path example(const std::string& name) {
    return std::filesystem::path(WAVIX_SOURCE_DIR) / "examples" / "floorplan" / name;
}

struct ToolRun {
    int status = -1;
    std::string out, err;
};

ToolRun run_floorplan(const TemporaryDirectory& dir, const std::string& arguments) {
    const std::string command = "cd '" + dir.path.string() + "' && '" + WAVIX_FLOORPLAN_EXE + "' " +
                                arguments + " > tool.out 2> tool.err";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, dir.read("tool.out"), dir.read("tool.err")};
}

// A wall of the drawing on one axis, or an opening in one: the plane it stands in (across
// x: the plane x = at; across y: y = at), its span along the other axis and its heights.
struct Stretch {
    std::string kind, layer, wall_type;
    bool across_x = false;
    double at = 0, lo = 0, hi = 0, bottom = 0, top = 0, thickness_cm = 0;
};

// examples/floorplan/office_walls.csv: kind, layer, walltype, x1, y1, x2, y2,
// thickness_cm, bottom, top; the axis-aligned walls' centre lines as drawn, the openings on
// them and the diagonal.
std::vector<Stretch> drawing_table() {
    std::ifstream in(example("office_walls.csv"));
    std::vector<Stretch> rows;
    std::string line;
    std::getline(in, line);  // the column names
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream fields(line);
        for (std::string v; std::getline(fields, v, ',');) f.push_back(v);
        if (f.size() == 9) f.emplace_back();  // std::getline drops an empty last field
        EXPECT_EQ(f.size(), 10u) << line;
        if (f.size() != 10) continue;
        Stretch s{f[0], f[1], f[2]};
        const double x1 = std::stod(f[3]), y1 = std::stod(f[4]);
        const double x2 = std::stod(f[5]), y2 = std::stod(f[6]);
        s.across_x = x1 == x2;
        s.at = s.across_x ? x1 : y1;
        s.lo = s.across_x ? std::min(y1, y2) : std::min(x1, x2);
        s.hi = s.across_x ? std::max(y1, y2) : std::max(x1, x2);
        s.thickness_cm = f[7].empty() ? 0 : std::stod(f[7]);
        s.bottom = std::stod(f[8]);
        s.top = std::stod(f[9]);
        rows.push_back(s);
    }
    return rows;
}

// The walls as the deck should hold them: the pieces of one layer on one centre line that
// touch are one wall (the glass fronts are drawn room by room).
std::vector<Stretch> joined_walls(const std::vector<Stretch>& rows) {
    std::vector<Stretch> walls;
    for (const Stretch& r : rows) {
        if (r.kind == "wall") walls.push_back(r);
    }
    std::sort(walls.begin(), walls.end(), [](const Stretch& a, const Stretch& b) {
        return std::tie(a.layer, a.across_x, a.at, a.lo) <
               std::tie(b.layer, b.across_x, b.at, b.lo);
    });
    std::vector<Stretch> joined;
    for (const Stretch& w : walls) {
        Stretch* last = joined.empty() ? nullptr : &joined.back();
        if (last && last->layer == w.layer && last->across_x == w.across_x &&
            std::fabs(last->at - w.at) < kTolerance && w.lo <= last->hi + kTolerance) {
            last->hi = std::max(last->hi, w.hi);
        } else {
            joined.push_back(w);
        }
    }
    return joined;
}

// A DEFINEWALL panel of the converted deck.
struct DeckPanel {
    std::string wall_type;
    double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    bool matched = false;
};

struct Deck {
    std::map<std::string, double> thickness_cm;  // of each WALL_TYPE of one material
    std::vector<DeckPanel> panels;
};

// The words of a deck line after its command word.
std::vector<std::string> values(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    words.erase(words.begin());
    return words;
}

Deck read_deck(const std::string& text) {
    Deck deck;
    std::map<std::string, std::vector<double>> points;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> v = line.empty() ? std::vector<std::string>{} : values(line);
        if (line.rfind("POINT ", 0) == 0 && v.size() == 4) {
            points[v[0]] = {std::stod(v[1]), std::stod(v[2]), std::stod(v[3])};
        } else if (line.rfind("WALL_TYPE ", 0) == 0 && v.size() >= 4) {
            // SOLID material thickness, or LAYERED n and n pairs of material and thickness.
            double sum = 0;
            if (v[1] == "SOLID") {
                sum = std::stod(v[3]);
            } else {
                for (std::size_t i = 4; i < v.size(); i += 2) sum += std::stod(v[i]);
            }
            deck.thickness_cm[v[0]] = sum;
        } else if (line.rfind("DEFINEWALL ", 0) == 0 && v.size() == 3) {
            EXPECT_TRUE(points.count(v[0]) && points.count(v[1])) << line;
            const std::vector<double>& a = points[v[0]];
            const std::vector<double>& b = points[v[1]];
            DeckPanel p;
            p.wall_type = v[2];
            for (int k = 0; k < 3; ++k) {
                p.lo[k] = std::min(a[k], b[k]);
                p.hi[k] = std::max(a[k], b[k]);
            }
            deck.panels.push_back(p);
        }
    }
    return deck;
}

// The panels of a wall type standing in a stretch's plane and overlapping its span.
std::vector<DeckPanel*> panels_in(Deck& deck, const Stretch& s, const std::string& wall_type) {
    const int across = s.across_x ? 0 : 1, along = s.across_x ? 1 : 0;
    std::vector<DeckPanel*> found;
    for (DeckPanel& p : deck.panels) {
        if (p.wall_type != wall_type || p.hi[across] - p.lo[across] > kTolerance) continue;
        if (std::fabs(p.lo[across] - s.at) > kTolerance) continue;
        if (p.hi[along] <= s.lo + kTolerance || p.lo[along] >= s.hi - kTolerance) continue;
        found.push_back(&p);
    }
    return found;
}

// Whether the panels cover the span lo..hi along the wall at height z, to within the
// tolerance.
bool covered(const std::vector<DeckPanel*>& panels, bool across_x, double lo, double hi, double z) {
    const int along = across_x ? 1 : 0;
    std::vector<std::pair<double, double>> spans;
    for (const DeckPanel* p : panels) {
        if (p->lo[2] < z && z < p->hi[2]) spans.emplace_back(p->lo[along], p->hi[along]);
    }
    std::sort(spans.begin(), spans.end());
    double reached = lo;
    for (const auto& [a, b] : spans) {
        if (a > reached + kTolerance) break;
        reached = std::max(reached, b);
    }
    return reached >= hi - kTolerance;
}

// Whether any of the panels stands at the point u along the wall at height z.
bool any_at(const std::vector<DeckPanel*>& panels, bool across_x, double u, double z) {
    const int along = across_x ? 1 : 0;
    return std::any_of(panels.begin(), panels.end(), [&](const DeckPanel* p) {
        return p->lo[along] < u && u < p->hi[along] && p->lo[2] < z && z < p->hi[2];
    });
}

// How much of a wall's drawn end a wall across it may take: the thickness of the wall whose
// faces the end lies between (a corner or T joint), nothing at a free end.
double corner_share(const std::vector<Stretch>& walls, const Stretch& w, double end) {
    double share = 0;
    for (const Stretch& other : walls) {
        if (other.across_x == w.across_x) continue;
        const double half = other.thickness_cm / 200;
        if (std::fabs(other.at - end) <= half + kTolerance && other.lo - 0.3 <= w.at &&
            w.at <= other.hi + 0.3) {
            share = std::max(share, 2 * half);
        }
    }
    return share;
}

std::string describe(const Stretch& s) {
    std::ostringstream text;
    text << s.kind << " " << s.layer << " at " << (s.across_x ? "x = " : "y = ") << s.at << " from "
         << s.lo << " to " << s.hi;
    return text.str();
}

class FloorplanExample : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"office.dxf", "layers.txt", "header.wvi"}) {
            std::filesystem::copy_file(example(name), dir_.path / name);
        }
        tool_ = run_floorplan(dir_,
                              "office.dxf --layers layers.txt --header header.wvi -o "
                              "office.wvi");
        deck_text_ = dir_.read("office.wvi");
        deck_ = read_deck(deck_text_);
        rows_ = drawing_table();
    }

    TemporaryDirectory dir_;
    ToolRun tool_;
    std::string deck_text_;
    Deck deck_;
    std::vector<Stretch> rows_;
};

// Every axis-aligned wall of the drawing is there once, on its centre line, as thick as
// drawn, from the floor to the ceiling over its whole length, and nothing else is: the
// panels of each wall meet without overlapping, and every panel belongs to a drawn wall or
// window.
TEST_F(FloorplanExample, EveryWallOnceOnItsCentreLine) {
    ASSERT_EQ(tool_.status, 0) << tool_.err;
    EXPECT_EQ(deck_text_.rfind(read_file(example("header.wvi")), 0), 0u)
        << "the header comes first, as it is";
    const std::vector<Stretch> walls = joined_walls(rows_);
    ASSERT_EQ(walls.size(), 44u) << "52 axis-aligned walls drawn, the 12 pieces of glass "
                                    "front drawn room by room making 4";
    for (const Stretch& w : walls) {
        SCOPED_TRACE(describe(w));
        ASSERT_TRUE(deck_.thickness_cm.count(w.wall_type));
        EXPECT_NEAR(deck_.thickness_cm[w.wall_type], w.thickness_cm, 1.0);
        std::vector<DeckPanel*> panels = panels_in(deck_, w, w.wall_type);
        ASSERT_FALSE(panels.empty());
        // Over the openings the wall keeps its lintel: near the top it is whole, but for the
        // corner square of a wall it meets, which either wall may take.
        EXPECT_TRUE(covered(panels, w.across_x, w.lo + corner_share(walls, w, w.lo),
                            w.hi - corner_share(walls, w, w.hi), w.top - 0.05));
        const int along = w.across_x ? 1 : 0;
        // A panel may run into the wall it meets up to its centre line, never farther
        // (15 cm: half the facade).
        for (const DeckPanel* p : panels) {
            EXPECT_GE(p->lo[along], w.lo - 0.15 - kTolerance);
            EXPECT_LE(p->hi[along], w.hi + 0.15 + kTolerance);
            EXPECT_GE(p->lo[2], w.bottom - kTolerance);
            EXPECT_LE(p->hi[2], w.top + kTolerance);
        }
        for (std::size_t i = 0; i < panels.size(); ++i) {
            for (std::size_t j = i + 1; j < panels.size(); ++j) {
                const DeckPanel& a = *panels[i];
                const DeckPanel& b = *panels[j];
                const double length =
                    std::min(a.hi[along], b.hi[along]) - std::max(a.lo[along], b.lo[along]);
                const double height = std::min(a.hi[2], b.hi[2]) - std::max(a.lo[2], b.lo[2]);
                EXPECT_FALSE(length > kTolerance && height > kTolerance)
                    << "two panels overlap at " << std::max(a.lo[along], b.lo[along]);
            }
        }
        for (DeckPanel* p : panels) p->matched = true;
    }
    for (const Stretch& window : rows_) {
        if (window.kind != "window") continue;
        for (DeckPanel* p : panels_in(deck_, window, window.wall_type)) p->matched = true;
    }
    for (const DeckPanel& p : deck_.panels) {
        EXPECT_TRUE(p.matched) << p.wall_type << " panel from (" << p.lo[0] << ", " << p.lo[1]
                               << ", " << p.lo[2] << ") to (" << p.hi[0] << ", " << p.hi[1] << ", "
                               << p.hi[2] << ") is no wall of the drawing";
    }
}

// At every corner and T joint of the office the joining panel ends on the plane of the
// wall it meets. Stopped at that wall's face, it would leave a slit as wide as half the
// wall (15 cm at the facade) through which rays grazing the facade or a corridor wall pass
// every partition that joins it without loss.
TEST_F(FloorplanExample, JoiningPanelsEndOnThePlaneOfTheWallMet) {
    ASSERT_EQ(tool_.status, 0) << tool_.err;
    std::map<std::string, double> thickness_m;
    for (const auto& [type, cm] : deck_.thickness_cm) thickness_m[type] = cm / 100;
    const floorplan_test::Joints joints =
        floorplan_test::joints_of(floorplan_test::panels_of(deck_text_), thickness_m);
    EXPECT_EQ(joints.found, 128u) << "the joints of the hand-written deck";
    for (const std::string& off : joints.off_the_plane) ADD_FAILURE() << off;
}

// The panels of `from` that have no partner of the same wall type in `in` with every
// corner within the tolerance, each partner taken once.
std::vector<std::string> unmatched(const std::vector<floorplan_test::DeckPanel>& from,
                                   const std::vector<floorplan_test::DeckPanel>& in,
                                   double tolerance) {
    std::vector<bool> taken(in.size(), false);
    std::vector<std::string> missing;
    for (const floorplan_test::DeckPanel& p : from) {
        bool found = false;
        for (std::size_t k = 0; k < in.size() && !found; ++k) {
            const floorplan_test::DeckPanel& q = in[k];
            found = !taken[k] && p.type == q.type && std::fabs(p.x0 - q.x0) <= tolerance &&
                    std::fabs(p.y0 - q.y0) <= tolerance && std::fabs(p.z0 - q.z0) <= tolerance &&
                    std::fabs(p.x1 - q.x1) <= tolerance && std::fabs(p.y1 - q.y1) <= tolerance &&
                    std::fabs(p.z1 - q.z1) <= tolerance;
            if (found) taken[k] = true;
        }
        if (!found) missing.push_back(floorplan_test::describe({p}));
    }
    return missing;
}

// The planner's deck, typed from the wall list the drawing is made of (every wall on its
// centre line from the centre line of the wall it meets to that of the next, split around
// the openings), and the converted drawing hold the same panels, to the millimetre.
TEST_F(FloorplanExample, SamePanelsAsTheHandWrittenDeck) {
    ASSERT_EQ(tool_.status, 0) << tool_.err;
    const auto converted = floorplan_test::panels_of(deck_text_);
    const auto typed = floorplan_test::panels_of(read_file(example("office_handwritten.wvi")));
    EXPECT_EQ(converted.size(), typed.size());
    for (const std::string& p : unmatched(converted, typed, 0.0015)) {
        ADD_FAILURE() << "converted, not typed: " << p;
    }
    for (const std::string& p : unmatched(typed, converted, 0.0015)) {
        ADD_FAILURE() << "typed, not converted: " << p;
    }
}

// The drawing turned by 17 degrees about its origin (all of it one block, inserted turned)
// and turned back by --rotate auto gives the panels of the drawing as it is, within 1 cm.
TEST_F(FloorplanExample, TurnedDrawingGivesTheSamePanelsWithRotateAuto) {
    ASSERT_EQ(tool_.status, 0) << tool_.err;
    const std::string drawing = read_file(example("office.dxf"));
    const std::string entities = "  2\nENTITIES\n", end = "  0\nENDSEC\n";
    const std::size_t first = drawing.find(entities) + entities.size();
    const std::size_t last = drawing.find(end, first);
    const std::size_t blocks_end = drawing.find(end, drawing.find("  2\nBLOCKS\n"));
    ASSERT_LT(blocks_end, first);
    ASSERT_NE(last, std::string::npos);
    const std::string block =
        "  0\nBLOCK\n  8\n0\n  2\nTURNED\n 70\n0\n 10\n0\n 20\n0\n 30\n0\n"
        "  3\nTURNED\n" +
        drawing.substr(first, last - first) + "  0\nENDBLK\n  8\n0\n";
    const std::string insert =
        "  0\nINSERT\n  8\n0\n  2\nTURNED\n 10\n0\n 20\n0\n 30\n0\n 50\n17\n";
    dir_.write("turned.dxf", drawing.substr(0, blocks_end) + block +
                                 drawing.substr(blocks_end, first - blocks_end) + insert +
                                 drawing.substr(last));
    const ToolRun turned = run_floorplan(dir_,
                                         "turned.dxf --layers layers.txt --header header.wvi "
                                         "--rotate auto -o turned.wvi");
    ASSERT_EQ(turned.status, 0) << turned.err;
    EXPECT_NE(turned.err.find("turned -17.000 deg (auto)"), std::string::npos) << turned.err;
    const auto straight = floorplan_test::panels_of(deck_text_);
    const auto back = floorplan_test::panels_of(dir_.read("turned.wvi"));
    EXPECT_EQ(straight.size(), back.size());
    for (const std::string& p : unmatched(straight, back, kTolerance)) ADD_FAILURE() << p;
}

// A door is open from the floor to its head under its host wall's lintel; a window is glass
// from sill to head with the host wall below and above it.
TEST_F(FloorplanExample, DoorsAndWindowsWhereDrawn) {
    ASSERT_EQ(tool_.status, 0) << tool_.err;
    const std::vector<Stretch> walls = joined_walls(rows_);
    int doors = 0, windows = 0;
    for (const Stretch& opening : rows_) {
        if (opening.kind != "door" && opening.kind != "window") continue;
        SCOPED_TRACE(describe(opening));
        const auto host = std::find_if(walls.begin(), walls.end(), [&](const Stretch& w) {
            return w.across_x == opening.across_x && std::fabs(w.at - opening.at) < kTolerance &&
                   w.lo - 0.3 <= opening.lo && opening.hi <= w.hi + 0.3;
        });
        ASSERT_NE(host, walls.end());
        const std::vector<DeckPanel*> wall = panels_in(deck_, opening, host->wall_type);
        const double middle = (opening.lo + opening.hi) / 2;
        const bool across_x = opening.across_x;
        EXPECT_TRUE(covered(wall, across_x, opening.lo, opening.hi, opening.top + 0.05));
        EXPECT_FALSE(any_at(wall, across_x, middle, (opening.bottom + opening.top) / 2));
        for (const double edge : {opening.lo + 0.02, opening.hi - 0.02}) {
            EXPECT_FALSE(any_at(wall, across_x, edge, opening.top - 0.05));
            EXPECT_TRUE(any_at(wall, across_x, edge, opening.top + 0.05));
        }
        if (opening.kind == "door") {
            ++doors;
            continue;
        }
        ++windows;
        EXPECT_TRUE(covered(wall, across_x, opening.lo, opening.hi, opening.bottom - 0.05));
        const std::vector<DeckPanel*> glass = panels_in(deck_, opening, opening.wall_type);
        EXPECT_TRUE(covered(glass, across_x, opening.lo, opening.hi, opening.bottom + 0.05));
        EXPECT_TRUE(covered(glass, across_x, opening.lo, opening.hi, opening.top - 0.05));
        for (const DeckPanel* p : glass) {
            EXPECT_NEAR(p->lo[2], opening.bottom, kTolerance);
            EXPECT_NEAR(p->hi[2], opening.top, kTolerance);
        }
    }
    EXPECT_EQ(doors, 20);
    EXPECT_EQ(windows, 9);
}

// The converter says what it left out: the diagonal screen with its layer, and the layers
// the map does not name, with their entity counts; the same input gives the same bytes.
TEST_F(FloorplanExample, ReportsWhatItLeavesOutAndIsDeterministic) {
    ASSERT_EQ(tool_.status, 0) << tool_.err;
    const Stretch diagonal = *std::find_if(rows_.begin(), rows_.end(),
                                           [](const Stretch& s) { return s.kind == "diagonal"; });
    ASSERT_EQ(diagonal.layer, "A-WALL-PART");
    const std::string& err = tool_.err;
    for (const char* line :
         {"a wall off the axes on layer A-WALL-PART from (1.500, 10.500) to (3.500, 12.500), "
          "2.83 m: left out (--diagonals STEP approximates it)\n",
          "walls off the axes: 1 left out, 2.83 m, 0.5 % of the wall length\n",
          "wavix-floorplan: layer A-ANNO-DIMS is not in layers.txt: its 6 entities are ignored\n",
          "wavix-floorplan: layer A-FURN is not in layers.txt: its 26 entities are ignored\n",
          "layer A-DOOR (door): 20 openings placed\n",
          "layer A-GLAZ (window WINDOW): 9 openings placed\n"}) {
        EXPECT_NE(err.find(line), std::string::npos) << line << "\n" << err;
    }
    EXPECT_EQ(err.find("warning"), std::string::npos) << "every wall as thick as its type\n" << err;

    const ToolRun again = run_floorplan(dir_,
                                        "office.dxf --layers layers.txt --header "
                                        "header.wvi -o again.wvi");
    ASSERT_EQ(again.status, 0);
    EXPECT_EQ(dir_.read("again.wvi"), deck_text_);
}

// With --diagonals the screen becomes a staircase of partition panels along its line, as
// many as the converter says.
TEST_F(FloorplanExample, DiagonalApproximatedByAStaircase) {
    ASSERT_EQ(tool_.status, 0) << tool_.err;
    const ToolRun stairs = run_floorplan(dir_,
                                         "office.dxf --layers layers.txt --header "
                                         "header.wvi --diagonals 0.5 -o stairs.wvi");
    ASSERT_EQ(stairs.status, 0) << stairs.err;
    Deck deck = read_deck(dir_.read("stairs.wvi"));
    ASSERT_EQ(deck.panels.size(), deck_.panels.size() + 9) << stairs.err;
    EXPECT_NE(stairs.err.find("2.83 m: approximated by 9 panels\n"), std::string::npos)
        << stairs.err;
    // The screen runs from (1.5, 10.5) to (3.5, 12.5): y = x + 9.
    double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
    for (const DeckPanel& p : deck.panels) {
        if (p.wall_type != "DRYWALL" || p.hi[0] > 4.9 || p.lo[1] < 8.1 || p.hi[1] > 15.9) continue;
        const double x = (p.lo[0] + p.hi[0]) / 2, y = (p.lo[1] + p.hi[1]) / 2;
        EXPECT_LE(std::fabs(y - x - 9) / std::sqrt(2.0), 0.25 + kTolerance) << x << ", " << y;
        EXPECT_NEAR(p.lo[2], 0, kTolerance);
        EXPECT_NEAR(p.hi[2], 3, kTolerance);
        x0 = std::min(x0, p.lo[0]);
        x1 = std::max(x1, p.hi[0]);
        y0 = std::min(y0, p.lo[1]);
        y1 = std::max(y1, p.hi[1]);
    }
    EXPECT_NEAR(x0, 1.5, kTolerance);
    EXPECT_NEAR(x1, 3.5, kTolerance);
    EXPECT_NEAR(y0, 10.5, kTolerance);
    EXPECT_NEAR(y1, 12.5, kTolerance);
}

// The converted deck is a deck WAVIX runs as it is: read, checked and drawn without a
// warning (the geometry alone, so that the test stays quick).
TEST_F(FloorplanExample, ConvertedDeckRuns) {
    ASSERT_EQ(tool_.status, 0) << tool_.err;
    dir_.write("geometry.wvi", deck_text_ + "GEOMETRY_ONLY\n");
    const WavixRun run = run_wavix(dir_.path, "", "--batch geometry.wvi");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(dir_.read("console.err").find("warning"), std::string::npos)
        << dir_.read("console.err");
    EXPECT_NE(dir_.read("wavix-run.json").find("\"normal end\""), std::string::npos);
    EXPECT_TRUE(dir_.exists("AllWalls.dat"));
}

}  // namespace

// The building of three storeys, made as docs/floorplan.md makes it (make_building.sh: the
// drawing converted at 0, 3.5 and 7 m with the prefixes S1, S2 and S3, joined behind the
// building's header), is the shipped building.wvi byte for byte, runs without a warning,
// and has a slab at each storey's elevation.
TEST(FloorplanBuilding, ThreeStoreysJoinIntoTheShippedDeckThatRuns) {
    TemporaryDirectory dir;
    const std::string command = "sh '" + example("make_building.sh").string() + "' '" +
                                WAVIX_FLOORPLAN_EXE + "' '" + (dir.path / "building.wvi").string() +
                                "' 2> '" + (dir.path / "tool.err").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << dir.read("tool.err");
    const std::string building = dir.read("building.wvi");
    EXPECT_EQ(building, read_file(example("building.wvi")))
        << "examples/floorplan/building.wvi is not what make_building.sh writes";

    const std::vector<floorplan_test::DeckPanel> panels = floorplan_test::panels_of(building);
    EXPECT_EQ(panels.size(), 3 * 121u);
    std::vector<double> slabs;
    for (const floorplan_test::DeckPanel& p : panels) {
        if (p.type == "SLAB") slabs.push_back(p.z0);
    }
    EXPECT_EQ(slabs, (std::vector<double>{0, 3.5, 7}));

    dir.write("geometry.wvi", building + "GEOMETRY_ONLY\n");
    const WavixRun run = run_wavix(dir.path, "", "--batch geometry.wvi");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(dir.read("console.err").find("warning"), std::string::npos)
        << dir.read("console.err");
    EXPECT_NE(dir.read("wavix-run.json").find("\"normal end\""), std::string::npos);
}
