// The body of a stroke along a polyline, as polygons that any fill rule shows whole.
#pragma once

#include <functional>
#include <vector>

#include "render/outline/piece/figures.h"

namespace VekGfx::stroke {

class Band {
public:
    /// Is called with each polygon, which is in the piece.
    using Sink = std::function<void()>;

    Band(const Pen& pen, Piece& piece, Sink sink) : m_pen(pen), m_piece(piece), m_sink(std::move(sink)) {}

    void Begin(StrokeSide side);
    /// Adds a point at which the stroke runs in `direction`; zero keeps the last direction.
    void Add(tagPOINT point, tagPOINT direction);
    /// Adds a point of a flattened curve, whose tangent lies midway between the lines that meet there.
    void AddBend(tagPOINT previous, tagPOINT point, tagPOINT next);
    /// Sends the band, bevelled towards the direction in which the path goes on, which may be zero. That takes one
    /// polygon, unless the polyline bends more tightly than the pen.
    void End(tagPOINT leaving);

private:
    /// A cut across the band.
    struct Rib {
        tagPOINT point;
        tagPOINT offset;
    };

    static bool Folds(const Rib& from, const Rib& to);
    bool Pinches(const Rib& from, const Rib& to) const;
    std::optional<tagPOINT> BevelCorner(tagPOINT leaving) const;
    void SendStrip(std::span<const Rib> ribs, std::optional<tagPOINT> bevel = std::nullopt);
    void SendFold(const Rib& from, const Rib& to);
    void SendSweep(tagPOINT pivot, tagPOINT fromOffset, tagPOINT toOffset);
    void AddRim(tagPOINT pivot, tagPOINT fromOffset, tagPOINT toOffset, int halvings);

    const Pen& m_pen;
    Piece& m_piece;
    Sink m_sink;
    StrokeSide m_side = StrokeSide::Both;
    std::vector<Rib> m_ribs;
    tagPOINT m_direction{};
};

}  // namespace VekGfx::stroke
