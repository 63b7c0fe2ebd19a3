// Where the run's files go, how they are written, and which files this run wrote.
//
// Every file the program creates is an OUTPUT_FILE: its name is placed in the output
// directory (the current directory unless the command line chose another) and recorded
// with the number of bytes that reached it, so that the run manifest lists exactly the
// files of this run and their sizes. Every write is checked: a record that cannot be
// written (a full disk, a file-size limit, a closed pipe) stops the run when the file is
// flushed or closed, with the system's reason on standard error.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace OUTPUT_FILES {

// The output directory; empty means the current directory.
void set_directory(std::string directory);
const std::string& directory();

// The path of file `name` in the output directory (no trailing blanks).
std::string located(std::string_view name);

// A check run writes nothing: files open onto nothing and removals are skipped.
void set_discarding(bool discard);
bool discarding();

// Removes a file an earlier run left (no error when it is missing). A symbolic link at the
// name stops the run: "Fatal error: cannot remove the file NAME".
void remove(std::string_view name);

// A file of this run: its name and the bytes written to it.
struct WRITTEN {
    std::string name;
    std::uint64_t bytes = 0;
};
// The files opened by this run, in the order they were first opened.
std::vector<WRITTEN> written();

// Stops the run when a file closed without a check (by going out of scope) lost data.
void CHECK_ALL_WRITTEN();

// Forgets the written files, for a fresh run (the directory is a setting of the process
// and stays; so does discarding).
void reset();

// The lock file of an output directory: one run at a time writes into a directory.
inline constexpr const char* LOCK_FILE = ".wavix.lock";

// An advisory lock (flock) on the lock file of the output directory, held from take()
// until the object goes. It dies with the process, so a killed run leaves no lock.
class DIRECTORY_LOCK {
  public:
    DIRECTORY_LOCK() = default;
    ~DIRECTORY_LOCK();
    DIRECTORY_LOCK(const DIRECTORY_LOCK&) = delete;
    DIRECTORY_LOCK& operator=(const DIRECTORY_LOCK&) = delete;
    // False when another process holds the lock, or when the lock file is refused: a
    // symbolic link or not a regular file, which is never opened (refusal() tells). A lock
    // file that cannot be made (a directory that cannot be written) is no lock and no
    // refusal: the run's first file will say what is wrong.
    bool take();
    // Why take() refused the lock file (an error of SAFE_CREATE); 0 when it did not.
    int refusal() const { return refusal_; }

  private:
    int fd_ = -1;
    int refusal_ = 0;
};

enum class MODE {
    CREATE,   // created or emptied, written in place
    REPLACE,  // written under a temporary name and renamed over the old file when
              // closed, so that a reader never sees it half written
};

// One output file: a stream whose records go to the file through a checked buffer.
class OUTPUT_FILE : public std::ostream {
  public:
    OUTPUT_FILE();
    explicit OUTPUT_FILE(std::string_view name, MODE mode = MODE::CREATE);
    // Closes the file; a write that failed here is remembered for CHECK_ALL_WRITTEN.
    ~OUTPUT_FILE() override;
    OUTPUT_FILE(OUTPUT_FILE&& other);
    OUTPUT_FILE& operator=(OUTPUT_FILE&& other);

    // Creates the file (a file already open is released first); one that cannot be
    // created stops the run: "Fatal error: cannot create the file NAME". A symbolic link at
    // the name, or at the temporary name NAME.tmp of a replaced file, is never followed: it
    // stops the run the same way, naming it.
    void open(std::string_view name, MODE mode = MODE::CREATE);
    bool is_open() const;
    // Sends the buffered records to the file; a failure stops the run:
    // "Fatal error: cannot write the file NAME".
    void flush_checked();
    // Flushes, closes and checks the file (nothing when it is not open).
    void close();
    // Closes the file without stopping the run: what can be written is, a failure is only
    // remembered. False when something did not reach the file.
    bool release();

  private:
    class Buffer;
    std::unique_ptr<Buffer> buffer_;
};

}  // namespace OUTPUT_FILES
