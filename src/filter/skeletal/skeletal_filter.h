// The skeletal filter bends a picture along a stroke. Figures and text become curves on the way, and images are
// resampled. The display-list playback (src/displaylist) lays a recorded drawing along strokes with it.
#pragma once

#include "filter/glyph_text.h"
#include "filter/skeletal/stroke_mapping.h"
#include "vekgfx/core/payload.h"
#include "vekgfx/port/udi.h"

class CSkeletalFilter final : public IUDI {
public:
    using IUDI::ObjectConductor;

    /// From left to right `pictureRect` will run over the fractions `rangeStart` to `rangeEnd` of each stroke, with
    /// its height times `widthScale`. An end outside the stroke is the stroke's own; an empty range is all of it.
    CSkeletalFilter(const tagRECT& pictureRect, double widthScale, double rangeStart, double rangeEnd);

    /// What follows is bent along `stroke`, which stays the caller's. `UDIRC_BADPARAM` for null.
    UDI_RC SetStroke(const CCrvStroke* stroke);

    int CanDoEffect(uint32_t effect, void* argument) override;
    UDI_RC ObjectConductor(UDIMSG_TYPE id, void* payload) override;
    UDIPORT_TYPE GetFilterType() const override { return UDIPORT_SKELETAL; }

private:
    UDI_RC OnPolyCurve(const UDI_POLYCURVE& source);
    UDI_RC OnBSpline(const UDI_BSPLINE& source);
    UDI_RC OnImage(const UDI_IMAGE& source);
    UDI_RC OnDrawChars(const UDI_DRAWCHARS& run) { return m_text.DrawAsCurves(*this, run); }

    VekGfx::StrokeMapping m_mapping;
    VekGfx::GlyphText m_text;
};
