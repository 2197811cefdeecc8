// What spot colours are called and what they look like. No spot palette is built in: a host adds the ones that it
// has, and the inks that documents name are collected as they are met.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "vekplatform/color/color_context.h"
#include "vekplatform/color/color_spec.h"
#include "vekplatform/export.h"

/// One ink of a palette.
struct WClrPaletteEntry {
    uint16_t id = 0;
    std::u16string name;
    CLR_COLORSPEC baseColor;  ///< the process colour that the solid ink looks like
    uint32_t version = 0;     ///< the first file version whose readers know the entry by its id
    bool transparentWhite = false;
};

/// The table of palettes and named inks of the process. It only grows, and is safe to use from any thread.
/// A palette's id is its palette type; kNoPalette stands for none.
class VEKPLATFORM_API WClrPaletteMgr {
public:
    static constexpr size_t kMaxNameLength = 1024;

    /// Never null.
    static WClrPaletteMgr* Instance();

    /// The NamedInk colour, at density 100, for the ink `name` that looks like `baseColor`. Inks of one name share a
    /// plate (see ColorsAreSimilar), yet each keeps its own base colour, so that one document cannot recolour another.
    /// Nothing for an invalid or DeviceN base, a name that is too long, or when 65535 inks are known.
    std::optional<CLR_COLORSPEC> FindOrAddSpotColor(std::u16string_view name, const CLR_COLORSPEC& baseColor);

    /// Adds an ink to a palette, making the palette if need be. False when the id is taken, the name too long, the
    /// base no process colour, or `palette` not from 1 to kMaxPaletteType.
    bool AddPaletteColor(ClrPaletteType palette, const WClrPaletteEntry& entry);
    /// Lets colours refer to `palette` by `guid`.
    void SetPaletteGuid(ClrPaletteType palette, const TamUtils::Guid& guid);

    /// These answer kNoPalette when there is no such palette.
    ClrPaletteType GetPaletteID(ClrPaletteType paletteType) const;
    ClrPaletteType GetPaletteIDFromGuid(const TamUtils::Guid& guid) const;

    /// The entry behind a palette spot, Index colour or named ink; null when it is unknown. A palette GUID that is
    /// known counts before the palette type. Entries never move or change.
    const WClrPaletteEntry* FindEntry(const CLR_COLORSPEC& color) const;

    /// The name of the entry behind `color`; empty when it has none.
    std::u16string GetColorName(const CLR_COLORSPEC& color) const;
    std::u16string GetColorNameFromID(ClrPaletteType palette, uint16_t id) const;
    /// The version of the entry behind `color`; 0 when it has none.
    uint32_t GetColorVersion(const CLR_COLORSPEC& color) const;

    /// The id of the ink called `name` in `palette`.
    std::optional<uint16_t> GetPantoneID(ClrPaletteType palette, std::u16string_view name) const;
    /// The id of the ink of `palette` that is nearest to `color` in Lab.
    std::optional<uint16_t> FindClosestColor(ClrPaletteType palette, const CLR_COLORSPEC& color,
                                             const ColorSystem::ColorContext& context) const;
    /// Ink `id` of `palette` as a solid spot.
    std::optional<CLR_COLORSPEC> GetPaletteColor(ClrPaletteType palette, uint16_t id) const;

private:
    struct Tables;

    WClrPaletteMgr();
    ~WClrPaletteMgr();

    std::unique_ptr<Tables> m_tables;
};
