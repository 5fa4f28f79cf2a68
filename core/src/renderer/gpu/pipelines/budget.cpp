/*
 * Counts texture bytes against a look's limit and, when the budget has a whole, against the limit
 * the clock's looks share. A TextureShare reserves through TextureBudget::reserve and keeps a
 * shared Held. When the last copy drops the Held, its destructor releases the same bytes on both
 * levels and stops keeping the budget alive.
 */
#include "core/src/renderer/gpu/pipelines/budget.h"

#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include <fmt/format.h>

namespace horavanta::core {

namespace {

constexpr double mebibyte = 1024.0 * 1024.0;

// The limit in MiB, whole when it is.
std::string limit_text(std::uint64_t bytes)
{
    // Whole mebibytes print without a fraction: 1048576 bytes prints as 1, while 1.5 MiB prints as
    // 1.5.
    if (bytes % (std::uint64_t { 1 } << 20) == 0)
        return fmt::format("{}", bytes >> 20);
    return fmt::format("{:.1f}", static_cast<double>(bytes) / mebibyte);
}

// A figure past the limit in MiB, rounded up to a tenth so that it never
// reads as the limit itself.
std::string excess_text(std::uint64_t bytes)
{
    // Rounding up keeps one byte past 1 MiB from printing as the limit itself: 1.00000095 times 10
    // is ceiled to 11, which gives 1.1.
    return fmt::format("{:.1f}", std::ceil(static_cast<double>(bytes) / mebibyte * 10.0) / 10.0);
}

}

std::shared_ptr<TextureBudget> TextureBudget::for_look(std::uint64_t limit, std::uint64_t clock_limit)
{
    return std::make_shared<TextureBudget>(limit, std::make_shared<TextureBudget>(clock_limit));
}

std::shared_ptr<TextureBudget> TextureBudget::beside() const { return std::make_shared<TextureBudget>(m_limit, m_whole); }

Status<> TextureBudget::reserve_here(std::uint64_t bytes, std::string_view what, std::string_view counted)
{
    std::uint64_t used = m_used.load();
    // If another thread changed m_used in between, the exchange fails and reloads used, and the
    // check runs again on the new figure.
    do {
        // bytes is compared with the limit before the subtraction, so nothing wraps. The figure in
        // the message saturates at the largest uint64.
        if (bytes > m_limit || used > m_limit - bytes) {
            constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
            const std::uint64_t wanted = bytes > most - used ? most : used + bytes;
            return error(fmt::format("The textures of {} may take {} MiB: {} would bring them to {} MiB", counted,
                limit_text(m_limit), what, excess_text(wanted)));
        }
    } while (!m_used.compare_exchange_weak(used, used + bytes));
    return Ok {};
}

Status<> TextureBudget::reserve(std::uint64_t bytes, std::string_view what)
{
    HV_TRY(reserve_here(bytes, what, "one look"));
    if (!m_whole)
        return Ok {};
    // The look is counted first. If the whole refuses, the look's count is given back, so a
    // refusal leaves both counts as they were.
    if (Status<> whole = m_whole->reserve_here(bytes, what, "the looks the clock holds at once"); whole.is_error()) {
        release_here(bytes);
        return whole;
    }
    return Ok {};
}

void TextureBudget::release(std::uint64_t bytes)
{
    release_here(bytes);
    if (m_whole)
        m_whole->release_here(bytes);
}

void TextureBudget::release_here(std::uint64_t bytes)
{
    std::uint64_t used = m_used.load();
    // Takes off at most what is counted and stops at 0 instead of wrapping.
    while (!m_used.compare_exchange_weak(used, used > bytes ? used - bytes : 0)) {
    }
}

struct TextureShare::Held {
    LookBudget budget;
    std::uint64_t bytes { 0 };

    Held(LookBudget counted_on, std::uint64_t counted)
        : budget(std::move(counted_on))
        , bytes(counted)
    {
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() { budget->release(bytes); }
};

TextureShare::TextureShare(std::shared_ptr<const Held> held)
    : m_held(std::move(held))
{
}

Result<TextureShare> TextureShare::reserve(const LookBudget& budget, std::uint64_t bytes, std::string_view what)
{
    // Without a budget nothing is counted, however many bytes are asked for.
    if (!budget)
        return TextureShare {};
    HV_TRY(budget->reserve(bytes, what));
    return TextureShare(std::make_shared<const Held>(budget, bytes));
}

std::uint64_t TextureShare::bytes() const { return m_held ? m_held->bytes : 0; }

}
