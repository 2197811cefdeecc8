// A device context of the 2D layer as a device that only converts coordinates, to learn whether an outline is thin.
#include <algorithm>

#include "vekgfx/outline/render.h"
#include "vekplatform/dc/cgi.h"

namespace {

template <typename Point, bool (*Map)(const Tam2D::MappingState*, std::span<Point>)>
int Convert(DEVICE* device, const Point* in, Point* out, int count) {
    if (in != out)
        std::copy_n(in, count, out);
    return Map(static_cast<const __CGIDC*>(device->context), std::span(out, count));
}

}  // namespace

int TOVIsOutlineComplex(__CGIDC* dc, const TOV_OUTLINE* outline) {
    DEVICE device{.context = dc, .hairlinePixels = DEVICE::kDefaultHairlinePixels};
    if (dc) {
        device.LogToDevPoints = Convert<tagPOINT, CgiLPtoDP>;
        device.DevToLogPoints = Convert<tagPOINT, CgiDPtoLP>;
        device.LogToDevVectors = Convert<TamMath::Vector2d, CgiLPtoDP>;
        device.DevToLogVectors = Convert<TamMath::Vector2d, CgiDPtoLP>;
    }
    return !TOVIsOutlineThin(outline, &device, nullptr);
}
