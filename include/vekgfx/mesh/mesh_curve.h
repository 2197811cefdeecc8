// One grid line of a mesh: an open path whose nodes know where on the grid they lie.
//
// A node's parameter is its place along the curve, from 0 to 1; control points have -1. A node at which a curve of the
// other family crosses is an intersection, and has a grid coordinate. A node is selected when it is enabled.
// Calls that name a node outside the curve touch nothing and answer false. An edit that runs out of memory leaves the
// curve as it was, and answers as for a refusal.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "vekgfx/export.h"
#include "vekgfx/mesh/coord.h"
#include "vekplatform/curve/polycurve.h"
#include "vekplatform/dc/transient.h"
#include "vekplatform/math/matrix.h"

namespace TamUtils::Serialization {
class InputArchive;
class OutputArchive;
}  // namespace TamUtils::Serialization

class VEKGFX_API WMeshCurve {
public:
    enum class ENodeSegmentType { Curve = 0, Line = 1 };
    enum class ENodeContType { Cusp = 0, Smooth = 1, Symmetrical = 2 };

    /// Counts of enabled entries. The last three divide the curve nodes.
    struct NodeInfo {
        int32_t lineNodes = 0;
        int32_t firstNodes = 0;
        int32_t curveNodes = 0;
        int32_t controlPoints = 0;
        int32_t cusps = 0;
        int32_t smooth = 0;
        int32_t symmetrical = 0;
    };

    WMeshCurve() = default;
    /// A copy is not in the middle of its source's drag.
    WMeshCurve(const WMeshCurve& other);
    WMeshCurve(WMeshCurve&&) = default;
    WMeshCurve& operator=(const WMeshCurve& other);
    WMeshCurve& operator=(WMeshCurve&&) = default;
    virtual ~WMeshCurve();

    /// Becomes curve `number` of its family, with an intersection at each node whose grid flag is not 0. Those at which
    /// it bends by less than 15 degrees become smooth. `reduce` drops the nodes between them that the shape can do
    /// without. False for missing arrays and for node types that cannot be repaired in place.
    bool Create(const tagPOINT* points, const NODETYPE* types, const int* gridFlags, const double* parameters,
                int count, double position, int horizontal, int number, bool reduce);
    /// Drops the nodes between intersections that the shape can do without. False when memory runs out.
    bool AutoReduce();

    // Queries.

    int GetNumPoints() const { return m_path.GetNumPoints(); }
    int GetNumberOfSegments() const { return (GetNumPoints() - 1) / 3; }
    /// Where the curve lies across the other family, from 0 to 1.
    double GetCurveValue() const { return m_position; }
    /// `node` must lie in the curve.
    const tagPOINT& GetPoint(int node) const { return m_path.points()[node]; }
    double GetPointUV(int node) const { return m_parameters[node]; }
    std::span<const double> GetUVValues() const { return m_parameters; }
    /// The path in document coordinates, and as the user sees it. A change of the curve ends either view.
    vek::PathView GetLogicalPoints() const { return m_path; }
    virtual vek::PathView GetDisplayPoints() const { return m_path; }

    bool GetNodeInfo(int node, tagPOINT* point, NODETYPE* type, WMeshCoord* coord) const;
    /// The node at which curve `crossing` of the other family crosses.
    bool GetGridPoint(int crossing, int* node) const;
    /// The indices of the intersections, in order.
    std::vector<int> GetIntersectionNodes() const;
    void GetAllIntersections(std::vector<WMeshCoord>& coords) const;
    void GetNonGridNodeUVs(std::vector<double>& parameters) const;
    /// Copies the points of at most `max` intersections, and answers how many.
    int GetLogicalGridPoints(tagPOINT* points, int max) const;
    /// The displayed nodes from one intersection to a later one; empty when there are none such.
    vek::PathView GetPointsBetween(WMeshCoord from, WMeshCoord to) const;
    /// The ends of the segment that holds parameter `u`; false, with both 0, outside 0 to 1.
    bool GetSegment(double u, int* from, int* to) const;
    /// The parameter at `t` of the segment that ends at `node`.
    bool GetUVFromSegmentSplitRatio(double* parameter, int node, double t) const;

    // Selection. Positions are in display coordinates.

    bool SetNodeEnable(int node, int on);
    bool SetNodeUser(int node, int on);
    void ResetNodeEnable(int enableAll);
    void ResetNodeUser();
    /// Adds the control points before the selected curve nodes to the selection, or takes them out.
    void SetEnableArcNodes(int on);
    /// These toggle the nodes inside a rectangle or a polygon.
    void MarqueeNodeEnable(tagPOINT corner, tagPOINT oppositeCorner);
    void IrregularMarqueeNodeEnable(const tagPOINT* polygon, uint64_t count);
    /// Sets or toggles the nodes from one intersection to another; with `exclusive` without these two.
    /// False when the first is not on the curve.
    bool SetMultipleNodeEnable(WMeshCoord from, WMeshCoord to, int enable, int toggle, int exclusive);

    /// Adds to the counts.
    void GetEnabledNodeInfo(NodeInfo& info) const;
    void GetEnabledIntersections(std::vector<WMeshCoord>& coords) const;
    /// The first selected node that is offered to the user; false, with -1, when there is none.
    bool GetFirstEnabledNode(int* node) const;
    /// Answers the number of selected nodes, and writes the first of them if there is one.
    int EnableNodeRemoval(int* first, WMeshCoord* coord) const;
    bool EnableNodeEditCommand(EMeshNodeEditCommand command) const;

    bool HitTestNode(tagRECT pick, int* node) const;
    /// Gives the end of the segment that is hit, and the parameter in it.
    bool HitTestCurve(tagRECT pick, tagPOINT point, int* node, double* t) const;
    static void CreatePickRect(tagPOINT point, int halfSize, tagRECT* pick);

    // Edits.

    /// Splits the segment that ends at `node` at `t`; at 0 or 1 and beyond takes the node that is there. A new node
    /// gets `parameter`, or for a negative one that of its place. Making it an intersection renumbers the later ones.
    /// `result`, which may be null, receives its index.
    bool InsertNode(int node, double t, int makeIntersection, double parameter, int* result);
    /// What `InsertIntersection` changed, so that `TakeBackIntersection` can put it back.
    struct InsertedIntersection {
        int node = -1;          ///< The new intersection.
        int segmentStart = -1;  ///< The first node of the segment in which it lies.
        int segmentSize = 0;    ///< The entries of that segment as it was, its start included.
        int added = 0;          ///< How many entries were put in after that start.
        std::array<tagPOINT, 4> points{};
        std::array<NODETYPE, 4> types{};
    };
    /// `InsertNode` that makes an intersection of an ordinary node. Nothing when it fails or the node that it would
    /// take is an intersection already.
    std::optional<InsertedIntersection> InsertIntersection(int node, double t, double parameter);
    /// Makes the curve what it was before that insertion, which must be the last change to it. Only the selection of
    /// control points elsewhere stays as the split brought it in step with their nodes.
    void TakeBackIntersection(const InsertedIntersection& inserted);
    /// Intersections are never removed, only deselected.
    bool RemoveEnabledNodes();
    /// Drops selected nodes within `level` thousandths of the length between their intersections.
    bool ReduceEnabledNodes(int level);
    /// Moves the selection, held at `node` or for -1 at its first node. With the Alt key control points stay.
    bool MoveNode(int node, int dx, int dy);
    /// Moves that node alone, whatever is selected.
    bool MoveSingleNode(int node, int dx, int dy);
    /// Drags the segment that ends at `node`, held at `t`.
    bool MoveCurveSegment(int node, int dx, int dy, double t);
    /// Answers 1 when no selected node needs the change, and otherwise 0, also when it was made.
    int ChangeEnabledNodeSegmentType(ENodeSegmentType type);
    /// Always answers 0.
    int ChangeEnabledNodeContType(ENodeContType type);

    // Keeping step with the other curves of the mesh.

    /// Adds `delta` to the column, or else the row, of the intersections from the one that has `match` there; of all
    /// for -1. With `clear` that one becomes an ordinary node. Always answers 0.
    int UpdateIntersectionInfo(int delta, int column, int match, int clear);
    void IncrementCurveNumber() { UpdateIntersectionInfo(1, !m_horizontal, -1, 0); }
    /// Gives the parameter `u` to the ordinary node nearest to it, if that lies within `tolerance` and no
    /// intersection has it.
    bool PrealignUVs(double u, double tolerance);
    bool RebuildDisplayCurve();

    // Drawing for an editor. Intersections are marked only with `showIntersections`.

    /// Draws the segments, handles and nodes from `first` to `last`; -1 is the curve's end on that side.
    bool Display(Transient::ISurface* surface, int showIntersections, int hotNode, int first, int last) const;
    /// These two share the curve between them: what a drag of the selection leaves alone, and what it changes.
    bool DisplayStationary(Transient::ISurface* surface, int showIntersections, int hotNode);
    bool DisplayWhileMoving(Transient::ISurface* surface, int showIntersections);
    bool DisplayWhileMovingCurveSegment(Transient::ISurface* surface, int node, int showIntersections) const;
    bool DisplayAddMarkerOnCurve(Transient::ISurface* surface, int node, double t) const;
    /// Always answers false.
    bool DisplayNode(Transient::ISurface* surface, int node, int hot) const;
    /// Marks the selected control points, at the hovered size when `hot` is set.
    void DisplayEnabledUserControls(Transient::ISurface* surface, int hot) const;
    static bool DisplayLocationMarker(Transient::ISurface* surface, tagPOINT centre);

    /// The sizes of the markers of all meshes, in pixels. Until they are set no node is marked.
    static void SetNodeSizes(int unselected, int selected, int little, int hovered, int locationMarker);
    static int GetHotTrackedNodeHalfSizeDP();

    // Stored forms: the record of a mesh stream, and the archive block. Reading fails for a curve that is no valid
    // path.

    bool Write(TamUtils::Serialization::OutputArchive& record, int version) const;
    bool Read(TamUtils::Serialization::InputArchive& record);
    bool SaveIn(TamUtils::Serialization::OutputArchive& archive) const;
    bool LoadFrom(TamUtils::Serialization::InputArchive& archive);

protected:
    virtual void OnCurveModified() {}
    /// Makes room for `count` nodes, so that an edit that grows the curve to that can no longer run out of memory.
    virtual void ReserveNodes(size_t count);

    bool HasNode(int node) const { return node >= 0 && node < GetNumPoints(); }
    bool DragNodes(tagPOINT* points, int node, int dx, int dy) const;
    bool DragSegment(tagPOINT* points, int node, int dx, int dy, double t) const;

private:
    /// The enabled entries and one more on either side.
    struct EnabledRange {
        int first;
        int last;
        bool any;
    };

    void AssignData(VekCrv::Polycurve path, std::vector<double> parameters, std::span<const int> gridFlags, int number);
    /// Runs `edit`, and when it throws puts the curve back as it was and answers `failure`.
    template <typename Result, typename Edit>
    Result Undoable(Result failure, Edit edit);
    bool InsertNodeUnguarded(int node, double t, int makeIntersection, double parameter, int* result);
    void ReplaceEntries(int first, int oldCount, int newCount);
    void ReduceStretch(int first, int last, int level);
    void MakeIntersection(int node);
    int32_t& Along(WMeshCoord& coord) const { return m_horizontal ? coord.column : coord.row; }
    int32_t Along(const WMeshCoord& coord) const { return m_horizontal ? coord.column : coord.row; }
    bool IsSelectedNode(int node) const;
    EnabledRange GetEnabledPoints() const;
    void DisplayHandle(Transient::ISurface& surface, int node) const;
    void DisplayNodeMarker(Transient::ISurface& surface, int node, bool hot) const;
    bool WriteNodes(TamUtils::Serialization::OutputArchive& archive) const;
    bool ReadNodes(TamUtils::Serialization::InputArchive& archive);

    VekCrv::Polycurve m_path;
    std::vector<WMeshCoord> m_coords;
    std::vector<double> m_parameters;
    double m_position = 0;
    int32_t m_horizontal = 0;
    bool m_moving = false;
};

/// A curve that also keeps its points as a matrix maps them to the display. A drag in progress moves only those.
class VEKGFX_API WMeshDisplayCurve final : public WMeshCurve {
public:
    vek::PathView GetDisplayPoints() const override { return {m_displayPoints, GetLogicalPoints().types}; }
    bool GetDisplayNodeInfo(int node, tagPOINT* point, NODETYPE* type, WMeshCoord* coord) const;

    const MATRIX& GetDisplayMatrix() const { return m_matrix; }
    void SetDisplayMatrix(const MATRIX& matrix);

    bool MoveEnabledDisplayNodes(int node, int dx, int dy) { return DragNodes(m_displayPoints.data(), node, dx, dy); }
    bool MoveDisplaySegment(int node, int dx, int dy, double t) {
        return DragSegment(m_displayPoints.data(), node, dx, dy, t);
    }

private:
    void OnCurveModified() override;
    void ReserveNodes(size_t count) override;

    std::vector<tagPOINT> m_displayPoints;
    MATRIX m_matrix;
};
