// The legacy forms of geometry, font styles and containers.
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/legacy/converters.h"
#include "vekplatform/math/rect.h"

using VekGfx::kUnitsPerLegacyUnit;

namespace {

// Converts coordinates, matrices, bitmap placements, font styles and containers between their
// legacy and current forms, mostly in pairs that undo each other up to rounding. Lengths are
// scaled by kUnitsPerLegacyUnit and matrix elements pass through 16.16 fixed point. The functions
// that take pointers do nothing when one is null.
constexpr float kFixedOne = 65536.0f;

constexpr int kFaceBits = 18;
// The face takes bits 0 to 17 and the effects bits 18 to 28; the three bits above are dropped in
// both directions.
constexpr uint32_t kFaceMask = (1u << kFaceBits) - 1;
constexpr uint32_t kEffectsMask = (1u << 11) - 1;

int32_t ToFixed(double element) {
    // 1.5 becomes 98304. Elements beyond the fixed-point range are held at its ends, not wrapped.
    return vek::Saturate(static_cast<float>(element) * kFixedOne);
}

double FromFixed(int32_t element) {
    return static_cast<float>(element) / kFixedOne;
}

// The anchor comes by value because callers take it from a rectangle that is changed here.
void MoveAnchorToOrigin(tagPOINT anchor, tagRECT& first, tagRECT& second, MATRIX& matrix) {
    // Widening before the negation keeps the lowest int32_t value from overflowing.
    first = TamMath::Translated(first, -int64_t{anchor.x}, -int64_t{anchor.y});
    second = TamMath::Translated(second, -int64_t{anchor.x}, -int64_t{anchor.y});
    // The translation acts first and gives back what the rectangles lost: with anchor (10, 20), a
    // corner there moves to (0, 0) and still lands on the same spot.
    matrix = matrix * TamMath::ConstructTranslationMatrix(anchor.x, anchor.y);
}

}  // namespace

int16_t CNVCoord32To16(int32_t length) {
    // The division drops the fraction towards zero, while CNVMatrix32To16 rounds its offsets.
    return static_cast<int16_t>(length / kUnitsPerLegacyUnit);
}

int32_t CNVCoord16To32(int16_t length) {
    return length * kUnitsPerLegacyUnit;
}

void CNVPoint32To16(const POINT32* from, POINT16* to) {
    if (from && to)
        *to = {CNVCoord32To16(from->x), CNVCoord32To16(from->y)};
}

void CNVPoint16To32(const POINT16* from, POINT32* to) {
    if (from && to)
        *to = {CNVCoord16To32(from->x), CNVCoord16To32(from->y)};
}

void CNVSize32To16(const SIZE32* from, SIZE16* to) {
    if (from && to)
        *to = {CNVCoord32To16(from->cx), CNVCoord32To16(from->cy)};
}

void CNVSize16To32(const SIZE16* from, SIZE32* to) {
    if (from && to)
        *to = {CNVCoord16To32(from->cx), CNVCoord16To32(from->cy)};
}

void CNVRect32To16(const RECT32* from, RECT16* to) {
    if (!from || !to)
        return;
    *to = {CNVCoord32To16(from->left), CNVCoord32To16(from->top), CNVCoord32To16(from->right),
           CNVCoord32To16(from->bottom)};
}

void CNVRect16To32(const RECT16* from, RECT32* to) {
    if (!from || !to)
        return;
    *to = {CNVCoord16To32(from->left), CNVCoord16To32(from->top), CNVCoord16To32(from->right),
           CNVCoord16To32(from->bottom)};
}

void CNVMatrix32To16(const MATRIX32* from, MATRIX16* to) {
    if (!from || !to)
        return;
    *to = {ToFixed(from->m11), ToFixed(from->m12), vek::Round(from->dx / kUnitsPerLegacyUnit),
           ToFixed(from->m21), ToFixed(from->m22), vek::Round(from->dy / kUnitsPerLegacyUnit)};
}

void CNVMatrix16To32(const MATRIX16* from, MATRIX32* to) {
    if (!from || !to)
        return;
    *to = {FromFixed(from->m11), FromFixed(from->m12), from->dx * double{kUnitsPerLegacyUnit},
           FromFixed(from->m21), FromFixed(from->m22), from->dy * double{kUnitsPerLegacyUnit}};
}

// Only the offsets change unit; the elements stay in floating point. The copy comes first, so both
// pointers may name the same matrix.
void CNVMatrixUnit32To16(const MATRIX* from, MATRIX* to) {
    if (!from || !to)
        return;
    *to = *from;
    to->dx /= kUnitsPerLegacyUnit;
    to->dy /= kUnitsPerLegacyUnit;
}

void CNVMatrixUnit16To32(const MATRIX* from, MATRIX* to) {
    if (!from || !to)
        return;
    *to = *from;
    to->dx *= kUnitsPerLegacyUnit;
    to->dy *= kUnitsPerLegacyUnit;
}

// The new form puts the second rectangle's left bottom corner at the origin, the old form the
// first rectangle's left top.
void CNVBitmapParamsOldtoNew(tagRECT* first, tagRECT* second, MATRIX* matrix) {
    if (first && second && matrix)
        MoveAnchorToOrigin({second->left, second->bottom}, *first, *second, *matrix);
}

void CNVBitmapParamsNewtoOld(tagRECT* first, tagRECT* second, MATRIX* matrix) {
    if (first && second && matrix)
        MoveAnchorToOrigin({first->left, first->top}, *first, *second, *matrix);
}

void CNVFontStyle32To16(const FONTSTYLE32* from, FONTSTYLE16* to) {
    if (from && to)
        *to = {*from & kFaceMask, static_cast<uint16_t>(*from >> kFaceBits & kEffectsMask)};
}

void CNVFontStyle16To32(const FONTSTYLE16* from, FONTSTYLE32* to) {
    // Face 5 with effects 3 packs to 3 * 262144 + 5 = 786437. Masking first keeps stray high bits
    // of the face out of the effects.
    if (from && to)
        *to = (from->face & kFaceMask) | (from->effects & kEffectsMask) << kFaceBits;
}

// Any nonzero host flag becomes true, and drawsShape is set to 1 without consulting the old
// record.
void CNVTOV_Container5ToXX(const TOV_CONTAINER_5* from, TOV_CONTAINER* to) {
    if (!from || !to)
        return;
    *to = {.content = vek::HandleFromValue(from->content),
           .hostFlag = from->hostFlag != 0,
           .pending = from->pending,
           .drawsShape = 1};
}
