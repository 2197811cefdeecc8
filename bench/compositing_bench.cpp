// Transparent groups composed by the bitmap-compositing filter on the canvas port, against Skia's own layers.
#include "harness.h"
#include "include/core/SkCanvas.h"
#include "include/core/SkSurface.h"
#include "port/send.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/lens.h"
#include "vekgfx/core/object_properties.h"
#include "vekgfx/core/payload/group_lens.h"
#include "vekgfx/port/drawing_calls.h"
#include "vekgfx/port/factory.h"
#include "vekgfx/skia/params.h"
#include "vekplatform/curve/shapes.h"
#include "vekplatform/raster/image.h"

namespace {

constexpr int kGroups = 200;
constexpr int kSide = 512;
constexpr int kSquare = 48;

/// Where group `i` lies: spread over the canvas, overlapping some others.
tagPOINT Corner(int i) {
    return {(i * 37) % (kSide - 2 * kSquare), (i * 71) % (kSide - 2 * kSquare)};
}

const bench::Registration kGroup("filter/group", [] {
    // Ours: document units are pixels on a canvas port over its own raster, in the pixel order of the peer's surface.
    // Skia blits a picture straight onto a canvas only in its native order, for layers and images alike.
    constexpr bool kNativeRgba = kN32_SkColorType == kRGBA_8888_SkColorType;
    UDI_SKIA_PARAM params;
    params.colorType = kNativeRgba ? UDI_SKIA_PARAM::ColorType::Rgba : UDI_SKIA_PARAM::ColorType::Bgra;
    params.width = params.height = kSide;
    params.sourceRect = {0, kSide, kSide, 0};
    params.colorContext = ColorSystem::ColorContext::GetApplicationDefaultColorContext();
    const udi::PortPtr port(UDICreatePort(UDIPORT_SKIA, &params, {}));
    bench::Require(port != nullptr, "no canvas port");
    const TOV_FILL white(CLR_COLORSPEC::MakeRGB(255, 255, 255));
    const TOV_FILL red(CLR_COLORSPEC::MakeRGB(255, 0, 0));
    const TOV_FILL blue(CLR_COLORSPEC::MakeRGB(0, 0, 255));
    UDIGROUPLENS groupLens;
    groupLens.lens.kind = LensKind::Bitmap;
    groupLens.lens.bitmap.fill = const_cast<TOV_FILL*>(&white);
    groupLens.lens.bitmap.startPercent = groupLens.lens.bitmap.endPercent = 50;
    groupLens.lens.bitmap.target = LensTarget::FillAndOutline;
    const auto square = [&](const TOV_FILL& fill, int x, int y) {
        DISPATTRIB bundle(&fill, nullptr);
        tagRECT box{x, y + kSquare, x + kSquare, y};
        const VekCrv::RectanglePath path = VekCrv::BuildRectangle(box);
        UDIPolyCurve(port.get(), &bundle, static_cast<uint32_t>(path.size()), path.points.data(), path.types.data(),
                     &box, nullptr);
    };

    // The peer: the same squares, each group in a layer at half opacity.
    const sk_sp<SkSurface> surface = SkSurfaces::Raster(SkImageInfo::MakeN32Premul(kSide, kSide));
    SkCanvas& canvas = *surface->getCanvas();

    const bench::Times times = bench::Compare(
        [&] {
            square(white, 0, 0);
            for (int i = 0; i < kGroups; ++i) {
                const tagPOINT group = Corner(i);
                tagRECT box{group.x, group.y + 2 * kSquare, group.x + 2 * kSquare, group.y};
                OBJECT_PROP properties;
                properties.bbox = &box;
                UDIBeginGroup(port.get(), &properties);
                UDIBeginGroupLens(port.get(), &groupLens);
                square(red, group.x, group.y);
                square(blue, group.x + kSquare / 2, group.y + kSquare / 2);
                UDIEndGroup(port.get());
            }
        },
        [&] {
            canvas.clear(SK_ColorWHITE);
            for (int i = 0; i < kGroups; ++i) {
                const tagPOINT group = Corner(i);
                const SkRect bounds = SkRect::MakeXYWH(group.x, group.y, 2 * kSquare, 2 * kSquare);
                canvas.saveLayerAlphaf(&bounds, 0.5f);
                canvas.drawRect(SkRect::MakeXYWH(group.x, group.y, kSquare, kSquare), SkPaint(SkColors::kRed));
                canvas.drawRect(SkRect::MakeXYWH(group.x + kSquare / 2, group.y + kSquare / 2, kSquare, kSquare),
                                SkPaint(SkColors::kBlue));
                canvas.restore();
            }
        });

    // The first group lies over the corner: half red over white, where its red square alone lies.
    const uint8_t* pixel = params.raster ? RIPGetImageDataPtr(params.raster, kSquare / 4, kSquare / 4) : nullptr;
    const size_t redByte = kNativeRgba ? 0 : 2;
    bench::Require(pixel && pixel[redByte] > 240 && pixel[1] > 100 && pixel[1] < 160, "the filter drew no group");
    SkPixmap pixels;
    bench::Require(surface->peekPixels(&pixels) && pixels.getColor(kSquare / 4, kSquare / 4) != SK_ColorWHITE,
                   "Skia drew no group");
    return times;
});

}  // namespace
