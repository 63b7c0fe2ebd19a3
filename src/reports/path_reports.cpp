/*
 * Turns the receiver loop's callbacks into list text and pen strokes. When listing, loop_start
 * opens the ray list, each receiver's entries gather in the caller's held string, and
 * receiver_done writes that string in one piece before loop_end closes the file. For a single
 * receiver, rays are drawn as they are reported, through the pen state kept in THE_GRAPHICS. Both
 * modes can be on together.
 */
#include "reports/path_reports.h"

#include "io/output_files.h"
#include "io/records.h"
#include "reports/graphics.h"
#include "results/receivers.h"
#include "results/result_files.h"
#include "sources/sources.h"

namespace PATH_REPORTS {

using PATH_AND_FIELD_CALCULATION::RAY_PATH;
using RECORDS::FMT;
using RECORDS::FREE;

namespace {

constexpr std::string_view RAYLISTS = "RAYLISTS.DAT";

void DRAW_THE_OBSERVER(const Vec3& r) {
    const REAL zshift = THE_GRAPHICS::state().ZSHIFT;
    THE_GRAPHICS::DRAW_CROSS(r.x, r.y);
    THE_GRAPHICS::DRAW_CROSS(r.x, zshift + r.z);
}

// Draws the ray as two polylines, plan first, then elevation with z raised by ZSHIFT. They share
// one pen, so the first must be finished before the second START_LINE.
void ADD_PATH_TO_GRAPHICS(const RAY_PATH& path, const Vec3& r) {
    const Vec3 s = SOURCE_BASE_CLASS::state().SOURCE_LOCATION;
    const REAL zshift = THE_GRAPHICS::state().ZSHIFT;
    const int n = path.NUM_PATH_NODES;
    THE_GRAPHICS::START_LINE(s.x, s.y);
    // Nodes are stored from the receiver's end, so counting down follows the ray from the source:
    // n = 2 gives s, THE_PATH[1], THE_PATH[0], r. With n = 0 the source joins the receiver
    // directly.
    for (int k = n; k >= 1; --k) {
        THE_GRAPHICS::JOIN_WITH_SOLID_LINE(path.THE_PATH[k - 1].POINT.x,
                                           path.THE_PATH[k - 1].POINT.y);
    }
    THE_GRAPHICS::JOIN_WITH_SOLID_LINE(r.x, r.y);
    THE_GRAPHICS::START_LINE(s.x, zshift + s.z);
    for (int k = n; k >= 1; --k) {
        THE_GRAPHICS::JOIN_WITH_SOLID_LINE(path.THE_PATH[k - 1].POINT.x,
                                           zshift + path.THE_PATH[k - 1].POINT.z);
    }
    THE_GRAPHICS::JOIN_WITH_SOLID_LINE(r.x, zshift + r.z);
}

void append_record(std::string& text, const std::string& record) {
    text += record;
    text += '\n';
}

// The path's entry in the ray list.
void list_path(std::string& text, const RAY_PATH& path, REAL pathlen, REAL magnitude) {
    const RECORDS::Destination to(RAYLISTS);
    const int n = path.NUM_PATH_NODES;
    if (n == 0) {
        append_record(text, FREE("Direct ray"));
    } else {
        append_record(text, FREE("Number of refletion points in this path: ", n));
        // Counts down as the drawing does, so points are listed from transmitter to receiver.
        for (int k = n; k >= 1; --k) {
            const Vec3& p = path.THE_PATH[k - 1].POINT;
            append_record(text, FMT("(' Reflection poin:',3F10.2)", {p.x, p.y, p.z}));
        }
    }
    append_record(text, FREE(pathlen, magnitude));
}

}  // namespace

void RAY_OUTPUT::loop_start() {
    if (!listing_) return;
    const RECORDS::Destination to(RAYLISTS);
    raylists_.open("RAYLISTS.DAT");
    const Vec3 s = SOURCE_BASE_CLASS::state().SOURCE_LOCATION;
    raylists_ << FREE("Transmitter location: ", s.x, s.y, s.z) << '\n';
}

void RAY_OUTPUT::loop_end() {
    if (!listing_) return;
    raylists_ << FMT("(' End of the list of rays.')") << '\n';
    raylists_.close();
}

void RAY_OUTPUT::receiver_start(const Vec3& r, std::string& held) {
    if (listing_) {
        const RECORDS::Destination to(RAYLISTS);
        append_record(held, FREE("Receiver location: ", r.x, r.y, r.z));
    }
    if (single_) DRAW_THE_OBSERVER(r);
}

// The list entry only extends held, while the drawing and the distance record go out at once,
// which is why concurrent() is false for a single receiver.
void RAY_OUTPUT::path_found(const RAY_PATH& path, const Vec3& r, REAL pathlen, REAL magnitude,
                            std::string& held) {
    if (listing_) list_path(held, path, pathlen, magnitude);
    if (single_) {
        ADD_PATH_TO_GRAPHICS(path, r);
        THE_RECEIVERS::WRITE_DISTANCE_AND_FIELD(pathlen, magnitude, THE_RECEIVERS::state().RPLFLAG);
    }
}

void RAY_OUTPUT::receiver_end(std::string& held) {
    if (listing_) append_record(held, FREE("End of the ray list for this observer."));
}

// Entries stay out of raylists_ until here, so one receiver's text is not split by another's.
void RAY_OUTPUT::receiver_done(const std::string& held) {
    if (listing_) raylists_ << held;
}

}  // namespace PATH_REPORTS
