// What a run writes of the paths the receiver loop reports: the ray lists (RAYLISTS.DAT,
// with the RAYLIST command) and, for a single receiver, its rays drawn into the plan and
// their records in the rays file when one is open.
#pragma once

#include <string>

#include "io/output_files.h"
#include "paths/path_and_field.h"

namespace PATH_REPORTS {

class RAY_OUTPUT final : public PATH_AND_FIELD_CALCULATION::PATH_SINK {
  public:
    RAY_OUTPUT(bool listing, bool single_receiver) : listing_(listing), single_(single_receiver) {}
    // Whether there is anything to write at all.
    bool wanted() const { return listing_ || single_; }

    // The drawing is written as the paths come, so a single receiver stays on one thread.
    bool concurrent() const override { return !single_; }
    void loop_start() override;
    void loop_end() override;
    void receiver_start(const Vec3& r, std::string& held) override;
    void path_found(const PATH_AND_FIELD_CALCULATION::RAY_PATH& path, const Vec3& r, REAL pathlen,
                    REAL magnitude, std::string& held) override;
    void receiver_end(std::string& held) override;
    void receiver_done(const std::string& held) override;

  private:
    bool listing_;
    bool single_;
    OUTPUT_FILES::OUTPUT_FILE raylists_;
};

}  // namespace PATH_REPORTS
