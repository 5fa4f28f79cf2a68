/*
 * Counts the numbered frames of one prefix in an SVG drawing by two routes. find_frames either
 * parses the text or uses a parsed document, and walks it with frame_numbers for a single prefix.
 * FrameIndex walks a document once and groups the numbers of every prefix. Both routes end in
 * count_frames, so they give the same counts and the same error texts.
 */
#include "core/src/renderer/svg/element/mod/frames.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/src/svg/processor/layers.h"

namespace horavanta::core {

// The value is kept in 64 bits and checked after each digit, so it never passes 0xffffffff before
// the next multiply and cannot wrap. "4294967296" gets through nine digits and fails on the tenth,
// and "007" reads as 7.
std::optional<std::uint32_t> parse_frame_number(std::string_view digits)
{
    if (digits.empty())
        return std::nullopt;
    std::uint64_t number = 0;
    for (const char digit : digits) {
        if (digit < '0' || digit > '9')
            return std::nullopt;
        number = number * 10 + static_cast<std::uint64_t>(digit - '0');
        if (number > 0xffffffffu)
            return std::nullopt;
    }
    return static_cast<std::uint32_t>(number);
}

// Every element node is visited. The number is read from the text after the prefix and its '_'. An
// id whose tail is not digits, or does not fit, is dropped without failing.
std::vector<std::uint32_t> frame_numbers(const platform::xml::Document& document, std::string_view prefix)
{
    std::vector<std::uint32_t> numbers;
    for (const auto node : document.nodes()) {
        if (!node.is_element())
            continue;
        const auto id = node.attribute("id");
        if (!id || !is_frame_id(*id, prefix))
            continue;
        if (const auto number = parse_frame_number(id->substr(prefix.size() + 1)))
            numbers.push_back(*number);
    }
    return numbers;
}

Result<std::uint32_t> find_frames(std::string_view svg, std::string_view prefix)
{
    auto document = platform::xml::Document::parse(svg, { std::nullopt, true });
    if (document.is_error())
        return error(fmt::format("Failed to parse SVG: {}", document.error()));
    return find_frames(*document, prefix);
}

namespace {

// The frame count of `prefix` with these numbers found for it.
Result<std::uint32_t> count_frames(std::vector<std::uint32_t> numbers, std::string_view prefix)
{
    // Sorting and then unique merges duplicate numbers such as those of hours_1 and hours_01.
    // numbers is taken by value, so the caller's list keeps its order.
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    if (numbers.empty())
        return error(fmt::format("no frames {}_0, {}_1 and on in the drawing", prefix, prefix));
    // After duplicates are removed, a set without gaps must equal 0, 1, ... n-1, so the first
    // index whose number differs is the lowest missing frame. For {0, 1, 3}, i = 2 holds 3, so
    // frame 2 is named.
    for (std::size_t i = 0; i < numbers.size(); ++i)
        if (numbers[i] != i)
            return error(
                fmt::format("frame {}_{} is missing: frames are numbered from 0 without gaps", prefix, i));
    return static_cast<std::uint32_t>(numbers.size());
}

}

Result<std::uint32_t> find_frames(const platform::xml::Document& document, std::string_view prefix)
{
    return count_frames(frame_numbers(document, prefix), prefix);
}

// Numbers are grouped by prefix as they come, duplicates and disorder included. count applies the
// numbering rules later.
FrameIndex::FrameIndex(const platform::xml::Document& document)
{
    for (const auto node : document.nodes()) {
        if (!node.is_element())
            continue;
        const auto id = node.attribute("id");
        // Digits hold no '_': an id is a frame id of the prefix before its
        // last '_' alone.
        const std::size_t split = id ? id->rfind('_') : std::string_view::npos;
        if (split == std::string_view::npos)
            continue;
        const std::string_view prefix = id->substr(0, split);
        if (!is_frame_id(*id, prefix))
            continue;
        if (const auto number = parse_frame_number(id->substr(split + 1))) {
            // The map's transparent comparator lets the string_view look up directly, so a
            // std::string is built only for a prefix not seen before.
            auto found = m_numbers.find(prefix);
            if (found == m_numbers.end())
                found = m_numbers.emplace(std::string(prefix), std::vector<std::uint32_t> {}).first;
            found->second.push_back(*number);
        }
    }
}

Result<FrameIndex> FrameIndex::parse(std::string_view svg)
{
    auto document = platform::xml::Document::parse(svg, { std::nullopt, true });
    if (document.is_error())
        return error(fmt::format("Failed to parse SVG: {}", document.error()));
    return FrameIndex(*document);
}

Result<std::uint32_t> FrameIndex::count(std::string_view prefix) const
{
    const auto found = m_numbers.find(prefix);
    // An unknown prefix gets an empty list, so it fails with the same "no frames" text as
    // find_frames. The stored list is copied because count_frames sorts its argument.
    return count_frames(found == m_numbers.end() ? std::vector<std::uint32_t> {} : found->second, prefix);
}

// A null index costs a full parse of svg on every call.
Result<std::uint32_t> find_frames(const FrameIndex* index, std::string_view svg, std::string_view prefix)
{
    return index ? index->count(prefix) : find_frames(svg, prefix);
}

}
