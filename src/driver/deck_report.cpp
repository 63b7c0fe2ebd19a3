/*
 * Formats the diagnostics and writes them to one chosen stream, as the deck's path, the line if
 * known, the kind and the text. Warnings are also counted and grouped by kind: the first MAX_ALIKE
 * of a kind are printed at once, later ones are held back until summarise_alike_warnings prints
 * one line for them. The record of the run and the output settings are separate objects, so reset
 * clears the first and keeps the second.
 */
#include "driver/deck_report.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <sstream>

#include "driver/deck_diagnostics.h"

namespace DECK_DIAGNOSTICS {

namespace {

// The stream is borrowed, not owned: it must outlive its use here.
struct Settings {
    std::ostream* stream = &std::cerr;
    bool quiet = false;
};

Settings& settings() {
    static Settings s;
    return s;
}

// The flush puts an explanation out before a caller such as DECK_RANGES stops the run.
void say(int line, std::string_view kind, const std::string& text) {
    std::ostream& out = *settings().stream;
    out << state().path;
    if (line > 0) out << ':' << line;
    out << ": " << kind << text << '\n';
    out.flush();
}

// The kind of a warning: its text with every number and every quoted word left out, so
// that the same mistake on many lines is one kind.
std::string kind_of(const std::string& text) {
    // A run of digits becomes one #, so "layer 2" and "layer 14" both give "layer #". Signs and
    // decimal points stay: 5 gives # but 0.5 gives #.#, which makes two kinds.
    std::string kind;
    bool in_quote = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // isdigit is undefined for negative char values, hence the cast to unsigned char below.
        const char c = text[i];
        if (c == '\'') {
            in_quote = !in_quote;
            if (in_quote) kind += '?';
        } else if (!in_quote && std::isdigit((unsigned char)c)) {
            if (kind.empty() || kind.back() != '#') kind += '#';
        } else if (!in_quote) {
            kind += c;
        }
    }
    return kind;
}

}  // namespace

State& state() {
    static State s;
    return s;
}

void warn(int line, const std::string& text) {
    State& s = state();
    // Held-back warnings count here too, so WARNINGS() can exceed the number of lines printed.
    ++s.warnings;
    const std::string kind = kind_of(text);
    auto it = std::find_if(s.alike.begin(), s.alike.end(),
                           [&](const State::Alike& a) { return a.kind == kind; });
    if (it == s.alike.end()) {
        s.alike.emplace_back();
        s.alike.back().kind = kind;
        it = s.alike.end() - 1;
    }
    if (++it->count <= MAX_ALIKE) {
        say(line, "warning: ", text);
        return;
    }
    // An empty hidden_text marks the start of a new batch; its first text and line stand for the
    // batch in the summary.
    if (it->hidden_text.empty()) {
        it->hidden_text = text;
        it->first_hidden = line;
    }
    it->last_hidden = line;
}

void summarise_alike_warnings() {
    for (State::Alike& a : state().alike) {
        // With 8 warnings of a kind and a MAX_ALIKE of 5, hidden would be 3.
        const int hidden = a.count - MAX_ALIKE;
        if (hidden <= 0 || a.hidden_text.empty()) continue;
        std::string lines;
        if (a.first_hidden > 0) {
            lines = a.first_hidden == a.last_hidden
                        ? " (line " + std::to_string(a.first_hidden) + ")"
                        : " (lines " + std::to_string(a.first_hidden) + " to " +
                              std::to_string(a.last_hidden) + ")";
        }
        say(0, "warning: ", "... and " + std::to_string(hidden) + " more warning" +
                                (hidden == 1 ? "" : "s") + " like this one" + lines + ": " +
                                a.hidden_text);
        // Going back to MAX_ALIKE rather than 0 keeps later warnings of this kind held back, and
        // lets the next summary count just the new ones.
        a.hidden_text.clear();
        a.count = MAX_ALIKE;
    }
}

void explain(int line, const std::string& text) {
    say(line, "error: ", text);
}

// An index outside the list gives 0, which say and the callers take as an unknown line and leave
// out.
int line_of(const std::vector<int>& lines, int index0) {
    return index0 >= 0 && index0 < int(lines.size()) ? lines[std::size_t(index0)] : 0;
}

std::string quoted(std::string_view text) {
    std::string q;
    q.reserve(text.size() + 2);
    q += '\'';
    q += text;
    q += '\'';
    return q;
}

// Default stream formatting keeps six significant digits: 1234567 prints as 1.23457e+06.
std::string number(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

std::string point_text(const Vec3& p) {
    std::ostringstream out;
    out << '(' << p.x << ", " << p.y << ", " << p.z << ')';
    return out.str();
}

// ---- The settings and the record of the run, for the rest of the program ----------------

void set_stream(std::ostream* s) {
    // Null restores standard error, so the pointer is never null.
    settings().stream = s ? s : &std::cerr;
}

std::ostream& stream() {
    return *settings().stream;
}

void set_quiet(bool q) {
    settings().quiet = q;
}

bool quiet() {
    return settings().quiet;
}

// The State object stays in place, but references to elements of its old lists become invalid.
void reset() {
    state() = State{};
}

int LINE_OF_COMMAND(int k) {
    const auto& lines = state().last_line;
    return k >= 0 && std::size_t(k) < lines.size() ? lines[std::size_t(k)] : 0;
}

void EXPLAIN(int line, const std::string& text) {
    explain(line, text);
}

int WARNINGS() {
    return state().warnings;
}

void NOTE(std::string_view text) {
    stream() << "wavix: " << text << '\n';
    stream().flush();
}

}  // namespace DECK_DIAGNOSTICS
