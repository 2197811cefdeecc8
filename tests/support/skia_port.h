// A Skia port for any test, and the pixels that it has drawn.
//
//     SkiaPort port(64, 64);
//     DrawShape(port, SkiaPort::Box(8, 8, 40, 24), &fill, &outline);
//     EXPECT_EQ(port.Pixels().At(10, 10), kRed);
#pragma once

#include <functional>

#include "support/platform/picture.h"
#include "vekgfx/port/factory.h"
#include "vekgfx/port/udi.h"
#include "vekgfx/skia/params.h"
#include "vekplatform/curve/path_view.h"
#include "vekplatform/curve/shapes.h"

struct DISPATTRIB;
struct TOV_FILL;
struct TOV_LENS;
struct TOV_OUTLINE;

namespace support {

/// Pixel coordinates as document units.
struct PixelGrid {
    /// Document units in a pixel. Pixel (x, y) is the square from `At(x, y)` to `At(x + 1, y + 1)`.
    static constexpr int32_t kPixel = 400;

    static int32_t Length(double pixels);
    static tagPOINT At(double x, double y) { return {Length(x), Length(y)}; }
    static tagRECT Rect(double left, double bottom, double right, double top) {
        return {Length(left), Length(top), Length(right), Length(bottom)};
    }
    static VekCrv::RectanglePath Box(double left, double bottom, double right, double top) {
        return VekCrv::BuildRectangle(Rect(left, bottom, right, top));
    }
};

class SkiaPort : public PixelGrid {
public:
    using Setup = std::function<void(UDI_SKIA_PARAM&)>;

    /// The whole chain of `UDICreatePort`, with the default colour context, over a new transparent raster. `setup` may
    /// change the parameters first; a raster that it puts there stays its owner's.
    SkiaPort(int width, int height, const Setup& setup = {});
    SkiaPort(const SkiaPort&) = delete;
    SkiaPort& operator=(const SkiaPort&) = delete;
    ~SkiaPort();

    /// The handle of the chain; null when no port could be made.
    IUDI* get() const { return m_port.get(); }
    operator IUDI*() const { return get(); }
    IUDI& operator*() const { return *m_port; }
    IUDI* operator->() const { return get(); }

    /// The Skia port itself, for what is to reach it past all filters.
    IUDI& BackEnd() const { return *m_port->GetBottomPort(); }

    const UDI_SKIA_PARAM& Params() const { return m_params; }

    /// What the raster or surface of the parameters holds now. Row 0 is the first in memory.
    Picture Pixels() const;

private:
    UDI_SKIA_PARAM m_params;
    udi::PortPtr m_port;
};

/// A transparency whose merge mode a Skia port leaves to the compositing filter, which then needs a shadow raster.
TOV_LENS InvertingTransparency();

/// Sends `path` with its tight box.
UDI_RC DrawShape(IUDI* port, vek::PathView path, DISPATTRIB bundle);
UDI_RC DrawShape(IUDI* port, vek::PathView path, const TOV_FILL* fill, const TOV_OUTLINE* outline = nullptr,
                 const TOV_LENS* lens = nullptr);

/// The pixels of a surface with row 0 the first in memory, as `SkiaPort::Pixels` has them.
Picture PixelsOf(SkSurface& surface);

/// The sum of the picture's alpha, in whole pixels.
double CoveredArea(const Picture& picture);

}  // namespace support
