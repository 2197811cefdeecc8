// What a palette is inside the library, and the search for its nearest entry.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "raster/span/pixel_format.h"
#include "vekplatform/color/color_spec.h"
#include "vekplatform/raster/palette.h"

namespace vek::raster {

/// The entries that a pixel can name, in the order of their green.
struct PaletteLookup {
    struct Entry {
        RGBDATA color;
        uint8_t index;
    };
    std::vector<Entry> entries;
};

}  // namespace vek::raster

struct __RPALETTE : std::enable_shared_from_this<__RPALETTE> {
    RIPPaletteType type = kPaletteRGB;
    std::vector<RGBDATA> colors;       ///< How each entry looks.
    std::vector<CLR_COLORSPEC> specs;  ///< What each entry is; empty when that is its RGB look.

    /// The owner's hold. Images have holds of their own.
    std::shared_ptr<__RPALETTE> ownerHold;

    mutable std::mutex lookupMutex;
    mutable std::shared_ptr<const vek::raster::PaletteLookup> lookup;

    int32_t count() const { return static_cast<int32_t>(colors.size()); }
    /// Black beyond the last entry.
    RGBDATA ColorAt(size_t index) const { return index < colors.size() ? colors[index] : RGBDATA{}; }
    CLR_COLORSPEC SpecAt(size_t index) const;
    /// Builds the lookup when there is none.
    std::shared_ptr<const vek::raster::PaletteLookup> Lookup() const;
};

namespace vek::raster {

/// The palettes of paletted images that have none: 2^bits greys from black to white, and the standard sixteen.
const __RPALETTE& GrayRamp(int bits);
const __RPALETTE& SixteenColors();

/// Finds the entry nearest to a colour among those that the pixels of an indexed format can name; the first of equals.
class NearestEntry {
public:
    explicit NearestEntry(const PixelFormat& format) : m_lookup(format.palette->Lookup()), m_limit(1 << format.bits) {}

    uint8_t operator()(RGBDATA color) {
        if (!m_hasAnswered || color != m_last.color)
            m_last = {color, Search(color)};
        m_hasAnswered = true;
        return m_last.index;
    }

private:
    uint8_t Search(RGBDATA color) const;

    std::shared_ptr<const PaletteLookup> m_lookup;
    int m_limit;
    PaletteLookup::Entry m_last{};
    bool m_hasAnswered = false;
};

}  // namespace vek::raster
