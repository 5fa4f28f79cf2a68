// Writes the character tables that serve the Unicode layer where ICU is not
// linked (the Windows build), from the ICU of the build host, so that both
// builds answer from the same Unicode version. Output on standard output.

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/uversion.h>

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

enum class Case { Lower, Upper };

// The full mapping of one code point on its own, in the root locale. Alone,
// a capital sigma maps to its non-final small form.
std::u32string map_one(UChar32 c, Case target)
{
    UChar source[2];
    int32_t source_length = 0;
    U16_APPEND_UNSAFE(source, source_length, c);
    UChar mapped[16];
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = target == Case::Lower ? u_strToLower(mapped, 16, source, source_length, "", &status)
                                           : u_strToUpper(mapped, 16, source, source_length, "", &status);
    if (U_FAILURE(status)) {
        std::fprintf(stderr, "case mapping of U+%04X failed: %s\n", c, u_errorName(status));
        std::exit(1);
    }
    std::u32string out;
    for (int32_t i = 0; i < length;) {
        UChar32 m;
        U16_NEXT_UNSAFE(mapped, i, m);
        out.push_back(static_cast<char32_t>(m));
    }
    return out;
}

void write_mappings(const char* name, Case target)
{
    std::vector<char32_t> text;
    std::printf("constexpr CaseMapping %s_mappings[] = {\n", name);
    for (UChar32 c = 0; c <= last_code_point; ++c) {
        if (is_surrogate(c))
            continue;
        auto mapped = map_one(c, target);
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

bool is_non_printable_category(UChar32 c)
{
    switch (u_charType(c)) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_SPACE_SEPARATOR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
        return true;
    default:
        return false;
    }
}

}

int main()
{
    std::printf("// Generated from ICU %s (Unicode %s) by generate_character_tables; do not edit.\n\n",
        U_ICU_VERSION, U_UNICODE_VERSION);
    auto property = [](UProperty p) { return [p](UChar32 c) { return u_hasBinaryProperty(c, p) != 0; }; };
    write_ranges("white_space_ranges", property(UCHAR_WHITE_SPACE));
    write_ranges("grapheme_extend_ranges", property(UCHAR_GRAPHEME_EXTEND));
    write_ranges("cased_ranges", property(UCHAR_CASED));
    write_ranges("case_ignorable_ranges", property(UCHAR_CASE_IGNORABLE));
    write_ranges("non_printable_ranges", is_non_printable_category);
    write_mappings("lowercase", Case::Lower);
    write_mappings("uppercase", Case::Upper);
}
