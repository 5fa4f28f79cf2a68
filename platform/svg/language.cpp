/*
 * Decides whether a systemLanguage list holds for the user language "en" by checking every
 * comma-separated tag against the RFC 5646 grammar. kind_of first compares a tag with the fixed
 * list of grandfathered tags. It then splits the tag into subtags and walks them once, in grammar
 * order: language with extended languages, script, region, variants, extensions, private use. Any
 * subtag left over makes the tag malformed. holds_for_english gives false as soon as any tag is
 * malformed, and otherwise true only when at least one tag is English.
 */
#include "platform/svg/language_internal.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/svg/values_internal.h"

namespace horavanta::platform::svg::detail {

namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_alphanumeric(char c) { return is_alpha(c) || is_digit(c); }

bool all_of(std::string_view text, bool (*test)(char)) { return std::all_of(text.begin(), text.end(), test); }

// Every separator starts a new part, so empty parts are kept. "en," gives "en" and "", and an
// empty text gives one empty part, which kind_of then rejects.
std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    for (;;) {
        const auto at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos)
            return parts;
        text.remove_prefix(at + 1);
    }
}

// RFC 5646, section 2.2.8: tags that the grammar of language tags does not cover.
constexpr std::array<std::string_view, 26> grandfathered {
    "en-GB-oed", "i-ami", "i-bnn", "i-default", "i-enochian", "i-hak", "i-klingon", "i-lux", "i-mingo", "i-navajo",
    "i-pwn", "i-tao", "i-tay", "i-tsu", "sgn-BE-FR", "sgn-BE-NL", "sgn-CH-DE", "art-lojban", "cel-gaulish", "no-bok",
    "no-nyn", "zh-guoyu", "zh-hakka", "zh-min", "zh-min-nan", "zh-xiang",
};

enum class TagKind {
    Malformed,
    English, // the language "en", without an extended language
    Other,
};

// The subtags from `at` on form a private-use part: "x" and one or more
// subtags of 1 to 8 letters and digits.
bool is_private_use(const std::vector<std::string_view>& subtags, std::size_t at)
{
    // False unless subtags[at] is "x" and at least one subtag follows it, so "en-x" alone is
    // malformed.
    if (at >= subtags.size() || !equals_ignoring_case(subtags[at], "x") || at + 1 == subtags.size())
        return false;
    return std::all_of(subtags.begin() + static_cast<std::ptrdiff_t>(at) + 1, subtags.end(),
        [](std::string_view part) { return part.size() <= 8 && all_of(part, is_alphanumeric); });
}

TagKind kind_of(std::string_view tag)
{
    // These tags are Other even when they start with "en", as "en-GB-oed" does.
    for (const std::string_view old : grandfathered) {
        if (equals_ignoring_case(tag, old))
            return TagKind::Other;
    }
    // Empty subtags from doubled or trailing hyphens, and an empty tag, fail the check below.
    const std::vector<std::string_view> subtags = split(tag, '-');
    for (const std::string_view part : subtags) {
        if (part.empty() || part.size() > 8 || !all_of(part, is_alphanumeric))
            return TagKind::Malformed;
    }
    // A tag that is wholly private use, such as "x-en", names no language.
    if (is_private_use(subtags, 0))
        return TagKind::Other;

    // language: 2 or 3 letters with up to three extended languages of 3
    // letters, or 4 to 8 letters.
    std::size_t at = 0;
    // split always returns at least one part, so subtags[0] exists here.
    const std::string_view language = subtags[at++];
    if (language.size() < 2 || !all_of(language, is_alpha))
        return TagKind::Malformed;
    bool extended = false;
    // "en-abc" takes abc as an extended language, so extended becomes true and the tag counts as
    // Other.
    if (language.size() <= 3) {
        // This reads subtags[at] unchecked; the loop tests at < subtags.size() before calling it.
        const auto is_extended = [&] { return subtags[at].size() == 3 && all_of(subtags[at], is_alpha); };
        for (int count = 0; count < 3 && at < subtags.size() && is_extended(); ++count, ++at)
            extended = true;
    }
    auto next_is = [&](auto test) { return at < subtags.size() && test(subtags[at]); };
    // script: 4 letters; region: 2 letters or 3 digits.
    if (next_is([](std::string_view s) { return s.size() == 4 && all_of(s, is_alpha); }))
        ++at;
    // "en-123" takes 123 as a region.
    if (next_is([](std::string_view s) {
            return (s.size() == 2 && all_of(s, is_alpha)) || (s.size() == 3 && all_of(s, is_digit));
        }))
        ++at;
    // variants: 5 to 8 letters and digits, or a digit and 3 of them.
    while (next_is([](std::string_view s) { return s.size() >= 5 || (s.size() == 4 && is_digit(s[0])); }))
        ++at;
    // extensions: a singleton other than x, then subtags of 2 to 8.
    while (next_is([](std::string_view s) { return s.size() == 1 && !equals_ignoring_case(s, "x"); })) {
        ++at;
        // A singleton needs at least one subtag of two or more characters after it, so "en-a" and
        // "en-a-b" are malformed.
        if (!next_is([](std::string_view s) { return s.size() >= 2; }))
            return TagKind::Malformed;
        while (next_is([](std::string_view s) { return s.size() >= 2; }))
            ++at;
    }
    // Anything left over that is not a private-use part fails. In "en-Latn-Latn" the second Latn
    // fits no later rule.
    if (at < subtags.size() && !is_private_use(subtags, at))
        return TagKind::Malformed;
    // Only a tag with no extended language counts as English.
    return equals_ignoring_case(language, "en") && !extended ? TagKind::English : TagKind::Other;
}

}

bool holds_for_english(std::string_view system_language)
{
    // A malformed tag anywhere makes the whole list false, even after an English tag: "en, de_DE"
    // gives false.
    bool english = false;
    for (const std::string_view item : split(system_language, ',')) {
        switch (kind_of(trim(item))) {
        case TagKind::Malformed:
            return false;
        case TagKind::English:
            english = true;
            break;
        case TagKind::Other:
            break;
        }
    }
    // Stays false when no tag is English, as for "de, fr".
    return english;
}

}
