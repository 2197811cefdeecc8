// The implicit rules of Unicode's bidirectional algorithm, for one line: letters have a direction, numbers read from
// the left, and whatever lies between goes with its neighbours when they agree and else with the line. Characters that
// embed or override a direction are taken as neutral.
#include "font/text_runs.h"

#include <algorithm>
#include <span>

#include "vekplatform/text/encoding.h"

namespace vek::font {
namespace {

// Turns one line of UTF-16 into runs that a shaper can take, in drawing order. `ClassifyAll` gives
// a flow and a script to each unit, and the later passes rewrite the flows in place, so index i
// means the same unit in `text` and `units` throughout. Numbers are joined, then resolved, and
// only then neutrals, because each pass reads flows that the one before has settled. The flows
// then become levels, equal neighbours merge into runs, and reversing the runs by level puts them
// in visual order.
enum class Flow { Neutral, LeftToRight, RightToLeft, Number };

/// What is known of one UTF-16 unit.
struct Unit {
    Flow flow = Flow::Neutral;
    hb_script_t script = HB_SCRIPT_COMMON;
};

constexpr char32_t kLeftToRightMark = 0x200E;
constexpr char32_t kRightToLeftMark = 0x200F;
constexpr std::u16string_view kNumberSeparators = u".,:/+-";
constexpr std::u16string_view kNumberSigns = u"%$#°£¥€₪";

Unit Classify(char32_t character, const Unit& previous) {
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    const hb_script_t script = hb_unicode_script(unicode, character);
    // Comes before the tests on script, which would lose the direction that the mark exists to
    // give.
    if (character == kLeftToRightMark || character == kRightToLeftMark)
        return {character == kLeftToRightMark ? Flow::LeftToRight : Flow::RightToLeft, previous.script};
    // A combining mark copies the whole unit before it, flow included, so an accent stays in the
    // run of its letter.
    if (script == HB_SCRIPT_INHERITED)
        return previous;
    // Digits keep the script of what precedes them, so "abc 12" ends as one Latin run.
    if (hb_unicode_general_category(unicode, character) == HB_UNICODE_GENERAL_CATEGORY_DECIMAL_NUMBER)
        return {Flow::Number, previous.script};
    if (script == HB_SCRIPT_COMMON || script == HB_SCRIPT_UNKNOWN)
        return {Flow::Neutral, previous.script};
    return {hb_script_get_horizontal_direction(script) == HB_DIRECTION_RTL ? Flow::RightToLeft : Flow::LeftToRight,
            script};
}

std::vector<Unit> ClassifyAll(std::u16string_view text) {
    std::vector<Unit> units;
    units.reserve(text.size());
    while (units.size() < text.size()) {
        const size_t i = units.size();
        const bool pair = i + 1 < text.size() && IsHighSurrogate(text[i]) && IsLowSurrogate(text[i + 1]);
        const char32_t character = pair ? CombineSurrogates(text[i], text[i + 1]) : text[i];
        // Both halves of a surrogate pair get the same unit, so no run can start between them. A
        // lone surrogate is classified by itself.
        units.resize(i + (pair ? 2 : 1), Classify(character, i > 0 ? units.back() : Unit{}));
    }
    return units;
}

/// Makes "3.14", "50%" and "$5" numbers as a whole.
void JoinNumbers(std::u16string_view text, std::span<Unit> units) {
    for (size_t i = 0; i < units.size(); ++i) {
        const bool after = i > 0 && units[i - 1].flow == Flow::Number;
        const bool before = i + 1 < units.size() && units[i + 1].flow == Flow::Number;
        // Changes are seen by the next step: in "5%%" the first sign becomes a number, and so the
        // second does too. A separator needs numbers on both sides, so the full stop after "3.14."
        // stays neutral.
        if ((after && before && kNumberSeparators.find(text[i]) != text.npos) ||
            ((after || before) && kNumberSigns.find(text[i]) != text.npos))
            units[i].flow = Flow::Number;
    }
}

bool IsLetter(const Unit& unit) {
    return unit.flow == Flow::LeftToRight || unit.flow == Flow::RightToLeft;
}

/// A number among left-to-right letters is one of them; one that stays a number acts as a right-to-left word.
void ResolveNumbers(std::span<Unit> units, Flow lineFlow) {
    // Numbers ahead of any letter follow the line.
    Flow lastLetter = lineFlow;
    for (Unit& unit : units) {
        if (IsLetter(unit))
            lastLetter = unit.flow;
        else if (unit.flow == Flow::Number && lastLetter == Flow::LeftToRight)
            unit.flow = Flow::LeftToRight;
    }
}

void ResolveNeutrals(std::span<Unit> units, Flow lineFlow) {
    const auto sideOf = [](const Unit& unit) { return unit.flow == Flow::Number ? Flow::RightToLeft : unit.flow; };
    const auto isNeutral = [](const Unit& unit) { return unit.flow == Flow::Neutral; };
    for (auto first = units.begin(); (first = std::find_if(first, units.end(), isNeutral)) != units.end();) {
        const auto end = std::find_if_not(first, units.end(), isNeutral);
        // The edges of the line count as text in its direction, so a closing full stop goes with
        // the line and not with the last word.
        const Flow before = first == units.begin() ? lineFlow : sideOf(first[-1]);
        const Flow after = end == units.end() ? lineFlow : sideOf(*end);
        for (; first != end; ++first)
            first->flow = before == after ? before : lineFlow;
    }
}

// Odd levels read from the right. Level 2 is for numbers that are still numbers and for
// left-to-right letters in a right-to-left line. No neutral is left by now.
int LevelOf(Flow flow, Flow lineFlow) {
    if (flow == Flow::RightToLeft)
        return 1;
    return flow == Flow::LeftToRight && lineFlow == Flow::LeftToRight ? 0 : 2;
}

/// Reverses every stretch of runs at `level` or deeper.
void Reverse(std::span<TextRun> runs, int level) {
    const auto isDeep = [level](const TextRun& run) { return run.level >= level; };
    for (auto first = runs.begin(); (first = std::find_if(first, runs.end(), isDeep)) != runs.end();) {
        const auto end = std::find_if_not(first, runs.end(), isDeep);
        std::reverse(first, end);
        first = end;
    }
}

}  // namespace

std::vector<TextRun> SplitIntoVisualRuns(std::u16string_view text) {
    std::vector<Unit> units = ClassifyAll(text);
    const auto firstLetter = std::ranges::find_if(units, IsLetter);
    // The first letter or direction mark decides for the line; without one it reads from the left.
    const Unit line = firstLetter != units.end() ? *firstLetter : Unit{Flow::LeftToRight};
    // Units before that letter had no script to take over. With its script, "(abc" is one run
    // instead of two.
    std::for_each(units.begin(), firstLetter, [&](Unit& unit) { unit.script = line.script; });

    JoinNumbers(text, units);
    ResolveNumbers(units, line.flow);
    ResolveNeutrals(units, line.flow);

    std::vector<TextRun> runs;
    for (size_t i = 0; i < units.size(); ++i) {
        const int level = LevelOf(units[i].flow, line.flow);
        if (runs.empty() || runs.back().level != level || runs.back().script != units[i].script)
            runs.push_back({.start = i, .script = units[i].script, .level = level});
        ++runs.back().length;
    }
    // The deepest level goes first. Take a right-to-left line with runs H, L, G at levels 1, 2, 2:
    // the first call gives H, G, L, the second L, G, H. L and G, turned twice, keep their order,
    // while H moves to the right end.
    Reverse(runs, 2);
    Reverse(runs, 1);
    return runs;
}

}  // namespace vek::font
