/*
 * Tests find_builtin, builtin_names and BuiltinFunction. The name table must match an expected
 * list of builtin_count names, and near-miss spellings must find nothing. Repeated calls and
 * clones must give the same outcome, and lookups and calls must run on four threads at once.
 * outcome folds a result into one string, either its diagnostic form or the error's message, so
 * each case compares as text.
 */
#include "formula/src/function/function.h"

#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace horavanta::formula {
namespace {

// One string for both outcomes lets a single EXPECT_EQ check a success and an error alike.
std::string outcome(const FormulaResult<Value>& result)
{
    return result.has_value() ? debug_value(*result) : result.error().message();
}

TEST(FindBuiltin, KnowsExactlyTheNameTable)
{
    const std::set<std::string_view> expected {
        "min", "max", "floor", "round", "ceil", "math::abs", "math::ln", "math::log", "math::log2",
        "math::log10", "math::exp", "math::exp2", "math::pow", "math::cos", "math::acos", "math::cosh",
        "math::acosh", "math::sin", "math::asin", "math::sinh", "math::asinh", "math::tan", "math::atan",
        "math::tanh", "math::atanh", "math::atan2", "math::sqrt", "math::cbrt", "math::hypot", "math::is_nan",
        "math::is_finite", "math::is_infinite", "math::is_normal", "bitand", "bitor", "bitxor", "bitnot", "shl",
        "shr", "if", "typeof", "len", "contains", "contains_any", "str::to_lowercase", "str::to_uppercase",
        "str::trim", "str::from", "str::substring",
    };
    // ASSERT stops the test when the list and the count disagree, since the set comparison below
    // would then be meaningless.
    ASSERT_EQ(expected.size(), builtin_count);
    const auto& names = builtin_names();
    // A duplicate name in the table would shrink this set below builtin_count and fail the
    // comparison.
    EXPECT_EQ(std::set<std::string_view>(names.begin(), names.end()), expected);
    for (std::string_view name : names) {
        EXPECT_TRUE(find_builtin(name).has_value()) << name;
        // The bounds 2 and 17 are the lengths of "if" and of "str::to_lowercase" or
        // "str::to_uppercase".
        EXPECT_GE(name.size(), 2U);
        EXPECT_LE(name.size(), 17U);
    }
}

TEST(FindBuiltin, GivesNothingForNearMisses)
{
    for (std::string_view name : { "", "Min", "MIN", " min", "min ", "abs", "math::Abs", "math:abs", "math::",
             "str::Trim", "trim", "math::abs(", "ifs", "str::substr" })
        EXPECT_FALSE(find_builtin(name).has_value()) << '"' << name << '"';
    // A name that ends early inside the caller's buffer still matches only itself.
    std::string_view buffer = "math::absolute";
    // The first nine bytes are "math::abs", a built-in. The first eight bytes, "math::ab", match
    // nothing, so matching follows the view's length and not a terminator.
    EXPECT_TRUE(find_builtin(buffer.substr(0, 9)).has_value());
    EXPECT_FALSE(find_builtin(buffer.substr(0, 8)).has_value());
}

TEST(BuiltinFunction, CallsRepeatedlyAndClonesAlike)
{
    struct Case {
        std::string_view name;
        Value argument;
        std::string_view expected;
    };
    // The last case passes a String to a float predicate, so the expected text is to_number's
    // error message.
    const Case cases[] {
        { "math::abs", Value::from_int(-3), "Int(3)" },
        { "math::is_normal", Value::from_int(1), "Boolean(true)" },
        { "math::is_nan", Value::from_string("x"), "Expected a Value::Float or Value::Int, but got String(\"x\")." },
    };
    for (const Case& test_case : cases) {
        auto function = find_builtin(test_case.name);
        ASSERT_TRUE(function.has_value()) << test_case.name;
        // The clone is taken before any call, so all three calls must agree.
        BuiltinFunction copy = function->clone();
        EXPECT_EQ(outcome(function->call(test_case.argument)), test_case.expected) << test_case.name;
        EXPECT_EQ(outcome(function->call(test_case.argument)), test_case.expected) << test_case.name;
        EXPECT_EQ(outcome(copy.call(test_case.argument)), test_case.expected) << test_case.name;
    }
}

// Lookup and calls share nothing, so threads need no locks; the text
// functions reach the Unicode tables from every thread at once.
TEST(BuiltinFunction, RunsOnSeveralThreadsAtOnce)
{
    // Uppercasing "ß" gives two letters ("STRASSE"), so the check depends on the Unicode case
    // mapping.
    const Value text = Value::from_string("straße");
    const Value pair = Value::from_tuple({ Value::from_int(1), Value::from_float(2.5) });
    // Each thread counts into its own element, so no counter is shared. The vector is never
    // resized, so the captured references stay valid.
    std::vector<int> failures(4, 0);
    std::vector<std::thread> threads;
    for (int& failed : failures) {
        threads.emplace_back([&] {
            for (int round = 0; round < 200; ++round) {
                auto upper = find_builtin("str::to_uppercase");
                auto largest = find_builtin("max");
                if (!upper || !largest || outcome(upper->call(text)) != "String(\"STRASSE\")"
                    || outcome(largest->call(pair)) != "Float(2.5)")
                    ++failed;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // The counts are read only after every thread is joined.
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

}
}
