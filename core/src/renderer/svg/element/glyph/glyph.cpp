/*
 * Builds, updates and draws the renderer that shows one glyph of a glyph set, with an optional
 * cross-fade between glyphs. GlyphRenderer::prepare gets its set from a GlyphSetCache keyed by
 * prefix, so elements with the same prefix share one set. The set is built from frames taken from
 * GlyphFramesAhead when their scale matches, or rendered from the tree. Each frame is counted on
 * the look's budget, uploaded as a texture, and given fade pair bind groups. The renderer then
 * places one quad per glyph at its marker. update picks the glyph from the value expression and
 * starts a fade when it changes; draw draws either the fade or the plain glyph.
 */
#include "core/src/renderer/svg/element/glyph/glyph.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <list>
#include <span>
#include <unordered_map>

#include <fmt/format.h>

#include "core/src/renderer/gpu/pipelines/saturate.h"
#include "core/src/renderer/svg/element/mod/frames.h"
#include "platform/log/log.h"

namespace horavanta::core {

namespace gpu = platform::gpu;

namespace {

constexpr const char* glyph_target = "horavanta_core::renderer::svg::element::glyph";
// 48 bytes is the 12 floats of fade_uniform at 4 bytes each.
constexpr std::uint64_t fade_uniform_size = 48;

Result<gpu::BindGroup> create_pair_group(const gpu::Device& device, const FadePipeline& fade,
    const gpu::TextureView& from_view, const gpu::TextureView& to_view, const std::string& prefix, std::uint32_t from,
    std::uint32_t to)
{
    return device.create_bind_group({ fmt::format("{} Fade {} to {}", prefix, from, to), fade.digits_layout,
        { { 0, from_view }, { 1, to_view }, { 2, fade.sampler } } });
}

// Bounding box of two rects. Edges are summed in 64 bits, so left + width cannot overflow; sizes
// are capped at 0xffffffff. Example: (0, 0, 10, 10) with (5, -5, 10, 10) gives left 0, top -5,
// right 15 and bottom 10, so (0, -5, 15, 15).
GlyphRect union_rect(GlyphRect a, GlyphRect b)
{
    const std::int64_t left = std::min(a.left, b.left);
    const std::int64_t top = std::min(a.top, b.top);
    const std::int64_t right = std::max(std::int64_t { a.left } + a.width, std::int64_t { b.left } + b.width);
    const std::int64_t bottom = std::max(std::int64_t { a.top } + a.height, std::int64_t { b.top } + b.height);
    return { static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
        static_cast<std::uint32_t>(std::min<std::int64_t>(right - left, 0xffffffff)),
        static_cast<std::uint32_t>(std::min<std::int64_t>(bottom - top, 0xffffffff)) };
}

}

// ---- FadeBindGroups ----------------------------------------------------

struct FadeBindGroups::State {
    gpu::Device device;
    FadePipeline fade;
    std::string prefix;
    // One texture view per glyph in set order; the glyph numbers used by get index into this.
    std::vector<gpu::TextureView> views;
    // All n x n pairs of a small set.
    std::vector<gpu::BindGroup> eager;
    // The pairs of a large set made so far, most recently used first.
    mutable std::mutex mutex;
    mutable std::list<std::pair<std::uint64_t, gpu::BindGroup>> recent;
    // Maps each packed pair key to its node in recent, so a hit can move the node in constant
    // time.
    mutable std::unordered_map<std::uint64_t, decltype(recent)::iterator> lazy;
};

FadeBindGroups::FadeBindGroups()
    : m_state(std::make_unique<State>())
{
}
FadeBindGroups::FadeBindGroups(FadeBindGroups&&) noexcept = default;
FadeBindGroups& FadeBindGroups::operator=(FadeBindGroups&&) noexcept = default;
FadeBindGroups::~FadeBindGroups() = default;

Result<FadeBindGroups> FadeBindGroups::create(
    const gpu::Device& device, const FadePipeline& fade, const std::vector<GlyphImage>& glyphs, const std::string& prefix)
{
    FadeBindGroups groups;
    auto& state = *groups.m_state;
    state.device = device;
    state.fade = fade;
    state.prefix = prefix;
    for (const auto& glyph : glyphs)
        state.views.push_back(glyph.texture.view);
    // Above eager_glyph_limit no pair groups are made up front; get creates them when first asked.
    if (glyphs.size() <= eager_glyph_limit)
        state.eager = HV_TRY(create_fade_bind_groups(glyphs, prefix, fade, device));
    return groups;
}

Result<gpu::BindGroup> FadeBindGroups::get(std::uint32_t from, std::uint32_t to) const
{
    const auto& state = *m_state;
    const std::size_t n = state.views.size();
    // Both glyph numbers are checked against the view count before any lookup.
    if (from >= n || to >= n)
        return error(fmt::format("Glyph {} or {} is not one of the {} glyphs of {}", from, to, n, state.prefix));
    if (n <= eager_glyph_limit)
        return state.eager[std::size_t { from } * n + to];

    // from goes in the high 32 bits and to in the low 32 bits, so from 1, to 2 gives 0x100000002;
    // every pair has its own key.
    const std::uint64_t key = std::uint64_t { from } << 32 | to;
    const std::lock_guard lock(state.mutex);
    if (const auto found = state.lazy.find(key); found != state.lazy.end()) {
        // splice moves the node to the front without invalidating the iterator stored in lazy.
        state.recent.splice(state.recent.begin(), state.recent, found->second);
        return found->second->second;
    }
    // A failed creation returns before anything is cached, so the pair is tried again on its next
    // request.
    auto group = HV_TRY(create_pair_group(state.device, state.fade, state.views[from], state.views[to], state.prefix, from, to));
    state.recent.emplace_front(key, group);
    state.lazy.emplace(key, state.recent.begin());
    // When over capacity, the least recently used pair at the back is evicted. The map entry is
    // erased first, because it is found through back() before pop_back.
    if (state.recent.size() > lazy_capacity) {
        state.lazy.erase(state.recent.back().first);
        state.recent.pop_back();
    }
    return group;
}

std::size_t FadeBindGroups::size() const
{
    const std::lock_guard lock(m_state->mutex);
    // Counts eager groups plus lazily cached pairs; one of the two is always empty.
    return m_state->eager.size() + m_state->lazy.size();
}

// ---- GlyphSetCache -----------------------------------------------------

Result<std::shared_ptr<const GlyphSet>> GlyphSetCache::find_or_build(const std::string& prefix, const Build& build)
{
    // Held through the build, so no other thread sees a set before it is whole.
    const std::lock_guard lock(m_mutex);
    if (const auto found = m_sets.find(prefix); found != m_sets.end())
        return found->second;
    // A failed build stores nothing, so a later call for the prefix builds again and meets the
    // same failure.
    auto set = HV_TRY(build());
    m_sets.emplace(prefix, set);
    return set;
}

std::shared_ptr<const GlyphSet> GlyphSetCache::find(const std::string& prefix) const
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_sets.find(prefix);
    return found == m_sets.end() ? nullptr : found->second;
}

std::size_t GlyphSetCache::size() const
{
    const std::lock_guard lock(m_mutex);
    return m_sets.size();
}

// ---- GlyphFramesAhead --------------------------------------------------

float glyph_scale(DrawingSize drawing, PixelSize scaled)
{
    // The smaller of the two axis ratios, so the drawing fits both ways. Example: a 200 x 100
    // drawing in 1728 x 972 gives min(8.64, 9.72) = 8.64.
    return std::fmin(static_cast<float>(scaled.width) / drawing.width, static_cast<float>(scaled.height) / drawing.height);
}

namespace {

std::string glyph_name(std::string_view prefix, std::size_t number)
{
    return fmt::format("glyph '{}_{}'", prefix, number);
}

// Glyph frames and what each holds of a budget.
struct CountedFrames {
    std::vector<ScaledElement> frames;
    std::vector<TextureShare> shares;
};

// render_frames_scaled of frames 0 to count - 1, each counted on the budget
// as soon as it is made, so that a set too large for it stops there.
Result<CountedFrames> render_counted_frames(
    const SvgTree& tree, std::string_view prefix, float scale, std::uint32_t count, const LookBudget& budget)
{
    CountedFrames counted;
    for (std::uint32_t number = 0; number < count; ++number) {
        // Frames are the elements named prefix_number, such as d_0, d_1 and so on.
        auto frame = HV_TRY(render_element_scaled(tree, fmt::format("{}_{}", prefix, number), scale));
        // A reserve that does not fit the budget fails here, so later frames are not rendered.
        counted.shares.push_back(HV_TRY(TextureShare::reserve(
            budget, texture_bytes(frame.pixmap.width(), frame.pixmap.height()), glyph_name(prefix, number))));
        counted.frames.push_back(std::move(frame));
    }
    return counted;
}

// Counts frames made before the budget existed.
Result<std::vector<TextureShare>> count_frames(
    const LookBudget& budget, const std::vector<ScaledElement>& frames, std::string_view prefix)
{
    std::vector<TextureShare> shares;
    // Reserves in frame order with the same byte counts and names as render_counted_frames, so
    // failures read the same either way.
    for (std::size_t number = 0; number < frames.size(); ++number)
        shares.push_back(HV_TRY(TextureShare::reserve(budget,
            texture_bytes(frames[number].pixmap.width(), frames[number].pixmap.height()), glyph_name(prefix, number))));
    return shares;
}

Result<CountedFrames> render_counted_glyph_frames(const SvgTree& tree, std::string_view drawing,
    std::string_view prefix, float scale, const LookBudget& budget, const FrameIndex* frames)
{
    // The frame count comes from the index, or fails with the missing-frames text.
    const std::uint32_t count = HV_TRY(find_frames(frames, drawing, prefix));
    return render_counted_frames(tree, prefix, scale, count, budget);
}

}

GlyphFramesAhead GlyphFramesAhead::render(
    const SvgTree& tree, const FrameIndex* frames, const std::vector<ClockElement>& elements, float scale)
{
    GlyphFramesAhead ahead;
    ahead.m_scale = scale;
    // Made before the look's budget exists, but bound by one as large: the
    // preparation then counts what it takes over.
    const auto budget = std::make_shared<TextureBudget>();
    // Held to the end, so that the bound holds for all the sets together.
    std::vector<TextureShare> held;
    // A drawing that does not parse fails in the preparation itself, with its own text.
    if (frames == nullptr)
        return ahead;
    for (const auto& element : elements) {
        const auto* sprite = std::get_if<ElementTransform::Sprite>(&element.transform.value);
        // Skips elements without a glyph set, and prefixes already rendered, since elements
        // sharing a prefix share one set.
        if (sprite == nullptr || !sprite->glyphs || ahead.m_frames.contains(sprite->glyphs->prefix))
            continue;
        const std::string& prefix = sprite->glyphs->prefix;
        // A failure is stored under its prefix instead of returned, so the preparation reports it
        // only when it reaches that element. Rendering stops at the first failure, and later
        // prefixes are rendered by the preparation.
        auto rendered = [&]() -> Frames {
            const std::uint32_t count = HV_TRY(frames->count(prefix));
            auto counted = HV_TRY(render_counted_frames(tree, prefix, scale, count, budget));
            std::move(counted.shares.begin(), counted.shares.end(), std::back_inserter(held));
            return std::move(counted.frames);
        }();
        const bool failed = rendered.is_error();
        ahead.m_frames.emplace(prefix, std::move(rendered));
        if (failed)
            break;
    }
    return ahead;
}

std::optional<GlyphFramesAhead::Frames> GlyphFramesAhead::take(const std::string& prefix, float scale)
{
    // An exact comparison is enough, since both sides come from glyph_scale with the same inputs;
    // any other scale falls back to rendering.
    if (scale != m_scale)
        return std::nullopt;
    auto found = m_frames.find(prefix);
    if (found == m_frames.end())
        return std::nullopt;
    // Frames are moved out and erased, so each prefix's frames serve one build only; a second take
    // finds none.
    Frames frames = std::move(found->second);
    m_frames.erase(found);
    return frames;
}

// ---- Building blocks ---------------------------------------------------

std::vector<GlyphRect> glyph_rects(const GlyphSet& set, DrawingPoint position)
{
    std::vector<GlyphRect> rects;
    rects.reserve(set.glyphs.size());
    for (const auto& glyph : set.glyphs) {
        const auto& box = glyph.visible;
        // The glyph's visible box is centred on the marker's x, then scaled and offset into the
        // window. Example: box left 2 and right 8, marker x 10, origin 0, scale 2, offset 100 give
        // (-5 + 10) x 2 + 100 = 110.
        const float left = ((box.left + box.right) * -0.5f + position.x + glyph.origin.x) * set.scale + set.offset.x;
        // Uses the set-wide middle instead of each glyph's own box, so every glyph of a set sits
        // at the same height.
        const float top = (position.y - set.middle + glyph.origin.y) * set.scale + set.offset.y;
        rects.push_back({ round_i32(left), round_i32(top), glyph.size.width, glyph.size.height });
    }
    return rects;
}

Result<std::vector<GlyphImage>> upload_glyph_images(std::vector<ScaledElement> glyphs, const std::string& prefix,
    const gpu::Device& device, const gpu::Queue& queue, std::vector<TextureShare> shares)
{
    std::vector<GlyphImage> images;
    images.reserve(glyphs.size());
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        // Each frame's pixels go as soon as its texture holds them.
        const ScaledElement glyph = std::move(glyphs[i]);
        auto texture = HV_TRY(upload_texture(device, queue, glyph.pixmap, fmt::format("Glyph {} {} Texture", prefix, i)));
        // Shares pair with frames by index; a frame without one keeps its texture's default share.
        if (i < shares.size())
            texture.share = std::move(shares[i]);
        images.push_back({ glyph.visible, glyph.origin, { glyph.pixmap.width(), glyph.pixmap.height() }, std::move(texture) });
    }
    return images;
}

Result<gpu::Buffer> glyph_quad(
    const std::string& element_id, std::uint32_t glyph, GlyphRect rect, PixelSize window, const gpu::Device& device)
{
    return create_quad_buffer(device, texel_rect_vertices(rect, window), fmt::format("{} Glyph {} Vertices", element_id, glyph));
}

Result<std::vector<gpu::BindGroup>> create_fade_bind_groups(
    const std::vector<GlyphImage>& glyphs, const std::string& prefix, const FadePipeline& fade, const gpu::Device& device)
{
    const auto n = static_cast<std::uint32_t>(glyphs.size());
    std::vector<gpu::BindGroup> groups;
    // n x n groups, one per ordered pair, the same pair included: 10 glyphs make 100.
    groups.reserve(std::size_t { n } * n);
    for (std::uint32_t from = 0; from < n; ++from)
        for (std::uint32_t to = 0; to < n; ++to)
            groups.push_back(HV_TRY(
                create_pair_group(device, fade, glyphs[from].texture.view, glyphs[to].texture.view, prefix, from, to)));
    return groups;
}

std::array<float, 12> fade_uniform(GlyphRect from, GlyphRect to, float progress)
{
    const auto f = [](auto value) { return static_cast<float>(value); };
    // Eight floats for the two rects, then the progress, padded with zeros to twelve floats.
    return { f(from.left), f(from.top), f(from.width), f(from.height), f(to.left), f(to.top), f(to.width), f(to.height),
        progress, 0, 0, 0 };
}

float fade_progress(std::chrono::nanoseconds elapsed, std::chrono::nanoseconds fade)
{
    // Example: 150 ms into a 300 ms fade gives 0.5. A zero fade with zero elapsed gives NaN and
    // counts as finished; a positive elapsed gives infinity, which is clamped to 1.
    const float share = seconds_f32(elapsed) / seconds_f32(fade);
    if (std::isnan(share))
        return 1.0f;
    return std::clamp(share, 0.0f, 1.0f);
}

// ---- GlyphRenderer -----------------------------------------------------

Result<std::unique_ptr<GlyphRenderer>> GlyphRenderer::create(ClockElement element)
{
    const auto* sprite = std::get_if<ElementTransform::Sprite>(&element.transform.value);
    // Only a Sprite with a glyph placement is accepted; anything else fails with the transform's
    // diagnostic form.
    if (sprite == nullptr || !sprite->glyphs)
        return error(fmt::format(
            "GlyphRenderer requires Sprite transform with glyphs, got {}", diagnostic_form(element.transform)));
    // An unresolved marker fails here, before any GPU work.
    if (!sprite->glyphs->position)
        return error(fmt::format("Marker '{}' of element '{}' was not resolved", sprite->glyphs->marker, element.id));
    auto value = sprite->value_expr;
    auto placement = *sprite->glyphs;
    return std::unique_ptr<GlyphRenderer>(new GlyphRenderer(std::move(element), std::move(value), std::move(placement)));
}

GlyphRenderer::GlyphRenderer(ClockElement element, ValueExpression value, GlyphPlacement placement)
    : m_element(std::move(element))
    , m_value(std::move(value))
    , m_prefix(std::move(placement.prefix))
    , m_marker(std::move(placement.marker))
    , m_fade(placement.fade ? std::optional(saturate_nanoseconds(*placement.fade)) : std::nullopt)
    , m_position(placement.position.value_or(DrawingPoint {}))
{
}

Status<> GlyphRenderer::prepare(const ElementContext& context)
{
    auto set = HV_TRY(context.glyph_sets.find_or_build(m_prefix, [&]() -> Result<std::shared_ptr<const GlyphSet>> {
        auto built = std::make_shared<GlyphSet>();
        // This build runs only for the first element of a prefix in the cache; later elements
        // reuse its scale, offset and textures.
        built->scale = glyph_scale(context.tree.size(), context.scaled_size);
        // Centres the fitted area in the window: a fitted width of 1728 in a 1920 window gives an
        // x offset of 96.
        built->offset = {
            (static_cast<float>(context.window_size.width) - static_cast<float>(context.fitted_size.width)) * 0.5f,
            (static_cast<float>(context.window_size.height) - static_cast<float>(context.fitted_size.height)) * 0.5f,
        };
        // Takes ahead frames only when they were rendered at this exact scale.
        auto ahead = context.glyph_frames ? context.glyph_frames->take(m_prefix, built->scale) : std::nullopt;
        CountedFrames counted;
        if (ahead) {
            // A failure found ahead is returned here, at the element where the preparation meets
            // it.
            counted.frames = HV_TRY(std::move(*ahead));
            counted.shares = HV_TRY(count_frames(context.budget, counted.frames, m_prefix));
        } else {
            counted = HV_TRY(render_counted_glyph_frames(
                context.tree, context.drawing, m_prefix, built->scale, context.budget, context.frames));
        }
        built->glyphs = HV_TRY(upload_glyph_images(
            std::move(counted.frames), m_prefix, context.device, context.queue, std::move(counted.shares)));
        // middle is the midpoint between the highest top and the lowest bottom of all visible
        // boxes; an empty set keeps its default.
        if (!built->glyphs.empty()) {
            float top = built->glyphs.front().visible.top;
            float bottom = built->glyphs.front().visible.bottom;
            for (const auto& glyph : built->glyphs) {
                top = std::min(top, glyph.visible.top);
                bottom = std::max(bottom, glyph.visible.bottom);
            }
            built->middle = (top + bottom) * 0.5f;
        }
        built->fade_bind_groups
            = HV_TRY(FadeBindGroups::create(context.device, context.pipelines.fade, built->glyphs, m_prefix));
        return std::shared_ptr<const GlyphSet>(std::move(built));
    }));

    auto rects = glyph_rects(*set, m_position);
    std::vector<gpu::Buffer> vertex_buffers;
    vertex_buffers.reserve(rects.size());
    // One vertex buffer per glyph of the set, each at that glyph's own rect, so update only picks
    // which one to draw.
    for (std::size_t i = 0; i < rects.size(); ++i)
        vertex_buffers.push_back(HV_TRY(
            glyph_quad(m_element.id, static_cast<std::uint32_t>(i), rects[i], context.window_size, context.device)));

    std::optional<FadePipeline> fade_pipeline;
    gpu::Buffer fade_vertices;
    gpu::Buffer fade_uniform_buffer;
    gpu::BindGroup fade_bind_group;
    // Fade buffers and bind groups are made only for an element with a fade.
    if (m_fade) {
        fade_vertices = HV_TRY(context.device.create_buffer({ fmt::format("{} Fade Vertices", m_element.id),
            sizeof(QuadVertices), gpu::BufferUsage::Vertex | gpu::BufferUsage::CopyDst }));
        fade_uniform_buffer = HV_TRY(context.device.create_buffer({ fmt::format("{} Fade Uniform", m_element.id),
            fade_uniform_size, gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst }));
        fade_bind_group = HV_TRY(context.device.create_bind_group({ fmt::format("{} Fade", m_element.id),
            context.pipelines.fade.uniform_layout, { { 0, gpu::BufferBinding { fade_uniform_buffer } } } }));
        fade_pipeline = context.pipelines.fade;
    }

    // Members change only after every fallible step, so a failed prepare leaves the renderer as it
    // was.
    m_glyph_set = std::move(set);
    m_rects = std::move(rects);
    m_vertex_buffers = std::move(vertex_buffers);
    m_fade_pipeline = std::move(fade_pipeline);
    m_fade_vertices = std::move(fade_vertices);
    m_fade_uniform = std::move(fade_uniform_buffer);
    m_fade_bind_group = std::move(fade_bind_group);
    m_fade_digits = {};
    m_fade_start.reset();
    m_window_size = context.window_size;
    m_texel_pipeline = context.pipelines.texel_pipeline;
    return Ok {};
}

void GlyphRenderer::release()
{
    // Drops the shared set and every buffer; draw then returns early, since there is no set.
    m_glyph_set.reset();
    m_vertex_buffers.clear();
    m_fade_vertices = {};
    m_fade_uniform = {};
    m_fade_bind_group = {};
    m_fade_digits = {};
    m_fade_start.reset();
}

void GlyphRenderer::update(const gpu::Queue& queue, const ClockTime& time) { update_at(queue, time, Clock::now()); }

void GlyphRenderer::update_at(const gpu::Queue& queue, const ClockTime& time, Clock::time_point now)
{
    // With no set, or an empty one, last is 0, so the chosen glyph is always 0.
    const std::size_t glyph_count = m_glyph_set ? m_glyph_set->glyphs.size() : 0;
    const auto last = static_cast<std::uint32_t>(glyph_count == 0 ? 0 : glyph_count - 1);
    // The value is saturated, then clamped to the last glyph: 12 with 10 glyphs shows glyph 9.
    const std::uint32_t digit = std::min(saturate_u32(m_value.number_at(time)), last);

    if (!m_fade) {
        m_fade_start.reset();
    } else if (m_shown && m_digit != digit) {
        m_fade_start = now;
        m_fade_from = m_digit;
        // Cleared first, so a failed lookup leaves no pair group and draw shows the new glyph at
        // once.
        m_fade_digits = {};
        if (m_glyph_set) {
            auto group = m_glyph_set->fade_bind_groups.get(m_fade_from, digit);
            if (group.has_value())
                m_fade_digits = std::move(group).value();
            else
                HV_WARN(glyph_target, "Element '{}' changes its glyph without a fade: {}", m_element.id, group.error());
        }
    } else if (m_fade_start && now - *m_fade_start >= *m_fade) {
        m_fade_start.reset();
    }
    m_shown = true;
    m_digit = digit;

    // Writes happen only while a fade runs, with its buffers present and both glyph numbers inside
    // the placed rects.
    if (!m_fade_start || !m_fade || !m_fade_uniform || !m_fade_vertices || m_fade_from >= m_rects.size()
        || digit >= m_rects.size())
        return;
    const auto from = m_rects[m_fade_from];
    const auto to = m_rects[digit];
    const auto uniform = fade_uniform(from, to, fade_progress(now - *m_fade_start, *m_fade));
    // The fade quad covers both glyphs' rects, so the old and new glyphs both fit inside it.
    const auto vertices = pixel_rect_vertices(union_rect(from, to), m_window_size);
    auto written = queue.write_buffer(m_fade_uniform, 0, std::as_bytes(std::span(uniform)));
    // The vertices are written only after the uniform write succeeds.
    if (written.has_value())
        written = queue.write_buffer(m_fade_vertices, 0, std::as_bytes(std::span(vertices)));
    if (written.is_error())
        HV_WARN(glyph_target, "Element '{}' keeps its last fade step: {}", m_element.id, written.error());
}

void GlyphRenderer::draw(gpu::RenderPass& pass) const
{
    if (!m_glyph_set || !m_shown)
        return;
    // Without its pair group (it could not be made) a fade shows the new glyph at once.
    if (m_fade_start && m_fade_pipeline && m_fade_digits) {
        constexpr std::uint32_t offsets[] = { 0 };
        pass.set_pipeline(m_fade_pipeline->pipeline);
        pass.set_vertex_buffer(0, m_fade_vertices);
        // Group 0 is the pair's two textures and sampler; group 1 is the uniform, with a dynamic
        // offset of 0.
        pass.set_bind_group(0, m_fade_digits);
        pass.set_bind_group(1, m_fade_bind_group, offsets);
        pass.draw_indexed(quad_index_count);
        return;
    }
    // Guards against a digit beyond the set or its vertex buffers, for example after release
    // cleared the buffers.
    if (m_digit >= m_glyph_set->glyphs.size() || m_digit >= m_vertex_buffers.size())
        return;
    pass.set_pipeline(m_texel_pipeline);
    pass.set_vertex_buffer(0, m_vertex_buffers[m_digit]);
    pass.set_bind_group(0, m_glyph_set->glyphs[m_digit].texture.bind_group);
    pass.draw_indexed(quad_index_count);
}

}
