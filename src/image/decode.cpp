// JPEG and PNG data into handles. The decoders are the platform's.
#include "vekgfx/image/decode.h"

#include <utility>

#include "image/assembly.h"
#include "vekplatform/io/image_decoders.h"
#include "vekplatform/io/stream.h"
#include "vekplatform/raster/dib.h"
#include "vekplatform/raster/image.h"

using namespace VekGfx::image;

namespace {

// Picks the first type whose pixels have exactly this many bits, or kRasterNone when the depth
// matches none of the four.
R_IMG_ENUM TypeOfDepth(int32_t bitsPerPixel) {
    for (const R_IMG_ENUM type : {kRasterMono, kRasterGray, kRasterBGR, kRasterCMYK}) {
        if (vek::RasterTypeBits(type) == bitsPerPixel)
            return type;
    }
    return kRasterNone;
}

// Connects the decoder's C callbacks to one object: `this` travels as the context pointer, and Of
// turns it back. The object must therefore stay in place while Run is working.
class JpegDecoding {
public:
    explicit JpegDecoding(std::span<const uint8_t> bytes) : m_input(TamUtils::MemStream::OpenOnRef(bytes)) {}

    // The header has to be read first, because the raster is created from its size, depth and
    // resolution, and TakeRow needs that raster during decompression. On success the raster is
    // moved into the handle, so an object serves for one run.
    ImagePtr Run() {
        if (!CPRGetInfoJPEG(Read, Seek, &m_info, this))
            return nullptr;
        m_raster.reset(RIPCreateImageEx(TypeOfDepth(m_info.bitsPerPixel), m_info.width, m_info.height,
                                        m_info.xResolution, m_info.yResolution, kRasterTiled));
        if (!m_raster || !CPRDecompressJPEG(Read, TakeRow, Seek, &m_info, this))
            return nullptr;
        return MakeImage(std::move(m_raster));
    }

private:
    static JpegDecoding& Of(void* context) { return *static_cast<JpegDecoding*>(context); }

    static int32_t Read(void* context, void* buffer, int32_t count) {
        // A count of zero or less reads nothing and leaves the stream alone.
        return count > 0 ? static_cast<int32_t>(Of(context).m_input.Read(buffer, count)) : 0;
    }

    static int32_t Seek(void* context, int32_t offset, int32_t origin) {
        // The decoder is told whether the seek worked, not the new position.
        return Of(context).m_input.Seek(offset, TamUtils::SeekOrigin{origin}) != TamUtils::kBadPosition;
    }

    static int32_t TakeRow(void* context, uint8_t* pixels, int32_t rowNumber) {
        const CPR_JPEGINFO& info = Of(context).m_info;
        _RIMAGE* raster = Of(context).m_raster.get();
        // Rows count from 1 at the top; the raster's from 0 at the bottom.
        if (rowNumber < 1 || rowNumber > info.height)
            return 0;
        // Rounded up to whole bytes: 10 pixels of 1 bit take (10 + 7) / 8 = 2 bytes.
        const int32_t rowBytes = (info.width * info.bitsPerPixel + 7) / 8;
        const std::span<uint8_t> row(pixels, rowBytes);
        // The first and third bytes of each pixel trade places, in the decoder's own buffer, to
        // match the BGR raster.
        if (RIPGetImageType(raster) == kRasterBGR) {
            for (size_t red = 0; red < row.size(); red += 3)
                std::swap(row[red], row[red + 2]);
        }
        // In an image 100 rows high, row 1 is stored at 99 and row 100 at 0.
        return RIPSetImageData(raster, 0, info.height - rowNumber, info.width, 1, rowBytes, row);
    }

    TamUtils::Stream m_input;
    CPR_JPEGINFO m_info;
    vek::RasterPtr m_raster;
};

}  // namespace

UDIIMG* ConvertJPGToImage(const uint8_t* data, int32_t size) {
    if (!data || size < 1)
        return nullptr;
    return HandOut([&] { return JpegDecoding(std::span(data, size)).Run(); });
}

UDIIMG* ConvertPNGToImage(const uint8_t* data, int32_t size) {
    if (!data || size < 1)
        return nullptr;
    return HandOut([&] {
        // The PNG passes through an in-memory bitmap, which must live until the raster has been
        // created from it.
        const std::vector<uint8_t> bitmap = vek::DecodePngToDib(std::span(data, size));
        return MakeImage(vek::RasterPtr(RIPCreateImageFromDIB_New(bitmap)));
    });
}
