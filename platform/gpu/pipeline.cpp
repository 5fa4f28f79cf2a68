// Shader modules and render pipelines.

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "platform/gpu/gpu.h"
#include "platform/gpu/spirv.h"
#include "platform/gpu/vulkan_state.h"

namespace horavanta::platform::gpu {

namespace {

// Maps each vertex format to the Vulkan format with the same number of 32-bit float components; a
// value outside the enum falls through to VK_FORMAT_UNDEFINED.
VkFormat vertex_format(VertexFormat format)
{
    switch (format) {
    case VertexFormat::Float32: return VK_FORMAT_R32_SFLOAT;
    case VertexFormat::Float32x2: return VK_FORMAT_R32G32_SFLOAT;
    case VertexFormat::Float32x3: return VK_FORMAT_R32G32B32_SFLOAT;
    case VertexFormat::Float32x4: return VK_FORMAT_R32G32B32A32_SFLOAT;
    }
    return VK_FORMAT_UNDEFINED;
}

// Gives four bytes per float component, so an attribute ends at its offset plus this size: a
// Float32x3 at offset 4 ends at byte 16. A value outside the enum gives 0.
std::uint64_t vertex_format_size(VertexFormat format)
{
    switch (format) {
    case VertexFormat::Float32: return 4;
    case VertexFormat::Float32x2: return 8;
    case VertexFormat::Float32x3: return 12;
    case VertexFormat::Float32x4: return 16;
    }
    return 0;
}

// The colour-named factors map to Vulkan's COLOR variants, and a value outside the enum falls back
// to One.
VkBlendFactor blend_factor(BlendFactor factor)
{
    switch (factor) {
    case BlendFactor::Zero: return VK_BLEND_FACTOR_ZERO;
    case BlendFactor::One: return VK_BLEND_FACTOR_ONE;
    case BlendFactor::Src: return VK_BLEND_FACTOR_SRC_COLOR;
    case BlendFactor::OneMinusSrc: return VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR;
    case BlendFactor::SrcAlpha: return VK_BLEND_FACTOR_SRC_ALPHA;
    case BlendFactor::OneMinusSrcAlpha: return VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    case BlendFactor::Dst: return VK_BLEND_FACTOR_DST_COLOR;
    case BlendFactor::OneMinusDst: return VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR;
    case BlendFactor::DstAlpha: return VK_BLEND_FACTOR_DST_ALPHA;
    case BlendFactor::OneMinusDstAlpha: return VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA;
    case BlendFactor::Constant: return VK_BLEND_FACTOR_CONSTANT_COLOR;
    case BlendFactor::OneMinusConstant: return VK_BLEND_FACTOR_ONE_MINUS_CONSTANT_COLOR;
    }
    return VK_BLEND_FACTOR_ONE;
}

// A value outside the enum falls back to Add.
VkBlendOp blend_operation(BlendOperation operation)
{
    switch (operation) {
    case BlendOperation::Add: return VK_BLEND_OP_ADD;
    case BlendOperation::Subtract: return VK_BLEND_OP_SUBTRACT;
    case BlendOperation::ReverseSubtract: return VK_BLEND_OP_REVERSE_SUBTRACT;
    case BlendOperation::Min: return VK_BLEND_OP_MIN;
    case BlendOperation::Max: return VK_BLEND_OP_MAX;
    }
    return VK_BLEND_OP_ADD;
}

// Only four topologies are offered; a value outside the enum falls back to a triangle list.
VkPrimitiveTopology topology(PrimitiveTopology value)
{
    switch (value) {
    case PrimitiveTopology::TriangleList: return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    case PrimitiveTopology::TriangleStrip: return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP;
    case PrimitiveTopology::LineList: return VK_PRIMITIVE_TOPOLOGY_LINE_LIST;
    case PrimitiveTopology::PointList: return VK_PRIMITIVE_TOPOLOGY_POINT_LIST;
    }
    return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
}

// A value outside the enum falls back to no culling.
VkCullModeFlags cull_mode(CullMode mode)
{
    switch (mode) {
    case CullMode::None: return VK_CULL_MODE_NONE;
    case CullMode::Front: return VK_CULL_MODE_FRONT_BIT;
    case CullMode::Back: return VK_CULL_MODE_BACK_BIT;
    }
    return VK_CULL_MODE_NONE;
}

// Sets one Vulkan bit per channel flag present in the mask, so Red|Alpha gives R|A, and an empty
// mask gives 0, which leaves the target unwritten.
VkColorComponentFlags write_mask(ColorWrite mask)
{
    VkColorComponentFlags flags = 0;
    if (has_all(mask, ColorWrite::Red))
        flags |= VK_COLOR_COMPONENT_R_BIT;
    if (has_all(mask, ColorWrite::Green))
        flags |= VK_COLOR_COMPONENT_G_BIT;
    if (has_all(mask, ColorWrite::Blue))
        flags |= VK_COLOR_COMPONENT_B_BIT;
    if (has_all(mask, ColorWrite::Alpha))
        flags |= VK_COLOR_COMPONENT_A_BIT;
    return flags;
}

// The model's limit, which every Vulkan driver meets.
constexpr std::uint64_t max_vertex_stride = 2048;

}

// Requires a live device and code for at least one stage, then builds up to two Vulkan modules,
// one per non-empty code, and records the entry points each declares for its own stage. Vertex
// code is handled before fragment code, and the first failure ends the call; parse errors and
// driver refusals are both reported as invalid SPIR-V.
Result<ShaderModule> Device::create_shader_module(const ShaderModuleDescriptor& descriptor) const
{
    if (!m_state)
        return error("create_shader_module on an empty device handle");
    const std::string name = detail::describe_label(descriptor.label);
    if (descriptor.code.vertex.empty() && descriptor.code.fragment.empty())
        return error(fmt::format("Shader{} has no code", name));
    auto state = std::make_shared<detail::ShaderModuleState>();
    state->device = m_state;
    state->label = descriptor.label;

    // Empty code creates nothing and succeeds, so a module may hold only one stage. The words are
    // parsed before the driver sees them, and only entry points whose stage matches are kept, so a
    // fragment entry point inside the vertex code is never recorded.
    auto make = [&](std::span<const std::uint32_t> words, ExecutionStage stage, VkShaderModule& module,
                    std::vector<std::string>& entry_points) -> Status<> {
        if (words.empty())
            return Ok {};
        auto found = HV_TRY(spirv_entry_points(words));
        for (const auto& entry : found)
            if (entry.stage == stage)
                entry_points.push_back(entry.name);
        VkShaderModuleCreateInfo info {};
        info.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
        // Vulkan takes the size in bytes: 100 words give a codeSize of 400.
        info.codeSize = words.size_bytes();
        info.pCode = words.data();
        if (VkResult result = vkCreateShaderModule(m_state->device, &info, nullptr, &module); result != VK_SUCCESS)
            return error(detail::vk_failure("the driver refuses it", result));
        // The module handle is passed as a 64-bit integer for its debug name.
        m_state->set_name(VK_OBJECT_TYPE_SHADER_MODULE, reinterpret_cast<std::uint64_t>(module), descriptor.label);
        return Ok {};
    };
    auto vertex = make(descriptor.code.vertex, ExecutionStage::Vertex, state->vertex, state->vertex_entry_points);
    if (vertex.is_error())
        return error(fmt::format("Shader{} is not valid SPIR-V: {}", name, vertex.error()));
    auto fragment
        = make(descriptor.code.fragment, ExecutionStage::Fragment, state->fragment, state->fragment_entry_points);
    if (fragment.is_error())
        return error(fmt::format("Shader{} is not valid SPIR-V: {}", name, fragment.error()));
    return ShaderModule(std::move(state));
}

// An empty handle yields the shared empty label, so a reference is returned in that case too.
const std::string& ShaderModule::label() const { return m_state ? m_state->label : detail::no_label(); }

// Checks the descriptor, turns its fragment targets and vertex buffers into Vulkan structures, and
// creates one graphics pipeline for dynamic rendering. Along the way it gathers the colour target
// formats and, for each vertex buffer slot, the stride, the furthest attribute end and the step
// mode, all of which are stored in the pipeline state.
Result<RenderPipeline> Device::create_render_pipeline(const RenderPipelineDescriptor& descriptor) const
{
    if (!m_state)
        return error("create_render_pipeline on an empty device handle");
    const std::string name = detail::describe_label(descriptor.label);
    if (!descriptor.layout)
        return error(fmt::format("Render pipeline{} has no layout", name));
    if (!descriptor.vertex.module)
        return error(fmt::format("Render pipeline{} has no vertex shader", name));
    // Only single-sample rendering exists; the multisample state below is fixed to one sample to
    // match.
    if (descriptor.sample_count != 1)
        return error(fmt::format("Render pipeline{}: only one sample is supported", name));

    const auto& vertex_module = descriptor.vertex.module.m_state;
    auto has_entry = [](const std::vector<std::string>& entries, const std::string& entry) {
        return std::find(entries.begin(), entries.end(), entry) != entries.end();
    };
    // The entry point must be one recorded for the vertex stage when the module was created; a
    // name the module declares only for the fragment stage is refused here.
    if (!has_entry(vertex_module->vertex_entry_points, descriptor.vertex.entry_point))
        return error(fmt::format("Shader{} has no vertex entry point '{}'", detail::describe_label(vertex_module->label),
            descriptor.vertex.entry_point));

    std::vector<VkPipelineShaderStageCreateInfo> stages;
    VkPipelineShaderStageCreateInfo vertex_stage {};
    vertex_stage.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    vertex_stage.stage = VK_SHADER_STAGE_VERTEX_BIT;
    vertex_stage.module = vertex_module->vertex;
    // pName points into the descriptor's string, which stays alive until vkCreateGraphicsPipelines
    // returns.
    vertex_stage.pName = descriptor.vertex.entry_point.c_str();
    stages.push_back(vertex_stage);

    std::vector<VkFormat> formats;
    std::vector<VkPipelineColorBlendAttachmentState> blends;
    std::vector<TextureFormat> target_formats;
    // Without fragment state the pipeline has only its vertex stage and no colour targets, so the
    // blend and rendering attachment counts below are 0.
    if (descriptor.fragment) {
        const FragmentState& fragment = *descriptor.fragment;
        if (!fragment.module)
            return error(fmt::format("Render pipeline{} has no fragment shader", name));
        const auto& fragment_module = fragment.module.m_state;
        if (!has_entry(fragment_module->fragment_entry_points, fragment.entry_point))
            return error(fmt::format("Shader{} has no fragment entry point '{}'",
                detail::describe_label(fragment_module->label), fragment.entry_point));
        VkPipelineShaderStageCreateInfo stage {};
        stage.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
        stage.stage = VK_SHADER_STAGE_FRAGMENT_BIT;
        stage.module = fragment_module->fragment;
        stage.pName = fragment.entry_point.c_str();
        stages.push_back(stage);
        // formats, target_formats and blends grow together, so index i in each describes colour
        // target i.
        for (const ColorTargetState& target : fragment.targets) {
            const VkFormat format = detail::to_vk_format(target.format);
            if (format == VK_FORMAT_UNDEFINED)
                return error(fmt::format("Render pipeline{} has a colour target without format", name));
            formats.push_back(format);
            target_formats.push_back(target.format);
            VkPipelineColorBlendAttachmentState blend {};
            blend.colorWriteMask = write_mask(target.write_mask);
            // When blending is off, blendEnable stays VK_FALSE from the zero initialisation and
            // the factors are ignored; the write mask applies either way.
            if (target.blend) {
                blend.blendEnable = VK_TRUE;
                blend.srcColorBlendFactor = blend_factor(target.blend->color.src_factor);
                blend.dstColorBlendFactor = blend_factor(target.blend->color.dst_factor);
                blend.colorBlendOp = blend_operation(target.blend->color.operation);
                blend.srcAlphaBlendFactor = blend_factor(target.blend->alpha.src_factor);
                blend.dstAlphaBlendFactor = blend_factor(target.blend->alpha.dst_factor);
                blend.alphaBlendOp = blend_operation(target.blend->alpha.operation);
            }
            blends.push_back(blend);
        }
    }

    std::vector<VkVertexInputBindingDescription> bindings;
    std::vector<detail::RenderPipelineState::Slot> slots;
    std::vector<VkVertexInputAttributeDescription> attributes;
    // Checked against the device limit before the loop, so no binding is built for a descriptor
    // that would be refused.
    if (descriptor.vertex.buffers.size() > m_state->limits.max_vertex_buffers)
        return error(fmt::format("Render pipeline{} has more than {} vertex buffers", name,
            m_state->limits.max_vertex_buffers));
    // The slot index is the Vulkan binding number, so buffer i binds at binding i and its
    // attributes name binding i.
    for (std::uint32_t slot = 0; slot < descriptor.vertex.buffers.size(); ++slot) {
        const VertexBufferLayout& buffer = descriptor.vertex.buffers[slot];
        bindings.push_back({ slot, static_cast<std::uint32_t>(buffer.array_stride),
            buffer.step_mode == VertexStepMode::Instance ? VK_VERTEX_INPUT_RATE_INSTANCE : VK_VERTEX_INPUT_RATE_VERTEX });
        // last_end is the furthest byte any attribute reaches: a Float32x2 at 0 and a Float32x4 at
        // 8 give max(8, 24) = 24. A buffer without attributes keeps 0.
        detail::RenderPipelineState::Slot read { buffer.array_stride, 0, buffer.step_mode };
        for (const VertexAttribute& attribute : buffer.attributes)
            read.last_end = std::max(read.last_end, attribute.offset + vertex_format_size(attribute.format));
        slots.push_back(read);
        // A stride above 2048 bytes is refused before its attributes are checked.
        if (buffer.array_stride > max_vertex_stride)
            return error(fmt::format("Render pipeline{}: a vertex stride of {} bytes exceeds the limit of {}", name,
                buffer.array_stride, max_vertex_stride));
        for (const VertexAttribute& attribute : buffer.attributes) {
            // A stride of 0 repeats one element, which must still fit the largest stride.
            const std::uint64_t room = buffer.array_stride != 0 ? buffer.array_stride : max_vertex_stride;
            // The offset is checked first so that room - offset cannot wrap. With a stride of 16,
            // a Float32x3 at offset 4 fits (12 <= 12), but at offset 8 it does not (12 > 8).
            if (attribute.offset > room || vertex_format_size(attribute.format) > room - attribute.offset)
                return error(fmt::format("Render pipeline{}: the attribute at location {} lies outside its vertex",
                    name, attribute.shader_location));
            attributes.push_back({ attribute.shader_location, slot, vertex_format(attribute.format),
                static_cast<std::uint32_t>(attribute.offset) });
        }
    }
    // The counts and pointers come from vectors that live until the pipeline is created.
    VkPipelineVertexInputStateCreateInfo vertex_input {};
    vertex_input.sType = VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO;
    vertex_input.vertexBindingDescriptionCount = static_cast<std::uint32_t>(bindings.size());
    vertex_input.pVertexBindingDescriptions = bindings.data();
    vertex_input.vertexAttributeDescriptionCount = static_cast<std::uint32_t>(attributes.size());
    vertex_input.pVertexAttributeDescriptions = attributes.data();

    VkPipelineInputAssemblyStateCreateInfo assembly {};

    assembly.sType = VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO;
    assembly.topology = topology(descriptor.primitive.topology);

    VkPipelineViewportStateCreateInfo viewport {};

    viewport.sType = VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO;
    // One viewport and one scissor, with no values given here: both are dynamic states whose
    // values are set in the command buffer.
    viewport.viewportCount = 1;
    viewport.scissorCount = 1;

    // Passes flip the viewport so that clip space points up; the flip also
    // mirrors the winding, so counter-clockwise keeps its meaning.
    VkPipelineRasterizationStateCreateInfo raster {};
    raster.sType = VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO;
    raster.polygonMode = VK_POLYGON_MODE_FILL;
    raster.cullMode = cull_mode(descriptor.primitive.cull_mode);
    raster.frontFace = descriptor.primitive.front_face == FrontFace::Ccw ? VK_FRONT_FACE_COUNTER_CLOCKWISE
                                                                         : VK_FRONT_FACE_CLOCKWISE;
    // Vulkan requires a line width of 1.0 unless the wide-lines feature is enabled.
    raster.lineWidth = 1.0f;

    VkPipelineMultisampleStateCreateInfo multisample {};

    multisample.sType = VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO;
    multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;

    VkPipelineColorBlendStateCreateInfo blend {};

    blend.sType = VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO;
    blend.attachmentCount = static_cast<std::uint32_t>(blends.size());
    blend.pAttachments = blends.data();

    // Viewport, scissor and blend constants come from the command buffer at draw time; the count
    // of 3 must match this array.
    const VkDynamicState dynamic_states[]
        = { VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR, VK_DYNAMIC_STATE_BLEND_CONSTANTS };
    VkPipelineDynamicStateCreateInfo dynamic {};
    dynamic.sType = VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO;
    dynamic.dynamicStateCount = 3;
    dynamic.pDynamicStates = dynamic_states;

    // Chained through pNext in place of a render pass: the pipeline declares its colour formats in
    // target order, and info.renderPass stays null.
    VkPipelineRenderingCreateInfo rendering {};

    rendering.sType = VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO;
    rendering.colorAttachmentCount = static_cast<std::uint32_t>(formats.size());
    rendering.pColorAttachmentFormats = formats.data();

    VkGraphicsPipelineCreateInfo info {};

    info.sType = VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO;
    info.pNext = &rendering;
    info.stageCount = static_cast<std::uint32_t>(stages.size());
    info.pStages = stages.data();
    info.pVertexInputState = &vertex_input;
    info.pInputAssemblyState = &assembly;
    info.pViewportState = &viewport;
    info.pRasterizationState = &raster;
    info.pMultisampleState = &multisample;
    info.pColorBlendState = &blend;
    info.pDynamicState = &dynamic;
    info.layout = descriptor.layout.m_state->layout;

    // The state is built before the pipeline so that vkCreateGraphicsPipelines writes its handle
    // straight into it; on failure the state is dropped along with the returned error.
    auto state = std::make_shared<detail::RenderPipelineState>();
    state->device = m_state;
    // Keeps the layout state alive as long as the pipeline state.
    state->layout = descriptor.layout.m_state;
    state->vertex_buffer_count = static_cast<std::uint32_t>(bindings.size());
    state->slots = std::move(slots);
    state->target_formats = std::move(target_formats);
    state->label = descriptor.label;
    if (VkResult result
        = vkCreateGraphicsPipelines(m_state->device, VK_NULL_HANDLE, 1, &info, nullptr, &state->pipeline);
        result != VK_SUCCESS)
        return error(detail::vk_failure(fmt::format("Failed to create render pipeline{}", name), result));
    m_state->set_name(VK_OBJECT_TYPE_PIPELINE, reinterpret_cast<std::uint64_t>(state->pipeline), state->label);
    return RenderPipeline(std::move(state));
}

// Follows the same empty-handle rule as the other label accessors.
const std::string& RenderPipeline::label() const { return m_state ? m_state->label : detail::no_label(); }

}
