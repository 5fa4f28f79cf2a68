#pragma once

// How large a hive file's text is as a save writes it: UTF-16LE after a
// byte-order mark, with CRLF line ends. The bound on a hive file applies to
// this measure both where it is read and where it is written, so that a
// file the reader takes is one the writer can write back, whether it came
// in UTF-16 or in 8 bits (REGEDIT4, UTF-8).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace horavanta::platform::registry::hive {

class SavedSize {
public:
    // The next bytes of the file, as they are read.
    void add(std::string_view bytes);

    // The measure of all the bytes added, once the file has ended.
    [[nodiscard]] std::uint64_t total();

    // The measure so far, never more than total() will give: a file that
    // is past the bound already need not be read on.
    [[nodiscard]] std::uint64_t so_far() const { return m_size; }

private:
    enum class Encoding : std::uint8_t { Unknown, Utf8, Utf16LittleEndian, Utf16BigEndian };

    void detect();
    void add_utf8(bool at_end);
    void add_utf16();
    void add_character(char32_t code_point);

    Encoding m_encoding { Encoding::Unknown };
    std::string m_pending; // bytes not measured yet: a character's start
    std::uint64_t m_size { 0 };
    bool m_after_cr { false };
};

}
