// Rich text import: an RTF document played as pages, text streams, paragraphs and runs on a port, and the
// converters that write the number of a list item in the numbering systems of many scripts.
//
// The reader keeps no state between plays, but one play runs at a time: callers serialise.
#pragma once

#include <cstdint>

#include "vekgfx/export.h"
#include "vekplatform/io/archive_creator.h"
#include "vekplatform/text/string.h"

class IUDI;

/// Told how far a play is.
class VEKGFX_API IRTFProgress {
public:
    virtual ~IRTFProgress() = default;
    /// `percent` runs from 10 to 100 and never decreases; `reserved` is 0.
    virtual void ReportProgress(int32_t percent, int32_t reserved) = 0;
    /// Called after each report while the document is read, so that the caller may handle its own events.
    virtual void Pump() = 0;
};

struct RTF_PLAYPARAMS {
    IUDI* port = nullptr;
    AbstractFileStream* stream = nullptr;  ///< Read from its position; borrowed.
    IRTFProgress* progress = nullptr;      ///< May be null.
    const void* data = nullptr;            ///< Only for RTF2UDI_PlayRTFFromGlobalMem.
    uint64_t size = 0;
    uint8_t blackAsCmyk = 0;        ///< Makes black in the colour table CMYK 0, 0, 0, 100.
    uint8_t silentFontMapping = 0;  ///< Non-zero keeps the font mapping from asking about missing fonts.
};

/// The results of a play.
inline constexpr uint32_t kRtfPlayed = 0;
inline constexpr uint32_t kRtfFailed = 1;
inline constexpr uint32_t kRtfNotRtf = 2;

/// Plays the document in `params->stream`: 0 played, 1 failed (a message was refused, the input ended inside a
/// destination or the stream cannot be positioned), 2 no stream or not RTF. Nothing is sent for 2.
VEKGFX_API uint32_t RTF2UDI_PlayRTFFromFile(RTF_PLAYPARAMS* params);

/// Plays the `size` bytes at `data` through a temporary file, with the results above; 1 for an empty block. The
/// record's stream field is as it was when the call returns.
VEKGFX_API uint32_t RTF2UDI_PlayRTFFromGlobalMem(RTF_PLAYPARAMS* params);

/// Each converter appends the text of `n` to `out` and returns true, or returns false, with `out` untouched, when `n`
/// lies outside its range.
namespace NumberedListItemGenerator {

using String = TamPlatform::TamStringT<char16_t>;

VEKGFX_API bool iToRoman(unsigned int n, String& out, bool upperCase);          ///< 1 to 9999.
VEKGFX_API bool iToLatin(unsigned int n, String& out, bool upperCase);          ///< a to z, then aa, bb, ...
VEKGFX_API bool iToRussian(unsigned int n, String& out, bool upperCase);        ///< From 1, as iToLatin.
VEKGFX_API bool iToAlifBaTah(unsigned int n, String& out);                      ///< From 1, as iToLatin.
VEKGFX_API bool iToKoreanGanada(unsigned int n, String& out);                   ///< Cyclic.
VEKGFX_API bool iToKatakanaAiueo(unsigned int n, String& out, bool fullWidth);  ///< Cyclic.
VEKGFX_API bool iToKatakanaIroha(unsigned int n, String& out, bool fullWidth);  ///< Cyclic.
VEKGFX_API bool iToZodiac1(unsigned int n, String& out);                        ///< 1 to 10.
VEKGFX_API bool iToZodiac2(unsigned int n, String& out);                        ///< 1 to 12.
VEKGFX_API bool iToCircle(unsigned int n, String& out);                         ///< 1 to 20.
VEKGFX_API bool iToHebrew(unsigned int n, String& out);                         ///< 1 to 1000.
VEKGFX_API bool iToKanjiDB1(unsigned int n, String& out);                       ///< Any n, digit by digit.
VEKGFX_API bool iToKanjiDB2(unsigned int n, String& out);                       ///< 0 to 32767.
VEKGFX_API bool iToKanjiDB3(unsigned int n, String& out);                       ///< 0 to 32767.
VEKGFX_API bool iToTaiwaneseDB2(unsigned int n, String& out, bool simplified);  ///< 0 to 32767.
VEKGFX_API bool iToTaiwaneseDB3(unsigned int n, String& out, bool simplified);  ///< 0 to 32767.
// These take any n, digit by digit, and so does iToKanjiDB1. Each writes the decimal digits of `n` read as a signed
// 32-bit number, so from 2^31 on a minus sign comes first.
VEKGFX_API bool iToHindi(unsigned int n, String& out);
VEKGFX_API bool iToDoubleByte(unsigned int n, String& out);
VEKGFX_API bool iToArabic(unsigned int n, String& out);
/// A zero before 0 to 9.
VEKGFX_API bool iToArabicLeadingZero(unsigned int n, String& out);
/// Writes nothing, for any n.
VEKGFX_API bool iToNothing(unsigned int n, String& out);

}  // namespace NumberedListItemGenerator
