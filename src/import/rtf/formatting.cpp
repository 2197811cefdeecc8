// The property words: what each character, paragraph, tab and hyphenation word does to a group's formatting.
#include <algorithm>
#include <utility>

#include "reader.h"
#include "vekplatform/font/font_manager.h"
#include "vekplatform/host/environment.h"

namespace vek::rtf {
namespace {

// Every number but 0 means on, negative ones too.
bool IsOn(int32_t parameter) {
    return parameter != 0;
}

// The set bit goes on even when the property is switched off. That lets ApplyStyle tell a style
// that says \b0, which clears bold in its target, from one that says nothing about bold and leaves
// the target alone.
void SetValue(CRTF_Properties& properties, uint32_t bit, uint32_t value, bool on) {
    properties.setMask |= bit;
    properties.values = on ? properties.values | value : properties.values & ~value;
}

// The kind is a small number inside values, not a flag, so the old kind has to be masked out
// first. Or-ing the new one straight in would blend two kinds into a third.
void SetUnderline(CRTF_Properties& properties, uint32_t kind) {
    properties.setMask |= kSetUnderline;
    properties.values = (properties.values & ~kUnderlineMask) | (kind << kUnderlineShift);
}

// Superscript and subscript exclude each other, so both bits are cleared before the new one goes
// in. A value of 0 leaves neither, and still counts as given.
void SetVertical(CRTF_Properties& properties, uint32_t value) {
    properties.setMask |= kSetVertical;
    properties.values = (properties.values & ~(kSuperscript | kSubscript)) | value;
}

// Each set bit is paired with the bits of values that it vouches for. ApplyStyle walks this table,
// so a new on/off property needs a row here or styles will not pass it on.
constexpr uint32_t kCharacterValueBits[][2] = {
    {kSetBold, kBold},           {kSetItalic, kItalic},
    {kSetSmallCaps, kSmallCaps}, {kSetCaps, kCaps},
    {kSetStrike, kStrike},       {kSetUnderline, kUnderlineMask},
    {kSetHidden, kHidden},       {kSetVertical, kSuperscript | kSubscript},
};

// Properties that have a member of their own instead of bits in values. ApplyStyle copies a member
// when the style has its set bit.
constexpr std::pair<uint32_t, int32_t CRTF_Properties::*> kCharacterFields[] = {
    {kSetFont, &CRTF_Properties::font},
    {kSetSize, &CRTF_Properties::size},
    {kSetSpacing, &CRTF_Properties::spacing},
    {kSetColor, &CRTF_Properties::color},
};

// A table apart from the one above because the members have another type, and one array holds only
// one type of member pointer.
constexpr std::pair<uint32_t, CGlbLang CRTF_Properties::*> kLanguageFields[] = {
    {kSetLanguage, &CRTF_Properties::language},
    {kSetFarEastLanguage, &CRTF_Properties::farEastLanguage},
};

}  // namespace

// Resets the paragraph side and leaves font, size and the other character properties alone. The
// tab table is refilled with default stops at multiples of the default distance: 500 gives 500,
// 1000, 1500 and so on. The product is taken in 64 bits and capped, so a huge distance cannot
// overflow.
void CRTF_Properties::ResetParagraph(int32_t defaultTab, bool rightToLeftWindow) {
    lineSpacing = spaceBefore = spaceAfter = 0;
    alignment = Alignment::None;
    leftIndent = rightIndent = firstIndent = 0;
    tabCount = 0;
    rightToLeft = rightToLeftWindow ? 1 : 0;
    auto fresh = std::make_shared<TabEntries>();
    for (int i = 0; i < kDefinedTabLimit; ++i)
        (*fresh)[static_cast<size_t>(i)].position =
            static_cast<int32_t>(std::min<int64_t>(int64_t{i + 1} * defaultTab, INT32_MAX));
    // A new table replaces the old one instead of being written over it, since other property sets
    // may still share the old one.
    tabs = std::move(fresh);
    setMask &= ~kInTable;
    tableLevel = 1;
    dropCap.enabled = 0;
    dropCap.lineCount = kDefaultDropCapLines;
    list.reset();
}

// Copy on write: property sets share one tab table until one of them changes it. Each write to a
// stop has to go through here, or it would also move the tabs of a style or of another copy. The
// table must exist, as ResetParagraph makes it.
TabEntries& CRTF_Properties::EditTabs() {
    if (tabs.use_count() > 1)
        tabs = std::make_shared<TabEntries>(*tabs);
    return *tabs;
}

void CRTF_Properties::ResetCharacter(CGlbLang keyboard, CGlbLang farEastKeyboard) {
    size = kDefaultFontSize;
    font = 0;
    values = 0;
    spacing = 0;
    color = 0;
    // Being in a table is a paragraph matter that happens to live in this mask, so it survives.
    // The two languages count as given because they are filled in just below; font, size and the
    // rest go back to not given.
    setMask = (setMask & kInTable) | kSetLanguage | kSetFarEastLanguage;
    language = keyboard;
    farEastLanguage = farEastKeyboard;
}

// The two halves follow different rules. Paragraph values are copied whole, so the style's
// indents, spacing and tabs replace what was there. Character values are copied only where the
// style has the set bit: a style that says just \b turns bold on and leaves size and font as they
// were.
void CRTF_Properties::ApplyStyle(const CRTF_Properties& style) {
    lineSpacing = style.lineSpacing;
    spaceBefore = style.spaceBefore;
    spaceAfter = style.spaceAfter;
    alignment = style.alignment;
    rightToLeft = style.rightToLeft;
    leftIndent = style.leftIndent;
    rightIndent = style.rightIndent;
    firstIndent = style.firstIndent;
    tabCount = style.tabCount;
    tabLeader = style.tabLeader;
    // Shares the style's table; EditTabs makes the copy if this paragraph later changes a stop.
    tabs = style.tabs;
    dropCap = style.dropCap;
    hyphenation = style.hyphenation;
    // A style that is not itself in a table leaves a paragraph in its table: documents name the style after the
    // table word as often as before it.
    setMask |= style.setMask & kInTable;
    const uint32_t given = style.setMask;
    for (const auto& [bit, field] : kCharacterFields) {
        if (given & bit)
            this->*field = style.*field;
    }
    for (const auto& [bit, field] : kLanguageFields) {
        if (given & bit)
            this->*field = style.*field;
    }
    for (const auto& [bit, value] : kCharacterValueBits) {
        // Clears the governed bits before taking the style's, so that an explicit off, such as
        // \i0, gets through as well as an on.
        if (given & bit)
            values = (values & ~value) | (style.values & value);
    }
    setMask |= given & ~kInTable;
    unicodeSkip = style.unicodeSkip;
}

// Starts a picture from nothing, so that a size, scale or crop from an earlier one does not carry
// over.
void CRTF_Properties::ResetPicture() {
    pictureDepth = 0;
    pictureKind = PictureKind::None;
    pictureWidth = pictureHeight = goalWidth = goalHeight = 0;
    scaleX = scaleY = scaled = 0;
    cropTop = cropBottom = cropLeft = cropRight = 0;
}

// Falls back to the document's default font when the properties name none. If the font is not
// found, the language comes back as constructed, which is why the caller tests IsSet before using
// it.
CGlbLang CRTF_Reader::LanguageOfFont(const CRTF_Properties& properties) const {
    const FontEntry* font = FindFont(properties.IsSet(kSetFont) ? properties.font : m_defaultFont);
    CGlbLang language;
    if (font)
        language.SetFromCharSet(font->charSet);
    return language;
}

// Applies one word to p in place and returns true if it is a property word, even one that has no
// effect here. False tells the caller that the word is something else. The cases are hashes
// computed at compile time, so two listed words with equal hashes would not compile.
bool CRTF_Reader::HandleProperty(const CRTF_Token& token, CRTF_Properties& p) {
    const int32_t n = token.parameter;
    switch (token.hash) {
        case "\\plain"_rtf: p.ResetCharacter(m_keyboard, m_farEastKeyboard); return true;
        case "\\b"_rtf: SetValue(p, kSetBold, kBold, IsOn(n)); return true;
        case "\\i"_rtf: SetValue(p, kSetItalic, kItalic, IsOn(n)); return true;
        case "\\caps"_rtf: SetValue(p, kSetCaps, kCaps, IsOn(n)); return true;
        case "\\scaps"_rtf: SetValue(p, kSetSmallCaps, kSmallCaps, IsOn(n)); return true;
        case "\\strike"_rtf: SetValue(p, kSetStrike, kStrike, IsOn(n)); return true;
        case "\\ul"_rtf:
        case "\\uld"_rtf: SetUnderline(p, IsOn(n) ? kUnderlineSingle : kUnderlineNone); return true;
        case "\\uldb"_rtf: SetUnderline(p, IsOn(n) ? kUnderlineDouble : kUnderlineNone); return true;
        case "\\ulw"_rtf: SetUnderline(p, IsOn(n) ? kUnderlineWords : kUnderlineNone); return true;
        case "\\ulnone"_rtf: SetUnderline(p, kUnderlineNone); return true;
        case "\\super"_rtf:
        case "\\up"_rtf: SetVertical(p, kSuperscript); return true;
        case "\\sub"_rtf:
        case "\\dn"_rtf: SetVertical(p, kSubscript); return true;
        case "\\nosupersub"_rtf: SetVertical(p, 0); return true;
        // Accepted, so that they count as handled, but nothing is recorded.
        case "\\outl"_rtf:
        case "\\shad"_rtf: return true;
        case "\\f"_rtf:
            // A number that is not in the font table leaves the font before it in force, and does
            // not mark the font as given.
            if (FindFont(n)) {
                p.setMask |= kSetFont;
                p.font = std::max(n, 0);
            }
            return true;
        // The parameter is in half points, 144 to the inch, and the result in units of 254000 to
        // the inch: \fs24 is 12 points and gives 42333. The clamp comes before the cast because
        // converting a double outside the range of int32_t is undefined.
        case "\\fs"_rtf: {
            // A size of 0 or less, or no size, keeps the one before.
            const int32_t size =
                static_cast<int32_t>(std::clamp(n * 1000.0 / 144.0 * 254.0, -2147483648.0, 2147483647.0));
            if (size > 0)
                p.size = size;
            // Marked even when the old size is kept, so a style then passes on the size it had.
            p.setMask |= kSetSize;
            return true;
        }
        case "\\lang"_rtf:
        case "\\langnp"_rtf:
        case "\\langfe"_rtf:
        case "\\langfenp"_rtf: {
            const bool farEast = token.hash == "\\langfe"_rtf || token.hash == "\\langfenp"_rtf;
            CGlbLang& language = farEast ? p.farEastLanguage : p.language;
            p.setMask |= farEast ? kSetFarEastLanguage : kSetLanguage;
            // A 0 asks for the language of the font in force, so \f has to come before it to
            // count. A negative number changes nothing, though the language is marked as given in
            // all three cases.
            if (n == 0) {
                if (const CGlbLang ofFont = LanguageOfFont(p); ofFont.IsSet())
                    language = ofFont;
            } else if (n > 0) {
                language.SetFromWTLang(static_cast<uint16_t>(n));
            }
            return true;
        }
        // Changes the reader's default, not p. Text picks it up at the next \plain, which copies
        // the default into the properties.
        case "\\deflang"_rtf:
            if (n > 0)
                m_keyboard.SetFromWTLang(static_cast<uint16_t>(n));
            return true;
        case "\\deflangfe"_rtf:
            if (n > 0)
                m_farEastKeyboard.SetFromWTLang(static_cast<uint16_t>(n));
            return true;
        case "\\pard"_rtf: p.ResetParagraph(m_defaultTab, PexIsRTLWindow()); return true;
        case "\\ql"_rtf: p.alignment = Alignment::Left; return true;
        case "\\qc"_rtf: p.alignment = Alignment::Center; return true;
        case "\\qr"_rtf: p.alignment = Alignment::Right; return true;
        case "\\qj"_rtf: p.alignment = Alignment::Justified; return true;
        case "\\ltrpar"_rtf: p.rightToLeft = 0; return true;
        case "\\rtlpar"_rtf: p.rightToLeft = 1; return true;
        case "\\fi"_rtf: p.firstIndent = TwipsToUnitsCut(n); return true;
        case "\\sb"_rtf: p.spaceBefore = TwipsToUnitsCut(n); return true;
        case "\\sa"_rtf: p.spaceAfter = TwipsToUnitsCut(n); return true;
        // In a Japanese locale the left and right indents are ignored, while the first-line indent
        // still applies.
        case "\\li"_rtf:
            if (!PexIsUserLocaleJapanese())
                p.leftIndent = TwipsToUnitsCut(n);
            return true;
        case "\\ri"_rtf:
            if (!PexIsUserLocaleJapanese())
                p.rightIndent = TwipsToUnitsCut(n);
            return true;
        case "\\sl"_rtf: p.lineSpacing = n != 0 && !PexIsFarEastWindow() ? TwipsToUnitsCut(n) : 0; return true;
        case "\\intbl"_rtf: p.setMask |= kInTable; return true;
        // The kind belongs to the stop that the next \tx will place, so it goes into the entry at
        // tabCount, which is not counted yet. The leader words below do the same.
        case "\\tqr"_rtf:
        case "\\tqc"_rtf:
        case "\\tqdec"_rtf:
            if (p.tabCount < kTabCapacity)
                p.EditTabs()[static_cast<size_t>(p.tabCount)].kind = token.hash == "\\tqr"_rtf   ? 1
                                                                     : token.hash == "\\tqc"_rtf ? 2
                                                                                                 : 3;
            return true;
        case "\\tldot"_rtf:
        case "\\tlhyph"_rtf:
        case "\\tlul"_rtf:
        case "\\tlth"_rtf: {
            if (p.tabCount < kTabCapacity)
                p.EditTabs()[static_cast<size_t>(p.tabCount)].hasLeader = 1;
            // Each stop has its own leader flag, but the character is one for the whole paragraph,
            // so the last leader word decides it.
            const char16_t leader = token.hash == "\\tldot"_rtf ? u'.' : token.hash == "\\tlhyph"_rtf ? u'-' : u'_';
            p.tabLeader.SetFromUnicode(leader);
            return true;
        }
        // Places the pending stop and lays default stops after it. With a default distance of 500,
        // a first \tx at 1000 gives 1000, 1500, 2000; a second at 1800 keeps 1000 and gives 1800,
        // 2300. Stops beyond the limit are dropped.
        case "\\tx"_rtf: {
            if (p.tabCount >= kDefinedTabLimit)
                return true;
            const int32_t position = TwipsToUnitsCut(n);
            TabEntries& tabs = p.EditTabs();
            tabs[static_cast<size_t>(p.tabCount)].position = position;
            for (int k = 1; p.tabCount + k < kDefinedTabLimit; ++k) {
                tabs[static_cast<size_t>(p.tabCount + k)].position = static_cast<int32_t>(
                    std::clamp<int64_t>(int64_t{k} * m_defaultTab + position, INT32_MIN, INT32_MAX));
            }
            ++p.tabCount;
            // The next stop starts with kind 0, unless a \tq word changes it before its \tx. The
            // count has just grown, so the capacity is checked again.
            if (p.tabCount < kTabCapacity)
                p.EditTabs()[static_cast<size_t>(p.tabCount)].kind = 0;
            return true;
        }
        case "\\pict"_rtf:
            // The reset comes first because it also clears the depth and kind set below. Windows
            // metafile is the kind until a word such as \pngblip names another.
            p.ResetPicture();
            p.pictureDepth = m_depth;
            p.pictureKind = CRTF_Properties::PictureKind::WindowsMetafile;
            return true;
        case "\\emfblip"_rtf: p.pictureKind = CRTF_Properties::PictureKind::EnhancedMetafile; return true;
        case "\\pngblip"_rtf: p.pictureKind = CRTF_Properties::PictureKind::Png; return true;
        case "\\jpegblip"_rtf: p.pictureKind = CRTF_Properties::PictureKind::Jpeg; return true;
        case "\\macpict"_rtf: p.pictureKind = CRTF_Properties::PictureKind::MacPicture; return true;
        case "\\wmetafile"_rtf: p.pictureKind = CRTF_Properties::PictureKind::WindowsMetafile; return true;
        case "\\dibitmap"_rtf: p.pictureKind = CRTF_Properties::PictureKind::DeviceIndependentBitmap; return true;
        case "\\wbitmap"_rtf: p.pictureKind = CRTF_Properties::PictureKind::DeviceDependentBitmap; return true;
        // Width and height stay as written, while the goal sizes and crops are converted from
        // twips.
        case "\\picw"_rtf: p.pictureWidth = n; return true;
        case "\\pich"_rtf: p.pictureHeight = n; return true;
        case "\\picwgoal"_rtf: p.goalWidth = TwipsToUnits(n); return true;
        case "\\pichgoal"_rtf: p.goalHeight = TwipsToUnits(n); return true;
        case "\\picscalex"_rtf: p.scaleX = n; return true;
        case "\\picscaley"_rtf: p.scaleY = n; return true;
        case "\\picscaled"_rtf: p.scaled = n; return true;
        case "\\piccropl"_rtf: p.cropLeft = TwipsToUnits(n); return true;
        case "\\piccropr"_rtf: p.cropRight = TwipsToUnits(n); return true;
        case "\\piccropt"_rtf: p.cropTop = TwipsToUnits(n); return true;
        case "\\piccropb"_rtf: p.cropBottom = TwipsToUnits(n); return true;
        case "\\wbmplanes"_rtf:
        case "\\wbmbitspixel"_rtf: return true;
        // Both words write the same field, so the later one wins.
        case "\\hyphauto"_rtf:
        case "\\hyphpar"_rtf: p.hyphenation.automatic = IsOn(n) ? 1 : 0; return true;
        case "\\hyphcaps"_rtf:
            p.hyphenation.breakCapitalized = p.hyphenation.breakAllCapitals = IsOn(n) ? 1 : 0;
            return true;
        case "\\hyphhotz"_rtf: p.hyphenation.hotZone = TwipsToUnitsCut(n); return true;
        default: return false;
    }
}

}  // namespace vek::rtf
