// What the fuzz targets share: the private working directory of the process, one in-process
// run of wavix, and the promises every run must keep.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "driver/command_line.h"

namespace FUZZ {

// A small room of two brick walls and a floor with a dipole at (1, 1, 1.5) m, with no
// receivers yet: the fixed deck of the targets whose bytes are not the deck.
extern const std::string_view SMALL_ROOM;

// Call from LLVMFuzzerInitialize. Makes the paths among the arguments absolute (corpus
// directories, dictionary, artifact prefix: the process leaves its starting directory),
// makes a private temporary directory and moves into it, and runs the receivers on one
// thread.
void prepare_process(int* argc, char*** argv);

// The private directory, the process's current directory from then on.
const std::string& work_dir();

// Removes every file of the private directory.
void clear_work_dir();

void write_file(const std::string& name, std::string_view bytes);

// A hash of the input (FNV-1a), for choices that must follow from the input alone.
std::uint32_t hash(std::string_view bytes);

// Stops the process with a message when a promise is broken; libFuzzer saves the input.
void require(bool condition, std::string_view what, std::string_view detail = {});

// A line on standard error when WAVIX_FUZZ_VERBOSE is set (to see what an input did).
void note(const std::string& text);

// True when `text` holds "nan" or "inf"/"infinity" (any case, optionally signed) as a word
// of its own, which is how a non-finite number is printed ("-infinity (no cutoff)", the
// words for a zero cutoff, is not a number). A word that also stands anywhere in `input` is
// not counted: the run may echo names and lines of its input.
bool prints_non_finite(std::string_view text, std::string_view input);

// Every file of the private directory except those named in `inputs`: none may print a
// non-finite number.
void require_finite_files(const std::vector<std::string>& inputs, std::string_view input);

struct Run {
    int status = -1;
    std::string console;  // everything written on the console
};

// Whether the run of the deck `deck_file` asks for a bounded amount of work: the deck
// is read and the derived quantities set (an in-process pre-pass), then the receivers,
// transmitter positions and the reach of the image tree are compared with the caps of the
// targets. Decks that stop while being read are always affordable.
bool affordable(const std::string& prompt_answer, const std::string& preset);

// One whole run of wavix in the private directory, from a fresh state. `prompt_answer`
// is the console input (the deck's name given at the prompt, or nothing); `preset` the
// deck's name given as on the command line (or nothing). The console input ends after it.
Run run_wavix(const std::string& prompt_answer, const std::string& preset);
// The same with the options of a command line.
Run run_wavix(const std::string& prompt_answer, const COMMAND_LINE::Options& options);

// The promises of every run: status 0 or 1; the stop line last; no fatal message in a run
// that ends with status 0; no non-finite number on the console or in any written file.
void require_run_promises(const Run& run, const std::vector<std::string>& inputs,
                          std::string_view input);

// The promise of a run that ends normally (status 0): no number written as a field of
// asterisks (too large for its columns, or not a number) on the console or in any file
// but the inputs. Asterisks that the input itself holds may be echoed (a title line of
// stars): only a run of asterisks longer than any in the input counts.
void require_no_asterisk_fields(const Run& run, const std::vector<std::string>& inputs,
                                std::string_view input);

// The run manifest tells how the run ended as its exit status does, and says "normal end"
// only when every file it lists is in the work directory with the size it gives.
void require_manifest_matches_files(const Run& run);

}  // namespace FUZZ
