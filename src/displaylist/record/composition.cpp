// What the recorder tells the stages that compose groups seen through a lens in raster before they reach the file.
//
// The file has no record for such a group, so the group is composed into a picture that is recorded as an image
// with the group's lens. The recorder keeps no pixels of what it has recorded: the group is composed over white,
// which leaves the colours of a group that merges normally as they are.
#include <cmath>

#include "displaylist/record/recorder.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/core/preferences.h"
#include "vekgfx/rip/params.h"
#include "vekplatform/math/rounding.h"

int64_t CBUDIRecorder::AnswerAreaImage(udi::AreaImageRequest* request) const {
    if (!request || !m_writer || m_writer->Is16Bit())
        return 0;
    // No picture: the one who asked lays the group over white.
    request->image = nullptr;
    if (request->extent)
        *request->extent = request->area ? *request->area : tagRECT{};
    return 1;
}

int64_t CBUDIRecorder::DescribeRaster(UDI_RIP_PORT_PARAM* params, const tagRECT* area) {
    if (!params || !area || !m_writer || m_writer->Is16Bit() || area->left >= area->right || area->bottom >= area->top)
        return 0;
    const int dpi = UDIGetRasterDPI();
    if (dpi <= 0)
        return 0;
    // Whole pixels of the rasterising resolution, from the rectangle's lower left corner.
    const double unitsPerPixel = 254000.0 / dpi;
    const double columns = std::ceil((double(area->right) - area->left) / unitsPerPixel);
    const double rows = std::ceil((double(area->top) - area->bottom) / unitsPerPixel);
    constexpr double kMostPixels = 16384;
    if (columns > kMostPixels || rows > kMostPixels)
        return 0;
    params->Reset();
    params->SetFromPortData(GetBottomPort());
    params->SetImageDimensions(static_cast<uint32_t>(columns), static_cast<uint32_t>(rows));
    params->SetRIPPortType(kRipTypeRgb);
    // Smooth edges, which the file keeps as the soft mask of the picture.
    params->antiAliasing = true;
    params->mappingRect = {area->left, vek::Round(area->bottom + rows * unitsPerPixel),
                           vek::Round(area->left + columns * unitsPerPixel), area->bottom};
    return 1;
}
