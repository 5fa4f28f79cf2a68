#pragma once

// A read-only XML tree over a UTF-8 text, with the byte range of every node
// and attribute in that text, so that callers can rewrite pieces of the text
// and copy the rest byte for byte. Namespaces are resolved. Document type
// declarations are allowed; external DTDs and entities are never loaded.
//
// Nodes are stored in document order, so the descendants of a node are a
// contiguous run: walking, searching and destroying never recurse, however
// deep the document.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace horavanta::platform::xml {

// Byte offsets into the parsed text, `end` exclusive.
struct ByteRange {
    std::size_t start { 0 };
    std::size_t end { 0 };

    [[nodiscard]] std::size_t size() const { return end - start; }
    [[nodiscard]] bool empty() const { return start == end; }
    bool operator==(const ByteRange&) const = default;
};

enum class NodeKind : std::uint8_t {
    Element,
    Text, // character data, also from CDATA sections; consecutive pieces merged
    Comment,
    ProcessingInstruction,
};

// The namespace URI of namespace declarations (xmlns and xmlns:p).
inline constexpr std::string_view xmlns_namespace = "http://www.w3.org/2000/xmlns/";
inline constexpr std::string_view xlink_namespace = "http://www.w3.org/1999/xlink";

// A value made on request from the Document's compact records; its texts
// are views into the Document, valid while it lives.
struct Attribute {
    std::string_view local_name;    // "href" for xlink:href
    std::string_view prefix;        // "xlink" for xlink:href; empty when written without one
    std::string_view namespace_uri; // empty for an attribute written without a prefix
    std::string_view value;         // entities and character references resolved
    // From the first byte of the name to just after the closing quote.
    ByteRange range;
    // The raw value text between the quotes (entities not resolved).
    ByteRange value_range;

    // The name as written: "prefix:local" or "local".
    [[nodiscard]] std::string qualified_name() const;
};

namespace detail {
struct NodeData;
struct Tree;
}

class Node;

// The attributes of one element, as values, in the order written.
class AttributeList {
public:
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Attribute;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Attribute;

        Iterator() = default;
        Iterator(const detail::Tree* tree, std::uint32_t index)
            : m_tree(tree)
            , m_index(index)
        {
        }
        Attribute operator*() const;
        Iterator& operator++()
        {
            ++m_index;
            return *this;
        }
        Iterator operator++(int)
        {
            auto copy = *this;
            ++m_index;
            return copy;
        }
        bool operator==(const Iterator& other) const { return m_index == other.m_index; }

    private:
        const detail::Tree* m_tree { nullptr };
        std::uint32_t m_index { 0 };
    };

    AttributeList(const detail::Tree* tree, std::uint32_t first, std::uint32_t count)
        : m_tree(tree)
        , m_first(first)
        , m_count(count)
    {
    }
    [[nodiscard]] Iterator begin() const { return Iterator(m_tree, m_first); }
    [[nodiscard]] Iterator end() const { return Iterator(m_tree, m_first + m_count); }
    [[nodiscard]] std::size_t size() const { return m_count; }
    [[nodiscard]] bool empty() const { return m_count == 0; }
    [[nodiscard]] Attribute operator[](std::size_t index) const;

private:
    const detail::Tree* m_tree { nullptr };
    std::uint32_t m_first { 0 };
    std::uint32_t m_count { 0 };
};

// Iterates nodes by index; `step` chooses document order or sibling order.
class NodeIterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Node;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = Node;

    NodeIterator() = default;
    NodeIterator(const detail::Tree* tree, std::uint32_t index, bool siblings)
        : m_tree(tree)
        , m_index(index)
        , m_siblings(siblings)
    {
    }

    Node operator*() const;
    NodeIterator& operator++();
    NodeIterator operator++(int)
    {
        auto copy = *this;
        ++*this;
        return copy;
    }
    bool operator==(const NodeIterator& other) const { return m_index == other.m_index; }

private:
    const detail::Tree* m_tree { nullptr };
    std::uint32_t m_index { 0 };
    bool m_siblings { false };
};

// A range of nodes usable in range-for.
class NodeRange {
public:
    NodeRange(NodeIterator begin, NodeIterator end)
        : m_begin(begin)
        , m_end(end)
    {
    }
    [[nodiscard]] NodeIterator begin() const { return m_begin; }
    [[nodiscard]] NodeIterator end() const { return m_end; }
    [[nodiscard]] bool empty() const { return m_begin == m_end; }

private:
    NodeIterator m_begin;
    NodeIterator m_end;
};

// A small handle to one node of a Document. It stays valid while the
// Document lives (also after the Document is moved).
class Node {
public:
    [[nodiscard]] NodeKind kind() const;
    [[nodiscard]] bool is_element() const { return kind() == NodeKind::Element; }

    // Element: local name ("path" for svg:path). Processing instruction: its
    // target. Empty for other kinds.
    [[nodiscard]] std::string_view local_name() const;
    // Element: the namespace prefix as written, empty when none.
    [[nodiscard]] std::string_view prefix() const;
    // Element: the resolved namespace URI, empty when in no namespace.
    [[nodiscard]] std::string_view namespace_uri() const;
    // Element: "prefix:local" or "local", as in the start tag.
    [[nodiscard]] std::string qualified_name() const;

    // Text: the character data (entities resolved). Comment: the text
    // between "<!--" and "-->". Processing instruction: its data. Empty for
    // elements.
    [[nodiscard]] std::string_view text() const;

    // Element: from its '<' to just after the '>' of its end tag or its "/>".
    // Other kinds: the bytes of their markup or character data.
    // A node that came out of an internal entity reference gets the range of
    // that reference (and its attributes empty ranges at its start).
    [[nodiscard]] ByteRange range() const;
    // Element: from its '<' to just after the '>' of its start tag.
    [[nodiscard]] ByteRange start_tag_range() const;
    // True when the node came out of an internal entity's replacement text.
    [[nodiscard]] bool from_entity() const;

    // Element: its attributes in the order written, namespace declarations
    // included (in `xmlns_namespace`). Attributes defaulted by a DTD are not
    // listed: they have no text. Empty for other kinds.
    [[nodiscard]] AttributeList attributes() const;
    // The attribute written without a prefix of this local name, or nullopt.
    [[nodiscard]] std::optional<Attribute> find_attribute(std::string_view local_name) const;
    // The attribute of this namespace URI and local name, or nullopt.
    [[nodiscard]] std::optional<Attribute> find_attribute(std::string_view namespace_uri, std::string_view local_name) const;
    // The value of the attribute written without a prefix, or nullopt.
    [[nodiscard]] std::optional<std::string_view> attribute(std::string_view local_name) const;

    // The parent element, or nullopt for top-level nodes (the root element
    // and the comments and processing instructions around it).
    [[nodiscard]] std::optional<Node> parent() const;
    // Direct children of every kind, in document order.
    [[nodiscard]] NodeRange children() const;
    // All nodes below this one, of every kind, in document order.
    [[nodiscard]] NodeRange descendants() const;

    // Position in document order among all nodes of the document.
    [[nodiscard]] std::size_t index() const { return m_index; }
    bool operator==(const Node& other) const { return m_tree == other.m_tree && m_index == other.m_index; }

private:
    friend class Document;
    friend class NodeIterator;
    Node(const detail::Tree* tree, std::uint32_t index)
        : m_tree(tree)
        , m_index(index)
    {
    }
    [[nodiscard]] const detail::NodeData& data() const;

    const detail::Tree* m_tree { nullptr };
    std::uint32_t m_index { 0 };
};

// The encoding of a text that is UTF-16 or UTF-32 rather than UTF-8, as its
// start shows it: a byte-order mark, or a first '<' written in two or four
// bytes. "UTF-16LE", "UTF-16BE", "UTF-32LE" or "UTF-32BE"; nullopt for
// every other text, a UTF-8 byte-order mark included.
[[nodiscard]] std::optional<std::string_view> wide_unicode_encoding(std::string_view text);

// The most nodes and attributes a Document holds by default. Each costs a
// record of some 50 or 24 bytes: a text of "<a/>" or ` a=""` repeated would
// otherwise hold records of ten times its size. Far past any drawing the SVG
// renderer can hold.
inline constexpr std::size_t default_max_nodes = 1'000'000;
inline constexpr std::size_t default_max_attributes = 2'000'000;

struct ParseOptions {
    // The deepest nesting of elements accepted, the document element being
    // at depth 1 and elements from entities counted where they land; none
    // means any depth.
    std::optional<std::size_t> max_depth;
    // The caller keeps the text alive and unchanged for as long as the
    // Document lives, so the Document makes no copy of it (a large text
    // costs a copy's memory at every parse).
    bool text_outlives_document { false };
    // Nodes of every kind, namespace declarations counted as attributes.
    std::size_t max_nodes { default_max_nodes };
    std::size_t max_attributes { default_max_attributes };
};

class Document {
public:
    // Parses a whole UTF-8 document (whatever encoding it declares); a UTF-8
    // byte-order mark is skipped, and the ranges still count its bytes. A
    // UTF-16 or UTF-32 text fails with "the text is {}, not UTF-8" (the
    // encoding). Document type declarations and internal entities are allowed. Fails
    // with the parser's message and position, such as "mismatched tag at
    // line 3, column 5"; also, so that hostile input cannot exhaust memory or
    // the stack, on a reference to an external entity, on entity
    // amplification beyond expat's limits and on entities that refer to each
    // other more than 64 levels deep. With a `max_depth`, the first element
    // deeper than it fails the parse with "elements nested more than {}
    // levels deep at line {}, column {}" (the limit and that element's
    // place). Past `max_nodes` or `max_attributes` it fails with "more than
    // {} elements, texts and comments at line {}, column {}" or "more than {}
    // attributes at line {}, column {}", having held no more than that.
    [[nodiscard]] static Result<Document> parse(std::string_view text, const ParseOptions& options = {});

    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;
    ~Document();

    // The document element (every parsed document has one).
    [[nodiscard]] Node root() const;
    // Every node of the document in document order, the top-level comments
    // and processing instructions included.
    [[nodiscard]] NodeRange nodes() const;
    [[nodiscard]] std::size_t node_count() const;
    // The text the document was parsed from: the document's own copy, or
    // the caller's text when it outlives the document.
    [[nodiscard]] std::string_view source() const;

private:
    explicit Document(std::unique_ptr<detail::Tree> tree);
    std::unique_ptr<detail::Tree> m_tree;
};

}
