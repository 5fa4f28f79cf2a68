// Written against the registry interface only, so the same cases run on
// every backend of it.

#include "windows/src/settings_store/settings_store.h"

#include <gtest/gtest.h>

#include "platform/registry/testing/temporary_hive.h"

namespace horavanta::windows {
namespace {

namespace registry = platform::registry;
using core::BUILTIN_OPTIONS;
using core::OptionValue;
using core::Rgb;
using core::Settings;
using core::TimeFormat;
using registry::ValueType;

// Passed to settings_key_path by every test, so all of them use one key.
constexpr std::string_view FACE = "StoreTest";

std::vector<std::uint8_t> bytes(std::initializer_list<int> list)
{
    std::vector<std::uint8_t> out;
    for (int b : list)
        out.push_back(static_cast<std::uint8_t>(b));
    return out;
}

// Registry string data as string_value_data encodes it, the same encoding the store is expected to
// write.
std::vector<std::uint8_t> text(std::string_view utf8) { return registry::string_value_data(utf8); }

// Little-endian bytes, e.g. 0x12345678 becomes 78 56 34 12 and 0xfffffffd becomes fd ff ff ff.
std::vector<std::uint8_t> dword(std::uint32_t value)
{
    return bytes({ int(value & 0xff), int((value >> 8) & 0xff), int((value >> 16) & 0xff), int(value >> 24) });
}

struct StoredValue {
    // A view: in stored() it refers to the caller's name argument, which must outlive the result.
    std::string_view name;
    ValueType type;
    std::vector<std::uint8_t> data;
};

// ASSERT in a void helper only returns from the helper, so callers wrap it in
// ASSERT_NO_FATAL_FAILURE to stop the test too; flushing commits the values before load_settings
// reads them.
void plant(std::span<const StoredValue> values)
{
    auto key = registry::create_key(settings_key_path(FACE));
    ASSERT_TRUE(key.has_value()) << registry::describe_error(key.error());
    for (const StoredValue& value : values)
        ASSERT_TRUE(registry::set_value(*key, value.name, value.type, value.data).has_value());
    ASSERT_TRUE(registry::flush_key(*key).has_value());
}

// Gives nullopt when either the key or the value is missing, which the deletion tests rely on.
std::optional<StoredValue> stored(std::string_view name)
{
    auto key = registry::open_key(settings_key_path(FACE));
    if (!key)
        return std::nullopt;
    std::vector<std::uint8_t> buffer(4096);
    auto info = registry::query_value(*key, name, buffer);
    if (!info)
        return std::nullopt;
    buffer.resize(info->size);
    return StoredValue { name, info->type, buffer };
}

class SettingsStoreTest : public ::testing::Test {
protected:
    // Constructed before and destroyed after each test body, so every test starts with its own
    // TemporaryHive.
    registry::testing::TemporaryHive hive;
};

TEST_F(SettingsStoreTest, StoredValuesLoadByTheirOptionsKind)
{
    // The colour text followed by 3000 zero bytes, so the reader must cope with data longer than
    // its first read and drop trailing NULs.
    std::vector<std::uint8_t> padded = text("#00ff00");
    padded.resize(padded.size() + 3000, 0); // past the first 2048-byte read
    struct Case {
        std::string_view what;
        std::vector<StoredValue> values; // all under one option's name
        std::optional<OptionValue> loaded;
    };
    // Rules shown by the cases: a wrong type or wrong length is rejected, any nonzero DWORD is
    // true, big-endian 00 00 00 16 is 22, 0xffffffff reads as -1 and is out of range, colours are
    // trimmed and take either case, while nightmode and timeformat words must be lower case, and a
    // multi-string must hold exactly one string.
    const Case cases[] = {
        { "size DWORD 120 is out of range", { { "size", ValueType::Dword, dword(120) } }, std::nullopt },
        { "size as a string", { { "size", ValueType::String, text("90") } }, std::nullopt },
        { "size in range", { { "size", ValueType::Dword, dword(75) } }, OptionValue { 75 } },
        { "size of three bytes", { { "size", ValueType::Dword, bytes({ 75, 0, 0 }) } }, std::nullopt },
        { "seconds DWORD 7", { { "seconds", ValueType::Dword, dword(7) } }, OptionValue { true } },
        { "seconds DWORD 0", { { "seconds", ValueType::Dword, dword(0) } }, OptionValue { false } },
        { "seconds as the string true", { { "seconds", ValueType::String, text("true") } }, std::nullopt },
        { "seconds as a QWORD", { { "seconds", ValueType::Qword, bytes({ 1, 0, 0, 0, 0, 0, 0, 0 }) } },
            std::nullopt },
        { "nightstart big-endian 00 00 00 16",
            { { "nightstart", ValueType::DwordBigEndian, bytes({ 0, 0, 0, 0x16 }) } }, OptionValue { 22 } },
        { "nightstart -1 is out of range", { { "nightstart", ValueType::Dword, dword(0xffffffff) } }, std::nullopt },
        { "backgroundcolor upper case between blanks",
            { { "backgroundcolor", ValueType::String, text(" #FF0000 ") } }, OptionValue { Rgb { 255, 0, 0 } } },
        { "color with 3000 trailing NULs", { { "color", ValueType::String, padded } }, OptionValue { Rgb { 0, 255, 0 } } },
        { "color as an expandable string", { { "color", ValueType::ExpandString, text("#123456") } },
            OptionValue { Rgb { 0x12, 0x34, 0x56 } } },
        { "color with an unpaired surrogate",
            { { "color", ValueType::String, bytes({ '#', 0, 0x00, 0xd8, '0', 0, '0', 0, '0', 0, '0', 0, '0', 0, 0, 0 }) } },
            std::nullopt },
        { "color as a DWORD", { { "color", ValueType::Dword, dword(0xff00) } }, std::nullopt },
        { "nightmode Schedule", { { "nightmode", ValueType::String, text("Schedule") } }, std::nullopt },
        { "nightmode on between blanks", { { "nightmode", ValueType::String, text(" on ") } },
            OptionValue { std::string("on") } },
        { "timeformat multi-string 12", { { "timeformat", ValueType::MultiString, bytes({ '1', 0, '2', 0, 0, 0, 0, 0 }) } },
            OptionValue { TimeFormat::Hours12 } },
        { "timeformat multi-string of two strings",
            { { "timeformat", ValueType::MultiString, bytes({ '1', 0, '2', 0, 0, 0, '2', 0, '4', 0, 0, 0, 0, 0 }) } },
            std::nullopt },
        { "timeformat Auto", { { "timeformat", ValueType::String, text("Auto") } }, std::nullopt },
    };
    // A TemporaryHive inside the fixture's one per case, so values planted for one case cannot be
    // seen by the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        registry::testing::TemporaryHive fresh;
        ASSERT_NO_FATAL_FAILURE(plant(c.values));
        Settings settings = load_settings(FACE, BUILTIN_OPTIONS);
        // Every case plants values under one option's name, so the first entry names the option
        // checked.
        std::string_view name = c.values.front().name;
        EXPECT_EQ(core::get_setting(settings, name), c.loaded);
        // A rejected value must leave no entry at all rather than a default.
        EXPECT_EQ(settings.size(), c.loaded ? 1u : 0u);
    }
}

// With no key created, loading must give no entries rather than defaults.
TEST_F(SettingsStoreTest, NoKeyGivesEmptySettings) { EXPECT_TRUE(load_settings(FACE, BUILTIN_OPTIONS).empty()); }

TEST_F(SettingsStoreTest, SavedValuesAreWrittenByKindAndLoadBack)
{
    // "unknown" is not in BUILTIN_OPTIONS, so save_settings must skip it.
    Settings settings {
        { "backgroundcolor", Rgb { 0x20, 0x20, 0x20 } },
        { "seconds", false },
        { "glass", true },
        { "timeformat", TimeFormat::Auto },
        { "size", 90 },
        { "nightmode", std::string("schedule") },
        { "nightstart", 0 },
        { "unknown", 5 },
    };
    ASSERT_TRUE(save_settings(FACE, BUILTIN_OPTIONS, settings).has_value());
    struct Expected {
        std::string_view name;
        ValueType type;
        std::vector<std::uint8_t> data;
    };
    // Booleans and numbers are written as DWORDs, colours as lower-case "#rrggbb" text, and the
    // time format as its lower-case word, e.g. TimeFormat::Auto as "auto".
    const Expected expected[] = {
        { "backgroundcolor", ValueType::String, text("#202020") },
        { "seconds", ValueType::Dword, dword(0) },
        { "glass", ValueType::Dword, dword(1) },
        { "timeformat", ValueType::String, text("auto") },
        { "size", ValueType::Dword, dword(90) },
        { "nightmode", ValueType::String, text("schedule") },
        { "nightstart", ValueType::Dword, dword(0) },
    };
    for (const Expected& e : expected) {
        auto value = stored(e.name);
        ASSERT_TRUE(value.has_value()) << e.name;
        EXPECT_EQ(value->type, e.type) << e.name;
        EXPECT_EQ(value->data, e.data) << e.name;
    }
    EXPECT_FALSE(stored("unknown").has_value()) << "names outside the table are not written";
    // Removed before the round trip because it was never written and so cannot load back.
    settings.erase("unknown");
    EXPECT_EQ(load_settings(FACE, BUILTIN_OPTIONS), settings);
}

TEST_F(SettingsStoreTest, NegativeNumbersKeepTheirBits)
{
    // A one-option table of the test's own whose number range admits negatives.
    const core::OptionSpec options[] = { { "offset", "Offset", core::NumberOption { 0, -5, 5 } } };
    ASSERT_TRUE(save_settings(FACE, options, Settings { { "offset", -3 } }).has_value());
    const auto offset = stored("offset");
    ASSERT_TRUE(offset.has_value());
    // -3 is stored as its 32-bit two's complement bits, 0xfffffffd.
    EXPECT_EQ(offset->data, dword(0xfffffffd));
    EXPECT_EQ(core::get_number(load_settings(FACE, options), "offset"), -3);
}

TEST_F(SettingsStoreTest, ALoadedColourIsWrittenBackInLowerCase)
{
    const StoredValue values[] = { { "backgroundcolor", ValueType::String, text(" #FF0000 ") } };
    ASSERT_NO_FATAL_FAILURE(plant(values));
    // Loading trims " #FF0000 " and parses it; saving then writes the colour in canonical form.
    ASSERT_TRUE(save_settings(FACE, BUILTIN_OPTIONS, load_settings(FACE, BUILTIN_OPTIONS)).has_value());
    const auto colour = stored("backgroundcolor");
    ASSERT_TRUE(colour.has_value());
    EXPECT_EQ(colour->data, text("#ff0000"));
}

TEST_F(SettingsStoreTest, SavingWithoutAnOptionDeletesItsValueAgainAndAgain)
{
    ASSERT_TRUE(save_settings(FACE, BUILTIN_OPTIONS, Settings { { "color", Rgb { 1, 2, 3 } }, { "size", 60 } })
                    .has_value());
    ASSERT_TRUE(stored("color").has_value());
    // The second round deletes a value that is already gone and must still succeed.
    for (int round = 0; round < 2; ++round) {
        auto saved = save_settings(FACE, BUILTIN_OPTIONS, Settings { { "size", 60 } });
        ASSERT_TRUE(saved.has_value()) << "round " << round << ": " << registry::describe_error(saved.error());
    }
    EXPECT_FALSE(stored("color").has_value());
    EXPECT_EQ(load_settings(FACE, BUILTIN_OPTIONS), (Settings { { "size", 60 } }));
}

TEST_F(SettingsStoreTest, ValuesOfOtherNamesAndTypesInTheKeySurvive)
{
    // "extra" names no option, and "size" is an option stored with a type the store does not load.
    const StoredValue values[] = {
        { "extra", ValueType::Qword, bytes({ 1, 2, 3, 4, 5, 6, 7, 8 }) },
        { "size", ValueType::Binary, bytes({ 9 }) },
    };
    ASSERT_NO_FATAL_FAILURE(plant(values));
    ASSERT_TRUE(save_settings(FACE, BUILTIN_OPTIONS, Settings { { "glass", true } }).has_value());
    auto extra = stored("extra");
    ASSERT_TRUE(extra.has_value());
    EXPECT_EQ(extra->type, ValueType::Qword);
    EXPECT_EQ(extra->data, bytes({ 1, 2, 3, 4, 5, 6, 7, 8 }));
    EXPECT_FALSE(stored("size").has_value()) << "an option's value is replaced or deleted whatever its type";
}

}
}
