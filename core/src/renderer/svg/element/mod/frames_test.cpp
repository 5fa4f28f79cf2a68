// Which ids are frames, how they are numbered, and the texts for missing ones.

#include "core/src/renderer/svg/element/mod/frames.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/base/result_testing.h"

namespace horavanta::core {
namespace {

// The ids go inside defs, and hours_3x is added in metadata. Its tail is not all digits, so every
// case also checks that defs elements are found and that a non-digit tail is never counted.
std::string drawing_with_ids(std::initializer_list<const char*> ids)
{
    std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><defs>)";
    for (const char* id : ids)
        svg += std::string("<g id=\"") + id + "\"/>";
    return svg + "</defs><metadata><g id=\"hours_3x\"/></metadata></svg>";
}

TEST(FindFrames, CountsFramesByTheNumberingRules)
{
    struct Case {
        std::initializer_list<const char*> ids;
        std::uint32_t count;
    };
    // These cases cover order, duplicates, rejected tails, leading zeros and overflow. hours_007
    // is frame 7 and completes 0 to 7, and the overflowing ids are dropped, so only hours_0
    // remains.
    const Case cases[] = {
        { { "hours_0" }, 1 },
        { { "hours_0", "hours_1", "hours_01" }, 2 },
        { { "hours_2", "hours_0", "hours_1" }, 3 },
        { { "hours_0", "hours_", "hours_1a", "hours_+1", "hours_-1", "hoursx_1", "minutes_1" }, 1 },
        { { "hours_0", "hours_007", "hours_6", "hours_5", "hours_4", "hours_3", "hours_2", "hours_1" }, 8 },
        // Too large for 32 bits: skipped, not wrapped round to frame 0 or 1.
        { { "hours_0", "hours_4294967296", "hours_4294967297" }, 1 },
    };
    // Each case runs through the text parse and through FrameIndex, and both must give the same
    // count.
    for (const auto& c : cases) {
        const auto found = find_frames(drawing_with_ids(c.ids), "hours");
        ASSERT_TRUE(found.has_value()) << found.error();
        EXPECT_EQ(*found, c.count);
        const auto index = FrameIndex::parse(drawing_with_ids(c.ids));
        ASSERT_TRUE(index.has_value()) << index.error();
        const auto indexed = index->count("hours");
        ASSERT_TRUE(indexed.has_value()) << indexed.error();
        EXPECT_EQ(*indexed, c.count);
    }
}

TEST(FindFrames, MissingAndGappedFramesAreNamed)
{
    struct Case {
        std::initializer_list<const char*> ids;
        const char* message;
    };
    // The lowest missing number is named: {0, 1, 3} names hours_2. A drawing that has only other
    // prefixes gets the "no frames" text.
    const Case cases[] = {
        { { "minutes_0" }, "no frames hours_0, hours_1 and on in the drawing" },
        { { "hours_1", "hours_2" }, "frame hours_0 is missing: frames are numbered from 0 without gaps" },
        { { "hours_0", "hours_1", "hours_3" }, "frame hours_2 is missing: frames are numbered from 0 without gaps" },
    };
    for (const auto& c : cases) {
        const auto found = find_frames(drawing_with_ids(c.ids), "hours");
        ASSERT_TRUE(found.is_error());
        EXPECT_EQ(found.error(), c.message);
        const auto index = FrameIndex::parse(drawing_with_ids(c.ids));
        ASSERT_TRUE(index.has_value()) << index.error();
        const auto indexed = index->count("hours");
        ASSERT_TRUE(indexed.is_error());
        EXPECT_EQ(indexed.error(), c.message);
    }
}

// An id belongs to the prefix before its last '_' alone: d_1_0 is frame 0
// of d_1, not a frame of d.
TEST(FrameIndex, PrefixesMayHoldUnderscoresAndDigits)
{
    // _0 has the empty prefix and a__0 has the prefix a_, since only the last '_' splits. d_1 is
    // frame 1 of d, while d_1_0 and d_1_1 are the two frames of d_1.
    const auto index = FrameIndex::parse(drawing_with_ids({ "d_0", "d_1_0", "d_1_1", "d_1", "_0", "a__0" }));
    ASSERT_TRUE(index.has_value()) << index.error();
    EXPECT_EQ(value_of(index->count("d")), 2u);
    EXPECT_EQ(value_of(index->count("d_1")), 2u);
    EXPECT_EQ(value_of(index->count("a_")), 1u);
    EXPECT_EQ(value_of(index->count("")), 1u);
}

TEST(FindFrames, TextThatIsNoXmlFails)
{
    // The g element is never closed, so the parse fails before any counting.
    const auto found = find_frames("<svg><g id='hours_0'></svg>", "hours");
    ASSERT_TRUE(found.is_error());
    EXPECT_TRUE(found.error().starts_with("Failed to parse SVG: ")) << found.error();
}

TEST(FrameNumbers, KeepDocumentOrderAndDuplicates)
{
    const auto document = platform::xml::Document::parse(drawing_with_ids({ "d_2", "d_02", "d_0" }));
    ASSERT_TRUE(document.has_value()) << document.error();
    // d_02 reads as 2 again and is kept, and d_0 comes last, because frame_numbers neither sorts
    // nor removes duplicates.
    EXPECT_EQ(frame_numbers(*document, "d"), (std::vector<std::uint32_t> { 2, 2, 0 }));
}

TEST(ParseFrameNumber, ReadsDigitsThatFit)
{
    EXPECT_EQ(parse_frame_number("007"), 7u);
    // 4294967295 is the largest value that fits 32 bits, and the next one up is rejected.
    EXPECT_EQ(parse_frame_number("4294967295"), 4294967295u);
    EXPECT_EQ(parse_frame_number("4294967296"), std::nullopt);
    EXPECT_EQ(parse_frame_number(""), std::nullopt);
    EXPECT_EQ(parse_frame_number("1a"), std::nullopt);
}

}
}
