/*
 * Checks that the system fonts load lazily and only once per process. Each check runs in a child
 * process started by a death-test assertion, so nothing in the test binary has loaded the fonts
 * before, and it reports through its exit code. One child draws text from two threads and inspects
 * the captured log; the other only parses texts to see which ones trigger the load.
 */
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/src/svg/raster/raster.h"
#include "platform/log/log.h"

namespace horavanta::core {
namespace {

using platform::log::Capture;
using platform::log::Level;

// Counts the pixels whose alpha byte, the fourth of each four-byte pixel, is non-zero.
std::size_t painted_pixels(const platform::svg::Pixmap& pixmap)
{
    std::size_t count = 0;
    for (std::size_t index = 3; index < pixmap.bytes().size(); index += 4)
        count += pixmap.bytes()[index] != 0;
    return count;
}

// Runs in a fresh process of its own, so that this process has not loaded
// the fonts before.
void fonts_load_once_on_first_text()
{
    Capture capture;
    bool ok = true;
    // The parent sees only the exit code, so each failure is printed to stderr and cleared from ok
    // instead of stopping the run.
    const auto check = [&ok](bool condition, const char* what) {
        if (!condition) {
            std::fprintf(stderr, "failed: %s\n", what);
            ok = false;
        }
    };

    const auto plain = rasterize_to_fit(
        "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='20'><rect width='5' height='5'/></svg>", 20, 20);
    check(plain.has_value(), "a drawing without text rasterises");
    // Any Debug record at all is taken as a sign that fonts were loaded.
    check(capture.messages(Level::Debug).empty(), "a drawing without text loads no fonts");

    const std::string with_text = "<svg xmlns='http://www.w3.org/2000/svg' width='120' height='40'>"
                                  "<text x='4' y='30' font-size='24' font-family='sans-serif'>"
                                  "<tspan>12:34</tspan></text></svg>";
    std::vector<std::size_t> painted(2, 0);
    std::vector<std::shared_ptr<const SystemFonts>> fonts(2);
    {
        // The jthreads join when the block ends, so the results are read only after both renders
        // have finished.
        std::vector<std::jthread> threads;
        for (std::size_t index = 0; index < 2; ++index) {
            // Both threads ask for the fonts and draw the text at the same moment. An unguarded
            // load would show up as two log records or two different databases.
            threads.emplace_back([&, index] {
                fonts[index] = system_fonts();
                const auto pixmap = rasterize_to_fit(with_text, 120, 40);
                if (pixmap.has_value())
                    painted[index] = painted_pixels(*pixmap);
            });
        }
    }
    check(fonts[0] && fonts[0] == fonts[1], "both threads share one font database");
    check(fonts[0] && fonts[0]->face_count > 0, "the system has fonts");
    check(painted[0] > 20 && painted[0] == painted[1], "the text is drawn, alike in both threads");
    std::vector<std::string> loaded;
    for (const auto& record : capture.records()) {
        if (record.target == "horavanta_core::svg::raster")
            loaded.push_back(record.message);
    }
    // Only records from the raster target count, and there must be exactly one even though both
    // threads drew text.
    check(loaded.size() == 1, "the fonts are loaded once");
    check(!loaded.empty() && fonts[0] && loaded[0] == "Loaded system fonts: " + std::to_string(fonts[0]->face_count) + " faces",
        "the load is logged with the face count");
    std::exit(ok ? 0 : 1);
}

TEST(SystemFonts, LoadedOnceForTheProcessOnlyWhenADrawingHasText)
{
    // The threadsafe style re-runs the test binary for the child, which gives it a process that
    // has loaded no fonts and can safely start threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(fonts_load_once_on_first_text(), testing::ExitedWithCode(0), "");
}

// In a fresh process: exits 0 when parsing the text loaded the fonts
// exactly as expected.
void parse_in_fresh_process(const std::string& text, bool expect_load)
{
    Capture capture;
    const auto tree = parse_svg_tree(text);
    // Here too, any Debug record counts as a font load.
    const bool loaded = !capture.messages(Level::Debug).empty();
    if (loaded != expect_load)
        std::fprintf(stderr, "fonts %s\n", loaded ? "loaded" : "not loaded");
    std::exit(tree.has_value() && loaded == expect_load ? 0 : 1);
}

TEST(SystemFonts, LoadedForTextOrTspanAnywhereInTheText)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* content;
        bool loads;
    };
    // The test is on the text alone, case-sensitive, not on what is drawn.
    const Case cases[] = {
        { "<text x='2' y='20'>9</text>", true },
        { "<s:text x='2' y='20'><tspan>9</tspan></s:text>", true },
        { "<!-- <text> --><rect width='5' height='5'/>", true },
        { "<s:text x='2' y='20'>9</s:text>", false },
        { "<TEXT/><rect width='5' height='5'/>", false },
    };
    // The s: prefix also names the SVG namespace, yet a prefixed text without a tspan loads
    // nothing, while a text tag inside a comment does trigger the load.
    for (const auto& item : cases) {
        const std::string text = std::string("<svg xmlns='http://www.w3.org/2000/svg' "
                                             "xmlns:s='http://www.w3.org/2000/svg' width='40' height='40'>")
            + item.content + "</svg>";
        EXPECT_EXIT(parse_in_fresh_process(text, item.loads), testing::ExitedWithCode(0), "") << item.content;
    }
}

}
}
