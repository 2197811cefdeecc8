/*
 * Keeps the process-wide tables of palette books and named inks, and turns names and ids into
 * colours and back. A palette colour carries its book and entry id, while a named ink carries an
 * index into a list that grows as inks are first asked for. Public methods take the shared mutex,
 * exclusively to add and shared to look up; the Find helpers of the tables take no lock and rely
 * on their caller's. Entries are added but not removed or altered, which is why FindEntry may hand
 * out pointers that outlive its lock.
 */
#include "vekplatform/color/palette_manager.h"

#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <tuple>

#include "color/ink_index.h"
#include "color/route.h"

using namespace vek::color;

namespace {

// Indices run from 0 to 0xFFFE, which leaves kNoInkIndex free to mean no ink.
constexpr size_t kMaxNamedInks = kNoInkIndex;

struct Palette {
    TamUtils::Guid guid;
    std::map<uint16_t, WClrPaletteEntry> entries;
};

/// `color` without its palette, as a process colour.
std::optional<CLR_COLORSPEC> AsBaseColor(const CLR_COLORSPEC& color) {
    // Rebuilding from type and value alone sheds the palette data, so equal colours give equal
    // keys in FindOrAddSpotColor. A colour of another type is decoded to a process colour first;
    // if that fails there is no base.
    if (ModelOf(color.GetType()))
        return CLR_COLORSPEC(color.GetType(), color.GetValue());
    const std::optional<ProcessColor> decoded = Decode(color);
    return decoded ? std::optional(Encode(*decoded)) : std::nullopt;
}

bool IsPaletteType(ClrPaletteType palette) {
    return palette != kNoPalette && palette <= kMaxPaletteType;
}

bool HasPaletteId(ClrColorType type) {
    return type == ClrColorType::PaletteSpot || type == ClrColorType::SpotHex || type == ClrColorType::Spot ||
           type == ClrColorType::Index;
}

// Left as a square, since only the order of distances matters. The channels are bytes promoted to
// int, so a negative difference is fine and the sum of four squares is at most 260100.
int SquaredDistance(const Channels& first, const Channels& second) {
    int sum = 0;
    for (size_t i = 0; i < first.size(); ++i)
        sum += (first[i] - second[i]) * (first[i] - second[i]);
    return sum;
}

}  // namespace

struct WClrPaletteMgr::Tables {
    using InkKey = std::tuple<std::u16string, ClrColorType, CLR_COLORSPEC::Value>;

    const Palette* Find(ClrPaletteType palette) const {
        const auto found = palettes.find(palette);
        return found != palettes.end() ? &found->second : nullptr;
    }

    ClrPaletteType Find(const TamUtils::Guid& guid) const {
        for (const auto& [id, palette] : palettes) {
            // A null GUID matches nothing; otherwise it would pick the first book that has not
            // been given one.
            if (!guid.IsNull() && palette.guid == guid)
                return id;
        }
        return kNoPalette;
    }

    const WClrPaletteEntry* Find(ClrPaletteType palette, uint16_t id) const {
        const Palette* book = Find(palette);
        if (!book)
            return nullptr;
        const auto found = book->entries.find(id);
        return found != book->entries.end() ? &found->second : nullptr;
    }

    std::shared_mutex mutex;
    std::map<ClrPaletteType, Palette> palettes;
    // A deque, because push_back leaves references to its elements valid, and FindEntry returns
    // pointers to them. A vector would move the inks as it grew.
    std::deque<WClrPaletteEntry> namedInks;
    std::map<InkKey, uint16_t> inkIndices;
};

WClrPaletteMgr::WClrPaletteMgr() : m_tables(std::make_unique<Tables>()) {}

WClrPaletteMgr::~WClrPaletteMgr() = default;

WClrPaletteMgr* WClrPaletteMgr::Instance() {
    // Never destroyed: static objects may hold named inks.
    static WClrPaletteMgr* const instance = new WClrPaletteMgr;
    return instance;
}

std::optional<CLR_COLORSPEC> WClrPaletteMgr::FindOrAddSpotColor(std::u16string_view name,
                                                                const CLR_COLORSPEC& baseColor) {
    const std::optional<CLR_COLORSPEC> base = AsBaseColor(baseColor);
    if (!base || name.size() > kMaxNameLength)
        return std::nullopt;

    // The lock is exclusive from the search on, so two threads that ask for the same new ink
    // cannot both add it.
    const std::lock_guard lock(m_tables->mutex);
    const Tables::InkKey key(name, base->GetType(), base->GetValue());
    auto known = m_tables->inkIndices.find(key);
    if (known == m_tables->inkIndices.end()) {
        // A full table refuses new inks only; known ones have been found above and are still
        // returned.
        if (m_tables->namedInks.size() >= kMaxNamedInks)
            return std::nullopt;
        // The index is the ink's place in the deque. FindEntry looks inks up by that place, so
        // they must not be removed or reordered.
        const auto index = static_cast<uint16_t>(m_tables->namedInks.size());
        m_tables->namedInks.push_back({index, std::u16string(name), *base});
        known = m_tables->inkIndices.emplace(key, index).first;
    }

    CLR_COLORSPEC ink(ClrColorType::NamedInk, {});
    ink.SetValueWord(0, known->second);
    ink.SetDensity(kFullPercent);
    return ink;
}

bool WClrPaletteMgr::AddPaletteColor(ClrPaletteType palette, const WClrPaletteEntry& entry) {
    if (!IsPaletteType(palette) || !ModelOf(entry.baseColor.GetType()) || entry.name.size() > kMaxNameLength)
        return false;
    const std::lock_guard lock(m_tables->mutex);
    // The first entry with an id stays: a second one is dropped and the result is false. Replacing
    // it would alter an entry that FindEntry may already have handed out. The book itself is
    // created on first use.
    return m_tables->palettes[palette].entries.emplace(entry.id, entry).second;
}

void WClrPaletteMgr::SetPaletteGuid(ClrPaletteType palette, const TamUtils::Guid& guid) {
    const std::lock_guard lock(m_tables->mutex);
    // Creates the book if it is new, so GetPaletteID reports a palette that has a GUID but no
    // entries yet.
    if (IsPaletteType(palette))
        m_tables->palettes[palette].guid = guid;
}

ClrPaletteType WClrPaletteMgr::GetPaletteID(ClrPaletteType paletteType) const {
    const std::shared_lock lock(m_tables->mutex);
    return m_tables->Find(paletteType) ? paletteType : kNoPalette;
}

ClrPaletteType WClrPaletteMgr::GetPaletteIDFromGuid(const TamUtils::Guid& guid) const {
    const std::shared_lock lock(m_tables->mutex);
    return m_tables->Find(guid);
}

const WClrPaletteEntry* WClrPaletteMgr::FindEntry(const CLR_COLORSPEC& color) const {
    const bool isNamedInk = color.GetType() == ClrColorType::NamedInk;
    if (!isNamedInk && !HasPaletteId(color.GetType()))
        return nullptr;

    const uint16_t id = color.GetPantoneID();
    const std::shared_lock lock(m_tables->mutex);
    // For a named ink the id is an index. The bound also turns away kNoInkIndex, because the list
    // holds at most 0xFFFF inks and its last index is 0xFFFE.
    if (isNamedInk)
        return id < m_tables->namedInks.size() ? &m_tables->namedInks[id] : nullptr;
    // The GUID takes precedence over the palette type, which is used only when no book has that
    // GUID.
    const ClrPaletteType byGuid = m_tables->Find(color.GetPaletteGuid());
    return m_tables->Find(byGuid != kNoPalette ? byGuid : color.GetPaletteType(), id);
}

std::u16string WClrPaletteMgr::GetColorName(const CLR_COLORSPEC& color) const {
    const WClrPaletteEntry* entry = FindEntry(color);
    return entry ? entry->name : std::u16string();
}

std::u16string WClrPaletteMgr::GetColorNameFromID(ClrPaletteType palette, uint16_t id) const {
    const std::shared_lock lock(m_tables->mutex);
    const WClrPaletteEntry* entry = m_tables->Find(palette, id);
    return entry ? entry->name : std::u16string();
}

uint32_t WClrPaletteMgr::GetColorVersion(const CLR_COLORSPEC& color) const {
    const WClrPaletteEntry* entry = FindEntry(color);
    return entry ? entry->version : 0;
}

std::optional<uint16_t> WClrPaletteMgr::GetPantoneID(ClrPaletteType palette, std::u16string_view name) const {
    const std::shared_lock lock(m_tables->mutex);
    if (const Palette* book = m_tables->Find(palette)) {
        // Ids are visited in ascending order, so the lowest one wins where several entries share a
        // name. The match is exact, including case.
        for (const auto& [id, entry] : book->entries) {
            if (entry.name == name)
                return id;
        }
    }
    return std::nullopt;
}

std::optional<uint16_t> WClrPaletteMgr::FindClosestColor(ClrPaletteType palette, const CLR_COLORSPEC& color,
                                                         const ColorContext& context) const {
    const std::optional<ProcessColor> wanted = ToModel(color, ColorModel::Lab, context);
    const std::shared_lock lock(m_tables->mutex);
    const Palette* book = m_tables->Find(palette);
    if (!wanted || !book)
        return std::nullopt;

    std::optional<uint16_t> closest;
    int least = std::numeric_limits<int>::max();
    for (const auto& [id, entry] : book->entries) {
        const std::optional<ProcessColor> lab = ToModel(entry.baseColor, ColorModel::Lab, context);
        // An entry that cannot be converted gets the least distance so far, which fails the strict
        // test below and passes it over. The same test keeps the lower id on a tie: distances 12,
        // 9, 9 choose the second entry. An empty book yields nothing.
        const int distance = lab ? SquaredDistance(lab->channels, wanted->channels) : least;
        if (distance < least) {
            least = distance;
            closest = id;
        }
    }
    return closest;
}

std::optional<CLR_COLORSPEC> WClrPaletteMgr::GetPaletteColor(ClrPaletteType palette, uint16_t id) const {
    const std::shared_lock lock(m_tables->mutex);
    // Finding the entry proves that the book exists, so the book's pointer can be dereferenced
    // below while the same lock is held.
    if (!m_tables->Find(palette, id))
        return std::nullopt;

    // Only the classic spot book has a type of its own.
    CLR_COLORSPEC spot(palette == kSpotPalette ? ClrColorType::PaletteSpot : ClrColorType::Spot, {});
    spot.SetPaletteType(palette);
    spot.SetPaletteGuid(m_tables->Find(palette)->guid);
    // Word 0 holds the entry id, just as it holds the index of a named ink; the type tells
    // FindEntry which table to search.
    spot.SetValueWord(0, id);
    spot.SetDensity(kFullPercent);
    return spot;
}
