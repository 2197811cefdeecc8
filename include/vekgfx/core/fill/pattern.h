// The fills that repeat a tile: two-colour bitmaps, and the pictures that only the host can draw (colour bitmaps,
// vector patterns and textures). `SaveIn` and `LoadFrom` behave as those of TOV_FILL.
#pragma once

#include <array>
#include <cstdint>

#include "vekgfx/core/record_support.h"
#include "vekgfx/export.h"
#include "vekplatform/color/color_spec.h"
#include "vekplatform/color/screen_spec.h"
#include "vekplatform/math/geometry.h"
#include "vekplatform/memory/handle.h"

class IUDI;

/// The size of a tile and how the tiles are laid.
struct TOV_TILING {
    static constexpr uint16_t kOffsetColumns = 0x01;  ///< `rowOffset` shifts alternate columns, not rows.
    static constexpr uint16_t kStoredMirror = 0x02;   ///< In files only, where it stands for both mirror flags.
    static constexpr uint16_t kRelativeSize = 0x04;   ///< The size is in percent of the object, and is not transformed.
    static constexpr uint16_t kHostFlag = 0x08;       ///< Stored, and not read.
    static constexpr uint16_t kMirrorX = 0x10;        ///< Alternate columns are mirrored left to right.
    static constexpr uint16_t kMirrorY = 0x20;        ///< Alternate rows are mirrored top to bottom.
    static constexpr uint16_t kMirrorBoth = kMirrorX | kMirrorY;

    int32_t width = 0;  ///< Document units.
    int32_t height = 0;
    int16_t xOffset = 0;  ///< Of the first tile, in percent of its size.
    int16_t yOffset = 0;
    int16_t rowOffset = 0;  ///< Of alternate rows or columns, in percent.
    uint16_t flags = 0;

    constexpr bool OffsetsColumns() const { return (flags & kOffsetColumns) != 0; }
    constexpr bool HasRelativeSize() const { return (flags & kRelativeSize) != 0; }
    constexpr bool MirrorsX() const { return (flags & kMirrorX) != 0; }
    constexpr bool MirrorsY() const { return (flags & kMirrorY) != 0; }

    /// The flags as files hold them, and back.
    static constexpr uint16_t ToStoredFlags(uint16_t held) {
        return (held & kMirrorBoth) == kMirrorBoth ? (held & ~kMirrorBoth) | kStoredMirror : held;
    }
    static constexpr uint16_t FromStoredFlags(uint16_t stored) {
        return (stored & kStoredMirror) != 0 ? (stored & ~kStoredMirror) | kMirrorBoth : stored;
    }

    bool operator==(const TOV_TILING&) const = default;
};

struct VEKGFX_API TOV_MONOBMPFILL {
    TOV_MONOBMPFILL() = default;
    /// A bitmap that the source owns is duplicated; any other is shared.
    TOV_MONOBMPFILL(const TOV_MONOBMPFILL& other);
    TOV_MONOBMPFILL& operator=(const TOV_MONOBMPFILL& other);
    ~TOV_MONOBMPFILL();

    /// Frees an owned bitmap and becomes a new record.
    void Clear();
    bool IterateColors(const udi::ColorEditor& edit) { return edit(foreground) && edit(background); }

    /// The bitmap goes as a reference through the archive's remapper, and a loaded record does not own it.
    bool SaveIn(udi::OutputArchive& archive) const;
    bool LoadFrom(udi::InputArchive& archive);

    /// A packed one-bit device-independent bitmap whose rows are padded to 16 bits.
    HMEM bitmap = nullptr;
    TOV_TILING tiling;
    CLR_COLORSPEC foreground;  ///< Paints the black bits.
    CLR_COLORSPEC background;
    CLR_SCREENSPEC screen;
    bool ownsBitmap = false;
};

/// A tile that the host draws. Copies share `data` and `tempFile`, which only TOV_FILL::FreeMemoryAndClear releases.
struct VEKGFX_API TOV_VECTORFILL {
    /// Draws the picture into `port`; non-zero for success.
    using DrawFunction = int (*)(IUDI* port, HMEM data);

    /// Where a `data` block that the fill may release holds the u32 id of its image's temporary file, or 0.
    static constexpr size_t kDataTempFileOffset = 512;

    void Clear() { *this = {}; }

    /// Frees the block, with the temporary file and image that it names, and nulls the handle. Takes null for either.
    static void DeleteVectorData(HMEM* data);

    /// `data` and `draw` are not stored.
    bool SaveIn(udi::OutputArchive& archive) const;
    bool LoadFrom(udi::InputArchive& archive);

    /// Names the picture to whoever draws it. Players keep an index or a pointer here: pass it on, never lock it.
    HMEM data = nullptr;
    TOV_TILING tiling;
    tagRECT mappingRect{};        ///< The part of the picture's own coordinates that one tile shows.
    tagRECT contentRect{};        ///< A second box of the picture, which is only stored and mirrored with the first.
    DrawFunction draw = nullptr;  ///< Null leaves the drawing to the port's vector callback.
    uint32_t tempFile = 0;        ///< Holds the pattern. For bitmaps and textures its private data is the UDIIMG*.
};

using TOV_COLORBMPFILL = TOV_VECTORFILL;

/// The recipe from which the host made a texture. The engine only stores and compares it.
struct VEKGFX_API TOV_TXRINFO {
    static constexpr uint16_t kMaxParameters = 12;
    static constexpr size_t kNameCapacity = 32;

    using Name = std::array<char16_t, kNameCapacity>;  ///< Zero-terminated.
    using Parameter = std::array<uint16_t, 4>;

    void Clear() { *this = {}; }

    /// Neither looks at the parameter slots beyond the count, nor at what follows a name's terminator.
    bool operator==(const TOV_TXRINFO& other) const;
    bool operator<(const TOV_TXRINFO& other) const;

    /// Plain fields without a block. Loading clamps the count.
    bool SaveIn(udi::OutputArchive& archive) const;
    bool LoadFrom(udi::InputArchive& archive);

    int32_t id = 0;
    std::array<uint16_t, 2> hostValues{};
    std::array<Name, 3> names{};
    uint16_t parameterCount = 0;
    std::array<Parameter, kMaxParameters> parameters{};
    int32_t hostOptions = 0;
};

struct VEKGFX_API TOV_TEXTUREFILL : TOV_VECTORFILL {
    void Clear() { *this = {}; }

    /// Compares the recipes alone.
    bool operator==(const TOV_TEXTUREFILL& other) const { return info == other.info; }

    bool SaveIn(udi::OutputArchive& archive) const;
    bool LoadFrom(udi::InputArchive& archive);

    TOV_TXRINFO info;
};
