// Case and class come from the C library's tables for "C.UTF-8", which are Unicode's and belong to no language.
#include "vekplatform/text/character_type.h"

#include <locale.h>
#include <wctype.h>

#include "vekplatform/text/string.h"

namespace {

constexpr char16_t kFirstNonAscii = 0x80;
constexpr char16_t kNoBreakSpace = 0xA0;
constexpr char16_t kFirstSurrogate = 0xD800;
constexpr char16_t kLastPrivateUse = 0xF8FF;

// Owns the locale for the whole run. Get creates it on first use, and as a function's static it is
// initialised once even if several threads arrive together.
class UnicodeTables {
public:
    UnicodeTables() : m_locale(newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr)) {
        // A system without those tables still knows ASCII.
        if (!m_locale)
            m_locale = newlocale(LC_CTYPE_MASK, "C", nullptr);
    }
    ~UnicodeTables() { freelocale(m_locale); }

    static locale_t Get() {
        static const UnicodeTables tables;
        return tables.m_locale;
    }

private:
    locale_t m_locale;
};

struct CharacterClass {
    uint16_t bit;
    int (*holds)(wint_t, locale_t);
};

// The classes overlap and their bits add up: 'A' is upper case, alphabetic and a hexadecimal
// digit, and a tab is space, blank and control.
constexpr CharacterClass kClasses[] = {
    {C1_UPPER, iswupper_l}, {C1_LOWER, iswlower_l},   {C1_DIGIT, iswdigit_l},
    {C1_SPACE, iswspace_l}, {C1_PUNCT, iswpunct_l},   {C1_CNTRL, iswcntrl_l},
    {C1_BLANK, iswblank_l}, {C1_XDIGIT, iswxdigit_l}, {C1_ALPHA, iswalpha_l},
};

}  // namespace

uint16_t GetStringTypeW(char16_t unit) {
    // The C library files these under punctuation.
    if (unit == kNoBreakSpace)
        return C1_SPACE | C1_BLANK;
    // Surrogates and the private-use area adjoin, so one range covers both. Half a pair has no
    // class of its own, and private characters have no agreed meaning.
    if (unit >= kFirstSurrogate && unit <= kLastPrivateUse)
        return 0;

    uint16_t bits = 0;
    for (const CharacterClass& candidate : kClasses) {
        if (candidate.holds(unit, UnicodeTables::Get()))
            bits |= candidate.bit;
    }
    return bits;
}

// ASCII never touches the locale. One unit gives one unit, so a case mapping that would lengthen
// the text cannot be expressed here.
char16_t vek::ToUpper(char16_t unit) {
    return unit < kFirstNonAscii ? ToAsciiUpper(unit) : static_cast<char16_t>(towupper_l(unit, UnicodeTables::Get()));
}

char16_t vek::ToLower(char16_t unit) {
    return unit < kFirstNonAscii ? ToAsciiLower(unit) : static_cast<char16_t>(towlower_l(unit, UnicodeTables::Get()));
}
