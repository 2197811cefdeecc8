// Groups under a group lens. From the group lens on, the group's content is drawn twice: over the background that lay
// under the group, and alone on a transparent raster. The second gives the coverage. Where the group covers anything,
// the first is the group over the background, from which the background is then taken out again: what remains is the
// group's own colour, which goes down with the coverage as its mask and the lens as its transparency.
//
// On a canvas, content that paints in the ordinary way gives that same colour drawn alone, so the group is drawn alone
// until something arrives that needs the background (see GroupLensRecord); only then is the other sub-port made, over
// the background and what the group has drawn so far.
#include <algorithm>
#include <cmath>
#include <utility>

#include "filter/compositing/bitmap_filter.h"
#include "port/queries.h"
#include "port/send.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/payload/group_lens.h"
#include "vekgfx/image/blit.h"
#include "vekgfx/image/create.h"
#include "vekgfx/image/crop.h"
#include "vekgfx/image/levels.h"
#include "vekgfx/image/raster_operations.h"
#include "vekgfx/image/spot_inks.h"
#include "vekgfx/port/drawing_calls.h"
#include "vekgfx/port/effect_id.h"
#include "vekplatform/host/scope_exit.h"
#include "vekplatform/math/rounding.h"
#include "vekplatform/raster/clip.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/merge_mode.h"
#include "vekplatform/raster/rect.h"
#include "vekplatform/raster/render_state.h"

using namespace VekGfx;

namespace {

constexpr UDI_RC kNoOpenGroup = static_cast<UDI_RC>(101);
constexpr uint8_t kOpaqueLevel = 255;

bool RectsMeet(const tagRECT& a, const tagRECT& b) {
    tagRECT common{};
    return RIPIntersectRRect(common, a, b) != 0;
}

/// How new rasters for `port` are to be stored: in one tile when it converts image colours itself.
R_MEM_ENUM StorageFor(IUDI& port) {
    return AskFlag(port, kReqConvertsImageColors) ? kRasterSingleTile : kRasterTiled;
}

/// A white background in the model of `params`, for a target that keeps no picture.
udi::ImagePtr WhiteBackground(const UDI_RIP_PORT_PARAM& params, R_MEM_ENUM storage) {
    R_IMG_ENUM type = kRasterCMYK;
    CLR_COLORSPEC white = CLR_COLORSPEC::MakeCMYK(0, 0, 0, 0);
    switch (params.compositingSpace) {
        case ClrColorType::Rgb:
        case ClrColorType::Rgb16: type = kRasterBGR, white = CLR_COLORSPEC::MakeRGB(255, 255, 255); break;
        case ClrColorType::Rgba: type = kRasterRGBA, white = CLR_COLORSPEC::MakeRGBA(255, 255, 255, 255); break;
        case ClrColorType::Bgra: type = kRasterBGRA, white = CLR_COLORSPEC::MakeBGRA(255, 255, 255, 255); break;
        default: break;
    }
    const vek::RasterPtr raster(RIPCreateImageEx(type, vek::Saturate(int64_t{params.width}),
                                                 vek::Saturate(int64_t{params.height}), 0, 0, storage, &white));
    return udi::ImagePtr(raster ? UDIIMGCreateFromRIMAGE(raster.get()) : nullptr);
}

vek::RasterPtr OpaqueMaskLike(const _RIMAGE* raster, R_MEM_ENUM storage) {
    const CLR_COLORSPEC opaque = CLR_COLORSPEC::MakeGRAY(kOpaqueLevel);
    return vek::RasterPtr(
        RIPCreateImageEx(kRasterCoverage, RIPGetWidth(raster), RIPGetHeight(raster), 0, 0, storage, &opaque));
}

/// The coverage of a picture drawn on a transparent raster: its alpha, or its fourth byte.
vek::RasterPtr CoverageOf(const _RIMAGE* raster) {
    if (const _RIMAGE* alpha = RIPGetAlpha(raster))
        return vek::RasterPtr(RIPDuplicateImage(alpha));
    const R_IMG_ENUM type = RIPGetImageType(raster);
    if (type != kRasterRGBA && type != kRasterBGRA)
        return nullptr;
    const int32_t width = RIPGetWidth(raster);
    const int32_t height = RIPGetHeight(raster);
    vek::RasterPtr coverage(RIPCreateImageEx(kRasterCoverage, width, height, 0, 0, kRasterSingleTile));
    if (!coverage)
        return nullptr;
    // The fourth byte of every pixel, row by row: the same as a blit of that channel, without its per-pixel setup.
    constexpr int kAlphaByte = 3;
    constexpr int kPixelBytes = 4;
    if (RIPGetBitsPerPlane(raster) != kPixelBytes * 8 || RIPGetBitsPerPlane(coverage.get()) != 8)
        return RIMAGEStretchBlit(nullptr, coverage.get(), 0, 0, width, height, raster, 0, 0, kRopFourthByteToGray)
                   ? std::move(coverage)
                   : nullptr;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* from = RIPGetImageDataPtr(raster, 0, y);
        uint8_t* to = RIPGetImageDataPtr(coverage.get(), 0, y);
        if (!from || !to)
            return nullptr;
        for (int32_t x = 0; x < width; ++x)
            to[x] = from[(x * kPixelBytes) + kAlphaByte];
    }
    return coverage;
}

/// Whether `bundle`, which may be null, paints its object over what lies below in the ordinary way.
bool PaintsPlainly(const DISPATTRIB* bundle) {
    if (!bundle)
        return true;
    if (bundle->container)
        return false;
    for (const TOV_FILL* fill : bundle->Fills())
        if (fill && fill->IsOverprinted())
            return false;
    for (const TOV_OUTLINE* outline : bundle->Outlines())
        if (outline && outline->IsOverPrinted())
            return false;
    for (const TOV_LENS* lens : bundle->Lenses()) {
        if (lens && lens->kind != LensKind::None &&
            (lens->kind != LensKind::Bitmap || lens->bitmap.mergeMode != kRopCopy))
            return false;
    }
    return true;
}

bool ImagePaintsPlainly(const UDI_IMAGE* image) {
    return image && image->image && image->image->maskRop == kRopCopy && (image->image->flags & kImageOverprint) == 0 &&
           PaintsPlainly(image->attrib);
}

/// Whether a message to a group under a group lens gives the same picture drawn into the group alone as drawn over
/// the background: a shape or image that paints in the ordinary way, and that leaves the ports as they were.
bool DrawsAlone(UDIMSG_TYPE id, void* payload) {
    switch (id) {
        case UDIMSG_POLYCURVE: {
            const UDI_POLYCURVE* shape = PayloadOf<UDIMSG_POLYCURVE>(payload);
            return shape && PaintsPlainly(shape->attrib);
        }
        case UDIMSG_RECTANGLE: {
            const UDI_RECTANGLE* shape = PayloadOf<UDIMSG_RECTANGLE>(payload);
            return shape && PaintsPlainly(shape->attrib);
        }
        case UDIMSG_ELLIPSE: {
            const UDI_ELLIPSE* shape = PayloadOf<UDIMSG_ELLIPSE>(payload);
            return shape && PaintsPlainly(shape->attrib);
        }
        case UDIMSG_IMAGE: return ImagePaintsPlainly(PayloadOf<UDIMSG_IMAGE>(payload));
        case UDIMSG_POLYCURVEIMAGE: return ImagePaintsPlainly(PayloadOf<UDIMSG_POLYCURVEIMAGE>(payload));
        default: return false;
    }
}

/// A new handle over the picture of a transparent canvas sub-port, whose fourth byte is its coverage. The pixels stay
/// the parameters'.
udi::ImagePtr PictureAlone(const SubPortParams& params) {
    const _RIMAGE* raster = params.canvas.raster;
    vek::RasterPtr header(raster ? RIPDuplicateImageHeader(raster) : nullptr);
    if (!header)
        return nullptr;
    RIPSetUseRGBAAlphaChannel(header.get(), true);
    udi::ImagePtr image(UDIIMGCreateFromPEXIMG(header.get(), nullptr));
    if (image)
        header.release();
    return image;
}

/// The same picture as the group over its background gives it: its own colours, no longer multiplied by their
/// coverage, which becomes the mask. For ports that take a picture's transparency from its mask only.
udi::ImagePtr MaskedPictureAlone(const SubPortParams& params) {
    const _RIMAGE* raster = params.canvas.raster;
    vek::RasterPtr coverage = raster ? CoverageOf(raster) : nullptr;
    vek::RasterPtr colors(raster ? RIPDuplicateImage(raster) : nullptr);
    if (!coverage || !colors || RIPGetBitsPerPlane(colors.get()) != 32 || RIPGetBitsPerPlane(coverage.get()) != 8)
        return nullptr;
    RIPSetUseRGBAAlphaChannel(colors.get(), false);
    constexpr int kColorBytes = 3;
    constexpr int kPixelBytes = 4;
    for (int32_t y = 0; y < RIPGetHeight(colors.get()); ++y) {
        uint8_t* pixel = RIPGetImageDataPtr(colors.get(), 0, y);
        const uint8_t* alpha = RIPGetImageDataPtr(coverage.get(), 0, y);
        if (!pixel || !alpha)
            return nullptr;
        for (int32_t x = 0; x < RIPGetWidth(colors.get()); ++x, pixel += kPixelBytes) {
            const unsigned level = alpha[x];
            if (level == 0 || level == kOpaqueLevel)
                continue;
            for (int channel = 0; channel < kColorBytes; ++channel)
                pixel[channel] = static_cast<uint8_t>(std::min(255U, ((pixel[channel] * 255U) + (level / 2)) / level));
        }
    }
    udi::ImagePtr image(UDIIMGCreateFromPEXIMG(colors.get(), coverage.get()));
    if (image) {
        (void)colors.release();
        (void)coverage.release();
    }
    return image;
}

/// Tiles of a lens laid out on the group are laid out on the visible part of it, which may be smaller.
void ScaleLensTiles(TOV_FILL& fill, const tagRECT& visible, const tagRECT& group) {
    const double sx = group.left == group.right
                          ? 1.0
                          : double(int64_t{visible.right} - visible.left) / double(int64_t{group.right} - group.left);
    const double sy = group.top == group.bottom
                          ? 1.0
                          : double(int64_t{visible.top} - visible.bottom) / double(int64_t{group.top} - group.bottom);
    constexpr double kTolerance = 2.220446049250313e-16;
    TOV_TILING* tiling = fill.GetTOVTiling();
    if (!tiling || (std::abs(sx - 1.0) <= kTolerance && std::abs(sy - 1.0) <= kTolerance))
        return;
    tiling->width = vek::Round(tiling->width * sx);
    tiling->height = vek::Round(tiling->height * sy);
}

}  // namespace

UDI_RC CBitmapFilter::OnBeginGroup(const OBJECT_PROP* properties) {
    GroupEntry& entry = m_groups.emplace_back();
    if (properties && properties->bbox)
        entry.rect = *properties->bbox;
    return UDIRC_NOTHANDLED;
}

UDI_RC CBitmapFilter::OnBeginGroupLens(const UDIGROUPLENS* groupLens) {
    if (m_groups.empty())
        return kNoOpenGroup;
    IUDI* child = GetChildPort();
    if (!m_pSubPortA && !m_pSubPortB && child && CanDraw(*child, kEffectGroupLens, groupLens))
        return UDIRC_NOTHANDLED;
    const tagRECT groupRect = m_groups.back().rect;
    if (const std::optional<tagRECT> clip = child ? AskClipBox(*child) : std::nullopt)
        if (!RectsMeet(groupRect, *clip))
            return UDIRC_OK;
    if (m_groups.back().record)
        if (const UDI_RC ended = EndGroupLens(false); ended != UDIRC_OK)
            return ended;
    if (!groupLens)
        return UDIRC_OK;

    // The record of the last group drawn alone brings its canvas along, to be used again if it fits.
    std::unique_ptr<GroupLensRecord> record = std::move(m_spareGroup);
    if (!record)
        record = std::make_unique<GroupLensRecord>();
    IUDI* reusable = std::exchange(record->subPortB, nullptr);
    const ColorSystem::ColorContext* found = AskColorContext(*this);
    record->context = found ? *found : ColorSystem::ColorContext();
    record->groupRect = groupRect;
    // A group lens inside another lies on the other's picture over its background.
    record->enclosing = OpenGroupLens();
    if (record->enclosing && !record->enclosing->subPortA)
        if (const UDI_RC opened = DrawGroupOverBackground(*record->enclosing); opened != UDIRC_OK) {
            DestroyGroupSubPort(reusable);
            return opened;
        }
    IUDI* target = GroupTarget(*record);
    if (!target) {
        DestroyGroupSubPort(reusable);
        return UDIRC_FAILED;
    }

    UDI_RC status = UDIRC_OK;
    record->subPortB =
        CreateGroupSubPort(groupRect, true, record->context, *target, record->paramsB, status, nullptr, reusable);
    if (status != UDIRC_OK)
        return status == UDIRC_NOTHANDLED ? UDIRC_OK : status;
    if (!record->subPortB)
        return UDIRC_FAILED;
    // A separation port may overprint by rules of its own, which nothing here can see: it always gets both.
    if (record->paramsB.kind != UDIPORT_SKIA) {
        record->subPortA = CreateGroupSubPort(groupRect, false, record->context, *target, record->paramsA, status,
                                              &record->background);
        if (status != UDIRC_OK)
            return status == UDIRC_NOTHANDLED ? UDIRC_OK : status;
        if (!record->subPortA)
            return UDIRC_FAILED;
        SetParentOf(*record->subPortA, this);
    }

    SetParentOf(*record->subPortB, this);
    m_pSubPortA = record->subPortA;
    m_pSubPortB = record->subPortB;
    record->lens = groupLens->lens;
    record->lensTransform = groupLens->matrix ? *groupLens->matrix : MATRIX();
    m_groups.back().record = std::move(record);
    return UDIRC_OK;
}

GroupLensRecord* CBitmapFilter::OpenGroupLens() {
    for (auto entry = m_groups.rbegin(); entry != m_groups.rend(); ++entry)
        if (entry->record && entry->record->subPortB)
            return entry->record.get();
    return nullptr;
}

IUDI* CBitmapFilter::GroupTarget(const GroupLensRecord& record) {
    if (record.enclosing)
        return record.enclosing->subPortA;
    return m_pRasterPort && IsInShadowRects(record.groupRect) ? m_pRasterPort : IUDI::GetChildPort();
}

bool CBitmapFilter::PrepareForMessage(UDIMSG_TYPE id, void* payload, UDI_RC& refusal) {
    GroupLensRecord* open = OpenGroupLens();
    if (!open || open->subPortA || m_drawingAlone != 0 || DrawsAlone(id, payload))
        return true;
    refusal = DrawGroupOverBackground(*open);
    return refusal == UDIRC_OK;
}

UDI_RC CBitmapFilter::DrawGroupOverBackground(GroupLensRecord& record) {
    IUDI* target = GroupTarget(record);
    if (!target || !record.subPortB)
        return UDIRC_FAILED;
    UDI_RC status = UDIRC_OK;
    IUDI* port = nullptr;
    {
        // The background is asked of the ports that lay below when the group lens began.
        const GroupLensRecord* below = record.enclosing;
        struct Restore {
            IUDI*& port;
            IUDI* value;
            ~Restore() { port = value; }
        };
        const Restore restoreA{m_pSubPortA, std::exchange(m_pSubPortA, below ? below->subPortA : nullptr)};
        const Restore restoreB{m_pSubPortB, std::exchange(m_pSubPortB, below ? below->subPortB : nullptr)};
        port = CreateGroupSubPort(record.groupRect, false, record.context, *target, record.paramsA, status,
                                  &record.background);
    }
    if (!port)
        return status == UDIRC_OK || status == UDIRC_NOTHANDLED ? UDIRC_FAILED : status;
    SetParentOf(*port, this);
    record.subPortA = port;
    if (m_pSubPortB == record.subPortB)
        m_pSubPortA = port;

    // What the group has drawn so far lies on the background from the start.
    const udi::ImagePtr drawn = PictureAlone(record.paramsB);
    if (!drawn)
        return UDIRC_NOMEMORY;
    DISPATTRIB bundle;
    MATRIX identity;
    tagRECT whole = record.paramsB.MappingRect();
    return UDIDrawImage(port, &bundle, drawn.get(), kImageKindOrdinary, &whole, &identity, &whole, nullptr, 0, nullptr);
}

bool CBitmapFilter::TakesPictureAlone(const TOV_LENS& lens) {
    // Canvas ports read the fourth byte of a picture as its coverage; what composes images in raster reads masks.
    IUDI* child = GetChildPort();
    IUDI* canvas = child ? child->GetBottomPort() : nullptr;
    if (!canvas || canvas->GetPortType() != UDIPORT_SKIA)
        return false;
    return lens.kind != LensKind::Bitmap || (CanDrawBitmapLens(*canvas, &lens) && CanDraw(*canvas, kEffectSoftMask) &&
                                             CanMerge(*canvas, lens.bitmap.mergeMode));
}

GroupLayer CBitmapFilter::DescribeGroupLayer(const tagRECT& groupRect, IUDI& target) {
    GroupLayer layer;
    layer.params.Reset();
    tagRECT extent{};
    udi::AreaImageRequest asked{&groupRect, &extent, udi::AreaImageRequest::Mode::AccumulatedColor, nullptr};
    if (!RequestMapRects(asked, target))
        return layer;
    udi::ImagePtr background(asked.image);
    layer.backgroundRect = extent;
    layer.visibleRect = extent;
    if (target.GetPortType() != UDIPORT_RIPSEPARATION)
        RIPIntersectRRect(layer.visibleRect, extent, groupRect);

    UDI_RIP_PORT_PARAM params;
    params.Reset();
    if (!target.Request(kReqRasterPortParams, &params, &layer.visibleRect))
        return layer;
    ChooseRasterFormat(params, target.Request(UDIREQ_RIPPORTTYPE, nullptr, nullptr));
    layer.params = params;
    layer.params.colorContext = params.colorContext;

    if (!background) {
        if (params.width == 0 || params.height == 0)
            return layer;
        background = WhiteBackground(params, StorageFor(target));
        layer.backgroundRect = layer.visibleRect = params.mappingRect;
    }
    layer.background = std::move(background);
    layer.status = layer.background ? UDIRC_OK : UDIRC_NOMEMORY;
    return layer;
}

IUDI* CBitmapFilter::CreateGroupSubPort(const tagRECT& groupRect, bool transparent,
                                        const ColorSystem::ColorContext& context, IUDI& target, SubPortParams& params,
                                        UDI_RC& status, udi::ImagePtr* background, IUDI* reusable) {
    // Until it is handed on, a port that may be used again goes when this does.
    const vek::ScopeExit unused([&reusable] { DestroyGroupSubPort(reusable); });
    GroupLayer layer = DescribeGroupLayer(groupRect, target);
    status = layer.status;
    params.raster = layer.params;
    params.raster.colorContext = context;
    tagRECT visible = layer.visibleRect;
    if (background && layer.background)
        background->reset(layer.visibleRect == layer.backgroundRect
                              ? UDIIMGDuplicateImpl(layer.background.get(), true, 0)
                              : UDIIMGCrop(layer.background.get(), &layer.backgroundRect, &visible, context));
    if (status != UDIRC_OK)
        return nullptr;
    if (layer.background && CanDraw(target, kEffectSpotInks)) {
        // The background shows its spot inks on plates of their own, in the process family of the group's space.
        const auto toSpotInks = [&](udi::ImagePtr& image) {
            if (!image)
                return;
            image.reset(UDIIMGCreateDeviceNFromImage(image.get(), context));
            const DeviceN_Process_Type family = DeviceNBaseTypeOfSpace(params.raster.compositingSpace);
            if (image && image->deviceN && family != DeviceN_Process_Type::None &&
                image->deviceN->GetProcessType() != family)
                image.reset(UDIIMGConvertDeviceNBaseType(image.get(), family, context));
        };
        toSpotInks(layer.background);
        if (background)
            toSpotInks(*background);
        if (!layer.background || (background && !*background)) {
            status = UDIRC_NOMEMORY;
            return nullptr;
        }
    }

    // The sub-port over the background starts with the part of it that it covers.
    udi::ImagePtr image;
    tagRECT imageRect = layer.backgroundRect;
    if (!transparent && background && *background) {
        image.reset(UDIIMGDuplicateHandle(background->get()));
        imageRect = visible;
    } else if (!transparent) {
        image = std::move(layer.background);
    }
    // The background covers its area whatever its fourth byte says.
    _RIMAGE* raster = image ? UDIIMGGetBaseImage(image.get()) : nullptr;
    if (raster && !RIPGetUseRGBAAlphaChannel(raster))
        if (const vek::RasterPtr opaque = OpaqueMaskLike(raster, StorageFor(target)))
            UDIIMGSetMaskFromHPEXIMG(image.get(), opaque.get());
    return CreateGroupSubPortFromParams(target, params, context, image.get(), imageRect, layer.visibleRect, transparent,
                                        std::exchange(reusable, nullptr));
}

void CBitmapFilter::DestroySubPort(IUDI*& port) {
    if (port)
        SetParentOf(*port, nullptr);
    DestroyGroupSubPort(port);
}

UDI_RC CBitmapFilter::EndGroupLens(bool pop) {
    if (m_groups.empty())
        return UDIRC_FAILED;
    std::unique_ptr<GroupLensRecord> record = std::move(m_groups.back().record);
    const tagRECT groupRect = m_groups.back().rect;
    if (pop)
        m_groups.pop_back();
    if (!record)
        return UDIRC_OK;

    const GroupLensRecord* enclosing = OpenGroupLens();
    m_pSubPortA = enclosing ? enclosing->subPortA : nullptr;
    m_pSubPortB = enclosing ? enclosing->subPortB : nullptr;
    if (!record->subPortA && !record->subPortB)
        return UDIRC_OK;
    // A group drawn alone on a canvas leaves its canvas for the next group, which clears it; its picture is taken from
    // the raster, as from one whose port is gone.
    const bool keepsCanvas =
        !record->subPortA && record->paramsA.kind == kPortTypeNone && record->paramsB.kind == UDIPORT_SKIA;
    DestroySubPort(record->subPortA);
    if (keepsCanvas)
        SetParentOf(*record->subPortB, nullptr);
    else
        DestroySubPort(record->subPortB);
    const UDI_RC composed = ComposeGroupLens(*record, groupRect);
    if (keepsCanvas) {
        record->lens = TOV_LENS();
        record->background.reset();
        record->enclosing = nullptr;
        m_spareGroup = std::move(record);
    }
    return composed;
}

UDI_RC CBitmapFilter::ComposeGroupLens(GroupLensRecord& record, const tagRECT& groupRect) {
    const ColorSystem::ColorContext* found = AskColorContext(*this);
    const ColorSystem::ColorContext context = found ? *found : ColorSystem::ColorContext();
    udi::ImagePtr result;
    if (record.paramsA.kind == kPortTypeNone) {
        // Drawn alone, the group's picture is its own colour already; its form depends on the lens.
        if (!record.paramsB.canvas.raster)
            return UDIRC_OK;
    } else if (const UDI_RC taken = TakeBackgroundOut(record, context, result); taken != UDIRC_OK) {
        return taken;
    } else if (!result) {
        return UDIRC_OK;
    }
    return DrawGroupResult(record, groupRect, context, std::move(result));
}

UDI_RC CBitmapFilter::TakeBackgroundOut(GroupLensRecord& record, const ColorSystem::ColorContext& context,
                                        udi::ImagePtr& result) {
    udi::ImagePtr over = record.paramsA.TakeResult();
    udi::ImagePtr alone = record.paramsB.TakeResult();
    if (!over || !alone)
        return UDIRC_OK;
    if (!record.background)
        return UDIRC_FAILED;
    const std::unique_ptr<_RS, vek::RasterDeleter> state(RIPCreateRS(&context));
    if (!state)
        return UDIRC_FAILED;

    _RIMAGE* overRaster = UDIIMGGetBaseImage(over.get());
    vek::RasterPtr coverage;
    if (record.paramsB.kind == UDIPORT_RIPSEPARATION) {
        const _RIMAGE* mask = UDIIMGGetMask(alone.get());
        coverage.reset(mask ? RIPDuplicateImage(mask) : nullptr);
    } else {
        const _RIMAGE* aloneRaster =
            record.paramsB.kind == UDIPORT_SKIA ? record.paramsB.canvas.raster : record.paramsB.raster.workingImage;
        coverage = aloneRaster ? CoverageOf(aloneRaster) : nullptr;
    }
    const vek::RasterPtr opaque = overRaster ? OpaqueMaskLike(overRaster, StorageFor(*this)) : nullptr;
    if (!coverage || !opaque)
        return UDIRC_NOMEMORY;
    if (!UDIIMGSetMaskFromHPEXIMG(over.get(), coverage.get()) ||
        !UDIIMGSetMaskFromHPEXIMG(record.background.get(), opaque.get()))
        return UDIRC_NOMEMORY;

    const tagSIZE size = record.paramsA.Size();
    const UDIIMG* overHandle = over.get();
    const _RIMAGE* coverageMask = UDIIMGGetMask(overHandle);
    auto [blitted, blit] = UDIIMGBlit(state.get(), kRopUseSourceAlpha | kRopUnmergeImage, std::move(over), {0, 0}, size,
                                      record.background.get(), {0, 0}, context, false, false);
    record.background.reset();
    if (!blitted || !blit)
        return UDIRC_FAILED;
    // A blit into the same handle leaves the coverage in place as its mask; only its reduced levels are stale.
    if (blit.get() == overHandle && UDIIMGGetMask(blit.get()) == coverageMask)
        UDIIMGRegenerateImages(blit.get());
    else if (!UDIIMGSetMaskFromHPEXIMG(blit.get(), coverage.get()))
        return UDIRC_FAILED;
    result = std::move(blit);
    return UDIRC_OK;
}

UDI_RC CBitmapFilter::DrawGroupResult(GroupLensRecord& record, const tagRECT& groupRect,
                                      const ColorSystem::ColorContext& context, udi::ImagePtr result) {
    if (IUDI* child = GetChildPort(); result && result->deviceN && !(child && CanDraw(*child, kEffectSpotInks))) {
        result.reset(UDIIMGOverprintDeviceN(result.get(), context, kRasterNone));
        if (!result)
            return UDIRC_FAILED;
    }

    // Both sub-ports cover the same area.
    tagRECT imageRect = record.paramsB.MappingRect();
    tagRECT visible = imageRect;
    UDI_RIP_PORT_PARAM answered;
    if (IUDI* child = GetChildPort();
        child && child->Request(kReqRasterPortParams, &answered, const_cast<tagRECT*>(&groupRect)))
        visible = answered.mappingRect;

    TOV_LENS lens = record.lens;
    TOV_FILL lensFill;
    if (lens.kind == LensKind::Bitmap) {
        lensFill = lens.bitmap.fill ? *lens.bitmap.fill : TOV_FILL(CLR_COLORSPEC::MakeGRAY(kOpaqueLevel));
        if (lens.bitmap.fill && lensFill.GetTOVTiling())
            ScaleLensTiles(lensFill, visible, groupRect);
        lens.bitmap.fill = &lensFill;
        lens.bitmap.fillOwner.reset();
    }
    // Without a result the group was drawn alone, and its picture goes down in the form that the lens's way needs.
    if (!result) {
        result = TakesPictureAlone(lens) ? PictureAlone(record.paramsB) : MaskedPictureAlone(record.paramsB);
        if (!result)
            return UDIRC_NOMEMORY;
    }

    DISPATTRIB bundle;
    bundle.SetPrimaryLens(&lens);
    bundle.lensMatrix = &record.lensTransform;
    MATRIX identity;
    const UDI_IMAGE image(&bundle, {result.get(), kImageKindOrdinary, &imageRect, &identity, &visible}, &visible,
                          &visible);
    return Send(*this, image);
}
