#include "paths/lane_walks.h"

#include <emmintrin.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <type_traits>

#include "io/parallel.h"
#include "paths/path_and_field.h"

namespace PATH_AND_FIELD_CALCULATION {

double MICRON_SQUARED_LIMIT() {
    // float(sqrt(s)) < 1e-6 grows with the sum of squares s, so the limit is the smallest
    // sum whose rounded root reaches 1e-6, found once by bisection over the doubles in
    // order.
    static const double limit = [] {
        auto reaches = [](std::uint64_t bits) {
            return REAL(std::sqrt(std::bit_cast<double>(bits))) >= 1e-6f;
        };
        std::uint64_t below = 0, at = std::bit_cast<std::uint64_t>(1.0);
        while (at - below > 1) {
            const std::uint64_t middle = below + (at - below) / 2;
            (reaches(middle) ? at : below) = middle;
        }
        return std::bit_cast<double>(at);
    }();
    return limit;
}

namespace {

using THE_IMAGE_TREE::IMAGE_NODE;

// The lanes hold single-precision numbers, a face two rows of four.
static_assert(std::is_same_v<REAL, float>);
static_assert(sizeof(WALK_TREE::FACE) == 32);

// The faces of four nodes, a field per vector, lane l from node l.
struct FACE_LANES {
    __m128 x, y, z, position, u1, u2, v1, v2;
};

FACE_LANES face_lanes(const WALK_TREE::FACE* const* at) {
    auto row = [&](int l, int r) { return _mm_load_ps(&at[l]->X + 4 * r); };
    FACE_LANES f;
    f.x = row(0, 0), f.y = row(1, 0), f.z = row(2, 0), f.position = row(3, 0);
    _MM_TRANSPOSE4_PS(f.x, f.y, f.z, f.position);
    f.u1 = row(0, 1), f.u2 = row(1, 1), f.v1 = row(2, 1), f.v2 = row(3, 1);
    _MM_TRANSPOSE4_PS(f.u1, f.u2, f.v1, f.v2);
    return f;
}

// One node's face in every lane.
FACE_LANES broadcast_face(const WALK_TREE::FACE& face) {
    return {_mm_set1_ps(face.X),        _mm_set1_ps(face.Y),  _mm_set1_ps(face.Z),
            _mm_set1_ps(face.POSITION), _mm_set1_ps(face.U1), _mm_set1_ps(face.U2),
            _mm_set1_ps(face.V1),       _mm_set1_ps(face.V2)};
}

// a where the mask is set, b elsewhere.
__m128 select(__m128 mask, __m128 a, __m128 b) {
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

// Lane l set where bit l is.
__m128 mask_of_bits(unsigned bits) {
    const auto lane = [bits](int l) { return -int((bits >> l) & 1); };
    return _mm_castsi128_ps(_mm_set_epi32(lane(3), lane(2), lane(1), lane(0)));
}

// The sum of squares of (x, y, z) lane by lane, in double as MAG and the micron test sum
// them (the products of two floats are exact in double; the two additions round in
// MAG's order): lanes 0-1 in low, 2-3 in high.
struct DOUBLE_LANES {
    __m128d low, high;
};
DOUBLE_LANES sum_of_squares(__m128 x, __m128 y, __m128 z) {
    auto half = [](__m128 x, __m128 y, __m128 z) {
        const __m128d dx = _mm_cvtps_pd(x), dy = _mm_cvtps_pd(y), dz = _mm_cvtps_pd(z);
        return _mm_add_pd(_mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy)), _mm_mul_pd(dz, dz));
    };
    return {half(x, y, z), half(_mm_movehl_ps(x, x), _mm_movehl_ps(y, y), _mm_movehl_ps(z, z))};
}

// |(x, y, z)| lane by lane as MAG rounds it: the root in double, rounded to float.
__m128 magnitude(__m128 x, __m128 y, __m128 z) {
    const DOUBLE_LANES sum = sum_of_squares(x, y, z);
    return _mm_movelh_ps(_mm_cvtpd_ps(_mm_sqrt_pd(sum.low)), _mm_cvtpd_ps(_mm_sqrt_pd(sum.high)));
}

// Lanes where (x, y, z) is shorter than a micron, as SHORTER_THAN_A_MICRON tells.
__m128 shorter_than_a_micron(__m128 x, __m128 y, __m128 z, double limit) {
    const DOUBLE_LANES sum = sum_of_squares(x, y, z);
    const __m128d below = _mm_set1_pd(limit);
    // Each double lane's mask is two set floats: one from each makes the four lanes.
    return _mm_shuffle_ps(_mm_castpd_ps(_mm_cmplt_pd(sum.low, below)),
                          _mm_castpd_ps(_mm_cmplt_pd(sum.high, below)), _MM_SHUFFLE(2, 0, 2, 0));
}

// What a lane without a walk reads; its results are ignored.
const WALK_TREE::FACE IDLE_FACE{};

// What one reflection of four walks gives: the reflection points, and the lanes where
// the image stands on its target and where the point is a valid reflection.
struct REFLECTIONS {
    __m128 x, y, z;
    unsigned on_target, reflected;
};

// The reflection of each lane's ray from its target toward its node's image, as
// walk_step computes it (FIND_REFLECTION_POINT, the window test, the test of a point that
// coincides with the one before it), in the same operations in the same order.
[[gnu::always_inline]] inline REFLECTIONS reflect(const FACE_LANES& n, __m128i axis, __m128 tx,
                                                  __m128 ty, __m128 tz, __m128 first,
                                                  double micron_limit) {
    __m128 dx = _mm_sub_ps(tx, n.x), dy = _mm_sub_ps(ty, n.y), dz = _mm_sub_ps(tz, n.z);
    const __m128 length = magnitude(dx, dy, dz);
    const __m128 on_target = _mm_cmpeq_ps(length, _mm_setzero_ps());
    dx = _mm_div_ps(dx, length), dy = _mm_div_ps(dy, length), dz = _mm_div_ps(dz, length);
    // The axis normal to each face; a node without one has none set, and its zero
    // direction along the axis leaves it out of reach.
    auto is = [&](int a) { return _mm_castsi128_ps(_mm_cmpeq_epi32(axis, _mm_set1_epi32(a))); };
    const __m128 on_x = is(0), on_y = is(1), on_z = is(2);
    auto along_axis = [&](__m128 x, __m128 y, __m128 z) {
        return _mm_or_ps(_mm_or_ps(_mm_and_ps(on_x, x), _mm_and_ps(on_y, y)), _mm_and_ps(on_z, z));
    };
    const __m128 d_axis = along_axis(dx, dy, dz);
    const __m128 t = _mm_div_ps(_mm_sub_ps(n.position, along_axis(n.x, n.y, n.z)), d_axis);
    const __m128 rx = _mm_add_ps(n.x, _mm_mul_ps(t, dx));
    const __m128 ry = _mm_add_ps(n.y, _mm_mul_ps(t, dy));
    const __m128 rz = _mm_add_ps(n.z, _mm_mul_ps(t, dz));
    // Between image and target: !(t > length) && !(t < 0), as the scalar test reads.
    const __m128 in_reach =
        _mm_and_ps(_mm_cmpneq_ps(d_axis, _mm_setzero_ps()),
                   _mm_and_ps(_mm_cmpngt_ps(t, length), _mm_cmpnlt_ps(t, _mm_setzero_ps())));
    // In-plane coordinates: U is y on an X face and x otherwise, V is y on a Z face and
    // z otherwise.
    const __m128 u = select(on_x, ry, rx), v = select(on_z, ry, rz);
    const __m128 in_window = _mm_and_ps(_mm_and_ps(_mm_cmple_ps(n.u1, u), _mm_cmple_ps(u, n.u2)),
                                        _mm_and_ps(_mm_cmple_ps(n.v1, v), _mm_cmple_ps(v, n.v2)));
    const __m128 apart = _mm_or_ps(
        first, _mm_andnot_ps(shorter_than_a_micron(_mm_sub_ps(rx, tx), _mm_sub_ps(ry, ty),
                                                   _mm_sub_ps(rz, tz), micron_limit),
                             _mm_castsi128_ps(_mm_set1_epi32(-1))));
    REFLECTIONS out{rx, ry, rz, 0, 0};
    out.on_target = unsigned(_mm_movemask_ps(on_target));
    out.reflected = unsigned(_mm_movemask_ps(_mm_and_ps(_mm_and_ps(in_reach, in_window), apart)));
    return out;
}

// Asks the processor to bring node k into cache ahead of its use.
void prefetch(const WALK_TREE::FACE* faces, const WALK_TREE::LINK* links, int k) {
    __builtin_prefetch(faces + k);
    __builtin_prefetch(links + k);
}

// How many images ahead of the one a lane takes their node is asked for.
constexpr std::size_t IMAGES_AHEAD = 16;

}  // namespace

WALK_TREE WALK_TREE::build(const std::vector<IMAGE_NODE>& nodes, int threads) {
    WALK_TREE tree;
    tree.FACES.resize(nodes.size());
    tree.LINKS.resize(nodes.size());
    // Each node is copied on its own: runs of nodes go to the threads.
    constexpr std::size_t NODES_PER_RUN = 1 << 16;
    const std::size_t runs = (nodes.size() + NODES_PER_RUN - 1) / NODES_PER_RUN;
    PARALLEL::FOR_EACH(threads, runs, [&](int, std::size_t run) {
        const std::size_t last = std::min(nodes.size(), (run + 1) * NODES_PER_RUN);
        for (std::size_t k = run * NODES_PER_RUN; k < last; ++k) {
            const IMAGE_RECORD& image = nodes[k].IMAGE;
            tree.FACES[k] = {image.LOCATION.x,  image.LOCATION.y,  image.LOCATION.z,
                             image.POSITION,    image.WINDOW_U[0], image.WINDOW_U[1],
                             image.WINDOW_V[0], image.WINDOW_V[1]};
            const int axis = IMAGE_ORIENTATION_AXIS(image.ORIENTATION);
            const std::int32_t parent = nodes[k].PARENT;
            tree.LINKS[k] = {parent < 0 ? -1 : 4 * parent + (axis < 0 ? 3 : axis),
                             image.WALL_NUMBER};
        }
    });
    return tree;
}

void LANE_WALKS::start(const std::vector<IMAGE_NODE>& nodes, const WALK_TREE& tree,
                       std::span<const int> images, const Vec3& r) {
    nodes_ = &nodes;
    faces_ = tree.FACES.data();
    links_ = tree.LINKS.data();
    images_ = images;
    r_ = r;
    micron_limit_ = MICRON_SQUARED_LIMIT();
    started_ = consumed_ = returned_ = 0;
    position_.fill(-1);
    for (std::size_t j = 0; j < std::min(IMAGES_AHEAD, images.size()); ++j) {
        prefetch(faces_, links_, images[j]);
    }
}

const RAY_PATH* LANE_WALKS::next() {
    while (consumed_ < images_.size()) {
        const std::size_t slot = consumed_ % SLOTS;
        if (consumed_ == started_ || outcome_[slot] == OUTCOME::WALKING) {
            step();
            continue;
        }
        const std::size_t at = consumed_++;
        switch (outcome_[slot]) {
            case OUTCOME::PATH: returned_ = at; return &paths_[slot];
            case OUTCOME::STOP: {
                // Walked alone, the image stops the run here.
                int fail = 1;
                BUILD_PATH(*nodes_, images_[at], r_, paths_[slot], fail);
                if (fail == 0) {
                    returned_ = at;
                    return &paths_[slot];
                }
                break;
            }
            default: break;
        }
    }
    return nullptr;
}

// The node lane's walk reads next: a walk that ends (at the source, or with too many
// nodes) is filed and the lane takes the next image, if the slots hold it; -1 for a lane
// left without a walk. fresh gets the lane's bit when its walk starts here.
int LANE_WALKS::lane_node(int lane, unsigned& fresh) {
    for (;;) {
        if (position_[lane] < 0) {
            if (started_ == images_.size() || started_ == consumed_ + SLOTS) return -1;
            position_[lane] = std::ptrdiff_t(started_);
            node_[lane] = images_[started_];
            count_[lane] = 0;
            outcome_[started_ % SLOTS] = OUTCOME::WALKING;
            if (started_ + IMAGES_AHEAD < images_.size()) {
                prefetch(faces_, links_, images_[started_ + IMAGES_AHEAD]);
            }
            ++started_;
            fresh |= 1u << lane;
        }
        const std::int32_t parent_axis = links_[node_[lane]].PARENT_AXIS;
        // The source (level 0) ends the walk.
        if (parent_axis < 0) {
            finish(lane, OUTCOME::PATH);
            continue;
        }
        if (++count_[lane] > MAX_PATH_NODES) {
            finish(lane, OUTCOME::STOP);
            continue;
        }
        // The parent is read by the next step; its load overlaps this step's arithmetic.
        prefetch(faces_, links_, parent_axis >> 2);
        return node_[lane];
    }
}

void LANE_WALKS::finish(int lane, OUTCOME outcome) {
    const std::size_t slot = std::size_t(position_[lane]) % SLOTS;
    outcome_[slot] = outcome;
    paths_[slot].NUM_PATH_NODES = count_[lane];
    position_[lane] = -1;
}

void LANE_WALKS::step() {
    unsigned fresh = 0, walking = 0;
    int node[LANES];
    const WALK_TREE::FACE* face[LANES];
    for (int l = 0; l < LANES; ++l) {
        node[l] = lane_node(l, fresh);
        face[l] = node[l] < 0 ? &IDLE_FACE : &faces_[node[l]];
        if (node[l] >= 0) walking |= 1u << l;
    }
    if (walking == 0) return;
    auto axis_of = [&](int l) { return node[l] < 0 ? 3 : links_[node[l]].PARENT_AXIS & 3; };
    // Four lanes to a vector; the vectors' work is independent, and interleaves.
    unsigned on_target = 0, reflected = 0;
    for (int q = 0; q < LANES; q += 4) {
        const __m128i axis =
            _mm_set_epi32(axis_of(q + 3), axis_of(q + 2), axis_of(q + 1), axis_of(q));
        // A walk that starts here leaves the receiver; the others the last reflection
        // point.
        const __m128 first = mask_of_bits(fresh >> q);
        const __m128 tx = select(first, _mm_set1_ps(r_.x), _mm_load_ps(&target_x_[q]));
        const __m128 ty = select(first, _mm_set1_ps(r_.y), _mm_load_ps(&target_y_[q]));
        const __m128 tz = select(first, _mm_set1_ps(r_.z), _mm_load_ps(&target_z_[q]));
        const REFLECTIONS out =
            reflect(face_lanes(&face[q]), axis, tx, ty, tz, first, micron_limit_);
        // The points are the targets of the walks that go on.
        _mm_store_ps(&target_x_[q], out.x);
        _mm_store_ps(&target_y_[q], out.y);
        _mm_store_ps(&target_z_[q], out.z);
        on_target |= out.on_target << q;
        reflected |= out.reflected << q;
    }
    for (int l = 0; l < LANES; ++l) {
        if (!((walking >> l) & 1)) continue;
        if ((on_target >> l) & 1) {
            finish(l, OUTCOME::STOP);
        } else if ((reflected >> l) & 1) {
            const WALK_TREE::LINK& link = links_[node[l]];
            PATH_NODE& path_node =
                paths_[std::size_t(position_[l]) % SLOTS].THE_PATH[count_[l] - 1];
            path_node.POINT = {target_x_[l], target_y_[l], target_z_[l]};
            path_node.WALL_NUMBER = link.WALL_NUMBER;
            node_[l] = link.PARENT_AXIS >> 2;
        } else {
            finish(l, OUTCOME::NO_PATH);
        }
    }
}

void FOUR_RECEIVER_WALKS::start(const WALK_TREE& tree, std::span<const int> images,
                                std::span<const Vec3, 4> r) {
    faces_ = tree.FACES.data();
    links_ = tree.LINKS.data();
    images_ = images;
    for (int l = 0; l < 4; ++l) {
        x_[std::size_t(l)] = r[std::size_t(l)].x;
        y_[std::size_t(l)] = r[std::size_t(l)].y;
        z_[std::size_t(l)] = r[std::size_t(l)].z;
    }
    micron_limit_ = MICRON_SQUARED_LIMIT();
    started_ = consumed_ = returned_ = 0;
    for (WALK& walk : walks_) walk.position = -1;
    for (std::size_t j = 0; j < std::min(IMAGES_AHEAD, images.size()); ++j) {
        prefetch(faces_, links_, images[j]);
    }
}

int FOUR_RECEIVER_WALKS::walk_next() {
    while (consumed_ == started_ || slots_[consumed_ % SLOTS].outcome == WALKING) step();
    returned_ = consumed_++ % SLOTS;
    return slots_[returned_].outcome;
}

// The node the walk reads next: a walk that ends (at the source, or with too many nodes)
// is filed and takes the next image, if the slots hold it; -1 for a walk left without
// an image.
int FOUR_RECEIVER_WALKS::walk_node(WALK& walk) {
    for (;;) {
        if (walk.position < 0) {
            if (started_ == images_.size() || started_ == consumed_ + SLOTS) return -1;
            walk.position = std::ptrdiff_t(started_);
            walk.node = images_[started_];
            walk.count = 0;
            walk.walking = 0xF;
            walk.x = x_, walk.y = y_, walk.z = z_;
            slots_[started_ % SLOTS].outcome = WALKING;
            if (started_ + IMAGES_AHEAD < images_.size()) {
                prefetch(faces_, links_, images_[started_ + IMAGES_AHEAD]);
            }
            ++started_;
        }
        const std::int32_t parent_axis = links_[walk.node].PARENT_AXIS;
        // The source (level 0) ends the walk.
        if (parent_axis < 0) {
            for (RAY_PATH& path : slots_[std::size_t(walk.position) % SLOTS].paths) {
                path.NUM_PATH_NODES = walk.count;
            }
            finish(walk, int(walk.walking));
            continue;
        }
        if (++walk.count > MAX_PATH_NODES) {
            finish(walk, STOP);
            continue;
        }
        prefetch(faces_, links_, parent_axis >> 2);
        return walk.node;
    }
}

void FOUR_RECEIVER_WALKS::finish(WALK& walk, int outcome) {
    slots_[std::size_t(walk.position) % SLOTS].outcome = outcome;
    walk.position = -1;
}

void FOUR_RECEIVER_WALKS::step() {
    int node[WALKS];
    for (int w = 0; w < WALKS; ++w) node[w] = walk_node(walks_[std::size_t(w)]);
    // The reflections of the walks first, with no branch between them, so that their
    // chains overlap.
    REFLECTIONS out[WALKS];
    for (int w = 0; w < WALKS; ++w) {
        const WALK& walk = walks_[std::size_t(w)];
        const bool idle = node[w] < 0;
        const WALK_TREE::FACE& face = idle ? IDLE_FACE : faces_[node[w]];
        const int axis = idle ? 3 : links_[node[w]].PARENT_AXIS & 3;
        // A walk's first reflection leaves the receiver: no point before it to coincide
        // with.
        const __m128 first = _mm_castsi128_ps(_mm_set1_epi32(walk.count == 1 ? -1 : 0));
        out[w] =
            reflect(broadcast_face(face), _mm_set1_epi32(axis), _mm_load_ps(walk.x.data()),
                    _mm_load_ps(walk.y.data()), _mm_load_ps(walk.z.data()), first, micron_limit_);
    }
    for (int w = 0; w < WALKS; ++w) {
        if (node[w] < 0) continue;
        WALK& walk = walks_[std::size_t(w)];
        // A lane whose walk failed earlier idles: only the walking lanes count.
        if (out[w].on_target & walk.walking) {
            finish(walk, STOP);
            continue;
        }
        walk.walking &= out[w].reflected;
        if (walk.walking == 0) {
            finish(walk, 0);
            continue;
        }
        // The points are the targets of the next reflection.
        _mm_store_ps(walk.x.data(), out[w].x);
        _mm_store_ps(walk.y.data(), out[w].y);
        _mm_store_ps(walk.z.data(), out[w].z);
        const WALK_TREE::LINK link = links_[node[w]];
        SLOT& slot = slots_[std::size_t(walk.position) % SLOTS];
        for (unsigned left = walk.walking; left != 0; left &= left - 1) {
            const auto l = std::size_t(std::countr_zero(left));
            PATH_NODE& path_node = slot.paths[l].THE_PATH[std::size_t(walk.count - 1)];
            path_node.POINT = {walk.x[l], walk.y[l], walk.z[l]};
            path_node.WALL_NUMBER = link.WALL_NUMBER;
        }
        walk.node = link.PARENT_AXIS >> 2;
    }
}

}  // namespace PATH_AND_FIELD_CALCULATION
