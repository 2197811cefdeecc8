// Documents made from a seed, drawn on every road that must show the same picture: the Skia port, the raster port,
// and the Skia port again from the 32-bit classic and the 64-bit display list.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "support/fills.h"
#include "support/images.h"
#include "support/platform/fonts.h"
#include "support/platform/picture_match.h"
#include "support/raster_port.h"
#include "support/skia_port.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/engine.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/lens.h"
#include "vekgfx/core/object_properties.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/payload/group_lens.h"
#include "vekgfx/core/preferences.h"
#include "vekgfx/displaylist.h"
#include "vekgfx/port.h"
#include "vekgfx/port/region.h"
#include "vekplatform/color/tint.h"
#include "vekplatform/curve/polycurve.h"
#include "vekplatform/font/style_bits.h"
#include "vekplatform/io/stream.h"
#include "vekplatform/math/matrix.h"

namespace {

using support::Picture;
using support::PixelGrid;
using support::RasterPort;
using support::Rgba;
using support::SkiaPort;
using support::Tolerance;

constexpr int kSide = 64;

/// What a road can carry. A feature that is off leaves its call out, and what it would hold is drawn all the same.
struct Features {
    bool tints = true;
    bool transparentGroups = true;
    /// Groups bounded by the page, so that the stages before a port that cannot draw them can compose them.
    bool boundedGroups = false;
    bool images = true;
    /// Fountains that the older fountain model cannot describe (conical ones, and stops that do not span the whole
    /// fountain), which the stages before a port that keeps only that model draw in bands.
    bool newerFountains = true;
};

/// Sends one document, the same for the same seed, through the exported calls.
class RandomDocument {
public:
    explicit RandomDocument(uint32_t seed) : m_seed(seed) {}

    void Send(IUDI* port, const Features& features = {}) {
        m_random.seed(m_seed);
        m_port = port;
        m_features = features;
        Shape();
        if (Chance(0.6))
            Clipped([&] { Shapes(2); });
        if (Chance(0.6))
            Turned([&] { Shapes(2); });
        if (Chance(0.5))
            Tinted([&] { Shapes(1); });
        if (Chance(0.6))
            Group([&] { Shapes(2); });
        if (Chance(0.6))
            Image();
        if (Chance(0.6))
            Text();
        Shape();
    }

private:
    int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    bool Chance(double p) { return std::bernoulli_distribution(p)(m_random); }
    int32_t Place() { return PixelGrid::Length(Between(4, kSide - 4)); }

    CLR_COLORSPEC Color() {
        return CLR_COLORSPEC::MakeRGB(static_cast<uint8_t>(Between(0, 255)), static_cast<uint8_t>(Between(0, 255)),
                                      static_cast<uint8_t>(Between(0, 255)));
    }

    TOV_FILL Fill() {
        if (Chance(0.5))
            return TOV_FILL(Color());
        static constexpr ClrFountainFillType kKinds[] = {ClrFountainFillType::Linear, ClrFountainFillType::Radial,
                                                         ClrFountainFillType::Conical,
                                                         ClrFountainFillType::Rectangular};
        TOV_FOUNTAINFILL fountain;
        const ClrFountainFillType kind = kKinds[Between(0, 3)];
        fountain.SetType(
            kind == ClrFountainFillType::Conical && !m_features.newerFountains ? ClrFountainFillType::Radial : kind);
        fountain.GetColors().Append(Color(), 0);
        const auto last = static_cast<uint16_t>(Between(30, 100));
        fountain.GetColors().Append(Color(), m_features.newerFountains ? last : CLR_FOUNTCOLOR::kEndPosition);
        return support::MakeFill(fountain);
    }

    /// None, or a solid line with round or square ends; dashes are left out, since the ports keep their own way of
    /// laying out a dash pattern.
    TOV_OUTLINE Outline() {
        if (Chance(0.4))
            return {};
        TOV_OUTLINE pen(Color(), PixelGrid::Length(Between(1, 4)));
        pen.cap = Chance(0.5) ? LineCap::Round : LineCap::Square;
        pen.join = Chance(0.5) ? LineJoin::Round : LineJoin::Miter;
        return pen;
    }

    void Shapes(int count) {
        for (int i = 0; i < count; ++i)
            Shape();
    }

    void Shape() {
        TOV_FILL fill = Fill();
        TOV_OUTLINE outline = Outline();
        DISPATTRIB bundle(&fill, &outline);
        const int32_t x = Place(), y = Place();
        const int32_t width = PixelGrid::Length(Between(8, 40)), height = PixelGrid::Length(Between(8, 40));
        tagRECT rect{x - width / 2, y + height / 2, x + width / 2, y - height / 2};
        const int32_t reach = outline.IsNone() ? 0 : 2 * outline.GetWidth(true);
        tagRECT box{rect.left - reach, rect.top + reach, rect.right + reach, rect.bottom - reach};
        switch (Between(0, 2)) {
            case 0: ASSERT_EQ(UDIRectangle(m_port, &bundle, x, y, width, height, 0, 0, &box, nullptr), UDIRC_OK); break;
            case 1: ASSERT_EQ(UDISimpleEllipseA(m_port, &bundle, &rect, &box, nullptr), UDIRC_OK); break;
            default: ASSERT_EQ(support::DrawShape(m_port, Curve(), bundle), UDIRC_OK);
        }
    }

    /// A closed figure of lines and cubics.
    VekCrv::Polycurve Curve() {
        VekCrv::Polycurve curve;
        curve.MoveTo({Place(), Place()});
        for (int i = Between(2, 5); i > 0; --i) {
            if (Chance(0.5))
                curve.LineTo({Place(), Place()});
            else
                curve.CubicTo({Place(), Place()}, {Place(), Place()}, {Place(), Place()});
        }
        curve.CloseLastSubpathWithOptionalLine();
        return curve;
    }

    void Clipped(const std::function<void()>& draw) {
        const VekCrv::Polycurve clip = Curve();
        UDIRGN region = UDIRGN::OverPath(clip);
        ASSERT_EQ(UDIAddClippingRegion(m_port, &region, kClipModeIntersect, 1, kClipAliasingPortDefault), UDIRC_OK);
        draw();
        ASSERT_EQ(UDIRemoveLastClippingRegion(m_port), UDIRC_OK);
    }

    void Turned(const std::function<void()>& draw) {
        MATRIX turn;
        UTLRotateMatrixAround(turn, Between(-180, 180) * 1'000'000, Place(), Place());
        ASSERT_EQ(UDIAddGlobalTransfo(m_port, &turn), UDIRC_OK);
        draw();
        ASSERT_EQ(UDIRestoreLastGlobalTransfo(m_port), UDIRC_OK);
    }

    void Tinted(const std::function<void()>& draw) {
        static constexpr TintKind kKinds[] = {TintKind::Invert, TintKind::Grayscale, TintKind::Multiply,
                                              TintKind::Overlay};
        TINT tint{.kind = kKinds[Between(0, 3)], .color = Color(), .amount = Between(200, TINT::kFullAmount)};
        if (!m_features.tints)
            return draw();
        ASSERT_EQ(UDIPushTint(m_port, &tint), UDIRC_OK);
        draw();
        ASSERT_EQ(UDIPopTint(m_port), UDIRC_OK);
    }

    /// A group seen through a uniform transparency.
    void Group(const std::function<void()>& draw) {
        UDIGROUPLENS lens;
        lens.lens.kind = LensKind::Bitmap;
        lens.lens.bitmap.SetFill(std::make_shared<TOV_FILL>(CLR_COLORSPEC::MakeGRAY(255)));
        lens.lens.bitmap.startPercent = lens.lens.bitmap.endPercent = Between(20, 80);
        lens.lens.bitmap.target = LensTarget::FillAndOutline;
        if (!m_features.transparentGroups)
            return draw();
        tagRECT page = PixelGrid::Rect(0, 0, kSide, kSide);
        OBJECT_PROP properties;
        if (m_features.boundedGroups)
            properties.bbox = &page;
        ASSERT_EQ(UDIBeginGroup(m_port, &properties), UDIRC_OK);
        ASSERT_EQ(UDIBeginGroupLens(m_port, &lens), UDIRC_OK);
        draw();
        ASSERT_EQ(UDIEndGroup(m_port), UDIRC_OK);
    }

    /// A small picture of smooth colours, upright and stretched over a box.
    void Image() {
        const Rgba from{static_cast<uint8_t>(Between(0, 255)), 90, 200},
            to{30, static_cast<uint8_t>(Between(0, 255)), 40};
        const Picture picture = support::DrawPicture(8, 8, [&](int x, int y) {
            const auto mix = [&](uint8_t a, uint8_t b) { return static_cast<uint8_t>(a + (b - a) * (x + y) / 14); };
            return Rgba{mix(from.red, to.red), mix(from.green, to.green), mix(from.blue, to.blue)};
        });
        const udi::ImagePtr image = support::ImageOf(picture);
        const int32_t x = Place(), y = Place(), side = PixelGrid::Length(Between(12, 32));
        tagRECT rect{0, side, side, 0};
        MATRIX matrix = TamMath::ConstructTranslationMatrix(x - side / 2.0, y - side / 2.0);
        tagRECT box{x - side / 2, y + side / 2, x + side / 2, y - side / 2};
        if (!m_features.images)
            return;
        DISPATTRIB bundle;
        ASSERT_EQ(
            UDIDrawImage(m_port, &bundle, image.get(), kImageKindOrdinary, &rect, &matrix, &rect, &box, 0, nullptr),
            UDIRC_OK);
    }

    /// A short line of large letters.
    void Text() {
        const std::u16string words[] = {u"Ag", u"Wave", u"xyz"};
        const std::u16string& text = words[Between(0, 2)];
        const int32_t size = PixelGrid::Length(Between(12, 22));
        const tagPOINT start{PixelGrid::Length(Between(2, 20)), PixelGrid::Length(Between(8, 48))};
        TOV_FILL fill(Color());
        const int32_t fontId = support::FontNumber(support::kSansFont);
        const FONTSTYLE style = vek::kFontNormal;
        const std::vector<CGlbChar> characters = CGlbChar::WStrToGlbStr(text);
        std::vector<tagPOINT> positions;
        for (size_t i = 0; i < characters.size(); ++i)
            positions.push_back({start.x + static_cast<int32_t>(i) * size * 3 / 5, start.y});
        tagRECT box{start.x, start.y + size, start.x + static_cast<int32_t>(characters.size()) * size,
                    start.y - size / 4};
        TOV_OUTLINE none;
        DISPATTRIB bundle(&fill, &none);
        MATRIX identity;
        ASSERT_EQ(UDISimpleWideText(m_port, &bundle, fontId, style, size, 0, &identity, positions.data(),
                                    characters.data(), static_cast<int32_t>(characters.size()), &box),
                  UDIRC_OK);
    }

    uint32_t m_seed;
    std::mt19937 m_random;
    IUDI* m_port = nullptr;
    Features m_features;
};

/// Enough seeds that every feature meets every other in some document.
std::vector<uint32_t> Seeds() {
    std::vector<uint32_t> seeds;
    for (uint32_t seed = 1; seed <= 64; ++seed)
        seeds.push_back(seed);
    return seeds;
}

Picture OnSkia(RandomDocument& document, const Features& features = {}) {
    SkiaPort port(kSide, kSide);
    document.Send(port, features);
    return port.Pixels();
}

/// What the display list of the document shows when it is played into the Skia port.
Picture PlayedBack(RandomDocument& document, uint32_t form, const Features& features) {
    std::vector<uint8_t> bytes;
    UDI_BUDI_PORT_PARAM params;
    params.stream = TamUtils::MemStream::CreateOnRef(bytes);
    params.coordinateForm = form;
    IUDI* recorder = UDICreatePort(UDIPORT_RECORDER, &params, {});
    EXPECT_NE(recorder, nullptr);
    if (!recorder)
        return {};
    // Groups seen through a lens reach a classic list composed in raster, here at twice the pixels compared.
    const int dpi = UDIGetRasterDPI();
    UDISetRasterDPI(1270);
    document.Send(recorder, features);
    UDISetRasterDPI(dpi);
    EXPECT_EQ(UDIDestroyPort(recorder), UDIRC_OK);

    SkiaPort played(kSide, kSide);
    BUDIINTERFACE* player = BUDI_StartPlayer(TamUtils::MemStream::OpenOnRef(bytes), nullptr, nullptr, nullptr);
    EXPECT_NE(player, nullptr);
    if (!player)
        return {};
    EXPECT_EQ(BUDI_PlayFile(player, played.get()), UDIRC_OK);
    EXPECT_EQ(BUDI_GetSkippedTagCount(player), 0);
    BUDI_TermPlayer(player);
    return played.Pixels();
}

/// A display list that names fonts opens only while the engine runs with them.
class RandomDocuments : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(UDIInitialize(1), 1); }
    void TearDown() override {
        UDIShutdown();
        TOVShutDownGraphicsEngine();
    }
};

TEST_F(RandomDocuments, TheRasterPortShowsWhatSkiaShowsApartFromEdges) {
    // Each port anti-aliases in its own way, and they interpolate images and fountains a little differently. Laid over
    // white, the faint rims of translucent shapes differ by a level or two, where their own colours differ widely.
    constexpr Tolerance kApartFromEdges{.levels = 12, .radius = 1, .outliers = 0.01};
    for (const uint32_t seed : Seeds()) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        RandomDocument document(seed);
        const Picture expected = OnSkia(document);
        ASSERT_GT(support::CoveredArea(expected), 400) << "the document draws too little to compare";
        RasterPort raster(kSide, kSide, RasterPort::Transparent);
        document.Send(raster);
        EXPECT_TRUE(support::PicturesMatch(raster.Result().Flattened(), expected.Flattened(), kApartFromEdges));
    }
}

TEST_F(RandomDocuments, PlaybackFromBothDisplayListsShowsWhatDirectDrawingShows) {
    // Played back, the rim of a glyph may shade a little differently; laid over white, that stays within a few levels.
    constexpr Tolerance kSameDrawing{.levels = 4, .radius = 1, .outliers = 0.005};
    // A classic list holds a group seen through a lens as the picture that the raster library composed of it, whose
    // edges differ from Skia's as those of the raster port do; a group's rim is resampled once more, so a few more
    // edge pixels differ.
    constexpr Tolerance kComposedInRaster{.levels = 12, .radius = 1, .outliers = 0.02};
    struct Road {
        const char* name;
        uint32_t form;
        Features features;
        Tolerance tolerance;
    };
    const Road roads[] = {
        {"32-bit",
         UDI_BUDI_PORT_PARAM::kCoordinates32,
         {.transparentGroups = false, .newerFountains = false},
         kSameDrawing},
        {"32-bit with groups",
         UDI_BUDI_PORT_PARAM::kCoordinates32,
         {.boundedGroups = true, .newerFountains = false},
         kComposedInRaster},
        {"64-bit", UDI_BUDI_PORT_PARAM::kTagged64, {}, kSameDrawing},
    };
    for (const uint32_t seed : Seeds()) {
        RandomDocument document(seed);
        for (const Road& road : roads) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", " + road.name + " display list");
            EXPECT_TRUE(support::PicturesMatch(PlayedBack(document, road.form, road.features).Flattened(),
                                               OnSkia(document, road.features).Flattened(), road.tolerance));
        }
    }
}

}  // namespace
