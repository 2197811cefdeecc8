// One ray test gives the winding numbers beside the first piece of a strand. From there they are carried along it:
// between junctions nothing changes, and at a junction they change by the darts that lie between the arriving and
// the leaving piece. So the cost does not grow with the product of pieces and edges, and no test is ever undecided.
#include "clip/overlay/classification.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <span>
#include <unordered_map>
#include <utility>

#include "clip/exact.h"
#include "clip/overlay/box_tree.h"

namespace VekGfx::clip {
namespace {

/// A ring with more edges than this gets a tree for ray tests, with so many edges in each box.
constexpr uint32_t kLongRing = 256;
constexpr uint32_t kEdgesPerBox = 16;
/// So many rays are followed along the whole of a long ring before it gets its tree.
constexpr uint32_t kRaysBeforeTree = 4;

/// A winding number of one operand, or what crossing some darts adds to it.
struct OperandTurns {
    uint32_t operand;
    int turns;
};

/// The winding number of each operand about one place.
class Windings {
public:
    Windings(uint32_t operandCount, FillRule rule) : m_numbers(operandCount), m_listed(operandCount), m_rule(rule) {}

    [[gnu::always_inline]] void Add(uint32_t operand, int turns) {
        if (!m_listed[operand]) {
            m_listed[operand] = true;
            m_changed.push_back(operand);
        }
        int& number = m_numbers[operand];
        m_covering += int{Covers(number + turns)} - int{Covers(number)};
        number += turns;
    }

    /// The numbers that are not 0.
    void Save(std::vector<OperandTurns>& numbers) const {
        for (const uint32_t operand : m_changed) {
            if (m_numbers[operand] != 0)
                numbers.push_back({operand, m_numbers[operand]});
        }
    }

    void Restore(std::span<const OperandTurns> numbers) {
        Clear();
        for (const OperandTurns& number : numbers)
            Add(number.operand, number.turns);
    }

    void Clear() {
        for (const uint32_t operand : m_changed) {
            m_numbers[operand] = 0;
            m_listed[operand] = false;
        }
        m_changed.clear();
        m_covering = 0;
    }

    Cover CoverFor(uint32_t operand) const {
        const bool own = Covers(m_numbers[operand]);
        return {own, m_covering > (own ? 1 : 0)};
    }

private:
    bool Covers(int number) const {
        switch (m_rule) {
            case FillRule::EvenOdd: return number % 2 != 0;
            case FillRule::NonZero: return number != 0;
            case FillRule::Positive: return number > 0;
            case FillRule::Negative: return number < 0;
        }
        return false;
    }

    std::vector<int> m_numbers;
    std::vector<bool> m_listed;       ///< Whether an operand is in `m_changed`.
    std::vector<uint32_t> m_changed;  ///< Those whose numbers may not be 0.
    int m_covering = 0;               ///< How many operands cover the place.
    FillRule m_rule;
};

/// A ray to the right from the middle of an edge. It starts a hair to the right of that point, and far less above it,
/// so it lies on no edge and meets no vertex.
class Ray {
public:
    Ray(tagPOINT from, tagPOINT to)
        : m_twiceStart{int64_t{from.x} + to.x, int64_t{from.y} + to.y},
          m_startsOnLeft(to.y < from.y || (to.y == from.y && to.x > from.x)) {}

    /// On which side of its edge the ray starts.
    bool startsOnLeft() const { return m_startsOnLeft; }

    bool Meets(const tagRECT& box) const {
        return IsAbove(box.top) && !IsAbove(box.bottom) && 2 * int64_t{box.right} > m_twiceStart.x;
    }
    bool StartsIn(const tagRECT& box) const { return Meets(box) && 2 * int64_t{box.left} <= m_twiceStart.x; }

    /// The edges between the vertices that cross it upwards, less those that cross it downwards.
    int Crossings(std::span<const Vertex> vertices) const {
        // Few edges pass the height of the ray, and which do cannot be guessed. So the vertices above it are marked
        // without a branch, a word of them at a time, and only the edges between a marked and an unmarked one are
        // looked at.
        constexpr size_t kWord = 64;
        int sum = 0;
        for (size_t first = 0; first + 1 < vertices.size(); first += kWord - 1) {
            const size_t count = std::min(kWord, vertices.size() - first);
            uint64_t above = 0;
            for (size_t i = 0; i < count; ++i)
                above |= uint64_t{IsAbove(vertices[first + i].point.y)} << i;
            for (uint64_t passing = (above ^ above >> 1) & (~uint64_t{0} >> (kWord + 1 - count)); passing != 0;
                 passing &= passing - 1) {
                const size_t i = first + std::countr_zero(passing);
                sum += Crossing(vertices[i].point, vertices[i + 1].point);
            }
        }
        return sum;
    }

private:
    bool IsAbove(int32_t y) const { return 2 * int64_t{y} > m_twiceStart.y; }

    /// 1 when the edge, which passes the height of the ray, crosses it upwards; -1 downwards; else 0.
    int Crossing(tagPOINT from, tagPOINT to) const {
        const Delta twiceToStart{m_twiceStart.x - 2 * int64_t{from.x}, m_twiceStart.y - 2 * int64_t{from.y}};
        const Wide side = Cross(Between(from, to), twiceToStart);
        return to.y > from.y ? side > 0 : -(side < 0);
    }

    Delta m_twiceStart;
    bool m_startsOnLeft;
};

/// Finds the winding numbers at the start of a ray, looking only at the rings whose boxes hold it.
class RingIndex {
public:
    explicit RingIndex(const Strands& strands) : m_strands(strands) {
        std::vector<BoxTree::Item> items;
        for (uint32_t index = 0; index < strands.list.size(); ++index) {
            if (strands.list[index].role == Role::Area)
                items.push_back({strands.list[index].box, index});
        }
        m_rings = BoxTree(std::move(items));
    }

    void Measure(const Ray& ray, Windings& windings) {
        windings.Clear();
        m_rings.Search(
            [&](const tagRECT& box) { return ray.StartsIn(box); },
            [&](const BoxTree::Item& ring) { windings.Add(m_strands.list[ring.id].operand, Crossings(ray, ring.id)); });
    }

private:
    std::span<const Vertex> Stretch(const Strand& ring, uint32_t first, uint32_t mostEdges) const {
        return {m_strands.vertices.data() + first, std::min(mostEdges, ring.last - first) + 1};
    }

    int Crossings(const Ray& ray, uint32_t index) {
        const Strand& ring = m_strands.list[index];
        if (ring.last - ring.first <= kLongRing)
            return ray.Crossings(Stretch(ring, ring.first, kLongRing));

        // Building the tree costs as much as following several rays along the whole ring.
        LongRing& longRing = m_longRings[index];
        if (longRing.tree.empty() && longRing.rays++ < kRaysBeforeTree)
            return ray.Crossings(Stretch(ring, ring.first, ring.last - ring.first));
        if (longRing.tree.empty())
            longRing.tree = IndexEdges(ring);
        int sum = 0;
        longRing.tree.Search(
            [&](const tagRECT& box) { return ray.Meets(box); },
            [&](const BoxTree::Item& item) { sum += ray.Crossings(Stretch(ring, item.id, kEdgesPerBox)); });
        return sum;
    }

    BoxTree IndexEdges(const Strand& ring) const {
        std::vector<BoxTree::Item> items;
        for (uint32_t first = ring.first; first < ring.last; first += kEdgesPerBox) {
            tagRECT box = TamMath::kEmptyRect;
            for (const Vertex& vertex : Stretch(ring, first, kEdgesPerBox))
                TamMath::IncludePoint(box, vertex.point);
            items.push_back({box, first});
        }
        return BoxTree(std::move(items));
    }

    struct LongRing {
        BoxTree tree;
        uint32_t rays = 0;  ///< Those followed along the whole ring.
    };

    const Strands& m_strands;
    BoxTree m_rings;
    std::unordered_map<uint32_t, LongRing> m_longRings;
};

/// Walks along strands, keeping the winding numbers of the place to its left.
class Classifier {
public:
    Classifier(const PieceGraph& graph, Pairs pairs, FillRule rule)
        : m_graph(graph),
          m_pairs(pairs),
          m_rings(graph.strands()),
          m_windings(graph.strands().operandCount, rule),
          m_sumOf(graph.strands().operandCount) {}

    void CLP6ClassifyRing(uint32_t strand, std::vector<Cover>& covers) {
        const IndexRange pieces = m_graph.PiecesOf(strand);
        const uint32_t operand = m_graph.strands().list[strand].operand;
        for (uint32_t piece = pieces.begin; piece < pieces.end; ++piece) {
            const Dart dart = Dart::Forward(piece);
            // The junctions along a strand lie anywhere in the order of darts.
            if (piece + kLookAhead < pieces.end)
                m_graph.PrefetchJunction(Dart::Forward(piece + kLookAhead));
            if (piece == pieces.begin || NeedsFreshOwnCover(dart))
                MeasureLeftOf(dart);
            else
                PassJunction(Dart::Forward(piece - 1), dart);

            covers[dart.id] = m_windings.CoverFor(operand);
            CrossBundle(dart, kToRight);
            covers[dart.Reversed().id] = m_windings.CoverFor(operand);
            CrossBundle(dart, kToLeft);
        }
    }

private:
    static constexpr uint32_t kLookAhead = 16;
    static constexpr int kToLeft = 1;
    static constexpr int kToRight = -1;
    /// More darts than this are crossed by the sums of their turns, which are found once. Where many copies of an
    /// outline lie on each other, each copy crosses the same darts at every junction, its own bundle among them.
    static constexpr uint32_t kFewToCross = 4;

    /// Where an operand may cross itself without a junction, its own number cannot be carried along.
    bool NeedsFreshOwnCover(Dart dart) const {
        return m_pairs != Pairs::All && m_graph.StrandOf(dart).role == Role::Area &&
               MeetsOtherOperand(m_graph, dart, m_graph.Bundle(dart));
    }

    /// Crosses the dart at `place` in the order of darts.
    void CrossDart(uint32_t place, int way) {
        const Strand& strand = m_graph.strands().list[m_graph.StrandAt(place)];
        if (strand.role == Role::Area)
            m_windings.Add(strand.operand, m_graph.DartAt(place).isForward() ? way : -way);
    }

    void CrossBundle(Dart dart, int way) {
        const IndexRange bundle = m_graph.BundlePlaces(dart);
        if (bundle.size() > kFewToCross) {
            CrossPlaces(bundle, bundle.begin, bundle.size(), way);
            return;
        }
        for (uint32_t place = bundle.begin; place < bundle.end; ++place)
            CrossDart(place, way);
    }

    static uint32_t After(IndexRange junction, uint32_t place) {
        return place + 1 == junction.end ? junction.begin : place + 1;
    }

    /// Crosses `count` darts of a junction in the order of darts from the place `first` on, going round past its end.
    void CrossPlaces(IndexRange junction, uint32_t first, uint32_t count, int way) {
        if (count <= kFewToCross) {
            for (uint32_t place = first, i = 0; i < count; ++i, place = After(junction, place))
                CrossDart(place, way);
            return;
        }
        for (const OperandTurns& crossing : TurnsOf(junction, first, count))
            m_windings.Add(crossing.operand, way * crossing.turns);
    }

    /// What crossing those darts to the left adds to the number of each operand, summed once for all the strands that
    /// cross them.
    const std::vector<OperandTurns>& TurnsOf(IndexRange junction, uint32_t first, uint32_t count) {
        const auto [found, isNew] = m_turns.try_emplace(uint64_t{first} << 32 | count);
        if (!isNew)
            return found->second;
        std::vector<OperandTurns>& sums = found->second;
        for (uint32_t place = first, i = 0; i < count; ++i, place = After(junction, place)) {
            const Strand& strand = m_graph.strands().list[m_graph.StrandAt(place)];
            if (strand.role != Role::Area)
                continue;
            uint32_t& sum = m_sumOf[strand.operand];
            if (sum == 0) {
                sums.push_back({strand.operand, 0});
                sum = static_cast<uint32_t>(sums.size());
            }
            sums[sum - 1].turns += m_graph.DartAt(place).isForward() ? kToLeft : -kToLeft;
        }
        for (const OperandTurns& crossing : sums)
            m_sumOf[crossing.operand] = 0;
        return sums;
    }

    void MeasureLeftOf(Dart dart) {
        const uint32_t start = m_graph.StartVertex(dart);
        const tagPOINT from = m_graph.strands().point(start);
        const tagPOINT to = m_graph.strands().point(start + 1);
        const Ray ray(from, to);
        if (m_graph.BundlePlaces(dart).size() == 1) {
            m_rings.Measure(ray, m_windings);
        } else {
            // The strands along one edge all start their rays from it: the first of them measures for the others.
            const auto [found, isNew] = m_measured.try_emplace({SortKey(from), SortKey(to)});
            if (isNew) {
                m_rings.Measure(ray, m_windings);
                m_windings.Save(found->second);
            } else {
                m_windings.Restore(found->second);
            }
        }
        if (!ray.startsOnLeft())
            CrossBundle(dart, kToLeft);
    }

    /// Crosses the darts that lie clockwise after the arriving piece and before the nearest of the leaving bundle:
    /// where the strand turns back along itself, all the others.
    void PassJunction(Dart arriving, Dart leaving) {
        const IndexRange junction = m_graph.JunctionPlaces(leaving);
        const uint32_t from = m_graph.BundlePlaces(arriving.Reversed()).begin - junction.begin;
        const uint32_t nearest = m_graph.BundlePlaces(leaving).end - 1 - junction.begin;
        const uint32_t crossed = from > nearest ? from - nearest - 1 : from + junction.size() - nearest - 1;
        const uint32_t first = nearest + 1 == junction.size() ? 0 : nearest + 1;
        CrossPlaces(junction, junction.begin + first, crossed, kToRight);
    }

    const PieceGraph& m_graph;
    const Pairs m_pairs;
    RingIndex m_rings;
    Windings m_windings;
    std::unordered_map<uint64_t, std::vector<OperandTurns>> m_turns;  ///< By the first place and the count of darts.
    std::vector<uint32_t> m_sumOf;  ///< By operand, 1 + the index of its sum while one is being found, else 0.

    struct EdgeHash {
        size_t operator()(const std::pair<uint64_t, uint64_t>& edge) const {
            return std::hash<uint64_t>{}(edge.first * 0x9E3779B97F4A7C15 ^ edge.second);
        }
    };
    /// The numbers measured beside an edge shared by several strands, by the sort keys of its ends.
    std::unordered_map<std::pair<uint64_t, uint64_t>, std::vector<OperandTurns>, EdgeHash> m_measured;
};

/// Calls `visit` with the places of each junction where pieces of more than one operand start, while it answers true.
/// Junctions follow each other in the order of darts, so each is read once, from one stretch of memory.
template <typename Visit>
void ForEachJunctionOfOperands(const PieceGraph& graph, const Visit& visit) {
    const auto places = static_cast<uint32_t>(2 * graph.pieces().size());
    const auto operandAt = [&](uint32_t place) { return graph.strands().list[graph.StrandAt(place)].operand; };
    for (uint32_t begin = 0; begin < places;) {
        const IndexRange junction = graph.JunctionPlaces(graph.DartAt(begin));
        const uint32_t operand = operandAt(begin);
        for (uint32_t place = begin + 1; place < junction.end; ++place) {
            if (operandAt(place) != operand) {
                if (!visit(junction))
                    return;
                break;
            }
        }
        begin = junction.end;
    }
}

}  // namespace

std::vector<Cover> CLP6ClassifyPath(const PieceGraph& graph, Pairs pairs, FillRule rule) {
    std::vector<Cover> covers(2 * graph.pieces().size());
    Classifier classifier(graph, pairs, rule);
    for (uint32_t strand = 0; strand < graph.strands().list.size(); ++strand) {
        if (pairs == Pairs::All || graph.strands().list[strand].operand <= 1)
            classifier.CLP6ClassifyRing(strand, covers);
    }
    return covers;
}

bool MeetsOtherOperand(const PieceGraph& graph, Dart dart, DartRun darts) {
    const uint32_t operand = graph.StrandOf(dart).operand;
    return std::ranges::any_of(darts, [&](Dart other) { return graph.StrandOf(other).operand != operand; });
}

bool OperandsMeet(const PieceGraph& graph) {
    bool meet = false;
    ForEachJunctionOfOperands(graph, [&](IndexRange) {
        meet = true;
        return false;
    });
    return meet;
}

std::vector<bool> FindStrandsMeetingOtherOperands(const PieceGraph& graph) {
    std::vector<bool> meeting(graph.strands().list.size());
    ForEachJunctionOfOperands(graph, [&](IndexRange junction) {
        for (uint32_t place = junction.begin; place < junction.end; ++place)
            meeting[graph.StrandAt(place)] = true;
        return true;
    });
    return meeting;
}

}  // namespace VekGfx::clip
