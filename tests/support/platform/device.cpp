/*
 * Wraps a pixel device context for drawing tests and reads the result back, either as a `Picture`
 * or as strings with a letter for each pixel. `rows` is built on `picture`, and the two number
 * their rows in opposite directions.
 */
#include "support/platform/device.h"

#include "vekplatform/dc/raster_display.h"

namespace support {
namespace {

// Only exact matches get a letter, so a blended edge pixel shows as '?'. Alpha is ignored.
char LetterOf(Rgba color) {
    switch (RGB(color.red, color.green, color.blue)) {
        case vek::kWhiteColorRef: return '.';
        case vek::kBlackColorRef: return '#';
        case RGB(255, 0, 0): return 'r';
        case RGB(0, 255, 0): return 'g';
        case RGB(0, 0, 255): return 'b';
        default: return '?';
    }
}

}  // namespace

PixelDevice::PixelDevice(int width, int height, const vek::DeviceTraits& traits)
    : m_dc(vek::CreatePixelDC(width, height, traits)) {
    m_dc.ownedHandle.reset(m_dc.handle);
}

void PixelDevice::Use(HGDIOBJ object) {
    SelectObject(handle(), object);
    m_objects.emplace_back(object);
}

Picture PixelDevice::picture() const {
    // `pixels` refers to data held by `copy`, which therefore has to live until the picture is
    // drawn.
    const auto copy = vek::CopyToPaintBitmap(handle());
    const vek::PaintPixels& pixels = copy->Lock();
    return DrawPicture(pixels.size.cx, pixels.size.cy, [&](int x, int y) {
        // Row 0 of the picture is the last row in memory: with a height of 4, y = 0 reads row 3.
        const uint8_t* pixel = &pixels.bytes[(pixels.size.cy - 1 - y) * pixels.stride + x * pixels.bytesPerPixel];
        return Rgba{pixel[2], pixel[1], pixel[0]};
    });
}

std::vector<std::string> PixelDevice::rows() const {
    const Picture shown = picture();
    std::vector<std::string> rows(shown.height);
    for (int y = 0; y < shown.height; ++y) {
        for (int x = 0; x < shown.width; ++x)
            rows[y] += LetterOf(shown.At(x, shown.height - 1 - y));
    }
    return rows;
}

}  // namespace support
