#include "platform/registry/line_source_internal.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>

#include "platform/registry/registry.h"

namespace horavanta::platform::registry::hive {

LineSource::LineSource(const ByteSource& source)
    : m_source(source)
{
    while (m_bytes.size() < 3 && pull()) { }
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(m_bytes[i]); };
    if (m_bytes.size() >= 2 && byte(0) == 0xff && byte(1) == 0xfe) {
        m_encoding = Encoding::Utf16LittleEndian;
        m_position = 2;
    } else if (m_bytes.size() >= 2 && byte(0) == 0xfe && byte(1) == 0xff) {
        m_encoding = Encoding::Utf16BigEndian;
        m_position = 2;
        turn();
    } else if (m_bytes.starts_with("\xef\xbb\xbf")) {
        m_position = 3;
    }
}

bool LineSource::next(std::string_view& line)
{
    std::size_t end = 0;
    while ((end = line_end()) == std::string_view::npos && pull()) { }
    std::size_t unit = m_encoding == Encoding::Utf8 ? 1 : 2;
    if (end == std::string_view::npos) {
        if (m_bytes.size() - m_position < unit)
            return false;
        end = m_bytes.size();
    }
    std::string_view bytes = std::string_view(m_bytes).substr(m_position, end - m_position);
    m_position = std::min(m_bytes.size(), end + unit);
    // The bytes pulled so far move only as more come, in the next call.
    if (m_encoding == Encoding::Utf8) {
        line = bytes;
    } else {
        m_decoded = decode_utf16le(
            std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size() & ~std::size_t { 1 }));
        line = m_decoded;
    }
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    ++m_number;
    return true;
}

// Where the line from m_position ends (its \n), if it is there yet. The
// search goes on where the last one stopped, so a line that comes in many
// pieces is still looked through once.
std::size_t LineSource::line_end()
{
    std::size_t from = std::max(m_position, m_searched);
    if (m_encoding == Encoding::Utf8) {
        std::size_t end = m_bytes.find('\n', from);
        m_searched = end == std::string::npos ? m_bytes.size() : end;
        return end;
    }
    // Both are even: the text after the mark comes in pairs.
    std::size_t i = from;
    for (; i + 1 < m_bytes.size(); i += 2) {
        if (m_bytes[i] == '\n' && m_bytes[i + 1] == '\0')
            break;
    }
    m_searched = i;
    return i + 1 < m_bytes.size() ? i : std::string_view::npos;
}

// Pulls the next piece of the source behind what is still unread; false at
// its end.
bool LineSource::pull()
{
    if (m_end)
        return false;
    // Dropping an even count of bytes keeps UTF-16 in its pairs.
    std::size_t dropped = m_position & ~std::size_t { 1 };
    m_bytes.erase(0, dropped);
    m_position -= dropped;
    m_searched -= std::min(m_searched, dropped);
    m_turned -= std::min(m_turned, dropped);
    std::size_t old = m_bytes.size();
    constexpr std::size_t piece = 65536;
    m_bytes.resize(old + piece);
    std::size_t count = m_source(std::span(m_bytes.data() + old, piece));
    m_bytes.resize(old + count);
    if (count == 0) {
        m_end = true;
        return false;
    }
    turn();
    return true;
}

void LineSource::turn()
{
    if (m_encoding != Encoding::Utf16BigEndian)
        return;
    for (; m_turned + 1 < m_bytes.size(); m_turned += 2)
        std::swap(m_bytes[m_turned], m_bytes[m_turned + 1]);
}

}
