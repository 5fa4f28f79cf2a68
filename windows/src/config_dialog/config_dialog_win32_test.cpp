// The settings dialog on Win32 controls under wine, driven from a second
// thread with window messages while its loop runs on this one.

#include "windows/src/config_dialog/config_dialog.h"

#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/top_level_window.h"

#include "windows/src/config_dialog/builtin_ok_result.h"

namespace horavanta::windows {
namespace {

using core::BUILTIN_OPTIONS;

// A child control's class name, text and rectangle, with the rectangle in its parent's client
// coordinates.
struct Placed {
    std::wstring window_class;
    std::wstring text;
    RECT rect;
};

// Collects every descendant control of `top`. The lambda has no captures, so it converts to the
// callback, and the LPARAM carries the address of the vector it fills.
std::vector<std::pair<HWND, Placed>> children_of(HWND top)
{
    std::vector<std::pair<HWND, Placed>> children;
    EnumChildWindows(
        top,
        [](HWND child, LPARAM list) -> BOOL {
            // Class names longer than 63 characters and texts longer than 127 are cut off, so such
            // a control would match no expectation.
            wchar_t window_class[64] = {}, text[128] = {};
            GetClassNameW(child, window_class, 64);
            GetWindowTextW(child, text, 128);
            RECT rect {};
            GetWindowRect(child, &rect);
            // Maps the screen rectangle into the parent's client area. RECT is read as two POINTs,
            // which is what makes positions comparable with the layout numbers such as (24, 43).
            MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
            reinterpret_cast<std::vector<std::pair<HWND, Placed>>*>(list)->push_back(
                { child, { window_class, text, rect } });
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&children));
    return children;
}

// The control of that class whose top left corner is at (x, y).
HWND control_at(HWND top, const wchar_t* window_class, int x, int y)
{
    // Class names are compared case-insensitively and the corner exactly. The first match wins,
    // and the result is nullptr when nothing matches.
    for (const auto& [hwnd, placed] : children_of(top))
        if (_wcsicmp(placed.window_class.c_str(), window_class) == 0 && placed.rect.left == x && placed.rect.top == y)
            return hwnd;
    return nullptr;
}

// Shows the box's message and closes it; empty when no box comes.
std::wstring close_error_box(const wchar_t* caption)
{
    // "#32770" is the window class of dialog boxes, message boxes included.
    HWND box = platform::testing::wait_for_top_level_window(L"#32770", caption);
    if (!box)
        return L"";
    wchar_t text[128] = {};
    // 0xFFFF is the control id of a message box's text.
    GetDlgItemTextW(box, 0xFFFF, text, 128);
    // Posted so this thread does not block on the box. It then waits up to 500 × 20 ms = 10 s for
    // the box to go, so that a following step never finds this box still open.
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    for (int attempt = 0; attempt < 500 && IsWindow(box); ++attempt)
        Sleep(20);
    return text;
}

// Ends the dialog's loop. A driver that stops at a failed check closes the
// dialog first: left open, it would hold the whole binary until it times out.
void close_dialog(HWND top)
{
    PostMessageW(top, WM_CLOSE, 0, 0);
}

// The driver thread waits for the dialog's window while this thread runs the dialog's loop. The
// join comes only after show_config_dialog returns, so `drive` must end the dialog itself.
Result<std::optional<core::Settings>> run_dialog(const std::function<void(HWND)>& drive)
{
    std::thread driver([&] {
        HWND top = platform::testing::wait_for_top_level_window(L"HoravantaDialog", L"Velmora Settings");
        if (top)
            drive(top);
        else
            ADD_FAILURE() << "the dialog did not open";
    });
    // No stored settings, so every control shows its default.
    auto result = show_config_dialog("Velmora", "0.1.0-1", "A clock by Horavanta.", BUILTIN_OPTIONS, {});
    driver.join();
    return result;
}

TEST(ConfigDialogWin32, OpensAt380By542WithItsRowsInPlace)
{
    auto result = run_dialog([](HWND top) {
        RECT client {};
        GetClientRect(top, &client);
        EXPECT_EQ(client.right, 380);
        EXPECT_EQ(client.bottom, 542);
        struct Expected {
            const wchar_t* window_class;
            const wchar_t* text;
            RECT rect; // left, top, right, bottom
        };
        // The rectangles follow build_dialog_model's layout: for example, a field at 43 sits 19
        // below its label at 24.
        const Expected expected[] = {
            { L"Static", L"Background color:", { 24, 24, 356, 39 } },
            { L"Edit", L"#000000", { 24, 43, 124, 66 } },
            { L"Button", L"Choose...", { 131, 43, 206, 66 } },
            { L"Button", L"Default", { 213, 43, 288, 66 } },
            { L"Button", L"Seconds", { 24, 73, 356, 90 } },
            { L"Button", L"Glass", { 24, 97, 356, 114 } },
            { L"Static", L"Size, % (50 to 100):", { 24, 219, 356, 234 } },
            { L"Edit", L"90", { 24, 238, 124, 261 } },
            { L"Static", L"Brightness at night, % (10 to 100):", { 24, 415, 356, 430 } },
            { L"Static", L"Version 0.1.0-1", { 24, 488, 192, 503 } },
            { L"Static", L"A clock by Horavanta.", { 24, 503, 192, 518 } },
            { L"Button", L"OK", { 199, 488, 274, 511 } },
            { L"Button", L"Cancel", { 281, 488, 356, 511 } },
        };
        auto children = children_of(top);
        // Each expectation must match one child in class, text and exact rectangle, so a control
        // that moves fails.
        for (const Expected& e : expected) {
            bool found = false;
            for (const auto& [hwnd, placed] : children)
                found = found
                    || (_wcsicmp(placed.window_class.c_str(), e.window_class) == 0 && placed.text == e.text
                        && EqualRect(&placed.rect, &e.rect));
            EXPECT_TRUE(found) << std::string(e.text, e.text + wcslen(e.text));
        }
        // The drop-down lists' fields: their height is the system's.
        for (int y : { 140, 287 })
            EXPECT_TRUE(control_at(top, L"ComboBox", 24, y)) << y;
        // Number fields are checked only by their corner, since their text depends on defaults not
        // listed here.
        for (int y : { 336, 385, 434 })
            EXPECT_TRUE(control_at(top, L"Edit", 24, y)) << y;
        // Cancel ends the loop with nothing, which the check below expects.
        PostMessageW(top, WM_COMMAND, IDCANCEL, 0);
    });
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(*result, std::nullopt);
}

// Three OKs in a row. "#f00" is refused first, because colour rows are checked before numbers. The
// emptied colour is then skipped, so "abc" is refused next. Finally " 75 " passes.
TEST(ConfigDialogWin32, RefusedEntriesOpenTheirBoxesOneAtATimeThenOkGivesTheSettings)
{
    std::wstring colour_message, number_message;
    auto result = run_dialog([&](HWND top) {
        HWND background = control_at(top, L"Edit", 24, 43);
        HWND size = control_at(top, L"Edit", 24, 238);
        if (!background || !size)
            close_dialog(top);
        ASSERT_TRUE(background && size);
        SendMessageW(background, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"#f00"));
        SendMessageW(size, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"abc"));
        PostMessageW(top, WM_COMMAND, IDOK, 0);
        colour_message = close_error_box(L"Background color:");
        // An empty colour field stores nothing, so the result matches the unchanged one except for
        // the size.
        SendMessageW(background, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
        PostMessageW(top, WM_COMMAND, IDOK, 0);
        number_message = close_error_box(L"Size, % (50 to 100):");
        SendMessageW(size, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L" 75 "));
        PostMessageW(top, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(colour_message, L"Enter the color as #rrggbb, for example #202020.");
    EXPECT_EQ(number_message, L"Enter a whole number from 50 to 100.");
    ASSERT_TRUE(result.has_value()) << result.error();
    ASSERT_TRUE(result->has_value());
    core::Settings expected = testing::BUILTIN_OK_WITHOUT_CHANGES;
    core::insert_setting(expected, "size", 75);
    EXPECT_EQ(**result, expected);
}

TEST(ConfigDialogWin32, DefaultPutsTheDefaultColourBackAndTheCloseBoxGivesNothing)
{
    std::wstring after_default;
    auto result = run_dialog([&](HWND top) {
        HWND digit = control_at(top, L"Edit", 24, 189);
        HWND reset = control_at(top, L"Button", 213, 189);
        if (!digit || !reset)
            close_dialog(top);
        ASSERT_TRUE(digit && reset);
        SendMessageW(digit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"#123456"));
        // Sends what the button itself sends when clicked: its control id with BN_CLICKED, and its
        // handle.
        PostMessageW(top, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(reset), BN_CLICKED), reinterpret_cast<LPARAM>(reset));
        // Polls for up to 10 s, since the posted click is handled on the dialog's thread.
        for (int attempt = 0; attempt < 500; ++attempt) {
            wchar_t text[16] = {};
            GetWindowTextW(digit, text, 16);
            after_default = text;
            if (after_default != L"#123456")
                break;
            Sleep(20);
        }
        PostMessageW(top, WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(after_default, L"#00ff00");
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(*result, std::nullopt);
}

TEST(ConfigDialogWin32, TheSaveErrorIsShownInABox)
{
    std::wstring message;
    // The closer waits for the box in its own thread while show_save_error blocks in the box's
    // loop.
    std::thread closer([&] { message = close_error_box(L"Velmora Settings"); });
    auto shown = show_save_error("Velmora", "Access is denied (error 5)");
    // Joined before the check: a thread left running would end the whole binary.
    closer.join();
    ASSERT_TRUE(shown.has_value()) << shown.error();
    EXPECT_EQ(message, L"Cannot save settings: Access is denied (error 5).");
}

}
}
