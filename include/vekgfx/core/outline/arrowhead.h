// Arrowheads: the block that holds a shape, and the record that sizes, moves and turns it at the end of a line.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "vekgfx/core/record_support.h"
#include "vekgfx/export.h"
#include "vekplatform/curve/node.h"
#include "vekplatform/math/geometry.h"

/// The head of a memory-manager block that goes on with the node types and then the points, which are not aligned.
/// The shape is drawn for a stroke of TOV_ARROWATTRIB::kReferenceWidth. Its origin lies on the line's end, and its
/// x axis points outwards.
struct TOV_ARROWHEAD {
    static constexpr size_t kPointOffsetBase = 264;  ///< The byte from which `pointOffset` counts.
    static constexpr size_t kNodeTypesOffset = 270;

    /// The size of a block, and its `pointOffset`, for `count` nodes.
    static constexpr size_t BlockSize(size_t count) {
        return sizeof(TOV_ARROWHEAD) + count * (sizeof(NODETYPE) + sizeof(tagPOINT));
    }
    static constexpr size_t PointOffset(size_t count) { return kNodeTypesOffset - kPointOffsetBase + count; }
    /// The most nodes a block can hold: its count and point offset are 16 bits wide.
    static constexpr size_t kMaxNodes = UINT16_MAX - (kNodeTypesOffset - kPointOffsetBase);

    /// Whether a block of `blockSize` bytes holds all that this head announces. The accessors rely on it.
    bool FitsIn(size_t blockSize) const {
        return kNodeTypesOffset + nodeCount <= blockSize && PointPosition(nodeCount) <= blockSize;
    }

    std::span<const NODETYPE> NodeTypes() const { return {Bytes() + kNodeTypesOffset, nodeCount}; }
    std::span<NODETYPE> NodeTypes() { return {Bytes() + kNodeTypesOffset, nodeCount}; }
    tagPOINT GetPoint(size_t index) const {
        tagPOINT point;
        std::memcpy(&point, Bytes() + PointPosition(index), sizeof point);
        return point;
    }
    void SetPoint(size_t index, tagPOINT point) { std::memcpy(Bytes() + PointPosition(index), &point, sizeof point); }

    int32_t shortenLength;  ///< How far the line is pulled back under the arrowhead, in the shape's units.
    uint32_t hostValue;
    std::array<char16_t, 128> name;  ///< Zero-terminated.
    uint16_t nodeCount;
    uint16_t pointOffset;
    uint16_t reserved;

private:
    const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(this); }
    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(this); }
    size_t PointPosition(size_t index) const { return kPointOffsetBase + pointOffset + index * sizeof(tagPOINT); }
};

static_assert(sizeof(TOV_ARROWHEAD) == 272 && offsetof(TOV_ARROWHEAD, nodeCount) == TOV_ARROWHEAD::kPointOffsetBase);

/// How an arrowhead is placed on one end of a line.
struct VEKGFX_API TOV_ARROWATTRIB {
    /// The outline width, half an inch, for which sizes are stored.
    static constexpr int32_t kReferenceWidth = 127'000;

    void Clear() { *this = {}; }

    /// The stored sizes; 0 is the shape's own. These and GetVertical are defined in the library, for hosts to link to.
    int32_t GetLength() const;
    void SetLength(int32_t length) { m_length = length; }
    int32_t GetWidth() const;
    void SetWidth(int32_t width) { m_width = width; }
    /// Along and across the line, in percent of the shape's box.
    double GetXOffset() const { return m_xOffset; }
    void SetXOffset(double percent) { m_xOffset = percent; }
    double GetYOffset() const { return m_yOffset; }
    void SetYOffset(double percent) { m_yOffset = percent; }
    /// The two mirror flags.
    bool GetHorizontal() const { return m_horizontal; }
    void SetHorizontal(bool mirror) { m_horizontal = mirror; }
    bool GetVertical() const;
    void SetVertical(bool mirror) { m_vertical = mirror; }
    /// In millionths of a degree.
    int32_t GetRotation() const { return m_rotation; }
    void SetRotation(int32_t angle) { m_rotation = angle; }

    /// A stored size as it shows on an outline of `outlineWidth`, or the reverse, rounded. `size` itself when either
    /// is 0.
    static int32_t AdjustSizeForOutline(int32_t size, int32_t outlineWidth, bool toDisplay);
    int32_t GetDisplayLength(int32_t outlineWidth) const { return AdjustSizeForOutline(m_length, outlineWidth, true); }
    int32_t GetDisplayWidth(int32_t outlineWidth) const { return AdjustSizeForOutline(m_width, outlineWidth, true); }
    void SetDisplayLength(int32_t size, int32_t outlineWidth) {
        m_length = AdjustSizeForOutline(size, outlineWidth, false);
    }
    void SetDisplayWidth(int32_t size, int32_t outlineWidth) {
        m_width = AdjustSizeForOutline(size, outlineWidth, false);
    }

    /// Whether the placement is neutral: all zero, but for a rotation by whole turns.
    bool IsDefault() const;
    /// Whether the arrowhead still covers the line's end: it is neutral, or neither moved, turned nor mirrored along
    /// the line.
    bool ShouldShortenLine() const;

    /// Negative, 0 or positive, in an order of stored bytes.
    int CompareTo(const TOV_ARROWATTRIB& other) const;
    bool operator==(const TOV_ARROWATTRIB& other) const { return CompareTo(other) == 0; }
    bool operator<(const TOV_ARROWATTRIB& other) const { return CompareTo(other) < 0; }

    /// Both return the archive's good flag, but a load without the main block is false and leaves a neutral placement.
    bool SaveIn(TamClr::OutputArchive& archive) const;
    bool LoadFrom(TamClr::InputArchive& archive);

private:
    int32_t m_length = 0;
    int32_t m_width = 0;
    double m_xOffset = 0.0;
    double m_yOffset = 0.0;
    bool m_horizontal = false;
    bool m_vertical = false;
    int32_t m_rotation = 0;
};
