// The real dialog on a private X server, driven by XTEST input (xdotool)
// from a second thread while the dialog's loop runs on this one.

#include "windows/src/config_dialog/config_dialog.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "platform/testing/xvfb.h"
#include "windows/src/config_dialog/builtin_ok_result.h"

namespace horavanta::windows {

// What the close box sends (close_box_test.cpp: Xlib's macros stay there).
void request_close(const std::string& window);

namespace {

using core::BUILTIN_OPTIONS;
using core::Settings;
using core::TimeFormat;

// The output of an xdotool command (bounded in time, so a window that never
// comes fails the test instead of hanging it), without its last line feed.
std::string xdotool(const std::string& arguments)
{
    std::string command = "timeout 30 xdotool " + arguments + " 2>&1";
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        ::pclose(pipe);
    }
    if (!output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
}

// Waits for the visible window of that exact title and gives its id.
std::string wait_for_window(const std::string& title)
{
    return xdotool("search --sync --onlyvisible --name '^" + title + "$'");
}

// Gives the window the keyboard and sends keys to it.
void keys(const std::string& window, const std::string& names)
{
    xdotool("windowfocus --sync " + window);
    xdotool("key --clearmodifiers " + names);
}

bool is_visible(const std::string& window)
{
    std::string visible = "\n" + xdotool("search --onlyvisible --name .") + "\n";
    return visible.find("\n" + window + "\n") != std::string::npos;
}

// Whether the window is gone within `limit`.
bool closes_within(const std::string& window, std::chrono::seconds limit)
{
    auto give_up = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < give_up) {
        if (!is_visible(window))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Sends `names` to a modal window until it is gone: the colour chooser
// takes a first Enter to pick a colour and closes at the second. Keys are
// sent again only after the window had a few seconds to close, since keys
// sent while it closes reach the dialog beneath it.
void dismiss(const std::string& window, const std::string& names)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        keys(window, names);
        if (closes_within(window, std::chrono::seconds(3)))
            return;
    }
    ADD_FAILURE() << "window " << window << " stays open";
}

void type_text(const std::string& window, const std::string& text)
{
    xdotool("windowfocus --sync " + window);
    xdotool("type '" + text + "'");
}

void click(const std::string& window, int x, int y)
{
    xdotool("mousemove --sync --window " + window + " " + std::to_string(x) + " " + std::to_string(y) + " click 1");
}

std::string describe(const std::optional<core::Rgb>& color)
{
    if (!color)
        return "no colour";
    return std::to_string(color->red) + "," + std::to_string(color->green) + "," + std::to_string(color->blue);
}

class ConfigDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Tall enough for the whole dialog at (300, 300).
        auto started = platform::testing::Xvfb::start(1280, 1024);
        ASSERT_TRUE(started.has_value()) << started.error();
        server = std::make_unique<platform::testing::Xvfb>(std::move(started).value());
        ::setenv("DISPLAY", server->display().c_str(), 1);
        // No accessibility bus or settings daemon on a private server.
        ::setenv("NO_AT_BRIDGE", "1", 1);
        ::setenv("GSETTINGS_BACKEND", "memory", 1);
    }
    static void TearDownTestSuite() { server.reset(); }

    // Runs the dialog for the built-in options with `driver` acting on its
    // window (given its id) from another thread.
    Result<std::optional<Settings>> run_dialog(
        const Settings& stored, const std::function<void(const std::string& window)>& driver)
    {
        std::thread user([&] { driver(wait_for_window("Velmora Settings")); });
        auto outcome = show_config_dialog("Velmora", "1.0.0-1", "Notice", BUILTIN_OPTIONS, stored);
        user.join();
        return outcome;
    }

    static inline std::unique_ptr<platform::testing::Xvfb> server;
};

TEST_F(ConfigDialogTest, OpensAtItsSizeAndEnterAcceptsIt)
{
    std::string geometry;
    auto outcome = run_dialog({}, [&](const std::string& window) {
        geometry = xdotool("getwindowgeometry --shell " + window);
        keys(window, "Return");
    });
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    EXPECT_NE(geometry.find("WIDTH=380\nHEIGHT=542"), std::string::npos) << geometry;
    ASSERT_TRUE(outcome->has_value());
    EXPECT_EQ(**outcome, testing::BUILTIN_OK_WITHOUT_CHANGES);
}

TEST_F(ConfigDialogTest, TheFocusStartsOnSeconds)
{
    auto outcome = run_dialog({}, [&](const std::string& window) { keys(window, "space Return"); });
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    ASSERT_TRUE(outcome->has_value());
    EXPECT_EQ(core::get_bool(**outcome, "seconds"), false);
}

TEST_F(ConfigDialogTest, EscAndTheCloseBoxGiveNothing)
{
    for (bool close_box : { false, true }) {
        auto outcome = run_dialog({ { "size", 60 } }, [&](const std::string& window) {
            keys(window, "Tab space"); // a change that must not count
            if (close_box)
                request_close(window);
            else
                keys(window, "Escape");
        });
        ASSERT_TRUE(outcome.has_value()) << outcome.error();
        EXPECT_FALSE(outcome->has_value()) << (close_box ? "close box" : "Esc");
    }
}

// "Size, %" holds its field at (24, 238), 100 x 23.
TEST_F(ConfigDialogTest, ABadNumberOpensTheMessageBoxAndTheDialogStays)
{
    auto outcome = run_dialog({}, [&](const std::string& window) {
        click(window, 60, 249);
        keys(window, "ctrl+a");
        type_text(window, "49");
        keys(window, "Return");
        dismiss(wait_for_window("Size, % \\(50 to 100\\):"), "Return");
        // The field has the focus again with its text selected.
        type_text(window, " 75 ");
        keys(window, "Return");
    });
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    ASSERT_TRUE(outcome->has_value());
    EXPECT_EQ(core::get_number(**outcome, "size"), 75);
}

// "Digit color": field (24, 189), "Default" (213, 189); "Choose..." of
// "Background color" (131, 43); "OK" (199, 488).
TEST_F(ConfigDialogTest, DefaultRestoresTheColourAndACancelledChooserChangesNothing)
{
    auto outcome = run_dialog({ { "backgroundcolor", core::Rgb { 1, 2, 3 } } }, [&](const std::string& window) {
        click(window, 60, 200);
        keys(window, "ctrl+a");
        type_text(window, "#123456");
        click(window, 250, 200);
        click(window, 168, 54);
        dismiss(wait_for_window("Color"), "Escape");
        // Enter would click the focused "Choose..." again: OK is clicked.
        click(window, 236, 499);
    });
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    ASSERT_TRUE(outcome->has_value());
    EXPECT_EQ(core::get_color(**outcome, "backgroundcolor"), (core::Rgb { 1, 2, 3 }));
    EXPECT_FALSE((*outcome)->contains("color")) << "the default colour is left out";
}

// The chooser starts from the last colour confirmed in this dialog, black
// the first time, whatever the field holds. Alt+S is its "Select" (the
// colour it shows); Enter picks a colour of its palette.
TEST_F(ConfigDialogTest, TheChooserStartsFromTheLastConfirmedColour)
{
    const Settings stored { { "backgroundcolor", core::Rgb { 1, 2, 3 } } };
    auto first_time = run_dialog(stored, [&](const std::string& window) {
        click(window, 168, 54);
        dismiss(wait_for_window("Color"), "alt+s");
        click(window, 236, 499);
    });
    ASSERT_TRUE(first_time.has_value() && first_time->has_value());
    EXPECT_FALSE((*first_time)->contains("backgroundcolor"))
        << "black, the default, not " << describe(core::get_color(**first_time, "backgroundcolor"));

    auto palette = run_dialog(stored, [&](const std::string& window) {
        click(window, 168, 54);
        dismiss(wait_for_window("Color"), "Return");
        click(window, 236, 499);
    });
    ASSERT_TRUE(palette.has_value() && palette->has_value());
    auto first_swatch = core::get_color(**palette, "backgroundcolor");
    ASSERT_TRUE(first_swatch.has_value());

    auto again = run_dialog(stored, [&](const std::string& window) {
        click(window, 168, 54);
        dismiss(wait_for_window("Color"), "Return");
        click(window, 60, 54);
        keys(window, "ctrl+a");
        type_text(window, "#010203");
        click(window, 168, 54);
        dismiss(wait_for_window("Color"), "alt+s");
        click(window, 236, 499);
    });
    ASSERT_TRUE(again.has_value() && again->has_value());
    EXPECT_EQ(core::get_color(**again, "backgroundcolor"), first_swatch);
}

// A click on OK that comes right behind the chooser's answer, before the
// chooser is seen to close, still sees the chosen colour. The chooser's
// first Enter picks a colour of its palette and the second answers.
TEST_F(ConfigDialogTest, OkRightBehindTheChoosersAnswerKeepsTheChosenColour)
{
    const Settings stored { { "backgroundcolor", core::Rgb { 1, 2, 3 } } };
    auto outcome = run_dialog(stored, [&](const std::string& window) {
        click(window, 168, 54);
        std::string chooser = wait_for_window("Color");
        xdotool("mousemove --sync --window " + window + " 236 499");
        xdotool("windowfocus --sync " + chooser + " key --delay 0 Return Return click 1");
        // A chooser that missed the keys would hold the dialog open: closed,
        // it leaves the stored colour, which fails below.
        if (!closes_within(window, std::chrono::seconds(10))) {
            dismiss(chooser, "Escape");
            click(window, 236, 499);
        }
    });
    ASSERT_TRUE(outcome.has_value() && outcome->has_value());
    auto chosen = core::get_color(**outcome, "backgroundcolor");
    ASSERT_TRUE(chosen.has_value()) << "black, the default";
    EXPECT_NE(*chosen, (core::Rgb { 1, 2, 3 })) << "the stored colour: the chooser's answer came too late";
}

TEST_F(ConfigDialogTest, ASaveErrorIsShownInAMessageBox)
{
    std::thread user([] { dismiss(wait_for_window("Velmora Settings"), "Return"); });
    auto shown = show_save_error("Velmora", "Access is denied (error 5)");
    user.join();
    EXPECT_TRUE(shown.has_value()) << shown.error();
}

// Without a display the toolkit cannot start: the dialog reports that
// instead of opening. In a fresh process, since the toolkit starts once.
TEST(ConfigDialogWithoutDisplay, ReportsTheToolkitsError)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::unsetenv("DISPLAY");
            ::unsetenv("WAYLAND_DISPLAY");
            auto outcome = show_config_dialog("Velmora", "1", "", BUILTIN_OPTIONS, {});
            bool reported = outcome.is_error() && outcome.error().starts_with("Cannot start the window toolkit");
            std::exit(reported ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}
}
