/*
 * Creates and edits duotones and turns them into a table with one colour for each gray level. The
 * handles of an ink shape its curve, and the table reads only the curve, so DUOCreateLinePoints
 * has to run after the handles change. The create and duplicate functions hand a new object to the
 * caller, who gives it back through DUODeleteDuotone.
 */
#include "vekplatform/color/duotone.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <numeric>

#include "color/route.h"

using namespace vek::color;

namespace {

uint8_t ClampToByte(int16_t value) {
    // Clamping comes before the narrowing cast, which would turn 300 into 44.
    return static_cast<uint8_t>(std::clamp<int>(value, 0, kFull));
}

/// The curve's value at `darkness`, given handles that are sorted and in range.
uint32_t InkAt(std::span<const HANDLEPOINT> handles, int darkness) {
    // Finds the first handle strictly beyond the darkness. The divisor below is therefore never 0,
    // and of several handles at one darkness the last one decides. Outside the handles the curve
    // stays flat. At least one handle is needed.
    const auto next = std::ranges::upper_bound(handles, darkness, {}, &HANDLEPOINT::darkness);
    if (next == handles.begin())
        return ClampToByte(next->ink);
    const HANDLEPOINT& previous = *std::prev(next);
    if (next == handles.end())
        return ClampToByte(previous.ink);
    // Between handles at 0 and 100, darkness 25 gives a ratio of 0.25.
    const double ratio = static_cast<double>(darkness - previous.darkness) / (next->darkness - previous.darkness);
    return Mix(ClampToByte(previous.ink), ClampToByte(next->ink), ratio);
}

}  // namespace

DUOTONEIUI* DUOCreateDuotone(const ColorContext& /*context*/) {
    auto duotone = std::make_unique<DUOTONEIUI>();
    duotone->inks[0].color = CLR_COLORSPEC::MakeCMYK(0, 0, 0, kFullPercent);
    duotone->inks[1].color = CLR_COLORSPEC::MakeCMYK(0, kFullPercent, 0, 0);
    duotone->inks[2].color = CLR_COLORSPEC::MakeCMYK(0, 0, kFullPercent, 0);
    duotone->inks[3].color = CLR_COLORSPEC::MakeCMYK(kFullPercent, 0, 0, 0);
    for (LINEINFODUO& ink : duotone->inks)
        DUOCreateLinePoints(ink);
    return duotone.release();
}

DUOTONEIUI* DUODuplicateDuotone(const DUOTONEIUI* duotone, const ColorContext& /*context*/) {
    return duotone ? new DUOTONEIUI(*duotone) : nullptr;
}

void DUODeleteDuotone(DUOTONEIUI* duotone) {
    delete duotone;
}

// Adds a handle without changing the curve; false means the ink has its full number of handles.
bool DUOAddHandle(LINEINFODUO& ink) {
    std::vector<HANDLEPOINT>& handles = ink.handles;
    if (handles.size() >= LINEINFODUO::kMaxHandles)
        return false;
    // The first two handles are the ends of a straight line from no ink to full ink.
    if (handles.size() < 2) {
        handles.push_back(handles.empty() ? HANDLEPOINT{0, 0} : HANDLEPOINT{kFull, kFull});
        return true;
    }

    // The handles need not be sorted here, so a gap is measured without its sign.
    const auto gapBefore = [](auto handle) { return std::abs(handle->darkness - std::prev(handle)->darkness); };
    auto widest = std::next(handles.begin());
    for (auto handle = widest; handle != handles.end(); ++handle) {
        // Among equal gaps the first one wins. Handles at 0 and 255 then get a new one at 127
        // between them.
        if (gapBefore(handle) > gapBefore(widest))
            widest = handle;
    }
    const HANDLEPOINT& before = *std::prev(widest);
    handles.insert(widest, {std::midpoint(before.darkness, widest->darkness), std::midpoint(before.ink, widest->ink)});
    return true;
}

void DUOCreateLinePoints(LINEINFODUO& ink) {
    // Works on a copy, so the ink's own handles keep their order and values; an empty list falls
    // back to the default handles.
    std::vector<HANDLEPOINT> handles = ink.handles.empty() ? LINEINFODUO().handles : ink.handles;
    for (HANDLEPOINT& handle : handles)
        handle.darkness = ClampToByte(handle.darkness);
    // Sorting follows the clamp, which can move handles onto the same darkness; being stable, it
    // keeps those in their given order.
    std::ranges::stable_sort(handles, {}, &HANDLEPOINT::darkness);
    for (size_t darkness = 0; darkness < ink.curve.size(); ++darkness)
        ink.curve[darkness] = InkAt(handles, static_cast<int>(darkness));
}

DuotoneTable DUOCreateDuotoneTable(const DUOTONEIUI& duotone, const ColorContext& context) {
    DuotoneTable table;
    table.fill({kFull, kFull, kFull});
    // The clamp keeps first() within the array, whatever count the duotone holds.
    const auto inkCount = static_cast<size_t>(std::clamp(duotone.inkCount, 0, DUOTONEIUI::kMaxInks));
    for (const LINEINFODUO& ink : std::span(duotone.inks).first(inkCount)) {
        const std::optional<ProcessColor> solid = ToModel(ink.color, ColorModel::Rgb, context);
        // An ink that has no RGB equivalent is skipped and leaves the table as it was.
        for (size_t gray = 0; solid && gray < table.size(); ++gray) {
            // The curve runs by darkness and the table by lightness, so gray 0 reads the curve's
            // last value.
            const double coverage = std::min<uint32_t>(ink.curve[kFull - gray], kFull) / double{kFull};
            for (size_t channel = 0; channel < table[gray].size(); ++channel) {
                uint8_t& light = table[gray][channel];
                // Each ink filters the light left by those before it; at coverage 0 the factor is
                // kFull.
                light = Multiply(light, Mix(kFull, solid->channels[2 - channel], coverage));
            }
        }
    }
    return table;
}
