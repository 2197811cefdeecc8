// An operation applied to spans of one pixel format, before coverage comes into it.
#pragma once

#include "raster/span/pixel_format.h"
#include "vekplatform/raster/merge_mode.h"

namespace vek::raster {

class Merger {
public:
    Merger(const PixelFormat& format, RIPROP rop);

    /// Whether the result is always the source.
    bool isCopy() const { return !m_mode && !m_keepsUnderZero && !m_unmerges; }
    bool isBitwise() const { return m_mode && m_mode->kind == MergeMode::Kind::Bitwise; }

    /// The merged span, valid until the next call. `shares` is read by the unmerges only: the coverage with which each
    /// destination pixel was laid over the source, null for full.
    const uint8_t* Merge(const uint8_t* source, const uint8_t* destination, const uint8_t* shares, int32_t count);

private:
    void MergeStoredBytes(const uint8_t* source, const uint8_t* destination, uint8_t* result, int32_t count);
    void MergeLight(const uint8_t* source, const uint8_t* destination, uint8_t* result, int32_t count) const;
    void MergeWholeColors(const uint8_t* source, const uint8_t* destination, uint8_t* result, int32_t count) const;

    PixelFormat m_format;
    const MergeMode* m_mode;
    bool m_keepsUnderZero = false;
    bool m_unmerges;
    SpanBuffer m_result;
    SpanBuffer m_source;
};

}  // namespace vek::raster
