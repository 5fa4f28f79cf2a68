#include "platform/svg/language_internal.h"

#include <gtest/gtest.h>

namespace horavanta::platform::svg::detail {
namespace {

// Each answer is librsvg's own for the same value when the user's language
// is "en".
TEST(Language, ConditionsHoldForEnglishAsLibrsvgEvaluatesThem)
{
    struct Case {
        const char* value;
        bool holds;
    };
    const Case cases[] = {
        { "en", true },
        { "EN-us", true },
        { " en ", true },
        { "de, en", true },
        { "en-Latn-US", true },
        { "en-123", true },
        { "en-1234-1234", true },
        { "en-US-variant1-a-bb-x-priv", true },
        { "en-b-bb", true },
        { "de", false },
        { "eng", false },
        { "en-abc", false }, // an extended language is another language
        { "x-en", false },
        { "en-GB-oed", false },
        { "i-default", false },
        // Malformed tags: the whole list holds for no language.
        { "", false },
        { "en_US", false },
        { "en-", false },
        { "en--US", false },
        { "en de", false },
        { "en,", false },
        { "en, de_DE", false },
        { "en-a", false },
        { "en-a-b", false },
        { "en-x", false },
        { "en-x-toolongpriv", false },
        { "en-Latn-Latn", false },
        { "en-US-123456789", false },
        { "enabcdefg", false },
        { "a", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(holds_for_english(c.value), c.holds) << '"' << c.value << '"';
}

}
}
