#include "backend/gpu/scene.h"

#include <algorithm>

#include "vekgfx/gpu.h"
#include "vekplatform/curve/node.h"

namespace VekGfx::gpu {

using VulkanRenderer::kMaxObjects;
using VulkanRenderer::kPointLimit;

SceneBuffers::SceneBuffers(const VulkanContext& context, Memory memory)
    : objectStarts(CreateGpuBuffer(context, Words(kMaxObjects + 1), memory)),
      objectRecords(CreateGpuBuffer(context, (kMaxObjects + 1) * sizeof(ObjectRecord), memory)),
      points(CreateGpuBuffer(context, kPointCapacity * kPointSize, memory)),
      nodeTypes(CreateGpuBuffer(context, kPointCapacity, memory)) {}

Scene::Scene(const VulkanContext& context) : m_staging(context, Memory::Host), m_device(context, Memory::Device) {}

void Scene::Clear() {
    m_objectCount = 0;
    m_pointCount = 0;
}

bool Scene::BeginObject(int pointCount, const ObjectRecord& record) {
    if (pointCount < 0 || int64_t{m_pointCount} + pointCount >= kPointLimit || m_objectCount >= kMaxObjects)
        return false;
    m_staging.objectStarts.As<uint32_t>()[m_objectCount] = m_pointCount;
    m_staging.objectRecords.As<ObjectRecord>()[m_objectCount] = record;
    ++m_objectCount;
    return true;
}

void Scene::WritePoints(const int32_t* points, const uint8_t* nodeTypes, int count) {
    if (!points || !nodeTypes || count < 0 || int64_t{m_pointCount} + count > kPointCapacity)
        return;
    std::copy_n(points, 2 * count, m_staging.points.As<int32_t>().subspan(2 * m_pointCount).begin());
    std::copy_n(nodeTypes, count, m_staging.nodeTypes.As<uint8_t>().subspan(m_pointCount).begin());
    m_pointCount += count;
}

const SceneBuffers& Scene::Upload(Commands& commands) {
    const std::span starts = m_staging.objectStarts.As<uint32_t>().first(m_objectCount + 1);
    starts.back() = m_pointCount;

    // No segment may join two objects, whatever their first nodes claim to be.
    const std::span types = m_staging.nodeTypes.As<NODETYPE>();
    types.front() = vek::kNodeStart;
    for (const uint32_t start : starts) {
        if (start < m_pointCount)
            types[start] = vek::kNodeStart;
    }
    const VkDeviceSize typeBytes = Words(DivideRoundingUp(m_pointCount, sizeof(uint32_t)));
    std::ranges::fill(types.first(typeBytes).subspan(m_pointCount), 0);

    commands.Copy(m_staging.objectStarts, m_device.objectStarts, starts.size_bytes());
    commands.Copy(m_staging.objectRecords, m_device.objectRecords, m_objectCount * sizeof(ObjectRecord));
    commands.Copy(m_staging.points, m_device.points, m_pointCount * kPointSize);
    commands.Copy(m_staging.nodeTypes, m_device.nodeTypes, typeBytes);
    return m_device;
}

}  // namespace VekGfx::gpu
