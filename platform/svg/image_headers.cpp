// The sizes in the headers of the image formats whose gdk-pixbuf loaders
// read them only from the whole image, so that asking the loader would
// decode it (TIFF, XPM, XBM), or that warn on standard error when asked to
// stop there (PNM, TGA).

#include <charconv>
#include <cstdint>

#include "platform/svg/images_internal.h"

namespace horavanta::platform::svg::detail {

namespace {

class Reader {
public:
    Reader(std::string_view bytes, bool big_endian)
        : m_bytes(bytes)
        , m_big_endian(big_endian)
    {
    }

    // The unsigned number of `size` bytes at `at`; none past the end.
    [[nodiscard]] std::optional<std::uint64_t> number(std::uint64_t at, unsigned size) const
    {
        if (at > m_bytes.size() || m_bytes.size() - at < size)
            return std::nullopt;
        std::uint64_t value = 0;
        for (unsigned i = 0; i < size; ++i) {
            const auto byte = static_cast<std::uint8_t>(m_bytes[at + (m_big_endian ? i : size - 1 - i)]);
            value = (value << 8) | byte;
        }
        return value;
    }

private:
    std::string_view m_bytes;
    bool m_big_endian;
};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The decimal number at `at` after blanks, moving `at` past it.
std::optional<std::uint64_t> decimal_at(std::string_view text, std::size_t& at)
{
    while (at < text.size() && is_blank(text[at]))
        ++at;
    std::uint64_t value = 0;
    const auto [end, failure] = std::from_chars(text.data() + at, text.data() + text.size(), value);
    if (failure != std::errc {})
        return std::nullopt;
    at = static_cast<std::size_t>(end - text.data());
    return value;
}

}

std::optional<PixelSize> tiff_size(std::string_view bytes)
{
    if (bytes.size() < 8 || (!bytes.starts_with("II") && !bytes.starts_with("MM")))
        return std::nullopt;
    const Reader read(bytes, bytes[0] == 'M');
    const auto version = read.number(2, 2);
    // Classic TIFF: 12-byte entries after a 2-byte count at a 4-byte offset;
    // BigTIFF: 20-byte entries after an 8-byte count at an 8-byte offset.
    const bool big = version == 43u;
    if (version != 42u && !big)
        return std::nullopt;
    const auto directory = big ? read.number(8, 8) : read.number(4, 4);
    const auto count = directory ? read.number(*directory, big ? 8 : 2) : std::nullopt;
    if (!count)
        return std::nullopt;
    const std::uint64_t entry_size = big ? 20 : 12;
    const std::uint64_t first = *directory + (big ? 8 : 2);
    std::optional<std::uint64_t> width;
    std::optional<std::uint64_t> height;
    for (std::uint64_t i = 0; i < *count && first + i * entry_size + entry_size <= bytes.size(); ++i) {
        const std::uint64_t entry = first + i * entry_size;
        const auto tag = read.number(entry, 2);
        const auto type = read.number(entry + 2, 2);
        const std::uint64_t value_at = entry + (big ? 12 : 8);
        // SHORT, LONG or (BigTIFF) LONG8.
        std::optional<std::uint64_t> value;
        if (type == 3u)
            value = read.number(value_at, 2);
        else if (type == 4u)
            value = read.number(value_at, 4);
        else if (type == 16u && big)
            value = read.number(value_at, 8);
        if (tag == 256u)
            width = value;
        else if (tag == 257u)
            height = value;
    }
    if (!width || !height)
        return std::nullopt;
    return PixelSize { *width, *height };
}

std::optional<PixelSize> xpm_size(std::string_view bytes)
{
    // The first string holds "<width> <height> <colours> <characters per pixel>".
    const auto quote = bytes.find('"');
    if (quote == std::string_view::npos)
        return std::nullopt;
    std::size_t at = quote + 1;
    const auto width = decimal_at(bytes, at);
    const auto height = width ? decimal_at(bytes, at) : std::nullopt;
    if (!height)
        return std::nullopt;
    return PixelSize { *width, *height };
}

std::optional<PixelSize> xbm_size(std::string_view bytes)
{
    // "#define <name>_width <n>" and "#define <name>_height <n>" before the
    // data's '{'.
    std::optional<std::uint64_t> width;
    std::optional<std::uint64_t> height;
    const std::string_view header = bytes.substr(0, bytes.find('{'));
    constexpr std::string_view define = "#define";
    for (auto at = header.find(define); at != std::string_view::npos; at = header.find(define, at + 1)) {
        std::size_t name = at + define.size();
        while (name < header.size() && is_blank(header[name]))
            ++name;
        std::size_t end = name;
        while (end < header.size() && !is_blank(header[end]))
            ++end;
        const std::string_view defined = header.substr(name, end - name);
        const auto value = decimal_at(header, end);
        if (defined.ends_with("width"))
            width = value;
        else if (defined.ends_with("height"))
            height = value;
    }
    if (!width || !height)
        return std::nullopt;
    return PixelSize { *width, *height };
}

std::optional<PixelSize> pnm_size(std::string_view bytes)
{
    if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] < '1' || bytes[1] > '6')
        return std::nullopt;
    std::uint64_t sides[2] {};
    std::size_t at = 2;
    for (auto& side : sides) {
        // Comments run from '#' to the end of the line.
        while (at < bytes.size() && (is_blank(bytes[at]) || bytes[at] == '#')) {
            if (bytes[at] == '#')
                while (at < bytes.size() && bytes[at] != '\n')
                    ++at;
            else
                ++at;
        }
        const auto value = decimal_at(bytes, at);
        if (!value)
            return std::nullopt;
        side = *value;
    }
    return PixelSize { sides[0], sides[1] };
}

std::optional<PixelSize> tga_size(std::string_view bytes)
{
    const Reader read(bytes, false);
    const auto width = read.number(12, 2);
    const auto height = read.number(14, 2);
    if (!width || !height || bytes.size() < 18)
        return std::nullopt;
    return PixelSize { *width, *height };
}

}
