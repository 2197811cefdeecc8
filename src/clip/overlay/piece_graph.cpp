// Builds the graph of pieces by sorting their darts.
#include "clip/overlay/piece_graph.h"

#include <algorithm>
#include <utility>

#include "clip/exact.h"
#include "clip/overlay/radix_sort.h"

namespace VekGfx::clip {
namespace {

/// Negative when `a` comes before `b` in an anticlockwise turn from the x axis; 0 when they point the same way.
Wide CompareDirections(Delta a, Delta b) {
    const auto inSecondHalf = [](Delta d) { return d.y < 0 || (d.y == 0 && d.x < 0); };
    if (inSecondHalf(a) != inSecondHalf(b))
        return inSecondHalf(a) ? 1 : -1;
    return Cross(b, a);
}

struct Start {
    uint64_t key;
    Dart dart;
    uint32_t toward;  ///< The vertex after the start in the direction of the dart.
};

/// How many darts ahead of the one in hand the memory of their second vertex is asked for.
constexpr uint32_t kLookAhead = 16;

/// The point whose `SortKey` is `key`.
tagPOINT PointOf(uint64_t key) {
    constexpr uint32_t kSignBit = 0x80000000;
    return {static_cast<int32_t>(static_cast<uint32_t>(key >> 32) ^ kSignBit),
            static_cast<int32_t>(static_cast<uint32_t>(key) ^ kSignBit)};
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
    const auto& vertices = m_strands.vertices;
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
    const auto count = static_cast<uint32_t>(2 * m_pieces.size());
    if (count == 0)
        return;
    // Once sorted, the darts of a junction lie anywhere in memory, so each start takes along what its junction needs.
    std::vector<Start> starts(count);
    for (uint32_t id = 0; id < count; ++id) {
        const uint32_t start = StartVertex({id});
        starts[id] = {SortKey(m_strands.point(start)), {id}, Dart{id}.isForward() ? start + 1 : start - 1};
    }
    RadixSort(starts, [](const Start& start) { return start.key; });

    m_order.resize(count);
    m_orderStrands.resize(count);
    m_places.resize(count);
    std::vector<Leaving> leaving;
    for (uint32_t begin = 0, end = 0; begin < count; begin = end) {
        leaving.clear();
        const tagPOINT point = PointOf(starts[begin].key);
        for (; end < count && starts[end].key == starts[begin].key; ++end) {
            if (end + kLookAhead < count)
                __builtin_prefetch(m_strands.vertices.data() + starts[end + kLookAhead].toward);
            const Dart dart = starts[end].dart;
            const auto strand = static_cast<uint32_t>(std::ranges::upper_bound(m_firstPieces, dart.piece()) -
                                                      m_firstPieces.begin() - 1);
            leaving.push_back({dart, strand, Between(point, m_strands.point(starts[end].toward))});
        }
        OrderJunction({begin, end}, leaving);
    }
}

void PieceGraph::OrderJunction(IndexRange junction, std::span<Leaving> leaving) {
    std::ranges::sort(leaving, [](const Leaving& a, const Leaving& b) {
        const Wide order = CompareDirections(a.heading, b.heading);
        return order != 0 ? order < 0 : a.dart.id < b.dart.id;
    });
    for (uint32_t i = 0; i < leaving.size(); ++i) {
        m_order[junction.begin + i] = leaving[i].dart;
        m_orderStrands[junction.begin + i] = leaving[i].strand;
    }

    for (uint32_t begin = 0, end = begin; begin < leaving.size(); begin = end) {
        const Delta heading = leaving[end++].heading;
        while (end < leaving.size() && CompareDirections(heading, leaving[end].heading) == 0)
            ++end;
        for (uint32_t i = begin; i < end; ++i)
            m_places[leaving[i].dart.id] = {junction, {junction.begin + begin, junction.begin + end}};
    }
}

}  // namespace VekGfx::clip
