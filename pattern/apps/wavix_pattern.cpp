// wavix-pattern: an MSI/Planet antenna pattern file to the solution file of IMPORT.
#include <csignal>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "pattern/command/pattern_command.h"

int main(int argc, char** argv) {
    // A closed standard output fails the write (reported, exit status 1, no file left)
    // instead of killing the tool between writing the file and naming it.
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    try {
        return wavix_pattern::run_wavix_pattern(arguments, std::cout, std::cerr);
    } catch (const std::exception& failure) {
        std::cerr << "wavix-pattern: " << failure.what() << '\n';
        return wavix_pattern::kExitBadFile;
    }
}
