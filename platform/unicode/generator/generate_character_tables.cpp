// Writes the character tables that serve the Unicode layer where ICU is not
// linked (the Windows build), from the ICU of the build host, so that both
// builds answer from the same Unicode version. Output on standard output.

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/uversion.h>

#include "platform/unicode/character_data.h"

namespace {

constexpr UChar32 last_code_point = 0x10FFFF;

bool is_surrogate(UChar32 c) { return c >= 0xD800 && c <= 0xDFFF; }

void write_ranges(const char* name, const std::function<bool(UChar32)>& holds)
{
    std::printf("constexpr CodePointRange %s[] = {\n", name);
    UChar32 c = 0;
    while (c <= last_code_point) {
        if (!holds(c)) {
            ++c;
            continue;
        }
        UChar32 first = c;
        while (c + 1 <= last_code_point && holds(c + 1))
            ++c;
        std::printf("    { 0x%X, 0x%X },\n", first, c);
        ++c;
    }
    std::printf("};\n\n");
}

using horavanta::platform::unicode::character_data::Case;
namespace character_data = horavanta::platform::unicode::character_data;

void write_mappings(const char* name, Case target)
{
    std::vector<char32_t> text;
    std::printf("constexpr CaseMapping %s_mappings[] = {\n", name);
    for (UChar32 c = 0; c <= last_code_point; ++c) {
        if (is_surrogate(c))
            continue;
        // Alone, a capital sigma maps to its non-final small form.
        auto mapped = character_data::map_case(std::u32string(1, static_cast<char32_t>(c)), target);
        if (mapped.size() == 1 && mapped[0] == static_cast<char32_t>(c))
            continue;
        std::printf("    { 0x%X, %zu, %zu },\n", c, text.size(), mapped.size());
        text.insert(text.end(), mapped.begin(), mapped.end());
    }
    std::printf("};\n\nconstexpr char32_t %s_text[] = {", name);
    for (std::size_t i = 0; i < text.size(); ++i)
        std::printf("%s0x%X,", i % 12 == 0 ? "\n    " : " ", static_cast<unsigned>(text[i]));
    std::printf("\n};\n\n");
}

}

int main()
{
    std::printf("// Generated from ICU %s (Unicode %s) by generate_character_tables; do not edit.\n\n",
        U_ICU_VERSION, U_UNICODE_VERSION);
    auto property = [](UProperty p) { return [p](UChar32 c) { return u_hasBinaryProperty(c, p) != 0; }; };
    auto code_point = [](bool (*holds)(char32_t)) { return [holds](UChar32 c) { return holds(static_cast<char32_t>(c)); }; };
    write_ranges("white_space_ranges", code_point(character_data::is_white_space));
    write_ranges("grapheme_extend_ranges", code_point(character_data::is_grapheme_extend));
    write_ranges("cased_ranges", property(UCHAR_CASED));
    write_ranges("case_ignorable_ranges", property(UCHAR_CASE_IGNORABLE));
    write_ranges("non_printable_ranges", [](UChar32 c) { return !character_data::has_printable_category(static_cast<char32_t>(c)); });
    write_mappings("lowercase", Case::Lower);
    write_mappings("uppercase", Case::Upper);
}
