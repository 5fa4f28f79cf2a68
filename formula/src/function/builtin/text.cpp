// Text functions. Lengths and offsets count bytes of the UTF-8 text; case
// mapping and White_Space come from the Unicode tables.

#include <array>
#include <cstdint>
#include <string>

#include "formula/src/function/builtin/arguments.h"
#include "formula/src/function/builtin/family.h"
#include "formula/src/value/convert.h"
#include "platform/unicode/unicode.h"

namespace horavanta::formula::builtin {
namespace {

namespace unicode = horavanta::platform::unicode;

FormulaResult<Value> lowercase(const Value& argument)
{
    std::string text = HV_TRY(to_text(argument));
    return Value::from_string(unicode::to_lowercase(text));
}

FormulaResult<Value> uppercase(const Value& argument)
{
    std::string text = HV_TRY(to_text(argument));
    return Value::from_string(unicode::to_uppercase(text));
}

FormulaResult<Value> trim(const Value& argument)
{
    std::string text = HV_TRY(to_text(argument));
    return value_from_text(unicode::trim_white_space(text));
}

// Accepts a value of any kind, so it has no error path.
FormulaResult<Value> from(const Value& argument) { return Value::from_string(to_plain_string(argument)); }

// True when the byte at offset is a UTF-8 continuation byte, of the form 10xxxxxx. An offset at or
// past the end counts as a boundary.
bool continues_character(const std::string& text, std::size_t offset)
{
    return offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0U) == 0x80U;
}

FormulaError out_of_bounds() { return FormulaError::IndexOutOfBounds {}; }

// Each offset is checked as soon as it is read, so a negative start fails
// before the end is looked at.
FormulaResult<Value> substring(const Value& argument)
{
    // Takes text, a start, and an optional end that defaults to the text's byte length.
    auto elements = HV_TRY(to_bounded_tuple(argument, LengthRange { 2, 3 }));
    std::string text = HV_TRY(to_text(elements[0]));
    std::int64_t start = HV_TRY(to_int(elements[1]));
    if (start < 0)
        return Error { out_of_bounds() };
    // Offsets are compared unsigned once known to be non-negative, so a start near the Int maximum
    // still compares correctly with the size.
    auto end = static_cast<std::uint64_t>(text.size());
    if (elements.size() == 3) {
        std::int64_t given_end = HV_TRY(to_int(elements[2]));
        if (given_end < 0)
            return Error { out_of_bounds() };
        end = static_cast<std::uint64_t>(given_end);
    }
    auto begin = static_cast<std::uint64_t>(start);
    // A start equal to the end gives an empty String. substring("hello", 6) fails because 6 is
    // past the default end of 5.
    if (begin > end || end > text.size())
        return Error { out_of_bounds() };
    // Both cuts must fall on character boundaries. In "héllo" the é takes bytes 1 and 2, so a
    // start of 2 fails, while 1 to 3 gives "é".
    if (continues_character(text, begin) || continues_character(text, end))
        return Error { out_of_bounds() };
    return Value::from_string(text.substr(begin, end - begin));
}

constexpr std::array entries {
    Entry { "str::to_lowercase", lowercase },
    Entry { "str::to_uppercase", uppercase },
    Entry { "str::trim", trim },
    Entry { "str::from", from },
    Entry { "str::substring", substring },
};

}

std::span<const Entry> text_entries() { return entries; }

}
