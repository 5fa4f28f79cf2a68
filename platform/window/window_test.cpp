/*
 * Exercises the X11 event loop and its windows against a live X server, using an `observer`
 * display connection as the other client, window manager or input device. Each test scripts a
 * ScriptedHandler: on_resumed creates the window and sets things in motion, on_event records the
 * events of interest, and on_wait runs as the loop is about to block. Every test ends its loop by
 * calling exit from one of these callbacks. ResizableScreenTest adds a nested server whose screen
 * can be resized, to check that full-screen windows follow it.
 */
#include "platform/window/testing/window_testing.h"

#include <thread>
#include <vector>

namespace horavanta::platform::window::testing {
namespace {

// Reads the window's map state through the observer; if the query fails, the zeroed attributes
// give 0, which is IsUnmapped.
int map_state(Display* display, WindowId id)
{
    XWindowAttributes attributes {};
    XGetWindowAttributes(display, id, &attributes);
    return attributes.map_state;
}

// Position and size as XGetGeometry reports them; x and y are relative to the window's parent, not
// to the screen.
struct Geometry {
    int x { 0 };
    int y { 0 };
    unsigned width { 0 };
    unsigned height { 0 };
};

// Asks the server directly, bypassing anything the loop has cached; the root, border width and
// depth it also returns are dropped.
Geometry geometry_of(Display* display, WindowId id)
{
    ::Window root = 0;
    Geometry geometry;
    unsigned border = 0;
    unsigned depth = 0;
    XGetGeometry(display, id, &root, &geometry.x, &geometry.y, &geometry.width, &geometry.height, &border, &depth);
    return geometry;
}

// Checks that a hidden window stays unmapped until show and is viewable after it, and that with no
// size given it keeps 800 by 600.
TEST_F(WindowTest, HiddenWindowIsShownOnRequest)
{
    std::shared_ptr<Window> window;
    int state_before = -1;
    ScriptedHandler handler;
    handler.on_resumed = [&](EventLoop& loop) {
        window = create_window(loop, Attributes().title("Horavanta").hidden());
        ASSERT_TRUE(window);
        // Read before show, so the server must still see the window as unmapped.
        state_before = map_state(observer, window->id());
        window->show();
    };
    handler.on_event = [&](EventLoop& loop, WindowId, const WindowEvent& event) {
        // The first expose of a mapped window arrives as a redraw request.
        if (std::holds_alternative<RedrawRequested>(event))
            loop.exit();
    };
    run(*loop, handler);
    ASSERT_TRUE(window);
    EXPECT_EQ(state_before, IsUnmapped);
    EXPECT_EQ(map_state(observer, window->id()), IsViewable);
    EXPECT_EQ(window->inner_size(), (PhysicalSize { 800, 600 }));
}

// Resizes the window from the observer and expects exactly one Resized, carrying the new size. The
// creation size of 200 by 100 must not arrive as a Resized first, because the first Resized ends
// the loop.
TEST_F(WindowTest, ResizeByAnotherClientIsReported)
{
    std::shared_ptr<Window> window;
    std::vector<PhysicalSize> sizes;
    ScriptedHandler handler;
    handler.on_resumed = [&](EventLoop& loop) {
        window = create_window(loop, Attributes().size(200, 100));
        ASSERT_TRUE(window);
        XResizeWindow(observer, window->id(), 300, 150);
        // Without the flush the request would sit in the observer's output buffer, and no
        // configure event would reach the loop.
        XFlush(observer);
    };
    handler.on_event = [&](EventLoop& loop, WindowId, const WindowEvent& event) {
        if (auto* resized = std::get_if<Resized>(&event)) {
            sizes.push_back(resized->size);
            loop.exit();
        }
    };
    run(*loop, handler);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0], (PhysicalSize { 300, 150 }));
    ASSERT_TRUE(window);
    // The cached size is updated from the same event.
    EXPECT_EQ(window->inner_size(), (PhysicalSize { 300, 150 }));
}

// Shows the difference between the cached inner_size, which changes only when the loop handles the
// configure event, and query_inner_size, which asks the server.
TEST_F(WindowTest, QueriedSizeIsTheServersBeforeTheResizeIsHandled)
{
    std::shared_ptr<Window> window;
    PhysicalSize known_before;
    PhysicalSize queried;
    std::vector<PhysicalSize> sizes;
    ScriptedHandler handler;
    handler.on_resumed = [&](EventLoop&) {
        window = create_window(*loop, Attributes().size(200, 100).hidden());
        ASSERT_TRUE(window);
        auto handles = window->raw_handles();
        ASSERT_TRUE(handles.has_value()) << handles.error();
        // Flushes the window's creation to the server before the observer, on another connection,
        // touches its id.
        XSync(static_cast<Display*>(handles->display), False);
        XResizeWindow(observer, window->id(), 300, 150);
        // Waits until the server has applied the resize, so any query from now on sees 300 by 150.
        XSync(observer, False);
        // Still 200 by 100, because no event has been handled yet inside on_resumed.
        known_before = window->inner_size();
        queried = window->query_inner_size();
    };
    handler.on_event = [&](EventLoop& loop, WindowId, const WindowEvent& event) {
        if (auto* resized = std::get_if<Resized>(&event)) {
            sizes.push_back(resized->size);
            loop.exit();
        }
    };
    run(*loop, handler);
    EXPECT_EQ(known_before, (PhysicalSize { 200, 100 }));
    EXPECT_EQ(queried, (PhysicalSize { 300, 150 }));
    // The event still comes, for whoever follows the size by events.
    EXPECT_EQ(sizes, (std::vector<PhysicalSize> { { 300, 150 } }));
}

// Three resizes queued before the loop first looks must come out as a single Resized carrying the
// last width, 500.
TEST_F(WindowTest, ResizesInARowAreReportedOnceWithTheLastSize)
{
    std::shared_ptr<Window> window;
    std::vector<PhysicalSize> sizes;
    ScriptedHandler handler;
    handler.on_resumed = [&](EventLoop&) {
        window = create_window(*loop, Attributes().size(200, 100).hidden());
        ASSERT_TRUE(window);
        auto handles = window->raw_handles();
        ASSERT_TRUE(handles.has_value()) << handles.error();
        auto* display = static_cast<Display*>(handles->display);
        XSync(display, False);
        for (unsigned width : { 300u, 400u, 500u })
            XResizeWindow(observer, window->id(), width, 150);
        // The observer's sync guarantees that the server has applied all three resizes.
        XSync(observer, False);
        // The three configure events are in our queue before the loop looks.
        XSync(display, False);
    };
    handler.on_event = [&](EventLoop&, WindowId, const WindowEvent& event) {
        if (auto* resized = std::get_if<Resized>(&event))
            sizes.push_back(resized->size);
    };
    // The queue is empty by the first wait.
    handler.on_wait = [&](EventLoop& loop) { loop.exit(); };
    run(*loop, handler);
    EXPECT_EQ(sizes, (std::vector<PhysicalSize> { { 500, 150 } }));
}

TEST_F(WindowTest, ChildWindowFillsTheParentGivenById)
{
    ::Window parent = XCreateSimpleWindow(observer, DefaultRootWindow(observer), 20, 30, 320, 240, 0, 0, 0);
    // The observer creates and maps the parent, and the sync ensures it exists on the server
    // before the loop's connection refers to it.
    XMapWindow(observer, parent);
    XSync(observer, False);

    std::shared_ptr<Window> window;
    ScriptedHandler handler;
    handler.on_resumed = [&](EventLoop& loop) {
        // Exits at once: the checks only need the window to exist, not any event.
        window = create_window(loop, Attributes().size(320, 240).parent(parent).undecorated().at(0, 0));
        loop.exit();
    };
    run(*loop, handler);
    ASSERT_TRUE(window);

    ::Window root = 0;
    ::Window found_parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    // XQueryTree allocates the child list, which must be released with XFree; only the parent it
    // reports is used.
    XQueryTree(observer, window->id(), &root, &found_parent, &children, &count);
    if (children)
        XFree(children);
    EXPECT_EQ(found_parent, parent);
    Geometry geometry = geometry_of(observer, window->id());
    // These are relative to the parent, so (0, 0) puts the window's corner on the parent's corner,
    // at (20, 30) on the screen.
    EXPECT_EQ(geometry.x, 0);
    EXPECT_EQ(geometry.y, 0);
    EXPECT_EQ(geometry.width, 320u);
    EXPECT_EQ(geometry.height, 240u);
}

TEST_F(WindowTest, MissingParentIsAnError)
{
    // Creation must fail up front with an error that names the parent window, rather than return a
    // window.
    auto created = loop->create_window(Attributes().parent(0x7ffffff0));
    ASSERT_TRUE(created.is_error());
    EXPECT_NE(created.error().find("parent window"), std::string::npos) << created.error();
}

// Asks for position (50, 60) and then full screen. The window must end up at (0, 0) with the
// fixture's screen size, both in the cache right away and on the server.
TEST_F(WindowTest, FullScreenCoversTheScreen)
{
    std::shared_ptr<Window> window;
    PhysicalSize size_at_once;
    ScriptedHandler handler;
    handler.on_resumed = [&](EventLoop& loop) {
        window = create_window(loop, Attributes().hidden().at(50, 60));
        ASSERT_TRUE(window);
        window->set_fullscreen();
        // Without a window manager the new size holds before its event comes.
        size_at_once = window->inner_size();
        window->show();
    };
    handler.on_event = [&](EventLoop& loop, WindowId, const WindowEvent& event) {
        // Only the Resized carrying the full screen size ends the loop; any earlier Resized is
        // ignored.
        if (auto* resized = std::get_if<Resized>(&event);
            resized && resized->size == PhysicalSize { screen_width, screen_height })
            loop.exit();
    };
    run(*loop, handler);
    EXPECT_EQ(size_at_once, (PhysicalSize { screen_width, screen_height }));
    ASSERT_TRUE(window);
    Geometry geometry = geometry_of(observer, window->id());
    EXPECT_EQ(geometry.x, 0);
    EXPECT_EQ(geometry.y, 0);
    EXPECT_EQ(geometry.width, static_cast<unsigned>(screen_width));
    EXPECT_EQ(geometry.height, static_cast<unsigned>(screen_height));
}

// Delivers one key press with XSendEvent and one press and release through XTest. Exactly three
// KeyboardInput events must arrive in that order: the sent one marked synthetic, the faked ones
// not.
TEST_F(WindowTest, KeysSentByAnotherClientAreSyntheticTypedOnesAreNot)
{
    std::shared_ptr<Window> window;
    std::vector<KeyboardInput> keys;
    KeyCode key_a = 0;
    ScriptedHandler handler;
    handler.on_resumed = [&](EventLoop& loop) {
        window = create_window(loop, Attributes().size(100, 100));
    };
    handler.on_event = [&](EventLoop& loop, WindowId id, const WindowEvent& event) {
        // Fires on the first redraw only, once the window is mapped and exposed; key_a, set here,
        // also serves as the done flag.
        if (std::holds_alternative<RedrawRequested>(event) && key_a == 0) {
            key_a = XKeysymToKeycode(observer, XStringToKeysym("a"));
            XEvent sent {};
            sent.xkey.type = KeyPress;
            sent.xkey.window = id;
            sent.xkey.root = DefaultRootWindow(observer);
            sent.xkey.keycode = key_a;
            sent.xkey.same_screen = True;
            // With propagation off, the event goes only to clients selecting KeyPress on this
            // window. The server flags it as sent, and the loop reports that as synthetic.
            XSendEvent(observer, id, False, KeyPressMask, &sent);
            // XTest keys go to the focused window, so focus must move here before they are faked.
            XSetInputFocus(observer, id, RevertToParent, CurrentTime);
            XTestFakeKeyEvent(observer, key_a, True, 0);
            XTestFakeKeyEvent(observer, key_a, False, 0);
            XFlush(observer);
        }
        if (auto* key = std::get_if<KeyboardInput>(&event)) {
            keys.push_back(*key);
            if (keys.size() == 3)
                loop.exit();
        }
    };
    run(*loop, handler);
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_TRUE(keys[0].synthetic);
    EXPECT_EQ(keys[0].state, ElementState::Pressed);
    EXPECT_FALSE(keys[1].synthetic);
    EXPECT_EQ(keys[1].state, ElementState::Pressed);
    EXPECT_FALSE(keys[2].synthetic);
    EXPECT_EQ(keys[2].state, ElementState::Released);
    EXPECT_EQ(keys[1].key_code, key_a);
}

// Moves the pointer, turns the wheel once by pressing and releasing button 4, then clicks button
// 1, and checks the resulting events in window coordinates.
TEST_F(WindowTest, PointerInputIsReportedInWindowPixels)
{
    std::shared_ptr<Window> window;
    std::vector<WindowEvent> events;
    bool moved = false;
    ScriptedHandler handler;
    handler.on_resumed = [&](EventLoop& loop) {
        window = create_window(loop, Attributes().size(200, 200).at(10, 20));
    };
    handler.on_event = [&](EventLoop& loop, WindowId, const WindowEvent& event) {
        if (std::holds_alternative<RedrawRequested>(event) && !moved) {
            moved = true;
            // Screen point (40, 60) on a window at (10, 20) is window point (30, 40), as expected
            // below; this holds only while nothing moves the window from (10, 20).
            XTestFakeMotionEvent(observer, DefaultScreen(observer), 40, 60, 0);
            // Buttons 4 and 5 are the X wheel. This press and release must yield a single
            // MouseWheel with delta_y 1, not MouseInput events.
            XTestFakeButtonEvent(observer, 4, True, 0);
            XTestFakeButtonEvent(observer, 4, False, 0);
            XTestFakeButtonEvent(observer, 1, True, 0);
            XTestFakeButtonEvent(observer, 1, False, 0);
            XFlush(observer);
            return;
        }
        if (std::holds_alternative<CursorMoved>(event) || std::holds_alternative<MouseWheel>(event)
            || std::holds_alternative<MouseInput>(event))
            events.push_back(event);
        // The release of button 1 is the last faked event, so it ends the loop; the wheel button's
        // press and release must not trigger this.
        if (auto* button = std::get_if<MouseInput>(&event); button && button->state == ElementState::Released)
            loop.exit();
    };
    run(*loop, handler);
    // Extra CursorMoved events may come in between, so the wheel, press and release are located
    // from the end: release last, press before it, wheel before that.
    ASSERT_GE(events.size(), 4u);
    auto* cursor = std::get_if<CursorMoved>(&events[0]);
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->x, 30);
    EXPECT_EQ(cursor->y, 40);
    auto* wheel = std::get_if<MouseWheel>(&events[events.size() - 3]);
    ASSERT_NE(wheel, nullptr);
    EXPECT_EQ(wheel->delta_y, 1);
    auto* press = std::get_if<MouseInput>(&events[events.size() - 2]);
    ASSERT_NE(press, nullptr);
    EXPECT_EQ(press->button, 1u);
    EXPECT_EQ(press->state, ElementState::Pressed);
}

// A WM_PROTOCOLS ClientMessage carrying WM_DELETE_WINDOW must give CloseRequested. Destroying the
// parent, which also destroys the child, must then give Destroyed.
TEST_F(WindowTest, CloseAndDestructionAreReported)
{
    ::Window parent = XCreateSimpleWindow(observer, DefaultRootWindow(observer), 0, 0, 100, 100, 0, 0, 0);
    // The parent is never mapped; it exists only so that the observer can destroy the window along
    // with it.
    XSync(observer, False);
    Atom protocols = XInternAtom(observer, "WM_PROTOCOLS", False);
    Atom delete_window = XInternAtom(observer, "WM_DELETE_WINDOW", False);

    std::vector<std::string> seen;
    std::shared_ptr<Window> window;
    ScriptedHandler handler;
    handler.on_resumed = [&](EventLoop& loop) {
        window = create_window(loop, Attributes().size(100, 100).parent(parent));
        ASSERT_TRUE(window);
        // As a window manager asks a window to close.
        XEvent close {};
        close.xclient.type = ClientMessage;
        close.xclient.window = window->id();
        close.xclient.message_type = protocols;
        close.xclient.format = 32;
        close.xclient.data.l[0] = static_cast<long>(delete_window);
        // An empty event mask sends the event to the client that created the window, which here is
        // the loop's connection.
        XSendEvent(observer, window->id(), False, NoEventMask, &close);
        // Issued after the close message on the same connection, so the server delivers the close
        // first and the order close, destroyed is fixed.
        XDestroyWindow(observer, parent);
        XFlush(observer);
    };
    handler.on_event = [&](EventLoop& loop, WindowId, const WindowEvent& event) {
        if (std::holds_alternative<CloseRequested>(event))
            seen.push_back("close");
        if (std::holds_alternative<Destroyed>(event)) {
            seen.push_back("destroyed");
            loop.exit();
        }
    };
    run(*loop, handler);
    EXPECT_EQ(seen, (std::vector<std::string> { "close", "destroyed" }));
}

// Three requests before the first wait must give one RedrawRequested, and two more during that
// wait must give one more, two in all. The window is hidden and gets no exposures, so every
// counted redraw comes from request_redraw.
TEST_F(WindowTest, RedrawRequestsAreCoalesced)
{
    std::shared_ptr<Window> window;
    int redraws = 0;
    int waits = 0;
    ScriptedHandler handler;
    handler.on_resumed = [&](EventLoop& loop) {
        window = create_window(loop, Attributes().hidden());
        ASSERT_TRUE(window);
        window->request_redraw();
        window->request_redraw();
        window->request_redraw();
    };
    handler.on_event = [&](EventLoop&, WindowId, const WindowEvent& event) {
        if (std::holds_alternative<RedrawRequested>(event))
            ++redraws;
    };
    handler.on_wait = [&](EventLoop& loop) {
        ++waits;
        if (waits == 1) {
            EXPECT_EQ(redraws, 1);
            window->request_redraw();
            window->request_redraw();
        } else {
            loop.exit();
        }
    };
    run(*loop, handler);
    EXPECT_EQ(redraws, 2);
}

// A redraw requested from a thread other than the loop's must wake a loop blocked in its wait,
// since nothing else here would end that wait.
TEST_F(WindowTest, RedrawRequestedFromAnotherThreadWakesTheLoop)
{
    std::shared_ptr<Window> window;
    // Joined however the test ends.
    std::jthread requester;
    ScriptedHandler handler;
    handler.on_resumed = [&](EventLoop& loop) {
        window = create_window(loop, Attributes().hidden());
        ASSERT_TRUE(window);
        // Captures the shared_ptr by value, so the thread holds its own reference to the window.
        requester = std::jthread([window] {
            // Gives the loop time to block in its wait first, so the test exercises the wake and
            // not a request seen before waiting.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            window->request_redraw();
        });
    };
    handler.on_event = [&](EventLoop& loop, WindowId, const WindowEvent& event) {
        if (std::holds_alternative<RedrawRequested>(event))
            loop.exit();
    };
    run(*loop, handler);
}

// A wake-up set at the first wait must end the second wait no earlier than the target and within
// two seconds.
TEST_F(WindowTest, WakeUpComesAtTheInstantSetWithoutSpinning)
{
    Clock::time_point target;
    Clock::time_point woke;
    int waits = 0;
    ScriptedHandler handler;
    std::shared_ptr<Window> window;
    handler.on_resumed = [&](EventLoop& loop) { window = create_window(loop, Attributes().hidden()); };
    handler.on_wait = [&](EventLoop& loop) {
        ++waits;
        if (waits == 1) {
            target = Clock::now() + std::chrono::milliseconds(150);
            // Set from within on_wait, so the wait about to start has to use this deadline.
            loop.set_wake_up(target);
        } else {
            woke = Clock::now();
            loop.exit();
        }
    };
    // A hidden window sends nothing, so only the wake-up ends the wait.
    run(*loop, handler);
    EXPECT_EQ(waits, 2);
    // Fails if the loop returned from its wait early and called on_wait again before the deadline.
    EXPECT_GE(woke, target);
    EXPECT_LT(woke, target + std::chrono::seconds(2));
}

// raw_handles must succeed on the thread that created the loop and fail on any other.
TEST_F(WindowTest, RawHandlesOnlyOnTheLoopThread)
{
    auto window = create_window(*loop, Attributes().hidden());
    ASSERT_TRUE(window);
    auto here = window->raw_handles();
    ASSERT_TRUE(here.has_value()) << here.error();
    EXPECT_EQ(here->window, window->id());
    EXPECT_NE(here->display, nullptr);

    auto elsewhere = Result<RawHandles>(error("not run"));
    // Joined before the check, so the result has been written when it is read.
    std::thread([&] { elsewhere = window->raw_handles(); }).join();
    EXPECT_TRUE(elsewhere.is_error());
}

// A screen whose size RandR changes, as a monitor's mode does, inside the
// window tests' server, with nobody managing its windows.
class ResizableScreenTest : public ::testing::Test {
protected:
    // Starts one host X server for the whole suite; each test nests its own resizable server
    // inside it.
    static void SetUpTestSuite()
    {
        auto host = platform::testing::Xvfb::start(1280, 800);
        ASSERT_TRUE(host.has_value()) << host.error();
        // Held on the heap through a raw pointer, so it lives from the suite's start until
        // TearDownTestSuite.
        host_server = new platform::testing::Xvfb(std::move(host).value());
    }
    static void TearDownTestSuite()
    {
        delete host_server;
        host_server = nullptr;
    }
    // Each test gets a fresh nested 800 by 600 screen, an event loop on it and an observer
    // connection to the same server.
    void SetUp() override
    {
        auto started = platform::testing::Xephyr::start(host_server->display(), 800, 600);
        ASSERT_TRUE(started.has_value()) << started.error();
        screen.emplace(std::move(started).value());
        auto created = EventLoop::create(screen->display());
        ASSERT_TRUE(created.has_value()) << created.error();
        loop = std::move(created).value();
        observer = XOpenDisplay(screen->display().c_str());
        ASSERT_NE(observer, nullptr);
    }
    // Closes the observer and the loop before the server they are connected to goes away.
    void TearDown() override
    {
        if (observer)
            XCloseDisplay(observer);
        loop.reset();
        screen.reset();
    }


    // Puts a full-screen window on the screen, changes the screen to each
    // size with `change` once the window has the size before, and checks
    // that the window covers the screen at every size, as the server has
    // it without a RandR request of the observer's.
    void follow_screen_sizes(const std::function<void(PhysicalSize)>& change)
    {
        // Smaller, then larger than the screen at first.
        const std::vector<PhysicalSize> screen_sizes { { 640, 480 }, { 1024, 768 } };
        std::shared_ptr<Window> window;
        std::vector<PhysicalSize> sizes;
        std::vector<Geometry> geometries;
        ScriptedHandler handler;
        handler.on_resumed = [&](EventLoop& loop) {
            window = create_window(loop, Attributes().size(200, 100).hidden());
            ASSERT_TRUE(window);
            window->set_fullscreen();
            window->show();
        };
        handler.on_event = [&](EventLoop& loop, WindowId, const WindowEvent& event) {
            auto* resized = std::get_if<Resized>(&event);
            if (!resized)
                return;
            // Trace: the first Resized is the full screen at 800 by 600 and triggers the change to
            // 640 by 480. Its Resized triggers 1024 by 768, and the third Resized makes sizes
            // longer than the two targets, which exits the loop.
            sizes.push_back(resized->size);
            // Geometry is read from the server when each Resized is handled, so the window must
            // already cover the screen at that moment.
            geometries.push_back(geometry_of(observer, window->id()));
            if (sizes.size() > screen_sizes.size()) {
                loop.exit();
                return;
            }
            change(screen_sizes[sizes.size() - 1]);
        };
        run(*loop, handler);
        EXPECT_EQ(sizes, (std::vector<PhysicalSize> { { 800, 600 }, { 640, 480 }, { 1024, 768 } }));
        ASSERT_EQ(geometries.size(), 3u);
        for (std::size_t i = 0; i < geometries.size(); ++i) {
            EXPECT_EQ(geometries[i].x, 0) << i;
            EXPECT_EQ(geometries[i].y, 0) << i;
            EXPECT_EQ(geometries[i].width, sizes[i].width) << i;
            EXPECT_EQ(geometries[i].height, sizes[i].height) << i;
        }
        ASSERT_TRUE(window);
        EXPECT_EQ(window->inner_size(), (PhysicalSize { 1024, 768 }));
    }

    // Shared by all tests of the suite; set in SetUpTestSuite and deleted in TearDownTestSuite.
    static inline platform::testing::Xvfb* host_server = nullptr;
    std::optional<platform::testing::Xephyr> screen;
    std::unique_ptr<EventLoop> loop;
    // Null until SetUp opens it, which is why TearDown checks it before closing.
    Display* observer { nullptr };
};

// Each step changes the screen from the observer, a client other than the loop's.
TEST_F(ResizableScreenTest, FullScreenWithoutAWindowManagerFollowsTheScreensSize)
{
    follow_screen_sizes([&](PhysicalSize next) {
        ASSERT_TRUE(set_screen_size(observer, static_cast<int>(next.width), static_cast<int>(next.height)));
    });
}

// As a virtual machine's display follows its window: the server resizes its
// screen itself and announces it, and nobody asks it to look at its
// monitors again.
TEST_F(ResizableScreenTest, FullScreenFollowsAScreenThatResizesItself)
{
    // Resizing the nested server's host window makes that server resize its own screen.
    follow_screen_sizes([&](PhysicalSize next) {
        auto resized = screen->resize_host_window(static_cast<int>(next.width), static_cast<int>(next.height));
        ASSERT_TRUE(resized.has_value()) << resized.error();
    });
}

// Creating a loop for a display nobody serves must fail, and the error text must include the
// display name.
TEST(EventLoopCreation, UnreachableDisplayIsAnError)
{
    auto created = EventLoop::create(":4093");
    ASSERT_TRUE(created.is_error());
    EXPECT_NE(created.error().find(":4093"), std::string::npos) << created.error();
}

}
}
