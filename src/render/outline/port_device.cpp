// A port as the device of the outline renderer.
#include "render/outline/port_device.h"

#include <algorithm>
#include <array>

#include "port/brackets.h"
#include "port/queries.h"
#include "render/outline/piece/point_math.h"
#include "render/outline/thinness.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/outline/pen_width.h"
#include "vekgfx/outline/port_outline.h"
#include "vekgfx/outline/render.h"
#include "vekplatform/curve/measure.h"

using namespace VekGfx;
using namespace VekGfx::stroke;
using TamMath::Vector2d;

namespace {

// Binds the outline renderer's DEVICE callbacks to an IUDI port. COUTL_InitDevice stores the port
// in `context` and the outline in `data`, and the callbacks cast those pointers back to convert
// points, draw lines or fill figures on the port. Both pointers are borrowed, so port and outline
// have to stay valid as long as the device is used. The table must be filled before thinness is
// judged, because that test is given the finished device. PortDevice adds the storage for the clip
// rectangle and keeps the thinness found.
constexpr tagPOINT kSizeProbe{1'000'000, 1'000'000};

IUDI& PortOf(const DEVICE* device) {
    return *static_cast<IUDI*>(device->context);
}

// Needs a device that was set up with a non-null outline. FillPath gets its colour as an argument
// and the conversions need none, so those callbacks never come here.
const TOV_OUTLINE& OutlineOf(const DEVICE* device) {
    return *static_cast<const TOV_OUTLINE*>(device->data);
}

template <typename Point>
int ToDevice(DEVICE* device, const Point* in, Point* out, int count) {
    PortOf(device).LogToDev(count, in, out);
    return 1;
}

template <typename Point>
int ToDocument(DEVICE* device, const Point* in, Point* out, int count) {
    PortOf(device).DevToLog(count, in, out);
    return 1;
}

int DrawPolyline(DEVICE* device, const tagPOINT* points, int count) {
    return PortOf(device).PolyLine(points, count, &OutlineOf(device).color) == UDIRC_OK;
}

int FillPolygon(DEVICE* device, const tagPOINT* points, int count, int winding) {
    // The fill rule is state of the port, not an argument of PolyFill, so it has to be set before
    // the call and held until the call has returned.
    const ScopedFillMode fillMode(PortOf(device), winding ? kFillModeWinding : kFillModeAlternate);
    return PortOf(device).PolyFill(points, count, &OutlineOf(device).color) == UDIRC_OK;
}

int DrawThinPath(DEVICE* device, const tagPOINT* points, const NODETYPE* types, int count) {
    IUDI& port = PortOf(device);
    const TOV_OUTLINE& outline = OutlineOf(device);
    // Only this route hands the port the whole outline, through the bundle. The route below passes
    // just a colour, so caps have to be announced separately.
    if (BackEndTypeOf(port) == UDIPORT_GENERIC && CanDraw(port, outline)) {
        const vek::PathView path(points, types, count);
        DISPATTRIB bundle(nullptr, &outline);
        tagRECT box = VekCrv::GetLooseBBox(path.points);
        return Send(port, UDI_POLYCURVE(&bundle, path, &box)) == UDIRC_OK;
    }
    // An end with an arrowhead gets no cap. A round outline with only a start arrowhead gives
    // {false, true}.
    const bool capped = outline.cap == LineCap::Round || outline.cap == LineCap::Square;
    const udi::StrokeCaps caps{capped && !outline.startArrowhead, capped && !outline.endArrowhead};
    const ScopedStrokeCaps scope(port, caps, CloseIf::Always);
    return port.PolyCurveLine(points, types, count, &outline.color) == UDIRC_OK;
}

int FillPath(DEVICE* device, const tagPOINT* points, const NODETYPE* types, int count, const CLR_COLORSPEC* color) {
    return PortOf(device).PolyCurveFill(points, types, count, color) == UDIRC_OK;
}

/// Metafiles and recordings have no pixels of their own.
bool KeepsDocumentUnits(const IUDI& port) {
    // Comparing the difference of two converted points cancels any shift. A port that only moves
    // things by (50, 20) yields (50, 20) and (1000050, 1000020), still the full probe apart, while
    // one that halves yields 500000 and fails. The distance is large so that a slight scale is not
    // lost in rounding.
    std::array<tagPOINT, 2> probe{{{0, 0}, kSizeProbe}};
    port.LogToDev(static_cast<int>(probe.size()), probe.data(), probe.data());
    return probe[1] - probe[0] == kSizeProbe;
}

}  // namespace

UDIPORT_TYPE VekGfx::BackEndTypeOf(const IUDI& port) {
    const IUDI* top = port.GetTopPort();
    return top ? top->GetPortType() : kPortTypeNone;
}

PortDevice::PortDevice(IUDI& port, const TOV_OUTLINE& outline) {
    int thin = 0;
    // Stays 0 for a port that keeps document units, since only TOVIsOutlineThin is given this
    // pointer to write to.
    int gapsVanish = 0;
    // The device may keep a pointer to m_clip inside this very object, so a copy would go on using
    // the clip rectangle of the original.
    COUTL_InitDevice(this, &port, &outline, &m_clip, &thin, &gapsVanish);
    m_thinness = {thin != 0, gapsVanish != 0};
}

void COUTL_InitDevice(DEVICE* device, IUDI* port, const TOV_OUTLINE* outline, tagRECT* clipRect, int* thin,
                      int* gapsVanish) {
    const bool unscaled = KeepsDocumentUnits(*port);
    *device = {.LogToDevPoints = ToDevice<tagPOINT>,
               .DevToLogPoints = ToDocument<tagPOINT>,
               .LogToDevVectors = ToDevice<Vector2d>,
               .DevToLogVectors = ToDocument<Vector2d>,
               .PolyLine = DrawPolyline,
               .PolyFill = FillPolygon,
               .PolyCurveLine = DrawThinPath,
               .PolyCurveFill = FillPath,
               .context = port,
               .data = const_cast<TOV_OUTLINE*>(outline),
               .hairlinePixels = AskNumber(*port, UDIREQ_HAIRLINEWIDTH),
               .maxCurvePoints = unscaled ? DEVICE::kCoarseCurvePoints : DEVICE::kFineCurvePoints,
               .clipRect = clipRect && port->Request(UDIREQ_GETCLIPBOX, clipRect, nullptr) ? clipRect : nullptr};
    // Without scaling, the width is compared in document units, and a null outline counts as not
    // thin. Otherwise the test goes through the device and so must follow its assignment above.
    const bool isThin = unscaled ? outline && WidestWidth(*outline) <= kHairlineWidth
                                 : TOVIsOutlineThin(outline, device, gapsVanish) != 0;
    if (thin)
        *thin = isThin;
}

// A dash unit of zero means that the outline's width is the dot length. The lower limit of a
// hairline applies to the dash unit alone, not to that width.
int32_t COUTL_GetDotLength(const TOV_OUTLINE& outline) {
    return outline.dashUnit != 0 ? std::max(vek::Saturate(outline.dashUnit), kHairlineWidth) : outline.width;
}

int32_t COUTL_GetDotPatternLength(const TOV_OUTLINE& outline) {
    // Multiplied as unsigned, so that a product too large wraps instead of being undefined: a dot
    // of 1073741824 times 4 dots gives 0.
    return static_cast<int32_t>(static_cast<uint32_t>(COUTL_GetDotLength(outline)) *
                                TOVDotDashDotCount(outline.dashes));
}
