// The colour stops of a fountain fill, and the mixing of colours between them.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "vekplatform/color/color_spec.h"
#include "vekplatform/export.h"

enum class ClrFountainFillType : uint16_t {
    Linear = 1,
    Radial = 2,
    Conical = 3,
    Rectangular = 4,
};

/// The way from one colour to the next. Other values mix as Direct does.
enum class ClrBlendMode : uint16_t {
    Direct = 0,
    RisingHue = 1,
    FallingHue = 2,
};

/// Every value but Linear eases in and out of each stop.
enum class ClrBlendRateMethod : uint16_t {
    Linear = 0,
    Smooth = 1,
};

/// One stop. Its blend mode and midpoint govern the stretch up to the next stop.
struct CLR_FOUNTCOLOR {
    static constexpr uint16_t kEndPosition = 100;
    static constexpr int16_t kCenteredMidpoint = 50;
    static constexpr uint8_t kOpaque = 255;

    CLR_COLORSPEC color;
    uint16_t position = 0;  ///< 0 to 100
    ClrBlendMode blendMode = ClrBlendMode::Direct;
    int16_t midpoint = kCenteredMidpoint;  ///< the blend-rate value: where the two colours are half mixed, in percent
    uint8_t opacity = kOpaque;

    /// Negative, 0 or positive. No stretch follows the last stop, so there blend mode and midpoint do not count.
    VEKPLATFORM_API int CompareTo(const CLR_FOUNTCOLOR& other, bool isLastStop = false,
                                  bool ignoreOpacity = false) const;
    bool operator==(const CLR_FOUNTCOLOR&) const = default;
};

/// The stops in the order given, which need not be that of their positions.
class VEKPLATFORM_API CLR_FOUNTCOLOR_ARRAY {
public:
    /// The acceleration is kept in ten-thousandths.
    static constexpr double kAccelerationScale = 10000.0;

    int GetSize() const { return static_cast<int>(m_stops.size()); }
    bool IsEmpty() const { return m_stops.empty(); }
    /// New stops have an invalid colour at position 0. A negative size counts as 0.
    void SetSize(int size);
    /// Removes the stops and resets the properties.
    void Clear() { *this = {}; }

    CLR_FOUNTCOLOR* GetData() { return m_stops.data(); }
    const CLR_FOUNTCOLOR* GetData() const { return m_stops.data(); }
    CLR_FOUNTCOLOR& operator[](int index) { return m_stops[static_cast<size_t>(index)]; }
    const CLR_FOUNTCOLOR& operator[](int index) const { return m_stops[static_cast<size_t>(index)]; }
    auto begin() { return m_stops.begin(); }
    auto end() { return m_stops.end(); }
    auto begin() const { return m_stops.begin(); }
    auto end() const { return m_stops.end(); }

    /// Inserts before `index`, which is clamped to the array.
    void Insert(int index, CLR_FOUNTCOLOR stop);
    void Insert(int index, const CLR_COLORSPEC& color, uint16_t position);
    void Append(const CLR_COLORSPEC& color, uint16_t position) { Insert(GetSize(), color, position); }
    /// Does nothing for an index out of range.
    void Delete(int index);
    /// Recolours the first stop at `position`, or inserts one before the first stop beyond it.
    /// Answers its index and whether it was inserted.
    std::pair<int, bool> SetColorAtPosition(uint16_t position, const CLR_COLORSPEC& color);
    /// Sorts by position; stops at one position keep their order.
    void SortByIndex();

    /// True when some stop is not opaque.
    bool IsTransparent() const;
    /// True when some stretch goes round the hue circle.
    bool HasHSBBlends() const;
    /// True when the midpoint of some stretch is off centre.
    bool HasMovedMidpoint() const;
    /// True for a moved midpoint and, with `includeBlendRate`, also for a blend-rate method or an acceleration.
    bool HasNonLinearBlends(bool includeBlendRate) const;

    uint32_t GetROP() const { return m_rasterOperation; }
    void SetROP(uint32_t rasterOperation) { m_rasterOperation = rasterOperation; }
    ClrBlendRateMethod GetBlendRateMethod() const { return m_blendRateMethod; }
    void SetBlendRateMethod(ClrBlendRateMethod method) { m_blendRateMethod = method; }
    /// An acceleration a raises the position, 0 to 1, to the power 2^a.
    double GetBlendRateAcceleration() const { return m_acceleration / kAccelerationScale; }
    /// Rounds to ten-thousandths and saturates at 16 bits.
    void SetBlendRateAcceleration(double acceleration);
    int16_t GetRawBlendRateAcceleration() const { return m_acceleration; }

    bool operator==(const CLR_FOUNTCOLOR_ARRAY&) const = default;

private:
    std::vector<CLR_FOUNTCOLOR> m_stops;
    uint32_t m_rasterOperation = 0;
    ClrBlendRateMethod m_blendRateMethod = ClrBlendRateMethod::Linear;
    int16_t m_acceleration = 0;
};

/// `count` colours at even steps from position 0 to position 100, both included. Stops of one model mix in it, others
/// in the blending model of `context`. With `keepSpots`, spots mix as inks, into spots and DeviceN colours; without,
/// all results are process colours. Empty when `count` is below 1, there is no stop or a colour is invalid.
VEKPLATFORM_API std::vector<CLR_COLORSPEC> CMGMakeInterColorSpecs(const CLR_FOUNTCOLOR_ARRAY& stops, int count,
                                                                  const ColorSystem::ColorContext& context,
                                                                  bool keepSpots);

/// The opacities at the same steps, as Gray colours whose level 255 is opaque.
VEKPLATFORM_API std::vector<CLR_COLORSPEC> CMGMakeInterColorSpecsTransparency(const CLR_FOUNTCOLOR_ARRAY& stops,
                                                                              int count,
                                                                              const ColorSystem::ColorContext& context);

/// The colour at `ratio` (0 to 1) of a fountain from `first` to `second`, whose midpoint is given as a fraction.
/// Invalid when either colour is.
VEKPLATFORM_API CLR_COLORSPEC CMGBlendColorSpecByRatios(const CLR_COLORSPEC& first, const CLR_COLORSPEC& second,
                                                        double ratio, ClrBlendMode mode,
                                                        const ColorSystem::ColorContext& context, bool keepSpots,
                                                        ClrBlendRateMethod rateMethod = ClrBlendRateMethod::Linear,
                                                        double midpoint = 0.5, double acceleration = 0.0);
