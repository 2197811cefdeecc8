// The bitmap-compositing filter draws in raster what the port below it cannot: transparencies over shapes and images,
// images that need masks, resampling, clipping or colouring, and groups under group lenses. It hands the results down
// as images.
//
// While a group lens is open, everything after the structural messages goes into two raster sub-ports: one draws the
// group over the background that lay under it, the other the group alone on a transparent raster. At the end of the
// group the two are composed and drawn, as one image under the group's lens, through the filter's own image path. On
// a canvas the first is made only once the group needs its background; until then the second alone is the result.
//
// During a lens's shadow pass the filter also holds an accumulation raster and a silhouette port. Vector content then
// first flushes the accumulated pixels under it to the device.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "filter/compositing/sub_port.h"
#include "image/device_raster.h"
#include "port/lens_chain.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/lens.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/payload.h"
#include "vekgfx/image/handle.h"
#include "vekgfx/port/udi.h"
#include "vekgfx/rip/params.h"

namespace udi {
struct AreaImageRequest;
}

class CBitmapFilter final : public VekGfx::ShadowCompositorPort {
public:
    using IUDI::ObjectConductor;
    using IUDI::Request;

    /// `fromChainStart`: the filter is in the chain before the first message, so it sees every group begin.
    explicit CBitmapFilter(bool fromChainStart = false) : m_fromChainStart(fromChainStart) {}
    CBitmapFilter(const CBitmapFilter&) = delete;
    CBitmapFilter& operator=(const CBitmapFilter&) = delete;
    ~CBitmapFilter() override;

    int CanDoEffect(uint32_t effect, void* argument) override;
    /// Inside a group lens, the answer of the sub-port that draws over the background, or of the one that draws the
    /// group alone while there is no other; a question about the pixels below makes the other first.
    int64_t Request(UDI_REQUEST_TYPE id, void* a, void* b) override;
    UDI_RC ObjectConductor(UDIMSG_TYPE id, void* payload) override;
    UDIPORT_TYPE GetFilterType() const override { return UDIPORT_BITMAPFILTER; }

    UDI_RC PolyFill(const tagPOINT* points, uint32_t count, const CLR_COLORSPEC* color) override;
    UDI_RC PolyLine(const tagPOINT* points, uint32_t count, const CLR_COLORSPEC* color) override;
    UDI_RC PolyCurveFill(const tagPOINT* points, const NODETYPE* types, uint32_t count,
                         const CLR_COLORSPEC* color) override;
    UDI_RC PolyCurveLine(const tagPOINT* points, const NODETYPE* types, uint32_t count,
                         const CLR_COLORSPEC* color) override;

    /// Inside a group lens, the sub-port that draws the group alone.
    const IUDI* GetChildPort() const override;
    IUDI* GetChildPort() override;

    /// The port that takes the clips that the filter pushes round its raster output: the chain's clip manager, or the
    /// child.
    IUDI* GetClipTarget();

    void SetShadowRaster(IUDI* rasterPort, std::unique_ptr<UDI_RIP_PORT_PARAM> rasterParams, IUDI* shadowPort,
                         std::unique_ptr<UDI_RIP_PORT_PARAM> shadowParams, bool drawsAccumulated,
                         std::span<const tagRECT> shadowRects) override;
    /// Whether `rect`, as the accumulation raster sees it, lies wholly inside one of the shadow rectangles.
    bool IsInShadowRects(const tagRECT& rect);

    /// Whether an image of `kind` (a mask's raster type, or one of the kinds below) must be composited in raster for
    /// the child.
    bool NeedsRasterImage(uint32_t kind, const MATRIX* matrix, uint32_t curveCount, uint32_t mergeMode);

    bool DrawAccumulatedRaster() override;
    /// Adds `rect`, as the zoom filters from `port` down see it, unless one of `list` holds it already.
    static void AddCoveredRect(std::vector<tagRECT>& list, const tagRECT& rect, IUDI* port);

    /// Asks `target`, which may lie in the other branch of the chain's split filter, for the image of an area. The
    /// rectangles are mapped through the zoom filters on the way.
    bool RequestMapRects(udi::AreaImageRequest& request, IUDI& target);

    /// Image kinds of `NeedsRasterImage` that are no raster type.
    static constexpr uint32_t kKindPlain = 0;
    static constexpr uint32_t kKindColoredMono = 6;
    static constexpr uint32_t kKindTransparent = 99;

    /// A host's own canvas back end, which the engine builds none of; it keeps its pixels as the canvas port does.
    static constexpr auto kPortTypeHostCanvas = static_cast<UDIPORT_TYPE>(20);

private:
    struct GroupEntry {
        std::unique_ptr<VekGfx::GroupLensRecord> record;  ///< Null while the group has no group lens.
        tagRECT rect{};
    };

    bool InGroupLens() const { return m_pSubPortB != nullptr; }
    UDI_RC PassOn(UDIMSG_TYPE id, void* payload);
    UDI_RC ToSubPorts(UDIMSG_TYPE id, void* payload);
    template <typename Call>
    UDI_RC ForwardCall(Call call);

    UDI_RC OnPolyCurve(const UDI_POLYCURVE& shape);

    // groups.cpp

    UDI_RC OnBeginGroup(const OBJECT_PROP* properties);
    UDI_RC OnBeginGroupLens(const UDIGROUPLENS* groupLens);
    UDI_RC EndGroupLens(bool pop);
    UDI_RC ComposeGroupLens(VekGfx::GroupLensRecord& record, const tagRECT& groupRect);
    UDI_RC TakeBackgroundOut(VekGfx::GroupLensRecord& record, const ColorSystem::ColorContext& context,
                             udi::ImagePtr& result);
    UDI_RC DrawGroupResult(VekGfx::GroupLensRecord& record, const tagRECT& groupRect,
                           const ColorSystem::ColorContext& context, udi::ImagePtr result);
    /// Whether the picture of a group drawn alone can go down under `lens` as the canvas drew it, with its colours
    /// multiplied by their coverage.
    bool TakesPictureAlone(const TOV_LENS& lens);
    /// The innermost group lens that is drawing; null when there is none.
    VekGfx::GroupLensRecord* OpenGroupLens();
    /// The port whose picture the group of `record` lies on.
    IUDI* GroupTarget(const VekGfx::GroupLensRecord& record);
    /// Makes the sub-port that draws the group over its background, when the message needs it, unless it comes from
    /// what the group alone is drawing. False, with the answer for the message, when that fails.
    bool PrepareForMessage(UDIMSG_TYPE id, void* payload, UDI_RC& refusal);
    UDI_RC DrawGroupOverBackground(VekGfx::GroupLensRecord& record);
    VekGfx::GroupLayer DescribeGroupLayer(const tagRECT& groupRect, IUDI& target);
    /// `reusable` is as `VekGfx::CreateGroupSubPortFromParams` has it.
    IUDI* CreateGroupSubPort(const tagRECT& groupRect, bool transparent, const ColorSystem::ColorContext& context,
                             IUDI& target, VekGfx::SubPortParams& params, UDI_RC& status, udi::ImagePtr* background,
                             IUDI* reusable = nullptr);
    void DestroySubPort(IUDI*& port);

    // images.cpp

    UDI_RC OnImage(const UDI_IMAGE& image);
    UDI_RC OnPolyCurveImage(const UDI_POLYCURVEIMAGE& image);
    UDI_RC SendImage(const UDI_POLYCURVEIMAGE& image, UDIIMG* handle, const RIPImagePlacement& placement,
                     uint32_t kind);

    // image_steps.cpp

    struct ImageWork;
    void ResampleImageAxisAligned(ImageWork& work);
    void ClipImageToCurve(ImageWork& work);
    void ColorizeMonoImage(ImageWork& work);
    UDI_RC ConvertImageType(ImageWork& work);
    void HardenMask(ImageWork& work);

public:
    /// The file-id word that the pictures which the filter cuts from its rasters carry to the child.
    static constexpr uint32_t kCutPictureFileId = 1;

    /// Draws a masked image as the unmasked blocks that its mask covers, for a child that cannot mask images. Each
    /// block goes with `kCutPictureFileId`.
    UDI_RC DrawMaskedImageAsRects(DISPATTRIB* bundle, UDIIMG* image, uint32_t kind, const tagRECT* imageRect,
                                  const MATRIX* matrix, const tagRECT* cropRect);

private:
    // shadow.cpp

    bool CompositeImageFromShadow(ImageWork& work, UDI_RC& result);
    void FlushShadowRaster(const tagRECT* rect);
    UDI_RC OnEndPage();

    // lens_compositing.cpp

    /// Draws the parts of `shape` that its bitmap lens covers as one composed image under the lens, and the others
    /// without it, in their order.
    UDI_RC CompositeShapeUnderBitmapLens(const UDI_POLYCURVE& shape, bool softMask);
    /// Composes `fill` and `outline`, either of which may be null, along `path` under `transparency`.
    UDI_RC ComposeShapeUnderLens(const DISPATTRIB& bundle, const TOV_FILL* fill, const TOV_OUTLINE* outline,
                                 const BITMAP_LENS& transparency, vek::PathView path, const tagRECT* box,
                                 bool softMask);
    UDI_RC CompositeImageUnderBitmapLens(const UDI_POLYCURVEIMAGE& image, const tagRECT& visibleBox);

    bool m_fromChainStart;
    std::vector<GroupEntry> m_groups;
    /// The record of the last group drawn alone on a canvas, with its sub-port and raster, which the next group takes
    /// over when it is of the same size. Kept until the end of the page.
    std::unique_ptr<VekGfx::GroupLensRecord> m_spareGroup;
    IUDI* m_pSubPortA = nullptr;  ///< Owned by the innermost open group lens.
    IUDI* m_pSubPortB = nullptr;
    int m_drawingAlone = 0;  ///< Messages that the group alone is drawing.

    bool m_bDrawsAccumulated = false;
    std::vector<tagRECT> m_shadowRects;
    IUDI* m_pRasterPort = nullptr;  ///< Lives in the chain.
    std::unique_ptr<UDI_RIP_PORT_PARAM> m_pRasterParams;
    IUDI* m_pShadowPort = nullptr;  ///< Lives in the chain.
    std::unique_ptr<UDI_RIP_PORT_PARAM> m_pShadowParams;
    udi::ImagePtr m_hAccumImage;  ///< Over the accumulation raster, while flushing does not draw it.
};
