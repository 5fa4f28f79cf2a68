/*
 * Checks the wchar_t conversions in both directions, including replacement of malformed input, and
 * the format of error_text.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/win32/wide.h"

namespace horavanta::platform::win32 {
namespace {

TEST(Wide, RoundTripsAndReplacesWhatIsNotText)
{
    EXPECT_EQ(to_wide("Horavanta \xe2\x80\x93 \xf0\x9f\x95\x90"), L"Horavanta \u2013 \U0001F550");
    EXPECT_EQ(from_wide(L"Horavanta \u2013 \U0001F550"), "Horavanta \xe2\x80\x93 \xf0\x9f\x95\x90");
    EXPECT_EQ(to_wide("\xff"), L"\uFFFD");
    EXPECT_EQ(from_wide(std::wstring(1, wchar_t(0xD800))), "\xef\xbf\xbd");
}

TEST(Wide, ErrorTextNamesTheCode)
{
    auto text = error_text(ERROR_FILE_NOT_FOUND);
    EXPECT_NE(text.find("(os error 2)"), std::string::npos) << text;
    EXPECT_GT(text.size(), std::string("(os error 2)").size()) << "the system's message comes first";
    // 0x2FFFFFFF has no system message, so only the code remains, printed in decimal (805306367).
    EXPECT_EQ(error_text(0x2FFFFFFF), "os error 805306367");
}

}
}
