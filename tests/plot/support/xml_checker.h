// A small strict XML reader for the tests: it refuses any document that is not well-formed
// (mismatched or unclosed tags, bad or unknown entities, duplicate or unquoted attributes, text
// outside the root, invalid UTF-8, control characters) and gives the element tree of one that is.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace plot_test {

struct XmlElement {
    std::string name;
    std::map<std::string, std::string> attributes;  // values with entities decoded
    std::vector<XmlElement> children;
    std::string text;  // character data directly inside the element, decoded

    bool has_class(std::string_view class_name) const;
    std::string attribute(const std::string& key) const;  // "" when absent
    // All descendants (this element included) with the tag name, in document order.
    std::vector<const XmlElement*> find_all(std::string_view tag) const;
    // Descendants with the tag name and the class among their classes.
    std::vector<const XmlElement*> find_all(std::string_view tag,
                                            std::string_view class_name) const;
    // Every text of this element and of its descendants, in document order.
    std::string all_text() const;
};

struct XmlDocument {
    bool well_formed = false;
    std::string error;  // what is wrong and at which byte, when not well-formed
    XmlElement root;
};

XmlDocument parse_xml(std::string_view document);

}  // namespace plot_test
