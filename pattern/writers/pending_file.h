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

    // Writes the whole text under the temporary name; "" or why it failed (the system's
    // words). The temporary file is created anew, never through a link already there.
    std::string write(const std::string& text);
    // Renames the written file to its name (replacing a file or a link of that name, not
    // what a link points to); "" or why it failed.
    std::string commit();

  private:
    std::string path_, temporary_;
};

}  // namespace wavix_pattern
