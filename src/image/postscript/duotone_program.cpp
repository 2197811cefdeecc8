// The PostScript that prints a duotone. It carries the grey levels once, and three ways to ink them, of which the
// printer picks one: a transfer function for each separation, transfer functions for a composite in process colours or
// grey, and a colour space of the inks themselves. data/duotone.ps has the other half of the story.
#include <algorithm>

#include "image/assembly.h"
#include "image/postscript/duotone_text.h"
#include "vekgfx/image/duotone_postscript.h"
#include "vekplatform/math/rounding.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/text/numbers.h"

using namespace VekGfx::image;
using ColorSystem::ColorContext;
using vek::Printf;

namespace {

using Inks = std::span<const PrintingInk>;

constexpr int kTransferSteps = 40;
constexpr int kTransferScale = 1000;
constexpr int kValuesPerLine = 10;
constexpr int kProcessComponents = 4;
constexpr size_t kTableEntriesPerLine = 32;
constexpr int32_t kGrayBits = 8;

/// Stands for "this function, then the one in force"; the code that follows it puts the two in.
constexpr std::string_view kChainTemplate = "{temp1 exec temp2 exec}";

float AmountAt(const PrintingInk& ink, int level) {
    return static_cast<float>(ink.line->curve[level]);
}

/// A procedure that interpolates between 41 samples. `inkAt(level)` is the ink, in thousandths, at a curve level.
template <typename InkAt>
void AddTransfer(ProgramText& text, InkAt inkAt) {
    text.Line("{mark 1000");
    for (int step = 0; step <= kTransferSteps; ++step) {
        const int ink = std::min(vek::Round(inkAt(kFullInk * step / kTransferSteps)), kTransferScale);
        text.Add(Printf("%d ", kTransferScale - ink));
        if (step > 0 && step % kValuesPerLine == 0)
            text.Line();
    }
    text.Lines({"44 -1 roll 40 mul dup floor cvi", "dup 3 1 roll sub exch dup",
                "3 add index exch 2 add index dup 4 1 roll", "sub mul add 1000 div 44 1 roll cleartomark", "} bind"});
}

void AddTransferInstallation(ProgramText& text) {
    text.Lines({kChainTemplate, "dup 0 4 -1 roll put dup 2 PexorGetTransfer put", "PexorSetTransfer"});
}

/// Sets InkNum: 0 for a composite, the number of the ink whose plate is being printed, or -1 for any other plate.
void AddInkSelection(ProgramText& text, Inks inks) {
    text.Lines({"SepNum 0 eq SepNum 5 eq or {/InkNum 0 def} ", "{/InkNum -1 def"});
    int number = 0;
    for (const PrintingInk& ink : inks) {
        if (ink.isCustom()) {
            text.Line("/findcmykcustomcolor where {pop").Add("0.1 0.1 0.1 0.1 ").Line(StringLiteral(ink.name));
            text.Lines(
                {"findcmykcustomcolor 1 setcustomcolor", "PexorGetGray 0 eq SepNum 6 eq and", "} {false} ifelse"});
        } else {
            text.Line(Printf("SepNum %d eq", ink.processIndex));
        }
        text.Line(Printf("{/InkNum %d store} if", ++number));
    }
    text.Line("} ifelse");
}

void AddSeparationTransfers(ProgramText& text, Inks inks) {
    text.Line("InkNum 0 gt {");
    int number = 0;
    for (const PrintingInk& ink : inks) {
        text.Line(Printf("InkNum %d eq {", ++number));
        AddTransfer(text, [&](int level) { return AmountAt(ink, level) / kFullInk * kTransferScale; });
        text.Line("} if");
    }
    AddTransferInstallation(text);
    text.Line("} if");
}

void AddProcessTransfers(ProgramText& text, Inks inks) {
    for (int component = 0; component < kProcessComponents; ++component) {
        AddTransfer(text, [&](int level) {
            float paper = 1;
            for (const PrintingInk& ink : inks)
                paper *= 1 - AmountAt(ink, level) * ink.cmyk[component] / kFullInk / kFullInk;
            return (1 - paper) * kTransferScale;
        });
    }
    text.Line("systemdict /currentcolortransfer get exec");
    for (const int depthOfProcedure : {11, 10, 9, 8})
        text.Line(kChainTemplate).Line(Printf("dup 0 %d -1 roll put dup 2 7 -1 roll put", depthOfProcedure));
    text.Line("systemdict /setcolortransfer get exec");
}

/// In grey the heaviest ink decides, and every ink but a white one counts as black.
void AddGrayTransfer(ProgramText& text, Inks inks) {
    AddTransfer(text, [&](int level) {
        float heaviest = 0;
        for (const PrintingInk& ink : inks)
            heaviest = std::max(heaviest, ink.gray == UINT8_MAX ? 0 : AmountAt(ink, level));
        return heaviest * kTransferScale / kFullInk;
    });
    AddTransferInstallation(text);
}

void AddCompositeTransfers(ProgramText& text, Inks inks) {
    text.Lines({"get_simulate_devicen not Level3 InkNum 0 eq and not and {", "InkNum 0 eq IsColorDevice and {"});
    AddProcessTransfers(text, inks);
    text.Lines({"}", "{"});
    AddGrayTransfer(text, inks);
    text.Lines({"} ifelse", "}if"});
}

/// The amounts of all inks for each pixel value, from black to white.
void AddLookupTable(ProgramText& text, Inks inks) {
    std::vector<uint8_t> table;
    for (int level = kFullInk; level >= 0; --level) {
        for (const PrintingInk& ink : inks)
            table.push_back(vek::Saturate<uint8_t>(ink.line->curve[level]));
    }
    text.Line("/DuotoneColorLookUpTable").Add("<").Hex(table, kTableEntriesPerLine).Line("> def");
}

/// From the amounts of the inks to CMYK. Each result is rolled below the amounts and the results before it.
void AddTintTransform(ProgramText& text, Inks inks) {
    const auto count = static_cast<int>(inks.size());
    text.Add(" { ");
    for (int done = 0; done < kProcessComponents; ++done) {
        text.Add(" 1.0");
        for (int i = 0; i < count; ++i) {
            const double share = inks[i].solidCmyk[kProcessComponents - 1 - done] / double{kFullInk};
            text.Line(Printf(" %i index %.3f mul 1.0 exch sub mul", count - i, share));
        }
        text.Line(Printf(" 1.0 exch sub %i 1 roll", count + done + 1));
    }
    for (int i = 0; i < count; ++i)
        text.Add(" pop");
    text.Add(" } ");
}

void AddColorSpace(ProgramText& text, Inks inks) {
    text.Add("[ ");
    for (const PrintingInk& ink : inks)
        text.Add(StringLiteral(ink.name)).Add(" ");
    text.Line("]").Add(" ");
    AddTintTransform(text, inks);
    text.Line(Printf(" /DocCmykSpace %zu create_devicen_colorspace", inks.size()));
}

bool WriteHeader(const UDIIMG& image, const TamUtils::Stream& stream, const ColorContext& context) {
    const std::vector<PrintingInk> inks = PrintingInksOf(*image.duotone, context);
    const _RIMAGE* base = UDIIMGGetBaseImage(&image);
    ProgramText text;
    text.Line(Printf("%%ImageData: %d %d 8 1 %u %u %d 2 \"beginimage\"", RIPGetWidth(base), RIPGetHeight(base),
                     RIPGetHRes(base), RIPGetVRes(base), RIPGetWidth(base)));
    if (inks.empty() || !text.AddDataFile(u"duotone.ps"))
        return false;
    text.Line();
    AddInkSelection(text, inks);
    AddSeparationTransfers(text, inks);
    AddCompositeTransfers(text, inks);
    text.Line("gsave");
    AddLookupTable(text, inks);
    AddColorSpace(text, inks);
    return stream.Write(text.view());
}

bool WriteBody(const _RIMAGE* gray, const TamUtils::Stream& stream, bool isEPS) {
    const int32_t width = RIPGetWidth(gray);
    const int32_t height = RIPGetHeight(gray);
    ProgramText text;
    if (isEPS)
        text.Add(SizeInPoints(gray)).Line(" scale");
    text.Line(Printf("%%BeginBinary: %u", RIPGetDataSize(gray))).Line(Printf("%d %d DuotoneBitmap ", height, width));
    for (int32_t y = height - 1; y >= 0; --y) {
        if (!stream.Write(text.Hex(std::span(RIPGetImageDataPtr(gray, 0, y), width)).view()))
            return false;
        text.Clear();
    }
    return stream.Write(text.Lines({"%EndBinary", "grestore end", "grestore"}).view());
}

}  // namespace

bool DUOWriteDuotoneHeaderToPostscript(const UDIIMG* image, TamUtils::Stream stream, const ColorContext& context) {
    if (!UDIIMGGetBaseImage(image) || !image->duotone)
        return false;
    return VekGfx::GuardedOr(false, [&] { return WriteHeader(*image, stream, context); });
}

bool DUOWriteDuotoneBodyToPostscript(const UDIIMG* image, TamUtils::Stream stream, const ColorContext&, bool isEPS) {
    const _RIMAGE* base = UDIIMGGetBaseImage(image);
    if (RIPGetBitsPerPlane(base) != kGrayBits)
        return false;
    return VekGfx::GuardedOr(false, [&] { return WriteBody(base, stream, isEPS); });
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): the interface takes the stream by value
bool DUOWriteDuotoneImageToPostscript(const UDIIMG* image, TamUtils::Stream stream, const ColorContext& context,
                                      bool isEPS) {
    return DUOWriteDuotoneHeaderToPostscript(image, stream, context) &&
           DUOWriteDuotoneBodyToPostscript(image, stream, context, isEPS);
}

bool DUOWriteHexLines(TamUtils::Stream stream, const uint8_t* data, size_t count) {
    return count == 0 || VekGfx::GuardedOr(false, [&] {
               return stream.Write(ProgramText().Hex({data, count}).view());
           });
}
