// wavix: predicts the electric field of one transmitting antenna inside a building.
//
// Usage: wavix [deck]   (without a deck name the program asks for it)
#include "driver/wavix.h"

#include <iostream>
#include <string>

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    if (argc > 2) {
        std::cerr << "usage: wavix [input-deck]\n";
        return 2;
    }
    CONSOLE::Console console(std::cin, std::cout);
    return WAVIX::RUN(console, argc == 2 ? std::string(argv[1]) : std::string());
}
