/*
 * Tests of the XML reader, grouped by behaviour: byte ranges into the source, tree shape and
 * namespaces, error messages with their place, refusal of hostile input, and parse limits. Each
 * test parses a literal with Document::parse and first checks whether the result holds a document
 * or an error. It then either compares slices of the source, cut with ByteRange, against expected
 * spans, or walks nodes(), children(), descendants() and parent(). The helpers slice and
 * first_element sit in an anonymous namespace that the second namespace block reopens, so later
 * tests use them too.
 */
#include "platform/xml/xml.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace horavanta::platform::xml {
namespace {

// Takes range.size() bytes from range.start; a start past the end of the text makes substr throw
// std::out_of_range.
std::string_view slice(std::string_view text, ByteRange range) { return text.substr(range.start, range.size()); }

// Returns the first element in document order whose local name matches, ignoring the prefix, so
// "y" finds <x:y>. With no match it records a non-fatal failure and returns the root, so the
// calling test keeps running with a valid Node.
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
    // The declaration and the comment come before <svg>, so ranges must be offsets into the whole
    // text, not offsets counted from the root element.
    const std::string_view text = "<?xml version=\"1.0\"?>\n<!-- lead -->\n"
                             "<svg><g id=\"a\"><path d=\"M0 0\"/><rect/></g>\n<g></g><x:y xmlns:x=\"u\"/></svg>\n";
    auto document = Document::parse(text);
    ASSERT_TRUE(document.has_value()) << document.error();

    struct Case {
        std::string_view name;
        std::string_view range;
        std::string_view start_tag;
    };
    // The svg range runs from "<svg>" to the last '>' in the text, which closes </svg>; the
    // trailing newline is left out. For self-closing elements the range and the start tag are the
    // same span.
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
    // Attribute a uses single quotes, and b has spaces around '=' and a newline before it. value
    // is the decoded text, value_range the raw bytes between the quotes, and range runs from the
    // name to the closing quote.
    const std::string text = "<svg a='1' \n  b = \"x&amp;y\" c=\"&#65;\"/>";
    auto document = Document::parse(text);
    ASSERT_TRUE(document.has_value()) << document.error();
    auto attributes = document->root().attributes();
    // Asserted, not expected, so the indexing below stays in bounds; attributes come back in
    // source order.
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

namespace horavanta::platform::xml {
namespace {

// Each case slices the original text, so a range that skipped or rewrote bytes would cut out the
// wrong span.
TEST(XmlRanges, RangesCountTheBytesOfTheSourceAsWritten)
{
    // Byte order marks, CR LF line ends and a declared encoding other than
    // UTF-8 must not shift the ranges: faces are often saved by editors that
    // write them.
    struct Case {
        std::string_view name;
        std::string_view text;
        std::string_view element;
        std::string_view attribute;
    };
    const std::vector<Case> cases {
        { "byte order mark", "\xEF\xBB\xBF<svg><g id='a'/></svg>", "<g id='a'/>", "a" },
        { "CR LF inside a tag", "<svg>\r\n<g\r\n  id='a'\r\n/></svg>", "<g\r\n  id='a'\r\n/>", "a" },
        { "declared Latin-1, read as UTF-8", "<?xml version='1.0' encoding='ISO-8859-1'?><svg><g id='\xC3\xA9'/></svg>",
            "<g id='\xC3\xA9'/>", "\xC3\xA9" },
    };
    for (const auto& test : cases) {
        auto document = Document::parse(test.text);
        ASSERT_TRUE(document.has_value()) << test.name << ": " << document.error();
        auto g = first_element(*document, "g");
        EXPECT_EQ(slice(test.text, g.range()), test.element) << test.name;
        auto id = g.find_attribute("id");
        ASSERT_TRUE(id.has_value()) << test.name;
        EXPECT_EQ(slice(test.text, id->value_range), test.attribute) << test.name;
        // With no entity in the value, the decoded value equals the raw bytes.
        EXPECT_EQ(id->value, test.attribute) << test.name;
    }
}


// The root declares a default namespace, the child binds a prefix to that same URI, and <plain>
// resets the default with xmlns="".
TEST(XmlTree, NamespacesOfElementsAndAttributes)
{
    const std::string_view text = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">"
                                  "<svg:use xmlns:svg=\"http://www.w3.org/2000/svg\" xlink:href=\"#a\" href=\"#b\"/>"
                                  "<plain xmlns=\"\"/></svg>";
    auto document = Document::parse(text);
    ASSERT_TRUE(document.has_value()) << document.error();
    auto root = document->root();
    EXPECT_EQ(root.local_name(), "svg");
    EXPECT_EQ(root.namespace_uri(), "http://www.w3.org/2000/svg");
    EXPECT_EQ(root.prefix(), "");

    auto use = *root.children().begin();
    EXPECT_EQ(use.local_name(), "use");
    EXPECT_EQ(use.prefix(), "svg");
    EXPECT_EQ(use.qualified_name(), "svg:use");
    EXPECT_EQ(use.namespace_uri(), "http://www.w3.org/2000/svg");
    // Looks up by namespace URI plus local name, so the prefix written in the source does not
    // matter.
    ASSERT_TRUE(use.find_attribute(xlink_namespace, "href"));
    EXPECT_EQ(use.find_attribute(xlink_namespace, "href")->value, "#a");
    EXPECT_EQ(use.find_attribute(xlink_namespace, "href")->qualified_name(), "xlink:href");
    // A prefixed attribute never answers for the plain name.
    EXPECT_EQ(use.attribute("href"), "#b");

    // A namespace declaration is itself an attribute in the xmlns namespace, found by the prefix
    // it declares as its local name.
    auto declaration = use.find_attribute(xmlns_namespace, "svg");
    ASSERT_TRUE(declaration.has_value());
    EXPECT_EQ(declaration->value, "http://www.w3.org/2000/svg");
    EXPECT_EQ(slice(text, declaration->range), "xmlns:svg=\"http://www.w3.org/2000/svg\"");

    auto plain = *std::next(root.children().begin());
    // xmlns="" undeclares the default, so <plain> has no namespace even though its parent is in
    // the SVG one.
    EXPECT_EQ(plain.namespace_uri(), "");
}

TEST(XmlTree, PrologDoctypeCommentsAndTextAreKeptInOrder)
{
    const std::string_view text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                  "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
                                  "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\" [\n"
                                  "  <!ENTITY colour \"#00ff00\">\n]>\n"
                                  "<!-- before -->\n<svg fill=\"&colour;\">a&lt;b<![CDATA[<c>]]><!--in--><?pi data?></svg>\n"
                                  "<!-- after -->\n";
    auto document = Document::parse(text);
    ASSERT_TRUE(document.has_value()) << document.error();
    // attribute() gives the value with the internal entity expanded, while value_range still spans
    // the raw reference.
    EXPECT_EQ(document->root().attribute("fill"), "#00ff00");
    const auto fill = document->root().find_attribute("fill");
    ASSERT_TRUE(fill.has_value());
    EXPECT_EQ(slice(text, fill->value_range), "&colour;");

    struct Seen {
        NodeKind kind;
        std::string_view text;
        std::string_view source;
        bool top_level;
    };
    // The XML declaration and the DOCTYPE give no nodes; top-level comments do. The escaped text
    // and the CDATA section merge into one text node whose range covers both, and a processing
    // instruction's text is its data only.
    const std::vector<Seen> expected {
        { NodeKind::Comment, " before ", "<!-- before -->", true },
        { NodeKind::Element, "", text.substr(text.find("<svg"), text.find("</svg>") + 6 - text.find("<svg")), true },
        { NodeKind::Text, "a<b<c>", "a&lt;b<![CDATA[<c>]]>", false },
        { NodeKind::Comment, "in", "<!--in-->", false },
        { NodeKind::ProcessingInstruction, "data", "<?pi data?>", false },
        { NodeKind::Comment, " after ", "<!-- after -->", true },
    };
    // Asserted so that expected[i] below never runs out of bounds.
    ASSERT_EQ(document->node_count(), expected.size());
    std::size_t i = 0;
    for (auto node : document->nodes()) {
        EXPECT_EQ(node.kind(), expected[i].kind) << i;
        EXPECT_EQ(node.text(), expected[i].text) << i;
        EXPECT_EQ(slice(text, node.range()), expected[i].source) << i;
        EXPECT_EQ(!node.parent().has_value(), expected[i].top_level) << i;
        ++i;
    }
}

TEST(XmlTree, ChildrenDescendantsAndParents)
{
    auto document = Document::parse("<a><b><c/><d>t</d></b><e/></a>");
    ASSERT_TRUE(document.has_value()) << document.error();
    // Writes each element's local name and "#" for any other node, so one string shows both order
    // and kind.
    auto names = [](NodeRange range) {
        std::string out;
        for (auto node : range)
            out += node.is_element() ? std::string(node.local_name()) : "#";
        return out;
    };
    auto root = document->root();
    EXPECT_EQ(names(root.children()), "be");
    // descendants() is a pre-order walk that leaves out the node itself: b, c, d, the text "t"
    // inside d, then e.
    EXPECT_EQ(names(root.descendants()), "bcd#e");
    auto b = *root.children().begin();
    EXPECT_EQ(names(b.children()), "cd");
    auto c = *b.children().begin();
    EXPECT_TRUE(c.children().empty());
    EXPECT_TRUE(c.descendants().empty());
    EXPECT_EQ(c.parent(), b);
    EXPECT_EQ(b.parent(), root);
    EXPECT_FALSE(root.parent().has_value());
}

// The circle exists only in the entity's replacement text, so it has no bytes of its own in the
// source.
TEST(XmlTree, MarkupFromAnInternalEntityGetsTheRangeOfTheReference)
{
    const std::string_view text = "<!DOCTYPE svg [<!ENTITY dot \"<circle r='1'/>\">]><svg>&dot;<rect/></svg>";
    auto document = Document::parse(text);
    ASSERT_TRUE(document.has_value()) << document.error();
    auto circle = first_element(*document, "circle");
    EXPECT_TRUE(circle.from_entity());
    // An element from an entity takes the range of the reference "&dot;". Its attribute value has
    // no source bytes, so value_range is empty.
    EXPECT_EQ(slice(text, circle.range()), "&dot;");
    EXPECT_EQ(circle.attribute("r"), "1");
    EXPECT_TRUE(circle.attributes()[0].value_range.empty());
    auto rect = first_element(*document, "rect");
    EXPECT_FALSE(rect.from_entity());
    EXPECT_EQ(slice(text, rect.range()), "<rect/>");
}

TEST(XmlErrors, MalformedDocumentsGiveMessageWithPosition)
{
    struct Case {
        std::string_view text;
        std::string_view message;
    };
    const std::vector<Case> cases {
        { "", "no element found at line 1, column 1" },
        { "<a>\n<b></a>", "mismatched tag at line 2, column 6" },
        { "<a/><b/>", "junk after document element at line 1, column 5" },
        { "<p:a/>", "unbound prefix at line 1, column 1" },
        { "<a x='1' x='2'/>", "duplicate attribute at line 1, column 10" },
    };
    for (const auto& test : cases) {
        auto document = Document::parse(test.text);
        ASSERT_TRUE(document.is_error()) << test.text;
        EXPECT_EQ(document.error(), test.message) << test.text;
    }
}

// A literal with its NUL bytes.
template <std::size_t N>
constexpr std::string_view bytes(const char (&text)[N])
{
    // N counts the NUL the literal adds at its end, so N - 1 keeps only that NUL out while
    // embedded zeros stay, where a const char* constructor would stop at the first zero.
    return { text, N - 1 };
}

TEST(XmlErrors, Utf16AndUtf32TextsAreNamedNotDecoded)
{
    struct Case {
        std::string_view text;
        std::optional<std::string_view> encoding;
    };
    // Both forms are detected: with a byte order mark and from the zero bytes around '<' alone. A
    // four-byte mark is read as UTF-32 even though it starts like the UTF-16 one. A UTF-8 mark,
    // plain text and empty text give no encoding.
    const std::vector<Case> cases {
        { bytes("\xFF\xFE<\0a\0/\0>\0"), "UTF-16LE" },
        { bytes("\xFE\xFF\0<\0a\0/\0>"), "UTF-16BE" },
        { bytes("<\0a\0/\0>\0"), "UTF-16LE" },
        { bytes("\0<\0a\0/\0>"), "UTF-16BE" },
        { bytes("\xFF\xFE\0\0<\0\0\0"), "UTF-32LE" },
        { bytes("\0\0\xFE\xFF\0\0\0<"), "UTF-32BE" },
        { bytes("<\0\0\0a\0\0\0"), "UTF-32LE" },
        { bytes("\0\0\0<\0\0\0a"), "UTF-32BE" },
        { bytes("\xEF\xBB\xBF<a/>"), std::nullopt },
        { bytes("<a/>"), std::nullopt },
        { bytes(""), std::nullopt },
    };
    for (const auto& test : cases) {
        EXPECT_EQ(wide_unicode_encoding(test.text), test.encoding) << test.encoding.value_or("none");
        if (test.encoding) {
            auto document = Document::parse(test.text);
            ASSERT_TRUE(document.is_error()) << *test.encoding;
            // Such a text is refused with the detected encoding in the message instead of being
            // converted.
            EXPECT_EQ(document.error(), "the text is " + std::string(*test.encoding) + ", not UTF-8");
        }
    }
}

TEST(XmlHostile, EntityAmplificationIsRefused)
{
    // Each level holds ten references to the level below, so lol9 would expand to 10^9 copies of
    // lol0's 30 bytes, about 3 × 10^10 bytes.
    std::string text = "<!DOCTYPE lolz [\n<!ENTITY lol0 \"lollollollollollollollollollol\">\n";
    for (int level = 1; level <= 9; ++level)
        text += "<!ENTITY lol" + std::to_string(level) + " \"" + [&] {
            std::string refs;
            for (int i = 0; i < 10; ++i)
                refs += "&lol" + std::to_string(level - 1) + ";";
            return refs;
        }() + "\">\n";
    text += "]>\n<lolz>&lol9;</lolz>";
    // The second text replaces everything from "<lolz>" on, so the same reference sits in an
    // attribute value instead of element content.
    for (const auto& document : { Document::parse(text),
             Document::parse(std::string(text).replace(text.find("<lolz>"), std::string::npos,
                 "<lolz a=\"&lol9;\"/>")) }) {
        ASSERT_TRUE(document.is_error());
        // Only the word "amplification" is checked, not the full message.
        EXPECT_NE(document.error().find("amplification"), std::string::npos) << document.error();
    }
}

TEST(XmlHostile, ExternalEntitiesAreNeverLoaded)
{
    const std::string_view text = "<!DOCTYPE svg [<!ENTITY secret SYSTEM \"file:///etc/passwd\">]><svg>&secret;</svg>";
    auto document = Document::parse(text);
    ASSERT_TRUE(document.is_error());
    // Column 67 is the '&' of "&secret;": the DOCTYPE with its subset takes 61 bytes and "<svg>"
    // another 5.
    EXPECT_EQ(document.error(), "external entity \"file:///etc/passwd\" is not loaded at line 1, column 67");

    auto in_attribute = Document::parse(
        "<!DOCTYPE svg [<!ENTITY secret SYSTEM \"file:///etc/passwd\">]><svg a=\"&secret;\"/>");
    EXPECT_TRUE(in_attribute.is_error());

    // An external DTD subset is named but not read; the document still parses.
    auto with_dtd = Document::parse("<!DOCTYPE svg SYSTEM \"file:///nonexistent.dtd\"><svg/>");
    EXPECT_TRUE(with_dtd.has_value());
}

TEST(XmlHostile, DeeplyChainedEntitiesAreRefusedBeforeExpansion)
{
    // The parser would expand such chains by recursion, deeper than any stack.
    constexpr int depth = 100000;
    // Declares e0 to e100000, each referring to the next and the last holding "x". forward
    // declares e0 first, the other order declares e100000 first, so the refusal cannot depend on
    // declaration order.
    auto chain = [&](bool forward, std::string_view use) {
        std::string text = "<!DOCTYPE a [\n";
        auto declare = [&](int i) {
            text += "<!ENTITY e" + std::to_string(i) + " \"";
            text += i == depth ? std::string("x") : "&e" + std::to_string(i + 1) + ";";
            text += "\">\n";
        };
        for (int i = 0; i <= depth; ++i)
            declare(forward ? i : depth - i);
        return text + "]>" + std::string(use);
    };
    for (bool forward : { true, false }) {
        for (std::string_view use : { "<a>&e0;</a>", "<a b=\"&e0;\"/>" }) {
            auto document = Document::parse(chain(forward, use));
            ASSERT_TRUE(document.is_error()) << use;
            // The message must name a nesting limit of 64.
            EXPECT_NE(document.error().find("entity references nested more than 64 deep"), std::string::npos)
                << document.error();
        }
    }

    // A chain three deep, declared before the entities it uses. c holds b twice and b is "x!", so
    // v expands to "x!x!".
    auto shallow = Document::parse("<!DOCTYPE a [<!ENTITY c \"&b;&b;\"><!ENTITY b \"&a;!\"><!ENTITY a \"x\">]>"
                                   "<a v=\"&c;\">&c;</a>");
    ASSERT_TRUE(shallow.has_value()) << shallow.error();
    EXPECT_EQ(shallow->root().attribute("v"), "x!x!");
}

TEST(XmlHostile, VeryDeepNestingBuildsAndWalksWithoutRecursion)
{
    constexpr int depth = 100000;
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<g>";
    text += "<path/>";
    for (int i = 0; i < depth; ++i)
        text += "</g>";
    auto document = Document::parse(text);
    ASSERT_TRUE(document.has_value()) << document.error();
    // 100000 g elements plus path and no text nodes gives depth + 1 nodes.
    EXPECT_EQ(document->node_count(), std::size_t(depth + 1));
    std::size_t count = 0;
    // Descendants leave out the root itself: 99999 g elements plus path makes depth elements.
    for (auto node : document->root().descendants())
        count += node.is_element();
    EXPECT_EQ(count, std::size_t(depth));
    auto path = first_element(*document, "path");
    // Each "<g>" is 3 bytes, so path starts at offset 300000.
    EXPECT_EQ(path.range().start, std::size_t(3 * depth));
    int ancestors = 0;
    // Walks parent() up to the top with a loop; all 100000 g elements count as ancestors.
    for (auto parent = path.parent(); parent; parent = parent->parent())
        ++ancestors;
    EXPECT_EQ(ancestors, depth);
}

TEST(XmlTree, TextsAreViewsIntoTheCallersTextOnlyWhenItOutlivesTheDocument)
{
    const std::string text = "<a v=\"x\">t</a>";
    auto inside = [&](std::string_view view) {
        // A view counts as inside only if its first and last bytes both fall within text's buffer.
        return view.data() >= text.data() && view.data() + view.size() <= text.data() + text.size();
    };
    // With true as the second ParseOptions field, values are views into text, which must then
    // outlive the document; the default parse copies them.
    auto borrowed = Document::parse(text, { std::nullopt, true });
    auto copied = Document::parse(text);
    ASSERT_TRUE(borrowed.has_value() && copied.has_value());
    for (const auto* document : { &*borrowed, &*copied }) {
        EXPECT_EQ(document->root().attribute("v"), "x");
        EXPECT_EQ((*document->root().children().begin()).text(), "t");
    }
    const auto borrowed_value = borrowed->root().attribute("v");
    const auto copied_value = copied->root().attribute("v");
    ASSERT_TRUE(borrowed_value && copied_value);
    EXPECT_TRUE(inside(*borrowed_value));
    EXPECT_TRUE(inside((*borrowed->root().children().begin()).text()));
    // The copied document's value points outside the caller's buffer.
    EXPECT_FALSE(inside(*copied_value));
}

TEST(XmlLimits, ElementsDeeperThanTheLimitFailWithTheirPlace)
{
    // Three levels of elements, the third written inline or through an entity.
    const std::string inline_text = "<a>\n <b><c/></b></a>";
    const std::string entity_text = "<!DOCTYPE a [<!ENTITY c \"<c/>\">]>\n<a>\n <b>&c;</b></a>";
    struct Case {
        const std::string& text;
        std::optional<std::size_t> max_depth;
        const char* failure; // nullptr: parses
    };
    const Case cases[] = {
        { inline_text, std::nullopt, nullptr },
        { inline_text, 3, nullptr },
        { inline_text, 2, "elements nested more than 2 levels deep at line 2, column 5" },
        { entity_text, 3, nullptr },
        { entity_text, 2, "elements nested more than 2 levels deep at line 3, column 5" },
    };
    for (const auto& c : cases) {
        auto document = Document::parse(c.text, { c.max_depth });
        // A case without a limit prints "none" in failure messages.
        const std::string limit = c.max_depth ? std::to_string(*c.max_depth) : "none";
        if (!c.failure) {
            EXPECT_TRUE(document.has_value()) << limit << ": " << document.error();
            continue;
        }
        ASSERT_TRUE(document.is_error()) << limit;
        EXPECT_EQ(document.error(), c.failure);
    }
}

TEST(XmlLimits, NodesAndAttributesPastTheLimitFailWithTheirPlace)
{
    // Four nodes (a, b, the text, the comment) and three attributes (one a
    // namespace declaration); the entity's element and attribute count too.
    const std::string text = "<a xmlns:p=\"u\" x=\"1\">\n <b p:y=\"2\"/><!--c--></a>";
    const std::string entity_text = "<!DOCTYPE a [<!ENTITY e \"<b y='1'/>\">]>\n<a>&e;</a>";
    struct Case {
        const std::string& text;
        std::size_t max_nodes;
        std::size_t max_attributes;
        const char* failure; // nullptr: parses
    };
    // The text has four nodes: a, the text "\n ", b and the comment. At a limit of 3 the comment
    // at column 14 fails. At 2 attributes the failure points to b's '<' at column 2. In the entity
    // text, a and the expanded b make 2 nodes with 1 attribute, and failures point to the '&' at
    // column 4.
    const Case cases[] = {
        { text, 4, 3, nullptr },
        { text, 3, 3, "more than 3 elements, texts and comments at line 2, column 14" },
        { text, 4, 2, "more than 2 attributes at line 2, column 2" },
        { entity_text, 2, 1, nullptr },
        { entity_text, 1, 1, "more than 1 elements, texts and comments at line 2, column 4" },
        { entity_text, 2, 0, "more than 0 attributes at line 2, column 4" },
    };
    for (const auto& c : cases) {
        ParseOptions options;
        options.max_nodes = c.max_nodes;
        options.max_attributes = c.max_attributes;
        auto document = Document::parse(c.text, options);
        const std::string limits = std::to_string(c.max_nodes) + " " + std::to_string(c.max_attributes);
        if (!c.failure) {
            ASSERT_TRUE(document.has_value()) << limits << ": " << document.error();
            // Passing cases set the limit exactly to the count, so a count equal to the limit is
            // allowed.
            EXPECT_EQ(document->node_count(), c.max_nodes) << limits;
            continue;
        }
        ASSERT_TRUE(document.is_error()) << limits;
        EXPECT_EQ(document.error(), c.failure);
    }
}

TEST(XmlLimits, TheDefaultLimitsHoldForEveryParse)
{
    std::string many;
    // Loops default_max_nodes + 1 times; with <a> this makes two nodes more than the limit.
    for (std::size_t i = 0; i <= default_max_nodes; ++i)
        many += "<b/>";
    auto document = Document::parse("<a>" + many + "</a>");
    ASSERT_TRUE(document.is_error());
    // rfind(..., 0) == 0 checks only that the message starts with this text, so the column, which
    // depends on where counting stops, is not fixed.
    EXPECT_EQ(document.error().rfind("more than 1000000 elements, texts and comments at line 1, column ", 0), 0u)
        << document.error();
}

}
}
