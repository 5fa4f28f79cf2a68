#pragma once

// The fixture of the end-to-end tests: the window tests' private X server
// and their second connection, which plays the user and the screensaver
// host, and the program started in a folder of its own.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/src/settings/settings.h"
#include "core/src/settings/system/system.h"
#include "windows/src/main/end_to_end/program.h"
#include "windows/src/main/end_to_end/screen.h"
#include "windows/src/main/modes.h"
// Last: it brings Xlib, whose macros would break the headers above.
#include "platform/window/testing/window_testing.h"

#include <poll.h>

namespace horavanta::windows::testing {

inline constexpr std::uint32_t screen_width = platform::window::testing::screen_width;
inline constexpr std::uint32_t screen_height = platform::window::testing::screen_height;

// The window tests' server of 640 x 480 with the second connection, and a
// fresh folder for each test's files, logs and registry.
class EndToEnd : public platform::window::testing::WindowTest {
protected:
    // A key pressed and released as by the user.
    void tap(KeySym key)
    {
        XTestFakeKeyEvent(observer, XKeysymToKeycode(observer, key), True, 0);
        XTestFakeKeyEvent(observer, XKeysymToKeycode(observer, key), False, 0);
        XSync(observer, False);
    }

    void SetUp() override
    {
        WindowTest::SetUp();
        folder = make_temporary_folder();
    }
    void TearDown() override
    {
        std::filesystem::remove_all(folder);
        WindowTest::TearDown();
    }

    // The program in this test's folder and X server, with `extra` over the
    // environment of every run.
    std::unique_ptr<Program> start(const std::vector<std::string>& args, std::map<std::string, std::string> extra = {},
        const Launch& launch = {})
    {
        std::map<std::string, std::string> environment {
            { "DISPLAY", server->display() },
            { "HORAVANTA_LOG", "info,horavanta_core::view=debug" },
            { "XDG_RUNTIME_DIR", "/tmp" },
            { "XDG_CONFIG_HOME", folder },
            { "NO_AT_BRIDGE", "1" },
            { "GSETTINGS_BACKEND", "memory" },
            // In a sanitizer build the Vulkan driver, unloaded at exit, is
            // reported for the caches it never frees; every other fault of
            // the run still fails it.
            { "ASAN_OPTIONS", "detect_leaks=0" },
        };
        for (auto& [name, value] : extra)
            environment[name] = value;
        auto program = std::make_unique<Program>(args, environment, folder, launch);
        EXPECT_GT(program->pid(), 0);
        return program;
    }

    // Reads the screen until it shows `expected` pixel for pixel, at most
    // `limit`; gives the number of pixels that differed at the last look.
    std::size_t pixels_unlike(const Pixels& expected, std::chrono::seconds limit = std::chrono::seconds(10))
    {
        std::size_t differing = 0;
        for (auto deadline = Clock::now() + limit; Clock::now() < deadline;) {
            auto shown = screenshot(observer, DefaultRootWindow(observer), screen_width, screen_height);
            differing = differing_pixels(shown, expected);
            if (differing == 0)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return differing;
    }

    // Moves the pointer as a user does, far enough to end a screensaver.
    void move_pointer()
    {
        XTestFakeMotionEvent(observer, -1, 10, 10, 0);
        XTestFakeMotionEvent(observer, -1, 300, 200, 0);
        XSync(observer, False);
    }

    std::string write_file(const std::string& name, const std::string& text)
    {
        std::string path = folder + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::string folder;
};

// The next window made on the root window, as soon as the server has made
// it; 0 when none comes within `limit`. The root's structure must be
// watched (SubstructureNotifyMask) before the window is made.
inline ::Window wait_for_new_window(Display* display, std::chrono::seconds limit)
{
    for (auto deadline = Clock::now() + limit; Clock::now() < deadline;) {
        while (XPending(display) > 0) {
            XEvent event {};
            XNextEvent(display, &event);
            if (event.type == CreateNotify && event.xcreatewindow.parent == DefaultRootWindow(display))
                return event.xcreatewindow.window;
        }
        pollfd descriptor { ConnectionNumber(display), POLLIN, 0 };
        poll(&descriptor, 1, 10);
    }
    return 0;
}

// The settings of a run: `stored` completed as the program completes them.
inline core::Settings run_settings(core::Settings stored)
{
    std::vector<std::string> none;
    return assemble_settings(std::move(stored), none, [] { return core::system_time_format(); });
}

}
