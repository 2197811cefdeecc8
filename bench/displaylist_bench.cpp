// Recording filled shapes into a classic display list, against Skia recording and serialising a picture of them;
// and recording images into the 16-bit form, against the same images in the 32-bit form.
#include "displaylist/record/recorder.h"
#include "harness.h"
#include "include/core/SkCanvas.h"
#include "include/core/SkPathBuilder.h"
#include "include/core/SkPicture.h"
#include "include/core/SkPictureRecorder.h"
#include "include/core/SkStream.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/core/payload/shapes.h"
#include "vekgfx/image/create.h"
#include "vekgfx/image/handle.h"
#include "vekplatform/curve/shapes.h"
#include "vekplatform/raster/image.h"

namespace {

constexpr int kShapes = 100'000;
// A tenth of the full count, so the growth benchmark sets two sizes of the same recording against
// each other.
constexpr int kFewShapes = 10'000;
constexpr int32_t kSide = 2540;
constexpr int kImages = 1'000;

/// Records `count` circles in a row; every `colorEvery`-th takes a colour of its own, 0 keeps one colour.
size_t Record(const VekCrv::CirclePath& circle, int count, int colorEvery) {
    // The recorder writes into this vector by reference, so it is declared first and outlives the
    // recorder. A new one for each call keeps runs from building on each other.
    std::vector<uint8_t> bytes;
    UDI_BUDI_PORT_PARAM params;
    params.stream = TamUtils::MemStream::CreateOnRef(bytes);
    CBUDIRecorder recorder(params);
    TOV_FILL fill(CLR_COLORSPEC::MakeRGB(200, 0, 0));
    // A scratch copy that is overwritten for each shape. Positions are computed from the original
    // circle, so the shifts do not add up.
    std::vector<tagPOINT> points(circle.points.begin(), circle.points.end());
    for (int i = 0; i < count; ++i) {
        // Testing for 0 first avoids a remainder by zero. The index is spread over the three
        // colour bytes, so the new colours differ from one another: i = 300 gives 44, 1, 0.
        if (colorEvery != 0 && i % colorEvery == 0)
            fill = TOV_FILL(CLR_COLORSPEC::MakeRGB(static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8),
                                                   static_cast<uint8_t>(i >> 16)));
        // The bundle takes the address of `fill`, so a change of colour has to be made before this
        // point.
        DISPATTRIB bundle(&fill, nullptr);
        const int32_t x = (i % 300) * kSide;
        // The top edge has the larger y, as in the order left, top, right, bottom.
        tagRECT box{x, kSide, x + kSide, 0};
        for (size_t p = 0; p < points.size(); ++p)
            points[p] = {circle.points[p].x + x, circle.points[p].y};
        UDI_POLYCURVE shape(&bundle, static_cast<uint32_t>(points.size()), points.data(), circle.types.data(), &box);
        bench::Require(recorder.ObjectConductor(UDIMSG_POLYCURVE, &shape) == UDIRC_OK, "a shape was refused");
    }
    // The size is read only after the recorder has finished the file successfully.
    bench::Require(recorder.Destroy() == UDIRC_OK, "the file was not finished");
    return bytes.size();
}

const bench::Registration kRecord("classic/record", [] {
    const VekCrv::CirclePath circle = VekCrv::BuildCircle({kSide / 2, kSide / 2}, kSide / 2);
    SkPathBuilder builder;
    const auto at = [](tagPOINT p) { return SkPoint::Make(static_cast<float>(p.x), static_cast<float>(p.y)); };
    builder.moveTo(at(circle.points[0]));
    // The outline is cut into groups of two controls and an end point, starting after point 0.
    for (size_t p = 1; p + 2 < circle.points.size(); p += 3)
        builder.cubicTo(at(circle.points[p]), at(circle.points[p + 1]), at(circle.points[p + 2]));
    const SkPath path = builder.close().detach();
    SkPaint paint(SkColors::kRed);

    size_t ours = 0;
    size_t theirs = 0;
    // Our side keeps one colour for all shapes, as the single Skia paint does.
    const bench::Times times = bench::Compare(
        [&] { ours = Record(circle, kShapes, 0); },
        [&] {
            // The recorder and the stream are made inside the timed part, so Skia too pays for
            // both recording and serialising. The path is shared and was built beforehand.
            SkPictureRecorder recorder;
            SkCanvas* canvas = recorder.beginRecording(SkRect::MakeWH(300.0f * kSide, static_cast<float>(kSide)));
            for (int i = 0; i < kShapes; ++i) {
                canvas->save();
                canvas->translate(static_cast<float>((i % 300) * kSide), 0);
                canvas->drawPath(path, paint);
                canvas->restore();
            }
            const sk_sp<SkPicture> picture = recorder.finishRecordingAsPicture();
            SkDynamicMemoryWStream stream;
            picture->serialize(&stream, nullptr);
            theirs = stream.bytesWritten();
        });
    // The two formats differ, so the sizes are not compared; the check just shows that both sides
    // produced output.
    bench::Require(ours > 0 && theirs > 0, "nothing was recorded");
    return times;
});

const bench::Registration kGrowth("classic/growth", [] {
    const VekCrv::CirclePath circle = VekCrv::BuildCircle({kSide / 2, kSide / 2}, kSide / 2);
    // With a new colour at every tenth shape the large run uses 10000 colours and the small one
    // 1000. Shapes and colours both grow tenfold, so a cost per colour that rises with their
    // number shows up in the ratio.
    return bench::Compare([&] { Record(circle, kShapes, 10); }, [&] { Record(circle, kFewShapes, 10); });
});

/// Records each image once, in a row, in the coordinate form `form`.
size_t RecordImages(const std::vector<udi::ImagePtr>& images, uint32_t form) {
    std::vector<uint8_t> bytes;
    UDI_BUDI_PORT_PARAM params;
    params.stream = TamUtils::MemStream::CreateOnRef(bytes);
    params.coordinateForm = form;
    CBUDIRecorder recorder(params);
    // Images are drawn with neither fill nor outline.
    DISPATTRIB bundle(nullptr, nullptr);
    for (size_t i = 0; i < images.size(); ++i) {
        // A row holds 100 images: number 250 lands in column 50 of row 2, at x = 127000 and y =
        // 5080.
        const int32_t x = static_cast<int32_t>(i % 100) * kSide;
        const int32_t y = static_cast<int32_t>(i / 100) * kSide;
        tagRECT frame{x, y + kSide, x + kSide, y};
        // The same frame serves as the image's own placement and as the bounds of the message.
        UDI_IMAGE image(&bundle, {images[i].get(), kImageKindOrdinary, &frame, nullptr, nullptr, 0, nullptr}, &frame);
        bench::Require(recorder.ObjectConductor(UDIMSG_IMAGE, &image) == UDIRC_OK, "an image was refused");
    }
    bench::Require(recorder.Destroy() == UDIRC_OK, "the file was not finished");
    return bytes.size();
}

const bench::Registration kImagesRecord("classic/images", [] {
    std::vector<udi::ImagePtr> images;
    for (int i = 0; i < kImages; ++i) {
        // The images are made once, before timing, and both forms record the same objects.
        udi::ImagePtr image(UDIIMGCreate(kRasterBGR, nullptr, 32, 32, 0, 0));
        bench::Require(image != nullptr, "no image was made");
        const auto pixels = vek::RasterBytes(image->baseLevel()->image());
        // The index shifts the pattern, so neighbouring images differ. Bytes wrap at 256, so
        // images 0 and 256 have equal content.
        for (size_t b = 0; b < pixels.size(); ++b)
            pixels[b] = static_cast<uint8_t>(b * 7 + static_cast<size_t>(i));
        images.push_back(std::move(image));
    }
    size_t short16 = 0;
    size_t long32 = 0;
    // Both sides are our own recorder with the same images, so the coordinate form is the one
    // setting that differs.
    const bench::Times times =
        bench::Compare([&] { short16 = RecordImages(images, UDI_BUDI_PORT_PARAM::kCoordinates16); },
                       [&] { long32 = RecordImages(images, UDI_BUDI_PORT_PARAM::kCoordinates32); });
    bench::Require(short16 > 0 && long32 > 0, "nothing was recorded");
    return times;
});

}  // namespace
