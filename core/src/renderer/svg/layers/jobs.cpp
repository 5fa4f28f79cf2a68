#include "core/src/renderer/svg/layers/jobs.h"

#include <system_error>

#include <fmt/format.h>

#include "core/src/renderer/svg/element/factory/factory.h"
#include "platform/log/log.h"

namespace horavanta::core {

namespace {

constexpr const char* renderer_target = "horavanta_core::renderer::svg::renderer";

// std::function needs a copyable callable; the job's sender and inputs are
// move-only, so they travel behind a shared pointer.
template<typename Message, typename Body>
Result<OneShotReceiver<Message>> start(Body body)
{
    auto [sender, receiver] = make_one_shot<Message>();
    auto job = std::make_shared<Body>(std::move(body));
    auto owned_sender = std::make_shared<OneShotSender<Message>>(std::move(sender));
    HV_TRY(start_worker([job, owned_sender]() mutable {
        (*job)(std::move(*owned_sender));
        job.reset();
        owned_sender.reset();
    }));
    return std::move(receiver);
}

// Counts, for each preview image, the full-size image of the fitted size.
Status<> reserve_full_size_layers(TextureBudget& budget, const LayerImages& previews, PixelSize fitted)
{
    for (std::size_t i = 0; i < previews.size(); ++i)
        if (previews[i])
            HV_TRY(budget.reserve(texture_bytes(fitted.width, fitted.height), fmt::format("layer {}", i)));
    return Ok {};
}

}

StartupAhead prepare_startup_ahead(LayerTexts texts, std::string drawing, const std::vector<ClockElement>& visible,
    PixelSize window, float fill_fraction)
{
    const PixelSize scaled = scaled_size(window.width, window.height, fill_fraction);
    StartupAhead ahead { {}, window, fill_fraction, fitted_size(texts, scaled), std::nullopt, std::nullopt };
    if (ahead.fitted.has_value()) {
        ahead.preview = rasterize_layers(texts, preview_size(scaled));
        if (ahead.preview->has_value())
            ahead.elements = prepare_elements_ahead(std::move(drawing), visible, scaled);
    }
    ahead.texts = std::move(texts);
    return ahead;
}

std::optional<std::future<StartupAhead>> start_startup_ahead(LayerTexts texts, std::string drawing,
    std::vector<ClockElement> visible, PixelSize window, float fill_fraction)
{
    try {
        return std::async(std::launch::async,
            [texts = std::move(texts), drawing = std::move(drawing), visible = std::move(visible), window,
                fill_fraction]() mutable {
                return prepare_startup_ahead(std::move(texts), std::move(drawing), visible, window, fill_fraction);
            });
    } catch (const std::system_error&) {
        return std::nullopt;
    }
}

void prepare_renderer(OneShotSender<Result<PreparedRenderer>> sender, LayerTexts texts, std::string drawing,
    std::vector<ClockElement> visible, SharedGpu gpu, PixelSize window, float fill_fraction,
    std::optional<std::future<StartupAhead>> ahead)
{
    std::optional<StartupAhead> made;
    if (ahead && ahead->valid()) {
        made = ahead->get();
        // Made for another window (resized meanwhile) or another look: not of use.
        if (made->window != window || made->fill_fraction != fill_fraction || made->texts != texts)
            made.reset();
    }
    auto message = [&]() -> Result<PreparedRenderer> {
        const PixelSize scaled = scaled_size(window.width, window.height, fill_fraction);
        const PixelSize fitted = HV_TRY(made ? std::move(made->fitted) : fitted_size(texts, scaled));
        HV_DEBUG(renderer_target, "Rendering preview background...");
        LayerImages images = HV_TRY(
            made && made->preview ? std::move(*made->preview) : rasterize_layers(texts, preview_size(scaled)));
        // The look is counted at full size: the background pass gives each
        // layer that has a preview its full-size image.
        TextureBudget budget;
        HV_TRY(reserve_full_size_layers(budget, images, fitted));
        HV_DEBUG(renderer_target, "Creating element renderers...");
        ElementRenderers renderers = HV_TRY(create_element_renderers(gpu.device, gpu.queue, *gpu.pipelines, drawing,
            std::move(visible), window, scaled, fitted, made ? std::move(made->elements) : std::nullopt, &budget));
        HV_DEBUG(renderer_target, "The look's textures take {:.1f} MiB at full size",
            static_cast<double>(budget.used()) / (1024.0 * 1024.0));
        return PreparedRenderer { std::move(images), std::move(renderers), fitted };
    }();
    sender.send(std::move(message));
}

void render_full_size_background(OneShotSender<Result<LayerImages>> sender, LayerTexts texts, PixelSize full)
{
    TextureBudget budget;
    sender.send(rasterize_layers(texts, full, &budget));
}

void prepare_style(OneShotSender<Result<PreparedStyle>> sender, StyleChange change, SharedGpu gpu, PixelSize window)
{
    auto message = [&]() -> Result<PreparedStyle> {
        const PixelSize scaled = scaled_size(window.width, window.height, change.fill_fraction);
        const PixelSize fitted = HV_TRY(fitted_size(change.layers, scaled));
        TextureBudget budget;
        LayerImages images = HV_TRY(rasterize_layers(change.layers, scaled, &budget));
        ElementRenderers renderers = HV_TRY(create_element_renderers(gpu.device, gpu.queue, *gpu.pipelines,
            change.svg, std::move(change.visible), window, scaled, fitted, std::nullopt, &budget));
        return PreparedStyle { std::move(change.svg), std::move(change.layers), std::move(images),
            std::move(renderers), change.fade, fitted, change.fill_fraction };
    }();
    sender.send(std::move(message));
}

Result<StartupReceiver> start_renderer_preparation(LayerTexts texts, std::string drawing,
    std::vector<ClockElement> visible, SharedGpu gpu, PixelSize window, float fill_fraction,
    std::optional<std::future<StartupAhead>> ahead)
{
    return start<Result<PreparedRenderer>>(
        [texts = std::move(texts), drawing = std::move(drawing), visible = std::move(visible), gpu = std::move(gpu),
            window, fill_fraction, ahead = std::move(ahead)](OneShotSender<Result<PreparedRenderer>> sender) mutable {
            prepare_renderer(std::move(sender), std::move(texts), std::move(drawing), std::move(visible),
                std::move(gpu), window, fill_fraction, std::move(ahead));
        });
}

Result<BackgroundReceiver> start_full_size_background(LayerTexts texts, PixelSize full)
{
    return start<Result<LayerImages>>(
        [texts = std::move(texts), full](OneShotSender<Result<LayerImages>> sender) mutable {
            render_full_size_background(std::move(sender), std::move(texts), full);
        });
}

Result<StyleReceiver> start_style_preparation(StyleChange change, SharedGpu gpu, PixelSize window)
{
    return start<Result<PreparedStyle>>(
        [change = std::move(change), gpu = std::move(gpu), window](
            OneShotSender<Result<PreparedStyle>> sender) mutable {
            prepare_style(std::move(sender), std::move(change), std::move(gpu), window);
        });
}

}
