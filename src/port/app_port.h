// The top port of every chain that the factory builds.
//
// It hides the differences between back ends: it asks what the chain below can draw, and inserts the filters that
// emulate the rest, some at the start and some when a message calls for them.
#pragma once

#include <array>
#include <memory>
#include <span>
#include <vector>

#include "port/filter_factory.h"
#include "vekgfx/port/factory.h"
#include "vekgfx/port/state_calls.h"
#include "vekgfx/port/udi.h"
#include "vekplatform/color/color_spec.h"

struct UDI_IMAGE;
struct UDI_MESHOBJECTDATA;
struct UDI_MAPPINGMODE;
struct UDI_SHAPEATTRIB;
struct UDI_POLYCURVE;
struct UDIBeginPageStruct;
struct TOV_LENS;
namespace VekGfx {
class LensTrackerPort;
class SplitPort;
}  // namespace VekGfx

namespace udi {

class CAppPort : public IUDI {
public:
    /// `port` as an application port, or null when it is null or none.
    static CAppPort* From(IUDI* port) { return dynamic_cast<CAppPort*>(port); }

    /// An index outside the port's values reads 0 and stores nothing.
    virtual int64_t GetPortLong(UDIGPL index) const = 0;
    virtual void SetPortLong(UDIGPL index, int64_t value) = 0;

    // These reach a back end that derives from `CUDIGlue`.

    virtual void SetOutputColorContext(const ColorSystem::ColorContext& context) = 0;
    virtual void SetProofColorSettings(const ColorSystem::ProofColorSettings* settings) = 0;
    virtual void SetColorConverter(std::shared_ptr<ColorSystem::ColorConverter> converter) = 0;

    /// The context given at creation, or the last that the caller's check accepted; null when none was given.
    virtual const ColorSystem::ColorContext* GetPortColorContext() const = 0;

    /// Whether this is the pass that only finds out what lies under which lens.
    virtual bool IsTrackingLenses() const = 0;

    // The two lens passes. The answers are 200 for a call that the present state refuses.

    /// Starts the pass that records the lenses into `list`, which stays the caller's together with its bitmap lens
    /// cache `cache`. With neither, the port makes and owns both; one without the other is refused.
    virtual UDI_RC BeginLensTracker(void* list, void* cache) = 0;
    /// Ends that pass: combines overlapping lenses and puts a lens manager into the chain for the drawing pass.
    /// `shadowColor`, which may be null, is the matte of the shadow raster. `reserved` is taken and not used.
    virtual UDI_RC EndLensTrackerAndEngageLenses(uint64_t reserved, const CLR_COLORSPEC* shadowColor) = 0;
    /// Ends that pass without engaging anything, for a caller whose pass broke off: the tracker leaves the chain,
    /// and a list that the port made goes with it. Nothing happens outside a tracking pass.
    virtual void AbandonLensTracker() noexcept = 0;
    /// Draws with the lenses of `list`, which a tracking pass filled before. Nothing happens when the same list and
    /// cache are engaged already and the list has not been tracked again since.
    virtual UDI_RC EngageLenses(void* list, void* cache, const CLR_COLORSPEC* shadowColor) = 0;
    /// From now on, the next lens object has its own item drawn again through the draw-item callback.
    virtual int LensFreezePort() = 0;
    virtual bool IsLensFreezePort() const = 0;

    /// Raised while a display list is played into a chain that holds a split filter or a lens manager: the lens
    /// passes are refused meanwhile. Each raise is followed by one lower.
    virtual void RaisePlaybackNesting() = 0;
    virtual void LowerPlaybackNesting() = 0;
};

class CFullAppPort final : public CAppPort {
public:
    /// The whole chain over `backEnd`, which has been sent the colour context if there is one.
    static std::unique_ptr<CFullAppPort> Over(std::unique_ptr<IUDI> backEnd, PortColorContext colorContext,
                                              VekGfx::FilterMaker makeFilter);

    using IUDI::ObjectConductor;
    using IUDI::Request;

    int64_t Request(UDI_REQUEST_TYPE id, void* a, void* b) override;
    UDI_RC ObjectConductor(UDIMSG_TYPE id, void* payload) override;
    UDIPORT_TYPE GetFilterType() const override { return UDIPORT_APPPORT; }
    UDIPORT_TYPE GetPortType() const override { return m_backEndType; }

    /// Inserts below the colour-correction filter when there is one, so that filters see converted colours.
    void InsertChildPort(IUDI* port) override;

    int64_t GetPortLong(UDIGPL index) const override;
    void SetPortLong(UDIGPL index, int64_t value) override;
    void SetOutputColorContext(const ColorSystem::ColorContext& context) override;
    void SetProofColorSettings(const ColorSystem::ProofColorSettings* settings) override;
    void SetColorConverter(std::shared_ptr<ColorSystem::ColorConverter> converter) override;
    const ColorSystem::ColorContext* GetPortColorContext() const override { return m_colorContext.context.get(); }
    bool IsTrackingLenses() const override { return IsThisFilterInChain(UDIPORT_LENSGUAGE); }

    UDI_RC BeginLensTracker(void* list, void* cache) override;
    UDI_RC EndLensTrackerAndEngageLenses(uint64_t reserved, const CLR_COLORSPEC* shadowColor) override;
    void AbandonLensTracker() noexcept override;
    UDI_RC EngageLenses(void* list, void* cache, const CLR_COLORSPEC* shadowColor) override;
    int LensFreezePort() override;
    bool IsLensFreezePort() const override { return m_frozen; }
    void RaisePlaybackNesting() override { ++m_playbackNesting; }
    void LowerPlaybackNesting() override { --m_playbackNesting; }

    ~CFullAppPort() override;

    /// Links `backEnd`, which the chain then owns, below `parent`, and between them the filters that it needs.
    void Init(IUDI* parent, IUDI* backEnd);

private:
    /// What became of a pushed mapping mode, and so must become of its pop.
    enum class Mapping : uint8_t { Skipped, PassedOn, Emulated };

    CFullAppPort(UDIPORT_TYPE backEndType, PortColorContext colorContext, VekGfx::FilterMaker makeFilter);

    /// Directly below the first port of type `anchor`, or below this one when there is none.
    void InsertBelow(UDIPORT_TYPE anchor, IUDI* port);

    /// Frees the lens list and cache that this port made, when no manager has taken them over.
    void FreeOwnedLensList() noexcept;

    /// Makes a filter and inserts it so. Null when it cannot be made.
    IUDI* AddFilter(const VekGfx::FilterOrder& order, UDIPORT_TYPE anchor = UDIPORT_COLORCORRECTION);
    UDI_RC PushFilter(const VekGfx::FilterOrder& order);
    UDI_RC PopFilter(UDIPORT_TYPE type);

    // These prepare the chain; the message then goes on.
    void NotePageColor(const UDIBeginPageStruct* page);
    void CountObject();
    void PrepareTable();
    void PrepareVisuals(const UDI_SHAPEATTRIB* shape);

    // These answer the message, passing it on themselves where they do.
    UDI_RC OnPolyCurve(UDI_POLYCURVE* curve);
    UDI_RC OnImage(const UDI_IMAGE& image);
    UDI_RC OnMeshObject(UDI_MESHOBJECTDATA* mesh);
    UDI_RC OnSetSourceColorContext(const UDI_COLORCONTEXT& source);
    UDI_RC OnPushMappingMode(const UDI_MAPPINGMODE& mapping);
    UDI_RC OnPopMappingMode();
    UDI_RC OnAddTransform(const MATRIX* matrix);
    UDI_RC OnRestoreTransform();
    UDI_RC OnPushTint(const TINT* tint);
    UDI_RC OnPopTint();

    // lens_passes.cpp

    /// Takes the port's own lens manager out of the chain; false when the chain holds another one in its place.
    bool RemoveLensManager();
    /// False when no manager could be made.
    bool InsertLensManager(bool owning);
    /// Has the lens object's item drawn again, for a caller that froze the port.
    bool RedrawLensItem(const TOV_LENS& lens);
    void RunLensItemStep(const UDI_SHAPEATTRIB& shape, bool isPolyCurve, bool isMesh);

    // shadow_pass.cpp

    /// Sends what is drawn inside `rects` into an offscreen raster as well, for the compositing filter; without
    /// rectangles it ends that. `shadowColor`, which may be null, is the raster's background.
    UDI_RC RenderShadowRaster(std::span<const tagRECT> rects, const CLR_COLORSPEC* shadowColor);
    /// A new split filter, in no chain; null when none can be made.
    VekGfx::SplitPort* MakeSplit();

    bool AcceptColorContext(UDI_COLORCONTEXT& source);
    bool ChildCanMap();

    std::array<int64_t, kPortLongCount> m_portLongs{};
    UDIPORT_TYPE m_backEndType;
    CLR_COLORSPEC m_pageColor = CLR_COLORSPEC::MakeCMYK(0, 0, 0, 0);
    std::vector<Mapping> m_mappings;
    PortColorContext m_colorContext;
    VekGfx::FilterMaker m_makeFilter;

    /// A handle of the exported lens calls.
    void* m_lensList = nullptr;
    uint8_t* m_lensCache = nullptr;
    uint64_t m_lensGeneration = 0;
    bool m_ownsLensList = false;  ///< The port made the list, and no manager has taken it over.
    bool m_managerOwnsList = false;
    bool m_lensTracking = false;
    VekGfx::LensTrackerPort* m_lensTracker = nullptr;
    IUDI* m_lensManager = nullptr;
    bool m_lensesEngaged = false;
    bool m_frozen = false;
    bool m_lensItemPending = false;
    uint32_t m_playbackNesting = 0;
};

}  // namespace udi

namespace VekGfx {

/// Whether the chain that `port` belongs to is in a lens-tracking pass.
bool IsTrackingLenses(IUDI& port);

/// Raises the playback nesting of the application port `handle` for its own lifetime, when the chain holds a split
/// filter or a lens manager. Any other handle, null too, is left alone.
class PlaybackNesting {
public:
    explicit PlaybackNesting(void* handle);
    PlaybackNesting(const PlaybackNesting&) = delete;
    PlaybackNesting& operator=(const PlaybackNesting&) = delete;
    ~PlaybackNesting();

private:
    udi::CAppPort* m_port = nullptr;
};

/// Whether images must pass the screening service before they go to that chain. Those for a screen or for
/// measuring need not.
bool NeedsImageScreening(IUDI& port);

}  // namespace VekGfx
