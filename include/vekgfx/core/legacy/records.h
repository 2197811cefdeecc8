// The two older layouts of the attribute records, byte for byte.
//
// A 16-bit record has its lengths in thousandths of an inch and its angles in tenths of a degree; a 32-bit one has the
// units of today. The fields of the packed records are not aligned: take no reference to one that is wider than 16
// bits.
#pragma once

#include <array>
#include <cstdint>

#include "vekgfx/core/fill.h"
#include "vekgfx/core/outline.h"
#include "vekplatform/font/font_style.h"

namespace VekGfx {

/// Document units in one unit of a 16-bit length.
inline constexpr int32_t kUnitsPerLegacyUnit = vek::kBaseUnitsPerInch / 1000;
inline constexpr int16_t kMaxLegacyFountainStops = 101;

}  // namespace VekGfx

// These have not changed since.
using POINT32 = tagPOINT;
using SIZE32 = tagSIZE;
using RECT32 = tagRECT;
using MATRIX32 = MATRIX;
using FONTSTYLE32 = FONTSTYLE;
using TOV_COLORSPEC32 = CLR_COLORSPEC_125X;
using CLR_SCREENSPEC32 = CLR_SCREENSPEC;
using TOV_TILING32 = TOV_TILING;

#pragma pack(push, 2)

struct POINT16 {
    int16_t x;
    int16_t y;
};

struct SIZE16 {
    int16_t cx;
    int16_t cy;
};

struct RECT16 {
    int16_t left;
    int16_t top;
    int16_t right;
    int16_t bottom;
};

/// The linear elements are 16.16 fixed-point numbers.
struct MATRIX16 {
    int32_t m11;
    int32_t m12;
    int32_t dx;
    int32_t m21;
    int32_t m22;
    int32_t dy;
};

struct FONTSTYLE16 {
    uint32_t face;     ///< The low 18 bits of a FONTSTYLE.
    uint16_t effects;  ///< Its next 11.
};

struct TOV_COLORSPEC16 {
    ClrColorType type;
    std::array<uint8_t, 6> components;
    std::array<uint8_t, 4> value;  ///< A black-and-white colour has a signed 16-bit number here.
};

struct CLR_SCREENSPEC16 {
    ClrScreenType type;
    int16_t overprint;
    int16_t angle;
    uint16_t frequency;
    uint16_t userFunction;
};

struct TOV_TILING16 {
    int16_t width;
    int16_t height;
    int16_t xOffset;
    int16_t yOffset;
    int16_t rowOffset;
    uint16_t flags;
};

struct TOV_UNIFORMFILL16 {
    TOV_COLORSPEC16 color;
    CLR_SCREENSPEC16 screen;
};

struct TOV_FOUNTCOLOR16 {
    TOV_COLORSPEC16 color;
    uint16_t position;
};

struct TOV_FOUNTAINFILL16 {
    uint16_t type;
    CLR_SCREENSPEC16 screen;
    uint16_t padding;
    int16_t angle;
    int16_t centerOffsetX;
    int16_t centerOffsetY;
    uint16_t steps;
    TovFountainFillBlendMode blendMode;
    int16_t stopCount;
    std::array<TOV_FOUNTCOLOR16, VekGfx::kMaxLegacyFountainStops> stops;
};

struct TOV_MONOBMPFILL16 {
    uint32_t bitmap;
    TOV_TILING16 tiling;
    TOV_COLORSPEC16 foreground;
    TOV_COLORSPEC16 background;
    CLR_SCREENSPEC16 screen;
};

struct TOV_PSFILL16 {
    uint16_t functionId;
    int16_t parameterCount;
    std::array<int16_t, TOV_PSFILL::kMaxParameters> parameters;
};

struct TOV_TXRINFO16 {
    int16_t id;
    std::array<uint16_t, 2> hostValues;
    std::array<std::array<char, TOV_TXRINFO::kNameCapacity>, 3> names;  ///< In the ANSI code page.
    uint16_t parameterCount;
    std::array<TOV_TXRINFO::Parameter, TOV_TXRINFO::kMaxParameters> parameters;
};

/// Only as long as CNVTOV_GetFillSize16 says. The records of pictures are opaque.
struct TOV_FILL16 {
    TovFillType type;
    union {
        TOV_UNIFORMFILL16 uniform;
        TOV_FOUNTAINFILL16 fountain;
        TOV_PSFILL16 postScript;
        TOV_MONOBMPFILL16 monoBitmap;
    };
};

struct TOV_DOTDASHSPEC16 {
    uint16_t count;
    std::array<int16_t, TOV_DOTDASHSPEC::kMaxLengths> lengths;
};

struct TOV_DOTDASHSPEC32 {
    uint16_t count;
    int32_t lengths[TOV_DOTDASHSPEC::kMaxLengths];
};

struct TOV_OUTLINE16 {
    uint16_t type;
    LineCap cap;
    LineJoin join;
    int16_t width;
    int16_t stretch;
    int16_t nibAngle;
    std::array<uint8_t, sizeof(MATRIX)> penMatrix;
    TOV_COLORSPEC16 color;
    CLR_SCREENSPEC16 screen;
    TOV_DOTDASHSPEC16 dashes;
    uint32_t startArrowhead;
    uint32_t endArrowhead;
};

/// The head of a block that goes on with a type byte for each node and, `pointOffset` bytes after `nodeCount`, a
/// POINT16 for each.
struct TOV_ARROWHEAD16 {
    int16_t shortenLength;
    uint16_t nodeCount;
    uint16_t pointOffset;
    uint16_t unused;
};

/// The same with a POINT32 for each node.
struct TOV_ARROWHEAD32 {
    int32_t shortenLength;
    uint16_t nodeCount;
    uint16_t pointOffset;
    uint16_t unused;
};

struct TOV_CONTAINER_5 {
    uint32_t content;
    uint16_t hostFlag;
    uint16_t pending;
};

#pragma pack(pop)

struct TOV_UNIFORMFILL32 {
    TOV_COLORSPEC32 color;
    CLR_SCREENSPEC32 screen;
};

struct TOV_FOUNTCOLOR32 {
    TOV_COLORSPEC32 color;
    uint16_t position;
};

struct TOV_FOUNTAINFILL32 {
    uint16_t type;
    CLR_SCREENSPEC32 screen;
    uint16_t padding;
    int32_t angle;
    int32_t centerOffsetX;
    int32_t centerOffsetY;
    uint16_t steps;
    TovFountainFillBlendMode blendMode;
    uint16_t blendRateFlag;
    int16_t blendRateValue;
    int16_t stopCount;
    std::array<TOV_FOUNTCOLOR32, VekGfx::kMaxLegacyFountainStops> stops;
};

struct TOV_OUTLINE32 {
    uint16_t type;
    LineCap cap;
    LineJoin join;
    int32_t width;
    int16_t stretch;
    int32_t nibAngle;
    MATRIX penMatrix;
    TOV_COLORSPEC32 color;
    CLR_SCREENSPEC32 screen;
    TOV_DOTDASHSPEC32 dashes;
    uint32_t startArrowhead;
    uint32_t endArrowhead;
};

static_assert(sizeof(TOV_FOUNTAINFILL16) == 1440 && sizeof(TOV_FOUNTAINFILL32) == 1664);
static_assert(sizeof(TOV_OUTLINE16) == 112 && sizeof(TOV_OUTLINE32) == 152);
static_assert(sizeof(TOV_MONOBMPFILL16) == 50 && sizeof(TOV_TXRINFO16) == 200 && sizeof(TOV_FILL16) == 1442);
