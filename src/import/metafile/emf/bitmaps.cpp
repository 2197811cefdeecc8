// The enhanced-metafile player's block transfers: fills of a rectangle when they have no source, images placed in
// their destination rectangle when they have one.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "import/metafile/emf/player.h"
#include "vekgfx/image/create.h"
#include "vekgfx/image/decode.h"
#include "vekgfx/image/handle.h"
#include "vekplatform/math/rounding.h"
#include "vekplatform/raster/dib.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/rect.h"
#include "vekplatform/raster/types.h"

namespace VekGfx::emf {

using namespace metafile;

namespace {

// Without a source, these two operations are the ones that draw; DrawBitmap passes over the
// others.
constexpr uint32_t kRopWhiteness = 0xFF0062;
constexpr uint32_t kRopPatternCopy = 0xF00021;
constexpr uint32_t kRopSourceAnd = 0x8800C6;
constexpr uint32_t kRopTransparentBackground = 0xB8074A;
constexpr uint32_t kCompressionJpeg = 4;  ///< The bits are a whole JPEG file.
constexpr uint32_t kCompressionPng = 5;   ///< The bits are a whole PNG file.

/// The header of a bitmap whose bits are a compressed picture; none for other bitmaps.
std::optional<BITMAPINFOHEADER> CompressedHeader(std::span<const uint8_t> info) {
    BITMAPINFOHEADER header;
    // Information shorter than 40 bytes, such as the old core header, cannot name a compression.
    // The bytes are copied out because the record does not promise their alignment.
    if (info.size() < sizeof header)
        return std::nullopt;
    std::memcpy(&header, info.data(), sizeof header);
    if (header.biSize < sizeof header ||
        (header.biCompression != kCompressionJpeg && header.biCompression != kCompressionPng))
        return std::nullopt;
    return header;
}

/// The source origin of a block transfer, through its transform in single precision.
tagPOINT SourceOrigin(const EMRBITBLT& blt) {
    const XFORM& x = blt.xformSrc;
    const auto xs = static_cast<float>(blt.xSrc);
    const auto ys = static_cast<float>(blt.ySrc);
    // Truncation goes towards zero: 6.5 becomes 6 and -6.5 becomes -6. Values beyond 32 bits stop
    // at the limit.
    return {vek::Saturate<int32_t>(std::trunc(xs * x.eM11 + ys * x.eM21 + x.eDx)),
            vek::Saturate<int32_t>(std::trunc(xs * x.eM12 + ys * x.eM22 + x.eDy))};
}

// Brings three record layouts into one form, so that the drawing code need not know which record
// it plays.
std::optional<BitmapTransfer> ReadTransfer(const Record& record) {
    BitmapTransfer t;
    if (record.type == EMR_STRETCHDIBITS) {
        EMRSTRETCHDIBITS dib{};
        if (!record.Read(dib))
            return std::nullopt;
        t = {dib.xDest, dib.yDest,     dib.cxDest,   dib.cyDest,     dib.xSrc,      dib.ySrc, dib.cxSrc,
             dib.cySrc, dib.offBmiSrc, dib.cbBmiSrc, dib.offBitsSrc, dib.cbBitsSrc, dib.dwRop};
        return t;
    }
    // The plain transfer is read into the base part of the stretching one, so its source size
    // stays zero and must not be used.
    EMRSTRETCHBLT blt{};
    if (record.type == EMR_STRETCHBLT ? !record.Read(blt) : !record.Read(static_cast<EMRBITBLT&>(blt)))
        return std::nullopt;
    const tagPOINT origin = SourceOrigin(blt);
    // A plain transfer has no source size of its own and takes the destination's, which means one
    // source pixel for each destination unit.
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

// A transfer without bits becomes a rectangle fill. One with bits is decoded, either as a whole
// JPEG or PNG or as a plain bitmap, and goes on to PlaceBitmap.
uint32_t Player::DrawBitmap(const Record& record) {
    const auto t = ReadTransfer(record);
    if (!t)
        return kBadInput;

    if (t->cbBits == 0) {
        // The sums are made in 64 bits and then clamped: 2147483000 + 1000 would overflow 32 bits
        // and becomes 2147483647 instead.
        const tagRECT rect{t->xDest, vek::Saturate<int32_t>(int64_t{t->yDest} + t->cyDest),
                           vek::Saturate<int32_t>(int64_t{t->xDest} + t->cxDest), t->yDest};
        if (t->rop == kRopWhiteness) {
            m_fill.Clear();
            m_fill.SetType(TovFillType::Uniform);
            m_fill.GetUniform().color = CLR_COLORSPEC::MakeRGB(255, 255, 255);
        } else if (t->rop == kRopPatternCopy) {
            // A pattern copy paints with the brush that is selected at this moment.
            MakeFill();
        } else {
            // An operation that cannot be shown without a source is skipped as played, so the
            // records after it still draw.
            return kPlayed;
        }
        return DrawRectangle(rect, false);
    }

    const auto info = record.Part(t->offBmi, t->cbBmi);
    const auto bits = record.Part(t->offBits, t->cbBits);
    // The record claims to have bits, but the range it names yields none.
    if (bits.empty())
        return kBadInput;
    const bool transparentBackground = t->rop == kRopSourceAnd || t->rop == kRopTransparentBackground;

    // A compressed picture is decoded whole; its own size, not the header's, frames the source rectangle.
    if (const auto compressed = CompressedHeader(info)) {
        const auto size = static_cast<int32_t>(std::min<size_t>(bits.size(), INT32_MAX));
        const std::unique_ptr<UDIIMG, udiimg_details::DestroyUDIImg> image(compressed->biCompression == kCompressionPng
                                                                               ? ConvertPNGToImage(bits.data(), size)
                                                                               : ConvertJPGToImage(bits.data(), size));
        // The raster still belongs to `image` and must not be freed separately.
        _RIMAGE* raster = image ? UDIIMGGetBaseImage(image.get()) : nullptr;
        // This comes before the test for empty extents, so a damaged picture is reported even
        // where it would have drawn nothing.
        if (!raster)
            return kBadInput;
        if (t->cxSrc == 0 || t->cySrc == 0 || t->cxDest == 0 || t->cyDest == 0)
            return kPlayed;
        // Neither the text colour nor the transparent background applies to a compressed picture,
        // hence the two false flags.
        return PlaceBitmap(*t, image.get(), raster, RIPGetWidth(raster), RIPGetHeight(raster), false, false);
    }

    const auto layout = vek::ReadDibLayout(info);
    if (!layout)
        return kBadInput;
    // The layout has been checked by now, but the pixels are not yet built, so an empty transfer
    // costs little.
    if (t->cxSrc == 0 || t->cySrc == 0 || t->cxDest == 0 || t->cyDest == 0)
        return kPlayed;

    // Declared before the image that is made from it, so the raster is destroyed after that image.
    const std::unique_ptr<_RIMAGE, DestroyRaster> raster(RIPCreateImageFromDIB_New(info, bits));
    if (!raster)
        return kBadInput;
    const std::unique_ptr<UDIIMG, udiimg_details::DestroyUDIImg> image(UDIIMGCreateFromRIMAGE(raster.get()));
    if (!image)
        return kNoMemory;
    // The height may be negative, which marks a bitmap stored from the top down; PlaceBitmap goes
    // by its magnitude.
    const BITMAPINFOHEADER& header = layout->header;
    return PlaceBitmap(*t, image.get(), raster.get(), header.biWidth, header.biHeight, header.biBitCount == 1,
                       transparentBackground);
}

uint32_t Player::PlaceBitmap(const BitmapTransfer& t, UDIIMG* image, _RIMAGE* raster, int32_t width, int32_t height,
                             bool oneBit, bool transparentBackground) {
    const MATRIX& mapping = Mapping();
    // Both corners are mapped, not the extents, so the offset and any mirroring of the mapping are
    // taken in.
    const tagPOINT p1 = mapping.TransformPoint(tagPOINT{t.xDest, t.yDest});
    const tagPOINT p2 = mapping.TransformPoint(tagPOINT{vek::Saturate<int32_t>(int64_t{t.xDest} + t.cxDest),
                                                        vek::Saturate<int32_t>(int64_t{t.yDest} + t.cyDest)});
    // The width keeps its sign, which tells a mirrored image from a plain one, while the height is
    // made positive. 64 bits hold the difference of any two 32-bit coordinates.
    const int64_t w = int64_t{p2.x} - p1.x;
    const int64_t h = std::llabs(int64_t{p2.y} - p1.y);
    if (w == 0 || h == 0)
        return kPlayed;

    // The image lies in a frame of pixels with y up and its top edge at 0; the rows of the source count from the
    // bottom. Both rectangles are extents, as the port draws them.
    const int64_t rows = std::llabs(int64_t{height});
    const int64_t x0 = t.xSrc;
    const int64_t y0 = t.ySrc;
    // With 100 rows, a source that starts at row 10 and is 20 high runs from a top of 10 + 20 -
    // 100 = -70 to a bottom of 10 - 100 = -90.
    tagRECT source{vek::Saturate<int32_t>(x0), vek::Saturate<int32_t>(y0 + t.cySrc - rows),
                   vek::Saturate<int32_t>(x0 + t.cxSrc), vek::Saturate<int32_t>(y0 - rows)};
    tagRECT whole{0, 0, width, vek::Saturate<int32_t>(-rows)};
    const MATRIX placement = PlaceImage(raster, p1, w, h, t.cxSrc, t.cySrc, source, whole);

    // Fill and outline are members shared with the other drawing records, so both are reset lest
    // an earlier shape's settings go out with this image.
    m_fill.Clear();
    m_outline = TOV_OUTLINE{};
    m_outline.type = kOutlineSolid;
    m_outline.width = 1;
    m_outline.join = LineJoin::Miter;
    m_outline.stretch = 100;
    const TOV_FILL* fill = nullptr;
    // A one-bit image has no colours of its own here: the outline carries the text colour and the
    // fill the background colour.
    if (oneBit) {
        m_outline.color = ColorOf(m_state.textColor);
        // The fill stays null, and no ground goes to the port, when the engine's own writer asked
        // for a transparent background.
        if (!(m_state.ownWriter && transparentBackground)) {
            m_fill.SetType(TovFillType::Uniform);
            m_fill.GetUniform().color = ColorOf(m_state.backgroundColor);
            fill = &m_fill;
        }
    } else {
        m_outline.color = CLR_COLORSPEC::MakeRGB(0, 0, 0);
    }
    return SendImage(m_port, image, whole, source, placement, fill, &m_outline, oneBit);
}

}  // namespace VekGfx::emf
