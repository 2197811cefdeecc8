// The font manager's text on device contexts.
#include <algorithm>
#include <cmath>
#include <utility>

#include "dc/context.h"
#include "dc/ordered.h"
#include "dc/pixels/painter.h"
#include "dc/pixels/scan.h"
#include "font/handle.h"
#include "vekplatform/dc/cgi.h"
#include "vekplatform/font/font_manager.h"
#include "vekplatform/font/glyphs.h"
#include "vekplatform/font/style_bits.h"
#include "vekplatform/font/text_coverage.h"
#include "vekplatform/font/text_output.h"
#include "vekplatform/math/angle.h"
#include "vekplatform/text/encoding.h"

namespace vek::dc {
namespace {

using TamMath::Vector2d;

constexpr uint32_t kFullCoverage = 255;
/// By what share of its size a glyph's frame may be out of square and still count as text.
constexpr double kSquareTolerance = 0.002;

// Cuts the text to the number of positions, so each index into the text is valid for the positions
// too. A null font leaves the context empty, hence a context that is present implies a font. The
// spans are views and must outlive the run.
struct Run {
    Run(HACCFONT handle, std::span<const CGlbChar> characters, std::span<const tagPOINT> places)
        : font(handle),
          text(characters.first(std::min(characters.size(), places.size()))),
          positions(places),
          context(handle ? handle->dc : nullptr) {}

    /// From a glyph at the origin to the device.
    MATRIX GlyphMatrix(tagPOINT position) const {
        // Read from the right: the glyph is turned about its origin, moved to its place in the
        // caller's units, put through the font's matrix and then mapped to pixels.
        return context.toDevice() * font->matrix * TamMath::ConstructTranslationMatrix(position.x, position.y) *
               TamMath::ConstructRotationMatrix(TamMath::DRAWANGLE::ToRadians(font->info.angle));
    }

    HACCFONT font;
    std::span<const CGlbChar> text;
    std::span<const tagPOINT> positions;
    MappedContext context;
};

LOGFONTW LogicalFont(const HACCFONT__& font, int32_t em, double radians) {
    constexpr double kTenthsInTurn = 3600;
    LOGFONTW record;
    // A negative height asks for the size of the em rather than of the line cell. At least 1 is
    // used, because 0 would select a default height.
    record.lfHeight = -std::max(em, 1);
    // Angles are in tenths of a degree: a quarter turn, pi / 2, becomes 900.
    record.lfEscapement = record.lfOrientation = Round(radians / TamMath::kTwoPi * kTenthsInTurn);
    record.lfWeight = IsBoldStyle(font.info.fontStyle) ? kFontWeightBold : kFontWeightNormal;
    record.lfItalic = IsItalicStyle(font.info.fontStyle);
    CFMGetCharSet(font.info.fontId, record.lfCharSet);
    // A longer name is cut one unit short of the array, which leaves room for the terminating
    // zero.
    font.familyName.copy(record.lfFaceName.data(), record.lfFaceName.size() - 1);
    return record;
}

// Mixes channel by channel: a coverage of 0 gives the colour below, 255 the one above. Half the
// divisor is added to round to nearest: from 0 towards 1 at coverage 128 the sum is 128 + 127 =
// 255, which gives 1 where plain division would give 0.
uint32_t Blend(uint32_t below, uint32_t above, uint32_t coverage) {
    const auto channel = [&](int shift) {
        const uint32_t sum = (below >> shift & 0xFF) * (kFullCoverage - coverage) + (above >> shift & 0xFF) * coverage;
        return (sum + kFullCoverage / 2) / kFullCoverage << shift;
    };
    return channel(0) | channel(8) | channel(16);
}

// All glyphs go into one path, so the callers can scan or draw the text in one go under a single
// winding fill.
VekCrv::Polycurve DeviceOutlines(const Run& run) {
    VekCrv::Polycurve all;
    VekCrv::Polycurve outline;
    for (size_t i = 0; i < run.text.size(); ++i) {
        CFMGetCharOutline(run.font, run.text, i, outline);
        outline.TransformPoints(run.GlyphMatrix(run.positions[i]));
        all.PushBack(outline);
    }
    return all;
}

/// The text's coverage of a box of pixels, row after row from the top.
class Coverage final : SpanSink {
public:
    // Needs a box that is not empty, which BlendOnPixels checks beforehand. The bytes are sized
    // from the stride, so the stride has to stay declared ahead of them.
    Coverage(const Run& run, const tagRECT& box)
        : m_box(box), m_stride(box.right - box.left), m_bytes(m_stride * (box.bottom - box.top)) {
        // Shifts the device so that the box's corner becomes the first byte: for a box at (30,
        // 12), pixel (31, 12) is byte 1.
        const MATRIX toBox = TamMath::ConstructTranslationMatrix(-box.left, -box.top) * run.context.toDevice();
        const CoveragePixels pixels{m_bytes, box.right - box.left, box.bottom - box.top, m_stride};
        if (!AddTextCoverage(run.font, run.text, run.positions, toBox, pixels))
            ScanOutlines(run);
    }

    uint8_t At(int32_t x, int32_t y) const { return m_bytes[IndexOf(x, y)]; }

private:
    size_t IndexOf(int32_t x, int32_t y) const { return m_stride * (y - m_box.top) + (x - m_box.left); }

    /// Glyphs that are too large for the font manager get hard edges.
    void ScanOutlines(const Run& run) {
        // Starts again from zero, so that nothing the failed attempt may have written counts as
        // coverage.
        std::ranges::fill(m_bytes, 0);
        Scanner scanner;
        scanner.Reset(m_box);
        scanner.AddPath(DeviceOutlines(run));
        scanner.Scan(WINDING, *this);
    }

    // The right end is exclusive. Spans have to lie within the box, to which the scanner was
    // reset.
    void Span(int32_t y, int32_t left, int32_t right) override {
        std::fill_n(&m_bytes[IndexOf(left, y)], right - left, kFullCoverage);
    }

    tagRECT m_box;
    size_t m_stride;
    std::vector<uint8_t> m_bytes;
};

/// Lays `rgbAt(x, y)` over the pixels. False, with nothing drawn, for a recorder.
template <typename RgbAt>
bool BlendOnPixels(const Run& run, RgbAt rgbAt) {
    // The false returned here for a target without pixels is what makes the callers record the
    // text instead.
    Bitmap* pixels = run.context->target->Pixels();
    if (!pixels)
        return false;
    const State& state = run.context->state;
    const tagRECT box = Overlap(GetTextDeviceBox(run.font, run.text, run.positions, run.context.toDevice()),
                                VisibleBox(state, *pixels));
    // Text that is clipped away entirely counts as drawn; returning false would send the callers
    // on to recording.
    if (IsRectEmpty(box))
        return true;

    const Coverage coverage(run, box);
    for (int32_t y = box.top; y < box.bottom; ++y) {
        // The clip can break a row into several runs, so blending goes run by run within the box.
        // Pixels without coverage are not written, which spares them a conversion to the nearest
        // value the bitmap can hold.
        ForEachVisibleRun(state, y, box.left, box.right, [&](int32_t left, int32_t right) {
            for (int32_t x = left; x < right; ++x) {
                if (const uint8_t amount = coverage.At(x, y))
                    pixels->Set(x, y,
                                pixels->NearestValue(Blend(pixels->RgbOf(pixels->Get(x, y)), rgbAt(x, y), amount)));
            }
        });
    }
    return true;
}

bool RecordOutlines(const Run& run, COLORREF color) {
    const VekCrv::Polycurve all = DeviceOutlines(run);
    const auto brush = std::make_shared<Brush>();
    brush->record.lbColor = color;
    // Works on a copy of the state, so the context keeps its own brush, fill mode and mix mode.
    State state = run.context->state;
    state.brush = brush;
    state.fillMode = WINDING;
    state.mixMode = R2_COPYPEN;
    // Text without any outline, such as blanks, succeeds without a drawing call.
    return all.empty() || run.context->target->Draw(state, Shape{.path = all, .fill = true});
}

/// Whether glyphs reach the device only scaled and turned. Its y runs down, so theirs must be turned over.
bool KeepsShape(const MATRIX& glyph) {
    // Turned over and evenly scaled, a matrix has m22 = -m11 and m12 = m21, so both terms vanish.
    // With m11 = 2 and m22 = -2 the measure is 0 against a limit of 0.004; with m22 = -1 it is 1,
    // and the text is recorded as outlines.
    return std::hypot(glyph.m11 + glyph.m22, glyph.m12 - glyph.m21) <=
           kSquareTolerance * TamMath::Length(glyph.XAxis());
}

/// Gathers characters into texts that each lie on one baseline and are all glyph indices or all not.
class TextWriter {
public:
    TextWriter(const Run& run, COLORREF color) : m_target(*run.context->target), m_state(run.context->state) {
        const Vector2d axis = run.GlyphMatrix({}).XAxis();
        // The axis must have a length. Record makes sure of it by sending matrices with a zero
        // determinant to the outlines.
        m_direction = axis / TamMath::Length(axis);
        // The axis' y is negated because the device's y runs down while font angles count
        // anticlockwise: an axis of (0, -1), text running upwards, gives a quarter turn.
        m_text.font =
            LogicalFont(*run.font, Round(run.font->info.size * TamMath::Length(axis)), std::atan2(-axis.y, axis.x));
        m_state.textColor = color;
        m_state.backgroundMode = TRANSPARENT;
    }

    // Splits the new position into a distance along the baseline and one across it. The character
    // joins the current text if it is less than half a pixel off the baseline, does not step back
    // and is of the same kind; otherwise a new text starts at it.
    void Add(CGlbChar character, Vector2d position, int32_t width) {
        const Vector2d offset = position - m_start;
        const int32_t along = Round(offset.x * m_direction.x + offset.y * m_direction.y);
        const bool onBaseline = std::abs(offset.y * m_direction.x - offset.x * m_direction.y) < 0.5;
        const bool follows = onBaseline && along >= m_along && character.IsGlyphIndex() == m_text.glyphIndices;
        if (m_units.empty() || !follows) {
            // Comes before the new start and kind are stored, since the pending characters are
            // written with the old ones.
            Flush();
            m_start = position;
            m_along = 0;
            m_text.glyphIndices = character.IsGlyphIndex();
        } else {
            // The previous character's own width was provisional and now gives way to the real
            // distance. Positions 0, 10 and 25 with widths of 9 end as advances 10, 15 and 9.
            // Distances are measured from the text's start, so rounding errors do not add up.
            m_advances.back() = along - std::exchange(m_along, along);
        }
        m_units.push_back(character.code);
        m_advances.push_back(width);
    }

    /// The second half of a surrogate pair stays with the first, wherever it is said to stand.
    void AddSecondHalf(char16_t unit) {
        m_units.push_back(unit);
        // The zero goes in front of the last advance, which then belongs to the pair's second unit
        // and can still be replaced by the next Add: {10, 9} becomes {10, 0, 9}. An advance must
        // already be there, so a first character goes through Add.
        m_advances.insert(m_advances.end() - 1, 0);
    }

    /// Answers whether all has been written so far.
    bool Flush() {
        m_text.origin = TamMath::ToPoint(m_start);
        m_text.units = m_units;
        m_text.advances = m_advances;
        // The drawing call stands before the earlier result, so later texts are still written
        // after one has failed.
        m_succeeded = (m_units.empty() || m_target.Draw(m_state, m_text)) && m_succeeded;
        m_units.clear();
        m_advances.clear();
        return m_succeeded;
    }

private:
    Target& m_target;
    State m_state;
    Text m_text;
    Vector2d m_direction{};
    Vector2d m_start{};
    int32_t m_along = 0;
    std::u16string m_units;
    std::vector<int32_t> m_advances;
    bool m_succeeded = true;
};

// Character positions come from each glyph's matrix, while widths are scaled by the length of its
// x axis to give device pixels. The last Flush is needed because Add writes a text out when the
// next one begins.
bool RecordText(const Run& run, COLORREF color) {
    std::vector<int32_t> widths(run.text.size());
    CFMGetCharWidths(run.font, run.text, widths);
    TextWriter writer(run, color);
    for (size_t i = 0; i < run.text.size(); ++i) {
        CGlbChar character = run.text[i];
        if (i > 0 && !character.IsGlyphIndex() && IsLowSurrogate(character.code)) {
            writer.AddSecondHalf(character.code);
            continue;
        }
        // A font not set to output glyphs gets its glyph indices turned back into characters. An
        // index for which no character is found stays an index, and the change of kind makes the
        // writer start a new text.
        if (character.IsGlyphIndex() && !run.font->outputsGlyphs) {
            if (const char16_t unit = CFMGetUnicodeCharForGlyphIndex(run.font, character.code))
                character = {unit, {}};
        }
        const MATRIX glyph = run.GlyphMatrix(run.positions[i]);
        writer.Add(character, glyph.Origin(), Round(widths[i] * TamMath::Length(glyph.XAxis())));
    }
    return writer.Flush();
}

bool Record(const Run& run, COLORREF color) {
    const MATRIX glyph = run.GlyphMatrix({});
    const bool asText = glyph.Determinant() != 0 && KeepsShape(glyph);
    return asText ? RecordText(run, color) : RecordOutlines(run, color);
}

}  // namespace
}  // namespace vek::dc

using namespace vek::dc;

bool CFMOutputTextTrans(HACCFONT font, std::span<const CGlbChar> text, std::span<const tagPOINT> positions,
                        COLORREF color) {
    const Run run(font, text, positions);
    // Blending works on the pixels' channel order, hence the swap; recording takes the colour as
    // it was passed.
    const auto rgbAt = [rgb = SwapRedAndBlue(color)](int32_t, int32_t) { return rgb; };
    // The context is tested first, as both functions use it without asking.
    return run.context && (BlendOnPixels(run, rgbAt) || Record(run, color));
}

bool CFMOutputTextTransEx(HACCFONT font, std::span<const CGlbChar> text, std::span<const tagPOINT> positions,
                          const tagRECT& fillRect, vek::PaintBitmap& fill) {
    const Run run(font, text, positions);
    // Ordered so that a mirrored or turned over mapping still gives indexOf a lower and an upper
    // edge.
    const tagRECT box = OrderedRect(run.context.Map(fillRect));
    if (!run.context)
        return false;

    const vek::PaintPixels& pixels = fill.Lock();
    const auto rgbOf = [&](size_t column, size_t row) {
        const uint8_t* pixel = &pixels.bytes[row * pixels.stride + column * pixels.bytesPerPixel];
        return pixels.bytesPerPixel == 1 ? RGB(*pixel, *pixel, *pixel) : RGB(pixel[0], pixel[1], pixel[2]);
    };
    // Samples at the pixel's centre. For a box from 10 to 20 and 20 columns, x = 13 gives 3.5 * 20
    // / 10 = 7. Text that reaches beyond the rectangle repeats the edge: x = 25 gives 31, clamped
    // to 19.
    const auto indexOf = [](int32_t position, double from, double to, int32_t count) {
        // The rectangle of small text can round to no pixels at all.
        return std::clamp(vek::Saturate((position + 0.5 - from) * count / std::max(to - from, 1.0)), 0, count - 1);
    };
    const auto rgbAt = [&](int32_t x, int32_t y) {
        return rgbOf(indexOf(x, box.left, box.right, pixels.size.cx), indexOf(y, box.top, box.bottom, pixels.size.cy));
    };
    // A recorder takes a single colour, so the pixel in the middle of the fill stands for all of
    // it: column 2 and row 1 of a 5 by 3 bitmap.
    return BlendOnPixels(run, rgbAt) || Record(run, SwapRedAndBlue(rgbOf(pixels.size.cx / 2, pixels.size.cy / 2)));
}

// Uses the layer's matrix alone, without the context's mapping to pixels that the drawing calls
// add.
bool CFMGetTextMask(HACCFONT font, std::span<const CGlbChar> text, std::span<const tagPOINT> positions,
                    const vek::PaintPixels& mask) {
    return font && font->dc &&
           vek::AddTextCoverage(font, text, positions, CgiGetLPtoDPMatrix(font->dc),
                                {mask.bytes, mask.size.cx, mask.size.cy, mask.stride, mask.bytesPerPixel});
}

bool CFMGetOutputGlyphs(HACCFONT font) {
    return font && font->outputsGlyphs;
}

// The result tells whether there was a font, not what the setting was before.
bool CFMSetOutputGlyphs(HACCFONT font, bool glyphs) {
    if (font)
        font->outputsGlyphs = glyphs;
    return font != nullptr;
}

// Made on the first call and kept in the font's handle, which owns it, so the caller must not
// delete it. Size and angle come straight from the font's record, without the context's scaling,
// and later changes to them do not alter a font already made.
HFONT CFMGetHFONT(HACCFONT font) {
    if (!font)
        return nullptr;
    if (!font->deviceFont) {
        const LOGFONTW record = LogicalFont(*font, font->info.size, TamMath::DRAWANGLE::ToRadians(font->info.angle));
        font->deviceFont = vek::OwnedGdi<HFONT>(CreateFontIndirectW(record));
    }
    return font->deviceFont.get();
}
