/*
 * Creates GPU devices and offscreen targets for rendering tests, draws one clock pass into a
 * target and reads the pixels back as RGBA. Drawing keeps a parsed SVG and its glyph cache, and
 * ElementContexts are built from it. The other helpers fit sizes, compare colours within a
 * tolerance, submit work and wait, and build pixmaps of one colour.
 */
#include "core/src/renderer/testing/gpu_fixture.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "core/src/renderer/gpu/pipelines/saturate.h"
#include "core/src/renderer/svg/clock_pass/clock_pass.h"

namespace horavanta::core::testing {

namespace gpu = platform::gpu;

Result<Gpu> create_gpu(const gpu::Limits& limits)
{
    // Deliberately never destroyed: see the header.
    static gpu::Instance* const kept = [] {
        // The lambda runs only once, so if the instance cannot be created `kept` stays null and
        // every later call fails at once without trying again.
        auto instance = gpu::Instance::create();
        return instance.has_value() ? new gpu::Instance(std::move(instance).value()) : nullptr;
    }();
    if (kept == nullptr)
        return error("no GPU instance");
    // Each call requests a new adapter and device from the one kept instance, so each test gets
    // its own device with the given `limits`.
    auto adapter = HV_TRY(kept->request_adapter());
    auto device = HV_TRY(adapter.request_device(gpu::DeviceDescriptor { {}, limits }));
    auto queue = device.queue();
    return Gpu { std::move(device), std::move(queue) };
}

Result<gpu::Texture> create_target(const gpu::Device& device, PixelSize size, gpu::TextureFormat format)
{
    return device.create_texture({ "Target", { size.width, size.height }, format,
        gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc | gpu::TextureUsage::TextureBinding });
}

Result<std::vector<platform::svg::Rgba8>> read_pixels(const gpu::Device& device, const gpu::Texture& target)
{
    const auto bytes = HV_TRY(gpu::read_texture(device, target));
    // Both BGRA formats, sRGB or not, need their red and blue bytes swapped; every other format is
    // read in stored byte order.
    const bool bgra = target.format() == gpu::TextureFormat::Bgra8Unorm
        || target.format() == gpu::TextureFormat::Bgra8UnormSrgb;
    std::vector<platform::svg::Rgba8> pixels;
    pixels.reserve(bytes.size() / 4);
    // Stepping by four while i + 3 is in range drops a trailing group of fewer than four bytes;
    // for example, BGRA bytes 10, 20, 30, 255 become R 30, G 20, B 10, A 255.
    for (std::size_t i = 0; i + 3 < bytes.size(); i += 4) {
        if (bgra)
            pixels.push_back({ bytes[i + 2], bytes[i + 1], bytes[i], bytes[i + 3] });
        else
            pixels.push_back({ bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3] });
    }
    return pixels;
}

void record_clock_pass(gpu::CommandEncoder& encoder, const gpu::TextureView& target, const ClockPipelines& pipelines,
    gpu::Color clear, const LayerTextures& layers, const ElementRenderers& elements, std::optional<QuadPlacement> placement)
{
    // Delegates to the draw_clock overload that takes an encoder and a view.
    draw_clock(encoder, target, pipelines, clear, layers, elements, placement);
}

Status<> draw_clock(const Gpu& gpu, const gpu::Texture& target, const ClockPipelines& pipelines, gpu::Color clear,
    const LayerTextures& layers, const ElementRenderers& elements, std::optional<QuadPlacement> placement)
{
    const auto view = HV_TRY(target.create_view());
    auto encoder = HV_TRY(gpu.device.create_command_encoder("Test Encoder"));
    record_clock_pass(encoder, view, pipelines, clear, layers, elements, placement);
    const auto commands = HV_TRY(encoder.finish());
    // Returns once the commands are submitted and does not wait for the queue to go idle, as
    // submit_and_wait does.
    return gpu.queue.submit(commands);
}

ElementContext Drawing::context(
    const Gpu& gpu, const ClockPipelines& pipelines, PixelSize window, PixelSize scaled, PixelSize fitted)
{
    return { gpu.device, gpu.queue, pipelines, text, tree, glyph_sets, window, scaled, fitted };
}

Result<std::unique_ptr<Drawing>> parse_drawing(std::string text)
{
    auto tree = HV_TRY(parse_svg_tree(text));
    // The tree is parsed from `text` before the text moves into the Drawing, and the glyph-set
    // cache starts empty; because the Drawing lives behind a unique_ptr, its members stay in place
    // while contexts borrow them.
    return std::unique_ptr<Drawing>(new Drawing { std::move(text), std::move(tree), {} });
}

PixelSize fit(DrawingSize drawing, PixelSize box)
{
    // The smaller ratio keeps the drawing inside the box: a 200 by 100 drawing in a 300 by 300 box
    // gives min(1.5, 3) = 1.5, so the result is 300 by 150.
    const float scale = std::fmin(
        static_cast<float>(box.width) / drawing.width, static_cast<float>(box.height) / drawing.height);
    return { saturate_u32(drawing.width * scale), saturate_u32(drawing.height * scale) };
}

bool near_rgba(platform::svg::Rgba8 a, platform::svg::Rgba8 b, int tolerance)
{
    // Channels are compared as int, so x - y can go negative and abs gives the distance; with
    // tolerance 1, 10 against 12 is not near.
    const auto close = [tolerance](int x, int y) { return std::abs(x - y) <= tolerance; };
    return close(a.r, b.r) && close(a.g, b.g) && close(a.b, b.b) && close(a.a, b.a);
}

Status<> submit_and_wait(const Gpu& gpu, gpu::CommandEncoder& encoder)
{
    const auto commands = HV_TRY(encoder.finish());
    // A failed submit returns before wait_idle is reached.
    HV_TRY(gpu.queue.submit(commands));
    return gpu.queue.wait_idle();
}

std::optional<std::vector<ClockElement>> all_made(const std::vector<std::optional<ClockElement>>& elements)
{
    std::vector<ClockElement> made;
    // Stops at the first empty element; an empty input gives an empty vector rather than nothing.
    for (const auto& element : elements) {
        if (!element)
            return std::nullopt;
        made.push_back(*element);
    }
    return made;
}

platform::svg::Pixmap solid_pixmap(std::uint32_t width, std::uint32_t height, platform::svg::Rgba8 straight)
{
    auto pixmap = platform::svg::Pixmap::create(width, height).value();
    pixmap.fill(straight.r, straight.g, straight.b, straight.a);
    return pixmap;
}

}
