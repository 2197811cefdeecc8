// The attributes of a paragraph of flowing text, and the blocks of which they are made.
//
// Lengths are document units. Proportions are millionths of the font size or of the line height. Fills and outlines
// are borrowed. Fields called `host...` are carried unread.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "vekgfx/core/payload/rich_text.h"

namespace udi {

/// One font for each kind of script.
struct FontSet {
    enum Script { kLatin, kEastAsian, kComplex, kScriptCount };

    uint32_t hasScriptFonts = 0;  ///< 0: only the Latin font counts.
    std::array<int32_t, kScriptCount> fontIds{};
    std::array<int32_t, kScriptCount> sizes{};
    std::array<FONTSTYLE, kScriptCount> styles{};
};

enum class ParagraphAlignment : uint32_t {
    None = 0,
    Left = 1,
    Center = 2,
    Right = 3,
    Justified = 4,
    ForceJustified = 5
};

struct ParagraphSpacing {
    enum class Unit : uint32_t { OfLineHeight = 0, Absolute = 1, OfFontSize = 2 };

    int32_t betweenScripts = 0;
    int32_t character = 0;
    int32_t word = 0;
    int32_t line = 0;
    int32_t before = 0;
    int32_t after = 0;
    int32_t maxWord = 0;
    int32_t minWord = 0;
    int32_t maxCharacter = 0;
    Unit unit = Unit::OfLineHeight;  ///< Of `line`, `before` and `after`.
};

/// One line of an underline, overline or strike-out.
struct TextDecoration {
    uint32_t absolute = 0;  ///< 0: the two values are proportions.
    int32_t position = 0;
    int32_t thickness = 0;
};

struct TabStop {
    enum class Alignment : uint32_t { Left = 0, Right = 1, Center = 2, Decimal = 3 };

    uint32_t hasLeader = 0;
    Alignment alignment = Alignment::Left;
    int32_t position = 0;
};

struct TabTable {
    static constexpr int16_t kCapacity = 64;

    int16_t count = 0;
    uint16_t leaderSpacing = 0;
    CGlbChar leader;
    std::array<TabStop, kCapacity> stops{};
};

struct ListLevel {
    uint32_t hangingIndent = 0;
    FontSet fonts;
    CGlbChar bullet;
    TOV_TXT_FITTEXTSHIFT shift;
    TOV_FILL* fill = nullptr;
    TOV_OUTLINE* outline = nullptr;
    int32_t textGap = 0;  ///< Between the bullet and the text.
    std::array<uint8_t, 3> hostFlags{0, 0, 1};
    uint32_t hostValue = 0;
    TamPlatform::TamStringT<char16_t> numberText;
};

struct ParagraphIndents {
    int32_t left = 0;
    int32_t firstLine = 0;  ///< From the frame's edge, like `left`.
    int32_t right = 0;
    int32_t hostValue = 0;
};

struct Hyphenation {
    uint32_t automatic = 0;
    uint32_t breakCapitalized = 0;
    uint32_t breakAllCapitals = 0;
    int32_t minWordLength = 0;
    int32_t minCharactersBefore = 0;
    int32_t minCharactersAfter = 0;
    int32_t hotZone = 0;
};

struct DropCap {
    uint32_t enabled = 0;
    uint32_t inMargin = 0;
    int32_t lineCount = 0;
    int32_t textGap = 0;
    int32_t hostValue = 0;
};

}  // namespace udi

/// The bullets or numbers of a paragraph in a list.
struct VEKGFX_API TOV_TXT_ListLevels {
    static constexpr uint32_t kCapacity = 9;

    /// Makes the record as new.
    void Clear();

    uint32_t levelCount = 0;    ///< 0: the paragraph is not in a list.
    uint32_t currentLevel = 0;  ///< Below `kCapacity`.
    std::array<udi::ListLevel, kCapacity> levels;
};

/// Opens a paragraph.
struct VEKGFX_API TOV_TXT_Attributes {
    /// Makes the record as new.
    void Clear();

    TOV_FILL* fill = nullptr;
    TOV_OUTLINE* outline = nullptr;
    TOV_FILL* backgroundFill = nullptr;
    udi::FontSet fonts;
    TOV_TXT_FITTEXTSHIFT shift;  ///< `horizontal` is extra character spacing, in percent of the size.
    udi::ParagraphAlignment alignment = udi::ParagraphAlignment::None;
    udi::ParagraphSpacing spacing;
    /// Four lines each (thin, thick and the two of a double line) under, over and through the text.
    std::array<udi::TextDecoration, 12> decorations{};
    udi::TabTable tabs;
    TOV_TXT_ListLevels list;
    udi::ParagraphIndents indents;
    udi::Hyphenation hyphenation;
    udi::DropCap dropCap;
    uint32_t rightToLeft = 0;
    bool verticalFont = false;  ///< The paragraph's font is one for vertical text; players fill it in.
    CGlbLang language;
    std::vector<vek::FontFeature> features;
    std::vector<vek::FontVariationAxis> variations;
};
