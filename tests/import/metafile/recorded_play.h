// Plays of metafiles written in the tests onto a recording port, and the builder of classic metafiles.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "support/recording_port.h"
#include "support/skia_port.h"
#include "vekgfx/import/metafile.h"
#include "vekgfx/port/factory.h"
#include "vekplatform/dc/metafile.h"

namespace support {

/// What a play sent, and what it answered.
struct Played {
    uint32_t result = 0;
    std::shared_ptr<PortLog> log;
};

inline constexpr tagRECT kPlayDestination{0, 99900, 99900, 0};

/// How a metafile is played: the back end's type, its script, the destination and keep-aspect.
struct PlaySetup {
    UDIPORT_TYPE type = UDIPORT_GENERIC;
    std::function<void(PortScript&)> script;
    tagRECT destination = kPlayDestination;
    uint32_t keepAspect = 0;
};

/// Plays an enhanced metafile from its handle.
inline Played PlayEmf(const std::vector<uint8_t>& bytes, const PlaySetup& setup = {}) {
    auto* backEnd = new RecordingBackEnd(setup.type);
    if (setup.script)
        setup.script(backEnd->script);
    Played played{0, backEnd->log};
    const udi::PortPtr port(UDICreatePort(backEnd, {}));
    HENHMETAFILE metafile = SetEnhMetaFileBits(bytes);
    EXPECT_NE(metafile, nullptr);
    played.result = EMF2UDI_PlayEMFFromEnhMetaFileHandle(port.get(), metafile, &setup.destination, setup.keepAspect);
    DeleteEnhMetaFile(metafile);
    return played;
}

/// Plays a classic metafile from its handle.
inline Played PlayWmf(const std::vector<uint8_t>& bytes, const PlaySetup& setup = {}) {
    auto* backEnd = new RecordingBackEnd(setup.type);
    if (setup.script)
        setup.script(backEnd->script);
    Played played{0, backEnd->log};
    const udi::PortPtr port(UDICreatePort(backEnd, {}));
    HMETAFILE metafile = SetMetaFileBitsEx(bytes);
    EXPECT_NE(metafile, nullptr);
    played.result = WMF2UDI_PlayWMFFromMetaFileHandle(port.get(), metafile, &setup.destination, setup.keepAspect);
    DeleteMetaFile(metafile);
    return played;
}

enum class MetafileKind { Enhanced, Classic };

/// The pixels that a metafile of `kind` gives on a Skia port of `width` by `height` pixels, its picture on the whole,
/// over white; `result` hears the play's answer.
inline Picture MetafilePixels(MetafileKind kind, const std::vector<uint8_t>& bytes, int width, int height,
                              uint32_t* result = nullptr) {
    SkiaPort port(width, height);
    const tagRECT destination = SkiaPort::Rect(0, 0, width, height);
    uint32_t played = 0;
    if (kind == MetafileKind::Enhanced) {
        HENHMETAFILE metafile = SetEnhMetaFileBits(bytes);
        played = EMF2UDI_PlayEMFFromEnhMetaFileHandle(port, metafile, &destination, 0);
        DeleteEnhMetaFile(metafile);
    } else {
        HMETAFILE metafile = SetMetaFileBitsEx(bytes);
        played = WMF2UDI_PlayWMFFromMetaFileHandle(port, metafile, &destination, 0);
        DeleteMetaFile(metafile);
    }
    if (result)
        *result = played;
    return port.Pixels().Flattened();
}

/// The pixels of `picture` in the columns from `left` to `right` (excluded) that are not white.
inline int InkedIn(const Picture& picture, int left, int right, int bottom = 0, int top = -1) {
    int inked = 0;
    for (int y = bottom; y < (top < 0 ? picture.height : top); ++y) {
        for (int x = left; x < right; ++x)
            inked += ColorDistance(picture.At(x, y), Rgba{255, 255, 255}) > 60;
    }
    return inked;
}

/// A classic metafile in the making: the header, then records of 16-bit words.
class WmfBuilder {
public:
    WmfBuilder() { m_bytes.resize(18); }

    WmfBuilder& Record(uint16_t function, std::initializer_list<int32_t> params) {
        U32(static_cast<uint32_t>(3 + params.size()));
        U16(function);
        for (int32_t p : params)
            U16(static_cast<uint16_t>(p));
        return *this;
    }
    /// A record of `params` followed by the bytes of `tail`, padded to a word.
    WmfBuilder& Record(uint16_t function, const std::vector<int32_t>& params, const std::vector<uint8_t>& tail) {
        U32(static_cast<uint32_t>(3 + params.size() + (tail.size() + 1) / 2));
        U16(function);
        for (int32_t p : params)
            U16(static_cast<uint16_t>(p));
        m_bytes.insert(m_bytes.end(), tail.begin(), tail.end());
        if (tail.size() % 2)
            m_bytes.push_back(0);
        return *this;
    }
    WmfBuilder& U16(uint16_t value) {
        m_bytes.push_back(static_cast<uint8_t>(value));
        m_bytes.push_back(static_cast<uint8_t>(value >> 8));
        return *this;
    }
    WmfBuilder& U32(uint32_t value) {
        return U16(static_cast<uint16_t>(value)).U16(static_cast<uint16_t>(value >> 16));
    }

    /// The metafile with its end record and its header filled in.
    std::vector<uint8_t> Finish() const {
        std::vector<uint8_t> bytes = m_bytes;
        for (uint16_t w : {3, 0, 0})
            bytes.push_back(static_cast<uint8_t>(w)), bytes.push_back(static_cast<uint8_t>(w >> 8));
        const auto words = static_cast<uint32_t>(bytes.size() / 2);
        const uint16_t header[9] = {1, 9, 0x300, static_cast<uint16_t>(words), static_cast<uint16_t>(words >> 16), 64,
                                    0, 0, 0};
        std::memcpy(bytes.data(), header, sizeof header);
        return bytes;
    }

private:
    std::vector<uint8_t> m_bytes;
};

inline constexpr int32_t kQuadrantSide = 8;
inline constexpr Rgba kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255};

/// The rows of a 24-bit bitmap in four squares, red and green on top, blue and white below, stored bottom first.
inline std::vector<uint8_t> QuadrantRows() {
    std::vector<uint8_t> bits;
    for (int32_t row = 0; row < kQuadrantSide; ++row) {
        for (int32_t x = 0; x < kQuadrantSide; ++x) {
            const bool top = row >= kQuadrantSide / 2;
            const bool right = x >= kQuadrantSide / 2;
            const Rgba c = top ? (right ? kGreen : kRed) : (right ? kWhite : kBlue);
            bits.insert(bits.end(), {c.blue, c.green, c.red});
        }
    }
    return bits;
}

/// The four squares at `depth` bits a pixel (1, 4, 8, 16, 24 or 32), rows stored bottom first and padded to 32
/// bits, with the colour table the depth needs (as stored, blue first). At one bit the top left square has the bits
/// 0 and the rest 1, over a table of black and white.
struct QuadrantBitmap {
    std::vector<uint32_t> colors;
    std::vector<uint8_t> rows;
};

inline QuadrantBitmap QuadrantsAt(uint16_t depth) {
    if (depth == 24)
        return {{}, QuadrantRows()};
    const Rgba order[4] = {kRed, kGreen, kBlue, kWhite};
    QuadrantBitmap bitmap;
    if (depth <= 8) {
        if (depth == 1)
            bitmap.colors = {0x000000, 0xFFFFFF};
        else
            for (const Rgba& c : order)
                bitmap.colors.push_back(uint32_t{c.red} << 16 | uint32_t{c.green} << 8 | c.blue);
    }
    const size_t stride = (size_t{depth} * kQuadrantSide + 31) / 32 * 4;
    for (int32_t row = 0; row < kQuadrantSide; ++row) {
        std::vector<uint8_t> bits(stride, 0);
        for (int32_t x = 0; x < kQuadrantSide; ++x) {
            const bool top = row >= kQuadrantSide / 2;
            const bool right = x >= kQuadrantSide / 2;
            const uint32_t index = top ? (right ? 1 : 0) : (right ? 3 : 2);
            const Rgba c = order[index];
            switch (depth) {
                case 1:
                    if (index != 0)
                        bits[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
                    break;
                case 4: bits[x / 2] |= static_cast<uint8_t>(index << (x % 2 ? 0 : 4)); break;
                case 8: bits[x] = static_cast<uint8_t>(index); break;
                case 16: {
                    const auto v = static_cast<uint16_t>((c.red >> 3) << 10 | (c.green >> 3) << 5 | c.blue >> 3);
                    bits[2 * x] = static_cast<uint8_t>(v);
                    bits[2 * x + 1] = static_cast<uint8_t>(v >> 8);
                    break;
                }
                default: bits[4 * x] = c.blue, bits[4 * x + 1] = c.green, bits[4 * x + 2] = c.red; break;
            }
        }
        bitmap.rows.insert(bitmap.rows.end(), bits.begin(), bits.end());
    }
    return bitmap;
}

}  // namespace support
