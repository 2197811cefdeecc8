// The formatting that an RTF group carries. A group saves all of it, so a closing brace restores every character,
// paragraph and tab setting at once.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "vekgfx/core/payload/paragraph.h"
#include "vekplatform/text/character.h"
#include "vekplatform/text/language.h"

namespace vek::rtf {

class CRTF_ListInstance;

/// Twips to document units, rounded half away from zero.
int32_t TwipsToUnits(int32_t twips);
/// Twips to document units with the fraction cut, as tabs, indents and spaces are measured.
int32_t TwipsToUnitsCut(int32_t twips);

/// The character properties that a group sets itself; a style passes on only these.
enum CharacterBits : uint32_t {
    kSetFont = 0x1,
    kSetSize = 0x2,
    kSetBold = 0x4,
    kSetItalic = 0x8,
    kSetSmallCaps = 0x10,
    kSetCaps = 0x20,
    kSetStrike = 0x40,
    kSetUnderline = 0x80,
    kSetHidden = 0x100,
    kSetSpacing = 0x200,
    kSetVertical = 0x400,
    kSetColor = 0x800,
    kSetLanguage = 0x1000,
    kSetFarEastLanguage = 0x2000,
    kInTable = 0x4000,
};

/// The values of the character properties.
enum CharacterValues : uint32_t {
    kBold = 0x1,
    kItalic = 0x2,
    kSmallCaps = 0x4,
    kCaps = 0x8,
    kStrike = 0x10,
    kUnderlineMask = 0xE0,
    kHidden = 0x100,
    kSuperscript = 0x200,
    kSubscript = 0x400,
};

inline constexpr int kUnderlineShift = 5;
enum UnderlineKind : uint32_t { kUnderlineNone = 0, kUnderlineSingle = 1, kUnderlineWords = 2, kUnderlineDouble = 5 };

enum class Alignment : int32_t { None = 0, Left = 1, Center = 2, Right = 3, Justified = 4 };

struct TabEntry {
    int32_t hasLeader = 0;
    int32_t kind = 0;  ///< 0 left, 1 right, 2 centre, 3 decimal.
    int32_t position = 0;
};

inline constexpr int kTabCapacity = 64;
using TabEntries = std::array<TabEntry, kTabCapacity>;
inline constexpr int kDefinedTabLimit = 32;
inline constexpr int32_t kDefaultFontSize = 42333;  ///< 12 point.
inline constexpr int32_t kDefaultDropCapLines = 3;

struct CRTF_Properties {
    int32_t styleNumber = 0;
    std::u16string styleName;

    // Paragraph.
    int32_t lineSpacing = 0;
    int32_t spaceBefore = 0;
    int32_t spaceAfter = 0;
    Alignment alignment = Alignment::None;
    int32_t rightToLeft = 0;
    int32_t leftIndent = 0;
    int32_t rightIndent = 0;
    int32_t firstIndent = 0;
    int16_t tabCount = 0;
    CGlbChar tabLeader;
    /// Shared by the groups that have not changed them, since every group copies its properties whole.
    std::shared_ptr<TabEntries> tabs = std::make_shared<TabEntries>();
    udi::DropCap dropCap{0, 0, kDefaultDropCapLines, 0, 0};
    udi::Hyphenation hyphenation{0, 1, 1, 6, 3, 2, 127000};
    std::shared_ptr<CRTF_ListInstance> list;
    int32_t tableLevel = 1;  ///< How deep the paragraph's table is nested.

    // Character.
    uint32_t setMask = 0;
    int32_t font = 0;
    int32_t size = kDefaultFontSize;
    uint32_t values = 0;
    int32_t spacing = 0;
    int32_t color = 0;
    CGlbLang language;
    CGlbLang farEastLanguage;

    int32_t unicodeSkip = 1;

    // The picture whose group is open.
    enum class PictureKind : int32_t {
        None = 0,
        EnhancedMetafile = 1,
        Png = 2,
        Jpeg = 3,
        MacPicture = 4,
        WindowsMetafile = 6,
        DeviceIndependentBitmap = 7,
        DeviceDependentBitmap = 8,
    };
    int32_t pictureDepth = 0;  ///< Of the group; 0 when none is open.
    uint32_t blipTag = 0;
    PictureKind pictureKind = PictureKind::None;
    int32_t pictureWidth = 0;
    int32_t pictureHeight = 0;
    int32_t goalWidth = 0;
    int32_t goalHeight = 0;
    int32_t scaleX = 0;
    int32_t scaleY = 0;
    int32_t scaled = 0;
    int32_t cropTop = 0;  ///< Document units, as the crops below.
    int32_t cropBottom = 0;
    int32_t cropLeft = 0;
    int32_t cropRight = 0;

    void ResetPicture();

    bool IsSet(uint32_t bit) const { return (setMask & bit) != 0; }
    bool Has(uint32_t value) const { return (values & value) != 0; }
    bool IsHidden() const { return IsSet(kSetHidden) && Has(kHidden); }
    uint32_t Underline() const { return (values & kUnderlineMask) >> kUnderlineShift; }
    const TabEntry& Tab(size_t index) const { return (*tabs)[index]; }
    /// The tabs of this group alone, copied first when other groups share them.
    TabEntries& EditTabs();

    /// `\pard`: every paragraph value as new, tabs at the default interval.
    void ResetParagraph(int32_t defaultTab, bool rightToLeftWindow);
    /// `\plain`: every character value as new, with the reader's two keyboard languages.
    void ResetCharacter(CGlbLang keyboard, CGlbLang farEastKeyboard);
    /// Takes the paragraph and tab values of a style whole, and of its character values those that it sets.
    void ApplyStyle(const CRTF_Properties& style);
};

}  // namespace vek::rtf
