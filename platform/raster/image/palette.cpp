// Palettes: their entries, their lookup and their owners.
#include "raster/image/palette.h"

#include <algorithm>
#include <climits>

#include "raster/image/image.h"
#include "raster/span/converter.h"
#include "raster/support.h"

using namespace vek::raster;

namespace {

bool HasEntry(const __RPALETTE* palette, int32_t index) {
    return palette && index >= 0 && index < palette->count();
}

std::optional<Pixel> InDefaultContext(const CLR_COLORSPEC& color, const PixelFormat& format) {
    return ColorToPixel(color, format, ColorSystem::ColorContext());
}

// The palette holds a reference to itself, which keeps it alive once the local pointer is gone and
// makes a raw pointer usable as a handle. RIPDestroyPalette drops that reference. Until then the
// cycle is intended.
__RPALETTE* NewPalette(RIPPaletteType type, std::vector<RGBDATA> colors, std::vector<CLR_COLORSPEC> specs) {
    const auto palette = std::make_shared<__RPALETTE>();
    palette->type = type;
    palette->colors = std::move(colors);
    palette->specs = std::move(specs);
    palette->ownerHold = palette;
    return palette.get();
}

int Square(int value) {
    return value * value;
}

}  // namespace

// Palettes without `specs` answer with their RGB colour, so callers need not ask for the type
// first.
CLR_COLORSPEC __RPALETTE::SpecAt(size_t index) const {
    if (index < specs.size())
        return specs[index];
    const RGBDATA color = ColorAt(index);
    return CLR_COLORSPEC::MakeRGB(color.red, color.green, color.blue);
}

// Built on first use and kept until RIPResetPalLookup. Callers share ownership, so a table in use
// outlives a reset. `lookup` is set after the table is complete, and an exception midway leaves it
// empty for the next try.
std::shared_ptr<const PaletteLookup> __RPALETTE::Lookup() const {
    const std::lock_guard lock(lookupMutex);
    if (!lookup) {
        const auto built = std::make_shared<PaletteLookup>();
        // An entry's index is stored in one byte, hence the cap at kLevels.
        for (int index = 0; index < std::min(count(), kLevels); ++index)
            built->entries.push_back({colors[index], static_cast<uint8_t>(index)});
        // The sort does not keep the order of entries with equal green, so the search has to
        // settle ties by index itself.
        std::ranges::sort(built->entries, {}, [](const PaletteLookup::Entry& entry) { return entry.color.green; });
        lookup = built;
    }
    return lookup;
}

// Walks outwards from the colour's green, until the difference in green alone is worse than the best entry.
uint8_t NearestEntry::Search(RGBDATA color) const {
    int bestDistance = INT_MAX;
    // Also the answer when no entry qualifies, as with an empty table or a limit of 0.
    uint8_t best = 0;
    const auto consider = [&](const PaletteLookup::Entry& entry) {
        const int inGreen = Square(entry.color.green - color.green);
        // Returning false ends the walk in this direction, since entries further on differ in
        // green at least as much. With a best distance of 25, an entry 6 away in green gives 36
        // and stops it. An equal difference goes on, because it may still tie with a lower index.
        if (inGreen > bestDistance)
            return false;
        const int distance = inGreen + Square(entry.color.red - color.red) + Square(entry.color.blue - color.blue);
        // Entries at or above the limit are passed over without ending the walk. Among equal
        // distances the lowest index wins, whichever side is visited first.
        if (entry.index < m_limit && (distance < bestDistance || (distance == bestDistance && entry.index < best))) {
            bestDistance = distance;
            best = entry.index;
        }
        return true;
    };

    const auto& entries = m_lookup->entries;
    // Finds the first entry whose green is not below the colour's. `above` starts there and
    // `below` steps back before it reads, so no entry is visited twice.
    auto above =
        std::ranges::partition_point(entries, [&](const auto& entry) { return entry.color.green < color.green; });
    auto below = above;
    // The sides take turns, so that a good match on one soon ends the walk on the other. A side
    // that has stopped stays stopped, and the end tests come before the iterators are read.
    for (bool up = true, down = true; up || down;) {
        up = up && above != entries.end() && consider(*above++);
        down = down && below != entries.begin() && consider(*--below);
    }
    return best;
}

// `bits` must be from 1 to 8. The ramps are built once and shared. No shared_ptr owns them, so
// they cannot be handed to RIPSetPalette, which calls shared_from_this.
const __RPALETTE& vek::raster::GrayRamp(int bits) {
    static const auto ramps = [] {
        auto palettes = std::make_unique<__RPALETTE[]>(8);
        for (int depth = 1; depth <= 8; ++depth) {
            const int last = (1 << depth) - 1;
            for (int index = 0; index <= last; ++index) {
                // Multiplying before dividing keeps the steps even: at two bits the entries are 0,
                // a third, two thirds and the whole of kFull.
                const auto gray = static_cast<uint8_t>(index * kFull / last);
                palettes[depth - 1].colors.push_back({gray, gray, gray});
            }
        }
        return palettes;
    }();
    return ramps[bits - 1];
}

const __RPALETTE& vek::raster::SixteenColors() {
    static const auto sixteen = [] {
        auto palette = std::make_unique<__RPALETTE>();
        for (int index = 0; index < 16; ++index) {
            // Bits 1, 2 and 4 of the index switch red, green and blue on, and indices from 8 up
            // use full strength. Index 3 has red and green at 128, index 11 has both at kFull.
            const auto level = [index](int bit) -> uint8_t { return !(index & bit) ? 0 : index < 8 ? 128 : kFull; };
            palette->colors.push_back({.blue = level(4), .green = level(2), .red = level(1)});
        }
        return palette;
    }();
    return *sixteen;
}

// Every entry starts as black. `specs` stays empty for types other than the two below, and
// RIPSetPaletteEntry relies on that to tell whether it has them to keep in step.
__RPALETTE* RIPCreatePalette(RIPPaletteType type, int32_t count) {
    if (count < 0 || count > kMaxPaletteEntries)
        return nullptr;
    return UnlessOutOfMemory([&] {
        std::vector<CLR_COLORSPEC> specs;
        if (type == kPaletteCMYK)
            specs.assign(count, CLR_COLORSPEC::MakeCMYK255(0, 0, 0, kFull));
        if (type == kPaletteColorSpecs)
            specs.assign(count, CLR_COLORSPEC::MakeRGB(0, 0, 0));
        return NewPalette(type, std::vector<RGBDATA>(count), std::move(specs));
    });
}

// The lookup table is not carried over. The duplicate builds its own when first asked.
__RPALETTE* RIPDuplicatePalette(const __RPALETTE* palette) {
    if (!palette)
        return nullptr;
    return UnlessOutOfMemory([&] { return NewPalette(palette->type, palette->colors, palette->specs); });
}

// The RGB colours are copied, not computed again, so the palette looks the same after the change
// of type.
__RPALETTE* RIPConvertPaletteToCS(const __RPALETTE* palette) {
    if (!palette)
        return nullptr;
    return UnlessOutOfMemory([&] {
        std::vector<CLR_COLORSPEC> specs;
        specs.reserve(static_cast<size_t>(std::max(palette->count(), 0)));
        for (int32_t index = 0; index < palette->count(); ++index)
            specs.push_back(palette->SpecAt(index));
        return NewPalette(kPaletteColorSpecs, palette->colors, std::move(specs));
    });
}

void RIPDestroyPalette(__RPALETTE* palette) {
    // The reference is moved out of the palette before it is released. If it is the last one, the
    // palette dies while a temporary holds it, not in the middle of resetting its own member.
    // Images that share the palette keep it alive.
    if (palette)
        std::exchange(palette->ownerHold, nullptr).reset();
}

RIPPaletteType RIPGetPaletteType(const __RPALETTE* palette) {
    return palette ? palette->type : RIPPaletteType{};
}

int32_t RIPGetPaletteEntryCount(const __RPALETTE* palette) {
    return palette ? palette->count() : 0;
}

bool RIPGetPaletteEntry(const __RPALETTE* palette, int32_t index, RGBDATA& entry) {
    if (!HasEntry(palette, index))
        return false;
    entry = palette->colors[index];
    return true;
}

bool RIPGetPaletteEntry(const __RPALETTE* palette, int32_t index, CMYKDATA& entry) {
    // Converts from the full colour, not from the RGB entry, so inks stored in a CMYK palette do
    // not take a detour through RGB. `entry` is left alone on failure.
    const auto inks = HasEntry(palette, index) ? InDefaultContext(palette->SpecAt(index), kCmykFormat) : std::nullopt;
    if (inks)
        entry = {(*inks)[0], (*inks)[1], (*inks)[2], (*inks)[3]};
    return inks.has_value();
}

bool RIPGetPaletteEntry(const __RPALETTE* palette, int32_t index, CLR_COLORSPEC& entry) {
    if (!HasEntry(palette, index))
        return false;
    entry = palette->SpecAt(index);
    return true;
}

bool RIPSetPaletteEntry(__RPALETTE* palette, int32_t index, const RGBDATA& entry) {
    if (!HasEntry(palette, index))
        return false;
    // A palette with `specs` takes the longer way, which updates both lists. Writing `colors`
    // alone would leave SpecAt returning the old colour.
    if (!palette->specs.empty())
        return RIPSetPaletteEntry(palette, index, CLR_COLORSPEC::MakeRGB(entry.red, entry.green, entry.blue));
    palette->colors[index] = entry;
    RIPResetPalLookup(palette);
    return true;
}

bool RIPSetPaletteEntry(__RPALETTE* palette, int32_t index, const CMYKDATA& entry) {
    return RIPSetPaletteEntry(palette, index,
                              CLR_COLORSPEC::MakeCMYK255(entry.cyan, entry.magenta, entry.yellow, entry.black));
}

// Both conversions come before the first write, so a colour that cannot be converted leaves the
// palette as it was.
bool RIPSetPaletteEntry(__RPALETTE* palette, int32_t index, const CLR_COLORSPEC& entry) {
    const auto look = HasEntry(palette, index) ? InDefaultContext(entry, kBgrFormat) : std::nullopt;
    if (!look)
        return false;
    if (palette->type == kPaletteCMYK) {
        const std::optional<Pixel> inks = InDefaultContext(entry, kCmykFormat);
        if (!inks)
            return false;
        // A CMYK palette keeps inks, whatever colour space the entry came in.
        palette->specs[index] = PixelToColor(inks->data(), kCmykFormat);
    } else if (palette->type == kPaletteColorSpecs) {
        palette->specs[index] = entry;
    }
    // The pixel is in blue, green, red order, which is also the order of the fields in RGBDATA.
    palette->colors[index] = {(*look)[0], (*look)[1], (*look)[2]};
    RIPResetPalLookup(palette);
    return true;
}

// Builds the table ahead of the first search, and reports whether that worked.
bool RIPCreatePalLookup(const __RPALETTE* palette) {
    return palette && UnlessOutOfMemory([&] { return palette->Lookup(); });
}

void RIPResetPalLookup(__RPALETTE* palette) {
    if (!palette)
        return;
    // Must follow every change to `colors`, as the table holds copies of them. The lock keeps the
    // reset apart from a Lookup on another thread.
    const std::lock_guard lock(palette->lookupMutex);
    palette->lookup.reset();
}

__RPALETTE* RIPGetPalette(const _RIMAGE* image) {
    return image ? image->palette.get() : nullptr;
}

void RIPSetPalette(_RIMAGE* image, __RPALETTE* palette) {
    // Setting the same palette again must stop here. Going on would release an owned palette that
    // is about to be used.
    if (!image || image->palette.get() == palette)
        return;
    // Destroying drops the palette's hold on itself, and the image's own reference keeps it valid
    // until the assignment below. The flag is cleared too, so ownership of the new palette has to
    // be set after this call.
    if (std::exchange(image->ownsPalette, false))
        RIPDestroyPalette(image->palette.get());
    image->palette = palette ? palette->shared_from_this() : nullptr;
}

void RIPSetPaletteOwnership(_RIMAGE* image, bool owned) {
    // An image without a palette cannot be marked as an owner, whatever `owned` says.
    if (image)
        image->ownsPalette = owned && image->palette;
}

bool RIPDoesImageOwnPalette(const _RIMAGE* image) {
    return image && image->ownsPalette;
}
