// Fixed-length, blank-padded texts: names, file names and deck lines.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// A text of exactly N characters. A longer text is cut to its first N characters,
// a shorter one is padded with blanks. Two texts compare equal only when all N
// characters are equal, case included.
template <std::size_t N>
struct FixedText {
    std::array<char, N> chars;

    FixedText() { chars.fill(' '); }
    FixedText(std::string_view s) { assign(s); }  // NOLINT: implicit on purpose
    FixedText(const char* s) : FixedText(std::string_view(s)) {}
    FixedText(const std::string& s) : FixedText(std::string_view(s)) {}

    void assign(std::string_view s) {
        chars.fill(' ');
        std::copy_n(s.begin(), std::min(N, s.size()), chars.begin());
    }

    static constexpr std::size_t size() { return N; }
    std::string_view view() const { return {chars.data(), N}; }
    std::string str() const { return std::string(view()); }
    // The text without its trailing blanks.
    std::string_view trimmed() const {
        std::size_t n = N;
        while (n > 0 && chars[n - 1] == ' ') --n;
        return {chars.data(), n};
    }
    bool is_blank() const { return trimmed().empty(); }

    // 0-based access.
    char& operator[](std::size_t i) { return chars[i]; }
    char operator[](std::size_t i) const { return chars[i]; }
    // Columns first..last, 1-based and inclusive, clipped to the text.
    std::string_view columns(std::size_t first, std::size_t last) const {
        if (first < 1) first = 1;
        if (last > N) last = N;
        if (first > last) return {};
        return view().substr(first - 1, last - first + 1);
    }

    friend bool operator==(const FixedText&, const FixedText&) = default;
};

// Fixed texts as keys of hashed tables: the hash of all N characters.
template <std::size_t N>
struct std::hash<FixedText<N>> {
    std::size_t operator()(const FixedText<N>& t) const noexcept {
        return std::hash<std::string_view>{}(t.view());
    }
};

using Name10 = FixedText<10>;
using Name14 = FixedText<14>;
using Name16 = FixedText<16>;
using Name20 = FixedText<20>;
using Text80 = FixedText<80>;
using DeckLine = FixedText<120>;
