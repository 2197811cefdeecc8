// Clipping a device context to regions made from clip records and flattened paths.
#pragma once

#include <span>
#include <vector>

#include "vekgfx/port/result.h"
#include "vekplatform/curve/polycurve.h"
#include "vekplatform/dc/types.h"

struct TOV_GRAPHICSTATE;
struct UDI_CLIPPINGREGION;

namespace VekGfx::gdi {

/// A copy of the clip that a context had before a region was selected; a null region stands for none.
struct GDI_CLIP_DATA {
    HRGN region = nullptr;
};

/// How regions are made from curves.
struct Flattening {
    int fillMode = 1;
    int segmentLimit = 256;
    double tolerance = 1;
};

/// A copy of the context's clip in `saved`. False when it cannot be read; without a clip `saved` stays null.
bool SaveClipRegion(HDC dc, HRGN& saved);

/// Selects the saved clip back and deletes it. False when the selection failed.
bool RestoreClipRegion(__CGIDC* dc, HRGN saved);

/// Selects the region of a clip record, cut to `intersectWith` unless that is null. False for a band or a missing
/// region, and when the region cannot be made or selected.
bool GDIClipRegionFromUDIClip(TOV_GRAPHICSTATE& state, const UDI_CLIPPINGREGION* clip, HRGN intersectWith,
                              const Flattening& flattening, std::vector<tagPOINT>& scratch);

/// The same for a flattened curve; an empty one gives false.
bool GDIPolygonRegionFromPolycurve(TOV_GRAPHICSTATE& state, const VekCrv::Polycurve& flattened, HRGN intersectWith,
                                   int fillMode, std::vector<tagPOINT>& scratch);

/// The same for polygons of logical points. No points select an empty clip; one or two give false.
bool GDISelectPolygonClipRegion(TOV_GRAPHICSTATE& state, std::span<const tagPOINT> points,
                                std::span<const int32_t> counts, HRGN intersectWith, int fillMode,
                                std::vector<tagPOINT>& scratch);

/// The clips that messages 105 have pushed, newest last. Each holds the clip that its push replaced.
class ClipStack {
public:
    ClipStack() = default;
    ClipStack(const ClipStack&) = delete;
    ClipStack& operator=(const ClipStack&) = delete;
    /// Deletes the saved regions without selecting them.
    ~ClipStack();

    /// Saves the context's clip and selects the record's region: alone, or with `intersect` cut to the saved clip.
    /// 0, or 600 with nothing changed.
    UDI_RC Push(TOV_GRAPHICSTATE& state, const UDI_CLIPPINGREGION* clip, bool intersect, const Flattening& flattening,
                std::vector<tagPOINT>& scratch);
    /// Selects back the clip of the latest push. Without one nothing changes. 0.
    UDI_RC Pop(__CGIDC* dc);
    size_t Depth() const { return m_saved.size(); }

private:
    std::vector<HRGN> m_saved;
};

}  // namespace VekGfx::gdi
