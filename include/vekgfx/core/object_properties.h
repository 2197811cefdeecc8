// The properties that begin a group or an object. Fields called `host...` are stored and handed on, but not read.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "vekplatform/math/matrix.h"
#include "vekplatform/text/string.h"

struct TOV_URL;

/// An entry for the object in the table of contents of an exported document.
struct PDF_OUTLINE {
    const char16_t* title = nullptr;
    uint32_t hostValue = 0;
};

/// An element of an animation's list of frames, which ends with one whose `frame` is kEnd.
struct LOOPING_FRAME {
    static constexpr uint32_t kEnd = 0xFFFFFFFF;

    uint32_t frame = 0;
    uint32_t hostValue = 0;
};

/// Owns only `namedEntries`. Any pointer may be null, and copies share what they point at.
struct OBJECT_PROP {
    /// A named point of the object, such as one that a connector holds on to. It is transformed with the drawing.
    struct NamedEntry {
        TamPlatform::TamStringT<char16_t> name;
        tagPOINT point{};
        uint32_t hostValue = 0;
    };

    tagRECT* bbox = nullptr;
    TOV_URL* url = nullptr;
    PDF_OUTLINE* documentOutline = nullptr;
    std::array<uint32_t, 12> hostValues{};
    MATRIX hostMatrix{0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    uint64_t hostId = 0;
    const char16_t* name = nullptr;
    std::array<uint64_t, 2> hostWords{};
    std::array<const char16_t*, 2> hostTexts{};
    LOOPING_FRAME* loopingFrames = nullptr;
    uint32_t hostFlags = 0;
    std::vector<NamedEntry> namedEntries;
};
