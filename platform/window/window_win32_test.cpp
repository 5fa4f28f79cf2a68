// The Win32 window layer under a real message loop (wine and Xvfb in the
// cross build's tests).

#include "platform/window/frame_buffer.h"
#include "platform/window/window.h"

#include <windows.h>

#include <functional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace horavanta::platform::window {
namespace {

using namespace std::chrono_literals;

// The window's id holds the HWND's value; the cast back through uintptr_t gives the handle that
// the Win32 calls in these tests take.
HWND hwnd_of(const Window& window) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window.id())); }

// Records the events of one run; the run ends when `stop` says so, or as a
// guard when nothing ends it in time, which `gave_up` then reports.
class Recorder : public ApplicationHandler {
public:
    // Called on every resume without a check, so each test must set it; stop and on_wait may stay
    // empty.
    std::function<void(EventLoop&)> on_resume;
    std::function<bool(const WindowEvent&)> stop;
    std::function<void(EventLoop&)> on_wait;
    std::vector<WindowEvent> events;
    bool gave_up { false };

    void resumed(EventLoop& loop) override
    {
        // The 20 s deadline counts from resume, and only about_to_wait compares against it.
        m_give_up_at = std::chrono::steady_clock::now() + 20s;
        on_resume(loop);
    }
    void window_event(EventLoop& loop, WindowId, const WindowEvent& event) override
    {
        events.push_back(event);
        // The event is recorded before stop is asked, so the event that ends the run is in events
        // too.
        if (stop && stop(event))
            loop.exit();
    }
    void about_to_wait(EventLoop& loop) override
    {
        if (on_wait)
            on_wait(loop);
        // Past the deadline the run ends with gave_up set, so a test that waits for a message that
        // never comes fails instead of hanging.
        if (std::chrono::steady_clock::now() > m_give_up_at) {
            gave_up = true;
            loop.exit();
            return;
        }
        // Asks to be woken within 50 ms, so about_to_wait keeps coming back while no message
        // arrives and the deadline is checked about that often.
        loop.set_wake_up(std::chrono::steady_clock::now() + 50ms);
    }

    // The events holding alternative T, in the order they arrived.
    template<typename T>
    [[nodiscard]] std::vector<T> all() const
    {
        std::vector<T> found;
        for (const auto& event : events)
            if (auto* e = std::get_if<T>(&event))
                found.push_back(*e);
        return found;
    }

private:
    std::chrono::steady_clock::time_point m_give_up_at;
};

// EXPECT rather than ASSERT, since a helper that returns a value cannot use ASSERT; the caller
// asserts the pointer, which is null on failure.
std::unique_ptr<EventLoop> make_loop()
{
    auto loop = EventLoop::create();
    EXPECT_TRUE(loop.has_value());
    return loop ? std::move(loop).value() : nullptr;
}

WindowAttributes attributes_of(std::string title, bool visible = true)
{
    WindowAttributes attributes;
    attributes.title = std::move(title);
    attributes.visible = visible;
    return attributes;
}

// The window; none when it cannot be made, which fails the test and ends the
// run, so that no later step waits for its messages. A test asserts it
// before it reads it.
std::shared_ptr<Window> make_window(EventLoop& loop, WindowAttributes attributes = attributes_of("Horavanta test"))
{
    auto window = loop.create_window(attributes);
    EXPECT_TRUE(window.has_value()) << (window ? "" : window.error());
    if (window.is_error()) {
        loop.exit();
        return nullptr;
    }
    return std::move(window).value();
}

// A predicate that fits Recorder::stop directly, as in is<CloseRequested>.
template<typename T>
bool is(const WindowEvent& event) { return std::holds_alternative<T>(event); }

TEST(Win32Window, CloseRequestedEndsTheRunAndLeavesTheWindow)
{
    auto loop = make_loop();
    ASSERT_TRUE(loop);
    std::shared_ptr<Window> window;
    Recorder recorder;
    recorder.on_resume = [&](EventLoop& l) {
        window = make_window(l);
        // An ASSERT here returns only from the lambda; make_window has already exited the loop, so
        // the run still ends.
        ASSERT_TRUE(window);
        // Posted rather than sent, so WM_CLOSE arrives through the running loop after on_resume
        // returns.
        PostMessageW(hwnd_of(*window), WM_CLOSE, 0, 0);
    };
    recorder.stop = is<CloseRequested>;
    ASSERT_TRUE(loop->run(recorder).has_value());
    EXPECT_FALSE(recorder.gave_up);
    EXPECT_EQ(recorder.all<CloseRequested>().size(), 1u);
    ASSERT_TRUE(window);
    EXPECT_TRUE(IsWindow(hwnd_of(*window))) << "closing is the application's choice";
    HWND hwnd = hwnd_of(*window);
    // Dropping the last reference destroys the HWND, which the IsWindow check below confirms.
    window.reset();
    EXPECT_FALSE(IsWindow(hwnd));
}

TEST(Win32Window, KeysPressedAndReleasedAreUserInput)
{
    auto loop = make_loop();
    ASSERT_TRUE(loop);
    std::shared_ptr<Window> window;
    Recorder recorder;
    recorder.on_resume = [&](EventLoop& l) {
        window = make_window(l);
        ASSERT_TRUE(window);
        // Keyboard input from SendInput goes to the focused window of the foreground, so the
        // window is brought there first.
        SetForegroundWindow(hwnd_of(*window));
        SetFocus(hwnd_of(*window));
        INPUT keys[2] = {};
        keys[0].type = keys[1].type = INPUT_KEYBOARD;
        keys[0].ki.wVk = keys[1].ki.wVk = 'A';
        keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
        // One press and one release of 'A', entered as system input rather than as posted
        // messages.
        SendInput(2, keys, sizeof(INPUT));
    };
    // Stopping at the release leaves both key events in the record.
    recorder.stop = [](const WindowEvent& event) {
        auto* key = std::get_if<KeyboardInput>(&event);
        return key && key->state == ElementState::Released;
    };
    ASSERT_TRUE(loop->run(recorder).has_value());
    ASSERT_FALSE(recorder.gave_up);
    auto keys = recorder.all<KeyboardInput>();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].state, ElementState::Pressed);
    EXPECT_EQ(keys[1].state, ElementState::Released);
    for (const auto& key : keys) {
        EXPECT_EQ(key.key_code, static_cast<std::uint32_t>('A'));
        // Input delivered through SendInput is expected to be reported as not synthetic.
        EXPECT_FALSE(key.synthetic);
    }
}

TEST(Win32Window, MouseMessagesBecomeMouseEvents)
{
    auto loop = make_loop();
    ASSERT_TRUE(loop);
    std::shared_ptr<Window> window;
    Recorder recorder;
    recorder.on_resume = [&](EventLoop& l) {
        window = make_window(l);
        ASSERT_TRUE(window);
        HWND hwnd = hwnd_of(*window);
        // The lParam packs x 12 and y 34, which the CursorMoved checks read back.
        PostMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(12, 34));
        PostMessageW(hwnd, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(12, 34));
        PostMessageW(hwnd, WM_XBUTTONUP, MAKEWPARAM(0, XBUTTON2), MAKELPARAM(12, 34));
        // One notch down: the high word holds -WHEEL_DELTA, that is -120, and the check expects
        // delta_y -1.0, which is -120 / 120.
        PostMessageW(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
    };
    // The wheel message is posted last and posted messages arrive in order, so stopping on it
    // leaves the other three already recorded.
    recorder.stop = is<MouseWheel>;
    ASSERT_TRUE(loop->run(recorder).has_value());
    ASSERT_FALSE(recorder.gave_up);
    auto moves = recorder.all<CursorMoved>();
    // Only the last move is checked, since the real cursor may also produce moves over the window.
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves.back().x, 12.0);
    EXPECT_EQ(moves.back().y, 34.0);
    auto buttons = recorder.all<MouseInput>();
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0].state, ElementState::Pressed);
    EXPECT_EQ(buttons[0].button, 3u);
    EXPECT_EQ(buttons[1].state, ElementState::Released);
    EXPECT_EQ(buttons[1].button, 9u);
    EXPECT_EQ(recorder.all<MouseWheel>().at(0).delta_y, -1.0);
}

TEST(Win32Window, RedrawRequestsBeforeAWaitGiveOneRedraw)
{
    auto loop = make_loop();
    ASSERT_TRUE(loop);
    std::shared_ptr<Window> window;
    Recorder recorder;
    int waits = 0;
    std::size_t redraws_at_second_wait = 0;
    // Hidden, so that the system does not paint it on its own and only the requests below count.
    recorder.on_resume = [&](EventLoop& l) { window = make_window(l, attributes_of("redraw", false)); };
    recorder.on_wait = [&](EventLoop& l) {
        ++waits;
        if (waits == 1) {
            // Joined at once, so all three requests come before this about_to_wait returns; they
            // are expected to give one RedrawRequested, not three.
            std::thread([&] { window->request_redraw(); }).join(); // from another thread too
            window->request_redraw();
            window->request_redraw();
        } else if (waits == 2) {
            // Counted at the second wait, after the loop has handled what the requests queued.
            redraws_at_second_wait = recorder.all<RedrawRequested>().size();
            l.exit();
        }
    };
    ASSERT_TRUE(loop->run(recorder).has_value());
    EXPECT_EQ(redraws_at_second_wait, 1u);
}

TEST(Win32Window, FullScreenCoversTheMonitorAndReportsTheSize)
{
    auto loop = make_loop();
    ASSERT_TRUE(loop);
    std::shared_ptr<Window> window;
    Recorder recorder;
    // The primary monitor's size in pixels, read before the run; the window is expected to match
    // it once fullscreen.
    PhysicalSize screen { static_cast<std::uint32_t>(GetSystemMetrics(SM_CXSCREEN)),
        static_cast<std::uint32_t>(GetSystemMetrics(SM_CYSCREEN)) };
    recorder.on_resume = [&](EventLoop& l) {
        auto attributes = attributes_of("full");
        attributes.inner_size = LogicalSize { 320, 200 };
        window = make_window(l, attributes);
        ASSERT_TRUE(window);
        // Asking LogicalSize 320×200 and reading PhysicalSize 320×200 expects a scale factor of
        // one where the test runs.
        EXPECT_EQ(window->inner_size(), (PhysicalSize { 320, 200 }));
        window->set_fullscreen();
    };
    // Stops only on a Resized of the screen's size, so resizes to other sizes on the way do not
    // end the run.
    recorder.stop = [&](const WindowEvent& event) {
        auto* resized = std::get_if<Resized>(&event);
        return resized && resized->size == screen;
    };
    ASSERT_TRUE(loop->run(recorder).has_value());
    EXPECT_FALSE(recorder.gave_up);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->inner_size(), screen);
    // No WS_CAPTION bits left in the style means no title bar.
    EXPECT_EQ(GetWindowLongPtrW(hwnd_of(*window), GWL_STYLE) & WS_CAPTION, 0) << "borderless";
}

TEST(Win32Window, AChildOfAPreviewWindowHasItsSizeAndGoesWithIt)
{
    auto loop = make_loop();
    ASSERT_TRUE(loop);
    // A 152×112 popup made directly with Win32, outside the loop, to be the parent of a loop
    // window.
    HWND host = CreateWindowExW(0, L"STATIC", L"preview host", WS_POPUP | WS_VISIBLE, 10, 10, 152, 112, nullptr,
        nullptr, nullptr, nullptr);
    ASSERT_TRUE(host);
    auto host_id = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(host));
    // window_size also answers for windows the loop did not make; an id that names no window gives
    // no value.
    EXPECT_EQ(loop->window_size(host_id), (PhysicalSize { 152, 112 }));
    EXPECT_FALSE(loop->window_size(0x7FFF0000).has_value());

    std::shared_ptr<Window> window;
    Recorder recorder;
    recorder.on_resume = [&](EventLoop& l) {
        auto attributes = attributes_of("child");
        attributes.inner_size = PhysicalSize { 152, 112 };
        attributes.parent = host_id;
        attributes.decorations = false;
        attributes.position = PhysicalPosition { 0, 0 };
        window = make_window(l, attributes);
        // Checked with if rather than ASSERT, so DestroyWindow below still runs and the run can
        // end.
        if (window) {
            EXPECT_EQ(GetParent(hwnd_of(*window)), host);
            EXPECT_EQ(window->inner_size(), (PhysicalSize { 152, 112 }));
        }
        // Destroying a parent destroys its children, so the child's Destroyed event should end the
        // run.
        DestroyWindow(host); // the settings pane closes
    };
    recorder.stop = is<Destroyed>;
    ASSERT_TRUE(loop->run(recorder).has_value());
    EXPECT_FALSE(recorder.gave_up);
    EXPECT_EQ(recorder.all<Destroyed>().size(), 1u);

    auto attributes = attributes_of("orphan");
    attributes.parent = 0x7FFF0000;
    auto orphan = loop->create_window(attributes);
    // A parent id that names no window makes creation fail with an error that says so.
    ASSERT_TRUE(orphan.is_error());
    EXPECT_NE(orphan.error().find("does not exist"), std::string::npos) << orphan.error();
}

TEST(Win32Window, HandlesOnlyOnTheLoopThread)
{
    auto loop = make_loop();
    ASSERT_TRUE(loop);
    auto window = make_window(*loop, attributes_of("handles", false));
    ASSERT_TRUE(window);
    auto here = window->raw_handles();
    ASSERT_TRUE(here.has_value());
    // The raw handles name the same window as the id.
    EXPECT_EQ(here->window, window->id());
    bool elsewhere_failed = false;
    // True only when both calls fail; && skips FrameBuffer::create when raw_handles succeeds.
    std::thread([&] { elsewhere_failed = window->raw_handles().is_error() && FrameBuffer::create(window).is_error(); })
        .join();
    EXPECT_TRUE(elsewhere_failed);
}

bool cursor_showing()
{
    // GetCursorInfo needs cbSize set before the call; the result is false when the call itself
    // fails.
    CURSORINFO info { sizeof(CURSORINFO), 0, nullptr, {} };
    return GetCursorInfo(&info) && (info.flags & CURSOR_SHOWING) != 0;
}

TEST(Win32Window, AWindowWithoutPointerHidesItUntilItGoes)
{
    auto loop = make_loop();
    ASSERT_TRUE(loop);
    // The pointer must show before the window exists, or the checks below would prove nothing.
    ASSERT_TRUE(cursor_showing());
    auto attributes = attributes_of("no pointer");
    attributes.cursor_visible = false;
    auto window = make_window(*loop, attributes);
    ASSERT_TRUE(window);
    EXPECT_FALSE(cursor_showing());
    window->set_cursor_visible(false); // no second count
    // A single show after two hides brings the pointer back only if the second hide was not
    // counted.
    window->set_cursor_visible(true);
    EXPECT_TRUE(cursor_showing());
    window->set_cursor_visible(false);
    // Destroying a window that hides the pointer is expected to show it again.
    window.reset();
    EXPECT_TRUE(cursor_showing());
}

TEST(Win32FrameBuffer, PresentsItsPixelsIntoTheWindow)
{
    auto loop = make_loop();
    ASSERT_TRUE(loop);
    // Undecorated: a captioned window is never narrower than its caption.
    auto attributes = attributes_of("pixels");
    attributes.inner_size = PhysicalSize { 64, 48 };
    attributes.decorations = false;
    auto window = make_window(*loop, attributes);
    ASSERT_TRUE(window);
    // The buffer starts at the window's client size, 64×48, as the next check expects.
    auto buffer = FrameBuffer::create(window);
    ASSERT_TRUE(buffer.has_value()) << buffer.error();
    EXPECT_EQ(buffer->size(), (PhysicalSize { 64, 48 }));
    // Shrinking to 32×16 leaves 512 pixels, one row of 32 per line.
    ASSERT_TRUE(buffer->resize({ 32, 16 }).has_value());
    auto pixels = buffer->pixels();
    ASSERT_EQ(pixels.size(), 32u * 16u);
    // Read as 0x00RRGGBB: red FF, green 80, blue 00, which GetPixel reports as RGB(0xFF, 0x80,
    // 0x00).
    std::fill(pixels.begin(), pixels.end(), 0x00FF8000u);
    pixels[31] = 0x000000FFu; // top right
    ASSERT_TRUE(buffer->present().has_value());
    HDC dc = GetDC(hwnd_of(*window));
    // Window pixels (0,0) and (31,0) are read as buffer pixels 0 and 31, so the buffer is expected
    // at the top left, unscaled.
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0xFF, 0x80, 0x00));
    EXPECT_EQ(GetPixel(dc, 31, 0), RGB(0, 0, 0xFF));
    ReleaseDC(hwnd_of(*window), dc);
    // A width of zero and a width of 40000 are both refused.
    EXPECT_TRUE(buffer->resize({ 0, 16 }).is_error());
    EXPECT_TRUE(buffer->resize({ 40000, 16 }).is_error());
}

}
}
