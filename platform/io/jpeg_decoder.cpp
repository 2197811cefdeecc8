// JPEG decoding on libjpeg. The library reports failure by a long jump, so everything that needs releasing lives in
// the decoder object and the functions that the jump leaves hold only plain values.
#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include "vekplatform/io/image_decoders.h"
#include "vekplatform/math/rounding.h"
#include "vekplatform/math/units.h"

namespace {

// Decodes a JPEG that the caller supplies through read and seek callbacks, and hands the rows back
// one at a time. libjpeg takes its input from a 4 KiB buffer that Refill loads, and finds the
// decoder object again through client_data. Each object serves one call of GetInfo or Decode.
// Decompression therefore uses two: the first compares the picture with what the caller expects,
// the second seeks back to the start and decodes.
constexpr int32_t kFromStart = 0;
constexpr double kDefaultDpi = 72;
constexpr double kCentimetersPerKilometer = 100'000;

/// Huffman coding spends at least a bit on each block of 8 x 8 pixels. Twice that many pixels leaves room for
/// unusual sampling, and the allowance for small arithmetic-coded pictures.
constexpr uint64_t kMostPixelsPerByte = 2 * 8 * 64;
constexpr uint64_t kPixelAllowance = 1 << 22;

/// Each scan of a progressive picture costs a pass over all of it, however few bytes it has.
constexpr int kMostScans = 256;

class JpegDecoder {
public:
    JpegDecoder(CPRReadProc read, CPRSeekProc seek, void* context) : m_read(read), m_seek(seek), m_context(context) {
        m_jpeg.client_data = this;
        m_jpeg.err = jpeg_std_error(&m_errors);
        // libjpeg requires that this handler does not return.
        m_errors.error_exit = [](j_common_ptr jpeg) { Of(jpeg).Abandon(); };
        m_errors.output_message = [](j_common_ptr) {};
        m_progress.progress_monitor = [](j_common_ptr jpeg) { Of(jpeg).CheckScanCount(); };
        // Nothing to prepare: the source starts with no bytes in its buffer, so the first access
        // calls for a refill.
        m_source.init_source = m_source.term_source = [](j_decompress_ptr) {};
        m_source.fill_input_buffer = [](j_decompress_ptr jpeg) -> boolean { return Of(jpeg).Refill(); };
        m_source.skip_input_data = [](j_decompress_ptr jpeg, long count) { Of(jpeg).Skip(std::max(count, 0L)); };
        m_source.resync_to_restart = jpeg_resync_to_restart;
    }
    JpegDecoder(const JpegDecoder&) = delete;
    // Works even if the header was never reached, since libjpeg skips a zeroed struct that has no
    // memory manager.
    ~JpegDecoder() { jpeg_destroy_decompress(&m_jpeg); }

    bool GetInfo(CPR_JPEGINFO& info) {
        if (setjmp(m_failure))
            return false;
        ReadHeader();
        const uint64_t pixels = uint64_t{m_jpeg.image_width} * m_jpeg.image_height;
        // Reads on until the file has proved long enough for its stated size, or ends and fails. A
        // picture of 10000 x 10000 needs 93561 bytes: 100000000 pixels less the allowance of
        // 4194304, at 1024 a byte. This overwrites input that libjpeg has not used, so the object
        // cannot decode afterwards.
        while (pixels > kPixelAllowance + m_bytesRead * kMostPixelsPerByte)
            Refill();
        info = Describe();
        return true;
    }

    bool Decode(CPRRowProc deliverRow) {
        if (setjmp(m_failure))
            return false;
        ReadHeader();
        jpeg_start_decompress(&m_jpeg);
        // The output size is known only once decompression has started.
        const JDIMENSION rowSize = m_jpeg.output_width * m_jpeg.output_components;
        // The row belongs to libjpeg's image pool and is released with the decoder, also after a
        // jump.
        JSAMPARRAY row = m_jpeg.mem->alloc_sarray(reinterpret_cast<j_common_ptr>(&m_jpeg), JPOOL_IMAGE, rowSize, 1);
        // Files with this marker store CMYK as the absence of ink.
        const bool inverted = m_jpeg.out_color_space == JCS_CMYK && m_jpeg.saw_Adobe_marker;
        while (m_jpeg.output_scanline < m_jpeg.output_height) {
            if (jpeg_read_scanlines(&m_jpeg, row, 1) != 1)
                return false;
            if (inverted)
                std::transform(*row, *row + rowSize, *row, [](JSAMPLE value) { return MAXJSAMPLE - value; });
            // jpeg_read_scanlines has already advanced the counter, so the callback gets 1 for the
            // top row.
            if (!deliverRow(m_context, *row, m_jpeg.output_scanline))
                return false;
        }
        return true;
    }

private:
    template <class Jpeg>
    static JpegDecoder& Of(Jpeg* jpeg) {
        return *static_cast<JpegDecoder*>(jpeg->client_data);
    }

    // Needs a running GetInfo or Decode, because the jump may only return to a frame that is still
    // active.
    [[noreturn]] void Abandon() { std::longjmp(m_failure, 1); }

    // libjpeg calls this during its passes, and the jump is the only way to stop it from here.
    void CheckScanCount() {
        if (m_jpeg.input_scan_number > kMostScans)
            Abandon();
    }

    bool Refill() {
        const int32_t count = m_read(m_context, m_buffer.data(), m_buffer.size());
        // The end of the input counts as failure too, so a picture that is cut short is not
        // padded.
        if (count <= 0)
            Abandon();
        m_source.next_input_byte = m_buffer.data();
        m_source.bytes_in_buffer = count;
        m_bytesRead += count;
        return true;
    }

    void Skip(size_t count) {
        // With 100 bytes buffered, skipping 5000 leaves 4900, then 804 after a full refill, and
        // ends 804 bytes into the next one.
        while (count > m_source.bytes_in_buffer) {
            count -= m_source.bytes_in_buffer;
            Refill();
        }
        m_source.next_input_byte += count;
        m_source.bytes_in_buffer -= count;
    }

    void ReadHeader() {
        if (!m_seek(m_context, 0, kFromStart))
            Abandon();
        jpeg_create_decompress(&m_jpeg);
        // jpeg_create_decompress clears the struct except for err and client_data. Those two are
        // set in the constructor; the source and the progress monitor have to wait until here.
        m_jpeg.src = &m_source;
        m_jpeg.progress = &m_progress;
        jpeg_read_header(&m_jpeg, TRUE);
        // libjpeg knows no colour space for component counts other than 1, 3 and 4.
        if (m_jpeg.out_color_space == JCS_UNKNOWN)
            Abandon();
    }

    // Gives pixels per kilometer: 118 per centimeter become 11800000. A missing density, or one
    // that states only an aspect ratio, counts as 72 per inch.
    int32_t Resolution(int density) const {
        enum DensityUnit { kPerInch = 1, kPerCentimeter = 2 };
        if (density > 0 && m_jpeg.density_unit == kPerCentimeter)
            return vek::Round(density * kCentimetersPerKilometer);
        const bool given = density > 0 && m_jpeg.density_unit == kPerInch;
        return vek::Round((given ? density : kDefaultDpi) * vek::kInchesPerKilometer);
    }

    CPR_JPEGINFO Describe() const {
        return {.width = static_cast<int32_t>(m_jpeg.image_width),
                .height = static_cast<int32_t>(m_jpeg.image_height),
                .bitsPerPixel = m_jpeg.num_components * BITS_IN_JSAMPLE,
                .xResolution = Resolution(m_jpeg.X_density),
                .yResolution = Resolution(m_jpeg.Y_density)};
    }

    CPRReadProc m_read;
    CPRSeekProc m_seek;
    void* m_context;
    uint64_t m_bytesRead = 0;
    jpeg_decompress_struct m_jpeg{};
    jpeg_error_mgr m_errors{};
    jpeg_source_mgr m_source{};
    jpeg_progress_mgr m_progress{};
    std::jmp_buf m_failure;
    std::array<JOCTET, 4096> m_buffer;
};

}  // namespace

int32_t CPRGetInfoJPEG(CPRReadProc read, CPRSeekProc seek, CPR_JPEGINFO* info, void* context) {
    return read && seek && info && JpegDecoder(read, seek, context).GetInfo(*info);
}

int32_t CPRDecompressJPEG(CPRReadProc read, CPRRowProc row, CPRSeekProc seek, const CPR_JPEGINFO* info, void* context) {
    CPR_JPEGINFO actual;
    if (!row || !info || !CPRGetInfoJPEG(read, seek, &actual, context))
        return 0;
    // Rows are delivered only if the caller's idea of their size holds; the resolution may differ.
    const bool asExpected =
        actual.width == info->width && actual.height == info->height && actual.bitsPerPixel == info->bitsPerPixel;
    return asExpected && JpegDecoder(read, seek, context).Decode(row);
}
