/*
 * Tests the registry layer end to end inside a testing::TemporaryHive fixture, writing through
 * create_key and the set_ helpers and reading back through open_key and query_value. The tests
 * cover how values are stored, case-insensitive names, the grow-and-retry protocol for small
 * buffers, and the error codes for missing items and read-only handles. The error tests also check
 * that describe_error has text for each code of the layer and exactly which codes means_not_found
 * accepts. The text tests check UTF-16LE encoding with a NUL terminator and how broken surrogates
 * are decoded.
 */
#include "platform/registry/registry.h"

#include <gtest/gtest.h>

#include "platform/registry/testing/temporary_hive.h"

namespace horavanta::platform::registry {
namespace {

constexpr std::string_view KEY = "Software\\HoravantaTest\\Registry";

class RegistryTest : public ::testing::Test {
protected:
    testing::TemporaryHive hive;
};

// Reads a whole value through a fixed 64-byte buffer and fails the calling test if the value is
// missing or larger than that. On a missing value it returns an empty vector after recording the
// failure. The buffer is then cut to the size the query reported, and the type is copied out only
// when the caller asks for it.
std::vector<std::uint8_t> read_all(const Key& key, std::string_view name, ValueType* type = nullptr)
{
    std::vector<std::uint8_t> buffer(64);
    auto info = query_value(key, name, buffer);
    EXPECT_TRUE(info.has_value());
    if (!info)
        return {};
    EXPECT_FALSE(info->needs_more_room);
    if (type)
        *type = info->type;
    buffer.resize(info->size);
    return buffer;
}

TEST_F(RegistryTest, WrittenValuesReadBackAfterTheKeyIsReopened)
{
    {
        auto key = create_key(KEY);
        ASSERT_TRUE(key.has_value()) << describe_error(key.error());
        ASSERT_TRUE(set_dword(*key, "number", 0x01020304).has_value());
        ASSERT_TRUE(set_string(*key, "text", "héllo").has_value());
        ASSERT_TRUE(flush_key(*key).has_value());
    }
    auto key = open_key(KEY);
    ASSERT_TRUE(key.has_value()) << describe_error(key.error());
    ValueType type {};
    // The DWORD 0x01020304 comes back as bytes 4, 3, 2, 1, so values are stored least significant
    // byte first.
    EXPECT_EQ(read_all(*key, "number", &type), (std::vector<std::uint8_t> { 4, 3, 2, 1 }));
    EXPECT_EQ(type, ValueType::Dword);
    // The expected bytes come from the same encoder that set_string uses, so the NUL terminator is
    // part of the comparison.
    EXPECT_EQ(read_all(*key, "TEXT", &type), string_value_data("héllo")) << "names ignore case";
    EXPECT_EQ(type, ValueType::String);
    // create_key must have made the intermediate keys on the way, since only the full path was
    // ever created.
    EXPECT_TRUE(open_key("software\\horavantatest").has_value()) << "a parent opens too";
}

// There is no flush_key here, unlike the first test: letting the Key go out of scope alone must
// keep the value.
TEST_F(RegistryTest, ClosingAKeyStoresItsWrites)
{
    {
        auto key = create_key(KEY);
        ASSERT_TRUE(key.has_value());
        ASSERT_TRUE(set_dword(*key, "closed", 1).has_value());
    }
    auto key = open_key(KEY);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(read_all(*key, "closed"), (std::vector<std::uint8_t> { 1, 0, 0, 0 }));
}

TEST_F(RegistryTest, MissingThingsGiveFileNotFound)
{
    auto missing = open_key("Software\\HoravantaTest\\Nothing");
    ASSERT_TRUE(missing.is_error());
    // SystemError compares by its code, so the exact system number is checked, not just the fact
    // of an error.
    EXPECT_EQ(missing.error(), SystemError { error_code::file_not_found });
    auto key = create_key(KEY);
    ASSERT_TRUE(key.has_value());
    std::uint8_t buffer[8];
    auto queried = query_value(*key, "absent", buffer);
    ASSERT_TRUE(queried.is_error());
    EXPECT_EQ(queried.error(), SystemError { error_code::file_not_found });
    auto deleted = delete_value(*key, "absent");
    ASSERT_TRUE(deleted.is_error());
    EXPECT_EQ(deleted.error(), SystemError { error_code::file_not_found });
    EXPECT_TRUE(means_not_found(deleted.error()));
}

TEST_F(RegistryTest, ASmallBufferGetsTheSizeNeeded)
{
    auto key = create_key(KEY);
    ASSERT_TRUE(key.has_value());
    // At 3000 bytes the value cannot fit the 2048-byte buffer below, so the first query has to
    // report the size instead of failing.
    std::vector<std::uint8_t> data(3000, 0x5a);
    ASSERT_TRUE(set_value(*key, "big", ValueType::Binary, data).has_value());
    std::vector<std::uint8_t> buffer(2048);
    auto info = query_value(*key, "big", buffer);
    ASSERT_TRUE(info.has_value());
    EXPECT_TRUE(info->needs_more_room);
    EXPECT_EQ(info->size, 3000u);
    buffer.resize(info->size);
    info = query_value(*key, "big", buffer);
    ASSERT_TRUE(info.has_value());
    EXPECT_FALSE(info->needs_more_room);
    EXPECT_EQ(buffer, data);
}

// Deleting "x", which was never written, still gives access_denied rather than file_not_found, so
// the access check comes before the name lookup.
TEST_F(RegistryTest, AKeyOpenedForReadingRefusesWrites)
{
    ASSERT_TRUE(create_key(KEY).has_value());
    auto key = open_key(KEY);
    ASSERT_TRUE(key.has_value());
    auto written = set_dword(*key, "x", 1);
    ASSERT_TRUE(written.is_error());
    EXPECT_EQ(written.error(), SystemError { error_code::access_denied });
    auto deleted = delete_value(*key, "x");
    ASSERT_TRUE(deleted.is_error());
    EXPECT_EQ(deleted.error(), SystemError { error_code::access_denied });
}

TEST(RegistryErrors, EveryCodeOfThisLayerHasItsText)
{
    for (std::uint32_t code : { error_code::file_not_found, error_code::path_not_found, error_code::access_denied,
             error_code::write_fault, error_code::invalid_drive, error_code::bad_net_path, error_code::bad_net_name,
             error_code::invalid_parameter, error_code::disk_full, error_code::bad_file_type,
             error_code::file_too_large, error_code::more_data,
             error_code::registry_corrupt, error_code::registry_io_failed }) {
        std::string text = describe_error(SystemError { code });
        EXPECT_TRUE(text.ends_with(" (error " + std::to_string(code) + ")")) << text;
        // The suffix " (error 2)" is already 10 characters, so a length over 15 proves some real
        // description comes before it.
        EXPECT_GT(text.size(), 15u) << text;
    }
    // A code with no known text falls back to a bare message without the "(error N)" suffix.
    EXPECT_EQ(describe_error(SystemError { 4242 }), "System error 4242");
}

TEST(RegistryErrors, NotFoundCodesAreExactlyTheFive)
{
    for (std::uint32_t code = 0; code < 2000; ++code) {
        // Every code below 2000 is tried, so means_not_found has to accept these five and nothing
        // else in that range.
        bool expected = code == 2 || code == 3 || code == 15 || code == 53 || code == 67;
        EXPECT_EQ(means_not_found(SystemError { code }), expected) << code;
    }
}

TEST(RegistryText, StringDataIsUtf16WithANul)
{
    EXPECT_EQ(string_value_data("a😀"), (std::vector<std::uint8_t> { 'a', 0, 0x3d, 0xd8, 0x00, 0xde, 0, 0 }));
    // A byte that is not valid UTF-8 still becomes one UTF-16 code unit, followed by the two-byte
    // terminator.
    EXPECT_EQ(string_value_data("\xff"), (std::vector<std::uint8_t> { 0xfd, 0xff, 0, 0 }));
    const std::vector<std::uint8_t> surrogates { 0x00, 0xd8, 'a', 0, 0x00, 0xdc, 0x3d, 0xd8, 0x00, 0xde, 0, 0, 'z' };
    // Each unpaired surrogate turns into its own replacement character, a valid pair still
    // decodes, the trailing NUL unit survives, and the odd last byte is dropped.
    EXPECT_EQ(decode_utf16le(surrogates), std::string("\xef\xbf\xbd" "a" "\xef\xbf\xbd" "😀") + std::string(1, '\0'));
}

}
}
