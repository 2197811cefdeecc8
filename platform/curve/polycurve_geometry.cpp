// The members of the poly-curve that change or measure its shape, and the repair of damaged paths.
#include "curve/edge.h"
#include "vekplatform/curve/flatten.h"
#include "vekplatform/curve/repair.h"
#include "vekplatform/curve/subpaths.h"
#include "vekplatform/math/matrix.h"

using namespace vek;

namespace VekCrv {
namespace {

constexpr int kDefaultLinesPerCurve = 256;
constexpr int kMostLinesPerCurve = 1 << 16;
constexpr double kDefaultSquaredTolerance = 1;

constexpr int kLargestWeldingScale = 16;
constexpr double kWeldingRange = 1 << 29;

/// A cut this close to a node, in units, falls on the node.
constexpr double kCutSnapDistance = 0.5;

void AppendStart(Polycurve& path, const Subpath& subpath) {
    path.PushBack(subpath.points.front(), WithNodeKind(subpath.types.front(), kNodeStart));
}

/// The type of a node that splits `edge` without changing it.
NODETYPE SplitNodeType(const Edge& edge) {
    return edge.isLine ? kNodeJoint : kNodeJoint | kNodeSmooth;
}

bool IsShort(const Edge& edge, double maxLength) {
    // The chord settles most cases without the cost of the true length.
    return Distance(edge.start(), edge.end()) <= maxLength && edge.Length() <= maxLength;
}

void AppendWithoutShortSegments(Polycurve& path, const Subpath& subpath, double maxLength, bool dropLoneNodes) {
    const size_t start = path.size();
    AppendStart(path, subpath);
    for (const Segment& segment : subpath.segments()) {
        // Measuring from the last node that stayed lets a run of short segments add up instead of vanishing.
        Edge edge = Edge::From(segment);
        const Vector2d from = ToVector(path.points().back());
        edge = edge.isLine ? Edge::Line(from, edge.end()) : Edge{{from, edge.curve.p1, edge.curve.p2, edge.end()}};
        if (!IsShort(edge, maxLength))
            path.PushBack(segment);
    }

    NODETYPE& lastType = path.types().back();
    if (path.size() > start + 1) {
        path.points().back() = subpath.points.back();
        lastType = WithNodeKind(subpath.types.back(), NodeKind(lastType));
    } else if (dropLoneNodes) {
        path.Resize(start);
    } else {
        lastType = WithoutNodeFlags(lastType, kNodeClosed);
    }
}

std::vector<double> FindCuts(const Edge& edge, const Chain& knives) {
    std::vector<double> cuts;
    for (const Edge& knife : knives) {
        for (const TamMath::CurveIntersection& meeting : edge.Intersections(knife))
            cuts.push_back(meeting.t);
    }
    std::ranges::sort(cuts);
    return cuts;
}

/// Appends `segment` in pieces, and notes the nodes at which it is cut, which may be its ends.
void AppendCutSegment(Polycurve& path, const Segment& segment, const Chain& knives, std::vector<int>& cutNodes) {
    const Edge edge = Edge::From(segment);
    double from = 0;
    bool cutAtEnd = false;
    for (const double cut : FindCuts(edge, knives)) {
        cutAtEnd = IsShort(edge.Subsection(cut, 1), kCutSnapDistance);
        if (cutAtEnd)
            break;
        if (const Edge piece = edge.Subsection(from, cut); !IsShort(piece, kCutSnapDistance)) {
            AppendEdge(path, piece);
            from = cut;
        }
        cutNodes.push_back(path.GetNumPoints() - 1);
    }
    AppendEdge(path, edge.Subsection(from, 1), segment.endType);
    if (cutAtEnd)
        cutNodes.push_back(path.GetNumPoints() - 1);
}

/// Pairs up an even number of points as taking the nearest two again and again would. It follows the chain of
/// nearest neighbours until two points are each other's, which needs no table of all distances.
std::vector<size_t> PairNearest(const std::vector<Vector2d>& points) {
    const size_t unpaired = points.size();
    std::vector<size_t> partner(points.size(), unpaired);
    std::vector<size_t> chain;
    for (size_t seed = 0; seed < points.size(); ++seed) {
        if (partner[seed] == unpaired)
            chain.push_back(seed);
        while (!chain.empty()) {
            const size_t tip = chain.back();
            const size_t previous = chain.size() > 1 ? chain[chain.size() - 2] : unpaired;
            const auto gap = [&](size_t other) { return LengthSquared(points[other] - points[tip]); };
            size_t nearest = previous;
            for (size_t i = 0; i < points.size(); ++i) {
                if (i != tip && partner[i] == unpaired && (nearest == unpaired || gap(i) < gap(nearest)))
                    nearest = i;
            }
            if (nearest != previous) {
                chain.push_back(nearest);
                continue;
            }
            partner[tip] = previous;
            partner[previous] = tip;
            chain.resize(chain.size() - 2);
        }
    }
    return partner;
}

/// Shuts the gap of a subpath that claims to be closed, the last one of `path`.
void ShutGap(Polycurve& path, double snapDistance) {
    NODETYPE& lastType = path.types().back();
    lastType = WithNodeFlags(WithoutNodeFlags(lastType, kNodeClosed), kNodeJoint);
    if (!path.CloseLastSubpath(snapDistance))
        path.CloseLastSubpathWithOptionalLine();
}

}  // namespace

void Polycurve::TransformPoints(const MATRIX& matrix) {
    matrix.TransformPoints(points());
}

Polycurve Polycurve::GetPolyline(bool close, int maxLinesPerCurve, double squaredTolerance) const {
    Polycurve polyline;
    GetPolyline(polyline, close, maxLinesPerCurve, squaredTolerance);
    return polyline;
}

void Polycurve::GetPolyline(Polycurve& polyline, bool close, int maxLinesPerCurve, double squaredTolerance) const {
    const int limit = maxLinesPerCurve > 0 ? std::min(maxLinesPerCurve, kMostLinesPerCurve) : kDefaultLinesPerCurve;
    const double tolerance = squaredTolerance > 0 ? squaredTolerance : kDefaultSquaredTolerance;
    std::vector<tagPOINT> flat;

    polyline.Clear();
    for (const Subpath& subpath : Subpaths(view())) {
        AppendStart(polyline, subpath);
        for (const Segment& segment : subpath.segments()) {
            if (segment.isCubic()) {
                flat.resize(limit + 1);
                const int lines = TamMath::AdaptiveBezierToLines(segment.points, flat, tolerance, limit);
                for (int i = 1; i < lines; ++i)
                    polyline.PushBack(flat[i], kLineNode);
            }
            polyline.PushBack(segment.end(), WithNodeKind(segment.endType, kNodeLineEnd));
        }
        if (close)
            polyline.CloseLastSubpathWithOptionalLine();
    }
}

void Polycurve::ConvertLinesToCurves(double minLength) {
    Polycurve curved;
    for (const Subpath& subpath : Subpaths(view())) {
        AppendStart(curved, subpath);
        for (const Segment& segment : subpath.segments()) {
            const Edge edge = Edge::From(segment);
            AppendEdge(curved, {edge.curve, edge.isLine && edge.Length() < minLength}, segment.endType);
        }
    }
    *this = std::move(curved);
}

void Polycurve::RemoveShortSegments(double maxLength, bool dropLoneNodes) {
    Polycurve kept;
    kept.Reserve(size());
    bool letterBegins = false;  // A letter outlives the loss of its first subpath.
    for (const Subpath& subpath : Subpaths(view())) {
        const int start = kept.GetNumPoints();
        letterBegins |= IsLetterStart(subpath.types.front());
        AppendWithoutShortSegments(kept, subpath, maxLength, dropLoneNodes);
        if (kept.GetNumPoints() > start)
            kept.SetLetter(start, std::exchange(letterBegins, false));
    }
    *this = std::move(kept);
}

int Polycurve::AddNodeHere(const CurvePosition& position) {
    const auto segment = SegmentEndingAt(view(), position.lastNode);
    if (!segment || !(position.t > 0 && position.t < 1))
        return -1;
    const Edge edge = Edge::From(*segment);
    Polycurve split(view().slice(0, segment->first + 1));
    AppendEdge(split, edge.Subsection(0, position.t), SplitNodeType(edge));
    AppendEdge(split, edge.Subsection(position.t, 1), segment->endType);
    split.PushBack(view().slice(segment->last + 1, size() - segment->last - 1));

    // The handles of the old ends have shrunk, so they no longer mirror those on the far side.
    for (const size_t end : {segment->first, segment->last + segment->size() - 1}) {
        NODETYPE& type = split.m_types[end];
        if (NodeContinuity(type) == kNodeSymmetrical)
            type = WithNodeFlags(WithoutNodeFlags(type, kNodeSymmetrical), kNodeSmooth);
    }
    *this = std::move(split);
    return position.lastNode;
}

bool Polycurve::BreakAtIntersections(PathView other) {
    const Chain knives = ToChain(other);
    Polycurve cut;
    std::vector<int> cutNodes;
    for (const Subpath& subpath : Subpaths(view())) {
        AppendStart(cut, subpath);
        for (const Segment& segment : subpath.segments())
            AppendCutSegment(cut, segment, knives, cutNodes);
    }

    // From the back, so that the indices hold. A node that is named twice is the end of a subpath the second time.
    bool broken = false;
    for (auto node = cutNodes.rbegin(); node != cutNodes.rend(); ++node)
        broken |= cut.BreakAt(*node);
    if (broken)
        *this = std::move(cut);
    return broken;
}

void Polycurve::JoinClosestPairsAddingLineSegments() {
    const Polycurve open = ExtractOpenSubpaths();
    std::vector<Subpath> pieces = open.GetSubPaths();
    std::erase_if(pieces, [](const Subpath& piece) { return !piece.hasSegments(); });

    // Piece i has the ends 2i and 2i + 1.
    std::vector<Vector2d> ends;
    for (const Subpath& piece : pieces)
        ends.insert(ends.end(), {ToVector(piece.points.front()), ToVector(piece.points.back())});
    const std::vector<size_t> partner = PairNearest(ends);

    std::vector<bool> used(pieces.size());
    for (size_t seed = 0; seed < pieces.size(); ++seed) {
        Polycurve ring;
        for (size_t entry = 2 * seed; !used[entry / 2]; entry = partner[entry ^ 1]) {
            used[entry / 2] = true;
            Polycurve piece(pieces[entry / 2]);
            if (entry % 2 == 1)
                Reverse(piece.edit());
            if (!ring.empty() && ring.m_points.back() != piece.m_points.front())
                ring.LineTo(piece.m_points.front());
            ring.AppendWithJoin(piece, false, 0);
        }
        ring.CloseLastSubpathWithOptionalLine();
        PushBack(ring);
    }
}

double Polycurve::GetWeldingUpScale() const {
    const TamMath::Bounds box = TamMath::ToBounds(GetLooseBBox(m_points));
    const double reach = std::max({-box.left, box.right, -box.bottom, box.top});
    int scale = kLargestWeldingScale;
    while (scale > 1 && reach * scale > kWeldingRange)
        scale /= 2;
    return scale;
}

std::vector<double> Polycurve::GetNodeLengths() const {
    std::vector<double> lengths(size());
    double length = 0;
    for (const Subpath& subpath : Subpaths(view())) {
        lengths[subpath.first] = length;
        for (const Segment& segment : subpath.segments()) {
            length += VekCrv::GetLength(segment);
            lengths[segment.last] = length;
        }
    }
    return lengths;
}

Polycurve RepairCurves(PathView path, const CurveRepairSettings& settings) {
    Polycurve cleaned(path);
    if (!FixNodeTypes(cleaned.types()))
        return cleaned;
    cleaned.RemoveShortSegments(settings.shortSegmentLength, true);

    Polycurve repaired;
    for (const Subpath& subpath : Subpaths(cleaned)) {
        repaired.PushBack(subpath);
        if (subpath.closed())
            ShutGap(repaired, settings.snapDistance);
    }
    return repaired;
}

}  // namespace VekCrv
