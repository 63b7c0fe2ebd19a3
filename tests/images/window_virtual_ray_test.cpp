// A parent's rays start at its window: a child panel that the lines from the image cross
// only before they reach that window gets no window.
#include <gtest/gtest.h>

#include "images/windows.h"
#include "scene/wall.h"

namespace {

WALL_GEOMETRY panel(Vec3 p1, Vec3 p2, REAL thickness) {
    WALL_GEOMETRY g;
    g.POINT1 = p1;
    g.POINT2 = p2;
    g.THICKNESS = thickness;
    WALL::INITIALIZE_WALL_GEOMETRY(g);
    return g;
}

// An image mirrored in a glass wall x = 14 (face 13.995), its window up the corridor's
// north side (y from 7.2 to 7.6); the image itself stands just south of the corridor
// wall y = 5.
IMAGE_RECORD parent_image() {
    IMAGE_RECORD parent;
    parent.LOCATION = {15.35f, 4.9f, 2.5f};
    parent.WALL_NUMBER = 10;
    parent.ORIENTATION = 'X';
    parent.POSITION = 13.995f;
    parent.WINDOW_U = {7.2f, 7.6f};
    parent.WINDOW_V = {1.6f, 2.7f};
    return parent;
}

}  // namespace

TEST(WindowOfTheRealRay, PanelCrossedOnlyBeforeTheParentsWindowGetsNone) {
    // The corridor wall y = 5 lies between the image and the glass wall's window: the
    // lines from the image meet it, the rays leaving the window never do.
    const WALL_GEOMETRY corridor = panel({0, 5, 0}, {20, 5, 3}, 0.1f);
    IMAGE_RECORD child;
    child.LOCATION = {15.35f, 5.0f, 2.5f};
    child.ORIENTATION = 'Y';
    child.POSITION = 4.95f;
    int empty = 0;
    THE_IMAGE_TREE::FIND_THE_WINDOW(corridor, parent_image(), child, empty);
    EXPECT_EQ(empty, 1);
}

TEST(WindowOfTheRealRay, PanelBeyondTheParentsWindowStillGetsItsWindow) {
    // A wall y = 11 beyond the window, reached by the rays that leave it toward -x.
    const WALL_GEOMETRY north = panel({0, 11, 0}, {20, 11, 3}, 0.1f);
    IMAGE_RECORD child;
    child.LOCATION = {15.35f, 17.0f, 2.5f};
    child.ORIENTATION = 'Y';
    child.POSITION = 10.95f;
    int empty = 1;
    THE_IMAGE_TREE::FIND_THE_WINDOW(north, parent_image(), child, empty);
    ASSERT_EQ(empty, 0);
    // The ray through the window's middle (13.995, 7.4, 2.15) meets y = 10.95 here, which
    // must lie inside the child's window.
    const double t = (10.95 - 4.9) / (7.4 - 4.9);
    const double x = 15.35 + t * (13.995 - 15.35), z = 2.5 + t * (2.15 - 2.5);
    EXPECT_LE(child.WINDOW_U[0], x);
    EXPECT_GE(child.WINDOW_U[1], x);
    EXPECT_LE(child.WINDOW_V[0], z);
    EXPECT_GE(child.WINDOW_V[1], z);
}
