// Every blit is one pipeline: the scaler delivers rows of the source, a converter brings them to the destination's
// format, and the compositor draws them.
#include "vekplatform/raster/blit.h"

#include "raster/blit/block_average.h"
#include "raster/blit/scaler.h"
#include "raster/image/image.h"
#include "raster/span/compositor.h"
#include "raster/support.h"
#include "vekplatform/raster/transform.h"

using namespace vek;
using namespace vek::raster;

namespace {

// Draw may point the source at a snapshot and then moves it into the scaler, so a Blit can be
// drawn only once.
struct Blit {
    _RIMAGE* destination;
    tagRECT placement;  // where the source's area lands
    // Only cuts what is drawn. The scale comes from the source's area and the placement, so a
    // smaller limit shows less of the picture instead of shrinking it.
    tagRECT limit;
    BlitSource source;
    CompositeOptions options;
    RIPStretchMode stretchMode = kStretchNearest;
};

// A null image gives a source without alpha or mask, which Draw recognises and hands to
// DrawWithoutSource.
BlitSource SourceOf(const _RIMAGE* image, const tagRECT& area, RIPROP rop = kRopCopy) {
    BlitSource source{.image = image, .area = area, .channel = static_cast<int>(rop >> kRopSourceChannelShift)};
    if (image && rop & kRopUseSourceAlpha)
        source.alpha = CoverageLayer::AlphaOf(*image);
    if (image && rop & kRopUseSourceMask)
        source.mask = CoverageLayer::MaskOf(*image);
    return source;
}

// The image must not be null, which Draw tests first. The bound on the channel is inclusive: with
// three channels in the image, 0 to 3 pass and 4 fails.
bool IsReadable(const BlitSource& source) {
    return source.channel <= source.image->format().channels() && !RIPIsRRectEmpty(source.PresentArea());
}

// Whether drawing could change source pixels before they are read. A pixel that is drawn onto itself is safe.
bool OverwritesSource(const Blit& blit) {
    const _RIMAGE& from = *blit.source.image;
    const _RIMAGE& to = *blit.destination;
    // Row addresses are compared rather than image objects, so two images over the same memory
    // count too. The area must equal the placement: columns 0 to 9 drawn at 1 to 10 would
    // overwrite column 1 before it is read.
    const bool ontoItself = from.Row(0) == to.Row(0) && from.stride == to.stride && from.bits == to.bits &&
                            blit.source.area == blit.placement;
    return !ontoItself && SharePixels(from, to);
}

bool DrawWithoutSource(Compositor& compositor, RIPROP rop, const tagRECT& area) {
    // Without a source only these two operations can draw; with any other the blit fails.
    const RIPROP operation = rop & kRopOperationBits;
    if (operation != kRopNotDestination && operation != kRopNotSource)
        return false;
    for (int32_t y = area.bottom; y <= area.top; ++y)
        compositor.DrawSpan(area.left, y, RRectWidth(area), nullptr);
    return true;
}

bool DrawRows(const _RS& state, Scaler& scaler, Compositor& compositor) {
    const tagRECT area = scaler.bounds();
    // Nothing left to draw is a success here, whereas an empty target in Draw is a failure.
    if (RIPIsRRectEmpty(area))
        return true;
    const int32_t width = RRectWidth(area);
    // One converter serves all rows, from the bottom up and from the same first column, so that a
    // render type that hands errors on can carry them from row to row.
    SpanConverter converter(scaler.format(), compositor.sourceFormat(), state.colorContext, state.renderType);
    for (int32_t y = area.bottom; y <= area.top; ++y) {
        const Scaler::Row row = scaler.GetRow(y);
        const uint8_t* pixels = converter.Convert(row.pixels, area.left, y, width);
        // The rows before a failed conversion have already gone to the compositor, so a blit that
        // returns false may have drawn a part.
        if (!pixels)
            return false;
        compositor.DrawSpan(area.left, y, width, pixels, row.coverage);
    }
    return true;
}

bool Draw(const _RS& state, Blit& blit) {
    // With a placement of columns 0 to 99, a limit of 10 to 49 and a destination of 0 to 29, the
    // target is columns 10 to 29. The destination is dereferenced only once this is known not to
    // be empty.
    const tagRECT target = RRectOverlap(RRectOverlap(blit.placement, blit.limit), RasterRect(blit.destination));
    if (RIPIsRRectEmpty(target))
        return false;
    Compositor compositor(*blit.destination, blit.options);
    if (!compositor.isValid())
        return false;
    const tagRECT visible = RRectOverlap(target, compositor.bounds());
    if (!blit.source.image)
        return DrawWithoutSource(compositor, blit.options.rop, visible);
    if (!IsReadable(blit.source))
        return false;

    // The source keeps a bare pointer to the copy, so the copy has to live until DrawRows has
    // returned.
    RasterPtr snapshot;
    if (OverwritesSource(blit)) {
        const tagRECT present = blit.source.PresentArea();
        snapshot = CopyArea(*blit.source.image, present);
        if (!snapshot)
            return false;
        blit.source.image = snapshot.get();
        // The area stays in the coordinates of the original image. If the copied part starts at
        // (40, 10), that pixel is now (0, 0) of the snapshot, and the origin makes up the
        // difference.
        blit.source.origin = {present.left, present.bottom};
    }
    // The scaler gets the whole placement besides the visible part, because the mapping to source
    // pixels must not shift when the drawing is cut.
    Scaler scaler(std::move(blit.source), blit.placement, visible, blit.stretchMode == kStretchSmooth);
    return DrawRows(state, scaler, compositor);
}

bool Run(const _RS* state, Blit blit) {
    return UnlessOutOfMemory([&] { return Draw(StateOrDefault(state), blit); });
}

bool Stretch(const _RS* state, _RIMAGE* destination, const tagRECT& placement, const tagRECT& limit,
             const _RIMAGE* source, const tagRECT& area, RIPROP rop) {
    const _RS& settings = StateOrDefault(state);
    return Run(state, {destination,
                       placement,
                       limit,
                       SourceOf(source, area, rop),
                       {.rop = rop, .opacity = settings.opacity},
                       settings.stretchMode});
}

// The scaler's transparency would be drawn with; here it only weights the colours.
bool ResampleColors(const _RS& state, const _RIMAGE& source, const _RIMAGE* mask, _RIMAGE& destination, bool smooth) {
    // A mask whose size differs from the source's is ignored, not refused. Without smoothing no
    // colours are mixed, so weights would have no use.
    const bool isWeighted = smooth && RasterRect(mask) == source.rect();
    if (smooth && !isWeighted && CanAverageBlocks(source, destination)) {
        AverageBlocks(source, destination);
        return true;
    }
    BlitSource from = SourceOf(&source, source.rect());
    if (isWeighted)
        from.alpha = CoverageLayer(mask);
    Scaler scaler(std::move(from), destination.rect(), destination.rect(), smooth);
    const PixelFormat format = destination.format();
    SpanConverter converter(scaler.format(), format, state.colorContext, state.renderType);
    for (int32_t y = 0; y < destination.height; ++y) {
        // The row's coverage is dropped on purpose: PackSpan stores the colours in the destination
        // directly, without a compositor.
        const uint8_t* pixels = converter.Convert(scaler.GetRow(y).pixels, 0, y, destination.width);
        if (!pixels)
            return false;
        PackSpan(format, pixels, destination.Row(y), 0, destination.width);
    }
    return true;
}

}  // namespace

// The four destination numbers bound the drawing, while the placement sets the scale. A source 100
// wide with a placement 200 wide and a width of 50 from the same x is drawn at double size, and
// its first 25 columns show.
bool RIPStretchBlitInContext(const _RS* state, _RIMAGE* destination, int32_t x, int32_t y, int32_t width,
                             int32_t height, const tagRECT* placement, const _RIMAGE* source, int32_t sourceX,
                             int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight, const tagRECT* sourceRect,
                             RIPROP rop) {
    const tagRECT limit = RRectAt(x, y, width, height);
    const tagRECT area = sourceRect ? *sourceRect : RRectAt(sourceX, sourceY, sourceWidth, sourceHeight);
    return Stretch(state, destination, placement ? *placement : limit, limit, source, area, rop);
}

bool RIPStretchBlitInContext(const _RS* state, _RIMAGE* destination, const tagRECT& destinationRect,
                             const _RIMAGE* source, const tagRECT& sourceRect, RIPROP rop) {
    return Stretch(state, destination, destinationRect, destinationRect, source, sourceRect, rop);
}

bool RIPStretchBlitInContext(const _RS* state, _RIMAGE* destination, const _RIMAGE* source, RIPROP rop) {
    return RIPStretchBlitInContext(state, destination, RasterRect(destination), source, RasterRect(source), rop);
}

// Both areas have the same size, so nothing is scaled. The state supplies the colour context and
// render type, but its opacity and stretch mode are not used.
bool RIPConvertImageToImage(const _RS* state, _RIMAGE* destination, int32_t x, int32_t y, int32_t width, int32_t height,
                            const _RIMAGE* source, int32_t sourceX, int32_t sourceY) {
    const tagRECT area = RRectAt(x, y, width, height);
    return Run(state, {destination, area, area, SourceOf(source, RRectAt(sourceX, sourceY, width, height))});
}

bool RIPConvertImageToImage(const _RS* state, _RIMAGE* destination, const _RIMAGE* source) {
    return RIPConvertImageToImage(state, destination, 0, 0, RIPGetWidth(source), RIPGetHeight(source), source, 0, 0);
}

bool RIPBlitTransEx(const _RS* state, _RIMAGE* destination, int32_t x, int32_t y, int32_t width, int32_t height,
                    _RIMAGE* transparency, const tagRECT* transparencyRect, const _RIMAGE* source, int32_t sourceX,
                    int32_t sourceY, const _RIMAGE* sourceAlpha, const tagRECT* sourceAlphaRect, RIPROP rop,
                    bool updateTransparency) {
    const tagRECT area = RRectAt(x, y, width, height);
    BlitSource from = SourceOf(source, RRectAt(sourceX, sourceY, width, height), rop);
    // An alpha passed by the caller replaces the one that the rop may have taken from the source.
    if (sourceAlpha)
        from.alpha = CoverageLayer(sourceAlpha, sourceAlphaRect);
    const CompositeOptions options{rop, StateOrDefault(state).opacity, transparency, transparencyRect,
                                   updateTransparency};
    return Run(state, {destination, area, area, std::move(from), options});
}

bool RIPCombineImage(const _RS* state, _RIMAGE* destination, const _RIMAGE* channelImage, int32_t channel) {
    if (channel < 0 || channel >= kMaxChannels)
        return false;
    const tagRECT area = RasterRect(channelImage);
    // The parameter counts channels from zero and the rop gets one more, so channel 2 is passed as
    // 3. The image lands at its own size.
    return Run(state, {destination, area, area, SourceOf(channelImage, area), {.rop = RopChannels(0, channel + 1)}});
}

RIPStatus RIPResample(const _RS* state, const _RIMAGE* source, const _RIMAGE* sourceMask, _RIMAGE* destination,
                      _RIMAGE* destinationMask, RIPStretchMode filter) {
    // Rows are written while later ones are still to be read, and no snapshot is taken here as in
    // Draw, so shared pixels are refused.
    if (!source || !destination || SharePixels(*source, *destination))
        return kRipFailed;
    // The masks are resampled only when both are given, but a source mask alone still weights the
    // colours.
    const bool hasMasks = sourceMask && destinationMask;
    if (hasMasks && SharePixels(*sourceMask, *destinationMask))
        return kRipFailed;

    const _RS& settings = StateOrDefault(state);
    // The filter argument decides about smoothing; the state's stretch mode plays no part.
    const bool smooth = filter == kStretchSmooth;
    const bool done = UnlessOutOfMemory([&] {
        // The colours come first, so when the mask fails the destination has already been written.
        return ResampleColors(settings, *source, sourceMask, *destination, smooth) &&
               (!hasMasks || ResampleColors(settings, *sourceMask, nullptr, *destinationMask, smooth));
    });
    return done ? kRipSucceeded : kRipFailed;
}
