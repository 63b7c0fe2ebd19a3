// The tests' XML reader must refuse what a browser or an XML tool refuses, or the picture tests
// that lean on it would pass on broken documents.
#include "support/xml_checker.h"

#include <gtest/gtest.h>

namespace {

using plot_test::parse_xml;

TEST(XmlChecker, RefusesDocumentsThatAreNotWellFormed) {
    // Some entries sit on an exact limit: &#x110000; is one past the last Unicode code point,
    // 10FFFF; \xC3 opens a two-byte sequence that never ends; \xC0\xAF is an overlong form of "/".
    const char* broken[] = {
        "",
        "<svg>",
        "<svg></g>",
        "<svg><g></svg></g>",
        "<svg x=1/>",
        "<svg x=\"1\" x=\"2\"/>",
        "<svg x=\"a<b\"/>",
        "<svg>a & b</svg>",
        "<svg>&nbsp;</svg>",
        "<svg>&#0;</svg>",
        "<svg>&#x110000;</svg>",
        "<svg/><svg/>",
        "<svg/>text",
        "text<svg/>",
        "<svg>\x01</svg>",
        "<svg>\xC3</svg>",
        "<svg>\xC0\xAF</svg>",
        "<svg><!-- a -- b --></svg>",
        "<svg>]]></svg>",
        "<svg x=\"1\"y=\"2\"/>",
        "<1svg/>",
        "<svg><![CDATA[ open </svg>",
    };
    for (const char* document : broken) EXPECT_FALSE(parse_xml(document).well_formed) << document;
}

TEST(XmlChecker, ReadsTheTreeOfAWellFormedDocument) {
    const auto doc = parse_xml(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n<!-- page -->\n"
        "<html lang='en'><body class=\"a b\"><p>x &lt; y &amp; &#x3b1;&#946;</p><img "
        "src=\"a.svg\"/>"
        "<p><![CDATA[<raw>]]></p></body></html>\n");
    // The checks below walk the tree, so a refused document must end the test here, with the
    // parser's reason shown.
    ASSERT_TRUE(doc.well_formed) << doc.error;
    EXPECT_EQ(doc.root.name, "html");
    EXPECT_EQ(doc.root.attribute("lang"), "en");
    const auto paragraphs = doc.root.find_all("p");
    ASSERT_EQ(paragraphs.size(), 2u);
    // Hexadecimal 3b1 and decimal 946 are alpha and beta, in UTF-8 CE B1 and CE B2; both notations
    // must decode.
    EXPECT_EQ(paragraphs[0]->text, "x < y & \xCE\xB1\xCE\xB2");
    EXPECT_EQ(paragraphs[1]->text, "<raw>");
    // The attribute is "a b": the class must match one word of the list, not the whole value.
    EXPECT_EQ(doc.root.find_all("body", "b").size(), 1u);
    EXPECT_EQ(doc.root.find_all("body", "c").size(), 0u);
    EXPECT_EQ(doc.root.find_all("img")[0]->attribute("src"), "a.svg");
}

}  // namespace
