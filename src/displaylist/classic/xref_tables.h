// The reference tables of the classic display list.
//
// A file keeps fonts, colours, screens, outlines and their parts, bitmap blocks, arrowheads, images, procedures and
// pages with their layers out of its records: each is entered once in a table and records carry its number. Numbers
// are 1-based u16; `budi::kNoEntry` means that nothing could be entered, and a full table refuses new entries
// rather than hand out a number that would not fit. The writer fills the tables while it records and writes them at
// the end; the player fills the same tables while it reads.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "displaylist/classic/format.h"
#include "vekgfx/image/handle.h"
#include "vekgfx/port/result.h"
#include "vekplatform/color/color_spec.h"
#include "vekplatform/color/screen_spec.h"
#include "vekplatform/io/temp_file.h"
#include "vekplatform/math/matrix.h"
#include "vekplatform/memory/block.h"

struct TOV_OUTLINE;
struct TOV_DOTDASHSPEC;

/// An item of a reference list: what a page, layer or procedure refers to.
struct BUDIRefItem {
    uint16_t type = 0;
    uint16_t code = 0;   ///< for `budi::kItemTableReference` the record kind of the table
    uint32_t value = 0;  ///< the entry number or the value

    uint64_t Packed() const { return type | uint64_t{code} << 16 | uint64_t{value} << 32; }
    static BUDIRefItem Unpack(uint64_t packed) {
        return {static_cast<uint16_t>(packed), static_cast<uint16_t>(packed >> 16),
                static_cast<uint32_t>(packed >> 32)};
    }
    bool operator==(const BUDIRefItem&) const = default;
};

/// The items of one page, layer or procedure, each once, in the order of their first entry.
class BUDIItemList {
public:
    /// False when there is no room.
    bool Add(const BUDIRefItem& item);
    std::span<const BUDIRefItem> items() const { return m_items; }
    bool empty() const { return m_items.empty(); }

private:
    std::vector<BUDIRefItem> m_items;
    std::unordered_set<uint64_t> m_present;
};

/// A table of entries numbered from 1. Entries stay where they are when the table grows.
template <class Entry>
class CBUDIXRefList {
public:
    uint16_t GetCount() const { return static_cast<uint16_t>(m_entries.size()); }
    /// Null outside 0..count-1.
    Entry* GetEntry(size_t index) { return index < m_entries.size() ? &m_entries[index] : nullptr; }
    const Entry* GetEntry(size_t index) const { return index < m_entries.size() ? &m_entries[index] : nullptr; }
    /// The entry of that number, null for 0 or one beyond the end.
    Entry* GetNumbered(uint32_t number) { return number == 0 ? nullptr : GetEntry(number - 1); }
    const Entry* GetNumbered(uint32_t number) const { return number == 0 ? nullptr : GetEntry(number - 1); }

    /// The entry at `index`, made (with those before it) when it is not there; -1 appends one. Null when the table
    /// cannot hold it.
    Entry* GetOrCreate(int64_t index) {
        if (index < 0)
            index = static_cast<int64_t>(m_entries.size());
        if (static_cast<uint64_t>(index) >= budi::kMaxEntries)
            return nullptr;
        while (m_entries.size() <= static_cast<size_t>(index))
            m_entries.emplace_back();
        return &m_entries[static_cast<size_t>(index)];
    }

    auto begin() const { return m_entries.begin(); }
    auto end() const { return m_entries.end(); }

protected:
    /// The number of the last entry that `match` accepts, whose use is counted; 0 when none does.
    template <class Match>
    uint16_t ReuseLast(Match match) {
        for (size_t i = m_entries.size(); i-- > 0;) {
            if (match(m_entries[i])) {
                ++m_entries[i].useCount;
                return static_cast<uint16_t>(i + 1);
            }
        }
        return 0;
    }

    bool IsFull() const { return m_entries.size() >= budi::kMaxEntries; }
    /// The number of a new entry, or `budi::kNoEntry` when the table is full.
    uint16_t Append(Entry&& entry) {
        if (IsFull())
            return budi::kNoEntry;
        m_entries.push_back(std::move(entry));
        return static_cast<uint16_t>(m_entries.size());
    }

    std::deque<Entry> m_entries;
};

/// A bitmap block or an arrowhead: the table's own copy of the caller's block.
struct BUDIMemEntry {
    uint32_t tagValue = 0;
    vek::OwnedBlock block;
    uint16_t useCount = 1;
    uint32_t storedValue = budi::kNoOffset;  ///< the offset of the entry's resource in the file
};

class CBUDIXRefHMEM : public CBUDIXRefList<BUDIMemEntry> {
public:
    /// Enters a copy of `block`, or finds an entry with the same tag and bytes.
    uint16_t AddBitmapBlock(uint32_t tagValue, HMEM block);
};

/// A procedure: a pattern's tile, a container's content, a lens's backdrop or a stored block.
struct BUDIProcEntry {
    uint32_t tagValue = 0;
    std::array<uint64_t, 3> callerValues{};
    uint64_t handle = 0;
    uint64_t key = 0;
    uint32_t kind = 0;
    uint16_t useCount = 1;
    uint32_t storedValue = budi::kNoOffset;  ///< the offset of the procedure's chunk once written
    uint32_t listOffset = 0;                 ///< the offset of its reference list
    std::optional<BUDIItemList> items;
};

class CBUDIXRefProc : public CBUDIXRefList<BUDIProcEntry> {
public:
    /// Reuses the entry of the same key, kind and tag value; stored blocks always get a new one. A key of 0 is the
    /// handle.
    uint16_t AddProcedure(const std::array<uint64_t, 3>& callerValues, uint64_t handle, uint64_t key, uint32_t kind,
                          uint32_t tagValue);

private:
    std::map<std::tuple<uint64_t, uint32_t, uint32_t>, uint16_t> m_byKey;
};

/// An image, or a temporary file that the file embeds.
struct BUDIFileEntry {
    static constexpr uint32_t kTemporaryFile = 0;
    static constexpr uint32_t kImage = 17;
    static constexpr uint32_t kImageWithPlates = 65;

    uint32_t tagValue = 0;
    uint32_t fileKind = kTemporaryFile;
    uint16_t useCount = 1;
    uint32_t storedValue = budi::kNoOffset;  ///< the offset of the file's "imag" list
    udi::ImagePtr image;
    uint32_t fileTag = 0;
    vek::ScopedTempFile duplicate;  ///< the table's own id of the temporary file
    TMPFILEID callerFile = 0;
};

class CBUDIXRefFile : public CBUDIXRefList<BUDIFileEntry> {
public:
    /// Enters a temporary file under an id of the table's own, or finds the entry of the caller's id and tag.
    uint16_t AddTempFileReference(TMPFILEID file, uint32_t tagValue);
    /// Enters an image, holding a reference of its own, or finds the entry of the same handle, kind and tag.
    uint16_t AddImageFileReference(UDIIMG* image, uint32_t fileKind, uint32_t tagValue);
};

struct BUDIFontEntry {
    uint32_t style = 0;   ///< the style word; its top bit takes no part in finding an entry
    uint32_t fontId = 0;  ///< the face
    uint32_t extra = 0;
    uint32_t storedValue = budi::kNoOffset;  ///< the offset of the font's description
    int32_t mappingHandle = 0;               ///< the font manager's mapping of a font that was read
    uint16_t useCount = 1;
};

class CBUDIXRefFont : public CBUDIXRefList<BUDIFontEntry> {
public:
    uint16_t AddFontReference(uint32_t fontId, uint32_t style);

private:
    std::map<std::pair<uint32_t, uint32_t>, uint16_t> m_byFace;
};

struct BUDILayerEntry {
    uint32_t pageNumber = 0;
    uint64_t layerValue = 0;  ///< the writer keeps the offset of the layer's begin record
    std::u16string name;
    std::optional<BUDIItemList> items;
    uint32_t listOffset = budi::kNoOffset;
};

class CBUDIXRefLayer : public CBUDIXRefList<BUDILayerEntry> {
public:
    /// Appends a layer; the caller has made the name unique.
    uint16_t Add(uint32_t pageNumber, std::u16string name, uint64_t layerValue);
    /// Takes back the layer added last, as when its record could not be written.
    void RemoveLast() {
        if (!m_entries.empty())
            m_entries.pop_back();
    }
    bool HasName(std::u16string_view name) const;
};

struct BUDIPageEntry {
    uint32_t pageOffset = 0;                 ///< the offset of the page's chunk
    uint32_t storedValue = budi::kNoOffset;  ///< the offset of the page's layer index
    std::unique_ptr<CBUDIXRefLayer> layers;
    std::optional<BUDIItemList> items;
    uint32_t listOffset = budi::kNoOffset;
    uint32_t pageValue = 0;
    uint32_t layerCounter = 0;  ///< numbers the names that are made for layers
};

class CBUDIXRefPage : public CBUDIXRefList<BUDIPageEntry> {
public:
    uint16_t AddPage(uint32_t pageOffset);
    /// Sets up the entry of page `number` (1-based), making the pages before it; its number, or -1.
    int32_t InitPage(uint32_t number, uint32_t pageOffset);
    /// Adds a layer to page `pageNumber`. A name that the page has already gets the first free generated one,
    /// "ZULLayer_" and a number. The layer's number, or `budi::kNoEntry`.
    uint16_t AddLayer(uint32_t pageNumber, std::u16string_view name, uint64_t layerValue);
};

class CBUDIXRefScreenSpec : public CBUDIXRefList<CLR_SCREENSPEC> {
public:
    uint16_t AddScreenReference(const CLR_SCREENSPEC& screen);
};

class CBUDIXRefColorSpec : public CBUDIXRefList<CLR_COLORSPEC> {
public:
    uint16_t AddColorReference(const CLR_COLORSPEC& color);

private:
    // Every shape looks its colours up, so the lookup must not slow down as a document gathers colours.
    struct Hash {
        size_t operator()(const CLR_COLORSPEC* color) const;
    };
    struct Same {
        bool operator()(const CLR_COLORSPEC* a, const CLR_COLORSPEC* b) const { return a->CompareTo(*b) == 0; }
    };
    std::unordered_map<const CLR_COLORSPEC*, uint16_t, Hash, Same> m_byValue;
};

/// Six numbers of the part tables; all 0 for an outline that draws nothing.
struct BUDIOutlineEntry {
    uint16_t style = 0;
    uint16_t screen = 0;
    uint16_t color = 0;
    uint16_t arrowheadPair = 0;
    uint16_t pen = 0;
    uint16_t dotDash = 0;
    auto operator<=>(const BUDIOutlineEntry&) const = default;
};

struct BUDIOutlineStyleEntry {
    uint8_t type = 0;    ///< the low byte of the outline's type word
    uint8_t values = 0;  ///< the join in the high four bits, the cap in the low four
    auto operator<=>(const BUDIOutlineStyleEntry&) const = default;
};

struct BUDIArrowPairEntry {
    uint16_t start = 0;  ///< arrowhead numbers, 0 for none
    uint16_t end = 0;
    auto operator<=>(const BUDIArrowPairEntry&) const = default;
};

struct BUDIPenEntry {
    static constexpr uint16_t kIdentity = 1;
    static constexpr uint16_t kTransformed = 2;

    uint32_t width = 0;
    uint32_t stretch = 0;
    uint32_t angle = 0;
    uint16_t transformKind = kIdentity;
    MATRIX matrix;
};

struct BUDIDotDashEntry {
    uint32_t count = 0;
    std::array<uint32_t, 10> lengths{};
};

/// Finds equal entries through an ordered index beside the table.
template <class Entry, class Less>
class CBUDIXRefIndexed : public CBUDIXRefList<Entry> {
public:
    uint16_t AddReference(const Entry& entry) {
        if (const auto found = m_index.find(entry); found != m_index.end())
            return found->second;
        const uint16_t number = this->Append(Entry(entry));
        if (number != budi::kNoEntry)
            m_index.emplace(entry, number);
        return number;
    }

private:
    std::map<Entry, uint16_t, Less> m_index;
};

struct BUDIPenLess {
    bool operator()(const BUDIPenEntry& a, const BUDIPenEntry& b) const;
};
struct BUDIDotDashLess {
    bool operator()(const BUDIDotDashEntry& a, const BUDIDotDashEntry& b) const;
};

using CBUDIXRefOTLStyle = CBUDIXRefIndexed<BUDIOutlineStyleEntry, std::less<>>;
using CBUDIXRefOTLArrow = CBUDIXRefIndexed<BUDIArrowPairEntry, std::less<>>;
using CBUDIXRefOTLPen = CBUDIXRefIndexed<BUDIPenEntry, BUDIPenLess>;
using CBUDIXRefDotDashSpec = CBUDIXRefIndexed<BUDIDotDashEntry, BUDIDotDashLess>;

class CBUDIXRefTables;

class CBUDIXRefOTL : public CBUDIXRefIndexed<BUDIOutlineEntry, std::less<>> {
public:
    /// The entry of `outline`, entering its parts in the part tables and in the screens, colours and arrowheads of
    /// `tables`. An outline that draws nothing gets the one entry of zeros.
    uint16_t AddOutlineReference(CBUDIXRefTables& tables, const TOV_OUTLINE& outline, uint32_t tagValue);

    CBUDIXRefOTLStyle styles;
    CBUDIXRefOTLArrow arrowheadPairs;
    CBUDIXRefOTLPen pens;
    CBUDIXRefDotDashSpec dotDashes;
};

/// The low byte of the type word under which an outline is stored: an outline that draws is of kind 8, 4 or 2.
/// Readers take a stored kind other than 1, 2, 4 or 8 for no outline, so a solid kind of 0, or a kind with two bits,
/// would come back as nothing.
uint8_t BUDIStoredOutlineType(uint16_t type);

/// Every table of one file.
class CBUDIXRefTables {
public:
    CBUDIXRefTables() = default;
    CBUDIXRefTables(const CBUDIXRefTables&) = delete;
    CBUDIXRefTables& operator=(const CBUDIXRefTables&) = delete;
    ~CBUDIXRefTables() = default;

    /// The entries of a kind's table; 0 for a kind without one.
    uint32_t GetCount(uint32_t kind) const;
    /// The offset of the reference list of a page, layer or procedure entry; -1 when there is none.
    uint32_t GetEntryValue(uint32_t kind, uint32_t page, uint32_t number) const;
    /// The page offset (kind 2), page value (10), or stored offset of a procedure, bitmap, arrowhead, font or file.
    uint32_t GetStoredValue(uint32_t kind, uint32_t page, uint32_t number) const;
    /// Sets the offset of a reference list: 0; 257 for a page or layer that is not there; 353 for another kind or
    /// an absent procedure.
    UDI_RC SetEntryValue(uint32_t kind, uint32_t page, uint32_t number, uint32_t value);
    /// The reference list of a page (2), layer (9) or procedure entry; null when it has none.
    const BUDIItemList* GetItemList(uint32_t kind, uint32_t page, uint32_t number) const;
    /// Adds `item` once to the entry's list: 0, or 353 for a missing entry or a kind without lists.
    UDI_RC AddItem(uint32_t kind, uint32_t page, uint32_t number, const BUDIRefItem& item);
    /// Drops the entry's list once it is written.
    void ReleaseItemList(uint32_t kind, uint32_t page, uint32_t number);
    /// The value of layer `layer` of page `page` (both 1-based); -1 when absent.
    uint32_t GetLayerValue(uint32_t page, uint32_t layer, uint64_t* value = nullptr) const;

    CBUDIXRefHMEM bitmaps;
    CBUDIXRefHMEM arrowheads;
    CBUDIXRefProc procedures;
    CBUDIXRefFile files;
    CBUDIXRefFont fonts;
    CBUDIXRefPage pages;
    CBUDIXRefScreenSpec screens;
    CBUDIXRefColorSpec colors;
    CBUDIXRefOTL outlines;

private:
    std::optional<BUDIItemList>* ListOf(uint32_t kind, uint32_t page, uint32_t number);
    BUDILayerEntry* LayerOf(uint32_t page, uint32_t number) const;
};
