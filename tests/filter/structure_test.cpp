// The filters that take containers, visual effects and tables apart.
#include <gmock/gmock.h>

#include <array>
#include <map>
#include <random>

#include "filter/table/border_line.h"
#include "port/send.h"
#include "support/path_oracle.h"
#include "support/platform/colors.h"
#include "support/recording_port.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/visual/fill_visual.h"
#include "vekgfx/port.h"
#include "vekplatform/math/rect.h"

namespace {

using namespace support;
using namespace VekGfx;
using testing::ElementsAre;

// Sends containers, visual effects and tables through a port whose back end refuses them, and
// checks the simpler messages that arrive in their place. The fixture clears the log once the port
// is built, so that indexes count from a test's own first message. The table tests send cells
// through a small helper and read the borders back as polycurves. The last two tests need no port:
// they fill a border line directly and compare it with a plain model. The random tests use fixed
// seeds, so a failing round can be repeated.
const CLR_COLORSPEC kRed = CLR_COLORSPEC::MakeRGB(255, 0, 0);

class Expansion : public testing::Test {
protected:
    Expansion() {
        m_backEnd->script.Refuse({UDIEFFECT_CONTAINER, UDIEFFECT_TABLE, UDIEFFECT_VISUAL, UDIEFFECT_GLOBALTRANSFO});
        m_port.reset(UDICreatePort(m_backEnd, udi::PortColorContext(DefaultContext())));
        Log().Clear();
    }

    PortLog& Log() { return *m_backEnd->log; }
    std::vector<RecordedMessage> Shapes() { return Log().Only(UDIMSG_POLYCURVE); }

    // The frame is left, top, right, bottom with y growing upwards, so the top is the larger
    // number. A null outline is a side without a border.
    void Cell(const tagRECT& frame, TOV_OUTLINE* left, TOV_OUTLINE* top, TOV_OUTLINE* right, TOV_OUTLINE* bottom) {
        Send<UDIMSG_BEGINTABLECELL>(*m_port, UDI_TABLECELL{{nullptr, nullptr, left, top, right, bottom, frame, frame}});
        Send<UDIMSG_ENDTABLECELL>(*m_port);
    }

    RecordingBackEnd* m_backEnd = new RecordingBackEnd;
    udi::PortPtr m_port;
    TOV_FILL m_fill{kRed};
    TOV_OUTLINE m_outline{kRed, 1000};
    DISPATTRIB m_bundle{&m_fill, &m_outline};
};

TEST_F(Expansion, AContainerShowsItsContentInEachVisiblePiece) {
    VekCrv::Polycurve path = JoinedPaths({BoxPath(0, 0, 10, 10), BoxPath(500, 0, 510, 10), BoxPath(20, 0, 30, 10)});
    // Copied because the types are changed below. Each box has five nodes, so the three boxes
    // begin at 0, 5 and 10.
    std::vector<NODETYPE> types(vek::PathView(path).types.begin(), vek::PathView(path).types.end());
    types[0] |= vek::kNodeLetter, types[5] |= vek::kNodeLetter, types[10] |= vek::kNodeLetter;
    m_backEnd->script.requests[UDIREQ_RECTVISIBLE] = [](void* box, void*) {
        return static_cast<tagRECT*>(box)->left < 100;
    };
    m_backEnd->script.Fail(UDIMSG_DRAWBELOWITEMCALLBACK, UDIRC_OK);
    TOV_CONTAINER container{.pending = 1, .drawsShape = 1};
    m_bundle.container = &container;
    const UDI_POLYCURVE shape(&m_bundle, {vek::PathView(path).points, types}, nullptr);

    constexpr auto kAdd = UDIMSG_ADDCLIPPINGREGION, kCall = UDIMSG_DRAWBELOWITEMCALLBACK;
    constexpr auto kRemove = UDIMSG_REMOVELASTCLIPPINGREGION, kShape = UDIMSG_POLYCURVE;
    EXPECT_EQ(Send(*m_port, shape), UDIRC_OK);
    // The fill comes first and the outline last, with the content between them once for each
    // visible piece. The box at 500 is answered as not visible, so the second region is the box at
    // 20.
    EXPECT_THAT(Log().Ids(), ElementsAre(kShape, kAdd, kCall, kRemove, kAdd, kCall, kRemove, kShape));
    EXPECT_TRUE(Shapes()[0].fill && !Shapes()[0].outline && Shapes()[1].outline);
    EXPECT_EQ(TamMath::GetPointsBBox(Log().Only(kAdd)[1].points).left, 20);
    EXPECT_EQ(container.pending, 0u);

    Log().Clear();
    container.drawsShape = 0;
    m_backEnd->script.Fail(kCall);
    EXPECT_EQ(Send(*m_port, shape), UDIRC_STOPPED);
    // The failed callback ends the walk: its region is still removed, but the other visible piece
    // is not visited.
    EXPECT_THAT(Log().Ids(), ElementsAre(kAdd, kCall, kRemove));
}

TEST_F(Expansion, AContainerGoesOnWholeToABackEndThatTakesNoClippingRegion) {
    m_backEnd->script.Fail(UDIMSG_ADDCLIPPINGREGION, UDIRC_NOTHANDLED);
    TOV_CONTAINER container{.pending = 1};
    m_bundle.container = &container;
    const VekCrv::Polycurve path = BoxPath(0, 0, 10, 10);
    const UDI_POLYCURVE shape(&m_bundle, path, nullptr);

    EXPECT_EQ(Send(*m_port, shape), UDIRC_OK);
    EXPECT_THAT(Log().Ids(), ElementsAre(UDIMSG_ADDCLIPPINGREGION, UDIMSG_POLYCURVE));
    EXPECT_TRUE(Shapes()[0].fill && Shapes()[0].outline);
    EXPECT_EQ(container.pending, 1u);
}

TEST_F(Expansion, AVisualThatTheBackEndRefusesRendersItselfBeforeThePlainShape) {
    TOV_VISUAL_FILL underlay(false, false);
    underlay.TovFill().index = TOV_VISUAL_RESOURCE<TOV_FILL>::kNone;
    underlay.GetFill() = TOV_FILL(CLR_COLORSPEC::MakeRGB(0, 0, 255));
    m_bundle.VisualElements() = {nullptr, &underlay};
    const UDI_RECTANGLE shape(&m_bundle, 0, 0, 100, 60, 0, 0, nullptr);

    EXPECT_EQ(Send(*m_port, shape), UDIRC_OK);
    ASSERT_EQ(Log().messages.size(), 2u);
    EXPECT_EQ(Shapes()[0].fill->GetUniform().color, underlay.GetFill().GetUniform().color);
    // The rectangle is given by its centre and size: 100 by 60 around 0, 0 reaches from -50 to 50
    // and from 30 down to -30.
    EXPECT_EQ(TamMath::GetPointsBBox(Shapes()[0].points), (tagRECT{-50, 30, 50, -30}));
    EXPECT_EQ(Log().messages[1].fill->GetUniform().color, kRed);

    Log().Clear();
    m_backEnd->script.Fail(UDIMSG_POLYCURVE);
    EXPECT_EQ(Send(*m_port, shape), UDIRC_FAILED);
    EXPECT_EQ(Log().messages.size(), 1u);
}

TEST_F(Expansion, SeparatedBordersAreOneRectangleOrSidesThatFillTheirCorners) {
    TOV_OUTLINE hairline(kRed, 762);
    Send<UDIMSG_BEGINTABLE>(*m_port, UDI_TABLE{});
    Cell({0, 5000, 9000, 0}, &m_outline, &m_outline, &m_outline, &m_outline);
    Cell({0, 5000, 9000, 0}, &hairline, &m_outline, nullptr, nullptr);
    Send<UDIMSG_ENDTABLE>(*m_port);

    ASSERT_EQ(Shapes().size(), 3u);
    EXPECT_EQ(Shapes()[0].points.size(), 5u);
    // The left side runs on by 500, half the top border's width of 1000, to fill the corner. The
    // top border starts at 0 with no overhang, because the left one is a hairline.
    EXPECT_THAT(Shapes()[1].points, ElementsAre(tagPOINT{0, 0}, tagPOINT{0, 5000}, tagPOINT{0, 5500}));
    EXPECT_THAT(Shapes()[2].points, ElementsAre(tagPOINT{0, 5000}, tagPOINT{9000, 5000}));
    EXPECT_EQ(Log().Only(UDIMSG_BEGINEXPANDED).size(), Log().Only(UDIMSG_ENDEXPANDED).size());
}

TEST_F(Expansion, ASharedBorderIsDrawnOnceAndLikeStretchesRunOn) {
    TOV_OUTLINE thin(kRed, 500);
    Send<UDIMSG_BEGINTABLE>(*m_port, UDI_TABLE{{}, 1});
    Cell({0, 5000, 9000, 0}, nullptr, &thin, &m_outline, nullptr);
    Cell({9000, 5000, 12000, 0}, &thin, &thin, nullptr, nullptr);
    // A later cell may still bring a stronger outline for a shared side, so the borders wait for
    // the end of the table.
    EXPECT_TRUE(Shapes().empty());
    Send<UDIMSG_ENDTABLE>(*m_port);

    ASSERT_EQ(Shapes().size(), 2u);
    EXPECT_EQ(Shapes()[0].outline->width, 1000);
    // At x = 9000 the first cell's right border of 1000 beats the second cell's left border of
    // 500. The two thin tops become one line through 9000.
    EXPECT_THAT(Shapes()[0].points, ElementsAre(tagPOINT{9000, 0}, tagPOINT{9000, 5000}));
    EXPECT_THAT(Shapes()[1].points, ElementsAre(tagPOINT{0, 5000}, tagPOINT{9000, 5000}, tagPOINT{12000, 5000}));
}

TEST_F(Expansion, EveryEdgeOfARandomGridIsDrawnOnceByItsWinner) {
    // Hairlines, so that no line overhangs. The wider wins, and of two as wide the one that came first.
    TOV_OUTLINE pens[] = {{kRed, 100}, {CLR_COLORSPEC::MakeRGB(0, 0, 255), 100}, {kRed, 300}};
    using Edges = std::map<std::array<int32_t, 4>, TOV_OUTLINE>;
    // Cuts a side into steps of one unit. It only counts upwards, so `from` must lie below or to
    // the left of `to` on a straight line, or the two never meet.
    const auto forEachEdge = [](tagPOINT from, tagPOINT to, auto visit) {
        for (tagPOINT next = from; from != to; from = next) {
            ++(from.x == to.x ? next.y : next.x);
            visit(Edges::key_type{from.x, from.y, next.x, next.y});
        }
    };

    std::mt19937 random(2);
    for (int round = 0; round < 30; ++round) {
        Edges expected, drawn;
        const auto side = [&](tagPOINT from, tagPOINT to) -> TOV_OUTLINE* {
            if (random() % 4 == 0)
                return nullptr;
            TOV_OUTLINE& pen = pens[random() % std::size(pens)];
            forEachEdge(from, to, [&](auto edge) {
                // Only a strictly wider pen replaces the one already there, so at equal width the
                // earlier cell keeps the edge.
                if (TOV_OUTLINE& winner = expected.try_emplace(edge, pen).first->second; pen.width > winner.width)
                    winner = pen;
            });
            return &pen;
        };
        Log().Clear();
        Send<UDIMSG_BEGINTABLE>(*m_port, UDI_TABLE{{}, 1});
        for (int32_t bottom = 0, top = 0; bottom < 6; bottom = top) {
            top += 1 + random() % 2;
            for (int32_t left = 0, right = 0; left < 8; left = right) {
                right += 1 + random() % 3;
                // C++ leaves the order in which the four sides are evaluated open. The winners do
                // not depend on it, since the sides of one cell have no edge in common.
                Cell({left, top, right, bottom}, side({left, bottom}, {left, top}), side({left, top}, {right, top}),
                     side({right, bottom}, {right, top}), side({left, bottom}, {right, bottom}));
            }
        }
        Send<UDIMSG_ENDTABLE>(*m_port);

        for (const RecordedMessage& line : Shapes()) {
            // An edge drawn twice is caught here, because it is already in the map; one left out
            // is caught by the comparison below.
            forEachEdge(line.points.front(), line.points.back(),
                        [&](auto edge) { EXPECT_TRUE(drawn.try_emplace(edge, *line.outline).second); });
        }
        ASSERT_TRUE(drawn == expected) << round;
    }
}

TEST_F(Expansion, NestedTablesTransformTheirContentAndCloseWhatWasLeftOpen) {
    MATRIX twice = TamMath::ConstructScaleMatrix(2, 2);
    const udi::TableBox box{.matrix = &twice, .frame = {0, 100, 100, 0}};
    for (int depth = 0; depth < 2; ++depth) {
        Send<UDIMSG_BEGINTABLE>(*m_port, UDI_TABLE{box});
        Send<UDIMSG_BEGINTABLECELL>(*m_port, UDI_TABLECELL{box});
    }
    Send(*m_port, UDI_POLYCURVE(&m_bundle, BoxPath(0, 0, 1, 1), nullptr));
    // The second ENDTABLE comes while the outer cell is open and must close that too. The last
    // ENDTABLECELL then finds nothing open and is still answered as done.
    for (const UDIMSG_TYPE id : {UDIMSG_ENDTABLECELL, UDIMSG_ENDTABLE, UDIMSG_ENDTABLE, UDIMSG_ENDTABLECELL})
        EXPECT_EQ(m_port->ObjectConductor(id, nullptr), UDIRC_OK);

    // Two tables and two cells each double the content, so 1 becomes 16. The inner cell's region
    // is not scaled by that cell's own matrix, so its right side is 100 * 8 = 800.
    EXPECT_EQ(TamMath::GetPointsBBox(Shapes().at(0).points).right, 16);
    EXPECT_EQ(TamMath::GetPointsBBox(Log().Only(UDIMSG_ADDCLIPPINGREGION).at(1).points).right, 800);
    EXPECT_EQ(Log().Only(UDIMSG_REMOVELASTCLIPPINGREGION).size(), 2u);
    EXPECT_EQ(Log().Only(UDIMSG_ENDGROUP).size(), 4u);
    EXPECT_EQ(m_port->GetFilter(UDIPORT_ZOOM), nullptr);
}

TEST(BorderLine, EachStretchKeepsTheStrongestOfItsBorders) {
    // From the weakest up: dashed, longer dashes, solid, wider, hidden.
    std::vector<TOV_OUTLINE> outlines{{kRed, 10}, {kRed, 10}, {kRed, 10}, {kRed, 20}, {}};
    for (const uint32_t i : {0, 1}) {
        outlines[i].type = kOutlineDotDash;
        outlines[i].dashes = {2, 0, {1 + i, 1}};
    }
    std::mt19937 random(1);
    for (int round = 0; round < 200; ++round) {
        Table::BorderLine line;
        std::vector<const TOV_OUTLINE*> expected(30), actual(30);
        for (int i = 0; i < 6; ++i) {
            const int start = random() % 30, end = random() % 31, rank = random() % 6;
            const TOV_OUTLINE* outline = rank < 5 ? &outlines[rank] : nullptr;
            line.AddBorderSegment(start, end, outline);
            // The outlines stand in one vector from the weakest up, so the higher address is the
            // stronger border and null counts as the weakest. An end at or before the start covers
            // nothing.
            for (int at = start; at < end; ++at)
                expected[at] = std::max(expected[at], outline, std::less<>());
        }
        for (const auto& [start, segment] : line.Segments()) {
            // Finding anything but null in a place would mean that two segments overlap.
            for (int at = start; at < segment.end; ++at)
                ASSERT_EQ(std::exchange(actual[at], segment.outline), nullptr);
        }
        ASSERT_EQ(actual, expected);
    }
}

TEST(BorderLine, AWalkFindsTheLargestOverhangOfTheSegmentsThatEndAtEachStation) {
    // A hairline asks for no overhang, nor does a border that draws nothing.
    const std::vector<TOV_OUTLINE> outlines{{kRed, 500}, {kRed, 1000}, {kRed, 3000}, {}};
    std::mt19937 random(3);
    for (int round = 0; round < 200; ++round) {
        Table::BorderLine line;
        for (int i = 0; i < 6; ++i) {
            const int start = random() % 30, end = random() % 31;
            line.AddBorderSegment(start, end, &outlines[random() % outlines.size()]);
        }
        Table::OverhangWalk walk(line);
        // Stations are asked in rising order with some left out, from one before to one after the
        // range of 0 to 30 that segments can take.
        for (int at = -1; at <= 31; at += 1 + random() % 2) {
            int32_t expected = 0;
            for (const auto& [start, segment] : line.Segments()) {
                // Segments on both sides of a station count: where one of width 1000 ends and one
                // of 3000 starts, the larger overhang is expected.
                if (start == at || segment.end == at)
                    expected = std::max(expected, Table::Overhang(segment.outline));
            }
            ASSERT_EQ(walk.At(at), expected) << round << " " << at;
            ASSERT_EQ(walk.At(at), expected) << "asked twice";
        }
    }
}

}  // namespace
