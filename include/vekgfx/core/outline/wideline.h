// Technical wide lines: in place of a plain stroke, a band of parallel threads, which may be dashed or wavy.
//
// All records are values: copies are deep. `CompareTo` answers negative, 0 or positive, in an order of stored bytes.
// `SaveIn` and `LoadFrom` return the archive's good flag, but a load without the main block is false and leaves a new
// record.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "vekgfx/core/record_support.h"
#include "vekgfx/core/value_ptr.h"
#include "vekgfx/export.h"

struct TOV_OUTLINE;

/// The dashes of a thread.
struct VEKGFX_API TOV_VARO_WIDELINE_STYLE {
    /// Replaces the lengths by `count` zeros.
    void SetNumberOfLengths(uint32_t count) { lengths.assign(count, 0); }

    int CompareTo(const TOV_VARO_WIDELINE_STYLE& other) const;
    bool operator==(const TOV_VARO_WIDELINE_STYLE& other) const { return CompareTo(other) == 0; }
    bool SaveIn(TamClr::OutputArchive& archive) const;
    bool LoadFrom(TamClr::InputArchive& archive);

    std::vector<int32_t> lengths;
    uint32_t hollow = 0;  ///< Non-zero: the band is hollow.
    uint32_t bar = 0;     ///< Non-zero: the band is drawn as bars.
};

/// A thread that swings across the band. Files call its profile values styles.
struct VEKGFX_API TOV_VARO_CYCLICAL_LINE {
    /// The count that files store for both lists, of which either may be missing.
    uint32_t GetNumberOfStyles() const { return static_cast<uint32_t>(std::max(profile.size(), figures.size() / 2)); }
    /// Replaces the profile by `count` zeros. Figures that exist are cut, or filled up with zeros, to match.
    void SetNumberOfStyles(uint32_t count);
    /// Replaces the figures by zeros, or removes them.
    void SetFigures(bool present);

    int CompareTo(const TOV_VARO_CYCLICAL_LINE& other) const;
    bool operator==(const TOV_VARO_CYCLICAL_LINE& other) const { return CompareTo(other) == 0; }
    bool SaveIn(TamClr::OutputArchive& archive) const;
    bool LoadFrom(TamClr::InputArchive& archive);

    std::vector<int32_t> profile;  ///< The thread's places during one period, in percent across the band.
    std::vector<int32_t> figures;  ///< None, or a pair for each of them. Stored, and not read.
    uint32_t periodFactor = 0;
    uint32_t hostValue = 0;  ///< Stored, and not read.
};

/// One thread of the band.
struct VEKGFX_API TOV_VARO_WIDELINE_ENTRY {
    /// Replace the part by a new one, or remove it.
    void SetCyclical(bool present) { cyclical.reset(present ? new TOV_VARO_CYCLICAL_LINE : nullptr); }
    void SetStyle(bool present) { style.reset(present ? new TOV_VARO_WIDELINE_STYLE : nullptr); }

    int CompareTo(const TOV_VARO_WIDELINE_ENTRY& other) const;
    bool operator==(const TOV_VARO_WIDELINE_ENTRY& other) const { return CompareTo(other) == 0; }
    bool SaveIn(TamClr::OutputArchive& archive) const;
    bool LoadFrom(TamClr::InputArchive& archive);

    int32_t position = 0;  ///< The grid position at which the thread's strip starts.
    int32_t span = 0;      ///< The grid cells that it covers.
    uint32_t widthDivisor = 0;
    /// In the thread stroker's codes, of which only the low byte counts; above 2 means as the outline.
    uint32_t capCode = 0;
    uint32_t joinCode = 0;
    VekGfx::ValuePtr<TOV_VARO_CYCLICAL_LINE> cyclical;
    VekGfx::ValuePtr<TOV_VARO_WIDELINE_STYLE> style;
};

/// A wide line of any kind.
struct VEKGFX_API TOV_WIDELINE {
    virtual ~TOV_WIDELINE() = default;

    virtual bool operator==(const TOV_WIDELINE& other) const { return CompareTo(other) == 0; }
    /// -1 against a wide line of another kind.
    virtual int CompareTo(const TOV_WIDELINE& other) const = 0;
    /// The kind that files store.
    virtual uint32_t GetType() const = 0;
    /// A copy that the caller owns.
    virtual TOV_WIDELINE* Clone() const = 0;
    virtual bool SaveIn(TamClr::OutputArchive& archive) const = 0;
    virtual bool LoadFrom(TamClr::InputArchive& archive) = 0;

protected:
    TOV_WIDELINE() = default;
    TOV_WIDELINE(const TOV_WIDELINE&) = default;
    TOV_WIDELINE& operator=(const TOV_WIDELINE&) = default;
};

/// The one kind that is drawn.
struct VEKGFX_API TOV_VARO_WIDELINE : TOV_WIDELINE {
    static constexpr uint32_t kType = 1;

    int CompareTo(const TOV_WIDELINE& other) const override;
    uint32_t GetType() const override { return kType; }
    TOV_WIDELINE* Clone() const override { return new TOV_VARO_WIDELINE(*this); }
    bool SaveIn(TamClr::OutputArchive& archive) const override;
    bool LoadFrom(TamClr::InputArchive& archive) override;

    /// Replaces the entries by `count` new ones.
    void SetNumberOfWidelineEntry(uint32_t count) { entries.assign(count, {}); }

    /// The width of the band: the smaller extent of the outline's pen.
    int32_t GetPatternWidth(const TOV_OUTLINE& outline) const;
    /// The thread width, scaled as the outline's width is by its pen; 0 for a hairline.
    int32_t GetThreadWidth(const TOV_OUTLINE& outline) const;

    /// These ask about the first entry, and are false when there is none.
    bool IsCyclical() const { return !entries.empty() && entries[0].cyclical; }
    bool IsHollow() const { return !entries.empty() && entries[0].style && entries[0].style->hollow != 0; }
    bool IsBar() const { return !entries.empty() && entries[0].style && entries[0].style->bar != 0; }

    /// New records that the caller owns, for instance until an entry takes them.
    static TOV_VARO_WIDELINE_STYLE* CreateTOV_VARO_WIDELINE_STYLE() { return new TOV_VARO_WIDELINE_STYLE; }
    static TOV_VARO_CYCLICAL_LINE* CreateTOV_VARO_CYCLICAL_LINE() { return new TOV_VARO_CYCLICAL_LINE; }

    uint32_t threadWidth = 0;    ///< In the units of the outline's width.
    uint32_t gridPositions = 0;  ///< How many places across the band the entries count in.
    std::vector<TOV_VARO_WIDELINE_ENTRY> entries;
};

/// A new empty wide line, which the caller owns.
VEKGFX_API TOV_VARO_WIDELINE* GfxCreateTOV_VARO_WIDELINE();
