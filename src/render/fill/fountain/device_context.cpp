// Fountain fills on device contexts, as a blitted bitmap or as bands.
#include <optional>

#include "port/guarded.h"
#include "render/fill/fountain/fill_bitmap.h"
#include "vekgfx/core/device_drawing.h"
#include "vekgfx/core/drawing_utilities.h"
#include "vekgfx/core/fill/fountain.h"
#include "vekgfx/core/graphic_state.h"
#include "vekgfx/fill/fountain_bands.h"
#include "vekgfx/fill/fountain_dc.h"
#include "vekgfx/fill/fountain_raster.h"
#include "vekplatform/dc/cgi.h"
#include "vekplatform/dc/raster_display.h"
#include "vekplatform/host/scope_exit.h"
#include "vekplatform/math/angle.h"
#include "vekplatform/math/device_rect.h"
#include "vekplatform/math/rect.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/render_state.h"

namespace VekGfx {
namespace {

using ColorSystem::ColorContext;

// Fills up to this size share one bitmap.
constexpr int32_t kSharedBitmapSide = 256;

// The fountain's own number of steps wins. Zero or less leaves the choice to the graphics state.
int32_t StepsOf(const TOV_FOUNTAINFILL& fountain, const TOV_GRAPHICSTATE& state) {
    return fountain.GetNumSteps() > 0 ? fountain.GetNumSteps() : state.fountainSteps;
}

// The result has its top at the smaller number, as device pixels count downwards. `Prepare` and
// `BoxInImage` depend on that order.
tagRECT ToDeviceRect(const __CGIDC& dc, tagRECT box) {
    CgiLPtoDP(&dc, box);
    return TamMath::SwapTopAndBottom(TamMath::Upward(box));
}

// Empty when nothing of the box shows.
tagRECT VisiblePixels(const __CGIDC& dc, const tagRECT& box) {
    // The box and the clip box are both in logical units, so they are intersected before the
    // conversion.
    tagRECT visible{};
    CgiGetClipBox(&dc, visible);
    return TOVIntersectRects(&box, &visible, &visible) ? ToDeviceRect(dc, visible) : tagRECT{};
}

// The bitmap is painted as a screen shows it, with x to the right and y up. Other mappings mirror the fountain.
void AdjustFountainForMapping(TOV_FOUNTAINFILL& fountain, const __CGIDC& dc) {
    // A positive y scale means that logical y grows down the device, against the bitmap, so that
    // is the mirrored case for y.
    const TamMath::Vector2d scale = CgiGetLPtoDPScale(&dc);
    const bool mirrorX = scale.x < 0;
    const bool mirrorY = scale.y > 0;
    if (fountain.IsLinear()) {
        // A line has no centre offset in whole percents, but it may still lie off the middle.
        TamMath::Vector2d origin = fountain.GetOrigin();
        origin.x = mirrorX ? -origin.x : origin.x;
        origin.y = mirrorY ? -origin.y : origin.y;
        fountain.SetOrigin(origin);
    }
    // Negated in 64 bits, because the lowest 32-bit value has no positive counterpart.
    if (mirrorX)
        fountain.SetCenterOffsetX(vek::Saturate(-int64_t{fountain.GetCenterOffsetX()}));
    if (mirrorY)
        fountain.SetCenterOffsetY(vek::Saturate(-int64_t{fountain.GetCenterOffsetY()}));
    // Mirroring x turns an angle a into a half turn less a, mirroring y turns it into -a, and both
    // together add a half turn. An angle of 30 degrees becomes 150, -30 or 210.
    if (mirrorX || mirrorY)
        fountain.RotateBy((mirrorX ? TamMath::DRAWANGLE::kHalfTurn : 0) -
                          (mirrorX != mirrorY ? 2 * fountain.GetAngle() : 0));
}

// One bitmap for each thread, made again if the last attempt got no bits. It keeps the pixels of
// the previous fill, and a second fill on the same thread overwrites the first, so a fill must be
// blitted before the next is prepared.
WFFillDIBitmap& SharedBitmap() {
    thread_local std::optional<WFFillDIBitmap> bitmap;
    if (!bitmap || !bitmap->HasBits())
        bitmap.emplace(tagSIZE{kSharedBitmapSide, kSharedBitmapSide});
    return *bitmap;
}

// Paints the visible part of one fountain into a bitmap, and blits it.
class WFfillRIP {
public:
    // Keeps a reference to the state, which must outlive the renderer.
    WFfillRIP(const TOV_GRAPHICSTATE& state, const tagRECT& box)
        : m_state(state), m_box(ToDeviceRect(*state.dc, box)), m_visible(VisiblePixels(*state.dc, box)) {}

    /// False when there is nothing to blit.
    bool Prepare(TOV_FOUNTAINFILL fountain, const ColorContext& context) {
        if (IsRectEmpty(m_visible))
            return false;
        // The height comes out negative, as top is the smaller number, and is negated to give a
        // size.
        const tagSIZE size{vek::Saturate(TamMath::GetRectWidth(m_visible)),
                           vek::Saturate(-TamMath::GetRectHeight(m_visible))};
        // The longer side decides: 256 by 256 still shares the bitmap, 257 by 10 gets its own.
        m_bitmap = std::max(size.cx, size.cy) > kSharedBitmapSide ? &m_ownBitmap.emplace(size) : &SharedBitmap();
        const vek::RasterPtr image = m_bitmap->CornerAsImage(size);

        fountain.SetNumSteps(vek::Saturate<int16_t>(StepsOf(fountain, m_state)));
        // Works on the copy passed in, so the caller's fountain keeps its direction.
        AdjustFountainForMapping(fountain, *m_state.dc);
        const _RS renderState{.colorContext = context};
        // The box may reach past the image on every side. It lays out the whole fountain, while
        // `whole` limits the painting to the part that shows.
        const tagRECT box = BoxInImage();
        const tagRECT whole = vek::RasterRect(image.get());
        return TOVFastFountainFill(&renderState, &fountain, image.get(), &box, &whole, 0);
    }

    // Call this only after `Prepare` has returned true, since `m_bitmap` is null before. It can be
    // repeated with another operation.
    bool BlitToDC(uint32_t operation) const { return m_bitmap->Blit(m_state.dc->handle, m_visible, operation); }

private:
    tagRECT BoxInImage() const {
        // Moves the lower left corner of the visible part to the origin and turns y upwards. With
        // left 100 and bottom 300, the device point (150, 250) becomes (50, 50).
        const MATRIX toImage{1, 0, -static_cast<double>(m_visible.left), 0, -1, static_cast<double>(m_visible.bottom)};
        return TamMath::GetTransformedBBox(m_box, toImage);
    }

    const TOV_GRAPHICSTATE& m_state;
    tagRECT m_box;  ///< In device pixels, like the visible part of it.
    tagRECT m_visible;
    std::optional<WFFillDIBitmap> m_ownBitmap;
    // Points to the shared bitmap or into `m_ownBitmap`, so a copied renderer would still point
    // into the one it was copied from.
    WFFillDIBitmap* m_bitmap = nullptr;
};

struct BandTarget {
    __CGIDC* dc;
    const ColorContext& context;
};

// `context` must point to a `BandTarget`, as nothing checks the cast.
bool FillFountainBandOnDC(void* context, const VekCrv::Polycurve& band, const CLR_COLORSPEC* color) {
    const auto& target = *static_cast<const BandTarget*>(context);
    if (const vek::OwnedGdi<HBRUSH> brush{RIPCreateDitherBrush(*color, target.context)})
        TOVBrushFill(target.dc, brush.get(), band.GetPolyline(true));
    return true;
}

}  // namespace

bool RenderFountainFill(const TOV_GRAPHICSTATE* state, const VekCrv::Polycurve& path, const TOV_FOUNTAINFILL& fountain,
                        const tagRECT& box, bool keepRasterOp, const ColorContext& context) {
    if (!state || !state->dc)
        return false;
    const int displaced = keepRasterOp ? 0 : CgiSetROP2(state->dc, R2_XORPEN);
    // Puts the displaced raster operation back on every way out, also when the fill fails.
    const vek::ScopeExit restore([&] {
        if (!keepRasterOp)
            CgiSetROP2(state->dc, displaced);
    });
    // The callback gets the address of this local, which is valid because all bands are drawn
    // before the return.
    BandTarget target{state->dc, context};
    return RenderFountainFill(path, fountain, StepsOf(fountain, *state), box, !keepRasterOp, false, context,
                              CgiGetLPtoDPScale(state->dc), {&target, FillFountainBandOnDC});
}

}  // namespace VekGfx

int RenderFountainFillToDC(const TOV_GRAPHICSTATE* state, const VekCrv::Polycurve& shape, const tagRECT* box,
                           const TOV_FOUNTAINFILL* fountain, int opaque, int xorOnly,
                           const ColorSystem::ColorContext& context) {
    if (!state || !state->dc || !box || !fountain)
        return 0;
    return VekGfx::GuardedOr(0, [&] {
        VekGfx::WFfillRIP renderer(*state, *box);
        // A box of which nothing shows also ends here with 0, so callers can't tell it from a
        // failure.
        if (!renderer.Prepare(*fountain, context) || !renderer.BlitToDC(opaque ? SRCCOPY : SRCINVERT))
            return false;
        // Inverting twice confines the fountain to the shape. With 12 on the device and 10 in the
        // fountain, the first blit leaves 6. Outside the shape the second brings back 12. Inside,
        // black has made it 0, and the second gives 10.
        return opaque || xorOnly ||
               (TOVBrushFill(state->dc, GetStockBrush(BLACK_BRUSH), shape.GetPolyline(true)) &&
                renderer.BlitToDC(SRCINVERT));
    });
}
