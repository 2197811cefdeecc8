// Bands. A strip runs back along one edge and forward along the other.
//
// Where two ribs cross, part of a strip would be wound backwards and cancel whatever else covers it. Such a step is
// taken out, and drawn as a straight piece with the fans through which the pen turns at its ends. So is a step whose
// ribs lie so askew that the strip would be too narrow.
#include "render/outline/piece/band.h"

#include <algorithm>

namespace VekGfx::stroke {
namespace {

/// As chords, in radii of the pen: how far a rib may be turned from square, and how long a line of a fan's rim is.
constexpr double kMostSkew = 0.4;
constexpr double kLongestRimLine = 0.3;
constexpr int kMostRimHalvings = 4;
/// Directions are brought to this length before they are added up.
constexpr double kDirectionLength = 1 << 20;

bool DiffersBy(tagPOINT offset, tagPOINT other, double share) {
    return Length(other - offset) > Length(offset) * share;
}

}  // namespace

void Band::Begin(StrokeSide side) {
    m_side = side;
    m_ribs.clear();
}

void Band::Add(tagPOINT point, tagPOINT direction) {
    if (!m_ribs.empty() && (IsZero(direction) || direction == m_direction))
        return m_ribs.push_back({point, m_ribs.back().offset});
    m_direction = direction;
    m_ribs.push_back({point, m_pen.Offset(direction)});
}

void Band::AddBend(tagPOINT previous, tagPOINT point, tagPOINT next) {
    Add(point, WithLength(Direction(previous, point), kDirectionLength) +
                   WithLength(Direction(point, next), kDirectionLength));
}

void Band::End(tagPOINT leaving) {
    const std::span<const Rib> ribs = m_ribs;
    size_t first = 0;
    for (size_t next = 1; next < ribs.size(); ++next) {
        if (!Folds(ribs[next - 1], ribs[next]) && !Pinches(ribs[next - 1], ribs[next]))
            continue;
        SendStrip(ribs.subspan(first, next - first));
        SendFold(ribs[next - 1], ribs[next]);
        first = next;
    }
    SendStrip(ribs.subspan(first), BevelCorner(leaving));
}

bool Band::Folds(const Rib& from, const Rib& to) {
    if (from.offset == to.offset)
        return false;
    const tagPOINT step = to.point - from.point;
    const double fromAdvance = Cross(from.offset, step);
    const double toAdvance = Cross(to.offset, step);
    return fromAdvance * toAdvance <= 0 ||
           std::min(std::abs(fromAdvance), std::abs(toAdvance)) < std::abs(Cross(from.offset, to.offset));
}

bool Band::Pinches(const Rib& from, const Rib& to) const {
    if (from.offset == to.offset || from.point == to.point)
        return false;
    const tagPOINT square = m_pen.Offset(Direction(from.point, to.point));
    return DiffersBy(square, from.offset, kMostSkew) || DiffersBy(square, to.offset, kMostSkew);
}

/// Where the outer edge of the next piece starts, if that is an edge of this band too.
std::optional<tagPOINT> Band::BevelCorner(tagPOINT leaving) const {
    const tagPOINT offset = m_pen.Offset(leaving);
    if (IsZero(offset))
        return std::nullopt;
    const bool outerIsAgainst = (Cross(m_direction, leaving) <= 0) == (Cross(offset, leaving) >= 0);
    if (m_side == (outerIsAgainst ? StrokeSide::AlongOffset : StrokeSide::AgainstOffset))
        return std::nullopt;
    return outerIsAgainst ? m_ribs.back().point - offset : m_ribs.back().point + offset;
}

void Band::SendStrip(std::span<const Rib> ribs, std::optional<tagPOINT> bevel) {
    const auto elsewhere = [&](const Rib& rib) { return rib.point != ribs.front().point; };
    if (!bevel && std::ranges::none_of(ribs, elsewhere))
        return;
    m_piece.Clear();
    for (auto rib = ribs.rbegin(); rib != ribs.rend(); ++rib)
        m_piece.Add(m_side == StrokeSide::AlongOffset ? rib->point : rib->point - rib->offset);
    for (const Rib& rib : ribs)
        m_piece.Add(m_side == StrokeSide::AgainstOffset ? rib.point : rib.point + rib.offset);
    if (bevel)
        m_piece.Add(*bevel);
    m_sink();
}

void Band::SendFold(const Rib& from, const Rib& to) {
    const tagPOINT offset = from.point == to.point ? from.offset : m_pen.Offset(Direction(from.point, to.point));
    SendSweep(from.point, from.offset, offset);
    SendStrip(std::array<Rib, 2>{{{from.point, offset}, {to.point, offset}}});
    SendSweep(to.point, offset, to.offset);
}

void Band::SendSweep(tagPOINT pivot, tagPOINT fromOffset, tagPOINT toOffset) {
    if (Cross(fromOffset, toOffset) == 0)
        return;
    for (const bool against : {false, true}) {
        const tagPOINT from = against ? -fromOffset : fromOffset;
        m_piece.Set({pivot, pivot + from});
        AddRim(pivot, from, against ? -toOffset : toOffset, kMostRimHalvings);
        m_sink();
    }
}

/// Adds the pen's edge after `fromOffset`, up to `toOffset`.
void Band::AddRim(tagPOINT pivot, tagPOINT fromOffset, tagPOINT toOffset, int halvings) {
    if (halvings == 0 || !DiffersBy(fromOffset, toOffset, kLongestRimLine))
        return m_piece.Add(pivot + toOffset);
    const tagPOINT middle = m_pen.Vectors(fromOffset + toOffset).along;
    AddRim(pivot, fromOffset, middle, halvings - 1);
    AddRim(pivot, middle, toOffset, halvings - 1);
}

}  // namespace VekGfx::stroke
