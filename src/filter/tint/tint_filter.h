// The tint filter recolours all that passes through it: what lies under a glass lens, or inside a tint bracket above a
// back end that cannot tint.
#pragma once

#include <memory>

#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/payload.h"
#include "vekgfx/image/handle.h"
#include "vekgfx/port/udi.h"
#include "vekplatform/color/tint.h"

class CTintFilter final : public IUDI {
public:
    using IUDI::ObjectConductor;

    /// `bounds`, which may be null and must outlive the filter, hold all of the tinted drawing that will be seen.
    CTintFilter(std::unique_ptr<TINT_LIST> tints, const tagRECT* bounds)
        : m_pTints(std::move(tints)), m_pBounds(bounds) {}
    explicit CTintFilter(const TINT& tint) : CTintFilter(std::make_unique<TINT_LIST>(), nullptr) {
        m_pTints->tints.push_back(std::make_unique<TINT>(tint));
    }

    int CanDoEffect(uint32_t effect, void* argument) override;
    UDI_RC ObjectConductor(UDIMSG_TYPE id, void* payload) override;
    UDIPORT_TYPE GetFilterType() const override { return UDIPORT_TINT; }

private:
    /// A bundle, and room for the tinted fill and outline that it may point at.
    struct TintedAttributes {
        explicit TintedAttributes(const DISPATTRIB* source = nullptr) : bundle(source ? *source : DISPATTRIB()) {}
        TintedAttributes(const TintedAttributes&) = delete;

        DISPATTRIB bundle;
        TOV_FILL fill;
        TOV_OUTLINE outline;
    };

    const ColorSystem::ColorContext& Context();
    void TintFill(const DISPATTRIB* source, TintedAttributes& tinted);
    void TintOutline(const DISPATTRIB* source, TintedAttributes& tinted);
    void TintFillAndOutline(const DISPATTRIB* source, TintedAttributes& tinted);

    UDI_RC OnPolyCurve(const UDI_POLYCURVE& source);
    UDI_RC OnMeshObject(const UDI_MESHOBJECTDATA& source);
    UDI_RC OnTextGroup(const UDI_TEXTGROUP& source);
    UDI_RC OnTextStyle(const UDI_TEXTSTYLE& source);
    UDI_RC OnSimpleText(const UDI_SIMPLETEXT& source);
    UDI_RC OnAddFilteringToTilePort(IUDI* tilePort);
    void RemoveTint(uintptr_t owner);

    // tint_images.cpp

    UDI_RC OnImage(const UDI_IMAGE& source);
    UDI_RC OnPolyCurveImage(const UDI_POLYCURVEIMAGE& source);
    udi::ImagePtr CopyWithTints(const UDI_IMAGEDATA& source);
    bool CropToBounds(udi::ImagePtr& image, const UDI_IMAGEDATA& source, tagRECT& imageRect);
    udi::ImagePtr TintPixels(udi::ImagePtr image, uint32_t& kind);

    std::unique_ptr<TINT_LIST> m_pTints;  ///< Null once the last has been removed; all then passes unchanged.
    const tagRECT* m_pBounds;
    TintedAttributes m_group;  ///< The child may refer to it until the text group ends.
};
