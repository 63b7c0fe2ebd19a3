// Creating a file in an output folder without writing through a symbolic link found there.
//
// A results folder may come from elsewhere (an archive keeps its links), so any name a
// program writes may already be a link to a file of the user's outside the folder. No file is
// opened through a link: a new file is made under a temporary name with O_CREAT | O_EXCL |
// O_NOFOLLOW and renamed over its name when whole (a rename replaces a directory entry,
// never what a link points to), and a file written in place is opened with O_NOFOLLOW and
// must be a regular file. A link at a name to be written or removed is refused, not
// replaced: it is reported by its name, and the program stops.
//
// wavix and its tools all create their files here; the routine uses nothing else of the
// program, so a tool can link it alone.
#pragma once

#include <string>

namespace SAFE_CREATE {

// The errors of the routine besides the system's (errno values are positive).
inline constexpr int LINK = -1;         // the name is a symbolic link
inline constexpr int NOT_REGULAR = -2;  // the name is a FIFO, a device or a socket

// The reason in words, for "cannot create PATH: REASON": "it is a symbolic link, and links
// in an output folder are never followed" for LINK, the system's words for an errno value.
std::string REASON(int error);

// 0 when nothing stands at path or what stands there is not a symbolic link; LINK when it is
// one. Checks a name before the work that ends in writing it.
int CHECK_NAME(const std::string& path);

// Opens path for writing in place: created when missing (mode 0666 before the umask), emptied
// when it is a regular file. Returns the descriptor, or -1 with `error` set (LINK,
// NOT_REGULAR or errno).
int OPEN_IN_PLACE(const std::string& path, int& error);

// Creates `temporary` anew for writing, to be renamed over its final name by RENAME_OVER. A
// regular file left there (by a run that was killed) is removed first. Returns the
// descriptor, or -1 with `error` set (LINK, NOT_REGULAR or errno).
int OPEN_TEMPORARY(const std::string& temporary, int& error);

// Puts the whole file `temporary` in the place of path; 0, LINK when path is a symbolic link
// (the temporary file stays for the caller to remove), or errno.
int RENAME_OVER(const std::string& temporary, const std::string& path);

// Removes the file at path, a result of an earlier run; 0 when it is gone or was never
// there, LINK when path is a symbolic link (left in place), or errno.
int REMOVE(const std::string& path);

}  // namespace SAFE_CREATE
