// Colour correction, tint, zoom, table, container, software clipping and raster compositing in one chain, over a back
// end that fails.
#include <gtest/gtest.h>

#include "port/brackets.h"
#include "port/send.h"
#include "support/fills.h"
#include "support/images.h"
#include "support/meshes.h"
#include "support/platform/colors.h"
#include "support/platform/fonts.h"
#include "support/platform/rasters.h"
#include "support/recording_port.h"
#include "support/skia_port.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/image.h"
#include "vekgfx/port.h"
#include "vekplatform/color/tint.h"

namespace {

using namespace support;
using namespace VekGfx;

/// The caller's records, which must come out of any drawing as they went in.
struct Scene {
    // The tint and the transform are held by scoped objects, which close in reverse order when
    // Draw returns, after the table has ended. The answers of the sends are not looked at, so
    // after a refused message the rest of the scene still follows, the closing messages included.
    void Draw(IUDI& port) {
        const ScopedTint tint(port, TINT{.kind = TintKind::Invert, .amount = TINT::kFullAmount});
        const ScopedTransform transform(port, matrix);
        const udi::TableBox cell{&matrix, &fill, &outline, &outline, nullptr, &outline, box, box};
        Send<UDIMSG_BEGINTABLE>(port, UDI_TABLE{cell});
        Send<UDIMSG_BEGINTABLECELL>(port, UDI_TABLECELL{cell});

        Send(port, UDI_POLYCURVE(&bundle, path, &box));
        Send(port, UDI_POLYCURVE(&faded, path, &box));
        Send(port, UDI_ELLIPSE(&bundle, 9000, 9000, 30000, 8000, 0, 0, 0, 0, nullptr));
        // The container hangs on a copy, because it is a local of this method and the bundle is
        // used again below.
        DISPATTRIB holder = bundle;
        TOV_CONTAINER container{.drawsShape = 1};
        holder.container = &container;
        Send(port, UDI_POLYCURVE(&holder, path, &box));

        WCoonsPatchMesh mesh = MeshOver(path, {1, 1});
        // The render form is a temporary that lives to the end of this statement, and so outlasts
        // the send.
        Send(port, CMeshDrawing(&bundle, RenderFormOf(mesh).get(), &mesh, path, &box));
        const UDI_IMAGE picture(&bundle, {image.get(), kImageKindOrdinary, &box, &matrix, &box}, &box);
        Send(port, picture);
        Send(port, UDI_POLYCURVEIMAGE(picture, path));
        DrawText(port);

        Send<UDIMSG_ENDTABLECELL>(port);
        Send<UDIMSG_ENDTABLE>(port);
    }

    void DrawText(IUDI& port) {
        const TXT_FontInfo font = FontInfo(8000);
        const CGlbChar letter{u'H'};
        const tagPOINT position{2000, 2000};
        const UDI_SIMPLETEXT text(&bundle, font.fontId, font.fontStyle, font.size, 0, &letter, 1, &matrix, &position,
                                  &box, false);
        Send(port, text);
        // The same letter goes out again, with its style and its characters as separate messages
        // taken from the one text record. The group closes when this method returns, before the
        // cell ends.
        const ScopedTextGroup group(port, UDI_TEXTGROUP(&bundle, &matrix, &box));
        Send<UDIMSG_SETTEXTSTYLE>(port, static_cast<const UDI_TEXTSTYLE&>(text));
        Send<UDIMSG_DRAWCHARS>(port, static_cast<const UDI_DRAWCHARS&>(text));
    }

    // Compares this scene with a new one, which works because building a scene gives the same
    // values each time. Pointers would differ between the two, so they are checked against this
    // object's own members. A reference count of 1 shows that no filter still holds the image.
    void ExpectUntouched() const {
        const Scene fresh;
        EXPECT_TRUE(fill.GetFountain() == fresh.fill.GetFountain());
        EXPECT_TRUE(outline == fresh.outline && matrix == fresh.matrix && box == fresh.box);
        EXPECT_TRUE(std::ranges::equal(path.points, fresh.path.points));
        EXPECT_TRUE(bundle.GetPrimaryFill() == &fill && bundle.GetPrimaryOutline() == &outline && !bundle.fillMatrix);
        EXPECT_TRUE(faded.GetPrimaryLens() == &lens && lens.bitmap.fill == &fill && lens.bitmap.startPercent == 50);
        EXPECT_EQ(UDIIMGGetRefCount(image.get()), 1);
        EXPECT_TRUE(!image->colorConverter && !image->tintList && image->opacity == fresh.image->opacity);
        EXPECT_EQ(PictureOf(image).pixels, PictureOf(fresh.image).pixels);
    }

    // The order of the members matters: the lens and the bundles take the addresses of members
    // above them, and the path is built from the box. A copied scene would still point into the
    // original.
    TOV_FILL fill = MakeFill(MakeFountain(ClrFountainFillType::Linear));
    TOV_OUTLINE outline{CLR_COLORSPEC::MakeRGB(60, 140, 90), 500};
    DISPATTRIB bundle{&fill, &outline};
    TOV_LENS lens = [this] {
        TOV_LENS transparency;
        transparency.kind = LensKind::Bitmap;
        transparency.bitmap.fill = &fill;
        transparency.bitmap.startPercent = 50;
        transparency.bitmap.endPercent = 100;
        transparency.bitmap.target = LensTarget::FillAndOutline;
        return transparency;
    }();
    DISPATTRIB faded{&fill, &outline, &lens};
    MATRIX matrix = TamMath::ConstructScaledRotationMatrix(1.1, 1.1, 0.1);
    tagRECT box = SkiaPort::Rect(0, 0, 40, 40);
    VekCrv::RectanglePath path = VekCrv::BuildRectangle(box);
    udi::ImagePtr image = ImageOf(GradientPicture(4, 4));
};

/// What the back end leaves to the filters besides colours, tints, transforms, tables and containers.
enum class Leaves { Nothing, Clips, Compositing };

/// Draws the scene, with that occurrence of `failing` refused, and answers how often the message came.
size_t DrawAndCheck(Leaves leaves, UDIMSG_TYPE failing, int occurrence) {
    auto* backEnd = new RecordingBackEnd;
    backEnd->script.Refuse(
        {UDIEFFECT_COLORCONVERSION, UDIEFFECT_TINT, UDIEFFECT_GLOBALTRANSFO, UDIEFFECT_TABLE, UDIEFFECT_CONTAINER});
    if (leaves == Leaves::Clips)
        backEnd->script.Refuse({kEffectClipRegion, kEffectClipStack, kEffectReplayedClip});
    if (leaves == Leaves::Compositing)
        backEnd->script.Refuse({kEffectBitmapLens, kEffectGroupLens, kEffectSkewedImage, kEffectMaskedImage,
                                kEffectSoftMask, kEffectClippedImage});
    // The back end answers with another colour context than the port is created with, so colours
    // have to be converted on the way.
    backEnd->script.AnswerWith(UDIREQ_GETCOLORCONTEXT, &DefaultContext()).FailAt(failing, UDIRC_FAILED, occurrence);
    const udi::PortPtr port(UDICreatePort(backEnd, udi::PortColorContext(WideGamutContext())));

    Scene scene;
    scene.Draw(*port);
    scene.ExpectUntouched();
    const PortLog& log = *backEnd->log;
    // The counts must agree even when a message inside a bracket was refused, since an end left
    // out would leave the back end in an open group or clip.
    for (const auto& [begin, end] : {std::pair{UDIMSG_BEGINGROUP, UDIMSG_ENDGROUP},
                                     {UDIMSG_BEGINEXPANDED, UDIMSG_ENDEXPANDED},
                                     {UDIMSG_BEGINTEXTGROUP, UDIMSG_ENDTEXTGROUP},
                                     {UDIMSG_ADDCLIPPINGREGION, UDIMSG_REMOVELASTCLIPPINGREGION}})
        EXPECT_EQ(log.Only(begin).size(), log.Only(end).size()) << begin << ", " << failing << " #" << occurrence;
    // The scene has closed its brackets by now, so these filters must be gone from the port and no
    // clip may still be kept in software.
    EXPECT_TRUE(!port->GetFilter(UDIPORT_ZOOM) && !port->GetFilter(UDIPORT_TINT) && !port->GetFilter(UDIPORT_CTNFILL));
    EXPECT_FALSE(port->Request(kReqClipsInSoftware, nullptr, nullptr));
    if (leaves == Leaves::Compositing) {
        EXPECT_TRUE(port->GetFilter(UDIPORT_BITMAPFILTER));
        // The scene holds a shape under a transparency and an image turned by its matrix, so both
        // checks have something to catch.
        for (const RecordedMessage& shape : log.Only(UDIMSG_POLYCURVE))
            EXPECT_FALSE(shape.lens && shape.lens->kind == LensKind::Bitmap) << "a transparency reached the back end";
        for (const RecordedMessage& image : log.Only(UDIMSG_IMAGE))
            EXPECT_FALSE(image.matrix && image.matrix->IsSkewedOrRotatedOrMirrored(1e-9)) << "a turned image";
    }
    return log.Only(failing).size();
}

TEST(StackedFilters, LeaveTheCallersDataAloneAndCloseTheirBracketsWhateverFails) {
    for (const UDIMSG_TYPE id : {UDIMSG_POLYCURVE, UDIMSG_IMAGE, UDIMSG_POLYCURVEIMAGE, UDIMSG_MESHOBJECT,
                                 UDIMSG_SIMPLETEXT, UDIMSG_DRAWCHARS}) {
        size_t failures = 0;
        for (const Leaves leaves : {Leaves::Nothing, Leaves::Clips, Leaves::Compositing}) {
            // The condition itself draws the scene anew, with occurrence n refused, and the loop
            // ends once n reaches the number of times the message came. If it comes three times
            // whatever fails, the runs for 0, 1 and 2 are counted and the run for 3 ends the loop.
            for (size_t n = 0; n < DrawAndCheck(leaves, id, static_cast<int>(n)); ++n)
                ++failures;
        }
        // A message that came in none of the three modes would have tested nothing.
        EXPECT_GT(failures, 0u) << id;
    }
}

}  // namespace
