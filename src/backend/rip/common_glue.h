// The base of all raster ports: the mapping, the clip stack, the settings of the rasterizer, text, and the answers to
// requests. A derived port brings the images and says how a primitive, a text mask and an image are painted on them.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "backend/rip/primitive.h"
#include "backend/rip/raster_clip.h"
#include "vekgfx/core/payload/drawing_state.h"
#include "vekgfx/port/glue.h"
#include "vekgfx/rip/params.h"
#include "vekplatform/curve/polycurve.h"
#include "vekplatform/raster/rasterizer.h"

struct UDI_CLIPPINGREGION;
struct UDI_DRAWCHARS;
struct UDI_IMAGE;
struct UDI_POLYCURVE;
struct UDI_POLYCURVEIMAGE;
struct RIPImagePlacement;
struct UDI_TEXTGROUP;
struct UDI_TEXTSTYLE;
struct UDIRGN;
struct UDITEXTINFO;

namespace VekGfx {
struct TextState;
}

class CRIPCommonGlue : public CUDIGlue {
public:
    using Primitive = VekGfx::rip::Primitive;
    using RasterClip = VekGfx::rip::RasterClip;

    using CUDIGlue::DevToLog;
    using CUDIGlue::LogToDev;
    using CUDIGlue::ObjectConductor;
    using CUDIGlue::Request;

    CRIPCommonGlue(const CRIPCommonGlue&) = delete;
    CRIPCommonGlue& operator=(const CRIPCommonGlue&) = delete;
    ~CRIPCommonGlue() override;

    int CanDoEffect(uint32_t effect, void* argument) override;
    int64_t Request(UDI_REQUEST_TYPE id, void* a, void* b) override;
    UDI_RC ObjectConductor(UDIMSG_TYPE id, void* payload) override;
    bool IsPortValid() const override { return m_valid; }
    void* GetPortParams() const override { return &m_params; }

    UDI_RC PolyFill(const tagPOINT* points, uint32_t count, const CLR_COLORSPEC* color) override;
    UDI_RC PolyLine(const tagPOINT* points, uint32_t count, const CLR_COLORSPEC* color) override;
    UDI_RC PolyCurveFill(const tagPOINT* points, const NODETYPE* types, uint32_t count,
                         const CLR_COLORSPEC* color) override;
    UDI_RC PolyCurveLine(const tagPOINT* points, const NODETYPE* types, uint32_t count,
                         const CLR_COLORSPEC* color) override;

    void LogToDev(size_t count, const TamMath::Vector2d* from, TamMath::Vector2d* to) override;
    void LogToDev(int count, const tagPOINT* from, tagPOINT* to) const override;
    void DevToLog(size_t count, const TamMath::Vector2d* from, TamMath::Vector2d* to) override;
    void DevToLog(int count, const tagPOINT* from, tagPOINT* to) const override;

    const ColorSystem::ColorContext& GetColorContext() const override;
    void SetOutputColorContext(const ColorSystem::ColorContext& context) override;
    void SetProofColorSettings(const ColorSystem::ProofColorSettings* settings) override;
    void SetColorConverter(std::shared_ptr<ColorSystem::ColorConverter> converter) override;

    /// Wipes all that has been drawn.
    virtual UDI_RC ClearDestination(const CLR_COLORSPEC& color) = 0;

protected:
    /// The pieces of one outline, which are gathered in a coverage image and painted at once.
    struct OpenOutline {
        CLR_COLORSPEC color;
        tagRECT pixels = vek::kEmptyRRect;  ///< Of the pieces so far.
    };

    explicit CRIPCommonGlue(UDI_RIP_PORT_PARAM& params);

    /// Ends a successful construction: lays the mapping rectangle on an image of `size`, and makes the port valid.
    void Open(tagSIZE size);

    // What a derived port supplies.

    /// The primitive has points.
    virtual UDI_RC DrawPrimitive(const Primitive& primitive, const CLR_COLORSPEC& color) = 0;
    /// The payload has an image rectangle.
    virtual UDI_RC DrawImage(const UDI_IMAGE& image) = 0;
    /// Paints a uniform fill through `mask`, which lies on `pixels`.
    virtual UDI_RC PaintTextMask(const _RIMAGE& mask, const tagRECT& pixels, const TOV_FILL& fill) = 0;
    /// Makes the port's images honour `Clip()` in place of the clip before, which may be freed afterwards.
    virtual void AttachClip() = 0;
    /// Sees that the images which a new clip goes on are there; false when they cannot be made.
    virtual bool PrepareClipTargets() { return true; }
    /// Whether there is an image to draw on yet; a port without one shows the whole mapping rectangle.
    virtual bool HasDestination() const { return true; }
    /// kRasterCoverage for soft clips, kRasterMono for masks.
    virtual R_IMG_ENUM GetClipImageType() const { return kRasterCoverage; }

    // Colours, images and pixels.

    /// Nothing when the colour cannot be converted.
    std::optional<CLR_COLORSPEC> ConvertColor(ClrColorType model, const CLR_COLORSPEC& color) const;
    R_MEM_ENUM MemoryKind() const { return m_params.forDisplay ? kRasterSingleTile : kRasterTiled; }
    /// An image at the resolutions of the record; null on failure.
    vek::RasterPtr CreateImage(R_IMG_ENUM type, tagSIZE size, const CLR_COLORSPEC* background = nullptr) const;
    /// Whether images are to be drawn from the level that fits.
    bool DrawsFromLevels();
    bool IsSnapModeOn() const { return m_snapModes.back() != 0; }

    /// The pixels in which the corners land.
    tagRECT LogRectToDevRect(const tagRECT& logical) const;
    /// All of the units in these pixels.
    tagRECT DevRectToLogRect(const tagRECT& pixels) const;
    /// The pixels inside the clip on which drawing within a logical box can leave a trace.
    tagRECT PaintedPixels(const tagRECT& logical) const;

    /// Answers `kReqRasterPortParams`.
    bool DescribeSubPort(UDI_RIP_PORT_PARAM* subPort, const tagRECT* logical, ClrColorType model);

    // Rasterizing.

    /// A rasterizer with the port's settings for an image whose pixel (0, 0) is the port's pixel `corner`.
    CRasterizerContext CreateRasterizerContext(_RIMAGE& image, const _RS& state, tagPOINT corner = {});
    /// Gives those settings to one that was made with the port's state.
    void Configure(CRasterizerContext& rasterizer, tagPOINT corner = {});
    /// Draws in `color` with the operation of the state, or in full coverage without a colour.
    bool Rasterize(const Primitive& primitive, _RIMAGE& image, const CLR_COLORSPEC* color);

    /// `DrawPrimitive`, or nothing for a primitive without points.
    UDI_RC Draw(const Primitive& primitive, const CLR_COLORSPEC* color);

    // An editor's marks, which only a port `forDisplay` shows. The bundle may be null.

    /// Nothing when the bundle has no colour that replaces its fill.
    std::optional<UDI_RC> DrawReplacementFill(const DISPATTRIB* bundle, vek::PathView shape);

    /// The fill of a shape, which is what lies behind a stencil image.
    virtual UDI_RC DrawFill(const UDI_POLYCURVE& shape) = 0;
    /// That fill a pixel larger than the picture and cut to its pixels, so that it has no soft edge to show the page.
    UDI_RC DrawImageFrame(const UDI_IMAGE& image, const RIPImagePlacement& placement);
    UDI_RC DrawOverlayHatch(const DISPATTRIB* bundle, vek::PathView shape);

    // The clip.

    const RasterClip& Clip() const { return m_clip; }
    /// Puts `clip` in force and answers the one that was.
    RasterClip ExchangeClip(RasterClip clip);
    RasterClip NoClip() const { return {.rect = m_pixels}; }
    /// Cuts the clip down to a path or rectangle and answers the one that was; nothing, with no change, on failure.
    std::optional<RasterClip> ApplyClipRegion(const UDIRGN& region, UDICLIPMODE mode);

    /// Puts a clip back when it goes.
    class ClipRestorer {
    public:
        ClipRestorer(CRIPCommonGlue& port, RasterClip outer) : m_port(port), m_outer(std::move(outer)) {}
        ClipRestorer(const ClipRestorer&) = delete;
        ~ClipRestorer() { m_port.ExchangeClip(std::move(m_outer)); }

    private:
        CRIPCommonGlue& m_port;
        RasterClip m_outer;
    };

    /// Narrows the clip's rectangle for a scope.
    class ScopedClipRect {
    public:
        ScopedClipRect(CRIPCommonGlue& port, const tagRECT& pixels);
        ScopedClipRect(const ScopedClipRect&) = delete;
        ~ScopedClipRect();

    private:
        CRIPCommonGlue& m_port;
        tagRECT m_outer;
    };

    // Handlers that derived ports add to.

    virtual UDI_RC OnBeginOutline(const UDI_OUTLINE& outline);
    /// Forgets the outline; a derived port paints it first.
    virtual UDI_RC OnEndOutline();
    virtual UDI_RC OnBeginTextGroup(const UDI_TEXTGROUP& group);
    virtual UDI_RC OnEndTextGroup();
    virtual UDI_RC OnDrawChars(const UDI_DRAWCHARS& run);
    /// The colour of the bars that stand for small text without a uniform fill.
    virtual CLR_COLORSPEC TextBarColor() const { return CLR_COLORSPEC::MakeREGCOLOR(); }

    UDI_RIP_PORT_PARAM& m_params;
    _RS m_state;
    tagRECT m_pixels = vek::kEmptyRRect;  ///< The whole destination.
    std::optional<OpenOutline> m_outline;
    const std::unique_ptr<VekGfx::TextState> m_text;

private:
    UDI_RC Handle(UDIMSG_TYPE id, void* payload);
    UDI_RC OnBeginFill(const UDI_FILL* fill);
    UDI_RC OnSetLineOpacity(const double& opacity);
    UDI_RC OnSetSourceColorContext(const UDI_COLORCONTEXT* source);
    UDI_RC OnSetMappingMode(const UDX_MAP_MODE& mapping);
    UDI_RC OnSetDrawMode(UDIDRAWMODE mode);
    UDI_RC OnSetStrokeCaps(const udi::StrokeCaps* caps);
    UDI_RC OnClipShape(const UDI_CLIP_SHAPE& shape);
    UDI_RC OnImage(const UDI_IMAGE& image);
    UDI_RC OnPolyCurveImage(const UDI_POLYCURVEIMAGE& image);
    UDI_RC OnAddClippingRegion(const UDI_CLIPPINGREGION& clip);
    UDI_RC OnRemoveLastClippingRegion();
    UDI_RC OnBeginTextObject(const UDITEXTINFO* info);
    UDI_RC OnEndTextObject();
    UDI_RC OnSetTextStyle(const UDI_TEXTSTYLE& style);

    tagSIZE BitmapDeviceSize(const tagRECT& logical) const;
    bool IsRectVisible(const tagRECT& logical) const;
    int64_t AnswerClipShape(void* shape) const;

    std::optional<RasterClip> RenderClip(vek::PathView path, UDICLIPMODE mode);
    bool FillThroughClipShape(CRasterizerContext& rasterizer, vek::PathView path) const;
    UDI_RC DrawMark(Primitive::Kind kind, vek::PathView shape, bool followShape, const CLR_COLORSPEC& color);

    bool SmoothsText() const;
    /// Null on failure.
    vek::RasterPtr RenderTextMask(const UDI_DRAWCHARS& run, const tagRECT& pixels) const;

    bool m_valid = false;
    bool m_limitEffectResolution;

    RasterClip m_clip;
    std::vector<RasterClip> m_outerClips;

    // Settings of the rasterizer. The stacks never lose their first entry.
    std::vector<int32_t> m_snapModes{0};
    std::vector<int32_t> m_antiAliasModes{0};
    bool m_alignsToPixelCenters = false;  ///< While thin lines, or the fill under them, are drawn.
    double m_lineOpacity = 1.0;
    udi::StrokeCaps m_strokeCaps;

    /// The path that keeps an inside or outside stroke on its side.
    struct {
        VekCrv::Polycurve curve;
        uint16_t strokePosition = 0;
        uint32_t winding = 0;
    } m_clipShape;
};
