#pragma once

// The [-key] lines of a hive file: for each key deleted, the number of the
// last key line that deleted it. Kept as a tree of names, so that asking
// whether a key or one above it was deleted costs the length of its path
// alone, however deep it is and however many deletions there are.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/number_table_internal.h"

namespace horavanta::platform::registry::hive {

class DeletedKeys {
public:
    [[nodiscard]] bool empty() const { return m_nodes.size() <= 1; }

    // Records the deletion of `path` (names separated by single '\',
    // compared without regard to ASCII case) by key line `line`; lines
    // are numbered in file order.
    void add(std::string_view path, std::size_t line);

    // Whether `path` or a key above it was deleted by a key line after
    // `line`.
    [[nodiscard]] bool deleted_after(std::string_view path, std::size_t line) const;

private:
    struct Node {
        std::size_t parent { 0 };
        std::size_t name_start { 0 }; // in m_names, lowered
        std::size_t name_length { 0 };
        std::uint64_t hash { 0 }; // of the parent's number and the name
        std::size_t deleted_by { 0 }; // 0: not deleted itself
    };

    [[nodiscard]] std::size_t child(std::size_t parent, std::string_view name) const;
    [[nodiscard]] static std::uint64_t child_hash(std::size_t parent, std::string_view name);
    [[nodiscard]] bool is_named(const Node& node, std::size_t parent, std::string_view name) const;

    std::vector<Node> m_nodes { Node {} }; // [0] is above every key
    std::string m_names;
    NumberTable m_children; // by parent and name
};

}
