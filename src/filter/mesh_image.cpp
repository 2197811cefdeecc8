/*
 * Turns a mesh fill into an image whose rectangle and pixel size fit the port chain that will
 * receive it. The entry point asks the chain what it can draw and gathers the answers in one
 * settings record. Mapping helpers then take turns at filling in the rectangle and size, and the
 * rasterizer runs once one of them has succeeded.
 */
#include "filter/mesh_image.h"

#include "filter/split/split_filter.h"
#include "mesh/render/rasterizer.h"
#include "port/queries.h"
#include "vekgfx/mesh/patch_mesh.h"

using namespace VekGfx;

namespace {

constexpr int32_t kInch = 254'000;
/// In pixels. It gives the image colour wherever a soft edge of the contour can fall.
constexpr int32_t kMargin = 2;

/// Moves two coordinates apart by `by` each, whichever is the larger.
void Spread(int32_t& first, int32_t& second, double by) {
    // A negative step lets flipped axes work too: 10 and 4 spread by 2 become 12 and 2.
    const double step = first <= second ? by : -by;
    first = vek::Round(first - step);
    second = vek::Round(second + step);
}

tagRECT Widened(tagRECT rect, double dx, double dy) {
    Spread(rect.left, rect.right, dx);
    Spread(rect.bottom, rect.top, dy);
    return rect;
}

int32_t Span(int32_t from, int32_t to) {
    return vek::Saturate(int64_t{to} - from);
}

// Counts both end pixels, so 8 to 16 gives 9 and equal ends give 1. The difference is taken in 64
// bits because two int32 values can lie further apart than an int32 holds.
int32_t PixelCount(int32_t from, int32_t to) {
    return vek::Saturate(std::abs(int64_t{to} - from) + 1);
}

bool MapAsRasterPort(IUDI& port, MeshRasterSettings& settings) {
    tagPOINT step[] = {{0, 0}, {kMargin + 1, kMargin + 1}};
    port.DevToLog(2, step, step);
    // A copy goes into the request, so a refusal leaves `settings.rect` as it was for the next
    // helper.
    tagRECT wanted =
        Widened(settings.rect, std::abs(double(step[1].x) - step[0].x), std::abs(double(step[1].y) - step[0].y));
    UDI_RIP_PORT_PARAM params;
    if (!port.GetBottomPort()->Request(kReqRasterPortParams, &params, &wanted))
        return false;
    settings.rect = params.mappingRect;
    settings.size = {vek::Saturate(int64_t{params.width}), vek::Saturate(int64_t{params.height})};
    return true;
}

bool MapOnDevicePixels(IUDI& port, MeshRasterSettings& settings) {
    if (!ProbeDeviceResolution(nullptr, &port))
        return false;
    tagRECT& rect = settings.rect;
    tagPOINT p[] = {{rect.left, rect.bottom}, {rect.right, rect.top}};
    port.LogToDev(2, p, p);
    // Widening happens between the two conversions, in device space, so the margin is a whole
    // number of pixels at whatever scale.
    Spread(p[0].x, p[1].x, kMargin);
    Spread(p[0].y, p[1].y, kMargin);
    const tagSIZE size{PixelCount(p[0].x, p[1].x), PixelCount(p[0].y, p[1].y)};
    port.DevToLog(2, p, p);

    rect = {p[0].x, p[1].y, p[1].x, p[0].y};
    settings.size = size;
    const tagSIZE extent{Span(p[0].x, p[1].x), Span(p[0].y, p[1].y)};
    // The pixel size takes the sign of the document extent, so their ratio stays positive when an
    // axis runs backwards.
    settings.mapping = {p[0], extent, {0, 0}, {extent.cx < 0 ? -size.cx : size.cx, extent.cy < 0 ? -size.cy : size.cy}};
    return true;
}

bool MapByResolution(IUDI& port, MeshRasterSettings& settings) {
    const tagSIZE inch = AskDeviceSize(port, {0, kInch, kInch, 0});
    // Guards the divisions below; at 300 pixels to `kInch` the margin is 508000 / 300 = 1693
    // units.
    if (inch.cx <= 0 || inch.cy <= 0)
        return false;
    // NOLINTNEXTLINE(bugprone-integer-division): the margin is widened by whole document units
    settings.rect = Widened(settings.rect, kMargin * kInch / inch.cx, kMargin * kInch / inch.cy);
    settings.size = AskDeviceSize(port, settings.rect);
    return true;
}

bool MapRectForPort(IUDI& port, MeshRasterSettings& settings) {
    return MapAsRasterPort(port, settings) || MapOnDevicePixels(port, settings) || MapByResolution(port, settings);
}

bool DrawsOnlyItsSilhouette(IUDI& port) {
    const auto* split = dynamic_cast<const CSplitFilter*>(port.GetFilter(UDIPORT_SPLIT));
    return split && split->SelectedBranches() == CSplitFilter::kSecondBranch;
}

}  // namespace

UDI_RC RasterizeCoonsMeshForPort(const CMeshDrawing& mesh, IUDI& port, UDIIMG** result, tagRECT* rect) {
    const UDIPORT_TYPE type = port.GetTopPort()->GetPortType();
    const bool isRaster = type == UDIPORT_RIP || type == UDIPORT_RIPSEPARATION;
    const bool translucent = mesh.renderMesh ? mesh.HasSoftMask() : mesh.model && mesh.model->HasSoftMask();
    const bool softEdges = translucent || (isRaster && AskFlag(port, kReqIsAntiAliased));

    MeshRasterSettings settings{
        .rect = *rect,
        .context = AskColorContext(port),
        .portType = static_cast<RIPType>(AskNumber(port, UDIREQ_RIPPORTTYPE)),
        .keepDeviceN = CanDraw(port, kEffectSpotInks),
        .tiled = !AskFlag(port, kReqConvertsImageColors),
        .makeMask = translucent || isRaster || type == UDIPORT_DISPLAY || DrawsOnlyItsSilhouette(port),
        .keepGrayMask = softEdges,
        .antiAlias = softEdges,
        .fillMode = AskFillMode(port),
    };
    *result = nullptr;
    // A failure here leaves `*result` null and `*rect` untouched; past this point `*rect` is
    // already the grown one, even if rasterizing fails.
    if (!MapRectForPort(port, settings))
        return UDIRC_FAILED;
    *rect = settings.rect;
    return RasterizeCoonsMesh(mesh, result, settings);
}
