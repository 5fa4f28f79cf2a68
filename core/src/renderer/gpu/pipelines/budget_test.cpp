// What one look's textures may take.

#include "core/src/renderer/gpu/pipelines/budget.h"

#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include <gtest/gtest.h>

#include "platform/base/result_testing.h"

namespace horavanta::core {
namespace {

constexpr std::uint64_t mebibyte = std::uint64_t { 1 } << 20;

TEST(TextureBudget, CountsUpToItsLimitAndRefusesWhatWouldPassIt)
{
    struct Step {
        enum { Reserve, Drop } action;
        std::uint64_t bytes; // reserved, or the step whose share is dropped
        const char* refusal; // empty when the step is counted
        std::uint64_t used;  // after the step
    };
    const Step steps[] = {
        { Step::Reserve, texture_bytes(512, 256), "", mebibyte / 2 },
        { Step::Reserve, mebibyte / 4, "", mebibyte * 3 / 4 },
        { Step::Reserve, mebibyte / 4, "", mebibyte },
        // At the limit exactly; a byte more is refused and not counted.
        { Step::Reserve, 1, "The textures of one look may take 1 MiB: step 3 would bring them to 1.1 MiB", mebibyte },
        { Step::Reserve, mebibyte, "The textures of one look may take 1 MiB: step 4 would bring them to 2.0 MiB",
            mebibyte },
        // What a share gives back makes room again.
        { Step::Drop, 1, "", mebibyte * 3 / 4 },
        { Step::Reserve, mebibyte / 4, "", mebibyte },
        { Step::Drop, 0, "", mebibyte / 2 },
        { Step::Drop, 2, "", mebibyte / 4 },
        { Step::Drop, 6, "", 0 },
        // No wrap-around for a count that does not fit.
        { Step::Reserve, std::numeric_limits<std::uint64_t>::max(),
            "The textures of one look may take 1 MiB: step 10 would bring them to 17592186044416.0 MiB", 0 },
    };
    const auto budget = std::make_shared<TextureBudget>(mebibyte);
    std::vector<std::optional<TextureShare>> shares(std::size(steps));
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const Step& step = steps[i];
        if (step.action == Step::Drop) {
            shares[step.bytes].reset();
        } else {
            auto reserved = TextureShare::reserve(budget, step.bytes, fmt::format("step {}", i));
            if (*step.refusal == '\0') {
                EXPECT_TRUE(reserved.has_value()) << i << ": " << reserved.error();
                shares[i] = value_of(std::move(reserved));
            } else {
                EXPECT_EQ(reserved.is_error() ? reserved.error() : "counted", step.refusal) << i;
            }
        }
        EXPECT_EQ(budget->used(), step.used) << i;
    }
}

// Two looks of one clock: each within its own limit, both within the
// clock's; what one gives back makes room for the other.
TEST(TextureBudget, LooksBesideEachOtherShareTheClocksLimit)
{
    const auto shown = TextureBudget::for_look(mebibyte, mebibyte * 3 / 2);
    const auto prepared = shown->beside();
    EXPECT_EQ(prepared->limit(), mebibyte);

    auto on_screen = TextureShare::reserve(shown, mebibyte, "layer 0");
    ASSERT_TRUE(on_screen.has_value()) << on_screen.error();
    const auto beside = prepared->reserve(mebibyte * 3 / 4, "layer 1");
    ASSERT_TRUE(beside.is_error());
    EXPECT_EQ(beside.error(),
        "The textures of the looks the clock holds at once may take 1.5 MiB: layer 1 would bring them to 1.8 MiB");
    // The refused reserve counted nothing, on the look or on the whole.
    EXPECT_EQ(prepared->used(), 0u);
    ASSERT_TRUE(prepared->reserve(mebibyte / 2, "layer 2").has_value());

    // The look on the screen goes: the new one may take all of its own.
    *on_screen = TextureShare {};
    ASSERT_TRUE(prepared->reserve(mebibyte / 2, "layer 3").has_value());
    const auto own = prepared->reserve(1, "layer 4");
    ASSERT_TRUE(own.is_error());
    EXPECT_EQ(own.error(), "The textures of one look may take 1 MiB: layer 4 would bring them to 1.1 MiB");
    // A budget of a look alone has no whole to share.
    EXPECT_EQ(TextureBudget(mebibyte).beside()->limit(), mebibyte);
}

TEST(TextureShare, WithoutABudgetCountsNothing)
{
    const auto share = TextureShare::reserve(nullptr, std::numeric_limits<std::uint64_t>::max(), "anything");
    ASSERT_TRUE(share.has_value());
    EXPECT_EQ(share->bytes(), 0u);
}

// A share is counted while any copy of it lives, and the budget it was
// counted on lives as long.
TEST(TextureShare, IsGivenBackWhenItsLastCopyGoes)
{
    auto budget = std::make_shared<TextureBudget>(mebibyte);
    const std::weak_ptr<TextureBudget> watched = budget;
    auto first = TextureShare::reserve(budget, mebibyte / 2, "first");
    ASSERT_TRUE(first.has_value());
    std::optional<TextureShare> copy = *first;
    EXPECT_EQ(copy->bytes(), mebibyte / 2);
    EXPECT_EQ(budget->used(), mebibyte / 2);
    const auto refused = TextureShare::reserve(budget, mebibyte, "second");
    ASSERT_TRUE(refused.is_error());
    EXPECT_EQ(refused.error(), "The textures of one look may take 1 MiB: second would bring them to 1.5 MiB");

    *first = TextureShare {};
    EXPECT_EQ(budget->used(), mebibyte / 2);
    budget.reset();
    ASSERT_FALSE(watched.expired());
    EXPECT_EQ(watched.lock()->used(), mebibyte / 2);
    copy.reset();
    EXPECT_TRUE(watched.expired());
}

}
}
