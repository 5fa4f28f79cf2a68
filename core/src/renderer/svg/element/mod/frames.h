#pragma once

// Numbered frames of a drawing: the elements whose id is a prefix, '_' and a
// frame number in ASCII digits (hours_0, hours_1, ...; hours_007 is frame 7).

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"
#include "platform/xml/xml.h"

namespace horavanta::core {

// The number of frames of `prefix` in the SVG text; they must be numbered 0,
// 1, 2 ... without gaps (duplicates such as hours_1 and hours_01 are one
// frame). Fails with "Failed to parse SVG: {}", "no frames {}_0, {}_1 and on
// in the drawing" or "frame {}_{} is missing: frames are numbered from 0
// without gaps".
[[nodiscard]] Result<std::uint32_t> find_frames(std::string_view svg, std::string_view prefix);

class FrameIndex;

// find_frames through the index when there is one, else of the SVG text.
[[nodiscard]] Result<std::uint32_t> find_frames(
    const FrameIndex* index, std::string_view svg, std::string_view prefix);

// find_frames on a drawing already parsed, so that several prefixes share one
// parse; the same results and failures after the parse.
[[nodiscard]] Result<std::uint32_t> find_frames(const platform::xml::Document& document, std::string_view prefix);

// The frame numbers of every prefix of a document, found in one walk, so
// that many sprites of one drawing cost one parse and one walk.
class FrameIndex {
public:
    explicit FrameIndex(const platform::xml::Document& document);
    // Fails with "Failed to parse SVG: {}".
    [[nodiscard]] static Result<FrameIndex> parse(std::string_view svg);

    // find_frames of the document for `prefix`, with its texts.
    [[nodiscard]] Result<std::uint32_t> count(std::string_view prefix) const;

private:
    std::map<std::string, std::vector<std::uint32_t>, std::less<>> m_numbers;
};

// The frame numbers of every element of the document (inside defs and
// metadata too) whose id is a frame id of `prefix`, in document order,
// duplicates kept; numbers that do not fit 32 bits are skipped.
[[nodiscard]] std::vector<std::uint32_t> frame_numbers(
    const platform::xml::Document& document, std::string_view prefix);

// The ASCII decimal digits as an unsigned 32-bit number; none when the text
// is empty, holds anything else or does not fit.
[[nodiscard]] std::optional<std::uint32_t> parse_frame_number(std::string_view digits);

}
