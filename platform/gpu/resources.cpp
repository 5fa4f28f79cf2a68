// Textures, samplers, buffers, bind groups and their layouts.

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "platform/gpu/gpu.h"
#include "platform/gpu/vulkan_state.h"

namespace horavanta::platform::gpu {

namespace {

// Beyond the transfer destination, which is always present, each requested usage adds its own bit:
// TextureBinding|RenderAttachment gives TRANSFER_DST|SAMPLED|COLOR_ATTACHMENT. The transfer
// destination is what vkCmdClearColorImage in create_texture needs.
VkImageUsageFlags image_usage(TextureUsage usage)
{
    // Every texture can be cleared and written: it starts out zero.
    VkImageUsageFlags flags = VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    if (has_all(usage, TextureUsage::CopySrc))
        flags |= VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
    if (has_all(usage, TextureUsage::TextureBinding))
        flags |= VK_IMAGE_USAGE_SAMPLED_BIT;
    if (has_all(usage, TextureUsage::RenderAttachment))
        flags |= VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    return flags;
}

// Transfer destination is always set because create_buffer zeroes unmapped buffers with
// vkCmdFillBuffer, which requires it. MapRead also adds transfer source, so Uniform|MapRead gives
// TRANSFER_DST|TRANSFER_SRC|UNIFORM_BUFFER.
VkBufferUsageFlags buffer_usage(BufferUsage usage)
{
    VkBufferUsageFlags flags = VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    if (has_all(usage, BufferUsage::CopySrc) || has_all(usage, BufferUsage::MapRead))
        flags |= VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
    if (has_all(usage, BufferUsage::Index))
        flags |= VK_BUFFER_USAGE_INDEX_BUFFER_BIT;
    if (has_all(usage, BufferUsage::Vertex))
        flags |= VK_BUFFER_USAGE_VERTEX_BUFFER_BIT;
    if (has_all(usage, BufferUsage::Uniform))
        flags |= VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
    return flags;
}

// A visibility with neither stage gives 0.
VkShaderStageFlags stage_flags(ShaderStage stages)
{
    VkShaderStageFlags flags = 0;
    if (has_all(stages, ShaderStage::Vertex))
        flags |= VK_SHADER_STAGE_VERTEX_BIT;
    if (has_all(stages, ShaderStage::Fragment))
        flags |= VK_SHADER_STAGE_FRAGMENT_BIT;
    return flags;
}

// A uniform buffer maps to its dynamic or plain descriptor type and a sampler to SAMPLER; every
// other binding type is treated as a sampled image. The same mapping sets both the layout bindings
// and the descriptor writes, so the two agree.
VkDescriptorType descriptor_type(const BindingType& type)
{
    if (auto* buffer = std::get_if<UniformBufferBinding>(&type))
        return buffer->has_dynamic_offset ? VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC : VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
    if (std::holds_alternative<SamplerBinding>(type))
        return VK_DESCRIPTOR_TYPE_SAMPLER;
    return VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
}

// Any mode other than Linear gives nearest filtering.
VkFilter filter(FilterMode mode) { return mode == FilterMode::Linear ? VK_FILTER_LINEAR : VK_FILTER_NEAREST; }

// A value outside the enum falls back to clamping to the edge.
VkSamplerAddressMode address(AddressMode mode)
{
    switch (mode) {
    case AddressMode::ClampToEdge: return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    case AddressMode::Repeat: return VK_SAMPLER_ADDRESS_MODE_REPEAT;
    case AddressMode::MirrorRepeat: return VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT;
    }
    return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
}

}

// ---- Textures ------------------------------------------------------------

Result<Texture> Device::create_texture(const TextureDescriptor& descriptor) const
{
    // Validates the request and creates a 2D image with its own device-local memory. Then, under
    // the queue lock, it records a transition to the GENERAL layout and a clear to zero into the
    // queue's pending commands, so the texture starts out zero in the layout that bind groups
    // declare for it.
    if (!m_state)
        return error("create_texture on an empty device handle");
    const Extent size = descriptor.size;
    const std::uint32_t limit = m_state->limits.max_texture_dimension_2d;
    // A 0x64 texture is refused as empty; a 9000x1 texture on a device limited to 8192 is refused
    // by the next check.
    if (size.width == 0 || size.height == 0)
        return error(fmt::format("Texture{} has the empty size {}x{}", detail::describe_label(descriptor.label), size.width,
            size.height));
    if (size.width > limit || size.height > limit)
        return error(fmt::format("Texture size {}x{} exceeds the limit of {} pixels a side", size.width, size.height,
            limit));
    const VkFormat format = detail::to_vk_format(descriptor.format);
    if (format == VK_FORMAT_UNDEFINED)
        return error(fmt::format("Texture{} has no format", detail::describe_label(descriptor.label)));
    if (descriptor.usage == TextureUsage::None)
        return error(fmt::format("Texture{} has no usage", detail::describe_label(descriptor.label)));
    // Only one mip level and one sample exist, matching the single-level, single-sample image and
    // view created below.
    if (descriptor.mip_level_count != 1 || descriptor.sample_count != 1)
        return error(fmt::format("Texture{}: only one mip level and one sample are supported",
            detail::describe_label(descriptor.label)));

    // Features are read for optimal tiling because the image uses it. A sampled texture needs
    // SAMPLED_IMAGE support and a render target needs COLOR_ATTACHMENT support; a missing feature
    // is reported before any Vulkan object is made.
    VkFormatProperties properties;
    vkGetPhysicalDeviceFormatProperties(m_state->physical, format, &properties);
    const VkFormatFeatureFlags features = properties.optimalTilingFeatures;
    if ((has_all(descriptor.usage, TextureUsage::TextureBinding) && !(features & VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT))
        || (has_all(descriptor.usage, TextureUsage::RenderAttachment)
            && !(features & VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BIT)))
        return error(fmt::format("Texture format {} does not support the usage of texture{}",
            format_name(descriptor.format), detail::describe_label(descriptor.label)));

    auto state = std::make_shared<detail::TextureState>();
    state->device = m_state;
    // Both formats are kept: views need the Vulkan one, and format() returns the caller's.
    state->vk_format = format;
    state->format = descriptor.format;
    state->size = size;
    state->usage = descriptor.usage;
    state->label = descriptor.label;

    VkImageCreateInfo info {};

    info.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
    info.imageType = VK_IMAGE_TYPE_2D;
    info.format = format;
    info.extent = { size.width, size.height, 1 };
    info.mipLevels = 1;
    info.arrayLayers = 1;
    info.samples = VK_SAMPLE_COUNT_1_BIT;
    info.tiling = VK_IMAGE_TILING_OPTIMAL;
    info.usage = image_usage(descriptor.usage);
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    VkDevice device = m_state->device;
    if (VkResult result = vkCreateImage(device, &info, nullptr, &state->image); result != VK_SUCCESS)
        return error(detail::vk_failure("Failed to create a texture", result));

    // FIXME: every texture and buffer has an allocation of its own; drivers cap
    // their number (4096 is common), which suballocating from blocks would lift.
    VkMemoryRequirements requirements;
    vkGetImageMemoryRequirements(device, state->image, &requirements);
    // Chooses a memory type that the image accepts and that has DEVICE_LOCAL; if none qualifies,
    // the texture is refused.
    auto type = m_state->memory_type(requirements.memoryTypeBits, 0, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    if (!type)
        return error("No memory type fits the texture");
    VkMemoryAllocateInfo allocate {};
    allocate.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    allocate.allocationSize = requirements.size;
    allocate.memoryTypeIndex = *type;
    if (VkResult result = vkAllocateMemory(device, &allocate, nullptr, &state->memory); result != VK_SUCCESS)
        return error(detail::vk_failure("Failed to allocate texture memory", result));
    // Offset 0, because the allocation holds only this image.
    if (VkResult result = vkBindImageMemory(device, state->image, state->memory, 0); result != VK_SUCCESS)
        return error(detail::vk_failure("Failed to bind texture memory", result));
    m_state->set_name(VK_OBJECT_TYPE_IMAGE, reinterpret_cast<std::uint64_t>(state->image), state->label);

    {
        // pending_locked is called with the queue mutex held, so recording into the pending
        // command buffer is serialised with other users that take the same lock.
        std::lock_guard lock(m_queue->mutex);
        VkCommandBuffer commands = HV_TRY(m_queue->pending_locked());
        // The image leaves UNDEFINED for GENERAL, the layout it is cleared in here and the one
        // bind groups declare for sampled views.
        detail::image_barrier(commands, state->image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_GENERAL);
        const VkClearColorValue zero {};
        // The range covers the colour aspect of mip 0 and layer 0, which is the whole image.
        const VkImageSubresourceRange range { VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1 };
        vkCmdClearColorImage(commands, state->image, VK_IMAGE_LAYOUT_GENERAL, &zero, 1, &range);
        // pending_keep holds a reference to the state, so the image outlives its Texture handle
        // for as long as it stays in that list.
        m_queue->pending_keep.push_back(state);
    }
    return Texture(std::move(state));
}

// Creates a 2D colour view of the whole texture with the texture's own Vulkan format.
Result<TextureView> Texture::create_view(const TextureViewDescriptor& descriptor) const
{
    if (!m_state)
        return error("create_view on an empty texture handle");
    // A texture marked expired gets no new view; the check comes before any Vulkan call.
    if (m_state->expired)
        return error("The texture belongs to an earlier configuration of its surface");
    auto state = std::make_shared<detail::TextureViewState>();
    // The view holds the texture state, so the texture state lives at least as long as any view of
    // it.
    state->texture = m_state;
    state->label = descriptor.label;
    VkImageViewCreateInfo info {};
    info.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
    info.image = m_state->image;
    info.viewType = VK_IMAGE_VIEW_TYPE_2D;
    info.format = m_state->vk_format;
    info.subresourceRange = { VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1 };
    if (VkResult result = vkCreateImageView(m_state->device->device, &info, nullptr, &state->view); result != VK_SUCCESS)
        return error(detail::vk_failure("Failed to create a texture view", result));
    m_state->device->set_name(VK_OBJECT_TYPE_IMAGE_VIEW, reinterpret_cast<std::uint64_t>(state->view), state->label);
    return TextureView(std::move(state));
}

// Each accessor returns a neutral value for an empty handle: a zero extent, Undefined, None or the
// shared empty label.
Extent Texture::size() const { return m_state ? m_state->size : Extent {}; }
TextureFormat Texture::format() const { return m_state ? m_state->format : TextureFormat::Undefined; }
TextureUsage Texture::usage() const { return m_state ? m_state->usage : TextureUsage::None; }
const std::string& Texture::label() const { return m_state ? m_state->label : detail::no_label(); }
const std::string& TextureView::label() const { return m_state ? m_state->label : detail::no_label(); }

// ---- Samplers ------------------------------------------------------------

Result<Sampler> Device::create_sampler(const SamplerDescriptor& descriptor) const
{
    // Checks the level-of-detail range, then creates one sampler with plain filtering and no
    // anisotropy. A min of 0 with a max of 0 passes, while a negative min, a max below the min or
    // a NaN in either fails.
    if (!m_state)
        return error("create_sampler on an empty device handle");
    // Written so that a NaN fails too.
    if (!(descriptor.lod_min_clamp >= 0.0f) || !(descriptor.lod_max_clamp >= descriptor.lod_min_clamp))
        return error(fmt::format("Sampler{} has a bad level-of-detail range", detail::describe_label(descriptor.label)));
    auto state = std::make_shared<detail::SamplerState>();
    state->device = m_state;
    state->label = descriptor.label;
    VkSamplerCreateInfo info {};
    info.sType = VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO;
    info.magFilter = filter(descriptor.mag_filter);
    info.minFilter = filter(descriptor.min_filter);
    // Any mipmap filter other than Linear gives nearest.
    info.mipmapMode = descriptor.mipmap_filter == FilterMode::Linear ? VK_SAMPLER_MIPMAP_MODE_LINEAR
                                                                     : VK_SAMPLER_MIPMAP_MODE_NEAREST;
    info.addressModeU = address(descriptor.address_mode_u);
    info.addressModeV = address(descriptor.address_mode_v);
    info.addressModeW = address(descriptor.address_mode_w);
    info.minLod = descriptor.lod_min_clamp;
    info.maxLod = descriptor.lod_max_clamp;
    // FIXME: anisotropic filtering needs a device feature that is not enabled; it is filtered plainly.
    info.anisotropyEnable = VK_FALSE;
    info.maxAnisotropy = 1.0f;
    // None of the modes that address() returns reads the border colour, so this value has no
    // effect here.
    info.borderColor = VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK;
    if (VkResult result = vkCreateSampler(m_state->device, &info, nullptr, &state->sampler); result != VK_SUCCESS)
        return error(detail::vk_failure("Failed to create a sampler", result));
    m_state->set_name(VK_OBJECT_TYPE_SAMPLER, reinterpret_cast<std::uint64_t>(state->sampler), state->label);
    return Sampler(std::move(state));
}

const std::string& Sampler::label() const { return m_state ? m_state->label : detail::no_label(); }

// ---- Buffers -------------------------------------------------------------

Result<Buffer> Device::create_buffer(const BufferDescriptor& descriptor) const
{
    // Checks size, limit and usage, creates the buffer and its memory, then zeroes it: directly
    // through the mapping when there is one, otherwise with a fill recorded into the queue's
    // pending commands.
    if (!m_state)
        return error("create_buffer on an empty device handle");
    // A size of 0 is refused first, so the memory and fill calls below never see an empty buffer.
    if (descriptor.size == 0)
        return error(fmt::format("Buffer{} has the size 0", detail::describe_label(descriptor.label)));
    if (descriptor.size > m_state->limits.max_buffer_size)
        return error(fmt::format("Buffer size {} exceeds the limit of {} bytes", descriptor.size,
            m_state->limits.max_buffer_size));
    if (descriptor.usage == BufferUsage::None)
        return error(fmt::format("Buffer{} has no usage", detail::describe_label(descriptor.label)));

    auto state = std::make_shared<detail::BufferState>();
    state->device = m_state;
    state->size = descriptor.size;
    state->usage = descriptor.usage;
    state->label = descriptor.label;
    VkBufferCreateInfo info {};
    info.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
    info.size = descriptor.size;
    info.usage = buffer_usage(descriptor.usage);
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    if (VkResult result = vkCreateBuffer(m_state->device, &info, nullptr, &state->buffer); result != VK_SUCCESS)
        return error(detail::vk_failure("Failed to create a buffer", result));
    // Requests memory that is device local, host visible and coherent. The pair returned is the
    // memory and a mapped pointer, and that pointer is null when the memory is not mapped.
    auto memory = HV_TRY(m_state->allocate_for(state->buffer, 0,
        VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT | VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT,
        m_state->map_buffers));
    state->memory = memory.first;
    state->mapped = memory.second;
    m_state->set_name(VK_OBJECT_TYPE_BUFFER, reinterpret_cast<std::uint64_t>(state->buffer), state->label);

    // This path writes through the mapping only; no command is recorded, so the buffer is not
    // added to pending_keep.
    if (state->mapped != nullptr) {
        // Nothing can use the buffer yet, so it is written in place.
        std::memset(state->mapped, 0, descriptor.size);
    } else {
        // The queue lock is taken only in the unmapped case, around the pending command buffer.
        std::lock_guard lock(m_queue->mutex);
        VkCommandBuffer commands = HV_TRY(m_queue->pending_locked());
        // Fills from offset 0 to the end with the value 0; the buffer has TRANSFER_DST from
        // buffer_usage for this.
        vkCmdFillBuffer(commands, state->buffer, 0, VK_WHOLE_SIZE, 0);
        // The reference in pending_keep keeps the buffer alive while it stays in that list, even
        // if the returned handle is dropped.
        m_queue->pending_keep.push_back(state);
    }
    return Buffer(std::move(state));
}

// Creates a buffer exactly as large as the contents, so empty contents are refused by
// create_buffer's size check. It then fills the buffer by memcpy when mapped, otherwise through a
// recorded buffer write.
Result<Buffer> Device::create_buffer_init(const BufferInitDescriptor& descriptor) const
{
    Buffer buffer = HV_TRY(create_buffer({ descriptor.label, descriptor.contents.size(), descriptor.usage }));
    if (buffer.m_state->mapped != nullptr) {
        std::memcpy(buffer.m_state->mapped, descriptor.contents.data(), descriptor.contents.size());
        return buffer;
    }
    // Only the recorded path needs a multiple of 4 bytes: 12 bytes pass and 10 fail, while a
    // mapped buffer takes any size. On failure the newly made buffer is discarded with the error.
    if (descriptor.contents.size() % 4 != 0)
        return error(fmt::format("Buffer{}: contents of {} bytes are not a multiple of 4",
            detail::describe_label(descriptor.label), descriptor.contents.size()));
    // Not Queue::write_buffer: the first contents need no copy-destination usage.
    HV_TRY(detail::record_buffer_write(*m_queue, buffer.m_state, 0, descriptor.contents));
    return buffer;
}

// Empty handles give size 0 and no usage.
std::uint64_t Buffer::size() const { return m_state ? m_state->size : 0; }
BufferUsage Buffer::usage() const { return m_state ? m_state->usage : BufferUsage::None; }
const std::string& Buffer::label() const { return m_state ? m_state->label : detail::no_label(); }

// ---- Bind groups ---------------------------------------------------------

Result<BindGroupLayout> Device::create_bind_group_layout(const BindGroupLayoutDescriptor& descriptor) const
{
    // Validates the bindings and returns a layout whose Vulkan object is shared by every layout
    // with the same sorted entries; only the label and the state object are new each time.
    if (!m_state)
        return error("create_bind_group_layout on an empty device handle");
    // Sorting a copy makes the order irrelevant: entries for bindings {2, 0} and {0, 2} both
    // become {0, 2} and match the same cache entry.
    std::vector<BindGroupLayoutEntry> entries = descriptor.entries;
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.binding < b.binding; });
    // After sorting, duplicates are neighbours, so one pass finds them: {0, 1, 1} fails at i = 2.
    for (std::size_t i = 1; i < entries.size(); ++i)
        if (entries[i].binding == entries[i - 1].binding)
            return error(fmt::format("Bind group layout{} has binding {} twice", detail::describe_label(descriptor.label),
                entries[i].binding));

    auto state = std::make_shared<detail::BindGroupLayoutState>();
    state->device = m_state;
    state->label = descriptor.label;
    state->entries = entries;

    // The lock covers both the cache search and the creation below, so two threads asking for the
    // same entries cannot both create a Vulkan layout.
    std::lock_guard lock(m_state->layout_mutex);
    for (const auto& [known, layout] : m_state->layouts) {
        // Whole entry vectors are compared with ==; a hit reuses the stored Vulkan layout and
        // creates no Vulkan object.
        if (known == entries) {
            state->layout = layout;
            return BindGroupLayout(std::move(state));
        }
    }
    std::vector<VkDescriptorSetLayoutBinding> bindings;
    for (const auto& entry : entries) {
        VkDescriptorSetLayoutBinding binding {};
        binding.binding = entry.binding;
        binding.descriptorType = descriptor_type(entry.type);
        // Each binding holds one descriptor; its type comes from the same descriptor_type mapping
        // that create_bind_group uses for its writes.
        binding.descriptorCount = 1;
        binding.stageFlags = stage_flags(entry.visibility);
        bindings.push_back(binding);
    }
    VkDescriptorSetLayoutCreateInfo info {};
    info.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
    info.bindingCount = static_cast<std::uint32_t>(bindings.size());
    info.pBindings = bindings.data();
    VkDescriptorSetLayout layout = VK_NULL_HANDLE;
    if (VkResult result = vkCreateDescriptorSetLayout(m_state->device, &info, nullptr, &layout); result != VK_SUCCESS)
        return error(detail::vk_failure("Failed to create a bind group layout", result));
    // The Vulkan object is shared by every layout of this description; it is
    // named after the first.
    m_state->set_name(VK_OBJECT_TYPE_DESCRIPTOR_SET_LAYOUT, reinterpret_cast<std::uint64_t>(layout), state->label);
    // The cache stores the sorted entries, as state->entries does, so create_bind_group walks the
    // bindings in ascending order.
    m_state->layouts.emplace_back(entries, layout);
    state->layout = layout;
    return BindGroupLayout(std::move(state));
}

const std::string& BindGroupLayout::label() const { return m_state ? m_state->label : detail::no_label(); }

// Checks every entry against the layout and builds one descriptor write per binding. It then
// creates a pool sized for exactly these descriptors, allocates the single set and writes it. The
// group holds references to its layout and to every bound resource.
Result<BindGroup> Device::create_bind_group(const BindGroupDescriptor& descriptor) const
{
    if (!m_state)
        return error("create_bind_group on an empty device handle");
    const std::string name = detail::describe_label(descriptor.label);
    if (!descriptor.layout)
        return error(fmt::format("Bind group{} has no layout", name));
    const auto& layout = descriptor.layout.m_state;
    // Counts must match. Since every layout binding is then looked up by number, a duplicate
    // binding in the entries leaves some binding unmatched and is refused below.
    if (descriptor.entries.size() != layout->entries.size())
        return error(fmt::format("Bind group{} has {} entries, its layout {}", name, descriptor.entries.size(),
            layout->entries.size()));

    auto state = std::make_shared<detail::BindGroupState>();
    state->device = m_state;
    state->layout = layout;
    state->label = descriptor.label;

    // Descriptor infos must stay in place until the update below.
    std::vector<VkDescriptorBufferInfo> buffers(layout->entries.size());
    // Both vectors are sized once and never grow, so the addresses taken of buffers[i] and
    // images[i] stay valid.
    std::vector<VkDescriptorImageInfo> images(layout->entries.size());
    std::vector<VkWriteDescriptorSet> writes;
    std::vector<VkDescriptorPoolSize> sizes;
    for (std::size_t i = 0; i < layout->entries.size(); ++i) {
        const BindGroupLayoutEntry& slot = layout->entries[i];
        // The first entry with the slot's binding number is used.
        auto entry = std::find_if(descriptor.entries.begin(), descriptor.entries.end(),
            [&](const BindGroupEntry& candidate) { return candidate.binding == slot.binding; });
        if (entry == descriptor.entries.end())
            return error(fmt::format("Bind group{} has nothing for binding {}", name, slot.binding));

        VkWriteDescriptorSet write {};

        write.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
        write.dstBinding = slot.binding;
        write.descriptorCount = 1;
        write.descriptorType = descriptor_type(slot.type);
        if (auto* uniform = std::get_if<UniformBufferBinding>(&slot.type)) {
            auto* binding = std::get_if<BufferBinding>(&entry->resource);
            if (binding == nullptr || !binding->buffer)
                return error(fmt::format("Bind group{}: binding {} needs a buffer", name, slot.binding));
            const auto& buffer = binding->buffer.m_state;
            if (!has_all(buffer->usage, BufferUsage::Uniform))
                return error(fmt::format("Bind group{}: buffer{} lacks the uniform usage", name,
                    detail::describe_label(buffer->label)));
            // The offset is checked before it is subtracted, so buffer->size - offset below cannot
            // wrap.
            if (binding->offset > buffer->size)
                return error(fmt::format("Bind group{}: offset {} is beyond buffer{}", name, binding->offset,
                    detail::describe_label(buffer->label)));
            // whole_size means the rest of the buffer: a 256-byte buffer bound at offset 64 gets
            // 192 bytes.
            const std::uint64_t size = binding->size == whole_size ? buffer->size - binding->offset : binding->size;
            // The range must be non-empty, lie inside the buffer and reach the layout's
            // min_binding_size: 64 bytes at offset 64 in a 256-byte buffer fit, but 256 bytes
            // there do not.
            if (size == 0 || size > buffer->size - binding->offset || size < uniform->min_binding_size)
                return error(fmt::format("Bind group{}: the range at {} of {} bytes does not fit buffer{}", name,
                    binding->offset, size, detail::describe_label(buffer->label)));
            if (size > m_state->limits.max_uniform_buffer_binding_size)
                return error(fmt::format("Bind group{}: a uniform binding of {} bytes exceeds the limit of {}", name,
                    size, m_state->limits.max_uniform_buffer_binding_size));
            // With an alignment of 256, offset 0 or 512 passes and offset 64 fails.
            if (binding->offset % m_state->limits.min_uniform_buffer_offset_alignment != 0)
                return error(fmt::format("Bind group{}: offset {} is not a multiple of {}", name, binding->offset,
                    m_state->limits.min_uniform_buffer_offset_alignment));
            buffers[i] = { buffer->buffer, binding->offset, size };
            write.pBufferInfo = &buffers[i];
            // For each dynamic binding, in binding order, the group records where its range ends
            // and how large its buffer is.
            if (uniform->has_dynamic_offset)
                state->dynamic_ranges.emplace_back(binding->offset + size, buffer->size);
            // Keeps the buffer state alive as long as the group.
            state->resources.push_back(buffer);
        } else if (std::holds_alternative<SamplerBinding>(slot.type)) {
            auto* sampler = std::get_if<Sampler>(&entry->resource);
            if (sampler == nullptr || !*sampler)
                return error(fmt::format("Bind group{}: binding {} needs a sampler", name, slot.binding));
            // Only the sampler field is set; imageView and imageLayout stay zero, which a SAMPLER
            // write does not read.
            images[i].sampler = sampler->m_state->sampler;
            write.pImageInfo = &images[i];
            state->resources.push_back(sampler->m_state);
        } else {
            auto* view = std::get_if<TextureView>(&entry->resource);
            if (view == nullptr || !*view)
                return error(fmt::format("Bind group{}: binding {} needs a texture view", name, slot.binding));
            const auto& texture = view->m_state->texture;
            if (!has_all(texture->usage, TextureUsage::TextureBinding))
                return error(fmt::format("Bind group{}: texture{} lacks the texture-binding usage", name,
                    detail::describe_label(texture->label)));
            images[i].imageView = view->m_state->view;
            // GENERAL is the layout that create_texture transitions every texture into.
            images[i].imageLayout = VK_IMAGE_LAYOUT_GENERAL;
            write.pImageInfo = &images[i];
            state->resources.push_back(view->m_state);
        }
        writes.push_back(write);
        // Pool sizes count descriptors per type: two uniform buffers and one sampler give
        // {UNIFORM_BUFFER, 2} and {SAMPLER, 1}.
        auto size = std::find_if(sizes.begin(), sizes.end(),
            [&](const VkDescriptorPoolSize& known) { return known.type == write.descriptorType; });
        if (size == sizes.end())
            sizes.push_back({ write.descriptorType, 1 });
        else
            ++size->descriptorCount;
    }

    // A pool per group keeps groups independent of each other across threads.
    VkDescriptorPoolCreateInfo pool {};
    pool.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
    // Sets are freed one by one before their pool: some drivers leak what
    // they keep of a set (its debug name) when only the pool is destroyed.
    pool.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
    // Exactly one set is allocated from each pool.
    pool.maxSets = 1;
    pool.poolSizeCount = static_cast<std::uint32_t>(sizes.size());
    pool.pPoolSizes = sizes.data();
    if (VkResult result = vkCreateDescriptorPool(m_state->device, &pool, nullptr, &state->pool); result != VK_SUCCESS)
        return error(detail::vk_failure("Failed to create a bind group", result));
    VkDescriptorSetAllocateInfo allocate {};
    allocate.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
    allocate.descriptorPool = state->pool;
    allocate.descriptorSetCount = 1;
    allocate.pSetLayouts = &layout->layout;
    if (VkResult result = vkAllocateDescriptorSets(m_state->device, &allocate, &state->set); result != VK_SUCCESS)
        return error(detail::vk_failure("Failed to allocate a bind group", result));
    // The set exists only now, so the target set is filled into the writes after allocation.
    for (auto& write : writes)
        write.dstSet = state->set;
    // All writes go in one call, with no descriptor copies.
    vkUpdateDescriptorSets(m_state->device, static_cast<std::uint32_t>(writes.size()), writes.data(), 0, nullptr);
    m_state->set_name(VK_OBJECT_TYPE_DESCRIPTOR_SET, reinterpret_cast<std::uint64_t>(state->set), state->label);
    return BindGroup(std::move(state));
}

const std::string& BindGroup::label() const { return m_state ? m_state->label : detail::no_label(); }

// Checks the group count and each layout, then creates one Vulkan pipeline layout whose set i is
// the i-th bind group layout given.
Result<PipelineLayout> Device::create_pipeline_layout(const PipelineLayoutDescriptor& descriptor) const
{
    if (!m_state)
        return error("create_pipeline_layout on an empty device handle");
    if (descriptor.bind_group_layouts.size() > m_state->limits.max_bind_groups)
        return error(fmt::format("Pipeline layout{} has {} bind groups, more than {}",
            detail::describe_label(descriptor.label), descriptor.bind_group_layouts.size(), m_state->limits.max_bind_groups));
    auto state = std::make_shared<detail::PipelineLayoutState>();
    state->device = m_state;
    state->label = descriptor.label;
    std::vector<VkDescriptorSetLayout> layouts;
    for (const auto& layout : descriptor.bind_group_layouts) {
        if (!layout)
            return error(fmt::format("Pipeline layout{} has an empty bind group layout", detail::describe_label(descriptor.label)));
        // groups holds each bind group layout state, keeping it alive as long as the pipeline
        // layout.
        state->groups.push_back(layout.m_state);
        layouts.push_back(layout.m_state->layout);
    }
    VkPipelineLayoutCreateInfo info {};
    info.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
    info.setLayoutCount = static_cast<std::uint32_t>(layouts.size());
    info.pSetLayouts = layouts.data();
    if (VkResult result = vkCreatePipelineLayout(m_state->device, &info, nullptr, &state->layout); result != VK_SUCCESS)
        return error(detail::vk_failure("Failed to create a pipeline layout", result));
    m_state->set_name(VK_OBJECT_TYPE_PIPELINE_LAYOUT, reinterpret_cast<std::uint64_t>(state->layout), state->label);
    return PipelineLayout(std::move(state));
}

const std::string& PipelineLayout::label() const { return m_state ? m_state->label : detail::no_label(); }

}
