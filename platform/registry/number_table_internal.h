#pragma once

// A hash table of numbers (of names, keys, nodes kept elsewhere), by open
// addressing over the numbers alone: no allocation for each entry, which
// counts in hives of many keys or values. The caller knows what a number
// stands for: it gives the hash of what it looks for and tells whether a
// number is a match.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace horavanta::platform::registry::hive {

class NumberTable {
public:
    static constexpr std::size_t none = static_cast<std::size_t>(-1);

    [[nodiscard]] bool empty() const { return m_used == 0; }

    // The slot that holds the number that `matches`, or the empty one where
    // it goes; the caller that fills an empty one calls filled().
    // `hash_of` gives the hash of a number in the table, for growing it.
    template<typename Matches, typename HashOf>
    std::size_t& slot(std::uint64_t hash, const Matches& matches, const HashOf& hash_of)
    {
        if ((m_used + 1) * 2 > m_slots.size()) {
            std::vector<std::size_t> old
                = std::exchange(m_slots, std::vector<std::size_t>(std::max<std::size_t>(16, m_slots.size() * 2), none));
            for (std::size_t number : old) {
                if (number != none)
                    probe(hash_of(number), [](std::size_t) { return false; }) = number;
            }
        }
        return probe(hash, matches);
    }

    void filled() { ++m_used; }

    // The number that `matches`, or none.
    template<typename Matches>
    [[nodiscard]] std::size_t find(std::uint64_t hash, const Matches& matches) const
    {
        if (m_slots.empty())
            return none;
        std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = static_cast<std::size_t>(hash) & mask;; i = (i + 1) & mask) {
            std::size_t number = m_slots[i];
            if (number == none || matches(number))
                return number;
        }
    }

private:
    template<typename Matches>
    std::size_t& probe(std::uint64_t hash, const Matches& matches)
    {
        std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = static_cast<std::size_t>(hash) & mask;; i = (i + 1) & mask) {
            std::size_t& slot = m_slots[i];
            if (slot == none || matches(slot))
                return slot;
        }
    }

    std::vector<std::size_t> m_slots; // a power of two of them, at most half used
    std::size_t m_used { 0 };
};

}
