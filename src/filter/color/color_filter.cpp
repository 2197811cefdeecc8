/*
 * Finds the colours in a message's record and converts them without touching what the sender owns.
 * Borrowed attributes are cloned into `m_copies` and the record is pointed at the clones, while
 * colours held by value are changed in place in the caller's copy. The attribute bundle is the
 * involved case, since its lists and its visuals hold colours separately and have to end up in
 * agreement. The clones last only as long as the filter object, so a converted record must be used
 * before that goes.
 */
#include "filter/color/color_filter.h"

#include <cmath>

#include "vekgfx/core/visual/lens_visual.h"
#include "vekplatform/color/color_converter.h"
#include "vekplatform/raster/merge_mode.h"

namespace VekGfx::UDI {
namespace {

bool IsRgbBlack(const CLR_COLORSPEC& color) {
    return color.CompareTo(CLR_COLORSPEC::MakeRGB(0, 0, 0)) == 0;
}

/// An opaque lens that darkens with black draws what the object would draw without it.
bool HasIdleLens(const DISPATTRIB& bundle) {
    const TOV_LENS* lens = bundle.GetPrimaryLens();
    // The lens must be a uniform transparency whose start is zero to within the epsilon, merged by
    // darkening; any other lens changes the drawing and is kept.
    if (!lens || !lens->IsTransparency() || lens->bitmap.fill->GetType() != TovFillType::Uniform ||
        std::abs(lens->bitmap.startPercent) > TamMath::kEpsilon || lens->bitmap.mergeMode != kRopDarken)
        return false;

    const TOV_FILL* fill = bundle.GetPrimaryFill();
    const TOV_OUTLINE* outline = bundle.GetPrimaryOutline();
    // A missing or empty fill counts as black, since there is nothing in it for the lens to alter.
    const bool blackFill =
        !fill || fill->IsNone() || (fill->GetType() == TovFillType::Uniform && IsRgbBlack(fill->GetUniform().color));
    const bool blackOutline = !outline || outline->IsNone() || IsRgbBlack(outline->color);
    // Only the parts that the lens covers matter. With a black fill and a red outline, a lens on
    // the fill is idle, but one on both parts is not.
    switch (lens->bitmap.target) {
        case LensTarget::Fill: return blackFill;
        case LensTarget::Outline: return blackOutline;
        case LensTarget::FillAndOutline: return blackFill && blackOutline;
    }
    return false;
}

/// The fill of a bitmap lens holds degrees of transparency, not colours, and its copies share it with the sender.
bool HoldsTransparency(const TOV_VISUAL& visual) {
    const auto* lens = dynamic_cast<const TOV_VISUAL_LENS_RENDERER*>(&visual);
    return lens && lens->GetLens().kind == LensKind::Bitmap;
}

}  // namespace

bool ColorFilter::PaintsNothing(const TOV_FILL* fill) {
    return !fill || fill->IsNone();
}

bool ColorFilter::PaintsNothing(const TOV_OUTLINE* outline) {
    return !TOVOutlineDraws(outline);
}

template <typename Attribute>
void ColorFilter::ConvertColorsOf(Attribute& attribute) {
    const auto convert = [this](CLR_COLORSPEC& color) {
        Convert(color);
        return true;
    };
    attribute.IterateColors(udi::ColorEditor(convert));
}

void ColorFilter::Convert(CLR_COLORSPEC& color) {
    if (m_converter)
        m_converter->Convert(color, color);
    // Set even without a converter, so that the copy is still sent; it may differ from the
    // original by a dropped lens.
    m_foundColors = true;
}

void ColorFilter::Convert(TOV_FILL& fill) {
    ConvertColorsOf(fill);
}

void ColorFilter::Convert(TOV_OUTLINE& outline) {
    Convert(outline.color);
}

void ColorFilter::Convert(TOV_LENS& lens) {
    if (lens.kind != LensKind::Bitmap)
        ConvertColorsOf(lens);
}

void ColorFilter::Convert(DISPATTRIB& bundle) {
    // Tested before any conversion, because black in RGB may no longer be RGB black in the
    // destination's space.
    const bool dropLens = m_dropsIdleLenses && HasIdleLens(bundle);
    const auto converted = [this](const auto* attribute) {
        Replace(attribute);
        return attribute;
    };

    // Every entry, since a visual takes its colours afresh from the one that it follows whenever it is drawn.
    const auto convertList = [&](auto& list, auto setSimple) {
        for (size_t i = 0; i < list.size(); ++i) {
            // The first entry of a simple bundle goes in through its setter, so that the bundle
            // can bring the visuals that it generates into line. Other entries are simply
            // overwritten.
            if (i == 0 && bundle.IsSimple())
                (bundle.*setSimple)(converted(list[i]));
            else
                list[i] = converted(list[i]);
        }
    };
    convertList(bundle.Fills(), &DISPATTRIB::SetSimpleFill);
    convertList(bundle.Outlines(), &DISPATTRIB::SetSimpleOutline);
    convertList(bundle.Lenses(), &DISPATTRIB::SetSimpleLens);
    Replace(bundle.url);
    if (dropLens)
        bundle.SetSimpleLens(nullptr);

    // Comes after the lists, because the visuals left to do here are cloned and then refreshed
    // from the bundle, which must already hold converted attributes.
    for (const TOV_VISUAL*& visual : bundle.VisualElements()) {
        // Those that the bundle has just built have the converted colours.
        if (visual && !(bundle.IsSimple() && visual->IsGeneratedBySimple())) {
            visual = ConvertedVisual(visual);
            visual->UpdateAttributeCache(&bundle);
        }
    }
}

// Clones a visual and, by recursion, its whole subtree, so that no converted parent points at one
// of the sender's children. A visual that holds transparency keeps its own values, but its
// children are converted all the same; null children stay null.
const TOV_VISUAL* ColorFilter::ConvertedVisual(const TOV_VISUAL* visual) {
    TOV_VISUAL& copy = m_copies.Adopt(std::unique_ptr<TOV_VISUAL>(visual->Clone()));
    if (!HoldsTransparency(copy))
        ConvertColorsOf(copy);
    if (TOV_VISUAL::List* children = copy.GetChildrenWrite()) {
        for (const TOV_VISUAL*& child : *children)
            child = child ? ConvertedVisual(child) : nullptr;
    }
    return &copy;
}

void ColorFilter::Convert(UDIBEGINTWEEN& tween) {
    if (!tween.steps)
        return;
    // The step array is borrowed, so it is copied whole before its lens pointers are changed. If
    // no step has a lens, no colours count as found and the original record is sent.
    auto& steps = m_copies.Adopt(std::make_unique<std::vector<UDITWEEN>>(tween.steps, tween.steps + tween.count));
    for (UDITWEEN& step : steps)
        Replace(step.lenses);
    tween.steps = steps.data();
}

void ColorFilter::Convert(UDI_EXTRUDE& extrusion) {
    // These colours lie in the record itself and need no clones. Converting them always marks
    // colours as found, so an extrusion always goes down as the copy.
    for (CLR_COLORSPEC& color : extrusion.colors)
        Convert(color);
    Convert(extrusion.bevelColor);
}

void ColorFilter::Convert(TINT& tint) {
    Convert(tint.color);
    Convert(tint.secondColor);
}

}  // namespace VekGfx::UDI
