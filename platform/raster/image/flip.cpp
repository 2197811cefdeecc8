// Flipping and mirroring an image in place.
#include <algorithm>

#include "raster/image/image.h"
#include "raster/support.h"
#include "vekplatform/raster/transform.h"

using namespace vek;
using namespace vek::raster;

namespace {

// Rows are exchanged in pairs from the outside in, so with an odd height the middle row is never
// touched. An area that starts on a byte is swapped in its stored form. Any other one goes through
// unpacked spans.
void Flip(_RIMAGE& image, const tagRECT& area) {
    const PixelFormat format = image.format();
    const int32_t width = RRectWidth(area);
    const auto firstBit = static_cast<size_t>(area.left) * format.bits;
    if (firstBit % 8 == 0) {
        // Rows that start on a byte swap their bytes as they are stored, and the first bits of one more.
        const size_t bits = static_cast<size_t>(width) * format.bits;
        // Marks the area's leading bits in its last, partly filled byte. Three one-bit pixels give
        // 0xFF << 5, cut to 0xE0, the top three bits.
        const auto moved = static_cast<uint8_t>(bits % 8 == 0 ? 0 : 0xFF << (8 - bits % 8));
        for (int32_t lower = area.bottom, upper = area.top; lower < upper; ++lower, --upper) {
            uint8_t* low = image.Row(lower) + firstBit / 8;
            uint8_t* high = image.Row(upper) + firstBit / 8;
            std::swap_ranges(low, low + bits / 8, high);
            // With no bits left over, the byte at `bits / 8` lies outside the area and may be past
            // the row, so it is not read.
            if (moved != 0) {
                // Holds the bits in which the two bytes differ, within `moved`. XORing it into
                // both swaps just those bits and leaves the neighbouring pixels to the right as
                // they were.
                const auto exchanged = static_cast<uint8_t>((low[bits / 8] ^ high[bits / 8]) & moved);
                low[bits / 8] ^= exchanged;
                high[bits / 8] ^= exchanged;
            }
        }
        return;
    }
    SpanBuffer lowerBuffer;
    SpanBuffer upperBuffer;
    uint8_t* saved = lowerBuffer.Get(width, format.channels());
    for (int32_t lower = area.bottom, upper = area.top; lower < upper; ++lower, --upper) {
        // The lower row has to be saved before the upper one is packed over it.
        UnpackSpan(format, image.Row(lower), area.left, width, saved);
        PackSpan(format, ViewSpan(format, image.Row(upper), area.left, width, upperBuffer), image.Row(lower), area.left,
                 width);
        PackSpan(format, saved, image.Row(upper), area.left, width);
    }
}

// Unpacking gives every channel its own byte, so pixels smaller than a byte can be reversed too.
// Whole pixels of `n` channels trade places, which keeps the channel order within each. A width of
// 5 swaps 0 with 4 and 1 with 3, and leaves 2.
void Mirror(_RIMAGE& image, const tagRECT& area) {
    const PixelFormat format = image.format();
    const int32_t width = RRectWidth(area);
    SpanBuffer buffer;
    uint8_t* span = buffer.Get(width, format.channels());
    for (int32_t y = area.bottom; y <= area.top; ++y) {
        UnpackSpan(format, image.Row(y), area.left, width, span);
        WithChannels(format.channels(), [&](auto n) {
            for (int32_t left = 0, right = width - 1; left < right; ++left, --right)
                std::swap_ranges(span + left * n, span + (left + 1) * n, span + right * n);
        });
        PackSpan(format, span, image.Row(y), area.left, width);
    }
}

// A null `rect` stands for the whole image. An area that is empty or reaches outside the image is
// refused, not clipped, and nothing is changed. `reverse` may therefore index rows without checks
// of its own.
bool Reverse(_RIMAGE* image, const tagRECT* rect, void (*reverse)(_RIMAGE&, const tagRECT&)) {
    const tagRECT area = rect ? *rect : RasterRect(image);
    return HoldsArea(image, area) && UnlessOutOfMemory([&] {
               reverse(*image, area);
               return true;
           });
}

}  // namespace

bool RIPFlipImage(_RIMAGE* image, const tagRECT* rect) {
    return Reverse(image, rect, Flip);
}

bool RIPMirrorImage(_RIMAGE* image, const tagRECT* rect) {
    return Reverse(image, rect, Mirror);
}
