// The visual effect that strokes an outline.
#include "vekgfx/core/visual/outline_visual.h"

#include "core/visual/visual_support.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekplatform/curve/polycurve.h"

using namespace VekGfx;

TOV_VISUAL_OUTLINE& TOV_VISUAL_OUTLINE::operator=(const TOV_VISUAL_OUTLINE& other) {
    m_resource = other.m_resource;
    m_outline = other.m_outline;
    return *this;
}

TamUtils::Guid TOV_VISUAL_OUTLINE::SerialIDForType() {
    static const TamUtils::Guid kId("835a9b91-b041-eea2-497f-944d0fbce25d");
    return kId;
}

// Copies the followed outline out of the bundle, so that rendering and measuring need no bundle
// later. When there is no bundle or no such outline, the last copy stays; true lets the walk reach
// the children either way.
bool TOV_VISUAL_OUTLINE::UpdateAttributeCacheInternal(const DISPATTRIB* bundle) const {
    if (const TOV_OUTLINE* outline = bundle ? m_resource.In(bundle->Outlines()) : nullptr)
        m_outline = *outline;
    return true;
}

UDI_RC TOV_VISUAL_OUTLINE::Render(IUDI* port, DISPATTRIB* /*bundle*/, const VekCrv::Polycurve& path, tagRECT* bbox,
                                  tagRECT* bbox2) {
    // The layer holds nothing but the cached outline, and the caller's bundle is ignored. An
    // attribute update must therefore come before a render that is to show a changed outline.
    DISPATTRIB layer;
    layer.SetPrimaryOutline(&m_outline);
    return SendLayerDown(*port, layer, path, bbox, bbox2);
}

UDI_RC TOV_VISUAL_OUTLINE::GetBBox(const VekCrv::Polycurve& path, tagRECT& box) {
    return GetStrokeBox(m_outline, path, box);
}

// The cached outline is stored beside the index, so a loaded visual has an outline before its
// first update.
bool TOV_VISUAL_OUTLINE::SaveIn(udi::OutputArchive& archive) const {
    const auto writeSettings = [&] { archive.Write(m_simpleRenderable, m_resource.index); };
    return SaveVisual(archive, m_generatedBySimple, writeSettings, m_outline);
}

bool TOV_VISUAL_OUTLINE::LoadFrom(udi::InputArchive& archive) {
    const auto readSettings = [&] { archive.Read(m_simpleRenderable, m_resource.index); };
    return LoadVisual(archive, m_generatedBySimple, readSettings, m_outline);
}
