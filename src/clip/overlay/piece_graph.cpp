// Builds the graph of pieces by sorting their darts.
#include "clip/overlay/piece_graph.h"

#include <algorithm>
#include <utility>

#include "clip/exact.h"

namespace VekGfx::clip {
namespace {

/// Negative when `a` comes before `b` in an anticlockwise turn from the x axis; 0 when they point the same way.
Wide CompareDirections(Delta a, Delta b) {
    const auto inSecondHalf = [](Delta d) { return d.y < 0 || (d.y == 0 && d.x < 0); };
    if (inSecondHalf(a) != inSecondHalf(b))
        return inSecondHalf(a) ? 1 : -1;
    return Cross(b, a);
}

}  // namespace

PieceGraph::PieceGraph(Strands strands) : m_strands(std::move(strands)) {
    CutIntoPieces();
    OrderDarts();
}

std::optional<Dart> PieceGraph::Continuation(Dart dart) const {
    const IndexRange range = PiecesOf(m_pieces[dart.piece()].strand);
    const bool atEnd = dart.piece() == (dart.isForward() ? range.end - 1 : range.begin);
    if (atEnd && StrandOf(dart).role == Role::Line)
        return std::nullopt;
    if (dart.isForward())
        return Dart::Forward(atEnd ? range.begin : dart.piece() + 1);
    return Dart::Forward((atEnd ? range.end : dart.piece()) - 1).Reversed();
}

void PieceGraph::CutIntoPieces() {
    const std::vector<Vertex>& vertices = m_strands.vertices;
    for (uint32_t index = 0; index < m_strands.list.size(); ++index) {
        const Strand& strand = m_strands.list[index];
        m_firstPieces.push_back(static_cast<uint32_t>(m_pieces.size()));
        uint32_t first = strand.first;
        for (uint32_t i = first + 1; i <= strand.last; ++i) {
            // The tip of a spike is cut too, so that no piece runs along itself.
            if (i == strand.last || vertices[i].junction || vertices[i - 1].point == vertices[i + 1].point)
                m_pieces.push_back({index, std::exchange(first, i), i});
        }
    }
    m_firstPieces.push_back(static_cast<uint32_t>(m_pieces.size()));
}

void PieceGraph::OrderDarts() {
    struct Start {
        uint64_t key;
        Dart dart;
    };
    const auto count = static_cast<uint32_t>(2 * m_pieces.size());
    std::vector<Start> starts(count);
    for (uint32_t id = 0; id < count; ++id)
        starts[id] = {SortKey(m_strands.point(StartVertex({id}))), {id}};
    std::ranges::sort(starts, {}, &Start::key);

    m_order.resize(count);
    m_places.resize(count);
    for (uint32_t begin = 0, end = 0; begin < count; begin = end) {
        for (; end < count && starts[end].key == starts[begin].key; ++end)
            m_order[end] = starts[end].dart;
        OrderJunction({begin, end});
    }
}

void PieceGraph::OrderJunction(IndexRange junction) {
    const auto direction = [this](Dart dart) {
        const uint32_t start = StartVertex(dart);
        return Between(m_strands.point(start), m_strands.point(dart.isForward() ? start + 1 : start - 1));
    };
    std::sort(m_order.begin() + junction.begin, m_order.begin() + junction.end, [&](Dart a, Dart b) {
        const Wide order = CompareDirections(direction(a), direction(b));
        return order != 0 ? order < 0 : a.id < b.id;
    });

    for (uint32_t begin = junction.begin, end = begin; begin < junction.end; begin = end) {
        const Delta heading = direction(m_order[end++]);
        while (end < junction.end && CompareDirections(heading, direction(m_order[end])) == 0)
            ++end;
        for (const Dart dart : Darts({begin, end}))
            m_places[dart.id] = {junction, {begin, end}};
    }
}

}  // namespace VekGfx::clip
