// Bands are ribs across the path, joined at their ends.
#include "render/outline/variable/variable_band.h"

#include <algorithm>
#include <cmath>

using TamMath::ToVector;

namespace VekGfx::stroke {
namespace {

/// The steps along a segment whose widths are eased.
constexpr int kLeastSteps = 16;
constexpr int kMostSteps = 64;

struct Rib {
    tagPOINT side1;
    tagPOINT side2;
};

tagPOINT PointBetween(tagPOINT from, tagPOINT to, double share) {
    return TamMath::ToPoint(TamMath::Lerp(ToVector(from), ToVector(to), share));
}

/// Adds the stations after the last one, up to `to`.
void AddSteps(std::vector<Station>& stations, const Station& to, int steps) {
    const Station from = stations.back();
    for (int step = 1; step < steps; ++step) {
        const double share = static_cast<double>(step) / steps;
        stations.push_back({PointBetween(from.point, to.point, share),
                            PointBetween(from.direction, to.direction, share),
                            std::lerp(from.distance, to.distance, share)});
    }
    stations.push_back(to);
}

/// The stations at the points of a flattened cubic. Their directions have one length, so that they can be mixed.
std::vector<Station> CurveStations(const VariableSegmentWidths& widths, const vek::Segment& segment,
                                   std::span<const tagPOINT> polyline) {
    constexpr double kDirectionLength = 1 << 16;
    const auto unit = [](tagPOINT direction) { return WithLength(direction, kDirectionLength); };
    std::vector<Station> stations{{polyline[0], unit(StartDirection(segment)), 0}};
    for (size_t i = 1; i < polyline.size(); ++i) {
        const tagPOINT arriving = Direction(polyline[i - 1], polyline[i]);
        const tagPOINT direction = i + 1 < polyline.size()
                                       ? unit(arriving) + unit(Direction(polyline[i], polyline[i + 1]))
                                       : EndDirection(segment);
        stations.push_back({polyline[i], IsZero(direction) ? stations.back().direction : unit(direction),
                            stations.back().distance + Distance(polyline[i - 1], polyline[i])});
    }
    const double length = std::max(stations.back().distance, 1.0);
    for (Station& station : stations)
        station.distance = std::lerp(widths.segStart, widths.segEnd, station.distance / length);
    return stations;
}

Station StationBetween(const Station& from, const Station& to, tagPOINT point) {
    const double share = DistanceAlongChord(from.point, 0, to.point, 1, point);
    return {point, PointBetween(from.direction, to.direction, share), std::lerp(from.distance, to.distance, share)};
}

/// Where two ribs cross, if they do.
std::optional<tagPOINT> FoldBetween(const Rib& a, const Rib& b) {
    const auto straddles = [](const Rib& line, const Rib& rib) {
        const tagPOINT along = line.side2 - line.side1;
        return Cross(along, rib.side1 - line.side1) * Cross(along, rib.side2 - line.side1) < 0;
    };
    if (!straddles(a, b) || !straddles(b, a))
        return std::nullopt;
    const auto crossing = Crossing(a.side1, a.side2 - a.side1, b.side1, b.side2 - b.side1);
    return crossing ? std::optional(TamMath::ToPoint(*crossing)) : std::nullopt;
}

/// A fan of very thin triangles would show pale on a port that smooths the edges of each.
bool IsSliver(const Rib& a, const Rib& b) {
    constexpr double kLeastTangent = 0.2;
    return std::abs(Cross(a.side2 - a.side1, b.side2 - b.side1)) <
           kLeastTangent * Dot(a.side2 - a.side1, b.side2 - b.side1);
}

/// Along side 1 from the far end back to the start, then along side 2. A straight band that was not sampled starts
/// on side 2 instead, and so runs the other way round.
void ClosedRingFromSides(std::span<const Rib> ribs, bool fromSide2, Piece& out) {
    out.Clear();
    for (auto rib = ribs.rbegin(); rib != ribs.rend(); ++rib)
        out.Add(fromSide2 ? rib->side2 : rib->side1);
    for (const Rib& rib : ribs)
        out.Add(fromSide2 ? rib.side1 : rib.side2);
    out.Close();
}

/// Whether a side, or the height over the longest, is shorter than one unit.
bool IsDegenerateTriangle(tagPOINT a, tagPOINT b, tagPOINT c) {
    const auto [shortest, longest] = std::minmax({Length(b - a), Length(c - b), Length(a - c)});
    return shortest < 1 || std::abs(Cross(b - a, c - a)) < longest;
}

}  // namespace

std::vector<Station> SampleLine(const VariableSegmentWidths& widths, uint32_t penWidth, Station from, Station to) {
    int steps = 1;
    const uint32_t halfWidth = penWidth / 2;  // in whole units
    if (widths.smooth && penWidth != 0)
        steps = penWidth < 2 ? kMostSteps : vek::Round(Distance(from.point, to.point) / halfWidth);
    std::vector<Station> stations{from};
    AddSteps(stations, to, steps > 1 ? std::clamp(steps, kLeastSteps, kMostSteps) : 1);
    return stations;
}

std::vector<Station> SampleCurve(const VariableSegmentWidths& widths, const vek::Segment& segment,
                                 const DashStretch& stretch) {
    const std::vector<Station> corners = CurveStations(widths, segment, stretch.polyline);
    std::vector<Station> stations{
        StationBetween(corners[stretch.firstLine], corners[stretch.firstLine + 1], stretch.from)};
    // A flat curve has too few corners of its own to show its widths.
    const auto addUpTo = [&](const Station& to) {
        const double share = (to.distance - stations.back().distance) / (widths.segEnd - widths.segStart);
        AddSteps(stations, to, std::clamp(vek::Round(share * kMostSteps), 1, kMostSteps));
    };
    for (size_t corner = stretch.firstLine + 1; corner <= stretch.lastLine; ++corner)
        addUpTo(corners[corner]);
    addUpTo(StationBetween(corners[stretch.lastLine], corners[stretch.lastLine + 1], stretch.to));
    return stations;
}

void BuildVariableBand(const VariableSegmentWidths& widths, const Pen& pen, uint32_t penWidth,
                       std::span<const Station> stations, bool straight, Piece& out,
                       const std::function<void()>& send) {
    const bool unsampled = straight && stations.size() == 2;
    std::vector<Rib> ribs;
    const auto sendRibs = [&] {
        if (ribs.size() > 1) {
            ClosedRingFromSides(ribs, unsampled && ribs.size() == 2, out);
            send();
        }
        ribs.clear();
    };
    const auto sendTriangle = [&](tagPOINT a, tagPOINT b, tagPOINT c) {
        out.Set({a, b, c, a});
        send();
    };
    for (const Station& station : stations) {
        const SideWidths sides = EvaluateSegmentWidths(widths, station.distance);
        const SideOffsets offsets = SideOffsetsFromWidths(penWidth, sides.x, sides.y, pen.Offset(station.direction));
        const Rib rib{station.point + offsets.side1, station.point + offsets.side2};
        // Behind a fold the ring would run the other way round, and cancel the ink that it overlaps.
        if (const auto fold = ribs.empty() ? std::nullopt : FoldBetween(ribs.back(), rib)) {
            const Rib last = ribs.back();
            if (&station != &stations.back() && IsSliver(last, rib))
                continue;
            sendRibs();
            sendTriangle(*fold, last.side1, rib.side1);
            sendTriangle(*fold, last.side2, rib.side2);
        }
        ribs.push_back(rib);
    }
    sendRibs();
}

size_t CornerJoinPolygon(const Corner& corner, const Pen& pen, const VariableWidthContext& context, Piece& out) {
    out.Clear();
    const tagPOINT arriving = Direction(corner.previous, corner.point);
    const tagPOINT leaving = Direction(corner.point, corner.next);
    const double turn = Cross(arriving, leaving);
    // A path that goes on all but straight leaves no gap between its bands worth filling.
    constexpr double kLeastTurn = 0.001;
    if (turn == 0 || context.penWidth == 0 || std::atan2(std::abs(turn), Dot(arriving, leaving)) <= kLeastTurn)
        return 0;
    const auto outerEdge = [&](tagPOINT direction) {
        const SideOffsets offsets =
            SideOffsetsFromWidths(context.penWidth, context.side1, context.side2, pen.Offset(direction));
        return corner.point + ((turn > 0) == pen.IsMirrored() ? offsets.side1 : offsets.side2);
    };
    const tagPOINT from = outerEdge(arriving);
    const tagPOINT to = outerEdge(leaving);
    if (!IsDegenerateTriangle(from, corner.point, to))
        out.Set({corner.point, from, to, corner.point});
    return out.size();
}

}  // namespace VekGfx::stroke
