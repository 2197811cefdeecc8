// The payloads of interactive and animated documents: actions, tweens, sounds and form fields.
//
// The engine draws none of them; it passes them on and stores them. Fields called `host...` are carried unread.
// Pointers are borrowed.
#pragma once

#include <array>
#include <cstdint>

#include "vekgfx/core/url.h"
#include "vekgfx/port/modes.h"

struct LOOPING_FRAME;
struct MATRIX;
struct TOV_LENS;
struct UDIIMG;
struct UDIRGN;
class WMetaProp;

/// A sound in the host's own form; only its address travels.
struct UDIWAVESOUND;

/// Marks a button's sound. Nothing of it is stored.
struct UDIBUTTONSOUND {};

struct UDISETLABELACTION {
    uint32_t frame = 0;
    const char16_t* label = nullptr;
};

struct UDILOADMOVIEACTION {
    TOV_URL url{};
    const char16_t* target = nullptr;
    std::array<uint32_t, 2> hostValues{};
};

struct UDIWAITFORLOAD {
    const char16_t* target = nullptr;
    const char16_t* label = nullptr;
    uint32_t frame = 0;
};

struct UDISHOWACTION {
    const char16_t* target = nullptr;
    uint32_t visible = 0;
};

struct UDIACTION {
    /// Beside each kind stands what `data` points at.
    enum class Kind : uint32_t {
        None = 0,
        OpenUrl = 1,       ///< `TOV_URL`
        GoToFrame = 2,     ///< `uint32_t`
        GoToLabel = 3,     ///< a `char16_t` string
        SetTarget = 4,     ///< a `char16_t` string
        Play = 5,          ///< nothing
        SetLabel = 6,      ///< `UDISETLABELACTION`
        UnloadMovie = 7,   ///< `int32_t`
        LoadMovie = 8,     ///< `UDILOADMOVIEACTION`
        Stop = 9,          ///< nothing
        WaitForLoad = 10,  ///< `UDIWAITFORLOAD`
        Show = 11,         ///< `UDISHOWACTION`
    };

    Kind kind = Kind::None;
    std::array<uint32_t, 2> hostValues{};
    void* data = nullptr;
};

/// One step of an animation.
struct UDITWEEN {
    tagRECT* bbox = nullptr;
    uint32_t frame = 0;
    MATRIX* matrix = nullptr;
    LOOPING_FRAME* loopingFrames = nullptr;
    UDIRGN* clipRegion = nullptr;
    UDICLIPMODE* clipMode = nullptr;
    std::array<TOV_LENS*, 3> lenses{};  ///< The second is the transparency.
    UDIIMG* image = nullptr;
};

struct UDIBEGINTWEEN {
    uint32_t count = 0;
    UDITWEEN* steps = nullptr;
};

/// A field of a web form, as three lists of names and values.
struct TOV_HTMLFORMOBJECTDATA {
    std::array<WMetaProp*, 3> properties{};
};

struct UDIFORMOBJECT {
    TOV_HTMLFORMOBJECTDATA* data = nullptr;
    tagRECT* bounds = nullptr;
    int32_t hostValue = 0;
};
