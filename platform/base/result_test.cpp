#include "platform/base/result.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/base/result_testing.h"
#include "platform/base/verify.h"

namespace horavanta {
namespace {

Result<int> parsed(bool ok)
{
    if (ok)
        return 7;
    return error("no digits");
}

Status<> passed_on(bool ok)
{
    const int value = HV_TRY(parsed(ok));
    if (value != 7)
        return error("wrong value");
    return Ok {};
}

TEST(Result, HoldsAValueOrAnErrorAndTryPassesTheErrorOn)
{
    EXPECT_EQ(value_of(parsed(true)), 7);
    EXPECT_EQ(error_of(parsed(false)), "no digits");
    EXPECT_TRUE(passed_on(true).has_value());
    EXPECT_EQ(error_of(passed_on(false)), "no digits");
    const Result<std::string, std::string> same = Error(std::string("broken"));
    EXPECT_TRUE(same.is_error());
}

// What a test compares when the side it expects may be missing.
TEST(ResultTesting, EitherSideIsComparedWithoutTakingTheOther)
{
    EXPECT_EQ(value_of(parsed(false)), std::nullopt);
    EXPECT_EQ(error_of(parsed(true)), "no error");
}

// These hold in release builds too (the tests are built without asserts):
// taking the wrong side aborts with a message instead of reading garbage.
TEST(ResultDeathTest, TakingTheWrongSideAbortsSayingWhatAndWhere)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH((void)parsed(false).value(), "result_test.cpp:.+: .*Result::value\\(\\) on an error: no digits");
    EXPECT_DEATH((void)parsed(true).error(), "Result::error\\(\\) on a value");
    const Result<int, int> coded = Error(3);
    EXPECT_DEATH((void)*coded, "Result::value\\(\\) on an error");
    EXPECT_DEATH(verify(1 + 1 == 3, "arithmetic is broken"), "result_test.cpp:.+: .*arithmetic is broken");
}

}
}
