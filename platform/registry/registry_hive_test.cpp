#ifndef _WIN32

#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "platform/registry/hive_file.h"
#include "platform/registry/registry.h"
#include "platform/registry/testing/temporary_hive.h"

namespace horavanta::platform::registry {
namespace {

class HiveBackendTest : public ::testing::Test {
protected:
    testing::TemporaryHive hive;
};

TEST_F(HiveBackendTest, OtherKeysAndValuesSurviveAWrite)
{
    std::string original = "Windows Registry Editor Version 5.00\n\n"
                           "[HKEY_CURRENT_USER\\Software\\Other]\n"
                           "\"kept\"=hex(b):01,02,03,04,05,06,07,08\n\n"
                           "[HKEY_CURRENT_USER\\Software\\Mine]\n"
                           "\"old\"=hex(2):25,00,00,00\n"
                           "\"replaced\"=dword:00000001\n\n";
    hive.write_file(hive.file(), original);
    {
        auto key = create_key("Software\\Mine");
        ASSERT_TRUE(key.has_value());
        ASSERT_TRUE(set_dword(*key, "replaced", 2).has_value());
        ASSERT_TRUE(set_string(*key, "new", "x").has_value());
        ASSERT_TRUE(flush_key(*key).has_value());
    }
    EXPECT_EQ(hive.read_file(hive.file()),
        "Windows Registry Editor Version 5.00\n\n"
        "[HKEY_CURRENT_USER\\Software\\Other]\n"
        "\"kept\"=hex(b):01,02,03,04,05,06,07,08\n\n"
        "[HKEY_CURRENT_USER\\Software\\Mine]\n"
        "\"old\"=hex(2):25,00,00,00\n"
        "\"replaced\"=dword:00000002\n"
        "\"new\"=\"x\"\n\n");
}

TEST_F(HiveBackendTest, ACreatedKeyAndItsParentsAreStoredEvenWithoutValues)
{
    ASSERT_TRUE(create_key("Software\\A\\B").has_value());
    EXPECT_EQ(hive.read_file(hive.file()),
        "Windows Registry Editor Version 5.00\n\n"
        "[HKEY_CURRENT_USER\\Software]\n\n"
        "[HKEY_CURRENT_USER\\Software\\A]\n\n"
        "[HKEY_CURRENT_USER\\Software\\A\\B]\n\n");
}

TEST_F(HiveBackendTest, ADamagedFileReadsAsCorruptAndIsKeptAsideByAWrite)
{
    std::string damaged = "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\Software\\Mine]\n\"a\"=dword:zz\n";
    hive.write_file(hive.file(), damaged);
    EXPECT_EQ(open_key("Software\\Mine").error(), SystemError { error_code::registry_corrupt });
    for (int round = 0; round < 2; ++round) {
        if (round == 1)
            hive.write_file(hive.file(), damaged);
        auto key = create_key("Software\\Mine");
        ASSERT_TRUE(key.has_value());
        ASSERT_TRUE(set_dword(*key, "a", 1).has_value());
        ASSERT_TRUE(flush_key(*key).has_value());
    }
    EXPECT_EQ(hive.read_file(hive.file() + ".damaged"), damaged);
    EXPECT_EQ(hive.read_file(hive.file() + ".damaged-2"), damaged) << "an older copy is not overwritten";
    auto key = open_key("Software\\Mine");
    ASSERT_TRUE(key.has_value());
}

// A process that dies after writing the new text but before renaming it
// leaves the old file as it was, and the next save goes through.
TEST_F(HiveBackendTest, ASaveInterruptedBeforeTheRenameLeavesTheOldFile)
{
    {
        auto key = create_key("Software\\Mine");
        ASSERT_TRUE(key.has_value());
        ASSERT_TRUE(set_dword(*key, "a", 1).has_value());
    }
    std::string before = hive.read_file(hive.file());
    ASSERT_TRUE(hive::write_temporary(hive.file(), "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\X]\n")
                    .has_value());
    EXPECT_EQ(hive.read_file(hive.file()), before);
    {
        auto key = open_key("Software\\Mine");
        ASSERT_TRUE(key.has_value());
        std::uint8_t buffer[4];
        EXPECT_TRUE(query_value(*key, "a", buffer).has_value());
    }
    auto key = create_key("Software\\Mine");
    ASSERT_TRUE(key.has_value());
    ASSERT_TRUE(set_dword(*key, "b", 2).has_value());
    ASSERT_TRUE(flush_key(*key).has_value());
    auto parsed = hive::parse_hive(hive.read_file(hive.file()));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(hive::find_key(*parsed, "HKEY_CURRENT_USER\\X"), nullptr);
    EXPECT_FALSE(std::filesystem::exists(hive.file() + ".tmp"));
}

TEST_F(HiveBackendTest, ConcurrentWritersLeaveOneCompleteResult)
{
    auto writer = [](std::uint32_t mark) {
        for (int round = 0; round < 20; ++round) {
            auto key = create_key("Software\\Mine");
            ASSERT_TRUE(key.has_value());
            for (char name = 'a'; name <= 'j'; ++name)
                ASSERT_TRUE(set_dword(*key, std::string(1, name), mark).has_value());
            ASSERT_TRUE(flush_key(*key).has_value());
        }
    };
    std::thread first(writer, 1);
    std::thread second(writer, 2);
    first.join();
    second.join();
    auto parsed = hive::parse_hive(hive.read_file(hive.file()));
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    hive::KeySection* key = hive::find_key(*parsed, "HKEY_CURRENT_USER\\Software\\Mine");
    ASSERT_NE(key, nullptr);
    ASSERT_EQ(key->values.size(), 10u);
    for (const hive::Value& value : key->values)
        EXPECT_EQ(value.data, key->values[0].data) << value.name << ": values of both writers mixed";
}

}
}

#endif
