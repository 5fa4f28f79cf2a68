// The built-in face's element renderers in a 1920 x 1080 window at the
// default fill of 0.9: preparing them (glyph sets rendered, cropped and
// uploaded), and recording and submitting one frame of all of them beside
// an empty render pass of the same size. Each iteration waits for the GPU.

#include <string>

#include <benchmark/benchmark.h>

#include "core/src/face/face.h"
#include "core/src/metadata/parser/parser.h"
#include "core/src/renderer/svg/element/factory/factory.h"
#include "core/src/renderer/testing/gpu_fixture.h"
#include "core/src/svg/bounds/bounds.h"

namespace horavanta::core {
namespace {

namespace gpu = platform::gpu;

constexpr PixelSize window { 1920, 1080 };
constexpr PixelSize scaled { 1728, 972 };

struct Face {
    testing::Gpu gpu;
    ClockPipelines pipelines;
    std::string drawing;
    std::vector<ClockElement> elements;
    PixelSize fitted;
    gpu::Texture target;
};

// Built once for all benchmarks; none when something fails.
const Face* face()
{
    static const auto built = []() -> Result<Face> {
        Face face;
        face.gpu = HV_TRY(testing::create_gpu());
        face.pipelines = HV_TRY(create_pipelines(face.gpu.device, gpu::TextureFormat::Bgra8Unorm));
        const auto metadata = HV_TRY(parse_metadata(velmora_svg(), {}));
        face.drawing = metadata.bounds ? HV_TRY(apply_bounds(velmora_svg(), *metadata.bounds)) : std::string(velmora_svg());
        face.elements = metadata.elements;
        face.fitted = testing::fit(HV_TRY(parse_svg_tree(face.drawing)).size(), scaled);
        face.target = HV_TRY(testing::create_target(face.gpu.device, window, gpu::TextureFormat::Bgra8Unorm));
        HV_TRY(write_fitted_quad(face.gpu.queue, face.pipelines, face.fitted, window));
        return face;
    }();
    return built.has_value() ? &built.value() : nullptr;
}

Result<ElementRenderers> prepare(const Face& face)
{
    return create_element_renderers(
        face.gpu.device, face.gpu.queue, face.pipelines, face.drawing, face.elements, window, scaled, face.fitted);
}

void BM_PrepareElementRenderers(benchmark::State& state)
{
    const Face* built = face();
    if (built == nullptr) {
        state.SkipWithError("no GPU or no face");
        return;
    }
    for (auto _ : state) {
        auto renderers = prepare(*built);
        if (renderers.is_error() || built->gpu.queue.wait_idle().is_error()) {
            state.SkipWithError("preparation failed");
            return;
        }
        benchmark::DoNotOptimize(renderers);
    }
}
BENCHMARK(BM_PrepareElementRenderers)->Unit(benchmark::kMillisecond);

// One frame at 12:34:56: every element updated, drawn in one pass, submitted.
void BM_FrameOfAllElements(benchmark::State& state)
{
    const Face* built = face();
    auto renderers = built != nullptr ? prepare(*built) : Result<ElementRenderers>(error("no GPU or no face"));
    if (renderers.is_error()) {
        state.SkipWithError(renderers.error().c_str());
        return;
    }
    const auto view = built->target.create_view().value();
    std::uint32_t millisecond = 0;
    for (auto _ : state) {
        for (auto& renderer : *renderers)
            renderer->update(built->gpu.queue, { 12, 34, 56, millisecond });
        millisecond = (millisecond + 16) % 1000;
        auto encoder = built->gpu.device.create_command_encoder("SvgClock Render Encoder").value();
        testing::record_clock_pass(encoder, view, built->pipelines, { 0, 0, 0, 1 }, {}, *renderers);
        if (testing::submit_and_wait(built->gpu, encoder).is_error()) {
            state.SkipWithError("frame failed");
            return;
        }
    }
}
BENCHMARK(BM_FrameOfAllElements)->Unit(benchmark::kMicrosecond);

// The floor of every frame: a cleared pass of the window's size.
void BM_EmptyPass(benchmark::State& state)
{
    const Face* built = face();
    if (built == nullptr) {
        state.SkipWithError("no GPU or no face");
        return;
    }
    const auto view = built->target.create_view().value();
    for (auto _ : state) {
        auto encoder = built->gpu.device.create_command_encoder("Empty Encoder").value();
        encoder.begin_render_pass({ "Empty Pass", { { view, gpu::LoadOp::Clear, gpu::StoreOp::Store, { 0, 0, 0, 1 } } } })
            .end();
        if (testing::submit_and_wait(built->gpu, encoder).is_error()) {
            state.SkipWithError("frame failed");
            return;
        }
    }
}
BENCHMARK(BM_EmptyPass)->Unit(benchmark::kMicrosecond);

}
}
