// A file written whole or not at all: under a temporary name in its own folder, renamed
// over its name when it is complete and everything else has gone well.
#pragma once

#include <string>

namespace wavix_pattern {

class PendingFile {
  public:
    explicit PendingFile(std::string path) : path_(std::move(path)) {}
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // Writes the whole text under the temporary name PATH.PID.tmp; "" or why it failed (the
    // system's words). A symbolic link at the name or at the temporary name is refused,
    // never followed (the reason names the temporary name when it is the one refused).
    std::string write(const std::string& text);
    // Renames the written file to its name (a file of that name is replaced, a symbolic
    // link refused); "" or why it failed.
    std::string commit();

  private:
    std::string path_, temporary_;
};

}  // namespace wavix_pattern
