// The target that draws on a bitmap.
#pragma once

#include "dc/pixels/scan.h"
#include "dc/target.h"

namespace vek::dc {

/// The outline of what the state's pen draws along the path, in pixels and lines, to be filled by winding. A path
/// whose whole outline would be too large keeps only what lies near `device`, where a pen of too many dashes there
/// draws solid. Nothing when nothing would be drawn; the outline is left empty unless widened.
Widening WidenedOutline(const State& state, PathView path, const tagRECT& device, VekCrv::Polycurve& outline);

class PixelTarget final : public Target {
public:
    /// Starts with the stock bitmap.
    PixelTarget();

    /// Answers the handle of the bitmap that it displaces.
    HGDIOBJ Select(std::shared_ptr<Bitmap> bitmap);

    tagRECT Bounds() const override { return m_pixels->bounds(); }
    Bitmap* Pixels() override { return m_pixels.get(); }

    bool Draw(const State& state, const Shape& shape) override;
    bool Draw(const State& state, const Blit& blit) override;
    bool Draw(const State& state, const Text& text) override;
    bool DrawPixel(const State& state, tagPOINT point, COLORREF color) override;
    bool FloodFill(const State& state, tagPOINT point, COLORREF color, uint32_t type) override;

private:
    void Stroke(const State& state, PathView path);

    std::shared_ptr<Bitmap> m_pixels;
    Scanner m_scanner;
};

}  // namespace vek::dc
