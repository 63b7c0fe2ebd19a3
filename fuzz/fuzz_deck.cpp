// The bytes are a deck, run from start to stop with the console input ended after the
// deck's name. The name is given as on the command line, or now and then typed at the
// prompt in one of the forms the file-name completion turns into the deck's name.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"

namespace {

struct NameForm {
    const char* prompt;  // typed at the prompt ("" : none)
    const char* preset;  // given as on the command line ("" : none)
};

// Every form opens deck.wvi except the last, whose name is kept as typed and so names a
// file that does not exist.
constexpr NameForm FORMS[] = {
    {"deck\n", ""},   {"  Deck\n", ""},   {"DECK.\n", ""},  {"deck.wvi\n", ""},
    {"deck.wvi", ""}, {"Deck.WVI\n", ""}, {"", "deck.wvi"}, {"", "deck"},
};

// Mostly the command-line form, one input in four through the prompt.
const NameForm& name_form(std::string_view deck) {
    const std::uint32_t h = FUZZ::hash(deck);
    if (h % 4 != 0) return FORMS[6 + (h >> 2) % 2];
    return FORMS[(h >> 2) % 6];
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    FUZZ::prepare_process(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view deck(reinterpret_cast<const char*>(data), size);
    FUZZ::clear_work_dir();
    FUZZ::write_file("deck.wvi", deck);
    const NameForm& form = name_form(deck);
    if (!FUZZ::affordable(form.prompt, form.preset)) {
        FUZZ::note("deck over the caps: not run");
        return -1;
    }
    const FUZZ::Run run = FUZZ::run_wavix(form.prompt, form.preset);
    FUZZ::require_run_promises(run, {"deck.wvi"}, deck);
    return 0;
}
