// The tree of mirror images of the source.
//
// An image of level n is the mirror image of a level n-1 image in one panel and stands
// for every ray that leaves the source and reaches a receiver after n reflections, the
// last on that panel. Images are pruned while they are made: by geometry (a panel on the
// wrong side of the parent's face, or one whose thickness holds the parent), by the
// window (nothing of the parent's window can be seen on the panel), and from level 3 on
// by the field (an isotropic field at the distance from the parent image to the new
// mirroring face no longer exceeds the cutoff).
//
// The nodes live in one flat vector in creation order with a parent index each (the
// generic named tree and name list of images/named_tree.h are not used here: the flat
// store keeps the same creation order, names and parent links, and gives the walk to the
// parent and the lookup by name in constant time).
#include "images/image_tree.h"

#include <climits>
#include <fstream>
#include <new>
#include <string>
#include <string_view>

#include "driver/basic_problem_data.h"
#include "images/windows.h"
#include "io/output_files.h"
#include "io/console.h"
#include "io/progress.h"
#include "io/records.h"
#include "scene/floor_plan.h"
#include "sources/sources.h"

namespace THE_IMAGE_TREE {

namespace {

using RECORDS::FREE;

void console_line(std::string_view text) {
    CONSOLE::console().line(text);
}

std::string tree_size_line(int levels, int sources) {
    return RECORDS::FMT("(' The image tree contains ',I4,' levels and ',I8,' sources.')",
                        {levels, sources});
}

// Appends a node to the store; the sequence number is the one just issued.
void create_a_node(State& s, const IMAGE_RECORD& image, std::int32_t parent, int level) {
    const auto index = static_cast<std::int32_t>(s.NODES.size());
    s.NODES.push_back(IMAGE_NODE{image, parent, level, s.NODE_SEQUENCE_NUMBER});
    if (s.INDEX_OF_SEQUENCE.size() <= std::size_t(s.NODE_SEQUENCE_NUMBER)) {
        s.INDEX_OF_SEQUENCE.resize(std::size_t(s.NODE_SEQUENCE_NUMBER) + 1, -1);
    }
    s.INDEX_OF_SEQUENCE[std::size_t(s.NODE_SEQUENCE_NUMBER)] = index;
}

// Issues the next sequence number. A tree that has used every number cannot grow: it is
// treated as the memory running out.
void next_sequence_number(State& s) {
    if (s.NODE_SEQUENCE_NUMBER == INT_MAX) throw std::bad_alloc();
    s.NODE_SEQUENCE_NUMBER += 1;
}

// Builds level `level` from the nodes of level - 1, which are the newest nodes of the
// store: they are taken newest first, and each one's children in wall order. From level
// 3 on a child must pass the field test. more, when given, is set to 1 by every candidate
// that passes the geometric tests.
void expand_level(State& s, const std::vector<WALL_GEOMETRY>& walls, int level, bool field_test,
                  int* more) {
    const REAL eiso = SOURCE_BASE_CLASS::state().EISO;
    const REAL ecutoff = BASIC_PROBLEM_DATA::state().ECUTOFF;
    const int num_walls = static_cast<int>(walls.size());
    IMAGE_RECORD child;
    for (auto index = static_cast<std::int32_t>(s.NODES.size()) - 1;
         index >= 0 && s.NODES[std::size_t(index)].LEVEL == level - 1; --index) {
        // A copy: the store may move while children are appended.
        const IMAGE_RECORD parent = s.NODES[std::size_t(index)].IMAGE;
        for (int iw = 1; iw <= num_walls; ++iw) {
            if (iw == parent.WALL_NUMBER) continue;
            const WALL_GEOMETRY& wall = walls[std::size_t(iw - 1)];
            int skip = 0;
            DO_WE_NEED_THE_IMAGE(wall, parent, skip);
            if (skip != 0) continue;
            if (more) *more = 1;
            int err = 0;
            FIND_IMAGE_POSITION(parent.LOCATION, wall, child.LOCATION, err);
            if (err != 0) continue;
            if (field_test) {
                // Half the distance between the two images: the distance from the parent
                // image to the new mirroring face.
                const REAL d = 0.5f * VECTOR_OPERATIONS::MAG(parent.LOCATION - child.LOCATION);
                if (!(eiso / d > ecutoff)) continue;
            }
            child.WALL_NUMBER = iw;
            FIND_POSITION_AND_ORIENTATION(wall, parent.LOCATION, child);
            int empty = 0;
            FIND_THE_WINDOW(wall, parent, child, empty);
            if (empty != 0) continue;
            next_sequence_number(s);
            create_a_node(s, child, index, level);
        }
    }
}

void build(State& s, const std::vector<WALL_GEOMETRY>& walls) {
    const Vec3 source = SOURCE_BASE_CLASS::state().SOURCE_LOCATION;

    // Level 0: the source itself. Its orientation, face and window mean nothing; they
    // are left blank and zero.
    s.NODE_SEQUENCE_NUMBER = 1;
    IMAGE_RECORD image;
    image.LOCATION = source;
    image.WALL_NUMBER = 0;
    create_a_node(s, image, -1, 0);

    // Level 1: one image per panel, seeing through the whole panel. A candidate refused
    // by the mirror step keeps the sequence number it took.
    for (int iw = 1; iw <= static_cast<int>(walls.size()); ++iw) {
        const WALL_GEOMETRY& wall = walls[std::size_t(iw - 1)];
        int skip = 0;
        DO_WE_NEED_FIRST_IMAGE(wall, source, skip);
        if (skip != 0) continue;
        next_sequence_number(s);
        int err = 0;
        FIND_IMAGE_POSITION(source, wall, image.LOCATION, err);
        if (err != 0) continue;
        image.WALL_NUMBER = iw;
        FIND_POSITION_AND_ORIENTATION(wall, source, image);
        SET_WHOLE_WALL_WINDOW(wall, image);
        create_a_node(s, image, 0, 1);
    }

    expand_level(s, walls, 2, false, nullptr);
    console_line(FREE("Make images at level: ", 3));
    expand_level(s, walls, 3, true, nullptr);
    int level = 3;
    int more = 1;
    while (more == 1) {
        more = 0;
        level += 1;
        console_line(FREE("Make images at level: ", level));
        expand_level(s, walls, level, true, &more);
        PROGRESS::TREE_LEVEL(level, std::int64_t(s.NODES.size()));
    }
}

}  // namespace

State& state() {
    static State s;
    return s;
}

void reset() {
    state() = State{};
}

void DO_WE_NEED_FIRST_IMAGE(const WALL_GEOMETRY& wall, const Vec3& point, int& skip) {
    skip = 0;
    const int axis = WALL::NORMAL_AXIS(wall);
    if (axis < 0) return;
    const REAL c = point[axis];
    if (wall.BACK <= c && c <= wall.FRONT) skip = 1;
}

void DO_WE_NEED_THE_IMAGE(const WALL_GEOMETRY& wall, const IMAGE_RECORD& parent, int& skip) {
    skip = 0;
    // Rays leaving the parent's window travel to the side of its face away from the
    // parent image; the panel must reach into that side.
    const int a = IMAGE_ORIENTATION_AXIS(parent.ORIENTATION);
    if (a >= 0) {
        const REAL face = parent.POSITION;
        const REAL p = parent.LOCATION[a];
        const bool parallel = wall.NORMAL[a] == 1.0f;
        if (p < face) {
            if (parallel ? wall.BACK < face : wall.POINT2[a] < face) skip = 1;
        } else {
            if (parallel ? wall.FRONT > face : wall.POINT1[a] > face) skip = 1;
        }
    }
    if (skip == 0) DO_WE_NEED_FIRST_IMAGE(wall, parent.LOCATION, skip);
}

void FIND_IMAGE_POSITION(const Vec3& point, const WALL_GEOMETRY& wall, Vec3& image_location,
                         int& err) {
    err = 0;
    int axis = -1;
    for (int k = 0; k < 3; ++k) {
        if (wall.NORMAL[k] != 0.0f) {
            axis = k;
            break;
        }
    }
    if (axis < 0) CONSOLE::FATAL({" Fatal error in FIND_IMAGE_POSITION"});
    const REAL tolerance = BASIC_PROBLEM_DATA::state().TOLERANCE;
    const REAL c = point[axis];
    REAL mirrored = 0;
    if (c > wall.FRONT + tolerance) {
        mirrored = 2.0f * wall.FRONT - c;
    } else if (c < wall.BACK - tolerance) {
        mirrored = 2.0f * wall.BACK - c;
    } else {
        err = 1;
        return;
    }
    image_location = point;
    image_location[axis] = mirrored;
}

void FIND_POSITION_AND_ORIENTATION(const WALL_GEOMETRY& wall, const Vec3& point,
                                   IMAGE_RECORD& image) {
    const int axis = WALL::NORMAL_AXIS(wall);
    if (axis < 0) return;
    image.ORIENTATION = "XYZ"[axis];
    image.POSITION = wall.FRONT < point[axis] ? wall.FRONT : wall.BACK;
}

void SET_WHOLE_WALL_WINDOW(const WALL_GEOMETRY& wall, IMAGE_RECORD& image) {
    const int axis = IMAGE_ORIENTATION_AXIS(image.ORIENTATION);
    if (axis < 0) return;
    const int u = axis == 0 ? 1 : 0;
    const int v = axis == 2 ? 1 : 2;
    image.WINDOW_U = {wall.POINT1[u], wall.POINT2[u]};
    image.WINDOW_V = {wall.POINT1[v], wall.POINT2[v]};
}

void MAKE_IMAGE_TREE() {
    State& s = state();
    console_line(FREE("Make the image tree..."));
    RELEASE_IMAGE_TREE();
    s.NODE_SEQUENCE_NUMBER = 0;

    // The panels do not change while the tree is built: fetch each one once.
    const int num_walls = THE_FLOOR_PLAN::state().NUM_WALLS;
    std::vector<WALL_GEOMETRY> walls(std::size_t(num_walls > 0 ? num_walls : 0));
    for (int iw = 1; iw <= num_walls; ++iw)
        THE_FLOOR_PLAN::GET_GEOM(iw, walls[std::size_t(iw - 1)]);

    try {
        build(s, walls);
    } catch (const std::bad_alloc&) {
        const std::size_t made = s.NODES.size();
        RELEASE_IMAGE_TREE();
        CONSOLE::FATAL({FREE("Fatal error: out of memory while building the image tree."),
                        FREE("Number of images made so far: ", static_cast<std::int64_t>(made))});
    }

    // The newest node names the depth and the count of the tree.
    s.NODE_NAME = Name16();
    RETRIEVE_ITERATOR(s.NODE_NAME, s.THE_IMAGE, s.PARENT_NODE);
    const IMAGE_NODE& newest = s.NODES.back();
    s.NODE_SEQUENCE_NUMBER = newest.SEQUENCE;
    s.NLEVELS = newest.LEVEL;
    console_line(tree_size_line(s.NLEVELS, s.NODE_SEQUENCE_NUMBER));
    console_line(FREE());
}

const std::vector<IMAGE_NODE>& IMAGES() {
    return state().NODES;
}

std::int32_t NODE_INDEX(const Name16& name) {
    const State& s = state();
    const int sequence = IMAGE_NODE_SEQUENCE(name);
    if (sequence < 1 || std::size_t(sequence) >= s.INDEX_OF_SEQUENCE.size()) return -1;
    const std::int32_t index = s.INDEX_OF_SEQUENCE[std::size_t(sequence)];
    if (index < 0 || IMAGE_NODE_NAME(s.NODES[std::size_t(index)].LEVEL, sequence) != name) {
        return -1;
    }
    return index;
}

Name16 NODE_NAME_OF(std::int32_t index) {
    const IMAGE_NODE& node = state().NODES[std::size_t(index)];
    return IMAGE_NODE_NAME(node.LEVEL, node.SEQUENCE);
}

Name16 PARENT_NAME_OF(std::int32_t index) {
    const std::int32_t parent = state().NODES[std::size_t(index)].PARENT;
    return parent < 0 ? FOREST_ROOT_NAME : NODE_NAME_OF(parent);
}

void RETRIEVE_ITERATOR(Name16& name, IMAGE_RECORD& image, Name16& parent_name) {
    State& s = state();
    // A blank name starts a new walk at the newest node.
    if (name.is_blank()) s.WALK_CURSOR = static_cast<std::int32_t>(s.NODES.size()) - 1;
    if (s.WALK_CURSOR < 0 || std::size_t(s.WALK_CURSOR) >= s.NODES.size()) {
        name = Name16("none");
        return;
    }
    const std::int32_t index = s.WALK_CURSOR--;
    name = NODE_NAME_OF(index);
    image = s.NODES[std::size_t(index)].IMAGE;
    parent_name = PARENT_NAME_OF(index);
}

void GET_NLEVELS(int& n) {
    n = state().NLEVELS;
}

void GET_NSOURCES(int& n) {
    n = state().NODE_SEQUENCE_NUMBER;
}

void WRITE_IMAGES_TO_FILE() {
    State& s = state();
    console_line(FREE("Writing the images to file \"image.dat\"..."));
    {
        std::ofstream out(OUTPUT_FILES::path("image.dat"), std::ios::trunc);
        const std::string indent(16, ' ');
        std::string records;
        s.NODE_NAME = Name16();
        while (true) {
            RETRIEVE_ITERATOR(s.NODE_NAME, s.THE_IMAGE, s.PARENT_NODE);
            if (s.NODE_NAME == Name16("none")) break;
            const IMAGE_RECORD& r = s.THE_IMAGE;
            using RECORDS::FMT_A, RECORDS::FMT_E, RECORDS::FMT_I;
            records.clear();
            records += FMT_A(s.NODE_NAME.view(), 16) + " with parent " +
                       FMT_A(s.PARENT_NODE.view(), 16) + '\n';
            records += indent + " in wall number: " + FMT_I(r.WALL_NUMBER, 3) + '\n';
            records += indent + " located at:" + FMT_E(r.LOCATION.x, 15, 7) +
                       FMT_E(r.LOCATION.y, 15, 7) + FMT_E(r.LOCATION.z, 15, 7) + '\n';
            records += indent +
                       " Wall orientation: " + FMT_A(std::string_view(&r.ORIENTATION, 1), 2) +
                       " at postion " + FMT_E(r.POSITION, 15, 7) + '\n';
            records += indent + " Window U coords " + FMT_E(r.WINDOW_U[0], 15, 7) +
                       FMT_E(r.WINDOW_U[1], 15, 7) + '\n';
            records += indent + " Window V coords " + FMT_E(r.WINDOW_V[0], 15, 7) +
                       FMT_E(r.WINDOW_V[1], 15, 7) + '\n';
            out << records;
        }
    }
    console_line(FREE("Finished writing \"image.dat\"..."));
}

void REPORT_HOW_MANY_IMAGES() {
    const State& s = state();
    console_line(FREE());
    console_line(tree_size_line(s.NLEVELS, s.NODE_SEQUENCE_NUMBER));
    console_line(FREE());
}

void RELEASE_IMAGE_TREE() {
    State& s = state();
    std::vector<IMAGE_NODE>().swap(s.NODES);
    std::vector<std::int32_t>().swap(s.INDEX_OF_SEQUENCE);
    s.WALK_CURSOR = -1;
}

}  // namespace THE_IMAGE_TREE
