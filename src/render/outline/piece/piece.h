// One piece of a stroke while it is put together, and its way into a polygon set and out again.
#pragma once

#include <initializer_list>

#include "render/outline/piece/scratch_pool.h"
#include "vekgfx/outline/device.h"
#include "vekplatform/curve/path_view.h"

class CPolygonSet;

namespace VekGfx::stroke {

/// A path in a slot of the scratch pool, which it holds for its life. Nodes beyond the slot's capacity are dropped.
class Piece {
public:
    Piece();
    Piece(const Piece&) = delete;
    Piece& operator=(const Piece&) = delete;
    ~Piece();

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    std::span<const tagPOINT> points() const { return {m_points, m_size}; }
    vek::PathView view() const { return {m_points, m_types, m_size}; }
    vek::PathSpan edit() { return {m_points, m_types, m_size}; }

    void Clear() { m_size = 0; }
    void Add(tagPOINT point, NODETYPE type = vek::kLineNode) {
        if (m_size < kScratchCapacity) {
            m_points[m_size] = point;
            m_types[m_size++] = type;
        }
    }
    /// Adds line ends.
    void Add(std::span<const tagPOINT> corners);
    /// Becomes these line ends.
    void Set(std::initializer_list<tagPOINT> corners);
    void Set(vek::PathView path);

    /// Marks the first node as a closed start and the last as closing, after adding the first point again unless the
    /// piece ends there. Fewer than two nodes stay as they are.
    void Close();

private:
    size_t m_slot = 0;
    tagPOINT* m_points;
    NODETYPE* m_types;
    size_t m_size = 0;
};

}  // namespace VekGfx::stroke

/// Closes `piece` and adds it to `set`; with `normalize`, running counter-clockwise.
void TOVAddClosedPiece(CPolygonSet& set, VekGfx::stroke::Piece& piece, bool normalize);

/// Fills all that `set` holds through `PolyCurveFill` and empties it. True when there was nothing, or it was filled.
bool TOVFlushPieceSet(DEVICE& device, CPolygonSet& set, const CLR_COLORSPEC& color);
