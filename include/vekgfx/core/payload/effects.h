// The payloads that describe live effects and 3-D content for programs that can keep them editable.
//
// The shapes that show them are sent separately. Fields called `host...` are carried unread. Pointers are borrowed.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "vekplatform/color/color_spec.h"
#include "vekplatform/io/stream.h"
#include "vekplatform/math/geometry.h"
#include "vekplatform/text/string.h"

struct UDIIMG;

struct UDIStartBlendGroupStruct {
    uint32_t stepCount = 0;
};

struct UDIBeginBlendEntityStruct {
    uint32_t role = 0;
};

struct UDIBlendPath {
    std::array<int32_t, 6> hostValues{};
};

/// The frame of an extrusion: x and y of four points, then four further values.
struct MATRIX3D {
    std::array<int32_t, 12> values{};
};

struct UDI_EXTRUDELIGHT {
    uint16_t hostValue = 0;
};

struct UDI_EXTRUDE {
    MATRIX3D* transform = nullptr;
    std::array<int32_t, 3> rotation{};  ///< About the three axes, in millionths of a degree.
    tagPOINT vanishingPoint{};
    uint32_t depth = 0;
    uint16_t extrudeKind = 0;
    uint16_t lightCount = 0;
    UDI_EXTRUDELIGHT* lights = nullptr;
    uint8_t colorMode = 0;
    std::array<CLR_COLORSPEC, 3> colors;
    std::array<uint16_t, 2> hostOptions{};
    uint32_t bevelDepth = 0;
    int32_t bevelAngle = 0;
    CLR_COLORSPEC bevelColor;
    uint16_t hostValue = 0;
};

struct UDI_MODEL3D {
    /// A named camera position.
    struct View {
        TamPlatform::TamStringT<char16_t> name;
        uint64_t hostId = 0;
        std::array<uint64_t, 8> hostCamera{};
        std::array<uint8_t, 2> hostFlags{};
        std::array<uint64_t, 3> hostValues{};
    };

    const char16_t* format = nullptr;  ///< Asked of a port with `kEffectModel3D`.
    TamUtils::Stream data;
    tagRECT* bounds = nullptr;
    UDIIMG* preview = nullptr;  ///< Drawn where the model cannot be.
    std::vector<View> views;
};
