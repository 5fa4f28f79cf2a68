#pragma once

// The bound on the texture memory of one look of a face: its layers, its
// elements' images and its glyphs. A face that would pass it is refused
// while it is prepared, before the pixels are made, instead of growing
// with its element count times the window size.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/base/result.h"

namespace horavanta::core {

// 512 MiB: the built-in face takes 4.3 MiB full screen at 1920 x 1080 (about
// 70 at 7680 x 4320), and room is left there for some 70 full-size layers
// at 1920 x 1080. A look counts all it holds at once, also while a resize
// makes it again; a crossfade holds two looks, each on its own budget.
inline constexpr std::uint64_t look_texture_budget = std::uint64_t { 512 } << 20;

// All the looks a clock holds at once (the one on the screen and the one a
// new style prepares, or the two of a crossfade) may take 640 MiB, so that
// the process stays within 1 GiB at 1920 x 1080 with its drawings and its
// base (about 110 MB). A new look that does not fit beside the one on the
// screen is refused, and the clock keeps the look it has.
inline constexpr std::uint64_t clock_texture_budget = std::uint64_t { 640 } << 20;

// Bytes of an RGBA8 image of width x height texels.
[[nodiscard]] constexpr std::uint64_t texture_bytes(std::uint32_t width, std::uint32_t height)
{
    return std::uint64_t { width } * height * 4;
}

// The textures counted for one preparation, and within `whole` (the bound
// of all the clock's looks together) when it has one. Safe to use from
// several threads.
class TextureBudget {
public:
    explicit TextureBudget(std::uint64_t limit = look_texture_budget, std::shared_ptr<TextureBudget> whole = nullptr)
        : m_limit(limit)
        , m_whole(std::move(whole))
    {
    }
    TextureBudget(const TextureBudget&) = delete;
    TextureBudget& operator=(const TextureBudget&) = delete;

    // The budget of a look of a clock whose looks may take `clock_limit`
    // bytes together.
    [[nodiscard]] static std::shared_ptr<TextureBudget> for_look(
        std::uint64_t limit = look_texture_budget, std::uint64_t clock_limit = clock_texture_budget);
    // The budget of another look of the same clock: the same limit, within
    // the same whole.
    [[nodiscard]] std::shared_ptr<TextureBudget> beside() const;

    // Counts `bytes` more for `what` (such as "element 'hand'"). Fails,
    // counting nothing, when the look would then need more than the limit,
    // "The textures of one look may take {} MiB: {} would bring them to {} MiB",
    // or the clock's looks more than theirs, "The textures of the looks the
    // clock holds at once may take {} MiB: {} would bring them to {} MiB".
    [[nodiscard]] Status<> reserve(std::uint64_t bytes, std::string_view what);

    [[nodiscard]] std::uint64_t used() const { return m_used.load(); }
    [[nodiscard]] std::uint64_t limit() const { return m_limit; }

private:
    // Only a share gives back what it counted, when its image goes.
    friend class TextureShare;
    void release(std::uint64_t bytes);
    [[nodiscard]] Status<> reserve_here(std::uint64_t bytes, std::string_view what, std::string_view counted);
    void release_here(std::uint64_t bytes);

    std::uint64_t m_limit;
    std::shared_ptr<TextureBudget> m_whole;
    std::atomic<std::uint64_t> m_used { 0 };
};

// The budget of one look, shared by everything counted on it.
using LookBudget = std::shared_ptr<TextureBudget>;

// What one image holds of its look's budget: counted when it is reserved,
// given back when the last copy goes, so that the budget always holds what
// the images alive take. Copies share it. An empty share counts nothing.
class TextureShare {
public:
    TextureShare() = default;

    // Counts `bytes` on `budget` for `what`, as TextureBudget::reserve does;
    // an empty share without a budget.
    [[nodiscard]] static Result<TextureShare> reserve(const LookBudget& budget, std::uint64_t bytes, std::string_view what);

    [[nodiscard]] std::uint64_t bytes() const;

private:
    struct Held;
    explicit TextureShare(std::shared_ptr<const Held> held);
    std::shared_ptr<const Held> m_held;
};

}
