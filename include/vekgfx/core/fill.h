// The fill of an object: what paints the inside of its path.
#pragma once

#include <array>
#include <cstdint>

#include "vekgfx/core/fill/fountain.h"
#include "vekgfx/core/fill/hatch.h"
#include "vekgfx/core/fill/pattern.h"
#include "vekgfx/core/record_support.h"
#include "vekgfx/export.h"
#include "vekplatform/host/guid.h"

/// Files may hold other numbers, which paint nothing.
enum class TovFillType : uint16_t {
    None = 0,
    Uniform = 1,
    Fountain = 2,
    PostScript = 6,
    MonoBitmap = 7,
    MonoBitmapFixed = 8,  ///< A two-colour bitmap whose tile keeps its size when the fill is transformed.
    ColorBitmap = 9,
    Vector = 10,
    Texture = 11,
    Hatch = 12,
};

struct VEKGFX_API TOV_UNIFORMFILL {
    void Clear() { *this = {}; }
    bool IterateColors(const udi::ColorEditor& edit) { return edit(color); }

    /// As those of TOV_FILL.
    bool SaveIn(udi::OutputArchive& archive) const;
    bool LoadFrom(udi::InputArchive& archive);

    CLR_COLORSPEC color;
    CLR_SCREENSPEC screen;
};

/// A fill that a PostScript user function paints.
struct VEKGFX_API TOV_PSFILL {
    static constexpr int16_t kMaxParameters = 5;

    void Clear() { *this = {}; }

    /// As those of TOV_FILL. Loading clamps the count.
    bool SaveIn(udi::OutputArchive& archive) const;
    bool LoadFrom(udi::InputArchive& archive);

    uint16_t functionId = 0;
    int16_t parameterCount = 0;
    std::array<int16_t, kMaxParameters> parameters{};
};

/// A fill has an area for every type, side by side. Only the one that its type names, the live one, has a meaning.
struct VEKGFX_API TOV_FILL {
    TOV_FILL();
    /// A uniform fill.
    explicit TOV_FILL(const CLR_COLORSPEC& color, const CLR_SCREENSPEC& screen = {});
    /// Copies every area.
    TOV_FILL(const TOV_FILL& other);
    /// Copies the type, the identifier and the live area; the other areas keep what they held.
    TOV_FILL& operator=(const TOV_FILL& other);
    ~TOV_FILL();

    /// Empties every area and sets the type None. The identifier stays.
    void Clear();
    /// Also releases the data block, temporary file and image of a picture, which all copies of the fill share.
    /// Only their owner calls it, once; a fill from a player has none.
    void FreeMemoryAndClear();

    TovFillType GetType() const { return m_type; }
    /// Changes nothing else.
    void SetType(TovFillType type) { m_type = type; }
    bool IsNone() const { return m_type == TovFillType::None; }
    bool IsMonoBitmap() const { return m_type == TovFillType::MonoBitmap || m_type == TovFillType::MonoBitmapFixed; }
    bool IsTransparentFountain() const { return m_type == TovFillType::Fountain && m_fountain.IsTransparent(); }

    /// The fill's identity as a resource of the host; null unless it sets one.
    const TamUtils::Guid& GetIdentifier() const { return m_identifier; }
    void SetIdentifier(const TamUtils::Guid& identifier) { m_identifier = identifier; }

    const TOV_UNIFORMFILL& GetUniform() const { return m_uniform; }
    TOV_UNIFORMFILL& GetUniform() { return m_uniform; }
    const TOV_FOUNTAINFILL& GetFountain() const { return m_fountain; }
    TOV_FOUNTAINFILL& GetFountain() { return m_fountain; }
    const TOV_MONOBMPFILL& GetMonoBitmap() const { return m_monoBitmap; }
    TOV_MONOBMPFILL& GetMonoBitmap() { return m_monoBitmap; }
    const TOV_COLORBMPFILL& GetColorBitmap() const { return m_colorBitmap; }
    TOV_COLORBMPFILL& GetColorBitmap() { return m_colorBitmap; }
    const TOV_VECTORFILL& GetVector() const { return m_vector; }
    TOV_VECTORFILL& GetVector() { return m_vector; }
    const TOV_TEXTUREFILL& GetTexture() const { return m_texture; }
    TOV_TEXTUREFILL& GetTexture() { return m_texture; }
    const TOV_PSFILL& GetPostScript() const { return m_postScript; }
    TOV_PSFILL& GetPostScript() { return m_postScript; }
    const TOV_HATCHFILL& GetHatch() const { return m_hatch; }
    TOV_HATCHFILL& GetHatch() { return m_hatch; }

    /// The live area of a colour bitmap, vector pattern or texture; null for other types.
    const TOV_VECTORFILL* GetPicture() const;
    TOV_VECTORFILL* GetPicture();
    /// The tiling of a picture or a two-colour bitmap; null for other types.
    const TOV_TILING* GetTOVTiling() const;
    TOV_TILING* GetTOVTiling();

    /// The overprint field of the live area's screen; 0 for the types that have none.
    int IsOverprinted() const;
    /// 1 when a colour of the live area is a DeviceN colour.
    int IsDeviceN() const;
    /// Replaces those colours by basic colours of `context`. Always 1.
    int FlattenDeviceN(const ColorSystem::ColorContext& context);

    /// Walks the colours of the live area, invalid ones too. Pictures and PostScript fills have none.
    bool IterateColors(const udi::ColorEditor& edit);
    bool IterateColors(const udi::ColorVisitor& visit) const;

    /// Writes the identifier, the type and the live area. Returns the archive's good flag.
    bool SaveIn(udi::OutputArchive& archive) const;
    /// Replaces the fill by the stored one and returns the archive's good flag; after a failure the fill may be partly
    /// filled. Throws the integer 1 when the fill or a record in it has no main block.
    bool LoadFrom(udi::InputArchive& archive);

private:
    TovFillType m_type = TovFillType::None;
    TamUtils::Guid m_identifier;
    TOV_UNIFORMFILL m_uniform;
    TOV_FOUNTAINFILL m_fountain;
    TOV_MONOBMPFILL m_monoBitmap;
    TOV_COLORBMPFILL m_colorBitmap;
    TOV_VECTORFILL m_vector;
    TOV_TEXTUREFILL m_texture;
    TOV_PSFILL m_postScript;
    TOV_HATCHFILL m_hatch;
};

/// Whether both are pictures of one type with the same temporary file. Either may be null.
VEKGFX_API bool HasSameTempFile(const TOV_FILL* a, const TOV_FILL* b);

/// A new empty fill, or null when there is no memory.
VEKGFX_API TOV_FILL* TOVCreateFillInstance();
/// Deletes the fill, if any, and nulls the pointer.
VEKGFX_API void TOVDeleteFillInstance(TOV_FILL*& fill);
/// Assigns `*source` to `*destination`.
VEKGFX_API void TOVCopyFill(TOV_FILL* destination, const TOV_FILL* source);
/// Replaces the lines of a hatch fill by `count` new ones and returns the first. Null for a count of 0; null, with
/// nothing changed, for any other fill.
VEKGFX_API TOV_HATCHLINE* TOVAllocateHatchFillLines(TOV_FILL* fill, uint32_t count);
