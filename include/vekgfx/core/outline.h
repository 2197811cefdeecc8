// The outline of an object: how its path is stroked.
#pragma once

#include <cstdint>

#include "vekgfx/core/outline/arrowhead.h"
#include "vekgfx/core/outline/dash.h"
#include "vekgfx/core/outline/variable_width.h"
#include "vekgfx/core/outline/wideline.h"
#include "vekgfx/core/record_support.h"
#include "vekgfx/core/value_ptr.h"
#include "vekgfx/export.h"
#include "vekplatform/color/color_spec.h"
#include "vekplatform/color/screen_spec.h"
#include "vekplatform/host/guid.h"
#include "vekplatform/math/matrix.h"
#include "vekplatform/math/units.h"
#include "vekplatform/memory/handle.h"

// The type word of an outline. Its low four bits are the kind; a kind of 0 is drawn solid too. Bits without a name
// here are kept as they are.
inline constexpr uint16_t kOutlineNone = 0x01;
inline constexpr uint16_t kOutlineSolid = 0x02;
inline constexpr uint16_t kOutlineDotDash = 0x04;
inline constexpr uint16_t kOutlineWideline = 0x08;
inline constexpr uint16_t kOutlineKindMask = 0x0F;
inline constexpr uint16_t kOutlineBehindFill = 0x10;
inline constexpr uint16_t kOutlineScalesWithObject = 0x20;  ///< The pen matrix applies to the width.
inline constexpr uint16_t kOutlineAlwaysShortens = 0x40;    ///< Arrowheads pull the line back however short it is.

enum class LineCap : uint16_t {
    Butt = 0,
    Round = 1,
    Square = 2,
};

enum class LineJoin : uint16_t {
    Miter = 0,
    Round = 1,
    Bevel = 2,
};

/// Where the stroke lies against the area of its path.
enum class StrokePosition : uint16_t {
    Centered = 0,
    Inside = 1,
    Outside = 2,
};

/// A value that owns its wide line and width nodes, and borrows its arrowheads. A new one draws nothing.
/// Lengths are in document units and angles in millionths of a degree.
struct VEKGFX_API TOV_OUTLINE {
    static constexpr int16_t kRoundNib = 100;
    static constexpr int32_t kMetricMiterAngle = 5'000'000;
    static constexpr int32_t kImperialMiterAngle = 45'000'000;

    TOV_OUTLINE() = default;
    /// A plain solid outline.
    TOV_OUTLINE(const CLR_COLORSPEC& penColor, int32_t penWidth)
        : type(kOutlineSolid), width(penWidth), color(penColor) {}
    TOV_OUTLINE(const TOV_OUTLINE&) = default;
    TOV_OUTLINE(TOV_OUTLINE&&) = default;
    TOV_OUTLINE& operator=(const TOV_OUTLINE&) = default;
    TOV_OUTLINE& operator=(TOV_OUTLINE&&) = default;
    virtual ~TOV_OUTLINE() = default;

    /// Becomes a new outline, but keeps the identifier and the scale-width flag of the width nodes.
    void Clear();
    void SetToNoOutline() { Clear(); }
    /// Takes a copy of `source` and makes it the kind.
    void SetToWideline(const TOV_WIDELINE& source);

    /// The kind.
    uint32_t GetType() const { return type & kOutlineKindMask; }
    /// Whether any of these bits of the type word is set.
    bool IsType(uint32_t mask) const { return (type & mask) != 0; }
    void ModifyType(uint32_t mask, bool on) { type = static_cast<uint16_t>(on ? type | mask : type & ~mask); }
    bool IsNone() const { return GetType() == kOutlineNone; }
    bool IsDotDashLine() const { return IsType(kOutlineDotDash); }
    bool IsWideline() const { return IsType(kOutlineWideline); }
    bool IsBehindFill() const { return IsType(kOutlineBehindFill); }
    void SetBehindFill(bool behind) { ModifyType(kOutlineBehindFill, behind); }
    bool ScalesWithObject() const { return IsType(kOutlineScalesWithObject); }
    bool HasArrowheads() const { return startArrowhead != nullptr || endArrowhead != nullptr; }
    bool HasVariableWidth() const { return !variableWidth.IsEmpty(); }
    /// The wide line when the outline is one, of the kind that is drawn; else null.
    const TOV_VARO_WIDELINE* GetVaroWideline() const {
        const bool drawn = IsWideline() && wideline && wideline->GetType() == TOV_VARO_WIDELINE::kType;
        return drawn ? static_cast<const TOV_VARO_WIDELINE*>(wideline.get()) : nullptr;
    }

    /// The larger or the smaller extent of the pen. For a wide line it is the smaller one plus a thread's width.
    int32_t GetWidth(bool larger) const;

    int32_t GetMiterLimit() const { return miterAngle; }
    /// An angle of 0 changes nothing.
    void SetMiterLimit(int32_t angle) { miterAngle = angle != 0 ? angle : miterAngle; }
    /// The length of the longest miter in pen widths: 1 / sin(angle / 2), or 2 for an angle of 0.
    double GetMiterLimitRatio() const;
    /// A ratio below 1 changes nothing.
    void SetMiterLimitRatio(double ratio);

    TOV_DASH_ADJUST GetDashAdjust() const { return dashAdjust; }
    void SetDashAdjust(TOV_DASH_ADJUST adjust) { dashAdjust = adjust; }
    bool IsDashAdjusted() const { return IsDotDashLine() && dashAdjust != TOV_DASH_ADJUST::None; }

    /// The screen's overprint field; 0 for no outline.
    int IsOverPrinted() const { return IsNone() ? 0 : static_cast<int>(screen.overprint); }
    int IsDeviceN() const { return color.IsDeviceN(); }
    /// Replaces a DeviceN colour by a basic colour of `context`. Always 1.
    int FlattenDeviceN(const ColorSystem::ColorContext& context);
    bool IterateColors(const udi::ColorEditor& edit) { return edit(color); }

    /// Negative, 0 or positive, in an order of stored bytes. The identifier takes no part, nor do the dashes and the
    /// wide line unless this outline's type uses them.
    int CompareTo(const TOV_OUTLINE& other, bool ignorePaletteGuid) const;
    bool operator==(const TOV_OUTLINE& other) const { return CompareTo(other, false) == 0; }

    /// The arrowheads go as references through the archive's remapper. Both return the archive's good flag, but a
    /// load without the main block is false and leaves a cleared outline.
    bool SaveIn(udi::OutputArchive& archive) const;
    bool LoadFrom(udi::InputArchive& archive);

    uint16_t type = kOutlineNone;
    LineCap cap = LineCap::Butt;
    LineJoin join = LineJoin::Miter;
    StrokePosition strokePosition = StrokePosition::Centered;
    int32_t width = 0;            ///< 0 is a hairline.
    int16_t stretch = kRoundNib;  ///< The nib's length against its width, in percent.
    int32_t nibAngle = 0;
    MATRIX penMatrix;    ///< Transforms the nib.
    MATRIX arrowMatrix;  ///< The space in which arrowheads are sized and placed.
    CLR_COLORSPEC color = CLR_COLORSPEC::MakeRGB(0, 0, 0);
    CLR_SCREENSPEC screen;
    TOV_DOTDASHSPEC dashes;
    HMEM startArrowhead = nullptr;  ///< A TOV_ARROWHEAD block, for the start of each open subpath.
    HMEM endArrowhead = nullptr;
    uint32_t dashUnit = 0;  ///< What the dash lengths are multiples of; 0 means the pen width.
    VekGfx::ValuePtr<TOV_WIDELINE> wideline;
    TOV_ARROWATTRIB startArrowPlacement;
    TOV_ARROWATTRIB endArrowPlacement;
    TOV_VARIABLEATTRIB variableWidth;
    TamUtils::Guid identifier;  ///< The outline's identity as a resource of the host.
    /// Joins sharper than this are not mitred.
    int32_t miterAngle = UNITIsMetric() ? kMetricMiterAngle : kImperialMiterAngle;
    TOV_DASH_ADJUST dashAdjust = TOV_DASH_ADJUST::None;
};

/// Whether there is an outline and it draws: null, or one with the no-outline bit in its type word, draws nothing.
inline bool TOVOutlineDraws(const TOV_OUTLINE* outline) {
    return outline && !outline->IsType(kOutlineNone);
}
