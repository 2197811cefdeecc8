// The lens visual that follows a bundle, and the transparency that it makes of a fountain's opacities.
#include "vekgfx/core/visual/lens_visual.h"

#include "core/visual/visual_support.h"
#include "port/queries.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"

using namespace VekGfx;

namespace {

/// How the host's editor knows a transparency that is drawn from a fountain.
constexpr uint16_t kFountainEditKind = 1;
constexpr double kInvisiblePercent = 100.0;

}  // namespace

// The greys come from the opacities of the fill's fountain, and `fill` itself stays as it is. Its
// fountain is read without a look at the fill's type, so the caller must pass a fill whose
// fountain counts.
TOV_LENS TOVMakeOpacityLens(const TOV_FILL& fill) {
    auto greys = std::make_shared<TOV_FILL>();
    greys->SetType(TovFillType::Fountain);
    greys->GetFountain() = fill.GetFountain().CreateFountainFillFromOpacity();

    TOV_LENS lens;
    lens.kind = LensKind::Bitmap;
    lens.bitmap.SetFill(std::move(greys));
    lens.bitmap.editKind = kFountainEditKind;
    lens.bitmap.endPercent = kInvisiblePercent;
    return lens;
}

// A visual follows either a fill or a lens, and a false `lensKind` picks the fill. The resource
// that is not followed gets `kNone`.
TOV_VISUAL_LENS::TOV_VISUAL_LENS(bool simpleRenderable, bool lensKind, bool generatedBySimple)
    : m_simpleRenderable(simpleRenderable), m_generatedBySimple(generatedBySimple), m_fillKind(!lensKind) {
    if (m_fillKind)
        m_lensResource.index = m_lensResource.kNone;
    else
        m_fillResource.index = m_fillResource.kNone;
}

TOV_VISUAL_LENS& TOV_VISUAL_LENS::operator=(const TOV_VISUAL_LENS& other) {
    CopySettings(other);
    TOV_VISUAL_LENS_RENDERER::operator=(other);
    return *this;
}

// The settings are copied while `other` is still whole, before its base part is moved away.
TOV_VISUAL_LENS& TOV_VISUAL_LENS::operator=(TOV_VISUAL_LENS&& other) noexcept {
    CopySettings(other);
    TOV_VISUAL_LENS_RENDERER::operator=(std::move(other));
    return *this;
}

void TOV_VISUAL_LENS::CopySettings(const TOV_VISUAL_LENS& other) {
    m_simpleRenderable = other.m_simpleRenderable;
    m_fillKind = other.m_fillKind;
    m_lensResource = other.m_lensResource;
    m_fillResource = other.m_fillResource;
}

TamUtils::Guid TOV_VISUAL_LENS::SerialIDForType() {
    static const TamUtils::Guid kId("f5da81e7-652e-f7b3-4bfc-5f8bb6c946da");
    return kId;
}

bool TOV_VISUAL_LENS::HasTransparency(const TOV_FILL* fill) {
    return fill && fill->IsTransparentFountain();
}

// True only when the fill was changed. `HasTransparency` also catches a null fill, which gives
// false here.
bool TOV_VISUAL_LENS::StripTransparency(TOV_FILL* fill) {
    if (!HasTransparency(fill))
        return false;
    fill->GetFountain().MakeOpaque();
    return true;
}

// A visual that follows a lens gives 0 without asking the port. One that follows a fill
// dereferences `port`, so it must not be null then.
int TOV_VISUAL_LENS::JustSendChildren(IUDI* port, const DISPATTRIB* bundle) const {
    return m_fillKind && CanDraw(*port, kEffectLensFill, bundle ? m_fillResource.In(bundle->Fills()) : nullptr);
}

bool TOV_VISUAL_LENS::BlockSimpleRendering() const {
    return m_fillKind || TOV_VISUAL_LENS_RENDERER::BlockSimpleRendering();
}

bool TOV_VISUAL_LENS::UpdateAttributeCacheInternal(const DISPATTRIB* bundle) const {
    // Without a bundle the cached lens and matrix stay, and true still lets `UpdateAttributeCache`
    // go on to the children.
    if (!bundle)
        return true;
    if (!m_fillKind) {
        const TOV_LENS* lens = m_lensResource.In(bundle->Lenses());
        if (lens)
            m_lens = *lens;
        // When the bundle lacks the followed lens, the last lens stays but the matrix goes back to
        // the identity, even if the bundle has a lens matrix.
        m_lensMatrix = MatrixOrIdentity(lens ? bundle->lensMatrix : nullptr);
    } else if (const TOV_FILL* fill = m_fillResource.In(bundle->Fills())) {
        m_lens = TOVMakeOpacityLens(*fill);
        m_lensMatrix = MatrixOrIdentity(bundle->fillMatrix);
    }
    return true;
}

bool TOV_VISUAL_LENS::SaveIn(udi::OutputArchive& archive) const {
    const auto writeSettings = [&] {
        // Only the index of the followed kind is stored, behind the flag that tells which it is.
        archive.Write(m_simpleRenderable, m_fillKind, m_fillKind ? m_fillResource.index : m_lensResource.index);
    };
    return SaveVisual(archive, m_generatedBySimple, writeSettings, m_lens);
}

bool TOV_VISUAL_LENS::LoadFrom(udi::InputArchive& archive) {
    const auto readSettings = [&] {
        archive.Read(m_simpleRenderable, m_fillKind);
        // This needs a second call, because `m_fillKind` must already hold its stored value when
        // it picks the index to fill.
        archive.Read(m_fillKind ? m_fillResource.index : m_lensResource.index);
    };
    return LoadVisual(archive, m_generatedBySimple, readSettings, m_lens);
}
