// The Win32 dialog toolkit under wine: layout in 1/96 inch at 96 DPI, the
// controls' state, the loop's events and the modal error box.

#include "platform/dialog/dialog.h"

#include <windows.h>

#include <thread>

#include <gtest/gtest.h>

#include "platform/testing/top_level_window.h"

namespace horavanta::platform::dialog {
namespace {

// GetWindowRect gives screen coordinates. MapWindowPoints converts both corners, two points, into
// the parent's client coordinates, the same ones the Rect was given in.
Rect client_rect_of(HWND control)
{
    RECT rect {};
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
    return { rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top };
}

// Records a failure and gives null when create fails, so each test can stop on ASSERT_TRUE.
std::unique_ptr<Window> make_window(const char* title)
{
    auto window = Window::create(WindowSpec { .title = title, .client_width = 380, .client_height = 300, .x = 300,
        .y = 300, .font_family = "Segoe UI", .font_height = 12 });
    EXPECT_TRUE(window.has_value()) << (window ? "" : window.error());
    return window ? std::move(window).value() : nullptr;
}

// At 96 DPI the scale is 1, so each requested unit must come out as exactly one pixel.
TEST(Win32Dialog, ControlsSitWhereTheyAreAskedAtNinetySixDpi)
{
    auto window = make_window("Layout");
    ASSERT_TRUE(window);
    auto label = window->add_label("Gr\xc3\xb6\xc3\x9f" "e:", { 24, 24, 332, 15 });
    auto field = window->add_text_field({ 24, 43, 100, 23 });
    auto button = window->add_button("Choose...", { 131, 43, 75, 23 });
    ASSERT_TRUE(label && field && button);
    window->set_client_size(380, 542);
    // The window has not been shown yet; it is found by its class name and title.
    HWND top = FindWindowW(L"HoravantaDialog", L"Layout");
    ASSERT_TRUE(top);
    RECT client {};
    GetClientRect(top, &client);
    EXPECT_EQ(client.right, 380);
    EXPECT_EQ(client.bottom, 542);
    // None of these style bits may be set, because the window must not be resizable and has no
    // minimise or maximise box.
    EXPECT_EQ(GetWindowLongPtrW(top, GWL_STYLE) & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0);
    // GetDlgItem finds the control because add passes the ControlId as the child's menu handle.
    EXPECT_EQ(client_rect_of(GetDlgItem(top, static_cast<int>(*label))), (Rect { 24, 24, 332, 15 }));
    EXPECT_EQ(client_rect_of(GetDlgItem(top, static_cast<int>(*field))), (Rect { 24, 43, 100, 23 }));
    EXPECT_EQ(client_rect_of(GetDlgItem(top, static_cast<int>(*button))), (Rect { 131, 43, 75, 23 }));
    // The label's UTF-8 text must come back byte for byte after the round trip through wide text.
    EXPECT_EQ(window->text(*label), "Gr\xc3\xb6\xc3\x9f" "e:");
}

TEST(Win32Dialog, ControlsKeepTheirState)
{
    auto window = make_window("State");
    ASSERT_TRUE(window);
    auto box = window->add_check_box("Seconds", { 24, 24, 332, 17 });
    auto field = window->add_text_field({ 24, 48, 100, 23 });
    const std::string items[] = { "Off", "On schedule", "On" };
    auto list = window->add_drop_down(items, { 24, 80, 160, 23 });
    ASSERT_TRUE(box && field && list);
    // A new check box starts unchecked and a new list starts with nothing selected.
    EXPECT_FALSE(window->checked(*box));
    window->set_checked(*box, true);
    EXPECT_TRUE(window->checked(*box));
    window->set_text(*field, "#00ff00");
    EXPECT_EQ(window->text(*field), "#00ff00");
    EXPECT_EQ(window->selected_index(*list), std::nullopt);
    window->select(*list, 1);
    EXPECT_EQ(window->selected_index(*list), 1u);
    window->select(*list, std::nullopt);
    EXPECT_EQ(window->selected_index(*list), std::nullopt);
}

TEST(Win32Dialog, TheLoopReportsClicksEnterEscAndTheCloseBox)
{
    auto window = make_window("Events");
    ASSERT_TRUE(window);
    auto field = window->add_text_field({ 24, 24, 100, 23 });
    auto plain = window->add_button("Default", { 24, 60, 75, 23 });
    auto ok = window->add_button("OK", { 199, 100, 75, 23 }, ButtonRole::Ok);
    ASSERT_TRUE(field && plain && ok);
    HWND top = FindWindowW(L"HoravantaDialog", L"Events");
    HWND field_hwnd = GetDlgItem(top, static_cast<int>(*field));
    // The focus is set before run on purpose: run must keep it, so that Enter and Esc go to the
    // field.
    window->focus(*field);
    // Queued before the loop runs, handled by it in this order.
    PostMessageW(top, WM_COMMAND, MAKEWPARAM(*plain, BN_CLICKED), 0);
    // The keys are sent to the field; IsDialogMessageW in run turns them into IDOK and IDCANCEL.
    // An lParam of 1 is a repeat count of one.
    PostMessageW(field_hwnd, WM_KEYDOWN, VK_RETURN, 1);
    PostMessageW(field_hwnd, WM_KEYDOWN, VK_ESCAPE, 1);
    PostMessageW(top, WM_CLOSE, 0, 0);
    std::vector<Event> events;
    window->run([&](const Event& event) {
        events.push_back(event);
        if (std::holds_alternative<CloseRequested>(event))
            window->end_loop();
    });
    ASSERT_EQ(events.size(), 4u);
    ASSERT_TRUE(std::holds_alternative<Clicked>(events[0]));
    EXPECT_EQ(std::get<Clicked>(events[0]).control, *plain);
    EXPECT_TRUE(std::holds_alternative<OkCommand>(events[1])) << "Enter in a text field";
    EXPECT_TRUE(std::holds_alternative<CancelCommand>(events[2])) << "Esc";
    // run hides the window before it returns.
    EXPECT_FALSE(IsWindowVisible(top)) << "hidden when the loop ends";
}

TEST(Win32Dialog, TheErrorBoxIsModalWithTheTextAndCaption)
{
    auto window = make_window("Owner");
    ASSERT_TRUE(window);
    std::wstring seen_text;
    HWND seen_owner = nullptr;
    // show_error blocks in the box's own loop, so a second thread waits for the box, reads its
    // message and owner, then closes it with IDOK.
    std::thread closer([&] {
        // The system dialog class that message boxes use, found by the caption passed to
        // show_error.
        HWND box = testing::wait_for_top_level_window(L"#32770", L"Size, % (50 to 100):");
        if (!box)
            return;
        wchar_t text[128] = {};
        GetDlgItemTextW(box, 0xFFFF, text, 128); // the box's message
        seen_text = text;
        seen_owner = GetWindow(box, GW_OWNER);
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    });
    window->show_error("Enter a whole number from 50 to 100.", "Size, % (50 to 100):");
    // If the box never appeared, the thread returns early and the two expectations below fail.
    closer.join();
    EXPECT_EQ(seen_text, L"Enter a whole number from 50 to 100.");
    EXPECT_EQ(seen_owner, FindWindowW(L"HoravantaDialog", L"Owner"));
}

}
}
