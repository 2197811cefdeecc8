// The filters that the lens passes of the application port put into its chain, as that port sees them, and its
// questions about lens lists. The filters derive from these classes and the filter factory makes them, so the port
// knows none of their own classes; lens lists are the opaque handles of the exported lens calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "vekgfx/port/udi.h"

struct UDI_RIP_PORT_PARAM;
namespace ColorSystem {
class ColorContext;
}

namespace VekGfx {

/// The lens tracker of the first pass.
class LensTrackerPort : public IUDI {
public:
    /// Whether clip rectangles are recorded, so that images under clips are known to need compositing.
    virtual void SetTrackClips(bool on) = 0;
    /// Whether the document uses transparency.
    virtual bool SawTransparency() const = 0;
};

/// A filter that sends the stream into two chains.
class SplitPort : public IUDI {
public:
    static constexpr uint32_t kFirstBranch = 1;
    static constexpr uint32_t kSecondBranch = 2;
    static constexpr uint32_t kBothBranches = kFirstBranch | kSecondBranch;

    /// The branches that get messages. The lowest of them counts as the child: it is asked, and inserted into.
    virtual uint32_t SelectedBranches() const = 0;
    virtual void SelectBranches(uint32_t mask) = 0;
    /// The owner has pushed a clip onto the second branch, which `Destroy` is to take off.
    virtual void NoteClipPushed() = 0;
};

/// The bitmap-compositing filter, which composites the shadow raster with what the lenses paint.
class ShadowCompositorPort : public IUDI {
public:
    /// Installs the ports of a lens's shadow pass, or with nulls ends it. The filter owns both records from now on.
    /// Without `drawsAccumulated`, flushing draws nothing and the accumulated raster is kept as a handle.
    virtual void SetShadowRaster(IUDI* rasterPort, std::unique_ptr<UDI_RIP_PORT_PARAM> rasterParams, IUDI* shadowPort,
                                 std::unique_ptr<UDI_RIP_PORT_PARAM> shadowParams, bool drawsAccumulated,
                                 std::span<const tagRECT> shadowRects) = 0;
    /// Copies what the back end has drawn inside the shadow rectangles into the accumulation raster. Always true.
    virtual bool DrawAccumulatedRaster() = 0;
};

// Lens lists, which these take non-null.

/// The areas that the bitmap-compositing filter must composite in raster for the lenses of `list`, in list order.
std::vector<tagRECT> CoveredLensRects(const void* list);
size_t LensCount(const void* list);
/// Adds to a list of two or more lenses the nodes where later lenses show earlier ones, and those of lenses over
/// such nodes. `cache` is the list's bitmap lens cache.
void CombineOverlappingLenses(void* list, const uint8_t* cache, const ColorSystem::ColorContext* context);
uint64_t LensListGeneration(const void* list);
/// Marks the list as tracked anew, and answers its new generation.
uint64_t NextLensListGeneration(void* list);

}  // namespace VekGfx
