/*
 * Records deleted keys as a tree of lowercased names below node 0, each node keeping the line that
 * deleted it. add walks a backslash-separated path and creates missing children through
 * m_children; deleted_after walks the same path to find whether it, or any key above it, was
 * deleted on a later line.
 */
#include "platform/registry/deleted_keys_internal.h"

#include <algorithm>

#include "platform/registry/hive_text_internal.h"

namespace horavanta::platform::registry::hive {

namespace {

// Calls `each` with the names of a path in order.
template<typename Each>
void for_each_name(std::string_view path, const Each& each)
{
    // "A\\b" gives "A" then "b"; an empty path gives one empty name; a false return from `each`
    // stops the walk.
    while (true) {
        std::size_t slash = path.find('\\');
        if (!each(path.substr(0, slash)) || slash == std::string_view::npos)
            return;
        path.remove_prefix(slash + 1);
    }
}

}

std::uint64_t DeletedKeys::child_hash(std::size_t parent, std::string_view name)
{
    NameHash hash;
    hash.add_number(parent);
    hash.add(name);
    return hash.value();
}

bool DeletedKeys::is_named(const Node& node, std::size_t parent, std::string_view name) const
{
    // add stores names lowercased, so only the query is lowered and case is ignored.
    if (node.parent != parent || node.name_length != name.size())
        return false;
    const char* stored = m_names.data() + node.name_start;
    return std::equal(name.begin(), name.end(), stored, [](char a, char b) { return ascii_lower(a) == b; });
}

std::size_t DeletedKeys::child(std::size_t parent, std::string_view name) const
{
    return m_children.find(
        child_hash(parent, name), [&](std::size_t number) { return is_named(m_nodes[number], parent, name); });
}

void DeletedKeys::add(std::string_view path, std::size_t line)
{
    std::size_t node = 0;
    for_each_name(path, [&](std::string_view name) {
        std::uint64_t hash = child_hash(node, name);
        std::size_t& slot = m_children.slot(
            hash, [&](std::size_t number) { return is_named(m_nodes[number], node, name); },
            [&](std::size_t number) { return m_nodes[number].hash; });
        // A new node starts with deleted_by 0, so keys that only lie on the way to a deleted key
        // never count as deleted.
        if (slot == NumberTable::none) {
            m_children.filled();
            slot = m_nodes.size();
            Node made { node, m_names.size(), name.size(), hash, 0 };
            for (char c : name)
                m_names += ascii_lower(c);
            m_nodes.push_back(made);
        }
        node = slot;
        return true;
    });
    // Adding the same path again keeps the newer line.
    m_nodes[node].deleted_by = line;
}

bool DeletedKeys::deleted_after(std::string_view path, std::size_t line) const
{
    bool deleted = false;
    std::size_t node = 0;
    for_each_name(path, [&](std::string_view name) {
        node = child(node, name);
        if (node == NumberTable::none)
            return false;
        // Stops at the first deleted key; a name not found returns false.
        deleted = m_nodes[node].deleted_by > line;
        return !deleted;
    });
    return deleted;
}

}
