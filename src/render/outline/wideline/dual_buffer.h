// Builds the polygon of a stroke from both of its sides at once.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "vekplatform/math/geometry.h"

namespace VekGfx::wideline {

/// The polygon runs forwards along the front, which is the right of the stroke, and returns along the back.
enum class Side { Front, Back };

/// A long polygon is emitted in chunks, each of which begins with the last point of either side of the one before.
class CDualBuff {
public:
    static constexpr size_t kCapacity = 512;

    virtual ~CDualBuff() = default;

    /// A point that only carries a straight edge on replaces that edge's end.
    void AddPoint(Side side, tagPOINT point);
    /// Emits the rest and starts anew. For a ring the front first runs round to its start and over to that of the back.
    void Finish(bool ring);

protected:
    virtual void EmitPolygon(std::span<const tagPOINT> points) = 0;

private:
    void Flush();
    std::vector<tagPOINT>& Queue(Side side) { return m_queues[static_cast<size_t>(side)]; }

    std::array<std::vector<tagPOINT>, 2> m_queues;
    std::array<std::optional<tagPOINT>, 2> m_firstPoints;
};

}  // namespace VekGfx::wideline
