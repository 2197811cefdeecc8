// The legacy forms of colours, screens and fills.
#include <algorithm>
#include <cstddef>

#include "core/legacy/narrowing.h"
#include "vekplatform/text/encoding.h"
#include "vekplatform/text/string.h"

using namespace VekGfx;

namespace {

// Converts colour, screen, tiling and fill records between their 16-bit forms and wider ones, and
// measures a 16-bit fill from its type. The converters do nothing when either pointer is null, and
// leave the rules for single values to Narrow, Widen and the angle helpers. A fountain conversion
// first clears the target and settles its stop count in CopyPlainFountainFields, then sets the
// fields whose values change, then converts that many stops. The size calculation limits the stop
// count in the same way, so both agree on how many stops a record holds.
constexpr uint32_t kTypeWordSize = sizeof(TovFillType);
constexpr uint32_t kColorBitmapRecordSize = 50;
constexpr uint32_t kVectorRecordSize = 30;

// The count comes from the record and may lie outside the stop array. A claimed -3 becomes 0, and
// anything above kMaxLegacyFountainStops becomes that maximum, so loops over the result stay
// inside the array.
int16_t UsableStopCount(int16_t claimed) {
    return std::clamp<int16_t>(claimed, 0, kMaxLegacyFountainStops);
}

/// Starts a fountain of the other form with the fields that keep their values.
template <class From, class To>
void CopyPlainFountainFields(const From& from, To& to) {
    // This clears the whole target, so it has to come before every other assignment. Stops past
    // the count stay zero.
    ZeroRecord(to);
    to.type = from.type;
    to.padding = from.padding;
    to.centerOffsetX = static_cast<int16_t>(from.centerOffsetX);
    to.centerOffsetY = static_cast<int16_t>(from.centerOffsetY);
    to.steps = from.steps;
    to.blendMode = from.blendMode;
    to.stopCount = UsableStopCount(from.stopCount);
}

uint32_t RecordSize(const TOV_FILL16& fill) {
    switch (fill.type) {
        case TovFillType::Uniform: return sizeof(TOV_UNIFORMFILL16);
        case TovFillType::Fountain:
            // Counts the bytes up to the stop array plus the stops in use, not the full array: a
            // fountain with 3 stops adds 3 * sizeof(TOV_FOUNTCOLOR16).
            return offsetof(TOV_FOUNTAINFILL16, stops) +
                   UsableStopCount(fill.fountain.stopCount) * sizeof(TOV_FOUNTCOLOR16);
        case TovFillType::PostScript: return sizeof(TOV_PSFILL16);
        case TovFillType::MonoBitmap:
        case TovFillType::MonoBitmapFixed: return sizeof(TOV_MONOBMPFILL16);
        case TovFillType::ColorBitmap: return kColorBitmapRecordSize;
        case TovFillType::Vector: return kVectorRecordSize;
        // A texture is measured as a vector record followed by its texture details.
        case TovFillType::Texture: return kVectorRecordSize + sizeof(TOV_TXRINFO16);
        // An unknown type adds nothing, so CNVTOV_GetFillSize16 then returns the size of the type
        // word alone.
        default: return 0;
    }
}

}  // namespace

void CNVColorSpec32To16(const TOV_COLORSPEC32* from, TOV_COLORSPEC16* to) {
    if (from && to)
        *to = Narrow(*from);
}

void CNVColorSpec16To32(const TOV_COLORSPEC16* from, TOV_COLORSPEC32* to) {
    if (from && to)
        *to = Widen(*from);
}

void CNVScreenSpec32To16(const CLR_SCREENSPEC32* from, CLR_SCREENSPEC16* to) {
    if (from && to)
        *to = Narrow(*from);
}

void CNVScreenSpec16To32(const CLR_SCREENSPEC16* from, CLR_SCREENSPEC32* to) {
    if (from && to)
        *to = Widen(*from);
}

// Only the width and height are coordinates that change scale; the offsets and flags pass through
// unchanged.
void CNVTOV_Tiling32To16(const TOV_TILING32* from, TOV_TILING16* to) {
    if (!from || !to)
        return;
    *to = {CNVCoord32To16(from->width),
           CNVCoord32To16(from->height),
           from->xOffset,
           from->yOffset,
           from->rowOffset,
           from->flags};
}

void CNVTOV_Tiling16ToCurrent(const TOV_TILING16* from, TOV_TILING* to) {
    if (!from || !to)
        return;
    *to = {CNVCoord16To32(from->width),
           CNVCoord16To32(from->height),
           from->xOffset,
           from->yOffset,
           from->rowOffset,
           from->flags};
}

void CNVTOV_UniformFill32To16(const TOV_UNIFORMFILL32* from, TOV_UNIFORMFILL16* to) {
    if (from && to)
        *to = {Narrow(from->color), Narrow(from->screen)};
}

void CNVTOV_UniformFill16To32(const TOV_UNIFORMFILL16* from, TOV_UNIFORMFILL32* to) {
    if (from && to)
        *to = {Widen(from->color), Widen(from->screen)};
}

void CNVTOV_FountainColor32To16(const TOV_FOUNTCOLOR32* from, TOV_FOUNTCOLOR16* to) {
    if (from && to)
        *to = {Narrow(from->color), from->position};
}

void CNVTOV_FountainColor16To32(const TOV_FOUNTCOLOR16* from, TOV_FOUNTCOLOR32* to) {
    if (!from || !to)
        return;
    // Whatever the wider stop holds besides colour and position must not keep old bytes.
    ZeroRecord(*to);
    to->color = Widen(from->color);
    to->position = from->position;
}

void CNVTOV_FountainFill32To16(const TOV_FOUNTAINFILL32* from, TOV_FOUNTAINFILL16* to) {
    if (!from || !to)
        return;
    CopyPlainFountainFields(*from, *to);
    to->screen = Narrow(from->screen);
    to->angle = NarrowAngle(from->angle);
    // Runs to the target's count, which is already limited; the source's own count may be larger
    // than the array.
    for (int i = 0; i < to->stopCount; ++i)
        CNVTOV_FountainColor32To16(&from->stops[i], &to->stops[i]);
}

void CNVTOV_FountainFill16To32(const TOV_FOUNTAINFILL16* from, TOV_FOUNTAINFILL32* to) {
    if (!from || !to)
        return;
    CopyPlainFountainFields(*from, *to);
    to->screen = Widen(from->screen);
    to->angle = WidenAngle(from->angle);
    // CopyPlainFountainFields has left this at zero and copies no value for it, so the midpoint is
    // set explicitly, after the clearing.
    to->blendRateValue = CLR_FOUNTCOLOR::kCenteredMidpoint;
    for (int i = 0; i < to->stopCount; ++i)
        CNVTOV_FountainColor16To32(&from->stops[i], &to->stops[i]);
}

// Unlike the fountain converters, this does not clear the target first, so anything not assigned
// here keeps its earlier value.
void CNVTOV_MonoBmpFill16ToCurrent(const TOV_MONOBMPFILL16* from, TOV_MONOBMPFILL* to) {
    if (!from || !to)
        return;
    to->bitmap = vek::HandleFromValue(from->bitmap);
    CNVTOV_Tiling16ToCurrent(&from->tiling, &to->tiling);
    to->foreground = Widen(from->foreground);
    to->background = Widen(from->background);
    to->screen = Widen(from->screen);
}

void CNVTOV_PostScript16ToCurrent(const TOV_PSFILL16* from, TOV_PSFILL* to) {
    // The count is forced into 0 to kMaxParameters, while the parameters are copied as a whole
    // whatever the count says.
    if (from && to)
        *to = {from->functionId, std::clamp<int16_t>(from->parameterCount, 0, TOV_PSFILL::kMaxParameters),
               from->parameters};
}

void CNVTOV_TxrInfo16ToCurrent(const TOV_TXRINFO16* from, TOV_TXRINFO* to) {
    if (!from || !to)
        return;
    ZeroRecord(*to);
    to->id = from->id;
    to->hostValues = from->hostValues;
    // The names are ANSI text in the old record and have to be decoded, so they cannot be copied
    // as bytes.
    for (size_t i = 0; i < to->names.size(); ++i)
        TamUtl::StringCopy(to->names[i], TamUtils::DataEncoding::AnsiDecode(vek::TextIn(from->names[i])));
    to->parameterCount = std::min(from->parameterCount, TOV_TXRINFO::kMaxParameters);
    to->parameters = from->parameters;
}

// The id is unsigned, so widening adds no sign: 0xFFFF stays 65535.
uint32_t CNVidTmpFile16To32(uint16_t id) {
    return id;
}

uint32_t CNVTOV_GetFillSize16(const TOV_FILL16* fill) {
    // Without a fill to inspect, the answer is the size of the complete 16-bit record.
    return fill ? kTypeWordSize + RecordSize(*fill) : sizeof(TOV_FILL16);
}
