// The owning poly-curve: building it, and its subpaths and letters.
#include "vekplatform/curve/polycurve.h"

#include "curve/edge.h"
#include "vekplatform/curve/shapes.h"
#include "vekplatform/curve/subpaths.h"

using namespace vek;

namespace VekCrv {
namespace {

/// The type of a copy of the node `type` that starts an open subpath.
NODETYPE AsOpenStart(NODETYPE type) {
    return WithNodeKind(WithoutNodeFlags(type, kNodeClosed | kNodeLetter), kNodeStart);
}

// Only flags change: the points stay, so the ends of a formerly closed subpath still coincide. The
// last node becomes a joint only if it carried the closed flag. `types` must not be empty.
void OpenSubpath(std::span<NODETYPE> types) {
    types.front() = WithoutNodeFlags(types.front(), kNodeClosed);
    if (IsClosed(types.back()))
        types.back() = WithNodeFlags(WithoutNodeFlags(types.back(), kNodeClosed), kNodeJoint);
}

}  // namespace

void Polycurve::Reserve(size_t count) {
    m_points.reserve(count);
    m_types.reserve(count);
}

void Polycurve::Resize(size_t count) {
    m_points.resize(count);
    m_types.resize(count);
}

void Polycurve::SetPoints(PathView path) {
    Clear();
    PushBack(path);
}

// Both arrays grow together, as one index names the same node in each.
void Polycurve::PushBack(tagPOINT point, NODETYPE type) {
    m_points.push_back(point);
    m_types.push_back(type);
}

// `path` must not view this curve's own arrays, since a vector can't insert a range of itself.
void Polycurve::PushBack(PathView path) {
    m_points.insert(m_points.end(), path.points.begin(), path.points.end());
    m_types.insert(m_types.end(), path.types.begin(), path.types.end());
}

// The start of the segment isn't added: the last node already here takes its place.
void Polycurve::PushBack(const Segment& segment) {
    if (segment.isCubic()) {
        PushBack(segment.points[1], kNodeControl);
        PushBack(segment.points[2], kNodeControl);
    }
    PushBack(segment.end(), segment.endType);
}

// After a closed subpath, drawing goes on in a new subpath that starts at the closing point. A
// lone start node is continued even if it is flagged as closed.
void Polycurve::EnsureOpenEnd(tagPOINT startIfEmpty) {
    if (empty())
        MoveTo(startIfEmpty);
    else if (IsClosed(m_types.back()) && !IsStart(m_types.back()))
        MoveTo(m_points.back());
}

size_t Polycurve::LastSubpathStart() const {
    return CRV_FirstNodeOfThisSubpath(m_types, GetNumPoints() - 1);
}

void Polycurve::LineTo(tagPOINT end) {
    // Has to be read first, because EnsureOpenEnd adds a node to an empty curve. There `end`
    // becomes the start node and no line of zero length follows.
    const bool wasEmpty = empty();
    EnsureOpenEnd(end);
    if (!wasEmpty)
        PushBack(end, kLineNode);
}

void Polycurve::CubicTo(tagPOINT control1, tagPOINT control2, tagPOINT end) {
    EnsureOpenEnd(control1);
    PushBack(control1, kNodeControl);
    PushBack(control2, kNodeControl);
    PushBack(end, kCurveNode);
}

void Polycurve::AppendPolyline(std::span<const tagPOINT> polyline) {
    for (size_t i = 0; i < polyline.size(); ++i)
        PushBack(polyline[i], i == 0 ? kOpenStartNode : kLineNode);
}

void Polycurve::CreateRectangleSubpath(const tagRECT& rect) {
    PushBack(BuildRectangle(rect));
}

void Polycurve::CreateCircleSubpath(tagPOINT centre, double radius) {
    PushBack(BuildCircle(centre, radius));
}

// Returns whether the ends were joined, not whether the result was closed. Only the first subpath
// of `path` can be joined; any others follow unchanged.
bool Polycurve::AppendWithJoin(PathView path, bool closeIfEndsMeet, double tolerance) {
    if (path.empty())
        return false;
    const bool joins = !empty() && !IsClosed(m_types.back()) && !CRV_IsThisSubpathClosed(path.types, 0) &&
                       Distance(ToVector(m_points.back()), ToVector(path.points.front())) <= tolerance;
    if (!joins)
        PushBack(path.points.front(), WithNodeKind(path.types.front(), kNodeStart));
    // When joining, the first node of `path` is dropped and the last node here stands in for it,
    // so a gap within the tolerance is taken up by the first appended segment.
    PushBack(path.slice(1, path.size() - 1));
    if (closeIfEndsMeet)
        CloseLastSubpath(tolerance);
    return joins;
}

// Also true if the subpath was closed before. A lone node can't be closed.
bool Polycurve::CloseLastSubpath(double tolerance) {
    if (size() < 2 || IsStart(m_types.back()))
        return false;
    const size_t first = LastSubpathStart();
    if (!IsClosed(m_types.back())) {
        // Negated so that a distance or tolerance that is NaN counts as too far.
        if (!(Distance(ToVector(m_points[first]), ToVector(m_points.back())) <= tolerance))
            return false;
        // The ends must match exactly, so the last node moves onto the first; a control point
        // before it stays put.
        m_points.back() = m_points[first];
        m_types.back() = AsClosingNode(m_types.back());
    }
    m_types[first] = WithNodeFlags(m_types[first], kNodeClosed);
    return true;
}

// An open run (0,0), (10,0), (10,10) gets a fourth node at (0,0), which the second call then
// closes at distance 0. Ends that already coincide need no extra node.
void Polycurve::CloseLastSubpathWithOptionalLine() {
    if (size() < 2 || IsStart(m_types.back()) || CloseLastSubpath(0))
        return;
    PushBack(m_points[LastSubpathStart()], kLineNode);
    CloseLastSubpath(0);
}

void Polycurve::CloseOpenSubpaths() {
    const int open = CRV_HowManyOpenSubpaths(m_types);
    if (open == 0)
        return;
    Polycurve closed;
    // Each open subpath gains at most one node.
    closed.Reserve(size() + open);
    for (const Subpath& subpath : Subpaths(view())) {
        closed.PushBack(subpath);
        closed.CloseLastSubpathWithOptionalLine();
    }
    *this = std::move(closed);
}

void Polycurve::OpenAllSubpaths() {
    for (const Subpath& subpath : Subpaths(view()))
        OpenSubpath(types().subspan(subpath.first, subpath.size()));
}

bool Polycurve::ContainsOpenSubpaths() const {
    return CRV_ContainsOpenSubpath(m_types);
}

bool Polycurve::ContainsClosedSubpaths() const {
    return CRV_ContainsClosedSubpath(m_types);
}

std::vector<Subpath> Polycurve::GetSubPaths(int limit) const {
    std::vector<Subpath> subpaths;
    for (const Subpath& subpath : Subpaths(view())) {
        // A negative limit never equals the size, so it means no limit; 0 gives an empty result.
        if (std::cmp_equal(subpaths.size(), limit))
            break;
        subpaths.push_back(subpath);
    }
    return subpaths;
}

// Keeps the closed subpaths here and returns the others, lone nodes included.
Polycurve Polycurve::ExtractOpenSubpaths() {
    struct Share {
        Polycurve curve;
        bool letterBegins = false;
    };
    Share open;
    Share closed;
    for (const Subpath& subpath : Subpaths(view())) {
        // A letter may have subpaths in both shares, so each share flags the first one it
        // receives. With closed, open, closed, the first two are flagged and the third isn't.
        if (IsLetterStart(subpath.types.front()))
            open.letterBegins = closed.letterBegins = true;
        Share& share = subpath.hasSegments() && subpath.closed() ? closed : open;
        const int start = share.curve.GetNumPoints();
        share.curve.PushBack(subpath);
        share.curve.SetLetter(start, std::exchange(share.letterBegins, false));
    }
    *this = std::move(closed.curve);
    return std::move(open.curve);
}

Polycurve Polycurve::ExtractSegment(int firstNode, int lastNode) const {
    if (firstNode < 0 || lastNode < firstNode || lastNode >= GetNumPoints() || IsControl(m_types[firstNode]) ||
        IsControl(m_types[lastNode]))
        return {};
    Polycurve part(view().slice(firstNode, lastNode - firstNode + 1));
    // The cut may begin in the middle of a subpath, so its first node must become a start before
    // the subpaths are walked.
    part.m_types.front() = AsOpenStart(part.m_types.front());
    part.OpenAllSubpaths();
    return part;
}

// Breaking nodes 0 to 4 at 2 gives 0 to 2 and 3 to 5, with 2 and 3 at the same point. A closed
// subpath also falls into two open pieces, as it is opened at its old start too. Later indices
// grow by one.
bool Polycurve::BreakAt(int node) {
    const int first = CRV_FirstNodeOfThisSubpath(m_types, node);
    const int last = CRV_LastNodeOfThisSubpath(m_types, node);
    if (node <= first || node >= last || IsControl(m_types[node]))
        return false;
    OpenSubpath(types().subspan(first, last - first + 1));
    m_points.insert(m_points.begin() + node + 1, tagPOINT{m_points[node]});
    m_types.insert(m_types.begin() + node + 1, AsOpenStart(m_types[node]));
    return true;
}

bool Polycurve::IsLetter(int node) const {
    return node >= 0 && node < GetNumPoints() && IsLetterStart(m_types[node]);
}

void Polycurve::SetLetter(int node, bool isLetter) {
    if (node >= 0 && node < GetNumPoints() && IsStart(m_types[node]))
        m_types[node] = WithNodeFlags(m_types[node], kNodeLetter, isLetter);
}

void Polycurve::ClearLetterFlags() {
    for (NODETYPE& type : m_types)
        type = WithoutNodeFlags(type, kNodeLetter);
}

std::vector<Polycurve> Polycurve::GetLetterCurves() const {
    std::vector<Polycurve> letters;
    for (const Subpath& subpath : Subpaths(view())) {
        // Subpaths ahead of the first letter flag form an entry of their own.
        if (letters.empty() || IsLetterStart(subpath.types.front()))
            letters.emplace_back();
        letters.back().PushBack(subpath);
    }
    return letters;
}

}  // namespace VekCrv
