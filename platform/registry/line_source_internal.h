#pragma once

// The lines of a hive file as UTF-8, by its byte-order mark, pulled piece
// by piece from a source: UTF-16 is decoded one line at a time, so that a
// large hive is never held whole, nor as text twice.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/registry/hive_format.h"

namespace horavanta::platform::registry::hive {

class LineSource {
public:
    explicit LineSource(const ByteSource& source);

    // The next line without its line end; false after the last one. The
    // line stays valid until the next call.
    bool next(std::string_view& line);

    // The number of the line last given, from 1.
    [[nodiscard]] std::size_t number() const { return m_number; }

private:
    enum class Encoding {
        Utf8,
        Utf16LittleEndian,
        Utf16BigEndian, // turned to little-endian as it comes
    };

    [[nodiscard]] std::size_t line_end();
    bool pull();
    void turn();

    const ByteSource& m_source;
    std::string m_bytes; // pulled and not yet read
    std::size_t m_position { 0 };
    std::size_t m_searched { 0 }; // where the search for the line end goes on
    std::size_t m_turned { 0 }; // bytes turned so far
    bool m_end { false };
    Encoding m_encoding { Encoding::Utf8 };
    std::string m_decoded; // the last line of a UTF-16 file, as UTF-8
    std::size_t m_number { 0 };
};

}
