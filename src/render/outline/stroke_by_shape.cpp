// Strokes that are welded before they are filled: inside and outside ones, which are drawn at twice their width and
// cut against the area of their path, and those of text, letter by letter.
#include <algorithm>
#include <unordered_map>
#include <vector>

#include "port/brackets.h"
#include "port/polygon_set.h"
#include "render/outline/dash/dasher.h"
#include "render/outline/outline_variants.h"
#include "render/outline/piece/piece.h"
#include "render/outline/stroke.h"
#include "vekgfx/clip/contour_weld.h"
#include "vekgfx/clip/weld.h"
#include "vekgfx/outline/port_outline.h"

using namespace VekGfx;
using namespace VekGfx::stroke;
using VekCrv::Polycurve;

namespace {

/// So many pieces of a dashed stroke are resolved in one overlay.
constexpr size_t kPiecesTogether = 64;

size_t HashOf(const vek::Subpath& piece) {
    size_t hash = piece.size();
    const auto mix = [&](uint64_t value) { hash = (hash ^ value) * 0x100000001B3ull; };
    for (size_t i = 0; i < piece.size(); ++i) {
        mix(static_cast<uint32_t>(piece.points[i].x));
        mix(static_cast<uint32_t>(piece.points[i].y) ^ uint64_t{piece.types[i]} << 32);
    }
    return hash;
}

bool IsSamePiece(const vek::Subpath& a, const vek::Subpath& b) {
    return std::ranges::equal(a.points, b.points) && std::ranges::equal(a.types, b.types);
}

/// The pieces in order, each once. A repeat adds nothing to the union, yet it costs as much as any piece, and more,
/// since every edge of it lies on one of the first: a dot between gaps of no length has the very caps of the dashes
/// beside it. Being node for node the same, a repeat also winds the same way.
std::vector<vek::Subpath> DistinctPieces(vek::PathView pieces) {
    std::vector<vek::Subpath> distinct;
    std::unordered_multimap<size_t, size_t> byHash;
    for (const vek::Subpath& piece : vek::Subpaths(pieces)) {
        const size_t hash = HashOf(piece);
        const auto [first, last] = byHash.equal_range(hash);
        if (std::any_of(first, last, [&](const auto& entry) { return IsSamePiece(distinct[entry.second], piece); }))
            continue;
        byHash.emplace(hash, distinct.size());
        distinct.push_back(piece);
    }
    return distinct;
}

/// Fills the empty `set` with the union of `pieces`, each a subpath that covers what it winds round. All crossings
/// of one overlay are found, and a pen much wider than its path makes every piece cross nearly every other; so beyond
/// a few dozen, the pieces are resolved in runs of neighbours, and the outlines of the runs, which have buried most
/// crossings, are united as separate operands. False when nothing is covered.
bool UnitePieces(CPolygonSet& set, vek::PathView pieces) {
    std::vector<Polycurve> runs(1);
    size_t inRun = 0;
    for (const vek::Subpath& piece : DistinctPieces(pieces)) {
        if (inRun == kPiecesTogether) {
            runs.emplace_back();
            inRun = 0;
        }
        runs.back().PushBack(piece);
        ++inRun;
    }
    if (runs.size() == 1) {
        set.AddPolyline(runs.front());
        return set.Weld(kClipUnion) != 0;
    }
    for (const Polycurve& run : runs) {
        CPolygonSet resolved;
        resolved.AddPolyline(run);
        // A run that covers nothing adds nothing.
        if (resolved.Weld(kClipUnion))
            set.AddPolyline(resolved.polycurve());
    }
    return set.count() == 1 || (set.count() > 1 && set.Weld(kClipUnion) != 0);
}

/// Fills the empty `set` with the stroke as one shape. A path whose points all coincide has no pieces, and leaves the
/// set empty. False when pieces could not be welded into anything.
bool WeldStroke(CPolygonSet& set, const TOV_OUTLINE& outline, vek::PathView path, int curveLevel) {
    if (HasDashPattern(outline)) {
        CPolygonSet pieces;
        DEVICE collector = MakeCollectingDevice(pieces);
        TOVStrokeOutlineEx(nullptr, collector, outline, path,
                           {.curveLevel = curveLevel,
                            .dashed = true,
                            .mostDashLengths = kMostWeldedDashLengths,
                            .drawArrowheads = false});
        return pieces.polycurve().empty() || UnitePieces(set, pieces.polycurve());
    }
    TOVBuildStrokeOutline(set, IsOneSided(outline) ? Doubled(outline) : outline, path);
    return set.polycurve().empty() || set.Weld(kClipUnion) != 0;
}

/// Keeps the part of the stroke in `set` that lies on its side of `path`. False when the area of the path cannot be
/// found, or when a stroke that meets it leaves nothing.
bool CutToSide(CPolygonSet& set, const Polycurve& path, StrokePosition position) {
    if (set.polycurve().empty())
        return true;
    std::vector<tagPOINT> points;
    std::vector<NODETYPE> types;
    if (!CLPContourWeld(path.GetPoints(), path.GetNodeTypes(), path.GetNumPoints(), &points, &types, 0, 1, nullptr,
                        nullptr))
        return false;
    const bool inside = position == StrokePosition::Inside;
    if (points.empty()) {
        // Nothing lies inside a path without an area.
        if (inside)
            set.Clear();
        return true;
    }
    set.AddPolyline({points, types});
    return set.Weld(inside ? kClipIntersection : kClipTrim) != 0;
}

/// A weld reads each of several operands by the even-odd rule, so overlapping pieces are united among themselves first.
void AddOpenStroke(CPolygonSet& set, const TOV_OUTLINE& outline, vek::PathView path, int curveLevel) {
    CPolygonSet open;
    WeldStroke(open, outline, path, curveLevel);
    set.AddPolyline(open.polycurve());
    if (set.count() > 1)
        set.Weld(kClipUnion);
}

bool FillArrowheads(DEVICE& device, const TOV_OUTLINE& outline, vek::PathView path, int curveLevel) {
    CPolygonSet set;
    DEVICE collector = MakeCollectingDevice(set);
    TOVStrokeOutlineEx(nullptr, collector, outline, path, {.curveLevel = curveLevel, .arrowheadsOnly = true});
    set.Weld(kClipUnion);
    return TOVFlushPieceSet(device, set, outline.color);
}

}  // namespace

bool VekGfx::IsWeldedSolid(const TOV_OUTLINE& outline, vek::PathView path) {
    if (!HasDashPattern(outline))
        return true;
    // As the welding routes stroke it: at twice its width when it has a side, unless its widths vary.
    const TOV_OUTLINE stroked = IsOneSided(outline) && !outline.HasVariableWidth() ? Doubled(outline) : outline;
    DEVICE device{.hairlinePixels = DEVICE::kDefaultHairlinePixels, .maxCurvePoints = DEVICE::kFineCurvePoints};
    const Pen pen(stroked, true);
    return Dasher(device, stroked, path, pen, 1, COUTL_GetDotLength(stroked), kMostWeldedDashLengths).IsSolid();
}

bool TOVStrokeByShape(DEVICE& device, const TOV_OUTLINE& outline, vek::PathView path, int curveLevel) {
    Polycurve closed(path);
    const Polycurve open = closed.ExtractOpenSubpaths();
    CPolygonSet set;
    if (!closed.empty()) {
        if (!WeldStroke(set, outline, closed, curveLevel))
            return false;
        if (IsOneSided(outline) && !CutToSide(set, closed, outline.strokePosition))
            return false;
    }
    if (open.empty())
        return TOVFlushPieceSet(device, set, outline.color);

    const TOV_OUTLINE centered = Centered(outline);
    AddOpenStroke(set, centered, open, curveLevel);
    return TOVFlushPieceSet(device, set, outline.color) && FillArrowheads(device, centered, open, curveLevel);
}

bool TOVRenderOutlineByLetter(IUDI* port, DEVICE& device, vek::PathView path, const TOV_OUTLINE& outline,
                              int curveLevel, bool asFilledShape) {
    if ((!asFilledShape && !IsOneSided(outline)) || !device.PolyCurveFill)
        return false;
    EnlargeClipRect(device, outline);
    if (!port)
        return TOVStrokeByShape(device, outline, path, curveLevel);

    const ScopedFillMode fillMode(*port, kFillModeAlternate);
    for (Polycurve& letter : Polycurve(path).GetLetterCurves()) {
        letter.ClearLetterFlags();
        if (!TOVStrokeByShape(device, outline, letter, curveLevel))
            return false;
    }
    return true;
}
