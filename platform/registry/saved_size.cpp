#include "platform/registry/saved_size_internal.h"

#include "platform/unicode/unicode.h"

namespace horavanta::platform::registry::hive {

namespace {

constexpr std::size_t longest_utf8 = 4;

}

void SavedSize::add(std::string_view bytes)
{
    m_pending += bytes;
    // The mark is known with three bytes, or at the end.
    if (m_encoding == Encoding::Unknown && m_pending.size() >= 3)
        detect();
    if (m_encoding == Encoding::Utf8)
        add_utf8(false);
    else if (m_encoding != Encoding::Unknown)
        add_utf16();
}

std::uint64_t SavedSize::total()
{
    if (m_encoding == Encoding::Unknown)
        detect();
    // An odd last byte of UTF-16 is dropped, as the reader drops it.
    if (m_encoding == Encoding::Utf8)
        add_utf8(true);
    else
        add_utf16();
    m_pending.clear();
    return m_size;
}

void SavedSize::detect()
{
    if (m_pending.starts_with("\xff\xfe")) {
        m_encoding = Encoding::Utf16LittleEndian;
    } else if (m_pending.starts_with("\xfe\xff")) {
        m_encoding = Encoding::Utf16BigEndian;
    } else {
        m_encoding = Encoding::Utf8;
        // A save writes its own mark; a UTF-8 one decodes to it. An empty
        // file is saved with its mark all the same.
        if (!m_pending.starts_with("\xef\xbb\xbf"))
            m_size += 2;
    }
}

// Characters are decoded as the reader decodes them, malformed bytes to
// U+FFFD; one that may go on in the next piece waits for it.
void SavedSize::add_utf8(bool at_end)
{
    std::size_t offset = 0;
    while (offset < m_pending.size() && (at_end || m_pending.size() - offset >= longest_utf8)) {
        const auto decoded = unicode::decode_next(m_pending, offset);
        add_character(decoded.code_point);
        offset += decoded.length;
    }
    m_pending.erase(0, offset);
}

void SavedSize::add_utf16()
{
    const bool big_endian = m_encoding == Encoding::Utf16BigEndian;
    std::size_t offset = 0;
    for (; offset + 1 < m_pending.size(); offset += 2) {
        const auto low = static_cast<std::uint8_t>(m_pending[offset + (big_endian ? 1 : 0)]);
        const auto high = static_cast<std::uint8_t>(m_pending[offset + (big_endian ? 0 : 1)]);
        const std::uint32_t unit = low | (std::uint32_t { high } << 8);
        // Each unit stays one unit; only a bare line feed grows.
        if (unit == '\n' && !m_after_cr)
            m_size += 2;
        m_after_cr = unit == '\r';
        m_size += 2;
    }
    m_pending.erase(0, offset);
}

void SavedSize::add_character(char32_t code_point)
{
    if (code_point == '\n' && !m_after_cr)
        m_size += 2; // the save ends each line with CRLF
    m_after_cr = code_point == '\r';
    m_size += code_point >= 0x10000 ? 4 : 2;
}

}
