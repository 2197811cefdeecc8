// Rings are traced on the polylines but written from the segments: pieces that follow each other on a strand make one
// run, and only the segments at the two ends of a run are cut. So a junction that is passed leaves no trace.
#include "clip/overlay/assembly.h"

#include <algorithm>
#include <utility>

#include "clip/segments.h"

using namespace vek;
using VekCrv::Polycurve;

namespace VekGfx::clip {
namespace {

/// With fewer nodes a ring is a point, or a line there and back.
constexpr size_t kLeastRingNodes = 4;

/// Part of a strand, from one vertex to another. It runs backwards when `from` is the later one.
struct Run {
    const Strand* strand;
    uint32_t from;
    uint32_t to;
};

/// Appends a segment but for its start. The kinds follow from its form, whatever its bytes say.
void AppendSegment(const CLP6Segment& segment, Polycurve& out) {
    const NODETYPE endKind = segment.isCubic() ? kNodeCurveEnd : kNodeLineEnd;
    for (uint32_t i = 1; i < segment.pointCount; ++i) {
        const NODETYPE kind = i + 1 < segment.pointCount ? kNodeControl : endKind;
        out.PushBack(segment.points[i], WithoutNodeFlags(WithNodeKind(segment.nodeTypes[i], kind), kNodeClosed));
    }
}

/// Writes one subpath from runs that follow each other.
class SubpathWriter {
public:
    SubpathWriter(const Strands& strands, Polycurve& out) : m_strands(strands), m_out(out), m_start(out.size()) {}

    void Append(const Run& run) {
        const Vertex& low = m_strands.vertices[std::min(run.from, run.to)];
        const Vertex& high = m_strands.vertices[std::max(run.from, run.to)];
        const std::span<const CLP6Segment> segments = run.strand->segments;
        const bool endsAtJoint =
            high.t == 0 && (high.segment == segments.size() || high.point == segments[high.segment].start());
        const uint32_t count = high.segment - low.segment + (endsAtJoint ? 0 : 1);

        const bool backwards = run.from > run.to;
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t index = low.segment + (backwards ? count - 1 - i : i);
            const CLP6Segment& segment = segments[index];
            using Cut = CLP6Segment::Cut;
            CLP6EmitPiece(SubSegment(segment, index == low.segment ? Cut{low.t, low.point} : Cut{0, segment.start()},
                                     index == high.segment ? Cut{high.t, high.point} : Cut{1, segment.end()}),
                          backwards);
        }
    }

    /// Makes a cusp of the node that was written last, because what follows it comes from elsewhere.
    void BreakJoint() { m_breakJoint = true; }

    /// Ends an open subpath, whose last node is a joint unless it is the end of the line itself.
    void FinishOpen(bool atOwnEnd) {
        if (m_out.size() > m_start && !atOwnEnd)
            m_out.types().back() |= kNodeJoint;
    }

    /// A subpath that starts where its line does keeps that node's flags. It is a joint only when something was
    /// written before it.
    void StartAtOwnStart(NODETYPE ownStart) {
        if (m_out.size() > m_start) {
            const NODETYPE flags = m_start > 0 ? kNodeJoint : 0;
            m_out.types()[m_start] =
                WithNodeFlags(WithoutNodeFlags(WithNodeKind(ownStart, kNodeStart), kNodeClosed), flags);
        }
    }

    void FinishClosed() {
        if (m_out.size() < m_start + kLeastRingNodes) {
            m_out.Resize(m_start);
            return;
        }
        NODETYPE& first = m_out.types()[m_start];
        NODETYPE& last = m_out.types().back();
        const NODETYPE lost = m_breakJoint ? kNodeContinuityMask : 0;
        first = WithoutNodeFlags(WithNodeFlags(first, kNodeClosed), lost);
        last = WithoutNodeFlags(AsClosingNode(last), lost);
    }

private:
    void CLP6EmitPiece(CLP6Segment piece, bool backwards) {
        if (!piece.isCubic() && piece.start() == piece.end())
            return;
        if (backwards) {
            std::reverse(piece.points.begin(), piece.points.begin() + piece.pointCount);
            std::reverse(piece.nodeTypes.begin(), piece.nodeTypes.begin() + piece.pointCount);
        }
        if (m_out.size() == m_start)
            m_out.PushBack(piece.start(), kNodeStart);

        const NODETYPE lost = kNodeClosed | (std::exchange(m_breakJoint, false) ? kNodeContinuityMask : 0);
        NODETYPE& joint = m_out.types().back();
        joint = WithNodeKind(WithNodeFlags(WithoutNodeFlags(piece.nodeTypes[0], lost), kNodeJoint), NodeKind(joint));
        AppendSegment(piece, m_out);
    }

    const Strands& m_strands;
    Polycurve& m_out;
    const size_t m_start;
    bool m_breakJoint = false;
};

void EmitRing(const PieceGraph& graph, std::span<const Dart> ring, Polycurve& out) {
    SubpathWriter writer(graph.strands(), out);
    for (size_t first = 0, last = 0; first < ring.size(); first = ++last) {
        const auto runGoesOn = [&](Dart dart, Dart next) {
            return graph.EndVertex(dart) == graph.StartVertex(next) && dart.isForward() == next.isForward();
        };
        while (last + 1 < ring.size() && runGoesOn(ring[last], ring[last + 1]))
            ++last;

        const Strand& strand = graph.StrandOf(ring[first]);
        const Run run{&strand, graph.StartVertex(ring[first]), graph.EndVertex(ring[last])};
        if (last - first + 1 == ring.size() && run.from == strand.first && run.to == strand.last) {
            CLP6EmitWholeSubpath(strand.segments, true, out);
            return;
        }
        writer.Append(run);
        if (graph.Continuation(ring[last]) != ring[(last + 1) % ring.size()])
            writer.BreakJoint();
    }
    writer.FinishClosed();
}

/// Follows usable darts from `start` until it is the next one again, and marks them as used. As many lead into
/// every junction as out of it, so the walk cannot strand.
void TraceRing(const PieceGraph& graph, Dart start, const Tracing& tracing, std::vector<bool>& usable,
               std::vector<Dart>& ring) {
    const auto mayTake = [&](Dart dart) { return dart == start || usable[dart.id]; };
    ring.clear();
    for (std::optional<Dart> next = start; next && (ring.empty() || next != start);) {
        const Dart dart = *next;
        // Where the ring turns, the junction at the end of the dart is read; asking for it now overlaps that trip to
        // memory with the one for the dart's piece.
        graph.PrefetchJunction(dart.Reversed());
        ring.push_back(dart);
        usable[dart.id] = false;
        if (tracing.eitherWay)
            usable[dart.Reversed().id] = false;

        next = tracing.followStrands ? graph.Continuation(dart) : std::nullopt;
        if (!next || !mayTake(*next))
            next = graph.Sweep(dart.Reversed(), tracing.turn, mayTake);
    }
}

}  // namespace

void CLP6EmitWholeSubpath(std::span<const CLP6Segment> segments, bool closed, Polycurve& out) {
    // A closed subpath keeps its start node as it came, also where only its last node tells that it is closed.
    const NODETYPE startType = WithNodeKind(segments.front().nodeTypes[0], kNodeStart);
    out.PushBack(segments.front().start(), closed ? startType : WithoutNodeFlags(startType, kNodeClosed));
    for (const CLP6Segment& segment : segments)
        AppendSegment(segment, out);
    out.types().back() = WithNodeFlags(out.types().back(), kNodeClosed, closed);
}

void CLP6EmitOpenRun(const Strands& strands, const Strand& strand, uint32_t first, uint32_t last, Polycurve& out) {
    SubpathWriter writer(strands, out);
    writer.Append({&strand, first, last});
    if (first == strand.first)
        writer.StartAtOwnStart(strand.segments.front().nodeTypes[0]);
    writer.FinishOpen(last == strand.last);
}

void CLP6AssembleRings(const PieceGraph& graph, std::vector<bool> usable, const Tracing& tracing, Polycurve& out,
                       std::span<const uint32_t> strandOrder, std::vector<size_t>* ends) {
    std::vector<Dart> ring;
    const auto startRings = [&](uint32_t begin, uint32_t end) {
        for (uint32_t id = begin; id < end; ++id) {
            if (!usable[id])
                continue;
            TraceRing(graph, {id}, tracing, usable, ring);
            // The first dart is the earliest of its run. Going backwards it ends the run, and should end the ring.
            if (!ring.front().isForward())
                std::rotate(ring.begin(), ring.begin() + 1, ring.end());
            EmitRing(graph, ring, out);
        }
    };
    for (const uint32_t strand : strandOrder) {
        const IndexRange pieces = graph.PiecesOf(strand);
        startRings(Dart::Forward(pieces.begin).id, Dart::Forward(pieces.end).id);
        if (ends)
            ends->push_back(out.size());
    }
    startRings(0, static_cast<uint32_t>(usable.size()));
}

}  // namespace VekGfx::clip
