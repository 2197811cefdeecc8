// The objects of a frame as the host gives them, gathered in memory that the device can copy from.
#pragma once

#include <array>

#include "backend/gpu/commands.h"

namespace VekGfx::gpu {

inline constexpr uint32_t kPointCapacity = 2000000;
inline constexpr VkDeviceSize kPointSize = 8;  ///< Also of a point in pixels.

using ObjectRecord = std::array<int32_t, 4>;

struct SceneBuffers {
    SceneBuffers(const VulkanContext& context, Memory memory);

    GpuBuffer objectStarts;  ///< Each object's first point, then the number of points.
    GpuBuffer objectRecords;
    GpuBuffer points;
    GpuBuffer nodeTypes;
};

class Scene {
public:
    explicit Scene(const VulkanContext& context);

    uint32_t objectCount() const { return m_objectCount; }
    uint32_t pointCount() const { return m_pointCount; }

    void Clear();
    bool BeginObject(int pointCount, const ObjectRecord& record);
    void WritePoints(const int32_t* points, const uint8_t* nodeTypes, int count);

    /// Copies a scene that has objects and points to the device, and answers the buffers there.
    const SceneBuffers& Upload(Commands& commands);

private:
    SceneBuffers m_staging;
    SceneBuffers m_device;
    uint32_t m_objectCount = 0;
    uint32_t m_pointCount = 0;
};

}  // namespace VekGfx::gpu
