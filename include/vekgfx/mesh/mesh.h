// The grid of a mesh fill: two families of curves, each of which crosses all of the other.
//
// A grid node is one point held twice, by its horizontal and by its vertical curve. Each family is ordered by position,
// and its first and last curves are the border. Calls that name a curve, node or cell outside the mesh change nothing.
// A call that runs out of memory answers as for a refusal; an edit of one curve then leaves that curve as it was, and
// one that changes the grid leaves a whole grid.
#pragma once

#include <array>

#include "vekgfx/mesh/mesh_curve.h"
#include "vekplatform/math/vector.h"

class AbstractFileStream;
class WCoonsMesh;

namespace TamClr {
struct ColorArchiveContext;
}

class VEKGFX_API WMesh {
public:
    /// How colours run between the nodes.
    enum class InterpolationMethod : int32_t { Linear = 0, Smooth = 1 };

    struct MESH_OPTIONS {
        int32_t columns = 1;
        int32_t rows = 1;
        InterpolationMethod interpolation = InterpolationMethod::Smooth;  ///< For a coloured mesh.
    };

    /// Of the stream record. Readers refuse what is older than the first.
    static constexpr int32_t kOldestVersion = 90;
    static constexpr int32_t kCurrentVersion = 150;

    WMesh() = default;
    WMesh(const WMesh&) = default;
    WMesh(WMesh&&) = default;
    WMesh& operator=(const WMesh&) = default;
    WMesh& operator=(WMesh&&) = default;
    virtual ~WMesh();

    // Building.

    /// Adds a grid of the given cell counts that fills a contour of one subpath, which is closed if it is open.
    /// `matrix` is only stored: `SetTransformationMatrix` hands it to the curves.
    bool Create(const tagPOINT* points, const NODETYPE* types, int count, const MESH_OPTIONS& options,
                const MATRIX& matrix);
    /// Appends a curve to its family; see `WMeshCurve::Create`. Add them by rising position.
    bool AddCurve(const tagPOINT* points, const NODETYPE* types, const int* gridFlags, const double* parameters,
                  int count, double position, int horizontal, bool reduce);

    // Queries.

    int GetHorizontalGridSize() const { return static_cast<int>(GetCurves(true).size()); }
    int GetVerticalGridSize() const { return static_cast<int>(GetCurves(false).size()); }
    /// The columns and rows of cells; -1 for a family without curves.
    tagSIZE GetGridSize() const { return {GetVerticalGridSize() - 1, GetHorizontalGridSize() - 1}; }
    /// The same of a stream record of at least 16 bytes; (1, 1) for null.
    static tagSIZE ReadGridSize(const unsigned char* record);
    std::span<const WMeshDisplayCurve> GetCurves(bool horizontal) const { return m_curves[horizontal]; }
    /// Whether every curve has one intersection for each curve of the other family, in their order.
    bool IsComplete() const;

    /// The address of a grid node on its horizontal, or else its vertical, curve.
    bool GetGridPoint(WMeshCoord at, int horizontal, MESH_CURVE_POINT* point) const;
    bool GetNodeInfo(MESH_CURVE_POINT at, tagPOINT* point, NODETYPE* type, WMeshCoord* coord) const;
    /// The border as one closed path in display coordinates, in arrays that the caller frees with `delete[]`.
    /// A failure gives a count of 0 and nulls.
    bool GetContourPath(int* count, tagPOINT** points, NODETYPE** types) const;

    int32_t GetVersion() const { return m_version; }
    InterpolationMethod GetInterpolationMethod() const { return m_method; }
    void SetInterpolationMethod(InterpolationMethod method) { m_method = method; }
    /// Into how many parts a cell's side is cut when smooth colours are approximated.
    int GetInterpolationAccuracy() const { return m_accuracy; }
    void SetInterpolationAccuracy(int accuracy) { m_accuracy = accuracy; }

    /// From document to display coordinates.
    const MATRIX& GetTransformationMatrix() const { return m_matrix; }
    bool SetTransformationMatrix(const MATRIX& matrix);
    bool RebuildDisplayCurves();

    // Grid lines. A refused line is not begun.

    /// Adds a line at `position`, between two of its family. `*index` gets its index, or -1 when none was added, which
    /// is no failure when a line is there already.
    virtual bool InsertIntersectionCurve(int* index, bool horizontal, double position, bool reduce);
    /// Adds a vertical line at `u`, then a horizontal one at `v`; `*where` gets their indices as above.
    /// The first stays when the second is refused.
    virtual bool InsertIntersectionOnMesh(double u, double v, WMeshCoord* where);
    /// Adds the line that crosses at `t` of the segment that ends at `at`.
    virtual bool InsertIntersectionOnCurve(const MESH_CURVE_POINT& at, double t, WMeshCoord* where);
    /// Spaces the lines evenly for `size` cells. A family that has its count already stays, unless forced.
    bool ResizeMesh(tagSIZE size, int forceColumns, int forceRows);
    /// Removes the lines through a grid node, apart from borders. Their crossings stay as ordinary nodes.
    virtual bool RemoveIntersection(WMeshCoord at);
    virtual bool RemoveCurve(bool horizontal, int index);

    // Nodes. See the calls of the same names of `WMeshCurve`.

    bool InsertNodeOnCurve(MESH_CURVE_POINT at, double t);
    /// Removes the selected nodes of that curve.
    bool RemoveNodeFromCurve(MESH_CURVE_POINT at);
    /// Also removes the inner lines through the selected intersections of the horizontal curves.
    bool RemoveEnabledNodes();
    bool ReduceEnabledNodes(int level);
    bool ChangeEnabledNodeSegmentType(WMeshCurve::ENodeSegmentType type);
    bool ChangeEnabledNodeContType(WMeshCurve::ENodeContType type);

    /// Moves the selection: with `curveOnly` on the curve of `at`, and otherwise everywhere. `single` moves only the
    /// node `at`, on both its curves. Always true.
    bool MovePoint(MESH_CURVE_POINT at, int dx, int dy, bool single, bool curveOnly);
    /// The same for the display alone, until the display curves are rebuilt. `single` is not read.
    bool MoveDisplayPoint(MESH_CURVE_POINT at, int dx, int dy, int single, int curveOnly);
    bool MoveCurveSegment(MESH_CURVE_POINT at, int dx, int dy, double t, int displayOnly);

    // Selection. A grid node is selected on each of its two curves separately.

    bool SetNodeEnable(MESH_CURVE_POINT at, int on);
    bool SetNodeUser(MESH_CURVE_POINT at, int on);
    /// The nodes of a cell's four edges.
    bool SetPatchEnable(WMeshCoord cell, int on);
    bool ResetNodeEnable(int enableAll);
    bool ResetNodeUser();
    bool SetEnableArcNodes(int on);
    virtual bool ShouldEnableArcNodes() { return false; }
    bool MarqueeNodeEnable(tagPOINT corner, tagPOINT oppositeCorner);
    bool IrregularMarqueeNodeEnable(const tagPOINT* polygon, uint64_t count);

    bool GetFirstEnabledNode(MESH_CURVE_POINT* at) const;
    /// Whether exactly one node is selected, and that is no corner selected on both its curves; gives the node.
    bool EnableNodeRemoval(MESH_CURVE_POINT* at, WMeshCoord* coord) const;
    bool EnableNodeEditCommand(EMeshNodeEditCommand command) const;

    // Hit tests, in display coordinates. Horizontal curves come first.

    bool HitTestNode(tagRECT pick, MESH_CURVE_POINT* at) const;
    bool HitTestCurve(tagRECT pick, tagPOINT point, MESH_CURVE_POINT* at, double* t) const;
    /// The cell and the two positions under `point`. A bare grid has no inside, and answers false.
    virtual bool HitTestMesh(const tagPOINT& point, const tagSIZE& tolerance, WMeshCoord& cell, TamMath::Vector2d& uv,
                             const WCoonsMesh* renderForm) const;

    // Drawing for an editor. Grid nodes are marked by their horizontal curves. A curve that does not exist draws
    // nothing, and the answer is true.

    /// Draws what a drag of the selection changes, or else the rest.
    bool Display(Transient::ISurface* surface, Transient::OBJECT_DISPLAY_TYPE type, bool moving, int hotTracking,
                 const MESH_CURVE_POINT& hotNode);
    /// Answers false after drawing.
    bool DisplayNode(Transient::ISurface* surface, Transient::OBJECT_DISPLAY_TYPE type, const MESH_CURVE_POINT& at,
                     int hot) const;
    bool DisplayWhileMovingCurveSegment(Transient::ISurface* surface, Transient::OBJECT_DISPLAY_TYPE type,
                                        const MESH_CURVE_POINT& at) const;
    bool DisplayAddMarkerOnCurve(Transient::ISurface* surface, Transient::OBJECT_DISPLAY_TYPE type,
                                 const MESH_CURVE_POINT& at, double t) const;
    bool DisplayAddMarkerOnMesh(Transient::ISurface* surface, Transient::OBJECT_DISPLAY_TYPE type,
                                const tagPOINT& point) const;

    // Stored forms. A mesh whose reading failed is to be discarded.

    /// False, with nothing written, when a family is empty.
    virtual bool Write(AbstractFileStream* stream, int version, const TamClr::ColorArchiveContext& context) const;
    virtual bool Read(AbstractFileStream* stream, const TamClr::ColorArchiveContext& context);
    bool SaveIn(TamUtils::Serialization::OutputArchive& archive) const;
    bool LoadFrom(TamUtils::Serialization::InputArchive& archive);

protected:
    virtual bool CreateMesh(const tagPOINT* points, const NODETYPE* types, int count, const MESH_OPTIONS& options);
    void DeleteAllCurves() { m_curves = {}; }
    bool ResizeMeshRowOrCol(int cells, bool horizontal);
    bool IsInnerCurve(bool horizontal, int index) const {
        return index > 0 && index + 1 < std::ssize(m_curves[horizontal]);
    }
    /// Gives an ordinary node of each curve of the family that lies near `parameter` that parameter exactly.
    void PrealignUVs(bool horizontal, double parameter);

private:
    const WMeshDisplayCurve* CurveAt(bool horizontal, int index) const;
    WMeshDisplayCurve* CurveAt(bool horizontal, int index);
    template <typename Action>
    bool ForEachCurve(Action action);
    template <typename Test>
    bool FindNode(MESH_CURVE_POINT* at, Test test) const;
    bool InsertGridLine(int* index, bool horizontal, double position, bool reduce);
    bool MakeContourPath(int* count, tagPOINT** points, NODETYPE** types) const;
    bool RemoveSelectedNodes();

    std::array<std::vector<WMeshDisplayCurve>, 2> m_curves;  ///< The vertical family, then the horizontal one.
    MATRIX m_matrix;
    InterpolationMethod m_method = InterpolationMethod::Smooth;
    int32_t m_accuracy = 9;
    int32_t m_version = kCurrentVersion;
};
