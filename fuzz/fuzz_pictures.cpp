#include "fuzz_pictures.h"

#include <sstream>

#include "fuzz_support.h"

namespace FUZZ {

wavix_plot::FieldUnit unit_choice(unsigned k) {
    constexpr wavix_plot::FieldUnit UNITS[] = {
        wavix_plot::FieldUnit::Dbm, wavix_plot::FieldUnit::Dbuv, wavix_plot::FieldUnit::Db,
        wavix_plot::FieldUnit::Vm};
    return UNITS[k % 4];
}

void require_pictures(wavix_plot::PlotOptions options, const std::vector<std::string>& inputs,
                      std::string_view input) {
    options.directory = work_dir();
    std::ostringstream out, err;
    const int status = wavix_plot::make_pictures(options, out, err);
    const std::string messages = out.str() + err.str();
    require(status == wavix_plot::kExitDone || status == wavix_plot::kExitFailed,
            "wavix-plot gave an exit status of neither success nor failure", messages);
    // A write failure is a line of the tool's own; the input's bytes may be quoted inside
    // another message (a JSON syntax error shows what it last read).
    require(("\n" + messages).find("\nwavix-plot: cannot write ") == std::string::npos,
            "wavix-plot could not write into a writable directory", messages);
    // Every refusal is told on standard error and fails the run; a run without one succeeds.
    require((status == wavix_plot::kExitDone) == err.str().empty(),
            "the exit status does not match the refusals told", messages);
    require(!prints_non_finite(messages, input), "a non-finite number in the messages", messages);
    require_finite_files(inputs, input);
}

}  // namespace FUZZ
