// How paths are flattened, broken up and hatched before they are written.
#include <cmath>

#include "backend/gdi/orb/orb_test.h"
#include "backend/gdi/orb/writer.h"
#include "import/metafile/orb/play_support.h"
#include "vekplatform/curve/bezier.h"
#include "vekplatform/curve/measure.h"

namespace orb_test {
namespace {

using vek::orb::Flatten;
using vek::orb::HatchSegments;

double DistanceToPolyline(const TamMath::Vector2d& p, const std::vector<tagPOINT>& line) {
    double best = 1e300;
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        const TamMath::Vector2d a = TamMath::ToVector(line[i]);
        const TamMath::Vector2d b = TamMath::ToVector(line[i + 1]);
        const TamMath::Vector2d d = b - a;
        const double length2 = d.x * d.x + d.y * d.y;
        const double t = length2 > 0 ? std::clamp(((p.x - a.x) * d.x + (p.y - a.y) * d.y) / length2, 0.0, 1.0) : 0;
        best = std::min(best, std::hypot(p.x - a.x - t * d.x, p.y - a.y - t * d.y));
    }
    return best;
}

/// Writes one path with a uniform fill to the back end alone.
Written WriteFilled(const ORBWriterSettings& settings, const std::vector<tagPOINT>& points,
                    const std::vector<NODETYPE>& types) {
    TOV_FILL fill(CLR_COLORSPEC::MakeCMYK(0, 100, 0, 0));
    return WriteBare(settings, [&](IUDI* port) {
        DISPATTRIB bundle(&fill, nullptr);
        EXPECT_EQ(SendPath(port, &bundle, points, types), UDIRC_OK);
    });
}

TEST(OrbPipeline, FlatCurvesStayNearTheCurve) {
    const std::vector<std::vector<tagPOINT>> curves{
        {{254000, 0}, {254000, 140284}, {140284, 254000}, {0, 254000}},
        {{0, 0}, {254000, 254000}, {-254000, 254000}, {0, 0}},  // A loop whose ends coincide.
        {{0, 0}, {2540000, 0}, {-2540000, 100}, {5000, 0}},
    };
    const NODETYPE types[4] = {vek::kClosedStartNode, vek::kNodeControl, vek::kNodeControl, vek::kClosingCurveNode};
    for (int tolerance : {1, 2, 10}) {
        for (const auto& curve : curves) {
            const vek::orb::FlatPath flat = Flatten(curve.data(), types, 4, tolerance);
            ASSERT_GT(flat.points.size(), 3u);
            EXPECT_EQ(flat.types.front(), vek::kClosedStartNode);
            EXPECT_TRUE(vek::IsClosed(flat.types.back()));
            const TamMath::CubicBezier bezier(curve.data());
            for (int i = 0; i <= 1000; ++i)
                EXPECT_LE(DistanceToPolyline(bezier.At(i / 1000.0), flat.points), (tolerance + 3) * 254.0)
                    << tolerance << " " << i;
        }
    }
    // Moves are never dropped, and a repeated closing node hands its flag on.
    const tagPOINT twice[5] = {{0, 0}, {100, 0}, {100, 0}, {100, 0}, {200, 0}};
    const NODETYPE twiceTypes[5] = {vek::kOpenStartNode, vek::kLineNode, vek::kClosingLineNode, vek::kOpenStartNode,
                                    vek::kLineNode};
    const vek::orb::FlatPath kept = Flatten(twice, twiceTypes, 5, 1);
    EXPECT_EQ(kept.points.size(), 4u);
    EXPECT_TRUE(vek::IsClosed(kept.types[1]));
    EXPECT_TRUE(vek::IsStart(kept.types[2]));

    // A path too long to flatten has its curves replaced by their chords, and the closing one still closes it.
    std::vector<tagPOINT> wave{{0, 0}};
    std::vector<NODETYPE> waveTypes{vek::kClosedStartNode};
    for (int i = 0; i < 2731; ++i) {
        const int32_t x = i * 2540;
        for (const tagPOINT p : {tagPOINT{x + 800, 25400}, tagPOINT{x + 1700, -25400}, tagPOINT{x + 2540, 0}})
            wave.push_back(p);
        for (const NODETYPE t : {vek::kNodeControl, vek::kNodeControl, vek::kCurveNode})
            waveTypes.push_back(t);
    }
    waveTypes.back() = vek::kClosingCurveNode;
    const vek::orb::FlatPath chords = Flatten(wave.data(), waveTypes.data(), static_cast<int>(wave.size()), 1);
    ASSERT_EQ(chords.points.size(), 2732u);
    EXPECT_EQ(chords.points.back().x, 2731 * 2540);
    EXPECT_TRUE(vek::IsClosed(chords.types.back()));
}

TEST(OrbPipeline, LongPathsAreBrokenIntoPiecesThatCoverThem) {
    ORBWriterSettings settings = CurveSettings();
    settings.maxPoints = 10;
    std::vector<tagPOINT> points;
    std::vector<NODETYPE> types;
    for (int i = 0; i < 13; ++i) {
        const double a = i * 2 * 3.14159265358979 / 13;
        points.push_back({static_cast<int32_t>(std::lround(254000 * std::cos(a))),
                          static_cast<int32_t>(std::lround(254000 * std::sin(a)))});
        types.push_back(i == 0 ? vek::kClosedStartNode : i == 12 ? vek::kClosingLineNode : vek::kLineNode);
    }
    const Written file = WriteFilled(settings, points, types);
    EXPECT_THAT(file.text, ::testing::StartsWith("@PexorMF 401 0 0 500 500\r\n{\r\n@u\r\n@u\r\n"));
    EXPECT_THAT(file.text, ::testing::EndsWith("@U\r\n@U\r\n}\r\n"));
    const Played played = Play(file.text);
    double area = 0;
    const auto pieces = played.Only(UDIMSG_POLYCURVE);
    ASSERT_GE(pieces.size(), 2u);
    for (const auto& piece : pieces) {
        EXPECT_LE(piece.points.size(), 11u);
        area += std::abs(VekCrv::GetArea(piece.Path()));
    }
    const double whole = std::abs(VekCrv::GetArea({points.data(), types.data(), points.size()}));
    EXPECT_NEAR(area, whole, whole * 0.01);
}

TEST(OrbPipeline, CompoundFillsAreCutIntoBandsThatLeaveHolesOpen) {
    ORBWriterSettings settings = CurveSettings();
    settings.compoundFills = 0;
    const std::vector<tagPOINT> points{{0, 0},          {254000, 0},    {254000, 254000}, {0, 254000},
                                       {0, 0},          {63500, 63500}, {63500, 190500},  {190500, 190500},
                                       {190500, 63500}, {63500, 63500}};
    const std::vector<NODETYPE> types{vek::kClosedStartNode, vek::kLineNode,        vek::kLineNode, vek::kLineNode,
                                      vek::kClosingLineNode, vek::kClosedStartNode, vek::kLineNode, vek::kLineNode,
                                      vek::kLineNode,        vek::kClosingLineNode};
    const Written file = WriteFilled(settings, points, types);
    const Played played = Play(file.text);
    const auto pieces = played.Only(UDIMSG_POLYCURVE);
    ASSERT_GE(pieces.size(), 2u) << file.text;
    double area = 0;
    for (const auto& piece : pieces) {
        EXPECT_TRUE(vek::IsClosed(piece.nodeTypes.back()));
        area += std::abs(VekCrv::GetArea(piece.Path()));
    }
    EXPECT_NEAR(area, 254000.0 * 254000 - 127000.0 * 127000, 254000.0 * 254000 * 0.01) << file.text;
}

TEST(OrbPipeline, PlotterWeldDropsTheTwistedLobe) {
    // A figure eight whose small lobe runs the other way round: the weld drops that lobe.
    const std::vector<tagPOINT> points{{0, 0}, {254000, 127000}, {254000, 0}, {0, 254000}, {0, 0}};
    const std::vector<NODETYPE> types{vek::kClosedStartNode, vek::kLineNode, vek::kLineNode, vek::kLineNode,
                                      vek::kClosingLineNode};
    ORBWriterSettings settings;
    settings.fillAsOutline = 1;
    settings.weld = 1;
    const Written file = WriteFilled(settings, points, types);
    double area = 0;
    int lobes = 0;
    for (const auto& piece : Play(file.text).Only(UDIMSG_POLYCURVE)) {
        for (const vek::Subpath& lobe : vek::Subpaths(piece.Path())) {
            area += std::abs(VekCrv::GetArea(lobe));
            ++lobes;
        }
    }
    const double largeLobe = 0.5 * 254000 * (254000 * 2 / 3.0);
    EXPECT_EQ(lobes, 1) << file.text;
    EXPECT_NEAR(area, largeLobe, largeLobe * 0.01) << file.text;
}

TEST(OrbPipeline, HatchLinesFillTheShape) {
    const std::vector<tagPOINT> square{{0, 0}, {254000, 0}, {254000, 254000}, {0, 254000}, {0, 0}};
    const std::vector<NODETYPE> types{vek::kClosedStartNode, vek::kLineNode, vek::kLineNode, vek::kLineNode,
                                      vek::kClosingLineNode};
    for (int32_t angle : {0, 900, 300}) {
        const auto lines = HatchSegments(square.data(), types.data(), 5, angle, 100 * 254);
        double length = 0;
        for (const auto& [a, b] : lines) {
            for (const tagPOINT& p : {a, b}) {
                EXPECT_GE(p.x, -1);
                EXPECT_LE(p.x, 254001);
                EXPECT_GE(p.y, -1);
                EXPECT_LE(p.y, 254001);
            }
            length += std::hypot(double(b.x) - a.x, double(b.y) - a.y);
        }
        EXPECT_NEAR(length * 100 * 254, 254000.0 * 254000, 254000.0 * 254000 * 0.12) << angle;
        if (angle == 0) {
            EXPECT_EQ(lines.size(), 9u);
        }
    }
    EXPECT_TRUE(HatchSegments(square.data(), types.data(), 5, 0, 0).empty());
    EXPECT_TRUE(HatchSegments(square.data(), types.data(), 5, 0, -254).empty());

    ORBWriterSettings settings;
    settings.fillAsOutline = 1;
    settings.hatchMode = 2;
    settings.hatchSpacing = 100;
    settings.hatchAngle1 = 0;
    settings.hatchAngle2 = 900;
    const Written file = WriteFilled(settings, square, types);
    const Played played = Play(file.text);
    EXPECT_EQ(played.Only(UDIMSG_POLYCURVE).size(), 18u);
    EXPECT_EQ(played.Ids().front(), UDIMSG_BEGINGROUP);
    EXPECT_EQ(played.Ids().back(), UDIMSG_ENDGROUP);
}

// A scan line through a corner of the outline, its first node or a level edge included, still gives the line inside.
TEST(OrbPipeline, HatchLinesThroughCornersAreKept) {
    constexpr int32_t kHalf = 127000;
    constexpr int32_t kWhole = 254000;
    const struct {
        const char* name;
        std::vector<tagPOINT> points;
        tagPOINT from, to;
    } cases[] = {
        {"diamond from its left corner",
         {{0, kHalf}, {kHalf, 0}, {kWhole, kHalf}, {kHalf, kWhole}, {0, kHalf}},
         {0, kHalf},
         {kWhole, kHalf}},
        {"step with a level edge on the line",
         {{0, 0}, {kWhole, 0}, {kWhole, kHalf}, {kHalf, kHalf}, {kHalf, kWhole}, {0, kWhole}, {0, 0}},
         {0, kHalf},
         {kHalf, kHalf}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<NODETYPE> types(c.points.size(), vek::kLineNode);
        types.front() = vek::kClosedStartNode;
        types.back() = vek::kClosingLineNode;
        const auto lines = HatchSegments(c.points.data(), types.data(), static_cast<int>(types.size()), 0, 100 * 254);
        ASSERT_EQ(lines.size(), 9u);
        // The fifth line down lies on the corners.
        const auto& [a, b] = lines[4];
        EXPECT_EQ(std::min(a.x, b.x), c.from.x);
        EXPECT_EQ(std::max(a.x, b.x), c.to.x);
        EXPECT_EQ(a.y, c.from.y);
        EXPECT_EQ(b.y, c.from.y);
    }
}
}  // namespace
}  // namespace orb_test
