// Pattern tiles: recorded while the file plays, and drawn back when a port fills a shape with them.
#include "import/metafile/orb/play_support.h"
#include "support/skia_port.h"
#include "vekgfx/core/fill.h"
#include "vekplatform/math/rect.h"

namespace orb_test {
namespace {

using support::Rgba;
using support::SkiaPort;

// One tile is 32 file units, 20.32 pixels of the port; its left half is red.
constexpr int32_t kTile = 32 * 254;

bool Reddish(const Rgba& c) {
    return c.alpha == 255 && c.red > 200 && c.green < 80 && c.blue < 80;
}

int DrawHalfTile(IUDI* port, HMEM, void*) {
    TOV_FILL fill(CLR_COLORSPEC::MakeCMYK(0, 100, 100, 0));
    DISPATTRIB bundle(&fill, nullptr);
    tagRECT box{};
    UDI_RECTANGLE rect(&bundle, kTile / 4, kTile / 2, kTile / 2, kTile, 0, 0, &box);
    return port->ObjectConductor(UDIMSG_RECTANGLE, &rect) == UDIRC_OK;
}

/// A square of 40 x 40 pixels filled with the pattern, as the text-metafile port writes it.
std::string WrittenPatternSquare() {
    ORBWriterSettings settings = CurveSettings();
    settings.patternFills = 1;
    UDI_ORB_PORT_PARAM params;
    params.settings = &settings;
    params.stream = TamUtils::MemStream::Create();
    params.fillContent = &DrawHalfTile;
    CORBGlue port(&params);
    TOV_FILL pattern;
    pattern.SetType(TovFillType::Vector);
    pattern.GetVector().tiling.width = kTile;
    pattern.GetVector().tiling.height = kTile;
    pattern.GetVector().mappingRect = {0, kTile, kTile, 0};
    DISPATTRIB patterned(&pattern, nullptr);
    const int32_t side = SkiaPort::Length(40);
    EXPECT_EQ(SendPath(&port, &patterned, {{0, 0}, {side, 0}, {side, side}, {0, side}},
                       {vek::kClosedStartNode, vek::kLineNode, vek::kLineNode, vek::kClosingLineNode}),
              UDIRC_OK);
    EXPECT_EQ(port.Destroy(), UDIRC_OK);
    std::vector<uint8_t> bytes;
    params.stream.Rewind();
    params.stream.ReadToEnd(bytes);
    return std::string(bytes.begin(), bytes.end());
}

int PlayInto(IUDI* port, const std::string& text) {
    return ORB2UDI_PlayFromFile(port, TamUtils::MemStream::Create(std::vector<uint8_t>(text.begin(), text.end())));
}

TEST(OrbTiles, AWrittenPatternFillPlaysBackWithItsTile) {
    const std::string text = WrittenPatternSquare();
    ASSERT_THAT(text, ::testing::HasSubstr("@vF "));
    SkiaPort port(40, 40);
    ASSERT_TRUE(port.get());
    EXPECT_EQ(PlayInto(port, text), 1);
    const support::Picture pixels = port.Pixels();
    // Red in the left half of each tile, not in the right half: the tile's content, repeated, and no grey.
    for (const int y : {5, 15, 25, 35}) {
        SCOPED_TRACE(y);
        EXPECT_TRUE(Reddish(pixels.At(5, y)));
        EXPECT_TRUE(Reddish(pixels.At(25, y)));
        EXPECT_FALSE(Reddish(pixels.At(15, y)));
        EXPECT_FALSE(Reddish(pixels.At(35, y)));
        const Rgba right = pixels.At(15, y);
        EXPECT_FALSE(right.alpha == 255 && right.red == right.green && right.green == right.blue && right.red < 200);
    }
}

TEST(OrbTiles, NestedAndUnfinishedTilesLeaveThePortAsItWas) {
    // The inner tile closes before the outer one draws its blue quarter.
    const std::string tiles =
        "@PexorMF 401 0 0 63 63\r\n{\r\n"
        "@vF 8128 8128 0 0 0 0 0 8128 8128 0\r\n"
        "@vF 4064 4064 0 0 0 0 0 4064 4064 0 {\r\n@uF 0 255 255 0\r\n@r 4 4 8 8 0 0\r\n}\r\n"
        "@uF 255 255 0 0\r\n@r 8 8 16 16 0 0\r\n}\r\n"
        "@xO\r\n@r 31 31 63 63 0 0\r\n";
    for (const std::string& text : {tiles + "}\r\n",
                                    // The file ends inside the first tile, and inside the second.
                                    tiles.substr(0, tiles.find("@uF 255")), tiles.substr(0, tiles.find("@r 4 4"))}) {
        SCOPED_TRACE(text);
        SkiaPort port(40, 40);
        TOV_CALLBACK_DATA before;
        port->Request(UDIREQ_GETCALLBACKDATA, &before, nullptr);
        const bool whole = text == tiles + "}\r\n";
        const int result = PlayInto(port, text);
        if (whole) {
            EXPECT_EQ(result, 1);
            // The outer tile holds only its blue quarter, every 20.32 pixels; the inner one stays out of it.
            const support::Picture pixels = port.Pixels();
            auto blue = [](const Rgba& c) { return c.alpha == 255 && c.blue > 120 && c.red < 100 && c.green < 100; };
            for (const tagPOINT p : {tagPOINT{5, 5}, {25, 5}, {5, 25}, {25, 25}})
                EXPECT_TRUE(blue(pixels.At(p.x, p.y))) << p.x << " " << p.y;
            for (const tagPOINT p : {tagPOINT{15, 5}, {5, 15}, {15, 15}, {35, 35}}) {
                EXPECT_FALSE(blue(pixels.At(p.x, p.y))) << p.x << " " << p.y;
                EXPECT_FALSE(Reddish(pixels.At(p.x, p.y))) << p.x << " " << p.y;
            }
        }
        TOV_CALLBACK_DATA after;
        port->Request(UDIREQ_GETCALLBACKDATA, &after, nullptr);
        EXPECT_EQ(after.drawVector, before.drawVector);
        EXPECT_EQ(after.userData, before.userData);
        // Whatever the file left open draws nothing, and the port still draws after it.
        TOV_FILL blue(CLR_COLORSPEC::MakeCMYK(100, 100, 0, 0));
        EXPECT_EQ(support::DrawShape(port, SkiaPort::Box(0, 0, 2, 2), &blue), UDIRC_OK);
        EXPECT_GT(port.Pixels().At(1, 1).blue, 100);
    }
}

TEST(OrbTiles, AShapeInsideATileIsDrawnWithThePatternOfAnotherTile) {
    // The inner tile of 16 file units has a cyan quarter; the outer tile of 32 is all filled with the inner tile,
    // and the whole page with the outer one. So a quarter of the page is cyan, in squares of 5 pixels.
    const std::string text =
        "@PexorMF 401 0 0 63 63\r\n{\r\n"
        "@vF 8128 8128 0 0 0 0 0 8128 8128 0\r\n"
        "@vF 4064 4064 0 0 0 0 0 4064 4064 0 {\r\n@uF 255 0 0 0\r\n@r 4 4 8 8 0 0\r\n}\r\n"
        "@r 16 16 32 32 0 0\r\n}\r\n"
        "@xO\r\n@r 32 32 64 64 0 0\r\n}\r\n";
    SkiaPort port(40, 40);
    ASSERT_TRUE(port.get());
    EXPECT_EQ(PlayInto(port, text), 1);
    const support::Picture pixels = port.Pixels();
    int cyan = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            const Rgba c = pixels.At(x, y);
            cyan += c.alpha == 255 && c.red < 100 && c.green > 150 && c.blue > 150 ? 1 : 0;
        }
    }
    EXPECT_GT(cyan, 300);
    EXPECT_LT(cyan, 500);
}

/// A back end that keeps where each rectangle or poly-curve lies.
support::RecordingBackEnd* PlacingBackEnd(std::vector<tagRECT>& places) {
    auto* backEnd = new support::RecordingBackEnd;
    backEnd->script.onMessage = [&places](UDIMSG_TYPE id, void* payload) {
        if (id == UDIMSG_RECTANGLE) {
            const auto& r = *static_cast<const UDI_RECTANGLE*>(payload);
            places.push_back(
                {r.centerX - r.width / 2, r.centerY - r.height / 2, r.centerX + r.width / 2, r.centerY + r.height / 2});
        }
        if (id == UDIMSG_POLYCURVE)
            places.push_back(TamMath::GetPointsBBox(static_cast<const UDI_POLYCURVE*>(payload)->Path().points));
    };
    return backEnd;
}

TEST(OrbTiles, TileContentFarFromTheOriginIsDrawnBackWhereTheFileHasIt) {
    // A tile of 80 inches with a small square 36 inches out, further than a short coordinate reaches.
    const std::string square = "@uF 0 255 255 0\r\n@r 72000 72000 20 20 0 0\r\n";
    const std::string tile = "@vF 20320000 20320000 0 0 0 0 0 20320000 20320000 0 {\r\n" + square + "}\r\n";
    std::vector<tagRECT> drawn;
    const udi::PortPtr drawnPort(UDICreatePort(PlacingBackEnd(drawn), {}));
    int tilesDrawn = 0;
    auto* backEnd = new support::RecordingBackEnd;
    backEnd->script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
        if (id != UDIMSG_RECTANGLE)
            return;
        const TOV_FILL* fill = SimpleFillOrNull(static_cast<const UDI_RECTANGLE*>(payload)->attrib);
        if (!fill || fill->GetType() != TovFillType::Vector)
            return;
        const TOV_CALLBACK_DATA callbacks = CallbacksOf(*backEnd);
        ASSERT_TRUE(callbacks.drawVector);
        tilesDrawn += callbacks.drawVector(drawnPort.get(), fill->GetVector().data, callbacks.userData);
    };
    const udi::PortPtr port(UDICreatePort(backEnd, {}));
    const std::string text = "@PexorMF 401 0 0 63 63\r\n{\r\n" + tile + "@r 0 0 10 10 0 0\r\n}\r\n";
    ASSERT_EQ(PlayInto(port.get(), text), 1);
    ASSERT_EQ(tilesDrawn, 1);

    std::vector<tagRECT> direct;
    const udi::PortPtr directPort(UDICreatePort(PlacingBackEnd(direct), {}));
    ASSERT_EQ(PlayInto(directPort.get(), "@PexorMF 401 0 0 63 63\r\n{\r\n" + square + "}\r\n"), 1);
    ASSERT_EQ(direct.size(), 1U);
    ASSERT_EQ(drawn.size(), 1U);
    EXPECT_EQ(drawn[0], direct[0]);
    EXPECT_GT(drawn[0].left, 32767 * 254);
}

}  // namespace
}  // namespace orb_test
