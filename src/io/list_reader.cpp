// Reading of free-format (list-directed) values and of formatted real fields.
#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>

#include "io/records.h"

namespace RECORDS {

namespace {

// A tab counts as a blank: a deck typed with tabs reads as the same deck with blanks.
bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Parses a Fortran real constant written without blanks:
//   [sign] digits [. [digits]] [exponent]   or   [sign] . digits [exponent]
// where the exponent is E, e, D or d and an optionally signed integer, or a signed
// integer alone (1.5+02 is 1.5E+02). Without a written point the last `implied` digits
// are decimals. The value is rounded once, from the exact decimal, to single precision;
// a value beyond the range of a float is a failure, one below it reads as zero.
bool parse_real(std::string_view s, int implied, float& value) {
    std::size_t i = 0;
    const std::size_t n = s.size();
    bool negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    std::string digits;
    long long scale = 0;  // value = digits x 10^scale
    bool point = false;
    while (i < n && is_digit(s[i])) digits += s[i++];
    if (i < n && s[i] == '.') {
        point = true;
        ++i;
        while (i < n && is_digit(s[i])) {
            digits += s[i++];
            --scale;
        }
    }
    if (digits.empty()) return false;
    if (!point) scale = -std::max(implied, 0);
    if (i < n) {
        const char c = s[i];
        if (c == 'E' || c == 'e' || c == 'D' || c == 'd')
            ++i;
        else if (c != '+' && c != '-')
            return false;
        bool exp_negative = false;
        if (i < n && (s[i] == '+' || s[i] == '-')) exp_negative = s[i++] == '-';
        if (i >= n) return false;
        long long exponent = 0;
        for (; i < n; ++i) {
            if (!is_digit(s[i])) return false;
            exponent = std::min(exponent * 10 + (s[i] - '0'), 1000000000LL);
        }
        scale += exp_negative ? -exponent : exponent;
    }

    const std::size_t lead = digits.find_first_not_of('0');
    if (lead == std::string::npos) {
        value = negative ? -0.0f : 0.0f;
        return true;
    }
    const std::string text = (negative ? "-" : "") + digits + "e" + std::to_string(scale);
    float x = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), x);
    if (res.ec == std::errc()) {
        value = x;
        return true;
    }
    // Out of range: too large (the leading digit stands at 10^1 or above) or too small.
    const long long magnitude = scale + static_cast<long long>(digits.size() - lead);
    if (magnitude > 0) return false;
    value = negative ? -0.0f : 0.0f;
    return true;
}

// An integer is an optional sign and digits only.
bool parse_int(std::string_view s, int& value) {
    std::size_t first_digit = 0;
    if (!s.empty() && s[0] == '+')
        s.remove_prefix(1);  // from_chars takes a minus sign only
    else if (!s.empty() && s[0] == '-')
        first_digit = 1;
    if (first_digit >= s.size()) return false;
    if (!std::all_of(s.begin() + first_digit, s.end(), is_digit)) return false;
    int x = 0;
    if (std::from_chars(s.data(), s.data() + s.size(), x).ec != std::errc()) return false;
    value = x;
    return true;
}

}  // namespace

ListReader::ListReader(std::string_view line, int first, int last) {
    const long long from = std::max(first, 1);
    const long long to = std::min<long long>(last, static_cast<long long>(line.size()));
    if (from <= to) text_ = line.substr(std::size_t(from - 1), std::size_t(to - from + 1));
}

void ListReader::skip_blanks() {
    while (pos_ < text_.size() && is_blank(text_[pos_])) ++pos_;
}

ListReader::Item ListReader::next_item(std::string& word, bool& quoted) {
    if (slash_) return Item::unchanged;
    skip_blanks();
    if (pos_ >= text_.size()) return Item::failure;
    const char c = text_[pos_];
    // A comma here follows a separator already taken (or opens the list): a null value.
    if (c == ',') {
        ++pos_;
        return Item::unchanged;
    }
    if (c == '/') {
        slash_ = true;
        return Item::unchanged;
    }
    word.clear();
    quoted = c == '\'' || c == '"';
    if (quoted) {
        ++pos_;
        for (;;) {
            if (pos_ >= text_.size()) return Item::failure;
            if (text_[pos_] == c) {
                if (pos_ + 1 < text_.size() && text_[pos_ + 1] == c) {
                    word += c;
                    pos_ += 2;
                    continue;
                }
                ++pos_;
                break;
            }
            word += text_[pos_++];
        }
    } else {
        while (pos_ < text_.size() && !is_blank(text_[pos_]) && text_[pos_] != ',' &&
               text_[pos_] != '/')
            word += text_[pos_++];
    }
    // The separator after the value: blanks, and at most one comma among them. A slash
    // is left for the next item to find.
    skip_blanks();
    if (pos_ < text_.size() && text_[pos_] == ',') ++pos_;
    return Item::value;
}

bool ListReader::next_text(std::string& word, bool& assigned) {
    bool quoted = false;
    const Item item = next_item(word, quoted);
    assigned = item == Item::value;
    return item != Item::failure;
}

bool ListReader::next(std::string& word) {
    std::string w;
    bool assigned = false;
    if (!next_text(w, assigned)) return false;
    if (assigned) word = std::move(w);
    return true;
}

bool ListReader::next(int& value) {
    std::string word;
    bool quoted = false;
    switch (next_item(word, quoted)) {
        case Item::failure:
            return false;
        case Item::unchanged:
            return true;
        default:
            return !quoted && parse_int(word, value);
    }
}

bool ListReader::next(float& value) {
    std::string word;
    bool quoted = false;
    switch (next_item(word, quoted)) {
        case Item::failure:
            return false;
        case Item::unchanged:
            return true;
        default:
            return !quoted && parse_real(word, 0, value);
    }
}

bool READ_REAL_FIELD(std::string_view field, int d, float& value) {
    std::string packed;
    for (const char c : field)
        if (!is_blank(c)) packed += c;
    if (packed.empty()) {
        value = 0;
        return true;
    }
    return parse_real(packed, d, value);
}

}  // namespace RECORDS
