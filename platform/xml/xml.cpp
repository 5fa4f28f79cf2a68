#include "platform/xml/xml.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <expat.h>
#include <fmt/format.h>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace horavanta::platform::xml {

namespace detail {

inline constexpr std::uint32_t no_node = std::numeric_limits<std::uint32_t>::max();

// A name as the tree keeps it, interned: elements and attributes of a large
// drawing repeat a few names.
struct Name {
    std::string_view local_name;
    std::string_view prefix;
    std::string_view namespace_uri;
};

// A text of the tree: `size` bytes of the source at `offset`, or, when
// `stored` is set, entry `offset` of Tree::stored.
struct TextRef {
    std::uint32_t offset { 0 };
    std::uint32_t size { 0 };
    bool stored { false };
};

inline constexpr std::uint32_t value_as_written = std::numeric_limits<std::uint32_t>::max();

// The records are compact and trivially copyable: a large face has hundreds
// of thousands of nodes and attributes, and on some machines the memory
// they touch is most of the cost of parsing it.
struct AttributeData {
    std::uint32_t start { 0 };
    std::uint32_t end { 0 };
    std::uint32_t value_start { 0 };
    std::uint32_t value_end { 0 };
    std::uint32_t name { 0 };
    // value_as_written: the value is the bytes of value_start to value_end;
    // else the entry of Tree::stored that holds it.
    std::uint32_t stored_value { value_as_written };
};

struct NodeData {
    std::uint32_t start { 0 };
    std::uint32_t end { 0 };
    std::uint32_t tag_end { 0 };
    std::uint32_t parent { no_node };
    std::uint32_t next_sibling { no_node };
    // One past the last descendant: descendants are the indices in between.
    std::uint32_t subtree_end { 0 };
    // The node's attributes are this run of Tree::attributes.
    std::uint32_t first_attribute { 0 };
    std::uint32_t attribute_count { 0 };
    std::uint32_t name { 0 };
    TextRef text;
    NodeKind kind { NodeKind::Element };
    bool from_entity { false };
};

static_assert(std::is_trivially_copyable_v<NodeData> && sizeof(NodeData) <= 52);
static_assert(std::is_trivially_copyable_v<AttributeData> && sizeof(AttributeData) == 24);

// Keeps the texts of the tree that are not bytes of the source as written
// (names from entities, resolved values, joined character data), in blocks
// that never move, so views into them stay valid.
class TextStore {
public:
    std::string_view store(std::string_view text)
    {
        if (text.empty())
            return {};
        if (text.size() > m_left) {
            const std::size_t size = std::max(text.size(), block_size);
            m_blocks.push_back(std::make_unique<char[]>(size));
            m_free = m_blocks.back().get();
            m_left = size;
        }
        std::copy(text.begin(), text.end(), m_free);
        std::string_view stored(m_free, text.size());
        m_free += text.size();
        m_left -= text.size();
        return stored;
    }

private:
    static constexpr std::size_t block_size = 64 * 1024;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    char* m_free { nullptr };
    std::size_t m_left { 0 };
};

struct NameHash {
    std::size_t operator()(const Name& name) const
    {
        const std::hash<std::string_view> hash;
        return hash(name.local_name) ^ (hash(name.prefix) * 31) ^ (hash(name.namespace_uri) * 131);
    }
};

struct NameEqual {
    bool operator()(const Name& a, const Name& b) const
    {
        return a.local_name == b.local_name && a.prefix == b.prefix && a.namespace_uri == b.namespace_uri;
    }
};

// Never moved once made: the views of its records point into `source` (or
// the caller's text) and `texts`.
struct Tree {
    // The parsed text, which texts that are its bytes as written are places
    // in: `copy`, or the caller's when it outlives the tree.
    std::string_view source;
    std::string copy;
    TextStore texts;
    std::vector<std::string_view> stored; // texts kept in `texts`
    std::vector<Name> names;              // entry 0 is the empty name
    std::unordered_map<Name, std::uint32_t, NameHash, NameEqual> name_index;
    std::unordered_set<std::string_view> interned; // namespace URIs and prefixes
    std::vector<NodeData> nodes;
    std::vector<AttributeData> attributes;
    std::uint32_t root { no_node };

    Tree() { intern(Name {}); }

    std::string_view intern_text(std::string_view text)
    {
        if (text.empty())
            return {};
        if (auto found = interned.find(text); found != interned.end())
            return *found;
        auto kept = texts.store(text);
        interned.insert(kept);
        return kept;
    }

    std::string_view text_of(TextRef text) const
    {
        if (text.stored)
            return stored[text.offset];
        return source.substr(text.offset, text.size);
    }

    std::string_view value_of(const AttributeData& data) const
    {
        if (data.stored_value != value_as_written)
            return stored[data.stored_value];
        return source.substr(data.value_start, data.value_end - data.value_start);
    }

    TextRef store(std::string_view text)
    {
        stored.push_back(texts.store(text));
        return { static_cast<std::uint32_t>(stored.size() - 1), 0, true };
    }

    std::uint32_t intern(const Name& name)
    {
        if (auto found = name_index.find(name); found != name_index.end())
            return found->second;
        const Name kept { texts.store(name.local_name), texts.store(name.prefix), texts.store(name.namespace_uri) };
        const auto index = static_cast<std::uint32_t>(names.size());
        names.push_back(kept);
        name_index.emplace(kept, index);
        return index;
    }

    // The attribute of `node` written without a prefix of this local name.
    std::optional<std::uint32_t> unprefixed_attribute(const NodeData& node, std::string_view local_name) const
    {
        for (std::uint32_t i = node.first_attribute; i < node.first_attribute + node.attribute_count; ++i) {
            const auto& name = names[attributes[i].name];
            if (name.prefix.empty() && name.namespace_uri.empty() && name.local_name == local_name)
                return i;
        }
        return std::nullopt;
    }

    Attribute attribute(std::uint32_t index) const
    {
        const AttributeData& data = attributes[index];
        const Name& name = names[data.name];
        Attribute attribute;
        attribute.local_name = name.local_name;
        attribute.prefix = name.prefix;
        attribute.namespace_uri = name.namespace_uri;
        attribute.value = value_of(data);
        attribute.range = { data.start, data.end };
        attribute.value_range = { data.value_start, data.value_end };
        return attribute;
    }
};

}

using detail::no_node;
using detail::NodeData;
using detail::Tree;

namespace {

std::string qualified(std::string_view prefix, std::string_view local_name)
{
    std::string name(prefix);
    if (!name.empty())
        name += ':';
    name += local_name;
    return name;
}

}

std::string Attribute::qualified_name() const { return qualified(prefix, local_name); }

Attribute AttributeList::Iterator::operator*() const { return m_tree->attribute(m_index); }
Attribute AttributeList::operator[](std::size_t index) const
{
    return m_tree->attribute(m_first + static_cast<std::uint32_t>(index));
}

Node NodeIterator::operator*() const { return Node(m_tree, m_index); }

NodeIterator& NodeIterator::operator++()
{
    if (m_siblings)
        m_index = m_tree->nodes[m_index].next_sibling;
    else
        ++m_index;
    return *this;
}

const NodeData& Node::data() const { return m_tree->nodes[m_index]; }
NodeKind Node::kind() const { return data().kind; }
std::string_view Node::local_name() const { return m_tree->names[data().name].local_name; }
std::string_view Node::prefix() const { return m_tree->names[data().name].prefix; }
std::string_view Node::namespace_uri() const { return m_tree->names[data().name].namespace_uri; }
std::string_view Node::text() const { return m_tree->text_of(data().text); }
ByteRange Node::range() const { return { data().start, data().end }; }
ByteRange Node::start_tag_range() const { return { data().start, data().tag_end }; }
bool Node::from_entity() const { return data().from_entity; }
AttributeList Node::attributes() const
{
    const auto& node = data();
    return AttributeList(m_tree, node.first_attribute, node.attribute_count);
}

std::string Node::qualified_name() const { return qualified(prefix(), local_name()); }

std::optional<Attribute> Node::find_attribute(std::string_view local_name) const
{
    if (const auto index = m_tree->unprefixed_attribute(data(), local_name))
        return m_tree->attribute(*index);
    return std::nullopt;
}

std::optional<Attribute> Node::find_attribute(std::string_view namespace_uri, std::string_view local_name) const
{
    const auto& node = data();
    for (std::uint32_t i = node.first_attribute; i < node.first_attribute + node.attribute_count; ++i) {
        const auto& name = m_tree->names[m_tree->attributes[i].name];
        if (name.namespace_uri == namespace_uri && name.local_name == local_name)
            return m_tree->attribute(i);
    }
    return std::nullopt;
}

std::optional<std::string_view> Node::attribute(std::string_view local_name) const
{
    if (const auto index = m_tree->unprefixed_attribute(data(), local_name))
        return m_tree->value_of(m_tree->attributes[*index]);
    return std::nullopt;
}

std::optional<Node> Node::parent() const
{
    auto parent = data().parent;
    if (parent == no_node)
        return std::nullopt;
    return Node(m_tree, parent);
}

NodeRange Node::children() const
{
    const auto& node = data();
    // The first child, when there is one, directly follows its parent.
    auto first = node.subtree_end > m_index + 1 ? m_index + 1 : no_node;
    return NodeRange(NodeIterator(m_tree, first, true), NodeIterator(m_tree, no_node, true));
}

NodeRange Node::descendants() const
{
    return NodeRange(NodeIterator(m_tree, m_index + 1, false), NodeIterator(m_tree, data().subtree_end, false));
}

namespace {

// Separates URI, local name and prefix in the names expat reports. It cannot
// occur in an XML 1.0 document, not even as a character reference.
constexpr char name_separator = '\x01';

// Maps the pages of a block in one call. Filled record by record, a large
// drawing's lists and expat's copy of the text take a page fault every
// 4 KiB, and on virtual machines those faults were a third of the parse.
// Only a hint: where the system cannot, the pages come as they are touched.
void map_pages_now([[maybe_unused]] void* block, [[maybe_unused]] std::size_t size)
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    constexpr std::uintptr_t page = 4096;
    const auto start = (reinterpret_cast<std::uintptr_t>(block) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(block) + size) & ~(page - 1);
    if (end > start)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#endif
}

// Appends to a list whose reserve may be far more than it will hold (the
// reserve is counted from '<' and '=', which comments and values may hold
// by the million): the pages of the next stretch of the reserve are mapped
// when a record begins it, never more.
template<typename T>
void push_mapped(std::vector<T>& list, const T& record)
{
    constexpr std::size_t stretch = 256 * 1024 / sizeof(T);
    if (list.size() % stretch == 0 && list.size() < list.capacity())
        map_pages_now(list.data() + list.size(), std::min(stretch, list.capacity() - list.size()) * sizeof(T));
    list.push_back(record);
}

struct SplitName {
    std::string_view namespace_uri;
    std::string_view local_name;
    std::string_view prefix;
};

SplitName split_name(std::string_view name)
{
    auto first = name.find(name_separator);
    if (first == std::string_view::npos)
        return { {}, name, {} };
    SplitName split { name.substr(0, first), name.substr(first + 1), {} };
    auto second = split.local_name.find(name_separator);
    if (second != std::string_view::npos) {
        split.prefix = split.local_name.substr(second + 1);
        split.local_name = split.local_name.substr(0, second);
    }
    return split;
}

bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

struct RawAttribute {
    std::string_view qualified_name;
    ByteRange range;
    ByteRange value_range;
};

// Finds the attributes in the bytes of a start tag that expat has already
// found well-formed. Returns false if the bytes do not look like one.
bool scan_start_tag(std::string_view text, ByteRange tag, std::vector<RawAttribute>& out)
{
    std::size_t end = tag.end;
    std::size_t at = tag.start;
    if (end > text.size() || at >= end || text[at] != '<')
        return false;
    ++at;
    while (at < end && !is_xml_space(text[at]) && text[at] != '/' && text[at] != '>')
        ++at;
    for (;;) {
        while (at < end && is_xml_space(text[at]))
            ++at;
        if (at >= end)
            return false;
        if (text[at] == '/' || text[at] == '>')
            return true;
        std::size_t name_start = at;
        while (at < end && !is_xml_space(text[at]) && text[at] != '=')
            ++at;
        std::size_t name_end = at;
        while (at < end && is_xml_space(text[at]))
            ++at;
        if (at >= end || text[at] != '=')
            return false;
        ++at;
        while (at < end && is_xml_space(text[at]))
            ++at;
        if (at >= end || (text[at] != '"' && text[at] != '\''))
            return false;
        char quote = text[at];
        std::size_t value_start = ++at;
        while (at < end && text[at] != quote)
            ++at;
        if (at >= end)
            return false;
        std::size_t value_end = at++;
        out.push_back({ text.substr(name_start, name_end - name_start), { name_start, at }, { value_start, value_end } });
    }
}

struct NamespaceDeclaration {
    std::string_view prefix; // empty for the default namespace
    std::string_view uri;
};

// Expat expands nested entity references by recursion, so a chain of
// entities that refer to each other could exhaust the stack. Their nesting
// is measured as they are declared and refused beyond this depth; real
// documents nest a few levels at most.
constexpr std::uint32_t max_entity_depth = 64;

// The names of the general entities that an entity's replacement text refers
// to (character references are no entities).
std::vector<std::string> referenced_entities(std::string_view value)
{
    std::vector<std::string> names;
    for (auto at = value.find('&'); at != std::string_view::npos; at = value.find('&', at + 1)) {
        auto end = value.find_first_of(";&< \t\r\n", at + 1);
        if (end == std::string_view::npos || value[end] != ';' || end == at + 1 || value[at + 1] == '#')
            continue;
        names.emplace_back(value.substr(at + 1, end - at - 1));
    }
    return names;
}

// Keeps, for every general entity, the depth of the references below it,
// raising it (capped) as later declarations complete the chains.
class EntityDepths {
public:
    // Declares an entity; returns false once some chain is too deep.
    bool declare(const std::string& name, std::string_view value)
    {
        auto self = entity(name);
        if (m_entities[self].declared)
            return true; // the first declaration of a name is the one that counts
        m_entities[self].declared = true;
        std::uint32_t depth = 1;
        for (auto& reference : referenced_entities(value)) {
            auto index = entity(reference);
            m_entities[index].referrers.push_back(self);
            depth = std::max(depth, m_entities[index].depth + 1);
        }
        return raise(self, depth);
    }

private:
    struct Entity {
        bool declared { false };
        std::uint32_t depth { 0 }; // 0 until declared
        std::vector<std::uint32_t> referrers;
    };

    // The index of a name, also of one referred to before its declaration.
    std::uint32_t entity(const std::string& name)
    {
        auto [found, inserted] = m_index.try_emplace(name, static_cast<std::uint32_t>(m_entities.size()));
        if (inserted)
            m_entities.emplace_back();
        return found->second;
    }

    // Every raise is by at least one and capped, so the work stays bounded.
    bool raise(std::uint32_t start, std::uint32_t depth)
    {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> pending { { start, depth } };
        while (!pending.empty()) {
            auto [index, new_depth] = pending.back();
            pending.pop_back();
            if (new_depth <= m_entities[index].depth)
                continue;
            if (new_depth > max_entity_depth)
                return false;
            m_entities[index].depth = new_depth;
            for (auto referrer : m_entities[index].referrers)
                pending.emplace_back(referrer, new_depth + 1);
        }
        return true;
    }

    std::unordered_map<std::string, std::uint32_t> m_index;
    std::vector<Entity> m_entities;
};

struct Builder {
    Builder(std::string_view parsed, bool borrowed)
        : tree(std::make_unique<Tree>())
    {
        if (!borrowed)
            tree->copy.assign(parsed);
        tree->source = borrowed ? parsed : std::string_view(tree->copy);
        text = tree->source;
    }

    // The text the tree's places are in.
    std::string_view text;
    XML_Parser parser { nullptr };
    std::unique_ptr<Tree> tree;
    std::vector<std::uint32_t> open;
    // The last child so far of each open element, for linking siblings.
    std::vector<std::uint32_t> open_last_children;
    std::vector<NamespaceDeclaration> declarations;
    std::vector<RawAttribute> raw_attributes;
    std::string failure;
    bool in_cdata { false };
    EntityDepths entity_depths;
    std::uint32_t last_top_level { no_node };
    std::size_t max_depth { std::numeric_limits<std::size_t>::max() };
    std::size_t max_nodes { default_max_nodes };
    std::size_t max_attributes { default_max_attributes };
    // The pieces of the last node's character data, while they are not the
    // source's bytes one after the other; stored when the node is complete.
    std::string joined_text;
    bool joining { false };

    void fail(std::string message)
    {
        if (failure.empty())
            failure = std::move(message);
        XML_StopParser(parser, XML_FALSE);
    }

    ByteRange event_range() const
    {
        auto index = XML_GetCurrentByteIndex(parser);
        auto count = XML_GetCurrentByteCount(parser);
        if (index < 0)
            return { text.size(), text.size() };
        auto start = std::min(static_cast<std::size_t>(index), text.size());
        auto end = std::min(start + static_cast<std::size_t>(count < 0 ? 0 : count), text.size());
        return { start, end };
    }

    bool is_source_at(std::string_view value, std::size_t at) const
    {
        return at <= text.size() && text.size() - at >= value.size() && text.compare(at, value.size(), value) == 0;
    }

    // `value` as a place in the source when it is the bytes at `at`, else a
    // stored copy.
    detail::TextRef keep(std::string_view value, std::size_t at)
    {
        if (is_source_at(value, at))
            return { static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(value.size()), false };
        return tree->store(value);
    }

    // Stores the joined character data of the last node.
    void finish_text()
    {
        if (!joining)
            return;
        tree->nodes.back().text = tree->store(joined_text);
        joined_text.clear();
        joining = false;
    }

    std::string place() const
    {
        return fmt::format("line {}, column {}", XML_GetCurrentLineNumber(parser), XML_GetCurrentColumnNumber(parser) + 1);
    }

    // Appends a node as the last child of the innermost open element.
    std::uint32_t append(const NodeData& node)
    {
        finish_text();
        if (tree->nodes.size() >= std::min<std::size_t>(max_nodes, no_node - 1)) {
            fail(fmt::format("more than {} elements, texts and comments at {}", max_nodes, place()));
            return no_node;
        }
        auto& nodes = tree->nodes;
        auto index = static_cast<std::uint32_t>(nodes.size());
        push_mapped(nodes, node);
        NodeData& added = nodes.back();
        added.parent = open.empty() ? no_node : open.back();
        added.subtree_end = index + 1;
        if (added.parent != no_node) {
            auto& last_child = open_last_children.back();
            if (last_child != no_node)
                nodes[last_child].next_sibling = index;
            last_child = index;
        } else {
            // Top-level nodes are siblings too, so that nothing is unreachable.
            if (last_top_level != no_node)
                nodes[last_top_level].next_sibling = index;
            last_top_level = index;
        }
        return index;
    }

    // The text node that character data at this point continues, if any.
    NodeData* open_text()
    {
        if (open.empty())
            return nullptr;
        auto& nodes = tree->nodes;
        auto last = open_last_children.back();
        if (last == no_node || nodes[last].kind != NodeKind::Text)
            return nullptr;
        // Only data directly after the text continues it.
        if (last + 1 != nodes.size())
            return nullptr;
        return &nodes[last];
    }

    // Most character data is the source's bytes, piece after piece; only
    // data that differs (entities, normalised line ends) is joined apart.
    void continue_text(NodeData& node, std::string_view data, std::size_t at)
    {
        if (!joining) {
            detail::TextRef& kept = node.text;
            const bool follows = !kept.stored && (kept.size == 0 || kept.offset + kept.size == at);
            if (follows && is_source_at(data, at)) {
                if (kept.size == 0)
                    kept.offset = static_cast<std::uint32_t>(at);
                kept.size += static_cast<std::uint32_t>(data.size());
                return;
            }
            joined_text.assign(tree->text_of(kept));
            joining = true;
        }
        joined_text.append(data);
    }

    void add_text(std::string_view data, ByteRange range)
    {
        if (auto* text_node = open_text()) {
            continue_text(*text_node, data, range.start);
            text_node->end = std::max(text_node->end, static_cast<std::uint32_t>(range.end));
            return;
        }
        NodeData node;
        node.kind = NodeKind::Text;
        set_range(node, range);
        node.from_entity = range.start < text.size() && text[range.start] == '&' && !in_cdata
            && !text.substr(range.start).starts_with("&#") && !is_predefined_reference(range);
        if (append(node) != no_node)
            continue_text(tree->nodes.back(), data, range.start);
    }

    static void set_range(NodeData& node, ByteRange range)
    {
        node.start = static_cast<std::uint32_t>(range.start);
        node.end = node.tag_end = static_cast<std::uint32_t>(range.end);
    }

    bool is_predefined_reference(ByteRange range) const
    {
        auto reference = text.substr(range.start, range.size());
        return reference == "&lt;" || reference == "&gt;" || reference == "&amp;" || reference == "&apos;"
            || reference == "&quot;";
    }

    // The name of the attribute that declares `prefix` ("xmlns" itself for
    // the default namespace, "xmlns:p" for p).
    std::uint32_t declaration_name(std::string_view prefix)
    {
        if (prefix.empty())
            return tree->intern({ "xmlns", {}, xmlns_namespace });
        return tree->intern({ prefix, "xmlns", xmlns_namespace });
    }

    std::uint32_t name_of(const SplitName& split)
    {
        return tree->intern({ split.local_name, split.prefix, split.namespace_uri });
    }

    void start_element(const XML_Char* name, const XML_Char** atts)
    {
        if (open.size() >= max_depth) {
            fail(fmt::format("elements nested more than {} levels deep at {}", max_depth, place()));
            return;
        }
        finish_text();
        NodeData node;
        const ByteRange tag = event_range();
        set_range(node, tag);
        node.from_entity = tag.start >= text.size() || text[tag.start] != '<';
        node.name = name_of(split_name(name));

        int specified = XML_GetSpecifiedAttributeCount(parser);
        raw_attributes.clear();
        if (!node.from_entity && !scan_start_tag(text, tag, raw_attributes)) {
            fail("unreadable start tag");
            return;
        }
        node.first_attribute = static_cast<std::uint32_t>(tree->attributes.size());
        const bool collected
            = node.from_entity ? collect_entity_attributes(tag, atts, specified) : collect_attributes(atts, specified);
        if (!collected)
            return;
        node.attribute_count = static_cast<std::uint32_t>(tree->attributes.size() - node.first_attribute);
        declarations.clear();

        auto index = append(node);
        if (index != no_node) {
            open.push_back(index);
            open_last_children.push_back(no_node);
        }
    }

    // A resolved value is kept apart only when it differs from the bytes
    // between the quotes.
    void keep_value(detail::AttributeData& data, std::string_view value)
    {
        const std::string_view written = text.substr(data.value_start, data.value_end - data.value_start);
        if (value != written)
            data.stored_value = tree->store(value).offset;
    }

    static detail::AttributeData record(ByteRange range, ByteRange value_range)
    {
        detail::AttributeData data;
        data.start = static_cast<std::uint32_t>(range.start);
        data.end = static_cast<std::uint32_t>(range.end);
        data.value_start = static_cast<std::uint32_t>(value_range.start);
        data.value_end = static_cast<std::uint32_t>(value_range.end);
        return data;
    }

    bool collect_attributes(const XML_Char** atts, int specified)
    {
        int next = 0;
        std::size_t next_declaration = 0;
        for (const auto& raw : raw_attributes) {
            detail::AttributeData data = record(raw.range, raw.value_range);
            auto name = raw.qualified_name;
            if (name == "xmlns" || name.starts_with("xmlns:")) {
                auto declared = name == "xmlns" ? std::string_view {} : name.substr(6);
                data.name = declaration_name(declared);
                // Declarations are reported in the written order too.
                std::string_view uri;
                if (next_declaration < declarations.size() && declarations[next_declaration].prefix == declared) {
                    uri = declarations[next_declaration++].uri;
                } else {
                    for (const auto& declaration : declarations) {
                        if (declaration.prefix == declared)
                            uri = declaration.uri;
                    }
                }
                keep_value(data, uri);
                if (!add_attribute(data))
                    return false;
                continue;
            }
            auto colon = name.find(':');
            auto prefix = colon == std::string_view::npos ? std::string_view {} : name.substr(0, colon);
            auto local = colon == std::string_view::npos ? name : name.substr(colon + 1);
            auto matches = [&](int i) {
                auto split = split_name(atts[i]);
                return split.local_name == local && split.prefix == prefix;
            };
            // Expat keeps the written order, so the next one normally matches;
            // searching only on a miss keeps long start tags linear.
            int found = -1;
            if (next + 1 < specified && atts[next] && matches(next))
                found = next;
            for (int i = 0; found < 0 && i + 1 < specified && atts[i]; i += 2) {
                if (matches(i))
                    found = i;
            }
            if (found < 0) {
                fail(fmt::format("attribute {} not reported by the parser", name));
                return false;
            }
            data.name = tree->intern({ local, prefix, split_name(atts[found]).namespace_uri });
            keep_value(data, atts[found + 1]);
            next = found + 2;
            if (!add_attribute(data))
                return false;
        }
        return true;
    }

    bool add_attribute(const detail::AttributeData& data)
    {
        if (tree->attributes.size() >= std::min<std::size_t>(max_attributes, no_node - 1)) {
            fail(fmt::format("more than {} attributes at {}", max_attributes, place()));
            return false;
        }
        push_mapped(tree->attributes, data);
        return true;
    }

    // Attributes of markup from an entity have no bytes of their own.
    bool collect_entity_attributes(ByteRange tag, const XML_Char** atts, int specified)
    {
        const ByteRange empty { tag.start, tag.start };
        for (const auto& declaration : declarations) {
            detail::AttributeData data = record(empty, empty);
            data.name = declaration_name(declaration.prefix);
            data.stored_value = tree->store(declaration.uri).offset;
            if (!add_attribute(data))
                return false;
        }
        for (int i = 0; i + 1 < specified && atts[i]; i += 2) {
            detail::AttributeData data = record(empty, empty);
            data.name = name_of(split_name(atts[i]));
            data.stored_value = tree->store(atts[i + 1]).offset;
            if (!add_attribute(data))
                return false;
        }
        return true;
    }

    void end_element()
    {
        finish_text();
        if (open.empty())
            return;
        auto index = open.back();
        open.pop_back();
        open_last_children.pop_back();
        auto& node = tree->nodes[index];
        auto range = event_range();
        // An empty-element tag reports an end event of no bytes; markup from
        // an entity reports the reference for both events.
        if (!node.from_entity && range.size() > 0)
            node.end = static_cast<std::uint32_t>(range.end);
        node.subtree_end = static_cast<std::uint32_t>(tree->nodes.size());
        if (open.empty() && tree->root == no_node)
            tree->root = index;
    }

    void add_markup(NodeKind kind, std::string_view name, std::string_view data)
    {
        NodeData node;
        node.kind = kind;
        const ByteRange range = event_range();
        set_range(node, range);
        node.name = tree->intern({ name, {}, {} });
        // A comment's text follows its "<!--", an instruction's data ends
        // before its "?>".
        const std::size_t at = kind == NodeKind::Comment ? range.start + 4
            : range.end >= data.size() + 2               ? range.end - 2 - data.size()
                                                         : text.size();
        node.text = keep(data, at);
        node.from_entity = range.start >= text.size() || text[range.start] != '<';
        append(node);
    }

    void start_cdata()
    {
        auto range = event_range();
        if (auto* text_node = open_text())
            text_node->end = std::max(text_node->end, static_cast<std::uint32_t>(range.end));
        else {
            NodeData node;
            node.kind = NodeKind::Text;
            set_range(node, range);
            node.from_entity = range.start >= text.size() || text[range.start] != '<';
            append(node);
        }
        in_cdata = true;
    }

    void end_cdata()
    {
        in_cdata = false;
        if (auto* text_node = open_text())
            text_node->end = std::max(text_node->end, static_cast<std::uint32_t>(event_range().end));
    }
};

Builder& builder_of(void* user_data) { return *static_cast<Builder*>(user_data); }

// Exceptions must not unwind through expat's C frames: catch them here.
template<typename Function>
void guarded(void* user_data, Function&& function)
{
    auto& builder = builder_of(user_data);
    try {
        function(builder);
    } catch (const std::bad_alloc&) {
        builder.fail("out of memory");
    } catch (...) {
        builder.fail("internal error while building the tree");
    }
}

void on_start_element(void* user_data, const XML_Char* name, const XML_Char** atts)
{
    guarded(user_data, [&](Builder& builder) { builder.start_element(name, atts); });
}

void on_end_element(void* user_data, const XML_Char*)
{
    guarded(user_data, [&](Builder& builder) { builder.end_element(); });
}

void on_character_data(void* user_data, const XML_Char* data, int length)
{
    guarded(user_data, [&](Builder& builder) {
        builder.add_text(std::string_view(data, static_cast<std::size_t>(length)), builder.event_range());
    });
}

void on_comment(void* user_data, const XML_Char* data)
{
    guarded(user_data, [&](Builder& builder) { builder.add_markup(NodeKind::Comment, {}, data); });
}

void on_processing_instruction(void* user_data, const XML_Char* target, const XML_Char* data)
{
    guarded(user_data,
        [&](Builder& builder) { builder.add_markup(NodeKind::ProcessingInstruction, target, data); });
}

void on_start_namespace(void* user_data, const XML_Char* prefix, const XML_Char* uri)
{
    guarded(user_data, [&](Builder& builder) {
        builder.declarations.push_back(
            { builder.tree->intern_text(prefix ? prefix : ""), builder.tree->intern_text(uri ? uri : "") });
    });
}

void on_start_cdata(void* user_data)
{
    guarded(user_data, [&](Builder& builder) { builder.start_cdata(); });
}

void on_end_cdata(void* user_data)
{
    guarded(user_data, [&](Builder& builder) { builder.end_cdata(); });
}

void on_entity_declaration(void* user_data, const XML_Char* name, int is_parameter_entity, const XML_Char* value,
    int value_length, const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*)
{
    guarded(user_data, [&](Builder& builder) {
        // Parameter entity references are never expanded (parsing them is
        // off), so only general entities can nest.
        if (is_parameter_entity)
            return;
        std::string_view replacement;
        if (value)
            replacement = std::string_view(value, static_cast<std::size_t>(value_length));
        if (!builder.entity_depths.declare(name, replacement))
            builder.fail(fmt::format("entity references nested more than {} deep at line {}, column {}",
                max_entity_depth, XML_GetCurrentLineNumber(builder.parser),
                XML_GetCurrentColumnNumber(builder.parser) + 1));
    });
}

// A face file is outside input: nothing it names is ever read.
int on_external_entity(XML_Parser parser, const XML_Char*, const XML_Char*, const XML_Char* system_id,
    const XML_Char*)
{
    auto& builder = builder_of(XML_GetUserData(parser));
    try {
        builder.failure = fmt::format("external entity \"{}\" is not loaded at line {}, column {}",
            system_id ? system_id : "", XML_GetCurrentLineNumber(parser), XML_GetCurrentColumnNumber(parser) + 1);
    } catch (...) {
        builder.failure = "external entity is not loaded";
    }
    return XML_STATUS_ERROR;
}

struct ParserDeleter {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

}

Document::Document(std::unique_ptr<detail::Tree> tree)
    : m_tree(std::move(tree))
{
}

Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::~Document() = default;

Node Document::root() const { return Node(m_tree.get(), m_tree->root); }

std::string_view Document::source() const { return m_tree->source; }

NodeRange Document::nodes() const
{
    auto count = static_cast<std::uint32_t>(m_tree->nodes.size());
    return NodeRange(NodeIterator(m_tree.get(), 0, false), NodeIterator(m_tree.get(), count, false));
}

std::size_t Document::node_count() const { return m_tree->nodes.size(); }

std::optional<std::string_view> wide_unicode_encoding(std::string_view text)
{
    // UTF-32LE's mark begins with UTF-16LE's, so the longer patterns go first.
    struct Signature {
        std::string_view bytes; // with NUL bytes, so the length is given
        std::string_view encoding;
    };
    static constexpr Signature signatures[] {
        { { "\x00\x00\xFE\xFF", 4 }, "UTF-32BE" },
        { { "\xFF\xFE\x00\x00", 4 }, "UTF-32LE" },
        { { "\x00\x00\x00<", 4 }, "UTF-32BE" },
        { { "<\x00\x00\x00", 4 }, "UTF-32LE" },
        { { "\xFE\xFF", 2 }, "UTF-16BE" },
        { { "\xFF\xFE", 2 }, "UTF-16LE" },
        { { "\x00<", 2 }, "UTF-16BE" },
        { { "<\x00", 2 }, "UTF-16LE" },
    };
    for (const auto& signature : signatures) {
        if (text.starts_with(signature.bytes))
            return signature.encoding;
    }
    return std::nullopt;
}

Result<Document> Document::parse(std::string_view text, const ParseOptions& options)
{
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return error("document too large");
    // expat would follow a UTF-16 mark and decode the text, but the byte
    // ranges and the start-tag scan read UTF-8 bytes.
    if (std::optional<std::string_view> encoding = wide_unicode_encoding(text))
        return error(fmt::format("the text is {}, not UTF-8", *encoding));

    // The text is UTF-8 whatever it declares: the byte ranges are into it.
    std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(XML_ParserCreateNS("UTF-8", name_separator));
    if (!parser)
        return error("out of memory");
    Builder builder(text, options.text_outlives_document);
    builder.parser = parser.get();
    if (options.max_depth)
        builder.max_depth = *options.max_depth;
    builder.max_nodes = options.max_nodes;
    builder.max_attributes = options.max_attributes;
    // Room for the nodes and attributes that the markup can give, so that the
    // lists are not copied as they grow: each node but text starts at a '<'
    // that no '/' follows, a text lies between two pieces of markup, and each
    // attribute has a '='. Entities may add more. Capped by what the text's
    // size allows, as '<' and '=' also stand in comments and values.
    std::size_t markup = 0;
    std::size_t end_tags = 0;
    for (auto at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
        ++markup;
        end_tags += at + 1 < text.size() && text[at + 1] == '/';
    }
    const auto equals = static_cast<std::size_t>(std::count(text.begin(), text.end(), '='));
    builder.tree->nodes.reserve(std::min({ 2 * markup - end_tags + 1, text.size() / 4 + 16, options.max_nodes }));
    builder.tree->attributes.reserve(std::min({ equals, text.size() / 4 + 16, options.max_attributes }));

    XML_SetUserData(parser.get(), &builder);
    XML_SetReturnNSTriplet(parser.get(), XML_TRUE);
    XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetElementHandler(parser.get(), on_start_element, on_end_element);
    XML_SetCharacterDataHandler(parser.get(), on_character_data);
    XML_SetCommentHandler(parser.get(), on_comment);
    XML_SetProcessingInstructionHandler(parser.get(), on_processing_instruction);
    XML_SetStartNamespaceDeclHandler(parser.get(), on_start_namespace);
    XML_SetCdataSectionHandler(parser.get(), on_start_cdata, on_end_cdata);
    XML_SetExternalEntityRefHandler(parser.get(), on_external_entity);
    XML_SetEntityDeclHandler(parser.get(), on_entity_declaration);

    // What XML_Parse does with the whole text, with the copy's pages mapped
    // at once.
    const int length = static_cast<int>(builder.text.size());
    XML_Status status = XML_STATUS_OK;
    if (length == 0) {
        status = XML_Parse(parser.get(), "", 0, XML_TRUE);
    } else if (void* buffer = XML_GetBuffer(parser.get(), length)) {
        map_pages_now(buffer, builder.text.size());
        std::memcpy(buffer, builder.text.data(), builder.text.size());
        status = XML_ParseBuffer(parser.get(), length, XML_TRUE);
    } else {
        return error("out of memory");
    }
    builder.finish_text();
    if (!builder.failure.empty())
        return error(std::move(builder.failure));
    if (status != XML_STATUS_OK) {
        auto code = XML_GetErrorCode(parser.get());
        return error(fmt::format("{} at line {}, column {}", XML_ErrorString(code),
            XML_GetCurrentLineNumber(parser.get()), XML_GetCurrentColumnNumber(parser.get()) + 1));
    }
    if (builder.tree->root == no_node)
        return error("no element found");

    return Document(std::move(builder.tree));
}

}
