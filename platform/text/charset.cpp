// Which code page goes with which character set.
#include "vekplatform/text/charset.h"

#include <algorithm>

#include "vekplatform/text/encoding.h"

namespace {

struct CharSetPage {
    uint8_t charSet;
    uint32_t codePage;
};

// Searched from the top in both directions, so order matters where a code page occurs twice: the
// Arabic page goes back to ARABIC_CHARSET because that row precedes ARABIC_TRADITIONAL_CHARSET.
constexpr CharSetPage kCharSets[] = {
    {ANSI_CHARSET, vek::kCodePageWestern},
    {SYMBOL_CHARSET, vek::kCodePageSymbol},
    {MAC_CHARSET, vek::kCodePageMacRoman},
    {SHIFTJIS_CHARSET, vek::kCodePageJapanese},
    {HANGUL_CHARSET, vek::kCodePageKorean},
    {JOHAB_CHARSET, vek::kCodePageJohab},
    {GB2312_CHARSET, vek::kCodePageSimplifiedChinese},
    {CHINESEBIG5_CHARSET, vek::kCodePageTraditionalChinese},
    {GREEK_CHARSET, vek::kCodePageGreek},
    {TURKISH_CHARSET, vek::kCodePageTurkish},
    {VIETNAMESE_CHARSET, vek::kCodePageVietnamese},
    {HEBREW_CHARSET, vek::kCodePageHebrew},
    {ARABIC_CHARSET, vek::kCodePageArabic},
    {ARABIC_TRADITIONAL_CHARSET, vek::kCodePageArabic},
    {BALTIC_CHARSET, vek::kCodePageBaltic},
    {RUSSIAN_CHARSET, vek::kCodePageCyrillic},
    {THAI_CHARSET, vek::kCodePageThai},
    {EASTEUROPE_CHARSET, vek::kCodePageCentralEuropean},
    {OEM_CHARSET, vek::kCodePageOem},
};

}  // namespace

// A character set without a row, DEFAULT_CHARSET among them, gets the system's code page.
uint32_t CodePageFromCharSet(uint8_t charSet) {
    const auto found = std::ranges::find(kCharSets, charSet, &CharSetPage::charSet);
    return found == std::end(kCharSets) ? GetACP() : found->codePage;
}

// Not a strict inverse of CodePageFromCharSet: DEFAULT_CHARSET leads to the system's page, which
// is the Western one, and that comes back as ANSI_CHARSET. A page without a row gives
// DEFAULT_CHARSET.
uint8_t CharSetFromCodePage(uint32_t codePage) {
    const auto found = std::ranges::find(kCharSets, codePage, &CharSetPage::codePage);
    return found == std::end(kCharSets) ? DEFAULT_CHARSET : found->charSet;
}
