// What the targets of wavix-plot share: one run of the tool on the private directory and
// the promises it must keep.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "plot/run/plot_run.h"

namespace FUZZ {

// The heat maps' unit of choice k: dBm, dBµV/m, dB re 1 V/m, V/m, in turn.
wavix_plot::FieldUnit unit_choice(unsigned k);

// Draws every picture of the private directory with `options` and checks that the tool
// finishes, that it fails (exit status 1) exactly when it refuses something on standard
// error, and that neither its messages nor any file it writes prints a non-finite
// number. `inputs` are the files the target wrote there, `input` the fuzzer's bytes.
void require_pictures(wavix_plot::PlotOptions options, const std::vector<std::string>& inputs,
                      std::string_view input);

}  // namespace FUZZ
