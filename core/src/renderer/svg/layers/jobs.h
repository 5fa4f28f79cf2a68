#pragma once

// The three preparation jobs of a face, each run on its own worker thread and
// answering once on its own channel: the start-up preparation (preview
// layers, element renderers, fitted size), the full-size background, and the
// preparation of a new style.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/src/metadata/parser/metadata.h"
#include "core/src/metadata/style/style.h"
#include "core/src/renderer/gpu/pipelines/pipelines.h"
#include "core/src/renderer/svg/channel/channel.h"
#include "core/src/renderer/svg/element/factory/factory.h"
#include "core/src/renderer/svg/element/mod/element.h"
#include "core/src/renderer/svg/layers/layers.h"
#include "platform/base/result.h"
#include "platform/gpu/gpu.h"

namespace horavanta::core {

// The GPU objects a job shares with the event-loop thread.
struct SharedGpu {
    platform::gpu::Device device;
    platform::gpu::Queue queue;
    std::shared_ptr<const ClockPipelines> pipelines;
};

// The message of the start-up preparation.
struct PreparedRenderer {
    LayerImages layer_images; // at a third of the full size, each counted at full size
    ElementRenderers renderers; // the visible elements', then the badge
    PixelSize fitted;
    LookBudget budget {}; // what the look's textures take
};

// What a change of the evaluated style gives to be prepared.
struct StyleChange {
    std::string svg; // recoloured
    LayerTexts layers;
    std::vector<ClockElement> visible;
    std::optional<FadeTime> fade;
    float fill_fraction { DEFAULT_SIZE_FRACTION };
};

// The message of a style preparation.
struct PreparedStyle {
    std::string svg;
    LayerTexts layers;
    LayerImages layer_images; // at full size
    ElementRenderers renderers;
    std::optional<FadeTime> fade;
    PixelSize fitted;
    float fill_fraction { DEFAULT_SIZE_FRACTION };
    LookBudget budget {}; // the new look's, apart from the one it replaces
};

// The part of the start-up preparation that needs no GPU, made while the GPU
// is being set up: for the window size then known, the fitted size, the
// preview layers and the elements' render tree and glyph frames, each made
// only when the ones before succeeded, as prepare_renderer does.
struct StartupAhead {
    LayerTexts texts;
    PixelSize window;
    float fill_fraction { DEFAULT_SIZE_FRACTION };
    Result<PixelSize> fitted;
    std::optional<Result<LayerImages>> preview;
    std::optional<ElementsAhead> elements;
};

[[nodiscard]] StartupAhead prepare_startup_ahead(LayerTexts texts, std::string drawing,
    const std::vector<ClockElement>& visible, PixelSize window, float fill_fraction);

using AheadReceiver = OneShotReceiver<StartupAhead>;
using StartupReceiver = OneShotReceiver<Result<PreparedRenderer>>;
using BackgroundReceiver = OneShotReceiver<Result<LayerImages>>;
using StyleReceiver = OneShotReceiver<Result<PreparedStyle>>;

// prepare_startup_ahead on a worker thread, answering on its own channel;
// none when no thread could be started, and the start-up preparation then
// does all of it itself. Dropping the receiver (a set-up that fails) never
// waits for the job: its answer is dropped on its own thread.
[[nodiscard]] std::optional<AheadReceiver> start_startup_ahead(LayerTexts texts, std::string drawing,
    std::vector<ClockElement> visible, PixelSize window, float fill_fraction);

// The bodies of the jobs, run on the calling thread; each sends one message,
// and each stops early, sending nothing, once its receiver abandons it.
// prepare_renderer waits for the answer of `ahead` and takes over what it
// made for the same texts, window and size fraction, with the same message
// as without it; an ahead job that ended without an answer is done again.
// The start-up's look is counted on a new budget of `budget_limit` bytes,
// within a whole of `clock_limit` for all the clock's looks; a new style's on
// a budget beside `beside` (TextureBudget::beside), the look on the screen's.
// The full-size background's images hold no share of a look's.
void prepare_renderer(OneShotSender<Result<PreparedRenderer>> sender, LayerTexts texts, std::string drawing,
    std::vector<ClockElement> visible, SharedGpu gpu, PixelSize window, float fill_fraction,
    std::optional<AheadReceiver> ahead = std::nullopt, std::uint64_t budget_limit = look_texture_budget,
    std::uint64_t clock_limit = clock_texture_budget);
void render_full_size_background(OneShotSender<Result<LayerImages>> sender, LayerTexts texts, PixelSize full);
void prepare_style(OneShotSender<Result<PreparedStyle>> sender, StyleChange change, SharedGpu gpu, PixelSize window,
    LookBudget beside = nullptr);

// Start the jobs on new worker threads (with `start` where it is given).
// Fail with the starter's text.
[[nodiscard]] Result<StartupReceiver> start_renderer_preparation(LayerTexts texts, std::string drawing,
    std::vector<ClockElement> visible, SharedGpu gpu, PixelSize window, float fill_fraction,
    std::optional<AheadReceiver> ahead = std::nullopt);
[[nodiscard]] Result<BackgroundReceiver> start_full_size_background(
    LayerTexts texts, PixelSize full, const StartWorker& start = start_worker);
// `change` goes to the job once its thread runs; when no thread could be
// started it is left as it was, to be started again.
[[nodiscard]] Result<StyleReceiver> start_style_preparation(StyleChange& change, SharedGpu gpu, PixelSize window,
    const StartWorker& start = start_worker, LookBudget beside = nullptr);

}
