// The application port's side of the two lens passes: the tracking pass records the lenses, the drawing pass
// repaints under them, and a frozen port has a lens object's item drawn again.
#include <memory>

#include "port/app_port.h"
#include "port/guarded.h"
#include "port/lens_chain.h"
#include "port/queries.h"
#include "port/send.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/lens.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/outline/stroke_box.h"
#include "vekgfx/core/payload/shapes.h"
#include "vekgfx/port/lens_calls.h"
#include "vekplatform/curve/measure.h"

using namespace VekGfx;

namespace {

/// The box of a lens item: with the outline when the lens acts on it as well.
tagRECT LensItemBox(const UDI_POLYCURVE& curve, const TOV_LENS& lens) {
    // The tight box is taken only for an outline that is present, has a width and belongs to what
    // the lens acts on. In the other cases, and when the tight measurement fails, the loose box of
    // the path's points is the answer, which leaves the outline's width out.
    constexpr int kOutlineBoxResolution = 256;
    const TOV_OUTLINE* outline = SimpleOutlineOrNull(curve.attrib);
    // Adding one turns the target into a bit mask in which 2 stands for the outline. Target 0
    // gives 1, so the outline is ignored; targets 1 and 2 give 2 and 3, and both have the outline
    // bit.
    const uint32_t target = static_cast<uint32_t>(lens.bitmap.target) + 1;
    tagRECT box{};
    if (outline && (target & 2) != 0 && outline->GetWidth(true) != 0 && !outline->IsNone() &&
        GFXGetOutlineTightBBox(outline, curve.points, curve.nodeTypes, curve.count, kOutlineBoxResolution, &box))
        return box;
    return VekCrv::GetLooseBBox(curve.Path().points);
}

}  // namespace

namespace udi {

CFullAppPort::~CFullAppPort() {
    // The tracker and the manager are in the chain and go with it, the manager with a list that it owns.
    FreeOwnedLensList();
}

// Frees the list and the cache only while the port itself owns them. Lists lent by a caller and
// lists handed to the manager have the flag cleared, so they stay untouched, and a second call
// finds nothing to do.
void CFullAppPort::FreeOwnedLensList() noexcept {
    if (!m_ownsLensList)
        return;
    UDILNSDestroyLensList(m_lensList);
    UDILNSDestroyBitmapLensCache(m_lensCache);
    m_lensList = nullptr;
    m_lensCache = nullptr;
    m_ownsLensList = false;
}

// True means that no manager is left, also when there was none. It refuses when the chain's lens
// manager is not the one this port inserted, because the port may delete only its own.
bool CFullAppPort::RemoveLensManager() {
    if (!m_lensManager)
        return true;
    if (GetFilter(UDIPORT_LENSMGR) != m_lensManager)
        return false;
    // The flag is copied before the fields are cleared. A list owned by the manager dies with it,
    // so `m_lensList` must be dropped as well or it would dangle.
    const bool ownedList = m_managerOwnsList;
    m_lensManager->RemovePort();
    delete m_lensManager;
    m_lensManager = nullptr;
    m_managerOwnsList = false;
    if (ownedList)
        m_lensList = nullptr;
    return true;
}

// With `owning`, responsibility for the list moves from the port to the manager, so that exactly
// one of them frees it. When no filter can be made the flags stay as they were and the caller
// still has to free an owned list.
bool CFullAppPort::InsertLensManager(bool owning) {
    UDILNSEndBitmapLensNode(m_lensList);
    std::unique_ptr<IUDI> manager =
        m_makeFilter({.type = UDIPORT_LENSMGR, .lensList = m_lensList, .ownsLensList = owning});
    if (!manager)
        return false;
    m_lensManager = manager.release();
    m_managerOwnsList = owning;
    if (owning)
        m_ownsLensList = false;
    InsertBelow(UDIPORT_VISUAL, m_lensManager);
    return true;
}

// Starts the tracking pass, on the caller's list and cache or, when both are null, on a pair that
// the port makes and owns. An old manager has to go first, since it may own the list that is about
// to be replaced.
UDI_RC CFullAppPort::BeginLensTracker(void* list, void* cache) {
    if (m_playbackNesting != 0 || !RemoveLensManager() || m_lensTracking)
        return UDIRC_BADPARAM;
    if ((list != nullptr) != (cache != nullptr))
        return UDIRC_BADPARAM;
    FreeOwnedLensList();
    if (list) {
        m_lensList = list;
        m_lensCache = static_cast<uint8_t*>(cache);
    } else {
        m_lensList = UDILNSCreateLensList();
        m_lensCache = static_cast<uint8_t*>(UDILNSCreateBitmapLensCache());
        // Ownership is noted before the null check, so that when only one of the two could be
        // made, a later `FreeOwnedLensList` still releases it.
        m_ownsLensList = true;
        if (!m_lensList || !m_lensCache)
            return UDIRC_NOMEMORY;
    }
    RenderShadowRaster({}, nullptr);
    std::unique_ptr<IUDI> tracker = m_makeFilter({.type = UDIPORT_LENSGUAGE, .lensList = m_lensList});
    // The cast gives null both for a missing filter and for one of another class, so one test
    // covers both. Until the release below, the smart pointer still deletes the filter on that
    // early return.
    auto* trackerPort = dynamic_cast<LensTrackerPort*>(tracker.get());
    if (!trackerPort)
        return UDIRC_NOMEMORY;
    (void)tracker.release();
    m_lensTracker = trackerPort;
    InsertBelow(UDIPORT_VISUAL, m_lensTracker);
    // Clips need recording only when a compositor is in the chain and the port below it can draw
    // neither clipped nor masked images by itself.
    if (IUDI* compositor = GetFilter(UDIPORT_BITMAPFILTER)) {
        IUDI* below = compositor->GetChildPort();
        if (below && !CanDraw(*below, kEffectClippedImage) && !CanDraw(*below, kEffectMaskedImage) &&
            GetPortType() != kPortTypeHostClipping)
            m_lensTracker->SetTrackClips(true);
    }
    // Set last, so that the error returns above leave the port outside the tracking state.
    m_lensTracking = true;
    return UDIRC_OK;
}

UDI_RC CFullAppPort::EndLensTrackerAndEngageLenses(uint64_t /*reserved*/, const CLR_COLORSPEC* shadowColor) {
    if (m_playbackNesting != 0 || !m_lensTracking || !m_lensTracker)
        return UDIRC_BADPARAM;
    // The tracker must be asked before it is deleted below.
    if (m_lensTracker->SawTransparency())
        SendDown<kMsgTransparencyAhead>(*this, 1);
    m_lensTracker->RemovePort();
    delete m_lensTracker;
    m_lensTracker = nullptr;

    // The rectangles are collected before overlapping lenses are combined, so the nodes which that
    // step adds are not among them.
    const std::vector<tagRECT> covered = CoveredLensRects(m_lensList);
    RenderShadowRaster(covered, shadowColor);
    CombineOverlappingLenses(m_lensList, m_lensCache, GetPortColorContext());
    // Combining is the last use of an owned cache. A cache from the caller is kept, because
    // `EngageLenses` compares it later.
    if (m_ownsLensList) {
        UDILNSDestroyBitmapLensCache(m_lensCache);
        m_lensCache = nullptr;
    }
    // A successful insertion clears `m_ownsLensList`, so the cleanup below runs only when the list
    // has no lenses or the manager could not be made.
    const bool managed = LensCount(m_lensList) > 0 && InsertLensManager(m_ownsLensList);
    if (!managed && m_ownsLensList) {
        UDILNSDestroyLensList(m_lensList);
        m_lensList = nullptr;
        m_ownsLensList = false;
    }
    // The new generation is remembered as the mark of this pass. If it is 7, `EngageLenses` with
    // the same list and cache returns early for as long as the list still reports 7.
    if (m_lensList)
        m_lensGeneration = NextLensListGeneration(m_lensList);
    m_lensTracking = false;
    m_lensesEngaged = true;
    return UDIRC_OK;
}

// Ends a tracking pass without engaging lenses. Only an owned list and cache are freed; a caller's
// pair stays with the caller.
void CFullAppPort::AbandonLensTracker() noexcept {
    if (!m_lensTracking)
        return;
    if (m_lensTracker) {
        m_lensTracker->RemovePort();
        delete m_lensTracker;
        m_lensTracker = nullptr;
    }
    FreeOwnedLensList();
    m_lensTracking = false;
}

// Puts lenses that were tracked earlier to work. A null list is allowed and leaves the port
// without a lens manager.
UDI_RC CFullAppPort::EngageLenses(void* list, void* cache, const CLR_COLORSPEC* shadowColor) {
    if (m_playbackNesting != 0 || m_lensTracking)
        return UDIRC_BADPARAM;
    // Equal pointers are not enough, since the same list may have been tracked anew; the
    // generation tells the two cases apart.
    if (m_lensesEngaged && list == m_lensList && cache == m_lensCache && list &&
        LensListGeneration(list) == m_lensGeneration)
        return UDIRC_OK;
    const std::vector<tagRECT> covered = list ? CoveredLensRects(list) : std::vector<tagRECT>();
    RenderShadowRaster(covered, shadowColor);
    if (!RemoveLensManager())
        return UDIRC_BADPARAM;
    FreeOwnedLensList();
    m_lensList = list;
    m_lensCache = static_cast<uint8_t*>(cache);
    m_ownsLensList = false;
    m_lensGeneration = list ? LensListGeneration(list) : 0;
    // A manager is needed only where the port cannot draw lenses itself. It is inserted as not
    // owning, because the list belongs to the caller.
    if (!CanDraw(*this, UDIEFFECT_LENS)) {
        if (list && LensCount(list) > 0)
            InsertLensManager(false);
        m_lensesEngaged = true;
        if (auto* compositor = dynamic_cast<ShadowCompositorPort*>(GetFilter(UDIPORT_BITMAPFILTER)))
            compositor->DrawAccumulatedRaster();
    }
    return UDIRC_OK;
}

int CFullAppPort::LensFreezePort() {
    m_frozen = true;
    m_lensItemPending = true;
    return 1;
}

// Has the lens's object drawn into the second branch alone, then selects both branches again. It
// answers false unless both were selected at the start, so a call made during the redraw does not
// start another.
bool CFullAppPort::RedrawLensItem(const TOV_LENS& lens) {
    auto* split = dynamic_cast<SplitPort*>(GetFilter(UDIPORT_SPLIT));
    if (!split || split->SelectedBranches() != SplitPort::kBothBranches)
        return false;
    split->SelectBranches(SplitPort::kSecondBranch);
    HMEM item = lens.object;
    SendDown<UDIMSG_DRAWITEMCALLBACK>(*this, &item);
    split->SelectBranches(SplitPort::kBothBranches);
    return true;
}

void CFullAppPort::RunLensItemStep(const UDI_SHAPEATTRIB& shape, bool isPolyCurve, bool isMesh) {
    const TOV_LENS* lens = SimpleLensOrNull(shape.attrib);
    if (!m_lensItemPending || !lens)
        return;
    // During tracking the step stays pending for the drawing pass. Afterwards the mark is cleared
    // before the redraw, so that curves drawn by the redraw do not begin the step again.
    if (isPolyCurve) {
        if (m_lensTracking)
            return;
        m_lensItemPending = false;
        if (lens->kind != LensKind::Bitmap)
            return;
        const auto& curve = static_cast<const UDI_POLYCURVE&>(shape);
        const tagRECT box = LensItemBox(curve, *lens);
        RenderShadowRaster(std::span(&box, 1), nullptr);
        if (RedrawLensItem(*lens))
            m_frozen = false;
        return;
    }
    // Here the mark is cleared only after a successful redraw, so a later shape can try again.
    if (isMesh && lens->kind != LensKind::Bitmap)
        return;
    if (RedrawLensItem(*lens))
        m_lensItemPending = false;
}

}  // namespace udi

namespace {

// Common entry for the exported calls: a handle that is no application port gives `UDIRC_FAILED`,
// and exceptions from the port come back as result codes.
template <typename Work>
UDI_RC OnAppPort(void* handle, Work work) {
    udi::CAppPort* port = udi::CAppPort::From(static_cast<IUDI*>(handle));
    if (!port)
        return UDIRC_FAILED;
    return VekGfx::Guarded([&] { return work(*port); });
}

}  // namespace

UDI_RC UDIBeginLensTracker(void* handle, void* list, void* cache) {
    return OnAppPort(handle, [&](udi::CAppPort& port) { return port.BeginLensTracker(list, cache); });
}

UDI_RC UDIEndLensTrackerAndEngageLenses(void* handle, uint64_t reserved, const CLR_COLORSPEC* shadowColor) {
    return OnAppPort(handle,
                     [&](udi::CAppPort& port) { return port.EndLensTrackerAndEngageLenses(reserved, shadowColor); });
}

UDI_RC UDIEngageLenses(void* handle, void* list, void* cache, const CLR_COLORSPEC* shadowColor) {
    return OnAppPort(handle, [&](udi::CAppPort& port) { return port.EngageLenses(list, cache, shadowColor); });
}

int UDILensFreezePort(void* handle) {
    udi::CAppPort* port = udi::CAppPort::From(static_cast<IUDI*>(handle));
    return port ? port->LensFreezePort() : 0;
}

bool UDIIsLensFreezePort(void* handle) {
    const udi::CAppPort* port = udi::CAppPort::From(static_cast<IUDI*>(handle));
    return port && port->IsLensFreezePort();
}
