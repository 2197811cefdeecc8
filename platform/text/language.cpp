// The table of languages, and the conversions that go through it.
#include "vekplatform/text/language.h"

#include <algorithm>

#include "vekplatform/text/charset.h"
#include "vekplatform/text/encoding.h"
#include "vekplatform/text/string.h"

namespace {

using namespace vek;
using enum LanguageCategory;

// CGlbLang packs this many letters into an integer, one to a byte with the first letter lowest.
constexpr size_t kLetterCount = 3;

/// The bits of an identifier that name the language; the rest name the region.
constexpr uint16_t kPrimaryLanguageMask = 0x03FF;

// One row of the table through which letters, identifiers, code pages and categories are turned
// into each other. Letters and identifiers are unique to a row, while code pages are shared by
// many.
struct Language {
    CGlbLang letters;
    // The low ten bits are the language and the rest the region: 0x0809 is language 0x009 in
    // region 2.
    uint16_t id;
    // kCodePageDefault marks a language that has no page of its own here; GetCodePage puts the
    // system's page in its place.
    uint32_t codePage;
    LanguageCategory category;
};

/// The first row of a code page is its most common language, and the first row of a language its main region.
constexpr Language kLanguages[] = {
    {CGlbLang("ENU"), 0x0409, kCodePageWestern, Latin},
    {CGlbLang("ENG"), 0x0809, kCodePageWestern, Latin},
    {CGlbLang("ENA"), 0x0C09, kCodePageWestern, Latin},
    {CGlbLang("ENC"), 0x1009, kCodePageWestern, Latin},
    {CGlbLang("ENZ"), 0x1409, kCodePageWestern, Latin},
    {CGlbLang("ENI"), 0x1809, kCodePageWestern, Latin},
    {CGlbLang("ENS"), 0x1C09, kCodePageWestern, Latin},
    {CGlbLang("DEU"), 0x0407, kCodePageWestern, Latin},
    {CGlbLang("DES"), 0x0807, kCodePageWestern, Latin},
    {CGlbLang("DEA"), 0x0C07, kCodePageWestern, Latin},
    {CGlbLang("FRA"), 0x040C, kCodePageWestern, Latin},
    {CGlbLang("FRB"), 0x080C, kCodePageWestern, Latin},
    {CGlbLang("FRC"), 0x0C0C, kCodePageWestern, Latin},
    {CGlbLang("FRS"), 0x100C, kCodePageWestern, Latin},
    {CGlbLang("ESP"), 0x040A, kCodePageWestern, Latin},
    {CGlbLang("ESM"), 0x080A, kCodePageWestern, Latin},
    {CGlbLang("ESN"), 0x0C0A, kCodePageWestern, Latin},
    {CGlbLang("ESS"), 0x2C0A, kCodePageWestern, Latin},
    {CGlbLang("ITA"), 0x0410, kCodePageWestern, Latin},
    {CGlbLang("ITS"), 0x0810, kCodePageWestern, Latin},
    {CGlbLang("PTB"), 0x0416, kCodePageWestern, Latin},
    {CGlbLang("PTG"), 0x0816, kCodePageWestern, Latin},
    {CGlbLang("NLD"), 0x0413, kCodePageWestern, Latin},
    {CGlbLang("NLB"), 0x0813, kCodePageWestern, Latin},
    {CGlbLang("DAN"), 0x0406, kCodePageWestern, Latin},
    {CGlbLang("SVE"), 0x041D, kCodePageWestern, Latin},
    {CGlbLang("NOR"), 0x0414, kCodePageWestern, Latin},
    {CGlbLang("NON"), 0x0814, kCodePageWestern, Latin},
    {CGlbLang("FIN"), 0x040B, kCodePageWestern, Latin},
    {CGlbLang("ISL"), 0x040F, kCodePageWestern, Latin},
    {CGlbLang("CAT"), 0x0403, kCodePageWestern, Latin},
    {CGlbLang("EUQ"), 0x042D, kCodePageWestern, Latin},
    {CGlbLang("GLC"), 0x0456, kCodePageWestern, Latin},
    {CGlbLang("AFK"), 0x0436, kCodePageWestern, Latin},
    {CGlbLang("IND"), 0x0421, kCodePageWestern, Latin},
    {CGlbLang("MSL"), 0x043E, kCodePageWestern, Latin},
    {CGlbLang("SWK"), 0x0441, kCodePageWestern, Latin},
    {CGlbLang("PLK"), 0x0415, kCodePageCentralEuropean, Latin},
    {CGlbLang("CSY"), 0x0405, kCodePageCentralEuropean, Latin},
    {CGlbLang("SKY"), 0x041B, kCodePageCentralEuropean, Latin},
    {CGlbLang("HUN"), 0x040E, kCodePageCentralEuropean, Latin},
    {CGlbLang("SLV"), 0x0424, kCodePageCentralEuropean, Latin},
    {CGlbLang("HRV"), 0x041A, kCodePageCentralEuropean, Latin},
    {CGlbLang("SRL"), 0x081A, kCodePageCentralEuropean, Latin},
    {CGlbLang("ROM"), 0x0418, kCodePageCentralEuropean, Latin},
    {CGlbLang("SQI"), 0x041C, kCodePageCentralEuropean, Latin},
    {CGlbLang("RUS"), 0x0419, kCodePageCyrillic, Latin},
    {CGlbLang("UKR"), 0x0422, kCodePageCyrillic, Latin},
    {CGlbLang("BEL"), 0x0423, kCodePageCyrillic, Latin},
    {CGlbLang("BGR"), 0x0402, kCodePageCyrillic, Latin},
    {CGlbLang("SRB"), 0x0C1A, kCodePageCyrillic, Latin},
    {CGlbLang("MKI"), 0x042F, kCodePageCyrillic, Latin},
    {CGlbLang("KKZ"), 0x043F, kCodePageCyrillic, Latin},
    {CGlbLang("ELL"), 0x0408, kCodePageGreek, Latin},
    {CGlbLang("TRK"), 0x041F, kCodePageTurkish, Latin},
    {CGlbLang("AZE"), 0x042C, kCodePageTurkish, Latin},
    {CGlbLang("LTH"), 0x0427, kCodePageBaltic, Latin},
    {CGlbLang("LVI"), 0x0426, kCodePageBaltic, Latin},
    {CGlbLang("ETI"), 0x0425, kCodePageBaltic, Latin},
    {CGlbLang("VIT"), 0x042A, kCodePageVietnamese, Latin},
    {CGlbLang("HYE"), 0x042B, kCodePageDefault, Latin},
    {CGlbLang("KAT"), 0x0437, kCodePageDefault, Latin},
    {CGlbLang("JPN"), 0x0411, kCodePageJapanese, EastAsian},
    {CGlbLang("KOR"), 0x0412, kCodePageKorean, EastAsian},
    {CGlbLang("CHS"), 0x0804, kCodePageSimplifiedChinese, EastAsian},
    {CGlbLang("ZHI"), 0x1004, kCodePageSimplifiedChinese, EastAsian},
    {CGlbLang("CHT"), 0x0404, kCodePageTraditionalChinese, EastAsian},
    {CGlbLang("ZHH"), 0x0C04, kCodePageTraditionalChinese, EastAsian},
    {CGlbLang("ZHM"), 0x1404, kCodePageTraditionalChinese, EastAsian},
    {CGlbLang("ARA"), 0x0401, kCodePageArabic, ComplexScript},
    {CGlbLang("ARI"), 0x0801, kCodePageArabic, ComplexScript},
    {CGlbLang("ARE"), 0x0C01, kCodePageArabic, ComplexScript},
    {CGlbLang("FAR"), 0x0429, kCodePageArabic, ComplexScript},
    {CGlbLang("URD"), 0x0420, kCodePageArabic, ComplexScript},
    {CGlbLang("HEB"), 0x040D, kCodePageHebrew, ComplexScript},
    {CGlbLang("THA"), 0x041E, kCodePageThai, ComplexScript},
    {CGlbLang("HIN"), 0x0439, kCodePageDefault, ComplexScript},
    {CGlbLang("BNG"), 0x0445, kCodePageDefault, ComplexScript},
    {CGlbLang("PAN"), 0x0446, kCodePageDefault, ComplexScript},
    {CGlbLang("GUJ"), 0x0447, kCodePageDefault, ComplexScript},
    {CGlbLang("TAM"), 0x0449, kCodePageDefault, ComplexScript},
    {CGlbLang("TEL"), 0x044A, kCodePageDefault, ComplexScript},
    {CGlbLang("KAN"), 0x044B, kCodePageDefault, ComplexScript},
    {CGlbLang("MAR"), 0x044E, kCodePageDefault, ComplexScript},
    {CGlbLang("SYR"), 0x045A, kCodePageDefault, ComplexScript},
};

// Returns the first row whose `field` equals `value`, or null. Because the first match wins, the
// order of the rows decides the answer for a field that repeats, such as the code page. `field`
// may be a member pointer or a function of the row.
template <class Value, class Field>
const Language* Find(Value value, Field field) {
    const auto found = std::ranges::find(kLanguages, value, field);
    return found == std::end(kLanguages) ? nullptr : found;
}

}  // namespace

// Letters that are well formed but not in the table give 0, which is no row's identifier.
uint16_t CGlbLang::GetWinLangID() const {
    const Language* language = Find(*this, &Language::letters);
    return language ? language->id : 0;
}

// Two cases end at the system's page: letters that are not in the table, and rows marked
// kCodePageDefault, such as HIN or KAT.
uint32_t CGlbLang::GetCodePage() const {
    const Language* language = Find(*this, &Language::letters);
    return language && language->codePage != kCodePageDefault ? language->codePage : GetACP();
}

// Unlisted letters count as Latin, so a caller gets a usable category without a check.
LanguageCategory CGlbLang::GetLangCat() const {
    const Language* language = Find(*this, &Language::letters);
    return language ? language->category : Latin;
}

// Undoes the packing of SetFromIO_StrFmt from the lowest byte up: 0x554E45 gives 0x45, 0x4E, 0x55,
// which is "ENU". A packed value of 0 gives an empty string.
std::u16string CGlbLang::GetIO_StrFmt() const {
    std::u16string letters;
    for (uint32_t rest = m_packed; rest != 0; rest >>= 8)
        letters += static_cast<char16_t>(rest & 0xFF);
    return letters;
}

// An exact identifier wins; failing that, the region is ignored and the first row of the language
// is taken. So 0x2009, an English region without a row, is cut to 0x009 and becomes ENU. If the
// language is unknown too, the object keeps its old value and the result is false.
bool CGlbLang::SetFromWTLang(uint16_t languageId) {
    const Language* language = Find(languageId, &Language::id);
    if (!language)
        language =
            Find(languageId & kPrimaryLanguageMask, [](const Language& row) { return row.id & kPrimaryLanguageMask; });
    // Rows that share the low ten bits count as one language in the second search: HRV, SRL and
    // SRB all have 0x01A, so an unlisted region of it ends at HRV, the first of them.
    if (language)
        *this = language->letters;
    return language != nullptr;
}

// The two forms cannot be confused: the third letter sits in bits 16 to 23, so three packed
// letters are at least 0x410000, far above any 16-bit identifier. Packed letters are unpacked and
// sent through SetFromIO_StrFmt to get its checks, which reject a value with a fourth byte or with
// a byte that is not a letter.
bool CGlbLang::SetFromIO_LegacyIntFmt(uint32_t value) {
    return value <= UINT16_MAX ? SetFromWTLang(static_cast<uint16_t>(value))
                               : SetFromIO_StrFmt(CGlbLang(value).GetIO_StrFmt());
}

// Checks only the form, not the table: any three ASCII letters are accepted, and unlisted ones
// meet the fallbacks of the getters. On failure the object is unchanged.
bool CGlbLang::SetFromIO_StrFmt(std::u16string_view letters) {
    // The length has to be tested first, as the packing below reads exactly three letters.
    if (letters.size() != kLetterCount || !std::ranges::all_of(letters, IsAsciiLetter))
        return false;
    // Upper case makes "enu" equal to the table's "ENU"; look-ups compare the letters exactly.
    m_packed = ToAsciiUpper(letters[0]) | ToAsciiUpper(letters[1]) << 8 | ToAsciiUpper(letters[2]) << 16;
    return true;
}

bool CGlbLang::SetFromCharSet(uint8_t charSet) {
    // No row has the Johab page, so its character set is looked up under the other Korean page and
    // finds KOR instead of falling back to English.
    const uint32_t codePage = charSet == JOHAB_CHARSET ? kCodePageKorean : CodePageFromCharSet(charSet);
    const Language* language = Find(codePage, &Language::codePage);
    *this = language ? language->letters : kLanguageEnglish;
    // Succeeds for every character set. GREEK_CHARSET gives ELL and EASTEUROPE_CHARSET gives PLK,
    // the first row of its page, while a page without rows, such as that of SYMBOL_CHARSET, gives
    // English.
    return true;
}
