/*
 * Answers the character questions through ICU: property and category lookups go straight to ICU.
 * Case mapping converts the UTF-32 text to UTF-16, calls ICU's full mapping in the root locale,
 * and converts the result back.
 */
#include "platform/unicode/character_data.h"

#include "platform/unicode/unicode.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

namespace horavanta::platform::unicode::character_data {

namespace {

std::u16string to_utf16(std::u32string_view text)
{
    std::u16string out;
    // The reserve is only a lower bound, because a code point past U+FFFF takes two units.
    out.reserve(text.size());
    for (char32_t c : text)
        append_utf16(out, c);
    return out;
}

// ICU's output is well-formed UTF-16, so every high surrogate has its pair.
std::u32string from_utf16(std::u16string_view utf16)
{
    std::u32string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t c = utf16[i];
        // A valid pair joins into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600. A lone surrogate is passed through unchanged.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        }
        out.push_back(c);
    }
    return out;
}

}

bool is_white_space(char32_t code_point)
{
    return u_hasBinaryProperty(static_cast<UChar32>(code_point), UCHAR_WHITE_SPACE) != 0;
}

bool is_grapheme_extend(char32_t code_point)
{
    return u_hasBinaryProperty(static_cast<UChar32>(code_point), UCHAR_GRAPHEME_EXTEND) != 0;
}

bool has_printable_category(char32_t code_point)
{
    // The eight categories listed are the only ones reported as not printable.
    switch (u_charType(static_cast<UChar32>(code_point))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_SPACE_SEPARATOR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
        return false;
    default:
        return true;
    }
}

std::u32string map_case(std::u32string_view text, Case target)
{
    auto source = to_utf16(text);
    // Empty text returns at once, before any buffer is sized.
    if (source.empty())
        return {};
    // Full case mappings grow a text by at most a factor of three; the loop
    // retries once with the exact size ICU asks for should that ever change.
    std::u16string mapped(source.size() * 3, u'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        auto* destination = reinterpret_cast<UChar*>(mapped.data());
        auto capacity = static_cast<int32_t>(mapped.size());
        auto* input = reinterpret_cast<const UChar*>(source.data());
        auto input_length = static_cast<int32_t>(source.size());
        int32_t length = target == Case::Lower
            ? u_strToLower(destination, capacity, input, input_length, "", &status)
            : u_strToUpper(destination, capacity, input, input_length, "", &status);
        // On overflow ICU returns the length it needs, so the buffer is remade at exactly that
        // size for the second attempt.
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            mapped.assign(static_cast<std::size_t>(length), u'\0');
            continue;
        }
        // Any other failure returns the text unmapped.
        if (U_FAILURE(status))
            return std::u32string(text);
        mapped.resize(static_cast<std::size_t>(length));
        return from_utf16(mapped);
    }
    // Reached only after two overflows; the text comes back unmapped.
    return std::u32string(text);
}

}
