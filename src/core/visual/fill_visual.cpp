// The visual effect that paints a fill.
#include "vekgfx/core/visual/fill_visual.h"

#include "core/visual/visual_support.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekplatform/curve/polycurve.h"

using namespace VekGfx;

// Paints a path with a fill taken earlier from the object's attributes. The attribute update finds
// the fill through m_resource and copies it with its matrix, and Render sends those copies without
// looking at its bundle. A change to the object's fill therefore shows only after another update.
TOV_VISUAL_FILL::TOV_VISUAL_FILL(const TOV_VISUAL_FILL& other)
    : TOV_VISUAL(other),
      m_resource(other.m_resource),
      m_simpleRenderable(other.m_simpleRenderable),
      m_generatedBySimple(other.m_generatedBySimple),
      m_fill(other.m_fill) {}

TOV_VISUAL_FILL& TOV_VISUAL_FILL::operator=(const TOV_VISUAL_FILL& other) {
    m_resource = other.m_resource;
    m_fill = other.m_fill;
    return *this;
}

TamUtils::Guid TOV_VISUAL_FILL::SerialIDForType() {
    static const TamUtils::Guid kId("9437b4e8-46bf-6cb0-4bbd-7317e1cc5a5f");
    return kId;
}

bool TOV_VISUAL_FILL::UpdateAttributeCacheInternal(const DISPATTRIB* bundle) const {
    if (!bundle)
        return true;
    // When the bundle has no such fill, the last one stays in use, but its matrix goes back to
    // identity.
    const TOV_FILL* fill = m_resource.In(bundle->Fills());
    if (fill)
        m_fill = *fill;
    m_fillMatrix = MatrixOrIdentity(fill ? bundle->fillMatrix : nullptr);
    return true;
}

UDI_RC TOV_VISUAL_FILL::Render(IUDI* port, DISPATTRIB* /*bundle*/, const VekCrv::Polycurve& path, tagRECT* bbox,
                               tagRECT* bbox2) {
    // A fresh bundle, so that none of the object's other attributes are drawn along with the fill.
    DISPATTRIB layer;
    layer.SetPrimaryFill(&m_fill);
    // A fountain, pattern or texture is placed by the matrix that came with the fill.
    layer.fillMatrix = &m_fillMatrix;
    return SendLayerDown(*port, layer, path, bbox, bbox2);
}

// The control points of curves count too, so the box may be larger than the painted area.
UDI_RC TOV_VISUAL_FILL::GetBBox(const VekCrv::Polycurve& path, tagRECT& box) {
    box = VekCrv::GetLooseBBox(path.points());
    return UDIRC_OK;
}

bool TOV_VISUAL_FILL::SaveIn(udi::OutputArchive& archive) const {
    // The order must match that in LoadFrom. The matrix is not among these values and comes from
    // an attribute update.
    const auto writeSettings = [&] { archive.Write(m_simpleRenderable, m_resource.index); };
    return SaveVisual(archive, m_generatedBySimple, writeSettings, m_fill);
}

bool TOV_VISUAL_FILL::LoadFrom(udi::InputArchive& archive) {
    const auto readSettings = [&] { archive.Read(m_simpleRenderable, m_resource.index); };
    return LoadVisual(archive, m_generatedBySimple, readSettings, m_fill);
}
