// Pictures of several kinds become a handle, and the handle an image message.
#include "vekgfx/image/drawing.h"

#include "image/assembly.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/image/attributes.h"
#include "vekgfx/image/create.h"
#include "vekgfx/image/spot_inks.h"
#include "vekgfx/port/drawing_calls.h"
#include "vekplatform/math/matrix.h"
#include "vekplatform/memory/block.h"
#include "vekplatform/raster/blit.h"
#include "vekplatform/raster/clip.h"
#include "vekplatform/raster/dib.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/mask.h"
#include "vekplatform/raster/palette.h"
#include "vekplatform/raster/rect.h"
#include "vekplatform/raster/render_state.h"

using namespace VekGfx::image;
using ColorSystem::ColorContext;
using vek::RasterPtr;
using VekGfx::Guarded;

namespace {

/// Of the outline that only lends a one-bit image its colour.
constexpr int32_t kInkOutlineWidth = 254;

// The picture is sent in coordinates of its own, with the left bottom corner of dest as origin,
// and the matrix carries that corner back. With dest from 100 to 300 across and left edge 100, the
// image rectangle runs from 0 to 200 and the matrix moves it by 100; a crop that begins at 120
// begins at 20. The crop must be moved by the same amount as the image, or it would cut elsewhere.
UDI_RC SendImage(void* port, DISPATTRIB& bundle, UDIIMG& image, UDIIMAGEKIND kind, const tagRECT& dest,
                 const tagRECT& crop) {
    // Widened before the minus sign, because the lowest 32-bit value has no positive counterpart
    // in 32 bits.
    tagRECT imageRect = TamMath::Translated(dest, -int64_t{dest.left}, -int64_t{dest.bottom});
    tagRECT cropRect = TamMath::Translated(crop, -int64_t{dest.left}, -int64_t{dest.bottom});
    MATRIX matrix = TamMath::ConstructTranslationMatrix(dest.left, dest.bottom);
    return UDIDrawImage(port, &bundle, &image, kind, &imageRect, &matrix, &cropRect, nullptr, 0, nullptr);
}

// The depth of the base image decides the kind and the attributes. More than one bit per plane
// brings its own colours and goes with an empty bundle; one bit per plane needs a fill for paper
// and an outline for ink.
UDI_RC Draw(void* port, UDIIMG& image, const tagRECT& dest, const tagRECT& crop) {
    const bool isEps = UDIIMGIsEPS(&image);
    if (RIPGetBitsPerPlane(UDIIMGGetBaseImage(&image)) > 1) {
        DISPATTRIB bundle;
        return SendImage(port, bundle, image, isEps ? kImageKindEps : kImageKindOrdinary, dest, crop);
    }
    // The bundle is given the addresses of paper and ink, so both are declared before it and
    // outlive the call that sends them.
    const TOV_FILL paper(CLR_COLORSPEC::MakeCMYK(0, 0, 0, 0));
    const TOV_OUTLINE ink(CLR_COLORSPEC::MakeCMYK(0, 0, 0, 100), kInkOutlineWidth);
    DISPATTRIB bundle(&paper, &ink);
    return SendImage(port, bundle, image, isEps ? kImageKindOneBitEps : kImageKindOneBit, dest, crop);
}

// A null handle means that making the image failed, and becomes UDIRC_NOMEMORY here, so callers
// can pass on the result of a creation untested. The handle stays with the caller.
UDI_RC DrawMadeImage(void* port, const ImagePtr& image, const tagRECT* dest) {
    return image ? UDIUTLDrawImageFromUDIIMG(port, image.get(), dest, nullptr) : UDIRC_NOMEMORY;
}

/// A copy that back ends can draw: they know no pixels of four bits.
RasterPtr DrawablePixels(const _RIMAGE* raster) {
    // Even a raster that needs no change is duplicated, so the result can be owned by a new handle
    // while the caller keeps its own raster.
    if (RIPGetBitsPerPlane(raster) != 4)
        return RasterPtr(RIPDuplicateImage(raster));
    // A missing palette is noticed at the return: the conversion is then skipped and the new
    // raster freed.
    const vek::PalettePtr palette(RIPGetOptimizedPaletteRImage(raster, 256));
    RasterPtr widened(UDIIMGCreateRIMAGEEx(kRasterPaletted, palette.get(), RIPGetWidth(raster), RIPGetHeight(raster),
                                           RIPGetHRes(raster), RIPGetVRes(raster), kRasterTiled));
    // The palette has all sixteen colours, so there is nothing to dither.
    return palette && RIPConvertImageToImage(nullptr, widened.get(), raster) ? std::move(widened) : nullptr;
}

/// One of the two things that make a raster transparent.
struct Layer {
    // Borrowed, not owned. Null stands for a layer that the raster does not have, and is passed
    // over.
    const _RIMAGE* pixels;
    // In the coordinates of the raster, not of the layer's own pixels.
    tagRECT rect;
};

/// The product of the raster's alpha and mask, as far as they cover all of it; null when neither does.
bool TransparencyOf(const _RIMAGE* raster, RasterPtr& transparency) {
    // The result false means failure, while true with a null transparency means an opaque raster.
    // So a null here counts as failure just when the raster does have a mask; otherwise a lack of
    // memory would draw it opaque.
    const RasterPtr maskBits(RIPCreateBWImageFromMask(RIPGetMask(raster)));
    if (RIPGetMask(raster) && !maskBits)
        return false;
    const tagRECT whole = vek::RasterRect(raster);
    const int32_t width = RIPGetWidth(raster);
    const int32_t height = RIPGetHeight(raster);
    // Alpha comes before the mask because the first layer used decides the type of the result.
    // With the mask first, a one-bit raster would be made, with no room for the partial coverage
    // of the alpha.
    for (const Layer layer :
         {Layer{RIPGetAlpha(raster), RIPGetAlphaRect(raster)}, Layer{maskBits.get(), RIPGetMaskRect(raster)}}) {
        // A layer that covers a part is left out entirely: for a raster 100 wide, a layer from 0
        // to 90 has no effect.
        if (!layer.pixels || !TamMath::ContainsRect(layer.rect, whole))
            continue;
        // Chosen before the raster is made below; afterwards the first layer would be combined
        // with fresh pixels instead of copied over them.
        const RIPROP rop = transparency ? kRopAnd : kRopCopy;
        if (!transparency) {
            const R_IMG_ENUM type = RIPGetBitsPerPlane(layer.pixels) == 1 ? kRasterMono : kRasterCoverage;
            transparency.reset(RIPCreateImageEx(type, width, height, 0, 0, RIPGetMemType(layer.pixels)));
        }
        // The raster's area as seen from the layer: if the layer begins at -10, the raster begins
        // at 10 within it.
        const tagRECT under = TamMath::Translated(whole, -int64_t{layer.rect.left}, -int64_t{layer.rect.bottom});
        if (!RIPStretchBlitInContext(nullptr, transparency.get(), whole, layer.pixels, under, rop))
            return false;
    }
    return true;
}

/// One-bit bitmaps lose their colours: the darker is drawn black.
RasterPtr RasterOfBitmap(std::span<uint8_t> packed) {
    // Bitmaps of more bits, and those that are mono already, are returned as they are. A one-bit
    // bitmap of another type is copied into a mono raster, and a failed copy gives null.
    RasterPtr raster(RIPCreateImagePtrToDIB(packed));
    if (RIPGetBitsPerPlane(raster.get()) != 1 || RIPGetImageType(raster.get()) == kRasterMono)
        return raster;
    RasterPtr mono(RIPCreateImageEx(kRasterMono, RIPGetWidth(raster.get()), RIPGetHeight(raster.get()),
                                    RIPGetHRes(raster.get()), RIPGetVRes(raster.get()), kRasterTiled));
    return RIPCopyDIBtoImage(nullptr, mono.get(), packed) ? std::move(mono) : nullptr;
}

}  // namespace

// The other drawing calls of this kind end here through DrawMadeImage. A null image is caught by
// the test of its base image, and without a crop the whole of dest is drawn.
UDI_RC UDIUTLDrawImageFromUDIIMG(void* port, UDIIMG* image, const tagRECT* dest, const tagRECT* crop) {
    if (!port || !dest || !UDIIMGGetBaseImage(image))
        return UDIRC_FAILED;
    return Guarded([&] { return Draw(port, *image, *dest, crop ? *crop : *dest); });
}

// The transparency comes first, as its failure must end the call; a raster without any goes on
// with a null mask.
UDI_RC UDIUTLDrawImageFromRIMAGE(void* port, const _RIMAGE* raster, const tagRECT* dest) {
    RasterPtr mask;
    if (!TransparencyOf(raster, mask))
        return UDIRC_NOMEMORY;
    return DrawMadeImage(port, MakeImage(DrawablePixels(raster), std::move(mask)), dest);
}

// The gray raster remains the picture and the inks are set on the handle. If they cannot be set,
// nothing is drawn and the answer is UDIRC_FAILED.
UDI_RC UDIUTLDrawImageFromDuotone(void* port, const _RIMAGE* gray, const tagRECT* dest, const DUOTONEIUI* duotone,
                                  const ColorContext& context) {
    const ImagePtr image(UDIIMGCreateFromRIMAGE(gray));
    return UDIIMGSetDuotoneInfo(image.get(), duotone, context) ? DrawMadeImage(port, image, dest) : UDIRC_FAILED;
}

UDI_RC UDIUTLDrawImageFromGlobalHDIB(void* port, HGLOBAL bitmap, const tagRECT* dest) {
    // Declared first, so the block stays locked until the raster made from its bytes is gone.
    const vek::LockedBlock block(bitmap);
    // The handle holds a copy, since a port may keep it longer than the block lives.
    return DrawMadeImage(port, ImagePtr(UDIIMGCreateFromRIMAGE(RasterOfBitmap(block.bytes()).get())), dest);
}

// For a spot-ink image the base raster belongs to the composite in `flattened`, which the caller
// must release, but not before it is done with the raster. For another image the base is the
// image's own. Neither raster is the caller's to free.
UDI_RC UDIUTLGetDeviceNSafeBaseRIMAGE(const ColorContext& context, UDIIMG* image, UDIIMG** flattened, _RIMAGE** base) {
    if (!image || !flattened || !base)
        return UDIRC_BADPARAM;
    *flattened = UDIIMGOverprintDeviceN(image, context, kRasterCMYK);
    *base = UDIIMGGetBaseImage(UDIIMGIsDeviceN(image) ? *flattened : image);
    // A spot-ink image whose composite failed has a null base, and so ends here as well.
    return *base ? UDIRC_OK : UDIRC_NOMEMORY;
}
