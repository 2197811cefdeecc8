// Interactive editing of a path in the caller's arrays: selecting, picking, moving, adding and removing nodes.
// A node is selected when it is enabled. Nothing here draws; the caller repaints after a change.
#pragma once

#include <span>

#include "vekplatform/curve/path_view.h"
#include "vekplatform/export.h"

// Selection. The two control points beside a node are enabled and disabled with it, and the two ends of a closed
// subpath count as one node. An index outside the path is ignored.

VEKPLATFORM_API void CRV_EnableNodeDC(std::span<NODETYPE> types, int node, bool enable);
/// Leaves the control points as they are; `CRV_EnableAllControls` brings them in step afterwards.
VEKPLATFORM_API void CRV_EnableNodeWithoutArcsDC(std::span<NODETYPE> types, int node, bool enable);
/// Enables the control points beside enabled nodes and disables the others.
VEKPLATFORM_API void CRV_EnableAllControls(std::span<NODETYPE> types);
/// Offers the enabled control points to the user and withdraws the others.
VEKPLATFORM_API void CRV_ShowEnabledUserControls(std::span<NODETYPE> types);
VEKPLATFORM_API void CRV_NodeEnableAllDC(std::span<NODETYPE> types);
VEKPLATFORM_API void CRV_DisableAllNodes(std::span<NODETYPE> types);
/// Also withdraws the control points from the user.
VEKPLATFORM_API void CRV_DisableAllNodesDC(std::span<NODETYPE> types);
/// Toggles the user nodes in the rectangle with these two opposite corners, as a lasso does.
VEKPLATFORM_API void CRV_MarqueeCurveNodeEnableDC(vek::PathSpan path, tagPOINT corner, tagPOINT oppositeCorner);

// Picking. `pick` may have either orientation.

/// The entry in `pick` that is nearest to its centre, or -1. It considers user nodes, and control points that are
/// enabled or offered to the user; a node wins over a control point in the same place.
VEKPLATFORM_API int CRV_NodeHit(const tagRECT& pick, vek::PathView path);

/// Of the segments that meet `pick`, the one nearest to `point`: its end node, with the parameter of its nearest
/// place in `t`. Otherwise -1, and `t` is untouched.
VEKPLATFORM_API int CRV_PathHit(const tagRECT& pick, tagPOINT point, double& t, vek::PathView path);

// Edits. Each answers the new number of entries, or -1, having changed nothing, for an invalid path or argument or
// too little room. Those that can grow the path take the whole `storage` and the `count` of entries in use.

/// Splits the segment that ends at `node` at `t`, between 0 and 1: one entry more for a line, three for a cubic.
/// The new node takes the index `node`.
VEKPLATFORM_API int CRV_Add(vek::PathSpan storage, int count, int node, double t);

/// Puts two control points before each enabled line end.
VEKPLATFORM_API int CRV_NodeEditToCurveEnabled(vek::PathSpan storage, int count);

/// Removes the two control points before each enabled curve end.
VEKPLATFORM_API int CRV_NodeEditToLineEnabled(vek::PathSpan path);

/// `deleted` entries from index `start` of the old path gave way to `inserted` new ones.
struct CRV_DELETEDRUN {
    int start;
    int deleted;
    int inserted;
};

/// Deletes the enabled nodes and fits one segment over each gap. An open subpath gets shorter at a deleted end, and
/// a subpath that is left with fewer than two nodes goes altogether. `*runs` receives `*runCount` records, in order,
/// that account for every entry that came or went; the caller releases them with `free`. It is null for none.
VEKPLATFORM_API int CRV_NodeEditDeleteEnabledEx(vek::PathSpan path, CRV_DELETEDRUN** runs, int* runCount);

/// Removes those enabled nodes that the shape can do without, within `level` thousandths of the path's length.
VEKPLATFORM_API int CRV_NodeEditReduceEnabled(vek::PathSpan path, int level);

enum class CRV_CONTINUITY { Cusp = 0, Smooth = 1, Symmetrical = 2 };

/// Gives the enabled nodes this continuity and turns their control points to suit. Beside a line a node is at most
/// smooth, and between two lines it stays a cusp. False, with nothing changed, for an unknown continuity.
VEKPLATFORM_API bool CRV_NodeEditSetContEnabled(vek::PathSpan path, CRV_CONTINUITY continuity);

/// One drag: of the selection, of a control point or of a segment.
class VEKPLATFORM_API CRV_MOVINGINFO {
public:
    /// With `segmentEnd` -1 the user holds `node`: a control point moves alone, a node with all enabled nodes.
    /// Otherwise the user holds the segment that ends at `segmentEnd`, at its parameter `t`.
    /// The node types of `path` are borrowed for the life of this record.
    CRV_MOVINGINFO(vek::PathView path, int node, int segmentEnd = -1, double t = 1);

    bool HasNodeToMove() const { return m_grip != Grip::Nothing; }

    /// Moves what is held by the offset in `points`, which parallel the node types, and keeps smooth and symmetrical
    /// nodes so. Nodes take their control points along, unless `leaveControls` (the Alt key) is set.
    void MoveEnabledCurve(tagPOINT* points, int dx, int dy, bool leaveControls) const;

private:
    enum class Grip { Nothing, Nodes, Control, Segment };

    std::span<const NODETYPE> m_types;
    Grip m_grip = Grip::Nothing;
    size_t m_node = 0;
    double m_t;
};
