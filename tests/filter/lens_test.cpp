// Lenses in two passes: the tracking pass records them, the drawing pass repaints what lies below each through
// its layers, on a Skia port whose caller draws the scene again for each lens.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "displaylist/tagged/tagged_files.h"
#include "filter/compositing/bitmap_filter.h"
#include "filter/lens/lens_list.h"
#include "filter/lens/lens_manager.h"
#include "filter/lens/lens_tracker.h"
#include "filter/split/split_filter.h"
#include "port/app_port.h"
#include "port/filter_factory.h"
#include "port/lens_chain.h"
#include "port/send.h"
#include "support/fills.h"
#include "support/meshes.h"
#include "support/platform/colors.h"
#include "support/platform/fonts.h"
#include "support/platform/picture.h"
#include "support/platform/rasters.h"
#include "support/platform/recorded_metafiles.h"
#include "support/platform/temp_folder.h"
#include "support/raster_port.h"
#include "support/recording_port.h"
#include "support/skia_port.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/lens.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/core/payload/rich_text.h"
#include "vekgfx/core/payload/shapes.h"
#include "vekgfx/core/payload/table.h"
#include "vekgfx/image.h"
#include "vekgfx/port.h"
#include "vekgfx/port/lens_calls.h"
#include "vekplatform/color/color_context.h"
#include "vekplatform/color/device_n.h"
#include "vekplatform/color/tint.h"
#include "vekplatform/curve/measure.h"
#include "vekplatform/curve/polycurve.h"

namespace {

using namespace support;
using VekCrv::BuildRectangle;

// The side in pixels of the square ports that the picture tests draw on. Coordinates in these
// tests count pixels from the left bottom corner, so a box such as (20, 20, 44, 44) covers the
// pixels 20 to 43 both ways. ExpectSameOutside walks the whole square of this size, so both
// pictures given to it must have at least this side.
constexpr int kSize = 64;
const CLR_COLORSPEC kRed = CLR_COLORSPEC::MakeRGB(255, 0, 0);
const CLR_COLORSPEC kBlue = CLR_COLORSPEC::MakeRGB(0, 0, 255);
const CLR_COLORSPEC kWhite = CLR_COLORSPEC::MakeRGB(255, 255, 255);
const CLR_COLORSPEC kBlack = CLR_COLORSPEC::MakeRGB(0, 0, 0);

/// The items of a drawing, in order, as a caller keeps them: a lens is an item whose key the lens carries.
class Scene {
public:
    // The page, the red square and the blue square become items 1, 2 and 3, so the first lens that
    // a test adds right away has the key 4. The page must stay first: Draw puts the text and the
    // image straight after it.
    Scene() {
        Add(PixelGrid::Box(0, 0, kSize, kSize), &m_white);
        Add(PixelGrid::Box(8, 8, 28, 28), &m_red);
        Add(PixelGrid::Box(36, 36, 56, 56), &m_blue);
        m_image = udi::ImagePtr(UDIIMGCreateFromRIMAGE(RasterOf(GradientPicture(16, 16)).get()));
    }

    // The fill, outline and lens come in as pointers, and the tests keep what they point to alive
    // for as long as they draw the scene. Nothing is given a key here: a transparency added this
    // way keeps whatever object its lens already carries.
    void Add(VekCrv::RectanglePath path, const TOV_FILL* fill, const TOV_OUTLINE* outline = nullptr,
             const TOV_LENS* lens = nullptr) {
        m_items.push_back({VekCrv::Polycurve(path), DISPATTRIB(fill, outline, lens)});
    }
    /// A lens object over `area`, keyed by its place in the list.
    TOV_LENS& AddLens(VekCrv::RectanglePath area, TOV_LENS lens, const TOV_OUTLINE* outline = nullptr) {
        // Each lens lives in an allocation of its own, so the address that the item's bundle gets,
        // and the reference returned to the test, stay valid when the vector grows with the next
        // lens.
        m_lenses.push_back(std::make_unique<TOV_LENS>(lens));
        TOV_LENS& kept = *m_lenses.back();
        // The key has to be taken before the item is pushed. With the three items of the
        // constructor the size is 3, so the key is 4; the lens then lands at index 3, and Draw
        // compares keys with index + 1, which is 4 again.
        kept.object = reinterpret_cast<HMEM>(m_items.size() + 1);
        // The lens object carries a green fill that none of the colour checks expects. Were it
        // painted like an ordinary shape, the pixels under the lens would turn green and the
        // checks would fail.
        m_items.push_back({VekCrv::Polycurve(area), DISPATTRIB(&m_lensFill, outline, &kept)});
        return kept;
    }
    /// With text and an image drawn as well, in the lower right quarter.
    void WithTextAndImage() { m_textAndImage = true; }

    /// Sends the items in order, up to the one whose key is `until`.
    void Draw(IUDI* port, HMEM__* until = nullptr) {
        for (size_t i = 0; i < m_items.size(); ++i) {
            // Stops before the lens itself, so a callback repaints only what lies below it, lower
            // lenses included. Keys count from 1 because a null key means that the whole scene is
            // drawn. For the key 4, the items at index 0 to 2 are sent and index 3 returns.
            if (until && reinterpret_cast<HMEM__*>(i + 1) == until)
                return;
            Item& item = m_items[i];
            // Skips every item that carries a lens, shapes under a transparency as well. Skipping
            // rather than removing them leaves the indexes, and so the keys, as they were.
            if (m_skipLenses && item.bundle.GetPrimaryLens())
                continue;
            tagRECT box = VekCrv::GetTightBBox(item.path);
            EXPECT_EQ(UDIPolyCurve(port, &item.bundle, item.path, &box, nullptr), UDIRC_OK);
            // Straight after the page, so that the squares and lenses that follow lie above the
            // text and the image.
            if (i == 0 && m_textAndImage)
                DrawTextAndImage(port);
        }
    }

    /// Makes the port ask this scene to draw what lies below a lens.
    void Listen(IUDI* port) {
        const TOV_CALLBACK_DATA callbacks{.drawItem =
                                              [](IUDI* top, HMEM__* item, void* user) {
                                                  // Counts only the requests that come from the port,
                                                  // not the calls of Draw that a test makes itself.
                                                  // The scene reaches the callback through the user
                                                  // pointer, so it must neither move nor end while the
                                                  // port may still ask.
                                                  ++static_cast<Scene*>(user)->callbacks;
                                                  static_cast<Scene*>(user)->Draw(top, item);
                                                  return 1;
                                              },
                                          .userData = this};
        ASSERT_EQ(UDISetCallbackData(port, &callbacks, nullptr), UDIRC_OK);
    }

    int callbacks = 0;
    /// Draws the scene as it would look without its lenses.
    bool m_skipLenses = false;

private:
    struct Item {
        VekCrv::Polycurve path;
        DISPATTRIB bundle;
    };

    // The image spans x from 44 to 60 and the letter starts at x 44, so both begin where the lens
    // of the first test ends. They are therefore compared almost entirely as pixels outside the
    // lens, and show that the lens passes leave text and images there as they were.
    void DrawTextAndImage(IUDI* port) {
        tagRECT rect = PixelGrid::Rect(44, 8, 60, 24);
        MATRIX identity;
        ASSERT_EQ(VekGfx::Send(*port, UDI_IMAGE(&m_textBundle,
                                                {m_image.get(), kImageKindOrdinary, &rect, &identity, &rect}, &rect)),
                  UDIRC_OK);
        const TXT_FontInfo font = FontInfo(PixelGrid::Length(10));
        const std::vector<CGlbChar> letter = CGlbChar::WStrToGlbStr(u"H");
        const tagPOINT at = PixelGrid::At(44, 28);
        tagRECT textBox = PixelGrid::Rect(44, 28, 52, 36);
        VekGfx::Send(*port, UDI_SIMPLETEXT(&m_textBundle, font.fontId, font.fontStyle, font.size, 0, letter.data(), 1,
                                           nullptr, &at, &textBox, false));
    }

    TOV_FILL m_white{kWhite};
    TOV_FILL m_red{kRed};
    TOV_FILL m_blue{kBlue};
    TOV_FILL m_lensFill{CLR_COLORSPEC::MakeRGB(0, 255, 0)};
    TOV_FILL m_textFill{kBlack};
    DISPATTRIB m_textBundle{&m_textFill, nullptr};
    udi::ImagePtr m_image;
    bool m_textAndImage = false;
    std::vector<Item> m_items;
    std::vector<std::unique_ptr<TOV_LENS>> m_lenses;
};

/// What a port shows of `scene` after both lens passes; with `tracked`, also the pixels after the tracking pass.
Picture DrawWithLenses(Scene& scene, Picture* tracked = nullptr) {
    // The order matters: the scene must be listening before the lenses are engaged, because the
    // second Draw makes the port ask for what lies below them. The scene is sent whole both times,
    // first to be measured and then to be painted. Null for both the list and the cache is
    // accepted, whereas one of them without the other is refused, as later tests check.
    SkiaPort port(kSize, kSize);
    scene.Listen(port);
    EXPECT_EQ(UDIBeginLensTracker(port, nullptr, nullptr), UDIRC_OK);
    EXPECT_TRUE(UDIIsPreprocessingLenses(port));
    scene.Draw(port);
    // Taken while the tracking pass is still open, before anything of the drawing pass can reach
    // the pixels.
    if (tracked)
        *tracked = port.Pixels();
    EXPECT_EQ(UDIEndLensTrackerAndEngageLenses(port, 0, nullptr), UDIRC_OK);
    scene.Draw(port);
    // The picture is named after the running test, so this helper works only within a test:
    // outside one, GoogleTest has no current test info. A test that called it twice would write
    // the same name twice.
    WritePng(port.Pixels(), ::testing::UnitTest::GetInstance()->current_test_info()->name());
    return port.Pixels();
}

// The reference picture. It needs neither callbacks nor a tracking pass, since no lens is sent.
// The flag is set back afterwards because the same scene may be drawn with its lenses again.
Picture DrawPlain(Scene& scene) {
    SkiaPort port(kSize, kSize);
    scene.m_skipLenses = true;
    scene.Draw(port);
    scene.m_skipLenses = false;
    return port.Pixels();
}

/// Pixel (x, y) counted from the left bottom, as document units count.
Rgba At(const Picture& picture, int x, int y) {
    return picture.At(x, y);
}

// Leaves the lens without a key: Scene::AddLens or the test itself sets object where one is
// needed. At this rate the tests expect the tint in full, for instance red inverted to pure cyan.
TOV_LENS Glass(TintKind kind, CLR_COLORSPEC color = kWhite) {
    TOV_LENS lens;
    lens.kind = LensKind::Glass;
    lens.glass.mode = kind;
    lens.glass.rate = 1000;
    lens.glass.color = color;
    lens.glass.secondColor = color;
    return lens;
}

// The magnification counts in tenths: 20 shows things twice as large, 25 two and a half times and
// 40 four times.
TOV_LENS Magnify(int16_t tenths) {
    TOV_LENS lens;
    lens.kind = LensKind::Magnify;
    lens.magnify.magnification = tenths;
    return lens;
}

/// Whether the pictures agree at every pixel that lies at least a pixel away from all of `areas`.
void ExpectSameOutside(const Picture& a, const Picture& b, std::initializer_list<tagRECT> areas) {
    int differing = 0;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // The areas are in pixels with the top above the bottom. Pixel x covers x to x + 1, so
            // the pixel at left - 1 and the one at right are those that touch the area from
            // outside. For {24, 40, 40, 24} the pixels 23 to 40 are left out both ways, since
            // smoothed edges may differ there.
            const bool near = std::any_of(areas.begin(), areas.end(), [&](const tagRECT& r) {
                return x >= r.left - 1 && x <= r.right && y >= r.bottom - 1 && y <= r.top;
            });
            if (!near && ColorDistance(At(a, x, y), At(b, x, y)) > 2)
                ++differing;
        }
    }
    // One check on the count gives one failure with the number of pixels, instead of a message for
    // each pixel that differs.
    EXPECT_EQ(differing, 0);
}

TEST(Lenses, TrackingDrawsNothingAndTheDrawingPassRepaintsUnderAGlassLens) {
    Scene scene;
    scene.WithTextAndImage();
    TOV_OUTLINE outline(kBlack, PixelGrid::Length(1));
    scene.AddLens(PixelGrid::Box(20, 20, 44, 44), Glass(TintKind::Invert), &outline);

    Picture tracked;
    const Picture lensed = DrawWithLenses(scene, &tracked);
    // An untouched port of the same kind and size is the measure of having drawn nothing, whatever
    // colour a new port starts with.
    EXPECT_EQ(tracked.pixels, SkiaPort(kSize, kSize).Pixels().pixels);
    // One lens leads to one request over both passes together, so tracking must not ask for the
    // scene and painting must not ask twice.
    EXPECT_EQ(scene.callbacks, 1);

    const Picture plain = DrawPlain(scene);
    // The area is a pixel wider than the lens on each side, because the outline, one pixel wide,
    // reaches beyond the edge of the shape.
    ExpectSameOutside(lensed, plain, {{19, 45, 45, 19}});
    EXPECT_LE(ColorDistance(At(lensed, 24, 24), {0, 255, 255}), 3) << At(lensed, 24, 24);  // red inverted
    EXPECT_LE(ColorDistance(At(lensed, 32, 32), {0, 0, 0}), 3) << At(lensed, 32, 32);      // white inverted
    EXPECT_LE(ColorDistance(At(lensed, 40, 40), {255, 255, 0}), 3) << At(lensed, 40, 40);  // blue inverted
    // The page beneath would be inverted to black here too, so this shows only that the tint did
    // not reach the outline: a black outline that was inverted as well would be white.
    EXPECT_LE(ColorDistance(At(lensed, 20, 32), {0, 0, 0}), 3) << At(lensed, 20, 32);      // the outline, untinted
}

TEST(Lenses, OnARasterPortTheDrawingPassChangesOnlyWhatLiesUnderTheLens) {
    Scene scene;
    scene.AddLens(PixelGrid::Box(20, 20, 44, 44), Glass(TintKind::Invert));
    RasterPort port(kSize, kSize);
    scene.Listen(port);
    ASSERT_EQ(UDIBeginLensTracker(port, nullptr, nullptr), UDIRC_OK);
    scene.Draw(port);
    EXPECT_EQ(port.Pixels().pixels, RasterPort(kSize, kSize).Pixels().pixels);
    ASSERT_EQ(UDIEndLensTrackerAndEngageLenses(port, 0, nullptr), UDIRC_OK);
    scene.Draw(port);
    const Picture lensed = port.Result();

    // The reference comes from a second raster port rather than from DrawPlain, so that both
    // pictures are made by the same kind of back end and differ only by the lens.
    RasterPort plainPort(kSize, kSize);
    scene.m_skipLenses = true;
    scene.Draw(plainPort);
    const Picture plain = plainPort.Result();
    ExpectSameOutside(lensed, plain, {{19, 45, 45, 19}});
    EXPECT_LE(ColorDistance(At(lensed, 24, 24), {0, 255, 255}), 3) << At(lensed, 24, 24);  // red inverted
    EXPECT_LE(ColorDistance(At(lensed, 32, 32), {0, 0, 0}), 3) << At(lensed, 32, 32);      // white inverted
    EXPECT_LE(ColorDistance(At(lensed, 40, 40), {255, 255, 0}), 3) << At(lensed, 40, 40);  // blue inverted
}

TEST(LensPasses, RepeatedCyclesAndDestructionInEachStateLeaveNothingBehind) {
    // The address sanitizer of the test build reports what is freed twice, used after it was freed, or never freed.
    enum class Last { Nothing, Tracking, Engaging, Freezing };
    // Runs once with null handles, and once with a list and a cache that the test creates and has
    // to destroy itself, since the two cases differ in who owns them.
    for (const bool callersList : {false, true}) {
        for (const Last last : {Last::Nothing, Last::Tracking, Last::Engaging, Last::Freezing}) {
            SCOPED_TRACE(testing::Message() << callersList << " " << static_cast<int>(last));
            Scene scene;
            scene.AddLens(PixelGrid::Box(20, 20, 44, 44), Glass(TintKind::Invert));
            const TOV_LENS inverting = InvertingTransparency();
            const TOV_FILL green(CLR_COLORSPEC::MakeRGB(0, 200, 0));
            // The glass lens alone would not exercise the shadow raster. This transparency calls
            // for one, which puts the split filter into the chain that the check in engage looks
            // for.
            scene.Add(PixelGrid::Box(36, 8, 56, 28), &green, nullptr, &inverting);
            void* list = callersList ? UDILNSCreateLensList() : nullptr;
            void* cache = callersList ? UDILNSCreateBitmapLensCache() : nullptr;
            {
                // The inner block ends the port, in whatever state the switch left it, before the
                // caller's list and cache are destroyed below.
                SkiaPort port(kSize, kSize);
                scene.Listen(port);
                // An ASSERT inside a lambda leaves only the lambda, so a failed start here does
                // not stop the cycles that call it.
                const auto track = [&] {
                    ASSERT_EQ(UDIBeginLensTracker(port, list, cache), UDIRC_OK);
                    scene.Draw(port);
                };
                const auto engage = [&] {
                    track();
                    ASSERT_EQ(UDIEndLensTrackerAndEngageLenses(port, 0, nullptr), UDIRC_OK);
                    EXPECT_NE(port->GetFilter(UDIPORT_SPLIT), nullptr);
                };
                // Each round tracks, engages, freezes, draws, and then engages again without a new
                // tracking pass. From the second round on, tracking starts on a port that already
                // has lenses engaged, so what the earlier round put into the chain has to be
                // replaced and not added to.
                for (int cycle = 0; cycle < 3; ++cycle) {
                    engage();
                    EXPECT_EQ(UDILensFreezePort(port), 1);
                    scene.Draw(port);
                    EXPECT_EQ(UDIEngageLenses(port, list, cache, nullptr), UDIRC_OK);
                    scene.Draw(port);
                }
                // Leaves the port in the state that its destructor is to meet: frozen after the
                // last cycle's second engagement, in the middle of tracking, with lenses engaged,
                // or frozen.
                switch (last) {
                    case Last::Nothing: break;
                    case Last::Tracking: track(); break;
                    case Last::Engaging: engage(); break;
                    case Last::Freezing:
                        engage();
                        UDILensFreezePort(port);
                        break;
                }
            }
            // Both handles are null in the first round, and destroying null is allowed.
            UDILNSDestroyLensList(list);
            UDILNSDestroyBitmapLensCache(cache);
        }
    }
}

TEST(LensPasses, RefuseWhatTheirStateForbids) {
    Scene scene;
    scene.AddLens(PixelGrid::Box(20, 20, 44, 44), Glass(TintKind::Invert));
    SkiaPort port(kSize, kSize);
    void* list = UDILNSCreateLensList();
    void* cache = UDILNSCreateBitmapLensCache();

    // A cache without a list is refused, and the refusal changes nothing: the start on the next
    // line succeeds.
    EXPECT_EQ(UDIBeginLensTracker(port, nullptr, cache), UDIRC_BADPARAM);
    ASSERT_EQ(UDIBeginLensTracker(port, nullptr, nullptr), UDIRC_OK);
    // Lenses cannot be engaged while they are still being tracked. The open pass survives the
    // refused call, since it is drawn into and ended in the ordinary way afterwards.
    EXPECT_EQ(UDIEngageLenses(port, list, cache, nullptr), UDIRC_BADPARAM);
    scene.Draw(port);
    ASSERT_EQ(UDIEndLensTrackerAndEngageLenses(port, 0, nullptr), UDIRC_OK);
    // Ending the pass leaves the port's own lens manager in the chain. Without it, the refusals
    // below would not show that the foreign manager is the reason for them.
    ASSERT_NE(port->GetFilter(UDIPORT_LENSMGR), nullptr);

    // A lens manager of someone else's, directly below the application port and so above the port's own, is left
    // alone.
    port->IUDI::InsertChildPort(new RecordingFilter(UDIPORT_LENSMGR));
    // The foreign manager is met first on the way down, so both calls give up although the port
    // has a manager of its own further below. The refused start must also not leave the port
    // tracking, which the check after it makes sure of.
    EXPECT_EQ(UDIBeginLensTracker(port, list, cache), UDIRC_BADPARAM);
    EXPECT_EQ(UDIEngageLenses(port, list, cache, nullptr), UDIRC_BADPARAM);
    EXPECT_FALSE(UDIIsPreprocessingLenses(port));

    // Calls that need a whole chain refuse another port.
    EXPECT_EQ(UDIEngageLenses(&port.BackEnd(), list, cache, nullptr), UDIRC_FAILED);
    // A bare back end has no application port above it to take the filters, so the passes answer
    // with a failure and not with a bad parameter. Freezing reports 0, where it reports 1 on a
    // whole chain.
    EXPECT_EQ(UDIEndLensTrackerAndEngageLenses(&port.BackEnd(), 0, nullptr), UDIRC_FAILED);
    EXPECT_EQ(UDILensFreezePort(&port.BackEnd()), 0);
    UDILNSDestroyLensList(list);
    UDILNSDestroyBitmapLensCache(cache);
}

TEST(LensPasses, MakeNoShadowRasterForLensesOutsideTheClipOrWithoutArea) {
    struct Case {
        const char* name;
        // Unset means that the port gets no clip at all, which is not the same as an empty one.
        std::optional<tagRECT> clip;
        bool shadowed;
    };
    // The port's clip box takes in the pixel round the clip, so a clip that ends a pixel before the lens leaves a line.
    const Case cases[] = {
        {"no clip", {}, true},
        {"inside the clip", PixelGrid::Rect(30, 0, 64, 40), true},
        {"outside the clip", PixelGrid::Rect(0, 40, 24, 64), false},
        {"along its left side", PixelGrid::Rect(0, 0, 35, 64), false},
        {"along its top", PixelGrid::Rect(0, 29, 64, 64), false},
    };
    for (const Case& c : cases) {
        Scene scene;
        const TOV_LENS inverting = InvertingTransparency();
        const TOV_FILL green(CLR_COLORSPEC::MakeRGB(0, 200, 0));
        // The box spans x 36 to 56 and y 8 to 28. A clip that ends at x 35, grown by a pixel, ends
        // at 36 and shares only the left edge with it; one that starts at y 29 grows to 28 and
        // shares only the top edge. Such a line has no area, so no raster may be made for it.
        scene.Add(PixelGrid::Box(36, 8, 56, 28), &green, nullptr, &inverting);
        SkiaPort port(kSize, kSize);
        if (c.clip) {
            UDIRGN clip = UDIRGN::OfRect(*c.clip);
            // Set before tracking starts, so that the clip is in force when the end of the pass
            // decides whether a shadow raster is needed.
            ASSERT_EQ(UDIAddClippingRegion(port, &clip, kClipModeReplace, 1, kClipAliasingPortDefault), UDIRC_OK);
        }
        ASSERT_EQ(UDIBeginLensTracker(port, nullptr, nullptr), UDIRC_OK);
        scene.Draw(port);
        ASSERT_EQ(UDIEndLensTrackerAndEngageLenses(port, 0, nullptr), UDIRC_OK);
        // The split filter is the visible sign of a shadow raster: it sends drawings both to the
        // page and to that raster, and is in the chain only when there is one.
        EXPECT_EQ(port->GetFilter(UDIPORT_SPLIT) != nullptr, c.shadowed) << c.name;
    }
}

TEST(LensPasses, TheShadowRasterOfAPortOfPlatesKeepsItsSpotInks) {
    // A spot ink and cyan drawn inside a transparency's rectangle reach the shadow raster on plates of their own.
    const CLR_COLORSPEC spotInk = CLR_COLORSPEC::MakePANTONE(101, 100);
    // The port is set up to hold plates, one for each ink, in a CMYK compositing space. The shadow
    // raster is expected to take over that form; as plain pixels it could not tell the spot ink
    // from a mixture of process inks.
    RasterPort port(
        kSize, kSize,
        [](UDI_LAYER_RIP& params) {
            params.SetPortDestinationType(kRipDestinationHandle, kOverprintPlates);
            params.SetRIPPortType(kRipTypeCmyk);
            params.SetColorCompositingSpace(ClrColorType::Cmyk255);
        },
        UDIPORT_RIPSEPARATION);
    // A port that could not be made with these parameters ends the test here, before anything uses
    // it.
    ASSERT_TRUE(port.get());
    const TOV_LENS inverting = InvertingTransparency();
    const TOV_FILL spot(spotInk);
    const TOV_FILL cyan(CLR_COLORSPEC::MakeCMYK255(255, 0, 0, 0));
    // The list comes from a canvas, which needs the shadow for the transparency's merge mode.
    using Handle = std::unique_ptr<void, UDI_RC (*)(void*)>;
    // The destroy functions serve as deleters, so the handles are freed also when an ASSERT leaves
    // the test early.
    const Handle list(UDILNSCreateLensList(), UDILNSDestroyLensList);
    const Handle cache(UDILNSCreateBitmapLensCache(), UDILNSDestroyBitmapLensCache);
    {
        // The canvas lives only for the tracking pass. The list outlives it and carries the
        // recorded transparency over to the port of plates, which never tracks anything itself.
        SkiaPort tracker(kSize, kSize);
        ASSERT_EQ(UDIBeginLensTracker(tracker, list.get(), cache.get()), UDIRC_OK);
        DrawShape(tracker, PixelGrid::Box(8, 8, 56, 56), &cyan, nullptr, &inverting);
        ASSERT_EQ(UDIEndLensTrackerAndEngageLenses(tracker, 0, nullptr), UDIRC_OK);
    }
    ASSERT_EQ(UDIEngageLenses(port, list.get(), cache.get(), nullptr), UDIRC_OK);
    auto* split = dynamic_cast<VekGfx::SplitPort*>(port->GetFilter(UDIPORT_SPLIT));
    ASSERT_TRUE(split);
    // The spot ink fills the left half of the transparency's rectangle and cyan the right half,
    // meeting at x 32. The two never overlap, so each ink has to show up on a plate for its own
    // sake.
    DrawShape(port, PixelGrid::Box(8, 8, 32, 56), &spot);
    DrawShape(port, PixelGrid::Box(32, 8, 56, 56), &cyan);

    // A split filter hands out the child of the branch that is selected, so the second one is
    // selected for a moment to reach the shadow raster. The old selection is put back at once,
    // because it also decides where drawings go.
    const uint32_t selected = split->SelectedBranches();
    split->SelectBranches(VekGfx::SplitPort::kSecondBranch);
    // The branch may be empty, so its child is tested before the bottom of its chain is asked for.
    IUDI* shadow = split->GetChildPort() ? split->GetChildPort()->GetBottomPort() : nullptr;
    split->SelectBranches(selected);
    ASSERT_TRUE(shadow);
    EXPECT_EQ(shadow->GetPortType(), UDIPORT_RIPSEPARATION);
    udi::AreaImageRequest asked{nullptr, nullptr, udi::AreaImageRequest::Mode::Plain, nullptr};
    ASSERT_NE(shadow->Request(kReqAreaImage, &asked, nullptr), 0);
    // Takes over the image that the request returned, so it is released when the test ends, also
    // if the next check leaves early.
    const udi::ImagePtr image(asked.image);
    ASSERT_TRUE(image && image->deviceN);
    // An index of 0 or more means that the plate exists. Both are asked for, since a raster that
    // kept only the spot ink would have lost the cyan half.
    EXPECT_GE(image->deviceN->GetSpotColorPlateIndex(spotInk), 0);
    EXPECT_GE(image->deviceN->GetColorPlateIndex(DeviceN_Plate_Type::Process), 0);
}

TEST(LensTracker, AsksAboutAMeshThatTheBackEndCannotDrawAsItsPortTypeWouldGetIt) {
    // The back end draws no meshes and no masked images, and soft masks only where the case says. Pixel ports that
    // smooth edges take the mesh's picture as a transparent one, other pixel ports and displays as a coloured mask,
    // which needs compositing. A mesh with a transparency plate of its own needs it wherever soft masks are refused.
    const struct {
        UDIPORT_TYPE type;
        bool smooth;
        bool transparencyPlate;
        bool softMasks;
        // Whether the mesh must make the tracker ask for compositing, seen by the split filter of
        // the shadow raster.
        bool covered;
    } cases[] = {
        {UDIPORT_RIP, true, false, true, false},  {UDIPORT_RIP, false, false, true, true},
        {UDIPORT_SKIA, false, false, true, true}, {UDIPORT_DISPLAY, true, false, true, true},
        {UDIPORT_EMF, false, false, true, false}, {UDIPORT_EMF, false, true, true, false},
        {UDIPORT_EMF, false, true, false, true},
    };
    const VekCrv::RectanglePath contour = PixelGrid::Box(16, 16, 48, 48);
    const WCoonsPatchMesh mesh = MeshOver(contour, {1, 1});
    const TOV_FILL fill(kWhite);
    DISPATTRIB bundle(&fill, nullptr);
    for (const auto& entry : cases) {
        SCOPED_TRACE(testing::Message() << entry.type << " " << entry.smooth << " " << entry.transparencyPlate << " "
                                        << entry.softMasks);
        // Made anew for each case, because a case with a transparency plate changes the colour
        // space of the form and would pass that on to the next.
        const std::unique_ptr<WCoonsMesh> form = RenderFormOf(mesh);
        if (entry.transparencyPlate) {
            WClrColorSpaceDeviceN space;
            space.AddColorPlate(DeviceN_Plate_Type::Process);
            // The soft mask plate beside the process plate is what gives the mesh a transparency
            // of its own, independent of the fill and of any lens.
            space.AddColorPlate(DeviceN_Plate_Type::SoftMask);
            form->SetColorSpaceDeviceN(std::move(space));
        }
        auto* backEnd = new RecordingBackEnd(entry.type);
        backEnd->script.Refuse({kEffectMesh, kEffectSimpleMesh, kEffectMaskedImage, kEffectBitmapLens});
        if (!entry.softMasks)
            backEnd->script.Refuse({kEffectSoftMask});
        backEnd->script.AnswerWith(UDIREQ_GETCOLORCONTEXT, &DefaultContext());
        // The back end's answer decides whether a pixel port counts as one that smooths edges.
        // Both RIP cases are alike but for this answer: with smoothing the picture is transparent
        // and needs no cover, without it the picture is a coloured mask and does.
        backEnd->script.Answer(kReqIsAntiAliased, entry.smooth ? 1 : 0);
        const udi::PortPtr port(UDICreatePort(backEnd, udi::PortColorContext(DefaultContext())));
        // The compositing filter has to be in the chain that UDICreatePort builds, because it is
        // what has an opinion on the areas to cover.
        ASSERT_TRUE(port->GetFilter(UDIPORT_BITMAPFILTER));
        ASSERT_EQ(UDIBeginLensTracker(port.get(), nullptr, nullptr), UDIRC_OK);
        VekGfx::Send(*port, CMeshDrawing(&bundle, form.get(), &mesh, contour, nullptr));
        ASSERT_EQ(UDIEndLensTrackerAndEngageLenses(port.get(), 0, nullptr), UDIRC_OK);
        EXPECT_EQ(port->GetFilter(UDIPORT_SPLIT) != nullptr, entry.covered);
    }
}

/// A mesh of the host's that the chain must have drawn as the poly-curves of its contour.
class ContourMesh : public CMeshDrawing {
public:
    using CMeshDrawing::CMeshDrawing;
    // With false, the chain may not hand the mesh down unasked, so a back end that refuses
    // kEffectMesh gets the fallback below instead.
    bool IsAlwaysDrawable() const override { return false; }
    // The contour goes out with the mesh's own attributes, lens included, so the poly-curve takes
    // over the place of the mesh under its transparency. The test relies on this to see who is
    // left to redraw the item.
    UDI_RC DrawFallback(IUDI* port) override { return VekGfx::Send(*port, UDI_POLYCURVE(attrib, Path(), bbox)); }
};

TEST(LensPasses, AMeshDrawnAsSimplerShapesLeavesTheLensItemToThem) {
    // While the lenses are tracked, a poly-curve under a transparency redraws nothing, and so neither does a mesh
    // that arrives as poly-curves; one that the chain draws as a mesh redraws the item.
    for (const bool drawable : {false, true}) {
        SCOPED_TRACE(drawable);
        auto* backEnd = new RecordingBackEnd;
        if (!drawable)
            backEnd->script.Refuse({kEffectMesh});
        const udi::PortPtr port(UDICreatePort(backEnd, {}));
        // Builds by hand the split that a shadow raster would bring. The recorder is inserted
        // while the second branch alone is selected, so that it lands there; both branches are
        // selected again before the filter joins the chain, so that drawings reach the page and
        // the recorder alike.
        auto* split = new CSplitFilter;
        auto* second = new RecordingBackEnd;
        // The log is shared with the recorder, so it can be read without going through the chain
        // that now owns the recorder.
        const std::shared_ptr<support::PortLog> redrawn = second->log;
        split->SelectBranches(CSplitFilter::kSecondBranch);
        split->InsertChildPort(second);
        split->SelectBranches(CSplitFilter::kBothBranches);
        port->IUDI::InsertChildPort(split);

        TOV_LENS lens = InvertingTransparency();
        lens.object = reinterpret_cast<HMEM>(9);
        const TOV_FILL fill(kRed);
        DISPATTRIB bundle(&fill, nullptr, &lens);
        const VekCrv::RectanglePath contour = BuildRectangle(tagRECT{0, 1000, 1000, 0});
        const WCoonsPatchMesh model = MeshOver(contour, {1, 1});
        const auto form = RenderFormOf(model);
        ContourMesh mesh(&bundle, form.get(), &model, contour, nullptr);
        ASSERT_EQ(UDIBeginLensTracker(port.get(), nullptr, nullptr), UDIRC_OK);
        EXPECT_EQ(UDILensFreezePort(port.get()), 1);
        // The cast makes Send take the payload as a CMeshDrawing, the type that the chain knows.
        // The virtual methods of ContourMesh are still the ones called.
        EXPECT_EQ(VekGfx::Send(*port, static_cast<CMeshDrawing&>(mesh)), UDIRC_OK);
        // Only the mesh that stays a mesh asks for its item in the second branch. With the refused
        // effect the poly-curve takes its place, and no request may be left behind on the mesh's
        // account.
        EXPECT_EQ(redrawn->Only(UDIMSG_DRAWITEMCALLBACK).size(), drawable ? 1u : 0u);
        ASSERT_EQ(UDIEndLensTrackerAndEngageLenses(port.get(), 0, nullptr), UDIRC_OK);
    }
}

TEST(LensTracker, KeepsTablesAndTextFramesOfTheTrackingPassFromTheChain) {
    // A table below the tracker would draw its cells' backgrounds and borders in the pass that draws nothing.
    auto* backEnd = new RecordingBackEnd(UDIPORT_SKIA);
    const std::shared_ptr<support::PortLog> log = backEnd->log;
    const udi::PortPtr port(UDICreatePort(backEnd, {}));
    const TOV_FILL fill(kWhite);
    TOV_OUTLINE border(kBlack, PixelGrid::Length(1));
    MATRIX identity;
    UDI_TABLE table;
    table.matrix = &identity;
    table.columnCount = 1;
    table.rowCount = 1;
    UDI_TABLECELL cell;
    cell.matrix = &identity;
    cell.background = const_cast<TOV_FILL*>(&fill);
    cell.leftBorder = cell.topBorder = cell.rightBorder = cell.bottomBorder = &border;
    cell.frame = {0, -PixelGrid::Length(20), PixelGrid::Length(20), 0};
    UDI_TABLECELLTEXT insets;
    UDI_TEXTFRAME frame;
    frame.matrix = &identity;
    UDI_ENDTABLE end;
    const auto sendTable = [&] {
        return port->ObjectConductor(UDIMSG_BEGINTABLE, &table) | port->ObjectConductor(UDIMSG_BEGINTABLEROW, nullptr) |
               port->ObjectConductor(UDIMSG_BEGINTABLECELL, &cell) |
               port->ObjectConductor(UDIMSG_BEGINTABLECELLTEXT, &insets) |
               port->ObjectConductor(UDIMSG_TEXTFRAME, &frame) |
               port->ObjectConductor(UDIMSG_ENDTABLECELLTEXT, nullptr) |
               port->ObjectConductor(UDIMSG_ENDTABLECELL, nullptr) |
               port->ObjectConductor(UDIMSG_ENDTABLEROW, nullptr) | port->ObjectConductor(UDIMSG_ENDTABLE, &end);
    };
    ASSERT_EQ(UDIBeginLensTracker(port.get(), nullptr, nullptr), UDIRC_OK);
    // The nine answers are joined bit by bit, so 0 means that every message was swallowed with 0,
    // from the start of the table to its end, the text frame included.
    EXPECT_EQ(sendTable(), 0);
    ASSERT_EQ(UDIEndLensTrackerAndEngageLenses(port.get(), 0, nullptr), UDIRC_OK);
    // Looks at the whole log and not only at table messages, because cells could also arrive as
    // plain shapes for their backgrounds and borders.
    EXPECT_TRUE(log->Ids().empty()) << log->Ids().size() << " messages reached the back end";
    // Outside the pass the table goes down as before.
    sendTable();
    // Sent again after the pass, the same messages do reach the back end. This shows that the
    // silence before came from the tracker and not from a chain that drops tables anyway.
    EXPECT_EQ(log->Only(UDIMSG_BEGINTABLE).size(), 1u);
    EXPECT_EQ(log->Only(UDIMSG_TEXTFRAME).size(), 1u);
}

TEST(LensTracker, KeepsBSplinesOfTheTrackingPassFromTheChain) {
    auto* backEnd = new RecordingBackEnd(UDIPORT_SKIA);
    const std::shared_ptr<support::PortLog> log = backEnd->log;
    const udi::PortPtr port(UDICreatePort(backEnd, {}));
    const TOV_FILL fill(kWhite);
    TOV_OUTLINE outline(kBlack, PixelGrid::Length(1));
    DISPATTRIB bundle(&fill, &outline);
    const tagPOINT points[] = {PixelGrid::At(2, 2), PixelGrid::At(20, 4), PixelGrid::At(12, 20)};
    tagRECT box = PixelGrid::Rect(2, 2, 20, 20);
    UDI_BSPLINE spline(&bundle, 3, points, 1, nullptr, &box);
    ASSERT_EQ(UDIBeginLensTracker(port.get(), nullptr, nullptr), UDIRC_OK);
    EXPECT_EQ(port->ObjectConductor(UDIMSG_BSPLINE, &spline), UDIRC_OK);
    ASSERT_EQ(UDIEndLensTrackerAndEngageLenses(port.get(), 0, nullptr), UDIRC_OK);
    EXPECT_TRUE(log->Ids().empty()) << log->Ids().size() << " messages reached the back end";
    // Outside the pass the spline is drawn.
    EXPECT_EQ(port->ObjectConductor(UDIMSG_BSPLINE, &spline), UDIRC_OK);
    // The chain may pass the spline on as it is or turn it into a poly-curve. Either is right, but
    // it must be drawn once and not in both forms.
    EXPECT_EQ(log->Only(UDIMSG_BSPLINE).size() + log->Only(UDIMSG_POLYCURVE).size(), 1u);
}

TEST(LensTracker, RecordsTheLensOfABSplineAsThatOfItsCurve) {
    // Swallowed unmeasured, the spline's lens would be missing from the drawing pass.
    auto* backEnd = new RecordingBackEnd(UDIPORT_SKIA);
    // A lens is recorded only if the back end cannot draw it, so the effect has to be refused for
    // a node to appear.
    backEnd->script.Refuse({UDIEFFECT_LENS});
    const udi::PortPtr port(UDICreatePort(backEnd, {}));
    TOV_LENS glass = Glass(TintKind::Invert);
    glass.object = reinterpret_cast<HMEM>(3);
    const TOV_FILL fill(kWhite);
    DISPATTRIB bundle(&fill, nullptr, &glass);
    const tagPOINT points[] = {PixelGrid::At(2, 2), PixelGrid::At(20, 4), PixelGrid::At(12, 20)};
    // The spline comes without a box, so the tracker has to measure its curve to find the area of
    // the lens.
    UDI_BSPLINE spline(&bundle, 3, points, 1, nullptr, nullptr);
    CLensList list;
    // Stands in for a cache: its address is a handle that is not null, which is needed because a
    // list without a cache is refused.
    uint8_t cache = 0;
    ASSERT_EQ(UDIBeginLensTracker(port.get(), &list, &cache), UDIRC_OK);
    EXPECT_EQ(port->ObjectConductor(UDIMSG_BSPLINE, &spline), UDIRC_OK);
    ASSERT_EQ(UDIEndLensTrackerAndEngageLenses(port.get(), 0, nullptr), UDIRC_OK);
    ASSERT_EQ(list.GetNodes().size(), 1u);
    const CLensNode& node = *list.GetNodes().front();
    EXPECT_EQ(node.m_key, 3u);
    // The loose box takes in the nodes of the recorded path whether or not they lie on the curve.
    // A B-spline stays within the hull of its control points, so the box has to fit between 2 and
    // 20 both ways.
    const tagRECT area = VekCrv::GetLooseBBox(std::span(node.m_region->path.points, node.m_region->path.count));
    EXPECT_TRUE(TamMath::ContainsRect(PixelGrid::Rect(2, 2, 20, 20), area)) << "within the control points";
}

TEST(LensTracker, MeasuresAnImageInAPathAndKeepsItFromTheChain) {
    // Passed on, the image would be drawn in the pass that draws nothing; measured, a back end that clips no image
    // has it composited where it lies.
    const udi::ImagePtr picture(UDIIMGCreateFromRIMAGE(RasterOf(GradientPicture(16, 16)).get()));
    DISPATTRIB bundle;
    // The path is a triangle that fills half of the image's rectangle. The area listed is
    // nevertheless a rectangle, which is why the check below expects nearly the whole square from
    // 0 to 16.
    const std::vector<tagPOINT> corners{PixelGrid::At(0, 16), PixelGrid::At(16, 0), PixelGrid::At(0, 0),
                                        PixelGrid::At(0, 16)};
    const std::vector<NODETYPE> types{0x0C, 0x44, 0x44, 0x48};
    tagRECT box = PixelGrid::Rect(0, 0, 16, 16);
    UDI_POLYCURVEIMAGE clipped(
        UDI_IMAGE(&bundle, {.image = picture.get(), .kind = kImageKindOrdinary, .imageRect = &box}, &box));
    clipped.count = corners.size(), clipped.points = corners.data(), clipped.nodeTypes = types.data();
    for (const bool clipsImages : {false, true}) {
        SCOPED_TRACE(clipsImages);
        CLensList list;
        // The chain is put together by hand, tracker above compositing filter above back end, so
        // that the tracker's answer and its list can be read directly without the passes of a
        // whole port.
        CLensGuage tracker(&list);
        auto* compositor = new CBitmapFilter;
        tracker.InsertChildPort(compositor);
        auto* backEnd = new RecordingBackEnd;
        if (!clipsImages)
            backEnd->script.Refuse({kEffectClippedImage, kEffectMaskedImage});
        compositor->InsertChildPort(backEnd);
        EXPECT_EQ(tracker.ObjectConductor(UDIMSG_POLYCURVEIMAGE, &clipped), UDIRC_OK);
        EXPECT_TRUE(backEnd->log->messages.empty());
        // If the back end clips images itself there is nothing to composite and the list stays
        // empty. The image is kept from the back end in both cases.
        ASSERT_EQ(list.CoveredRects().size(), clipsImages ? 0u : 1u);
        if (!clipsImages) {
            // Compared a pixel inside the edges, so that rounding in the mapping of the area
            // cannot fail the test.
            EXPECT_TRUE(TamMath::ContainsRect(list.CoveredRects().front(), PixelGrid::Rect(1, 1, 15, 15)));
        }
    }
}

TEST(LensTracker, KeepsMetafilesOfTheTrackingPassFromTheChain) {
    // A metafile holds no lens, and below the tracker it would be played onto the page in the pass that draws
    // nothing, by the back end or by the filters above it.
    const support::TempFolder folder;
    const std::u16string classic = folder.Add(u"square.wmf", support::RecordedWmf(0x0000FF));
    const std::u16string enhanced = folder.Add(u"square.emf", support::RecordedEmf(0x00FF00));
    tagRECT target{0, 100000, 100000, 0};
    const struct {
        UDIMSG_TYPE id;
        // A reference to one of the strings above, which outlive the loop, so the path handed to
        // the metafile payload stays valid while it is sent.
        const std::u16string& path;
    } files[] = {{UDIMSG_PLAYMETAFILE, classic}, {UDIMSG_PLAYENHMETAFILE, enhanced}};
    for (const auto& [id, path] : files) {
        for (const bool plays : {false, true}) {
            SCOPED_TRACE(testing::Message() << id << (plays ? ", played by the back end" : ", played above it"));
            auto* backEnd = new RecordingBackEnd(UDIPORT_SKIA);
            if (!plays)
                backEnd->script.Refuse({kEffectEnhancedMetafile, kEffectMetafile});
            const std::shared_ptr<support::PortLog> log = backEnd->log;
            const udi::PortPtr port(UDICreatePort(backEnd, {}));
            UDI_METAFILE metafile{.path = path.c_str(), .target = &target};
            ASSERT_EQ(UDIBeginLensTracker(port.get(), nullptr, nullptr), UDIRC_OK);
            EXPECT_EQ(port->ObjectConductor(id, &metafile), UDIRC_OK);
            ASSERT_EQ(UDIEndLensTrackerAndEngageLenses(port.get(), 0, nullptr), UDIRC_OK);
            // Looks for poly-curves too: where the back end plays no metafiles, a filter above it
            // would break the file into shapes, and the metafile's own message would never be
            // seen.
            EXPECT_TRUE(log->Only(id).empty() && log->Only(UDIMSG_POLYCURVE).empty());
            // Outside the pass it is drawn.
            EXPECT_EQ(port->ObjectConductor(id, &metafile), UDIRC_OK);
            // One drawing, whichever way it comes: the whole file for a back end that plays it, or
            // the recorded square as one poly-curve for one that does not.
            EXPECT_EQ(log->Only(id).size() + log->Only(UDIMSG_POLYCURVE).size(), 1u);
        }
    }
}

TEST(LensTracker, CoversTextForAMergeModeThatTheBackEndRefusesWhateverItsFill) {
    // The back end draws fading fountains and soft masks, and blends only in the normal way.
    TOV_LENS lens;
    lens.kind = LensKind::Bitmap;
    lens.bitmap.mergeMode = 3;
    // Run with a plain and with a fading fill. Fading is something this back end can draw, so the
    // tracker must not conclude from it that the text needs no compositing: the merge mode is a
    // reason of its own.
    for (const bool fades : {false, true}) {
        const TOV_FILL fill = fades ? MakeFadingFill(128) : TOV_FILL(kWhite);
        DISPATTRIB bundle(&fill, nullptr);
        bundle.SetSimpleLens(&lens);
        CLensList list;
        CLensGuage tracker(&list);
        auto* compositor = new CBitmapFilter;
        tracker.InsertChildPort(compositor);
        auto* backEnd = new RecordingBackEnd;
        // Says yes for any merge mode but 0, so the mode 3 of the lens needs compositing. A
        // question without a mode gets no.
        backEnd->script.effects[kEffectNeedsMergeComposited] = [](const void* mode) {
            return mode && *static_cast<const uint32_t*>(mode) != 0;
        };
        compositor->InsertChildPort(backEnd);
        MATRIX matrix;
        tagRECT box{0, 100, 100, 0};
        EXPECT_EQ(Send<UDIMSG_BEGINTEXTGROUP>(tracker, UDI_TEXTGROUP(&bundle, &matrix, &box)), UDIRC_OK);
        // The area is the box of the text group as it was given, listed once, without any
        // measuring of letters.
        EXPECT_EQ(list.CoveredRects(), (std::vector<tagRECT>{box})) << fades;
        EXPECT_TRUE(backEnd->log->messages.empty());
    }
}

TEST(LensTracker, NotesTransparencyOfShapesTextAndGroupLenses) {
    TOV_LENS transparency;
    transparency.kind = LensKind::Bitmap;
    const TOV_FILL white(kWhite);
    const TOV_FILL fading = MakeFadingFill(128);
    const VekCrv::RectanglePath area = BuildRectangle(tagRECT{0, 1000, 1000, 0});
    tagRECT box = VekCrv::GetTightBBox(area);
    // Makes a sender that keeps the fill by reference and the lens by pointer. Both must outlive
    // the table of cases, so only the named objects above may be passed, never a temporary fill.
    const auto shape = [&](const TOV_FILL& fill, const TOV_LENS* lens) {
        return [&fill, lens, &area, &box](IUDI& tracker) {
            DISPATTRIB bundle(&fill, nullptr, lens);
            return VekGfx::Send(tracker, UDI_POLYCURVE(&bundle, area, &box));
        };
    };
    // Text that fades or lies under a transparency uses transparency as a shape does.
    const auto text = [&](const TOV_FILL& fill, const TOV_LENS* lens) {
        return [&fill, lens, &box](IUDI& tracker) {
            DISPATTRIB bundle(&fill, nullptr, lens);
            return VekGfx::Send<UDIMSG_BEGINTEXTGROUP>(tracker, UDI_TEXTGROUP(&bundle, nullptr, &box));
        };
    };
    // A group's lens has no shape of its own, so the group is opened first, with the box over
    // which the lens acts.
    const auto groupLens = [&](IUDI& tracker) {
        OBJECT_PROP group;
        group.bbox = &box;
        EXPECT_EQ(VekGfx::Send<UDIMSG_BEGINGROUP>(tracker, group), UDIRC_OK);
        UDIGROUPLENS lens{.lens = transparency};
        return VekGfx::Send<UDIMSG_BEGINGROUPLENS>(tracker, lens);
    };
    const struct {
        const char* what;
        std::function<UDI_RC(IUDI&)> send;
        bool transparent;
    } cases[] = {
        {"plain shape", shape(white, nullptr), false},
        {"shape under a transparency", shape(white, &transparency), true},
        {"fading shape", shape(fading, nullptr), true},
        {"plain text", text(white, nullptr), false},
        {"text under a transparency", text(white, &transparency), true},
        {"fading text", text(fading, nullptr), true},
        {"group lens", groupLens, true},
    };
    for (const auto& [what, send, transparent] : cases) {
        // A new list and tracker for each case, so that the transparency noted in one case cannot
        // answer for the next.
        CLensList list;
        CLensGuage tracker(&list);
        tracker.InsertChildPort(new RecordingBackEnd);
        EXPECT_EQ(send(tracker), UDIRC_OK) << what;
        EXPECT_EQ(tracker.SawTransparency(), transparent) << what;
    }
}

TEST(LensTracker, RecordsATopLevelLensOnlyWhereTheBackEndCannotDrawIt) {
    TOV_LENS glass = Glass(TintKind::Invert);
    glass.object = reinterpret_cast<HMEM>(5);
    TOV_LENS transparency;
    transparency.kind = LensKind::Bitmap;
    const TOV_FILL fill(kWhite);
    const VekCrv::RectanglePath area = BuildRectangle(tagRECT{100, 900, 700, 300});
    // Larger than the shape on purpose: the recorded bounds then show whether the payload's box
    // was used or the path was measured.
    tagRECT payloadBox{0, 1000, 1000, 0};
    const struct {
        const char* what;
        const TOV_LENS* lens;
        tagRECT* box;
        bool drawnBelow;
        // The bounds of the node that must be recorded, or unset where no node may appear: for a
        // glass lens that the back end draws itself, and for a transparency, which is not painted
        // by the lens manager.
        std::optional<tagRECT> bounds;
    } cases[] = {
        {"glass lens", &glass, &payloadBox, false, payloadBox},
        {"glass lens without a box", &glass, nullptr, false, tagRECT{100, 900, 700, 300}},
        {"glass lens that the back end draws", &glass, &payloadBox, true, std::nullopt},
        {"transparency", &transparency, &payloadBox, false, std::nullopt},
    };
    for (const auto& [what, lens, box, drawnBelow, bounds] : cases) {
        CLensList list;
        CLensGuage tracker(&list);
        auto* backEnd = new RecordingBackEnd;
        backEnd->script.effects[UDIEFFECT_LENS] = [drawnBelow](const void*) { return drawnBelow; };
        tracker.InsertChildPort(backEnd);
        DISPATTRIB bundle(&fill, nullptr, lens);
        EXPECT_EQ(VekGfx::Send(tracker, UDI_POLYCURVE(&bundle, area, box)), UDIRC_OK) << what;
        ASSERT_EQ(list.GetNodes().size(), bounds ? 1u : 0u) << what;
        if (bounds) {
            const CLensNode& node = *list.GetNodes().front();
            EXPECT_EQ(node.m_level, 0u) << what;
            EXPECT_EQ(node.m_key, 5u) << what;
            EXPECT_FALSE(node.m_isContainer) << what;
            EXPECT_EQ(node.m_bounds, *bounds) << what;
        }
        // Recorded or not, the shape itself stays out of the back end while the tracker is on.
        EXPECT_TRUE(backEnd->log->Only(UDIMSG_POLYCURVE).empty()) << what;
    }
}

TEST(Lenses, AMagnifyLensShowsTheSceneScaledAboutItsCentre) {
    Scene scene;
    scene.AddLens(PixelGrid::Box(24, 24, 40, 40), Magnify(20));
    const Picture lensed = DrawWithLenses(scene);
    const Picture plain = DrawPlain(scene);

    ExpectSameOutside(lensed, plain, {{24, 40, 40, 24}});
    // Pixel p under the lens shows what lies at 32 + (p - 32) / 2.
    for (const auto& [x, y] : {std::pair{24, 24}, {26, 36}, {38, 38}, {30, 30}}) {
        // Pixel (24, 24) shows (28, 28), and (26, 36) shows (29, 34). The pixels have even
        // distances from the centre 32, so the halving is exact and never rounds.
        const int sx = 32 + (x - 32) / 2, sy = 32 + (y - 32) / 2;
        EXPECT_LE(ColorDistance(At(lensed, x, y), At(plain, sx, sy)), 3) << x << ", " << y;
    }
    // Shows that the loop above is not satisfied by an unmagnified picture: (24, 24) is red in the
    // plain scene, while (28, 28), just past the red square, is white.
    EXPECT_NE(At(lensed, 24, 24), At(plain, 24, 24));
}

TEST(Lenses, AWireframeLensDrawsOutlinesOnly) {
    Scene scene;
    TOV_FILL green(CLR_COLORSPEC::MakeRGB(0, 160, 0));
    TOV_OUTLINE thick(kBlue, PixelGrid::Length(2));
    scene.Add(PixelGrid::Box(12, 12, 24, 24), &green, &thick);
    TOV_LENS lens;
    lens.kind = LensKind::Wireframe;
    // Outlines are redrawn in black and fills are taken away. The page's own white rectangle loses
    // its fill as well, so the lens is also told to paint a background.
    lens.wireframe = {WIREFRAME::Mode::Replace, kBlack, WIREFRAME::Mode::Remove, {}};
    lens.paintBackground = 1;
    scene.AddLens(PixelGrid::Box(4, 4, 32, 32), lens);
    const Picture lensed = DrawWithLenses(scene);

    EXPECT_LE(ColorDistance(At(lensed, 18, 18), {255, 255, 255}), 3) << At(lensed, 18, 18);  // no fill
    // Its outline, a black hairline across the edge between two pixels.
    EXPECT_EQ(At(lensed, 11, 18).red + At(lensed, 12, 18).red, 255) << At(lensed, 12, 18);
    // Equal red and blue make the pixel a grey, so the line is the lens's black one and not the
    // shape's thick blue outline. The sum of 255 above is one pixel's worth of black shared by the
    // pixels 11 and 12 on either side of the edge.
    EXPECT_EQ(At(lensed, 12, 18).blue, At(lensed, 12, 18).red);
    EXPECT_LE(ColorDistance(At(lensed, 40, 40), {0, 0, 255}), 3);  // outside: as drawn
    const Picture plain = DrawPlain(scene);
    ExpectSameOutside(lensed, plain, {{4, 32, 32, 4}});
}

TEST(Lenses, AFisheyeLensMovesMarkersToTheRadiiOfItsFormula) {
    Scene scene;
    TOV_FILL black(kBlack);
    scene.Add(PixelGrid::Box(38, 31, 40, 33), &black);  // a marker 7 pixels right of the centre
    TOV_LENS lens;
    lens.kind = LensKind::Fisheye;
    lens.fisheye.rate = 100;
    scene.AddLens(PixelGrid::Box(16, 16, 48, 48), lens);
    const Picture lensed = DrawWithLenses(scene);

    // The same centre and radius that the lens has: its box from 16 to 48 has its centre at 32 and
    // a radius of 16 pixels. Mapping the marker's centre with the formula itself tells where to
    // look for it in the picture.
    const FisheyeParams params{PixelGrid::Length(32), PixelGrid::Length(32), PixelGrid::Length(16), 100};
    tagPOINT marker = PixelGrid::At(39, 32);
    FisheyeTransform(&params, &marker, 1);
    const int x = marker.x / PixelGrid::kPixel;
    // The marker ended at 40, so a place beyond that proves that it moved outwards, and keeps the
    // check for black from being met by an unmoved marker.
    ASSERT_GT(x, 40);  // the lens bulges
    EXPECT_LE(ColorDistance(At(lensed, x, 32), {0, 0, 0}), 3) << x;
    // Where the marker was drawn there is white now, so it was moved and not merely smeared or
    // drawn twice.
    EXPECT_LE(ColorDistance(At(lensed, 38, 32), {255, 255, 255}), 3);
}

TEST(Lenses, OverlappingLensesCombineLowestFirst) {
    // Multiplying red by magenta keeps it red, and inverting that gives cyan; in the other order red turns blue.
    Scene scene;
    scene.AddLens(PixelGrid::Box(4, 4, 24, 24), Glass(TintKind::Multiply, CLR_COLORSPEC::MakeRGB(255, 0, 255)));
    scene.AddLens(PixelGrid::Box(16, 16, 32, 32), Glass(TintKind::Invert));
    const Picture lensed = DrawWithLenses(scene);

    EXPECT_LE(ColorDistance(At(lensed, 20, 20), {0, 255, 255}), 3) << At(lensed, 20, 20);  // both
    EXPECT_LE(ColorDistance(At(lensed, 10, 10), {255, 0, 0}), 3) << At(lensed, 10, 10);    // the lower alone
    EXPECT_LE(ColorDistance(At(lensed, 26, 26), {0, 255, 255}), 3) << At(lensed, 26, 26);  // the upper alone
    EXPECT_LE(ColorDistance(At(lensed, 30, 30), {0, 0, 0}), 3) << At(lensed, 30, 30);      // white inverted
}

TEST(Lenses, ThreeOverlappingLensesCombineInEveryOrderOnce) {
    Scene scene;
    scene.AddLens(PixelGrid::Box(4, 4, 24, 24), Glass(TintKind::Multiply, CLR_COLORSPEC::MakeRGB(255, 0, 255)));
    scene.AddLens(PixelGrid::Box(12, 12, 28, 28), Glass(TintKind::Invert));
    scene.AddLens(PixelGrid::Box(16, 16, 32, 32), Glass(TintKind::Invert));
    const Picture lensed = DrawWithLenses(scene);

    // All three lenses meet here: red times magenta stays red, the first inversion makes it cyan
    // and the second red again. If an inversion were left out or applied twice, the pixel would be
    // cyan.
    EXPECT_LE(ColorDistance(At(lensed, 20, 20), {255, 0, 0}), 3) << At(lensed, 20, 20);  // red, kept, twice inverted
    // Only the two lower lenses reach this pixel, so red is kept and then inverted once.
    EXPECT_LE(ColorDistance(At(lensed, 14, 14), {0, 255, 255}), 3) << At(lensed, 14, 14);
    // Only the topmost lens reaches this far, since the middle one ends at 28, and it inverts the
    // white page to black.
    EXPECT_LE(ColorDistance(At(lensed, 30, 30), {0, 0, 0}), 3) << At(lensed, 30, 30);
}

TEST(Lenses, ACopiedListPaintsTheSameLenses) {
    Scene scene;
    scene.AddLens(PixelGrid::Box(4, 4, 24, 24), Glass(TintKind::Invert));
    scene.AddLens(PixelGrid::Box(16, 16, 32, 32), Magnify(15));

    SkiaPort first(kSize, kSize);
    scene.Listen(first);
    void* list = UDILNSCreateLensList();
    void* cache = UDILNSCreateBitmapLensCache();
    // A list without a cache is refused, just as a cache without a list is. The three calls here
    // and the pair below also pin down that a pass can be neither started nor ended twice.
    ASSERT_EQ(UDIBeginLensTracker(first, list, nullptr), UDIRC_BADPARAM);
    ASSERT_EQ(UDIBeginLensTracker(first, list, cache), UDIRC_OK);
    EXPECT_EQ(UDIBeginLensTracker(first, list, cache), UDIRC_BADPARAM);
    scene.Draw(first);
    ASSERT_EQ(UDIEndLensTrackerAndEngageLenses(first, 0, nullptr), UDIRC_OK);
    EXPECT_EQ(UDIEndLensTrackerAndEngageLenses(first, 0, nullptr), UDIRC_BADPARAM);
    scene.Draw(first);

    // Copied after the first port has painted with the list, so the copy must not depend on how
    // far a drawing had got in it.
    void* copy = UDILNSCopyLensList(list);
    void* cacheCopy = UDILNSCopyBitmapLensCache(cache);
    EXPECT_EQ(static_cast<CLensList*>(copy)->size(), static_cast<CLensList*>(list)->size());
    SkiaPort second(kSize, kSize);
    scene.Listen(second);
    // This port never tracks: the copied list alone tells it where the lenses are. Engaging the
    // same list a second time is allowed and must not paint the lenses twice, which the comparison
    // of pixels would show.
    ASSERT_EQ(UDIEngageLenses(second, copy, cacheCopy, nullptr), UDIRC_OK);
    EXPECT_EQ(UDIEngageLenses(second, copy, cacheCopy, nullptr), UDIRC_OK);
    scene.Draw(second);
    EXPECT_EQ(first.Pixels().pixels, second.Pixels().pixels);

    UDILNSDestroyLensList(copy);
    UDILNSDestroyLensList(list);
    UDILNSDestroyBitmapLensCache(cacheCopy);
    UDILNSDestroyBitmapLensCache(cache);
}

TEST(LensList, NullHandlesAreHarmless) {
    EXPECT_EQ(UDILNSCopyLensList(nullptr), nullptr);
    EXPECT_EQ(UDILNSCopyBitmapLensCache(nullptr), nullptr);
    EXPECT_EQ(UDILNSDestroyLensList(nullptr), UDIRC_OK);
    EXPECT_EQ(UDILNSEndBitmapLensNode(nullptr), UDIRC_OK);
    EXPECT_EQ(UDIBeginLensTracker(nullptr, nullptr, nullptr), UDIRC_FAILED);
    EXPECT_EQ(UDILensFreezePort(nullptr), 0);
}

TEST(LensPasses, AreRefusedWhileADisplayListPlaysIntoAChainWithALensManager) {
    const tagged_test::WrittenFile file =
        tagged_test::WriteOutlinedSquare(UDI_BUDI_PORT_PARAM::kCurrentVersion, TOV_OUTLINE());
    ASSERT_FALSE(file.bytes.empty());
    const auto play = [&](IUDI* port, const std::vector<uint8_t>& bytes) {
        return UDIPlayBUDIFile(port, TamUtils::MemStream::OpenOnRef(bytes), nullptr, nullptr, nullptr, nullptr,
                               nullptr);
    };
    void* list = UDILNSCreateLensList();
    void* cache = UDILNSCreateBitmapLensCache();

    for (const bool withManager : {true, false}) {
        auto* backEnd = new RecordingBackEnd;
        // The back end draws no lenses, so the scene's glass lens is recorded and a lens manager
        // stays in the chain after the passes.
        backEnd->script.Refuse({UDIEFFECT_LENS});
        const udi::PortPtr port(UDICreatePort(backEnd, {}));
        if (withManager) {
            Scene scene;
            scene.AddLens(PixelGrid::Box(16, 16, 48, 48), Glass(TintKind::Subtract));
            ASSERT_EQ(UDIBeginLensTracker(port.get(), nullptr, nullptr), UDIRC_OK);
            scene.Draw(port.get());
            ASSERT_EQ(UDIEndLensTrackerAndEngageLenses(port.get(), 0, nullptr), UDIRC_OK);
            ASSERT_NE(port->GetFilter(UDIPORT_LENSMGR), nullptr);
        }

        // The calls come from the back end, while the square is drawn.
        std::vector<UDI_RC> during;
        // The square may arrive as a rectangle or as a poly-curve, and the passes are tried on
        // either. The three calls run in this order: engage, end, begin.
        backEnd->script.onMessage = [&](UDIMSG_TYPE id, void*) {
            if (id != UDIMSG_RECTANGLE && id != UDIMSG_POLYCURVE)
                return;
            during.push_back(UDIEngageLenses(port.get(), list, cache, nullptr));
            during.push_back(UDIEndLensTrackerAndEngageLenses(port.get(), 0, nullptr));
            during.push_back(UDIBeginLensTracker(port.get(), list, cache));
        };
        EXPECT_EQ(play(port.get(), file.bytes), UDIRC_OK);
        // Cleared before anything else is played or drawn, because the callback would go on adding
        // answers to the vector and start passes in the middle of later calls.
        backEnd->script.onMessage = {};
        // Three answers mean that the square reached the back end exactly once.
        ASSERT_EQ(during.size(), 3u) << withManager;
        if (withManager) {
            EXPECT_THAT(during, testing::Each(UDIRC_BADPARAM));
        } else {
            // Nothing stands in the way of the passes here: the end comes before any start.
            EXPECT_THAT(during, testing::ElementsAre(UDIRC_OK, UDIRC_BADPARAM, UDIRC_OK));
            // The last call made during play did start a tracker, which has to be ended here
            // before the calls below can succeed.
            EXPECT_EQ(UDIEndLensTrackerAndEngageLenses(port.get(), 0, nullptr), UDIRC_OK);
        }

        // Whether the play succeeds or no player starts, the calls work again after it.
        EXPECT_EQ(play(port.get(), std::vector<uint8_t>(64, 7)), UDIRC_IOERROR);
        // Follows a play of 64 bytes that are no display list and end in an I/O error. A failed
        // start has to lift the refusal just as a finished play does.
        EXPECT_EQ(UDIEngageLenses(port.get(), list, cache, nullptr), UDIRC_OK) << withManager;
        EXPECT_EQ(UDIBeginLensTracker(port.get(), list, cache), UDIRC_OK);
        EXPECT_EQ(UDIEndLensTrackerAndEngageLenses(port.get(), 0, nullptr), UDIRC_OK);
    }
    UDILNSDestroyLensList(list);
    UDILNSDestroyBitmapLensCache(cache);
}

/// What became of the split filters below.
struct SplitFate {
    // Counts the split filters asked for in the running case. The record is global because the
    // chain deletes the filters, so the test has no pointer left to ask afterwards.
    int made = 0;
    int invalid = 0;  ///< Which of them reports itself invalid, counted from 1.
    bool deleted = false;
    // Filled by the destructor, first branch first, with kPortTypeNone for an empty one.
    std::vector<UDIPORT_TYPE> branchesWhenDeleted;
} splitFate;

/// A split filter that reports itself invalid.
class InvalidSplit final : public VekGfx::SplitPort {
public:
    ~InvalidSplit() override {
        splitFate.deleted = true;
        // The type is noted before the branch is deleted, since it could not be asked for
        // afterwards. The filter owns both branches, and deleting an empty one does nothing.
        for (IUDI* branch : m_branches) {
            splitFate.branchesWhenDeleted.push_back(branch ? branch->GetFilterType() : kPortTypeNone);
            delete branch;
        }
    }

    uint32_t SelectedBranches() const override { return m_mask; }
    void SelectBranches(uint32_t mask) override { m_mask = mask; }
    void NoteClipPushed() override {}
    bool IsPortValid() const override { return false; }
    UDIPORT_TYPE GetFilterType() const override { return UDIPORT_SPLIT; }
    const IUDI* GetChildPort() const override { return m_branches[Index()]; }
    IUDI* GetChildPort() override { return m_branches[Index()]; }

private:
    // Only the mask for the second branch alone leads to index 1. The first branch, or both, which
    // is how the filter starts, lead to index 0.
    size_t Index() const { return m_mask == kSecondBranch ? 1 : 0; }
    // Stores into the selected branch and deletes nothing: what was there before stays the concern
    // of whoever replaces it.
    void SetChildPort(IUDI* port) override { m_branches[Index()] = port; }

    uint32_t m_mask = kBothBranches;
    std::array<IUDI*, 2> m_branches{};
};

TEST(LensPasses, DeleteEachPortOnceWhenASplitFilterOfTheShadowIsInvalid) {
    // The first split filter of a shadow pass joins the silhouette to the raster port, the second the raster port to
    // the chain. The address sanitizer of the test build reports what is deleted twice or never.
    const VekGfx::FilterMaker makeFilter = [](const VekGfx::FilterOrder& order) -> std::unique_ptr<IUDI> {
        // The counter moves only for split filters, as the first condition guards the second. With
        // invalid at 2, the first one is made in the ordinary way and the second is the invalid
        // one.
        if (order.type == UDIPORT_SPLIT && ++splitFate.made == splitFate.invalid)
            return std::make_unique<InvalidSplit>();
        return VekGfx::CreateFilter(order);
    };
    struct Case {
        int invalid;
        std::vector<UDIPORT_TYPE> branchesWhenDeleted;
        bool shadowed;
    };
    // In the first case the raster port already hangs in the second branch when the invalid filter
    // goes, and the shadow is still made, without the silhouette's join. In the second case the
    // filter goes with both branches empty, and the chain is left without a shadow.
    const Case cases[] = {
        {1, {kPortTypeNone, UDIPORT_RIP}, true},
        {2, {kPortTypeNone, kPortTypeNone}, false},
    };
    for (const Case& c : cases) {
        // Sets everything but the number back to its default, so nothing that the previous case
        // noted remains.
        splitFate = {.invalid = c.invalid};
        Scene scene;
        const TOV_LENS inverting = InvertingTransparency();
        const TOV_FILL green(CLR_COLORSPEC::MakeRGB(0, 200, 0));
        scene.Add(PixelGrid::Box(36, 8, 56, 28), &green, nullptr, &inverting);
        // A back end that can do nothing itself, so that the lens needs a shadow raster, and that wants a silhouette.
        auto* backEnd = new RecordingBackEnd;
        backEnd->script.everyEffect = false;
        backEnd->script.Answer(kReqWantsSilhouette, 1);
        const auto port = udi::CFullAppPort::Over(std::unique_ptr<IUDI>(backEnd), {}, makeFilter);

        ASSERT_EQ(UDIBeginLensTracker(port.get(), nullptr, nullptr), UDIRC_OK);
        scene.Draw(port.get());
        ASSERT_EQ(UDIEndLensTrackerAndEngageLenses(port.get(), 0, nullptr), UDIRC_OK);
        EXPECT_TRUE(splitFate.deleted) << c.invalid;
        EXPECT_EQ(splitFate.branchesWhenDeleted, c.branchesWhenDeleted) << c.invalid;
        EXPECT_EQ(port->GetFilter(UDIPORT_SPLIT) != nullptr, c.shadowed) << c.invalid;
        // Draws once more after a filter was thrown away, so that a chain still pointing at
        // something deleted is noticed.
        scene.Draw(port.get());
    }
}

TEST(LensTracker, RecordsLensesInsideContainersWithTheirContext) {
    // A magnifier that holds, as its contents, a glass lens; the caller draws the contents when asked.
    struct Contents {
        TOV_LENS glass = Glass(TintKind::Invert);
        TOV_FILL fill{kRed};
    } contents;
    contents.glass.object = reinterpret_cast<HMEM>(2);
    TOV_LENS magnify = Magnify(20);
    magnify.object = reinterpret_cast<HMEM>(1);
    // The content handle is what the callback gets to draw, and pending says that it still has to
    // be drawn. The tracker is expected to set it to 0 once the contents were sent.
    TOV_CONTAINER container{.content = reinterpret_cast<HMEM>(9), .pending = 1};
    TOV_FILL fill(kBlue);
    DISPATTRIB outer(&fill, nullptr, &magnify);
    outer.container = &container;

    SkiaPort port(kSize, kSize);
    const TOV_CALLBACK_DATA callbacks{.drawBelowItem =
                                          [](IUDI* top, HMEM__* item, void* user) {
                                              auto& inner = *static_cast<Contents*>(user);
                                              EXPECT_EQ(item, reinterpret_cast<HMEM__*>(9));
                                              // The glass lens spans x 20 to 60, beyond the
                                              // magnifier's right edge at 40, so that its area has
                                              // to be cut. The callback reports success as 1, or 0
                                              // if the shape could not be sent.
                                              return int(DrawShape(top, PixelGrid::Box(20, 20, 60, 30), &inner.fill,
                                                                   nullptr, &inner.glass) == UDIRC_OK);
                                          },
                                      .userData = &contents};
    ASSERT_EQ(UDISetCallbackData(port, &callbacks, nullptr), UDIRC_OK);
    CLensList list;
    uint8_t cache = 0;
    ASSERT_EQ(UDIBeginLensTracker(port, &list, &cache), UDIRC_OK);
    ASSERT_EQ(DrawShape(port, PixelGrid::Box(8, 8, 40, 40), outer), UDIRC_OK);
    EXPECT_EQ(container.pending, 0u);
    ASSERT_EQ(UDIEndLensTrackerAndEngageLenses(port, 0, nullptr), UDIRC_OK);

    std::vector<const CLensNode*> nodes;
    for (const auto& node : list.GetNodes())
        nodes.push_back(node.get());
    ASSERT_EQ(nodes.size(), 3u);  // the magnifier, the glass lens, and the glass lens over the magnifier
    EXPECT_TRUE(nodes[0]->m_isContainer);
    EXPECT_EQ(nodes[1]->m_key, 2u);
    EXPECT_EQ(nodes[1]->m_level, 1u);
    // The node remembers the key of the magnifier it lies in, and stands one level deeper than a
    // lens of the page.
    EXPECT_TRUE(nodes[1]->m_containers.Contains(1));
    // The glass lens's area was cut to its container, and the combined node keeps that area.
    const UDIRGN& area = *nodes[1]->m_region;
    const tagRECT cut = VekCrv::GetLooseBBox(std::span(area.path.points, area.path.count));
    EXPECT_EQ(cut, PixelGrid::Rect(20, 20, 40, 30));
    // A chain names the lenses from the top down: the glass lens 2 over the magnifier 1.
    EXPECT_EQ(nodes[2]->m_chain, (std::vector<uintptr_t>{2, 1}));
    EXPECT_EQ(nodes[2]->m_bounds, cut);
}

/// Three overlapping lens nodes, `key` for all of them unless `distinct`.
CLensList OverlappingNodes(bool distinct, const TOV_LENS& lens) {
    CLensList list;
    const uintptr_tStack noContainers;
    for (int i = 0; i < 3; ++i) {
        // The rectangles start at 0, 4 and 8 pixels and are 20 wide, so any two of them overlap,
        // and all three share the square from 8 to 20.
        const VekCrv::RectanglePath area = BuildRectangle(PixelGrid::Rect(4 * i, 4 * i, 20 + 4 * i, 20 + 4 * i));
        const UDIRGN region = UDIRGN::OverPath(area);
        const DISPATTRIB bundle(nullptr, nullptr, &lens);
        // Without distinct keys the three nodes all get the key 0, the case in which a search that
        // only looked at overlap could go on combining a lens with itself.
        list.AddLensNode(bundle, region, distinct ? uintptr_t(i + 1) : 0, nullptr, false, 0, noContainers);
    }
    return list;
}

TEST(LensList, LensOnLensNodesEndAlsoForOneKey) {
    const TOV_LENS lens = Glass(TintKind::Invert);
    for (const bool distinct : {true, false}) {
        CLensList list = OverlappingNodes(distinct, lens);
        std::unique_ptr<CLensList> combined = list.BuildLensOnLensNodes(nullptr);
        ASSERT_TRUE(combined);
        EXPECT_EQ(combined->size(), 3u);  // 2 over 1, 3 over 1, 3 over 2
        uint32_t count = 0;
        const uint8_t cache = 0;
        // Builds one level deeper: each combined node from the previous step is taken as a lower
        // lens for the lenses above it.
        std::unique_ptr<CLensList> nested = list.BuildNestedLensOnLensNodes(combined.get(), &cache, count, 0, nullptr);
        if (distinct) {
            ASSERT_TRUE(nested);
            ASSERT_EQ(nested->size(), 1u);  // 3 over (2 over 1)
            EXPECT_EQ(nested->GetNodes().front()->m_chain, (std::vector<uintptr_t>{3, 2, 1}));
            // One tint from each of the three glass lenses, gathered in a single node.
            EXPECT_EQ(nested->GetNodes().front()->m_layers.size(), 3u);
        }
        list.MergeNodes(*combined);
        if (nested)
            list.MergeNodes(*nested);
        std::vector<uintptr_t> keys;
        for (const auto& node : list.GetNodes())
            keys.push_back(node->m_key);
        if (distinct) {
            // Combined nodes take the key of their top lens and are placed with the nodes of that
            // key. So 2 appears for itself and for 2 over 1, and 3 for itself, 3 over 1, 3 over 2
            // and the nested node.
            EXPECT_EQ(keys, (std::vector<uintptr_t>{1, 2, 2, 3, 3, 3, 3}));
        } else {
            // No chain takes a key twice, so nothing is built over the combined nodes.
            EXPECT_FALSE(nested);
            // The three original nodes and the three combined ones.
            EXPECT_EQ(keys.size(), 6u);
        }
    }
}

TEST(LensList, LowerLensesAreSoughtFromTheFirstNodeUpToAnotherScope) {
    // The second and third lenses overlap, but the first node's scope ends the search below each of them.
    TOV_LENS other = Glass(TintKind::Invert);
    other.scope = 7;
    const TOV_LENS lens = Glass(TintKind::Invert);
    CLensList list;
    const uintptr_tStack noContainers;
    for (int i = 0; i < 3; ++i) {
        const VekCrv::RectanglePath area = BuildRectangle(PixelGrid::Rect(4 * i, 4 * i, 20 + 4 * i, 20 + 4 * i));
        list.AddLensNode(DISPATTRIB(nullptr, nullptr, i == 0 ? &other : &lens), UDIRGN::OverPath(area),
                         uintptr_t(i + 1), nullptr, false, 0, noContainers);
    }
    // For the third lens the search begins at the first node, meets its scope 7 and stops there,
    // so it never gets to the second lens, although the two overlap. With nothing combined, the
    // result is null and not an empty list.
    EXPECT_FALSE(list.BuildLensOnLensNodes(nullptr));
}

TEST(LensList, CopiesMergesAndContainerStacksKeepTheirRules) {
    CLensList list = OverlappingNodes(true, Glass(TintKind::Invert));
    list.CoveredRects().push_back(PixelGrid::Rect(0, 0, 8, 8));
    std::unique_ptr<CLensList> combined = list.BuildLensOnLensNodes(nullptr);
    ASSERT_TRUE(combined);
    // Makes sure that the original does know of lenses below, or the empty entries in the copy
    // would prove nothing.
    ASSERT_FALSE(list.GetNodes().back()->m_lensesBelow.empty());

    // A copy has no compositing rectangles, and none of its nodes knows what lies below it.
    const std::unique_ptr<CLensList> copy(static_cast<CLensList*>(UDILNSCopyLensList(&list)));
    ASSERT_EQ(copy->size(), 3u);
    EXPECT_TRUE(copy->CoveredRects().empty());
    for (const auto& node : copy->GetNodes())
        EXPECT_TRUE(node->m_lensesBelow.empty());

    // Nodes of a key that the list does not hold go to its end.
    CLensList stranger = OverlappingNodes(true, Glass(TintKind::Invert));
    // Leaves the keys 2 and 3, which become 12 and 13 below and so are unknown to the list that
    // they are merged into.
    stranger.GetNodes().pop_front();  // keys 2 and 3
    for (const auto& node : stranger.GetNodes())
        node->m_key += 10;
    list.MergeNodes(stranger);
    std::vector<uintptr_t> keys;
    for (const auto& node : list.GetNodes())
        keys.push_back(node->m_key);
    EXPECT_EQ(keys, (std::vector<uintptr_t>{1, 2, 3, 12, 13}));

    // A zero entry, a container without a lens, hides what was pushed before it.
    uintptr_tStack containers;
    containers.Push(4);
    containers.Push(0);
    containers.Push(5);
    EXPECT_TRUE(containers.Contains(5));
    EXPECT_FALSE(containers.Contains(4));
    // Only 5 is seen: the search from the top ends at the zero, and 4 lies beneath it.
    EXPECT_EQ(containers.Visible().size(), 1u);
}

TEST(LensList, ObjectRectanglesAreMappedOnlyThroughLensesThatMoveGeometry) {
    CLensList list;
    const uintptr_tStack noContainers;
    const TOV_LENS glass = Glass(TintKind::Invert);
    const TOV_LENS magnify = Magnify(20);
    const VekCrv::RectanglePath area = BuildRectangle(PixelGrid::Rect(10, 10, 30, 30));
    list.AddLensNode(DISPATTRIB(nullptr, nullptr, &glass), UDIRGN::OverPath(area), 1, nullptr, false, 0, noContainers);
    list.AddLensNode(DISPATTRIB(nullptr, nullptr, &magnify), UDIRGN::OverPath(area), 2, nullptr, false, 0,
                     noContainers);
    std::vector<tagRECT> seen;
    const auto collect = [](tagRECT* rect, void* user) {
        static_cast<std::vector<tagRECT>*>(user)->push_back(*rect);
        return 0;
    };
    const tagRECT inside = PixelGrid::Rect(18, 18, 22, 22);
    const tagRECT outside = PixelGrid::Rect(50, 50, 60, 60);
    // The rectangle lies inside both lenses, yet only the magnifier reports: a glass lens colours
    // what it covers but leaves it in its place.
    EXPECT_EQ(UDILNSMapObjRectToImageRect(&list, &inside, collect, &seen), UDIRC_OK);
    EXPECT_EQ(UDILNSMapObjRectToImageRect(&list, &outside, collect, &seen), UDIRC_OK);
    ASSERT_EQ(seen.size(), 1u) << "the magnifier alone, for the rectangle that meets it";
    // The lens's centre is at 20, so the distance of 2 pixels to each side becomes 4, and 18 to 22
    // turns into 16 to 24.
    EXPECT_EQ(seen[0], PixelGrid::Rect(16, 16, 24, 24)) << "magnified twice about the lens's centre";
}

TEST(LensList, ALowerLensIsMatchedWhereAMagnifierShowsIt) {
    // Both glass lenses lie inside the magnifier's box, but the one near its edge is magnified out of it. The layers
    // of the one that it shows come first in the combined node.
    CLensList list;
    const uintptr_tStack noContainers;
    const TOV_LENS glass = Glass(TintKind::Invert);
    TOV_LENS magnify = Magnify(40);
    // Shares the corner from 10 to 12 with the magnifier's box. Magnified four times about 20,
    // however, 8 to 12 goes to -28 to -12, which is outside the box, so this lens must not be
    // combined.
    const VekCrv::RectanglePath nearEdge = BuildRectangle(PixelGrid::Rect(8, 8, 12, 12));
    const VekCrv::RectanglePath central = BuildRectangle(PixelGrid::Rect(18, 18, 22, 22));
    const VekCrv::RectanglePath magnifier = BuildRectangle(PixelGrid::Rect(10, 10, 30, 30));
    list.AddLensNode(DISPATTRIB(nullptr, nullptr, &glass), UDIRGN::OverPath(nearEdge), 1, nullptr, false, 0,
                     noContainers);
    list.AddLensNode(DISPATTRIB(nullptr, nullptr, &glass), UDIRGN::OverPath(central), 2, nullptr, false, 0,
                     noContainers);
    list.AddLensNode(DISPATTRIB(nullptr, nullptr, &magnify), UDIRGN::OverPath(magnifier), 3, nullptr, false, 0,
                     noContainers);
    std::unique_ptr<CLensList> combined = list.BuildLensOnLensNodes(nullptr);
    ASSERT_TRUE(combined);
    ASSERT_EQ(combined->size(), 1u);
    const CLensNode& node = *combined->GetNodes().front();
    ASSERT_EQ(node.m_layers.size(), 2u);
    EXPECT_EQ(node.m_layers.Layers()[0]->Kind(), LensLayerKind::Tint);
    EXPECT_EQ(node.m_layers.Layers()[1]->Kind(), LensLayerKind::Zoom);
    // The magnifier 3 over the central lens 2. The key 1 of the lens near the edge is absent.
    EXPECT_EQ(node.m_chain, (std::vector<uintptr_t>{3, 2}));
    EXPECT_EQ(node.m_bounds, PixelGrid::Rect(12, 12, 28, 28));  // the central lens, magnified four times
}

TEST(LensList, ALowerLensOfManyNodesIsBentWholeByAFisheye) {
    // The glass lens's bottom edge alone has more nodes than a fixed buffer for the bent copy would hold: the rest of
    // its outline still takes part in the area that both lenses share.
    CLensList list;
    const uintptr_tStack noContainers;
    const TOV_LENS glass = Glass(TintKind::Invert);
    TOV_LENS fisheye;
    fisheye.kind = LensKind::Fisheye;
    fisheye.fisheye.rate = 50;
    constexpr int32_t kSide = 100000;
    constexpr int kBottomNodes = 9000;
    std::vector<tagPOINT> points;
    for (int i = 0; i < kBottomNodes; ++i)
        points.push_back({static_cast<int32_t>(int64_t{kSide} * i / kBottomNodes), 0});
    for (const tagPOINT corner : {tagPOINT{kSide, 0}, tagPOINT{kSide, kSide}, tagPOINT{0, kSide}, tagPOINT{0, 0}})
        points.push_back(corner);
    std::vector<NODETYPE> types(points.size(), vek::kLineNode);
    types.front() = vek::kClosedStartNode;
    types.back() = vek::kClosingLineNode;
    // Three times as wide as the glass lens and centred on it, so the fisheye bends the whole
    // outline and cuts nothing off.
    const VekCrv::RectanglePath lens = BuildRectangle(tagRECT{-kSide, 2 * kSide, 2 * kSide, -kSide});
    list.AddLensNode(DISPATTRIB(nullptr, nullptr, &glass),
                     UDIRGN::OverPath({points.data(), types.data(), points.size()}), 1, nullptr, false, 0,
                     noContainers);
    list.AddLensNode(DISPATTRIB(nullptr, nullptr, &fisheye), UDIRGN::OverPath(lens), 2, nullptr, false, 0,
                     noContainers);
    const std::unique_ptr<CLensList> combined = list.BuildLensOnLensNodes(nullptr);
    ASSERT_TRUE(combined);
    ASSERT_EQ(combined->size(), 1u);
    const tagRECT& bounds = combined->GetNodes().front()->m_bounds;
    // The 9000 bottom nodes all lie at height 0 and are bent away from the centre, so they alone
    // could never reach half the height. The bounds get there only if the corners after them are
    // bent as well.
    EXPECT_GT(bounds.top, kSide / 2);
    EXPECT_GT(bounds.right, kSide / 2);
}

TEST(LensLayers, AreBuiltFromTheLens) {
    const tagRECT bounds{0, 1000, 2000, 0};
    CLensLayerStack magnified;
    BuildLensLayers(Magnify(25), bounds, magnified);
    ASSERT_EQ(magnified.size(), 1u);
    tagRECT rect{0, 1000, 2000, 0};
    EXPECT_TRUE(magnified.MapRect(rect));
    // The centre of the bounds is (1000, 500). Two and a half times the half width of 1000 is
    // 2500, which gives -1500 and 3500; the half height of 500 becomes 1250, which gives 1750 and
    // -750.
    EXPECT_EQ(rect, (tagRECT{-1500, 1750, 3500, -750}));

    TOV_LENS viewed = Glass(TintKind::Invert);
    viewed.viewpoint = {1, {0, 0}};
    CLensLayerStack glass;
    BuildLensLayers(viewed, bounds, glass);
    // A viewpoint of its own adds a layer that moves the picture, and it comes before the tint.
    // This makes even a glass lens geometric.
    ASSERT_EQ(glass.size(), 2u);
    EXPECT_TRUE(glass.IsGeometric());
    EXPECT_EQ(glass.Layers()[1]->Kind(), LensLayerKind::Tint);

    TOV_LENS fisheye;
    fisheye.kind = LensKind::Fisheye;
    fisheye.fisheye.rate = 50;
    CLensLayerStack bent;
    BuildLensLayers(fisheye, bounds, bent);
    ASSERT_EQ(bent.size(), 1u);
    // The radius is half of the longer side: 2000 / 2, and not 1000 / 2.
    EXPECT_EQ(static_cast<const CFisheyeLayer&>(*bent.Layers()[0]).Params().radius, 1000);
    EXPECT_TRUE(bent.IsNonLinear());
}

TEST(LensLayers, TakeBoundsAsWideAsTheRangeOfCoordinates) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    TOV_LENS fisheye;
    fisheye.kind = LensKind::Fisheye;
    fisheye.fisheye.rate = 50;
    const struct {
        const char* name;
        tagRECT bounds;
        FisheyeParams expected;
    } cases[] = {
        {"the whole range", {kMin, kMax, kMax, kMin}, {0, 0, kMax, 50}},
        {"near the far corner", {kMax - 2000, kMax, kMax, kMax - 1000}, {kMax - 1000, kMax - 500, 1000, 50}},
    };
    // The whole range is 2^32 - 1 wide, which does not fit a 32-bit integer, though half of it
    // does. Near the far corner each width is small, but the sum of left and right overflows. So
    // both the width and the centre have to be worked out in a wider type.
    for (const auto& [name, bounds, expected] : cases) {
        SCOPED_TRACE(name);
        CLensLayerStack bent;
        BuildLensLayers(fisheye, bounds, bent);
        ASSERT_EQ(bent.size(), 1u);
        const FisheyeParams& params = static_cast<const CFisheyeLayer&>(*bent.Layers()[0]).Params();
        EXPECT_EQ(params.centerX, expected.centerX);
        EXPECT_EQ(params.centerY, expected.centerY);
        EXPECT_EQ(params.radius, expected.radius);
        // The grown box of the warped rectangle stays within the range.
        tagRECT rect = bounds;
        EXPECT_TRUE(bent.MapRect(rect));
        // A box that wrapped round at the ends of the range would come out with its left edge
        // right of the old one, or its right edge left of it.
        EXPECT_LE(rect.left, bounds.left);
        EXPECT_GE(rect.right, bounds.right);
    }
}

/// A lens manager over a back end that cannot draw lenses, with one node of `subpaths` square rings.
class Painting : public testing::Test {
protected:
    void SetUp() override {
        m_backEnd = new RecordingBackEnd;
        // The refused effect makes the manager paint the lens itself, and the answer that
        // rectangles are visible keeps it from skipping the area.
        m_backEnd->script.Refuse({UDIEFFECT_LENS}).Answer(UDIREQ_RECTVISIBLE, 1);
        m_manager.InsertChildPort(m_backEnd);
        // The same key that AddNode gives its node. This is how the manager connects the lens
        // object that is drawn with the node in the list.
        m_lens.object = reinterpret_cast<HMEM>(5);
    }

    /// Rings of `nodes` nodes each, side by side; with `letters` each ring starts a letter, as glyph outlines do.
    void AddNode(int subpaths, int nodes, bool letters = true) {
        std::vector<tagPOINT> points;
        std::vector<NODETYPE> types;
        for (int ring = 0; ring < subpaths; ++ring) {
            for (int i = 0; i < nodes; ++i) {
                // The first half of the nodes runs along the bottom and the second half returns
                // along the top. Rings start 2000 units apart, so eight of them reach 16000, the
                // width of the shape that DrawLensObject sends.
                const int32_t along = i * 1000 / nodes;
                points.push_back(
                    {ring * 2000 + (i < nodes / 2 ? along * 2 : 2000 - along * 2 + 1000), i < nodes / 2 ? 0 : 1000});
                const NODETYPE start =
                    letters ? NODETYPE(vek::kClosedStartNode | vek::kNodeLetter) : vek::kClosedStartNode;
                types.push_back(i == 0 ? start : i + 1 == nodes ? NODETYPE(0x48) : NODETYPE(0x44));
            }
        }
        const UDIRGN region = UDIRGN::OverPath({points.data(), types.data(), points.size()});
        m_list.AddLensNode(DISPATTRIB(nullptr, nullptr, &m_lens), region, 5, nullptr, false, 0, {});
        // Painting goes through the list with a cursor. It is put back to the start after a node
        // is added, so that the next lens object drawn finds that node.
        m_list.ResetCursor();
    }

    // The link and the hatch are optional and travel in the same bundle as the fill, the outline
    // and the lens, as a host would send them.
    UDI_RC DrawLensObject(TOV_URL* link = nullptr, TOV_OVERLAYHATCH* hatch = nullptr) {
        const VekCrv::RectanglePath area = BuildRectangle(tagRECT{0, 1000, 16000, 0});
        tagRECT box = VekCrv::GetTightBBox(area);
        DISPATTRIB bundle(&m_fill, &m_outline, &m_lens);
        bundle.url = link;
        bundle.overlayHatch = hatch;
        return VekGfx::Send(m_manager, UDI_POLYCURVE(&bundle, area, &box));
    }

    // The number of points of each clip in the order of arrival, refused clips included, since the
    // log notes messages as they come in.
    std::vector<size_t> ClipSizes() const {
        std::vector<size_t> sizes;
        for (const RecordedMessage& clip : m_backEnd->log->Only(UDIMSG_ADDCLIPPINGREGION))
            sizes.push_back(clip.points.size());
        return sizes;
    }

    CLensList m_list;
    // Declared after the list that it points to, so it is destroyed first.
    CLensMgr m_manager{&m_list, false};
    // Owned by the manager once SetUp has inserted it; kept here only to script it and to read its
    // log.
    RecordingBackEnd* m_backEnd = nullptr;
    TOV_LENS m_lens = Glass(TintKind::Invert);
    TOV_FILL m_fill{kRed};
    TOV_OUTLINE m_outline{kBlack, 400};
};

TEST_F(Painting, LongAreasArePaintedInGroupsOfSubpaths) {
    AddNode(8, 5000);
    ASSERT_EQ(DrawLensObject(), UDIRC_OK);
    // Eight letters of 5000 nodes go out in groups of three, three and two. A letter is never
    // divided, as half an outline would clip to a wrong area.
    EXPECT_EQ(ClipSizes(), (std::vector<size_t>{15000, 15000, 10000}));
    // Each group needs its own clip, its own drawing of the scene below and its own removal of the
    // clip, so the three counts go together.
    EXPECT_EQ(m_backEnd->log->Only(UDIMSG_DRAWITEMCALLBACK).size(), 3u);
    EXPECT_EQ(m_backEnd->log->Only(UDIMSG_REMOVELASTCLIPPINGREGION).size(), 3u);
    const std::vector<RecordedMessage> shapes = m_backEnd->log->Only(UDIMSG_POLYCURVE);
    ASSERT_EQ(shapes.size(), 1u);  // the outline, and never the lens object's fill
    EXPECT_FALSE(shapes[0].fill);
    EXPECT_TRUE(shapes[0].outline);
}

TEST_F(Painting, ALongAreaWithoutLettersKeepsItsHolesInOneClip) {
    AddNode(3, 10000, false);
    ASSERT_EQ(DrawLensObject(), UDIRC_OK);
    // Without letter marks a ring may be the hole of another one. Painted in separate clips the
    // hole would be filled, so all 30000 nodes stay together, however long the clip gets.
    EXPECT_EQ(ClipSizes(), (std::vector<size_t>{30000}));
    EXPECT_EQ(m_backEnd->log->Only(UDIMSG_DRAWITEMCALLBACK).size(), 1u);
    EXPECT_EQ(m_backEnd->log->Only(UDIMSG_REMOVELASTCLIPPINGREGION).size(), 1u);
}

TEST_F(Painting, LettersOfTenThousandNodesArePaintedOneByOne) {
    AddNode(3, 10000);
    ASSERT_EQ(DrawLensObject(), UDIRC_OK);
    // Two such letters would make 20000 nodes, more than a group takes, so each one goes alone.
    EXPECT_EQ(ClipSizes(), (std::vector<size_t>{10000, 10000, 10000}));
    EXPECT_EQ(m_backEnd->log->Only(UDIMSG_DRAWITEMCALLBACK).size(), 3u);
}

TEST_F(Painting, ALinkedLensObjectEndsWithItsLinkAndHatchAlone) {
    AddNode(1, 5);
    std::u16string address = u"a";
    TOV_URL link{.address = address.c_str()};
    TOV_OVERLAYHATCH hatch{kBlue, 1};
    // Copies what is needed from a bundle while its message is handled, since the payload may be
    // gone once the call returns. The hatch is copied by value for the same reason.
    struct Seen {
        bool fill, outline, lens, link;
        std::optional<TOV_OVERLAYHATCH> hatch;
    };
    std::vector<Seen> seen;
    m_backEnd->script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
        const DISPATTRIB* bundle = id == UDIMSG_POLYCURVE ? static_cast<UDI_POLYCURVE*>(payload)->attrib : nullptr;
        if (!bundle)
            return;
        std::optional<TOV_OVERLAYHATCH> carried;
        if (bundle->overlayHatch)
            carried = *bundle->overlayHatch;
        seen.push_back({bundle->GetPrimaryFill() != nullptr, bundle->GetPrimaryOutline() != nullptr,
                        bundle->GetPrimaryLens() != nullptr, bundle->url != nullptr, carried});
    };
    ASSERT_EQ(DrawLensObject(&link, &hatch), UDIRC_OK);
    ASSERT_EQ(seen.size(), 2u);  // the outline, then the link
    EXPECT_TRUE(seen[0].outline);
    const Seen& last = seen.back();
    // The link goes out on a shape with nothing visible of its own, so that the lens's picture and
    // the outline below it are not painted over.
    EXPECT_FALSE(last.fill || last.outline || last.lens);
    EXPECT_TRUE(last.link);
    ASSERT_TRUE(last.hatch);
    EXPECT_EQ(last.hatch->color, kBlue);
    EXPECT_EQ(last.hatch->followShape, 1u);
}

TEST_F(Painting, TheBackgroundOfALensAtTheEdgeOfTheRangeStopsThere) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    // Set before the node is added, as the node is made from the lens as it is at that moment.
    m_lens.paintBackground = 1;
    const VekCrv::RectanglePath corner = BuildRectangle(tagRECT{kMax - 1000, kMax, kMax, kMax - 1000});
    m_list.AddLensNode(DISPATTRIB(nullptr, nullptr, &m_lens), UDIRGN::OverPath(corner), 5, nullptr, false, 0, {});
    m_list.ResetCursor();
    ASSERT_EQ(DrawLensObject(), UDIRC_OK);
    std::vector<tagRECT> backgrounds;
    // Picks out the background by its fill, because the outline of the lens object arrives as a
    // poly-curve too, but without one.
    for (const RecordedMessage& shape : m_backEnd->log->Only(UDIMSG_POLYCURVE))
        if (shape.fill && shape.box)
            backgrounds.push_back(*shape.box);
    constexpr int32_t kInch = 254000;
    // The background reaches 254000 units beyond the lens on each side. To the left and below
    // there is room for it; to the right and above it stops at the largest coordinate, where a
    // plain sum would wrap round to a negative one.
    EXPECT_EQ(backgrounds, (std::vector<tagRECT>{{kMax - 1000 - kInch, kMax, kMax, kMax - 1000 - kInch}}));
}

TEST_F(Painting, AGroupClipThatIsNotTakenEndsThePaintingOfTheArea) {
    struct Case {
        const char* name;
        UDI_RC answer;
    };
    AddNode(8, 5000);
    // Not handled has to count as a refusal: without a clip the scene would be repainted over the
    // whole page.
    for (const auto& [name, answer] : {Case{"refused", UDIRC_FAILED}, Case{"not handled", UDIRC_NOTHANDLED}}) {
        SCOPED_TRACE(name);
        m_backEnd->log->Clear();
        // The fixture is used for both answers, so the log is emptied and the cursor goes back to
        // the node that the first round has already passed.
        m_list.ResetCursor();
        // The index counts from 0, so the first group's clip is taken and the second one's is not.
        m_backEnd->script.FailAt(UDIMSG_ADDCLIPPINGREGION, answer, 1);
        ASSERT_EQ(DrawLensObject(), UDIRC_OK);
        EXPECT_EQ(ClipSizes(), (std::vector<size_t>{15000, 15000})) << "the second group's clip was the last";
        EXPECT_EQ(m_backEnd->log->Only(UDIMSG_DRAWITEMCALLBACK).size(), 1u);
        // Only the clip that was taken is removed. A removal for the refused one would take away a
        // clip that someone else had set.
        EXPECT_EQ(m_backEnd->log->Only(UDIMSG_REMOVELASTCLIPPINGREGION).size(), 1u);
        EXPECT_EQ(m_backEnd->log->Only(UDIMSG_POLYCURVE).size(), 1u) << "the outline";
    }
}

TEST_F(Painting, ARefusedClipPaintsNothingButTheOutline) {
    AddNode(1, 5);
    // Here the clip fails whenever it is sent, so not even a first group is painted. The object
    // still counts as drawn, and its outline appears.
    m_backEnd->script.Fail(UDIMSG_ADDCLIPPINGREGION, UDIRC_FAILED);
    ASSERT_EQ(DrawLensObject(), UDIRC_OK);
    EXPECT_EQ(m_backEnd->log->Only(UDIMSG_DRAWITEMCALLBACK).size(), 0u);
    EXPECT_EQ(m_backEnd->log->Only(UDIMSG_REMOVELASTCLIPPINGREGION).size(), 0u);
    EXPECT_EQ(m_backEnd->log->Only(UDIMSG_POLYCURVE).size(), 1u);
}

}  // namespace
