// The payloads of technical drawings: connectors, callouts and dimensions.
//
// The engine converts their colours, moves their points and stores them; the shapes that show them are sent
// separately. Fields called `host...` are carried unread. Pointers are borrowed.
#pragma once

#include <array>
#include <cstdint>

#include "vekgfx/core/object_properties.h"
#include "vekplatform/color/color_spec.h"
#include "vekplatform/text/string.h"

struct TOV_OUTLINE;
struct TOV_TXT_Attributes;

struct UDI_CONNECTOR {
    TamPlatform::TamStringT<char16_t> name;
    OBJECT_PROP::NamedEntry start;
    OBJECT_PROP::NamedEntry end;
};

struct UDI_CONNECTORLABEL {
    TamPlatform::TamStringT<char16_t> label;
};

struct UDICALLOUTHALO {
    int32_t width = 0;
    CLR_COLORSPEC color;
    std::array<uint32_t, 2> hostValues{};
};

struct UDIENDCALLOUT {
    std::array<uint32_t, 3> hostValues{};
    UDICALLOUTHALO* halo = nullptr;
};

struct UDIEndDimensionStruct {
    std::array<tagPOINT, 4> points{};
    TOV_OUTLINE* outline = nullptr;
    std::array<uint32_t, 4> hostFormat{};
    std::array<const char16_t*, 3> texts{};
    uint32_t hostStyle = 0;
    tagRECT textBox{};
    uint32_t hostValue = 0;
};

struct UDIDIMENSIONOBJECT {
    std::array<uint8_t, 8> hostFlags{};
    std::array<const char16_t*, 2> affixes{};
    uint64_t hostValue = 0;
    std::array<uint64_t, 8> hostNumbers{};
    std::array<const char16_t*, 8> hostTexts{};
    uint64_t hostFormat = 0;
    uint8_t kind = 0;
    uint64_t hostPlacement = 0;
    /// Kind 0 uses both words, kinds 1, 5 and 6 the first, and kind 3 its two low bytes.
    std::array<uint64_t, 2> kindData{};
    uint32_t hostOptions = 0;
    std::array<TOV_OUTLINE*, 3> outlines{};
    TOV_TXT_Attributes* textAttributes = nullptr;
};
