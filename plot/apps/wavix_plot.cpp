// wavix-plot: pictures of a finished WAVIX run (plan, heat maps, curves) as SVG, and index.html.
#include <csignal>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "plot/run/plot_run.h"

int main(int argc, char** argv) {
    // Under a file-size limit a write beyond it fails (EFBIG) instead of killing the process,
    // so that the cut file is removed and the failure reported.
    std::signal(SIGXFSZ, SIG_IGN);
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    try {
        return wavix_plot::run_wavix_plot(arguments, std::cout, std::cerr);
    } catch (const std::exception& failure) {
        // Out of memory or a file system failure beyond the checks: a message, not a crash.
        std::cerr << "wavix-plot: " << failure.what() << '\n';
        return wavix_plot::kExitFailed;
    }
}
