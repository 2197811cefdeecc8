// The first pass of lenses. The tracker sits below the application port, draws nothing, and records into a lens
// list the lens objects that the back end cannot draw, with their areas and the containers around them, and the
// areas that the bitmap-compositing filter will have to composite in raster. It plays container contents through
// itself, so that lenses inside containers are found too.
#pragma once

#include <cstdint>
#include <vector>

#include "filter/lens/lens_list.h"
#include "port/lens_chain.h"
#include "vekgfx/port/udi.h"

struct UDI_CLIPPINGREGION;
struct UDI_IMAGE;
struct UDI_MESHOBJECTDATA;
struct UDI_POLYCURVE;
struct UDI_TEXTGROUP;
struct UDIGROUPLENS;
class CBitmapFilter;

class CLensGuage final : public VekGfx::LensTrackerPort {
public:
    using IUDI::ObjectConductor;
    using IUDI::Request;

    /// Empties `list`, which stays the caller's.
    explicit CLensGuage(CLensList* list);

    int CanDoEffect(uint32_t effect, void* argument) override;
    int64_t Request(UDI_REQUEST_TYPE id, void* a, void* b) override;
    UDI_RC ObjectConductor(UDIMSG_TYPE id, void* payload) override;
    UDIPORT_TYPE GetFilterType() const override { return UDIPORT_LENSGUAGE; }

    void SetTrackClips(bool on) override { m_trackClips = on; }
    bool SawTransparency() const override { return m_sawTransparency; }

private:
    /// A (kind, value) question for the bitmap-compositing filter.
    struct RasterQuestion {
        uint32_t kind;
        uint32_t value;
        friend auto operator<=>(const RasterQuestion&, const RasterQuestion&) = default;
    };

    CBitmapFilter* Compositor();
    /// Whether the compositing filter needs any of `questions` composited in raster.
    bool NeedsRaster(std::vector<RasterQuestion> questions, const MATRIX* matrix, bool curves);
    void AddCovered(const tagRECT& box);
    uint32_t ContainerLevel() const;

    UDI_RC OnPolyCurve(const UDI_POLYCURVE& curve);
    void AddLensNode(const UDI_POLYCURVE& curve, bool isContainer);
    void PlayContainer(const UDI_POLYCURVE& curve, const TOV_LENS* lens);
    /// `inPath`: the image shows through a path of its own, as an image in a path does.
    UDI_RC OnImage(const UDI_IMAGE& image, bool inPath = false);
    UDI_RC OnMeshObject(const UDI_MESHOBJECTDATA& mesh);
    UDI_RC OnTextGroup(const UDI_TEXTGROUP& text);
    UDI_RC OnAddClippingRegion(const UDI_CLIPPINGREGION& clip);
    UDI_RC OnBeginGroup(void* payload);
    UDI_RC OnBeginGroupLens(const UDIGROUPLENS* lens);

    struct GroupEntry {
        bool hasBox = false;
        tagRECT box{};
    };

    CLensList* m_pLensList;
    /// The shapes of the containers being played, outermost first, and their intersection.
    std::vector<VekGfx::OwnedRegion> m_containerClips;
    VekGfx::OwnedRegion m_containerClip;
    uintptr_tStack m_containers;
    std::vector<tagRECT> m_clipRects;  ///< Newest last.
    bool m_trackClips = false;
    bool m_sawTransparency = false;
    std::vector<GroupEntry> m_groups;
};
