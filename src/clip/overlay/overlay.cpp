// Which pieces each operation keeps.
#include "clip/overlay/overlay.h"

#include <algorithm>
#include <optional>

#include "clip/exact.h"
#include "clip/overlay/assembly.h"
#include "clip/overlay/classification.h"
#include "clip/segments.h"
#include "vekplatform/math/rect.h"

using VekCrv::Polycurve;

namespace VekGfx::clip {
namespace {

using Operands = std::span<const CLP6Path* const>;

/// Up to so many operands are united at once, however much they overlap.
constexpr size_t kBatchSize = 8;

/// The work that more of them may take, in tests of one edge against another.
constexpr size_t kUnionWorkPerVertex = 200;

/// Which side of the other operand is kept.
enum class Want { Outside, Inside };

/// The pieces of an operation with their covers.
struct Overlay {
    Overlay(Strands strandsWithJunctions, Pairs pairs, FillRule rule)
        : graph(std::move(strandsWithJunctions)), covers(CLP6ClassifyPath(graph, pairs, rule)) {}

    static Overlay Of(Strands strands, Pairs pairs, FillRule rule = FillRule::EvenOdd) {
        FindJunctions(strands, {.pairs = pairs});
        return {std::move(strands), pairs, rule};
    }

    Cover Left(Dart dart) const { return covers[dart.id]; }
    Cover Right(Dart dart) const { return covers[dart.Reversed().id]; }
    uint32_t dartCount() const { return static_cast<uint32_t>(covers.size()); }
    std::span<const Strand> strands() const { return graph.strands().list; }
    Dart FirstDartOf(uint32_t strand) const { return Dart::Forward(graph.PiecesOf(strand).begin); }

    /// One piece stands for all that share an edge.
    bool LeadsBundle(Dart dart) const { return graph.Bundle(dart).front() == dart; }

    PieceGraph graph;
    std::vector<Cover> covers;
};

tagRECT PathBox(const CLP6Path& path) {
    tagRECT box = TamMath::kEmptyRect;
    for (const CLP6Subpath& subpath : path.subpaths)
        box = Joined(box, subpath.box);
    return box;
}

bool HasAreas(const CLP6Path& path) {
    return std::ranges::any_of(path.subpaths, IsArea);
}

bool HasLines(const CLP6Path& path) {
    return std::ranges::any_of(path.subpaths, IsLine);
}

void AddAreas(Strands& strands, const CLP6Path& path, uint32_t operand, const tagRECT& window = kWholePlane,
              bool includeOpen = false) {
    for (const CLP6Subpath& subpath : path.subpaths) {
        if (includeOpen ? IsLive(subpath) : IsArea(subpath))
            strands.Add(subpath.segments, operand, Role::Area, window);
    }
}

void AddLines(Strands& strands, const CLP6Path& path, uint32_t operand, const tagRECT& window = kWholePlane) {
    for (const CLP6Subpath& subpath : path.subpaths) {
        if (IsLine(subpath))
            strands.Add(RealSegments(subpath), operand, Role::Line, window);
    }
}

void CopyLines(const CLP6Path& path, Polycurve& out) {
    for (const CLP6Subpath& subpath : path.subpaths) {
        if (IsLine(subpath))
            CLP6EmitWholeSubpath(RealSegments(subpath), false, out);
    }
}

// Lines.

/// Writes the pieces of operand 0 that `keeps` accepts. Neighbours are joined unless `breaksBefore` the later one.
template <typename Keeps, typename Breaks>
void CLP6EmitOpenRuns(const PieceGraph& graph, const Keeps& keeps, const Breaks& breaksBefore, Polycurve& out) {
    const std::span<const Piece> pieces = graph.pieces();
    for (uint32_t first = 0, last = 0; first < pieces.size(); first = ++last) {
        const Strand& strand = graph.StrandOf(Dart::Forward(first));
        if (strand.operand != 0 || !keeps(Dart::Forward(first)))
            continue;
        while (pieces[last].last != strand.last && keeps(Dart::Forward(last + 1)) &&
               !breaksBefore(Dart::Forward(last + 1)))
            ++last;
        CLP6EmitOpenRun(graph.strands(), strand, pieces[first].first, pieces[last].last, out);
    }
}

/// The stretches of the lines of `path` inside, or outside, the union of `others`.
void ClipLines(const CLP6Path& path, Operands others, Want want, bool includeOpen, Polycurve& out) {
    if (!HasLines(path))
        return;
    Strands strands;
    tagRECT reach = TamMath::kEmptyRect;
    const tagRECT window = PathBox(path);
    for (uint32_t i = 0; i < others.size(); ++i) {
        AddAreas(strands, *others[i], i + 1, window, includeOpen);
        reach = Joined(reach, PathBox(*others[i]));
    }
    AddLines(strands, path, 0, want == Want::Inside ? reach : kWholePlane);

    const Overlay overlay = Overlay::Of(std::move(strands), Pairs::FirstAgainstRest);
    const auto keeps = [&](Dart dart) {
        return (overlay.Left(dart).other || overlay.Right(dart).other) == (want == Want::Inside);
    };
    CLP6EmitOpenRuns(
        overlay.graph, keeps, [](Dart) { return false; }, out);
}

void ClipLines(const CLP6Path& path, const CLP6Path& other, Want want, bool includeOpen, Polycurve& out) {
    const CLP6Path* const others[] = {&other};
    ClipLines(path, others, want, includeOpen, out);
}

// Intersection and difference.

/// The part of the area of `a` inside, or outside, that of `b`. Neither is held against itself, so what an operand
/// does away from the other's boundary stays as it is, crossings included.
void ClipAreas(const CLP6Path& a, const CLP6Path& b, Want want, Polycurve& out) {
    if (!HasAreas(a))
        return;
    Strands strands;
    AddAreas(strands, a, 0, want == Want::Inside ? PathBox(b) : kWholePlane);
    AddAreas(strands, b, 1, PathBox(a));
    const Overlay overlay = Overlay::Of(std::move(strands), Pairs::FirstAgainstRest);
    const PieceGraph& graph = overlay.graph;

    const auto wantedOfA = [&](Cover cover) { return cover.other == (want == Want::Inside); };
    const auto inResult = [&](Cover coverOfA) { return coverOfA.own && wantedOfA(coverOfA); };
    const auto keeps = [&](Dart dart) {
        // A shared edge is led by a piece of `a`.
        if (MeetsOtherOperand(graph, dart, graph.Bundle(dart)))
            return overlay.LeadsBundle(dart) && inResult(overlay.Left(dart)) != inResult(overlay.Right(dart));
        return graph.StrandOf(dart).operand == 0 ? wantedOfA(overlay.Left(dart)) : overlay.Left(dart).other;
    };

    std::vector<bool> usable(overlay.dartCount());
    for (uint32_t piece = 0; piece < graph.pieces().size(); ++piece) {
        const Dart dart = Dart::Forward(piece);
        if (keeps(dart))
            usable[dart.id] = usable[dart.Reversed().id] = true;
    }
    CLP6AssembleRings(graph, std::move(usable), {.eitherWay = true}, out);
}

// Union.

bool IsCovered(Cover cover) {
    return cover.own || cover.other;
}

bool BoundsCover(const Overlay& overlay, Dart dart) {
    return IsCovered(overlay.Left(dart)) != IsCovered(overlay.Right(dart));
}

template <typename Test>
std::optional<Dart> FindDart(const Overlay& overlay, const Test& test) {
    for (uint32_t id = 0; id < overlay.dartCount(); ++id) {
        if (test(Dart{id}))
            return Dart{id};
    }
    return std::nullopt;
}

/// Writes the rings around what is covered from the darts that `isWall` accepts, all with the cover on the same side:
/// on the left when `coverOnLeft` says so, else on the side that the first piece of the boundary has it, so that the
/// result runs the way its first operand does.
template <typename IsWall>
void EmitCovered(const Overlay& overlay, const IsWall& isWall, bool followStrands, Polycurve& out,
                 std::optional<bool> coverOnLeft = std::nullopt) {
    const auto takesPart = [&](Dart dart) { return overlay.LeadsBundle(dart) && isWall(dart); };
    if (!coverOnLeft) {
        const std::optional<Dart> leader =
            FindDart(overlay, [&](Dart d) { return takesPart(d) && BoundsCover(overlay, d); });
        coverOnLeft = !leader || IsCovered(overlay.Left(*leader));
    }

    std::vector<bool> usable(overlay.dartCount());
    for (uint32_t id = 0; id < usable.size(); ++id)
        usable[id] = IsCovered(*coverOnLeft ? overlay.Left({id}) : overlay.Right({id})) && takesPart({id});
    const Turn turn = *coverOnLeft ? Turn::Clockwise : Turn::Anticlockwise;
    CLP6AssembleRings(overlay.graph, std::move(usable), {.followStrands = followStrands, .turn = turn}, out);
}

void EmitOutline(const Overlay& overlay, Polycurve& out) {
    EmitCovered(
        overlay, [&](Dart dart) { return BoundsCover(overlay, dart); }, true, out);
}

/// Copies the rings whose first pieces `keeps` accepts.
template <typename Keeps>
void CLP6EmitWholeSubpaths(const Overlay& overlay, const Keeps& keeps, Polycurve& out) {
    for (uint32_t strand = 0; strand < overlay.strands().size(); ++strand) {
        if (keeps(overlay.FirstDartOf(strand)))
            CLP6EmitWholeSubpath(overlay.strands()[strand].segments, overlay.strands()[strand].role == Role::Area, out);
    }
}

/// False, with nothing written, when there are many operands and they cross each other too often.
bool TryUniteAreas(Operands operands, Polycurve& out) {
    Strands strands;
    for (uint32_t i = 0; i < operands.size(); ++i)
        AddAreas(strands, *operands[i], i);
    const size_t workLimit = operands.size() > kBatchSize ? kUnionWorkPerVertex * strands.vertices.size() : SIZE_MAX;
    if (!FindJunctions(strands, {.workLimit = workLimit}))
        return false;

    const Overlay overlay(std::move(strands), Pairs::All, FillRule::EvenOdd);
    const PieceGraph& graph = overlay.graph;
    if (FindDart(overlay, [&](Dart dart) { return MeetsOtherOperand(graph, dart, graph.Junction(dart)); }))
        EmitOutline(overlay, out);
    else
        CLP6EmitWholeSubpaths(
            overlay, [&](Dart dart) { return !overlay.Left(dart).other; }, out);
    return true;
}

/// One overlay of all operands is the most exact, since an edge that two of them share is rounded only once. But in a
/// heap of them nearly all crossings are buried, and their number is quadratic; uniting batches first removes those.
void UniteAreas(Operands operands, Polycurve& out) {
    if (TryUniteAreas(operands, out))
        return;
    std::vector<CLP6Path> batches;
    for (size_t first = 0; first < operands.size(); first += kBatchSize) {
        Polycurve united;
        UniteAreas(operands.subspan(first, std::min(kBatchSize, operands.size() - first)), united);
        // A result always loads again; were it not to, the throw would fail the call at the edge of the library.
        batches.push_back(LoadPath(united).value());  // NOLINT(*optional-access)
    }
    UniteAreas(Addresses(batches), out);
}

// The knife.

void CutLines(const CLP6Path& shape, const CLP6Path& knife, Polycurve& out) {
    if (!HasLines(shape))
        return;
    Strands strands;
    AddLines(strands, shape, 0);
    AddLines(strands, knife, 1);
    FindJunctions(strands, {.pairs = Pairs::FirstAgainstRest});
    const PieceGraph graph(std::move(strands));
    const auto atKnife = [&](Dart dart) { return MeetsOtherOperand(graph, dart, graph.Junction(dart)); };
    CLP6EmitOpenRuns(
        graph, [](Dart) { return true; }, atKnife, out);
}

/// For each strand, whether it meets another.
std::vector<bool> FindTouchedStrands(const PieceGraph& graph) {
    std::vector<bool> touched(graph.strands().list.size());
    for (uint32_t id = 0; id < 2 * graph.pieces().size(); ++id) {
        const uint32_t strand = graph.pieces()[Dart{id}.piece()].strand;
        const uint32_t neighbour = graph.pieces()[graph.Junction({id}).front().piece()].strand;
        if (neighbour != strand)
            touched[strand] = touched[neighbour] = true;
    }
    return touched;
}

/// Every piece is a wall, and each room within the shape becomes a ring.
void CutAreas(const CLP6Path& shape, const CLP6Path& knife, Polycurve& out) {
    Strands strands;
    AddAreas(strands, shape, 0);
    AddLines(strands, knife, 1);
    const Overlay overlay = Overlay::Of(std::move(strands), Pairs::All);
    const std::vector<bool> touched = FindTouchedStrands(overlay.graph);
    const auto isTouched = [&](Dart dart) { return touched[overlay.graph.pieces()[dart.piece()].strand]; };
    const auto staysWhole = [&](Dart dart) {
        return !isTouched(dart) && (overlay.graph.StrandOf(dart).role == Role::Area || overlay.Left(dart).other);
    };
    EmitCovered(overlay, isTouched, false, out);
    CLP6EmitWholeSubpaths(overlay, staysWhole, out);
}

}  // namespace

std::vector<const CLP6Path*> Addresses(std::span<const CLP6Path> paths) {
    std::vector<const CLP6Path*> addresses;
    for (const CLP6Path& path : paths)
        addresses.push_back(&path);
    return addresses;
}

Contact FindContact(const CLP6Path& a, const CLP6Path& b) {
    Strands strands;
    AddAreas(strands, a, 0, PathBox(b));
    AddAreas(strands, b, 1, PathBox(a));
    FindJunctions(strands, {.pairs = Pairs::FirstAgainstRest});
    const PieceGraph graph(std::move(strands));

    const auto isShared = [&](Dart dart) { return MeetsOtherOperand(graph, dart, graph.Bundle(dart)); };
    Contact contact;
    for (uint32_t id = 0; id < 2 * graph.pieces().size(); ++id) {
        const std::span<const Dart> junction = graph.Junction({id});
        if (junction.front().id != id || !MeetsOtherOperand(graph, {id}, junction))
            continue;
        contact.meets = true;
        contact.crossings += !std::ranges::all_of(junction, isShared);
    }
    return contact;
}

void Intersect(const CLP6Path& a, const CLP6Path& b, bool includeOpen, Polycurve& out) {
    ClipAreas(a, b, Want::Inside, out);
    ClipLines(a, b, Want::Inside, includeOpen, out);
    if (HasAreas(a))
        ClipLines(b, a, Want::Inside, includeOpen, out);
}

void Subtract(const CLP6Path& a, const CLP6Path& b, bool includeOpen, Polycurve& out) {
    ClipAreas(a, b, Want::Outside, out);
    ClipLines(a, b, Want::Outside, includeOpen, out);
}

void Unite(Operands operands, Polycurve& out) {
    UniteAreas(operands, out);

    std::vector<const CLP6Path*> withLines;
    std::vector<const CLP6Path*> withoutLines;
    for (const CLP6Path* operand : operands)
        (HasLines(*operand) ? withLines : withoutLines).push_back(operand);
    for (const CLP6Path* operand : withLines) {
        if (withLines.size() > 1)
            CopyLines(*operand, out);
        else
            ClipLines(*operand, withoutLines, Want::Outside, false, out);
    }
}

void ResolveOverlaps(const CLP6Path& path, Polycurve& out) {
    Strands strands;
    AddAreas(strands, path, 0);
    const Overlay overlay = Overlay::Of(std::move(strands), Pairs::All, FillRule::NonZero);
    if (FindDart(overlay, [&](Dart dart) { return overlay.graph.Junction(dart).size() > 2; }))
        EmitOutline(overlay, out);
    else
        CLP6EmitWholeSubpaths(
            overlay, [&](Dart dart) { return BoundsCover(overlay, dart); }, out);
    CopyLines(path, out);
}

void KeepWinding(const CLP6Path& path, bool positive, Polycurve& out) {
    Strands strands;
    AddAreas(strands, path, 0);
    const Overlay overlay =
        Overlay::Of(std::move(strands), Pairs::All, positive ? FillRule::Positive : FillRule::Negative);
    EmitCovered(
        overlay, [&](Dart dart) { return BoundsCover(overlay, dart); }, true, out, positive);
}

void CLP6CutByOpenPath(const CLP6Path& shape, const CLP6Path& knife, Polycurve& out) {
    CutAreas(shape, knife, out);
    CutLines(shape, knife, out);
}

}  // namespace VekGfx::clip
