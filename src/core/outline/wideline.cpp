// The records of a technical wide line: their order and their stored forms.
#include "vekgfx/core/outline/wideline.h"

#include <algorithm>

#include "core/outline/outline_parts.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/outline/pen_width.h"

using namespace VekGfx;

namespace {

using Numbers = std::vector<int32_t>;

// `figures` holds this many values for each style, in one flat list.
constexpr size_t kFiguresPerStyle = 2;

uint32_t StoredCount(const auto& list) {
    return static_cast<uint32_t>(list.size());
}

/// Files say with a whole word whether a list or a part follows.
uint32_t PresenceWord(bool present) {
    return present ? 1 : 0;
}

bool ReadPresence(TamClr::InputArchive& archive) {
    return archive.ReadValue<uint32_t>() != 0;
}

/// A missing list sorts first.
int CompareNumbers(const Numbers& a, const Numbers& b) {
    // The first differing value decides; if there is none, the shorter list sorts first. {1, 3}
    // against {1, 2, 5} is settled by 3 against 2, while {1, 2} comes before {1, 2, 5}.
    const auto [inA, inB] = std::ranges::mismatch(a, b);
    if (inA != a.end() && inB != b.end())
        return CompareBytes(*inA, *inB);
    return (inA != a.end()) - (inB != b.end());
}

/// Writes a list that is present with exactly the `count` values that its record announces.
void WriteNumbers(TamClr::OutputArchive& archive, Numbers numbers, size_t count) {
    if (numbers.empty())
        return;
    // The reader will take exactly `count` values, so a shorter list is filled with zeros and a
    // longer one is cut. The list came by value, so the record keeps its own.
    numbers.resize(count);
    archive.WriteArray(numbers);
}

template <class Record, class ReadMain>
bool LoadRecord(TamClr::InputArchive& archive, Record& record, ReadMain&& readMain) {
    // Assigning a new record gives every field its default before reading, and discards a
    // half-read record after a failure.
    const auto reset = [&] { record = Record(); };
    return LoadOutlinePart(archive, reset, readMain);
}

}  // namespace

int TOV_VARO_WIDELINE_STYLE::CompareTo(const TOV_VARO_WIDELINE_STYLE& other) const {
    if (const int order = CompareFields(*this, other, &TOV_VARO_WIDELINE_STYLE::hollow, &TOV_VARO_WIDELINE_STYLE::bar))
        return order;
    // The counts decide before any value does, so CompareNumbers gets lists of equal length here.
    if (const int order = CompareBytes(StoredCount(lengths), StoredCount(other.lengths)))
        return order;
    return CompareNumbers(lengths, other.lengths);
}

bool TOV_VARO_WIDELINE_STYLE::SaveIn(TamClr::OutputArchive& archive) const {
    return SaveOutlinePart(archive, [&] {
        // The count and the presence word precede the values, because the reader needs both to
        // know how many to take.
        archive.Write(StoredCount(lengths), PresenceWord(!lengths.empty()), hollow, bar);
        WriteNumbers(archive, lengths, lengths.size());
    });
}

bool TOV_VARO_WIDELINE_STYLE::LoadFrom(TamClr::InputArchive& archive) {
    return LoadRecord(archive, *this, [&] {
        const auto count = archive.ReadValue<uint32_t>();
        const bool hasLengths = ReadPresence(archive);
        archive.Read(hollow, bar);
        // Without the presence word the count is ignored and no values are read.
        archive.ReadArray(lengths, hasLengths ? count : 0);
    });
}

// The profile starts again from zeros, but figures that are present keep their values as far as
// they fit. Going from 2 styles to 3 gives three zeros in the profile and extends the figures from
// 4 values to 6, the last two being zero. Absent figures stay absent.
void TOV_VARO_CYCLICAL_LINE::SetNumberOfStyles(uint32_t count) {
    profile.assign(count, 0);
    if (!figures.empty())
        figures.resize(kFiguresPerStyle * count);
}

// The list is sized by the current number of styles, so that number has to be set first. With no
// styles the list is empty even when `present` is true. Existing figures are overwritten with
// zeros.
void TOV_VARO_CYCLICAL_LINE::SetFigures(bool present) {
    figures.assign(present ? kFiguresPerStyle * GetNumberOfStyles() : 0, 0);
}

int TOV_VARO_CYCLICAL_LINE::CompareTo(const TOV_VARO_CYCLICAL_LINE& other) const {
    using Self = TOV_VARO_CYCLICAL_LINE;
    // The number of styles comes first in the order, ahead of the fields and the values of either
    // list.
    if (const int order = CompareBytes(GetNumberOfStyles(), other.GetNumberOfStyles()))
        return order;
    if (const int order = CompareFields(*this, other, &Self::periodFactor, &Self::hostValue))
        return order;
    if (const int order = CompareNumbers(profile, other.profile))
        return order;
    return CompareNumbers(figures, other.figures);
}

bool TOV_VARO_CYCLICAL_LINE::SaveIn(TamClr::OutputArchive& archive) const {
    return SaveOutlinePart(archive, [&] {
        const uint32_t count = GetNumberOfStyles();
        // Here both presence words come before the count, unlike in TOV_VARO_WIDELINE_STYLE, where
        // the count is first. LoadFrom depends on this order.
        archive.Write(PresenceWord(!profile.empty()), PresenceWord(!figures.empty()), count, periodFactor, hostValue);
        WriteNumbers(archive, profile, count);
        // With 3 styles, 6 figures are written, if there are any at all.
        WriteNumbers(archive, figures, kFiguresPerStyle * count);
    });
}

bool TOV_VARO_CYCLICAL_LINE::LoadFrom(TamClr::InputArchive& archive) {
    return LoadRecord(archive, *this, [&] {
        const bool hasProfile = ReadPresence(archive);
        const bool hasFigures = ReadPresence(archive);
        const auto count = archive.ReadValue<uint32_t>();
        archive.Read(periodFactor, hostValue);
        archive.ReadArray(profile, hasProfile ? count : 0);
        // Both lists share the one stored count, and each is read only if its own presence word
        // was set.
        archive.ReadArray(figures, hasFigures ? kFiguresPerStyle * count : 0);
    });
}

int TOV_VARO_WIDELINE_ENTRY::CompareTo(const TOV_VARO_WIDELINE_ENTRY& other) const {
    using Self = TOV_VARO_WIDELINE_ENTRY;
    // The entry's own fields decide before its parts; of two entries equal so far, the one without
    // a cyclical part sorts first.
    if (const int order = CompareFields(*this, other, &Self::position, &Self::span, &Self::widthDivisor, &Self::capCode,
                                        &Self::joinCode))
        return order;
    if (const int order = CompareOptional(cyclical.get(), other.cyclical.get()))
        return order;
    return CompareOptional(style.get(), other.style.get());
}

bool TOV_VARO_WIDELINE_ENTRY::SaveIn(TamClr::OutputArchive& archive) const {
    return SaveOutlinePart(archive, [&] {
        archive.Write(position, span, widthDivisor, capCode, joinCode);
        // Both words stand before the first nested record, so the reader knows about the style
        // before it loads the cyclical part.
        archive.Write(PresenceWord(cyclical != nullptr), PresenceWord(style != nullptr));
        if (cyclical)
            SaveNested(archive, *cyclical);
        if (style)
            SaveNested(archive, *style);
    });
}

bool TOV_VARO_WIDELINE_ENTRY::LoadFrom(TamClr::InputArchive& archive) {
    return LoadRecord(archive, *this, [&] {
        archive.Read(position, span, widthDivisor, capCode, joinCode);
        // The setters create or drop the parts according to the two words, which must both be read
        // before either nested record.
        SetCyclical(ReadPresence(archive));
        SetStyle(ReadPresence(archive));
        // A part that is announced but has no main block stays a new one; only a failed read ends the load.
        if (cyclical)
            cyclical->LoadFrom(archive);
        if (style)
            style->LoadFrom(archive);
    });
}

int TOV_VARO_WIDELINE::CompareTo(const TOV_WIDELINE& other) const {
    const auto* band = dynamic_cast<const TOV_VARO_WIDELINE*>(&other);
    // A wideline of another class has no fields in common to compare, so this one is put first.
    if (!band)
        return -1;
    int order = CompareFields(*this, *band, &TOV_VARO_WIDELINE::threadWidth, &TOV_VARO_WIDELINE::gridPositions);
    // Only bands with equally many entries reach the loop, which therefore stays within both
    // lists. It stops at the first entry that differs.
    if (order == 0)
        order = CompareBytes(StoredCount(entries), StoredCount(band->entries));
    for (size_t i = 0; order == 0 && i < entries.size(); ++i)
        order = entries[i].CompareTo(band->entries[i]);
    return order;
}

bool TOV_VARO_WIDELINE::SaveIn(TamClr::OutputArchive& archive) const {
    return SaveOutlinePart(archive, [&] {
        archive.Write(threadWidth, gridPositions, StoredCount(entries));
        // Each entry is a complete record with its own end tag, which is how the reader finds
        // where the next one begins.
        for (const TOV_VARO_WIDELINE_ENTRY& entry : entries)
            SaveNested(archive, entry);
    });
}

bool TOV_VARO_WIDELINE::LoadFrom(TamClr::InputArchive& archive) {
    return LoadRecord(archive, *this, [&] {
        archive.Read(threadWidth, gridPositions);
        // The count is the file's claim: an entry is made only while the bytes go on. One without its main block
        // stays a new entry.
        const auto count = archive.ReadValue<uint32_t>();
        // Drops any entries a new record starts with, so that the size counts only those made from
        // the file.
        entries.clear();
        // If the bytes end within an entry, that entry is already in the list, but the archive is
        // no longer good and LoadOutlinePart then resets the whole band.
        while (archive.IsOK() && entries.size() < count)
            entries.emplace_back().LoadFrom(archive);
    });
}

// The pattern is as wide as the outline's pen; TOV_OUTLINE::GetWidth adds the thread width to it.
int32_t TOV_VARO_WIDELINE::GetPatternWidth(const TOV_OUTLINE& outline) const {
    return TOVGetPenWidth(outline, false);
}

int32_t TOV_VARO_WIDELINE::GetThreadWidth(const TOV_OUTLINE& outline) const {
    // The width is the divisor below.
    if (outline.width == 0)
        return 0;
    // The thread keeps its proportion to the nominal outline width. With a threadWidth of 50, an
    // outline width of 200 and a pattern width of 400, it is 50 / 200 * 400 = 100.
    return vek::Saturate(static_cast<double>(threadWidth) / outline.width * GetPatternWidth(outline));
}

// The caller owns the new object; the outline reader hands it straight to the outline's
// `wideline`.
TOV_VARO_WIDELINE* GfxCreateTOV_VARO_WIDELINE() {
    return new TOV_VARO_WIDELINE;
}
