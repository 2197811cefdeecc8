// The reference tables of the classic display list.
#include "displaylist/classic/xref_tables.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "vekgfx/core/outline.h"

namespace {

// Pens whose transforms differ by no more than rounding keep the identity flag.
constexpr double kIdentityTolerance = 2.220446049250313e-16;

// A page that already has a layer of the requested name gets this prefix and a counter value
// instead, so counter 3 gives "ZULLayer_3".
constexpr std::u16string_view kGeneratedLayerName = u"ZULLayer_";

// std::to_string yields plain ASCII digits, so widening them one char at a time gives valid UTF-16
// without a conversion routine.
std::u16string GeneratedLayerName(uint32_t counter) {
    std::u16string name(kGeneratedLayerName);
    for (const char digit : std::to_string(counter))
        name.push_back(static_cast<char16_t>(digit));
    return name;
}

// A block that cannot be locked counts as different, so the caller goes on to enter a new block
// rather than reuse an unrelated entry. Blocks of different size are unequal too, since the ranges
// are compared with their lengths.
bool SameBytes(HMEM a, HMEM b) {
    const vek::LockedBlock first(a);
    const vek::LockedBlock second(b);
    if (!first || !second)
        return false;
    return std::ranges::equal(first.bytes(), second.bytes());
}

}  // namespace

// An item already present leaves the list as it is and still returns true. The set answers whether
// the item is there, and the vector keeps the order of first entry.
bool BUDIItemList::Add(const BUDIRefItem& item) {
    try {
        if (m_present.insert(item.Packed()).second)
            m_items.push_back(item);
    } catch (const std::bad_alloc&) {
        // When push_back throws, the set already holds the item. Without the erase a later Add
        // would take it for present and return true although the vector lacks it. When the insert
        // itself threw, there is nothing to erase and the call does no harm.
        m_present.erase(item.Packed());
        return false;
    }
    return true;
}

uint16_t CBUDIXRefHMEM::AddBitmapBlock(uint32_t tagValue, HMEM block) {
    // The tag is tested first, so blocks are locked and compared only for entries whose tag
    // matches. ReuseLast answers 0 when nothing matches, which is never an entry number and so
    // falls through to the code below.
    if (const uint16_t number = ReuseLast([&](const BUDIMemEntry& entry) {
            return entry.tagValue == tagValue && SameBytes(entry.block.get(), block);
        }))
        return number;
    // This comes after the search, so a full table still finds blocks it holds, and before the
    // copy, so no block is duplicated for an entry that Append would refuse.
    if (IsFull())
        return budi::kNoEntry;
    const vek::LockedBlock source(block);
    if (!source)
        return budi::kNoEntry;
    BUDIMemEntry entry;
    entry.tagValue = tagValue;
    // The entry owns this copy, so later changes to the caller's block do not reach the table or
    // disturb later comparisons.
    entry.block = vek::OwnedBlock::CopyOf(source.bytes());
    if (!entry.block)
        return budi::kNoEntry;
    return Append(std::move(entry));
}

// A reused entry keeps the handle and callerValues of the call that made it; only its use count
// changes. The callerValues take no part in the lookup, so calls that differ only in them share
// one number.
uint16_t CBUDIXRefProc::AddProcedure(const std::array<uint64_t, 3>& callerValues, uint64_t handle, uint64_t key,
                                     uint32_t kind, uint32_t tagValue) {
    if (key == 0)
        key = handle;
    // The key is settled before the lookup is built. A call with key 0 and handle 7 therefore
    // finds the same entry as a call with key 7, given equal kind and tag.
    const auto lookup = std::make_tuple(key, kind, tagValue);
    // Every hatch tile is an entry of its own; any other item is entered once.
    const bool shared = kind != budi::kProcedureHatch;
    if (shared) {
        if (const auto found = m_byKey.find(lookup); found != m_byKey.end()) {
            // Numbers start at 1 and the deque at 0, so number 1 is m_entries[0].
            ++m_entries[found->second - 1].useCount;
            return found->second;
        }
    }
    BUDIProcEntry entry;
    entry.tagValue = tagValue;
    entry.callerValues = callerValues;
    entry.handle = handle;
    entry.key = key;
    entry.kind = kind;
    const uint16_t number = Append(std::move(entry));
    // Hatch tiles stay out of the index, and so does an entry that the full table refused;
    // otherwise a later call would find kNoEntry there and use it as a position.
    if (number != budi::kNoEntry && shared)
        m_byKey[lookup] = number;
    return number;
}

// The search goes by the caller's id, not by the id of the duplicate. The entry therefore keeps
// both: callerFile for matching and duplicate for the table's own use.
uint16_t CBUDIXRefFile::AddTempFileReference(TMPFILEID file, uint32_t tagValue) {
    if (const uint16_t number = ReuseLast([&](const BUDIFileEntry& entry) {
            return entry.fileKind == BUDIFileEntry::kTemporaryFile && entry.callerFile == file &&
                   entry.tagValue == tagValue;
        }))
        return number;
    if (IsFull())
        return budi::kNoEntry;
    BUDIFileEntry entry;
    entry.tagValue = tagValue;
    entry.callerFile = file;
    // The tag is read before the file is duplicated, so a file without a readable tag is refused
    // before a duplicate is made.
    if (!TMPGetTmpFileTag(file, entry.fileTag))
        return budi::kNoEntry;
    entry.duplicate = vek::ScopedTempFile(TMPDuplicateTmpFile(file));
    if (entry.duplicate.id() == 0)
        return budi::kNoEntry;
    return Append(std::move(entry));
}

// Images are matched by handle and their content is not compared, so two equal images under
// different handles get two entries. The same handle with another kind or tag also gets an entry
// of its own.
uint16_t CBUDIXRefFile::AddImageFileReference(UDIIMG* image, uint32_t fileKind, uint32_t tagValue) {
    if (!image)
        return budi::kNoEntry;
    if (const uint16_t number = ReuseLast([&](const BUDIFileEntry& entry) {
            return entry.image.get() == image && entry.fileKind == fileKind && entry.tagValue == tagValue;
        }))
        return number;
    if (IsFull())
        return budi::kNoEntry;
    BUDIFileEntry entry;
    entry.tagValue = tagValue;
    entry.fileKind = fileKind;
    entry.image.reset(UDIIMGDuplicateHandle(image));
    return Append(std::move(entry));
}

// The entry keeps the full style word of the first call, top bit included. If style 0x80000001 is
// entered first, a later 0x00000001 of the same face has the same key, 1, and gets the first
// number, while the stored style stays 0x80000001.
uint16_t CBUDIXRefFont::AddFontReference(uint32_t fontId, uint32_t style) {
    // The top bit of the style word takes no part in telling fonts apart.
    constexpr uint32_t kStyleBits = 0x7FFFFFFF;
    const auto key = std::make_pair(fontId, style & kStyleBits);
    if (const auto found = m_byFace.find(key); found != m_byFace.end()) {
        ++m_entries[found->second - 1].useCount;
        return found->second;
    }
    BUDIFontEntry entry;
    entry.fontId = fontId;
    entry.style = style;
    // NOLINTNEXTLINE(performance-move-const-arg): the table takes its entries as rvalues
    const uint16_t number = Append(std::move(entry));
    if (number != budi::kNoEntry)
        m_byFace.emplace(key, number);
    return number;
}

uint16_t CBUDIXRefLayer::Add(uint32_t pageNumber, std::u16string name, uint64_t layerValue) {
    BUDILayerEntry entry;
    entry.pageNumber = pageNumber;
    entry.name = std::move(name);
    entry.layerValue = layerValue;
    return Append(std::move(entry));
}

// Names are compared code unit by code unit, so names that differ only in case count as different.
bool CBUDIXRefLayer::HasName(std::u16string_view name) const {
    return std::ranges::any_of(m_entries, [name](const BUDILayerEntry& entry) { return entry.name == name; });
}

uint16_t CBUDIXRefPage::AddPage(uint32_t pageOffset) {
    BUDIPageEntry entry;
    entry.pageOffset = pageOffset;
    return Append(std::move(entry));
}

// An entry that already exists is reset to its defaults, which drops its layers and items and
// restarts its layer counter. Calling this for page 5 of an empty table makes five entries, the
// first four with default values.
int32_t CBUDIXRefPage::InitPage(uint32_t number, uint32_t pageOffset) {
    // Number 0 must be caught here: it would become index -1, which GetOrCreate takes as a request
    // to append a page.
    BUDIPageEntry* entry = number == 0 ? nullptr : GetOrCreate(int64_t{number} - 1);
    if (!entry)
        return -1;
    *entry = BUDIPageEntry{};
    entry->pageOffset = pageOffset;
    return static_cast<int32_t>(number);
}

// The page must exist already; an unknown number is refused, not created. The layer table is made
// with the first layer, and a null `layers` is how LayerOf recognises a page without any.
uint16_t CBUDIXRefPage::AddLayer(uint32_t pageNumber, std::u16string_view name, uint64_t layerValue) {
    BUDIPageEntry* page = GetNumbered(pageNumber);
    if (!page)
        return budi::kNoEntry;
    const bool made = !page->layers;
    if (made)
        page->layers = std::make_unique<CBUDIXRefLayer>();
    CBUDIXRefLayer& layers = *page->layers;

    std::u16string unique(name);
    if (layers.GetCount() > 0 && layers.HasName(unique)) {
        bool found = false;
        // The counter rises with each attempt, so count + 1 attempts try count + 1 different
        // names, and the page's count names cannot occupy them all. On a page with layers "A" and
        // "ZULLayer_1" and a counter of 0, adding another "A" tries "ZULLayer_1", finds it taken
        // and settles on "ZULLayer_2".
        for (uint32_t attempt = 0; attempt <= layers.GetCount() && !found; ++attempt) {
            // The counter lives in the page entry, so the next clash continues after the last
            // number tried instead of starting again at 1.
            unique = GeneratedLayerName(++page->layerCounter);
            found = !layers.HasName(unique);
        }
        if (!found)
            return budi::kNoEntry;
    }
    const uint16_t number = layers.Add(pageNumber, std::move(unique), layerValue);
    if (number == budi::kNoEntry && made)
        page->layers.reset();
    return number;
}

// This is a linear search by equality, and the position found plus 1 is the entry number.
uint16_t CBUDIXRefScreenSpec::AddScreenReference(const CLR_SCREENSPEC& screen) {
    const auto found = std::ranges::find(m_entries, screen);
    if (found != m_entries.end())
        return static_cast<uint16_t>(found - m_entries.begin() + 1);
    return Append(CLR_SCREENSPEC(screen));
}

// Colours that compare equal must hash alike, so only parts that CompareTo looks at may go in
// here. Colours that differ in just the omitted parts share a hash and are told apart by Same.
size_t CBUDIXRefColorSpec::Hash::operator()(const CLR_COLORSPEC* color) const {
    // What CompareTo compares, short of the palette's GUID and the inks of a DeviceN colour.
    uint64_t value = 0;
    // The first eight bytes of the colour value are read as one integer; memcpy avoids any
    // alignment or aliasing demand on the byte data.
    std::memcpy(&value, color->GetValue().data(), sizeof(value));
    const auto type = static_cast<uint64_t>(color->GetType());
    const auto palette = static_cast<uint64_t>(color->GetPaletteType());
    const uint64_t mixed = (value ^ (type << 40 | palette << 48)) * 0x9E3779B97F4A7C15ULL;
    // The multiplication carries low bits upwards, and the shift folds the high bits back down, so
    // tables that use only the low bits of the hash still see the whole value.
    return static_cast<size_t>(mixed ^ mixed >> 29);
}

// The map is keyed by pointer but hashes and compares the colours pointed to, so the caller's
// colour can serve as the lookup key.
uint16_t CBUDIXRefColorSpec::AddColorReference(const CLR_COLORSPEC& color) {
    if (const auto found = m_byValue.find(&color); found != m_byValue.end())
        return found->second;
    const uint16_t number = Append(CLR_COLORSPEC(color));
    // The key must point to the table's own entry, not to the caller's colour, which may not
    // outlive the call. A deque does not move its elements when it grows at the end, so these
    // pointers stay valid; changing a stored colour in place would break the index.
    if (number != budi::kNoEntry)
        m_byValue.emplace(&m_entries.back(), number);
    return number;
}

// The matrix takes part even when transformKind is identity. Two pens whose matrices both pass the
// identity test but differ by a rounding error are therefore separate entries.
bool BUDIPenLess::operator()(const BUDIPenEntry& a, const BUDIPenEntry& b) const {
    const auto key = [](const BUDIPenEntry& pen) {
        return std::tie(pen.width, pen.stretch, pen.angle, pen.transformKind, pen.matrix.m11, pen.matrix.m12,
                        pen.matrix.dx, pen.matrix.m21, pen.matrix.m22, pen.matrix.dy);
    };
    return key(a) < key(b);
}

// The count decides first: a pattern of 2 lengths sorts before one of 3, whatever the lengths are.
// Only the lengths in use are compared, so leftover values beyond the count do not make equal
// patterns differ.
bool BUDIDotDashLess::operator()(const BUDIDotDashEntry& a, const BUDIDotDashEntry& b) const {
    if (a.count != b.count)
        return a.count < b.count;
    const size_t used = std::min<size_t>(a.count, a.lengths.size());
    return std::lexicographical_compare(a.lengths.begin(), a.lengths.begin() + used, b.lengths.begin(),
                                        b.lengths.begin() + used);
}

// The upper byte of the type word is dropped and low bits outside the kind mask survive. When the
// wideline and dot-dash bits are both set, wideline wins, so exactly one kind is stored.
uint8_t BUDIStoredOutlineType(uint16_t type) {
    const auto low = static_cast<uint8_t>(type);
    uint8_t kind = kOutlineSolid;
    if (type & kOutlineWideline)
        kind = kOutlineWideline;
    else if (type & kOutlineDotDash)
        kind = kOutlineDotDash;
    return static_cast<uint8_t>((low & ~kOutlineKindMask) | kind);
}

// Each part is entered in its own table first, and the resulting six numbers are then looked up as
// a whole, so equal outlines end at one number. If a part is refused, the parts entered before it
// remain in their tables.
uint16_t CBUDIXRefOTL::AddOutlineReference(CBUDIXRefTables& tables, const TOV_OUTLINE& outline, uint32_t tagValue) {
    // Only the "none" bit means that nothing is drawn; a kind of 0 is a solid line, and is stored as one.
    if (outline.type & kOutlineNone)
        return AddReference(BUDIOutlineEntry{});

    BUDIOutlineEntry entry;
    // Join and cap are cut to four bits each and share a byte: join 2 and cap 1 give 0x21.
    entry.style = styles.AddReference(
        {BUDIStoredOutlineType(outline.type), static_cast<uint8_t>((static_cast<unsigned>(outline.join) & 0xF) << 4 |
                                                                   (static_cast<unsigned>(outline.cap) & 0xF))});
    entry.screen = tables.screens.AddScreenReference(outline.screen);
    entry.color = tables.colors.AddColorReference(outline.color);

    // An outline without arrowheads still enters the pair 0, 0, and its arrowheadPair is the
    // number of that shared entry, not 0.
    BUDIArrowPairEntry pair;
    if (outline.startArrowhead) {
        pair.start = tables.arrowheads.AddBitmapBlock(tagValue, outline.startArrowhead);
        if (pair.start == budi::kNoEntry)
            return budi::kNoEntry;
    }
    if (outline.endArrowhead) {
        pair.end = tables.arrowheads.AddBitmapBlock(tagValue, outline.endArrowhead);
        if (pair.end == budi::kNoEntry)
            return budi::kNoEntry;
    }
    entry.arrowheadPair = arrowheadPairs.AddReference(pair);

    BUDIPenEntry pen;
    pen.width = static_cast<uint32_t>(outline.width);
    // Going through int32_t first keeps a negative stretch as its two's complement bits, so -1 is
    // stored as 0xFFFFFFFF.
    pen.stretch = static_cast<uint32_t>(static_cast<int32_t>(outline.stretch));
    pen.angle = static_cast<uint32_t>(outline.nibAngle);
    const bool identity = outline.penMatrix.IsIdentity(kIdentityTolerance);
    pen.transformKind = identity ? BUDIPenEntry::kIdentity : BUDIPenEntry::kTransformed;
    pen.matrix = outline.penMatrix;
    entry.pen = pens.AddReference(pen);

    // A line without dashes enters this default of count 0, so all such outlines share one
    // dot-dash entry.
    BUDIDotDashEntry dashes;
    if (outline.IsDotDashLine()) {
        const auto lengths = outline.dashes.Lengths();
        dashes.count = static_cast<uint32_t>(lengths.size());
        std::ranges::copy(lengths, dashes.lengths.begin());
    }
    entry.dotDash = dotDashes.AddReference(dashes);

    // The part numbers are checked together before the outline is entered, so no outline entry
    // refers to a part that its table refused.
    for (const uint16_t part :
         {entry.style, entry.screen, entry.color, entry.arrowheadPair, entry.pen, entry.dotDash}) {
        if (part == budi::kNoEntry)
            return budi::kNoEntry;
    }
    return AddReference(entry);
}

// Layers are counted per page, and this call takes no page, so the page tables have to be asked
// for them.
uint32_t CBUDIXRefTables::GetCount(uint32_t kind) const {
    switch (kind) {
        case budi::kKindPage:
        case budi::kKindPageValue: return pages.GetCount();
        case budi::kKindBitmap: return bitmaps.GetCount();
        case budi::kKindArrowhead: return arrowheads.GetCount();
        case budi::kKindFont: return fonts.GetCount();
        case budi::kKindFile: return files.GetCount();
        case budi::kKindOutline: return outlines.GetCount();
        case budi::kKindOutlineStyle: return outlines.styles.GetCount();
        case budi::kKindArrowheadPair: return outlines.arrowheadPairs.GetCount();
        case budi::kKindScreen: return screens.GetCount();
        case budi::kKindPen: return outlines.pens.GetCount();
        case budi::kKindDotDash: return outlines.dotDashes.GetCount();
        case budi::kKindColor: return colors.GetCount();
        default: return budi::IsProcedureKind(kind) ? procedures.GetCount() : 0;
    }
}

// The const_cast lets the const getters and the setters share one lookup. Const callers must only
// read through the result.
BUDILayerEntry* CBUDIXRefTables::LayerOf(uint32_t page, uint32_t number) const {
    const BUDIPageEntry* entry = pages.GetNumbered(page);
    if (!entry || !entry->layers)
        return nullptr;
    return const_cast<BUDILayerEntry*>(entry->layers->GetNumbered(number));
}

// For a page, `number` selects the entry and `page` is ignored; `page` matters only for a layer,
// whose number counts within that page.
uint32_t CBUDIXRefTables::GetEntryValue(uint32_t kind, uint32_t page, uint32_t number) const {
    if (kind == budi::kKindPage) {
        const BUDIPageEntry* entry = pages.GetNumbered(number);
        return entry ? entry->listOffset : budi::kNoOffset;
    }
    if (kind == budi::kKindLayer) {
        const BUDILayerEntry* entry = LayerOf(page, number);
        return entry ? entry->listOffset : budi::kNoOffset;
    }
    if (budi::IsProcedureKind(kind)) {
        const BUDIProcEntry* entry = procedures.GetNumbered(number);
        return entry ? entry->listOffset : budi::kNoOffset;
    }
    return budi::kNoOffset;
}

uint32_t CBUDIXRefTables::GetStoredValue(uint32_t kind, uint32_t /*page*/, uint32_t number) const {
    // The table entries share no base class, so a generic lambda reads storedValue from whichever
    // entry type the case passes and turns a null entry into kNoOffset.
    const auto stored = [](const auto* entry) { return entry ? entry->storedValue : budi::kNoOffset; };
    switch (kind) {
        case budi::kKindPage: {
            const BUDIPageEntry* entry = pages.GetNumbered(number);
            return entry ? entry->pageOffset : budi::kNoOffset;
        }
        // This kind and kKindPage read the same page entry but different fields, pageValue here
        // and pageOffset there.
        case budi::kKindPageValue: {
            const BUDIPageEntry* entry = pages.GetNumbered(number);
            return entry ? entry->pageValue : budi::kNoOffset;
        }
        case budi::kKindBitmap: return stored(bitmaps.GetNumbered(number));
        case budi::kKindArrowhead: return stored(arrowheads.GetNumbered(number));
        case budi::kKindFont: return stored(fonts.GetNumbered(number));
        case budi::kKindFile: return stored(files.GetNumbered(number));
        default: return budi::IsProcedureKind(kind) ? stored(procedures.GetNumbered(number)) : budi::kNoOffset;
    }
}

UDI_RC CBUDIXRefTables::SetEntryValue(uint32_t kind, uint32_t page, uint32_t number, uint32_t value) {
    if (kind == budi::kKindPage) {
        BUDIPageEntry* entry = pages.GetNumbered(number);
        if (!entry)
            return UDIRC_BADTABLEENTRY;
        entry->listOffset = value;
        return UDIRC_OK;
    }
    if (kind == budi::kKindLayer) {
        BUDILayerEntry* entry = LayerOf(page, number);
        if (!entry)
            return UDIRC_BADINDEX;
        entry->listOffset = value;
        return UDIRC_OK;
    }
    if (budi::IsProcedureKind(kind)) {
        BUDIProcEntry* entry = procedures.GetNumbered(number);
        if (!entry)
            return UDIRC_BADTABLEENTRY;
        entry->listOffset = value;
        return UDIRC_OK;
    }
    return UDIRC_BADTABLEENTRY;
}

// Null means that there is no such entry or that the kind carries no lists. An entry without a
// list yields a pointer to an empty optional, which lets AddItem create the list in place.
std::optional<BUDIItemList>* CBUDIXRefTables::ListOf(uint32_t kind, uint32_t page, uint32_t number) {
    if (kind == budi::kKindPage) {
        BUDIPageEntry* entry = pages.GetNumbered(number);
        return entry ? &entry->items : nullptr;
    }
    if (kind == budi::kKindLayer) {
        BUDILayerEntry* entry = LayerOf(page, number);
        return entry ? &entry->items : nullptr;
    }
    if (budi::IsProcedureKind(kind)) {
        BUDIProcEntry* entry = procedures.GetNumbered(number);
        return entry ? &entry->items : nullptr;
    }
    return nullptr;
}

const BUDIItemList* CBUDIXRefTables::GetItemList(uint32_t kind, uint32_t page, uint32_t number) const {
    // ListOf only looks up and creates nothing, so casting away const changes no table.
    auto* list = const_cast<CBUDIXRefTables*>(this)->ListOf(kind, page, number);
    // The first dereference gives the optional, the second the list in it. The pointer is good
    // until the list is released or the entry is reset or removed.
    return list && *list ? &**list : nullptr;
}

UDI_RC CBUDIXRefTables::AddItem(uint32_t kind, uint32_t page, uint32_t number, const BUDIRefItem& item) {
    std::optional<BUDIItemList>* list = ListOf(kind, page, number);
    if (!list)
        return UDIRC_BADTABLEENTRY;
    // Remembers whether this call creates the list. If the item then finds no room, the new list
    // is removed again and GetItemList goes on returning null instead of an empty list.
    const bool made = !*list;
    if (made)
        list->emplace();
    if ((*list)->Add(item))
        return UDIRC_OK;
    if (made)
        list->reset();
    return UDIRC_BADTABLEENTRY;
}

// A missing entry is ignored. An item added after the release starts a new list that knows nothing
// of the items in the old one.
void CBUDIXRefTables::ReleaseItemList(uint32_t kind, uint32_t page, uint32_t number) {
    if (std::optional<BUDIItemList>* list = ListOf(kind, page, number))
        list->reset();
}

// The return value holds only the low 32 bits; a caller that needs the whole value passes `value`.
// A layer value of 0x100000010 returns 0x10 and stores all of it through the pointer. For an
// absent layer `*value` is left untouched.
uint32_t CBUDIXRefTables::GetLayerValue(uint32_t page, uint32_t layer, uint64_t* value) const {
    const BUDILayerEntry* entry = LayerOf(page, layer);
    if (!entry)
        return budi::kNoOffset;
    if (value)
        *value = entry->layerValue;
    return static_cast<uint32_t>(entry->layerValue);
}
