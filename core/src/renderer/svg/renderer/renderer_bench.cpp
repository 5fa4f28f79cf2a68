// One full frame of the built-in clock at 1920 x 1080, offscreen, beside an
// empty render pass of the same size: what the clock costs every second.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>

#include "core/src/face/face.h"
#include "core/src/renderer/svg/renderer/testing/offscreen_testing.h"
#include "core/src/view/local_time/local_time.h"
#include "platform/log/log.h"
#include "platform/testing/xvfb.h"
#include "platform/window/window.h"

namespace horavanta::core {
namespace {

namespace gpu = platform::gpu;

constexpr PixelSize window { 1920, 1080 };
constexpr ClockTime moment { 10, 8, 42, 0 };

struct Bench {
    testing::Gpu gpu;
    gpu::Texture target;
    gpu::TextureView view;
    std::unique_ptr<SvgClockRenderer> renderer;
};

Bench& bench()
{
    static Bench* made = [] {
        auto* bench = new Bench;
        bench->gpu = testing::create_gpu().value();
        bench->target = testing::create_target(bench->gpu.device, window).value();
        bench->view = bench->target.create_view().value();
        bench->renderer = testing::offscreen_renderer(bench->gpu, velmora_svg(), {}, window, moment).value();
        testing::settle(*bench->renderer, moment);
        return bench;
    }();
    return *made;
}

// CPU time of the whole process: the software driver renders on threads of
// its own, so the calling thread's time alone says little.
double process_cpu_ms()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

void count_process_cpu(benchmark::State& state, double start_ms)
{
    state.counters["process_cpu_ms"] = benchmark::Counter((process_cpu_ms() - start_ms) / static_cast<double>(state.iterations()));
}

void submit_and_wait(Bench& b, gpu::CommandEncoder& encoder, benchmark::State& state)
{
    auto commands = encoder.finish();
    if (!commands || !b.gpu.queue.submit(*commands) || !b.gpu.queue.wait_idle())
        state.SkipWithError("the frame was not drawn");
}

void EmptyPass(benchmark::State& state)
{
    Bench& b = bench();
    const double cpu_start = process_cpu_ms();
    for (auto _ : state) {
        auto encoder = b.gpu.device.create_command_encoder("Empty Encoder").value();
        encoder.begin_render_pass({ "Empty Pass", { { b.view, gpu::LoadOp::Clear, gpu::StoreOp::Store, {} } } }).end();
        submit_and_wait(b, encoder, state);
    }
    count_process_cpu(state, cpu_start);
}
BENCHMARK(EmptyPass)->Unit(benchmark::kMillisecond);

void ClockFrame(benchmark::State& state)
{
    Bench& b = bench();
    const double cpu_start = process_cpu_ms();
    for (auto _ : state) {
        b.renderer->update_elements(moment);
        auto encoder = b.gpu.device.create_command_encoder("SvgClock Render Encoder").value();
        if (!b.renderer->record_frame(encoder, b.view, SvgClockRenderer::Clock::now()))
            state.SkipWithError("the frame was not recorded");
        submit_and_wait(b, encoder, state);
    }
    count_process_cpu(state, cpu_start);
}
BENCHMARK(ClockFrame)->Unit(benchmark::kMillisecond);


// The built-in face whose seconds show on even seconds only, so that its
// style changes every second and a full look is prepared each time.
std::string blinking_velmora()
{
    std::string text(velmora_svg());
    const std::string shown = "<show id=\"second_tens second_ones\" value=\"$seconds\"/>";
    text.replace(text.find(shown), shown.size(), "<show id=\"second_tens second_ones\" value=\"$second % 2 == 0\"/>");
    return text;
}

// Frames every 16 ms for 3 s while the style changes every second: the
// longest time the drawing thread spends on one frame (preparation runs on
// the workers), without presenting, and with the wait for the GPU.
void StyleChangeFrames(benchmark::State& state)
{
    Bench& b = bench();
    const std::string face = blinking_velmora();
    for (auto _ : state) {
        auto renderer = testing::offscreen_renderer(b.gpu, face, {}, window, moment).value();
        testing::settle(*renderer, moment);
        using Clock = SvgClockRenderer::Clock;
        const Clock::time_point start = Clock::now();
        double longest_ms = 0;
        double longest_follow_ms = 0;
        double longest_with_gpu_ms = 0;
        int frames = 0;
        int looks = 0;
        bool pending = false;
        while (Clock::now() - start < std::chrono::seconds(3)) {
            const Clock::time_point frame_start = Clock::now();
            ClockTime time = moment;
            time.second = static_cast<std::uint32_t>((frame_start - start) / std::chrono::seconds(1));
            renderer->follow_style(time, frame_start);
            longest_follow_ms = std::max(longest_follow_ms,
                std::chrono::duration<double, std::milli>(Clock::now() - frame_start).count());
            if (pending && !renderer->style_pending())
                ++looks;
            pending = renderer->style_pending();
            renderer->update_elements(time);
            auto encoder = b.gpu.device.create_command_encoder("SvgClock Render Encoder").value();
            (void)renderer->record_frame(encoder, b.view, frame_start);
            auto commands = encoder.finish();
            if (!commands || !b.gpu.queue.submit(*commands))
                state.SkipWithError("the frame was not drawn");
            // What the event-loop thread spends; the software driver then
            // renders on its own threads.
            const Clock::time_point frame_end = Clock::now();
            longest_ms = std::max(longest_ms, std::chrono::duration<double, std::milli>(frame_end - frame_start).count());
            (void)b.gpu.queue.wait_idle();
            longest_with_gpu_ms = std::max(longest_with_gpu_ms,
                std::chrono::duration<double, std::milli>(Clock::now() - frame_start).count());
            ++frames;
            std::this_thread::sleep_until(frame_start + std::chrono::milliseconds(16));
        }
        state.counters["longest_frame_ms"] = longest_ms;
        state.counters["longest_style_step_ms"] = longest_follow_ms;
        state.counters["longest_with_gpu_ms"] = longest_with_gpu_ms;
        state.counters["frames"] = frames;
        state.counters["looks_swapped"] = looks;
    }
}
BENCHMARK(StyleChangeFrames)->Iterations(1)->Unit(benchmark::kMillisecond);

double peak_rss_mb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// From window creation to the first loading-indicator frame and to the first
// clock frame, on a full-screen window of a 1920 x 1080 X server, and the
// peak resident memory after 3 s of running clock. Run it alone
// (--benchmark_filter=StartUp) for a memory figure of the clock only.
void StartUp(benchmark::State& state)
{
    // HORAVANTA_LOG=info shows the steps' Timing records.
    platform::log::init_from_environment();
    auto server = platform::testing::Xvfb::start(1920, 1080);
    if (!server) {
        state.SkipWithError(server.error().c_str());
        return;
    }
    auto loop = platform::window::EventLoop::create(server->display()).value();
    for (auto _ : state) {
        using Clock = SvgClockRenderer::Clock;
        const Clock::time_point created = Clock::now();
        platform::window::WindowAttributes attributes;
        attributes.title = "Horavanta";
        attributes.visible = false;
        auto window = std::make_shared<RenderWindow>(loop->create_window(attributes).value());
        window->window()->set_fullscreen();
        auto setup = create_renderer(FaceSource::builtin(std::string(velmora_svg())), window, {});
        if (!setup) {
            state.SkipWithError(setup.error().c_str());
            return;
        }
        const Clock::time_point indicator = setup->loading_last_frame().value_or(created);
        std::unique_ptr<SvgClockRenderer> renderer;
        while (!renderer) {
            SetupPoll polled = setup->poll();
            if (auto* failed = std::get_if<std::string>(&polled)) {
                state.SkipWithError(failed->c_str());
                return;
            }
            if (auto* ready = std::get_if<std::unique_ptr<SvgClockRenderer>>(&polled))
                renderer = std::move(*ready);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        renderer->render(local_clock_time_now());
        const Clock::time_point first_clock = Clock::now();
        const Clock::time_point until = first_clock + std::chrono::seconds(3);
        while (Clock::now() < until) {
            renderer->render(local_clock_time_now());
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        state.counters["first_indicator_ms"] = std::chrono::duration<double, std::milli>(indicator - created).count();
        state.counters["first_clock_ms"] = std::chrono::duration<double, std::milli>(first_clock - created).count();
        state.counters["peak_rss_mb"] = peak_rss_mb();
    }
}
BENCHMARK(StartUp)->Iterations(1)->Unit(benchmark::kMillisecond);
}
}
