// Writing of formatted and free-format records.
//
// Numbers are rounded to nearest on the exact binary value of the argument (a float
// argument widens to double exactly), through std::to_chars, which is independent of
// the locale and safe on any thread. A value that lies exactly half-way between two
// printable values (0.125 written with two decimals) goes to the even neighbour, as
// the C library's printf does.
//
// NaN and infinities have no Fortran text of their own here: they are written as w
// asterisks, like any other value that does not fit its field, so that they stand out
// in a result file.
#include "io/records.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "io/console.h"

namespace RECORDS {

namespace {

std::atomic<int> overflow_stops{0};
thread_local std::string_view destination;

// The value as the message names it: the shortest text that reads back as it ("the value
// 1e+38"), and words for what is not a finite number.
std::string value_text(double value) {
    if (std::isnan(value)) return "a value that is not a number";
    if (std::isinf(value)) return value > 0 ? "an infinite value" : "a negative infinite value";
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    return "the value " + std::string(buf, res.ptr);
}

// Stops the run when a field came out as asterisks while the run is writing. kind is the
// descriptor's letter (0 for a free-format number).
void check_fit(const std::string& field, double value, int w, char kind, int d) {
    if (field.empty() || field[0] != '*' || overflow_stops.load(std::memory_order_relaxed) == 0) {
        return;
    }
    std::string descriptor = "of 15 columns (free format)";
    if (kind != 0) {
        descriptor.assign(1, kind);
        descriptor += std::to_string(w);
        if (kind != 'I') {
            descriptor += '.';
            descriptor += std::to_string(d);
        }
    }
    const std::string where =
        destination.empty() ? "a console line" : "the file " + std::string(destination);
    CONSOLE::FATAL({FREE("Fatal error: ", value_text(value), " does not fit its field ",
                         descriptor, " in ", where, ".")});
}

std::string stars(int w) {
    return std::string(std::size_t(std::max(w, 0)), '*');
}

// Right-justifies s in w columns; a text that does not fit is w asterisks.
std::string right_justified(const std::string& s, int w) {
    if (w <= 0) return {};
    if (s.size() > std::size_t(w)) return stars(w);
    return std::string(std::size_t(w) - s.size(), ' ') + s;
}

// Significant digits and decimal exponent of a finite, non-zero magnitude rounded to
// `digits` significant digits: a = 0.D1D2...Dn x 10^exponent (so 12.5 gives "125..." and 2).
struct Scientific {
    std::string digits;
    int exponent = 0;
};

Scientific scientific(double a, int digits) {
    std::string buf(std::size_t(digits) + 32, '\0');
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), a,
                                   std::chars_format::scientific, digits - 1);
    // "D.DDDDe+XX" (no point when there is a single digit)
    const std::string_view s(buf.data(), std::size_t(res.ptr - buf.data()));
    const std::size_t e = s.find('e');
    Scientific r;
    for (std::size_t i = 0; i < e; ++i)
        if (s[i] != '.') r.digits += s[i];
    int x = 0;
    std::from_chars(s.data() + e + 1 + (s[e + 1] == '+' ? 1 : 0), s.data() + s.size(), x);
    r.exponent = x + 1;
    return r;
}

// The exponent part of the E form: "E+02", or without the letter when three digits
// are needed ("+100"), as classic Fortran writes it. A double never needs more.
std::string exponent_text(int e) {
    std::string r;
    const int a = e < 0 ? -e : e;
    if (a <= 99) r += 'E';
    r += e < 0 ? '-' : '+';
    if (a > 99) r += char('0' + a / 100);
    r += char('0' + a / 10 % 10);
    r += char('0' + a % 10);
    return r;
}

// Fits "[-]0.xxx" into w columns, dropping the optional leading zero when it is the
// one column too many (a lone "." is not a number: "0." never loses its zero).
std::string fit_with_optional_zero(bool negative, const std::string& body, int w) {
    std::string s = negative ? "-" + body : body;
    if (s.size() > std::size_t(w) && body.size() >= 3 && body[0] == '0' && body[1] == '.' &&
        s.size() - 1 <= std::size_t(w)) {
        s.erase(negative ? 1 : 0, 1);
    }
    return right_justified(s, w);
}

// ---- Layout interpreter ----------------------------------------------------------

struct Node {
    enum Kind { literal, slash, blanks, int_field, fixed_field, exp_field, text_field, group };
    Kind kind = literal;
    int count = 1;  // repeat count (slashes, blanks: the number of them)
    int w = 0;
    int d = 0;
    bool bare = false;  // A without a width
    std::string text;
    std::vector<Node> items;
};

bool is_data(const Node& n) {
    switch (n.kind) {
        case Node::int_field:
        case Node::fixed_field:
        case Node::exp_field:
        case Node::text_field:
            return true;
        case Node::group:
            return std::any_of(n.items.begin(), n.items.end(), is_data);
        default:
            return false;
    }
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

char upper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// A layout is written by the program itself; a malformed one is a programming error.
class LayoutParser {
  public:
    explicit LayoutParser(std::string_view layout) : s_(layout) {}

    std::vector<Node> parse() {
        skip_blanks();
        // The surrounding parentheses are optional: strip them when the first one
        // closes at the very end.
        if (i_ < s_.size() && s_[i_] == '(' && closing_of(i_) == last_non_blank()) {
            ++i_;
            std::vector<Node> items = parse_list(true);
            skip_blanks();
            if (i_ != s_.size()) fail("text after the closing parenthesis");
            return items;
        }
        return parse_list(false);
    }

  private:
    [[noreturn]] void fail(const char* what) const {
        throw std::invalid_argument(std::string("record layout \"") + std::string(s_) +
                                    "\": " + what);
    }

    void skip_blanks() {
        while (i_ < s_.size() && s_[i_] == ' ') ++i_;
    }

    std::size_t last_non_blank() const {
        std::size_t n = s_.size();
        while (n > 0 && s_[n - 1] == ' ') --n;
        return n - 1;
    }

    // Index of the parenthesis closing the one at `open` (quotes respected), or npos.
    std::size_t closing_of(std::size_t open) const {
        int depth = 0;
        char quote = 0;
        for (std::size_t k = open; k < s_.size(); ++k) {
            const char c = s_[k];
            if (quote) {
                if (c == quote) quote = 0;  // a doubled quote reopens at once
            } else if (c == '\'' || c == '"') {
                quote = c;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')' && --depth == 0) {
                return k;
            }
        }
        return std::string_view::npos;
    }

    int number() {
        if (i_ >= s_.size() || !is_digit(s_[i_])) fail("a number is missing");
        long n = 0;
        while (i_ < s_.size() && is_digit(s_[i_])) {
            n = n * 10 + (s_[i_++] - '0');
            if (n > 100000) fail("a number is too large");
        }
        return int(n);
    }

    int width() {
        const int w = number();
        if (w == 0) fail("a field width is zero");
        return w;
    }

    std::vector<Node> parse_list(bool in_parentheses) {
        std::vector<Node> items;
        for (;;) {
            while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == ',')) ++i_;
            if (i_ >= s_.size()) {
                if (in_parentheses) fail("a parenthesis is not closed");
                return items;
            }
            if (s_[i_] == ')') {
                if (!in_parentheses) fail("unbalanced parenthesis");
                ++i_;
                return items;
            }
            items.push_back(parse_item());
        }
    }

    Node parse_item() {
        Node n;
        const char c = s_[i_];
        if (c == '\'' || c == '"') {
            n.kind = Node::literal;
            ++i_;
            for (;;) {
                if (i_ >= s_.size()) fail("a quoted literal is not closed");
                if (s_[i_] == c) {
                    if (i_ + 1 < s_.size() && s_[i_ + 1] == c) {
                        n.text += c;
                        i_ += 2;
                        continue;
                    }
                    ++i_;
                    return n;
                }
                n.text += s_[i_++];
            }
        }
        bool counted = false;
        if (is_digit(c)) {
            n.count = number();
            if (n.count == 0) fail("a repeat count is zero");
            counted = true;
            skip_blanks();
            if (i_ >= s_.size()) fail("a repeat count is not followed by a descriptor");
        }
        const char k = upper(s_[i_]);
        ++i_;
        switch (k) {
            case '(': {
                n.kind = Node::group;
                n.items = parse_list(true);
                return n;
            }
            case '/':
                n.kind = Node::slash;
                return n;
            case 'X':
                n.kind = Node::blanks;
                return n;
            case 'T':
                if (counted || i_ >= s_.size() || upper(s_[i_]) != 'R')
                    fail("only the TRn form of tabbing is supported");
                ++i_;
                n.kind = Node::blanks;
                n.count = number();
                return n;
            case 'I':
                n.kind = Node::int_field;
                n.w = width();
                return n;
            case 'F':
            case 'E':
                n.kind = k == 'F' ? Node::fixed_field : Node::exp_field;
                n.w = width();
                if (i_ >= s_.size() || s_[i_] != '.') fail("Fw.d and Ew.d need their d");
                ++i_;
                n.d = number();
                return n;
            case 'A':
                n.kind = Node::text_field;
                if (i_ < s_.size() && is_digit(s_[i_]))
                    n.w = width();
                else
                    n.bare = true;
                return n;
            default:
                fail("unknown descriptor");
        }
    }

    std::string_view s_;
    std::size_t i_ = 0;
};

class LayoutWriter {
  public:
    LayoutWriter(const FormatValue* first, const FormatValue* end) : next_(first), end_(end) {}

    // Runs items [from, end); false when a data descriptor found no value left.
    bool run(const std::vector<Node>& items, std::size_t from = 0) {
        for (std::size_t k = from; k < items.size(); ++k) {
            const Node& n = items[k];
            switch (n.kind) {
                case Node::literal:
                    out += n.text;
                    break;
                case Node::slash:
                    out.append(std::size_t(n.count), '\n');
                    break;
                case Node::blanks:
                    out.append(std::size_t(n.count), ' ');
                    break;
                case Node::group:
                    for (int r = 0; r < n.count; ++r)
                        if (!run(n.items)) return false;
                    break;
                default:
                    for (int r = 0; r < n.count; ++r) {
                        if (next_ == end_) return false;
                        out += field(n, *next_++);
                    }
            }
        }
        return true;
    }

    bool values_left() const { return next_ != end_; }

    std::string out;

  private:
    // A value of the wrong kind for its descriptor is a programming slip: it shows as
    // asterisks instead of stopping the run. Integers are accepted by Fw.d and Ew.d.
    static std::string field(const Node& n, const FormatValue& value) {
        const auto* i = std::get_if<std::int64_t>(&value.v);
        const auto* x = std::get_if<double>(&value.v);
        const auto* t = std::get_if<std::string_view>(&value.v);
        switch (n.kind) {
            case Node::int_field:
                return i ? FMT_I(*i, n.w) : stars(n.w);
            case Node::fixed_field:
                return i ? FMT_F(double(*i), n.w, n.d) : x ? FMT_F(*x, n.w, n.d) : stars(n.w);
            case Node::exp_field:
                return i ? FMT_E(double(*i), n.w, n.d) : x ? FMT_E(*x, n.w, n.d) : stars(n.w);
            default:
                if (n.bare) return t ? std::string(*t) : stars(1);
                return t ? FMT_A(*t, n.w) : stars(n.w);
        }
    }

    const FormatValue* next_;
    const FormatValue* end_;
};

}  // namespace

std::string FMT(std::string_view layout, std::initializer_list<FormatValue> values) {
    const std::vector<Node> items = LayoutParser(layout).parse();
    LayoutWriter writer(values.begin(), values.end());
    if (!writer.run(items)) return std::move(writer.out);
    // Values left when the layout ends: as in Fortran, a new record begins and the
    // layout is taken again from its last top-level group (the whole layout when it
    // has none). A layout without data descriptors there cannot take them: they are
    // dropped.
    std::size_t again = 0;
    for (std::size_t k = 0; k < items.size(); ++k)
        if (items[k].kind == Node::group) again = k;
    const bool takes_values =
        std::any_of(items.begin() + std::ptrdiff_t(again), items.end(), is_data);
    while (takes_values && writer.values_left()) {
        writer.out += '\n';
        if (!writer.run(items, again)) break;
    }
    return std::move(writer.out);
}

static std::string int_field(std::int64_t value, int w) {
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    return right_justified(std::string(buf, res.ptr), w);
}

std::string FMT_I_WIDENED(std::int64_t value, int w) {
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    const std::string digits(buf, res.ptr);
    return int(digits.size()) > w ? digits : right_justified(digits, w);
}

static std::string fixed_field(double value, int w, int d) {
    if (w <= 0) return {};
    if (d < 0 || d + 1 > w || !std::isfinite(value)) return stars(w);
    const double a = std::fabs(value);
    // At least w + 1 digits before the point never fit (this also bounds the text).
    if (a >= std::pow(10.0, w)) return stars(w);
    std::string buf(std::size_t(w + d) + 8, '\0');
    const auto res =
        std::to_chars(buf.data(), buf.data() + buf.size(), a, std::chars_format::fixed, d);
    if (res.ec != std::errc()) return stars(w);
    std::string body(buf.data(), res.ptr);
    if (d == 0) body += '.';
    // A value that rounds to zero is written as zero, without a sign (so is -0.0).
    const bool negative =
        std::signbit(value) && body.find_first_of("123456789") != std::string::npos;
    return fit_with_optional_zero(negative, body, w);
}

static std::string exp_field(double value, int w, int d) {
    if (w <= 0) return {};
    if (d <= 0 || d + 4 > w || !std::isfinite(value)) return stars(w);
    const double a = std::fabs(value);
    Scientific sci;
    if (a == 0) {
        sci.digits.assign(std::size_t(d), '0');
    } else {
        sci = scientific(a, d);
    }
    const std::string body = "0." + sci.digits + exponent_text(sci.exponent);
    return fit_with_optional_zero(std::signbit(value) && a != 0, body, w);
}

std::string FMT_A(std::string_view text, int w) {
    if (w <= 0) return {};
    if (text.size() >= std::size_t(w)) return std::string(text.substr(0, std::size_t(w)));
    return std::string(std::size_t(w) - text.size(), ' ') + std::string(text);
}

// List-directed output never overflows: a number wider than its usual columns widens
// the item instead.
std::string FREE_INT(std::int64_t value) {
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    std::string s(buf, res.ptr);
    if (s.size() < 12) s.insert(0, 12 - s.size(), ' ');
    return s;
}

static std::string free_real(double value) {
    if (!std::isfinite(value)) return stars(15);
    if (value == 0) return FMT_E(0.0, 15, 7);
    // The choice of form is made on the value rounded to seven significant digits,
    // so 9999999.6 (1.000000E+07) takes the exponent form and 0.09999999999
    // (0.1000000) the fixed one.
    const Scientific sci = scientific(std::fabs(value), 7);
    if (sci.exponent < 0 || sci.exponent > 7) return FMT_E(value, 15, 7);
    // Fixed point with seven significant digits: the same digits, the point placed by
    // the exponent (0 to 7 integer digits).
    std::string s = value < 0 ? "-" : "";
    if (sci.exponent == 0) {
        s += "0." + sci.digits;
    } else {
        s += sci.digits.substr(0, std::size_t(sci.exponent)) + "." +
             sci.digits.substr(std::size_t(sci.exponent));
    }
    return right_justified(s, 11) + "    ";
}

std::string FMT_I(std::int64_t value, int w) {
    std::string field = int_field(value, w);
    check_fit(field, double(value), w, 'I', 0);
    return field;
}

std::string FMT_F(double value, int w, int d) {
    std::string field = fixed_field(value, w, d);
    check_fit(field, value, w, 'F', d);
    return field;
}

std::string FMT_E(double value, int w, int d) {
    std::string field = exp_field(value, w, d);
    check_fit(field, value, w, 'E', d);
    return field;
}

std::string FREE_REAL(double value) {
    std::string item = free_real(value);
    check_fit(item, value, 15, 0, 0);
    return item;
}

OverflowStop::OverflowStop() {
    overflow_stops.fetch_add(1);
}

OverflowStop::~OverflowStop() {
    overflow_stops.fetch_sub(1);
}

Destination::Destination(std::string_view file) : previous_(destination) {
    destination = file;
}

Destination::~Destination() {
    destination = previous_;
}

}  // namespace RECORDS
