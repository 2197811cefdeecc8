// Which pieces each operation keeps.
#include "clip/overlay/overlay.h"

#include <algorithm>
#include <map>
#include <optional>
#include <unordered_map>

#include "clip/exact.h"
#include "clip/overlay/assembly.h"
#include "clip/overlay/classification.h"
#include "clip/segments.h"
#include "vekplatform/curve/measure.h"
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

    /// One piece stands for all that share an edge. Most share it with none, and then the order need not be read.
    bool LeadsBundle(Dart dart) const {
        const DartRun bundle = graph.Bundle(dart);
        return bundle.size() == 1 || bundle.front() == dart;
    }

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

/// Sets the flag, and answers whether it was set before.
bool Mark(std::vector<bool>& flags, size_t index) {
    const bool was = flags[index];
    flags[index] = true;
    return was;
}

// Lines.

/// Writes the pieces of operand 0 that `keeps` accepts. Neighbours are joined unless `breaksBefore` the later one.
template <typename Keeps, typename Breaks>
void CLP6EmitOpenRuns(const PieceGraph& graph, const Keeps& keeps, const Breaks& breaksBefore, Polycurve& out,
                      std::optional<IndexRange> range = std::nullopt) {
    const std::span<const Piece> pieces = graph.pieces();
    const IndexRange within = range.value_or(IndexRange{0, static_cast<uint32_t>(pieces.size())});
    for (uint32_t first = within.begin, last = within.begin; first < within.end; first = ++last) {
        const Strand& strand = graph.StrandOf(Dart::Forward(first));
        if (strand.operand != 0 || !keeps(Dart::Forward(first)))
            continue;
        while (pieces[last].last != strand.last && keeps(Dart::Forward(last + 1)) &&
               !breaksBefore(Dart::Forward(last + 1)))
            ++last;
        CLP6EmitOpenRun(graph.strands(), strand, pieces[first].first, pieces[last].last, out);
    }
}

/// The stretches of the lines of `path` inside, or outside, the union of `others`, to be written line by line.
class LineRuns {
public:
    LineRuns(const CLP6Path& path, Operands others, Want want, bool includeOpen) : m_path(path), m_want(want) {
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
        m_overlay.emplace(Overlay::Of(std::move(strands), Pairs::FirstAgainstRest));
        m_written.resize(m_overlay->strands().size());
        for (uint32_t strand = 0; strand < m_written.size(); ++strand) {
            if (m_overlay->strands()[strand].operand == 0)
                m_strandOf.emplace(m_overlay->strands()[strand].segments.data(), strand);
        }
    }

    LineRuns(const CLP6Path& path, const CLP6Path& other, Want want, bool includeOpen)
        : LineRuns(path, std::array{&other}, want, includeOpen) {}

    /// The lines of `path` as they are.
    static LineRuns Whole(const CLP6Path& path) { return LineRuns(path); }

    /// The runs of one subpath of `path`, once.
    void Write(uint32_t subpath, Polycurve& out) {
        if (!m_overlay) {
            WriteWhole(subpath, out);
            return;
        }
        if (const auto found = m_strandOf.find(m_path.subpaths[subpath].segments.data()); found != m_strandOf.end())
            WriteStrand(found->second, out);
    }

    /// Those of all lines not yet written.
    void WriteRest(Polycurve& out) {
        for (uint32_t index = 0; index < m_written.size(); ++index) {
            if (!m_overlay)
                WriteWhole(index, out);
            else if (m_overlay->strands()[index].operand == 0)
                WriteStrand(index, out);
        }
    }

private:
    explicit LineRuns(const CLP6Path& path) : m_path(path), m_want(Want::Outside), m_written(path.subpaths.size()) {}

    void WriteWhole(uint32_t subpath, Polycurve& out) {
        if (subpath < m_written.size() && IsLine(m_path.subpaths[subpath]) && !Mark(m_written, subpath))
            CLP6EmitWholeSubpath(RealSegments(m_path.subpaths[subpath]), false, out);
    }

    void WriteStrand(uint32_t strand, Polycurve& out) {
        if (Mark(m_written, strand))
            return;
        const auto keeps = [&](Dart dart) {
            return (m_overlay->Left(dart).other || m_overlay->Right(dart).other) == (m_want == Want::Inside);
        };
        CLP6EmitOpenRuns(
            m_overlay->graph, keeps, [](Dart) { return false; }, out, m_overlay->graph.PiecesOf(strand));
    }

    const CLP6Path& m_path;
    Want m_want;
    std::optional<Overlay> m_overlay;
    std::vector<bool> m_written;
    std::unordered_map<const CLP6Segment*, uint32_t> m_strandOf;
};

void ClipLines(const CLP6Path& path, Operands others, Want want, bool includeOpen, Polycurve& out) {
    LineRuns(path, others, want, includeOpen).WriteRest(out);
}

// The order of a result of two operands.
//
// It goes pair by pair of subpaths, each subpath of the first operand with each of the second in turn. At its first
// pair a ring that meets nothing of the other operand is written, or dropped, as a whole, and then the rings that
// start on the pair's two rings are written; at its first pair with an area a line gives its runs. In a union where
// both operands have lines, these come first and whole, and last come the subpaths that never met an area of the
// other operand. Rings that the pairs do not reach follow all of these.

/// A subpath of one of the two operands of an operation, as they are given.
struct Share {
    uint32_t operand;
    uint32_t subpath;
    friend auto operator<=>(const Share&, const Share&) = default;
};

struct PairRules {
    /// Whether rings start on the touched rings of each operand.
    std::array<bool, 2> startRings{true, true};
    /// Lines give their runs at their first pair. Otherwise they follow everything else.
    bool linesInPairs = true;
    bool isUnion = false;
    /// Otherwise the result goes by the order of the operands: each ring where its first piece is, then the lines.
    bool byPairs = true;
};

/// `isTouched(share)` tells whether a ring meets the other operand.
template <typename IsTouched>
std::vector<Share> PairOrder(std::array<const CLP6Path*, 2> operands, const PairRules& rules,
                             const IsTouched& isTouched) {
    const std::vector<CLP6Subpath>& first = operands[0]->subpaths;
    const std::vector<CLP6Subpath>& second = operands[1]->subpaths;
    std::array<std::vector<bool>, 2> done{std::vector<bool>(first.size()), std::vector<bool>(second.size())};
    std::vector<Share> order;
    if (!rules.byPairs)
        return order;
    const auto take = [&](Share share) {
        if (!Mark(done[share.operand], share.subpath))
            order.push_back(share);
    };

    if (rules.isUnion && HasLines(*operands[0]) && HasLines(*operands[1])) {
        for (uint32_t i = 0; i < first.size(); ++i) {
            for (uint32_t j = 0; j < second.size() && IsLine(first[i]); ++j) {
                if (IsLine(second[j])) {
                    take({0, i});
                    take({1, j});
                }
            }
        }
    }
    for (uint32_t i = 0; i < first.size(); ++i) {
        for (uint32_t j = 0; j < second.size(); ++j) {
            const Share a{0, i};
            const Share b{1, j};
            if (!IsLive(first[i]) || !IsLive(second[j]))
                continue;
            if (IsLine(first[i]) || IsLine(second[j])) {
                if (rules.linesInPairs)
                    take(IsLine(first[i]) ? a : b);
                continue;
            }
            const bool freshA = !done[0][i];
            const bool freshB = !done[1][j];
            if (freshA && !isTouched(a))
                take(a);
            if (freshB && !isTouched(b))
                take(b);
            if (freshA && rules.startRings[0])
                take(a);
            if (freshB && rules.startRings[1])
                take(b);
            done[0][i] = done[1][j] = true;
        }
    }
    if (rules.isUnion) {
        for (uint32_t k = 0; k < 2; ++k) {
            for (uint32_t i = 0; i < operands[k]->subpaths.size(); ++i) {
                if (IsLive(operands[k]->subpaths[i]))
                    take({k, i});
            }
        }
    }
    return order;
}

/// The rings of an overlay, written apart by the strand that each starts on, to be put in the order of the result.
class Rings {
public:
    /// `operandOf` gives the operand of the result that each operand of the overlay is.
    Rings(const Overlay& overlay, std::array<const CLP6Path*, 2> operands, std::array<uint32_t, 2> operandOf)
        : m_overlay(overlay) {
        std::array<std::unordered_map<const CLP6Segment*, uint32_t>, 2> subpathOf;
        for (uint32_t operand = 0; operand < 2; ++operand) {
            for (uint32_t i = 0; i < operands[operand]->subpaths.size(); ++i)
                subpathOf[operand].emplace(operands[operand]->subpaths[i].segments.data(), i);
        }
        const std::span<const Strand> strands = overlay.strands();
        for (uint32_t strand = 0; strand < strands.size(); ++strand) {
            const uint32_t operand = operandOf[strands[strand].operand];
            if (const auto found = subpathOf[operand].find(strands[strand].segments.data());
                found != subpathOf[operand].end())
                m_strandOf.emplace(Share{operand, found->second}, strand);
        }
        m_touched = FindStrandsMeetingOtherOperands(overlay.graph);
    }

    bool IsTouched(Share share) const {
        const auto found = m_strandOf.find(share);
        return found != m_strandOf.end() && m_touched[found->second];
    }

    /// Writes the rings of `usable` with those that the shares start first.
    void Assemble(std::span<const Share> order, std::vector<bool> usable, const Tracing& tracing) {
        std::vector<uint32_t> strands;
        for (const Share share : order) {
            const auto found = m_strandOf.find(share);
            if (found != m_strandOf.end()) {
                m_chunkOf.emplace(share, strands.size());
                strands.push_back(found->second);
            }
        }
        CLP6AssembleRings(m_overlay.graph, std::move(usable), tracing, m_path, strands, &m_ends);
    }

    /// Copies the strands that `keeps` accepts as they are, those of the shares first.
    template <typename Keeps>
    void CopyWhole(std::span<const Share> order, const Keeps& keeps) {
        std::vector<bool> copied(m_overlay.strands().size());
        const auto copy = [&](uint32_t strand) {
            if (!Mark(copied, strand) && keeps(m_overlay.FirstDartOf(strand))) {
                const Strand& whole = m_overlay.strands()[strand];
                CLP6EmitWholeSubpath(whole.segments, whole.role == Role::Area, m_path);
            }
        };
        for (const Share share : order) {
            const auto found = m_strandOf.find(share);
            if (found != m_strandOf.end()) {
                m_chunkOf.emplace(share, m_ends.size());
                copy(found->second);
                m_ends.push_back(m_path.size());
            }
        }
        for (uint32_t strand = 0; strand < copied.size(); ++strand)
            copy(strand);
    }

    void Write(Share share, Polycurve& out) const {
        if (const auto found = m_chunkOf.find(share); found != m_chunkOf.end())
            WriteNodes(found->second == 0 ? 0 : m_ends[found->second - 1], m_ends[found->second], out);
    }

    void WriteRest(Polycurve& out) const { WriteNodes(m_ends.empty() ? 0 : m_ends.back(), m_path.size(), out); }

private:
    void WriteNodes(size_t begin, size_t end, Polycurve& out) const {
        if (end > begin)
            out.PushBack(m_path.view().slice(begin, end - begin));
    }

    const Overlay& m_overlay;
    std::map<Share, uint32_t> m_strandOf;
    std::vector<bool> m_touched;
    std::map<Share, size_t> m_chunkOf;
    std::vector<size_t> m_ends;
    Polycurve m_path;
};

/// Writes the shares in order: the rings that start on each and the runs of each line; then the rest.
void WriteInOrder(std::span<const Share> order, const Rings& rings, std::array<LineRuns*, 2> lines, Polycurve& out) {
    for (const Share share : order) {
        rings.Write(share, out);
        if (LineRuns* const runs = lines[share.operand])
            runs->Write(share.subpath, out);
    }
    rings.WriteRest(out);
    for (LineRuns* const runs : lines) {
        if (runs)
            runs->WriteRest(out);
    }
}

// Intersection and difference.

/// The part of the area of `a` inside, or outside, that of `b`, with the runs of `lines` (by operand of the result),
/// in the order of a result whose first operand is `a`, or `b` when `bIsFirst`. Neither is held against itself, so
/// what an operand does away from the other's boundary stays as it is, crossings included.
void ClipAreas(const CLP6Path& a, const CLP6Path& b, Want want, bool bIsFirst, const PairRules& rules,
               std::array<LineRuns*, 2> lines, Polycurve& out) {
    if (!HasAreas(a)) {
        for (LineRuns* const runs : lines) {
            if (runs)
                runs->WriteRest(out);
        }
        return;
    }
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
    const std::array operands = bIsFirst ? std::array{&b, &a} : std::array{&a, &b};
    Rings rings(overlay, operands, bIsFirst ? std::array<uint32_t, 2>{1, 0} : std::array<uint32_t, 2>{0, 1});
    const std::vector<Share> order = PairOrder(operands, rules, [&](Share share) { return rings.IsTouched(share); });
    rings.Assemble(order, std::move(usable), {.eitherWay = true});
    WriteInOrder(order, rings, lines, out);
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
    // The bundle is asked last: it lies elsewhere in memory.
    const auto takesPart = [&](Dart dart) { return isWall(dart) && overlay.LeadsBundle(dart); };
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

/// For each strand, whether it meets another.
std::vector<bool> FindTouchedStrands(const PieceGraph& graph) {
    std::vector<bool> touched(graph.strands().list.size());
    if (touched.size() < 2)
        return touched;
    for (uint32_t id = 0; id < 2 * graph.pieces().size(); ++id) {
        const uint32_t strand = graph.pieces()[Dart{id}.piece()].strand;
        // The strand is read beside the dart, which spares a jump to its piece.
        const uint32_t neighbour = graph.Junction({id}).base().front().strand;
        if (neighbour != strand)
            touched[strand] = touched[neighbour] = true;
    }
    return touched;
}

/// How a ring that meets no other ring bounds what is covered.
enum class Bounding {
    Traced,  ///< Piece by piece, as a ring that meets others is, since it bounds the cover on either side in turn.
    Nothing,
    CoverOnLeft,  ///< As the ring runs, all the way round.
    CoverOnRight,
};

/// Whether a piece lies on another of its own strand that runs the other way, so that the two cancel.
bool IsFolded(const PieceGraph& graph, Dart dart) {
    const DartRun bundle = graph.Bundle(dart);
    return bundle.size() == 2 && bundle.front().isForward() != bundle.back().isForward();
}

/// A ring whose vertex lies within the snapping distance of one of its other edges has that vertex put into the
/// edge, so its polyline folds onto itself there, and a thin ring may fold flat all the way and bound nothing on the
/// polyline, though it bounds a place as drawn. So a ring that meets no other is judged by its pieces that bound the
/// cover, and is taken whole when the others are folds. When it is folded flat, it is judged by its own direction in
/// what lies about it, which is uncovered or, by the even-odd rule, covered by its own operand alone: then it is a
/// hole.
Bounding JudgeUntouched(const Overlay& overlay, uint32_t strand, FillRule rule) {
    bool onLeft = false;
    bool onRight = false;
    bool flat = true;
    const IndexRange pieces = overlay.graph.PiecesOf(strand);
    for (uint32_t piece = pieces.begin; piece < pieces.end; ++piece) {
        const Dart dart = Dart::Forward(piece);
        if (BoundsCover(overlay, dart))
            (IsCovered(overlay.Left(dart)) ? onLeft : onRight) = true;
        else if (flat && !IsFolded(overlay.graph, dart))
            flat = false;
        if ((onLeft && onRight) || ((onLeft || onRight) && !flat))
            return Bounding::Traced;
    }
    if (onLeft || onRight)
        return onLeft ? Bounding::CoverOnLeft : Bounding::CoverOnRight;

    const Cover about = overlay.Left(Dart::Forward(pieces.begin));
    const bool isHole = about.own && !about.other && rule == FillRule::EvenOdd;
    if (!flat || (IsCovered(about) && !isHole))
        return Bounding::Nothing;
    Polycurve drawn;
    CLP6EmitWholeSubpath(overlay.strands()[strand].segments, true, drawn);
    const double area = VekCrv::GetArea(drawn.view());
    if (area == 0)
        return Bounding::Nothing;
    return (area > 0) != isHole ? Bounding::CoverOnLeft : Bounding::CoverOnRight;
}

/// The darts of a boundary and how to trace them.
struct Outline {
    std::vector<bool> usable;
    Tracing tracing;
};

/// The outline of what is covered, all with the cover on the side that the first piece of the boundary has it, so
/// that the result runs the way its first operand does. A ring that meets no other and bounds the cover all the way
/// round is taken whole, the right way round.
Outline FindOutline(const Overlay& overlay, FillRule rule) {
    const PieceGraph& graph = overlay.graph;
    const std::vector<bool> touched = FindTouchedStrands(graph);
    std::vector<Bounding> bounding(touched.size(), Bounding::Traced);
    for (uint32_t strand = 0; strand < touched.size(); ++strand) {
        if (!touched[strand])
            bounding[strand] = JudgeUntouched(overlay, strand, rule);
    }

    const auto takesPart = [&](Dart dart) { return BoundsCover(overlay, dart) && overlay.LeadsBundle(dart); };
    bool coverOnLeft = true;
    if (const std::optional<Dart> leader = FindDart(overlay, takesPart)) {
        coverOnLeft = IsCovered(overlay.Left(*leader));
    } else {
        const auto whole = std::ranges::find_if(
            bounding, [](Bounding b) { return b == Bounding::CoverOnLeft || b == Bounding::CoverOnRight; });
        coverOnLeft = whole == bounding.end() || *whole == Bounding::CoverOnLeft;
    }

    std::vector<bool> usable(overlay.dartCount());
    for (uint32_t strand = 0; strand < bounding.size(); ++strand) {
        const Bounding ring = bounding[strand];
        const IndexRange pieces = graph.PiecesOf(strand);
        for (uint32_t id = Dart::Forward(pieces.begin).id; id < Dart::Forward(pieces.end).id; ++id) {
            const Dart dart{id};
            if (ring == Bounding::Traced)
                usable[id] = IsCovered(coverOnLeft ? overlay.Left(dart) : overlay.Right(dart)) && takesPart(dart);
            else if (ring != Bounding::Nothing)
                usable[id] = dart.isForward() == ((ring == Bounding::CoverOnLeft) == coverOnLeft);
        }
    }
    return {std::move(usable), {.followStrands = true, .turn = coverOnLeft ? Turn::Clockwise : Turn::Anticlockwise}};
}

void EmitOutline(const Overlay& overlay, FillRule rule, Polycurve& out) {
    Outline outline = FindOutline(overlay, rule);
    CLP6AssembleRings(overlay.graph, std::move(outline.usable), outline.tracing, out);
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
    if (OperandsMeet(overlay.graph))
        EmitOutline(overlay, FillRule::EvenOdd, out);
    else
        CLP6EmitWholeSubpaths(
            overlay, [&](Dart dart) { return !overlay.Left(dart).other; }, out);
    return true;
}

/// The union of two operands, in the order of the result.
void UniteTwo(const CLP6Path& a, const CLP6Path& b, Polycurve& out) {
    Strands strands;
    AddAreas(strands, a, 0);
    AddAreas(strands, b, 1);
    // The rings of one operand alone meet nothing of the other and are covered by none of it, so each is copied as it
    // is, in turn, without an overlay.
    const bool alone = std::ranges::all_of(
        strands.list, [&](const Strand& strand) { return strand.operand == strands.list.front().operand; });
    if (alone && !HasLines(a) && !HasLines(b)) {
        for (const Strand& strand : strands.list)
            CLP6EmitWholeSubpath(strand.segments, true, out);
        return;
    }
    FindJunctions(strands, {});
    const Overlay overlay(std::move(strands), Pairs::All, FillRule::EvenOdd);

    const std::array operands{&a, &b};
    Rings rings(overlay, operands, {0, 1});
    const std::vector<Share> order =
        PairOrder(operands, {.isUnion = true}, [&](Share share) { return rings.IsTouched(share); });
    if (OperandsMeet(overlay.graph)) {
        Outline outline = FindOutline(overlay, FillRule::EvenOdd);
        rings.Assemble(order, std::move(outline.usable), outline.tracing);
    } else {
        rings.CopyWhole(order, [&](Dart dart) { return !overlay.Left(dart).other; });
    }

    // When both have lines, all pass uncut.
    const bool bothHaveLines = HasLines(a) && HasLines(b);
    const auto linesOf = [&](const CLP6Path& path, const CLP6Path& other) {
        return bothHaveLines ? LineRuns::Whole(path) : LineRuns(path, other, Want::Outside, false);
    };
    LineRuns linesOfA = linesOf(a, b);
    LineRuns linesOfB = linesOf(b, a);
    WriteInOrder(order, rings, {&linesOfA, &linesOfB}, out);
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
        const DartRun junction = graph.Junction({id});
        if (junction.front().id != id || !MeetsOtherOperand(graph, {id}, junction))
            continue;
        contact.meets = true;
        contact.crossings += !std::ranges::all_of(junction, isShared);
    }
    return contact;
}

void Intersect(const CLP6Path& a, const CLP6Path& b, bool includeOpen, Polycurve& out) {
    LineRuns linesOfA(a, b, Want::Inside, includeOpen);
    std::optional<LineRuns> linesOfB;
    if (HasAreas(a))
        linesOfB.emplace(b, a, Want::Inside, includeOpen);
    ClipAreas(a, b, Want::Inside, false, {}, {&linesOfA, linesOfB ? &*linesOfB : nullptr}, out);
}

void Subtract(const CLP6Path& a, const CLP6Path& b, bool includeOpen, Polycurve& out, bool byPairs) {
    LineRuns linesOfA(a, b, Want::Outside, includeOpen);
    ClipAreas(a, b, Want::Outside, false, {.startRings = {true, false}, .byPairs = byPairs}, {&linesOfA, nullptr}, out);
}

void SubtractFrom(const CLP6Path& a, const CLP6Path& b, bool includeOpen, Polycurve& out) {
    LineRuns linesOfB(b, a, Want::Outside, includeOpen);
    ClipAreas(b, a, Want::Outside, true, {.startRings = {false, true}, .linesInPairs = false}, {nullptr, &linesOfB},
              out);
}

void Unite(Operands operands, Polycurve& out) {
    if (operands.size() == 2) {
        UniteTwo(*operands[0], *operands[1], out);
        return;
    }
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
        EmitOutline(overlay, FillRule::NonZero, out);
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
