// The real program under a private X server, started and ended as a user
// does: the clock full screen, input that ends it, the preview inside
// another window, the message screen, and the settings dialog.

#include "windows/src/main/end_to_end/program.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <tuple>

#include "core/src/face/face.h"
#include "core/src/renderer/message/message.h"
#include "core/src/renderer/svg/renderer/testing/offscreen_testing.h"
#include "core/src/renderer/testing/gpu_fixture.h"
#include "core/src/settings/system/system.h"
#include "windows/src/main/modes.h"
// Last: it brings Xlib, whose macros would break the headers above.
#include "platform/window/testing/window_testing.h"

#include <X11/Xutil.h>

namespace horavanta::windows::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr std::uint32_t screen_width = platform::window::testing::screen_width;
constexpr std::uint32_t screen_height = platform::window::testing::screen_height;

// The pixels of a window as the screen shows them, 0x00RRGGBB.
std::vector<std::uint32_t> screenshot(Display* display, ::Window window, std::uint32_t width, std::uint32_t height)
{
    XSync(display, False);
    XImage* image = XGetImage(display, window, 0, 0, width, height, AllPlanes, ZPixmap);
    std::vector<std::uint32_t> pixels;
    if (!image)
        return pixels;
    pixels.reserve(std::size_t { width } * height);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, static_cast<int>(x), static_cast<int>(y))) & 0xffffff);
    XDestroyImage(image);
    return pixels;
}

// Pixels with a channel more than 64 apart.
std::size_t differing_pixels(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b)
{
    if (a.size() != b.size())
        return std::max(a.size(), b.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        for (int shift : { 0, 8, 16 }) {
            int delta = static_cast<int>((a[i] >> shift) & 0xff) - static_cast<int>((b[i] >> shift) & 0xff);
            if (std::abs(delta) > 64) {
                ++differing;
                break;
            }
        }
    }
    return differing;
}

// The times of the "Time: hh:mm:ss" records of a log, in order.
std::vector<core::ClockTime> times_drawn(const std::string& log)
{
    std::vector<core::ClockTime> times;
    static const std::regex record(R"(Time: (\d\d):(\d\d):(\d\d))");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), record); it != std::sregex_iterator(); ++it)
        times.push_back({ static_cast<std::uint32_t>(std::stoi((*it)[1])), static_cast<std::uint32_t>(std::stoi((*it)[2])),
            static_cast<std::uint32_t>(std::stoi((*it)[3])), 0 });
    return times;
}

// Waits until the program has logged `count` ticks.
bool wait_for_ticks(Program& program, std::size_t count)
{
    for (auto deadline = Clock::now() + 10s; Clock::now() < deadline;) {
        if (times_drawn(program.log()).size() >= count)
            return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

// The window tests' private X server of 640 x 480 and their second
// connection, which plays the user and the screensaver host.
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

    std::unique_ptr<Program> start(const std::vector<std::string>& args, std::map<std::string, std::string> extra = {})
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
        auto program = std::make_unique<Program>(args, environment, folder);
        EXPECT_GT(program->pid(), 0);
        return program;
    }

    // The screen as the program shows it, with the time of the frame shown:
    // the last tick drawn before the picture, when the tick after it shows
    // the same minute.
    std::pair<std::vector<std::uint32_t>, core::ClockTime> clock_screenshot(Program& program)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            auto before = times_drawn(program.log());
            auto pixels = screenshot(observer, DefaultRootWindow(observer), screen_width, screen_height);
            auto ticks = before.size();
            EXPECT_TRUE(wait_for_ticks(program, ticks + 1));
            auto after = times_drawn(program.log());
            if (!before.empty() && after.size() > ticks && after[ticks].minute == before.back().minute
                && after[ticks].hour == before.back().hour)
                return { pixels, before.back() };
        }
        ADD_FAILURE() << "no steady minute to compare with";
        return {};
    }

    std::string write_file(const std::string& name, const std::string& text)
    {
        std::string path = folder + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::string folder;
};

// The clock as the renderer draws it offscreen for that moment, full size.
std::vector<std::uint32_t> clock_reference(const core::Settings& settings, const core::ClockTime& time)
{
    auto gpu = core::testing::create_gpu();
    EXPECT_TRUE(gpu.has_value());
    if (!gpu)
        return {};
    const core::PixelSize window { screen_width, screen_height };
    auto renderer = core::testing::offscreen_renderer(*gpu, core::velmora_svg(), settings, window, time);
    EXPECT_TRUE(renderer.has_value()) << renderer.error();
    if (!renderer)
        return {};
    core::testing::settle(**renderer, time);
    auto target = core::testing::create_target(gpu->device, window).value();
    auto drawn = core::testing::draw_offscreen(**renderer, *gpu, target, time);
    EXPECT_TRUE(drawn.has_value());
    std::vector<std::uint32_t> pixels;
    for (const auto& pixel : drawn.value())
        pixels.push_back(std::uint32_t { pixel.r } << 16 | std::uint32_t { pixel.g } << 8 | pixel.b);
    return pixels;
}

core::Settings run_settings(core::Settings stored)
{
    std::vector<std::string> none;
    return assemble_settings(std::move(stored), none, [] { return core::system_time_format(); });
}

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
    const std::size_t allowed = screen_width * screen_height / 500;
    // The screen is read again while it may be between looks: a change of
    // minute cross-fades, and a tick's record comes before its frame.
    std::vector<std::uint32_t> shown;
    core::ClockTime time {};
    std::size_t differing = 0;
    for (auto deadline = Clock::now() + 20s; Clock::now() < deadline;) {
        std::tie(shown, time) = clock_screenshot(*clock);
        ASSERT_FALSE(shown.empty());
        differing = differing_pixels(shown, clock_reference(stored, time));
        if (differing <= allowed)
            break;
    }
    EXPECT_LE(differing, allowed) << "the clock without seconds at " << time.hour << ":" << time.minute;
    core::ClockTime next = time;
    next.minute = (next.minute + 1) % 60;
    EXPECT_GT(differing_pixels(shown, clock_reference(stored, next)), allowed) << "a minute later looks different";
    auto with_seconds = run_settings({ { "seconds", true } });
    EXPECT_GT(differing_pixels(shown, clock_reference(with_seconds, time)), allowed) << "seconds are not drawn";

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

// A hive whose owner may not write it: OK in the dialog saves nothing, and
// the user is told in a box that waits for an answer.
TEST_F(EndToEnd, ASaveTheFileRefusesIsShownAndChangesNothing)
{
    const std::string hive = folder + "/horavanta/registry.reg";
    std::filesystem::create_directories(folder + "/horavanta");
    const std::string text = "Windows Registry Editor Version 5.00\n\n"
                             "[HKEY_CURRENT_USER\\Software\\Horavanta\\Velmora]\n"
                             "\"seconds\"=dword:00000001\n";
    std::ofstream(hive, std::ios::binary) << text;
    std::filesystem::permissions(hive, std::filesystem::perms::owner_read);

    // The visible windows of the dialog's title (the error box bears it too).
    auto titled = [&] {
        std::string command = "DISPLAY=" + server->display()
            + " xdotool search --onlyvisible --name '^Velmora Settings$' 2>/dev/null";
        std::vector<std::string> ids;
        if (FILE* out = ::popen(command.c_str(), "r")) {
            char line[64];
            while (std::fgets(line, sizeof line, out))
                ids.emplace_back(line);
            ::pclose(out);
        }
        return ids;
    };
    auto wait_for_one_other_than = [&](const std::string& old) {
        for (auto deadline = Clock::now() + 30s; Clock::now() < deadline; std::this_thread::sleep_for(50ms)) {
            auto ids = titled();
            if (ids.size() == 1 && ids[0] != old)
                return ids[0];
        }
        return std::string();
    };

    auto dialog = start({ "/c" });
    std::string shown = wait_for_one_other_than("");
    ASSERT_FALSE(shown.empty()) << dialog->log();
    std::string focus = "DISPLAY=" + server->display() + " xdotool windowfocus --sync " + shown + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(focus.c_str()), 0);
    tap(XK_Return);
    ASSERT_TRUE(dialog->wait_for_record("Cannot save settings", 30s)) << dialog->log();
    EXPECT_THAT(dialog->log(), HasSubstr("ERROR horavanta_windows] Cannot save settings: Access is denied (error 5)\n"));
    std::string box = wait_for_one_other_than(shown);
    ASSERT_FALSE(box.empty()) << "no error box";
    EXPECT_TRUE(dialog->running()) << "the box waits for an answer";
    focus = "DISPLAY=" + server->display() + " xdotool windowfocus --sync " + box + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(focus.c_str()), 0);
    tap(XK_Return);
    EXPECT_EQ(dialog->wait_for_exit(), 0) << dialog->log() << dialog->error_output();
    EXPECT_EQ(read_file(hive), text);
    EXPECT_EQ(std::filesystem::status(hive).permissions() & std::filesystem::perms::mask, std::filesystem::perms::owner_read);
}
}
}
