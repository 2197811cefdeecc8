// Making and keeping tints and their lists.
#include <algorithm>
#include <initializer_list>

#include "vekplatform/color/tint.h"

namespace {

// Creates, copies, edits and queries lists that own their tints through unique pointers. Functions
// that return a bare pointer hand ownership to the caller, and TNTAddTintToListEnd takes it over
// when it succeeds. Copying a list goes through the append function, so both make deep copies and
// drop null entries. The three queries at the end scan through AnyTint, which skips null entries,
// so a null or empty list answers true to each of them.
template <class Predicate>
bool AnyTint(const TINT_LIST* list, Predicate predicate) {
    return list && std::ranges::any_of(list->tints, [&](const auto& tint) { return tint && predicate(*tint); });
}

bool HasKind(const TINT_LIST* list, std::initializer_list<TintKind> kinds) {
    return AnyTint(list, [&](const TINT& tint) { return std::ranges::count(kinds, tint.kind) > 0; });
}

bool IsRgbOrInvalid(const CLR_COLORSPEC& color) {
    return color.IsInvalid() || color.GetType() == ClrColorType::Rgb;
}

}  // namespace

TINT* TNTGetNewTintFor6(const CLR_COLORSPEC& color, int32_t amount, TintKind kind, const CLR_COLORSPEC& secondColor) {
    return new TINT{.kind = kind, .color = color, .secondColor = secondColor, .amount = amount};
}

TINT* TNTCopyTint(const TINT* tint) {
    return tint ? new TINT(*tint) : nullptr;
}

// Fills in the second colour only for the ramp kinds and only while it is invalid, so calling this
// again changes nothing.
void TNTUpdatePrivateTintData(TINT* tint) {
    if (tint && tint->kind >= TintKind::Ramp && tint->kind <= kLastTintKind && tint->secondColor.IsInvalid())
        tint->secondColor = tint->color;
}

TINT_LIST* TNTGetNewTintList() {
    return new TINT_LIST;
}

TINT_LIST* TNTCopyTintList(const TINT_LIST* list) {
    if (!list)
        return nullptr;
    // Held by a unique pointer until the end, so that a copy that throws halfway frees what it has
    // built.
    auto copy = std::make_unique<TINT_LIST>();
    TNTAppendListToList(copy.get(), list);
    return copy.release();
}

void TNTDestroyTintList(TINT_LIST* list) {
    delete list;
}

// On false the tint still belongs to the caller.
bool TNTAddTintToListEnd(TINT_LIST* list, TINT* tint) {
    if (!list || !tint)
        return false;
    list->tints.emplace_back(tint);
    return true;
}

TINT* TNTRemoveTintFromListEnd(TINT_LIST* list) {
    if (!list || list->tints.empty())
        return nullptr;
    // Released before the slot is popped, since pop_back would otherwise delete the tint being
    // returned.
    TINT* tint = list->tints.back().release();
    list->tints.pop_back();
    return tint;
}

void TNTAppendListToList(TINT_LIST* list, const TINT_LIST* source) {
    if (!list || !source)
        return;
    // By index, as the two may be one list.
    const size_t count = source->tints.size();
    // With the count fixed beforehand, appending the list A, B to itself gives A, B, A, B and
    // ends, instead of chasing its own growth.
    for (size_t i = 0; i < count; ++i) {
        if (source->tints[i])
            list->tints.push_back(std::make_unique<TINT>(*source->tints[i]));
    }
}

bool TNTDeleteTintFromList(TINT_LIST* list, uintptr_t owner) {
    if (!list)
        return false;
    // Searches from the back and removes one match per call: with owners 7, 3, 7, deleting 7 takes
    // the third entry and keeps the first.
    const auto found = std::find_if(list->tints.rbegin(), list->tints.rend(),
                                    [&](const auto& tint) { return tint && tint->owner == owner; });
    if (found == list->tints.rend())
        return false;
    // The base of a reverse iterator lies one element further on, so the step by next is what
    // makes erase hit the tint that was found.
    list->tints.erase(std::next(found).base());
    return true;
}

bool TNTTintListDoesChannels1By1(const TINT_LIST* list) {
    using enum TintKind;
    return !HasKind(list, {Monotone, Grayscale, Ramp, RisingHueRamp, FallingHueRamp});
}

bool TNTTintListDoesGradFills(const TINT_LIST* list) {
    using enum TintKind;
    return !HasKind(list, {Add, Subtract, RisingHueRamp, FallingHueRamp});
}

bool TNTTintListIsRGB(const TINT_LIST* list) {
    return !AnyTint(list,
                    [](const TINT& tint) { return !IsRgbOrInvalid(tint.color) || !IsRgbOrInvalid(tint.secondColor); });
}
