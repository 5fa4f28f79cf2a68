#include "platform/xml/xml.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace horavanta::platform::xml {
namespace {

std::string_view slice(std::string_view text, ByteRange range) { return text.substr(range.start, range.size()); }

Node first_element(const Document& document, std::string_view local_name)
{
    for (auto node : document.nodes()) {
        if (node.is_element() && node.local_name() == local_name)
            return node;
    }
    ADD_FAILURE() << "no element " << local_name;
    return document.root();
}

TEST(XmlRanges, ElementRangesCoverWholeSubtreeAndSelfClosingTags)
{
    const std::string_view text = "<?xml version=\"1.0\"?>\n<!-- lead -->\n"
                             "<svg><g id=\"a\"><path d=\"M0 0\"/><rect/></g>\n<g></g><x:y xmlns:x=\"u\"/></svg>\n";
    auto document = Document::parse(text);
    ASSERT_TRUE(document.has_value()) << document.error();

    struct Case {
        std::string_view name;
        std::string_view range;
        std::string_view start_tag;
    };
    const std::vector<Case> cases {
        { "svg", text.substr(text.find("<svg>"), text.rfind('>') - text.find("<svg>") + 1), "<svg>" },
        { "g", "<g id=\"a\"><path d=\"M0 0\"/><rect/></g>", "<g id=\"a\">" },
        { "path", "<path d=\"M0 0\"/>", "<path d=\"M0 0\"/>" },
        { "rect", "<rect/>", "<rect/>" },
        { "y", "<x:y xmlns:x=\"u\"/>", "<x:y xmlns:x=\"u\"/>" },
    };
    for (const auto& test : cases) {
        auto node = first_element(*document, test.name);
        EXPECT_EQ(slice(text, node.range()), test.range) << test.name;
        EXPECT_EQ(slice(text, node.start_tag_range()), test.start_tag) << test.name;
    }
}

TEST(XmlRanges, AttributeRangesWithBothQuotesAndEntities)
{
    const std::string text = "<svg a='1' \n  b = \"x&amp;y\" c=\"&#65;\"/>";
    auto document = Document::parse(text);
    ASSERT_TRUE(document.has_value()) << document.error();
    auto attributes = document->root().attributes();
    ASSERT_EQ(attributes.size(), 3u);

    struct Case {
        std::string_view name;
        std::string_view value;
        std::string_view raw;
        std::string_view whole;
    };
    const std::vector<Case> cases {
        { "a", "1", "1", "a='1'" },
        { "b", "x&y", "x&amp;y", "b = \"x&amp;y\"" },
        { "c", "A", "&#65;", "c=\"&#65;\"" },
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(attributes[i].local_name, cases[i].name);
        EXPECT_EQ(attributes[i].value, cases[i].value);
        EXPECT_EQ(slice(text, attributes[i].value_range), cases[i].raw);
        EXPECT_EQ(slice(text, attributes[i].range), cases[i].whole);
    }
}

}
}
