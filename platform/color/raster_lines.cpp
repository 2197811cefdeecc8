// Pixels through a converter, a chunk at a time: unpacked into a working model, sent along the route, and packed.
#include <algorithm>
#include <cstring>

#include "color/route.h"
#include "vekplatform/color/color_converter.h"

using namespace vek::color;

namespace ColorSystem {
namespace {

/// Turns `count` pixels into those of the working model. Formats with alpha put that into `alpha`.
using Unpacker = void (*)(const uint8_t* pixels, uint8_t* working, uint8_t* alpha, size_t count);
using Packer = void (*)(const uint8_t* working, const uint8_t* alpha, uint8_t* pixels, size_t count);

/// A format without the two functions is that of its working model.
struct PixelFormat {
    ColorModel model;
    // Bytes of one pixel as stored, which can differ from the working model: Bgra takes 4 bytes
    // but works on 3.
    size_t size;
    Unpacker unpack = nullptr;
    Packer pack = nullptr;
};

/// `kBlue` is the byte of a pixel that holds blue: 0 or 2.
template <size_t kBlue>
void UnpackWithAlpha(const uint8_t* pixels, uint8_t* working, uint8_t* alpha, size_t count) {
    // The pixel pointer advances by 4 and the working pointer by 3, as alpha travels in an array
    // of its own.
    for (size_t i = 0; i < count; ++i, pixels += 4, working += 3) {
        working[0] = pixels[kBlue];
        working[1] = pixels[1];
        // Red sits opposite blue: byte 2 when blue is byte 0, and byte 0 when blue is byte 2.
        working[2] = pixels[2 - kBlue];
        alpha[i] = pixels[3];
    }
}

// Reads one alpha for each pixel, so `alpha` must have been set by an unpacker or filled
// beforehand.
template <size_t kBlue>
void PackWithAlpha(const uint8_t* working, const uint8_t* alpha, uint8_t* pixels, size_t count) {
    for (size_t i = 0; i < count; ++i, pixels += 4, working += 3) {
        pixels[kBlue] = working[0];
        pixels[1] = working[1];
        pixels[2 - kBlue] = working[2];
        pixels[3] = alpha[i];
    }
}

// Flipping the top bit twice restores the value, so one loop serves both unpacking and packing.
void FlipLabSigns(const uint8_t* from, uint8_t* to, size_t count) {
    for (; count > 0; --count, from += 3, to += 3) {
        to[0] = from[0];
        to[1] = from[1] ^ kLabNeutral;
        to[2] = from[2] ^ kLabNeutral;
    }
}

void UnpackSignedLab(const uint8_t* pixels, uint8_t* working, uint8_t*, size_t count) {
    FlipLabSigns(pixels, working, count);
}

void PackSignedLab(const uint8_t* working, const uint8_t*, uint8_t* pixels, size_t count) {
    FlipLabSigns(working, pixels, count);
}

// SixInk pixels count light, 255 for no ink, while the mixing functions count ink, 0 for none.
// `from` and `to` may be the same array, since each byte depends on itself alone.
void ComplementSixInks(const uint8_t* from, uint8_t* to) {
    std::transform(from, from + kSixInkCount, to, [](uint8_t value) { return static_cast<uint8_t>(~value); });
}

void UnpackSixInks(const uint8_t* pixels, uint8_t* working, uint8_t*, size_t count) {
    for (; count > 0; --count, pixels += kSixInkCount, working += 4) {
        uint8_t inks[kSixInkCount];
        ComplementSixInks(pixels, inks);
        std::ranges::copy(SixInksToCmyk(inks), working);
    }
}

void PackSixInks(const uint8_t* working, const uint8_t*, uint8_t* pixels, size_t count) {
    for (; count > 0; --count, pixels += kSixInkCount, working += 4) {
        // Orange and green are set to 0 here and become 255, no ink, once the pixel is
        // complemented in place on the next line.
        CmykToSixInks(working, pixels);
        ComplementSixInks(pixels, pixels);
    }
}

// A type not listed here cannot be used for pixels: its size is reported as 0 and a conversion
// that names it fails.
std::optional<PixelFormat> FormatOf(ClrColorType type) {
    switch (type) {
        case ClrColorType::Rgb: return PixelFormat{ColorModel::Rgb, 3};
        case ClrColorType::Bgra: return PixelFormat{ColorModel::Rgb, 4, UnpackWithAlpha<0>, PackWithAlpha<0>};
        case ClrColorType::Rgba: return PixelFormat{ColorModel::Rgb, 4, UnpackWithAlpha<2>, PackWithAlpha<2>};
        case ClrColorType::Gray: return PixelFormat{ColorModel::Grayscale, 1};
        case ClrColorType::Lab: return PixelFormat{ColorModel::Lab, 3, UnpackSignedLab, PackSignedLab};
        case ClrColorType::LabOffset: return PixelFormat{ColorModel::Lab, 3};
        // Cmyk pixels are taken as bytes from 0 to 255 just like Cmyk255, unlike the value bytes
        // of a Cmyk colour, which Decode reads as percents.
        case ClrColorType::Cmyk:
        case ClrColorType::Cmyk255:
        case ClrColorType::Cmyk255Alt: return PixelFormat{ColorModel::Cmyk, 4};
        case ClrColorType::SixInk: return PixelFormat{ColorModel::Cmyk, kSixInkCount, UnpackSixInks, PackSixInks};
        default: return std::nullopt;
    }
}

// Holds the route and the buffers of one conversion, so that they are set up once and reused for
// each row and chunk. The buffers make an object large and carry state between calls, so two
// threads must not share one.
class LineConverter {
public:
    LineConverter(const ColorConverter& converter, const PixelFormat& from, const PixelFormat& to)
        : m_from(from), m_to(to), m_route(converter, from.model, to.model) {
        // If the source has no alpha, nothing overwrites this fill and each packed pixel is
        // opaque. If it has, the unpacker replaces the values chunk by chunk.
        if (to.pack)
            std::ranges::fill(m_alpha, kFull);
    }

    bool Convert(const uint8_t* source, uint8_t* destination, size_t count) {
        // With nothing to convert and the same packer on both sides, null included, the bytes can
        // be copied as they are. Rgba to Bgra shares the route but not the packer, so it goes
        // through the chunks and gets its channels reordered.
        if (m_route.IsIdentity() && m_from.pack == m_to.pack) {
            if (count > 0 && source != destination)
                std::memmove(destination, source, count * m_to.size);
            return true;
        }
        const bool inPlace = source == destination;
        for (size_t done = 0; done < count; done += kChunkPixels) {
            // The last chunk takes what is left: `count - done` stays above zero inside the loop,
            // so the subtraction cannot wrap.
            const size_t chunk = std::min(kChunkPixels, count - done);
            // The offsets differ because the two formats can have different pixel sizes. A failure
            // leaves the chunks already written in the destination.
            if (!ConvertChunk(source + done * m_from.size, destination + done * m_to.size, chunk, inPlace))
                return false;
        }
        return true;
    }

private:
    // Unpacks, converts and packs, leaving out each stage that the formats or the route do not
    // need. `source` moves on to the buffer that holds the latest result.
    bool ConvertChunk(const uint8_t* source, uint8_t* destination, size_t count, bool inPlace) {
        if (m_from.unpack) {
            m_from.unpack(source, m_unpacked, m_alpha, count);
            source = m_unpacked;
        } else if (inPlace) {
            // Neither Route::Apply nor memcpy accepts overlapping buffers, so a source that is
            // also the destination is copied away first. Unpacked formats need no such copy, as
            // they are already in m_unpacked.
            std::memcpy(m_unpacked, source, count * m_from.size);
            source = m_unpacked;
        }

        if (!m_route.IsIdentity()) {
            // Without a packer the destination already has the form of the working model, so the
            // route writes straight into it.
            if (!m_to.pack)
                return m_route.Apply(source, destination, count);
            if (!m_route.Apply(source, m_converted, count))
                return false;
            source = m_converted;
        }

        // Also reached when the route is an identity, where repacking is the whole job.
        if (m_to.pack)
            m_to.pack(source, m_alpha, destination, count);
        else
            std::memcpy(destination, source, count * m_to.size);
        return true;
    }

    PixelFormat m_from;
    PixelFormat m_to;
    Route m_route;
    // Two buffers are needed because the route cannot convert in place.
    Chunk m_unpacked;
    Chunk m_converted;
    // One byte for each pixel of a chunk. Conversion does not touch it, and it is dropped when the
    // destination has no packer.
    uint8_t m_alpha[kChunkPixels];
};

}  // namespace

size_t ColorConverter::GetPixelSize(ClrColorType format) {
    const std::optional<PixelFormat> known = FormatOf(format);
    return known ? known->size : 0;
}

bool ColorConverter::ConvertPixels(const uint8_t* source, ClrColorType sourceFormat, uint8_t* destination,
                                   ClrColorType destinationFormat, size_t count) const {
    // The strides can be 0 because there is one row.
    return ConvertRasterLines(source, sourceFormat, 0, destination, destinationFormat, 0, count, 1);
}

bool ColorConverter::ConvertRasterLines(const uint8_t* source, ClrColorType sourceFormat, ptrdiff_t sourceStride,
                                        uint8_t* destination, ClrColorType destinationFormat,
                                        ptrdiff_t destinationStride, size_t width, size_t height) const {
    const std::optional<PixelFormat> from = FormatOf(sourceFormat);
    const std::optional<PixelFormat> to = FormatOf(destinationFormat);
    // Checked before anything is written, so an unsupported format leaves the destination as it
    // was.
    if (!from || !to)
        return false;

    LineConverter lines(*this, *from, *to);
    // The row is signed so that it can be multiplied by a negative stride, as for images stored
    // bottom row first.
    for (ptrdiff_t row = 0; row < static_cast<ptrdiff_t>(height); ++row) {
        if (!lines.Convert(source + row * sourceStride, destination + row * destinationStride, width))
            return false;
    }
    return true;
}

}  // namespace ColorSystem
