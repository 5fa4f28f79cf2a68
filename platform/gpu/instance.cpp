/*
 * Wraps Vulkan setup behind the Instance, Adapter and Device handles, plus small helpers that name
 * or size the public enums. Instance::create enables whichever surface and debug extensions the
 * loader offers and keeps the result in a shared InstanceState. request_adapter filters the
 * physical devices, records one reason per rejected device, ranks the survivors by type and power
 * preference, and wraps the best one in an AdapterState. request_device checks the requested
 * limits against that adapter, then creates the logical device and its single queue. When no
 * driver is found, the instance is still returned, and request_adapter reports the stored failure.
 */
#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "platform/gpu/gpu.h"
#include "platform/gpu/vulkan_state.h"

namespace horavanta::platform::gpu {

// A value that matches no case, such as an integer cast to Backend, falls out of the switch and
// gets "Unknown".
std::string_view backend_name(Backend backend)
{
    switch (backend) {
    case Backend::Vulkan: return "Vulkan";
    case Backend::Dx12: return "Dx12";
    case Backend::Gl: return "Gl";
    }
    return "Unknown";
}

// A value outside the enumerators is reported as "Other", the same as DeviceType::Other.
std::string_view device_type_name(DeviceType type)
{
    switch (type) {
    case DeviceType::Other: return "Other";
    case DeviceType::IntegratedGpu: return "IntegratedGpu";
    case DeviceType::DiscreteGpu: return "DiscreteGpu";
    case DeviceType::VirtualGpu: return "VirtualGpu";
    case DeviceType::Cpu: return "Cpu";
    }
    return "Other";
}

// Only these two formats count as sRGB; their non-sRGB twins return false.
bool is_srgb(TextureFormat format)
{
    return format == TextureFormat::Rgba8UnormSrgb || format == TextureFormat::Bgra8UnormSrgb;
}

std::string_view format_name(TextureFormat format)
{
    switch (format) {
    case TextureFormat::Undefined: return "Undefined";
    case TextureFormat::Rgba8Unorm: return "Rgba8Unorm";
    case TextureFormat::Rgba8UnormSrgb: return "Rgba8UnormSrgb";
    case TextureFormat::Bgra8Unorm: return "Bgra8Unorm";
    case TextureFormat::Bgra8UnormSrgb: return "Bgra8UnormSrgb";
    case TextureFormat::Rgb10a2Unorm: return "Rgb10a2Unorm";
    case TextureFormat::Rgba16Float: return "Rgba16Float";
    }
    return "Undefined";
}

// Rgba16Float has four 16-bit channels, so 4 × 2 = 8 bytes. The default arm gives 4 to every other
// format, including any format added later. Undefined gives 0, so a size computed from it is zero.
std::uint32_t bytes_per_texel(TextureFormat format)
{
    switch (format) {
    case TextureFormat::Undefined: return 0;
    case TextureFormat::Rgba16Float: return 8;
    default: return 4;
    }
}

namespace {

// Needs an exact, case-sensitive match against the NUL-terminated extensionName.
bool has_extension(const std::vector<VkExtensionProperties>& extensions, const char* name)
{
    return std::any_of(extensions.begin(), extensions.end(),
        [&](const VkExtensionProperties& extension) { return std::strcmp(extension.extensionName, name) == 0; });
}

// VK_PHYSICAL_DEVICE_TYPE_OTHER and any unknown value both become DeviceType::Other.
DeviceType device_type(VkPhysicalDeviceType type)
{
    switch (type) {
    case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU: return DeviceType::IntegratedGpu;
    case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU: return DeviceType::DiscreteGpu;
    case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU: return DeviceType::VirtualGpu;
    case VK_PHYSICAL_DEVICE_TYPE_CPU: return DeviceType::Cpu;
    default: return DeviceType::Other;
    }
}

// A lower rank sorts first. Under LowPower an integrated GPU gets -1 and beats a discrete one at
// 0. Otherwise the order is discrete 0, integrated 1, and so on.
int rank(DeviceType type, PowerPreference preference)
{
    if (preference == PowerPreference::LowPower && type == DeviceType::IntegratedGpu)
        return -1;
    switch (type) {
    case DeviceType::DiscreteGpu: return 0;
    case DeviceType::IntegratedGpu: return 1;
    case DeviceType::VirtualGpu: return 2;
    case DeviceType::Cpu: return 3;
    case DeviceType::Other: return 4;
    }
    return 4;
}

// Uses the usual two-call pattern: first the count, then the data. The vector is resized again in
// case the second call writes fewer entries. The count starts at 0, so if it is never written the
// list is empty.
std::vector<VkExtensionProperties> device_extensions(VkPhysicalDevice physical)
{
    std::uint32_t count = 0;
    vkEnumerateDeviceExtensionProperties(physical, nullptr, &count, nullptr);
    std::vector<VkExtensionProperties> extensions(count);
    vkEnumerateDeviceExtensionProperties(physical, nullptr, &count, extensions.data());
    extensions.resize(count);
    return extensions;
}

}

Result<Instance> Instance::create(const InstanceDescriptor& descriptor)
{
    auto state = std::make_shared<detail::InstanceState>();

    std::uint32_t count = 0;
    std::vector<VkExtensionProperties> available;
    // If the enumeration fails, available stays empty, every request below returns false, and the
    // instance is created without extensions.
    if (vkEnumerateInstanceExtensionProperties(nullptr, &count, nullptr) == VK_SUCCESS) {
        available.resize(count);
        vkEnumerateInstanceExtensionProperties(nullptr, &count, available.data());
        available.resize(count);
    }
    std::vector<const char*> extensions;
    // The lambda adds a name only when the loader lists it, and reports whether it was added.
    auto request = [&](const char* name) {
        if (!has_extension(available, name))
            return false;
        extensions.push_back(name);
        return true;
    };
    // The platform surface extensions are tried only when VK_KHR_surface itself is present. The
    // two flags record which ones ended up enabled.
    if (request(VK_KHR_SURFACE_EXTENSION_NAME)) {
        state->has_xlib_surface = request("VK_KHR_xlib_surface");
        state->has_win32_surface = request("VK_KHR_win32_surface");
    }
    // Because of short-circuit evaluation, debug utils is neither looked up nor enabled unless
    // debug_labels is set.
    const bool debug_utils = descriptor.debug_labels && request(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);

    VkApplicationInfo application {};

    application.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
    application.pApplicationName = "Horavanta";
    application.pEngineName = "Horavanta";
    // Requests 1.3, the same version request_adapter requires of each device.
    application.apiVersion = VK_API_VERSION_1_3;
    VkInstanceCreateInfo info {};
    info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    info.pApplicationInfo = &application;
    info.enabledExtensionCount = static_cast<std::uint32_t>(extensions.size());
    info.ppEnabledExtensionNames = extensions.data();
    VkResult result = vkCreateInstance(&info, nullptr, &state->instance);
    // The result is a usable Instance with a null handle and a message. Only request_adapter turns
    // this into an error.
    if (result == VK_ERROR_INCOMPATIBLE_DRIVER || result == VK_ERROR_INITIALIZATION_FAILED) {
        // No driver is no reason to fail here: the adapter request reports it.
        state->instance = VK_NULL_HANDLE;
        state->failure = fmt::format("no Vulkan driver is installed ({})", detail::vk_result_name(result));
        return Instance(std::move(state));
    }
    // Every other failure code fails create itself.
    if (result != VK_SUCCESS)
        return error(detail::vk_failure("Failed to create the GPU instance", result));
    // When debug utils is off, set_object_name stays at its default.
    if (debug_utils)
        state->set_object_name = reinterpret_cast<PFN_vkSetDebugUtilsObjectNameEXT>(
            vkGetInstanceProcAddr(state->instance, "vkSetDebugUtilsObjectNameEXT"));
    return Instance(std::move(state));
}

Result<Adapter> Instance::request_adapter(const RequestAdapterOptions& options) const
{
    // Two different failures: an empty handle is a usage error, while a null instance reports the
    // driver failure stored by create.
    if (!m_state)
        return error("request_adapter on an empty instance handle");
    if (m_state->instance == VK_NULL_HANDLE)
        return error(fmt::format("No GPU adapter found: {}", m_state->failure));

    std::uint32_t count = 0;
    if (VkResult result = vkEnumeratePhysicalDevices(m_state->instance, &count, nullptr); result != VK_SUCCESS)
        return error(fmt::format("No GPU adapter found: {}", detail::vk_result_name(result)));
    std::vector<VkPhysicalDevice> devices(count);
    vkEnumeratePhysicalDevices(m_state->instance, &count, devices.data());
    devices.resize(count);
    // Reached when the driver succeeds but lists zero devices.
    if (devices.empty())
        return error("No GPU adapter found: the Vulkan driver lists no device");

    VkSurfaceKHR surface = VK_NULL_HANDLE;
    // A surface is used only if the pointer is non-null and the handle tests true. Otherwise none
    // of the presentation checks below apply.
    if (options.compatible_surface != nullptr && *options.compatible_surface)
        surface = options.compatible_surface->m_state->surface;

    std::vector<std::shared_ptr<detail::AdapterState>> candidates;
    std::vector<std::string> reasons;
    // Checks run in a fixed order: API version, dynamic rendering, fallback, presentation, queue
    // family. The first check a device fails produces its single reason.
    for (VkPhysicalDevice physical : devices) {
        VkPhysicalDeviceDriverProperties driver {};
        driver.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DRIVER_PROPERTIES;
        VkPhysicalDeviceProperties2 properties {};
        properties.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2;
        // Chains the driver properties, so one call fills both structs.
        properties.pNext = &driver;
        vkGetPhysicalDeviceProperties2(physical, &properties);
        const VkPhysicalDeviceProperties& basic = properties.properties;
        const std::string name = basic.deviceName;
        if (basic.apiVersion < VK_API_VERSION_1_3) {
            reasons.push_back(fmt::format("{} does not support Vulkan 1.3", name));
            continue;
        }
        VkPhysicalDeviceVulkan13Features features13 {};
        features13.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES;
        VkPhysicalDeviceFeatures2 features {};
        features.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2;
        features.pNext = &features13;
        vkGetPhysicalDeviceFeatures2(physical, &features);
        if (!features13.dynamicRendering) {
            reasons.push_back(fmt::format("{} lacks dynamic rendering", name));
            continue;
        }
        const DeviceType type = device_type(basic.deviceType);
        // With force_fallback_adapter set, only CPU devices pass.
        if (options.force_fallback_adapter && type != DeviceType::Cpu) {
            reasons.push_back(fmt::format("{} is no fallback adapter", name));
            continue;
        }
        // Computed even without a surface, because the flag is stored and decides whether
        // request_device enables the swapchain.
        const bool has_swapchain = has_extension(device_extensions(physical), VK_KHR_SWAPCHAIN_EXTENSION_NAME);
        if (surface != VK_NULL_HANDLE && !has_swapchain) {
            reasons.push_back(fmt::format("{} cannot present", name));
            continue;
        }

        std::uint32_t family_count = 0;
        vkGetPhysicalDeviceQueueFamilyProperties(physical, &family_count, nullptr);
        std::vector<VkQueueFamilyProperties> families(family_count);
        vkGetPhysicalDeviceQueueFamilyProperties(physical, &family_count, families.data());
        std::optional<std::uint32_t> family;
        // Takes the first family that can do graphics and, when a surface is given, can present to
        // it. The loop stops as soon as family is set.
        for (std::uint32_t i = 0; i < family_count && !family; ++i) {
            if ((families[i].queueFlags & VK_QUEUE_GRAPHICS_BIT) == 0)
                continue;
            if (surface != VK_NULL_HANDLE) {
                VkBool32 supported = VK_FALSE;
                // A failed support query is treated the same as "not supported".
                if (vkGetPhysicalDeviceSurfaceSupportKHR(physical, i, surface, &supported) != VK_SUCCESS || !supported)
                    continue;
            }
            family = i;
        }
        if (!family) {
            // For example: "X has no queue that can draw to the surface" when a surface was given.
            reasons.push_back(fmt::format("{} has no queue that can draw{}", name,
                surface != VK_NULL_HANDLE ? " to the surface" : ""));
            continue;
        }

        auto adapter = std::make_shared<detail::AdapterState>();
        adapter->instance = m_state;
        adapter->physical = physical;
        adapter->queue_family = *family;
        adapter->has_swapchain = has_swapchain;
        adapter->info.name = name;
        // An empty driverName gives an empty driver string, rather than a lone space before
        // driverInfo.
        adapter->info.driver = std::string(driver.driverName).empty()
            ? std::string()
            : fmt::format("{} {}", driver.driverName, driver.driverInfo);
        adapter->info.backend = Backend::Vulkan;
        adapter->info.device_type = type;
        const VkPhysicalDeviceLimits& limits = basic.limits;
        adapter->limits.max_texture_dimension_2d = limits.maxImageDimension2D;
        adapter->limits.max_bind_groups = limits.maxBoundDescriptorSets;
        adapter->limits.max_vertex_buffers = limits.maxVertexInputBindings;
        adapter->limits.max_uniform_buffer_binding_size = limits.maxUniformBufferRange;
        // Narrows VkDeviceSize to 32 bits to fit the Limits field.
        adapter->limits.min_uniform_buffer_offset_alignment
            = static_cast<std::uint32_t>(limits.minUniformBufferOffsetAlignment);
        // A fixed 2^40 bytes (1 TiB), not a value read from the device.
        adapter->limits.max_buffer_size = 1ull << 40;
        candidates.push_back(std::move(adapter));
    }
    // Joins the reasons with "; ". For example: "A does not support Vulkan 1.3; B lacks dynamic
    // rendering".
    if (candidates.empty()) {
        std::string joined;
        for (const auto& reason : reasons)
            joined += (joined.empty() ? "" : "; ") + reason;
        return error(fmt::format("No GPU adapter found: {}", joined));
    }
    // stable_sort keeps the driver's order among equal ranks, so of two discrete GPUs the first
    // one enumerated is chosen.
    std::stable_sort(candidates.begin(), candidates.end(), [&](const auto& a, const auto& b) {
        return rank(a->info.device_type, options.power_preference) < rank(b->info.device_type, options.power_preference);
    });
    return Adapter(candidates.front());
}

namespace {

// A function-local static lives for the whole program, so the reference returned for an empty
// handle never dangles.
const AdapterInfo& no_adapter_info()
{
    static const AdapterInfo none;
    return none;
}

const Limits& no_limits()
{
    static const Limits none;
    return none;
}

}

const AdapterInfo& Adapter::info() const { return m_state ? m_state->info : no_adapter_info(); }

// Returns a copy, unlike Device::limits, which returns a reference.
Limits Adapter::limits() const { return m_state ? m_state->limits : no_limits(); }

Result<Device> Adapter::request_device(const DeviceDescriptor& descriptor) const
{
    if (!m_state)
        return error("request_device on an empty adapter handle");
    const Limits& have = m_state->limits;
    const Limits& want = descriptor.required_limits;
    // Each maximum must not exceed the adapter's. The alignment check is reversed, since a larger
    // alignment asks for less. With have 256, a request of 64 fails and 256 or 512 passes.
    if (want.max_texture_dimension_2d > have.max_texture_dimension_2d)
        return error("The adapter does not support the texture size limit");
    if (want.max_bind_groups > have.max_bind_groups)
        return error("The adapter does not support the bind group limit");
    if (want.max_vertex_buffers > have.max_vertex_buffers)
        return error("The adapter does not support the vertex buffer limit");
    if (want.max_uniform_buffer_binding_size > have.max_uniform_buffer_binding_size)
        return error("The adapter does not support the uniform binding size limit");
    if (want.min_uniform_buffer_offset_alignment < have.min_uniform_buffer_offset_alignment)
        return error("The adapter does not support the uniform offset alignment");

    // The priority is read through a pointer during vkCreateDevice, so it only needs to live until
    // that call returns.
    const float priority = 1.0f;
    VkDeviceQueueCreateInfo queue_info {};
    queue_info.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
    queue_info.queueFamilyIndex = m_state->queue_family;
    queue_info.queueCount = 1;
    queue_info.pQueuePriorities = &priority;

    VkPhysicalDeviceVulkan13Features features13 {};

    features13.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES;
    // Every adapter that request_adapter returns has already passed the dynamic rendering check.
    features13.dynamicRendering = VK_TRUE;
    VkPhysicalDeviceFeatures2 features {};
    features.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2;
    features.pNext = &features13;
    // Out-of-range reads in shaders (a vertex index past its buffer) then give
    // zeros instead of undefined results, as the model promises.
    VkPhysicalDeviceFeatures supported {};
    vkGetPhysicalDeviceFeatures(m_state->physical, &supported);
    // Copying the supported bit turns the feature on only where the device offers it.
    features.features.robustBufferAccess = supported.robustBufferAccess;

    std::vector<const char*> extensions;
    // Enabled only for adapters whose extension list included it.
    if (m_state->has_swapchain)
        extensions.push_back(VK_KHR_SWAPCHAIN_EXTENSION_NAME);

    VkDeviceCreateInfo info {};

    info.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
    info.pNext = &features;
    info.queueCreateInfoCount = 1;
    info.pQueueCreateInfos = &queue_info;
    info.enabledExtensionCount = static_cast<std::uint32_t>(extensions.size());
    info.ppEnabledExtensionNames = extensions.data();

    auto device = std::make_shared<detail::DeviceState>();
    device->instance = m_state->instance;
    device->physical = m_state->physical;
    device->queue_family = m_state->queue_family;
    device->has_swapchain = m_state->has_swapchain;
    // The device keeps the requested limits, not the adapter's larger ones.
    device->limits = want;
    device->info = m_state->info;
    vkGetPhysicalDeviceMemoryProperties(m_state->physical, &device->memory);
    if (VkResult result = vkCreateDevice(m_state->physical, &info, nullptr, &device->device); result != VK_SUCCESS)
        return error(detail::vk_failure("the driver cannot create the device", result));
    // The device handle is passed to set_name as a 64-bit object handle, together with the
    // descriptor's label.
    device->set_name(VK_OBJECT_TYPE_DEVICE, reinterpret_cast<std::uint64_t>(device->device), descriptor.label);

    // The queue state holds a shared_ptr to the device state, so the device state outlives every
    // queue that refers to it.
    auto queue = std::make_shared<detail::QueueState>();
    queue->device = device;
    // Index 0 is the only queue created, since queueCount is 1.
    vkGetDeviceQueue(device->device, m_state->queue_family, 0, &queue->queue);
    return Device(std::move(device), std::move(queue));
}

// Each call wraps the same shared queue state.
Queue Device::queue() const { return Queue(m_queue); }

// An empty device handle returns the shared default limits.
const Limits& Device::limits() const { return m_state ? m_state->limits : no_limits(); }

const AdapterInfo& Device::adapter_info() const { return m_state ? m_state->info : no_adapter_info(); }

}
