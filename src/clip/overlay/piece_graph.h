// Strands cut into pieces at their junctions, and the order in which the pieces leave each junction.
#pragma once

#include <optional>
#include <ranges>

#include "clip/exact.h"
#include "clip/overlay/strands.h"

namespace VekGfx::clip {

/// The stretch of a strand between two junctions. The ends of a strand count as junctions.
struct Piece {
    uint32_t strand;
    uint32_t first;  ///< Index of its first vertex.
    uint32_t last;
};

/// A piece with a direction of travel.
struct Dart {
    static constexpr Dart Forward(uint32_t piece) { return {2 * piece}; }

    constexpr uint32_t piece() const { return id / 2; }
    constexpr bool isForward() const { return id % 2 == 0; }
    constexpr Dart Reversed() const { return {id ^ 1}; }
    friend constexpr bool operator==(Dart, Dart) = default;

    uint32_t id;
};

/// The half-open range of pieces, or of places in the order of darts.
struct IndexRange {
    uint32_t begin;
    uint32_t end;

    uint32_t size() const { return end - begin; }
};

enum class Turn { Clockwise, Anticlockwise };

/// A dart in the order about its start, with its strand beside it: the walks along strands read the two together.
struct Placed {
    Dart dart;
    uint32_t strand;
};

struct DartOfPlace {
    constexpr Dart operator()(const Placed& placed) const { return placed.dart; }
};

/// The darts of a run of places.
using DartRun = std::ranges::transform_view<std::span<const Placed>, DartOfPlace>;

class PieceGraph {
public:
    /// The strands must have their junctions.
    explicit PieceGraph(Strands strands);

    const Strands& strands() const { return m_strands; }
    std::span<const Piece> pieces() const { return m_pieces; }
    IndexRange PiecesOf(uint32_t strand) const { return {m_firstPieces[strand], m_firstPieces[strand + 1]}; }
    const Strand& StrandOf(Dart dart) const { return m_strands.list[m_pieces[dart.piece()].strand]; }

    uint32_t StartVertex(Dart dart) const {
        const Piece& piece = m_pieces[dart.piece()];
        return dart.isForward() ? piece.first : piece.last;
    }
    uint32_t EndVertex(Dart dart) const { return StartVertex(dart.Reversed()); }

    /// What follows `dart` on its own strand; nothing at the end of a line.
    std::optional<Dart> Continuation(Dart dart) const;

    /// All darts that start where `dart` does, itself included, in anticlockwise order.
    DartRun Junction(Dart dart) const { return Darts(m_places[dart.id].junction); }

    /// Those of them that also leave in its direction, by rising piece. Where their strands were held against each
    /// other, they are the same edge.
    DartRun Bundle(Dart dart) const { return Darts(m_places[dart.id].bundle); }

    /// The first dart that `stop` accepts in one turn about the start of `from`, whose own bundle comes last.
    template <typename Stop>
    std::optional<Dart> Sweep(Dart from, Turn turn, const Stop& stop) const {
        const std::optional<uint32_t> place =
            SweepPlaces(from, turn, [&](uint32_t candidate) { return stop(m_order[candidate].dart); });
        return place ? std::optional(m_order[*place].dart) : std::nullopt;
    }

    /// The same by places in the order of darts, which `DartAt` and `StrandAt` read without a jump through memory.
    template <typename Stop>
    std::optional<uint32_t> SweepPlaces(Dart from, Turn turn, const Stop& stop) const {
        const auto [junction, bundle] = m_places[from.id];
        uint32_t place = turn == Turn::Clockwise ? bundle.begin : bundle.end - 1;
        for (uint32_t step = 0; step < junction.size(); ++step) {
            if (turn == Turn::Clockwise)
                place = (place == junction.begin ? junction.end : place) - 1;
            else
                place = place + 1 == junction.end ? junction.begin : place + 1;
            if (stop(place))
                return place;
        }
        return std::nullopt;
    }

    /// Asks for the memory of the junction at the start of `dart`, for a walk that reaches it a little later. Only
    /// inlined does the request stay: on its own, the compiler takes the function for one without effects and drops it.
    [[gnu::always_inline]] void PrefetchJunction(Dart dart) const {
        const uint32_t place = m_places[dart.id].junction.begin;
        __builtin_prefetch(m_order.data() + place);
    }

    /// The places of `Junction(dart)` and of `Bundle(dart)`. The junctions lie one after another over all places, as
    /// many as there are darts.
    IndexRange JunctionPlaces(Dart dart) const { return m_places[dart.id].junction; }
    IndexRange BundlePlaces(Dart dart) const { return m_places[dart.id].bundle; }
    Dart DartAt(uint32_t place) const { return m_order[place].dart; }
    uint32_t StrandAt(uint32_t place) const { return m_order[place].strand; }

private:
    struct Place {
        IndexRange junction;
        IndexRange bundle;
    };

    struct Leaving {
        Dart dart;
        uint32_t strand;
        Delta heading;
    };

    DartRun Darts(IndexRange range) const {
        return DartRun(std::span<const Placed>(m_order.data() + range.begin, range.size()), DartOfPlace{});
    }
    /// The strand whose pieces take in `piece`.
    uint32_t StrandOfPiece(uint32_t piece) const;
    void CutIntoPieces();
    void OrderDarts();
    void OrderJunction(IndexRange junction, std::span<Leaving> leaving);
    /// The same for a junction of at most `kFewDarts`, as most are: a crossing of two edges makes four. With a
    /// `kCount` of 0 they are as many as `leaving` holds.
    template <uint32_t kCount>
    void OrderFewDarts(IndexRange junction, std::span<const Leaving> leaving);
    /// The same for a junction whose darts leave in at most `kFewHeadings` directions, as where many strands run
    /// through one point along each other: each dart is matched to its direction rather than sorted among all. False,
    /// with nothing done, for more directions.
    bool OrderByFewHeadings(IndexRange junction, std::span<const Leaving> leaving);

    static constexpr size_t kFewDarts = 8;
    static constexpr size_t kFewHeadings = 8;

    Strands m_strands;
    ReusedVector<Piece> m_pieces;
    std::vector<uint32_t> m_firstPieces;
    ReusedVector<Placed> m_order;      ///< By start point, then by direction.
    ReusedVector<Place> m_places;      ///< By dart.
    std::vector<uint8_t> m_headingOf;  ///< Room for `OrderByFewHeadings`, kept from one junction to the next.
};

}  // namespace VekGfx::clip
