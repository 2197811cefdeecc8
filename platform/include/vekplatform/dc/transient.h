// Transient graphics: what an editor shows over the document while something is edited. The host has the surface.
#pragma once

#include <cstdint>
#include <span>

#include "vekplatform/curve/path_view.h"

namespace Transient {

/// The host's own way of showing the object, which the engine only passes on.
enum OBJECT_DISPLAY_TYPE : int32_t {};

enum class Ink { White, Black, Primary, Secondary };

struct PenStyle {
    Ink ink;
    bool dotted = false;

    friend bool operator==(const PenStyle&, const PenStyle&) = default;
};

struct BrushStyle {
    Ink ink;

    friend bool operator==(const BrushStyle&, const BrushStyle&) = default;
};

namespace DefaultSurfaceStyle {
inline constexpr PenStyle kVGWhitePen{Ink::White};
inline constexpr PenStyle kVGBlackPen{Ink::Black};
inline constexpr BrushStyle kVGWhiteBrush{Ink::White};
inline constexpr BrushStyle kVGBlackBrush{Ink::Black};
}  // namespace DefaultSurfaceStyle

constexpr PenStyle GetPrimaryColorDottedPen() {
    return {Ink::Primary, true};
}

constexpr PenStyle GetSecondaryColorDottedPen() {
    return {Ink::Secondary, true};
}

/// Points are in display coordinates, sizes in pixels. Every `Select...` is followed by its `Restore...`.
class ISurface {
public:
    virtual void DrawPolyline(std::span<const tagPOINT> points) = 0;
    virtual void DrawBezierPath(vek::PathView path) = 0;
    virtual void DrawNodeMarker(tagPOINT centre, tagSIZE size) = 0;
    virtual void DrawLocationMarker(tagPOINT centre, tagSIZE size) = 0;

    virtual void SelectPen(const PenStyle& pen) = 0;
    virtual void RestorePen() = 0;
    virtual void SelectBrush(const BrushStyle& brush) = 0;
    virtual void RestoreBrush() = 0;

protected:
    ~ISurface() = default;
};

}  // namespace Transient
