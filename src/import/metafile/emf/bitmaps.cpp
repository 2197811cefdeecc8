// The enhanced-metafile player's block transfers: fills of a rectangle when they have no source, images placed in
// their destination rectangle when they have one.
#include <cmath>
#include <cstdlib>

#include "import/metafile/emf/player.h"
#include "vekgfx/image/create.h"
#include "vekgfx/image/handle.h"
#include "vekplatform/math/rounding.h"
#include "vekplatform/raster/dib.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/rect.h"
#include "vekplatform/raster/types.h"

namespace VekGfx::emf {

using namespace metafile;

namespace {

constexpr uint32_t kRopWhiteness = 0xFF0062;
constexpr uint32_t kRopPatternCopy = 0xF00021;
constexpr uint32_t kRopSourceAnd = 0x8800C6;
constexpr uint32_t kRopTransparentBackground = 0xB8074A;

/// What the three records share.
struct Transfer {
    int32_t xDest = 0;
    int32_t yDest = 0;
    int32_t cxDest = 0;
    int32_t cyDest = 0;
    int32_t xSrc = 0;
    int32_t ySrc = 0;
    int32_t cxSrc = 0;
    int32_t cySrc = 0;
    uint32_t offBmi = 0;
    uint32_t cbBmi = 0;
    uint32_t offBits = 0;
    uint32_t cbBits = 0;
    uint32_t rop = 0;
};

/// The source origin of a block transfer, through its transform in single precision.
tagPOINT SourceOrigin(const EMRBITBLT& blt) {
    const XFORM& x = blt.xformSrc;
    const auto xs = static_cast<float>(blt.xSrc);
    const auto ys = static_cast<float>(blt.ySrc);
    return {vek::Saturate<int32_t>(std::trunc(xs * x.eM11 + ys * x.eM21 + x.eDx)),
            vek::Saturate<int32_t>(std::trunc(xs * x.eM12 + ys * x.eM22 + x.eDy))};
}

std::optional<Transfer> ReadTransfer(const Record& record) {
    Transfer t;
    if (record.type == EMR_STRETCHDIBITS) {
        EMRSTRETCHDIBITS dib{};
        if (!record.Read(dib))
            return std::nullopt;
        t = {dib.xDest, dib.yDest,     dib.cxDest,   dib.cyDest,     dib.xSrc,      dib.ySrc, dib.cxSrc,
             dib.cySrc, dib.offBmiSrc, dib.cbBmiSrc, dib.offBitsSrc, dib.cbBitsSrc, dib.dwRop};
        return t;
    }
    EMRSTRETCHBLT blt{};
    if (record.type == EMR_STRETCHBLT ? !record.Read(blt) : !record.Read(static_cast<EMRBITBLT&>(blt)))
        return std::nullopt;
    const tagPOINT origin = SourceOrigin(blt);
    const bool stretched = record.type == EMR_STRETCHBLT;
    t = {blt.xDest,
         blt.yDest,
         blt.cxDest,
         blt.cyDest,
         origin.x,
         origin.y,
         stretched ? blt.cxSrc : blt.cxDest,
         stretched ? blt.cySrc : blt.cyDest,
         blt.offBmiSrc,
         blt.cbBmiSrc,
         blt.offBitsSrc,
         blt.cbBitsSrc,
         blt.dwRop};
    return t;
}

}  // namespace

uint32_t Player::DrawBitmap(const Record& record) {
    const auto t = ReadTransfer(record);
    if (!t)
        return kBadInput;

    if (t->cbBits == 0) {
        const tagRECT rect{t->xDest, vek::Saturate<int32_t>(int64_t{t->yDest} + t->cyDest),
                           vek::Saturate<int32_t>(int64_t{t->xDest} + t->cxDest), t->yDest};
        if (t->rop == kRopWhiteness) {
            m_fill.Clear();
            m_fill.SetType(TovFillType::Uniform);
            m_fill.GetUniform().color = CLR_COLORSPEC::MakeRGB(255, 255, 255);
        } else if (t->rop == kRopPatternCopy) {
            MakeFill();
        } else {
            return kPlayed;
        }
        return DrawRectangle(rect, false);
    }

    const auto info = record.Part(t->offBmi, t->cbBmi);
    const auto bits = record.Part(t->offBits, t->cbBits);
    const auto layout = vek::ReadDibLayout(info);
    if (!layout || bits.empty())
        return kBadInput;
    if (t->cxSrc == 0 || t->cySrc == 0 || t->cxDest == 0 || t->cyDest == 0)
        return kPlayed;

    const std::unique_ptr<_RIMAGE, DestroyRaster> raster(RIPCreateImageFromDIB_New(info, bits));
    if (!raster)
        return kBadInput;
    const BITMAPINFOHEADER& header = layout->header;
    const bool oneBit = header.biBitCount == 1;
    const bool transparentBackground = t->rop == kRopSourceAnd || t->rop == kRopTransparentBackground;

    const MATRIX& mapping = Mapping();
    const tagPOINT p1 = mapping.TransformPoint(tagPOINT{t->xDest, t->yDest});
    const tagPOINT p2 = mapping.TransformPoint(tagPOINT{vek::Saturate<int32_t>(int64_t{t->xDest} + t->cxDest),
                                                        vek::Saturate<int32_t>(int64_t{t->yDest} + t->cyDest)});
    const int64_t w = int64_t{p2.x} - p1.x;
    const int64_t h = std::llabs(int64_t{p2.y} - p1.y);
    if (w == 0 || h == 0)
        return kPlayed;

    // The image lies in a frame of pixels with y up and its top edge at 0; the rows of the source count from the
    // bottom. Both rectangles are extents, as the port draws them.
    const int64_t rows = std::llabs(int64_t{header.biHeight});
    const int64_t x0 = t->xSrc;
    const int64_t y0 = t->ySrc;
    tagRECT source{vek::Saturate<int32_t>(x0), vek::Saturate<int32_t>(y0 + t->cySrc - rows),
                   vek::Saturate<int32_t>(x0 + t->cxSrc), vek::Saturate<int32_t>(y0 - rows)};
    tagRECT whole{0, 0, header.biWidth, vek::Saturate<int32_t>(-rows)};
    const MATRIX placement = PlaceImage(raster.get(), p1, w, h, t->cxSrc, t->cySrc, source, whole);

    const std::unique_ptr<UDIIMG, udiimg_details::DestroyUDIImg> image(UDIIMGCreateFromRIMAGE(raster.get()));
    if (!image)
        return kNoMemory;

    m_fill.Clear();
    m_outline = TOV_OUTLINE{};
    m_outline.type = kOutlineSolid;
    m_outline.width = 1;
    m_outline.join = LineJoin::Miter;
    m_outline.stretch = 100;
    const TOV_FILL* fill = nullptr;
    if (oneBit) {
        m_outline.color = ColorOf(m_state.textColor);
        if (!(m_state.ownWriter && transparentBackground)) {
            m_fill.SetType(TovFillType::Uniform);
            m_fill.GetUniform().color = ColorOf(m_state.backgroundColor);
            fill = &m_fill;
        }
    } else {
        m_outline.color = CLR_COLORSPEC::MakeRGB(0, 0, 0);
    }
    return SendImage(m_port, image.get(), whole, source, placement, fill, &m_outline, oneBit);
}

}  // namespace VekGfx::emf
