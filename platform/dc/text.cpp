// Text in the selected font: its measures, its scaling to pixels and its alignment.
#include <cmath>
#include <numeric>

#include "dc/context.h"
#include "dc/typesetter.h"
#include "vekplatform/dc/drawing.h"

namespace vek::dc {
namespace {

using TamMath::Vector2d;

/// A size that is not 0 stays so, since 0 asks for the default.
int32_t ScaledSize(int32_t size, double scale) {
    // The absolute value of the scale keeps a mirrored mapping from changing the sign of the size,
    // by which a height tells the Typesetter whether it measures the em or the cell. A size of -12
    // at a scale of 0.02 gives -0.24, rounds to 0 and comes back as -1.
    const int32_t scaled = Round(size * std::abs(scale));
    return scaled != 0 ? scaled : (size > 0) - (size < 0);
}

/// The sums are rounded, so that errors do not add up along the line.
std::vector<int32_t> ScaledAdvances(std::span<const int32_t> advances, double scale) {
    // Each result is the difference of two rounded running sums. Advances of 5, 5, 5 at a scale of
    // 0.5 have their ends at 3, 5 and 8 and give 3, 2, 3. Rounded one by one they would give 3, 3,
    // 3, a pixel too long.
    std::vector<int32_t> scaled;
    double sum = 0;
    for (const int32_t advance : advances) {
        const double start = std::round(sum * scale);
        sum += advance;
        scaled.push_back(Saturate(std::round(sum * scale) - start));
    }
    return scaled;
}

/// Where the text starts from its reference point, along the baseline and up.
Vector2d AlignmentOffset(uint32_t alignment, const Typesetter& typesetter, double length) {
    const FontMetrics& metrics = typesetter.metrics();
    // TA_CENTER contains the bit of TA_RIGHT, and TA_BASELINE that of TA_BOTTOM, so each field is
    // masked out and compared as a whole; a test of single bits would take centred text for
    // right-aligned.
    const uint32_t across = alignment & TA_CENTER;
    const uint32_t upright = alignment & TA_BASELINE;
    // The rise is in units of the opened face and needs the scale, while `length` is in pixels
    // already. Text aligned at its top starts an ascent below the reference point, text aligned at
    // its bottom a descent above it.
    const int32_t rise = upright == TA_BASELINE ? 0 : upright == TA_BOTTOM ? metrics.descent : -metrics.ascent;
    return {across == TA_CENTER ? -length / 2 : across == TA_RIGHT ? -length : 0, rise * typesetter.scale().y};
}

// The first point is added again as the closing node, so a contour of n points becomes n + 1
// nodes. A contour must have at least one point.
void AddContours(const Typesetter::Contours& contours, VekCrv::Polycurve& path) {
    for (const auto& contour : contours) {
        // The start is told by the address of the point, so a later point with the same
        // coordinates does not begin a new figure. This needs the loop to go by reference.
        for (const Vector2d& point : contour)
            path.PushBack(TamMath::ToPoint(point), &point == contour.data() ? kClosedStartNode : kLineNode);
        path.PushBack(TamMath::ToPoint(contour.front()), kClosingLineNode);
    }
}

/// The state's extra space after every character and at the breaks of text whose advances are the font's.
void AddSpacing(const State& state, std::u16string_view units, bool glyphIndices, double scale,
                std::vector<int32_t>& advances) {
    // The extra is scaled as a running sum too: 1 unit at a scale of 0.5 adds 1, 0, 1, 0 pixels.
    if (state.characterExtra != 0) {
        const std::vector<int32_t> extra(advances.size(), state.characterExtra);
        const std::vector<int32_t> scaled = ScaledAdvances(extra, scale);
        for (size_t i = 0; i < advances.size(); ++i)
            advances[i] = Saturate(int64_t{advances[i]} + scaled[i]);
    }
    if (state.breakCount <= 0 || state.breakExtra == 0 || glyphIndices)
        return;
    // Each break gets its share of the whole, the shares rounded so that they add up to it.
    const double whole = double(state.breakExtra) * scale;
    // An extra of 10 pixels over 3 breaks has its limits at 0, 3, 7 and 10, so the spaces grow by
    // 3, 4 and 3. Spaces after the first `breakCount` get nothing, and a text with fewer spaces
    // takes up just the shares of those it has.
    int32_t breaks = 0;
    for (size_t i = 0; i < units.size() && breaks < state.breakCount; ++i) {
        if (units[i] != u' ')
            continue;
        const double before = std::round(whole * breaks / state.breakCount);
        ++breaks;
        const double after = std::round(whole * breaks / state.breakCount);
        advances[i] = Saturate(advances[i] + (after - before));
    }
}

}  // namespace

bool MappedContext::TextOut(tagPOINT point, std::u16string_view units, std::span<const int32_t> advances,
                            bool glyphIndices) const {
    // Given advances must cover all the units; surplus ones are ignored further down.
    if (!m_context || (!advances.empty() && advances.size() < units.size()))
        return false;
    State& state = m_context->state;
    Text text{.font = state.font->record, .units = units, .glyphIndices = glyphIndices};
    // Only this copy of the record is scaled. The Typesetter is built from it, so the font's own
    // advances come out in device pixels, and just those of the caller still need scaling.
    text.font.lfHeight = ScaledSize(text.font.lfHeight, m_toDevice.m22);
    text.font.lfWidth = ScaledSize(text.font.lfWidth, m_toDevice.m11);
    const Typesetter typesetter(text.font);
    if (!typesetter)
        return false;

    const double across = std::abs(m_toDevice.m11);
    std::vector<int32_t> deviceAdvances = advances.empty() ? typesetter.Advances(units, glyphIndices)
                                                           : ScaledAdvances(advances.first(units.size()), across);
    // Spacing has to be added before the length is summed, or the alignment would leave it out.
    if (advances.empty())
        AddSpacing(state, units, glyphIndices, across, deviceAdvances);
    text.advances = deviceAdvances;
    const double length = std::accumulate(deviceAdvances.begin(), deviceAdvances.end(), 0.0);

    // The current position is kept in device pixels, so it is used without mapping, and `point` is
    // then ignored.
    const bool usesPosition = (state.textAlignment & TA_UPDATECP) != 0;
    const MATRIX baseline = BaselineMatrix(text.font, usesPosition ? state.position : Map(point));
    const Vector2d offset = AlignmentOffset(state.textAlignment, typesetter, length);
    // The offset is taken along the baseline, so turned text is aligned in its own direction. With
    // a length of 100, the x of the new position below is 100 for left-aligned text, 100 - 200 =
    // -100 for right-aligned and 0 for centred.
    text.origin = TamMath::ToPoint(baseline.TransformPoint(offset));
    // The position goes to the other end of the text; that of centred text stays.
    if (usesPosition)
        state.position = TamMath::ToPoint(baseline.TransformPoint(Vector2d{length + 2 * offset.x, 0}));

    if (m_context->pathStage != PathStage::Open)
        return m_context->target->Draw(state, text);
    AddContours(typesetter.Glyphs(text), m_context->path);
    AddContours(typesetter.Rules(text), m_context->path);
    // The contours just added are all closed, so no figure is left to continue.
    m_context->figureIsOpen = false;
    return true;
}

}  // namespace vek::dc

using namespace vek::dc;

bool ExtTextOutW(HDC dc, int32_t x, int32_t y, std::u16string_view text, std::span<const int32_t> advances) {
    return MappedContext(dc).TextOut({x, y}, text, advances);
}

bool GetTextMetricsW(HDC dc, TEXTMETRICW& metrics) {
    const auto context = Find<Context>(dc);
    if (!context)
        return false;
    // The record is used without the device mapping that TextOut applies, so the measures are in
    // the units of the record.
    const Typesetter typesetter(context->state.font->record);
    if (!typesetter)
        return false;

    const vek::FontMetrics& face = typesetter.metrics();
    const TamMath::Vector2d scale = typesetter.scale();
    metrics.tmHeight = vek::Round((face.ascent + face.descent) * scale.y);
    metrics.tmAscent = vek::Round(face.ascent * scale.y);
    // The descent is the remainder, so that ascent and descent add up to the height. With 10.4 and
    // 3.4 the height is 14 and the ascent 10, which leaves 4, where rounding would give 3.
    metrics.tmDescent = vek::Saturate(int64_t{metrics.tmHeight} - metrics.tmAscent);
    metrics.tmInternalLeading = vek::Saturate(int64_t{metrics.tmHeight} - vek::Round(typesetter.em()));
    metrics.tmExternalLeading = vek::Round(face.lineGap * scale.y);
    metrics.tmAveCharWidth = vek::Round(face.averageWidth * scale.x);
    metrics.tmMaxCharWidth = vek::Round(face.maximumWidth * scale.x);
    return true;
}
