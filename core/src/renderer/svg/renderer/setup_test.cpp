// The set-up of a face on a real window of a private X server.

#include "core/src/renderer/svg/renderer/setup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/src/face/face.h"
#include "core/src/renderer/testing/window_server.h"
#include "platform/base/result_testing.h"
#include "platform/log/log.h"

namespace horavanta::core {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using platform::log::Level;

class RendererSetupTest : public ::testing::Test {
protected:
    // The size of the private X server's screen; the full-screen case expects the configuration to
    // match it.
    static constexpr std::uint32_t screen_width = 640;
    static constexpr std::uint32_t screen_height = 360;

    void SetUp() override
    {
        // If starting the server failed an assertion inside start, SetUp stops here instead of
        // asking for a window.
        m_windows.start(screen_width, screen_height);
        ASSERT_FALSE(HasFatalFailure());
        // Half the screen in each direction, so a surface at the window size can be told apart
        // from one at the screen size.
        m_window = m_windows.window(320, 180);
        ASSERT_TRUE(m_window);
    }

    // Polls until the set-up answers with something other than StillPreparing.
    static SetupPoll finish(RendererSetup& setup)
    {
        // Yields between polls so the worker can run; each empty poll may also draw a loading
        // frame.
        for (;;) {
            SetupPoll polled = setup.poll();
            if (!std::holds_alternative<StillPreparing>(polled))
                return polled;
            std::this_thread::yield();
        }
    }

    testing::WindowServer m_windows;
    std::shared_ptr<RenderWindow> m_window;
};

TEST_F(RendererSetupTest, BuiltinFaceTurnsTheIndicatorThenGivesTheClock)
{
    platform::log::Capture capture;
    // The built-in face with default settings takes the SVG path without reading any file.
    auto setup = create_renderer(FaceSource::builtin(std::string(velmora_svg())), m_window, Settings {});
    ASSERT_TRUE(setup.has_value()) << setup.error();
    // setup_svg_renderer draws the first frame before create_renderer returns.
    EXPECT_TRUE(setup->loading_last_frame().has_value());
    EXPECT_EQ(setup->config().width, 320u);
    EXPECT_EQ(setup->config().height, 180u);

    SetupPoll polled = finish(*setup);
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<SvgClockRenderer>>(polled))
        << (std::holds_alternative<std::string>(polled) ? std::get<std::string>(polled) : "");
    auto& renderer = std::get<std::unique_ptr<SvgClockRenderer>>(polled);
    EXPECT_EQ(renderer->window_size(), (PixelSize { 320, 180 }));
    // The renderer built from the start-up answer still asks for full-size layers afterwards.
    EXPECT_TRUE(renderer->full_size_requested());
    // Later polls of a spent set-up answer still preparing.
    EXPECT_TRUE(std::holds_alternative<StillPreparing>(setup->poll()));

    auto infos = capture.messages(Level::Info);
    // The built-in face declares seven clock elements.
    EXPECT_THAT(infos, ::testing::Contains(StartsWith("Found 7 clock elements in metadata")));
    EXPECT_THAT(infos, ::testing::Contains(StartsWith("GPU adapter: ")));
    // Each timing mark is logged as "Startup: <step> took …", in the order setup_svg_renderer and
    // poll mark them.
    for (const char* step : { "metadata parse", "GPU initialisation", "pipeline creation", "preview preparation" })
        EXPECT_THAT(infos, ::testing::Contains(StartsWith(std::string("Startup: ") + step + " took "))) << step;
    EXPECT_THAT(infos, ::testing::Contains(StartsWith("Startup: total ")));
    auto debug = capture.messages(Level::Debug);
    EXPECT_THAT(debug, ::testing::Contains(StartsWith("Using SVG content: ")));
    EXPECT_THAT(debug, ::testing::Contains("Parsing metadata..."));
    EXPECT_THAT(debug, ::testing::Contains("Creating render pipeline..."));
    EXPECT_THAT(debug, ::testing::Contains("Pipeline created"));
    EXPECT_THAT(debug, ::testing::Contains("Loading indicator frame presented"));
}

TEST_F(RendererSetupTest, FullScreenWithoutAWindowManagerIsSetUpAtTheScreenSize)
{
    // With no window manager, going full screen before set-up makes the surface configuration take
    // the whole screen size.
    m_window->window()->set_fullscreen();
    auto setup = create_renderer(FaceSource::builtin(std::string(velmora_svg())), m_window, Settings {});
    ASSERT_TRUE(setup.has_value()) << setup.error();
    EXPECT_EQ(setup->config().width, screen_width);
    EXPECT_EQ(setup->config().height, screen_height);
    // The start-up job holds GPU objects until it has answered.
    EXPECT_TRUE(std::holds_alternative<std::unique_ptr<SvgClockRenderer>>(finish(*setup)));
}

TEST_F(RendererSetupTest, FacesThatCannotBeDrawnFailWithTheirTextAndLeaveNothingBehind)
{
    const std::string missing = "/nonexistent/face.svg";
    struct Case {
        std::optional<FaceSource> face;
        std::string error;
    };
    // One case for each step that can fail: the kind check (chosen by extension, in any case, with
    // ".json" read as Lottie), the file read, the metadata parse, the SVG parse and the text-size
    // check.
    const Case cases[] = {
        { value_of(FaceSource::from_path("clock.swf")), "SWF support requires the `swf` feature" },
        { value_of(FaceSource::from_path("clock.json")), "Lottie format not yet implemented" },
        { value_of(FaceSource::from_path("clock.LOTTIE")), "Lottie format not yet implemented" },
        { value_of(FaceSource::from_path(missing)), "Failed to load SVG: No such file or directory" },
        { FaceSource::builtin("<svg xmlns='http://www.w3.org/2000/svg'><metadata><horavanta>"
                              "<rotate id='hand'/></horavanta></metadata></svg>"),
            "Errors in the clock metadata:\n<rotate id=\"hand\">: it needs value" },
        { FaceSource::builtin("<svg"), "Failed to parse SVG: " },
        // A still picture is checked as a face is.
        { FaceSource::builtin("<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'>"
                              "<text y='50' font-size='3e6'>Hello</text></svg>"),
            "the font size of <text> number 1 is 3000000, and text can be laid out at sizes up to 32768" },
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.face) << c.error;
        // A fresh capture for each case, so one case's logs cannot satisfy another case's check.
        platform::log::Capture capture;
        auto setup = create_renderer(*c.face, m_window, Settings {});
        ASSERT_TRUE(setup.is_error());
        EXPECT_THAT(setup.error(), StartsWith(c.error));
        // No surface holds the window any more, and no GPU was asked.
        EXPECT_EQ(m_window.use_count(), 1);
        // No "GPU adapter" line shows that each failure returned before create_window_gpu was
        // called.
        EXPECT_THAT(capture.messages(Level::Info), ::testing::Not(::testing::Contains(StartsWith("GPU adapter"))));
    }

    // A missing file, checked again on its own: only the "Loading SVG file" line is logged,
    // because the read fails before "SVG loaded".
    const auto unreadable = FaceSource::from_path(missing);
    ASSERT_TRUE(unreadable.has_value()) << unreadable.error();
    platform::log::Capture capture;
    (void)create_renderer(*unreadable, m_window, Settings {});
    EXPECT_EQ(capture.messages(Level::Info), std::vector<std::string> { "Loading SVG file: " + missing });
}

TEST(ClearColorOf, BackgroundOrOpaqueBlack)
{
    ClockMetadata metadata;
    auto black = clear_color_of(metadata);
    // A metadata with no background gives opaque black.
    EXPECT_EQ(std::tie(black.r, black.g, black.b, black.a), std::make_tuple(0.0, 0.0, 0.0, 1.0));
    metadata.background = Rgb { 255, 128, 0 };
    auto orange = clear_color_of(metadata);
    // Orange: 255 maps to 1.0, 128 to 128/255 and 0 to 0.0, and alpha stays 1.0.
    EXPECT_EQ(std::tie(orange.r, orange.g, orange.b, orange.a), std::make_tuple(1.0, 128 / 255.0, 0.0, 1.0));
}

}
}
