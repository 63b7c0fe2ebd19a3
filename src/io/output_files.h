// Where the run's files go, and which files this run wrote.
//
// Every file the program creates is opened through path(): the name is placed in the
// output directory (the current directory unless the command line chose another) and
// remembered, so that a manifest of the run can list exactly the files it wrote.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace OUTPUT_FILES {

// The output directory; empty means the current directory.
void set_directory(std::string directory);
const std::string& directory();

// The path of file `name` in the output directory (no trailing blanks), recorded as
// written by this run.
std::string path(std::string_view name);
// The same path, not recorded (for deleting the files of an earlier run).
std::string located(std::string_view name);

// The names given to path(), in the order they were first written.
const std::vector<std::string>& written();

// Forgets the written files, for a fresh run (the directory is a setting of the process
// and stays).
void reset();

}  // namespace OUTPUT_FILES
