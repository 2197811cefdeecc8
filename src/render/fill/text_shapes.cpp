// Characters as poly-curves or bars.
#include "vekgfx/fill/text_shapes.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <span>

#include "port/brackets.h"
#include "port/guarded.h"
#include "port/queries.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/outline/pen.h"
#include "vekplatform/font/glyphs.h"
#include "vekplatform/math/matrix.h"

namespace VekGfx {
namespace {

using vek::Saturate;

/// In device pixels. Larger glyphs are cheaper to fill as shapes than to hold as masks.
constexpr double kLargestDeviceText = 500;

/// A host's own back end, for which the engine has no name.
constexpr auto kPortTypeHostText = static_cast<UDIPORT_TYPE>(20);

constexpr UDIPORT_TYPE kPortsThatKeepText[] = {
    UDIPORT_WMFDISPLAY,      UDIPORT_EMF,           UDIPORT_RECORDER, UDIPORT_ORB,       UDIPORT_GENERIC,
    kPortTypeHostUnscreened, kPortTypeHostClipping, UDIPORT_CALLBACK, kPortTypeHostText,
};

/// The pixels that a logical vector spans, whichever way the port turns it.
double DeviceLength(const IUDI& port, tagPOINT vector) {
    tagPOINT ends[] = {{0, 0}, vector};
    port.LogToDev(2, ends, ends);
    return TamMath::Distance(TamMath::ToVector(ends[0]), TamMath::ToVector(ends[1]));
}

/// Turns a glyph about its origin, moves it to `position` and maps it, rounding once.
void PlaceGlyph(VekCrv::Polycurve& outline, int32_t rotation, const MATRIX& matrix, tagPOINT position) {
    MATRIX inText;
    UTLRotateMatrix(inText, rotation);
    UTLTranslateMatrix(inText, position.x, position.y);
    outline.TransformPoints(matrix * inText);
}

/// A box in text space with room for any ordinary glyph at `position` and its stroke.
tagRECT GenerousCharacterBox(tagPOINT position, int64_t size, int64_t penWidth) {
    return {Saturate(position.x - size - penWidth), Saturate(position.y + size + size / 2 + penWidth),
            Saturate(position.x + 2 * size + penWidth), Saturate(position.y - size - penWidth)};
}

struct BarPaint {
    CLR_COLORSPEC color;
    int32_t overprint = 0;
    bool filled = true;
};

std::optional<BarPaint> BarPaintOf(const DISPATTRIB* attrib) {
    const TOV_FILL* fill = SimpleFillOrNull(attrib);
    if (fill && fill->GetType() == TovFillType::Uniform)
        return BarPaint{fill->GetUniform().color, static_cast<int32_t>(fill->GetUniform().screen.overprint)};
    if (fill && !fill->IsNone())
        return BarPaint{CLR_COLORSPEC::MakeRGB(0, 0, 0)};
    if (const TOV_OUTLINE* outline = SimpleOutlineOrNull(attrib))
        return BarPaint{outline->color, static_cast<int32_t>(outline->screen.overprint), false};
    return std::nullopt;
}

/// A stretch of characters on one baseline, each counted as an em wide.
struct Bar {
    Bar(tagPOINT first, int64_t em) : start(first), end(first.x + em), size(em) {}

    /// Takes in the next character unless it lies on another line, before the start, or more than an em further on.
    bool Extend(tagPOINT next) {
        if (next.y != start.y || next.x < start.x || next.x - end > size)
            return false;
        end = next.x + size;
        return true;
    }

    tagPOINT start;
    int64_t end;
    int64_t size;
};

/// The bar covers the middle third of the em.
void DrawBar(IUDI& port, const Bar& bar, const MATRIX& matrix, const BarPaint& paint) {
    const int32_t left = bar.start.x;
    const int32_t right = Saturate(bar.end);
    const int32_t bottom = Saturate(bar.start.y + bar.size / 3);
    const int32_t top = Saturate(bar.start.y + 2 * bar.size / 3);
    tagPOINT corners[] = {{left, bottom}, {left, top}, {right, top}, {right, bottom}, {left, bottom}};
    UTLTransformPoint(corners, matrix);

    const ScopedOverprint overprint(port, paint.overprint, CloseIf::Always);
    if (paint.filled)
        port.PolyFill(corners, std::size(corners), &paint.color);
    else
        port.PolyLine(corners, std::size(corners), &paint.color);
}

void DrawBars(IUDI& port, std::span<const tagPOINT> positions, int32_t size, const MATRIX& matrix,
              const BarPaint& paint) {
    for (auto next = positions.begin(); next != positions.end();) {
        Bar bar(*next++, size);
        while (next != positions.end() && bar.Extend(*next))
            ++next;
        DrawBar(port, bar, matrix, paint);
    }
}

}  // namespace
}  // namespace VekGfx

using namespace VekGfx;

bool UDIShouldConvertTextToCurves(void* port, int32_t size, const MATRIX& matrix) {
    if (!port || std::ranges::count(kPortsThatKeepText, PortOf(port).GetPortType()) != 0)
        return false;
    return DeviceLength(PortOf(port), {0, CFMGetTransformedSize(size, matrix)}) > kLargestDeviceText;
}

VekCrv::Polycurve CTEXTGetCharOutline(HACCFONT font, CGlbChar character, int32_t rotation, const MATRIX& matrix,
                                      tagPOINT position) {
    VekCrv::Polycurve outline;
    if (CFMGetCharOutline(font, character, outline))
        PlaceGlyph(outline, rotation, matrix, position);
    return outline;
}

int CTEXTRenderCharsAsPolyCurves(IUDI* port, HACCFONT font, const TXT_FontInfo* info, const CGlbChar* characters,
                                 uint32_t count, const tagPOINT* positions, const MATRIX& matrix, int32_t rotation,
                                 DISPATTRIB* attrib, tagRECT* box, tagRECT* secondBox) {
    return GuardedOr(0, [&] {
        const int32_t penWidth = COUTL_GetPenWidthFromOutline(SimpleOutlineOrNull(attrib));
        VekCrv::Polycurve outline;
        for (uint32_t i = 0; i < count; ++i) {
            const tagRECT reach = GenerousCharacterBox(positions[i], info->size, penWidth);
            if (!AskRectVisible(*port, TamMath::GetTransformedBBox(reach, matrix)))
                continue;
            if (!CFMGetCharOutline(font, {characters, count}, i, outline) || outline.empty())
                continue;
            PlaceGlyph(outline, rotation, matrix, positions[i]);

            const ScopedFillMode winding(*port, kFillModeWinding);
            if (Send(*port, UDI_POLYCURVE(attrib, outline.view(), box, secondBox ? secondBox : box)) != UDIRC_OK)
                return false;
        }
        return true;
    });
}

int CTEXTIsTextTooSmall(IUDI* port, const TXT_FontInfo* info, const MATRIX& matrix, int32_t threshold) {
    const int32_t em = Saturate(static_cast<float>(info->size) * matrix.GetMaximumMatrixVectorScale());
    return DeviceLength(*port, {em, 0}) <= threshold || DeviceLength(*port, {0, em}) <= threshold;
}

int CTEXTRenderCharsAsBars(IUDI* port, HACCFONT font, const TXT_FontInfo* info, const CGlbChar* characters,
                           uint32_t count, const tagPOINT* positions, const MATRIX& matrix, const DISPATTRIB* attrib) {
    return GuardedOr(0, [&] {
        const std::optional<BarPaint> paint = BarPaintOf(attrib);
        if (!paint)
            return true;
        // Text that could not be drawn at a readable size gets no bars either.
        std::vector<int32_t> widths(count);
        if (!CFMGetCharWidths(font, {characters, count}, widths))
            return false;
        DrawBars(*port, {positions, count}, info->size, matrix, *paint);
        return true;
    });
}
