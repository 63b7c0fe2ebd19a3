// wavix: predicts the electric field of one transmitting antenna inside a building.
//
// Usage: wavix [options] [deck]   (wavix --help lists the options)
// Built with MPI (-DWAVIX_MPI=ON) it also runs as a job: mpirun -n 4 wavix --batch deck.
#include <iostream>
#include <string>
#include <vector>

#include "driver/command_line.h"
#include "driver/wavix.h"
#include "io/interrupts.h"
#ifdef WAVIX_MPI
#include "driver/cluster.h"
#endif

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    // A signal stops the run at its next safe point, with its files and manifest in order.
    INTERRUPTS::INSTALL();
#ifdef WAVIX_MPI
    // Only the first process of a job talks; the others' standard streams are silenced.
    CLUSTER::JOB job(argc, argv);
#endif
    const COMMAND_LINE::Options options =
        COMMAND_LINE::PARSE(std::vector<std::string>(argv + 1, argv + argc));
    if (!options.error.empty()) {
        std::cerr << "wavix: " << options.error << " (wavix --help lists the options)\n";
        return 2;
    }
    if (options.help) {
        std::cout << COMMAND_LINE::USAGE();
        return 0;
    }
    if (options.version) {
        std::cout << COMMAND_LINE::VERSION_TEXT();
        return 0;
    }
    CONSOLE::Console console(std::cin, std::cout);
#ifdef WAVIX_MPI
    return job.RUN(console, options);
#else
    return WAVIX::RUN(console, options);
#endif
}
