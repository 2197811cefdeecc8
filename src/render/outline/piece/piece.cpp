// Pieces of strokes, and the polygon sets that collect them.
#include "render/outline/piece/piece.h"

#include "port/polygon_set.h"
#include "render/outline/stroke.h"
#include "vekplatform/curve/subpaths.h"

namespace VekGfx::stroke {

// The slot must be claimed before the lookups, which go by its index. Both buffers still hold what
// an earlier user left, and a size of zero hides that.
Piece::Piece() {
    AcquireScratchBuffers(m_slot);
    m_points = GetScratchPointBuffer(m_slot);
    m_types = GetScratchTypeBuffer(m_slot);
}

Piece::~Piece() {
    ReleaseScratchBuffers(m_slot);
}

void Piece::Add(std::span<const tagPOINT> corners) {
    for (const tagPOINT corner : corners)
        Add(corner);
}

void Piece::Set(std::initializer_list<tagPOINT> corners) {
    Clear();
    Add(std::span(corners.begin(), corners.size()));
}

void Piece::Set(vek::PathView path) {
    Clear();
    for (size_t i = 0; i < path.size(); ++i)
        Add(path.points[i], path.types[i]);
}

// A triangle stored as A, B, C becomes A, B, C, A, while A, B, C, A keeps its four nodes and only
// has its end types rewritten.
void Piece::Close() {
    if (m_size < 2)
        return;
    if (m_points[0] != m_points[m_size - 1]) {
        // A full piece gives up its last node, because `Add` would silently drop the repeated
        // start and the path would then be marked closed at the wrong point.
        if (m_size == kScratchCapacity)
            --m_size;
        // This node is about to become an inner one, so it may not keep a closed flag.
        m_types[m_size - 1] = vek::WithoutNodeFlags(m_types[m_size - 1], vek::kNodeClosed);
        Add(m_points[0], vek::WithNodeKind(m_types[0], vek::kNodeLineEnd));
    }
    m_types[0] = vek::WithNodeFlags(vek::WithNodeKind(m_types[0], vek::kNodeStart), vek::kNodeClosed);
    m_types[m_size - 1] = vek::AsClosingNode(m_types[m_size - 1]);
}

}  // namespace VekGfx::stroke

// Closing comes first, so the area is that of the complete ring. Any reversal happens in the
// caller's piece itself, and a piece with zero area keeps its direction.
void TOVAddClosedPiece(CPolygonSet& set, VekGfx::stroke::Piece& piece, bool normalize) {
    piece.Close();
    if (normalize && VekCrv::GetArea(piece.view()) < 0)
        VekCrv::Reverse(piece.edit());
    set.AddPolyline(piece.view());
}

// The set is emptied even when the fill fails or the device has no `PolyCurveFill`, so a later
// flush never repeats these pieces. `shape` refers into the set, so it is read before the clear.
bool TOVFlushPieceSet(DEVICE& device, CPolygonSet& set, const CLR_COLORSPEC& color) {
    const VekCrv::Polycurve& shape = set.polycurve();
    const bool done =
        shape.empty() || (device.PolyCurveFill && device.PolyCurveFill(&device, shape.GetPoints(), shape.GetNodeTypes(),
                                                                       shape.GetNumPoints(), &color));
    set.Clear();
    return done;
}

// `data` must point to a `CPolygonSet`, as `MakeCollectingDevice` arranges; the cast cannot check
// it.
int PolygonSetPolygonCallback(DEVICE* device, const tagPOINT* points, int count, int /*winding*/) {
    static_cast<CPolygonSet*>(device->data)->AddPolygon(count, points);
    return 1;
}

int PolygonSetPathCallback(DEVICE* device, const tagPOINT* points, const NODETYPE* types, int count,
                           const CLR_COLORSPEC* /*color*/) {
    static_cast<CPolygonSet*>(device->data)->AddPolyline({points, types, count});
    return 1;
}

// The device keeps a plain pointer to `set`, which must therefore outlive it.
DEVICE VekGfx::MakeCollectingDevice(CPolygonSet& set, void* context) {
    return {.PolyFill = PolygonSetPolygonCallback,
            .PolyCurveFill = PolygonSetPathCallback,
            .context = context,
            .data = &set,
            .hairlinePixels = DEVICE::kDefaultHairlinePixels,
            .maxCurvePoints = DEVICE::kFineCurvePoints};
}
