// What the rest of the engine needs of images beyond their exported calls.
#pragma once

#include "vekgfx/image/handle.h"

class IUDI;

/// Whether the host's screening service lets the image be drawn. A spot-ink image is judged by its composite, which
/// is released again. Without an image, a picture or an installation identity there is nothing to refuse.
bool UDIIMGVerifyAndRelease(UDIIMG* image, const ColorSystem::ColorContext* context);

namespace VekGfx {

/// The check that UDIDrawImage makes, for those who send the image message themselves.
bool MayDrawImage(IUDI& port, UDIIMG* image);

/// Rebuilds the palette of a duotone, unless it already shows the inks as `context` does.
void ShowDuotoneIn(UDIIMG& image, const ColorSystem::ColorContext& context);

/// UDIIMGCreateDeviceNFromPEXIMG_Ex for callers that keep `space`, the plates and `mask` when it fails, whatever
/// the cause.
UDIIMG* WrapSpotPlates(WClrColorSpaceDeviceN* space, _RIMAGE* const* plates, _RIMAGE* mask, bool collapse);

/// Takes `derived`, the answer of a crop or conversion of `source`, which may be null. When it came with a copy of the
/// source's tint list, that copy now goes with the handle and its duplicates. For images that no caller gets to own.
udi::ImagePtr OwnDerivedImage(UDIIMG* derived, const UDIIMG* source);

}  // namespace VekGfx
