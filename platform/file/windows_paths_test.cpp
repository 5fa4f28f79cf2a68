// Which Windows paths are refused by their name before anything opens them.

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/file/file_internal.h"

namespace horavanta::platform::file {
namespace {

// Each case pairs a path with the exact reason windows_device_refusal must give, or nullopt when
// the path must pass; refusals cover device and pipe prefixes, remote pipes and reserved names
// behind extensions, colons, drive letters and trailing blanks, while near misses such as "COM10",
// "CONSOLE", "xnul" and a folder named CON must pass.
TEST(WindowsPaths, DevicesAndPipesAreRefusedByNameAndFilesAreNot)
{
    // These texts must match the function's reasons character for character, because each
    // refusal's reason is compared to them with EXPECT_EQ.
    const std::string pipe = "it is a named pipe, not a regular file";
    const std::string device = "it is a device, not a regular file";
    const std::string character = "it is a character device, not a regular file";
    struct Case {
        const char* path;
        // nullopt means the path must not be refused.
        std::optional<std::string> reason;
    };
    const Case cases[] = {
        { R"(\\.\pipe\x)", pipe },
        { R"(//./PIPE/x)", pipe },
        { R"(\\?\pipe\x)", pipe },
        { R"(\??\pipe\x)", pipe },
        { R"(\\localhost\pipe\x)", pipe },
        { R"(\\server\Pipe)", pipe },
        { R"(\\.\COM1)", device },
        { R"(\\.\PhysicalDrive0)", device },
        { R"(\\.\C:\settings.reg)", device },
        { R"(\\?\GLOBALROOT\Device\Null)", device },
        { R"(\\?\UNC\server\share\settings.reg)", device },
        { R"(\\?\Volume{01234567-89ab-cdef-0123-456789abcdef}\x)", device },
        { "CON", character },
        { "nul", character },
        { "Aux.txt", character },
        { R"(C:\logs\prn.log)", character },
        { "C:/logs/lpt9", character },
        { "COM1", character },
        { "com3.tar.gz", character },
        { "COM\xC2\xB9", character },
        { "LPT0", character },
        { "NUL  ", character },
        { "nul .txt", character },
        { "COM1:", character },
        { "C:NUL", character },
        { "CONIN$", character },
        { "conout$.txt", character },
        { R"(\\?\C:\logs\settings.reg)", std::nullopt },
        { R"(\\?\c:\logs\settings.reg)", std::nullopt },
        { R"(\\server\share\settings.reg)", std::nullopt },
        { R"(C:\CON\settings.reg)", std::nullopt },
        { "CONSOLE", std::nullopt },
        { "COM10", std::nullopt },
        { "LPT", std::nullopt },
        { "xnul", std::nullopt },
        { "nul_log.txt", std::nullopt },
        { R"(C:\pipe\x)", std::nullopt },
        { R"(\pipe\x)", std::nullopt },
        { "", std::nullopt },
    };
    // ASSERT_EQ is fatal, so a case with the wrong refuse-or-pass outcome ends the test there, and
    // *c.reason below is read only when a reason is expected.
    for (const Case& c : cases) {
        auto refused = windows_device_refusal(c.path);
        ASSERT_EQ(refused.has_value(), c.reason.has_value()) << c.path;
        if (!refused)
            continue;
        // Every refusal is expected to be of kind NotRegular with number 0, whichever path
        // produced it.
        EXPECT_EQ(refused->kind, FileError::Kind::NotRegular) << c.path;
        EXPECT_EQ(refused->number, 0) << c.path;
        EXPECT_EQ(refused->reason, *c.reason) << c.path;
    }
}

}
}
