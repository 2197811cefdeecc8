// Junctions by snap rounding.
//
// A crossing has to be rounded to whole units, which bends both edges, and a bent edge could sweep over a vertex or
// cross a neighbour anew. Snap rounding rules that out: the cell of a point is the square of all places that round
// to it, and every edge that passes through the cell of a crossing or of a vertex is led through that point. So the
// first pass only collects such "hot" points, and the second bends the edges. All tests are exact.
#include "clip/overlay/noding.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <span>
#include <stdexcept>

#include "clip/exact.h"
#include "clip/fuzzy_mode.h"
#include "clip/overlay/box_tree.h"
#include "clip/overlay/radix_sort.h"
#include "vekplatform/curve/bezier.h"

using TamMath::ToVector;

namespace VekGfx::clip {
namespace {

/// The cosine of 5 degrees, within which the fuzzy mode calls edges parallel.
constexpr double kParallelCosine = 0.9961946980917;

/// What a hot point costs in all later stages, in tests of a pair of edges.
constexpr size_t kWorkPerHotPoint = 16;

/// The most hot points, and the most added vertices. They take about a gigabyte before the operation is over.
constexpr size_t kMaxJunctions = size_t{1} << 23;

void CheckJunctionCount(size_t count) {
    if (count > kMaxJunctions)
        throw std::length_error("too many crossings");
}

int Sign(Wide value) {
    return (value > 0) - (value < 0);
}

/// The nearest integer, halves going away from zero, for a positive denominator.
int32_t RoundedQuotient(Wide numerator, Wide denominator) {
    return static_cast<int32_t>((2 * numerator + Sign(numerator) * denominator) / (2 * denominator));
}

/// A cross product in doubles, with a bound on its rounding error. The coordinates take at most 35 bits, so each
/// factor is exact and only the two products and their difference round.
struct RoughCross {
    RoughCross(double ax, double ay, double bx, double by) {
        const double first = ax * by;
        const double second = ay * bx;
        value = first - second;
        error = (std::abs(first) + std::abs(second)) * 0x1p-50;
    }

    double value;
    double error;
};

struct Edge {
    Edge(const Strands& strands, uint32_t edge)
        : index(edge),
          from(strands.point(edge)),
          to(strands.point(edge + 1)),
          along(Between(from, to)),
          box(BoxOf(from, to)) {}

    /// Positive for a point on the left.
    Wide Side(tagPOINT p) const { return Cross(along, Between(from, p)); }

    RoughCross RoughSide(tagPOINT p) const {
        return {static_cast<double>(along.x), static_cast<double>(along.y), static_cast<double>(int64_t{p.x} - from.x),
                static_cast<double>(int64_t{p.y} - from.y)};
    }

    /// The sign of `Side(p)`, mostly without wide arithmetic.
    int SideSign(tagPOINT p) const {
        const RoughCross side = RoughSide(p);
        if (side.value > side.error)
            return 1;
        if (side.value < -side.error)
            return -1;
        return Sign(Side(p));
    }

    /// False when the edge stays more than a unit away from `other`.
    bool ComesNear(const tagRECT& other) const {
        if (!TamMath::RectsMeet(box, other))
            return false;
        const Delta twiceToMiddle{int64_t{other.left} + other.right - 2 * int64_t{from.x},
                                  int64_t{other.top} + other.bottom - 2 * int64_t{from.y}};
        const Delta span{TamMath::GetRectHeight(other) + 2, TamMath::GetRectWidth(other) + 2};
        const RoughCross roughOffset(static_cast<double>(along.x), static_cast<double>(along.y),
                                     static_cast<double>(twiceToMiddle.x), static_cast<double>(twiceToMiddle.y));
        // Both terms of the reach are positive, so it rounds by less than its own size times the unit.
        const double roughReach = static_cast<double>(std::abs(along.x)) * static_cast<double>(span.x) +
                                  static_cast<double>(std::abs(along.y)) * static_cast<double>(span.y);
        const double doubt = roughOffset.error + roughReach * 0x1p-50;
        if (std::abs(roughOffset.value) + doubt < roughReach)
            return true;
        if (std::abs(roughOffset.value) - doubt > roughReach)
            return false;
        const Wide offset = Cross(along, twiceToMiddle);
        const Wide reach = Dot({std::abs(along.x), std::abs(along.y)}, span);
        return offset <= reach && -offset <= reach;
    }

    bool PassesCellOf(tagPOINT p) const {
        if (!TamMath::IsPointInRect(box, p))
            return false;
        const int64_t reach = std::abs(along.x) + std::abs(along.y);
        const RoughCross roughSide = RoughSide(p);
        const double roughReach = static_cast<double>(reach);  // Exact: it takes at most 34 bits.
        if (2 * std::abs(roughSide.value) - 2 * roughSide.error > roughReach)
            return false;
        if (2 * std::abs(roughSide.value) + 2 * roughSide.error < roughReach)
            return true;
        const Wide side = Side(p);
        const Wide twiceOffset = 2 * (side < 0 ? -side : side);
        if (twiceOffset != reach)
            return twiceOffset < reach;
        // The edge grazes a corner. Halves round away from zero, so a cell owns only its corner nearest the origin.
        const bool rightCorner = (side > 0) == (along.y > 0);
        const bool topCorner = (side > 0) != (along.x > 0);
        return (rightCorner ? p.x < 0 : p.x > 0) && (topCorner ? p.y < 0 : p.y > 0);
    }

    uint32_t index;
    tagPOINT from;
    tagPOINT to;
    Delta along;
    tagRECT box;
};

/// The rounded point at which each edge passes from one side of the other to the opposite one.
std::optional<tagPOINT> Crossing(const Edge& a, const Edge& b) {
    if (b.SideSign(a.from) * b.SideSign(a.to) >= 0 || a.SideSign(b.from) * a.SideSign(b.to) >= 0)
        return std::nullopt;
    const Wide before = b.Side(a.from);
    const Wide after = b.Side(a.to);
    const Wide part = before * Sign(before);
    const Wide whole = (before - after) * Sign(before);
    return tagPOINT{RoundedQuotient(a.from.x * whole + a.along.x * part, whole),
                    RoundedQuotient(a.from.y * whole + a.along.y * part, whole)};
}

bool NearlyParallel(const Edge& a, const Edge& b) {
    const TamMath::Vector2d u = ToVector(a.to) - ToVector(a.from);
    const TamMath::Vector2d v = ToVector(b.to) - ToVector(b.from);
    const double dot = TamMath::Dot(u, v);
    // The same either way round: edges of copies are held against each other through their first edges only.
    return dot * dot > kParallelCosine * kParallelCosine * (TamMath::LengthSquared(u) * TamMath::LengthSquared(v));
}

/// Edges along which neither x nor y turns back. The ends of a chain span its box, and it cannot meet itself.
struct Chain {
    tagRECT box;
    uint32_t first;
    uint32_t last;
};

/// One bit for each of the four directions in which the step from `a` to `b` moves.
unsigned Heading(tagPOINT a, tagPOINT b) {
    return (b.x > a.x) | (b.y > a.y) << 1 | (b.x < a.x) << 2 | (b.y < a.y) << 3;
}

Chain ChainFrom(const Strands& strands, uint32_t first, uint32_t strandLast) {
    unsigned headings = 0;
    uint32_t last = first;
    for (; last < strandLast; ++last) {
        headings |= Heading(strands.point(last), strands.point(last + 1));
        if (headings & headings >> 2)
            break;
    }
    return {BoxOf(strands.point(first), strands.point(last)), first, last};
}

/// Edges `first` to `last - 1` of one chain.
struct EdgeRun {
    uint32_t first;
    uint32_t last;

    uint32_t size() const { return last - first; }
};

/// The box of an edge or of a chain, as the sweep reads it.
struct SweptBox {
    int32_t bottom;
    int32_t top;
    int32_t left;
    int32_t right;
    uint32_t id;
};

/// How a sweep ended.
enum class SweepEnd {
    Finished,
    Stopped,  ///< The visitor answered false.
    Overrun,  ///< It would have tested more pairs than it was allowed.
};

/// Pairs of boxes found by a sweep from the bottom up: boxes sorted by their lower sides are held only against those
/// that start below their tops. That suits pieces strewn along a line, and many long edges, better than a join of two
/// trees, but costs as many tests as there are pairs whose spans in y overlap, however few boxes meet.
class Sweep {
public:
    explicit Sweep(ReusedVector<SweptBox> boxes) : m_boxes(std::move(boxes)) {
        constexpr uint32_t kSignBit = 0x80000000;
        RadixSort(m_boxes, [](const SweptBox& box) { return static_cast<uint32_t>(box.bottom) ^ kSignBit; });
    }

    /// Calls `visit(id, id)` for each pair of different boxes that meet, until it answers false, or until more
    /// than `mostWork` pairs have been tested.
    template <typename Visit>
    SweepEnd ForEachPair(size_t mostWork, const Visit& visit) const {
        const std::span<const SweptBox> boxes = m_boxes;
        size_t work = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            const std::span<const uint32_t> met = Gather(boxes[i], boxes, i + 1, work);
            for (const uint32_t id : met) {
                if (!visit(boxes[i].id, id))
                    return SweepEnd::Stopped;
            }
            if (work > mostWork)
                return SweepEnd::Overrun;
        }
        return SweepEnd::Finished;
    }

    /// The same for pairs of a box here and a box of `other`, in that order.
    template <typename Visit>
    SweepEnd ForEachPair(const Sweep& other, size_t mostWork, const Visit& visit) const {
        const std::span<const SweptBox> a = m_boxes;
        const std::span<const SweptBox> b = other.m_boxes;
        size_t work = 0;
        size_t i = 0;
        size_t j = 0;
        while (i < a.size() && j < b.size()) {
            if (a[i].bottom <= b[j].bottom) {
                for (const uint32_t id : Gather(a[i], b, j, work)) {
                    if (!visit(a[i].id, id))
                        return SweepEnd::Stopped;
                }
                ++i;
            } else {
                for (const uint32_t id : Gather(b[j], a, i, work)) {
                    if (!visit(id, b[j].id))
                        return SweepEnd::Stopped;
                }
                ++j;
            }
            if (work > mostWork)
                return SweepEnd::Overrun;
        }
        return SweepEnd::Finished;
    }

private:
    /// The ids of the boxes from `others[from]` on that start at or below the top of `box` and meet it. Whether
    /// one meets cannot be guessed, so they are gathered without a branch.
    std::span<const uint32_t> Gather(const SweptBox& box, std::span<const SweptBox> others, size_t from,
                                     size_t& work) const {
        if (m_met.size() < others.size())
            m_met.resize(others.size());
        size_t count = 0;
        size_t next = from;
        for (; next < others.size() && others[next].bottom <= box.top; ++next) {
            m_met[count] = others[next].id;
            count += static_cast<size_t>(box.left <= others[next].right) &
                     static_cast<size_t>(others[next].left <= box.right);
        }
        work += next - from;
        return {m_met.data(), count};
    }

    ReusedVector<SweptBox> m_boxes;
    mutable std::vector<uint32_t> m_met;  ///< Room for the ids of the boxes that meet one box.
};

/// A vertex that the fuzzy mode puts on an edge.
struct FuzzyContact {
    uint32_t edge;
    tagPOINT point;
};

/// Edges that join the same two points the same way round, such as those of copies of one outline lying on each
/// other, make a group. The first edge of a group stands for all of it in the search: what it meets, every other one
/// meets too, so k copies of an outline cost about as much as one. Only edges that are held against the same others
/// share a group.
class CopyGroups {
public:
    static constexpr uint32_t kNone = UINT32_MAX;

    CopyGroups() = default;

    /// `side(strand)` tells the strands whose edges are held against each other apart from the rest.
    template <typename Side>
    CopyGroups(const Strands& strands, const Side& side) {
        size_t edgeCount = 0;
        for (const Strand& strand : strands.list)
            edgeCount += strand.last - strand.first;
        // A slot holds an edge and its side in the top bit.
        if (edgeCount < 2 || strands.vertices.size() > kSideBit)
            return;
        int bits = 1;
        while ((size_t{1} << bits) < 2 * edgeCount)
            ++bits;
        std::vector<uint32_t> slots(size_t{1} << bits, kNone);
        const size_t mask = slots.size() - 1;
        for (const Strand& strand : strands.list) {
            const uint32_t sideBit = side(strand) ? kSideBit : 0;
            for (uint32_t edge = strand.first; edge < strand.last; ++edge) {
                const tagPOINT from = strands.point(edge);
                const tagPOINT to = strands.point(edge + 1);
                const uint64_t mixed = (SortKey(from) * 0x9E3779B97F4A7C15u ^ SortKey(to)) * 0xC2B2AE3D27D4EB4Fu;
                size_t slot = (mixed >> (64 - bits)) & mask;
                for (; slots[slot] != kNone; slot = (slot + 1) & mask) {
                    const uint32_t other = slots[slot] & ~kSideBit;
                    if ((slots[slot] & kSideBit) == sideBit && strands.point(other) == from &&
                        strands.point(other + 1) == to)
                        break;
                }
                if (slots[slot] == kNone)
                    slots[slot] = edge | sideBit;
                else
                    Join(strands, slots[slot] & ~kSideBit, edge);
            }
        }
    }

    bool empty() const { return m_first.empty(); }
    /// Whether the edge is in a group but not its first.
    bool IsCopy(uint32_t edge) const { return !m_first.empty() && m_first[edge] != edge; }
    uint32_t First(uint32_t edge) const { return m_first.empty() ? edge : m_first[edge]; }
    /// How many edges the group of its first edge holds.
    size_t Size(uint32_t first) const { return m_first.empty() ? 1 : m_size[first]; }
    /// The edge after `edge` in its group, or `kNone`.
    uint32_t Next(uint32_t edge) const { return m_first.empty() ? kNone : m_next[edge]; }

private:
    static constexpr uint32_t kSideBit = 0x80000000;

    /// Puts `edge` into the group of `first`, just after it.
    void Join(const Strands& strands, uint32_t first, uint32_t edge) {
        if (m_first.empty()) {
            m_first.resize(strands.vertices.size());
            std::iota(m_first.begin(), m_first.end(), 0u);
            m_next.assign(strands.vertices.size(), kNone);
            m_size.assign(strands.vertices.size(), 1);
        }
        m_first[edge] = first;
        m_next[edge] = m_next[first];
        m_next[first] = edge;
        ++m_size[first];
    }

    ReusedVector<uint32_t> m_first;  ///< By edge.
    ReusedVector<uint32_t> m_next;
    ReusedVector<uint32_t> m_size;  ///< By first edge.
};

/// The first pass: holds all neighbouring edges against each other.
class ContactSearch {
public:
    ContactSearch(const Strands& strands, const NodingOptions& options)
        : hasNeighbour(strands.vertices.size()),
          m_strands(strands),
          m_options(options),
          m_copies(FindCopies(strands, options)) {}

    /// False when the work limit is exceeded.
    bool Run() {
        size_t edgeCount = 0;
        for (const Strand& strand : m_strands.list) {
            edgeCount += strand.last - strand.first;
            for (uint32_t vertex = strand.first; vertex < strand.last; vertex = m_chains.back().last)
                m_chains.push_back(ChainFrom(m_strands, vertex, strand.last));
        }
        const size_t mostWork = MostSweepWork(edgeCount);
        // Where chains are long, as along curves, fewer boxes are swept; where they are short, a pair of chains costs
        // more than a pair of edges.
        const bool byEdge = edgeCount < kEdgesPerChainToSweepChains * m_chains.size();
        const SweepEnd end = byEdge ? SweepEdges(mostWork) : SweepChains(mostWork);
        if (end == SweepEnd::Stopped)
            return false;
        if (end == SweepEnd::Overrun) {
            // The boxes lie so that the sweep would take too long. What it found, the trees find again.
            ForgetHot();
            fuzzyContacts.clear();
            m_edgeTests = 0;
            m_compactAt = kMaxJunctions;
            if (!JoinTrees())
                return false;
        }
        NoteCopies();
        return true;
    }

    std::vector<tagPOINT> hotPoints;
    std::vector<FuzzyContact> fuzzyContacts;
    std::vector<bool> hasNeighbour;  ///< By edge. Only such an edge can pass a hot cell.

private:
    /// Runs of so many edges or fewer are held against each other edge by edge rather than halved.
    static constexpr uint32_t kShortRun = 4;
    /// Pairs of edges that the sweep may test for each edge before the trees are joined instead. A sweep's test
    /// costs a small part of a step through the trees, and among long edges most pairs it tests meet.
    static constexpr size_t kSweepWorkPerEdge = 1024;
    static constexpr size_t kLeastSweepWork = size_t{1} << 16;

    /// Chains are swept in place of edges where they hold at least so many edges on average.
    static constexpr size_t kEdgesPerChainToSweepChains = 3;

    /// The hot points last kept, by a hash of their place.
    static constexpr int kRecentHotBits = 8;
    struct RecentHot {
        tagPOINT point{};
        bool held = false;
    };

    /// Where the work is limited, the limit was set for pairs of edges one by one, so the copies go through the
    /// search too, and are counted as they always were.
    static CopyGroups FindCopies(const Strands& strands, const NodingOptions& options) {
        if (options.workLimit != SIZE_MAX)
            return {};
        return {strands, [&](const Strand& strand) { return InFirst(options.pairs, strand); }};
    }

    static size_t MostSweepWork(size_t edgeCount) { return kLeastSweepWork + kSweepWorkPerEdge * edgeCount; }

    /// Whether a chain belongs with the first operand in the search.
    bool InFirst(const Strand& strand) const { return InFirst(m_options.pairs, strand); }
    static bool InFirst(Pairs pairs, const Strand& strand) { return pairs == Pairs::All || strand.operand == 0; }

    /// Calls `compare(a, b)` for the pairs of boxes that meet, and answers whether it went through.
    template <typename Compare>
    SweepEnd SweepPairs(ReusedVector<SweptBox> first, ReusedVector<SweptBox> rest, size_t mostWork,
                        const Compare& compare) {
        const auto visit = [&](uint32_t a, uint32_t b) {
            compare(a, b);
            CheckJunctions();
            return m_edgeTests + kWorkPerHotPoint * m_notedHot <= m_options.workLimit;
        };
        const Sweep firstSweep(std::move(first));
        if (m_options.pairs == Pairs::All)
            return firstSweep.ForEachPair(mostWork, visit);
        return firstSweep.ForEachPair(Sweep(std::move(rest)), mostWork, visit);
    }

    SweepEnd SweepEdges(size_t mostWork) {
        ReusedVector<SweptBox> first;
        ReusedVector<SweptBox> rest;
        size_t firstCount = 0;
        size_t restCount = 0;
        for (const Strand& strand : m_strands.list)
            (InFirst(strand) ? firstCount : restCount) += strand.last - strand.first;
        first.reserve(firstCount);
        rest.reserve(restCount);
        for (const Strand& strand : m_strands.list) {
            auto& boxes = InFirst(strand) ? first : rest;
            for (uint32_t edge = strand.first; edge < strand.last; ++edge) {
                if (m_copies.IsCopy(edge))
                    continue;
                const tagRECT box = EdgeBox(edge);
                boxes.push_back({box.bottom, box.top, box.left, box.right, edge});
            }
        }
        return SweepPairs(std::move(first), std::move(rest), mostWork, [&](uint32_t a, uint32_t b) {
            if (TurnsBack(a, b))
                Compare(Edge(m_strands, a), b);
        });
    }

    SweepEnd SweepChains(size_t mostWork) {
        ReusedVector<SweptBox> first;
        ReusedVector<SweptBox> rest;
        size_t firstCount = 0;
        uint32_t chain = 0;
        for (const Strand& strand : m_strands.list) {
            const uint32_t strandFirst = chain;
            while (chain < m_chains.size() && m_chains[chain].first < strand.last)
                ++chain;
            if (InFirst(strand))
                firstCount += chain - strandFirst;
        }
        first.reserve(firstCount);
        rest.reserve(m_chains.size() - firstCount);
        chain = 0;
        for (const Strand& strand : m_strands.list) {
            auto& boxes = InFirst(strand) ? first : rest;
            for (; chain < m_chains.size() && m_chains[chain].first < strand.last; ++chain) {
                if (HoldsOnlyCopies(m_chains[chain]))
                    continue;
                const tagRECT& box = m_chains[chain].box;
                boxes.push_back({box.bottom, box.top, box.left, box.right, chain});
            }
        }
        return SweepPairs(std::move(first), std::move(rest), mostWork,
                          [&](uint32_t a, uint32_t b) { Compare(m_chains[a], m_chains[b]); });
    }

    /// Finds the pairs of chains whose boxes meet through two trees, which costs little however they lie.
    bool JoinTrees() {
        std::vector<BoxTree::Item> first;
        std::vector<BoxTree::Item> rest;
        uint32_t chain = 0;
        for (const Strand& strand : m_strands.list) {
            auto& items = InFirst(strand) ? first : rest;
            for (; chain < m_chains.size() && m_chains[chain].first < strand.last; ++chain) {
                if (!HoldsOnlyCopies(m_chains[chain]))
                    items.push_back({m_chains[chain].box, chain});
            }
        }
        const BoxTree firstTree(std::move(first));
        const BoxTree restTree(std::move(rest));
        return firstTree.ForEachPair(m_options.pairs == Pairs::All ? firstTree : restTree, [&](uint32_t a, uint32_t b) {
            Compare(m_chains[a], m_chains[b]);
            CheckJunctions();
            return m_edgeTests + kWorkPerHotPoint * m_notedHot <= m_options.workLimit;
        });
    }

    /// False for neighbours along a strand that could lie in one chain: their boxes have only the vertex between
    /// them in common, so neither passes a cell of the other that they do not share.
    bool TurnsBack(uint32_t a, uint32_t b) const {
        if (a + 1 != b && b + 1 != a)
            return true;
        const uint32_t first = std::min(a, b);
        const unsigned headings = Heading(m_strands.point(first), m_strands.point(first + 1)) |
                                  Heading(m_strands.point(first + 1), m_strands.point(first + 2));
        return (headings & headings >> 2) != 0;
    }

    bool HoldsOnlyCopies(const Chain& chain) const {
        if (m_copies.empty())
            return false;
        for (uint32_t edge = chain.first; edge < chain.last; ++edge) {
            if (!m_copies.IsCopy(edge))
                return false;
        }
        return true;
    }

    tagRECT EdgeBox(uint32_t edge) const { return BoxOf(m_strands.point(edge), m_strands.point(edge + 1)); }

    /// The box of a run of a chain, whose ends span it.
    tagRECT RunBox(EdgeRun run) const { return BoxOf(m_strands.point(run.first), m_strands.point(run.last)); }

    /// Two edges whose boxes meet. Neither can pass a cell of the other unless each comes near the other's box.
    void Compare(const Edge& edge, uint32_t other) {
        if (m_copies.IsCopy(other))
            return;
        ++m_edgeTests;
        if (!edge.ComesNear(EdgeBox(other)))
            return;
        const Edge otherEdge(m_strands, other);
        if (otherEdge.ComesNear(edge.box))
            Compare(edge, otherEdge);
    }

    /// Two runs of chains whose boxes meet: the longer is halved until both are short, and each half whose box
    /// misses the other run is left out.
    void Compare(EdgeRun a, EdgeRun b) {
        if (a.size() <= kShortRun && b.size() <= kShortRun) {
            for (uint32_t index = a.first; index < a.last; ++index) {
                if (m_copies.IsCopy(index))
                    continue;
                const Edge edge(m_strands, index);
                for (uint32_t other = b.first; other < b.last; ++other)
                    Compare(edge, other);
            }
            return;
        }
        if (a.size() < b.size())
            std::swap(a, b);
        const tagRECT box = RunBox(b);
        const uint32_t middle = a.first + a.size() / 2;
        for (const EdgeRun half : {EdgeRun{a.first, middle}, EdgeRun{middle, a.last}}) {
            if (TamMath::RectsMeet(RunBox(half), box))
                Compare(half, b);
        }
    }

    void Compare(const Chain& a, const Chain& b) { Compare(EdgeRun{a.first, a.last}, EdgeRun{b.first, b.last}); }

    /// Two edges, each the first of its group.
    void Compare(const Edge& a, const Edge& b) {
        hasNeighbour[a.index] = true;
        hasNeighbour[b.index] = true;
        if (LieOnEachOther(a, b)) {
            // Each end lies in its own cell, and the two neither cross nor bring the fuzzy mode anything to merge.
            NoteEndsOf(b, a);
            NoteEndsOf(a, b);
            return;
        }
        NoteEndsOn(a, b);
        NoteEndsOn(b, a);
        // Edges that follow each other along a strand cannot cross, and their common vertex is no contact between
        // them. But the copies of either follow no copy of the other, and may lie along it in the fuzzy mode.
        const bool adjacent = Adjacent(a.index, b.index);
        if (adjacent && !HaveCopies(a, b))
            return;
        if (const std::optional<tagPOINT> crossing = adjacent ? std::nullopt : Crossing(a, b))
            NoteHot(*crossing);
        if (m_options.fuzzyReachSquared > 0 && NearlyParallel(a, b)) {
            const size_t before = fuzzyContacts.size();
            NoteOverlap(a, b);
            if (HaveCopies(a, b))
                SpreadToCopies(a, b, before);
        }
    }

    bool HaveCopies(const Edge& a, const Edge& b) const {
        return !m_copies.empty() && (m_copies.Size(a.index) > 1 || m_copies.Size(b.index) > 1);
    }

    static bool Adjacent(uint32_t a, uint32_t b) { return a + 1 == b || b + 1 == a; }

    /// Gives the copies of `a` and `b` the fuzzy contacts from `before` on, which their first edges got from each
    /// other. A copy gets them unless every edge of the other group follows it along its strand.
    void SpreadToCopies(const Edge& a, const Edge& b, size_t before) {
        std::array<FuzzyContact, 4> found{};
        const size_t count = fuzzyContacts.size() - before;
        std::copy(fuzzyContacts.begin() + static_cast<ptrdiff_t>(before), fuzzyContacts.end(), found.begin());
        fuzzyContacts.resize(before);
        for (const FuzzyContact& contact : std::span(found).first(count)) {
            const uint32_t other = contact.edge == a.index ? b.index : a.index;
            const bool otherCopied = m_copies.Size(other) > 1;
            for (uint32_t copy = contact.edge; copy != CopyGroups::kNone; copy = m_copies.Next(copy)) {
                if (otherCopied || !Adjacent(copy, other))
                    fuzzyContacts.push_back({copy, contact.point});
            }
        }
    }

    /// The copies were left out of the search, and what the first edge of each group met holds for the rest of it.
    /// Where all strands are held against each other, the copies also meet each other, at both ends, and the
    /// neighbours of each along its strand.
    void NoteCopies() {
        if (m_copies.empty())
            return;
        for (const Strand& strand : m_strands.list) {
            for (uint32_t edge = strand.first; edge < strand.last; ++edge) {
                const uint32_t first = m_copies.First(edge);
                const size_t size = m_copies.Size(first);
                if (size < 2)
                    continue;
                if (m_options.pairs != Pairs::All) {
                    hasNeighbour[edge] = hasNeighbour[first];
                    continue;
                }
                hasNeighbour[edge] = true;
                if (edge > strand.first)
                    hasNeighbour[edge - 1] = true;
                if (edge + 1 < strand.last)
                    hasNeighbour[edge + 1] = true;
                if (edge == first) {
                    NoteHot(m_strands.point(edge));
                    NoteHot(m_strands.point(edge + 1));
                }
            }
        }
        CheckJunctions();
    }

    /// Whether two edges of some length join the same two points, as those of copies of one outline do.
    static bool LieOnEachOther(const Edge& a, const Edge& b) {
        return a.from != a.to && ((a.from == b.from && a.to == b.to) || (a.from == b.to && a.to == b.from));
    }

    /// What `NoteEndsOn` notes where `edge` passes both ends of `other`.
    void NoteEndsOf(const Edge& other, const Edge& edge) {
        if (other.index != edge.index + 1)
            NoteHot(other.from);
        if (other.index + 1 != edge.index)
            NoteHot(other.to);
    }

    /// The vertex that joins two edges of a strand is no contact between them.
    void NoteEndsOn(const Edge& edge, const Edge& other) {
        if (other.index != edge.index + 1 && edge.PassesCellOf(other.from))
            NoteHot(other.from);
        if (other.index + 1 != edge.index && edge.PassesCellOf(other.to))
            NoteHot(other.to);
    }

    void NoteHot(tagPOINT p) {
        // A point mostly turns up for several edges in a row.
        if (m_notedHot > 0 && m_lastHot == p)
            return;
        m_lastHot = p;
        ++m_notedHot;
        // Where copies of an outline lie on each other, it turns up for each pair of them, in turns with its
        // neighbours. The points kept last are remembered by a hash of their place, which catches most of those.
        const auto hash = static_cast<uint32_t>(p.x) * 0x9E3779B1u ^ static_cast<uint32_t>(p.y) * 0x85EBCA77u;
        RecentHot& recent = m_recentHot[hash >> (32 - kRecentHotBits)];
        if (recent.held && recent.point == p)
            return;
        recent = {p, true};
        hotPoints.push_back(p);
    }

    void ForgetHot() {
        hotPoints.clear();
        m_notedHot = 0;
        m_recentHot.fill({});
    }

    /// Edges that lie on each other meet the same crossings, once for each pair of them, so the points may repeat
    /// far more often than there are junctions. Before they count as too many, the repeats are dropped.
    void CheckJunctions() {
        if (hotPoints.size() + fuzzyContacts.size() <= m_compactAt)
            return;
        RadixSort(hotPoints, SortKey);
        hotPoints.erase(std::unique(hotPoints.begin(), hotPoints.end()), hotPoints.end());
        CheckJunctionCount(hotPoints.size() + fuzzyContacts.size());
        m_compactAt = std::max(kMaxJunctions, 2 * (hotPoints.size() + fuzzyContacts.size()));
    }

    /// Parallel edges overlap when two of their four ends are near the other edge.
    void NoteOverlap(const Edge& a, const Edge& b) {
        const size_t before = fuzzyContacts.size();
        const int nearEnds = NoteIfNear(a, b.from) + NoteIfNear(a, b.to) + NoteIfNear(b, a.from) + NoteIfNear(b, a.to);
        if (nearEnds < 2)
            fuzzyContacts.resize(before);
    }

    bool NoteIfNear(const Edge& edge, tagPOINT p) {
        if (edge.PassesCellOf(p))
            return true;
        const double distance = TamMath::DistanceToLine(ToVector(edge.from), ToVector(edge.to), ToVector(p));
        if (distance * distance >= m_options.fuzzyReachSquared || !TamMath::IsPointInRect(edge.box, p))
            return false;
        fuzzyContacts.push_back({edge.index, p});
        return true;
    }

    const Strands& m_strands;
    const NodingOptions m_options;
    const CopyGroups m_copies;
    ReusedVector<Chain> m_chains;
    size_t m_edgeTests = 0;
    /// The hot points as they were found, but for those that came twice in a row, which the work is counted by.
    size_t m_notedHot = 0;
    tagPOINT m_lastHot{};
    std::array<RecentHot, size_t{1} << kRecentHotBits> m_recentHot{};
    size_t m_compactAt = kMaxJunctions;  ///< How many points may be held before their repeats are dropped.
};

/// A vertex that is going to be put into an edge, on the segment of the edge's start. In 16 bytes, the bends of
/// large operations fit the blocks that the thread keeps.
struct Insertion {
    uint32_t edge;
    float t;
    tagPOINT point;
};

/// Sorts by insertion, which takes items that come nearly in order in about one sweep, and by comparisons once that
/// has moved them too often.
template <typename T>
void SortNearlySorted(std::vector<T>& items) {
    const size_t mostMoves = 4 * items.size() + 16;
    size_t moves = 0;
    for (size_t i = 1; i < items.size(); ++i) {
        const T next = items[i];
        size_t place = i;
        for (; place > 0 && next < items[place - 1]; --place)
            items[place] = items[place - 1];
        items[place] = next;
        moves += i - place;
        if (moves > mostMoves) {
            std::ranges::sort(items);
            return;
        }
    }
}

/// Sorts `points`, which lie in the box of `edge`, along it, and drops the repeated ones.
void SortAlong(const Edge& edge, std::vector<tagPOINT>& points, std::vector<std::pair<int64_t, uint64_t>>& keyed) {
    constexpr int64_t kNarrow = int64_t{1} << 31;
    if (std::abs(edge.along.x) >= kNarrow || std::abs(edge.along.y) >= kNarrow) {
        const auto progress = [&](tagPOINT p) { return Dot(edge.along, Between(edge.from, p)); };
        std::ranges::sort(points, {}, [&](tagPOINT p) { return std::pair(progress(p), SortKey(p)); });
        points.erase(std::unique(points.begin(), points.end()), points.end());
        return;
    }
    // Each point lies within the box, so each product of the progress takes less than 62 bits.
    keyed.clear();
    for (const tagPOINT p : points) {
        const Delta offset = Between(edge.from, p);
        keyed.emplace_back(edge.along.x * offset.x + edge.along.y * offset.y, SortKey(p));
    }
    SortNearlySorted(keyed);
    keyed.erase(std::unique(keyed.begin(), keyed.end()), keyed.end());
    points.clear();
    for (const auto& [progress, key] : keyed)
        points.push_back(PointOf(key));
}

/// Appends the vertices that lead `edge` through `points`, which lie in its box, and marks its ends if they are
/// among them.
void Bend(Strands& strands, const Edge& edge, std::span<const tagPOINT> points, ReusedVector<Insertion>& insertions) {
    Vertex& start = strands.vertices[edge.index];
    Vertex& end = strands.vertices[edge.index + 1];
    const double range = (end.segment == start.segment ? end.t : 1.0f) - start.t;
    const TamMath::Vector2d from = ToVector(edge.from);
    const TamMath::Vector2d along = ToVector(edge.to) - from;
    const double lengthSquared = TamMath::LengthSquared(along);
    for (const tagPOINT p : points) {
        if (p == edge.from) {
            start.junction = true;
        } else if (p == edge.to) {
            end.junction = true;
        } else {
            // The share of the edge up to the point's foot on it.
            const double share = std::clamp(TamMath::Dot(ToVector(p) - from, along) / lengthSquared, 0.0, 1.0);
            insertions.push_back({edge.index, static_cast<float>(start.t + range * share), p});
        }
    }
}

/// Works in place, from the back: fresh memory for a copy of a long strand costs more than all its junctions.
void Insert(Strands& strands, std::span<const Insertion> insertions) {
    // The insertions before the last vertex looked up. Strands come in the order of their vertices, so each search
    // gallops on from there.
    size_t before = 0;
    uint32_t looked = 0;
    const auto shift = [&](uint32_t& vertex) {
        if (vertex < looked)
            before = 0;
        looked = vertex;
        size_t step = 1;
        for (; before + step <= insertions.size() && insertions[before + step - 1].edge < vertex; step *= 2)
            before += step;
        const auto rest = insertions.subspan(before, std::min(step - 1, insertions.size() - before));
        before += std::ranges::lower_bound(rest, vertex, {}, &Insertion::edge) - rest.begin();
        vertex += before;
    };
    for (Strand& strand : strands.list) {
        shift(strand.first);
        shift(strand.last);
    }

    auto& vertices = strands.vertices;
    size_t unmoved = vertices.size();
    vertices.resize(unmoved + insertions.size());
    size_t placed = vertices.size();
    // Between two insertions mostly lie one vertex or none, which a call to move them would cost more than. The
    // start of an edge keeps its place until its insertions are in.
    for (auto next = insertions.rbegin(); next != insertions.rend(); ++next) {
        while (unmoved > next->edge + 1)
            vertices[--placed] = vertices[--unmoved];
        Vertex& added = vertices[--placed];
        added.point = next->point;
        added.t = next->t;
        added.segment = vertices[next->edge].segment;
        added.junction = true;
    }
}

/// Leads each edge through the points that `collect(edge index, points)` appends for it. Edges come in order.
/// `expected` is about how many vertices they add.
template <typename Collect>
void BendEdges(Strands& strands, size_t expected, const Collect& collect) {
    ReusedVector<Insertion> insertions;
    insertions.reserve(expected);
    std::vector<tagPOINT> points;
    std::vector<std::pair<int64_t, uint64_t>> keyed;
    for (const Strand& strand : strands.list) {
        for (uint32_t edge = strand.first; edge < strand.last; ++edge) {
            collect(edge, points);
            if (points.empty())
                continue;
            const Edge bent(strands, edge);
            SortAlong(bent, points, keyed);
            Bend(strands, bent, points, insertions);
            points.clear();
            CheckJunctionCount(insertions.size());
        }
    }
    Insert(strands, insertions);
}

void MergeOverlaps(Strands& strands, std::vector<FuzzyContact>& contacts) {
    std::ranges::sort(contacts, {}, &FuzzyContact::edge);
    auto next = contacts.begin();
    BendEdges(strands, contacts.size(), [&](uint32_t edge, std::vector<tagPOINT>& points) {
        for (; next != contacts.end() && next->edge == edge; ++next)
            points.push_back(next->point);
    });
}

/// Interleaves the bits of x and y, so that points close in this number are mostly close in the plane.
uint64_t ZOrder(tagPOINT p) {
    const auto spread = [](uint32_t value) {
        uint64_t bits = value;
        bits = (bits | bits << 16) & 0x0000FFFF0000FFFF;
        bits = (bits | bits << 8) & 0x00FF00FF00FF00FF;
        bits = (bits | bits << 4) & 0x0F0F0F0F0F0F0F0F;
        bits = (bits | bits << 2) & 0x3333333333333333;
        return (bits | bits << 1) & 0x5555555555555555;
    };
    constexpr uint32_t kSignBit = 0x80000000;
    return spread(static_cast<uint32_t>(p.x) ^ kSignBit) << 1 | spread(static_cast<uint32_t>(p.y) ^ kSignBit);
}

/// Sorting along the z-order curve puts neighbours together, so the tree needs no medians.
BoxTree IndexPoints(std::vector<tagPOINT>& points) {
    RadixSort(points, ZOrder);
    points.erase(std::unique(points.begin(), points.end()), points.end());
    std::vector<BoxTree::Item> items;
    items.reserve(points.size());
    for (const tagPOINT p : points)
        items.push_back({BoxOf(p, p), static_cast<uint32_t>(items.size())});
    return BoxTree(std::move(items), BoxTree::Split::AsGiven);
}

/// The hot points in square cells of a power of two units, row by row. An edge walks the cells that it passes, a row
/// at a time, instead of descending a tree from the top.
class HotGrid {
public:
    explicit HotGrid(std::span<const tagPOINT> points) {
        tagRECT bounds = TamMath::kEmptyRect;
        for (const tagPOINT p : points)
            TamMath::IncludePoint(bounds, p);
        m_origin = {bounds.left, bounds.bottom};
        const uint64_t width = int64_t{bounds.right} - bounds.left;
        const uint64_t height = int64_t{bounds.top} - bounds.bottom;
        const uint64_t mostCells = kCellsPerPoint * points.size() + 16;
        while ((width >> m_shift) + 1 > mostCells / ((height >> m_shift) + 1))
            ++m_shift;
        m_columns = static_cast<uint32_t>((width >> m_shift) + 1);
        m_rows = static_cast<uint32_t>((height >> m_shift) + 1);
        m_mostWork =
            kLeastWork + static_cast<int64_t>(kWorkPerSide * std::sqrt(static_cast<double>(m_columns) * m_rows));

        // Counting sort by cell. Each cell's count goes to its end, which the points, placed from the back, move to its
        // start.
        ReusedVector<uint32_t> cellOf(points.size());
        m_starts.assign(size_t{m_columns} * m_rows + 1, 0);
        for (size_t i = 0; i < points.size(); ++i) {
            cellOf[i] = Cell(Column(points[i].x), Row(points[i].y));
            ++m_starts[cellOf[i]];
        }
        for (size_t cell = 1; cell < m_starts.size(); ++cell)
            m_starts[cell] += m_starts[cell - 1];
        m_points.resize(points.size());
        for (size_t i = points.size(); i-- > 0;)
            m_points[--m_starts[cellOf[i]]] = points[i];
        DropRepeats();
    }

    /// Appends the points whose cells `edge` passes. Answers false, perhaps having appended some, when the walk takes
    /// more cells and points than an edge across a grid of evenly spread points would: where the points lie along a
    /// line or crowd into a few cells, a long edge beside them would pass all of them, and a tree costs less.
    ///
    /// The walk goes row by row in the edge's direction. In each row the cells that the edge passes follow each other,
    /// and so do their points, which are read in one run along the edge.
    bool Search(const Edge& edge, std::vector<tagPOINT>& points) const {
        constexpr int64_t kNarrow = int64_t{1} << 31;
        if (std::abs(edge.along.x) < kNarrow && std::abs(edge.along.y) < kNarrow)
            return Walk(edge, NarrowSide(edge), points);
        return Walk(edge, RoughSide(edge), points);
    }

private:
    /// How far a point lies off an edge whose extents take less than 31 bits, exactly in 64 bits.
    struct NarrowSide {
        explicit NarrowSide(const Edge& edge)
            : edge(edge), reach(static_cast<uint64_t>(std::abs(edge.along.x) + std::abs(edge.along.y))) {}

        /// Twice the side of a point in the edge's box, without its sign. Each product takes less than 62 bits. Off
        /// the box it wraps, which is harmless since such points are dropped.
        uint64_t TwiceOffset(tagPOINT p) const {
            const uint64_t side =
                static_cast<uint64_t>(edge.along.x) * static_cast<uint64_t>(int64_t{p.y} - edge.from.y) -
                static_cast<uint64_t>(edge.along.y) * static_cast<uint64_t>(int64_t{p.x} - edge.from.x);
            const uint64_t sign = 0 - (side >> 63);
            return 2 * ((side ^ sign) - sign);
        }
        bool MayPass(tagPOINT p) const { return TwiceOffset(p) <= reach; }
        /// Only where the edge grazes a corner of the cell does it take more.
        bool Passes(tagPOINT p) const {
            const uint64_t twiceOffset = TwiceOffset(p);
            return twiceOffset < reach || (twiceOffset == reach && edge.PassesCellOf(p));
        }

        const Edge& edge;
        uint64_t reach;
    };

    /// How far a point lies off a wider edge, roughly in doubles. The side of a point in the edge's box errs by less
    /// than `doubt`; see `RoughCross`.
    struct RoughSide {
        explicit RoughSide(const Edge& edge)
            : edge(edge),
              ax(static_cast<double>(edge.along.x)),
              ay(static_cast<double>(edge.along.y)),
              fromX(edge.from.x),
              fromY(edge.from.y),
              doubt(2 * std::abs(ax) * std::abs(ay) * 0x1p-50),
              reach(std::abs(ax) + std::abs(ay)) {}

        double TwiceOffset(tagPOINT p) const {
            return 2 * std::abs(ax * (static_cast<double>(p.y) - fromY) - ay * (static_cast<double>(p.x) - fromX));
        }
        bool MayPass(tagPOINT p) const { return TwiceOffset(p) <= reach + 2 * doubt; }
        /// Only where the edge grazes a corner of the cell, or the rounding leaves doubt, does it take more.
        bool Passes(tagPOINT p) const { return TwiceOffset(p) < reach - 2 * doubt || edge.PassesCellOf(p); }

        const Edge& edge;
        double ax, ay, fromX, fromY, doubt, reach;
    };

    template <typename Side>
    bool Walk(const Edge& edge, const Side& side, std::vector<tagPOINT>& points) const {
        const int64_t xLow = std::max<int64_t>(edge.box.left, m_origin.x);
        const int64_t xHigh = std::min(int64_t{edge.box.right}, m_origin.x + (int64_t{m_columns} << m_shift) - 1);
        const int64_t yLow = std::max<int64_t>(edge.box.bottom, m_origin.y);
        const int64_t yHigh = std::min(int64_t{edge.box.top}, m_origin.y + (int64_t{m_rows} << m_shift) - 1);
        if (xLow > xHigh || yLow > yHigh)
            return true;
        const int64_t firstRow = (yLow - m_origin.y) >> m_shift;
        const int64_t lastRow = (yHigh - m_origin.y) >> m_shift;
        int64_t work = lastRow - firstRow;
        if (work > m_mostWork)
            return false;

        const auto fromX = static_cast<double>(edge.from.x);
        const auto fromY = static_cast<double>(edge.from.y);
        const bool level = edge.along.y == 0;
        const double xPerY = level ? 0 : static_cast<double>(edge.along.x) / static_cast<double>(edge.along.y);
        const auto width = static_cast<uint64_t>(xHigh - xLow);
        const auto height = static_cast<uint64_t>(yHigh - yLow);
        const bool xRises = edge.to.x >= edge.from.x;
        const bool yRises = edge.to.y >= edge.from.y;
        for (int64_t step = 0; step <= lastRow - firstRow; ++step) {
            const int64_t row = yRises ? firstRow + step : lastRow - step;
            // A point of this row whose cell the edge passes lies within half a unit of the part of the edge that
            // runs within half a unit of the row.
            int64_t left = xLow;
            int64_t right = xHigh;
            if (!level) {
                const int64_t bottom = std::max(yLow, m_origin.y + (row << m_shift));
                const int64_t top = std::min(yHigh, m_origin.y + ((row + 1) << m_shift) - 1);
                const double atBottom = fromX + (static_cast<double>(bottom) - 0.5 - fromY) * xPerY;
                const double atTop = fromX + (static_cast<double>(top) + 0.5 - fromY) * xPerY;
                const double low = std::min(atBottom, atTop) - kMargin;
                const double high = std::max(atBottom, atTop) + kMargin;
                if (low > static_cast<double>(xHigh) || high < static_cast<double>(xLow))
                    continue;
                if (low > static_cast<double>(xLow))
                    left = static_cast<int64_t>(low);
                if (high < static_cast<double>(xHigh))
                    right = static_cast<int64_t>(high);
            }
            const int64_t cells = row * m_columns;
            const int64_t firstCell = cells + ((left - m_origin.x) >> m_shift);
            const int64_t lastCell = cells + ((right - m_origin.x) >> m_shift);
            const uint32_t begin = m_starts[firstCell];
            const uint32_t end = m_starts[lastCell + 1];
            work += 1 + (lastCell - firstCell) + (end - begin);
            if (work > m_mostWork)
                return false;
            // Most points of these cells lie off the edge. Which ones do not cannot be guessed, so they are gathered
            // without a branch.
            if (m_near.size() < end - begin)
                m_near.resize(end - begin);
            tagPOINT* const near = m_near.data();
            uint32_t kept = 0;
            const auto gather = [&](tagPOINT p) {
                near[kept] = p;
                kept += static_cast<uint32_t>(side.MayPass(p)) &
                        static_cast<uint32_t>(static_cast<uint64_t>(p.x - xLow) <= width) &
                        static_cast<uint32_t>(static_cast<uint64_t>(p.y - yLow) <= height);
            };
            if (xRises) {
                for (uint32_t i = begin; i < end; ++i)
                    gather(m_points[i]);
            } else {
                for (uint32_t i = end; i > begin; --i)
                    gather(m_points[i - 1]);
            }
            for (uint32_t i = 0; i < kept; ++i) {
                if (side.Passes(near[i]))
                    points.push_back(near[i]);
            }
        }
        return true;
    }

    /// About so many cells for each point, fewer where they lie in a line.
    static constexpr uint64_t kCellsPerPoint = 2;
    /// More than the rounding of the edge's course in doubles, which stays far below a unit, the half unit, and the
    /// unit that truncation toward zero may lose.
    static constexpr double kMargin = 2.5;
    /// The cells and points that an edge may walk through: a few times the side of a square grid of as many cells.
    static constexpr int64_t kLeastWork = 256;
    static constexpr double kWorkPerSide = 16;

    /// A crossing of edges that lie on each other comes once for each pair of them, so many copies of one outline
    /// would have every edge walk through as many copies of each point as there are pairs. Each cell keeps one.
    void DropRepeats() {
        uint32_t kept = 0;
        for (size_t cell = 0; cell + 1 < m_starts.size(); ++cell) {
            const uint32_t begin = m_starts[cell];
            const uint32_t end = m_starts[cell + 1];
            m_starts[cell] = kept;
            if (end - begin > 1) {
                const auto run = std::span(m_points).subspan(begin, end - begin);
                std::ranges::sort(run, {}, SortKey);
                const uint32_t first = kept;
                for (uint32_t i = begin; i < end; ++i) {
                    if (kept == first || m_points[i] != m_points[kept - 1])
                        m_points[kept++] = m_points[i];
                }
            } else if (end > begin) {
                m_points[kept++] = m_points[begin];
            }
        }
        m_starts.back() = kept;
        m_points.resize(kept);
    }

    uint32_t Column(int32_t x) const { return static_cast<uint32_t>((int64_t{x} - m_origin.x) >> m_shift); }
    uint32_t Row(int32_t y) const { return static_cast<uint32_t>((int64_t{y} - m_origin.y) >> m_shift); }
    uint32_t Cell(uint32_t column, uint32_t row) const { return row * m_columns + column; }

    Delta m_origin{};  ///< The lower left corner of the first cell, from the origin.
    int m_shift = 0;   ///< A cell's side is two to this power.
    uint32_t m_columns = 0, m_rows = 0;
    int64_t m_mostWork = 0;  ///< The cells and points an edge may walk through before it searches the tree instead.
    ReusedVector<uint32_t> m_starts;  ///< Where the points of each cell begin, and after the last cell their number.
    ReusedVector<tagPOINT> m_points;
    mutable std::vector<tagPOINT> m_near;  ///< Room for the points of one row near an edge.
};

/// The second pass.
void SnapToHotPoints(Strands& strands, ContactSearch& search) {
    const HotGrid grid(search.hotPoints);
    // For the edges that would cross too much of the grid; made when the first of them comes.
    std::optional<BoxTree> tree;
    // Each crossing bends two edges.
    BendEdges(strands, 2 * search.hotPoints.size(), [&](uint32_t index, std::vector<tagPOINT>& points) {
        if (!search.hasNeighbour[index])
            return;
        const Edge edge(strands, index);
        if (grid.Search(edge, points))
            return;
        points.clear();
        if (!tree)
            tree = IndexPoints(search.hotPoints);
        // The box of a point is the point, and reading it there spares a jump through memory.
        tree->Search([&](const tagRECT& box) { return edge.ComesNear(box); },
                     [&](const BoxTree::Item& item) {
                         if (const tagPOINT p{item.box.left, item.box.top}; edge.PassesCellOf(p))
                             points.push_back(p);
                     });
    });
}

bool Snap(Strands& strands, NodingOptions options) {
    ContactSearch search(strands, options);
    if (!search.Run())
        return false;
    if (!search.fuzzyContacts.empty()) {
        // These bends reach beyond the cells, so the bent strands have to be searched again.
        MergeOverlaps(strands, search.fuzzyContacts);
        options.fuzzyReachSquared = 0;
        return Snap(strands, options);
    }
    if (!search.hotPoints.empty())
        SnapToHotPoints(strands, search);
    return true;
}

}  // namespace

bool FindJunctions(Strands& strands, const NodingOptions& options) {
    strands.FollowSharedCurves();
    NodingOptions effective = options;
    if (!IsFuzzyIntersectionOn())
        effective.fuzzyReachSquared = 0;
    return Snap(strands, effective);
}

}  // namespace VekGfx::clip
