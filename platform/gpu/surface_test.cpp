// Surfaces on a real X11 window of a private X server.

#include "platform/gpu/gpu.h"
#include "platform/gpu/vulkan_state.h"

// gtest goes before Xlib, which defines macros such as None and Bool.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/testing/xvfb.h"

namespace horavanta::platform::gpu {
namespace {

// Each test gets its own Xvfb server at 640x480, one mapped 320x240 window, an instance, a surface
// on that window, an adapter requested for that surface, and a device. A fatal assertion in SetUp
// skips the test body, but gtest still runs TearDown.
class SurfaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto server = testing::Xvfb::start(640, 480);
        ASSERT_TRUE(server.has_value()) << server.error();
        // The server lives as long as the fixture, so it outlasts the display that TearDown
        // closes.
        m_server.emplace(std::move(*server));
        m_display = XOpenDisplay(m_server->display().c_str());
        ASSERT_NE(m_display, nullptr);
        const int screen = DefaultScreen(m_display);
        m_window = XCreateSimpleWindow(m_display, RootWindow(m_display, screen), 0, 0, 320, 240, 0,
            BlackPixel(m_display, screen), BlackPixel(m_display, screen));
        // XSync waits until the server has handled the map, so the window exists at its full size
        // before the surface is made and queried.
        XMapWindow(m_display, m_window);
        XSync(m_display, False);

        auto instance = Instance::create();
        ASSERT_TRUE(instance.has_value()) << instance.error();
        m_instance = *instance;
        auto surface = m_instance.create_surface(XlibWindow { m_display, m_window });
        ASSERT_TRUE(surface.has_value()) << surface.error();
        m_surface = *surface;
        RequestAdapterOptions options;
        // The options point at m_surface, which is a fixture member, so the pointer stays valid
        // through the request.
        options.compatible_surface = &m_surface;
        auto adapter = m_instance.request_adapter(options);
        ASSERT_TRUE(adapter.has_value()) << adapter.error();
        m_adapter = *adapter;
        auto device = m_adapter.request_device();
        ASSERT_TRUE(device.has_value()) << device.error();
        m_device = *device;
    }

    // TearDown also runs after a SetUp that stopped partway, so it checks what exists. A null
    // display means none was opened. A window of 0 means none was made, or a test already
    // destroyed it.
    void TearDown() override
    {
        // The surface goes before the window it shows.
        m_surface = Surface();
        // The device is released after the surface. The instance and adapter are kept until the
        // fixture itself is destroyed.
        m_device = Device();
        if (m_display != nullptr) {
            if (m_window != 0)
                XDestroyWindow(m_display, m_window);
            XCloseDisplay(m_display);
        }
    }

    // The configuration the clock uses: the first format that is not sRGB (the
    // first of all when each is), the first present and alpha modes, latency 2.
    SurfaceConfiguration configuration(std::uint32_t width, std::uint32_t height) const
    {
        // Capabilities are queried on every call, so they reflect the window as it is now. EXPECT
        // is used here rather than ASSERT, because gtest allows ASSERT only in functions that
        // return void.
        const SurfaceCapabilities capabilities = m_surface.capabilities(m_adapter);
        EXPECT_FALSE(capabilities.formats.empty());
        EXPECT_FALSE(capabilities.present_modes.empty());
        EXPECT_FALSE(capabilities.alpha_modes.empty());
        SurfaceConfiguration configuration;
        // Example: formats [Bgra8UnormSrgb, Bgra8Unorm] give Bgra8Unorm, while [Rgba8UnormSrgb]
        // alone falls back to Rgba8UnormSrgb.
        auto format = std::find_if(capabilities.formats.begin(), capabilities.formats.end(),
            [](TextureFormat candidate) { return !is_srgb(candidate); });
        configuration.format = format != capabilities.formats.end() ? *format : capabilities.formats.front();
        configuration.width = width;
        configuration.height = height;
        configuration.present_mode = capabilities.present_modes.front();
        configuration.alpha_mode = capabilities.alpha_modes.front();
        configuration.desired_maximum_frame_latency = 2;
        return configuration;
    }

    // Clears the surface's next texture to `color` and presents it.
    void draw_frame(Color color)
    {
        // A failed ASSERT here returns only from this helper, and the calling test goes on
        // running.
        auto frame = m_surface.current_texture();
        ASSERT_TRUE(frame.has_value()) << frame.error().message;
        auto view = frame->texture.create_view();
        auto encoder = m_device.create_command_encoder("Frame Encoder");
        ASSERT_TRUE(view.has_value() && encoder.has_value());
        // There is one color attachment, cleared to `color` and stored, with no draws, so the
        // whole image ends up that color.
        encoder->begin_render_pass({ "Frame Pass", { { *view, LoadOp::Clear, StoreOp::Store, color } } }).end();
        auto commands = encoder->finish();
        ASSERT_TRUE(commands.has_value()) << commands.error();
        ASSERT_TRUE(m_device.queue().submit(*commands).has_value());
        auto presented = m_surface.present();
        ASSERT_TRUE(presented.has_value()) << presented.error();
    }

    // The window's pixel at (x, y) as 0xRRGGBB, once the server has shown it.
    unsigned long window_pixel(int x, int y)
    {
        (void)m_device.queue().wait_idle();
        // The queue wait before this line lets submitted GPU work finish. XSync then makes the
        // server handle everything sent on this connection before the read.
        XSync(m_display, False);
        XImage* image = XGetImage(m_display, m_window, x, y, 1, 1, AllPlanes, ZPixmap);
        // The fallback value is larger than 0xffffff, so it can never equal a masked pixel, and
        // any color comparison fails.
        if (image == nullptr)
            return 0xdeadbeef;
        // The mask keeps the low 24 bits, so the result is comparable with 0xRRGGBB values such as
        // 0xff0000.
        const unsigned long pixel = XGetPixel(image, 0, 0) & 0xffffff;
        XDestroyImage(image);
        return pixel;
    }

    // Empty until SetUp starts the server.
    std::optional<testing::Xvfb> m_server;
    Display* m_display { nullptr };
    ::Window m_window { 0 };
    // These default-constructed handles are filled in by SetUp. Assigning a default-constructed
    // Surface or Device later drops what the handle held.
    Instance m_instance;
    Surface m_surface;
    Adapter m_adapter;
    Device m_device;
};

// Checks that at least one non-sRGB format is offered, that render-attachment use is allowed, and
// that the helper really picks a non-sRGB format.
TEST_F(SurfaceTest, OffersAFormatThatIsNotSrgb)
{
    const SurfaceCapabilities capabilities = m_surface.capabilities(m_adapter);
    EXPECT_TRUE(std::any_of(capabilities.formats.begin(), capabilities.formats.end(),
        [](TextureFormat format) { return !is_srgb(format); }));
    EXPECT_TRUE(has_all(capabilities.usages, TextureUsage::RenderAttachment));
    EXPECT_FALSE(is_srgb(configuration(320, 240).format));
}

// Four blue frames cycle through the swapchain images before a red one. The center pixel (160,
// 120) must show the last frame presented.
TEST_F(SurfaceTest, FramesAreAcquiredDrawnAndPresented)
{
    ASSERT_TRUE(m_surface.configure(m_device, configuration(320, 240)).has_value());
    for (int i = 0; i < 4; ++i)
        draw_frame({ 0.0, 0.0, 1.0, 1.0 });
    draw_frame({ 1.0, 0.0, 0.0, 1.0 });
    EXPECT_EQ(window_pixel(160, 120), 0xff0000u);
}

// After a resize, acquiring a frame reports Outdated, and configuring again at the old size is
// refused. Only a configuration at the new size lets frames through again.
TEST_F(SurfaceTest, AResizeFailsAcquisitionOnceUntilConfiguredAgain)
{
    ASSERT_TRUE(m_surface.configure(m_device, configuration(320, 240)).has_value());
    draw_frame({ 0.0, 1.0, 0.0, 1.0 });

    XResizeWindow(m_display, m_window, 400, 300);
    XSync(m_display, False);
    auto outdated = m_surface.current_texture();
    ASSERT_TRUE(outdated.is_error());
    EXPECT_EQ(outdated.error().kind, SurfaceErrorKind::Outdated);
    EXPECT_EQ(outdated.error().message, "The window is 400x300 now, the surface is configured for 320x240");
    auto stale = m_surface.configure(m_device, configuration(320, 240));
    ASSERT_TRUE(stale.is_error());
    EXPECT_EQ(stale.error(), "The window is 400x300, the surface cannot be configured for 320x240");

    ASSERT_TRUE(m_surface.configure(m_device, configuration(400, 300)).has_value());
    auto frame = m_surface.current_texture();
    ASSERT_TRUE(frame.has_value()) << frame.error().message;
    EXPECT_EQ(frame->texture.size().width, 400u);
    EXPECT_EQ(frame->texture.size().height, 300u);
    // A frame that was acquired but never drawn can still be presented.
    ASSERT_TRUE(m_surface.present().has_value());
    draw_frame({ 0.0, 1.0, 0.0, 1.0 });
    // Pixel (390, 290) lies inside 400x300 but outside the old 320x240, so green there shows that
    // the new size is drawn.
    EXPECT_EQ(window_pixel(390, 290), 0x00ff00u);
}

// The owner passed at creation must stay alive while any Surface handle that shares the state
// still exists.
TEST_F(SurfaceTest, HoldsTheWindowOwnerUntilItsLastHandleGoes)
{
    auto owner = std::make_shared<int>(7);
    const std::weak_ptr<int> watched = owner;
    auto surface = m_instance.create_surface(XlibWindow { m_display, m_window }, std::move(owner));
    ASSERT_TRUE(surface.has_value()) << surface.error();
    ASSERT_TRUE(surface->configure(m_device, configuration(320, 240)).has_value());
    Surface copy = *surface;
    // Assigning an error to the Result drops the Surface it held. The copy still shares the state,
    // so the owner survives.
    surface = error("released");
    EXPECT_FALSE(watched.expired());
    copy = Surface();
    EXPECT_TRUE(watched.expired());
}

// Commands recorded against a frame are refused at submit once the surface has been configured
// again, even at the same size. The old texture can no longer make views. A new frame still draws.
TEST_F(SurfaceTest, FramesRecordedBeforeAConfigurationAreRefusedAtSubmit)
{
    ASSERT_TRUE(m_surface.configure(m_device, configuration(320, 240)).has_value());
    auto frame = m_surface.current_texture();
    ASSERT_TRUE(frame.has_value()) << frame.error().message;
    auto view = frame->texture.create_view();
    auto encoder = m_device.create_command_encoder("SvgClock Render Encoder");
    ASSERT_TRUE(view.has_value() && encoder.has_value());
    encoder->begin_render_pass({ "SvgClock Render Pass", { { *view, LoadOp::Clear, StoreOp::Store, { 0, 0, 1, 1 } } } })
        .end();
    auto commands = encoder->finish();
    ASSERT_TRUE(commands.has_value()) << commands.error();

    // The old images are gone with the new configuration.
    ASSERT_TRUE(m_surface.configure(m_device, configuration(320, 240)).has_value());
    auto submitted = m_device.queue().submit(*commands);
    ASSERT_TRUE(submitted.is_error());
    EXPECT_EQ(submitted.error(), "A command buffer draws into a surface texture of an earlier configuration");
    EXPECT_TRUE(frame->texture.create_view().is_error());
    draw_frame({ 1.0, 0.0, 0.0, 1.0 });
    EXPECT_EQ(window_pixel(10, 10), 0xff0000u);
}

// A failed recording leaves the acquired image untouched. present() must still mark it as handed
// over, and the next frame must then draw normally.
TEST_F(SurfaceTest, AFrameWhoseCommandsAreNeverSubmittedIsStillHandedOverAtPresent)
{
    ASSERT_TRUE(m_surface.configure(m_device, configuration(320, 240)).has_value());
    auto frame = m_surface.current_texture();
    ASSERT_TRUE(frame.has_value()) << frame.error().message;
    // `fresh` stays true from acquisition until a submit that draws into the image, or present(),
    // clears it. The test checks both paths.
    const auto& image = detail::Access::state(frame->texture);
    auto view = frame->texture.create_view();
    ASSERT_TRUE(view.has_value());
    {
        // A recording that fails: its pass never reaches the GPU.
        auto encoder = m_device.create_command_encoder("SvgClock Render Encoder");
        ASSERT_TRUE(encoder.has_value());
        // The pass has only default attachment settings and a draw with no pipeline set, and
        // finish() is expected to fail.
        RenderPass pass = encoder->begin_render_pass({ "SvgClock Render Pass", { { *view } } });
        pass.draw(3);
        pass.end();
        EXPECT_TRUE(encoder->finish().is_error());
    }
    // So present() must still move the never-drawn image into its presentable layout.
    EXPECT_TRUE(image->fresh);
    ASSERT_TRUE(m_surface.present().has_value());
    EXPECT_FALSE(image->fresh);

    auto next = m_surface.current_texture();
    ASSERT_TRUE(next.has_value()) << next.error().message;
    auto next_view = next->texture.create_view();
    auto encoder = m_device.create_command_encoder("SvgClock Render Encoder");
    ASSERT_TRUE(next_view.has_value() && encoder.has_value());
    encoder->begin_render_pass({ "SvgClock Render Pass", { { *next_view, LoadOp::Clear, StoreOp::Store, { 1, 0, 0, 1 } } } })
        .end();
    auto commands = encoder->finish();
    ASSERT_TRUE(commands.has_value()) << commands.error();
    EXPECT_TRUE(detail::Access::state(next->texture)->fresh);
    ASSERT_TRUE(m_device.queue().submit(*commands).has_value());
    EXPECT_FALSE(detail::Access::state(next->texture)->fresh);
    ASSERT_TRUE(m_surface.present().has_value());
    EXPECT_EQ(window_pixel(10, 10), 0xff0000u);
}

// After the window is destroyed, acquisition reports Lost rather than crashing, no formats are
// offered, and configuring is refused.
TEST_F(SurfaceTest, ADestroyedWindowFailsAcquisitionWithoutACrash)
{
    const SurfaceConfiguration config = configuration(320, 240);
    ASSERT_TRUE(m_surface.configure(m_device, config).has_value());
    draw_frame({ 0.0, 1.0, 0.0, 1.0 });
    XDestroyWindow(m_display, m_window);
    XSync(m_display, False);
    // Zero tells TearDown not to destroy the window a second time.
    m_window = 0;

    auto frame = m_surface.current_texture();
    ASSERT_TRUE(frame.is_error());
    EXPECT_EQ(frame.error().kind, SurfaceErrorKind::Lost);
    EXPECT_EQ(frame.error().message, "The surface is lost: the device cannot present to it");
    EXPECT_TRUE(m_surface.capabilities(m_adapter).formats.empty());
    auto configured = m_surface.configure(m_device, config);
    ASSERT_TRUE(configured.is_error());
    EXPECT_EQ(configured.error(), "The device cannot present to this surface");
}

// Three configurations that must be refused, each with its exact message. After all three fail,
// the surface has no configuration, and acquisition reports NotConfigured.
TEST_F(SurfaceTest, ConfigurationsTheSurfaceCannotTakeAreRefused)
{
    struct Case {
        const char* name;
        SurfaceConfiguration configuration;
        const char* message;
    };
    SurfaceConfiguration oversized = configuration(9000, 240);
    SurfaceConfiguration empty = configuration(0, 240);
    SurfaceConfiguration undefined = configuration(320, 240);
    // Rgba16Float is expected to be missing from the formats this surface offers.
    undefined.format = TextureFormat::Rgba16Float;
    const Case cases[] = {
        { "oversized", oversized, "Surface size 9000x240 exceeds the limit of 8192 pixels a side" },
        { "empty", empty, "Surface size 0x240 is empty" },
        { "format not offered", undefined, "The surface does not offer the format Rgba16Float" },
    };
    for (const Case& c : cases) {
        auto configured = m_surface.configure(m_device, c.configuration);
        ASSERT_TRUE(configured.is_error()) << c.name;
        EXPECT_EQ(configured.error(), c.message);
    }
    auto unconfigured = m_surface.current_texture();
    ASSERT_TRUE(unconfigured.is_error());
    EXPECT_EQ(unconfigured.error().kind, SurfaceErrorKind::NotConfigured);
}

}
}
