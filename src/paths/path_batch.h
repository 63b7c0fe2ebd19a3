// The fields of a receiver's ray paths, worked out a batch of paths at a time.
//
// Each path is first recorded: the source's field leaving along it, every wall it meets
// in order (panel, direction of the ray, reflected or transmitted) and its unfolded
// length. The coefficients of all recorded interactions are then computed per wall class
// and kind, several cosines at a time (COEFFICIENT_BATCH), and each path's field is
// finished from them in the recorded order, eight paths side by side in vector lanes.
// Those are the operations of one path at a time on the same values, so the fields have
// the same bits; a wall met again at a cosine it was just met at (parallel panels of one
// type on one segment, the walls of a box after reflections at right angles) takes the
// coefficients already worked out.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/vector_operations.h"
#include "paths/panel_table.h"
#include "walls/coefficient_batch.h"
#include "walls/wall_field.h"

namespace PATH_AND_FIELD_CALCULATION {

class PATH_BATCH {
  public:
    // Paths recorded before the batch is worked out: enough for a receiver's paths to
    // fill the vector lanes of each wall class.
    static constexpr int MAX_PATHS = 256;

    // A new path whose field leaving the source is source_field.
    void start_path(const CVec3& source_field);
    // The path's next wall: a reflection (nothing for a ray that grazes the wall) or a
    // transmission, the ray travelling along the unit vector dir.
    void add_reflection(const PANEL& panel, const Vec3& dir);
    void add_transmission(const PANEL& panel, const Vec3& dir);
    // The path ends, pathlen m long; with spreading its field still takes e^{-j BETA0 L}/L
    // (the source's field toward a first wall does not yet hold it).
    void end_path(REAL pathlen, bool spreading);
    // The path ends with a segment of no length: it brings no field.
    void end_dead_path();
    // The last path's field bound (PATH_SPLIT) and whether it is weak.
    void set_bound(double bound, bool weak) {
        paths_.back().bound = bound;
        paths_.back().weak = weak;
    }

    int size() const { return int(paths_.size()); }
    bool full() const { return size() >= MAX_PATHS; }

    // Works out the fields of the recorded paths.
    void evaluate();
    // After evaluate: path j's field and length (j in recording order).
    const CVec3& field(int j) const { return paths_[std::size_t(j)].field; }
    REAL pathlen(int j) const { return paths_[std::size_t(j)].pathlen; }
    double bound(int j) const { return paths_[std::size_t(j)].bound; }
    bool weak(int j) const { return paths_[std::size_t(j)].weak; }

    // Forgets the paths, keeping the memory for the next batch.
    void clear();

  private:
    // Where a step's coefficients are: groups_[group].values[index].
    struct COEFFICIENT_PLACE {
        int group, index;
    };
    struct PATH {
        CVec3 field;  // the source's field, then the path's
        REAL pathlen = 0.0f;
        int first_step = 0, num_steps = 0;
        // A dead path brings no field: it keeps a zero field, no steps and no spreading.
        bool spreading = false;
        bool weak = false;  // below the level of a split (PATH_SPLIT)
        double bound = std::numeric_limits<double>::infinity();
    };
    // The interactions of one panel class and kind: group 2 * CLASS + transmitted.
    struct GROUP {
        const PANEL* panel = nullptr;  // any panel of the class
        std::vector<REAL> cosines;
        std::vector<WALL_FIELD::COEFFICIENTS> values;
        // Per axis of the panels, the last cosine's bits and its index.
        std::array<std::uint32_t, 3> last_bits{};
        std::array<int, 3> last_index{};
    };
    // A cosine is never negative, so no cosine has all bits set.
    static constexpr std::uint32_t NO_COSINE = 0xFFFFFFFFu;
    // Inlined into the path's recording: it runs for every wall a path meets.
    [[gnu::always_inline]] void add_step(const PANEL& panel, const Vec3& dir, REAL cos_inc,
                                         bool reflected);
    // Group g's first step, on this panel.
    void start_group(const PANEL& panel, int g);
    // The coefficients the batch worked out for a step.
    const WALL_FIELD::COEFFICIENTS& coefficients(const COEFFICIENT_PLACE& place) const {
        return groups_[std::size_t(place.group)].values[std::size_t(place.index)];
    }
    void apply_step(int k, CVec3& field) const;
    // Finishes the field of one path, one wall at a time.
    void finish_one(PATH& path) const;
    // Finishes the fields of the paths order[0..count) side by side, one in each vector
    // lane (count at most the lanes' width); returns the lanes (bit l for order[l]) whose
    // path met a value the lanes do not treat as the one-path code does, left unfinished.
    unsigned finish_side_by_side(const int* order, int count);
    // Puts the paths in order_ by their number of walls.
    void sort_by_walls();

    // A wall a path meets: the wall's normal, the ray's direction, whether the wall
    // reflects the ray, and where the coefficients are.
    struct STEP {
        Vec3 normal, dir;
        bool reflected;
        COEFFICIENT_PLACE place;
    };
    // Per step (wall met), in recording order.
    std::vector<STEP> steps_;
    std::vector<PATH> paths_;
    std::vector<GROUP> groups_;
    std::vector<int> used_groups_;
    // The paths by their number of steps, so that paths side by side have about as many.
    std::vector<int> order_;
};

inline void PATH_BATCH::add_reflection(const PANEL& panel, const Vec3& dir) {
    const REAL c = WALL_FIELD::cos_of_incidence(panel.normal(), dir);
    if (WALL_FIELD::reflects(c)) add_step(panel, dir, c, true);
}

inline void PATH_BATCH::add_transmission(const PANEL& panel, const Vec3& dir) {
    add_step(panel, dir, WALL_FIELD::cos_of_incidence(panel.normal(), dir), false);
}

inline void PATH_BATCH::add_step(const PANEL& panel, const Vec3& dir, REAL cos_inc,
                                 bool reflected) {
    const int g = 2 * panel.CLASS + int(!reflected);
    if (g >= int(groups_.size())) groups_.resize(std::size_t(g) + 1);
    GROUP& group = groups_[std::size_t(g)];
    if (!group.panel) start_group(panel, g);
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(cos_inc);
    const std::size_t axis = std::size_t(panel.AXIS);
    if (group.last_bits[axis] != bits) {
        group.last_bits[axis] = bits;
        group.last_index[axis] = int(group.cosines.size());
        group.cosines.push_back(cos_inc);
    }
    steps_.push_back({panel.normal(), dir, reflected, {g, group.last_index[axis]}});
}

}  // namespace PATH_AND_FIELD_CALCULATION
