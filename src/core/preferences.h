// The engine's preferences. Reading one takes a lock and a look-up by name: do it once for a shape, not in a loop.
#pragma once

#include "vekplatform/host/preference.h"

namespace VekGfx {

struct Preferences {
    /// Archived objects that have a GUID get ids made from it.
    CAppPrefObject<bool> useBinaryStableFormat{u"Framework", u"UseBinaryStableFormat", false};
    /// Registered for the host's sake; the engine does not read it.
    CAppPrefObject<bool> useNamedVekChunks{u"Debug", u"UseNamedVekChunks", false};
    /// Display lists for versions before 2000 may keep dashed outlines that have a dash adjustment.
    CAppPrefObject<bool> oldZulOutlineSupportCornerEffect{u"VekGfx", u"OldZULOutlineSupportCornerEffect", false};
    /// The 64-bit display list leaves thumbnails out.
    CAppPrefObject<bool> noThumbnailsInZul{u"Rendering", u"NoThumbnailsInZul", false};
    /// Images go to device contexts in pieces, whatever their size.
    CAppPrefObject<bool> alwaysDisplayBitmapInChunks{u"Rendering", u"AlwaysDisplayBitmapInChunks", false};
    /// New mesh fills start out transparent.
    CAppPrefObject<bool> meshStartAsTransparent{u"Mesh Fill tool", u"StartAsTransparent", false};
    /// The resolution at which effects are turned into images.
    CAppPrefObject<unsigned int> rasterizationDpi{u"Rendering", u"RasterizationDPI", 300};
    /// Ports give the width of a hairline as 2, not 1.
    CAppPrefObject<bool> hairline2OrLess{u"Rendering", u"Hairline2OrLess", false};
    /// Polygon sets are scaled up for welding and back afterwards.
    CAppPrefObject<bool> weldByScaleUpCurve{u"VekGfx", u"WeldbyScaleUpCurve", true};
    /// The tint filter tints images at their full size.
    CAppPrefObject<bool> applyBitmapTintFullScale{u"Tint", u"ApplyBitmapTintFullScale", false};
    /// The pieces of a pattern tile are grown a little, against seams.
    CAppPrefObject<bool> inflatePatternSubtile{u"Rendering", u"InflatePatternSubtile", true};
    /// The object limit of the port that writes classic metafiles.
    CAppPrefObject<unsigned int> wmfObjectLimit{u"Rendering", u"WMFObjectLimit", 1500};
};

/// The objects, which are registered with the preference manager from loading to unloading.
Preferences& GetPreferences();

}  // namespace VekGfx
