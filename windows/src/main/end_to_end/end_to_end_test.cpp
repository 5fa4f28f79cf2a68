// The real program under a private X server, started and ended as a user
// does: the clock full screen, input that ends it, the preview inside
// another window, the message screen, and the settings dialog.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "core/src/renderer/message/message.h"
#include "windows/src/main/end_to_end/program.h"
#include "windows/src/main/end_to_end/screen.h"
// Last: it brings Xlib, whose macros would break the headers above.
#include "windows/src/main/end_to_end/end_to_end_testing.h"

namespace horavanta::windows::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

TEST_F(EndToEnd, SettingsFromTheDialogShapeTheNextScreensaverRun)
{
    // Seconds off in the dialog (its focus starts on that box), then OK.
    auto dialog = start({ "/c" });
    std::string command = "DISPLAY=" + server->display() + " timeout 30 xdotool search --sync --onlyvisible --name "
        "'^Velmora Settings$' windowfocus --sync >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    for (KeySym key : { XK_space, XK_Return })
        tap(key);
    EXPECT_EQ(dialog->wait_for_exit(), 0) << dialog->log() << dialog->error_output();

    auto clock = start({ "/s" });
    if (!clock->wait_for_record("Full size background ready", 20s)) {
        auto code = clock->wait_for_exit();
        FAIL() << code.value_or(99) << "\n" << clock->log() << clock->error_output();
    }
    auto stored = run_settings({ { "seconds", false } });
    const core::PixelSize screen { screen_width, screen_height };
    auto match = wait_for_clock(*clock, observer, DefaultRootWindow(observer), screen, stored);
    ASSERT_TRUE(match) << "no steady minute to compare with";
    const core::ClockTime time = match->picture.time;
    EXPECT_TRUE(match->matches()) << match->differing << " pixels differ from the clock without seconds at "
                                  << time.hour << ":" << time.minute;
    core::ClockTime next = time;
    next.minute = (next.minute + 1) % 60;
    EXPECT_GT(differing_pixels(match->picture.pixels, clock_reference(stored, next, screen).value()), match->allowed)
        << "a minute later looks different";
    auto with_seconds = run_settings({ { "seconds", true } });
    EXPECT_GT(differing_pixels(match->picture.pixels, clock_reference(with_seconds, time, screen).value()),
        match->allowed)
        << "seconds are not drawn";

    EXPECT_TRUE(clock->running());
}

TEST_F(EndToEnd, ARealKeyEndsTheScreensaverAndASentOneDoesNot)
{
    auto program = start({ "/s" });
    ASSERT_TRUE(program->wait_for_record("First frame rendered")) << program->log();
    // Our window lies under the pointer and covers the screen.
    Window root = 0;
    Window child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    XQueryPointer(observer, DefaultRootWindow(observer), &root, &child, &rx, &ry, &wx, &wy, &mask);
    ASSERT_NE(child, 0u);

    XEvent key {};
    key.xkey.type = KeyPress;
    key.xkey.display = observer;
    key.xkey.window = child;
    key.xkey.root = root;
    key.xkey.keycode = XKeysymToKeycode(observer, XK_a);
    key.xkey.same_screen = True;
    XSendEvent(observer, child, True, KeyPressMask, &key);
    XSync(observer, False);
    // Two ticks later it still runs.
    EXPECT_TRUE(wait_for_ticks(*program, times_drawn(program->log()).size() + 2));
    ASSERT_TRUE(program->running()) << program->log() << program->error_output();
    EXPECT_THAT(program->log(), Not(HasSubstr("Exiting")));

    tap(XK_a);
    EXPECT_EQ(program->wait_for_exit(), 0);
    EXPECT_THAT(program->log(), HasSubstr("Exiting: key pressed"));
}

TEST_F(EndToEnd, TheScreensaverNeverMapsTheDialogToolkit)
{
    auto program = start({ "/s" });
    ASSERT_TRUE(program->wait_for_record("First frame rendered")) << program->log();
    std::ifstream maps("/proc/" + std::to_string(program->pid()) + "/maps");
    const std::string mapped((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
    ASSERT_THAT(mapped, HasSubstr("libvulkan"));
    EXPECT_THAT(mapped, Not(HasSubstr("libgtk-3")));
    EXPECT_THAT(mapped, Not(HasSubstr("libhv_platform_dialog_gtk")));
    tap(XK_a);
    EXPECT_EQ(program->wait_for_exit(), 0);
}

TEST_F(EndToEnd, ThePreviewDrawsInsideTheHostsWindowAndEndsWithIt)
{
    ::Window host = XCreateSimpleWindow(observer, DefaultRootWindow(observer), 20, 30, 320, 180, 0, 0, 0);
    XMapWindow(observer, host);
    XSync(observer, False);
    auto program = start({ "/p", std::to_string(host) });
    ASSERT_TRUE(program->wait_for_record("Full size background ready")) << program->log();

    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    XQueryTree(observer, host, &root, &parent, &children, &count);
    ASSERT_EQ(count, 1u);
    XWindowAttributes attributes {};
    XGetWindowAttributes(observer, children[0], &attributes);
    XFree(children);
    EXPECT_EQ(attributes.x, 0);
    EXPECT_EQ(attributes.y, 0);
    EXPECT_EQ(attributes.width, 320);
    EXPECT_EQ(attributes.height, 180);
    EXPECT_EQ(attributes.map_state, IsViewable);

    // The digits are green on black.
    auto pixels = screenshot(observer, host, 320, 180);
    auto green = std::count_if(pixels.begin(), pixels.end(), [](std::uint32_t p) {
        return ((p >> 8) & 0xff) > 0xa0 && (p >> 16) < 0x80;
    });
    EXPECT_GT(green, 500);

    // Input does nothing in the preview.
    tap(XK_a);

    // The settings pane closes.
    XDestroyWindow(observer, host);
    XSync(observer, False);
    EXPECT_EQ(program->wait_for_exit(), 0) << program->error_output();
    EXPECT_THAT(program->log(), HasSubstr("Window closed"));
    EXPECT_THAT(program->log(), Not(HasSubstr("Exiting")));
}

TEST_F(EndToEnd, PreviewWithoutAHandleEndsWithCodeOne)
{
    auto program = start({ "/p" });
    EXPECT_EQ(program->wait_for_exit(), 1);
    EXPECT_THAT(program->log(), HasSubstr("ERROR horavanta_windows] Preview mode requires window handle"));
}

TEST_F(EndToEnd, ALogFileThatCannotBeMadeLeavesTheRecordsOnStandardError)
{
    auto program = start({ "/p" }, { { "HORAVANTA_LOG_FILE", folder + "/missing/log.txt" } });
    EXPECT_EQ(program->wait_for_exit(), 1);
    EXPECT_THAT(program->error_output(), ::testing::StartsWith("Cannot open log file " + folder + "/missing/log.txt: "));
    EXPECT_THAT(program->error_output(), HasSubstr("ERROR horavanta_windows] Preview mode requires window handle\n"));
}

TEST_F(EndToEnd, AFaceThatIsNoFaceFileEndsWithTheErrorLine)
{
    std::string notes = write_file("notes.txt", "nothing");
    auto program = start({ notes });
    EXPECT_EQ(program->wait_for_exit(), 1);
    EXPECT_EQ(program->error_output(),
        "Error: Unsupported file format: " + notes + ". Supported: .svg, .swf, .json\n");
}

TEST_F(EndToEnd, TheMessageScreenWhenTheClockCannotBeSetUp)
{
    std::string broken = write_file("broken.svg",
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\">"
        "<g id=\"dot\"><circle cx=\"50\" cy=\"50\" r=\"5\"/></g><metadata><horavanta>"
        "<show id=\"dot\" value=\"$hour +\"/></horavanta></metadata></svg>");
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::map<std::string, std::string> environment;
        const char* reason;
    };
    const Case cases[] = {
        { "metadata errors", { broken }, {}, "Errors in the clock metadata" },
        { "no Vulkan driver", { "/s" },
            { { "VK_ICD_FILENAMES", "/nonexistent/none.json" }, { "VK_DRIVER_FILES", "/nonexistent/none.json" } },
            "Failed to find adapter" },
    };
    auto expected = core::message_picture(screen_width, screen_height);
    for (const auto& c : cases) {
        auto program = start(c.args, c.environment);
        ASSERT_TRUE(program->wait_for_record("First frame rendered")) << c.what << "\n" << program->log();
        EXPECT_THAT(program->log(), HasSubstr(std::string("No GPU, showing a message instead of the clock: ") + c.reason))
            << c.what;
        // The first frame comes before the window is mapped; the next tick
        // shows it. A tick's record is written before its frame reaches the
        // server, so the screen is read until that frame is there.
        ASSERT_TRUE(wait_for_ticks(*program, 2)) << c.what;
        std::size_t differing = 0;
        for (auto deadline = Clock::now() + 10s; Clock::now() < deadline;) {
            auto shown = screenshot(observer, DefaultRootWindow(observer), screen_width, screen_height);
            differing = differing_pixels(shown, expected);
            if (differing == 0)
                break;
            std::this_thread::sleep_for(20ms);
        }
        EXPECT_EQ(differing, 0u) << c.what << ": pixel for pixel";

        XTestFakeMotionEvent(observer, -1, 10, 10, 0);
        XTestFakeMotionEvent(observer, -1, 300, 200, 0);
        XSync(observer, False);
        EXPECT_EQ(program->wait_for_exit(), 0) << c.what;
        EXPECT_THAT(program->log(), HasSubstr("Exiting: mouse moved")) << c.what;
    }
}

}
}
