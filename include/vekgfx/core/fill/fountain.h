// The fountain (gradient) fill.
//
// Its geometry is relative to the object. In unit space a linear fountain runs from (-0.5, 0) to (0.5, 0) and the
// others reach 0.5 from (0, 0); the matrix transforms that figure, the origin moves it away from the middle of the unit
// square, and the unit square is stretched over the object's box. fountain_geometry.h works it out in document units.
#pragma once

#include <cstdint>
#include <utility>

#include "vekgfx/core/record_support.h"
#include "vekgfx/export.h"
#include "vekplatform/color/fountain_colors.h"
#include "vekplatform/color/screen_spec.h"
#include "vekplatform/math/matrix.h"

namespace ColorSystem {
class ProofColorSettings;
}

/// What lies beyond the first and the last stop. The fourth value that fits the field draws as Pad.
enum class TovFountainFillSpreadMethod : uint16_t {
    Pad = 0,
    Reflect = 1,
    Repeat = 2,
};

/// The one blend mode that the older formats have for a whole fountain.
enum class TovFountainFillBlendMode : uint16_t {
    Direct = 0,
    RisingHue = 1,
    FallingHue = 2,
    Custom = 3,  ///< More than two stops.
};

struct VEKGFX_API TOV_FOUNTAINFILL {
    /// The largest edge padding, in percent of the box on each side.
    static constexpr int16_t kMaxPadding = 49;

    /// The placement as an editor shows it. Angles are in radians; a scale of 1 spans the box.
    struct Parameters {
        double rotation = 0.0;
        double skew = 0.0;
        double xScale = 1.0;
        double yScale = 1.0;
        double originX = 0.0;
        double originY = 0.0;
    };

    /// Becomes a linear fountain without stops, as a new one is.
    void Clear() { *this = {}; }

    ClrFountainFillType GetType() const { return m_type; }
    void SetType(ClrFountainFillType type) { m_type = type; }
    bool IsLinear() const { return m_type == ClrFountainFillType::Linear; }

    /// The number of colour bands; below 1 leaves it to the device.
    int16_t GetNumSteps() const { return m_steps; }
    void SetNumSteps(int16_t steps) { m_steps = steps; }

    const CLR_SCREENSPEC& GetScreenSpec() const { return m_screen; }
    CLR_SCREENSPEC& GetScreenSpec() { return m_screen; }
    void SetScreenSpec(const CLR_SCREENSPEC& screen) { m_screen = screen; }

    /// All flags as they are stored: the anisotropic flag, the spread method and bits of the caller's own.
    uint16_t GetFlags() const { return m_flags; }
    void SetFlags(uint16_t flags) { m_flags = flags; }
    /// An anisotropic fountain is stretched with its box; another keeps its bands square to its direction, or round.
    bool IsAnisotropic() const { return (m_flags & kAnisotropic) != 0; }
    void SetAnisotropic(bool anisotropic);
    TovFountainFillSpreadMethod GetSpreadMethod() const {
        return static_cast<TovFountainFillSpreadMethod>((m_flags & kSpreadMask) >> kSpreadShift);
    }
    void SetSpreadMethod(TovFountainFillSpreadMethod method);

    int GetROP() const { return static_cast<int>(m_stops.GetROP()); }
    void SetROP(int rasterOperation) { m_stops.SetROP(static_cast<uint32_t>(rasterOperation)); }

    // The stops. An index must name one, and the first and last exist only when there is one.

    const CLR_FOUNTCOLOR_ARRAY& GetColors() const { return m_stops; }
    CLR_FOUNTCOLOR_ARRAY& GetColors() { return m_stops; }
    void SetColors(const CLR_FOUNTCOLOR_ARRAY& stops) { m_stops = stops; }
    int GetNumColors() const { return m_stops.GetSize(); }
    void SetNumColors(int16_t count) { m_stops.SetSize(count); }
    const CLR_FOUNTCOLOR& GetColor(int index) const { return m_stops[index]; }
    CLR_FOUNTCOLOR& GetColor(int index) { return m_stops[index]; }
    const CLR_FOUNTCOLOR& GetFirstColor() const { return m_stops[0]; }
    CLR_FOUNTCOLOR& GetFirstColor() { return m_stops[0]; }
    const CLR_FOUNTCOLOR& GetLastColor() const { return m_stops[GetNumColors() - 1]; }
    CLR_FOUNTCOLOR& GetLastColor() { return m_stops[GetNumColors() - 1]; }
    void SetColor(int index, const CLR_FOUNTCOLOR& stop) { m_stops[index] = stop; }
    /// Keeps the stop's blend mode, midpoint and opacity.
    void SetColor(int index, const CLR_COLORSPEC& color, uint16_t position);
    void InsertColor(int index, const CLR_FOUNTCOLOR& stop) { m_stops.Insert(index, stop); }
    void InsertColor(int index, const CLR_COLORSPEC& color, uint16_t position) {
        m_stops.Insert(index, color, position);
    }
    void DeleteColor(int index) { m_stops.Delete(index); }
    /// Recolours the stop at `position` or inserts one. Answers its index and whether it is new.
    std::pair<int, bool> SetColorAtPosition(uint16_t position, const CLR_COLORSPEC& color) {
        return m_stops.SetColorAtPosition(position, color);
    }
    /// Of neighbouring stops at one position, keeps the first.
    void FilterDuplicates();
    bool IsTransparent() const { return m_stops.IsTransparent(); }
    void MakeOpaque();
    bool IterateColors(const udi::ColorEditor& edit);

    // Blending. The getters read the first stop, or give a new stop's value; the setters write every stop.

    ClrBlendMode GetBlendMode() const;
    void SetBlendMode(ClrBlendMode mode);
    /// The midpoint, in percent of the way to the next stop.
    int16_t GetBlendRateValue() const;
    void SetBlendRateValue(int16_t midpoint);
    TovFountainFillBlendMode GetLegacyBlendMode() const;
    /// Every mode but Custom also drops the stops between the first and the last.
    void SetLegacyBlendMode(TovFountainFillBlendMode mode);
    ClrBlendRateMethod GetBlendRateMethod() const { return m_stops.GetBlendRateMethod(); }
    void SetBlendRateMethod(ClrBlendRateMethod method) { m_stops.SetBlendRateMethod(method); }
    double GetBlendRateAcceleration() const { return m_stops.GetBlendRateAcceleration(); }
    void SetBlendRateAcceleration(double acceleration) { m_stops.SetBlendRateAcceleration(acceleration); }

    // Geometry. Integer angles are in millionths of a degree.

    /// The offset from the middle of the box, in box widths and heights.
    const TamMath::Vector2d& GetOrigin() const { return m_origin; }
    void SetOrigin(const TamMath::Vector2d& origin) { m_origin = origin; }
    const MATRIX& GetMatrix() const { return m_matrix; }
    void SetMatrix(const MATRIX& matrix) { m_matrix = matrix; }
    /// The direction of the matrix's x axis, within one turn.
    int32_t GetAngle() const;
    void SetAngle(int32_t angle);
    void RotateBy(int32_t angle);
    /// The origin in percent. A linear fountain reads 0 and ignores the setters.
    int32_t GetCenterOffsetX() const;
    int32_t GetCenterOffsetY() const;
    void SetCenterOffsetX(int32_t percent);
    void SetCenterOffsetY(int32_t percent);
    /// How much of the box, 0 to kMaxPadding percent on each side, lies outside the colour ramp; 0 when conical.
    int16_t GetPadding() const;
    /// Scales the matrix to that padding, clamped. Changes nothing in a conical or collapsed fountain.
    void SetPadding(int16_t percent);
    /// An axis on which `bounds` has no extent gets the scale 1.
    Parameters GetParameters(const TamMath::BoundsT<double>& bounds) const;
    /// Undoes GetParameters. False, with nothing changed, for flat bounds or parameters that make no matrix.
    bool SetParameters(const Parameters& parameters, const TamMath::BoundsT<double>& bounds);

    // Copies with other colours. `proof` may be null.

    /// An opaque fountain, without overprint, of greys whose levels are the stops' opacities.
    TOV_FOUNTAINFILL CreateFountainFillFromOpacity() const;
    /// The colours as the display shows them: CMYK for a proofing device that does not blend in RGB, else RGB.
    TOV_FOUNTAINFILL CreateFountainFillUsingProofSettings(const ColorSystem::ColorContext& context,
                                                          const ColorSystem::ProofColorSettings* proof) const;
    /// Black stops whose opacities are the grey levels of the colours.
    TOV_FOUNTAINFILL CreateFountainFillAsTransparency(const ColorSystem::ColorContext& context,
                                                      const ColorSystem::ProofColorSettings* proof) const;

    /// Negative, 0 or positive, in an order of stored bytes. Rounding noise in origin and matrix is no difference.
    int CompareTo(const TOV_FOUNTAINFILL& other) const;
    bool operator==(const TOV_FOUNTAINFILL& other) const { return CompareTo(other) == 0; }

    /// As those of TOV_FILL. Loading ends with FilterDuplicates.
    bool SaveIn(udi::OutputArchive& archive) const;
    bool LoadFrom(udi::InputArchive& archive);

private:
    static constexpr uint16_t kAnisotropic = 0x1;
    static constexpr uint16_t kSpreadMask = 0x6;
    static constexpr int kSpreadShift = 1;

    ClrFountainFillType m_type = ClrFountainFillType::Linear;
    int16_t m_steps = 0;
    CLR_SCREENSPEC m_screen;
    CLR_FOUNTCOLOR_ARRAY m_stops;
    TamMath::Vector2d m_origin;
    MATRIX m_matrix;
    uint16_t m_flags = 0;
};

/// Whether the older formats can hold the fountain as it lies in `bounds` under `matrix`: it is opaque, padded and
/// evenly blended, its stops run from 0 to 100, and it is linear or an undistorted circle or square.
VEKGFX_API bool TOVIsLegacyFountainFill(const TOV_FOUNTAINFILL& fountain, const TamMath::BoundsT<double>& bounds,
                                        const MATRIX& matrix);
