// The comments and prolog that make the PostScript of a duotone an EPS file.
#include <algorithm>
#include <ctime>
#include <utility>

#include "image/assembly.h"
#include "image/postscript/duotone_text.h"
#include "image/stored/duotone_fields.h"
#include "vekgfx/image/duotone_postscript.h"
#include "vekplatform/io/byte_writer.h"
#include "vekplatform/text/encoding.h"
#include "vekplatform/text/numbers.h"

using namespace VekGfx::image;
using ColorSystem::ColorContext;

namespace {

// Builds the header of a duotone EPS in memory and sends it to the stream in one write, so a
// failure while building leaves the stream untouched. The document comments name the inks, and a
// hex dump inside them holds the duotone's settings for reading back. The prolog is optional, but
// its section marks are written either way.
constexpr size_t kHandleFieldBytes = 1026;
// 59 bytes make 118 hex digits, or 119 characters with the leading percent sign.
constexpr size_t kSettingsBytesPerLine = 59;
// asctime_r ends its 24 characters with a newline, which is cut off here because Line ends the
// line itself.
constexpr size_t kDateLength = 24;

std::string LocalTime() {
    const std::time_t now = std::time(nullptr);
    std::tm fields{};
    char text[32] = {};
    if (localtime_r(&now, &fields))
        asctime_r(&fields, text);  // NOLINT(bugprone-unsafe-functions): English names in any locale; 26 bytes
    return std::string(text).substr(0, kDateLength);
}

/// The record from which editors restore the duotone.
std::vector<uint8_t> SettingsRecord(const DUOTONEIUI& duotone, const ColorContext& context) {
    vek::ByteWriter writer;
    // Goes through all of `inks`, whatever `inkCount` says; the count itself follows near the end
    // of the record.
    for (const LINEINFODUO& ink : duotone.inks) {
        const std::span<const HANDLEPOINT> handles = StoredHandles(ink);
        writer.U16(static_cast<uint16_t>(handles.size()));
        // The handles are padded to a field of fixed width: 40 bytes of them are followed by 986
        // zeros. They must not exceed the field, since the unsigned subtraction would wrap.
        writer.Bytes(handles.data(), handles.size_bytes()).Zeros(kHandleFieldBytes - handles.size_bytes());
        writer.Bytes(ink.curve.data(), sizeof ink.curve);
        CLR_COLORSPEC_125X color;
        ink.color.SaveIn12(color, context);
        writer.Bytes(color.ToBytes());
    }
    for (const DUOTONEIUI::OverprintEntry& entry : duotone.overprintColors)
        writer.Bytes(entry);
    return writer.U32(duotone.inkCount).U32(duotone.useOverprintColors).Take();
}

void AddSettings(ProgramText& text, std::span<const uint8_t> record) {
    // Printf reduces the doubled percent sign to one, which matches the closing mark. The size
    // counts bytes, not hex digits: a record of 130 gives lines of 59, 59 and 12.
    text.Line(vek::Printf("%%BrivoBegin: %zu", record.size()));
    for (size_t start = 0; start < record.size(); start += kSettingsBytesPerLine)
        text.Add("%").Hex(record.subspan(start, std::min(kSettingsBytesPerLine, record.size() - start))).Line();
    text.Line("%BrivoEnd");
}

/// A line for each custom ink: the keyword or the mark of a continuation, what `describe` says, and the name.
template <typename Describe>
void AddCustomInks(ProgramText& text, std::span<const PrintingInk> inks, std::string_view keyword, Describe describe) {
    for (const PrintingInk& ink : inks) {
        // The exchange hands out the keyword once and the continuation mark from then on. Without
        // custom inks nothing is written, not even the keyword.
        if (ink.isCustom())
            text.Add(std::exchange(keyword, "%%+")).Add(describe(ink)).Add(" (").Add(CommentText(ink.name)).Line(")");
    }
}

void AddInkComments(ProgramText& text, std::span<const PrintingInk> inks) {
    text.Add("%%DocumentProcessColors:");
    for (const PrintingInk& ink : inks) {
        if (!ink.isCustom())
            text.Add(" ").Add(ink.name);
    }
    text.Line();
    AddCustomInks(text, inks, "%%DocumentCustomColors:", [](const PrintingInk&) { return ""; });
    // Amounts are printed as fractions of kFullInk, so full ink reads 1.00. Dividing by a double
    // keeps lesser amounts from becoming 0.
    AddCustomInks(text, inks, "%%CMYKCustomColor:", [](const PrintingInk& ink) {
        std::string values;
        for (const uint8_t amount : ink.cmyk)
            values += vek::Printf(" %3.2f", amount / double{kFullInk});
        return values;
    });
}

bool WriteEpsHeader(const UDIIMG& image, const TamUtils::Stream& stream, std::u16string_view creator,
                    const ColorContext& context, bool withProlog) {
    const std::vector<PrintingInk> inks = PrintingInksOf(*image.duotone, context);
    if (inks.empty())
        return false;
    const std::string size = SizeInPoints(UDIIMGGetBaseImage(&image));
    ProgramText text;
    text.Line("%!PS-Adobe-3.0 EPSF-3.0");
    text.Add("%%Creator: ").Line(CommentText(TamUtils::DataEncoding::AnsiEncode(creator)));
    text.Line("%%Title: Duotone");
    text.Add("%%CreationDate: ").Line(LocalTime());
    text.Add("%%BoundingBox: 0 0 ").Line(size);
    text.Add("%%HiResBoundingBox: 0 0 ").Line(size);
    text.Line("%%SuppressDotGainCompensation");
    AddInkComments(text, inks);
    AddSettings(text, SettingsRecord(*image.duotone, context));
    text.Lines({"%%EndComments", "%%BeginProlog"});
    // If the data file cannot be added, "@sv" is left out too and the header is still written.
    if (withProlog && text.AddDataFile(u"prolog.ps"))
        text.Line("@sv");
    text.Lines({"%%EndProlog", "%%BeginSetup", "%%EndSetup"});
    return stream.Write(text.view());
}

}  // namespace

bool DUOWriteDuotoneEPSHeader(const UDIIMG* image, TamUtils::Stream stream, std::u16string_view creator,
                              const ColorContext& context, bool withProlog) {
    // The base is checked first, so `image` is dereferenced only once it is known to have one.
    if (!UDIIMGGetBaseImage(image) || !image->duotone)
        return false;
    return VekGfx::GuardedOr(false, [&] { return WriteEpsHeader(*image, stream, creator, context, withProlog); });
}
