// The application port: setting up the chain, and emulating what it cannot do.
#include "port/app_port.h"

#include <algorithm>
#include <span>

#include "image/engine_use.h"
#include "port/queries.h"
#include "port/send.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/payload/color_context.h"
#include "vekgfx/core/payload/document.h"
#include "vekgfx/core/payload/drawing_state.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/core/visual.h"
#include "vekgfx/mesh/mesh_drawing.h"
#include "vekgfx/port/glue.h"
#include "vekplatform/math/matrix.h"
#include "vekplatform/math/rect.h"
#include "vekplatform/raster/rect.h"

using namespace VekGfx;
using ColorSystem::ColorContext;

namespace {

// What a back end must draw to do without each filter, in the order of asking.
constexpr UDIEFFECT kCompositingEffects[] = {kEffectMaskedImage,  kEffectImageType,   kEffectSoftMask,
                                             kEffectClippedImage, kEffectSkewedImage, kEffectGroupLens};
// One effect missing from a list is enough for Init to insert the filter that goes with it: the
// bitmap filter for the list above, the clip manager for this one and the complex object filter
// for the next.
constexpr UDIEFFECT kClippingEffects[] = {kEffectClipRegion, kEffectClipStack};
constexpr UDIEFFECT kComplexEffects[] = {kEffectFilledText,       kEffectOutlinedText, kEffectPatternedText,
                                         kEffectPatternFill,      UDIEFFECT_FILL,      kEffectMetafile,
                                         kEffectEnhancedMetafile, kEffectMesh,         kEffectSimpleMesh};

// A chain whose top port has one of these types gets no image screening; see NeedsImageScreening.
constexpr UDIPORT_TYPE kUnscreenedPorts[] = {UDIPORT_DISPLAY,         UDIPORT_WIREFRAME, UDIPORT_RIPWIREFRAME,
                                             kPortTypeHostUnscreened, UDIPORT_CALLBACK,  UDIPORT_BBOX,
                                             UDIPORT_VECTORPATTERN};

bool CanDrawAll(IUDI& port, std::span<const UDIEFFECT> effects) {
    return std::ranges::all_of(effects, [&](UDIEFFECT effect) { return CanDraw(port, effect); });
}

/// Takes a port out of its chain and deletes it.
struct Unlink {
    void operator()(IUDI* port) const {
        // The port must leave the chain while it still exists, or its neighbours would keep
        // pointers to freed memory.
        port->RemovePort();
        delete port;
    }
};

// Null when the chain ends in some other kind of port. The colour setters below then do nothing.
CUDIGlue* BottomGlue(IUDI& port) {
    return dynamic_cast<CUDIGlue*>(port.GetBottomPort());
}

// In single precision, which decides how the mapped points round.
double Scale(int64_t to, int64_t from) {
    // `from` must not be zero, which MappingMatrix checks first. For 1 and 3 the result is about
    // 0.33333334, not the closer double.
    return static_cast<float>(to) / static_cast<float>(from);
}

/// The matrix that lays `logical` onto `target`; none when `logical` has no area.
std::optional<MATRIX> MappingMatrix(const tagRECT& logical, const tagRECT& target) {
    using TamMath::GetRectHeight, TamMath::GetRectWidth;
    if (GetRectWidth(logical) == 0 || GetRectHeight(logical) == 0)
        return std::nullopt;
    MATRIX matrix;
    // The corners are brought together first, and the stretch then works about the shared corner.
    // With logical x from 100 to 300 and target x from 10 to 110, the shift is -90 and the scale
    // 0.5, so 300 goes to 210 and then to 110. Subtracting as doubles avoids integer overflow.
    UTLTranslateMatrix(matrix, static_cast<double>(target.left) - logical.left,
                       static_cast<double>(target.bottom) - logical.bottom);
    UTLStretchMatrix(matrix, Scale(GetRectWidth(target), GetRectWidth(logical)),
                     Scale(GetRectHeight(target), GetRectHeight(logical)), target.left, target.bottom);
    return matrix;
}

}  // namespace

namespace udi {

CFullAppPort::CFullAppPort(UDIPORT_TYPE backEndType, PortColorContext colorContext, FilterMaker makeFilter)
    : m_backEndType(backEndType), m_colorContext(std::move(colorContext)), m_makeFilter(makeFilter) {}

std::unique_ptr<CFullAppPort> CFullAppPort::Over(std::unique_ptr<IUDI> backEnd, PortColorContext colorContext,
                                                 FilterMaker makeFilter) {
    // The type is read before `release` below empties `backEnd`.
    std::unique_ptr<CFullAppPort> port(new CFullAppPort(backEnd->GetPortType(), std::move(colorContext), makeFilter));
    port->Init(port.get(), backEnd.release());
    // Sent once the chain is complete, because the handler asks the bottom port for its context
    // and may insert a filter.
    if (const ColorContext* context = port->GetPortColorContext())
        Send<UDIMSG_SETSOURCECOLORCONTEXT>(*port, UDI_COLORCONTEXT{*context});
    return port;
}

// The back end goes in first and the filters above it, each over the one before, so a full chain
// runs from complex objects through clipping and bitmaps to the back end. The questions go to the
// back end itself, so filters already inserted do not affect the answers.
void CFullAppPort::Init(IUDI* parent, IUDI* backEnd) {
    const auto insert = [&](UDIPORT_TYPE type) {
        // If the maker gives no filter, the chain is built without it.
        if (std::unique_ptr<IUDI> filter = m_makeFilter({.type = type, .fromChainStart = true}))
            parent->InsertChildPort(filter.release());
    };
    parent->InsertChildPort(backEnd);
    if (!CanDrawAll(*backEnd, kCompositingEffects))
        insert(UDIPORT_BITMAPFILTER);
    if (!CanDrawAll(*backEnd, kClippingEffects))
        insert(UDIPORT_CLIPMGR);
    // A bounding box covers a wide stroke only once that has been turned into shapes.
    if (!CanDrawAll(*backEnd, kComplexEffects) || m_backEndType == UDIPORT_BBOX)
        insert(UDIPORT_COMPLEXOBJ);
}

// Keeps colour correction, when present, above whatever is inserted through the ordinary call.
void CFullAppPort::InsertChildPort(IUDI* port) {
    InsertBelow(UDIPORT_COLORCORRECTION, port);
}

void CFullAppPort::InsertBelow(UDIPORT_TYPE anchor, IUDI* port) {
    IUDI* above = GetFilter(anchor);
    // When the anchor is this port, its own InsertChildPort would put the new port below the
    // colour correction. The base version is called instead, as it also is when the anchor is not
    // in the chain.
    if (above && above != this)
        above->InsertChildPort(port);
    else
        IUDI::InsertChildPort(port);
}

// The chain owns the filter and the returned pointer is borrowed. It is null when the maker gives
// none.
IUDI* CFullAppPort::AddFilter(const FilterOrder& order, UDIPORT_TYPE anchor) {
    IUDI* filter = m_makeFilter(order).release();
    if (filter)
        InsertBelow(anchor, filter);
    return filter;
}

UDI_RC CFullAppPort::PushFilter(const FilterOrder& order) {
    return AddFilter(order) ? UDIRC_OK : UDIRC_NOMEMORY;
}

// Filters are found by type alone. Mappings and transforms both use the zoom filter, so they have
// to be undone in the reverse order of their pushes.
UDI_RC CFullAppPort::PopFilter(UDIPORT_TYPE type) {
    IUDI* filter = GetFilter(type);
    if (!filter)
        return UDIRC_BADPARAM;
    Unlink()(filter);
    return UDIRC_OK;
}

int64_t CFullAppPort::Request(UDI_REQUEST_TYPE id, void* a, void* b) {
    if (id != UDIREQ_GETPAGECOLOR)
        return IUDI::Request(id, a, b);
    AnswerWith(a, m_pageColor);
    return 1;
}

UDI_RC CFullAppPort::ObjectConductor(UDIMSG_TYPE id, void* payload) {
    using A = CFullAppPort;
    // Cases that return leave it to their handler whether, and in what form, the message goes
    // down.
    switch (id) {
        case UDIMSG_POLYCURVE: return Dispatch<UDIMSG_POLYCURVE>(payload, this, &A::OnPolyCurve);
        case UDIMSG_IMAGE: return Dispatch<UDIMSG_IMAGE>(payload, this, &A::OnImage);
        case UDIMSG_MESHOBJECT: return Dispatch<UDIMSG_MESHOBJECT>(payload, this, &A::OnMeshObject);
        case UDIMSG_SETSOURCECOLORCONTEXT:
            return Dispatch<UDIMSG_SETSOURCECOLORCONTEXT>(payload, this, &A::OnSetSourceColorContext);
        case UDIMSG_PUSHMAPPINGMODE: return Dispatch<UDIMSG_PUSHMAPPINGMODE>(payload, this, &A::OnPushMappingMode);
        case UDIMSG_POPMAPPINGMODE: return OnPopMappingMode();
        case UDIMSG_ADDGLOBALTRANSFO: return Dispatch<UDIMSG_ADDGLOBALTRANSFO>(payload, this, &A::OnAddTransform);
        case UDIMSG_RESTORELASTGLOBALTRANSFO: return OnRestoreTransform();
        case UDIMSG_PUSHTINT: return Dispatch<UDIMSG_PUSHTINT>(payload, this, &A::OnPushTint);
        case UDIMSG_POPTINT: return OnPopTint();

        // Cases that break just prepare. The base class then handles the message, so any filter
        // they add is already in place.
        case UDIMSG_BEGINPAGE: NotePageColor(PayloadOf<UDIMSG_BEGINPAGE>(payload)); break;
        case UDIMSG_BEGINOBJECT: CountObject(); break;
        case UDIMSG_BEGINTABLE: PrepareTable(); break;
        case UDIMSG_RECTANGLE: PrepareVisuals(PayloadOf<UDIMSG_RECTANGLE>(payload)); break;
        case UDIMSG_ELLIPSE: PrepareVisuals(PayloadOf<UDIMSG_ELLIPSE>(payload)); break;
        case UDIMSG_BSPLINE: PrepareVisuals(PayloadOf<UDIMSG_BSPLINE>(payload)); break;
        default: break;
    }
    return IUDI::ObjectConductor(id, payload);
}

// An index out of range reads as 0, and SetPortLong ignores it.
int64_t CFullAppPort::GetPortLong(UDIGPL index) const {
    return index < m_portLongs.size() ? m_portLongs[index] : 0;
}

void CFullAppPort::SetPortLong(UDIGPL index, int64_t value) {
    if (index < m_portLongs.size())
        m_portLongs[index] = value;
}

void CFullAppPort::SetOutputColorContext(const ColorContext& context) {
    if (CUDIGlue* glue = BottomGlue(*this))
        glue->SetOutputColorContext(context);
}

void CFullAppPort::SetProofColorSettings(const ColorSystem::ProofColorSettings* settings) {
    if (CUDIGlue* glue = BottomGlue(*this))
        glue->SetProofColorSettings(settings);
}

void CFullAppPort::SetColorConverter(std::shared_ptr<ColorSystem::ColorConverter> converter) {
    if (CUDIGlue* glue = BottomGlue(*this))
        glue->SetColorConverter(std::move(converter));
}

// A uniform page fill gives its own colour. Otherwise the page is white: no ink in CMYK if the
// port's context blends in a model other than RGB, else RGB white, also when there is no context.
// Request hands the colour out later.
void CFullAppPort::NotePageColor(const UDIBeginPageStruct* page) {
    const ColorContext* context = GetPortColorContext();
    if (page && page->fill && page->fill->GetType() == TovFillType::Uniform)
        m_pageColor = page->fill->GetUniform().color;
    else if (context && context->GetBlendingColorModel() != ColorSystem::ColorModel::Rgb)
        m_pageColor = CLR_COLORSPEC::MakeCMYK(0, 0, 0, 0);
    else
        m_pageColor = CLR_COLORSPEC::MakeRGB(255, 255, 255);
}

void CFullAppPort::CountObject() {
    // Callers are used to two counts for an object that is drawn, and one for an object that is only tracked.
    const uint64_t step = IsTrackingLenses() ? 1 : 2;
    int64_t& count = m_portLongs[kPortLongObjectCount];
    // Adding as unsigned lets the count wrap around, where signed overflow would be undefined.
    count = static_cast<int64_t>(static_cast<uint64_t>(count) + step);
}

void CFullAppPort::PrepareTable() {
    // A chain that can draw tables still gets the filter if it wants the table messages.
    if (!CanDraw(*this, UDIEFFECT_TABLE) || AskWantsTableMessages(*this))
        AddFilter({UDIPORT_TABLE});
}

void CFullAppPort::PrepareVisuals(const UDI_SHAPEATTRIB* shape) {
    if (!shape || !shape->attrib)
        return;
    const TOV_VISUAL::List& visuals = shape->attrib->VisualElements();
    if (visuals.empty())
        return;

    // Fetched before a filter is added, so the caches and the question below refer to the same
    // port.
    IUDI* child = GetChildPort();
    // The caches are refreshed for nested visuals too, while the test that follows looks at the
    // top level of the list.
    TOV_VISUAL::ForEachVisualInTree(&visuals, [&](const TOV_VISUAL* visual) {
        visual->UpdateRenderCache(child, shape->attrib, shape->bbox, shape->bbox2);
    });
    // The filter goes to the very top, and from then on answers for every visual.
    if (std::ranges::any_of(visuals, [&](const TOV_VISUAL* visual) { return visual && !visual->CanDoEffect(child); }))
        AddFilter({UDIPORT_VISUAL}, UDIPORT_APPPORT);
}

UDI_RC CFullAppPort::OnPolyCurve(UDI_POLYCURVE* curve) {
    const bool isContainer = curve && curve->attrib && curve->attrib->container;
    // Serves this one curve: the filter is unlinked and deleted on return, after the curve has
    // been sent down. An empty pointer does not call the deleter, so a filter that could not be
    // made is harmless here.
    std::unique_ptr<IUDI, Unlink> containerFilter;
    if (isContainer && !IsTrackingLenses() && !CanDraw(*this, UDIEFFECT_CONTAINER))
        containerFilter.reset(AddFilter({UDIPORT_CTNFILL}, UDIPORT_VISUAL));
    // A visual filter added now goes to the top, so it still ends up above the container filter.
    PrepareVisuals(curve);
    if (curve)
        RunLensItemStep(*curve, true, false);
    return SendDown<UDIMSG_POLYCURVE>(*this, curve);
}

UDI_RC CFullAppPort::OnImage(const UDI_IMAGE& image) {
    // The lens step gets the image as it came, before the crop is narrowed.
    RunLensItemStep(image, false, false);
    UDI_IMAGE forwarded(image.attrib, image, image.bbox);
    forwarded.fileId = 0;

    // `forwarded` points to this local, so it must live until the send returns. An image from 0 to
    // 100 cropped from 50 to 150 is sent with a crop from 50 to 100. Without an image rectangle
    // the crop is left alone.
    tagRECT visible{};
    if (image.imageRect) {
        visible = *image.imageRect;
        if (image.cropRect)
            RIPIntersectRRect(visible, *image.imageRect, *image.cropRect);
        forwarded.cropRect = &visible;
    }
    if (image.image && image.image->duotone) {
        // Without a context from the bottom port, the duotone is left as it is.
        if (const ColorContext* context = AskColorContext(*GetBottomPort()))
            ShowDuotoneIn(*image.image, *context);
    }
    return SendDown(*this, forwarded);
}

UDI_RC CFullAppPort::OnMeshObject(UDI_MESHOBJECTDATA* mesh) {
    // A mesh drawn as simpler shapes comes back here as those shapes, which meet the lens item themselves.
    auto* drawing = dynamic_cast<CMeshDrawing*>(mesh);
    // Null and payloads of other classes have no fallback here and go straight down.
    if (drawing && !drawing->IsAlwaysDrawable() && !CanDoEffect(drawing->effect, nullptr))
        return drawing->DrawFallback(this);
    if (mesh)
        RunLensItemStep(*mesh, false, true);
    return SendDown<UDIMSG_MESHOBJECT>(*this, mesh);
}

UDI_RC CFullAppPort::OnSetSourceColorContext(const UDI_COLORCONTEXT& source) {
    // The check takes its source by reference and may change it, so it works on a copy and the
    // sender's context stays as it was.
    UDI_COLORCONTEXT accepted = source;
    if (!CanDraw(*this, UDIEFFECT_COLORCONVERSION))
        AddFilter({UDIPORT_COLORCORRECTION});
    if (!AcceptColorContext(accepted))
        return UDIRC_STOPPED;
    return SendDown<UDIMSG_SETSOURCECOLORCONTEXT>(*this, accepted);
}

bool CFullAppPort::AcceptColorContext(UDI_COLORCONTEXT& source) {
    // Without a check, or without a context from the bottom port, the source is accepted as it is,
    // and neither the stored context nor the output context is touched.
    const ColorContext* current = m_colorContext.check ? AskColorContext(*GetBottomPort()) : nullptr;
    if (!current)
        return true;
    // The check may change the context, and the back end's answer can be one that the whole process shares.
    ColorContext output = *current;
    if (!m_colorContext.check(source, output))
        return false;
    // Stored after the check, so changes made by it are included.
    if (m_colorContext.context)
        *m_colorContext.context = source.context;
    SetOutputColorContext(output);
    return true;
}

// A clip manager holds its regions in the current logical units, so shapes must reach it already mapped.
bool CFullAppPort::ChildCanMap() {
    return !AskFlag(*this, kReqClipsInSoftware) && !AskFlag(*this, kReqChildHoldsClip) &&
           CanDraw(*this, UDIEFFECT_MAPPINGMODE);
}

// The way a push was handled is recorded because ChildCanMap may answer differently by the time of
// the pop, which must undo what was really done.
UDI_RC CFullAppPort::OnPushMappingMode(const UDI_MAPPINGMODE& mapping) {
    if (!mapping.logical || !mapping.target)
        return UDIRC_BADPARAM;
    if (*mapping.logical == *mapping.target) {
        // Nothing needs mapping, but the entry is still required. Without it the matching pop
        // would undo the mapping pushed before this one.
        m_mappings.push_back(Mapping::Skipped);
        return UDIRC_OK;
    }
    if (ChildCanMap()) {
        // Recorded whatever the send returns, so the matching pop is sent down as well.
        m_mappings.push_back(Mapping::PassedOn);
        return SendDown<UDIMSG_PUSHMAPPINGMODE>(*this, mapping);
    }

    const std::optional<MATRIX> matrix = MappingMatrix(*mapping.logical, *mapping.target);
    // The maker gets a pointer to a local matrix, which is valid until this method returns. A
    // logical rectangle without area has no matrix and is refused.
    const UDI_RC result = matrix ? PushFilter({.type = UDIPORT_ZOOM, .matrix = &*matrix}) : UDIRC_BADPARAM;
    // An emulation that failed leaves no entry, as there is no filter to remove.
    if (result == UDIRC_OK)
        m_mappings.push_back(Mapping::Emulated);
    return result;
}

UDI_RC CFullAppPort::OnPopMappingMode() {
    // A pop without a push succeeds and sends nothing.
    if (m_mappings.empty())
        return UDIRC_OK;
    const Mapping pushed = m_mappings.back();
    m_mappings.pop_back();
    switch (pushed) {
        case Mapping::PassedOn: return SendDown<UDIMSG_POPMAPPINGMODE>(*this);
        case Mapping::Emulated: return PopFilter(UDIPORT_ZOOM);
        default: return UDIRC_OK;
    }
}

UDI_RC CFullAppPort::OnAddTransform(const MATRIX* matrix) {
    if (CanDraw(*this, UDIEFFECT_GLOBALTRANSFO))
        return SendDown<UDIMSG_ADDGLOBALTRANSFO>(*this, matrix);
    // Unlike mappings, transforms leave no record. OnRestoreTransform asks the same question again
    // and relies on the same answer. A null matrix is refused just when it has to be emulated.
    return matrix ? PushFilter({.type = UDIPORT_ZOOM, .matrix = matrix}) : UDIRC_BADPARAM;
}

UDI_RC CFullAppPort::OnRestoreTransform() {
    if (CanDraw(*this, UDIEFFECT_GLOBALTRANSFO))
        return SendDown<UDIMSG_RESTORELASTGLOBALTRANSFO>(*this);
    return PopFilter(UDIPORT_ZOOM);
}

UDI_RC CFullAppPort::OnPushTint(const TINT* tint) {
    if (CanDraw(*this, UDIEFFECT_TINT))
        return SendDown<UDIMSG_PUSHTINT>(*this, tint);
    // Works like the transforms: OnPopTint asks again whether the chain can tint, and otherwise
    // removes the filter added here.
    return tint ? PushFilter({.type = UDIPORT_TINT, .tint = tint}) : UDIRC_BADPARAM;
}

UDI_RC CFullAppPort::OnPopTint() {
    return CanDraw(*this, UDIEFFECT_TINT) ? SendDown<UDIMSG_POPTINT>(*this) : PopFilter(UDIPORT_TINT);
}

}  // namespace udi

// The question goes to the top of the chain, so it can be asked from a port further down. A top
// that is not an application port counts as not tracking.
bool VekGfx::IsTrackingLenses(IUDI& port) {
    const udi::CAppPort* top = udi::CAppPort::From(port.GetTopPort());
    return top && top->IsTrackingLenses();
}

bool VekGfx::NeedsImageScreening(IUDI& port) {
    IUDI& top = *port.GetTopPort();
    // Screening is left out if the top port has a listed type, converts image colours itself or is
    // tracking lenses.
    return std::ranges::count(kUnscreenedPorts, top.GetPortType()) == 0 && !AskFlag(top, kReqConvertsImageColors) &&
           !IsTrackingLenses(top);
}

VekGfx::PlaybackNesting::PlaybackNesting(void* handle) {
    // The handle must have been made from an `IUDI*`, because a void pointer is cast back without
    // a check.
    udi::CAppPort* port = handle ? udi::CAppPort::From(static_cast<IUDI*>(handle)) : nullptr;
    // The lens passes would change the chain that the player is drawing into.
    if (port && (port->GetFilter(UDIPORT_SPLIT) || port->GetFilter(UDIPORT_LENSMGR))) {
        m_port = port;
        m_port->RaisePlaybackNesting();
    }
}

VekGfx::PlaybackNesting::~PlaybackNesting() {
    // `m_port` is set just when the count was raised, so the two calls balance even if the lens
    // filters have gone in the meantime.
    if (m_port)
        m_port->LowerPlaybackNesting();
}
