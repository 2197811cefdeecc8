/*
 * Measures the objects of a document ahead of the drawing pass and fills one CLensList with lens
 * nodes and with the rectangles that the bitmap filter must composite. ObjectConductor brings
 * splines and simple text to the kinds that have a handler, and answers structure messages itself
 * so that they go no further. The handlers put raster questions to the bitmap filter and add a
 * rectangle when one is answered with yes. The contents of a container come back through the top
 * port, so OnPolyCurve is entered again inside PlayContainer, and the container members must
 * describe the open nesting at that moment.
 */
#include "filter/lens/lens_tracker.h"

#include <algorithm>

#include "filter/compositing/bitmap_filter.h"
#include "port/image_box.h"
#include "port/lens_chain.h"
#include "port/queries.h"
#include "port/send.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/clipping_region.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/object_properties.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/outline/stroke_box.h"
#include "vekgfx/core/payload/group_lens.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/core/payload/shapes.h"
#include "vekgfx/core/payload/text.h"
#include "vekgfx/fill/shape_curves.h"
#include "vekgfx/image/handle.h"
#include "vekgfx/mesh/coons_mesh.h"
#include "vekplatform/color/device_n.h"
#include "vekplatform/curve/bspline.h"
#include "vekplatform/curve/measure.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/rect.h"

namespace {

using namespace VekGfx;

/// A group lens outside any group.
constexpr auto kNoOpenGroup = static_cast<UDI_RC>(101);

/// Tight outline boxes are measured to this many lines.
constexpr int kOutlineBoxResolution = 256;

bool BottomCanDrawFill(IUDI& port, const TOV_FILL& fill) {
    // Without a bottom port the answer is no, so a rich fill then counts as one to composite.
    IUDI* bottom = port.GetBottomPort();
    return bottom && bottom->CanDoEffect(UDIEFFECT_FILL, const_cast<TOV_FILL*>(&fill)) != 0;
}

/// A fill that the back end may need to have composited: anything beyond none, uniform and fountain.
bool IsRichFill(const TOV_FILL& fill) {
    return fill.GetType() != TovFillType::None && fill.GetType() != TovFillType::Uniform &&
           fill.GetType() != TovFillType::Fountain;
}

/// The box of a shape with its outline, or of its points when the outline adds nothing.
tagRECT ObjectBox(const DISPATTRIB* bundle, vek::PathView path) {
    const TOV_OUTLINE* outline = SimpleOutlineOrNull(bundle);
    tagRECT box{};
    if (outline && outline->GetWidth(true) != 0 && !outline->IsNone() &&
        GFXGetOutlineTightBBox(outline, path.points.data(), path.types.data(), static_cast<uint32_t>(path.size()),
                               kOutlineBoxResolution, &box))
        return box;
    // The box of all points, control points included; a Bezier curve never leaves it, though it
    // may not fill it.
    return VekCrv::GetLooseBBox(path.points);
}

}  // namespace

// Each tracker starts the list afresh. Without a list the objects are still examined and
// transparency is still noted, but no node or rectangle is stored.
CLensGuage::CLensGuage(CLensList* list) : m_pLensList(list) {
    if (m_pLensList)
        m_pLensList->Clear();
}

int CLensGuage::CanDoEffect(uint32_t effect, void* argument) {
    // The first two groups are answered here, whatever the ports below can do; the remaining
    // effects are left to the chain.
    switch (effect) {
        case UDIEFFECT_LENS:
        case UDIEFFECT_CONTAINER:
        case kEffectGroupLens: return 1;
        case UDIEFFECT_GLOBALTRANSFO:
        case UDIEFFECT_MAPPINGMODE:
        case UDIEFFECT_VISUAL: return 0;
        default: return IUDI::CanDoEffect(effect, argument);
    }
}

int64_t CLensGuage::Request(UDI_REQUEST_TYPE id, void* a, void* b) {
    // Every object is to be sent, so that every lens is seen.
    if (id == UDIREQ_RECTVISIBLE)
        return 1;
    return IUDI::Request(id, a, b);
}

UDI_RC CLensGuage::ObjectConductor(UDIMSG_TYPE id, void* payload) {
    using T = CLensGuage;
    // This value means that no case took the message, and at the end it sends the message on to
    // the base class. A handler that returns UDIRC_OK therefore also keeps the object from the
    // ports below.
    UDI_RC result = UDIRC_NOTHANDLED;
    switch (id) {
        case UDIMSG_POLYCURVE: result = Dispatch<UDIMSG_POLYCURVE>(payload, this, &T::OnPolyCurve); break;
        case UDIMSG_RECTANGLE:
            result = payload ? SendAsPolyCurve(*this, *PayloadOf<UDIMSG_RECTANGLE>(payload)) : UDIRC_BADPARAM;
            break;
        case UDIMSG_ELLIPSE:
            result = payload ? SendAsPolyCurve(*this, *PayloadOf<UDIMSG_ELLIPSE>(payload)) : UDIRC_BADPARAM;
            break;
        case UDIMSG_BSPLINE:
            // Measured as its curve: passed on, the spline would be drawn in a pass that draws nothing.
            if (const UDI_BSPLINE* spline = PayloadOf<UDIMSG_BSPLINE>(payload)) {
                const VekCrv::Polycurve curve = VekCrv::ConvertBSplineToBezier(
                    static_cast<int>(spline->count), spline->closed != 0, spline->controlPoints, spline->knots);
                // The curve is sent to the tracker itself, so a spline gets the same lens,
                // container and raster handling as a path. One that converts to no nodes is
                // reported as failed.
                UDI_POLYCURVE shape(spline->attrib, vek::PathView(curve), spline->bbox, spline->bbox2);
                result = curve.empty() ? UDIRC_FAILED : Send<UDIMSG_POLYCURVE>(*this, shape);
            } else {
                result = UDIRC_BADPARAM;
            }
            break;
        case UDIMSG_IMAGE: result = payload ? OnImage(*PayloadOf<UDIMSG_IMAGE>(payload)) : UDIRC_BADPARAM; break;
        case UDIMSG_POLYCURVEIMAGE:
            // Measured as the image it shows: passed on, it would be drawn in a pass that draws nothing.
            if (const UDI_POLYCURVEIMAGE* image = PayloadOf<UDIMSG_POLYCURVEIMAGE>(payload))
                result = OnImage(*image, image->count != 0);
            else
                result = UDIRC_BADPARAM;
            break;
        case UDIMSG_MESHOBJECT: result = Dispatch<UDIMSG_MESHOBJECT>(payload, this, &T::OnMeshObject); break;
        case UDIMSG_BEGINTEXTGROUP: result = Dispatch<UDIMSG_BEGINTEXTGROUP>(payload, this, &T::OnTextGroup); break;
        case UDIMSG_SIMPLETEXT:
            if (const UDI_SIMPLETEXT* text = PayloadOf<UDIMSG_SIMPLETEXT>(payload)) {
                // Simple text is judged as a text group with the same bundle and box, without its
                // characters being looked at.
                UDI_TEXTGROUP group(text->attrib, nullptr, text->bbox);
                result = Send<UDIMSG_BEGINTEXTGROUP>(*this, group);
            } else {
                result = UDIRC_BADPARAM;
            }
            break;
        case UDIMSG_BEGINGROUP: result = OnBeginGroup(payload); break;
        case UDIMSG_ENDGROUP:
            // An end without an open group is accepted and changes nothing.
            if (!m_groups.empty())
                m_groups.pop_back();
            result = UDIRC_OK;
            break;
        case UDIMSG_ADDCLIPPINGREGION:
            result = Dispatch<UDIMSG_ADDCLIPPINGREGION>(payload, this, &T::OnAddClippingRegion);
            break;
        case UDIMSG_REMOVELASTCLIPPINGREGION:
            if (!m_clipRects.empty())
                m_clipRects.pop_back();
            result = UDIRC_OK;
            break;
        case UDIMSG_CLEARCLIPPING:
            m_clipRects.clear();
            result = UDIRC_OK;
            break;
        case UDIMSG_BEGINGROUPLENS: result = OnBeginGroupLens(PayloadOf<UDIMSG_BEGINGROUPLENS>(payload)); break;
        case UDIMSG_BEGINPAGE:
        case UDIMSG_ENDPAGE:
        case UDIMSG_BEGINLAYER:
        case UDIMSG_ENDLAYER:
        case UDIMSG_BEGINOBJECT:
        case UDIMSG_ENDOBJECT:
        case UDIMSG_ENDTEXTGROUP:
        case UDIMSG_BEGINTEXTOBJECT:
        case UDIMSG_ENDTEXTOBJECT:
        case UDIMSG_SETTEXTSTYLE:
        case UDIMSG_DRAWCHARS:
        case UDIMSG_BEGINTEXTSTREAM:
        case UDIMSG_ENDTEXTSTREAM:
        case UDIMSG_BEGINPARAGRAPH:
        case UDIMSG_ENDPARAGRAPH:
        case UDIMSG_CHARINFO:
        case UDIMSG_CHARACTERS:
        // Tables and text frames are structure too: below, they would draw cell backgrounds and borders, and a
        // frame outside its swallowed stream, in a pass that must draw nothing.
        case UDIMSG_TEXTFRAME:
        case UDIMSG_BEGINTABLE:
        case UDIMSG_ENDTABLE:
        case UDIMSG_BEGINTABLEROW:
        case UDIMSG_ENDTABLEROW:
        case UDIMSG_BEGINTABLECELL:
        case UDIMSG_ENDTABLECELL:
        case UDIMSG_BEGINTABLECELLTEXT:
        case UDIMSG_ENDTABLECELLTEXT:
        // A metafile holds no lens, and what it draws is played below the tracker, never through it.
        case UDIMSG_PLAYMETAFILE:
        case UDIMSG_PLAYENHMETAFILE: result = UDIRC_OK; break;
        default: break;
    }
    if (result == UDIRC_NOTHANDLED)
        return IUDI::ObjectConductor(id, payload);
    return result;
}

CBitmapFilter* CLensGuage::Compositor() {
    // Null when the chain has no bitmap filter; the handlers then ask it nothing.
    return dynamic_cast<CBitmapFilter*>(GetFilter(UDIPORT_BITMAPFILTER));
}

bool CLensGuage::NeedsRaster(std::vector<RasterQuestion> questions, const MATRIX* matrix, bool curves) {
    CBitmapFilter* compositor = Compositor();
    if (!compositor)
        return false;
    // Equal questions are put only once. A bitmap lens with merge mode 0 and a transparent
    // fountain on one object both give kKindTransparent with 0, which becomes one question. The
    // first yes ends the asking.
    std::sort(questions.begin(), questions.end());
    questions.erase(std::unique(questions.begin(), questions.end()), questions.end());
    return std::any_of(questions.begin(), questions.end(), [&](const RasterQuestion& question) {
        return compositor->NeedsRasterImage(question.kind, matrix, curves ? 1 : 0, question.value);
    });
}

void CLensGuage::AddCovered(const tagRECT& box) {
    if (m_pLensList)
        CBitmapFilter::AddCoveredRect(m_pLensList->CoveredRects(), box, this);
}

// Depths 0, 1, 2 and 3 give the levels 0, 1, 3 and 6, so each depth has its own level and a deeper
// one is higher. Nodes carry it to the drawing pass, where the painter puts it into its clip.
uint32_t CLensGuage::ContainerLevel() const {
    // d nested containers give 1 + 2 + ... + d.
    const auto depth = static_cast<uint32_t>(m_containerClips.size());
    return depth * (depth + 1) / 2;
}

UDI_RC CLensGuage::OnPolyCurve(const UDI_POLYCURVE& curve) {
    const DISPATTRIB* bundle = curve.attrib;
    const TOV_LENS* lens = SimpleLensOrNull(bundle);
    const TOV_FILL* fill = SimpleFillOrNull(bundle);
    const TOV_CONTAINER* container = bundle ? bundle->container : nullptr;
    const bool transparentFountain = fill && fill->IsTransparentFountain();
    // Noted before any port is asked, so it holds even when nothing has to be composited.
    if ((lens && lens->kind == LensKind::Bitmap) || transparentFountain)
        m_sawTransparency = true;

    std::vector<RasterQuestion> questions;
    bool curves = false;
    if (lens && lens->kind == LensKind::Bitmap) {
        questions.push_back({CBitmapFilter::kKindTransparent, lens->bitmap.mergeMode});
    } else if (lens && !lens->IsNone()) {
        // A lens that magnifies, bends or looks from another viewpoint is asked about as a
        // transparent picture, any other emulated kind as a plain one.
        const bool bendsOrMoves =
            lens->kind == LensKind::Magnify || lens->kind == LensKind::Fisheye || lens->viewpoint.enabled != 0;
        questions.push_back({bendsOrMoves ? CBitmapFilter::kKindTransparent : CBitmapFilter::kKindPlain, 0});
        curves = true;
    }
    // The fill counts only when the bottom port cannot draw it; none, uniform and fountain fills
    // are not asked about here.
    if (fill && IsRichFill(*fill) && !BottomCanDrawFill(*this, *fill)) {
        questions.push_back({CBitmapFilter::kKindTransparent, 0});
        curves = true;
    }
    if (transparentFountain)
        questions.push_back({CBitmapFilter::kKindTransparent, 0});
    // An object that raised no question gets no rectangle, and without a bitmap filter the answer
    // is no as well.
    if (!questions.empty() && NeedsRaster(std::move(questions), nullptr, curves))
        AddCovered(ObjectBox(bundle, curve.Path()));

    // The node comes before the contents are played: at this point the container members describe
    // only the outer containers, so a container with a lens is not cut by its own shape or listed
    // within itself. Its node also precedes those of its contents in the order of adding.
    if (IsEmulatedLens(*this, lens))
        AddLensNode(curve, container != nullptr);
    if (container)
        PlayContainer(curve, lens);
    return UDIRC_OK;
}

void CLensGuage::AddLensNode(const UDI_POLYCURVE& curve, bool isContainer) {
    if (!m_pLensList || curve.count == 0)
        return;
    // Reached only after IsEmulatedLens accepted the lens of this bundle, so there is one to take.
    const TOV_LENS& lens = *curve.attrib->GetPrimaryLens();
    const auto key = reinterpret_cast<uintptr_t>(lens.object);
    const UDIRGN path = UDIRGN::OverPath(curve.Path());
    // Outside all containers the path is taken as it is, at level 0.
    if (m_containerClips.empty()) {
        m_pLensList->AddLensNode(*curve.attrib, path, key, curve.bbox, isContainer, 0, m_containers);
        return;
    }
    VekGfx::OwnedRegion closed;
    UDIRGNCopyClosed(&path, closed.put());
    VekGfx::OwnedRegion inside;
    // Inside containers only the part within all of them counts. The path is closed first, as it
    // serves as an area here.
    UDIRGNClipByRegion(closed.get(), m_containerClip.get(), inside.put(), AskColorContext(*this));
    // A lens that lies wholly outside its containers leaves no nodes in the path and gives no
    // entry. The box passed on is still that of the uncut curve.
    if (inside->kind == UDIRGN::Kind::Path && inside->path.count > 0)
        m_pLensList->AddLensNode(*curve.attrib, *inside, key, curve.bbox, isContainer, ContainerLevel(), m_containers);
}

void CLensGuage::PlayContainer(const UDI_POLYCURVE& curve, const TOV_LENS* lens) {
    TOV_CONTAINER& container = *curve.attrib->container;
    // An entry is pushed for a container without a lens too, as zero, so that the pop at the end
    // always has its own entry to remove.
    m_containers.Push(lens ? reinterpret_cast<uintptr_t>(lens->object) : 0);
    const UDIRGN path = UDIRGN::OverPath(curve.Path());
    VekGfx::OwnedRegion shape;
    UDIRGNCopyClosed(&path, shape.put());
    // m_containerClip is the common area of all open containers: the outermost gives its whole
    // shape, and each further one is cut by what was there before.
    if (m_containerClips.empty()) {
        m_containerClip = shape;
    } else {
        VekGfx::OwnedRegion narrowed;
        UDIRGNClipByRegion(shape.get(), m_containerClip.get(), narrowed.put(), AskColorContext(*this));
        m_containerClip = narrowed;
    }
    // The shape has to be on the stack before the contents are played, because AddLensNode and
    // ContainerLevel read the nesting from it. It is moved, so m_containerClip had to be set from
    // it earlier.
    m_containerClips.push_back(std::move(shape));

    // The caller draws the contents through the top port, and so through the tracker again. The tracker passes the
    // request itself straight on.
    SendDown<UDIMSG_DRAWBELOWITEMCALLBACK>(*this, container.content);

    m_containerClips.pop_back();
    // The wider clip was not kept, so it is built again from the containers still open. After the
    // third of A, B and C closes, the loop takes A whole and then cuts B by it, which gives the
    // area that held before C. After the outermost closes, the clip stays empty.
    m_containerClip = {};
    for (const auto& outer : m_containerClips) {
        if (m_containerClip->kind == UDIRGN::Kind::None) {
            m_containerClip = outer;
            continue;
        }
        VekGfx::OwnedRegion narrowed;
        UDIRGNClipByRegion(outer.get(), m_containerClip.get(), narrowed.put(), AskColorContext(*this));
        m_containerClip = narrowed;
    }
    m_containers.Pop();
    container.pending = 0;
}

UDI_RC CLensGuage::OnImage(const UDI_IMAGE& image, bool inPath) {
    const TOV_LENS* lens = SimpleLensOrNull(image.attrib);
    // An image without data has no level; the mask and plate tests below all depend on this
    // pointer.
    const UDIIMG_LEVEL* level = image.image ? image.image->baseLevel() : nullptr;
    const bool masked = level && level->mask;
    if ((lens && lens->kind == LensKind::Bitmap) || masked)
        m_sawTransparency = true;
    std::vector<RasterQuestion> questions;
    // Device-N images are left out, and the plates are checked for being empty before the first
    // one is read.
    if (image.image && !image.image->deviceN && level && !level->plates.empty() &&
        RIPGetImageType(level->plates.front().get()) == kRasterMono) {
        // A one-bit image takes the colours of its bundle.
        const TOV_FILL* fill = SimpleFillOrNull(image.attrib);
        const TOV_OUTLINE* outline = SimpleOutlineOrNull(image.attrib);
        // The outline counts only when there is no fill. A uniform fill raises no question, while
        // a fountain or any richer one does.
        const bool outlined = outline && !outline->IsNone() && !fill;
        const bool patterned = fill && fill->GetType() != TovFillType::None && fill->GetType() != TovFillType::Uniform;
        if (outlined || patterned)
            questions.push_back({CBitmapFilter::kKindColoredMono, 0});
    }
    if (lens && lens->kind == LensKind::Bitmap)
        questions.push_back({CBitmapFilter::kKindTransparent, lens->bitmap.mergeMode});
    if (masked)
        questions.push_back({static_cast<uint32_t>(RIPGetImageType(level->mask.get())), image.image->maskRop});
    const bool clipped = inPath || !m_clipRects.empty();
    // The plain question is a last resort: it is put only when nothing else was, for an image
    // placed by a matrix or clipped. An opaque image with neither asks nothing and gets no
    // rectangle.
    if (questions.empty() && (image.matrix || clipped))
        questions.push_back({CBitmapFilter::kKindPlain, 0});
    if (questions.empty() || !NeedsRaster(std::move(questions), image.matrix, clipped))
        return UDIRC_OK;
    // Worked on as a copy, so that the caller's image keeps its missing crop. Without a crop the
    // whole image rectangle stands in, and an image whose box cannot be found adds nothing.
    UDI_IMAGEDATA placed = image;
    if (!placed.cropRect)
        placed.cropRect = placed.imageRect;
    if (const std::optional<tagRECT> box = PlacedCropBox(placed))
        AddCovered(*box);
    return UDIRC_OK;
}

UDI_RC CLensGuage::OnMeshObject(const UDI_MESHOBJECTDATA& mesh) {
    const TOV_LENS* lens = SimpleLensOrNull(mesh.attrib);
    const bool transparent = lens && lens->kind == LensKind::Bitmap;
    const WClrColorSpaceDeviceN* inks = mesh.renderMesh ? mesh.renderMesh->GetColorSpaceDeviceN() : nullptr;
    // A soft mask plate among the inks makes the mesh transparent without any lens.
    const bool ownTransparency = inks && inks->HasColorPlate(DeviceN_Plate_Type::SoftMask);
    if (transparent || ownTransparency)
        m_sawTransparency = true;

    std::vector<RasterQuestion> questions;
    if (transparent)
        questions.push_back({CBitmapFilter::kKindTransparent, lens->bitmap.mergeMode});
    // A mesh that the back end cannot draw arrives as a picture, which raster and canvas ports take as a transparent
    // one when they smooth edges, and others as a coloured mask.
    bool curves = false;
    IUDI* top = GetTopPort();
    if (!top) {
        // Without a top port the kind of output is unknown, so no picture question is added; only
        // that of the lens, if there is one, is asked.
        curves = true;
    } else if (IUDI* bottom = GetBottomPort(); bottom && bottom->CanDoEffect(mesh.effect, nullptr) == 0) {
        curves = true;
        const UDIPORT_TYPE type = top->GetPortType();
        const bool drawsPixels = type == UDIPORT_RIP || type == UDIPORT_RIPSEPARATION ||
                                 type == CBitmapFilter::kPortTypeHostCanvas || type == UDIPORT_SKIA;
        const auto* split = dynamic_cast<const SplitPort*>(top->GetFilter(UDIPORT_SPLIT));
        if (drawsPixels || type == UDIPORT_DISPLAY ||
            (split && split->SelectedBranches() == SplitPort::kSecondBranch)) {
            // Smoothing is asked about only on ports that draw pixels. A display port is not
            // counted among them, so its mesh is taken as a coloured mask even if it smooths
            // edges.
            const bool smooth = drawsPixels && AskFlag(*top, kReqIsAntiAliased);
            questions.push_back({smooth ? CBitmapFilter::kKindTransparent : CBitmapFilter::kKindColoredMono, 0});
        }
    }
    // Its own transparency goes to a back end without soft masks only through compositing.
    IUDI* bottom = GetBottomPort();
    // The first reason is enough by itself: the bitmap filter is then not asked, and the area is
    // added even if the chain has none.
    const bool covered = (ownTransparency && bottom && !CanDraw(*bottom, kEffectSoftMask)) ||
                         (!questions.empty() && NeedsRaster(std::move(questions), nullptr, curves));
    if (covered)
        AddCovered(ObjectBox(mesh.attrib, mesh.Path()));
    return UDIRC_OK;
}

UDI_RC CLensGuage::OnTextGroup(const UDI_TEXTGROUP& text) {
    CBitmapFilter* compositor = Compositor();
    const TOV_FILL* fill = SimpleFillOrNull(text.attrib);
    const TOV_LENS* lens = SimpleLensOrNull(text.attrib);
    if (lens && lens->kind == LensKind::Bitmap)
        m_sawTransparency = true;
    if (fill && fill->IsTransparentFountain())
        m_sawTransparency = true;
    // Transparency is noted above in any case, but a rectangle needs a bitmap filter to serve, a
    // fill and a known box. Text with a bitmap lens and no fill therefore adds none.
    if (!compositor || !fill || !text.bbox)
        return UDIRC_OK;
    IUDI* below = compositor->GetChildPort();
    IUDI* top = GetTopPort();
    // True when the port under the bitmap filter draws neither clipped nor masked images and the
    // top port is not the host's clipping one.
    const bool childComposites = below && !CanDraw(*below, kEffectClippedImage) &&
                                 !CanDraw(*below, kEffectMaskedImage) &&
                                 !(top && top->GetPortType() == kPortTypeHostClipping);
    // Any one of the reasons is enough; they are asked in this order.
    const auto richFill = [&] { return IsRichFill(*fill) && !BottomCanDrawFill(*this, *fill) && childComposites; };
    // A vector fill is a rich one as well, but here it counts even when the bottom port says it
    // can draw it, and the bitmap filter has a say when the port below does not need compositing.
    const auto vectorPattern = [&] {
        return fill->GetType() == TovFillType::Vector &&
               (childComposites || compositor->NeedsRasterImage(CBitmapFilter::kKindTransparent, nullptr, 1, 0));
    };
    // A fading fill needs compositing when the port below lacks soft masks, or has them but asks
    // for merges to be composited.
    const auto fading = [&] {
        uint32_t noMerge = 0;
        return fill->IsTransparentFountain() && below &&
               (!CanDraw(*below, kEffectSoftMask) || below->CanDoEffect(kEffectNeedsMergeComposited, &noMerge) != 0);
    };
    const auto transparent = [&] {
        return lens && lens->kind == LensKind::Bitmap &&
               compositor->NeedsRasterImage(CBitmapFilter::kKindTransparent, nullptr, 1, lens->bitmap.mergeMode);
    };
    if (richFill() || vectorPattern() || fading() || transparent())
        AddCovered(*text.bbox);
    return UDIRC_OK;
}

UDI_RC CLensGuage::OnAddClippingRegion(const UDI_CLIPPINGREGION& clip) {
    // With tracking off, or without a region, the clip is accepted but leaves no entry.
    if (!m_trackClips || !clip.region)
        return UDIRC_OK;
    // A region that is neither a rectangle nor a path with nodes keeps this rectangle without
    // extent, but still gets an entry, so that the matching removal takes its own.
    tagRECT rect{-1, 0, -1, 0};
    if (clip.region->kind == UDIRGN::Kind::Rectangle)
        rect = clip.region->rect.ToRect();
    else if (clip.region->kind == UDIRGN::Kind::Path && clip.region->path.count > 0)
        rect = VekCrv::GetLooseBBox(std::span(clip.region->path.points, clip.region->path.count));
    // Each entry already holds the cut with the one under it, so the last is the clip in force and
    // removing it brings back the outer one. In any other mode the new rectangle stands by itself.
    if (clip.mode == kClipModeIntersect && !m_clipRects.empty())
        RIPIntersectRRect(rect, rect, m_clipRects.back());
    m_clipRects.push_back(rect);
    return UDIRC_OK;
}

UDI_RC CLensGuage::OnBeginGroup(void* payload) {
    const auto* properties = static_cast<const OBJECT_PROP*>(payload);
    // A group without properties or box gets an entry too, as its end message will remove one.
    if (properties && properties->bbox)
        m_groups.push_back({true, *properties->bbox});
    else
        m_groups.push_back({});
    return UDIRC_OK;
}

UDI_RC CLensGuage::OnBeginGroupLens(const UDIGROUPLENS* groupLens) {
    if (!groupLens)
        return UDIRC_BADPARAM;
    // The lens belongs to the innermost open group, so there must be one.
    if (m_groups.empty())
        return kNoOpenGroup;
    const TOV_LENS& lens = groupLens->lens;
    // Only the bitmap kind matters for compositing a group; other kinds are accepted and add
    // nothing.
    if (lens.kind != LensKind::Bitmap)
        return UDIRC_OK;
    m_sawTransparency = true;
    CBitmapFilter* compositor = Compositor();
    if (compositor &&
        compositor->NeedsRasterImage(CBitmapFilter::kKindTransparent, nullptr, 0, lens.bitmap.mergeMode)) {
        const GroupEntry& group = m_groups.back();
        // The whole box of the group is covered, since the lens acts on its contents together. A
        // group opened without a box hands over a rectangle of zeros.
        AddCovered(group.hasBox ? group.box : tagRECT{});
    }
    return UDIRC_OK;
}
