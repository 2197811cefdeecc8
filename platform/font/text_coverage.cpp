// Scanning glyphs into pixels. Each outline is mapped straight from font units to the device, so that text lands
// exactly where its curves do, and FreeType scans the part of it that the pixels show.
#include "vekplatform/font/text_coverage.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "font/handle.h"
#include "vekplatform/math/rect.h"

namespace vek::font {
namespace {

using TamMath::ToVector;

constexpr double kSubpixels = 64;
constexpr uint8_t kFullCoverage = 255;

/// In pixels. FreeType's scan converters count in 16 bits.
constexpr double kLargestGlyph = 30000;

thread_local bool antiAliasing = true;
thread_local uint32_t rasterMode = 0;

/// A glyph on the device.
struct PlacedGlyph {
    const Glyph& glyph;
    MATRIX toDevice;
    TamMath::Bounds box;  ///< In whole pixels. As in every such box, `top` is the larger y.
};

/// Calls `visit` for each glyph of the run that has an outline, until it answers false.
template <typename Visit>
bool ForEachGlyph(const HACCFONT__& font, std::span<const CGlbChar> text, std::span<const tagPOINT> positions,
                  const MATRIX& toDevice, Visit visit) {
    MATRIX turned = TamMath::ConstructScaleMatrix(font.OutlineScale(), font.OutlineScale());
    UTLRotateMatrix(turned, font.info.angle);
    const MATRIX textToDevice = toDevice * font.matrix;

    for (size_t i = 0; i < std::min(text.size(), positions.size()); ++i) {
        const auto glyph = font.GlyphOf(text, i);
        if (glyph->outline.empty())
            continue;
        const MATRIX placed =
            textToDevice * TamMath::ConstructTranslationMatrix(positions[i].x, positions[i].y) * turned;
        const TamMath::Bounds box = TamMath::GetTransformedBBox(TamMath::ToBounds(glyph->box), placed);
        const TamMath::Bounds pixels{std::floor(box.left), std::ceil(box.top), std::ceil(box.right),
                                     std::floor(box.bottom)};
        if (!visit(PlacedGlyph{*glyph, placed, pixels}))
            return false;
    }
    return true;
}

class GlyphScanner {
public:
    GlyphScanner(Face& face, const CoveragePixels& target, bool smooth)
        : m_face(face), m_target(target), m_smooth(smooth) {}

    bool Add(const PlacedGlyph& placed) {
        const TamMath::Bounds& box = placed.box;
        m_window = {std::max(Saturate(box.left), 0), std::max(Saturate(box.bottom), 0),
                    std::min(Saturate(box.right), m_target.width), std::min(Saturate(box.top), m_target.height)};
        if (m_window.left >= m_window.right || m_window.top >= m_window.bottom)
            return true;
        if (!(box.Width() <= kLargestGlyph && box.Height() <= kLargestGlyph) || !Trace(placed) || !Scan())
            return false;
        Accumulate();
        return true;
    }

private:
    // FreeType has changed the signs of these between versions.
    using Tag = std::remove_pointer_t<decltype(FT_Outline::tags)>;
    using ContourEnd = std::remove_pointer_t<decltype(FT_Outline::contours)>;

    size_t Columns() const { return static_cast<size_t>(m_window.right - m_window.left); }
    size_t Rows() const { return static_cast<size_t>(m_window.bottom - m_window.top); }
    size_t Pitch() const { return m_smooth ? Columns() : (Columns() + 7) / 8; }

    /// Builds FreeType's form of the outline, whose origin is the window's lower left corner with y up.
    bool Trace(const PlacedGlyph& placed) {
        const VekCrv::Polycurve& outline = placed.glyph.outline;
        if (outline.size() > FT_OUTLINE_POINTS_MAX)
            return false;

        const MATRIX toWindow =
            MATRIX{kSubpixels, 0, -kSubpixels * m_window.left, 0, -kSubpixels, kSubpixels * m_window.bottom} *
            placed.toDevice;
        const auto add = [&](TamMath::Vector2d point, Tag tag) {
            const tagPOINT mapped = TamMath::ToPoint(toWindow.TransformPoint(point));
            m_points.push_back({mapped.x, mapped.y});
            m_tags.push_back(tag);
        };

        m_points.clear();
        m_tags.clear();
        m_contourEnds.clear();
        for (const Subpath& contour : Subpaths(outline)) {
            add(ToVector(contour.points.front()), FT_CURVE_TAG_ON);
            for (const Segment& segment : contour.segments()) {
                // FreeType follows a quadratic more closely, and faster, than the same curve as a cubic.
                if (segment.isCubic() && placed.glyph.quadratic) {
                    add(ToVector(segment.points[1]) * 1.5 - ToVector(segment.start()) * 0.5, FT_CURVE_TAG_CONIC);
                } else if (segment.isCubic()) {
                    add(ToVector(segment.points[1]), FT_CURVE_TAG_CUBIC);
                    add(ToVector(segment.points[2]), FT_CURVE_TAG_CUBIC);
                }
                add(ToVector(segment.end()), FT_CURVE_TAG_ON);
            }
            m_contourEnds.push_back(static_cast<ContourEnd>(m_points.size() - 1));
        }
        return true;
    }

    bool Scan() {
        // Where edges are hard, the scanner keeps a pixel of each stem that is thinner than one.
        FT_Outline outline{.n_contours = static_cast<decltype(FT_Outline::n_contours)>(m_contourEnds.size()),
                           .n_points = static_cast<decltype(FT_Outline::n_points)>(m_points.size()),
                           .points = m_points.data(),
                           .tags = m_tags.data(),
                           .contours = m_contourEnds.data(),
                           .flags = FT_OUTLINE_SMART_DROPOUTS};
        m_scanned.assign(Pitch() * Rows(), 0);
        const FT_Bitmap bitmap{.rows = static_cast<unsigned>(Rows()),
                               .width = static_cast<unsigned>(Columns()),
                               .pitch = static_cast<int>(Pitch()),
                               .buffer = m_scanned.data(),
                               .num_grays = kFullCoverage + 1,
                               .pixel_mode = static_cast<uint8_t>(m_smooth ? FT_PIXEL_MODE_GRAY : FT_PIXEL_MODE_MONO)};
        return m_face.Scan(outline, bitmap);
    }

    uint8_t ScannedAt(const uint8_t* row, size_t x) const {
        if (m_smooth)
            return row[x];
        return (row[x / 8] & (0x80 >> x % 8)) != 0 ? kFullCoverage : 0;
    }

    // The sum, so that joined letters leave no seam where they share a pixel.
    void Accumulate() const {
        const size_t step = m_target.bytesPerPixel;
        const size_t columns = Columns();
        for (size_t y = 0; y < Rows(); ++y) {
            const uint8_t* scanned = m_scanned.data() + y * Pitch();
            uint8_t* pixel = m_target.bytes.data() + (m_window.top + y) * m_target.stride + m_window.left * step;
            for (size_t x = 0; x < columns; ++x, pixel += step) {
                if (const uint8_t coverage = ScannedAt(scanned, x))
                    std::fill_n(pixel, step, Saturate<uint8_t>(*pixel + coverage));
            }
        }
    }

    Face& m_face;
    const CoveragePixels& m_target;
    const bool m_smooth;
    tagRECT m_window{};  ///< The target's pixels that the glyph can touch.
    std::vector<FT_Vector> m_points;
    std::vector<Tag> m_tags;
    std::vector<ContourEnd> m_contourEnds;
    std::vector<uint8_t> m_scanned;
};

bool FitsItsBytes(const CoveragePixels& pixels) {
    return pixels.width > 0 && pixels.height > 0 && pixels.bytesPerPixel > 0 &&
           pixels.stride / pixels.bytesPerPixel >= static_cast<size_t>(pixels.width) &&
           pixels.bytes.size() / pixels.stride >= static_cast<size_t>(pixels.height);
}

}  // namespace
}  // namespace vek::font

using namespace vek::font;

bool vek::AddTextCoverage(HACCFONT font, std::span<const CGlbChar> text, std::span<const tagPOINT> positions,
                          const MATRIX& toDevice, const CoveragePixels& pixels) {
    if (!font || !FitsItsBytes(pixels))
        return false;
    GlyphScanner scanner(*font->face, pixels, antiAliasing && rasterMode != kRasterModeAliased);
    return ForEachGlyph(*font, text, positions, toDevice, [&](const PlacedGlyph& glyph) { return scanner.Add(glyph); });
}

tagRECT vek::GetTextDeviceBox(HACCFONT font, std::span<const CGlbChar> text, std::span<const tagPOINT> positions,
                              const MATRIX& toDevice) {
    tagRECT all = TamMath::kEmptyRect;
    if (font) {
        ForEachGlyph(*font, text, positions, toDevice, [&](const PlacedGlyph& glyph) {
            TamMath::UnionRect(all, TamMath::ToRect(glyph.box));
            return true;
        });
    }
    return TamMath::IsEmpty(all) ? tagRECT{} : TamMath::SwapTopAndBottom(all);
}

bool CFMEnableAntiAliasing(bool enable) {
    return std::exchange(antiAliasing, enable);
}

uint32_t CFMSetRasterAAMode(uint32_t mode) {
    return std::exchange(rasterMode, mode);
}
