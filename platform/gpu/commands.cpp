// Command encoders, render passes, the queue and read-back.

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "platform/gpu/gpu.h"
#include "platform/gpu/vulkan_state.h"

namespace horavanta::platform::gpu {

namespace detail {

// A pass is current only while the encoder is unfinished and its id is the open pass_id; ids come
// from ++last_pass_id, so a handle left from an earlier pass, or one ended (id 0), records an
// error instead of commands.
bool EncoderState::in_pass(std::uint64_t id, std::string_view operation)
{
    if (finished || id == 0 || id != pass_id) {
        fail(fmt::format("{} on a render pass that has ended", operation));
        return false;
    }
    return true;
}

// Undoes begin_render_pass: ends rendering, moves each attachment from the colour-attachment
// layout back to its resting layout, then clears every per-pass binding so the next pass starts
// with no pipeline, groups or buffers; pass_id 0 tells begin_render_pass, finish and in_pass that
// no pass is open.
void EncoderState::end_pass()
{
    vkCmdEndRendering(commands);
    for (const auto& texture : attachments)
        image_barrier(commands, texture->image, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, texture->resting_layout());
    attachments.clear();
    pipeline.reset();
    groups.clear();
    vertex_slots = 0;
    vertex_bytes.clear();
    index_buffer = false;
    index_count = 0;
    pass_id = 0;
}

}

// Creates the pool, allocates one primary command buffer from it and begins that buffer at once
// with one-time-submit, so the returned encoder records straight away; the pool moves to the
// CommandBuffer at finish and to the submitted work at submit.
Result<CommandEncoder> Device::create_command_encoder(std::string label) const
{
    if (!m_state)
        return error("create_command_encoder on an empty device handle");
    auto state = std::make_shared<detail::EncoderState>();
    state->device = m_state;
    state->label = std::move(label);
    state->pool = std::make_shared<detail::CommandPoolState>();
    state->pool->device = m_state;
    // A pool per encoder: encoders on different threads never share one.
    VkCommandPoolCreateInfo pool {};
    pool.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
    pool.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT;
    pool.queueFamilyIndex = m_state->queue_family;
    if (VkResult result = vkCreateCommandPool(m_state->device, &pool, nullptr, &state->pool->pool); result != VK_SUCCESS)
        return error(detail::vk_failure("Failed to create a command encoder", result));
    VkCommandBufferAllocateInfo allocate {};
    allocate.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
    allocate.commandPool = state->pool->pool;
    allocate.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    allocate.commandBufferCount = 1;
    if (VkResult result = vkAllocateCommandBuffers(m_state->device, &allocate, &state->commands); result != VK_SUCCESS)
        return error(detail::vk_failure("Failed to create a command encoder", result));
    VkCommandBufferBeginInfo begin {};
    begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    if (VkResult result = vkBeginCommandBuffer(state->commands, &begin); result != VK_SUCCESS)
        return error(detail::vk_failure("Failed to begin a command encoder", result));
    m_state->set_name(VK_OBJECT_TYPE_COMMAND_BUFFER, reinterpret_cast<std::uint64_t>(state->commands), state->label);
    return CommandEncoder(std::move(state));
}

// Every refusal records the error on the encoder and returns a pass with id 0, so each later call
// on that pass fails in in_pass and finish reports the first error; checks run in order finished,
// pass already open, no attachments, then per attachment.
RenderPass CommandEncoder::begin_render_pass(const RenderPassDescriptor& descriptor)
{
    // The pass of an empty encoder records nothing; there is no finish() to report it.
    if (!m_state)
        return RenderPass(nullptr, 0);
    detail::EncoderState& encoder = *m_state;
    if (encoder.finished) {
        encoder.fail("A render pass was begun on a finished encoder");
        return RenderPass(m_state, 0);
    }
    if (encoder.pass_id != 0) {
        encoder.fail(fmt::format("Render pass '{}' was begun while '{}' is open", descriptor.label, encoder.pass_label));
        return RenderPass(m_state, 0);
    }
    if (descriptor.color_attachments.empty()) {
        encoder.fail(fmt::format("Render pass '{}' has no colour attachment", descriptor.label));
        return RenderPass(m_state, 0);
    }

    Extent extent {};
    std::vector<VkRenderingAttachmentInfo> attachments;
    std::vector<std::shared_ptr<detail::TextureState>> textures;
    for (const auto& attachment : descriptor.color_attachments) {
        if (!attachment.view) {
            encoder.fail(fmt::format("Render pass '{}' has an empty attachment", descriptor.label));
            return RenderPass(m_state, 0);
        }
        const auto& texture = attachment.view.m_state->texture;
        if (!has_all(texture->usage, TextureUsage::RenderAttachment) || texture->expired) {
            encoder.fail(fmt::format("Render pass '{}': texture '{}' cannot be rendered into", descriptor.label,
                texture->label));
            return RenderPass(m_state, 0);
        }
        // The first attachment sets the extent; each later one must match it, so 800x600 followed
        // by 1024x768 is refused.
        if (!textures.empty() && (texture->size.width != extent.width || texture->size.height != extent.height)) {
            encoder.fail(fmt::format("Render pass '{}' has attachments of different sizes", descriptor.label));
            return RenderPass(m_state, 0);
        }
        extent = texture->size;
        textures.push_back(texture);

        VkRenderingAttachmentInfo info {};

        info.sType = VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO;
        info.imageView = attachment.view.m_state->view;
        info.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
        info.loadOp = attachment.load_op == LoadOp::Clear ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD;
        info.storeOp = attachment.store_op == StoreOp::Store ? VK_ATTACHMENT_STORE_OP_STORE
                                                             : VK_ATTACHMENT_STORE_OP_DONT_CARE;
        info.clearValue.color.float32[0] = static_cast<float>(attachment.clear_value.r);
        info.clearValue.color.float32[1] = static_cast<float>(attachment.clear_value.g);
        info.clearValue.color.float32[2] = static_cast<float>(attachment.clear_value.b);
        info.clearValue.color.float32[3] = static_cast<float>(attachment.clear_value.a);
        attachments.push_back(info);
        // keep holds the view until the encoder finishes and then travels with the command buffer
        // into the submitted work.
        encoder.keep.push_back(attachment.view.m_state);
    }

    // Barriers run after every attachment passed its checks, so a refused pass records no layout
    // change.
    for (const auto& texture : textures) {
        VkImageLayout from = texture->resting_layout();
        if (texture->swapchain) {
            const bool first_use = std::find(encoder.surface_textures.begin(), encoder.surface_textures.end(), texture)
                == encoder.surface_textures.end();
            if (first_use)
                encoder.surface_textures.push_back(texture);
            // The image stays fresh until these commands are submitted: when
            // they never are, present() still gives it a layout.
            if (first_use && texture->fresh)
                from = VK_IMAGE_LAYOUT_UNDEFINED;
        }
        // end_pass makes the reverse transition back to the resting layout.
        detail::image_barrier(encoder.commands, texture->image, from, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
    }

    VkRenderingInfo rendering {};

    rendering.sType = VK_STRUCTURE_TYPE_RENDERING_INFO;
    rendering.renderArea = { { 0, 0 }, { extent.width, extent.height } };
    rendering.layerCount = 1;
    rendering.colorAttachmentCount = static_cast<std::uint32_t>(attachments.size());
    rendering.pColorAttachments = attachments.data();
    vkCmdBeginRendering(encoder.commands, &rendering);

    // A flipped viewport: clip-space y points up, as the model has it.
    VkViewport viewport {};
    viewport.x = 0.0f;
    // With height 600 the viewport starts at y = 600 and has height -600, so clip-space y = +1
    // lands on the top row.
    viewport.y = static_cast<float>(extent.height);
    viewport.width = static_cast<float>(extent.width);
    viewport.height = -static_cast<float>(extent.height);
    viewport.minDepth = 0.0f;
    viewport.maxDepth = 1.0f;
    vkCmdSetViewport(encoder.commands, 0, 1, &viewport);
    const VkRect2D scissor { { 0, 0 }, { extent.width, extent.height } };
    vkCmdSetScissor(encoder.commands, 0, 1, &scissor);
    const float zero[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    // Blend constants are reset at each pass start, so a value set with set_blend_constant in an
    // earlier pass of this command buffer does not carry over.
    vkCmdSetBlendConstants(encoder.commands, zero);

    encoder.attachments = std::move(textures);
    encoder.pass_label = descriptor.label;
    // Pass ids count up from 1 within each encoder; 0 always means no pass.
    encoder.pass_id = ++encoder.last_pass_id;
    return RenderPass(m_state, encoder.pass_id);
}

// Finishing twice is refused outright; otherwise the encoder is marked finished even when it then
// returns an error, so it cannot record again.
Result<CommandBuffer> CommandEncoder::finish()
{
    if (!m_state)
        return error("finish on an empty command encoder handle");
    detail::EncoderState& encoder = *m_state;
    if (encoder.finished)
        return error("The command encoder was finished before");
    // An open pass is not ended here; it turns into the recorded error, which the next check
    // returns.
    if (encoder.pass_id != 0)
        encoder.fail(fmt::format("Render pass '{}' is still open", encoder.pass_label));
    encoder.finished = true;
    // On an error the command buffer is never ended and the pool stays with the encoder.
    if (encoder.error)
        return error(fmt::format("Commands{} are invalid: {}",
            encoder.label.empty() ? std::string() : fmt::format(" '{}'", encoder.label), *encoder.error));
    if (VkResult result = vkEndCommandBuffer(encoder.commands); result != VK_SUCCESS)
        return error(detail::vk_failure("Failed to record the commands", result));
    auto state = std::make_shared<detail::CommandBufferState>();
    state->device = encoder.device;
    // The pool, the command buffer and the kept objects move to the CommandBuffer, which now owns
    // them.
    state->pool = std::move(encoder.pool);
    state->commands = encoder.commands;
    state->keep = std::move(encoder.keep);
    state->surface_textures = std::move(encoder.surface_textures);
    return CommandBuffer(std::move(state));
}

// ---- Render passes -------------------------------------------------------

RenderPass::RenderPass(RenderPass&& other) noexcept
    : m_encoder(std::move(other.m_encoder))
    , m_id(std::exchange(other.m_id, 0))
{
}

// Ends this pass first, so a pass it was holding open is closed rather than left behind; other's
// id becomes 0, so its own end() does nothing.
RenderPass& RenderPass::operator=(RenderPass&& other) noexcept
{
    if (this != &other) {
        end();
        m_encoder = std::move(other.m_encoder);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

RenderPass::~RenderPass() { end(); }

// Only the encoder's currently open pass is ended, so repeated calls, stale handles and passes of
// a finished encoder do nothing; m_id is zeroed either way so later calls fail in in_pass.
void RenderPass::end()
{
    if (m_encoder && m_id != 0 && m_encoder->pass_id == m_id && !m_encoder->finished)
        m_encoder->end_pass();
    m_id = 0;
}

// The pipeline's target formats must equal the pass's attachment formats pair by pair in order: a
// pipeline targeting one format in a pass with two attachments fails, naming both lists, with
// "nothing" for an empty one.
void RenderPass::set_pipeline(const RenderPipeline& pipeline)
{
    if (!m_encoder || !m_encoder->in_pass(m_id, "set_pipeline"))
        return;
    if (!pipeline) {
        m_encoder->fail("set_pipeline with an empty pipeline");
        return;
    }
    // The driver needs a pipeline made for the pass's attachment formats.
    const auto& targets = pipeline.m_state->target_formats;
    const auto& attachments = m_encoder->attachments;
    const bool fits = targets.size() == attachments.size()
        && std::equal(targets.begin(), targets.end(), attachments.begin(),
            [](TextureFormat format, const auto& texture) { return texture->format == format; });
    if (!fits) {
        auto names = [](const auto& list, auto format_of) {
            std::string joined;
            for (const auto& item : list)
                joined += fmt::format("{}{}", joined.empty() ? "" : ", ", format_name(format_of(item)));
            return joined.empty() ? std::string("nothing") : joined;
        };
        m_encoder->fail(fmt::format("Pipeline '{}' draws into {}, render pass '{}' into {}", pipeline.m_state->label,
            names(targets, [](TextureFormat format) { return format; }), m_encoder->pass_label,
            names(attachments, [](const auto& texture) { return texture->format; })));
        return;
    }
    // The encoder remembers the pipeline so prepare_draw can check vertex buffers and bind groups
    // against it.
    m_encoder->pipeline = pipeline.m_state;
    m_encoder->keep.push_back(pipeline.m_state);
    vkCmdBindPipeline(m_encoder->commands, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline.m_state->pipeline);
    // Groups are bound against the pipeline's layout, so they follow it.
    for (auto& bound : m_encoder->groups)
        bound.dirty = bound.group != nullptr;
}

// The group is only recorded here with dirty set; prepare_draw binds it at the next draw, under
// the layout of the pipeline then bound.
void RenderPass::set_bind_group(std::uint32_t index, const BindGroup& group, std::span<const std::uint32_t> dynamic_offsets)
{
    if (!m_encoder || !m_encoder->in_pass(m_id, "set_bind_group"))
        return;
    detail::EncoderState& encoder = *m_encoder;
    if (!group) {
        encoder.fail(fmt::format("set_bind_group {} with an empty group", index));
        return;
    }
    if (index >= encoder.device->limits.max_bind_groups) {
        encoder.fail(fmt::format("Bind group index {} is over the limit", index));
        return;
    }
    const auto& state = group.m_state;
    // The count of offsets must equal the group's dynamic ranges, one offset for each.
    if (dynamic_offsets.size() != state->dynamic_ranges.size()) {
        encoder.fail(fmt::format("Bind group '{}' needs {} dynamic offsets, got {}", state->label,
            state->dynamic_ranges.size(), dynamic_offsets.size()));
        return;
    }
    // Each offset must be a multiple of the alignment and keep its range inside the buffer: with
    // alignment 256, a range ending at 64 and a 512-byte buffer, 256 passes (320 ≤ 512), 512 fails
    // (576) and 100 fails as unaligned.
    const std::uint32_t alignment = encoder.device->limits.min_uniform_buffer_offset_alignment;
    for (std::size_t i = 0; i < dynamic_offsets.size(); ++i) {
        const auto [end, buffer_size] = state->dynamic_ranges[i];
        if (dynamic_offsets[i] % alignment != 0 || end + dynamic_offsets[i] > buffer_size) {
            encoder.fail(fmt::format("Dynamic offset {} of bind group '{}' is not a multiple of {} inside its buffer",
                dynamic_offsets[i], state->label, alignment));
            return;
        }
    }
    // Groups is grown as needed; slots between stay with a null group, which prepare_draw treats
    // as unbound.
    if (encoder.groups.size() <= index)
        encoder.groups.resize(index + 1);
    encoder.groups[index] = { state, { dynamic_offsets.begin(), dynamic_offsets.end() }, true };
    encoder.keep.push_back(state);
}

// whole_size means from offset to the buffer's end; offset is checked against the size first, so
// size - offset below cannot wrap.
void RenderPass::set_vertex_buffer(std::uint32_t slot, const Buffer& buffer, std::uint64_t offset, std::uint64_t size)
{
    if (!m_encoder || !m_encoder->in_pass(m_id, "set_vertex_buffer"))
        return;
    if (!buffer || !has_all(buffer.m_state->usage, BufferUsage::Vertex) || offset > buffer.m_state->size
        || slot >= m_encoder->device->limits.max_vertex_buffers) {
        m_encoder->fail(fmt::format("set_vertex_buffer {} with a buffer that cannot be used so", slot));
        return;
    }
    if (size != whole_size && size > buffer.m_state->size - offset) {
        m_encoder->fail(fmt::format("set_vertex_buffer {}: the range lies outside the buffer", slot));
        return;
    }
    const VkDeviceSize offsets[] = { offset };
    vkCmdBindVertexBuffers(m_encoder->commands, slot, 1, &buffer.m_state->buffer, offsets);
    // Each bound slot sets its bit in vertex_slots and its byte count in vertex_bytes;
    // prepare_draw relies on a set bit meaning vertex_bytes has that entry.
    m_encoder->vertex_slots |= 1u << slot;
    if (m_encoder->vertex_bytes.size() <= slot)
        m_encoder->vertex_bytes.resize(slot + 1);
    // A 1024-byte buffer bound at offset 256 with whole_size leaves 768 bytes for the slot.
    m_encoder->vertex_bytes[slot] = size == whole_size ? buffer.m_state->size - offset : size;
    m_encoder->keep.push_back(buffer.m_state);
}

void RenderPass::set_index_buffer(const Buffer& buffer, IndexFormat format, std::uint64_t offset, std::uint64_t size)
{
    if (!m_encoder || !m_encoder->in_pass(m_id, "set_index_buffer"))
        return;
    if (!buffer || !has_all(buffer.m_state->usage, BufferUsage::Index) || offset > buffer.m_state->size
        || (size != whole_size && size > buffer.m_state->size - offset)) {
        m_encoder->fail("set_index_buffer with a buffer that cannot be used so");
        return;
    }
    vkCmdBindIndexBuffer(m_encoder->commands, buffer.m_state->buffer, offset,
        format == IndexFormat::Uint16 ? VK_INDEX_TYPE_UINT16 : VK_INDEX_TYPE_UINT32);
    m_encoder->index_buffer = true;
    const std::uint64_t bytes = size == whole_size ? buffer.m_state->size - offset : size;
    // The count of whole indices in the range; a remainder is dropped, so 10 bytes of Uint32 hold
    // 2 indices.
    m_encoder->index_count = bytes / (format == IndexFormat::Uint16 ? 2 : 4);
    m_encoder->keep.push_back(buffer.m_state);
}

// Blend constants are recorded directly, without needing a pipeline.
void RenderPass::set_blend_constant(const Color& color)
{
    if (!m_encoder || !m_encoder->in_pass(m_id, "set_blend_constant"))
        return;
    const float constants[4] = { static_cast<float>(color.r), static_cast<float>(color.g), static_cast<float>(color.b),
        static_cast<float>(color.a) };
    vkCmdSetBlendConstants(m_encoder->commands, constants);
}

namespace {

// One past the last element a draw of `count` from `first` reads; 0 when it reads none.
std::uint64_t read_end(std::uint32_t first, std::uint32_t count)
{
    // First 5 with count 3 gives 8; the sum is widened to 64 bits so it cannot wrap.
    return count == 0 ? 0 : std::uint64_t { first } + count;
}

// Checks what a draw needs and binds the groups that changed. `vertex_end` and
// `instance_end` are one past the last vertex and instance the draw reads from
// the buffers (no vertex bound for indexed draws, whose indices decide). False
// after a misuse.
bool prepare_draw(detail::EncoderState& encoder, std::string_view operation, std::optional<std::uint64_t> vertex_end,
    std::uint64_t instance_end)
{
    // Checks run in order: pipeline, each vertex slot the pipeline uses, then each bind group of
    // its layout; the first failure records the error and stops.
    if (!encoder.pipeline) {
        encoder.fail(fmt::format("{} without a pipeline", operation));
        return false;
    }
    const auto& pipeline = *encoder.pipeline;
    const auto& layout = *pipeline.layout;
    for (std::uint32_t slot = 0; slot < pipeline.vertex_buffer_count; ++slot) {
        if ((encoder.vertex_slots & (1u << slot)) == 0) {
            encoder.fail(fmt::format("{} with pipeline '{}' without a vertex buffer in slot {}", operation,
                pipeline.label, slot));
            return false;
        }
        // Reading past a buffer's end is undefined on the GPU: refuse it here.
        const auto& layout_slot = pipeline.slots[slot];
        // Per-vertex slots use vertex_end and per-instance slots instance_end; indexed draws pass
        // no vertex_end, so their per-vertex slots are not size-checked.
        const std::optional<std::uint64_t> end
            = layout_slot.step_mode == VertexStepMode::Vertex ? vertex_end : std::optional(instance_end);
        if (!end || *end == 0)
            continue;
        // The last element starts at (end - 1) * stride and its attributes end last_end bytes in:
        // stride 16, last_end 12 and 3 vertices from 0 need 2 * 16 + 12 = 44 bytes.
        const std::uint64_t needed = (*end - 1) * layout_slot.stride + layout_slot.last_end;
        if (needed > encoder.vertex_bytes[slot]) {
            encoder.fail(fmt::format("{} reads {} bytes of vertex buffer slot {}, which holds {}", operation, needed,
                slot, encoder.vertex_bytes[slot]));
            return false;
        }
    }
    // Every group of the pipeline layout must be bound with a matching set layout, even ones not
    // dirty.
    for (std::uint32_t index = 0; index < layout.groups.size(); ++index) {
        if (index >= encoder.groups.size() || !encoder.groups[index].group) {
            encoder.fail(fmt::format("{} with pipeline '{}' without bind group {}", operation, pipeline.label, index));
            return false;
        }
        auto& bound = encoder.groups[index];
        // Equal descriptions share one set layout, so this compares descriptions.
        if (bound.group->layout->layout != layout.groups[index]->layout) {
            encoder.fail(fmt::format("Bind group '{}' does not fit group {} of pipeline '{}'", bound.group->label,
                index, pipeline.label));
            return false;
        }
        // Only groups changed since the last bind are bound, and dirty is cleared so repeated
        // draws do not rebind them.
        if (!bound.dirty)
            continue;
        vkCmdBindDescriptorSets(encoder.commands, VK_PIPELINE_BIND_POINT_GRAPHICS, layout.layout, index, 1,
            &bound.group->set, static_cast<std::uint32_t>(bound.offsets.size()), bound.offsets.data());
        bound.dirty = false;
    }
    return true;
}

}

// Any failed check records the error and the draw is not recorded.
void RenderPass::draw(std::uint32_t vertex_count, std::uint32_t instance_count, std::uint32_t first_vertex,
    std::uint32_t first_instance)
{
    if (!m_encoder || !m_encoder->in_pass(m_id, "draw")
        || !prepare_draw(*m_encoder, "draw", read_end(first_vertex, vertex_count),
            read_end(first_instance, instance_count)))
        return;
    vkCmdDraw(m_encoder->commands, vertex_count, instance_count, first_vertex, first_instance);
}

// prepare_draw runs before the index-buffer checks below, so it may bind dirty groups even when
// the draw is then refused.
void RenderPass::draw_indexed(std::uint32_t index_count, std::uint32_t instance_count, std::uint32_t first_index,
    std::int32_t base_vertex, std::uint32_t first_instance)
{
    if (!m_encoder || !m_encoder->in_pass(m_id, "draw_indexed")
        || !prepare_draw(*m_encoder, "draw_indexed", std::nullopt, read_end(first_instance, instance_count)))
        return;
    if (!m_encoder->index_buffer) {
        m_encoder->fail("draw_indexed without an index buffer");
        return;
    }
    // With 6 indices bound, first 3 and count 4 read to 7, which is over 6 and refused.
    if (read_end(first_index, index_count) > m_encoder->index_count) {
        m_encoder->fail(fmt::format("draw_indexed of indices {} to {} reads past the {} indices bound", first_index,
            std::uint64_t { first_index } + index_count, m_encoder->index_count));
        return;
    }
    vkCmdDrawIndexed(m_encoder->commands, index_count, instance_count, first_index, base_vertex, first_instance);
}

// ---- Queue ---------------------------------------------------------------

namespace {

// A filled staging buffer for a large write, made before the queue's lock is
// taken; none for small writes, which share the batch's arena.
Result<std::shared_ptr<detail::BufferState>> prepare_large_write(
    detail::QueueState& queue, std::span<const std::byte> data)
{
    // Writes up to large_write bytes return an empty pointer and are staged later in the batch's
    // arena.
    if (data.size() <= detail::QueueState::large_write)
        return std::shared_ptr<detail::BufferState>();
    {
        // What finished work held (an earlier frame's upload, its staging
        // memory) goes before more is taken, not at the next submit.
        std::lock_guard lock(queue.mutex);
        queue.retire_locked();
    }
    // The staging buffer is made and filled after the lock is released, so the allocation and copy
    // run without holding the queue's lock.
    auto staging = HV_TRY(detail::create_staging_buffer(queue.device, data.size(), VK_BUFFER_USAGE_TRANSFER_SRC_BIT));
    std::memcpy(staging->mapped, data.data(), data.size());
    return staging;
}

}

// Submits a single buffer through the span overload.
Status<> Queue::submit(const CommandBuffer& command_buffer) const
{
    return submit(std::span<const CommandBuffer>(&command_buffer, 1));
}

// Validation runs over all buffers before any state changes, so a refused call leaves every buffer
// unsubmitted; the second pass marks them, gathers their commands and kept objects, and hands them
// to the queue under its lock.
Status<> Queue::submit(std::span<const CommandBuffer> command_buffers) const
{
    if (!m_state)
        return error("submit on an empty queue handle");
    detail::QueueState::SubmitWork work;
    for (const auto& buffer : command_buffers) {
        if (!buffer || buffer.m_state->submitted)
            return error("A command buffer was submitted twice");
        // The same buffer appearing twice in one span is refused as well as one already submitted.
        for (const auto& other : command_buffers)
            if (&other != &buffer && other.m_state == buffer.m_state)
                return error("A command buffer was submitted twice");
        // Configuring a surface anew destroys its old images.
        for (const auto& texture : buffer.m_state->surface_textures)
            if (texture->expired)
                return error("A command buffer draws into a surface texture of an earlier configuration");
    }
    for (const auto& buffer : command_buffers) {
        auto& state = *buffer.m_state;
        state.submitted = true;
        work.commands.push_back(state.commands);
        work.keep.push_back(buffer.m_state);
        work.keep.push_back(state.pool);
        // Kept objects move into the work, leaving the buffer holding nothing.
        for (auto& held : state.keep)
            work.keep.push_back(std::move(held));
        state.keep.clear();
        // The first submit that draws into a surface texture waits for the
        // presentation engine to hand it over.
        for (const auto& texture : state.surface_textures) {
            texture->fresh = false;
            // consumed makes only the first submit that uses an acquired image wait on its
            // semaphore; the acquisition is kept alive with the work.
            if (texture->acquired && !texture->acquired->consumed) {
                texture->acquired->consumed = true;
                work.waits.push_back(texture->acquired->semaphore);
                work.keep.push_back(texture->acquired);
            }
        }
    }
    std::lock_guard lock(m_state->mutex);
    HV_TRY(m_state->submit_locked(std::move(work)));
    return Ok {};
}

// All checks run before the empty test, so a zero-byte write at a misaligned or out-of-range
// offset still fails.
Status<> Queue::write_buffer(const Buffer& buffer, std::uint64_t offset, std::span<const std::byte> data) const
{
    if (!m_state)
        return error("write_buffer on an empty queue handle");
    if (!buffer)
        return error("write_buffer to an empty buffer");
    const auto& target = buffer.m_state;
    if (!has_all(target->usage, BufferUsage::CopyDst))
        return error(fmt::format("Buffer '{}' lacks the copy-destination usage", target->label));
    // Both offset and size must be multiples of 4.
    if (offset % 4 != 0 || data.size() % 4 != 0)
        return error(fmt::format("write_buffer to '{}': offset {} and size {} must be multiples of 4", target->label,
            offset, data.size()));
    // Written as size > target size - offset so it cannot wrap: a 256-byte buffer with offset 252
    // and 8 bytes fails as 8 > 4.
    if (offset > target->size || data.size() > target->size - offset)
        return error(fmt::format("write_buffer of {} bytes at {} lies outside buffer '{}' of {} bytes", data.size(),
            offset, target->label, target->size));
    if (data.empty())
        return Ok {};
    return detail::record_buffer_write(*m_state, target, offset, data);
}

namespace detail {

// A large write gets its staging buffer before the lock; under the lock the data is staged into
// the pending batch, copied after a full barrier, and the target kept with the batch, which is
// submitted once over budget.
Status<> record_buffer_write(QueueState& queue, const std::shared_ptr<BufferState>& target, std::uint64_t offset,
    std::span<const std::byte> data)
{
    auto prepared = HV_TRY(prepare_large_write(queue, data));
    std::lock_guard lock(queue.mutex);
    VkCommandBuffer commands = HV_TRY(queue.pending_locked());
    const auto staged = HV_TRY(queue.stage_locked(data, std::move(prepared)));
    // Writes to one buffer in one batch land in the order they were made.
    full_barrier(commands);
    const VkBufferCopy region { staged.offset, offset, data.size() };
    vkCmdCopyBuffer(commands, staged.buffer, target->buffer, 1, &region);
    queue.pending_keep.push_back(target);
    return queue.submit_if_over_budget_locked();
}

}

// Copies a rectangle of the data into mip 0, layer 0 of the texture; rows in data are
// bytes_per_row apart starting at layout.offset.
Status<> Queue::write_texture(const Texture& texture, Origin origin, std::span<const std::byte> data,
    const TexelCopyBufferLayout& layout, Extent size) const
{
    if (!m_state)
        return error("write_texture on an empty queue handle");
    if (!texture)
        return error("write_texture to an empty texture");
    const auto& target = texture.m_state;
    if (!has_all(target->usage, TextureUsage::CopyDst))
        return error(fmt::format("Texture '{}' lacks the copy-destination usage", target->label));
    // Each bound is compared as size > extent - origin, after origin is checked, so the sum cannot
    // wrap.
    if (origin.x > target->size.width || size.width > target->size.width - origin.x || origin.y > target->size.height
        || size.height > target->size.height - origin.y)
        return error(fmt::format("write_texture of {}x{} at ({}, {}) lies outside texture '{}' of {}x{}", size.width,
            size.height, origin.x, origin.y, target->label, target->size.width, target->size.height));
    if (size.width == 0 || size.height == 0)
        return Ok {};
    const std::uint64_t texel = bytes_per_texel(target->format);
    const std::uint64_t row = size.width * texel;
    // bytes_per_row must hold whole texels and at least one row of the rectangle.
    if (layout.bytes_per_row % texel != 0 || layout.bytes_per_row < row)
        return error(fmt::format("write_texture to '{}': {} bytes a row do not hold {} texels", target->label,
            layout.bytes_per_row, size.width));
    // rows_per_image 0 skips this check; it is not used further, since one layer is copied.
    if (layout.rows_per_image != 0 && layout.rows_per_image < size.height)
        return error(fmt::format("write_texture to '{}': {} rows an image are fewer than {}", target->label,
            layout.rows_per_image, size.height));
    // The last row needs only its texels, not a full stride: 4-byte texels, width 10, height 3 and
    // 48 bytes a row need 48 * 2 + 40 = 136 bytes.
    const std::uint64_t needed = static_cast<std::uint64_t>(layout.bytes_per_row) * (size.height - 1) + row;
    if (layout.offset > data.size() || data.size() - layout.offset < needed)
        return error(fmt::format("write_texture to '{}': {} bytes are too few for {}x{} texels", target->label,
            data.size(), size.width, size.height));

    const auto texels = data.subspan(layout.offset, needed);
    auto prepared = HV_TRY(prepare_large_write(*m_state, texels));
    std::lock_guard lock(m_state->mutex);
    VkCommandBuffer commands = HV_TRY(m_state->pending_locked());
    const auto staged = HV_TRY(m_state->stage_locked(texels, std::move(prepared)));
    detail::full_barrier(commands);
    VkBufferImageCopy region {};
    region.bufferOffset = staged.offset;
    // Vulkan takes the row length in texels: 48 bytes a row of 4-byte texels gives 12.
    region.bufferRowLength = static_cast<std::uint32_t>(layout.bytes_per_row / texel);
    region.bufferImageHeight = 0;
    region.imageSubresource = { VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1 };
    region.imageOffset = { static_cast<std::int32_t>(origin.x), static_cast<std::int32_t>(origin.y), 0 };
    region.imageExtent = { size.width, size.height, 1 };
    // The copy names VK_IMAGE_LAYOUT_GENERAL, so the texture must be in that layout when the batch
    // runs.
    vkCmdCopyBufferToImage(commands, staged.buffer, target->image, VK_IMAGE_LAYOUT_GENERAL, 1, &region);
    m_state->pending_keep.push_back(target);
    return m_state->submit_if_over_budget_locked();
}

// A pending batch of writes is submitted first, so waiting covers writes already recorded.
Status<> Queue::wait_idle() const
{
    if (!m_state)
        return error("wait_idle on an empty queue handle");
    std::lock_guard lock(m_state->mutex);
    if (m_state->pending != VK_NULL_HANDLE)
        HV_TRY(m_state->submit_locked({}));
    return m_state->wait_idle_locked();
}

// ---- Read-back -----------------------------------------------------------

Result<std::vector<std::uint8_t>> read_texture(const Device& device, const Texture& texture)
{
    // Reads the whole of mip 0, layer 0, and returns its texels packed row after row with no
    // padding.
    if (!device || !texture)
        return error("read_texture needs a device and a texture");
    const auto& source = texture.m_state;
    if (!has_all(source->usage, TextureUsage::CopySrc))
        return error(fmt::format("Texture '{}' lacks the copy-source usage", source->label));
    if (source->swapchain)
        return error(fmt::format("Texture '{}' belongs to a surface and cannot be read", source->label));
    const std::uint64_t texel = bytes_per_texel(source->format);
    // texel is 64-bit, so the product is computed in 64 bits.
    const std::uint64_t size = texel * source->size.width * source->size.height;
    auto staging = HV_TRY(detail::create_staging_buffer(device.m_state, size, VK_BUFFER_USAGE_TRANSFER_DST_BIT));

    auto& queue = *device.m_queue;
    std::lock_guard lock(queue.mutex);
    // The copy goes into a one-shot command buffer submitted on its own and waited for, all under
    // the queue's lock, which other users of the queue wait on meanwhile.
    VkCommandBuffer commands = HV_TRY(queue.one_shot_locked());
    detail::full_barrier(commands);
    VkBufferImageCopy region {};
    region.imageSubresource = { VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1 };
    region.imageExtent = { source->size.width, source->size.height, 1 };
    vkCmdCopyImageToBuffer(commands, source->image, VK_IMAGE_LAYOUT_GENERAL, staging->buffer, 1, &region);
    // Makes the transfer's writes visible to host reads of the mapped staging memory before it is
    // copied out.
    VkMemoryBarrier to_host {};
    to_host.sType = VK_STRUCTURE_TYPE_MEMORY_BARRIER;
    to_host.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
    to_host.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
    vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 1, &to_host, 0,
        nullptr, 0, nullptr);
    if (VkResult result = vkEndCommandBuffer(commands); result != VK_SUCCESS)
        return error(detail::vk_failure("Failed to record the read-back", result));

    detail::QueueState::SubmitWork work;
    work.uploads.push_back(commands);
    work.keep.push_back(source);
    work.keep.push_back(staging);
    // The source texture and staging buffer are kept with the work until the wait below returns,
    // and only then are the mapped bytes copied.
    const std::uint64_t serial = HV_TRY(queue.submit_locked(std::move(work)));
    HV_TRY(queue.wait_locked(serial));
    const auto* bytes = static_cast<const std::uint8_t*>(staging->mapped);
    return std::vector<std::uint8_t>(bytes, bytes + size);
}

}
