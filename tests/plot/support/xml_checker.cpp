/*
 * Checks that a text is well-formed XML and builds a tree of its elements by recursive descent.
 * parse_xml hands the text to a Parser, which first checks the encoding of the whole text and then
 * walks it byte by byte with one cursor, pos_. The first violation throws an XmlError, which
 * parse_xml turns into the error text of the result. The XmlElement queries then search the
 * finished tree and return pointers into it, so the tree must outlive them.
 */
#include "xml_checker.h"

#include <sstream>
#include <stdexcept>

namespace plot_test {

namespace {

class XmlError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Bytes from 0x80 up count as name characters, so a multi-byte UTF-8 letter passes through a name
// whole; check_characters has already validated the sequences.
bool is_name_start(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' ||
           static_cast<unsigned char>(c) >= 0x80;
}

bool is_name_char(char c) {
    return is_name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Does no checking of its own: the caller must rule out surrogates and values above 0x10FFFF
// first. For example 0xE9 takes the second branch and gives the bytes 0xC3 0xA9.
void append_utf8(std::string& out, unsigned long code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Leaves out the control characters other than tab, line feed and carriage return, the surrogates
// 0xD800 to 0xDFFF, and 0xFFFE and 0xFFFF.
bool is_allowed_code_point(unsigned long code) {
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

// The whole document must be UTF-8 of characters that XML allows.
void check_characters(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        unsigned long code = 0;
        std::size_t length = 1;
        // The lead byte gives the sequence length and the top bits of the code. 0x80 to 0xBF are
        // continuation bytes, 0xC0 and 0xC1 could only start overlong pairs, and leads above 0xF4
        // would exceed 0x10FFFF, so all of these end in the error.
        if (lead < 0x80)
            code = lead;
        else if (lead >= 0xC2 && lead <= 0xDF)
            code = lead & 0x1F, length = 2;
        else if (lead >= 0xE0 && lead <= 0xEF)
            code = lead & 0x0F, length = 3;
        else if (lead >= 0xF0 && lead <= 0xF4)
            code = lead & 0x07, length = 4;
        else
            throw XmlError("invalid UTF-8 byte at " + std::to_string(i));
        // Must come before the loop below, which reads text[i + k] without a bounds check.
        if (i + length > text.size())
            throw XmlError("truncated UTF-8 sequence at " + std::to_string(i));
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                throw XmlError("invalid UTF-8 sequence at " + std::to_string(i));
            // Each continuation byte adds six bits: 0xE2 0x82 0xAC goes from 0x2 to 0x82 to
            // 0x20AC.
            code = (code << 6) | (next & 0x3F);
        }
        // Two-byte sequences need no such test, as the smallest accepted lead, 0xC2, already gives
        // 0x80.
        if ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000))
            throw XmlError("overlong UTF-8 sequence at " + std::to_string(i));
        if (!is_allowed_code_point(code))
            throw XmlError("character not allowed in XML at " + std::to_string(i));
        i += length;
    }
}

// The parsing methods start at pos_ and leave it just behind what they consumed, or throw through
// fail. The text is only viewed, so it must outlive the parser.
class Parser {
  public:
    explicit Parser(std::string_view text) : text_(text) {}

    XmlElement document() {
        check_characters(text_);
        if (starts_with("<?xml")) skip_processing_instruction();
        skip_misc(true);
        if (!starts_with("<")) fail("no root element");
        XmlElement root = element();
        skip_misc(false);
        if (pos_ != text_.size()) fail("content after the root element");
        return root;
    }

  private:
    [[noreturn]] void fail(const std::string& what) const {
        throw XmlError(what + " at byte " + std::to_string(pos_));
    }

    // pos_ may equal the text's size: the view is then empty and matches no prefix. It must not go
    // beyond, because substr would throw std::out_of_range, which parse_xml does not catch.
    bool starts_with(std::string_view prefix) const {
        return text_.substr(pos_, prefix.size()) == prefix;
    }

    void expect(std::string_view literal) {
        if (!starts_with(literal)) fail("expected \"" + std::string(literal) + "\"");
        pos_ += literal.size();
    }

    void skip_spaces() {
        while (pos_ < text_.size() && is_space(text_[pos_])) ++pos_;
    }

    void skip_until(std::string_view terminator, const char* what) {
        const std::size_t end = text_.find(terminator, pos_);
        if (end == std::string_view::npos) fail(std::string("unterminated ") + what);
        pos_ = end + terminator.size();
    }

    void skip_processing_instruction() {
        expect("<?");
        skip_until("?>", "processing instruction");
    }

    void skip_comment() {
        expect("<!--");
        const std::size_t end = text_.find("--", pos_);
        if (end == std::string_view::npos) fail("unterminated comment");
        // XML allows "--" in a comment only as part of its end, so the first one found must begin
        // "-->"; a comment ending in "--->" fails too.
        if (text_.substr(end, 3) != "-->") fail("\"--\" inside a comment");
        pos_ = end + 3;
    }

    // Comments, processing instructions and blanks around the root; a DOCTYPE before it.
    void skip_misc(bool before_root) {
        // Lets one DOCTYPE through. A second one ends the loop, and element() then fails on the
        // "!" where it expects a name.
        bool doctype_seen = false;
        while (true) {
            skip_spaces();
            if (starts_with("<!--")) {
                skip_comment();
            } else if (starts_with("<?")) {
                skip_processing_instruction();
            } else if (before_root && !doctype_seen && starts_with("<!DOCTYPE")) {
                doctype_seen = true;
                const std::size_t end = text_.find('>', pos_);
                if (end == std::string_view::npos) fail("unterminated DOCTYPE");
                // An internal subset opens its bracket before the first ">", so looking only that
                // far is enough to detect it.
                if (text_.substr(pos_, end - pos_).find('[') != std::string_view::npos)
                    fail("internal DTD subsets are not supported");
                pos_ = end + 1;
            } else {
                return;
            }
        }
    }

    std::string name() {
        if (pos_ >= text_.size() || !is_name_start(text_[pos_])) fail("expected a name");
        const std::size_t start = pos_;
        while (pos_ < text_.size() && is_name_char(text_[pos_])) ++pos_;
        return std::string(text_.substr(start, pos_ - start));
    }

    // "&...;" at pos_, decoded onto `out`.
    void reference(std::string& out) {
        expect("&");
        const std::size_t end = text_.find(';', pos_);
        // The limit of 12 bytes keeps a bare "&" from pairing with a semicolon much later in the
        // text.
        if (end == std::string_view::npos || end - pos_ > 12) fail("unterminated entity reference");
        const std::string_view entity = text_.substr(pos_, end - pos_);
        pos_ = end + 1;
        if (entity == "amp")
            out += '&';
        else if (entity == "lt")
            out += '<';
        else if (entity == "gt")
            out += '>';
        else if (entity == "quot")
            out += '"';
        else if (entity == "apos")
            out += '\'';
        else if (entity.size() >= 2 && entity[0] == '#') {
            // Only a lower-case "x" marks hexadecimal; an upper-case one is taken as a digit and
            // rejected. "&#x41;" gives 4, then 4 * 16 + 1 = 65, the letter A.
            const bool hex = entity[1] == 'x';
            const std::string_view digits = entity.substr(hex ? 2 : 1);
            if (digits.empty()) fail("empty character reference");
            unsigned long code = 0;
            for (const char c : digits) {
                int digit = -1;
                if (c >= '0' && c <= '9')
                    digit = c - '0';
                else if (hex && c >= 'a' && c <= 'f')
                    digit = c - 'a' + 10;
                else if (hex && c >= 'A' && c <= 'F')
                    digit = c - 'A' + 10;
                if (digit < 0) fail("bad character reference");
                code = code * (hex ? 16 : 10) + static_cast<unsigned long>(digit);
                // Tested after every digit, so code stays small enough that the next
                // multiplication cannot overflow, however many digits follow.
                if (code > 0x10FFFF) fail("character reference out of range");
            }
            // A reference can name a character that check_characters never saw in the raw text,
            // and append_utf8 does not check, so the test is repeated here.
            if (!is_allowed_code_point(code)) fail("character reference to a forbidden character");
            append_utf8(out, code);
        } else {
            fail("unknown entity &" + std::string(entity) + ";");
        }
    }

    // Either quote may open the value, and the other kind is then ordinary content. Only a raw "<"
    // is refused; one written as "&lt;" is decoded by reference() and kept.
    std::string attribute_value() {
        if (pos_ >= text_.size() || (text_[pos_] != '"' && text_[pos_] != '\''))
            fail("unquoted attribute value");
        const char quote = text_[pos_++];
        std::string value;
        while (true) {
            if (pos_ >= text_.size()) fail("unterminated attribute value");
            const char c = text_[pos_];
            if (c == quote) {
                ++pos_;
                return value;
            }
            if (c == '<') fail("\"<\" in an attribute value");
            if (c == '&') {
                reference(value);
                continue;
            }
            value += c;
            ++pos_;
        }
    }

    // Consumes one element from its "<" through its end tag or "/>". It calls itself through
    // content() for nested elements, so the call stack mirrors the open elements.
    XmlElement element() {
        expect("<");
        XmlElement node;
        node.name = name();
        while (true) {
            // Remembers where the blanks began: if none were skipped and the tag does not end
            // here, two attributes touch, as in a="1"b="2", which is an error.
            const std::size_t before = pos_;
            skip_spaces();
            if (starts_with("/>")) {
                pos_ += 2;
                return node;
            }
            if (starts_with(">")) {
                ++pos_;
                break;
            }
            if (pos_ == before) fail("expected a blank before an attribute");
            const std::string key = name();
            skip_spaces();
            expect("=");
            skip_spaces();
            const std::string value = attribute_value();
            // emplace refuses a key that is already present, which reveals a repeated attribute.
            if (!node.attributes.emplace(key, value).second) fail("duplicate attribute " + key);
        }
        content(node);
        return node;
    }

    // Runs from behind the start tag through the matching end tag. Text pieces are joined in
    // node.text regardless of the children between them: "a<b>c</b>d" leaves "ad" in the node and
    // "c" in its child.
    void content(XmlElement& node) {
        while (true) {
            if (pos_ >= text_.size()) fail("unclosed element <" + node.name + ">");
            if (starts_with("</")) {
                pos_ += 2;
                const std::string closing = name();
                if (closing != node.name) fail("</" + closing + "> closes <" + node.name + ">");
                skip_spaces();
                expect(">");
                return;
            }
            // The special forms are tested before the plain "<", since element() would fail on
            // their "!" or "?".
            if (starts_with("<!--")) {
                skip_comment();
            } else if (starts_with("<![CDATA[")) {
                pos_ += 9;
                const std::size_t end = text_.find("]]>", pos_);
                if (end == std::string_view::npos) fail("unterminated CDATA section");
                // Copied as it stands: "&" and "<" have no special meaning inside CDATA.
                node.text.append(text_.substr(pos_, end - pos_));
                pos_ = end + 3;
            } else if (starts_with("<?")) {
                skip_processing_instruction();
            } else if (starts_with("<")) {
                node.children.push_back(element());
            } else if (starts_with("&")) {
                reference(node.text);
            } else {
                if (starts_with("]]>")) fail("\"]]>\" in text");
                node.text += text_[pos_++];
            }
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

// Visits the node itself before its children, so matches come in document order and the starting
// node can be among them. An empty class name matches any element of the tag.
void collect(const XmlElement& node, std::string_view tag, std::string_view class_name,
             std::vector<const XmlElement*>& found) {
    if (node.name == tag && (class_name.empty() || node.has_class(class_name)))
        found.push_back(&node);
    for (const XmlElement& child : node.children) collect(child, tag, class_name, found);
}

}  // namespace

// Compares whole blank-separated words: class="grid major" has "grid" and "major" but not "maj".
bool XmlElement::has_class(std::string_view class_name) const {
    const auto it = attributes.find("class");
    if (it == attributes.end()) return false;
    std::istringstream classes(it->second);
    std::string one;
    while (classes >> one)
        if (one == class_name) return true;
    return false;
}

// A missing attribute and an empty one both give an empty string.
std::string XmlElement::attribute(const std::string& key) const {
    const auto it = attributes.find(key);
    return it == attributes.end() ? std::string() : it->second;
}

std::vector<const XmlElement*> XmlElement::find_all(std::string_view tag) const {
    return find_all(tag, "");
}

std::vector<const XmlElement*> XmlElement::find_all(std::string_view tag,
                                                    std::string_view class_name) const {
    std::vector<const XmlElement*> found;
    collect(*this, tag, class_name, found);
    return found;
}

// The node's own text comes first, then that of its children in order, so "a<b>c</b>d" gives
// "adc".
std::string XmlElement::all_text() const {
    std::string text = this->text;
    for (const XmlElement& child : children) text += child.all_text();
    return text;
}

// well_formed is set only once the whole document has been parsed. On an error root is not
// assigned, so no partial tree is returned; exceptions other than XmlError pass on to the caller.
XmlDocument parse_xml(std::string_view document) {
    XmlDocument result;
    try {
        result.root = Parser(document).document();
        result.well_formed = true;
    } catch (const XmlError& error) {
        result.error = error.what();
    }
    return result;
}

}  // namespace plot_test
