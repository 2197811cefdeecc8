// A lens: an object that changes how what lies below it is drawn, or, as a bitmap lens, its own transparency.
// The `SaveIn` and `LoadFrom` members return the archive's good flag; a load that finds no block changes nothing.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "vekgfx/core/record_support.h"
#include "vekgfx/export.h"
#include "vekplatform/color/color_spec.h"
#include "vekplatform/math/geometry.h"
#include "vekplatform/memory/handle.h"

struct TOV_FILL;
enum class TintKind : uint8_t;

enum class LensKind : uint8_t {
    None = 0,
    Glass = 1,
    Magnify = 2,
    Fisheye = 3,
    Wireframe = 4,
    Bitmap = 5,
};

/// Tints what lies below.
struct VEKGFX_API GLASS_LENS {
    bool IterateColors(const udi::ColorEditor& edit) { return edit(color) && edit(secondColor); }
    bool IterateColors(const udi::ColorVisitor& visit) const { return visit(color) && visit(secondColor); }
    bool SaveIn(udi::OutputArchive& archive) const;
    bool LoadFrom(udi::InputArchive& archive);

    TintKind mode{};
    int16_t rate = 0;  ///< The tint's amount, in thousandths.
    CLR_COLORSPEC color;
    CLR_COLORSPEC secondColor;  ///< The far end of the ramp modes.
};

struct VEKGFX_API MAGNIFY_LENS {
    static constexpr int16_t kActualSize = 10;

    bool SaveIn(udi::OutputArchive& archive) const;
    bool LoadFrom(udi::InputArchive& archive);

    int16_t magnification = 0;  ///< In tenths.
};

struct VEKGFX_API FISHEYE_LENS {
    bool SaveIn(udi::OutputArchive& archive) const;
    bool LoadFrom(udi::InputArchive& archive);

    int16_t rate = 0;
};

/// Replaces the outlines and fills of what lies below.
struct VEKGFX_API WIREFRAME {
    /// Other values act as Keep.
    enum class Mode : uint32_t {
        Keep = 0,
        Remove = 1,
        Replace = 2,
    };

    bool IterateColors(const udi::ColorEditor& edit) { return edit(outlineColor) && edit(fillColor); }
    bool IterateColors(const udi::ColorVisitor& visit) const { return visit(outlineColor) && visit(fillColor); }
    bool SaveIn(udi::OutputArchive& archive) const;
    bool LoadFrom(udi::InputArchive& archive);

    Mode outlineMode = Mode::Keep;
    CLR_COLORSPEC outlineColor;
    Mode fillMode = Mode::Keep;
    CLR_COLORSPEC fillColor;
};

/// The parts of its object that a bitmap lens acts on.
enum class LensTarget : uint32_t {
    Fill = 0,
    Outline = 1,
    FillAndOutline = 2,
};

/// A transparency: the grey levels of a fill say how transparent the object is at each place.
struct VEKGFX_API BITMAP_LENS {
    /// Makes `shared` the fill, which all copies of the lens then share.
    void SetFill(std::shared_ptr<TOV_FILL> shared) {
        fill = shared.get();
        fillOwner = std::move(shared);
    }

    /// Walks the fill's colours, so editing them changes every copy.
    bool IterateColors(const udi::ColorEditor& edit);
    bool IterateColors(const udi::ColorVisitor& visit) const;
    bool SaveIn(udi::OutputArchive& archive) const;
    /// Keeps the present fill when the stored lens has none. Throws as TOV_FILL::LoadFrom does.
    bool LoadFrom(udi::InputArchive& archive);

    TOV_FILL* fill = nullptr;  ///< Null: no transparency. Borrowed unless it is that of `fillOwner`.
    uint32_t hasBox = 0;       ///< Non-zero: the fill is laid out in `box`, not in the object's.
    tagRECT box{};
    uint32_t hasEditData = 0;  ///< Non-zero when the next three are set. They are the host's, and are only stored.
    uint32_t editFlags = 0;
    uint16_t editKind = 0;
    std::array<tagPOINT, 2> editPoints{};
    /// The transparency at the two ends of the grey range: 0 is opaque, 100 invisible. A uniform fill uses the start.
    double startPercent = 0.0;
    double endPercent = 0.0;
    uint32_t mergeMode = 0;  ///< The raster operation that blends the object with what lies below.
    LensTarget target = LensTarget::Fill;
    std::shared_ptr<TOV_FILL> fillOwner;
};

/// When enabled, the lens shows what lies around `point` in place of what lies around its own centre.
struct VEKGFX_API LENS_VIEWPOINT {
    bool SaveIn(udi::OutputArchive& archive) const;
    bool LoadFrom(udi::InputArchive& archive);

    uint32_t enabled = 0;
    tagPOINT point{};
};

/// Of the five parts only the one that `kind` names has a meaning, but all are copied.
struct VEKGFX_API TOV_LENS {
    bool IsNone() const { return kind == LensKind::None; }
    /// A bitmap lens that has a fill.
    bool IsTransparency() const { return kind == LensKind::Bitmap && bitmap.fill != nullptr; }

    /// Walks the colours of the live part.
    bool IterateColors(const udi::ColorEditor& edit);
    bool IterateColors(const udi::ColorVisitor& visit) const;

    /// `object` and `scope` are not stored. Loading nulls `object`, and throws as TOV_FILL::LoadFrom does.
    bool SaveIn(udi::OutputArchive& archive) const;
    bool LoadFrom(udi::InputArchive& archive);

    LensKind kind = LensKind::None;
    HMEM object = nullptr;  ///< The host's item that carries the lens: its key, which is never locked.
    uint64_t scope = 0;     ///< Lenses combine only with lenses of the same scope.
    GLASS_LENS glass;
    MAGNIFY_LENS magnify;
    FISHEYE_LENS fisheye;
    WIREFRAME wireframe;
    BITMAP_LENS bitmap;
    uint32_t hostFlags = 0;  ///< Stored, and not read.
    LENS_VIEWPOINT viewpoint;
    uint32_t paintBackground = 0;  ///< Non-zero: the lens also acts where no object lies below it.
};
