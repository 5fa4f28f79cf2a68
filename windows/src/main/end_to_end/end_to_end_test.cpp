// The real program under a private X server, started and ended as a user
// does: the clock full screen, input that ends it, the preview inside
// another window, the message screen, and the settings dialog.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>

#include "core/src/renderer/message/message.h"
#include "platform/testing/image_fixtures.h"
#include "windows/src/main/end_to_end/program.h"
#include "windows/src/main/end_to_end/screen.h"
// Last: it brings Xlib, whose macros would break the headers above.
#include "windows/src/main/end_to_end/end_to_end_testing.h"

#include <sys/stat.h>

namespace horavanta::windows::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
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
    auto a_minute_later = clock_reference(stored, next, screen);
    ASSERT_TRUE(a_minute_later.has_value()) << a_minute_later.error();
    EXPECT_GT(differing_pixels(match->picture.pixels, a_minute_later.value()), match->allowed)
        << "a minute later looks different";
    auto with_seconds = clock_reference(run_settings({ { "seconds", true } }), time, screen);
    ASSERT_TRUE(with_seconds.has_value()) << with_seconds.error();
    EXPECT_GT(differing_pixels(match->picture.pixels, with_seconds.value()), match->allowed)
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
    // A pipe would hold the program in open() for ever without a writer.
    const std::string pipe = folder + "/pipe.svg";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string directory = folder + "/dir.svg";
    std::filesystem::create_directory(directory);
    // Deeper than the SVG renderer reads; without markers nothing else
    // parses the drawing before it is first drawn.
    std::string deep_groups;
    for (int i = 0; i < 300; ++i)
        deep_groups += "<g>";
    for (int i = 0; i < 300; ++i)
        deep_groups += "</g>";
    std::string deep = write_file("deep.svg",
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\">" + deep_groups + "</svg>");
    // Refused from the file alone, before any thread would decode the image
    // or hold the elements.
    std::string large_image = write_file("large_image.svg",
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\">\n<image width=\"100\" "
        "height=\"100\" href=\""
            + platform::testing::base64_data_url("image/png", platform::testing::png_header(30000, 30000)) + "\"/></svg>");
    std::string rects;
    for (int i = 0; i < 300'000; ++i)
        rects += "<rect x=\"1\" y=\"2\" width=\"1\" height=\"1\"/>";
    std::string many_elements = write_file(
        "many_elements.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\">" + rects + "</svg>");
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::map<std::string, std::string> environment;
        const char* reason;
    };
    const Case cases[] = {
        { "metadata errors", { broken }, {}, "Errors in the clock metadata" },
        { "a pipe", { pipe }, {}, "Failed to load SVG: it is a named pipe, not a regular file" },
        { "a directory", { directory }, {}, "Failed to load SVG: Is a directory" },
        { "deep nesting", { deep }, {}, "Failed to parse SVG: elements nested more than 257 levels deep" },
        { "a large image", { large_image }, {},
            "the <image> at line 2 holds an image of 30000 x 30000 pixels, and the images of a "
            "drawing may have at most 8388608 pixels in all" },
        { "many elements", { many_elements }, {},
            "the drawing would take about 623 MiB to hold, mostly for its 300001 elements, and a "
            "drawing may take at most 128 MiB" },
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
        EXPECT_EQ(pixels_unlike(expected), 0u) << c.what << ": pixel for pixel";

        move_pointer();
        EXPECT_EQ(program->wait_for_exit(), 0) << c.what;
        EXPECT_THAT(program->log(), HasSubstr("Exiting: mouse moved")) << c.what;
    }
}

TEST_F(EndToEnd, TheMessageScreenOutlivesALogThatCannotBeWritten)
{
    // Every record fails, from the first one on, and one goes out at each
    // tick; the screen is drawn and input still ends the run as it should.
    // A log file that is a device is not taken (its records go to standard
    // error instead); one past the launcher's size limit is, and fails.
    struct Case {
        const char* what;
        ErrorOutput error_output;
        const char* log_file; // empty: standard error
        std::vector<std::string> wrapper;
        const char* error_output_starts; // of standard error, when it is a file
    };
    const Case cases[] = {
        { "standard error a pipe nobody reads", ErrorOutput::ClosedPipe, "", {}, "" },
        { "a log file that is a device", ErrorOutput::File, "/dev/full", {},
            "Cannot open log file /dev/full: it is a character device, not a regular file\n" },
        { "a log file past the size limit", ErrorOutput::File, "", { "/usr/bin/prlimit", "--fsize=0", "--" }, "" },
    };
    auto expected = core::message_picture(screen_width, screen_height);
    for (const auto& c : cases) {
        std::map<std::string, std::string> environment {
            { "HORAVANTA_LOG", "debug" },
            { "VK_ICD_FILENAMES", "/nonexistent/none.json" },
            { "VK_DRIVER_FILES", "/nonexistent/none.json" },
        };
        if (c.wrapper.empty())
            environment["HORAVANTA_LOG_FILE"] = c.log_file;
        auto program = start({ "/s" }, environment,
            { .program = {}, .error_output = c.error_output, .closed_streams = {}, .wrapper = c.wrapper });
        ASSERT_GT(program->pid(), 0);
        EXPECT_EQ(pixels_unlike(expected, 30s), 0u) << c.what;
        ASSERT_TRUE(program->running()) << c.what;
        move_pointer();
        EXPECT_EQ(program->wait_for_exit(), 0) << c.what;
        EXPECT_THAT(program->error_output(), ::testing::StartsWith(c.error_output_starts)) << c.what;
        if (!c.wrapper.empty()) {
            EXPECT_EQ(program->log(), "") << c.what << ": not a byte is written";
        }
    }
}

TEST_F(EndToEnd, TheExitCodeStandsWhenStandardErrorIsAClosedPipe)
{
    // The lines written straight to standard error, and a record there.
    std::string notes = write_file("notes.txt", "nothing");
    struct Case {
        std::vector<std::string> args;
        const char* log_file; // empty: standard error
    };
    const Case cases[] = {
        { { notes }, "" },                                    // "Error: {}"
        { { "/p" }, "" },                                     // a record
        { { "/p" }, "/nonexistent/log.txt" },                 // "Cannot open log file {}: {}"
    };
    for (const auto& c : cases) {
        auto program = start(
            c.args, { { "HORAVANTA_LOG_FILE", c.log_file } },
            { .program = {}, .error_output = ErrorOutput::ClosedPipe, .closed_streams = {}, .wrapper = {} });
        EXPECT_EQ(program->wait_for_exit(), 1) << c.args.front() << " " << c.log_file;
    }
}

TEST_F(EndToEnd, TheRunEndsWhileItsWorkersLogAtDebugLevel)
{
    // Workers are never joined: records of theirs may come while the
    // process ends. Each run ends at another moment of the preparation, or
    // as soon after it as the window is there to take the key.
    const char* moments[] = {
        "Loading indicator frame presented",
        "Creating element renderers...",
        "Rendering full size background",
    };
    for (const char* moment : moments) {
        auto program = start({ "/s" }, { { "HORAVANTA_LOG", "debug" } });
        ASSERT_TRUE(program->wait_for_record(moment)) << program->log();
        for (auto deadline = Clock::now() + 30s; program->running() && Clock::now() < deadline;) {
            tap(XK_a);
            std::this_thread::sleep_for(20ms);
        }
        EXPECT_EQ(program->wait_for_exit(), 0) << moment << "\n" << program->error_output();
        EXPECT_THAT(program->error_output(), Not(HasSubstr("Sanitizer"))) << moment;
    }
}

TEST_F(EndToEnd, APreviewWindowThatCannotBeMadeIsAnError)
{
    // An input-only window has a size, but no window that shows anything can
    // be its child.
    ::Window host = XCreateWindow(observer, DefaultRootWindow(observer), 20, 30, 320, 180, 0, 0, InputOnly,
        CopyFromParent, 0, nullptr);
    XMapWindow(observer, host);
    XSync(observer, False);
    auto program = start({ "/p", std::to_string(host) });
    EXPECT_EQ(program->wait_for_exit(), 0) << program->error_output();
    EXPECT_THAT(program->log(), HasSubstr("ERROR horavanta_core::app] Preview window creation failed: "));
    EXPECT_THAT(program->log(), Not(HasSubstr("Window closed")));
    EXPECT_THAT(program->log(), Not(HasSubstr("Invalid preview window handle")));
    XDestroyWindow(observer, host);
}

// The files of a running process's mappings whose name is `file_name`.
std::set<std::string> mapped_files(int pid, const std::string& file_name)
{
    std::set<std::string> files;
    std::istringstream maps(read_file("/proc/" + std::to_string(pid) + "/maps"));
    for (std::string line; std::getline(maps, line);) {
        auto slash = line.find('/');
        if (slash != std::string::npos && std::filesystem::path(line.substr(slash)).filename() == file_name)
            files.insert(line.substr(slash));
    }
    return files;
}

// Copies a file, keeping its mode.
void copy_to(const std::filesystem::path& from, const std::filesystem::path& to)
{
    std::filesystem::create_directories(to.parent_path());
    std::filesystem::copy_file(from, to);
}

TEST_F(EndToEnd, AnInstalledOrCopiedProgramOpensItsOwnDialog)
{
    namespace fs = std::filesystem;
    const fs::path build = HORAVANTA_BUILD_DIR;
    const fs::path module = HORAVANTA_DIALOG_MODULE;

    // Installed into a prefix, which is then moved elsewhere.
    const fs::path prefix = folder + "/prefix";
    std::string install = std::string("'") + HORAVANTA_CMAKE + "' --install '" + build.string() + "' --prefix '"
        + prefix.string() + "' >'" + folder + "/install.txt' 2>&1";
    ASSERT_EQ(std::system(install.c_str()), 0) << read_file(folder + "/install.txt");
    const fs::path moved = folder + "/moved";
    fs::rename(prefix, moved);

    // The program and its module copied out of the build folder as they lie.
    const fs::path copy = folder + "/copy";
    copy_to(HORAVANTA_PROGRAM, copy / fs::path(HORAVANTA_PROGRAM).lexically_relative(build));
    copy_to(module, copy / module.lexically_relative(build));

    struct Case {
        const char* what;
        fs::path program;
        fs::path module;
    };
    const Case cases[] = {
        { "installed", moved / HORAVANTA_INSTALLED_PROGRAM, moved / HORAVANTA_INSTALLED_MODULE },
        { "copied", copy / fs::path(HORAVANTA_PROGRAM).lexically_relative(build),
            copy / module.lexically_relative(build) },
    };
    for (const auto& c : cases) {
        auto dialog = start({ "/c" }, {},
            { .program = c.program.string(), .error_output = ErrorOutput::File, .closed_streams = {}, .wrapper = {} });
        std::string command = "DISPLAY=" + server->display() + " timeout 30 xdotool search --sync --onlyvisible "
            "--name '^Velmora Settings$' windowfocus --sync >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << c.what << "\n" << dialog->log() << dialog->error_output();
        // The module that the run maps is its own, not the build folder's.
        EXPECT_THAT(mapped_files(dialog->pid(), module.filename()), ElementsAre(c.module.string())) << c.what;
        tap(XK_Escape);
        EXPECT_EQ(dialog->wait_for_exit(), 0) << c.what;
        EXPECT_THAT(dialog->log(), Not(HasSubstr("Cannot show settings dialog"))) << c.what;
    }
}

// A hive whose owner may not write it, one that is a pipe nobody writes,
// one that links to a device: the dialog opens on what it could read, OK
// saves nothing, and the user is told in a box that waits for an answer.
// The file stays what it was.
TEST_F(EndToEnd, ASaveTheFileRefusesIsShownAndChangesNothing)
{
    namespace fs = std::filesystem;
    const std::string hive = folder + "/horavanta/registry.reg";
    const std::string text = "Windows Registry Editor Version 5.00\n\n"
                             "[HKEY_CURRENT_USER\\Software\\Horavanta\\Velmora]\n"
                             "\"seconds\"=dword:00000001\n";
    struct Case {
        const char* what;
        std::function<void()> make;
        std::function<void()> check; // that the file is as it was
        const char* error;
    };
    const Case cases[] = {
        { "read only",
            [&] {
                std::ofstream(hive, std::ios::binary) << text;
                fs::permissions(hive, fs::perms::owner_read);
            },
            [&] {
                EXPECT_EQ(read_file(hive), text);
                EXPECT_EQ(fs::status(hive).permissions() & fs::perms::mask, fs::perms::owner_read);
            },
            "Access is denied (error 5)" },
        { "a pipe", [&] { ASSERT_EQ(::mkfifo(hive.c_str(), 0600), 0); }, [&] { EXPECT_TRUE(fs::is_fifo(hive)); },
            "The file type being saved or retrieved has been blocked (error 222)" },
        { "a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", hive); },
            [&] { EXPECT_EQ(fs::read_symlink(hive), "/dev/zero"); },
            "The file type being saved or retrieved has been blocked (error 222)" },
    };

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

    for (const Case& c : cases) {
        fs::remove_all(folder + "/horavanta");
        fs::create_directories(folder + "/horavanta");
        ASSERT_NO_FATAL_FAILURE(c.make()) << c.what;
        auto dialog = start({ "/c" });
        std::string shown = wait_for_one_other_than("");
        ASSERT_FALSE(shown.empty()) << c.what << "\n" << dialog->log();
        std::string focus = "DISPLAY=" + server->display() + " xdotool windowfocus --sync " + shown + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(focus.c_str()), 0) << c.what;
        tap(XK_Return);
        ASSERT_TRUE(dialog->wait_for_record("Cannot save settings", 30s)) << c.what << "\n" << dialog->log();
        EXPECT_THAT(dialog->log(), HasSubstr(std::string("ERROR horavanta_windows] Cannot save settings: ") + c.error + "\n"))
            << c.what;
        std::string box = wait_for_one_other_than(shown);
        ASSERT_FALSE(box.empty()) << c.what << ": no error box";
        EXPECT_TRUE(dialog->running()) << c.what << ": the box waits for an answer";
        focus = "DISPLAY=" + server->display() + " xdotool windowfocus --sync " + box + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(focus.c_str()), 0) << c.what;
        tap(XK_Return);
        EXPECT_EQ(dialog->wait_for_exit(), 0) << c.what << "\n" << dialog->log() << dialog->error_output();
        c.check();
        // Nothing beside it but the lock: no temporary, no damaged copy.
        auto beside = std::count_if(fs::directory_iterator(folder + "/horavanta"), fs::directory_iterator {},
            [](const fs::directory_entry& entry) { return entry.path().extension() != ".lock"; });
        EXPECT_EQ(beside, 1) << c.what;
    }
}
}
}
