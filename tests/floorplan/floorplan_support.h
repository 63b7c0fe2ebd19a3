// Shared by the wavix-floorplan tests: small ASCII DXF drawings written from a list of
// entities, the converter run on them, and the panels read back from the deck it writes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "floorplan/command/floorplan_command.h"
#include "support/run_wavix.h"

namespace floorplan_test {

// One entity in DXF groups; Dxf writes a whole file around them.
inline std::string group(int code, const std::string& value) {
    return std::to_string(code) + "\n" + value + "\n";
}
inline std::string number(double v) {
    std::ostringstream s;
    s.precision(12);
    s << v;
    return s.str();
}
inline std::string line(const std::string& layer, double x1, double y1, double x2, double y2) {
    return group(0, "LINE") + group(8, layer) + group(10, number(x1)) + group(20, number(y1)) +
           group(30, "0") + group(11, number(x2)) + group(21, number(y2)) + group(31, "0");
}
inline std::string polyline(const std::string& layer, const std::vector<std::pair<double, double>>& points,
                            bool closed) {
    std::string e = group(0, "LWPOLYLINE") + group(8, layer) +
                    group(90, std::to_string(points.size())) + group(70, closed ? "1" : "0");
    for (const auto& [x, y] : points) e += group(10, number(x)) + group(20, number(y));
    return e;
}
// An axis-aligned rectangle as a closed polyline.
inline std::string rectangle(const std::string& layer, double x0, double y0, double x1, double y1) {
    return polyline(layer, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, true);
}
inline std::string arc(const std::string& layer, double cx, double cy, double r, double a0, double a1) {
    return group(0, "ARC") + group(8, layer) + group(10, number(cx)) + group(20, number(cy)) +
           group(30, "0") + group(40, number(r)) + group(50, number(a0)) + group(51, number(a1));
}
inline std::string insert(const std::string& layer, const std::string& block, double x, double y,
                          double scale, double rotation_deg) {
    return group(0, "INSERT") + group(8, layer) + group(2, block) + group(10, number(x)) +
           group(20, number(y)) + group(30, "0") + group(41, number(scale)) +
           group(42, number(scale)) + group(50, number(rotation_deg));
}

struct Block {
    std::string name;
    std::string entities;
};

// A whole ASCII DXF: $INSUNITS (none when insunits is empty), the blocks, the entities.
inline std::string dxf(const std::string& entities, std::optional<int> insunits = 6,
                       const std::vector<Block>& blocks = {}) {
    std::string f = group(0, "SECTION") + group(2, "HEADER") + group(9, "$ACADVER") +
                    group(1, "AC1009");
    if (insunits) f += group(9, "$INSUNITS") + group(70, std::to_string(*insunits));
    f += group(0, "ENDSEC") + group(0, "SECTION") + group(2, "BLOCKS");
    for (const Block& b : blocks) {
        f += group(0, "BLOCK") + group(8, "0") + group(2, b.name) + group(70, "0") +
             group(10, "0") + group(20, "0") + group(30, "0") + group(3, b.name) + b.entities +
             group(0, "ENDBLK") + group(8, "0");
    }
    f += group(0, "ENDSEC") + group(0, "SECTION") + group(2, "ENTITIES") + entities +
         group(0, "ENDSEC") + group(0, "EOF");
    return f;
}

// The header every test uses: wall types of 20 cm (OUTER), 10 cm (PART), 1 cm glass and a
// 20 cm slab.
inline const char* kHeader =
    "Floor-plan test\n"
    "FREQUENCY 2400\nSOURCE_POWER 100\nETHRESHOLD 10\n"
    "MATERIAL BRICK 4.4 10.0 1.0\nMATERIAL GLASS 6.3 0.0 1.0\n"
    "WALL_TYPE OUTER    SOLID   BRICK 20\n"
    "WALL_TYPE PART     SOLID   BRICK 10\n"
    "WALL_TYPE GLASS    SOLID   GLASS 1\n"
    "WALL_TYPE CONC     SOLID   BRICK 20\n"
    "POINT TX 1.0 1.0 1.5\nSOURCE_LOCATION TX\n";

inline const char* kLayers =
    "# layer  role    type   heights\n"
    "WALL     wall    OUTER  0 3\n"
    "PART     wall    PART   0 3\n"
    "WIN      window  GLASS  0.9 2.1\n"
    "DOOR     door    2.0\n"
    "SLAB     slab    CONC   0.2\n"
    "FURN     ignore\n";

struct Conversion {
    int status = -1;
    std::string out, err, deck;
};

// Writes plan.dxf, layers.txt and header.wvi into dir and runs the converter in-process
// there with the extra arguments; the deck is floor.wvi.
inline Conversion convert(const TemporaryDirectory& dir, const std::string& drawing,
                          const std::string& extra = "", const std::string& layers = kLayers,
                          bool with_header = true) {
    dir.write("plan.dxf", drawing);
    dir.write("layers.txt", layers);
    dir.write("header.wvi", kHeader);
    std::vector<std::string> arguments = {(dir.path / "plan.dxf").string(), "--layers",
                                          (dir.path / "layers.txt").string(), "-o",
                                          (dir.path / "floor.wvi").string()};
    if (with_header) {
        arguments.push_back("--header");
        arguments.push_back((dir.path / "header.wvi").string());
    }
    std::istringstream words(extra);
    for (std::string w; words >> w;) arguments.push_back(w);
    std::ostringstream out, err;
    Conversion c;
    c.status = wavix_floorplan::run_wavix_floorplan(arguments, out, err);
    c.out = out.str();
    c.err = err.str();
    c.deck = dir.read("floor.wvi");
    return c;
}

// A panel of the deck: its wall type and corners, read back through its POINT lines.
struct DeckPanel {
    std::string type;
    double x0, y0, z0, x1, y1, z1;
};

inline std::vector<DeckPanel> panels_of(const std::string& deck) {
    std::map<std::string, std::array<double, 3>> points;
    std::vector<DeckPanel> panels;
    std::istringstream in(deck);
    for (std::string l; std::getline(in, l);) {
        std::istringstream words(l);
        std::string command, a, b, type;
        words >> command;
        if (command == "POINT") {
            double x, y, z;
            words >> a >> x >> y >> z;
            points[a] = {x, y, z};
        } else if (command == "DEFINEWALL") {
            words >> a >> b >> type;
            const auto p = points.at(a), q = points.at(b);
            panels.push_back({type, std::min(p[0], q[0]), std::min(p[1], q[1]), std::min(p[2], q[2]),
                              std::max(p[0], q[0]), std::max(p[1], q[1]), std::max(p[2], q[2])});
        }
    }
    return panels;
}

inline std::string describe(const std::vector<DeckPanel>& panels) {
    std::ostringstream s;
    for (const DeckPanel& p : panels) {
        s << p.type << " (" << p.x0 << ", " << p.y0 << ", " << p.z0 << ") - (" << p.x1 << ", "
          << p.y1 << ", " << p.z1 << ")\n";
    }
    return s.str();
}

// The joints of a deck's walls: a wall panel's end that lies within the thickness of a
// wall panel across it (and level with it) ends at a corner or T joint of the two. A panel
// is a plane, so such an end must lie on the plane of the panel it meets: stopped short of
// it (at its face, say), it leaves a slit between that face and the plane through which a
// ray grazing the met wall passes the joint unattenuated; past it, the panel reaches out of
// the met wall.
struct Joints {
    std::size_t found = 0;
    std::vector<std::string> off_the_plane;  // a line for each joint more than 1 mm off
};

inline Joints joints_of(const std::vector<DeckPanel>& panels,
                        const std::map<std::string, double>& thickness_m) {
    struct Standing {
        bool across_x;        // the plane x = at; otherwise y = at
        double at, lo, hi;    // lo..hi along the plane
        double z0, z1, half;  // half the wall type's thickness
    };
    std::vector<Standing> walls;
    for (const DeckPanel& p : panels) {
        if (p.z0 == p.z1) continue;  // a slab
        const bool across_x = p.x0 == p.x1;
        walls.push_back({across_x, across_x ? p.x0 : p.y0, across_x ? p.y0 : p.x0,
                         across_x ? p.y1 : p.x1, p.z0, p.z1, 0.5 * thickness_m.at(p.type)});
    }
    constexpr double kMillimetre = 0.001;
    Joints joints;
    for (const Standing& w : walls) {
        for (const double end : {w.lo, w.hi}) {
            for (const Standing& met : walls) {
                const bool level = std::min(w.z1, met.z1) - std::max(w.z0, met.z0) > kMillimetre;
                if (met.across_x == w.across_x || !level) continue;
                if (std::fabs(end - met.at) > met.half + kMillimetre) continue;
                if (w.at < met.lo - w.half - kMillimetre || w.at > met.hi + w.half + kMillimetre) {
                    continue;
                }
                ++joints.found;
                if (std::fabs(end - met.at) <= kMillimetre) continue;
                std::ostringstream s;
                s << "the panel on " << (w.across_x ? "x = " : "y = ") << w.at << " ends at " << end
                  << ", " << std::fabs(end - met.at) << " m off the plane of the panel on "
                  << (met.across_x ? "x = " : "y = ") << met.at << " it meets";
                joints.off_the_plane.push_back(s.str());
            }
        }
    }
    return joints;
}

}  // namespace floorplan_test
