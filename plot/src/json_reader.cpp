/*
 * Turns JSON text into a tree of JsonValue nodes by recursive descent. One cursor, at_, moves
 * forward through the text, and parse_value picks the reader for the next value from its first
 * character, calling itself for what arrays and objects hold. A problem on the way throws
 * MalformedFile with the line the cursor has reached, so a caller gets a whole tree or none.
 * Reading from a file joins its lines again and then takes the same path.
 */
#include "json_reader.h"

#include <cmath>
#include <cstdlib>

#include "text_file.h"

namespace wavix_plot {

namespace {

// Nesting deeper than this is no manifest, and must not exhaust the stack.
constexpr int kDeepestNesting = 64;

// Keeps a view of the text and a reference to the file name, so both must outlive the parser. The
// tree it returns owns its strings and may outlive the text.
class Parser {
  public:
    Parser(std::string_view text, const std::string& file) : text_(text), file_(file) {}

    // Only blanks may follow the root value: '{} x' is refused, where parse_value alone would stop
    // after the brace.
    JsonValue document() {
        JsonValue value = parse_value(0);
        skip_blanks();
        if (at_ < text_.size()) fail("text after the end of the document");
        return value;
    }

  private:
    [[noreturn]] void fail(const std::string& problem) const {
        int line = 1;
        for (std::size_t k = 0; k < at_ && k < text_.size(); ++k) line += text_[k] == '\n';
        throw MalformedFile(file_, line, problem);
    }

    void skip_blanks() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n' ||
                                      text_[at_] == '\t' || text_[at_] == '\r'))
            ++at_;
    }

    // Blanks are skipped even when the character does not match, so a failed take can still move
    // the cursor.
    bool take(char c) {
        skip_blanks();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }

    void expect(char c) {
        if (!take(c)) fail(std::string("'") + c + "' expected");
    }

    // Compares only the letters of the word. In 'trueish' the rest stays unread, and the caller
    // then fails on it.
    bool take_word(std::string_view word) {
        if (text_.substr(at_, word.size()) != word) return false;
        at_ += word.size();
        return true;
    }

    JsonValue parse_value(int depth) {
        // The root is at depth 0 and each array or object adds one, so a value at depth 64 is
        // still read and one at depth 65 stops the parse.
        if (depth > kDeepestNesting) fail("nested too deeply");
        skip_blanks();
        if (at_ >= text_.size()) fail("the document ends where a value is expected");
        JsonValue value;
        const char c = text_[at_];
        if (c == '{') {
            ++at_;
            value.kind = JsonValue::Kind::Object;
            // An empty object ends here. From now on a name must follow, also after each comma, so
            // '{"a":1,}' fails.
            if (take('}')) return value;
            do {
                skip_blanks();
                if (at_ >= text_.size() || text_[at_] != '"') fail("member name expected");
                std::string name = parse_string();
                expect(':');
                // Repeated names are all kept, and member() finds the first.
                value.members.push_back(JsonMember{std::move(name), parse_value(depth + 1)});
            } while (take(','));
            expect('}');
        } else if (c == '[') {
            ++at_;
            value.kind = JsonValue::Kind::Array;
            if (take(']')) return value;
            do value.items.push_back(parse_value(depth + 1));
            while (take(','));
            expect(']');
        } else if (c == '"') {
            value.kind = JsonValue::Kind::String;
            value.text = parse_string();
        } else if (take_word("true") || take_word("false")) {
            value.kind = JsonValue::Kind::Boolean;
            value.boolean = c == 't';
        } else if (take_word("null")) {
            value.kind = JsonValue::Kind::Null;
        } else {
            value.kind = JsonValue::Kind::Number;
            value.number = parse_number();
        }
        return value;
    }

    double parse_number() {
        const std::size_t start = at_;
        while (at_ < text_.size() &&
               std::string_view("+-0123456789.eE").find(text_[at_]) != std::string_view::npos)
            ++at_;
        const auto value = parse_real(text_.substr(start, at_ - start));
        // With no number character at all, nothing here can start a value; the ']' of '[1,]' ends
        // up here too.
        if (at_ == start || !value) fail("a value that is not valid JSON");
        return *value;
    }

    // A string with its escapes; \u escapes of the basic plane become UTF-8.
    std::string parse_string() {
        ++at_;  // the opening quote
        std::string out;
        while (true) {
            if (at_ >= text_.size()) fail("the document ends inside a string");
            const char c = text_[at_++];
            if (c == '"') return out;
            // The cast matters: where char is signed, UTF-8 bytes above 0x7F would be negative and
            // count as control characters.
            if (static_cast<unsigned char>(c) < 0x20) fail("control character in a string");
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= text_.size()) fail("the document ends inside a string");
            const char e = text_[at_++];
            switch (e) {
                case '"':
                case '\\':
                case '/':
                    out += e;
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u':
                    out += code_point();
                    break;
                default:
                    fail("unknown escape in a string");
            }
        }
    }

    std::string code_point() {
        if (at_ + 4 > text_.size()) fail("short \\u escape");
        unsigned int code = 0;
        for (int k = 0; k < 4; ++k) {
            const char h = text_[at_++];
            code <<= 4;
            if (h >= '0' && h <= '9')
                code |= static_cast<unsigned int>(h - '0');
            else if (h >= 'a' && h <= 'f')
                code |= static_cast<unsigned int>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F')
                code |= static_cast<unsigned int>(h - 'A' + 10);
            else
                fail("bad \\u escape");
        }
        std::string out;
        // The size of the code decides between one, two and three bytes: 0xE9 becomes C3 A9, and
        // 0x20AC becomes E2 82 AC.
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
        return out;
    }

    std::string_view text_;
    const std::string& file_;
    std::size_t at_ = 0;
};

}  // namespace

// The pointer leads into this value's own members, so it is valid only while they stay unchanged.
const JsonValue* JsonValue::member(std::string_view name) const {
    for (const auto& [key, value] : members)
        if (key == name) return &value;
    return nullptr;
}

JsonValue parse_json(std::string_view text, const std::string& display_name) {
    return Parser(text, display_name).document();
}

JsonValue read_json_file(const std::filesystem::path& path, const std::string& display_name) {
    // The line breaks go back in between the lines so that the parser's line count matches the
    // file.
    std::string text;
    // The run manifest is one line, as long as its lists of walls and transmitter positions.
    for (const TextLine& line : read_text_lines(path, display_name, kMaxFileBytes))
        text += (line.number > 1 ? "\n" : "") + line.text;
    return parse_json(text, display_name);
}

}  // namespace wavix_plot
