// Tints recolour whatever lies below a glass lens or inside a tint bracket. Colours and pixels go through the same
// arithmetic, in RGB.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "vekplatform/color/color_spec.h"
#include "vekplatform/export.h"

/// What a tint mixes a colour towards. Kinds beyond the last change nothing.
enum class TintKind : uint8_t {
    Overlay = 0,         ///< the tint colour; with a negative amount, black
    Multiply = 1,        ///< the product with the tint colour
    Add = 2,             ///< the sum with the tint colour
    Invert = 3,          ///< the inverse
    Brighten = 4,        ///< white; with a negative amount, black
    Monotone = 5,        ///< black becomes the tint colour and white stays, whatever the amount
    Grayscale = 6,       ///< its own grey
    Subtract = 7,        ///< the colour less the tint colour
    Ramp = 8,            ///< by grey level, from the tint colour for black to the second colour for white
    RisingHueRamp = 9,   ///< as Ramp, by rising hue
    FallingHueRamp = 10  ///< as Ramp, by falling hue
};

inline constexpr TintKind kLastTintKind = TintKind::FallingHueRamp;

struct TINT {
    static constexpr int32_t kFullAmount = 1000;

    uintptr_t owner = 0;  ///< identifies the tint for TNTDeleteTintFromList; files keep its low 32 bits
    TintKind kind = TintKind::Overlay;
    CLR_COLORSPEC color;
    CLR_COLORSPEC secondColor;
    int32_t amount = 0;                    ///< thousandths; the first of the three stored values
    std::array<int32_t, 2> extraValues{};  ///< the other two, which are only carried

    void Clear() { *this = {}; }

    VEKPLATFORM_API bool SaveIn(TamClr::OutputArchive& archive) const;
    /// False on damaged bytes, with the tint unchanged.
    VEKPLATFORM_API bool LoadFrom(TamClr::InputArchive& archive);

    bool operator==(const TINT&) const = default;
};

/// Tints in the order in which they apply. Null entries are skipped.
struct TINT_LIST {
    std::vector<std::unique_ptr<TINT>> tints;
};

// Tints and lists that these calls hand out belong to the caller and come from `new`, so a std::unique_ptr can hold
// them. A null list is an empty one.

/// The tint of a glass lens.
VEKPLATFORM_API TINT* TNTGetNewTintFor6(const CLR_COLORSPEC& color, int32_t amount, TintKind kind,
                                        const CLR_COLORSPEC& secondColor);
/// Null for null.
VEKPLATFORM_API TINT* TNTCopyTint(const TINT* tint);
/// Completes a tint read from a file: a ramp that came without its second colour gets the first.
VEKPLATFORM_API void TNTUpdatePrivateTintData(TINT* tint);

VEKPLATFORM_API TINT_LIST* TNTGetNewTintList();
/// A deep copy; null for null.
VEKPLATFORM_API TINT_LIST* TNTCopyTintList(const TINT_LIST* list);
/// Destroys the list and its tints.
VEKPLATFORM_API void TNTDestroyTintList(TINT_LIST* list);
/// The list takes `tint` over. False, taking nothing, when either is null.
VEKPLATFORM_API bool TNTAddTintToListEnd(TINT_LIST* list, TINT* tint);
/// Hands the last tint back to the caller; null when there is none.
VEKPLATFORM_API TINT* TNTRemoveTintFromListEnd(TINT_LIST* list);
/// Appends copies of the tints of `source`.
VEKPLATFORM_API void TNTAppendListToList(TINT_LIST* list, const TINT_LIST* source);
/// Destroys the last tint of that owner; false when there is none.
VEKPLATFORM_API bool TNTDeleteTintFromList(TINT_LIST* list, uintptr_t owner);

/// True when each channel of a result depends on that channel alone, so that three tables can stand for the list.
VEKPLATFORM_API bool TNTTintListDoesChannels1By1(const TINT_LIST* list);
/// True when tinting the stops of a gradient comes to the same as tinting every colour of it.
VEKPLATFORM_API bool TNTTintListDoesGradFills(const TINT_LIST* list);
/// True when every valid colour of every tint is of type Rgb.
VEKPLATFORM_API bool TNTTintListIsRGB(const TINT_LIST* list);

/// Tints `color` into `result`, which may be the same object. The result is RGB with the opacity of `color`, except
/// that Overlay and Brighten mix inks when `context` blends in CMYK. An invalid colour, or one that no tint acts on,
/// is copied. False, with `result` unchanged, when a colour cannot be converted.
VEKPLATFORM_API bool TNTApplyTintListToCS(const TINT_LIST* list, const CLR_COLORSPEC& color, CLR_COLORSPEC& result,
                                          const ColorSystem::ColorContext& context);
/// Tints one RGB colour in place.
VEKPLATFORM_API void TNTApplyTintListToRGB(const TINT_LIST* list, uint8_t& red, uint8_t& green, uint8_t& blue,
                                           const ColorSystem::ColorContext& context);
/// Tints packed B, G, R pixels in place.
VEKPLATFORM_API void TNTApplyTintListToPixels(const TINT_LIST* list, std::span<uint8_t> pixels,
                                              const ColorSystem::ColorContext& context);
