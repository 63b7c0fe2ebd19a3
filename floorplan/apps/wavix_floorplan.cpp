// wavix-floorplan: a DXF floor plan to the POINT and DEFINEWALL lines of a deck.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "floorplan/command/floorplan_command.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    try {
        return wavix_floorplan::run_wavix_floorplan(arguments, std::cout, std::cerr);
    } catch (const std::exception& failure) {
        std::cerr << "wavix-floorplan: " << failure.what() << '\n';
        return wavix_floorplan::kExitBadInput;
    }
}
