/*
 * Builds a face's preparation results on worker threads and sends each back once on a one-shot
 * channel. Each start_* function bundles its move-only inputs and passes them to start, which
 * stores them with the sender in a shared job so that a copyable closure can carry them to the
 * thread starter, and returns the receiver. The bodies run on the worker. They derive the scaled
 * and fitted sizes, rasterise the layers and build element renderers, and send either the finished
 * value or the first error. prepare_renderer can first take over a StartupAhead from
 * start_startup_ahead, if it was made for the same window, fill fraction and texts.
 */
#include "core/src/renderer/svg/layers/jobs.h"

#include <functional>
#include <memory>
#include <system_error>

#include <fmt/format.h>

#include "core/src/renderer/svg/element/factory/factory.h"
#include "platform/log/log.h"

namespace horavanta::core {

namespace {

// Log target for the start-up preparation's debug lines.
constexpr const char* renderer_target = "horavanta_core::renderer::svg::renderer";

// std::function needs a copyable callable; the job's inputs and sender are
// move-only, so they travel behind a shared pointer. A job whose thread was
// refused has not run: its inputs are handed back whole.
template<typename Message, typename Inputs, typename Body>
Result<OneShotReceiver<Message>> start(Inputs& inputs, Body body, const StartWorker& start_worker)
{
    // The sender goes into the job and the receiver goes back to the caller, so the caller reads
    // only what the worker's body sends.
    auto [sender, receiver] = make_one_shot<Message>();
    struct Job {
        Inputs inputs;
        OneShotSender<Message> sender;
    };
    auto job = std::make_shared<Job>(Job { std::move(inputs), std::move(sender) });
    auto started = start_worker([job, body = std::move(body)]() mutable {
        body(std::move(job->sender), std::move(job->inputs));
        // Drops this closure's hold on the job as soon as the body returns, together with the
        // moved-from sender and inputs.
        job.reset();
    });
    if (started.is_error()) {
        // Hands the untouched inputs back through the caller's reference. start_style_preparation
        // relies on this to restore its StyleChange.
        inputs = std::move(job->inputs);
        return error(std::move(started).error());
    }
    return std::move(receiver);
}

// Whether a job's answer is still wanted, asked between its steps.
template<typename Message>
std::function<bool()> abandoned_by(const OneShotSender<Message>& sender)
{
    // Captures the sender by reference, so the function may only be called while that sender
    // lives. In the job bodies it is a parameter that outlives every step that polls it.
    return [&sender] { return sender.abandoned(); };
}

}

// Runs the GPU-free steps in the same order as prepare_renderer, and each step only after the one
// before it succeeded. For a 600 x 300 window at 0.9, scaled is 540 x 270 and the preview is
// rasterised at 180 x 90. Elements are prepared only when the preview Result holds images.
StartupAhead prepare_startup_ahead(LayerTexts texts, std::string drawing, const std::vector<ClockElement>& visible,
    PixelSize window, float fill_fraction)
{
    const PixelSize scaled = scaled_size(window.width, window.height, fill_fraction);
    // texts starts empty here because fitted_size and rasterize_layers still read the caller's
    // texts. It is filled at the end.
    StartupAhead ahead { {}, window, fill_fraction, fitted_size(texts, scaled), std::nullopt, std::nullopt };
    if (ahead.fitted.has_value()) {
        ahead.preview = rasterize_layers(texts, preview_size(scaled));
        if (ahead.preview->has_value())
            ahead.elements = prepare_elements_ahead(std::move(drawing), visible, scaled);
    }
    // Moved in last, after its last use. prepare_renderer compares it with its own texts to decide
    // whether the work can be reused.
    ahead.texts = std::move(texts);
    return ahead;
}

// The inputs travel by move into the job. When no thread starts they are discarded with the local,
// and nullopt tells prepare_renderer to do every step itself.
std::optional<AheadReceiver> start_startup_ahead(LayerTexts texts, std::string drawing,
    std::vector<ClockElement> visible, PixelSize window, float fill_fraction)
{
    struct Inputs {
        LayerTexts texts;
        std::string drawing;
        std::vector<ClockElement> visible;
    } inputs { std::move(texts), std::move(drawing), std::move(visible) };
    auto started = start<StartupAhead>(inputs,
        [window, fill_fraction](OneShotSender<StartupAhead> sender, Inputs in) {
            sender.send(prepare_startup_ahead(std::move(in.texts), std::move(in.drawing), in.visible, window,
                fill_fraction));
        },
        start_worker);
    if (started.is_error())
        return std::nullopt;
    return std::move(started).value();
}

// Takes over whatever the ahead job made, then runs each step that is still missing. An error in
// any step becomes the message in place of a PreparedRenderer.
void prepare_renderer(OneShotSender<Result<PreparedRenderer>> sender, LayerTexts texts, std::string drawing,
    std::vector<ClockElement> visible, SharedGpu gpu, PixelSize window, float fill_fraction,
    std::optional<AheadReceiver> ahead, std::uint64_t budget_limit, std::uint64_t clock_limit)
{
    std::optional<StartupAhead> made;
    if (ahead) {
        // Waits for the ahead job's answer. Any other alternative, such as a job that ended
        // without one, leaves made empty.
        auto answer = ahead->receive();
        // The receiver is dropped at once, because the answer has already been taken out of it.
        ahead.reset();
        if (auto* answered = std::get_if<StartupAhead>(&answer))
            made = std::move(*answered);
        // Made for another window (resized meanwhile) or another look: not of use.
        if (made && (made->window != window || made->fill_fraction != fill_fraction || made->texts != texts))
            made.reset();
    }
    // The immediately invoked lambda lets HV_TRY return an error from the lambda rather than from
    // prepare_renderer, so a failure is still sent at the end.
    auto message = [&]() -> Result<PreparedRenderer> {
        const PixelSize scaled = scaled_size(window.width, window.height, fill_fraction);
        // The ahead job's Result is reused even when it is an error. It was computed from the same
        // texts and scaled size, so the message matches the one made without it.
        const PixelSize fitted = HV_TRY(made ? std::move(made->fitted) : fitted_size(texts, scaled));
        HV_DEBUG(renderer_target, "Rendering preview background...");
        // Either the preview made ahead (success or error), or a new rasterisation at a third of
        // the scaled size, which can stop early with an error once the receiver is dropped.
        LayerImages images = HV_TRY(made && made->preview
                ? std::move(*made->preview)
                : rasterize_layers(texts, preview_size(scaled), nullptr, abandoned_by(sender)));
        // The look is counted at full size: the background pass gives each
        // layer that has a preview its full-size image.
        auto budget = TextureBudget::for_look(budget_limit, clock_limit);
        // Reserves each preview's bytes at the fitted size, not at the preview's own size. With
        // 540 x 270 fitted, every present layer is charged as a 540 x 270 texture, and the first
        // reservation that does not fit fails the message.
        HV_TRY(count_at_full_size(images, fitted, budget));
        HV_DEBUG(renderer_target, "Creating element renderers...");
        // The element data made ahead, if any, is passed on. Otherwise nullopt makes
        // create_element_renderers build it all.
        ElementRenderers renderers = HV_TRY(create_element_renderers(gpu.device, gpu.queue, *gpu.pipelines, drawing,
            std::move(visible), window, scaled, fitted, made ? std::move(made->elements) : std::nullopt, budget,
            abandoned_by(sender)));
        HV_DEBUG(renderer_target, "The look's textures take {:.1f} MiB at full size",
            static_cast<double>(budget->used()) / (1024.0 * 1024.0));
        return PreparedRenderer { std::move(images), std::move(renderers), fitted, std::move(budget) };
    }();
    sender.send(std::move(message));
}

// No budget is given, so rasterize_layers charges these images to a default TextureBudget of its
// own.
void render_full_size_background(OneShotSender<Result<LayerImages>> sender, LayerTexts texts, PixelSize full)
{
    // Without a budget handed over, the images are bound by one of their
    // own; the renderer counts them on the look's when it takes them.
    sender.send(rasterize_layers(texts, full, nullptr, abandoned_by(sender)));
}

// Unlike the start-up, rasterises the layers directly at the scaled size, with no preview and no
// work made ahead.
void prepare_style(OneShotSender<Result<PreparedStyle>> sender, StyleChange change, SharedGpu gpu, PixelSize window,
    LookBudget beside)
{
    auto message = [&]() -> Result<PreparedStyle> {
        const PixelSize scaled = scaled_size(window.width, window.height, change.fill_fraction);
        const PixelSize fitted = HV_TRY(fitted_size(change.layers, scaled));
        // A budget beside the look on screen when one is given, otherwise a fresh one from
        // for_look().
        auto budget = beside ? beside->beside() : TextureBudget::for_look();
        LayerImages images = HV_TRY(rasterize_layers(change.layers, scaled, budget, abandoned_by(sender)));
        ElementRenderers renderers = HV_TRY(create_element_renderers(gpu.device, gpu.queue, *gpu.pipelines,
            change.svg, std::move(change.visible), window, scaled, fitted, std::nullopt, budget,
            abandoned_by(sender)));
        // Fields of change are moved only here, after their last use in the steps above.
        return PreparedStyle { std::move(change.svg), std::move(change.layers), std::move(images),
            std::move(renderers), change.fade, fitted, change.fill_fraction, std::move(budget) };
    }();
    sender.send(std::move(message));
}

// window and fill_fraction are plain values captured by the closure. Everything else travels in
// Inputs. When the thread is refused, the inputs, including any ahead receiver, are dropped on
// return.
Result<StartupReceiver> start_renderer_preparation(LayerTexts texts, std::string drawing,
    std::vector<ClockElement> visible, SharedGpu gpu, PixelSize window, float fill_fraction,
    std::optional<AheadReceiver> ahead)
{
    struct Inputs {
        LayerTexts texts;
        std::string drawing;
        std::vector<ClockElement> visible;
        SharedGpu gpu;
        std::optional<AheadReceiver> ahead;
    } inputs { std::move(texts), std::move(drawing), std::move(visible), std::move(gpu), std::move(ahead) };
    return start<Result<PreparedRenderer>>(inputs,
        [window, fill_fraction](OneShotSender<Result<PreparedRenderer>> sender, Inputs in) {
            prepare_renderer(std::move(sender), std::move(in.texts), std::move(in.drawing), std::move(in.visible),
                std::move(in.gpu), window, fill_fraction, std::move(in.ahead));
        },
        start_worker);
}

// The texts themselves are the job's inputs, so a refused start moves them back into this by-value
// parameter.
Result<BackgroundReceiver> start_full_size_background(LayerTexts texts, PixelSize full, const StartWorker& start_with)
{
    return start<Result<LayerImages>>(texts,
        [full](OneShotSender<Result<LayerImages>> sender, LayerTexts in) {
            render_full_size_background(std::move(sender), std::move(in), full);
        },
        start_with);
}

Result<StyleReceiver> start_style_preparation(StyleChange& change, SharedGpu gpu, PixelSize window,
    const StartWorker& start_with, LookBudget beside)
{
    struct Inputs {
        StyleChange change;
        SharedGpu gpu;
    } inputs { std::move(change), std::move(gpu) };
    auto started = start<Result<PreparedStyle>>(inputs,
        [window, beside = std::move(beside)](OneShotSender<Result<PreparedStyle>> sender, Inputs in) {
            prepare_style(std::move(sender), std::move(in.change), std::move(in.gpu), window, beside);
        },
        start_with);
    if (started.is_error())
        change = std::move(inputs.change);
    return started;
}

}
