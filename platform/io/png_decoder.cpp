// PNG decoding on libpng. The library reports failure by a long jump, so the two stages that call it hold only plain
// values, and the memory is allocated between them.
#include <png.h>

#include <new>

#include "vekplatform/io/byte_reader.h"
#include "vekplatform/io/byte_writer.h"
#include "vekplatform/io/image_decoders.h"

namespace vek {
namespace {

// Turns a PNG in memory into a 24-bit DIB: a header of 40 bytes, then the rows from bottom to top.
// ReadHeader has to succeed before the size is asked for or ReadPixels runs. Decode then allocates
// the pixels, has libpng fill them as B, G, R and alpha, and blends each row onto black. Failures
// of reading or allocation give an empty vector.
constexpr uint64_t kBestDeflateRatio = 1032;
constexpr size_t kDecodedPixelSize = 4;  // B, G, R, alpha
constexpr size_t kDibPixelSize = 3;
constexpr uint32_t kDibHeaderSize = 40;

class PngDecoder {
public:
    explicit PngDecoder(std::span<const uint8_t> bytes) : m_input(bytes) {
        const auto fail = [](png_structp png, png_const_charp) { png_longjmp(png, 1); };
        const auto ignore = [](png_structp, png_const_charp) {};
        m_png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, ignore);
        m_info = png_create_info_struct(m_png);
    }
    // libpng keeps the address of m_input, so the object has to stay where it is.
    PngDecoder(const PngDecoder&) = delete;
    ~PngDecoder() { png_destroy_read_struct(&m_png, &m_info, nullptr); }

    uint32_t width() const { return png_get_image_width(m_png, m_info); }
    uint32_t height() const { return png_get_image_height(m_png, m_info); }
    uint32_t xPixelsPerMeter() const { return png_get_x_pixels_per_meter(m_png, m_info); }
    uint32_t yPixelsPerMeter() const { return png_get_y_pixels_per_meter(m_png, m_info); }

    bool ReadHeader() {
        // Covers both allocations, since without a read struct there is no info struct either.
        if (!m_info)
            return false;
        if (setjmp(png_jmpbuf(m_png)))
            return false;
        png_set_read_fn(m_png, &m_input, ReadInput);
        // Has to come before png_read_info, which already handles the chunks ahead of the pixels.
        SkipUnneededChunks();
        png_read_info(m_png, m_info);
        const uint64_t storedSize = uint64_t{png_get_rowbytes(m_png, m_info)} * height();
        // Deflate shrinks data by at most 1032 to 1, so a header that claims more than the input
        // can hold is refused before memory is allocated for it. 10000 x 10000 pixels of 3 bytes
        // need at least 290697 bytes of input.
        return storedSize / kBestDeflateRatio <= m_input.size();
    }

    /// Fills `pixels`, top row first.
    bool ReadPixels(uint8_t* pixels) {
        // Set anew, because the frame that ReadHeader saved is gone.
        if (setjmp(png_jmpbuf(m_png)))
            return false;
        // Together these turn palettes, greys, 16-bit samples and pictures without alpha into 4
        // bytes a pixel, the row size that `pixels` is laid out for. They take effect only if
        // requested before png_read_update_info.
        png_set_expand(m_png);
        png_set_scale_16(m_png);
        png_set_gray_to_rgb(m_png);
        png_set_bgr(m_png);
        png_set_add_alpha(m_png, 0xFF, PNG_FILLER_AFTER);
        const int passes = png_set_interlace_handling(m_png);
        png_read_update_info(m_png, m_info);
        // An interlaced picture takes 7 passes, each adding pixels to the rows that the earlier
        // ones left.
        for (int pass = 0; pass < passes; ++pass) {
            for (size_t y = 0; y < height(); ++y)
                png_read_row(m_png, pixels + y * width() * kDecodedPixelSize, nullptr);
        }
        return true;
    }

private:
    static void ReadInput(png_structp png, png_bytep target, size_t size) {
        if (!static_cast<ByteReader*>(png_get_io_ptr(png))->CopyTo(target, size))
            png_error(png, "cut short");
    }

    /// libpng would allocate texts and profiles by their stated lengths.
    void SkipUnneededChunks() {
        constexpr int kAllButPixelChunks = -1;
        png_set_keep_unknown_chunks(m_png, PNG_HANDLE_CHUNK_NEVER, nullptr, kAllButPixelChunks);
        // Lets the resolution back in; the order matters, as the call before shuts it out.
        png_set_keep_unknown_chunks(m_png, PNG_HANDLE_CHUNK_AS_DEFAULT, reinterpret_cast<png_const_bytep>("pHYs"), 1);
    }

    ByteReader m_input;
    png_structp m_png;
    png_infop m_info;
};

void FlattenRowOntoBlack(const uint8_t* source, uint8_t* target, size_t width) {
    for (size_t x = 0; x < width; ++x, source += kDecodedPixelSize) {
        const unsigned alpha = source[kDibPixelSize];
        // Adding 127 rounds to the nearest value: 200 at alpha 128 gives 25727 / 255, which is
        // 100.
        for (size_t channel = 0; channel < kDibPixelSize; ++channel)
            *target++ = (source[channel] * alpha + 127) / 255;
    }
}

std::vector<uint8_t> BlankDib(const PngDecoder& png, uint32_t imageSize) {
    constexpr uint16_t kPlanes = 1;
    constexpr uint32_t kUncompressed = 0;
    constexpr uint32_t kNoPalette = 0;
    ByteWriter dib;
    // A positive height tells readers of a DIB that the bottom row comes first.
    dib.U32(kDibHeaderSize).U32(png.width()).U32(png.height()).U16(kPlanes).U16(kDibPixelSize * 8);
    dib.U32(kUncompressed).U32(imageSize).U32(png.xPixelsPerMeter()).U32(png.yPixelsPerMeter());
    dib.U32(kNoPalette).U32(kNoPalette);
    return dib.Zeros(imageSize).Take();
}

std::vector<uint8_t> Decode(PngDecoder& png) {
    const size_t width = png.width();
    const size_t height = png.height();
    // DIB rows are padded to a multiple of 4: 5 pixels take 15 bytes and a stride of 16.
    const size_t stride = (width * kDibPixelSize + 3) / 4 * 4;
    if (stride * height > INT32_MAX)
        return {};

    std::vector<uint8_t> pixels(width * height * kDecodedPixelSize);
    if (!png.ReadPixels(pixels.data()))
        return {};
    std::vector<uint8_t> dib = BlankDib(png, stride * height);
    // The top row goes to the end: with 2 rows of stride 16 the DIB has 72 bytes, and row 0 starts
    // at 56, row 1 at 40. The padding keeps its zeros.
    for (size_t y = 0; y < height; ++y)
        FlattenRowOntoBlack(&pixels[y * width * kDecodedPixelSize], &dib[dib.size() - (y + 1) * stride], width);
    return dib;
}

}  // namespace

std::vector<uint8_t> DecodePngToDib(std::span<const uint8_t> png) {
    try {
        PngDecoder decoder(png);
        return decoder.ReadHeader() ? Decode(decoder) : std::vector<uint8_t>();
    } catch (const std::bad_alloc&) {
        return {};
    }
}

}  // namespace vek
