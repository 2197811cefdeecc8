// The back end that draws on a Skia canvas.
//
// The canvas carries the transform from logical units to pixels, so everything is drawn in logical units with y up.
// Each clip, mapping mode and global transform of the stream is one save of the canvas. Every paint goes through
// `ApplyTransparency` just before it is used.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "backend/skia/canvas_mapping.h"
#include "backend/skia/layer.h"
#include "backend/skia/paint/transparency.h"
#include "include/core/SkColor.h"
#include "vekgfx/port/glue.h"
#include "vekgfx/skia/params.h"
#include "vekplatform/curve/polycurve.h"

class SkImage;
class SkPaint;
class SkPath;
class SkSurface;
struct TOV_FOUNTAINFILL;
struct TOV_MONOBMPFILL;
struct TOV_OUTLINE;
struct TOV_OVERLAYHATCH;
struct TOV_URL;
struct TOV_VECTORFILL;
struct UDI_CLIP_SHAPE;
struct UDI_CLIPPINGREGION;
struct UDI_DRAWCHARS;
struct UDI_IMAGE;
struct UDI_MESHOBJECTDATA;
struct UDI_POLYCURVE;
struct UDI_POLYCURVEIMAGE;
struct UDI_TEXTGROUP;
struct UDI_TEXTSTYLE;
struct UDIIMG;
struct UDITEXTINFO;

namespace udi {
struct AreaImageRequest;
}
struct UDI_RIP_PORT_PARAM;

namespace VekGfx {
struct TextState;
}

namespace VekGfx::skia {
struct MaskedRaster;
struct MeshPatches;
struct PlacedImage;
struct TextStateDeleter {
    void operator()(TextState* state) const;
};
}  // namespace VekGfx::skia

class CSkiaGlue : public CUDIGlue {
public:
    using TransparencyContext = VekGfx::skia::TransparencyContext;

    /// `params` must outlive the port. Without it, or without a target in it, the port is invalid and must not be used.
    explicit CSkiaGlue(UDI_SKIA_PARAM* params);
    CSkiaGlue(const CSkiaGlue&) = delete;
    CSkiaGlue& operator=(const CSkiaGlue&) = delete;
    ~CSkiaGlue() override;

    using IUDI::DevToLog;
    using IUDI::LogToDev;
    using IUDI::ObjectConductor;
    using IUDI::Request;
    int CanDoEffect(uint32_t effect, void* argument) override;
    int64_t Request(UDI_REQUEST_TYPE id, void* a, void* b) override;
    UDI_RC ObjectConductor(UDIMSG_TYPE id, void* payload) override;
    bool IsPortValid() const override { return m_canvas != nullptr; }
    void* GetPortParams() const override { return m_params; }
    UDIPORT_TYPE GetFilterType() const override { return UDIPORT_SKIA; }
    void LogToDev(size_t count, const TamMath::Vector2d* from, TamMath::Vector2d* to) override;
    void LogToDev(int count, const tagPOINT* from, tagPOINT* to) const override;
    void DevToLog(size_t count, const TamMath::Vector2d* from, TamMath::Vector2d* to) override;
    void DevToLog(int count, const tagPOINT* from, tagPOINT* to) const override;

    /// The output context when there is one, else the source context.
    const ColorSystem::ColorContext& GetColorContext() const override;
    void SetOutputColorContext(const ColorSystem::ColorContext& context) override;
    void SetProofColorSettings(const ColorSystem::ProofColorSettings* settings) override;
    void SetColorConverter(std::shared_ptr<ColorSystem::ColorConverter> converter) override;

    /// See `VekGfx::ResetSkiaCanvas`.
    bool ResetCanvas();

    /// Draws the render form of a mesh inside the contour of `mesh`, with its outline and transparency.
    void DrawMesh(const UDI_MESHOBJECTDATA& mesh, const VekGfx::skia::MeshPatches& patches);

protected:
    /// Saves the canvas for the port's own use, and restores it with the mapping. Call `UpdateMapping` in between only
    /// when something is to read the changed mapping.
    class ScopedState {
    public:
        explicit ScopedState(CSkiaGlue& port);
        ScopedState(const ScopedState&) = delete;
        ScopedState& operator=(const ScopedState&) = delete;
        ~ScopedState();

    private:
        CSkiaGlue& m_port;
        SkCanvas& m_canvas;
        int m_saveCount;
        VekGfx::skia::CanvasMapping m_mapping;
    };

    UDI_RC OnPolyCurve(const UDI_POLYCURVE& shape);
    UDI_RC OnMeshObject(const UDI_MESHOBJECTDATA& mesh);
    /// `clip` may be null. Fails when the image has no pixels, or they cannot be converted.
    UDI_RC OnImage(const UDI_IMAGE& image, const SkPath* clip);
    UDI_RC OnBeginTextGroup(const UDI_TEXTGROUP& group);

    /// The path of a poly-curve under the current fill mode, never snapped.
    SkPath BuildPlainPath(vek::PathView curve) const;

    tagSIZE DeviceSize(const tagRECT& logical) const { return m_mapping.DeviceSize(logical); }

    UDI_SKIA_PARAM* m_params;
    SkCanvas* m_canvas = nullptr;  ///< Where drawing goes now: the target, or an open layer.

private:
    // The target and the messages (skia_glue.cpp).
    bool Init();
    bool BindRaster();
    UDI_RC Handle(UDIMSG_TYPE id, void* payload);
    bool CanvasHasAlpha() const;
    SkColor ToSkColor(const CLR_COLORSPEC& color, uint8_t alpha = SK_AlphaOPAQUE) const;

    // Questions (requests.cpp, capabilities.cpp).
    tagSIZE GetBitmapDevSize(const tagRECT& logical, bool limit) const;
    bool DescribeRasterPort(UDI_RIP_PORT_PARAM* params, const tagRECT* logical);
    int64_t AnswerClipShape(void* shape) const;
    /// Hands out an image over the very pixels of the target. False when they cannot be reached.
    bool GetCanvasImage(udi::AreaImageRequest& request);
    bool CanDrawFill(const TOV_FILL* fill);
    bool CanDrawTransparency(const TOV_LENS* lens) const;
    bool CanDrawFountain(const TOV_FOUNTAINFILL& fountain) const;
    bool CanDrawTile(const TOV_FILL& fill) const;

    // Clips, transforms and snapping (state.cpp).
    UDI_RC OnAddClippingRegion(const UDI_CLIPPINGREGION& clip);
    UDI_RC OnClipShape(const UDI_CLIP_SHAPE& shape);
    UDI_RC OnPushMappingMode(const UDI_MAPPINGMODE& mapping);
    UDI_RC OnAddGlobalTransform(const MATRIX& matrix);
    UDI_RC OnPushSnapMode(int32_t mode);
    UDI_RC OnPopSnapMode();
    /// One save on behalf of the stream, and the undoing of the latest one, of whatever kind, if any is open.
    void SaveState();
    UDI_RC RestoreState();
    void UpdateMapping();

    bool IsWireframe() const { return m_params->wireframe || m_wireframe; }
    /// Whether the stream asks for alignment to pixels, and whether paths then get it.
    bool IsSnapModeOn() const { return !m_snapModes.empty() && m_snapModes.back() != 0; }
    bool IsSnapping() const { return IsSnapModeOn() && m_params->antiAliasing && !IsWireframe(); }
    /// The path under the current fill mode; while snapping, aligned so that `outline` covers whole pixels.
    SkPath BuildPath(vek::PathView curve, const TOV_OUTLINE* outline = nullptr);
    SkRect SnapRect(const SkRect& logical) const;

    // The layer (layer.cpp).
    /// Sends drawing to the layer, cleared within `clearRect` or, for null, everywhere. The guard is empty, and
    /// drawing stays on the canvas, when there can be no layer or it is in use.
    VekGfx::skia::LayerGuard OpenLayer(const SkRect* clearRect);
    /// Closes the layer and gives its content in logical units. Null without one, and under a singular matrix.
    sk_sp<SkShader> MakeLayerShader(VekGfx::skia::LayerGuard& layer);
    /// The rectangle of a layer for what is drawn in `box`, with room for its soft and snapped edges.
    SkRect LayerRect(const tagRECT& box) const;
    /// Lays what `MakeLayerShader` gave, if anything, on the canvas.
    void DrawLayer(sk_sp<SkShader> content, const SkRect& rect, const TransparencyContext& context, LensTarget target);

    // Shapes (shapes.cpp).
    bool NeedsLayer(const DISPATTRIB& bundle);
    TransparencyContext ShapeTransparency(const UDI_POLYCURVE& shape);
    void PaintShape(const SkPath& path, const UDI_POLYCURVE& shape, const TransparencyContext& context, bool withFill);
    /// The box of the path with its outline, which may be null.
    tagRECT OutlinedBox(vek::PathView curve, const TOV_OUTLINE* outline);

    // The marks that an editor puts on objects (paint/overlays.cpp).
    /// Fills or cross-hatches `curve`; when that is empty, `box`; when that is null, nothing.
    void PaintSolidOrHatch(vek::PathView curve, const tagRECT* box, bool hatch, const CLR_COLORSPEC& color);

    // Fills and transparency (paint/fill.cpp, paint/transparency.cpp).
    /// Paints the primary fill of `bundle`, laid out in `box`.
    void PaintFill(const SkPath& path, const DISPATTRIB& bundle, const tagRECT& box,
                   const TransparencyContext& context);
    /// The shader of a fountain or pattern in `box`, which `callerMatrix` takes to logical units; with `transparency`,
    /// of the coverage that it stands for there. Null for other fills, and on failure. `patternMatrix` may be null.
    sk_sp<SkShader> CreateFillShader(const TOV_FILL& fill, const MATRIX* patternMatrix, const tagRECT& box,
                                     const SkMatrix& callerMatrix, const BITMAP_LENS* transparency);
    sk_sp<SkShader> CreateFountainShader(const TOV_FOUNTAINFILL& fountain, const tagRECT& box, bool transparency,
                                         const SkMatrix& callerMatrix) const;
    /// Gives `paint` its `shader`, which may be null, and the context's transparency if that is meant for `target`.
    /// A uniform transparency replaces the paint's alpha.
    void ApplyTransparency(SkPaint& paint, const TransparencyContext& context, sk_sp<SkShader> shader,
                           LensTarget target);
    static VekGfx::skia::TransparencyReach TransparencyScope(const TransparencyContext& context);
    void SetBlend(SkPaint& paint, uint32_t mergeMode) const;

    // Tiles (paint/pattern.cpp). Each answers null on failure.
    sk_sp<SkShader> CreatePatternShader(const TOV_FILL& fill, const MATRIX* patternMatrix, const tagRECT& box,
                                        const SkMatrix& callerMatrix, const BITMAP_LENS* transparency);
    sk_sp<SkImage> MakeTileImage(const TOV_FILL& fill, bool transparency);
    sk_sp<SkImage> MakeTwoColourBitmapImage(const TOV_MONOBMPFILL& pattern, bool transparency) const;
    sk_sp<SkImage> MakeBitmapFillImage(const TOV_VECTORFILL& picture, bool transparency);
    /// What a tile that the host draws holds: a vector pattern, a picture, or a picture with holes.
    enum class TileContent { Vector, Picture, MaskedPicture };
    /// Has the host draw the tile into a port of its own, under the filters of this chain.
    sk_sp<SkImage> RenderTileThroughPort(const TOV_VECTORFILL& picture, tagSIZE size, TileContent content,
                                         bool transparency);

    // Images (image/placement.cpp, image/painting.cpp). Those that answer false could not get at the pixels.
    UDI_RC OnUnclippedImage(const UDI_IMAGE& image) { return OnImage(image, nullptr); }
    UDI_RC OnPolyCurveImage(const UDI_POLYCURVEIMAGE& image);
    /// Draws in the image's own space, which the canvas has already.
    bool DrawPlacedImage(const UDI_IMAGE& payload, const tagRECT& visible, const MATRIX& matrix);
    void DrawImageFrameColour(const tagRECT& rect, const MATRIX& matrix, bool exactPath, bool hatch,
                              const CLR_COLORSPEC& color);
    VekGfx::skia::MaskedRaster PickImageLevel(UDIIMG* image, const tagRECT& destination) const;
    bool DrawColorImage(const VekGfx::skia::PlacedImage& placed, const TransparencyContext& context);
    sk_sp<SkImage> PrepareRasterImage(const VekGfx::skia::PlacedImage& placed, UDIIMG& flattened, bool premultiply);
    bool DrawAttributedImage(const VekGfx::skia::PlacedImage& placed, const TransparencyContext& context);
    /// `background` may be null.
    void DrawMonochromeImage(const VekGfx::skia::PlacedImage& placed, const sk_sp<SkImage>& coverage,
                             const TransparencyContext& context, const CLR_COLORSPEC& foreground,
                             const CLR_COLORSPEC* background);
    void DrawImageBackgroundFill(const VekGfx::skia::PlacedImage& placed, const TransparencyContext& context);
    void DrawRasterizedBackgroundFill(const VekGfx::skia::PlacedImage& placed, const TOV_FILL& fill,
                                      const TransparencyContext& context);
    /// The rectangle to draw, snapped when the stream asks for that, and the shader that stretches `bitmap` over it.
    std::pair<SkRect, sk_sp<SkShader>> MakeImageRectShader(const SkImage& bitmap, const tagRECT& destination,
                                                           bool smooth) const;
    /// Draws `bitmap` as the shader `own` would lay it over `rect`, when each of its pixels lands on one whole device
    /// pixel and `paint` does no more than fade and merge it: Skia then copies rows rather than sampling. False, with
    /// nothing drawn, otherwise.
    bool DrawPixelForPixel(const SkImage& bitmap, const SkRect& rect, SkPaint& paint, const SkShader* own);
    /// A paint with the image's opacity and merge mode, whose edges are smoothed as `SmoothsImageEdges` says.
    SkPaint ImagePaint(const VekGfx::skia::PlacedImage& placed) const;
    bool AntiAliasesImages() const { return m_params->antiAliasing && !m_params->antiAliasingOverride; }
    /// Whether the pixels of a raster are interpolated as it is stretched over its rectangle.
    bool SmoothsRasters() const { return !m_inBareGroup && !m_params->antiAliasingOverride && !m_params->wireframe; }
    /// Whether a raster drawn under `context` is premultiplied: only when it is merged normally.
    static bool PremultipliesRaster(const VekGfx::skia::PlacedImage& placed, const TransparencyContext& context);
    /// Whether an image's edges are anti-aliased: only when it is turned or skewed on the device. An image along the
    /// device's axes covers the pixels whose centres its rectangle holds, so that images that meet share their edge
    /// exactly, where two half-covered rows would leave a light seam.
    bool SmoothsImageEdges() const;

    // Outlines (paint/outline.cpp). `box` may be null.
    void PaintOutline(const SkPath& path, const DISPATTRIB& bundle, const tagRECT* box,
                      const TransparencyContext& context);
    /// Has the outline renderer send the outline back to this port in pieces.
    void PaintOutlineAsShapes(const SkPath& path, const TOV_OUTLINE& outline, TransparencyContext context);
    /// Strokes with Skia's pen. `paint` brings the transparency, in logical units.
    void StrokeOutline(SkPaint paint, const SkPath& path, const TOV_OUTLINE& outline, const tagRECT* box);
    void ConfigureStrokePaint(SkPaint& paint, const TOV_OUTLINE& outline, bool hairline) const;
    bool IsHairline(const TOV_OUTLINE& outline);
    /// The width of a snapped stroke in pixels, negative where x is mirrored.
    int32_t SnappedWidth(const TOV_OUTLINE& outline) const;
    /// Pixels in a logical unit as snapping measures widths.
    double SnappingScale() const;

    // Text (text/text.cpp).
    VekGfx::TextState& Text();
    UDI_RC OnBeginTextObject(const UDITEXTINFO* info);
    UDI_RC OnEndTextObject();
    UDI_RC OnEndTextGroup();
    UDI_RC OnSetTextStyle(const UDI_TEXTSTYLE& style);
    UDI_RC OnDrawChars(const UDI_DRAWCHARS& run);
    UDI_RC OnSimpleText(const UDI_SIMPLETEXT* text);
    /// Draws what lies in `visible`. False, with nothing drawn, when no mask can be made.
    bool DrawCharsAsMask(const UDI_DRAWCHARS& run, const tagRECT& visible, const tagRECT& layoutBox);
    /// The run's coverage of these device pixels, or null.
    sk_sp<SkImage> RenderGlyphMask(const UDI_DRAWCHARS& run, const SkIRect& pixels);

    /// A vector pattern's tile is rendered at device resolution while it stays below this.
    static constexpr int64_t kMaxTilePixels = 12'000'000;

    std::unique_ptr<SkCanvas> m_ownedCanvas;
    int m_initialSaveCount = 0;  ///< Of the target, as the port found it.
    int m_openSaves = 0;         ///< Those made on behalf of the stream.
    sk_sp<SkSurface> m_layerSurface;
    VekGfx::skia::CanvasMapping m_mapping;

    ColorSystem::ColorContext m_outputContext;
    const ColorSystem::ProofColorSettings* m_proofSettings = nullptr;
    std::shared_ptr<ColorSystem::ColorConverter> m_colorConverter;

    std::unique_ptr<VekGfx::TextState, VekGfx::skia::TextStateDeleter> m_text;  ///< Made for the first text.
    std::vector<int32_t> m_snapModes;
    struct ClipShape {
        VekCrv::Polycurve curve;
        uint16_t strokePosition = 0;
        bool winding = false;
    } m_clipShape;
    /// That of the object whose outline is arriving in pieces, or null.
    const TransparencyContext* m_substituteTransparency = nullptr;

    bool m_wireframe = false;
    bool m_inBareGroup = false;    ///< In a group without properties, where images are not smoothed.
    bool m_inPatternTile = false;  ///< The shader of a pattern is being made.
    bool m_limitEffectResolution = false;
};
