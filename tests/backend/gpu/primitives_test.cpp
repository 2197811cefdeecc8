/*
 * Runs scans and segmented sorts as Vulkan compute work and compares the resulting buffers with
 * what the standard algorithms give for the same input. A Device holds the context and pipelines;
 * data goes into host memory buffers, commands are recorded and submitted, and the buffers are
 * then read back in place. Further tests replace entries of the vk function table for a scope to
 * provoke a full descriptor pool or to observe instance and device creation. Their replacements
 * are plain functions without captures, so what they note is kept in statics.
 */
#include <algorithm>
#include <numeric>
#include <random>

#include "backend/gpu/scan.h"
#include "backend/gpu/segmented_sort.h"
#include "backend/gpu/validated_test.h"
#include "support/platform/paths.h"
#include "vekplatform/host/debug_output.h"
#include "vekplatform/host/scope_exit.h"

namespace {

using namespace VekGfx::gpu;
using Values = std::vector<uint32_t>;

using GpuPrimitives = ValidatedTest;

struct Device {
    GpuBuffer Holding(const Values& values) const {
        GpuBuffer buffer = CreateGpuBuffer(*context, Words(values.size()), Memory::Host);
        std::ranges::copy(values, buffer.As<uint32_t>().begin());
        return buffer;
    }

    std::unique_ptr<VulkanContext> context = CreateVulkanContext();
    // Declared after the context because its initializer reads context->device; the reverse order
    // of destruction also releases the factory first.
    PipelineFactory factory{context->device, support::BuildPath("Shaders/")};
};

bool Holds(const GpuBuffer& buffer, const Values& expected) {
    // The comparison includes the length, so the expected values have to describe the whole
    // buffer.
    return std::ranges::equal(buffer.As<uint32_t>(), expected);
}

Values RandomValues(size_t count, uint32_t mask) {
    // Seeded with the count, so a given size yields the same values on each run and a failure can
    // be repeated.
    std::mt19937 random(count);
    Values values(count);
    std::ranges::generate(values, [&] { return random() & mask; });
    return values;
}

TEST_F(GpuPrimitives, ScansEqualTheStandardOnes) {
    const Device device;
    const Scanner scanner(*device.context, device.factory);
    // The counts lie on and beside 1024 and its square, 1048576. With values of at most 255, even
    // 2000000 of them add up to no more than 510000000, so the sums fit in 32 bits.
    for (const uint32_t count : {1, 1023, 1024, 1025, 1048576, 1048577, 2000000}) {
        const Values values = RandomValues(count, 0xFF);
        Values inclusive(count);
        Values exclusive(count);
        std::inclusive_scan(values.begin(), values.end(), inclusive.begin());
        std::exclusive_scan(values.begin(), values.end(), exclusive.begin(), 0u);

        const GpuBuffer input = device.Holding(values);
        const GpuBuffer output = CreateGpuBuffer(*device.context, input.size, Memory::Host);
        const GpuBuffer total = device.Holding({0});
        Commands commands(*device.context);
        // This has to be recorded before the next scan, which works in place and overwrites the
        // input. Nothing is submitted explicitly: reading the total back needs finished work, so
        // the buffers can be checked after that call.
        scanner.ScanBuffer(commands, input, output, count, &total, ScanKind::Exclusive);
        EXPECT_EQ(scanner.ScanAndReadTotal(commands, input, input, count), inclusive.back()) << count;
        EXPECT_TRUE(Holds(input, inclusive)) << count;
        EXPECT_TRUE(Holds(output, exclusive)) << count;
        EXPECT_TRUE(Holds(total, {inclusive.back()})) << count;
    }

    // 4096 times 2^20 is exactly 2^32, so 4097 elements exceed the range by 1048576. A wrapped sum
    // would return that number; the total is expected to stop at UINT32_MAX instead.
    const GpuBuffer large = device.Holding(Values(4097, 1 << 20));
    Commands commands(*device.context);
    EXPECT_EQ(scanner.ScanAndReadTotal(commands, large, large, 4097), UINT32_MAX) << "A total must not wrap.";
}

/// The indices of `keys` in the order of a stable sort of each segment.
Values StableOrder(const Values& keys, Values starts) {
    Values order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    // With 0 in front and the size at the end, each neighbouring pair bounds one segment. For 1000
    // keys, {0, 10, 10, 999} becomes 0, 0, 10, 10, 999, 1000, where the equal pairs are empty
    // segments that sort nothing. The starts must be ascending and no larger than the key count.
    starts.insert(starts.begin(), 0);
    starts.push_back(static_cast<uint32_t>(keys.size()));
    for (size_t i = 0; i + 1 < starts.size(); ++i) {
        std::stable_sort(order.begin() + starts[i], order.begin() + starts[i + 1],
                         [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
    }
    return order;
}

TEST_F(GpuPrimitives, SortsEachSegmentStably) {
    // The mask limits the starts to 16383, below the 20000 keys of their case. They are sorted
    // because segments need ascending starts; duplicates may remain and give empty segments.
    Values manyStarts = RandomValues(700, 0x3FFF);
    std::ranges::sort(manyStarts);
    const struct {
        const char* name;
        uint32_t count;
        Values starts;
    } cases[] = {
        {"one element", 1, {}},
        {"no merge", 1000, {0, 10, 10, 999}},
        {"one merge", 1025, {}},
        {"two merges", 4096, {0}},
        {"an odd run out", 5000, {}},
        {"borders on blocks", 7000, {0, 1024, 1024, 2048, 6144, 7000, 7000}},
        {"a segment over many blocks", 9000, {0, 1023, 8193}},
        {"many segments", 20000, manyStarts},
        {"several schedule groups", 70000, {0, 3000, 69000}},
    };

    // The context sits behind a pointer, so its limits can be changed although the Device is
    // const. This happens before any sort is recorded.
    const Device device;
    // As on devices that are stricter than the software one.
    device.context->limits.minStorageBufferOffsetAlignment = 256;
    const Sorter sorter(device.factory);
    for (const auto& [name, count, starts] : cases) {
        // The mask leaves four bits, so there are 16 different keys and many ties, without which
        // stability would not be tested. The top bit is among them, so comparing keys as signed
        // numbers would give a wrong order.
        const Values keys = RandomValues(count, 0x80000013);
        Values indices(count);
        // Each value is the original position of its key, so the sorted values show directly in
        // which order equal keys ended up.
        std::iota(indices.begin(), indices.end(), 0);
        const GpuBuffer keyBuffer = device.Holding(keys);
        const GpuBuffer valueBuffer = device.Holding(indices);
        const GpuBuffer startBuffer = starts.empty() ? GpuBuffer() : device.Holding(starts);

        Commands commands(*device.context);
        // No starts means a null buffer and a count of 0, which stands for one segment over all
        // keys, just as StableOrder treats an empty list.
        const Segments segments{starts.empty() ? nullptr : &startBuffer, static_cast<uint32_t>(starts.size())};
        sorter.SegmentedSort(commands, keyBuffer, valueBuffer, segments, SortBuffers(commands, count));
        commands.SubmitAndWait();

        const Values order = StableOrder(keys, starts);
        Values sortedKeys(count);
        std::ranges::transform(order, sortedKeys.begin(), [&](uint32_t index) { return keys[index]; });
        EXPECT_TRUE(Holds(valueBuffer, order)) << name;
        EXPECT_TRUE(Holds(keyBuffer, sortedKeys)) << name;
    }
}

TEST_F(GpuPrimitives, AFullDescriptorPoolIsFollowedByAnother) {
    const Device device;
    // One buffer and 8 bytes of constants, the pairs passed to Run below: how many words to fill,
    // and with what.
    const ComputePipeline fill = CreateComputePipeline(device.factory, "Fill.comp.spv", 1, 8);

    // The software device never reports a full pool, so the second allocation is made to.
    static std::vector<VkDescriptorPool> pools;
    static PFN_vkAllocateDescriptorSets allocate;
    pools.clear();
    // Saved before the entry is replaced; taken afterwards it would be the replacement itself,
    // which would then call itself without end.
    allocate = vk.AllocateDescriptorSets;
    const vek::ScopedValue standIn(
        vk.AllocateDescriptorSets, [](VkDevice owner, const VkDescriptorSetAllocateInfo* wanted, VkDescriptorSet* set) {
            pools.push_back(wanted->descriptorPool);
            // Fails the second call of the whole test and passes the others on.
            return pools.size() == 2 ? VK_ERROR_OUT_OF_POOL_MEMORY : allocate(owner, wanted, set);
        });

    const GpuBuffer buffer = device.Holding({0, 0, 0});
    for (int frame = 0; frame < 2; ++frame) {
        Commands commands(*device.context);
        commands.Run(fill, {buffer}, {2, 7});
        commands.Run(fill, {buffer}, {1, 9});
        commands.SubmitAndWait();
        // The first run writes 7 to two words and the second 9 to the first of them, so both must
        // have run, in that order, despite the refused allocation.
        EXPECT_TRUE(Holds(buffer, {9, 7, 0}));
    }
    // The first frame makes three calls: one that succeeds, one refused, and its repeat on another
    // pool. The second frame makes two, starting again with the first pool, so pools are reused
    // and not created per frame.
    ASSERT_EQ(pools.size(), 5u);
    EXPECT_NE(pools[2], pools[0]);
    EXPECT_EQ(pools[3], pools[0]);
}

TEST_F(GpuPrimitives, TheInstanceNamesItsVersionAndVulkan11) {
    static VkApplicationInfo named;
    static PFN_vkCreateInstance create;
    create = vk.CreateInstance;
    const vek::ScopedValue standIn(vk.CreateInstance, [](const VkInstanceCreateInfo* wanted,
                                                         const VkAllocationCallbacks* allocator, VkInstance* instance) {
        // Copied by value, since the structure is the caller's and need not exist after the call.
        named = *wanted->pApplicationInfo;
        return create(wanted, allocator, instance);
    });
    const VkInstance instance = CreateVulkanInstance({.majorVersion = 3, .minorVersion = 5});
    ASSERT_TRUE(instance);
    vk.DestroyInstance(instance, nullptr);
    // Vulkan packs the major version from bit 22 and the minor from bit 12. The same packing makes
    // 0x401000 version 1.1.
    EXPECT_EQ(named.applicationVersion, 3u << 22 | 5u << 12);
    EXPECT_EQ(named.apiVersion, 0x401000u);

    const vek::ScopedValue noLayers(vk.EnumerateInstanceLayerProperties, [](uint32_t* count, VkLayerProperties*) {
        *count = 0;
        return VK_SUCCESS;
    });
    EXPECT_FALSE(IsLayerAvailable("VK_LAYER_KHRONOS_validation"));
}

/// Stands between the context and the instance: shows a first queue family that cannot compute, and notes which
/// family the device is asked for, which it then refuses.
struct FamilyWatch {
    static PFN_vkVoidFunction LookUp(VkInstance instance, const char* name) {
        const std::string_view wanted = name;
        if (wanted == "vkGetPhysicalDeviceQueueFamilyProperties") {
            // The real function is kept so that Families can call it and alter its result.
            families = reinterpret_cast<PFN_vkGetPhysicalDeviceQueueFamilyProperties>(real(instance, name));
            return reinterpret_cast<PFN_vkVoidFunction>(Families);
        }
        if (wanted == "vkCreateDevice")
            return reinterpret_cast<PFN_vkVoidFunction>(CreateDevice);
        return real(instance, name);
    }

    // Called twice by Vulkan custom, first without items for the count, then with an array. One
    // real family is reported as two; on the second call the real function fills one item, which
    // is moved to index 1, and index 0 becomes a family for transfers alone. The array needs room
    // for the extra item.
    static void Families(VkPhysicalDevice device, uint32_t* count, VkQueueFamilyProperties* items) {
        families(device, count, items);
        if (items) {
            // The source and target ranges overlap and move up by one, so the copy has to run from
            // the back.
            std::copy_backward(items, items + *count, items + *count + 1);
            items[0].queueFlags = VK_QUEUE_TRANSFER_BIT;
            if (!secondComputes)
                items[1].queueFlags = VK_QUEUE_TRANSFER_BIT;
        }
        ++*count;
    }

    static VkResult CreateDevice(VkPhysicalDevice, const VkDeviceCreateInfo* wanted, const VkAllocationCallbacks*,
                                 VkDevice*) {
        // Index 1 of the altered list does not match the real numbering, so the request is noted
        // and refused, never passed on.
        askedFamily = static_cast<int>(wanted->pQueueCreateInfos[0].queueFamilyIndex);
        return VK_ERROR_INITIALIZATION_FAILED;
    }

    static inline PFN_vkGetInstanceProcAddr real;
    static inline PFN_vkGetPhysicalDeviceQueueFamilyProperties families;
    static inline bool secondComputes = true;
    // Set to -1 to mean that no device was asked for.
    static inline int askedFamily = -1;
};

TEST_F(GpuPrimitives, TheDeviceHasAQueueThatComputes) {
    // Not necessarily of the first family.
    FamilyWatch::real = vk.GetInstanceProcAddr;
    {
        const vek::ScopedValue standIn(vk.GetInstanceProcAddr, FamilyWatch::LookUp);
        EXPECT_THROW(CreateVulkanContext(), GpuFailure);
        // Family 0 cannot compute, so 1 must be chosen. The exception comes from the refusal in
        // CreateDevice, after the index has been noted.
        EXPECT_EQ(FamilyWatch::askedFamily, 1);

        FamilyWatch::secondComputes = false;
        FamilyWatch::askedFamily = -1;
        EXPECT_THROW(CreateVulkanContext(), GpuFailure);
        EXPECT_EQ(FamilyWatch::askedFamily, -1) << "No device without a queue that computes.";
    }
    // Outside the scope the real lookup is back, so a context can be created again.
    EXPECT_TRUE(CreateVulkanContext());
}

TEST_F(GpuPrimitives, ValidationReportsReachTheOutputs) {
    const auto misuse = [](const VulkanContext& context) {
        // Leaves maxSets at 0, which Vulkan does not allow, so the validation layer has something
        // to report.
        const VkDescriptorPoolCreateInfo noSets{.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
        VkDescriptorPool pool = VK_NULL_HANDLE;
        vk.CreateDescriptorPool(context.device, &noSets, nullptr, &pool);
        vk.DestroyDescriptorPool(context.device, pool, nullptr);
    };

    static std::string reported;
    const auto before = vek::SetDebugOutputHandler([](const char* text) { reported += text; });
    // The temporary context lives until the end of this statement, so it is created, misused and
    // destroyed while the handler is in place.
    misuse(*CreateVulkanContext(true));
    vek::SetDebugOutputHandler(before);
    EXPECT_NE(reported.find("maxSets"), std::string::npos);

    // Which also shows that the silence of the other tests means something.
    misuse(*CreateVulkanContext());
    EXPECT_NE(testing::internal::GetCapturedStdout().find("maxSets"), std::string::npos);
    // Fetching the captured text ended the capture that was running when the test began, so a new
    // one is started in its place.
    testing::internal::CaptureStdout();
}

}  // namespace
