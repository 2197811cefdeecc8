// The filters that stand in for global transforms and tints.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <numbers>
#include <set>

#include "filter/tint/tint_filter.h"
#include "filter/zoom/zoom_filter.h"
#include "port/brackets.h"
#include "port/image_box.h"
#include "port/queries.h"
#include "port/send.h"
#include "support/fills.h"
#include "support/images.h"
#include "support/meshes.h"
#include "support/platform/host.h"
#include "support/platform/rasters.h"
#include "support/recording_port.h"
#include "support/skia_port.h"
#include "vekgfx/core/object_properties.h"
#include "vekgfx/image.h"
#include "vekgfx/port.h"
#include "vekplatform/color/convert.h"
#include "vekplatform/curve/subpaths.h"
#include "vekplatform/math/rect.h"
#include "vekplatform/raster/image.h"

namespace {

using namespace support;
using namespace TamMath;
using namespace VekGfx;

// kOrange and kInverse add up to 255 in each channel: 250 + 5, 120 + 135, 20 + 235. The tint tests
// draw with the first and expect the second, so a change to one needs the matching change to the
// other.
const CLR_COLORSPEC kOrange = CLR_COLORSPEC::MakeRGB(250, 120, 20);
const CLR_COLORSPEC kInverse = CLR_COLORSPEC::MakeRGB(5, 135, 235);
// The owner is the key by which a tint is ended. Tests send a removal for 8 first, which must
// change nothing, and then one for 7, which must end this tint.
const TINT kInvert{.owner = 7, .kind = TintKind::Invert, .amount = TINT::kFullAmount};

/// A rounded and a turned figure, a mesh, and a shape in a rectangular clip, within 64 x 64 pixels.
void DrawScene(IUDI& port) {
    const TOV_FILL fill(kOrange);
    const TOV_OUTLINE outline(CLR_COLORSPEC::MakeRGB(0, 60, 0), SkiaPort::Length(2));
    // The bundle holds the addresses of the fill and the outline, so both must stay alive until
    // the last message that carries it has been sent.
    DISPATTRIB bundle(&fill, &outline);
    const auto px = SkiaPort::Length;
    Send(port, UDI_RECTANGLE(&bundle, px(18), px(16), px(26), px(20), px(6), 0, nullptr));
    Send(port, UDI_ELLIPSE(&bundle, px(48), px(18), px(22), px(10), 0, 0, 0, 30'000'000, nullptr));

    const VekCrv::RectanglePath contour = SkiaPort::Box(6, 36, 28, 58);
    // The mesh, its contour and its box all describe the same 22 x 22 pixel square, so a filter
    // has to move the three together.
    WCoonsPatchMesh mesh = MeshOver(contour, {1, 1});
    PaintMotley(mesh);
    tagRECT box = SkiaPort::Rect(6, 36, 28, 58);
    Send(port, CMeshDrawing(&bundle, nullptr, &mesh, contour, &box));

    // The clip stays in force until the function returns. Its right edge at 52 lies only 4 pixels
    // from the circle's centre at 48, so the clip cuts the circle, and a filter that zoomed the
    // shape but not the clip would change the picture.
    const ScopedClip clip(port, UDIRGN::OfRect(SkiaPort::Rect(36, 36, 52, 56)));
    DrawShape(&port, VekCrv::BuildCircle(SkiaPort::At(48, 46), px(13)), &fill);
}

TEST(ZoomFilter, DrawsWhatSkiasOwnTransformDraws) {
    // The pivot is the middle of the 64 x 64 scene. Moving it by its own vector afterwards takes
    // it from 32 to 64, the middle of the 128 x 128 canvas, so the enlarged scene has equal room
    // on all sides.
    const Vector2d middle = ToVector(SkiaPort::At(32, 32));
    const MATRIX toCentre = ConstructTranslationMatrix(middle.x, middle.y);
    // The three cases are an even scale, a mirroring and a turn with a scale. All stay on the
    // canvas: 64 x 1.75 is 112 pixels, and the turned square reaches 32 x 1.3 x (cos 30° + sin
    // 30°), about 57 pixels, from the middle, where 64 are free.
    for (const MATRIX& about : {ConstructScaleMatrix(1.75, 1.75), ConstructScaleMatrix(-1, 1),
                                ConstructScaledRotationMatrix(1.3, 1.3, std::numbers::pi / 6)}) {
        const MATRIX zoom = toCentre * ConstructTransformAroundMatrix(about, middle);
        const SkiaPort own(128, 128), filtered(128, 128);
        {
            // The inner block ends the transform as soon as the scene is drawn, before the pixels
            // are read.
            const ScopedTransform transform(*own, zoom);
            DrawScene(*own);
        }
        // The filter gets the same matrix that the other port takes as a transform, and the scene
        // is then drawn with no transform set, so a difference between the pictures comes from the
        // filter's own arithmetic.
        filtered->InsertChildPort(new CZoomFilter(zoom));
        DrawScene(*filtered);
        // Two blank canvases would also compare as equal, so the reference must be shown to
        // contain something first.
        ASSERT_GT(CoveredArea(own.Pixels()), 1000);
        // Moving the points before drawing and transforming while drawing can round edges
        // differently, hence the allowance of 12 levels within a radius of one pixel.
        EXPECT_EQ(ComparePictures(filtered.Pixels().Flattened(), own.Pixels().Flattened(), {.levels = 12, .radius = 1},
                                  "zoom_filter"),
                  "");
    }
}

TEST(ZoomFilter, OnlyTheRemovalOfItsOwnLensMakesItIdle) {
    // Lens keys are null unless the caller sets one, so a filter that stands for a transform must not take the
    // removal of such a lens for its own.
    int key = 0;
    // The width tells whether the filter still works: a shape 100 wide arrives 200 wide while it
    // zooms and 100 wide once it is idle. A filter made for a lens goes idle when the removed key
    // equals its own, including null against null; one made without a lens key goes idle on
    // neither removal.
    const struct {
        bool ofALens;
        void* owner;
        void* removed;
        int64_t width;
    } cases[] = {{true, &key, nullptr, 200},
                 {true, &key, &key, 100},
                 {true, nullptr, nullptr, 100},
                 {false, nullptr, nullptr, 200},
                 {false, nullptr, &key, 200}};
    const MATRIX zoom = ConstructScaleMatrix(2, 2);
    TOV_FILL fill{kOrange};
    for (const auto& c : cases) {
        // The choice of constructor is what marks a filter as belonging to a lens. Passing a null
        // owner to the two-argument form is therefore not the same as using the one-argument form.
        const std::unique_ptr<CZoomFilter> filter(c.ofALens ? new CZoomFilter(zoom, c.owner) : new CZoomFilter(zoom));
        // No test deletes a back end after giving it to InsertChildPort. The plain pointer is kept
        // for scripting the back end and reading its log while the chain it belongs to is alive.
        auto* backEnd = new RecordingBackEnd;
        filter->InsertChildPort(backEnd);
        filter->ObjectConductor(UDIMSG_REMOVELENSLAYER, c.removed);
        EXPECT_EQ(DrawShape(filter.get(), VekCrv::BuildRectangle(100, 100), &fill, nullptr), UDIRC_OK);
        EXPECT_EQ(GetRectWidth(GetPointsBBox(backEnd->log->Only(UDIMSG_POLYCURVE).at(0).points)), c.width)
            << c.ofALens << " " << c.owner << " " << c.removed;
        // The removal must travel on whether or not it concerned this filter, since a port below
        // may be waiting for the same key.
        EXPECT_EQ(backEnd->log->Only(UDIMSG_REMOVELENSLAYER).size(), 1u);
    }
}

TEST(ZoomFilter, StarsAndRepeatedSidesKeepTheSecondBoxTheyCameWith) {
    CZoomFilter filter(ConstructScaleMatrix(2, 2));
    auto* backEnd = new RecordingBackEnd;
    filter.InsertChildPort(backEnd);
    const UDI_SHAPEATTRIB* arrived = nullptr;
    tagRECT arrivedBox{};
    const tagRECT* arrivedFirst = nullptr;
    const tagRECT* arrivedSecond = nullptr;
    // The payload is read while the message is being handled. The box is copied, because a zoomed
    // one need not outlive the call; the two box pointers are kept only to be compared and are not
    // dereferenced later.
    backEnd->script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
        switch (id) {
            case UDIMSG_STAR: arrived = PayloadOf<UDIMSG_STAR>(payload); break;
            case UDIMSG_CURVYGON: arrived = PayloadOf<UDIMSG_CURVYGON>(payload); break;
            case UDIMSG_MEGAGON: arrived = PayloadOf<UDIMSG_MEGAGON>(payload); break;
            case UDIMSG_POLYCURVE: arrived = PayloadOf<UDIMSG_POLYCURVE>(payload); break;
            // Messages of other types leave the captured values alone, so the checks see the last
            // shape that arrived.
            default: return;
        }
        arrivedBox = *arrived->bbox;
        arrivedFirst = arrived->bbox;
        arrivedSecond = arrived->bbox2;
    };

    TOV_FILL fill{kOrange};
    DISPATTRIB bundle(&fill, nullptr);
    // A rectangle lists left, top, right and bottom, with y growing upwards, so top is the larger
    // of the two y values.
    tagRECT box{0, 100, 100, 0}, own{-10, 110, 110, -10};
    const tagPOINT side[] = {{0, 100}, {50, 120}, {100, 100}};
    const VekCrv::RectanglePath path = VekCrv::BuildRectangle(100, 100);
    UDI_STAR star(&bundle, 5, {50, 50}, {50, 100}, {50, 70}, nullptr, &box);
    UDI_CURVYGON curvygon(&bundle, 6, 3, side, {50, 50}, nullptr, &box);
    UDI_MEGAGON megagon(&bundle, 6, 3, side, {50, 50}, nullptr, &box);
    UDI_POLYCURVE curve(&bundle, path, &box);
    // With keepsItsOwn set, a missing second box has to stay missing. A curve instead gets its
    // first box in that place, so a null second box arrives as the same pointer as the zoomed
    // first one.
    const struct {
        UDIMSG_TYPE id;
        UDI_SHAPEATTRIB* shape;
        bool keepsItsOwn;
    } cases[] = {{UDIMSG_STAR, &star, true},
                 {UDIMSG_CURVYGON, &curvygon, true},
                 {UDIMSG_MEGAGON, &megagon, true},
                 {UDIMSG_POLYCURVE, &curve, false}};
    for (const auto& c : cases) {
        // The same four shapes are sent twice, without and then with a second box. This works only
        // if the filter leaves the caller's shape as it was, since the second round starts from
        // the same points and first box.
        for (tagRECT* second : {static_cast<tagRECT*>(nullptr), &own}) {
            SCOPED_TRACE(testing::Message() << c.id << (second ? " with" : " without") << " a second box");
            // The second box is set again in each round, so whatever the constructor put there
            // plays no part.
            c.shape->bbox2 = second;
            arrived = nullptr;
            ASSERT_EQ(filter.ObjectConductor(c.id, c.shape), UDIRC_OK);
            ASSERT_TRUE(arrived);
            // The first box is zoomed in all cases: 100 x 2 gives 200. The second box, when there
            // is one, must arrive as the very pointer that was sent, and thus unzoomed.
            EXPECT_EQ(arrivedBox, (tagRECT{0, 200, 200, 0}));
            if (c.keepsItsOwn || second)
                EXPECT_EQ(arrivedSecond, second);
            else
                EXPECT_EQ(arrivedSecond, arrivedFirst);
        }
    }
    // The shapes point to this box, so it would show if the filter had zoomed in place instead of
    // in a copy.
    EXPECT_EQ(box, (tagRECT{0, 100, 100, 0}));
}

TEST(ZoomFilter, APostScriptFilledCurveKeepsItsBundleAndBoxWithItsPointsMoved) {
    CZoomFilter filter(ConstructScaleMatrix(2, 2));
    auto* backEnd = new RecordingBackEnd;
    filter.InsertChildPort(backEnd);
    TOV_FILL fill{kOrange};
    fill.SetType(TovFillType::PostScript);
    DISPATTRIB bundle(&fill, nullptr);
    const VekCrv::RectanglePath path = VekCrv::BuildRectangle(100, 50);
    tagRECT box = GetPointsBBox(path.points);
    UDI_POLYCURVE curve(&bundle, path, &box);
    // With no second box given, the filter has to fill one in. For this fill it is the unzoomed
    // box, as the last check shows.
    curve.bbox2 = nullptr;
    ASSERT_EQ(Send(filter, curve), UDIRC_OK);
    const RecordedMessage sent = backEnd->log->Only(UDIMSG_POLYCURVE).at(0);
    // The points double from 100 x 50 to 200 x 100, while both boxes below keep the original 100 x
    // 50. With a uniform fill the first box would have been zoomed too.
    EXPECT_EQ(GetPointsBBox(sent.points), (tagRECT{0, 100, 200, 0}));
    EXPECT_EQ(sent.fill->GetType(), TovFillType::PostScript);
    EXPECT_EQ(sent.box, box);
    EXPECT_EQ(sent.box2, box);
}

TEST(ZoomFilter, TurnsEveryRectangleByAllFourCorners) {
    // A turn by the angle whose cosine is 3/5, scaled by 5, maps whole units to whole units both ways. A rectangle
    // goes through it by all four corners: two opposite corners alone give a narrower box in the wrong place.
    CZoomFilter filter(MATRIX{3, -4, 0, 4, 3, 0});
    auto* backEnd = new RecordingBackEnd;
    filter.InsertChildPort(backEnd);
    // This collects, in order, the rectangles the back end is asked about, from both kinds of
    // request, already in its own coordinates.
    std::vector<tagRECT> asked;
    backEnd->script.requests[UDIREQ_RECTVISIBLE] = [&](void* a, void*) {
        asked.push_back(*static_cast<const tagRECT*>(a));
        return int64_t{1};
    };
    backEnd->script.AnswerWith(UDIREQ_GETCLIPBOX, tagRECT{0, 1100, 600, 0});
    // An area image request carries a rectangle in each direction: the area goes down through the
    // matrix and the extent comes back through its inverse. The area is copied here because it is
    // reached by a pointer that need not stay valid.
    backEnd->script.requests[kReqAreaImage] = [&](void* a, void*) {
        auto& request = *static_cast<udi::AreaImageRequest*>(a);
        asked.push_back(*request.area);
        *request.extent = {0, 1100, 600, 0};
        return int64_t{1};
    };

    const tagRECT rect{0, 100, 200, 0};
    // The rectangle is a true constant and the cast only satisfies the signature. Writing through
    // it would be undefined, so the filter must put the turned rectangle into one of its own.
    EXPECT_EQ(filter.Request(UDIREQ_RECTVISIBLE, const_cast<tagRECT*>(&rect), nullptr), 1);
    // The answer goes through the inverse, x = (3x' + 4y') / 25 and y = (3y' - 4x') / 25. The
    // corners (0, 0), (600, 0), (0, 1100) and (600, 1100) become (0, 0), (72, -96), (176, 132) and
    // (248, 36), whose box is the expected one.
    EXPECT_EQ(AskClipBox(filter), (tagRECT{0, 132, 248, -96}));
    tagRECT extent{};
    udi::AreaImageRequest request{&rect, &extent};
    EXPECT_EQ(filter.Request(kReqAreaImage, &request, nullptr), 1);
    EXPECT_EQ(extent, (tagRECT{0, 132, 248, -96}));
    // Going down, x' = 3x - 4y and y' = 4x + 3y. The corners (0, 0), (200, 0), (0, 100) and (200,
    // 100) become (0, 0), (600, 800), (-400, 300) and (200, 1100), so x spans -400 to 600 and y
    // spans 0 to 1100.
    EXPECT_EQ(asked, (std::vector<tagRECT>{{-400, 1100, 600, 0}, {-400, 1100, 600, 0}}));

    // So does the rectangle that a transparency is laid out in.
    TOV_FILL fill{kOrange};
    TOV_LENS lens;
    lens.kind = LensKind::Bitmap;
    lens.bitmap.hasBox = 1;
    lens.bitmap.box = rect;
    ASSERT_EQ(DrawShape(&filter, VekCrv::BuildRectangle(200, 100), &fill, nullptr, &lens), UDIRC_OK);
    EXPECT_EQ(backEnd->log->Only(UDIMSG_POLYCURVE).at(0).lens->bitmap.box, (tagRECT{-400, 1100, 600, 0}));
    // The lens belongs to the caller; only the one that arrives below may carry the turned box.
    EXPECT_EQ(lens.bitmap.box, rect);
}

TEST(ZoomFilter, WhatAPatternSendsBackIsNeitherZoomedNorHandedOnWithTheTransform) {
    // The child takes the transform for rectangles only. The texture-filled curve is zoomed here, and a rectangle
    // that its fill draws through the top is already where it belongs: bracketed by the transform, it would be moved
    // twice.
    CZoomFilter filter(ConstructScaleMatrix(2, 2), true);
    auto* backEnd = new RecordingBackEnd;
    filter.InsertChildPort(backEnd);
    backEnd->script.Refuse({kEffectNeedsTransformedShapes});
    // The effect is asked with a pointer to the kind of shape in question. A null pointer asks in
    // general and gets a no here, so the child counts as able to transform rectangles and nothing
    // else.
    backEnd->script.effects[UDIEFFECT_GLOBALTRANSFO] = [](const void* shape) {
        return shape && *static_cast<const udi::TransformedShape*>(shape) == udi::TransformedShape::Rectangle;
    };
    TOV_FILL texture{kOrange};
    texture.SetType(TovFillType::Texture);
    DISPATTRIB bundle(&texture, nullptr);
    tagRECT piece{0, 10, 10, 0};
    // The back end plays the part of a port that takes a texture apart: on the first curve it
    // sends a piece to the top of the chain while the outer call is still running. The flag lets
    // this happen once.
    backEnd->script.onMessage = [&, nested = false](UDIMSG_TYPE id, void*) mutable {
        if (id == UDIMSG_POLYCURVE && !std::exchange(nested, true))
            Send(filter, UDI_RECTANGLE(nullptr, 5, 5, 10, 10, 0, 0, &piece));
    };
    ASSERT_EQ(DrawShape(&filter, VekCrv::BuildRectangle(100, 100), &texture, nullptr), UDIRC_OK);
    // The log shows no transform messages around the rectangle, which is what proves that it was
    // not handed on with the transform.
    EXPECT_EQ(backEnd->log->Ids(), (std::vector<UDIMSG_TYPE>{UDIMSG_POLYCURVE, UDIMSG_RECTANGLE}));
    EXPECT_EQ(GetRectWidth(GetPointsBBox(backEnd->log->Only(UDIMSG_POLYCURVE).at(0).points)), 200);

    // Outside a pattern the rectangle is handed on with the transform.
    backEnd->script.onMessage = nullptr;
    // Both the script and the log are reset, so the next rectangle comes from outside a pattern
    // and the log holds its messages alone.
    backEnd->log->Clear();
    ASSERT_EQ(Send(filter, UDI_RECTANGLE(nullptr, 5, 5, 10, 10, 0, 0, &piece)), UDIRC_OK);
    EXPECT_EQ(backEnd->log->Ids(),
              (std::vector<UDIMSG_TYPE>{UDIMSG_ADDGLOBALTRANSFO, UDIMSG_RECTANGLE, UDIMSG_RESTORELASTGLOBALTRANSFO}));
}

TEST(ZoomFilter, RectanglesAndEllipsesAreZoomedWhateverTheirFill) {
    CZoomFilter filter(ConstructScaleMatrix(2, 2));
    auto* backEnd = new RecordingBackEnd;
    filter.InsertChildPort(backEnd);
    std::vector<UDIMSG_TYPE> arrivedAs;
    std::optional<UDI_RECTANGLE> arrivedRectangle;
    // Types are noted in order of arrival, and the rectangle is copied whole, since its payload is
    // only looked at during the message.
    backEnd->script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
        arrivedAs.push_back(id);
        if (id == UDIMSG_RECTANGLE)
            arrivedRectangle = *PayloadOf<UDIMSG_RECTANGLE>(payload);
    };

    TOV_FILL uniform{kOrange}, postScript{kOrange};
    postScript.SetType(TovFillType::PostScript);
    // A bundle refers to its fill by address, so the fill's type has to be final only by the time
    // a shape is sent.
    DISPATTRIB plainBundle(&uniform, nullptr), postScriptBundle(&postScript, nullptr);
    tagRECT box{0, 100, 200, 0};
    UDI_RECTANGLE rounded(&plainBundle, 100, 50, 200, 100, 10, 0, &box);
    UDI_RECTANGLE rectangle(&postScriptBundle, 100, 50, 200, 100, 0, 0, &box);
    UDI_ELLIPSE ellipse(&postScriptBundle, 100, 50, 200, 100, 0, 0, 0, 0, &box);
    // A shape with a PostScript fill keeps its fill but not its place: it goes on as a curve through the zoom.
    const struct {
        UDIMSG_TYPE id;
        UDI_SHAPE* shape;
        UDIMSG_TYPE arrivesAs;
    } cases[] = {{UDIMSG_RECTANGLE, &rounded, UDIMSG_RECTANGLE},
                 {UDIMSG_RECTANGLE, &rectangle, UDIMSG_POLYCURVE},
                 {UDIMSG_ELLIPSE, &ellipse, UDIMSG_POLYCURVE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " with fill "
                                        << static_cast<int>(c.shape->attrib->GetPrimaryFill()->GetType()));
        arrivedAs.clear();
        backEnd->log->Clear();
        ASSERT_EQ(filter.ObjectConductor(c.id, c.shape), UDIRC_OK);
        ASSERT_FALSE(arrivedAs.empty());
        // The first message to arrive is the one that tells what became of the shape; anything
        // that follows it is not examined.
        EXPECT_EQ(arrivedAs.front(), c.arrivesAs);
        const RecordedMessage drawn = backEnd->log->Only(c.arrivesAs).at(0);
        EXPECT_EQ(drawn.fill->GetType(), c.shape->attrib->GetPrimaryFill()->GetType());
        if (c.arrivesAs == UDIMSG_POLYCURVE) {
            // Both shapes that become curves cover 200 x 100 around (100, 50), so both must fill
            // the box from (0, 0) to (400, 200).
            EXPECT_EQ(GetPointsBBox(drawn.points), (tagRECT{0, 200, 400, 0}));
        }
    }
    // The corners stay as round as the rest of the figure is large.
    ASSERT_TRUE(arrivedRectangle);
    EXPECT_EQ((std::array{arrivedRectangle->centerX, arrivedRectangle->centerY, arrivedRectangle->width,
                          arrivedRectangle->height, arrivedRectangle->cornerRadius}),
              (std::array{200, 100, 400, 200, 20}));
    // The radius was doubled in the message that arrived, from 10 to 20, and not in the caller's
    // shape.
    EXPECT_EQ(rounded.cornerRadius, 10);
}

TEST(ZoomFilter, TextKeepsItsStyleWithItsMatrixZoomed) {
    CZoomFilter filter(ConstructScaleMatrix(2, 2));
    auto* backEnd = new RecordingBackEnd;
    filter.InsertChildPort(backEnd);
    std::optional<UDI_SIMPLETEXT> arrived;
    // The zoomed matrix lives only as long as the message, so it is kept as it arrives.
    MATRIX arrivedMatrix{};
    backEnd->script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
        if (id == UDIMSG_SIMPLETEXT) {
            arrived = *PayloadOf<UDIMSG_SIMPLETEXT>(payload);
            arrivedMatrix = *arrived->matrix;
        }
    };
    TOV_FILL fill{kOrange};
    DISPATTRIB bundle(&fill, nullptr);
    const std::vector<CGlbChar> characters = CGlbChar::WStrToGlbStr(u"ab");
    const tagPOINT positions[] = {{0, 0}, {300, 0}};
    MATRIX matrix = ConstructTranslationMatrix(10, 20);
    tagRECT box{0, 600, 600, 0};
    UDI_SIMPLETEXT text(&bundle, 0, 0, 600, 0, characters.data(), 2, &matrix, positions, &box, false);
    // Slanted, with ligatures off: dropping either would change the letters themselves.
    text.styleMatrix = MATRIX{1, 0.25, 0, 0, 1, 0};
    text.features = {{.tag = 0x6c696761, .value = 0}};

    ASSERT_EQ(Send(filter, text), UDIRC_OK);
    ASSERT_TRUE(arrived);
    // The zoom is multiplied into the text's own matrix: the unit scale becomes 2 and the offset
    // (10, 20) becomes (20, 40). Positions pass unchanged, because this matrix already enlarges
    // the distances between letters; doubling them as well would zoom twice.
    EXPECT_EQ(arrivedMatrix, (MATRIX{2, 0, 20, 0, 2, 40}));
    EXPECT_EQ(arrived->styleMatrix, text.styleMatrix);
    EXPECT_EQ(arrived->features, text.features);
    EXPECT_EQ(arrived->positions, text.positions);
}

/// A chain whose back end has neither transforms nor tints.
class Emulation : public testing::Test {
protected:
    // The refusals are scripted before the chain is built, so the chain never meets a back end
    // that accepts the two effects. The log is cleared afterwards, so messages sent while building
    // are not counted in a test.
    Emulation() {
        m_backEnd->script.Refuse({UDIEFFECT_GLOBALTRANSFO, UDIEFFECT_TINT});
        m_port.reset(UDICreatePort(m_backEnd, udi::PortColorContext(DefaultContext())));
        Log().Clear();
    }

    PortLog& Log() { return *m_backEnd->log; }
    // Returns a copy of the last curve that reached the back end, so a test may draw several times
    // without clearing the log and keep the results. At least one curve has to arrive. The check
    // is an EXPECT because an ASSERT cannot be used in a function that returns a value.
    RecordedMessage DrawBox() {
        EXPECT_EQ(DrawShape(m_port.get(), VekCrv::BuildRectangle(100, 100), &m_fill, &m_outline), UDIRC_OK);
        return Log().Only(UDIMSG_POLYCURVE).back();
    }

    // Declared before the port, and initialised before the constructor body gives it away to the
    // chain that m_port holds.
    RecordingBackEnd* m_backEnd = new RecordingBackEnd;
    udi::PortPtr m_port;
    TOV_FILL m_fill{kOrange};
    TOV_OUTLINE m_outline{kOrange, 10};
};

TEST_F(Emulation, ATransformMovesShapesAndQuestionsUntilItIsRestored) {
    m_backEnd->script.AnswerWith(UDIREQ_GETCLIPBOX, tagRECT{0, 600, 600, 0});
    {
        // A quarter turn with a scale of 3: x' = 600 - 3y and y' = 3x. The box from 0 to 100 lands
        // on x from 300 to 600 and y from 0 to 300.
        const ScopedTransform transform(*m_port, MATRIX{0, -3, 600, 3, 0, 0});
        const RecordedMessage box = DrawBox();
        EXPECT_EQ(GetPointsBBox(box.points), (tagRECT{300, 300, 600, 0}));
        EXPECT_EQ(box.box, (tagRECT{300, 300, 600, 0}));
        // An outline has no direction, so its width takes the scale alone: 10 x 3 = 30.
        EXPECT_EQ(box.outline->width, 30);
        // The back end's 600 x 600 answer comes back through the inverse, x = y' / 3 and y = (600
        // - x') / 3, which gives 200 x 200 in the caller's coordinates.
        EXPECT_EQ(AskClipBox(*m_port), (tagRECT{0, 200, 200, 0}));

        const Vector2d from(40, 70);
        Vector2d device, back;
        m_port->LogToDev(1, &from, &device);
        // The way there and back may round, so the point need only return to within one unit. The
        // check that the device point differs keeps two conversions that do nothing from passing.
        m_port->DevToLog(1, &device, &back);
        EXPECT_NE(device, from);
        EXPECT_NEAR(back.x, from.x, 1);
        EXPECT_NEAR(back.y, from.y, 1);
    }
    // Once the scope has closed, the next shape arrives at its own size. The caller's outline,
    // checked below, was never the one that was widened.
    EXPECT_EQ(DrawBox().outline->width, 10);
    EXPECT_EQ(m_outline.width, 10);
}

TEST_F(Emulation, AChildThatTransformsSomeShapesGetsThemAsTheyAre) {
    m_backEnd->script.Refuse({kEffectNeedsTransformedShapes});
    // The child now accepts the transform whenever a concrete shape is named and declines the
    // general question. This replaces the refusal made in the fixture's constructor.
    m_backEnd->script.effects[UDIEFFECT_GLOBALTRANSFO] = [](const void* shape) { return shape != nullptr; };
    const ScopedTransform transform(*m_port, ConstructScaleMatrix(2, 2));
    EXPECT_EQ(DrawBox().outline->width, 10);
    // The scoped transform is still open at this point, so the restore in the log belongs to a
    // pair put around this single shape and not to the end of the scope.
    EXPECT_EQ(Log().Ids(),
              (std::vector<UDIMSG_TYPE>{UDIMSG_ADDGLOBALTRANSFO, UDIMSG_POLYCURVE, UDIMSG_RESTORELASTGLOBALTRANSFO}));
}

TEST_F(Emulation, ThePiecesOfAPatternAreNotZoomedAgain) {
    const ScopedTransform transform(*m_port, ConstructScaleMatrix(2, 2));
    m_fill.SetType(TovFillType::Texture);
    // The piece is itself a curve and comes back to this callback, so without the flag the drawing
    // would never end.
    m_backEnd->script.onMessage = [&, nested = false](UDIMSG_TYPE id, void*) mutable {
        if (id == UDIMSG_POLYCURVE && !std::exchange(nested, true))
            DrawShape(m_port.get(), VekCrv::BuildRectangle(7, 7), nullptr);
    };
    DrawBox();
    // A set is enough, because only the sizes matter: 200 is the zoomed figure and 7 the piece
    // left alone. A piece zoomed again would show up as 14.
    std::set<int64_t> widths;
    for (const RecordedMessage& shape : Log().Only(UDIMSG_POLYCURVE))
        widths.insert(GetRectWidth(GetPointsBBox(shape.points)));
    EXPECT_EQ(widths, (std::set<int64_t>{7, 200}));
}

TEST_F(Emulation, TheStepsOfATweenAreZoomedInCopies) {
    const ScopedTransform transform(*m_port, ConstructScaleMatrix(2, 2));
    MATRIX placement = ConstructTranslationMatrix(5, 0);
    // The second step has no matrix, so the filter must cope with a null one among the steps.
    UDITWEEN steps[] = {{.matrix = &placement}, {}};
    double arrived = 0;
    m_backEnd->script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
        if (id == UDIMSG_BEGINTWEEN)
            arrived = PayloadOf<UDIMSG_BEGINTWEEN>(payload)->steps[0].matrix->dx;
    };
    Send<UDIMSG_BEGINTWEEN>(*m_port, UDIBEGINTWEEN{2, steps});
    // The callback refers to local variables, while the back end belongs to the fixture and still
    // gets messages when the scoped transform ends. It is taken away before those variables go.
    m_backEnd->script.onMessage = nullptr;
    // The offset of 5 arrives as 10. The caller's matrix still holds 5, and its step still points
    // to that matrix, so both the step and the matrix were copied.
    EXPECT_EQ(arrived, 10);
    EXPECT_EQ(placement.dx, 5);
    EXPECT_EQ(steps[0].matrix, &placement);
}

/// Moves x by 100 and y by 400 after scaling them by 2 and 3.
constexpr MATRIX kStretch{2, 0, 100, 0, 3, 400};

TEST_F(Emulation, ClipRegionsOfEveryKindArriveZoomed) {
    const ScopedTransform transform(*m_port, kStretch);
    // An open triangle whose start asks to be closed.
    const std::vector<tagPOINT> triangle{{0, 0}, {10, 0}, {10, 20}};
    const std::vector<NODETYPE> types{vek::kNodeStart | vek::kNodeUser, vek::kNodeLineEnd, vek::kNodeLineEnd};
    // Values follow x' = 2x + 100 and y' = 3y + 400. The x range 10 to 20 becomes 120 to 140, the
    // y range 10 to 20 becomes 430 to 460, and the triangle's corner (10, 20) becomes (120, 460).
    // A range has to use the offset of its own axis only.
    const struct {
        UDIRGN region;
        UDIRGN arrives;  ///< Without its path.
        std::vector<tagPOINT> path;
    } cases[] = {
        {{UDIRGN::Kind::XRange, {10, 20}}, {UDIRGN::Kind::XRange, {120, 140}}, {}},
        {{UDIRGN::Kind::YRange, {10, 20}}, {UDIRGN::Kind::YRange, {430, 460}}, {}},
        {UDIRGN::OfRect({10, 50, 30, 20}), UDIRGN::OfRect({120, 550, 160, 460}), {}},
        {UDIRGN::OverPath({triangle, types}), {UDIRGN::Kind::Path}, {{100, 400}, {120, 400}, {120, 460}, {100, 400}}},
    };
    for (const auto& c : cases) {
        // Each region is judged alone: the log is emptied, the clip is set and dropped at once,
        // and the record of its arrival is read afterwards.
        Log().Clear();
        { const ScopedClip clip(*m_port, c.region); }
        const RecordedMessage clip = Log().Only(UDIMSG_ADDCLIPPINGREGION).at(0);
        ASSERT_TRUE(clip.region);
        EXPECT_EQ(clip.region->kind, c.arrives.kind);
        EXPECT_EQ(clip.region->range, c.arrives.range);
        EXPECT_EQ(clip.region->rect, c.arrives.rect);
        EXPECT_EQ(clip.points, c.path);
        if (!c.path.empty()) {
            // The open triangle arrives closed, with its start repeated as a fourth point and
            // still as a single subpath.
            EXPECT_TRUE(vek::IsClosed(clip.nodeTypes.front()));
            EXPECT_EQ(CRV_NumSubpaths(clip.nodeTypes), 1);
        }
    }
    EXPECT_EQ(triangle.size(), 3u);
}

TEST_F(Emulation, StructureRecordsArriveZoomedAndTheCallersStayAsTheyWere) {
    const ScopedTransform transform(*m_port, kStretch);
    const tagRECT kBox{10, 50, 30, 20};
    const tagRECT kZoomedBox{120, 550, 160, 460};
    tagRECT box = kBox;
    MATRIX placement = ConstructTranslationMatrix(5, 0);
    UDIRGN region = UDIRGN::OfRect(kBox);
    TOV_LENS lens;
    lens.kind = LensKind::Bitmap;
    lens.bitmap.box = kBox;

    // One check for each message type, run while the message is being handled, since the zoomed
    // copies are reached through pointers in the payload.
    std::map<UDIMSG_TYPE, std::function<void(void*)>> checks;
    checks[UDIMSG_BEGINSYMBOL] = [&](void* payload) {
        EXPECT_EQ(*PayloadOf<UDIMSG_BEGINSYMBOL>(payload)->bbox, kZoomedBox);
    };
    checks[UDIMSG_BEGINREFSYMBOL] = [&](void* payload) {
        const UDIBEGINREFSYMBOL& reference = *PayloadOf<UDIMSG_BEGINREFSYMBOL>(payload);
        // The placement moves x by 5 before the stretch, so the combined offset is 2 x 5 + 100 =
        // 110 in x and 400 in y.
        EXPECT_EQ(*reference.matrix, (MATRIX{2, 0, 110, 0, 3, 400}));
        EXPECT_EQ(reference.clipRegion->rect, UDIRGN::OfRect(kZoomedBox).rect);
        // Of the three lens slots only the middle one is filled. The empty ones have to be passed
        // over without shifting it.
        EXPECT_EQ(reference.lenses[1]->bitmap.box, kZoomedBox);
    };
    checks[UDIMSG_OLEOBJECT] = [&](void* payload) {
        EXPECT_EQ(PayloadOf<UDIMSG_OLEOBJECT>(payload)->bounds, kZoomedBox);
    };
    checks[UDIMSG_BEGINTWEEN2] = [&](void* payload) {
        const UDIBEGINTWEEN& tween = *PayloadOf<UDIMSG_BEGINTWEEN2>(payload);
        // Inside a callback a failed ASSERT leaves only the callback, which is enough here to keep
        // the step from being read when there is none.
        ASSERT_EQ(tween.count, 1u);
        EXPECT_EQ(*tween.steps[0].matrix, (MATRIX{2, 0, 110, 0, 3, 400}));
        EXPECT_EQ(tween.steps[0].clipRegion->rect, UDIRGN::OfRect(kZoomedBox).rect);
    };
    checks[UDIMSG_TEXTFRAME] = [&](void* payload) {
        EXPECT_EQ(*PayloadOf<UDIMSG_TEXTFRAME>(payload)->matrix, (MATRIX{2, 0, 110, 0, 3, 400}));
    };
    for (const UDIMSG_TYPE id : {UDIMSG_BEGINCONNECTOR, UDIMSG_ENDCONNECTOR}) {
        checks[id] = [](void* payload) {
            const UDI_CONNECTOR& connector = *static_cast<const UDI_CONNECTOR*>(payload);
            // The start (10, 20) becomes (2 x 10 + 100, 3 x 20 + 400) = (120, 460), and the end
            // (30, 50) becomes (160, 550). The name has to survive the copying.
            EXPECT_EQ(connector.start.point, (tagPOINT{120, 460}));
            EXPECT_EQ(connector.end.point, (tagPOINT{160, 550}));
            EXPECT_EQ(connector.name, u"link");
        };
    }
    std::set<UDIMSG_TYPE> arrived;
    m_backEnd->script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
        // The lookup must come before the indexing: operator[] on an unknown type would add an
        // empty function, whose call throws, and would raise the count compared at the end.
        if (checks.contains(id)) {
            SCOPED_TRACE(id);
            checks[id](payload);
            arrived.insert(id);
        }
    };

    Send<UDIMSG_BEGINSYMBOL>(*m_port, UDIBEGINSYMBOL{.bbox = &box});
    Send<UDIMSG_BEGINREFSYMBOL>(
        *m_port, UDIBEGINREFSYMBOL{.matrix = &placement, .clipRegion = &region, .lenses = {nullptr, &lens, nullptr}});
    Send<UDIMSG_OLEOBJECT>(*m_port, UDIOLEObjectStruct{.bounds = kBox});
    UDITWEEN step{.matrix = &placement, .clipRegion = &region};
    Send<UDIMSG_BEGINTWEEN2>(*m_port, UDIBEGINTWEEN{1, &step});
    UDI_TEXTFRAME frame;
    frame.matrix = &placement;
    Send<UDIMSG_TEXTFRAME>(*m_port, frame);
    UDI_CONNECTOR connector{.name = u"link", .start = {.point = {10, 20}}, .end = {.point = {30, 50}}};
    Send<UDIMSG_BEGINCONNECTOR>(*m_port, connector);
    Send<UDIMSG_ENDCONNECTOR>(*m_port, connector);
    m_backEnd->script.onMessage = nullptr;

    // A check that never ran would go unnoticed, so the number of types seen must match the number
    // of checks.
    EXPECT_EQ(arrived.size(), checks.size());
    // The same box, placement, region and lens were shared by several records, so a single change
    // made in place would also have spoiled the messages after it.
    EXPECT_EQ(box, kBox);
    EXPECT_EQ(placement, ConstructTranslationMatrix(5, 0));
    EXPECT_EQ(region.rect, UDIRGN::OfRect(kBox).rect);
    EXPECT_EQ(lens.bitmap.box, kBox);
    EXPECT_EQ(connector.start.point, (tagPOINT{10, 20}));
    EXPECT_EQ(step.matrix, &placement);
}

TEST_F(Emulation, AGroupZoomsItsNamedPointsAndBoxAndAnObjectOnlyItsPoints) {
    const ScopedTransform transform(*m_port, kStretch);
    tagRECT box{10, 50, 30, 20};
    // A group's box is zoomed with or without named points, while an object's box arrives as it
    // was sent. The named point (10, 20) becomes (120, 460) in both.
    const struct {
        UDIMSG_TYPE id;
        bool named;
        tagRECT arrives;
    } cases[] = {
        {UDIMSG_BEGINGROUP, true, {120, 550, 160, 460}},
        {UDIMSG_BEGINGROUP, false, {120, 550, 160, 460}},
        {UDIMSG_BEGINOBJECT, true, box},
        {UDIMSG_BEGINOBJECT, false, box},
    };
    for (const auto& c : cases) {
        OBJECT_PROP properties;
        properties.bbox = &box;
        if (c.named)
            properties.namedEntries.push_back({.name = u"pin", .point = {10, 20}});
        // Being optional, the box stays empty if the message never arrives, and the comparison
        // then fails instead of matching a leftover value.
        std::optional<tagRECT> arrivedBox;
        std::vector<tagPOINT> arrivedPoints;
        m_backEnd->script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
            if (id != c.id)
                return;
            const OBJECT_PROP& arrived = *static_cast<const OBJECT_PROP*>(payload);
            arrivedBox = *arrived.bbox;
            for (const OBJECT_PROP::NamedEntry& entry : arrived.namedEntries)
                arrivedPoints.push_back(entry.point);
        };
        // The message type is a template argument and has to be known at compile time, so the two
        // calls cannot share one line.
        if (c.id == UDIMSG_BEGINGROUP)
            Send<UDIMSG_BEGINGROUP>(*m_port, properties);
        else
            Send<UDIMSG_BEGINOBJECT>(*m_port, properties);
        m_backEnd->script.onMessage = nullptr;

        EXPECT_EQ(arrivedBox, c.arrives) << c.id << (c.named ? " with a named point" : "");
        const std::vector<tagPOINT> points = c.named ? std::vector<tagPOINT>{{120, 460}} : std::vector<tagPOINT>{};
        EXPECT_EQ(arrivedPoints, points) << c.id;
        EXPECT_EQ(box, (tagRECT{10, 50, 30, 20}));
        ASSERT_EQ(properties.namedEntries.size(), c.named ? 1u : 0u);
        if (c.named) {
            EXPECT_EQ(properties.namedEntries[0].point, (tagPOINT{10, 20}));
        }
    }
}

TEST_F(Emulation, AnImageKeepsItsRectanglesAndGetsTheMatrix) {
    const udi::ImagePtr image(UDIIMGCreateFromRIMAGE(RasterOf(GradientPicture(8, 8)).get()));
    tagRECT rect{100, 400, 300, 200};
    const ScopedTransform transform(*m_port, ConstructScaleMatrix(2, 3));
    UDIDrawImage(m_port.get(), nullptr, image.get(), kImageKindOrdinary, &rect, nullptr, &rect, &rect, 0, nullptr);
    const RecordedMessage arrived = Log().Only(UDIMSG_IMAGE).at(0);
    // An image's matrix works about the left-bottom corner of its rectangle, here (100, 200). The
    // scale sends that corner to (200, 600), so the offsets are 200 - 100 = 100 and 600 - 200 =
    // 400. The box, unlike the image's rectangle, is zoomed itself.
    EXPECT_EQ(arrived.matrix, (MATRIX{2, 0, 100, 0, 3, 400}));
    EXPECT_EQ(arrived.box, (tagRECT{200, 1200, 600, 600}));
}

TEST_F(Emulation, OnlyAMaskedImageIsFramedAsOne) {
    const ScopedTransform transform(*m_port, ConstructScaleMatrix(2, 3));
    for (const bool masked : {false, true}) {
        SCOPED_TRACE(masked ? "masked" : "plain");
        const udi::ImagePtr image(UDIIMGCreateFromRIMAGE(RasterOf(GradientPicture(8, 8)).get()));
        if (masked)
            UDIIMGSetMaskFromHPEXIMG(image.get(), RampRaster(kRasterGray, 8, 8).get());
        tagRECT rect{100, 400, 300, 200};
        // Clearing inside the loop keeps the messages of the plain image out of the comparison for
        // the masked one.
        Log().Clear();
        ASSERT_EQ(UDIDrawImage(m_port.get(), nullptr, image.get(), kImageKindOrdinary, &rect, nullptr, &rect, &rect, 0,
                               nullptr),
                  UDIRC_OK);
        std::vector<std::pair<UDIMSG_TYPE, intptr_t>> arrived;
        // The value is kept for the framing message alone, where 1 opens and 0 closes. For the
        // others it is replaced by 0 so that it cannot affect the comparison.
        for (const RecordedMessage& message : Log().messages)
            arrived.emplace_back(message.id, message.id == UDIMSG_ID132 ? message.value : 0);
        using Sent = std::vector<std::pair<UDIMSG_TYPE, intptr_t>>;
        const Sent expected =
            masked ? Sent{{UDIMSG_ID132, 1}, {UDIMSG_IMAGE, 0}, {UDIMSG_ID132, 0}} : Sent{{UDIMSG_IMAGE, 0}};
        EXPECT_EQ(arrived, expected);
    }
}

TEST_F(Emulation, ATintRecoloursUntilItsOwnerIsRemoved) {
    const ScopedTint tint(*m_port, kInvert);
    // The box is drawn before each removal. It must still be recoloured on the second pass, after
    // owner 8 was removed, and only the removal of 7 brings the plain colour back.
    for (const uintptr_t owner : {8, 7}) {
        const RecordedMessage box = DrawBox();
        EXPECT_EQ(box.fill->GetUniform().color, kInverse);
        EXPECT_EQ(box.outline->color, kInverse);
        // The owner is a number carried in a pointer argument. It is compared as a key and never
        // points to anything.
        m_port->ObjectConductor(UDIMSG_REMOVELENSLAYER, reinterpret_cast<void*>(owner));
    }
    EXPECT_EQ(DrawBox().fill->GetUniform().color, kOrange);
}

TEST_F(Emulation, ImagesCarryAnRgbTintAndHaveAnyOtherApplied) {
    const udi::ImagePtr image(UDIIMGCreateFromRIMAGE(RasterOf(Picture(40, 40, {250, 120, 20})).get()));
    tagRECT rect{0, 400, 400, 0};
    Picture pixels;
    size_t tintsCarried = 0;
    // This script is set on the fixture's back end only as a place to keep it; the lambda below
    // copies it to the back end that really draws.
    m_backEnd->script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
        if (id != UDIMSG_IMAGE)
            return;
        const UDIIMG* arrived = PayloadOf<UDIMSG_IMAGE>(payload)->image;
        pixels = PictureOf(UDIIMGGetBaseImage(arrived));
        tintsCarried = arrived->tintList ? arrived->tintList->tints.size() : 0;
    };
    // Builds a new chain for each tint and bounds. The tint is copied into the list, which is then
    // moved into the filter, so the constants given by the caller stay independent of it.
    const auto draw = [&](const TINT& tint, const tagRECT& bounds) {
        auto tints = std::make_unique<TINT_LIST>();
        TNTAddTintToListEnd(tints.get(), TNTCopyTint(&tint));
        RecordingBackEnd* backEnd = new RecordingBackEnd;
        backEnd->script.onMessage = m_backEnd->script.onMessage;
        const udi::PortPtr port(UDICreatePort(backEnd, udi::PortColorContext(DefaultContext())));
        port->InsertChildPort(new CTintFilter(std::move(tints), &bounds));
        // Emptied before drawing, so a width of 0 afterwards means that no image arrived.
        pixels = {};
        EXPECT_EQ(UDIDrawImage(port.get(), nullptr, image.get(), kImageKindOrdinary, &rect, nullptr, &rect, &rect, 0,
                               nullptr),
                  UDIRC_OK);
    };

    draw(kInvert, rect);
    // An RGB tint travels in the tint list of the image that arrives. The caller's image must not
    // gain a list, so the one sent down has to be another.
    EXPECT_EQ(tintsCarried, 1u);
    EXPECT_EQ(image->tintList, nullptr);

    // The colour is given in CMYK, which is what makes this tint differ from kInvert: it is worked
    // into the pixels, and the image arrives with no tint in its list.
    const TINT inks{
        .kind = TintKind::Invert, .color = CLR_COLORSPEC::MakeCMYK(0, 0, 0, 0), .amount = TINT::kFullAmount};
    draw(inks, {0, 100, 100, 0});
    EXPECT_EQ(tintsCarried, 0u);
    // The bounds show 100 of 400 units, a quarter of each side, or 10 of the 40 pixels. The limit
    // of 14 leaves room for a small margin around the cut.
    EXPECT_LT(pixels.width, 14);
    EXPECT_EQ(pixels.At(2, 2), (Rgba{5, 135, 235}));
    // These bounds start at 1000, beyond the image's right edge at 400. Nothing is sent on, yet
    // the drawing call must still report success.
    draw(inks, {1000, 100, 1100, 0});
    EXPECT_EQ(pixels.width, 0);
    m_backEnd->script.onMessage = nullptr;
}

TEST(TintFilter, AnImageWithOnlyACropIsDrawnWhereTheCropMeetsTheBounds) {
    const udi::ImagePtr image(UDIIMGCreateFromRIMAGE(RasterOf(Picture(40, 40, {250, 120, 20})).get()));
    const TINT inks{
        .kind = TintKind::Invert, .color = CLR_COLORSPEC::MakeCMYK(0, 0, 0, 0), .amount = TINT::kFullAmount};
    const tagRECT bounds{0, 400, 400, 0};
    // The image has neither a rectangle nor a matrix here, so the crop alone can tell where it
    // lies. The first crop is inside the bounds and the second is entirely to their right.
    for (const auto& [crop, shown] : {std::pair{tagRECT{0, 100, 100, 0}, true}, {tagRECT{1000, 100, 1100, 0}, false}}) {
        auto tints = std::make_unique<TINT_LIST>();
        TNTAddTintToListEnd(tints.get(), TNTCopyTint(&inks));
        CTintFilter filter(std::move(tints), &bounds);
        auto* backEnd = new RecordingBackEnd;
        filter.InsertChildPort(backEnd);
        tagRECT cropRect = crop;
        EXPECT_EQ(UDIDrawImage(&filter, nullptr, image.get(), kImageKindOrdinary, nullptr, nullptr, &cropRect,
                               &cropRect, 0, nullptr),
                  UDIRC_OK);
        EXPECT_EQ(backEnd->log->Only(UDIMSG_IMAGE).size(), shown ? 1u : 0u) << crop.left;
    }
}

TEST(TintFilter, AnImageCutDownToTheBoundsStaysWhereItsMatrixPutIt) {
    const udi::ImagePtr image(UDIIMGCreateFromRIMAGE(RasterOf(Picture(40, 40, {250, 120, 20})).get()));
    const TINT inks{
        .kind = TintKind::Invert, .color = CLR_COLORSPEC::MakeCMYK(0, 0, 0, 0), .amount = TINT::kFullAmount};
    // The matrix doubles the image about its left-bottom corner; the bounds see only its right-top quarter.
    const tagRECT bounds{600, 800, 800, 600};
    tagRECT rect{0, 400, 400, 0};
    MATRIX matrix{2, 0, 0, 0, 2, 0};
    auto tints = std::make_unique<TINT_LIST>();
    TNTAddTintToListEnd(tints.get(), TNTCopyTint(&inks));
    CTintFilter filter(std::move(tints), &bounds);
    auto* backEnd = new RecordingBackEnd;
    std::optional<tagRECT> arrivedRect, placed;
    int32_t width = 0;
    backEnd->script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
        if (id != UDIMSG_IMAGE)
            return;
        const UDI_IMAGE& arrived = *PayloadOf<UDIMSG_IMAGE>(payload);
        arrivedRect = *arrived.imageRect;
        // The rectangle and the matrix are joined here, because either alone says nothing about
        // where the image ends up on the page.
        placed = GetTransformedBBox(*arrived.imageRect, PlacementMatrix(arrived));
        width = RIPGetWidth(UDIIMGGetBaseImage(arrived.image));
    };
    filter.InsertChildPort(backEnd);
    ASSERT_EQ(
        UDIDrawImage(&filter, nullptr, image.get(), kImageKindOrdinary, &rect, &matrix, nullptr, &rect, 0, nullptr),
        UDIRC_OK);
    // Both values are dereferenced below, which is allowed only if the image arrived.
    ASSERT_TRUE(arrivedRect && placed);
    // Doubling takes 0 to 400 onto 0 to 800, so the bounds from 600 to 800 correspond to 300 to
    // 400 before the matrix.
    EXPECT_EQ(*arrivedRect, (tagRECT{300, 400, 400, 300}));
    EXPECT_LT(width, 40) << "cut down before it was tinted";
    // Cutting moves the rectangle's left-bottom corner, about which the matrix works, from (0, 0)
    // to (300, 300). With the old matrix the piece would start at 300 instead of 600, so the
    // offsets have to change along with the rectangle.
    EXPECT_EQ(*placed, bounds);
}

// Only an image more than half again as large as what the bounds show of it is cut down before it is tinted.
TEST(TintFilter, CutsDownOnlyAnImageMuchLargerThanWhatShows) {
    const udi::ImagePtr image(UDIIMGCreateFromRIMAGE(RasterOf(Picture(30, 40, {250, 120, 20})).get()));
    const TINT inks{
        .kind = TintKind::Invert, .color = CLR_COLORSPEC::MakeCMYK(0, 0, 0, 0), .amount = TINT::kFullAmount};
    tagRECT rect{0, 400, 300, 0};
    // 300 x 400 over 200 x 400 is exactly 1.5.
    for (const auto& [shownRight, cut] : {std::pair{201, false}, {200, false}, {199, true}}) {
        SCOPED_TRACE(shownRight);
        // The heights agree, so the widths alone set the ratio: 300 / 201 is about 1.49 and 300 /
        // 199 about 1.51. The case of 200 fixes the limit itself as not cut.
        const tagRECT bounds{0, 400, shownRight, 0};
        auto tints = std::make_unique<TINT_LIST>();
        TNTAddTintToListEnd(tints.get(), TNTCopyTint(&inks));
        CTintFilter filter(std::move(tints), &bounds);
        auto* backEnd = new RecordingBackEnd;
        int32_t width = 0;
        backEnd->script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
            if (id == UDIMSG_IMAGE)
                width = RIPGetWidth(UDIIMGGetBaseImage(PayloadOf<UDIMSG_IMAGE>(payload)->image));
        };
        filter.InsertChildPort(backEnd);
        ASSERT_EQ(
            UDIDrawImage(&filter, nullptr, image.get(), kImageKindOrdinary, &rect, nullptr, nullptr, &rect, 0, nullptr),
            UDIRC_OK);
        // An image left whole arrives with its 30 pixels of width; fewer show that it was cut.
        EXPECT_EQ(width < 30, cut) << width;
    }
}

TEST(TintFilter, TintsAHatchOnlyWhenTheChildDrawsItWhole) {
    TOV_FILL hatch = MakeFill(TovFillType::Hatch);
    hatch.GetHatch().background = kOrange;
    // An outline made without arguments draws nothing. Tinting must not turn it into a visible
    // one, which the last check in the loop confirms.
    const TOV_OUTLINE noPen;
    for (const bool drawsHatches : {false, true}) {
        auto tints = std::make_unique<TINT_LIST>();
        TNTAddTintToListEnd(tints.get(), TNTCopyTint(&kInvert));
        CTintFilter filter(std::move(tints), nullptr);
        auto* backEnd = new RecordingBackEnd;
        // The child's answer about the fill decides who tints the hatch. If the child draws it
        // whole, this is the last chance to recolour it; if not, recolouring it now would invert
        // the colours twice, which gives the original ones.
        backEnd->script.effects[UDIEFFECT_FILL] = [drawsHatches](const void*) { return drawsHatches; };
        filter.InsertChildPort(backEnd);
        ASSERT_EQ(DrawShape(&filter, VekCrv::BuildRectangle(100, 100), &hatch, &noPen), UDIRC_OK);
        const RecordedMessage arrived = backEnd->log->Only(UDIMSG_POLYCURVE).at(0);
        // Taken apart, its lines come back through the filter and are tinted then.
        EXPECT_EQ(arrived.fill->GetHatch().background, drawsHatches ? kInverse : kOrange) << drawsHatches;
        EXPECT_EQ(arrived.outline->type, kOutlineNone);
    }
}

TEST(TintFilter, AStylesOwnFillAndOutlineOfNoneTakeThePlaceOfTheGroups) {
    auto tints = std::make_unique<TINT_LIST>();
    TNTAddTintToListEnd(tints.get(), TNTCopyTint(&kInvert));
    CTintFilter filter(std::move(tints), nullptr);
    auto* backEnd = new RecordingBackEnd;
    filter.InsertChildPort(backEnd);

    const TOV_FILL orange(kOrange);
    const TOV_OUTLINE pen(kOrange, 10);
    DISPATTRIB group(&orange, &pen);
    tagRECT box{0, 100, 100, 0};
    // The group has to be opened first, as a style without a bundle falls back on the attributes
    // the filter took from it.
    const UDI_TEXTGROUP opened(&group, nullptr, &box);
    ASSERT_EQ(Send<UDIMSG_BEGINTEXTGROUP>(filter, opened), UDIRC_OK);

    const TOV_FILL noFill;
    const TOV_OUTLINE noPen;
    // This bundle is present but draws neither fill nor outline, which is different from having no
    // bundle: it must override the group's orange fill and pen instead of inheriting them.
    DISPATTRIB bare(&noFill, &noPen);
    DISPATTRIB filledOnly(&orange, &noPen);
    struct Case {
        DISPATTRIB* bundle;
        bool filled;
        bool outlined;
    };
    // A style without a bundle keeps the group's tinted attributes.
    for (const auto& [bundle, filled, outlined] : {Case{nullptr, true, true}, Case{&bare, false, false},
                                                   Case{&filledOnly, true, false}, Case{&group, true, true}}) {
        backEnd->log->Clear();
        UDI_TEXTSTYLE style;
        style.attrib = bundle;
        ASSERT_EQ(Send(filter, style), UDIRC_OK);
        const RecordedMessage arrived = backEnd->log->Only(UDIMSG_SETTEXTSTYLE).at(0);
        // Even a fill or outline of none has to arrive as an object that says so. A null pointer
        // would leave the port below free to keep the previous attributes.
        ASSERT_TRUE(arrived.fill && arrived.outline);
        EXPECT_EQ(arrived.fill->IsNone(), !filled) << filled << outlined;
        if (filled) {
            EXPECT_EQ(arrived.fill->GetUniform().color, kInverse);
        }
        EXPECT_EQ(arrived.outline->type == kOutlineNone, !outlined) << filled << outlined;
        if (outlined) {
            EXPECT_EQ(arrived.outline->color, kInverse);
        }
    }
}

TEST(TintFilter, AsksTheChildForSymbolsOnceItsLastTintIsGone) {
    CTintFilter filter(kInvert);
    auto* backEnd = new RecordingBackEnd;
    backEnd->script.Accept({kEffectSymbolReference});
    filter.InsertChildPort(backEnd);
    // While a tint is active the filter answers no by itself, although the child would accept: a
    // symbol drawn by reference would not pass its shapes through the filter.
    EXPECT_EQ(filter.CanDoEffect(kEffectSymbolReference, nullptr), 0);
    for (const uintptr_t owner : {8, 7})
        EXPECT_EQ(filter.ObjectConductor(UDIMSG_REMOVELENSLAYER, reinterpret_cast<void*>(owner)), UDIRC_OK);
    // Both removals are handed on, the foreign one and the filter's own. After the latter the
    // filter has no tint left, and the child's own answer comes through.
    EXPECT_EQ(backEnd->log->Only(UDIMSG_REMOVELENSLAYER).size(), 2u);
    EXPECT_EQ(filter.CanDoEffect(kEffectSymbolReference, nullptr), 1);
}

// The copy that carries the tint is made for the width at which the child draws the image, unless the preference
// asks for the full size.
TEST(TintFilter, CopiesAnImageAtTheSizeItIsDrawnUnlessAskedForFullScale) {
    const udi::ImagePtr image(UDIIMGCreateFromRIMAGE(RasterOf(Picture(40, 40, {250, 120, 20})).get()));
    // The image now has a smaller version of 10 x 10 beside its 40 x 40 base, matching the size at
    // which the child says it draws.
    image->levels.emplace_back(UDIIMGCreateLevel(RasterOf(Picture(10, 10, {250, 120, 20})).release(), nullptr));
    tagRECT rect{0, 400, 400, 0};
    for (const bool fullScale : {false, true}) {
        SCOPED_TRACE(fullScale);
        const ScopedPreference preference(u"Tint/ApplyBitmapTintFullScale", fullScale ? u"1" : u"0");
        CTintFilter filter(kInvert);
        auto* backEnd = new RecordingBackEnd;
        // The child declares that it converts image colours itself and reports 10 x 10 device
        // pixels for the image.
        backEnd->script.Answer(kReqConvertsImageColors, 1).AnswerWith(UDIREQ_BITMAPDEVSIZE, tagSIZE{10, 10});
        using Copy = std::pair<int32_t, uint32_t>;  // width and fixed-resolution flag
        std::optional<Copy> arrived;
        backEnd->script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
            if (id == UDIMSG_IMAGE) {
                const UDIIMG* copy = PayloadOf<UDIMSG_IMAGE>(payload)->image;
                arrived = {RIPGetWidth(UDIIMGGetBaseImage(copy)), copy->flags & kImageFixedResolution};
            }
        };
        filter.InsertChildPort(backEnd);
        ASSERT_EQ(
            UDIDrawImage(&filter, nullptr, image.get(), kImageKindOrdinary, &rect, nullptr, &rect, &rect, 0, nullptr),
            UDIRC_OK);
        ASSERT_TRUE(arrived);
        // At full scale the copy keeps the 40 pixel base without the flag. Otherwise the 10 pixel
        // version is copied and marked as fixed in resolution, so that it is not taken for the
        // whole image.
        const Copy expected = fullScale ? Copy{40, 0} : Copy{10, kImageFixedResolution};
        EXPECT_EQ(*arrived, expected);
    }
}

// A simple text goes on with its box, which the ports below measure it by.
TEST(TintFilter, ASimpleTextKeepsItsBox) {
    tagRECT measured{};
    const TOV_FILL fill(kOrange);
    DISPATTRIB bundle(&fill, nullptr);
    const CGlbChar letter{u'H'};
    const tagPOINT position{0, 0};
    tagRECT box{100, 700, 500, 200};
    {
        // This port writes the extent of what is drawn into the given rectangle. The enclosing
        // block destroys it before the result is read.
        const udi::PortPtr port(UDICreatePort(UDIPORT_BBOX, &measured, {}));
        port->InsertChildPort(new CTintFilter(kInvert));
        EXPECT_EQ(UDISimpleWideText(port.get(), &bundle, 0, 0, 600, 0, nullptr, &position, &letter, 1, &box), UDIRC_OK);
    }
    // A match shows that the box came through the filter: without it the extent would have to be
    // worked out from the letter itself.
    EXPECT_EQ(measured, box);
}

// Only the mesh's patches are tinted, so a filter below that would make them anew from its model gets none: a colour
// correction would otherwise draw the mesh untinted.
TEST(TintFilter, AMeshIsTintedAlsoAboveAColourCorrection) {
    auto* backEnd = new RecordingBackEnd;
    // Refusing colour conversion makes the chain add its own colour correction, which the test
    // confirms before it relies on it.
    backEnd->script.Refuse({UDIEFFECT_COLORCONVERSION}).AnswerWith(UDIREQ_GETCOLORCONTEXT, &DefaultContext());
    std::vector<CLR_COLORSPEC> arrived;
    backEnd->script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
        // The payload is first cast to the base type it was sent as. The dynamic cast then tells
        // whether it is a full mesh drawing and gives null if not.
        const auto* drawing = id == UDIMSG_MESHOBJECT
                                  ? dynamic_cast<const CMeshDrawing*>(static_cast<const UDI_MESHOBJECTDATA*>(payload))
                                  : nullptr;
        if (drawing && drawing->renderMesh) {
            const auto colors = drawing->renderMesh->GetClrs();
            arrived.assign(colors.begin(), colors.end());
        }
    };
    const udi::PortPtr port(UDICreatePort(backEnd, udi::PortColorContext(WideGamutContext())));
    ASSERT_TRUE(port->GetFilter(UDIPORT_COLORCORRECTION));
    // Where a lens painter puts the filters of a glass lens: above the colour correction.
    port->IUDI::InsertChildPort(new CTintFilter(kInvert));
    ASSERT_EQ(port->GetChildPort()->GetChildPort(), port->GetFilter(UDIPORT_COLORCORRECTION));

    const VekCrv::RectanglePath contour = VekCrv::BuildRectangle(tagRECT{0, 1000, 1000, 0});
    const WCoonsPatchMesh white = MeshOver(contour, {1, 1});
    tagRECT box{0, 1000, 1000, 0};
    const TOV_FILL noFill;
    DISPATTRIB bundle(&noFill, nullptr);
    // The temporary render form lives until the end of this full expression, which covers the
    // whole synchronous send.
    ASSERT_EQ(Send(*port, CMeshDrawing(&bundle, RenderFormOf(white).get(), &white, contour, &box)), UDIRC_OK);
    // The test on all colours is also true for an empty list, so the list must be shown to have
    // entries first.
    ASSERT_FALSE(arrived.empty());
    const auto isDark = [](const CLR_COLORSPEC& color) {
        CLR_COLORSPEC rgb;
        // A colour that cannot be converted counts as not dark. The limit of 60 is for the sum of
        // three channels, which is 765 for white, so an untinted white patch is far above it.
        return WClrConvert::ConvertColorSpec(rgb, ClrColorType::Rgb, color, DefaultContext()) &&
               rgb.GetRed() + rgb.GetGreen() + rgb.GetBlue() < 60;
    };
    EXPECT_TRUE(std::ranges::all_of(arrived, isDark));
}

TEST(TintFilter, InvertsAWholeSceneOnSkia) {
    const SkiaPort plain(64, 64), tinted(64, 64);
    DrawScene(*plain);
    tinted->InsertChildPort(new CTintFilter(kInvert));
    DrawScene(*tinted);
    Picture expected = plain.Pixels();
    // The complement is taken channel by channel and the alpha is kept, so places where nothing
    // was drawn still flatten to the same background in both pictures.
    for (Rgba& pixel : expected.pixels)
        pixel = {uint8_t(255 - pixel.red), uint8_t(255 - pixel.green), uint8_t(255 - pixel.blue), pixel.alpha};
    EXPECT_EQ(
        ComparePictures(tinted.Pixels().Flattened(), expected.Flattened(), {.levels = 8, .radius = 1}, "tint_filter"),
        "");
}

}  // namespace
