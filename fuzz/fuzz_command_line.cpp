// The bytes are the arguments of wavix's command line, one word per NUL-separated piece (a
// word of argv cannot hold a NUL; it can hold a newline). The parse must give either a usage
// error (exit status 2) or options that keep the deck path and the output directory as they
// were typed, and that a canonical command line gives back unchanged. One good command line in
// four then runs the program on a tiny fixed deck in the private directory, with the deck path
// and the output directory kept inside it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "driver/command_line.h"
#include "fuzz_support.h"

namespace {

namespace fs = std::filesystem;
using COMMAND_LINE::Options;

// The small room with one receiver.
constexpr std::string_view RECEIVER =
    "POINT RX 3.0 2.0 1.5\n"
    "RCVRPOINT RX\n";

std::vector<std::string> split_words(std::string_view bytes) {
    std::vector<std::string> words;
    if (bytes.empty()) return words;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find('\0', start)) != std::string_view::npos;
         start = end + 1)
        words.emplace_back(bytes.substr(start, end - start));
    words.emplace_back(bytes.substr(start));
    return words;
}

bool same(const Options& a, const Options& b) {
    return a.help == b.help && a.version == b.version && a.batch == b.batch && a.quiet == b.quiet &&
           a.check == b.check && a.output == b.output && a.deck == b.deck && a.error == b.error;
}

bool has_word(const std::vector<std::string>& words, std::string_view word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

// The options written back as a command line of their own.
std::vector<std::string> canonical(const Options& o) {
    std::vector<std::string> words;
    if (o.help) words.push_back("--help");
    if (o.version) words.push_back("--version");
    if (o.batch) words.push_back("--batch");
    if (o.quiet) words.push_back("--quiet");
    if (o.check) words.push_back("--check");
    if (!o.output.empty()) words.push_back("--output=" + o.output);
    if (!o.deck.empty()) words.insert(words.end(), {"--", o.deck});
    return words;
}

void check_parse(const std::vector<std::string>& words, const Options& o) {
    const std::string shown = [&] {
        std::string text;
        for (const std::string& w : words) text += "[" + w + "] ";
        return text;
    }();
    FUZZ::require(same(o, COMMAND_LINE::PARSE(words)), "the parse depends on more than the words",
                  shown);
    const bool any_dash = std::any_of(words.begin(), words.end(), [](const std::string& w) {
        return w.size() > 1 && w[0] == '-';
    });
    if (!any_dash) {
        // Names only: one is the deck; two or more, or an empty one, are a usage error.
        const bool one_deck = words.empty() || (words.size() == 1 && !words[0].empty());
        FUZZ::require(o.error.empty() == one_deck, "names only, wrong outcome", shown);
        if (words.size() == 1)
            FUZZ::require(o.deck == words[0], "the deck path was not kept", shown);
    }
    if (!o.error.empty()) return;  // exit status 2
    FUZZ::require(!o.help || has_word(words, "--help") || has_word(words, "-h"),
                  "help without --help", shown);
    FUZZ::require(!o.version || has_word(words, "--version"), "version without --version", shown);
    FUZZ::require(!o.batch || has_word(words, "--batch"), "batch without --batch", shown);
    FUZZ::require(!o.quiet || has_word(words, "--quiet") || has_word(words, "-q"),
                  "quiet without --quiet", shown);
    FUZZ::require(!o.check || has_word(words, "--check"), "check without --check", shown);
    FUZZ::require(o.deck.empty() || has_word(words, o.deck), "the deck path was changed", shown);
    FUZZ::require(
        o.output.empty() || has_word(words, o.output) || has_word(words, "--output=" + o.output),
        "the output directory was changed", shown);
    FUZZ::require(same(o, COMMAND_LINE::PARSE(canonical(o))),
                  "the canonical command line parses differently", shown);
    if (!has_word(words, "--")) {
        // --help added to a good command line asks for the help and changes nothing else.
        std::vector<std::string> more = words;
        more.push_back("--help");
        Options expected = o;
        expected.help = true;
        FUZZ::require(same(expected, COMMAND_LINE::PARSE(more)), "--help added changed more",
                      shown);
    }
}

// A relative path with no ".." among its parts stays in the private directory.
bool stays_inside(const std::string& path) {
    if (path.empty() || path[0] == '/') return false;
    for (const fs::path& part : fs::path(path))
        if (part == "..") return false;
    return true;
}

// The whole program with these options, the deck path and output directory kept inside the
// private directory (a path leading out of it is replaced by the tiny deck or "out").
void check_run(Options o, std::uint32_t h) {
    if (!o.deck.empty() && !stays_inside(o.deck)) o.deck = "tiny.wvi";
    if (!o.output.empty() && !stays_inside(o.output)) o.output = "out";
    const std::string prompt = o.deck.empty() && h % 2 ? "tiny\n" : "";
    FUZZ::clear_work_dir();
    FUZZ::write_file("tiny.wvi", std::string(FUZZ::SMALL_ROOM) + std::string(RECEIVER));
    const FUZZ::Run run = FUZZ::run_wavix(prompt, o);
    FUZZ::require_run_promises(run, {"tiny.wvi"}, o.deck + o.output);
    if (o.output.empty()) return;
    // Every result file lands in the output directory: beside the deck stands at most the
    // output directory's first part (or the file that kept it from being made).
    const fs::path output = fs::path(o.output).lexically_normal();
    if (output == ".") return;
    const std::string first = output.begin()->string();
    for (const fs::directory_entry& entry : fs::directory_iterator(FUZZ::work_dir())) {
        const std::string name = entry.path().filename().string();
        FUZZ::require(name == "tiny.wvi" || name == first, "a file outside the output directory",
                      name + "\n" + run.console);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    FUZZ::prepare_process(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> words = split_words(bytes);
    const Options options = COMMAND_LINE::PARSE(words);
    check_parse(words, options);
    // A run costs a thousand parses: one good command line in four is run.
    const std::uint32_t h = FUZZ::hash(bytes);
    if (options.error.empty() && !options.help && !options.version && h % 4 == 0)
        check_run(options, h >> 2);
    return 0;
}
