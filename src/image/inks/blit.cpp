// A blit brings both images to the same plates, and then draws plate onto plate.
#include "vekgfx/image/blit.h"

#include <algorithm>

#include "image/assembly.h"
#include "image/engine_use.h"
#include "vekgfx/image/attributes.h"
#include "vekgfx/image/spot_inks.h"
#include "vekplatform/raster/blit.h"
#include "vekplatform/raster/clip.h"
#include "vekplatform/raster/image.h"

using namespace VekGfx::image;
using ColorSystem::ColorContext;
using udi::PlateEntry;
using udi::PlatePair;

namespace {

/// Attaches a mask as the alpha of a raster, over its clip rectangle, for the length of a scope.
class ScopedAlpha {
public:
    // The restorer is a member and so is built before the body sets the new alpha; it has to see
    // the raster while its former transparency is still in place.
    ScopedAlpha(_RIMAGE* raster, _RIMAGE* mask) : m_restorer(raster, nullptr) {
        const tagRECT clip = RIPGetClipRect(raster);
        RIPSetAlpha(raster, mask, &clip);
    }

private:
    vek::ScopedRasterTransparency m_restorer;
};

// Spot plates match by similar colour, other plates by type alone, so two process plates match
// whatever colour their entries hold.
bool IsSamePlate(const DeviceN_Plate& a, const DeviceN_Plate& b) {
    return a.type == b.type && (a.type != DeviceN_Plate_Type::Spot || ColorsAreSimilar(a.color, b.color));
}

/// `source` as a spot-ink image of `family`; null when it cannot be one.
ImagePtr InFamily(UDIIMG* source, DeviceN_Process_Type family, const ColorContext& context) {
    // Any other family, such as that of a destination with no process plate type, has no
    // conversion to aim for.
    if (family != DeviceN_Process_Type::Rgb && family != DeviceN_Process_Type::Cmyk)
        return nullptr;
    // A source that already has plates comes back as the same handle with another reference, so
    // what is returned here may be the caller's own image and is for reading.
    ImagePtr plates(UDIIMGCreateDeviceNFromImage(source, context));
    // The old handle is read for the conversion and released by the assignment afterwards.
    if (plates && plates->deviceN->GetProcessType() != family)
        plates = VekGfx::OwnDerivedImage(UDIIMGConvertDeviceNBaseType(plates.get(), family, context), plates.get());
    // Tested again because the conversion leaves a space of process type None as it is, and such
    // an image still does not fit the destination.
    return plates && plates->deviceN->GetProcessType() == family ? std::move(plates) : nullptr;
}

PlateEntry WithoutRaster(PlateEntry plate) {
    plate.raster = nullptr;
    return plate;
}

/// The rasters that a blit draws, with those that were made only for it.
struct BlitPlan {
    // Keeps the source rasters alive that the pairs point to.
    ImagePtr source;
    // Owns the paper for plates that the source lacks.
    Plates blanks;
    // Holds bare pointers into the source, the blanks and the destination, so the plan must last
    // until the drawing is done.
    std::vector<PlatePair> pairs;
};

/// Where the source lacks a plate it draws paper.
bool PlanSpotBlit(BlitPlan& plan, UDIIMG& destination, const ColorContext& context) {
    plan.source = InFamily(plan.source.get(), destination.deviceN->GetProcessType(), context);
    if (!plan.source)
        return false;
    // The answers are ignored because UDIIMGAddPlate also says false when the plate is already
    // there. The destination is changed in place and keeps its new plates even if the drawing
    // fails later.
    for (const PlateEntry& plate : UDIIMGGetPlateEntries(plan.source.get(), nullptr))
        UDIIMGAddPlate(&destination, plate.type, plate.color, context);

    // Pairing has to follow the additions, since they can move plates and bring new rasters.
    plan.pairs = UDIIMGPairPlates(&destination, plan.source.get(), nullptr, nullptr);
    // A source plate that the destination did not take has no raster to draw on, and its ink is
    // left out.
    std::erase_if(plan.pairs, [](const PlatePair& pair) { return !pair.destination.raster; });
    const _RIMAGE* model = UDIIMGGetBaseImage(plan.source.get());
    for (PlatePair& pair : plan.pairs) {
        if (pair.source.raster)
            continue;
        // A blank has the type of the destination plate but the size of the source, so the same
        // source origin and size fit all pairs. If the destination has process and one spot plate
        // and the source just process, the spot plate is drawn from such a blank.
        plan.blanks.emplace_back(RIPCreateImageEx(RIPGetImageType(pair.destination.raster), RIPGetWidth(model),
                                                  RIPGetHeight(model), 0, 0, RIPGetMemType(model)));
        pair.source.raster = plan.blanks.back().get();
    }
    return true;
}

/// May replace `destination`.
bool PlanBlit(BlitPlan& plan, ImagePtr& destination, const ColorContext& context) {
    // Plates win over plain pixels: if either image has them, both are brought to plates. The
    // destination is replaced after its separation succeeded, so a failure leaves it alone.
    if (plan.source->deviceN && !destination->deviceN) {
        ImagePtr separated(UDIIMGCreateDeviceNFromImage(destination.get(), context));
        if (!separated)
            return false;
        destination = std::move(separated);
    }
    if (destination->deviceN)
        return PlanSpotBlit(plan, *destination, context);
    // Two plain images make one pair, source first and then destination, with empty plate
    // descriptions.
    plan.pairs.push_back({{{}, UDIIMGGetBaseImage(plan.source.get())}, {{}, UDIIMGGetBaseImage(destination.get())}});
    return true;
}

}  // namespace

std::tuple<bool, udi::ImagePtr> UDIIMGBlit(const _RS* state, RIPROP rop, udi::ImagePtr destination,
                                           tagPOINT destinationOrigin, tagSIZE size, UDIIMG* source,
                                           tagPOINT sourceOrigin, const ColorContext& context, bool updateMask,
                                           bool passMasks) {
    // The destination is passed in and handed back, even on failure, because planning may put
    // another handle in its place; the caller must go on with the returned one.
    const bool done = destination && source && VekGfx::GuardedOr(false, [&] {
                          // An empty area succeeds at once, before any plate could be added to the
                          // destination.
                          if (size.cx < 1 || size.cy < 1)
                              return true;
                          BlitPlan plan{Share(source)};
                          // The masks are fetched after PlanBlit has run, since it may have
                          // exchanged either image.
                          return PlanBlit(plan, destination, context) &&
                                 UDIIMGBlitPlatePairs(state, rop, plan.pairs, UDIIMGGetMask(destination.get()),
                                                      UDIIMGGetMask(plan.source.get()), destinationOrigin, size,
                                                      sourceOrigin, updateMask, passMasks);
                      });
    return {done, std::move(destination)};
}

// The rasters are borrowed from the base level. Once the test has passed, that level exists and
// can be used directly.
std::vector<_RIMAGE*> UDIIMGGetRImgs(const UDIIMG* image, _RIMAGE** mask) {
    if (!UDIIMGGetBaseImageWithMask(image, mask))
        return {};
    return RastersOf(image->baseLevel()->plates);
}

std::vector<PlateEntry> UDIIMGGetPlateEntries(const UDIIMG* image, _RIMAGE** mask) {
    const std::vector<_RIMAGE*> rasters = UDIIMGGetRImgs(image, mask);
    std::vector<PlateEntry> entries;
    if (!UDIIMGIsDeviceN(image))
        return entries;
    // Plates and rasters correspond by position, and the number of entries so far is the position
    // of the current plate. A plate beyond the rasters is kept with a null raster.
    for (const DeviceN_Plate& plate : image->deviceN->GetColorPlates())
        entries.push_back({plate, entries.size() < rasters.size() ? rasters[entries.size()] : nullptr});
    return entries;
}

// Destination plates come first in their order, then the plates that just the source has. The side
// that lacks a plate gets its description with a null raster. A destination with process, A and B
// and a source with process, B and C give four pairs, where A has no source and C no destination.
// If the process types differ, the list is empty and the masks are not written.
std::vector<PlatePair> UDIIMGPairPlates(const UDIIMG* destination, const UDIIMG* source, _RIMAGE** destinationMask,
                                        _RIMAGE** sourceMask) {
    std::vector<PlatePair> pairs;
    if (!UDIIMGIsDeviceN(destination) || !UDIIMGIsDeviceN(source) ||
        destination->deviceN->GetProcessType() != source->deviceN->GetProcessType())
        return pairs;

    std::vector<PlateEntry> unpaired = UDIIMGGetPlateEntries(source, sourceMask);
    for (const PlateEntry& plate : UDIIMGGetPlateEntries(destination, destinationMask)) {
        PlatePair& pair = pairs.emplace_back(WithoutRaster(plate), plate);
        const auto partner =
            std::ranges::find_if(unpaired, [&](const auto& other) { return IsSamePlate(plate, other); });
        if (partner != unpaired.end()) {
            pair.source = std::move(*partner);
            // Removed once used, so that two similar destination plates do not both draw from one
            // source plate.
            unpaired.erase(partner);
        }
    }
    for (const PlateEntry& plate : unpaired)
        pairs.emplace_back(plate, WithoutRaster(plate));
    return pairs;
}

bool UDIIMGBlitPlatePairs(const _RS* state, RIPROP rop, std::span<const PlatePair> pairs, _RIMAGE* destinationMask,
                          _RIMAGE* sourceMask, tagPOINT destinationOrigin, tagSIZE size, tagPOINT sourceOrigin,
                          bool updateMask, bool passMasks) {
    // The pair must come in by reference: the last one is recognised by its address, and a copy
    // would not match, leaving the mask without its update.
    const auto draw = [&](const PlatePair& pair, _RIMAGE* transparency, const _RIMAGE* sourceAlpha) {
        // All plates share the mask, so each must still see it as it was.
        const bool updates = updateMask && &pair == &pairs.back();
        return RIPBlitTransEx(state, pair.destination.raster, destinationOrigin.x, destinationOrigin.y, size.cx,
                              size.cy, transparency, nullptr, pair.source.raster, sourceOrigin.x, sourceOrigin.y,
                              sourceAlpha, nullptr, rop, updates);
    };
    // For blits that take masks as the alpha of the rasters. Both scopes end with the plate, so
    // the next one finds its rasters as they were.
    const auto drawWithAlphas = [&](const PlatePair& pair) {
        const ScopedAlpha destinationAlpha(pair.destination.raster, destinationMask);
        const ScopedAlpha sourceAlpha(pair.source.raster, sourceMask);
        return draw(pair, nullptr, nullptr);
    };
    return VekGfx::GuardedOr(false, [&] {
        bool allDrawn = true;
        // A plate that fails does not stop the others; the answer is false all the same. Without
        // pairs nothing is drawn and the answer is true.
        for (const PlatePair& pair : pairs)
            allDrawn &= passMasks ? draw(pair, destinationMask, sourceMask) : drawWithAlphas(pair);
        return allDrawn;
    });
}
