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

// Bytes of an RGBA8 image of width x height texels.
[[nodiscard]] constexpr std::uint64_t texture_bytes(std::uint32_t width, std::uint32_t height)
{
    return std::uint64_t { width } * height * 4;
}

// The textures counted for one preparation. Safe to use from several threads.
class TextureBudget {
public:
    explicit TextureBudget(std::uint64_t limit = look_texture_budget)
        : m_limit(limit)
    {
    }
    TextureBudget(const TextureBudget&) = delete;
    TextureBudget& operator=(const TextureBudget&) = delete;

    // Counts `bytes` more for `what` (such as "element 'hand'"). Fails,
    // counting nothing, when the look would then need more than the limit:
    // "The textures of one look may take {} MiB: {} would bring them to {} MiB".
    [[nodiscard]] Status<> reserve(std::uint64_t bytes, std::string_view what);
    // Gives back what a reserve counted for an image that was not kept.
    void release(std::uint64_t bytes);

    [[nodiscard]] std::uint64_t used() const { return m_used.load(); }
    [[nodiscard]] std::uint64_t limit() const { return m_limit; }

private:
    std::uint64_t m_limit;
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
