// Duotones: a grey image printed with one to four inks, each through its own transfer curve.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "vekplatform/color/color_spec.h"
#include "vekplatform/export.h"

struct __RPALETTE;

/// A point that a transfer curve passes through. Files store the two words in this order.
struct HANDLEPOINT {
    int16_t darkness = 0;  ///< 255 - grey
    int16_t ink = 0;       ///< 0 (none) to 255

    bool operator==(const HANDLEPOINT&) const = default;
};

/// One ink. Its palette GUID is that of its colour.
struct LINEINFODUO {
    static constexpr size_t kMaxHandles = 255;

    CLR_COLORSPEC color;
    std::vector<HANDLEPOINT> handles{{0, 0}, {255, 255}};
    /// The amount of ink, 0 to 255, indexed by 255 - grey. DUOCreateLinePoints makes it from the handles.
    std::array<uint32_t, 256> curve{};

    bool operator==(const LINEINFODUO&) const = default;
};

/// A value; the calls below that make and delete one use `new` and `delete`.
struct DUOTONEIUI {
    static constexpr int kMaxInks = 4;
    /// One entry for each way in which two or more of four inks can overlap.
    static constexpr size_t kOverprintEntries = 11;
    using OverprintEntry = std::array<uint8_t, 16>;

    int inkCount = 1;  ///< 1 to 4
    // The two switches and the table belong to the duotone editor; the engine only stores them.
    bool showAllCurves = false;       ///< the first switch
    bool useOverprintColors = false;  ///< the second switch
    std::array<OverprintEntry, kOverprintEntries> overprintColors{};
    std::array<LINEINFODUO, kMaxInks> inks;

    bool operator==(const DUOTONEIUI&) const = default;
};

/// A new duotone that uses the first of the inks black, magenta, yellow and cyan, all with identity curves.
/// Duotones hold colours as they are given, so neither call depends on the context.
VEKPLATFORM_API DUOTONEIUI* DUOCreateDuotone(const ColorSystem::ColorContext& context);
/// Null for null.
VEKPLATFORM_API DUOTONEIUI* DUODuplicateDuotone(const DUOTONEIUI* duotone, const ColorSystem::ColorContext& context);
VEKPLATFORM_API void DUODeleteDuotone(DUOTONEIUI* duotone);

/// Adds a handle half way between the two neighbours that are farthest apart. False when the ink has 255.
VEKPLATFORM_API bool DUOAddHandle(LINEINFODUO& ink);
/// Rebuilds the curve: straight lines between the handles, level beyond the outer ones. Handles may come in any
/// order and are clamped to 0..255; without any, the curve is the identity.
VEKPLATFORM_API void DUOCreateLinePoints(LINEINFODUO& ink);

/// The R, G, B that each grey level prints as: the inks multiplied over white.
using DuotoneTable = std::array<std::array<uint8_t, 3>, 256>;
VEKPLATFORM_API DuotoneTable DUOCreateDuotoneTable(const DUOTONEIUI& duotone, const ColorSystem::ColorContext& context);
/// Writes that table into `palette`. False for a null argument and for a palette of fewer than 256 entries.
VEKPLATFORM_API bool DUOCreateDuotoneTable(const DUOTONEIUI* duotone, __RPALETTE* palette,
                                           const ColorSystem::ColorContext& context);

/// True for a colour that can be the ink of a one-ink duotone: a spot.
inline bool IsValidDuotoneColor(const CLR_COLORSPEC& color) {
    return color.IsSpot();
}
