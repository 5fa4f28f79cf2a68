// The layer against the system's own registry calls: what one side writes,
// the other reads.

#include "platform/registry/registry.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "platform/registry/testing/temporary_hive.h"

namespace horavanta::platform::registry {
namespace {

// The same path in both encodings, so the layer and the raw calls address one key.
constexpr std::string_view KEY = "Software\\HoravantaTest\\Win32";
const wchar_t* const WIDE_KEY = L"Software\\HoravantaTest\\Win32";

class RegistryWin32Test : public ::testing::Test {
protected:
    testing::TemporaryHive hive;
};

TEST_F(RegistryWin32Test, ReadsWhatTheSystemCallsWrote)
{
    HKEY raw = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, WIDE_KEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &raw, nullptr),
        ERROR_SUCCESS);
    const BYTE big_endian[] = { 0, 0, 0, 0x16 };
    const wchar_t multi[] = L"12\0second\0"; // two strings and the final NUL
    ASSERT_EQ(RegSetValueExW(raw, L"big", 0, REG_DWORD_BIG_ENDIAN, big_endian, 4), ERROR_SUCCESS);
    // sizeof multi includes the literal's own terminator, making 11 wide characters or 22 bytes
    // that end in two NULs.
    ASSERT_EQ(RegSetValueExW(raw, L"multi", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(multi), sizeof multi),
        ERROR_SUCCESS);
    RegCloseKey(raw);

    auto key = open_key(KEY);
    ASSERT_TRUE(key.has_value()) << describe_error(key.error());
    std::uint8_t buffer[64];
    // The uppercase name still finds "big", and the bytes come back as stored, without being
    // swapped.
    auto info = query_value(*key, "BIG", buffer);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->type, ValueType::DwordBigEndian);
    EXPECT_EQ(std::vector<std::uint8_t>(buffer, buffer + info->size), (std::vector<std::uint8_t> { 0, 0, 0, 0x16 }));
    info = query_value(*key, "multi", buffer);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->type, ValueType::MultiString);
    // decode_utf16le keeps embedded NULs, so the 22 bytes decode to 11 characters.
    EXPECT_EQ(decode_utf16le(std::span(buffer, info->size)), std::string("12\0second\0\0", 11));
}

TEST_F(RegistryWin32Test, TheSystemReadsWhatTheLayerWrote)
{
    {
        auto key = create_key(KEY);
        ASSERT_TRUE(key.has_value()) << describe_error(key.error());
        // A value with the top bit set checks that the full 32 bits survive the round trip.
        ASSERT_TRUE(set_dword(*key, "number", 0xFFFFFFF6).has_value());
        ASSERT_TRUE(set_string(*key, "text", "#ff0000 \xe2\x80\x93 \xf0\x9f\x95\x90").has_value());
    }
    DWORD number = 0;
    DWORD size = sizeof number;
    // RRF_RT_REG_DWORD also makes the system check that the layer stored the type REG_DWORD.
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, WIDE_KEY, L"number", RRF_RT_REG_DWORD, nullptr, &number, &size),
        ERROR_SUCCESS);
    EXPECT_EQ(number, 0xFFFFFFF6u);
    // Each 4-byte UTF-8 sequence becomes a surrogate pair, so the text fits easily in 32 wide
    // characters.
    wchar_t text[32] = {};
    size = sizeof text;
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, WIDE_KEY, L"text", RRF_RT_REG_SZ, nullptr, text, &size), ERROR_SUCCESS);
    EXPECT_STREQ(text, L"#ff0000 \u2013 \U0001F550");
}

TEST_F(RegistryWin32Test, NothingFoundCodesComeFromTheSystem)
{
    auto missing_key = open_key("Software\\HoravantaTest\\Nowhere\\Deeper");
    ASSERT_TRUE(missing_key.is_error());
    EXPECT_TRUE(means_not_found(missing_key.error())) << describe_error(missing_key.error());

    auto key = create_key(KEY);
    ASSERT_TRUE(key.has_value());
    std::uint8_t buffer[4];
    auto queried = query_value(*key, "absent", buffer);
    ASSERT_TRUE(queried.is_error());
    EXPECT_EQ(queried.error(), SystemError { ERROR_FILE_NOT_FOUND });
    auto deleted = delete_value(*key, "absent");
    ASSERT_TRUE(deleted.is_error());
    EXPECT_EQ(deleted.error(), SystemError { ERROR_FILE_NOT_FOUND });
    // The embedded NUL is caught by valid_name before any system call, yet the error carries the
    // system's ERROR_INVALID_PARAMETER number.
    auto written = set_dword(*key, std::string_view("a\0b", 3), 1);
    ASSERT_TRUE(written.is_error());
    EXPECT_EQ(written.error(), SystemError { ERROR_INVALID_PARAMETER });
}

TEST_F(RegistryWin32Test, AnEmptyBufferIsAskedForMoreRoom)
{
    auto key = create_key(KEY);
    ASSERT_TRUE(key.has_value());
    ASSERT_TRUE(set_string(*key, "text", "abc").has_value());
    // With an empty span, query_value passes a one-byte dummy buffer with size 0. That makes the
    // system answer ERROR_MORE_DATA, and "abc" plus its NUL is 4 UTF-16 units, or 8 bytes.
    auto info = query_value(*key, "text", std::span<std::uint8_t>());
    ASSERT_TRUE(info.has_value());
    EXPECT_TRUE(info->needs_more_room);
    EXPECT_EQ(info->size, 8u);
}

TEST_F(RegistryWin32Test, TestsSeeAnEmptyCurrentUser)
{
    // This relies on the fixture giving HKEY_CURRENT_USER no keys from the real user profile.
    EXPECT_TRUE(open_key("Software\\Wine").is_error()) << "HKEY_CURRENT_USER stands in for the test";
}

}
}
