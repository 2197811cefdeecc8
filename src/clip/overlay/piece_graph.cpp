// Builds the graph of pieces by sorting their darts.
#include "clip/overlay/piece_graph.h"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

#include "clip/exact.h"
#include "clip/overlay/radix_sort.h"
#include "vekplatform/math/rect.h"

namespace VekGfx::clip {
namespace {

bool InSecondHalf(Delta d) {
    return d.y < 0 || (d.y == 0 && d.x < 0);
}

/// Mostly each part takes less than 31 bits, and then so does each product less than 62.
bool IsNarrow(Delta d) {
    constexpr int64_t kNarrow = int64_t{1} << 31;
    return std::max(std::abs(d.x), std::abs(d.y)) < kNarrow;
}

/// Where `a` and `b` lie in the same half turn, -1 when `a` comes before `b` in an anticlockwise turn, 0 when they
/// point the same way, else 1; `narrow` when both are.
int TurnBetween(Delta a, Delta b, bool narrow) {
    if (narrow) {
        const int64_t cross = b.x * a.y - b.y * a.x;
        return int{cross > 0} - int{cross < 0};
    }
    const Wide cross = Cross(b, a);
    return int{cross > 0} - int{cross < 0};
}

/// -1 when `a` comes before `b` in an anticlockwise turn from the x axis, 0 when they point the same way, else 1.
int CompareDirections(Delta a, Delta b) {
    if (InSecondHalf(a) != InSecondHalf(b))
        return InSecondHalf(a) ? 1 : -1;
    return TurnBetween(a, b, IsNarrow(a) && IsNarrow(b));
}

/// The darts that leave one vertex: one at the ends of a strand, or the end of one piece and the start of the next.
struct Start {
    static constexpr uint32_t kPair = 0x80000000;

    uint64_t key;
    uint32_t vertex;
    uint32_t darts;  ///< The first; with `kPair`, also the one after it.
};

constexpr size_t kFewStrands = 8;

/// How many starts ahead of the one in hand the memory of their vertices and places is asked for.
constexpr uint32_t kLookAhead = 16;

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

uint32_t PieceGraph::StrandOfPiece(uint32_t piece) const {
    // Without branches: which way each step goes cannot be guessed, and a wrong guess costs more than the step.
    const uint32_t* first = m_firstPieces.data();
    for (size_t count = m_firstPieces.size(); count > 1;) {
        const size_t half = count / 2;
        first = first[half] <= piece ? first + half : first;
        count -= half;
    }
    return static_cast<uint32_t>(first - m_firstPieces.data());
}

void PieceGraph::CutIntoPieces() {
    const auto& vertices = m_strands.vertices;
    // No more than the vertices; the pages of the room left over are never touched.
    m_pieces.reserve(vertices.size());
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
    ReusedVector<Start> starts;
    starts.reserve(m_pieces.size() + m_strands.list.size());
    tagRECT bounds = TamMath::kEmptyRect;
    const auto add = [&](uint32_t vertex, uint32_t darts) {
        const tagPOINT point = m_strands.point(vertex);
        TamMath::IncludePoint(bounds, point);
        starts.push_back({SortKey(point), vertex, darts});
    };
    for (uint32_t strand = 0; strand < m_strands.list.size(); ++strand) {
        const IndexRange pieces = PiecesOf(strand);
        add(m_pieces[pieces.begin].first, Dart::Forward(pieces.begin).id);
        for (uint32_t piece = pieces.begin; piece + 1 < pieces.end; ++piece)
            add(m_pieces[piece].last, Dart::Forward(piece).Reversed().id | Start::kPair);
        add(m_pieces[pieces.end - 1].last, Dart::Forward(pieces.end - 1).Reversed().id);
    }
    // Measured from the corner of their box, the points need fewer bytes, and the sort skips the bytes they share.
    const int yBits = std::bit_width(static_cast<uint64_t>(int64_t{bounds.top} - bounds.bottom));
    for (Start& start : starts) {
        const tagPOINT point = PointOf(start.key);
        start.key = static_cast<uint64_t>(int64_t{point.x} - bounds.left) << yBits |
                    static_cast<uint64_t>(int64_t{point.y} - bounds.bottom);
    }
    RadixSort(starts, [](const Start& start) { return start.key; });

    m_order.resize(count);
    m_places.resize(count);
    std::vector<Leaving> leaving;
    const auto leave = [&](tagPOINT point, Dart dart, uint32_t strand, uint32_t toward) {
        leaving.push_back({dart, strand, Between(point, m_strands.point(toward))});
    };
    // Among a few strands, that of a piece is found in a few steps without a trip to memory.
    const bool fewStrands = m_strands.list.size() <= kFewStrands;
    const auto size = static_cast<uint32_t>(starts.size());
    uint32_t placed = 0;
    for (uint32_t begin = 0, end = 0; begin < size; begin = end) {
        leaving.clear();
        const tagPOINT point = m_strands.point(starts[begin].vertex);
        for (; end < size && starts[end].key == starts[begin].key; ++end) {
            if (end + kLookAhead < size) {
                const Start& ahead = starts[end + kLookAhead];
                // Its darts head to the vertices on either side of it, which may lie in the cache lines beside it.
                __builtin_prefetch(m_strands.vertices.data() + std::max(ahead.vertex, 1u) - 1);
                __builtin_prefetch(m_strands.vertices.data() + ahead.vertex + 1);
                // The two places of a pair fall into different cache lines half the time.
                const uint32_t darts = ahead.darts & ~Start::kPair;
                __builtin_prefetch(m_places.data() + darts, 1);
                __builtin_prefetch(m_places.data() + darts + (ahead.darts >> 31), 1);
                if (!fewStrands)
                    __builtin_prefetch(m_pieces.data() + Dart{darts}.piece());
            }
            const Dart dart{starts[end].darts & ~Start::kPair};
            const uint32_t vertex = starts[end].vertex;
            const uint32_t strand = fewStrands ? StrandOfPiece(dart.piece()) : m_pieces[dart.piece()].strand;
            leave(point, dart, strand, dart.isForward() ? vertex + 1 : vertex - 1);
            if (starts[end].darts & Start::kPair)
                leave(point, Dart{dart.id + 1}, strand, vertex + 1);
        }
        const auto darts = static_cast<uint32_t>(leaving.size());
        OrderJunction({placed, placed + darts}, leaving);
        placed += darts;
    }
}

void PieceGraph::OrderJunction(IndexRange junction, std::span<Leaving> leaving) {
    // Knowing the count, the compiler keeps the counts of a crossing in registers.
    if (leaving.size() == 4) {
        OrderFewDarts<4>(junction, leaving);
        return;
    }
    if (leaving.size() <= kFewDarts) {
        OrderFewDarts<0>(junction, leaving);
        return;
    }
    if (OrderByFewHeadings(junction, leaving))
        return;
    const auto before = [](const Leaving& a, const Leaving& b) {
        const int order = CompareDirections(a.heading, b.heading);
        return order != 0 ? order < 0 : a.dart.id < b.dart.id;
    };
    std::ranges::sort(leaving, before);
    for (uint32_t i = 0; i < leaving.size(); ++i) {
        m_order[junction.begin + i] = {leaving[i].dart, leaving[i].strand};
    }

    for (uint32_t begin = 0, end = begin; begin < leaving.size(); begin = end) {
        const Delta heading = leaving[end++].heading;
        while (end < leaving.size() && CompareDirections(heading, leaving[end].heading) == 0)
            ++end;
        for (uint32_t i = begin; i < end; ++i)
            m_places[leaving[i].dart.id] = {junction, {junction.begin + begin, junction.begin + end}};
    }
}

bool PieceGraph::OrderByFewHeadings(IndexRange junction, std::span<const Leaving> leaving) {
    std::array<Delta, kFewHeadings> headings{};
    uint32_t headingCount = 0;
    std::vector<uint8_t>& headingOf = m_headingOf;
    headingOf.resize(leaving.size());
    for (size_t i = 0; i < leaving.size(); ++i) {
        uint32_t heading = 0;
        while (heading < headingCount && CompareDirections(headings[heading], leaving[i].heading) != 0)
            ++heading;
        if (heading == headingCount) {
            if (headingCount == kFewHeadings)
                return false;
            headings[headingCount++] = leaving[i].heading;
        }
        headingOf[i] = static_cast<uint8_t>(heading);
    }

    // The darts of each heading begin after those of the headings that come before it in the turn.
    std::array<uint32_t, kFewHeadings> count{};
    for (const uint8_t heading : headingOf)
        ++count[heading];
    std::array<uint32_t, kFewHeadings> begin{};
    for (uint32_t heading = 0; heading < headingCount; ++heading) {
        begin[heading] = junction.begin;
        for (uint32_t other = 0; other < headingCount; ++other) {
            if (CompareDirections(headings[other], headings[heading]) < 0)
                begin[heading] += count[other];
        }
    }

    // Alike in direction, the darts go by rising id.
    std::array<uint32_t, kFewHeadings> filled = begin;
    for (size_t i = 0; i < leaving.size(); ++i)
        m_order[filled[headingOf[i]]++] = {leaving[i].dart, leaving[i].strand};
    for (uint32_t heading = 0; heading < headingCount; ++heading) {
        const IndexRange bundle{begin[heading], filled[heading]};
        const auto placed = std::span(m_order.data() + bundle.begin, bundle.size());
        // Mostly they come by rising id already, as the starts were listed in the order of their darts and sorted
        // stably.
        const auto id = [](const Placed& dart) { return dart.dart.id; };
        if (!std::ranges::is_sorted(placed, {}, id))
            std::ranges::sort(placed, {}, id);
        for (const Placed& dart : placed)
            m_places[dart.dart.id] = {junction, bundle};
    }
    return true;
}

template <uint32_t kCount>
void PieceGraph::OrderFewDarts(IndexRange junction, std::span<const Leaving> leaving) {
    // Each dart is weighed against every other, and its place is the count of those that come before it. Unlike a
    // sort, that takes no branch on the outcome of a comparison, and those outcomes cannot be guessed.
    std::array<uint32_t, kFewDarts> ahead{};      // Darts that come before it, by direction and then by id.
    std::array<uint32_t, kFewDarts> aheadTurn{};  // Those that leave in a direction before its own.
    std::array<uint32_t, kFewDarts> alongside{};  // Those that leave in its direction, itself included.
    // The half turn of each, and whether all products fit 64 bits, are found once for all pairs.
    std::array<int, kFewDarts> halves{};
    bool narrow = true;
    const auto count = kCount != 0 ? kCount : static_cast<uint32_t>(leaving.size());
    for (uint32_t i = 0; i < count; ++i) {
        halves[i] = InSecondHalf(leaving[i].heading);
        narrow = narrow && IsNarrow(leaving[i].heading);
    }
    for (uint32_t i = 0; i < count; ++i) {
        alongside[i] += 1;
        for (uint32_t j = i + 1; j < count; ++j) {
            const int turn = TurnBetween(leaving[i].heading, leaving[j].heading, narrow);
            const int order = halves[i] != halves[j] ? halves[i] - halves[j] : turn;
            const bool iFirst = order < 0;
            const bool jFirst = order > 0;
            const bool same = order == 0;
            const bool iLower = leaving[i].dart.id < leaving[j].dart.id;
            aheadTurn[j] += iFirst;
            aheadTurn[i] += jFirst;
            alongside[i] += same;
            alongside[j] += same;
            const bool iBefore = iFirst || (same && iLower);
            ahead[j] += iBefore;
            ahead[i] += !iBefore;
        }
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t place = junction.begin + ahead[i];
        m_order[place] = {leaving[i].dart, leaving[i].strand};
        const uint32_t bundle = junction.begin + aheadTurn[i];
        m_places[leaving[i].dart.id] = {junction, {bundle, bundle + alongside[i]}};
    }
}

}  // namespace VekGfx::clip
