#pragma once

// The glyph element: a sprite whose frames form a glyph set (such as the ten
// digits), each glyph cropped to its own box and drawn at a marker, with an
// optional fade that mixes the glyph it leaves with the one it shows next.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/src/metadata/parser/metadata.h"
#include "core/src/renderer/gpu/pipelines/pipelines.h"
#include "core/src/renderer/svg/element/mod/element.h"
#include "core/src/svg/raster/raster.h"

namespace horavanta::core {

// One glyph of a set.
struct GlyphImage {
    DrawingBox visible;    // its visible pixels, drawing units
    DrawingPosition origin; // left and top of its cropping box, drawing units
    PixelSize size;        // its image
    TextureBinding texture;
};

// The fade bind groups of a glyph set: one per ordered pair of glyphs (from,
// to), "{prefix} Fade {from} to {to}". A set of up to eager_glyph_limit
// glyphs gets all pairs when it is built, so that starting a fade makes no
// GPU object; a larger set makes a pair when a fade between the two first
// starts and keeps at most lazy_capacity pairs, the least recently used
// going first, so its memory grows with the glyphs and not with their pairs.
// Safe to use from several threads.
class FadeBindGroups {
public:
    static constexpr std::size_t eager_glyph_limit = 32;
    static constexpr std::size_t lazy_capacity = 256;

    // No glyphs, no groups.
    FadeBindGroups();
    FadeBindGroups(FadeBindGroups&&) noexcept;
    FadeBindGroups& operator=(FadeBindGroups&&) noexcept;
    ~FadeBindGroups();

    // For the glyphs' textures. Fails with the GPU layer's text.
    [[nodiscard]] static Result<FadeBindGroups> create(const platform::gpu::Device& device,
        const FadePipeline& fade, const std::vector<GlyphImage>& glyphs, const std::string& prefix);

    // The group pairing glyph `from` with glyph `to`. Fails for a glyph
    // outside the set and with the GPU layer's text.
    [[nodiscard]] Result<platform::gpu::BindGroup> get(std::uint32_t from, std::uint32_t to) const;
    // Groups held now.
    [[nodiscard]] std::size_t size() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// The shared rendering of one prefix: immutable once built, held by the
// cache and every renderer that uses it.
struct GlyphSet {
    std::vector<GlyphImage> glyphs; // entry i for "{prefix}_{i}"
    FadeBindGroups fade_bind_groups;
    float middle { 0 };             // (smallest visible top + largest visible bottom) / 2, drawing units
    DrawingPosition offset;         // the drawing's top-left corner in the window, pixels
    float scale { 1 };              // pixels per drawing unit
};

// The glyph sets of one preparation by prefix. A set appears only complete:
// a build runs under the lock, and one that fails leaves no entry.
class GlyphSetCache {
public:
    using Build = std::function<Result<std::shared_ptr<const GlyphSet>>()>;

    // The set of `prefix`: the cached one, or the one `build` makes, which
    // is then cached. Fails with build's text.
    [[nodiscard]] Result<std::shared_ptr<const GlyphSet>> find_or_build(const std::string& prefix, const Build& build);
    // The cached set of `prefix`, or null.
    [[nodiscard]] std::shared_ptr<const GlyphSet> find(const std::string& prefix) const;
    [[nodiscard]] std::size_t size() const;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<const GlyphSet>, std::less<>> m_sets;
};

// Pixels per drawing unit of the glyphs of a drawing fitted into `scaled`
// (when one quotient is NaN, the other).
[[nodiscard]] float glyph_scale(DrawingSize drawing, PixelSize scaled);

// Glyph frames rendered before the preparation that uploads them, so that a
// preparation can rasterise while the GPU is still being set up. Made and
// used by one thread at a time.
class GlyphFramesAhead {
public:
    using Frames = Result<std::vector<ScaledElement>>;

    GlyphFramesAhead() = default;

    // The glyphs "{prefix}_0" ... of each glyph prefix of the elements, in
    // element order and each prefix once, at `scale`, each cropped to its box
    // (render_frames_scaled), counted through the drawing's frame index;
    // none without one (a drawing that does not parse). Stops
    // after the first prefix that fails, keeping its failure: a preparation
    // meets the failures in the same order.
    [[nodiscard]] static GlyphFramesAhead render(
        const SvgTree& tree, const FrameIndex* frames, const std::vector<ClockElement>& elements, float scale);

    // The frames of `prefix` rendered at `scale`, handed over once; none when
    // they were not rendered, or at another scale.
    [[nodiscard]] std::optional<Frames> take(const std::string& prefix, float scale);

private:
    float m_scale { 0 };
    std::map<std::string, Frames, std::less<>> m_frames;
};

// Where one glyph is drawn, in window pixels.
using GlyphRect = PixelRect;

// Each glyph's rectangle: its visible box centred horizontally on
// `position`, and the set's middle on the position's height (drawing units).
[[nodiscard]] std::vector<GlyphRect> glyph_rects(const GlyphSet& set, DrawingPoint position);

// Uploads the glyphs as "Glyph {prefix} {i} Texture", texture i holding
// shares[i] where there is one. Fails with the GPU layer's text.
[[nodiscard]] Result<std::vector<GlyphImage>> upload_glyph_images(std::vector<ScaledElement> glyphs,
    const std::string& prefix, const platform::gpu::Device& device, const platform::gpu::Queue& queue,
    std::vector<TextureShare> shares = {});

// The vertex buffer "{element_id} Glyph {glyph} Vertices" of the rectangle,
// for the texel pipeline: glyphs land on whole pixels at their own size.
[[nodiscard]] Result<platform::gpu::Buffer> glyph_quad(const std::string& element_id, std::uint32_t glyph,
    GlyphRect rect, PixelSize window, const platform::gpu::Device& device);

// All n x n fade bind groups, entry from * n + to. Fails with the GPU layer's text.
[[nodiscard]] Result<std::vector<platform::gpu::BindGroup>> create_fade_bind_groups(
    const std::vector<GlyphImage>& glyphs, const std::string& prefix, const FadePipeline& fade,
    const platform::gpu::Device& device);

// The fade shader's uniform: from_rect, to_rect (left, top, width, height),
// progress and three zeros: 48 bytes.
[[nodiscard]] std::array<float, 12> fade_uniform(GlyphRect from, GlyphRect to, float progress);

// The share of a fade that has passed: elapsed / fade, at most 1; a fade
// of 0 (or a quotient that is not a number) is done at once.
[[nodiscard]] float fade_progress(std::chrono::nanoseconds elapsed, std::chrono::nanoseconds fade);

class GlyphRenderer final : public ElementRenderer {
public:
    using Clock = std::chrono::steady_clock;

    // Unprepared. Fails with "GlyphRenderer requires Sprite transform with
    // glyphs, got {}" or "Marker '{}' of element '{}' was not resolved".
    [[nodiscard]] static Result<std::unique_ptr<GlyphRenderer>> create(ClockElement element);

    // Takes the prefix's set from the context's cache or builds it, then
    // makes the glyph quads and, with a fade, the fade objects. Stops a
    // running fade. A failure keeps what an earlier preparation made. Fails
    // with the texts of find_frames, render_element_scaled and the GPU layer.
    [[nodiscard]] Status<> prepare(const ElementContext& context) override;
    void release() override;
    void update(const platform::gpu::Queue& queue, const ClockTime& time) override;
    void draw(platform::gpu::RenderPass& pass) const override;
    // True while a fade runs.
    [[nodiscard]] bool is_animating() const override { return m_fade_start.has_value(); }
    [[nodiscard]] bool uses_rotation() const override { return false; }

    // update at the instant `now`.
    void update_at(const platform::gpu::Queue& queue, const ClockTime& time, Clock::time_point now);

    [[nodiscard]] std::uint32_t digit() const { return m_digit; }
    [[nodiscard]] const std::vector<GlyphRect>& rects() const { return m_rects; }
    [[nodiscard]] const std::shared_ptr<const GlyphSet>& glyph_set() const { return m_glyph_set; }

private:
    GlyphRenderer(ClockElement element, ValueExpression value, GlyphPlacement placement);

    ClockElement m_element;
    ValueExpression m_value;
    std::string m_prefix;
    std::string m_marker;
    // The face's fade time on the clock's scale, saturated.
    std::optional<std::chrono::nanoseconds> m_fade;
    DrawingPoint m_position;
    std::vector<GlyphRect> m_rects;
    std::vector<platform::gpu::Buffer> m_vertex_buffers;
    bool m_shown { false };
    std::uint32_t m_digit { 0 };
    std::optional<Clock::time_point> m_fade_start;
    std::uint32_t m_fade_from { 0 };
    std::shared_ptr<const GlyphSet> m_glyph_set;
    std::optional<FadePipeline> m_fade_pipeline;
    platform::gpu::Buffer m_fade_vertices;
    platform::gpu::Buffer m_fade_uniform;
    platform::gpu::BindGroup m_fade_bind_group;
    // The pair group of the running fade, taken when it starts.
    platform::gpu::BindGroup m_fade_digits;
    PixelSize m_window_size;
    platform::gpu::RenderPipeline m_texel_pipeline;
};

}
