/*
 * Checks the four readers against one table. Each row gives a value and what to_bool, to_color,
 * to_number and kind_of must return, where none means that reader must reject the value.
 */
#include "core/src/metadata/parser/readings.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace horavanta::core::metadata {
namespace {

TEST(Readings, AcceptTheirKindAndTextsThatSpellIt)
{
    struct Case {
        FormulaValue value;
        std::optional<bool> boolean;
        std::optional<Rgb> color;
        std::optional<double> number;
        // Also used as the label on every failed expectation, so a failing row can be found by its
        // kind.
        std::string_view kind;
    };
    // A text always reports "a text" as its kind, even when a reader accepts it. "True" shows that
    // Boolean texts are case-sensitive, and "1px" shows that a number with a unit is rejected.
    std::vector<Case> cases {
        { 2.5, std::nullopt, std::nullopt, 2.5, "a number" },
        { true, true, std::nullopt, std::nullopt, "true or false" },
        { Rgb { 0, 255, 0 }, std::nullopt, Rgb { 0, 255, 0 }, std::nullopt, "a color" },
        { std::string(" false\n"), false, std::nullopt, std::nullopt, "a text" },
        { std::string("True"), std::nullopt, std::nullopt, std::nullopt, "a text" },
        { std::string("ff0000"), std::nullopt, Rgb { 255, 0, 0 }, std::nullopt, "a text" },
        { std::string(" -1e3 "), std::nullopt, std::nullopt, -1000, "a text" },
        { std::string("1px"), std::nullopt, std::nullopt, std::nullopt, "a text" },
    };
    // Every reader runs on every row, so a row also checks that the other kinds reject it.
    for (const Case& c : cases) {
        EXPECT_EQ(to_bool(c.value), c.boolean) << c.kind;
        EXPECT_EQ(to_color(c.value), c.color) << c.kind;
        EXPECT_EQ(to_number(c.value), c.number) << c.kind;
        EXPECT_EQ(kind_of(c.value), c.kind);
    }
}

}
}
