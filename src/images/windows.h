// Windows on wall panels: the rectangle of a face through which an image's rays pass.
#pragma once

#include "images/image_record.h"
#include "scene/wall.h"

namespace THE_IMAGE_TREE {

// The child's window: the parent's window projected from the parent image onto the
// child's face, intersected with the child's panel; empty = 1 when nothing is left. For
// parallel panels the central projection of the window's corners; for panels at right
// angles the bounding rectangle of the points that the rays leaving the parent's window
// (beyond its face) reach on the child's panel.
void FIND_THE_WINDOW(const WALL_GEOMETRY& wall, const IMAGE_RECORD& parent, IMAGE_RECORD& child,
                     int& empty);
// Where the ray from eye through corner meets the plane through q spanned by a and b;
// t is the signed distance along the ray.
void FIND_PROJECTION(const Vec3& eye, const Vec3& corner, const Vec3& q, const Vec3& a,
                     const Vec3& b, Vec3& x, REAL& t);
void FIND_INTERSECTION(const Vec3& p0, const Vec3& d, const Vec3& q, const Vec3& a, const Vec3& b,
                       Vec3& x, REAL& t, int& nfail);

}  // namespace THE_IMAGE_TREE

namespace REAL_GAUSS {

// Solves A x = b by Gaussian elimination with partial pivoting; x replaces b. A is
// n x n, stored column by column with leading dimension lda.
void RGAUSS(REAL* a, REAL* b, int n, int lda);

}  // namespace REAL_GAUSS

// 0 when point lies inside the image's window (bounds included), else 1.
void CHECK_THE_WINDOW(const IMAGE_RECORD& image, const Vec3& point, int& outside);
