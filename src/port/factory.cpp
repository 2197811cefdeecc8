// The port factory: the one file that knows every back end and filter.
#include "vekgfx/port/factory.h"

#include "backend/gdi/create.h"
#include "backend/gdi/orb/orb_port.h"
#include "backend/rip/create.h"
#include "backend/rip/shadow_glue.h"
#include "backend/skia/create.h"
#include "displaylist/record/recorder.h"
#include "displaylist/tagged/writer_port.h"
#include "filter/color/color_correction_filter.h"
#include "filter/complex/complex_filter.h"
#include "filter/compositing/bitmap_filter.h"
#include "filter/container/container_filter.h"
#include "filter/lens/lens_manager.h"
#include "filter/lens/lens_tracker.h"
#include "filter/split/split_filter.h"
#include "filter/table/table_filter.h"
#include "filter/tint/tint_filter.h"
#include "filter/visual/visual_filter.h"
#include "filter/zoom/zoom_filter.h"
#include "port/app_port.h"
#include "port/callback_port.h"
#include "port/clip_manager/clip_manager.h"
#include "port/filter_factory.h"
#include "port/generic_port.h"
#include "port/guarded.h"
#include "port/measure/bbox_port.h"
#include "render/fill/tiles/vector_pattern_port.h"
#include "vekgfx/core/graphic_state.h"

using namespace VekGfx;

namespace {

/// A back end that cannot do without its record.
template <typename BackEnd, typename Params>
std::unique_ptr<IUDI> CreateFrom(void* params) {
    // The cast checks nothing, so the caller must pass a record of exactly the type that the port
    // type calls for. Without a record the result is null, and `UDICreatePort` answers null in
    // turn.
    return params ? std::make_unique<BackEnd>(*static_cast<Params*>(params)) : nullptr;
}

/// The recorders of display lists, by the coordinate form that the record asks for.
std::unique_ptr<IUDI> CreateRecorder(void* params) {
    if (!params)
        return nullptr;
    auto& record = *static_cast<UDI_BUDI_PORT_PARAM*>(params);
    switch (record.coordinateForm) {
        // Only this one form gets the 64-bit recorder. A value that the switch does not name falls
        // to `CBUDIRecorder` and is not refused.
        case UDI_BUDI_PORT_PARAM::kTagged64: return std::make_unique<udi::tagged::CBUDI64Glue>(record);
        default: return std::make_unique<CBUDIRecorder>(record);
    }
}

}  // namespace

// The type comes in as a plain number. Where it is cast to `UDIPORT_TYPE`, a case label has
// already matched, so the cast cannot yield an unnamed value. A number without a case gives null.
std::unique_ptr<IUDI> VekGfx::CreateBackEnd(uint32_t type, void* params) {
    switch (type) {
        case UDIPORT_DISPLAY:
        case UDIPORT_WMFDISPLAY:
        case UDIPORT_WIREFRAME:
        case UDIPORT_EMF:
        case UDIPORT_WMF: return CreateGdiBackEnd(static_cast<UDIPORT_TYPE>(type), params);
        case UDIPORT_RIP:
        case UDIPORT_RIPLAYER:
        case UDIPORT_RIPSEPARATION:
        case UDIPORT_RIPWIREFRAME: return CreateRasterBackEnd(static_cast<UDIPORT_TYPE>(type), params);
        // Null may pass here: `CUDXToGeneric` takes it for an empty table. The callback, vector
        // pattern and recorder types give no port at all in that case.
        case UDIPORT_GENERIC: return std::make_unique<CUDXToGeneric>(static_cast<UDX_GENERIC_CALLBACKS*>(params));
        case UDIPORT_CALLBACK: return CreateFrom<udi::CXUDI, XUDI_PORT_PARAM>(params);
        case UDIPORT_BBOX: return std::make_unique<CUDIBBox>(static_cast<tagRECT*>(params));
        case UDIPORT_SKIA: return CreateSkiaBackEnd(static_cast<UDI_SKIA_PARAM*>(params));
        case UDIPORT_ORB: return std::make_unique<CORBGlue>(static_cast<UDI_ORB_PORT_PARAM*>(params));
        case UDIPORT_VECTORPATTERN: return CreateFrom<VekGfx::CVPAGlue, VECTOR_PATTERN_INFO>(params);
        case UDIPORT_RECORDER: return CreateRecorder(params);
        default: return nullptr;
    }
}

std::unique_ptr<IUDI> VekGfx::CreateSilhouettePort(UDI_RIP_PORT_PARAM& params) {
    return std::make_unique<CShadowRIPGlue>(params);
}

std::unique_ptr<IUDI> VekGfx::CreateFilter(const FilterOrder& order) {
    switch (order.type) {
        case UDIPORT_COLORCORRECTION: return std::make_unique<CColorCorrectionFilter>();
        // The filter receives this very function as its maker, so it can order further filters
        // without including their headers.
        case UDIPORT_COMPLEXOBJ: return std::make_unique<CComplexObjFilter>(CreateFilter);
        case UDIPORT_CTNFILL: return std::make_unique<CCtnFillFilter>();
        case UDIPORT_TABLE: return std::make_unique<CTableFilter>();
        case UDIPORT_VISUAL: return std::make_unique<CVisualFilter>();
        // The matrix is dereferenced unchecked, so an order for a zoom filter must carry one. The
        // same holds for the tint of a tint filter.
        case UDIPORT_ZOOM: return std::make_unique<CZoomFilter>(*order.matrix, true);
        case UDIPORT_TINT: return std::make_unique<CTintFilter>(*order.tint);
        case UDIPORT_CLIPMGR: return std::make_unique<CClipMgr>();
        case UDIPORT_BITMAPFILTER: return std::make_unique<CBitmapFilter>(order.fromChainStart);
        case UDIPORT_SPLIT: return std::make_unique<CSplitFilter>();
        // The list travels as `void*`, which keeps its class out of the header. Whoever fills the
        // order must store a `CLensList*` there, for both lens filters cast it back without a
        // check.
        case UDIPORT_LENSGUAGE:
            return order.lensList ? std::make_unique<CLensGuage>(static_cast<CLensList*>(order.lensList)) : nullptr;
        case UDIPORT_LENSMGR:
            return order.lensList
                       ? std::make_unique<CLensMgr>(static_cast<CLensList*>(order.lensList), order.ownsLensList)
                       : nullptr;
        default: return nullptr;
    }
}

// The context is copied once into shared storage. Later changes to `source` do not reach it, and
// copies of this object share the one context.
udi::PortColorContext::PortColorContext(const ColorSystem::ColorContext& source, Check changeCheck)
    : context(std::make_shared<ColorSystem::ColorContext>(source)), check(changeCheck) {}

// Builds the back end from its type and record, then hands it to the overload below. A back end
// that reports itself invalid is destroyed when the lambda returns, and the caller gets null.
IUDI* UDICreatePort(uint32_t type, void* params, udi::PortColorContext colorContext) {
    return GuardedOr<IUDI*>(nullptr, [&] {
        std::unique_ptr<IUDI> backEnd = CreateBackEnd(type, params);
        const bool valid = backEnd && backEnd->IsPortValid();
        // `release` gives up ownership just as the other overload takes it up in its first
        // statement, so the back end has one owner throughout.
        return valid ? UDICreatePort(backEnd.release(), std::move(colorContext)) : nullptr;
    });
}

// Owns `backEnd` from the first statement on. The caller must neither use nor delete it
// afterwards, even when the answer is null. Unlike the overload above, this one does not ask
// whether the back end is valid.
IUDI* UDICreatePort(IUDI* backEnd, udi::PortColorContext colorContext) {
    std::unique_ptr<IUDI> owned(backEnd);
    if (!owned)
        return nullptr;
    return GuardedOr<IUDI*>(nullptr, [&] {
        return udi::CFullAppPort::Over(std::move(owned), std::move(colorContext), CreateFilter).release();
    });
}

UDI_RC UDIDestroyPort(void* handle) {
    if (!handle)
        return UDIRC_BADPARAM;
    // The owner stands outside the guarded call, so the port is deleted on return whatever
    // `Destroy` answers. The handle is dead after this function, also after a failure code.
    const std::unique_ptr<IUDI> port(&PortOf(handle));
    return Guarded([&] { return port->Destroy(); });
}

int UDIInsertFilter(void* handle, IUDI* filter) {
    // The filter goes in through the parent of the bottom port. In a chain of a single port there
    // is no such parent; the answer is then 0, the filter has not been touched, and it still
    // belongs to the caller.
    IUDI* aboveBackEnd = handle && filter ? PortOf(handle).GetBottomPort()->GetParentPort() : nullptr;
    if (!aboveBackEnd)
        return 0;
    aboveBackEnd->InsertChildPort(filter);
    return 1;
}

uint64_t UDIInitUDIPORT_COMMON(UDIPORT_COMMON* common) {
    if (!common)
        return 0;
    common->SetDefaults();
    // The mark is read after the defaults are set, so it is the one that they put there. A null
    // record yields 0.
    return common->mark;
}
