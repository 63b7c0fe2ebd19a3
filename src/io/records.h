// Every formatted record of a file or of the console is written and read here.
//
// Fixed-column layouts use the descriptors Iw, Fw.d, Ew.d, Aw (or A), nX, TRn, quoted
// literals, '/' (a new record), repeat counts (3E15.7) and repeated groups (2(I3,A2)).
// A value too wide for its field is written as w asterisks. When the values run out,
// the record ends at the first descriptor that would need one (literals before it are
// still written).
//
// Free-format (list-directed) records begin with one blank; the items follow with no
// separator: a text unchanged, an integer in 12 columns, a real in 15 columns with seven
// significant digits (fixed point in 11 columns and four blanks when
// 0.1 <= |value| < 1e7 after rounding to seven digits, otherwise the E15.7 form).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "io/fixed_text.h"

namespace RECORDS {

// One value for a fixed-column layout: an integer, a real or a text.
struct FormatValue {
    std::variant<std::int64_t, double, std::string_view> v;
    FormatValue(int i) : v(std::int64_t(i)) {}
    FormatValue(std::int64_t i) : v(i) {}
    // Any other integer type (std::size_t, long long, unsigned) converts without an
    // ambiguity at the call.
    template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>)
        FormatValue(T i)
        : v(std::int64_t(i)) {}
    FormatValue(float x) : v(double(x)) {}
    FormatValue(double x) : v(x) {}
    FormatValue(std::string_view s) : v(s) {}
    FormatValue(const char* s) : v(std::string_view(s)) {}
    FormatValue(const std::string& s) : v(std::string_view(s)) {}
    template <std::size_t N>
    FormatValue(const FixedText<N>& t) : v(t.view()) {}
};

// Writes values by a layout such as "(TR16,' located at:',3E15.7)"; the surrounding
// parentheses are optional. Records are separated by '\n' (no '\n' after the last).
std::string FMT(std::string_view layout, std::initializer_list<FormatValue> values = {});

// Single descriptors, for callers that build a record piece by piece.
std::string FMT_I(std::int64_t value, int w);
// Iw for a value that fits; a larger one is written whole, in as many columns as it needs,
// where a count can outgrow the field that the smaller tables of old were laid out for.
std::string FMT_I_WIDENED(std::int64_t value, int w);
std::string FMT_F(double value, int w, int d);
std::string FMT_E(double value, int w, int d);
std::string FMT_A(std::string_view text, int w);

// Free-format items.
std::string FREE_INT(std::int64_t value);
std::string FREE_REAL(double value);

// ---- Numbers that do not fit ----------------------------------------------------------

// A number too wide for its field (or not a number) is written as asterisks. While a run
// is writing, such a field would be a result lost without a word: as long as an
// OverflowStop exists (the run holds one), the run stops instead with a console message
// that gives the value and where its record was going (the file named by the innermost
// Destination of the formatting thread, or a console line). Tests of the records
// themselves, which hold none, still see the asterisks.
class OverflowStop {
  public:
    OverflowStop();
    ~OverflowStop();
    OverflowStop(const OverflowStop&) = delete;
    OverflowStop& operator=(const OverflowStop&) = delete;
};

// Names the file that the records formatted on this thread go to, while it exists. The
// name must outlive it (a literal, or a name kept in a module's state).
class Destination {
  public:
    explicit Destination(std::string_view file);
    ~Destination();
    Destination(const Destination&) = delete;
    Destination& operator=(const Destination&) = delete;

  private:
    std::string_view previous_;
};

namespace detail {
inline void append_free(std::string& r, std::string_view s) {
    r += s;
}
inline void append_free(std::string& r, const char* s) {
    r += s;
}
inline void append_free(std::string& r, const std::string& s) {
    r += s;
}
template <std::size_t N>
void append_free(std::string& r, const FixedText<N>& t) {
    r += t.view();
}
inline void append_free(std::string& r, char c) {
    r += c;
}  // a one-character text
inline void append_free(std::string& r, int i) {
    r += FREE_INT(i);
}
template <class T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool> &&
         !std::is_same_v<T, char>) void append_free(std::string& r, T i) {
    r += FREE_INT(std::int64_t(i));
}
inline void append_free(std::string& r, std::int64_t i) {
    r += FREE_INT(i);
}
inline void append_free(std::string& r, float x) {
    r += FREE_REAL(x);
}
inline void append_free(std::string& r, double x) {
    r += FREE_REAL(x);
}
}  // namespace detail

// One free-format record of the given items. FREE() is an empty record (an empty line).
template <class... Items>
std::string FREE(const Items&... items) {
    if constexpr (sizeof...(Items) == 0) {
        return std::string();
    } else {
        std::string r(1, ' ');
        (detail::append_free(r, items), ...);
        return r;
    }
}

// ---- Reading ------------------------------------------------------------------------

// Free-format (list-directed) reading of the values in columns first..last (1-based,
// inclusive, clipped to the text) of a line. Values are separated by blanks or commas;
// a slash ends the list and leaves the values not yet read unchanged; a text value is a
// word ended by a blank, comma or slash, or a quoted text ('..' or ".."), cut or padded
// to its variable's length. Reaching the end of the columns before every value is read,
// or a value of the wrong kind, is a read failure.
class ListReader {
  public:
    ListReader(std::string_view line, int first, int last);

    // Each returns false on a read failure. After a slash every later call succeeds
    // without changing its variable.
    bool next(int& value);
    bool next(float& value);
    bool next(std::string& word);  // the text value as written, no length limit
    template <std::size_t N>
    bool next(FixedText<N>& text) {
        std::string word;
        bool assigned = false;
        if (!next_text(word, assigned)) return false;
        if (assigned) text.assign(word);
        return true;
    }

  private:
    // What the next item of the list is: a value (its text, unquoted, in word), an
    // item that leaves the variable unchanged (a null value, or any item after a
    // slash), or a failure (the columns end first, or a quoted text is not closed).
    enum class Item { value, unchanged, failure };
    Item next_item(std::string& word, bool& quoted);
    // Reads the next text value; assigned is false when a slash or a null value
    // leaves the variable unchanged.
    bool next_text(std::string& word, bool& assigned);
    void skip_blanks();
    std::string_view text_;  // the columns read; the line must outlive the reader
    std::size_t pos_ = 0;
    bool slash_ = false;
};

// Reads every variable in order; false on the first failure.
template <class... T>
bool READ_LIST(std::string_view line, int first, int last, T&... values) {
    ListReader r(line, first, last);
    return (r.next(values) && ...);
}

// Formatted input of one Fw.d or Ew.d field (the field's w characters are given):
// blanks are ignored, a field of blanks is zero, a number without a decimal point has
// its last d digits taken as decimals, an exponent may follow (E+02, D-3, +02).
// False when the field is not a number.
bool READ_REAL_FIELD(std::string_view field, int d, float& value);

}  // namespace RECORDS
