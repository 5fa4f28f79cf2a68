/*
 * Checks remove_ranges on ten digits: {1,5} drops 1234, {2,3} begins inside it and is skipped, and
 * {5,6} and {8,10} drop 5 and 89, leaving 067.
 */
#include "platform/xml/ranges.h"

#include <vector>

#include <gtest/gtest.h>

namespace horavanta::platform::xml {
namespace {

TEST(RemoveRanges, SkipsRangesInsideRemovedOnes)
{
    const std::vector<ByteRange> ranges { { 1, 5 }, { 2, 3 }, { 5, 6 }, { 8, 10 } };
    EXPECT_EQ(remove_ranges("0123456789", ranges), "067");
    const std::vector<ByteRange> apart { { 1, 2 }, { 4, 6 } };
    EXPECT_EQ(remove_ranges("0123456789", apart), "0236789");
    const std::vector<ByteRange> past_the_end { { 8, 20 }, { 30, 40 } };
    EXPECT_EQ(remove_ranges("0123456789", past_the_end), "01234567");
}

}
}
