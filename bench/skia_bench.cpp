// The Skia port, through its whole chain, against the same pictures drawn with plain Skia calls.
#include <random>
#include <vector>

#include "harness.h"
#include "include/core/SkCanvas.h"
#include "include/core/SkImage.h"
#include "include/core/SkPathBuilder.h"
#include "include/core/SkSurface.h"
#include "include/effects/SkGradient.h"
#include "support/fills.h"
#include "support/images.h"
#include "support/platform/colors.h"
#include "support/platform/rasters.h"
#include "support/skia_port.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/image/drawing.h"
#include "vekgfx/port/drawing_calls.h"
#include "vekgfx/port/state_calls.h"
#include "vekplatform/curve/measure.h"
#include "vekplatform/dc/skia_utility.h"
#include "vekplatform/raster/image.h"

namespace {

using support::SkiaPort;

constexpr int kSide = 2048;

/// Like the port's own: BGRA, in document units with y up.
sk_sp<SkSurface> PeerSurface() {
    sk_sp<SkSurface> surface =
        SkSurfaces::Raster(SkImageInfo::Make(kSide, kSide, kBGRA_8888_SkColorType, kPremul_SkAlphaType));
    // Both factors are positive, so row 0 holds the lowest y and nothing is flipped. An x of 10 *
    // kPixel lands on pixel 10.
    surface->getCanvas()->scale(1.0f / SkiaPort::kPixel, 1.0f / SkiaPort::kPixel);
    return surface;
}

// The coverage test comes first because two blank pictures would agree perfectly. It asks for more
// than 2,097,152 covered pixels, half of the page.
void RequireSamePicture(const SkiaPort& port, SkSurface& peer, const support::Tolerance& tolerance) {
    const support::Picture ours = port.Pixels();
    bench::Require(support::CoveredArea(ours) > kSide * kSide / 2, "the port drew too little");
    const std::string complaint = support::ComparePictures(ours, support::PixelsOf(peer), tolerance, "skia_bench");
    bench::Require(complaint.empty(), complaint);
}

// The bounding box is kept with the curve, so that measuring it stays out of the timed drawing.
struct Blob {
    VekCrv::CirclePath curve;
    tagRECT box;
    SkColor fill;
    SkColor outline;
};

std::vector<Blob> RandomBlobs(int count) {
    // A fixed seed gives the same blobs on each call, so separate benchmarks and runs draw the
    // same page.
    std::mt19937 random(1);
    // Lengths are picked in sixteenths of a pixel, with `to` itself excluded. For 4 to 24 there
    // are 320 choices, and a remainder of 100 gives 4 + 6.25 = 10.25 pixels, which puts edges at
    // fractions of a pixel.
    const auto pixels = [&](int from, int to) { return SkiaPort::Length(from + random() % ((to - from) * 16) / 16.0); };
    std::vector<Blob> blobs;
    for (int i = 0; i < count; ++i) {
        const VekCrv::CirclePath curve = VekCrv::BuildCircle({pixels(0, kSide), pixels(0, kSide)}, pixels(4, 24));
        // Alpha is forced to 255, since the random number would otherwise make some blobs
        // translucent.
        blobs.push_back({curve, VekCrv::GetTightBBox(curve), SkColorSetA(random(), 255), SkColorSetA(random(), 255)});
    }
    return blobs;
}

// Alpha is dropped here, which loses nothing for the opaque colours that RandomBlobs makes.
CLR_COLORSPEC ToColorSpec(SkColor color) {
    return CLR_COLORSPEC::MakeRGB(SkColorGetR(color), SkColorGetG(color), SkColorGetB(color));
}

// The width is in document units and comes to two pixels; the plain Skia pen uses the same number
// under its scaled canvas.
constexpr int32_t kPenWidth = 2 * SkiaPort::kPixel;

// The fill, outline and bundle are made once, and only the colours change between blobs. The
// bundle holds on to both objects, so they must stay alive until the loop ends.
void DrawBlobs(const SkiaPort& port, std::vector<Blob>& blobs) {
    TOV_FILL fill(CLR_COLORSPEC::MakeGRAY(0));
    TOV_OUTLINE outline(CLR_COLORSPEC::MakeGRAY(0), kPenWidth);
    DISPATTRIB bundle(&fill, &outline);
    for (Blob& blob : blobs) {
        fill.GetUniform().color = ToColorSpec(blob.fill);
        outline.color = ToColorSpec(blob.outline);
        UDIPolyCurve(port, &bundle, blob.curve.size(), blob.curve.points.data(), blob.curve.types.data(), &blob.box,
                     nullptr);
    }
}

const bench::Registration kColor("filter/color", [] {
    std::vector<Blob> blobs = RandomBlobs(20'000);
    const SkiaPort converting(kSide, kSide), plain(kSide, kSide);
    // Only this port gets a pair of differing colour contexts. Everything else is equal on both
    // sides, so the difference in time is the price of converting colours.
    UDISetColorContexts(converting, support::WideGamutContext(), support::DefaultContext());

    const bench::Times times = bench::Compare([&] { DrawBlobs(converting, blobs); }, [&] { DrawBlobs(plain, blobs); });
    // Equal pixels would mean that the conversion was skipped and the timing was worthless. This
    // shows that colours changed, not that they are right.
    bench::Require(converting.Pixels().pixels != plain.Pixels().pixels, "no colour was converted");
    return times;
});

const bench::Registration kShapes("skia/shapes", [] {
    std::vector<Blob> blobs = RandomBlobs(20'000);
    const SkiaPort port(kSide, kSide);
    const sk_sp<SkSurface> peer = PeerSurface();

    const auto throughPort = [&] { DrawBlobs(port, blobs); };
    const auto directly = [&] {
        SkPaint fill;
        fill.setAntiAlias(true);
        // The pen is copied after antialiasing is switched on, so it inherits that setting.
        SkPaint pen = fill;
        pen.setStroke(true);
        pen.setStrokeWidth(static_cast<float>(kPenWidth));
        for (const Blob& blob : blobs) {
            const auto at = [&](size_t i) { return SkiaUtility::ToSkPoint(blob.curve.points[i]); };
            SkPathBuilder builder(SkPathFillType::kEvenOdd);
            builder.moveTo(at(0));
            // The curve must hold a starting point and then whole groups of three, because the
            // loop reads i + 1 and i + 2 without testing them.
            for (size_t i = 1; i < blob.curve.size(); i += 3)
                builder.cubicTo(at(i), at(i + 1), at(i + 2));
            const SkPath path = builder.close().detach();
            fill.setColor(blob.fill);
            pen.setColor(blob.outline);
            // The fill goes first so that the outline lies over its edge, and one path serves both
            // calls.
            peer->getCanvas()->drawPath(path, fill);
            peer->getCanvas()->drawPath(path, pen);
        }
    };

    const bench::Times times = bench::Compare(throughPort, directly);
    // The comparison waits until the timing is over, so reading the pixels back costs neither side
    // anything.
    RequireSamePicture(port, *peer, {.levels = 1});
    return times;
});

/// Squares of `side` pixels at random places on the page.
std::vector<tagRECT> RandomSquares(int count, int side) {
    std::mt19937 random(2);
    std::vector<tagRECT> squares;
    for (int i = 0; i < count; ++i) {
        // Taking the remainder by kSide - side keeps the whole square on the page: with a side of
        // 96 the corner is at most 1951 and the far edge 2047. The side must be smaller than
        // kSide, or the divisor is no longer a positive range.
        const double left = random() % (kSide - side);
        const double bottom = random() % (kSide - side);
        squares.push_back(SkiaPort::Rect(left, bottom, left + side, bottom + side));
    }
    return squares;
}

const bench::Registration kFountains("skia/fountains", [] {
    const std::vector<tagRECT> squares = RandomSquares(2'000, 96);
    const SkiaPort port(kSide, kSide);
    const sk_sp<SkSurface> peer = PeerSurface();

    // One fill serves all the squares and is prepared outside the timed part.
    const TOV_FILL fill = support::MakeFill(support::MakeFountain(ClrFountainFillType::Linear));
    const auto throughPort = [&] {
        for (const tagRECT& square : squares)
            support::DrawShape(port, VekCrv::BuildRectangle(square), &fill);
    };
    const auto directly = [&] {
        const SkColor4f colors[] = {SkColors::kRed, SkColors::kBlue};
        SkPaint paint;
        paint.setAntiAlias(true);
        for (const tagRECT& square : squares) {
            const SkRect rect = SkiaUtility::CRectToSkRect(square);
            // Both ends share one y, so the colours run from red at the left edge to blue at the
            // right.
            const SkPoint ends[] = {{rect.left(), rect.top()}, {rect.right(), rect.top()}};
            // The ends are in canvas coordinates and move with the square, so the shader has to be
            // made again for each one.
            paint.setShader(SkShaders::LinearGradient(ends, {SkGradient::Colors(colors, SkTileMode::kClamp), {}}));
            peer->getCanvas()->drawPath(SkPath::Rect(rect), paint);
        }
    };

    const bench::Times times = bench::Compare(throughPort, directly);
    RequireSamePicture(port, *peer, {.levels = 1});
    return times;
});

const bench::Registration kImages("skia/images", [] {
    constexpr int kImageSide = 256;
    // Squares of 300 pixels from a picture of 256 enlarge it about 1.17 times, so filtering is
    // really exercised rather than a plain copy.
    const std::vector<tagRECT> squares = RandomSquares(200, 300);
    const SkiaPort port(kSide, kSide);
    const sk_sp<SkSurface> peer = PeerSurface();

    const udi::ImagePtr image = support::ImageOf(support::GradientPicture(kImageSide, kImageSide), kRasterBGRA);
    // This pointer is not released here; it is used only while `image` is in scope.
    const _RIMAGE* raster = UDIIMGGetBaseImage(image.get());
    // Skia gets its own copy of the very same rows, with the raster's own row length, so padding
    // at the ends of rows does no harm and both sides start from equal pixels.
    const sk_sp<SkImage> peerImage = SkImages::RasterFromPixmapCopy(
        {SkImageInfo::Make(kImageSide, kImageSide, kBGRA_8888_SkColorType, kOpaque_SkAlphaType),
         RIPGetImageDataPtr(raster), static_cast<size_t>(RIPGetBytesPerLine(raster))});

    const auto throughPort = [&] {
        for (const tagRECT& square : squares)
            UDIUTLDrawImageFromUDIIMG(port, image.get(), &square, nullptr);
    };
    const auto directly = [&] {
        SkPaint paint;
        paint.setAntiAlias(true);
        for (const tagRECT& square : squares) {
            peer->getCanvas()->drawImageRect(peerImage, SkiaUtility::CRectToSkRect(square),
                                             SkSamplingOptions(SkFilterMode::kLinear), &paint);
        }
    };

    const bench::Times times = bench::Compare(throughPort, directly);
    // This allows more than the checks for shapes and fountains: two levels instead of one, and a
    // small allowance for outliers.
    RequireSamePicture(port, *peer, {.levels = 2, .outliers = 0.001});
    return times;
});

}  // namespace
