// Hatch fills as plain lines.
//
// Each family is laid out in a space of its own, in which its lines are horizontal and the box round the shape has its
// left-bottom corner at the origin. A line starts left of that box, by as much as puts its dashes in phase.
#include "vekgfx/fill/hatch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "port/brackets.h"
#include "port/guarded.h"
#include "port/queries.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/lens.h"
#include "vekgfx/core/payload/shapes.h"
#include "vekgfx/outline/port_outline.h"
#include "vekplatform/math/angle.h"
#include "vekplatform/math/rect.h"

namespace VekGfx {
namespace {

// Far more than any device can tell apart. A hostile spacing would otherwise draw for hours.
constexpr int64_t kMaxLinesInFamily = 1 << 22;
// Nor can it show more than a few lines in one pixel. Past either limit the family is drawn as the tone it makes.
constexpr int64_t kMaxLinesPerPixel = 32;
constexpr double kClearPercent = 100.0;
constexpr std::array<NODETYPE, 2> kLineNodes{vek::kNodeStart, vek::kNodeLineEnd};

int64_t Scaled(int32_t length, double scale) {
    return vek::Saturate(length * scale + 0.5);
}

MATRIX Rotation(int64_t angle) {
    MATRIX rotation;
    UTLRotateMatrix(rotation, TamMath::DRAWANGLE::NormalizeAngle(angle));
    return rotation;
}

// The start, at or before 0, that is in phase with `x`.
int64_t StartInPhase(int64_t x, int64_t period) {
    if (period < 1)
        return std::min<int64_t>(x, 0);
    const int64_t phase = x % period;
    return phase > 0 ? phase - period : phase;
}

/// The share of the family's area that its lines cover, from 0 to 1: their width, and their dashes, against the
/// distance between them on the document. Lines of no width cover whole pixels, and so all of an area with more than
/// one to a pixel.
double CoveredShare(const TOV_OUTLINE& pen, double spacing) {
    double share = pen.width > 0 ? static_cast<double>(pen.width) / spacing : 1.0;
    if (!(share <= 1.0))
        share = 1.0;
    if (pen.IsDotDashLine()) {
        double dashes = 0, pattern = 0;
        for (size_t index = 0; index < pen.dashes.Lengths().size(); ++index) {
            pattern += pen.dashes.Lengths()[index];
            dashes += index % 2 == 0 ? pen.dashes.Lengths()[index] : 0;
        }
        if (pattern > 0)
            share *= dashes / pattern;
    }
    return std::clamp(share, 0.0, 1.0);
}

struct Hatcher {
    UDI_RC DrawFamily(const TOV_HATCHLINE& family) const;
    UDI_RC DrawTone(const TOV_OUTLINE& pen, double spacing) const;
    TamMath::vector2dT<int64_t> OriginOf(const TOV_HATCHLINE& family, const MATRIX& toTurned) const;
    UDI_RC DrawLine(const TOV_OUTLINE& pen, const TamMath::Bounds& line, int32_t margin, const MATRIX& place) const;

    IUDI& port;
    vek::PathView path;
    const TOV_HATCHFILL& hatch;
    tagRECT box;
    MATRIX toDocument;
    MATRIX fromDocument;
    bool portDashes;
    /// The part of `box` that the port shows, when it says; lines that stay outside it are not drawn.
    std::optional<tagRECT> visible;
    /// The width and the height of that part in device pixels.
    tagSIZE visiblePixels{};
};

// A point of one line of the family, in the turned space.
TamMath::vector2dT<int64_t> Hatcher::OriginOf(const TOV_HATCHLINE& family, const MATRIX& toTurned) const {
    TamMath::vector2dT<int64_t> origin{Scaled(family.origin.x, hatch.lengthScale),
                                       Scaled(family.origin.y, hatch.lengthScale)};
    const auto moveTo = [&](tagPOINT anchor) {
        const tagPOINT turned = toTurned.TransformPoint(anchor);
        origin += {turned.x, turned.y};
    };
    if (hatch.flags & TOV_HATCHFILL::kOriginFollowsMatrix)
        moveTo({vek::Saturate(toDocument.dx), vek::Saturate(toDocument.dy)});
    if (!(hatch.flags & TOV_HATCHFILL::kKeepMatrixAnchor))
        moveTo({box.left, box.bottom});
    return origin;
}

UDI_RC Hatcher::DrawFamily(const TOV_HATCHLINE& family) const {
    const int64_t spacing = Scaled(family.spacing, hatch.lengthScale);
    if (family.spacing < 1 || spacing < 1)
        return UDIRC_OK;

    TOV_OUTLINE pen = family.outline;
    pen.width = static_cast<int32_t>(Scaled(pen.width, hatch.penWidthScale));
    if (pen.IsDotDashLine() && !portDashes)
        pen.SetMiterLimit(TOV_OUTLINE::kMetricMiterAngle);

    const MATRIX toTurned = Rotation(-int64_t{family.angle}) * fromDocument;
    const tagRECT area = TamMath::GetTransformedBBox(box, toTurned);
    const MATRIX place =
        toDocument * Rotation(family.angle) * TamMath::ConstructTranslationMatrix(area.left, area.bottom);
    const int64_t length = TamMath::GetRectWidth(area);
    int64_t end = TamMath::GetRectHeight(area) + pen.width;
    // Lines that pass below what is shown are stepped over, those above it left out.
    int64_t shownFrom = INT64_MIN;
    if (visible) {
        const tagRECT shown = TamMath::GetTransformedBBox(*visible, toTurned);
        shownFrom = int64_t{shown.bottom} - area.bottom - pen.width;
        end = std::min(end, int64_t{shown.top} - area.bottom + pen.width);
    }
    // Those of a wide pen reach what is shown from afar.
    const int64_t lines = (end - std::max<int64_t>(shownFrom, 0)) / spacing;
    const TamMath::Vector2d along = place.XAxis();
    const double alongLength = std::hypot(along.x, along.y);
    // They cross what is shown over as many pixels as it spans across them.
    const double across = (visiblePixels.cx * std::abs(along.y) + visiblePixels.cy * std::abs(along.x)) / alongLength;
    if (lines > kMaxLinesInFamily || (visible && static_cast<double>(lines) > kMaxLinesPerPixel * (across + 1))) {
        // The pen is as wide on the document as it says, but the lines lie apart by the spacing as the fill's
        // matrix maps it: the area of the cell between two lines over the length of the line that bounds it.
        return DrawTone(pen, static_cast<double>(spacing) * std::abs(place.Determinant()) / alongLength);
    }

    const int64_t period = pen.IsDotDashLine() ? COUTL_GetDotPatternLength(family.outline) : length;
    const int64_t stagger = period > 0 ? Scaled(family.stagger, hatch.lengthScale) % period : 0;
    const auto origin = OriginOf(family, toTurned) - TamMath::vector2dT<int64_t>{area.left, area.bottom};
    // Back from the line through the origin to the last one at or above the area's bottom, and one more below that.
    // The first line starts a stagger back from the start in phase with the line above it.
    const int64_t linesBack = origin.y / spacing + 1;
    int64_t x = std::min<int64_t>(origin.x, 0);
    if (period > 0) {
        x = StartInPhase(origin.x - (linesBack - 1) % period * stagger, period) - stagger;
        // A line that started right of the area would leave a gap there.
        if (x > 0)
            x -= period;
    }
    int64_t y = origin.y - linesBack * spacing;
    if (shownFrom > y) {
        const int64_t passed = (shownFrom - y) / spacing;
        y += passed * spacing;
        x = StartInPhase(x + (period > 0 ? passed % period * stagger : 0), period);
    }
    for (; y < end; y += spacing, x = StartInPhase(x + stagger, period)) {
        const auto height = static_cast<double>(y);
        const TamMath::Bounds line{static_cast<double>(x), height, static_cast<double>(length), height};
        if (const UDI_RC result = DrawLine(pen, line, family.outline.width / 2, place); result != UDIRC_OK)
            return result;
    }
    return UDIRC_OK;
}

// The shape in the lines' colour, over what lies below by the share that they cover.
UDI_RC Hatcher::DrawTone(const TOV_OUTLINE& pen, double spacing) const {
    const double share = CoveredShare(pen, spacing);
    if (share <= 0)
        return UDIRC_OK;
    const TOV_FILL tone(pen.color, pen.screen);
    const TOV_FILL uniform(CLR_COLORSPEC::MakeGRAY(255));
    TOV_LENS transparency{.kind = LensKind::Bitmap};
    transparency.bitmap.fill = const_cast<TOV_FILL*>(&uniform);
    transparency.bitmap.startPercent = transparency.bitmap.endPercent = kClearPercent * (1 - share);
    const TOV_OUTLINE none;
    DISPATTRIB bundle(&tone, &none, share < 1 ? &transparency : nullptr);
    tagRECT toneBox = box;
    return Send(port, UDI_POLYCURVE(&bundle, path, &toneBox));
}

UDI_RC Hatcher::DrawLine(const TOV_OUTLINE& pen, const TamMath::Bounds& line, int32_t margin,
                         const MATRIX& place) const {
    const std::array ends{TamMath::ToPoint(place.TransformPoint(TamMath::Vector2d{line.left, line.top})),
                          TamMath::ToPoint(place.TransformPoint(TamMath::Vector2d{line.right, line.top}))};
    if (pen.IsDotDashLine() && !portDashes)
        return COUTL_OutlineShape(&port, kLineNodes.data(), ends.data(), ends.size(), &pen, 1) ? UDIRC_OK
                                                                                               : UDIRC_FAILED;

    const TamMath::Bounds covered{line.left - margin, line.top + margin, line.right + margin, line.bottom - margin};
    tagRECT lineBox = TamMath::ToRect(TamMath::GetTransformedBBox(covered, place));
    DISPATTRIB bundle(nullptr, &pen);
    return Send(port, UDI_POLYCURVE(&bundle, {ends, kLineNodes}, &lineBox));
}

UDI_RC DrawBackground(IUDI& port, vek::PathView path, const TOV_HATCHFILL& hatch, tagRECT box) {
    if (hatch.background.IsInvalid())
        return UDIRC_OK;
    const TOV_FILL fill(hatch.background, hatch.screen);
    const TOV_OUTLINE none;
    DISPATTRIB bundle(&fill, &none);
    return Send(port, UDI_POLYCURVE(&bundle, path, &box));
}

UDI_RC DrawHatch(IUDI& capabilities, IUDI& port, vek::PathView path, const TOV_HATCHFILL& hatch, const tagRECT& box,
                 MATRIX matrix) {
    if (const UDI_RC result = DrawBackground(port, path, hatch, box); result != UDIRC_OK)
        return result;
    if (!(hatch.flags & TOV_HATCHFILL::kKeepMatrixAnchor))
        UTLTranslateMatrix(matrix, box.left, box.bottom);
    // A port that cannot clip gets its lines cut by a filter, which would restart their dashes.
    Hatcher hatcher{port, path, hatch, box, matrix, matrix, CanDraw(capabilities, kEffectClipRegion)};
    if (!hatcher.fromDocument.Invert())
        return UDIRC_FAILED;

    const ScopedClip clip(port, path);
    UDI_RC result = clip.result();
    if (const std::optional<tagRECT> clipBox = AskClipBox(port); clipBox && result == UDIRC_OK) {
        tagRECT shown = TamMath::Upward(*clipBox);
        if (!TamMath::IntersectRect(shown, box))
            return result;
        hatcher.visible = shown;
        const tagSIZE pixels = AskDeviceSize(port, shown);
        hatcher.visiblePixels = {std::max(0, pixels.cx), std::max(0, pixels.cy)};
    }
    for (auto family = hatch.lines.begin(); family != hatch.lines.end() && result == UDIRC_OK; ++family)
        result = hatcher.DrawFamily(*family);
    return result;
}

}  // namespace
}  // namespace VekGfx

UDI_RC RenderHatchFill(IUDI* capabilities, IUDI* output, uint32_t count, const tagPOINT* points, const NODETYPE* types,
                       const DISPATTRIB* bundle, const tagRECT* box, const MATRIX* matrix) {
    const vek::PathView path(points, types, count);
    const TOV_FILL* fill = SimpleFillOrNull(bundle);
    if (!capabilities || !output || path.empty() || !fill || fill->GetType() != TovFillType::Hatch || !box || !matrix)
        return UDIRC_BADPARAM;
    return VekGfx::Guarded([&] {
        return VekGfx::DrawHatch(*capabilities, *output, path, fill->GetHatch(), TamMath::Upward(*box), *matrix);
    });
}
