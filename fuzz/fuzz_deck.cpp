// The bytes are a deck, run from start to stop with the console input ended after the
// deck's name. The name is given as on the command line, or now and then typed at the
// prompt in one of the forms the file-name completion turns into the deck's name. One
// input in eight evaluates its receivers on two threads.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "fuzz_support.h"

namespace {

using namespace std::string_view_literals;

struct NameForm {
    std::string_view prompt;  // typed at the prompt ("" : none)
    std::string_view preset;  // given as on the command line ("" : none)
};

// The typed forms open deck.wvi, except the last four: a name kept as typed that names no
// file, an empty answer, a name that begins with a NUL character (taken as no name), and a
// console that ends before the name.
constexpr NameForm TYPED[] = {
    {"deck\n"sv, ""sv},     {"  Deck\n"sv, ""sv}, {"DECK.\n"sv, ""sv},
    {"deck.wvi\n"sv, ""sv}, {"deck.wvi"sv, ""sv}, {"Deck.WVI\n"sv, ""sv},
    {"\n"sv, ""sv},         {"\0deck\n"sv, ""sv}, {""sv, ""sv},
};
constexpr NameForm GIVEN[] = {{"", "deck.wvi"}, {"", "deck"}};

// Mostly the command-line form, one input in four through the prompt.
const NameForm& name_form(std::uint32_t h) {
    if (h % 4 != 0) return GIVEN[(h >> 2) % 2];
    return TYPED[(h >> 2) % std::size(TYPED)];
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
    const std::uint32_t h = FUZZ::hash(deck);
    const NameForm& form = name_form(h);
    setenv("WAVIX_THREADS", (h >> 8) % 8 == 0 ? "2" : "1", 1);
    if (!FUZZ::affordable(std::string(form.prompt), std::string(form.preset))) {
        FUZZ::note("deck over the caps: not run");
        return -1;
    }
    const FUZZ::Run run = FUZZ::run_wavix(std::string(form.prompt), std::string(form.preset));
    FUZZ::require_run_promises(run, {"deck.wvi"}, deck);
    FUZZ::require_no_asterisk_fields(run, {"deck.wvi"}, deck);
    FUZZ::require_manifest_matches_files(run);
    return 0;
}
