/*
 * Converts between the value bytes of a colour and ProcessColor, the 8-bit channels of a working
 * model. Decode picks the reading by colour type, and EncodeValue writes the same layouts back
 * without changing the model. Types that are formulas, such as Hsb or Xyz, pass through RGB or Lab
 * on the way. Palette types are looked up, their base colour goes through Decode again, and
 * MixWithPaper thins the result to the density asked for. Six-ink colours are folded into CMYK, a
 * step that CmykToSixInks does not undo.
 */
#include "color/process_color.h"

#include "color/color_formulas.h"
#include "vekplatform/color/palette_manager.h"
#include "vekplatform/math/rounding.h"

namespace vek::color {
namespace {

using Value = CLR_COLORSPEC::Value;

// The two extra inks of a six-ink press, as well as CMYK can show them.
constexpr Channels kOrangeInk{0, 153, kFull, 0};
constexpr Channels kGreenInk{230, 0, 179, 0};

// 65535 / 255 is 257, so the byte b stands for the word b * 257, whose two halves are both b.
constexpr int kWordsPerByte = 257;

// Rounds to the nearest byte: 128 gives 256 / 257 = 0, and 129 gives 257 / 257 = 1. The sum is an
// int, so 65535 does not wrap and comes out as 255.
uint8_t WordToByte(uint16_t word) {
    return static_cast<uint8_t>((word + kWordsPerByte / 2) / kWordsPerByte);
}

// The operand is widened to int before ~, and the cast keeps the low byte, which is 255 - value.
uint8_t Complement(uint8_t value) {
    return static_cast<uint8_t>(~value);
}

/// Turns a signed a or b into one around 128, and back.
uint8_t FlipSign(uint8_t value) {
    // Toggling the top bit equals adding 128 modulo 256: -128 becomes 0, 0 becomes 128 and 127
    // becomes 255.
    return value ^ kLabNeutral;
}

ProcessColor RgbColor(const Channels& channels, uint8_t alpha = kFull) {
    return {ColorModel::Rgb, channels, alpha};
}

// The density of `color` is applied after its base colour is decoded, so a base with a density of
// its own is thinned twice. A missing entry and an undecodable base both end as black ink, thinned
// in the same way.
ProcessColor DecodePaletteColor(const CLR_COLORSPEC& color) {
    const WClrPaletteEntry* entry = WClrPaletteMgr::Instance()->FindEntry(color);
    const std::optional<ProcessColor> base = entry ? Decode(entry->baseColor) : std::nullopt;
    return MixWithPaper(base.value_or(ProcessColor{ColorModel::Cmyk, {0, 0, 0, kFull}}), color.GetDensity());
}

Value HueValue(double hue, double second, double third) {
    // Rounding can reach a full turn, which the remainder brings back to 0.
    const int degrees = Round(hue) % static_cast<int>(kFullTurn);
    // A hue above 255 needs two bytes, low byte first: 300 is stored as 44, 1. Decode reads the
    // pair as word 0, which is why the two fractions start at byte 2.
    return {static_cast<uint8_t>(degrees), static_cast<uint8_t>(degrees >> 8), FractionToByte(second),
            FractionToByte(third)};
}

Value ChannelValue(const Channels& channels) {
    return {channels[0], channels[1], channels[2], channels[3]};
}

}  // namespace

// Moves each channel from paper towards the colour, so the model decides the direction: 200 at 50
// percent becomes 100 in CMYK, and 55 becomes 155 in RGB. Alpha is kept. Unused channels stay zero
// because paper is zero there too.
ProcessColor MixWithPaper(ProcessColor color, int percent) {
    const Channels paper = Paper(color.model);
    const double ratio = std::clamp(percent, 0, kFullPercent) / double{kFullPercent};
    for (size_t i = 0; i < paper.size(); ++i)
        color.channels[i] = Mix(paper[i], color.channels[i], ratio);
    return color;
}

// Multiplies the light that each ink lets through, so coverage cannot pass 255. Full orange alone
// gives magenta 153; over magenta 100 the light is 155 * 102 / 255 = 62, which makes magenta 193
// and not 253.
Channels SixInksToCmyk(const uint8_t* inks) {
    Channels cmyk{inks[kSixCyan], inks[kSixMagenta], inks[kSixYellow], inks[kSixBlack]};
    for (size_t i = 0; i < cmyk.size(); ++i) {
        cmyk[i] = Overprint(cmyk[i], Multiply(kOrangeInk[i], inks[kSixOrange]), 0);
        cmyk[i] = Overprint(cmyk[i], Multiply(kGreenInk[i], inks[kSixGreen]), 0);
    }
    return cmyk;
}

// The two arrays must be separate: cyan is written to index 3, where `cmyk` still holds black.
void CmykToSixInks(const uint8_t* cmyk, uint8_t* inks) {
    inks[kSixCyan] = cmyk[0];
    inks[kSixMagenta] = cmyk[1];
    inks[kSixYellow] = cmyk[2];
    inks[kSixBlack] = cmyk[3];
    inks[kSixOrange] = 0;
    inks[kSixGreen] = 0;
}

std::optional<ProcessColor> Decode(const CLR_COLORSPEC& color) {
    const Value& v = color.GetValue();
    const auto fraction = [&](size_t index) { return v[index] / double{kFull}; };
    const auto hue = [&] { return static_cast<double>(color.GetValueWord(0)); };
    // For 16-bit types, where `word` counts pairs of bytes and not single bytes.
    const auto narrowed = [&](int word) { return WordToByte(color.GetValueWord(word)); };

    switch (color.GetType()) {
        case ClrColorType::Rgb: return RgbColor({v[0], v[1], v[2]});
        case ClrColorType::Bgra: return RgbColor({v[0], v[1], v[2]}, v[3]);
        case ClrColorType::Rgba: return RgbColor({v[2], v[1], v[0]}, v[3]);
        // Word 0 is not a channel here; the three channels start at word 1, and EncodeValue writes
        // word 0 as zero.
        case ClrColorType::Rgb16: return RgbColor({narrowed(1), narrowed(2), narrowed(3)});
        // Cyan is the complement of red, and red is the last of the B, G, R channels, so the order
        // is reversed as well.
        case ClrColorType::Cmy: return RgbColor({Complement(v[2]), Complement(v[1]), Complement(v[0])});
        case ClrColorType::Hsb: return RgbColor(HsbToRgb({hue(), fraction(2), fraction(3)}));
        case ClrColorType::Hls: return RgbColor(HlsToRgb({hue(), fraction(2), fraction(3)}));
        case ClrColorType::Yiq: return RgbColor(YiqToRgb({v[0], v[1], v[2]}));
        // These bytes are percents: 50 becomes (50 * 255 + 50) / 100 = 128, and values above 100
        // count as 100.
        case ClrColorType::Cmyk:
            return ProcessColor{ColorModel::Cmyk,
                                {PercentToByte(v[0]), PercentToByte(v[1]), PercentToByte(v[2]), PercentToByte(v[3])}};
        case ClrColorType::Cmyk255:
        case ClrColorType::Cmyk255Alt: return ProcessColor{ColorModel::Cmyk, {v[0], v[1], v[2], v[3]}};
        case ClrColorType::SixInk: return ProcessColor{ColorModel::Cmyk, SixInksToCmyk(&v[kSixInkOffset])};
        case ClrColorType::Registration: return ProcessColor{ColorModel::Cmyk, Solid(ColorModel::Cmyk)};
        case ClrColorType::Gray:
        case ClrColorType::BlackWhite: return ProcessColor{ColorModel::Grayscale, {color.GetGray()}};
        case ClrColorType::Gray16: return ProcessColor{ColorModel::Grayscale, {narrowed(0)}};
        case ClrColorType::Lab: return ProcessColor{ColorModel::Lab, {v[0], FlipSign(v[1]), FlipSign(v[2])}};
        case ClrColorType::LabOffset: return ProcessColor{ColorModel::Lab, {v[0], v[1], v[2]}};
        case ClrColorType::Xyz: return ProcessColor{ColorModel::Lab, XyzToLab({v[0], v[1], v[2]})};
        case ClrColorType::UserInk: return MixWithPaper(RgbColor({v[2], v[1], v[0]}), color.GetDensity());
        case ClrColorType::PaletteSpot:
        case ClrColorType::SpotHex:
        case ClrColorType::Spot:
        case ClrColorType::NamedInk:
        case ClrColorType::Index: return DecodePaletteColor(color);
        default: return std::nullopt;
    }
}

// Only rewrites channels, so a `type` of another model would have its bytes misread as that
// model's channels.
Value EncodeValue(const ProcessColor& color, ClrColorType type) {
    const Channels& c = color.channels;
    switch (type) {
        case ClrColorType::Bgra: return {c[0], c[1], c[2], color.alpha};
        case ClrColorType::Rgba: return {c[2], c[1], c[0], color.alpha};
        // Each byte fills both halves of its word, which multiplies it by 257, so WordToByte gets
        // exactly the same byte back.
        case ClrColorType::Rgb16: return {0, 0, c[0], c[0], c[1], c[1], c[2], c[2]};
        case ClrColorType::Cmy: return {Complement(c[2]), Complement(c[1]), Complement(c[0])};
        case ClrColorType::Hsb: {
            const Hsb hsb = RgbToHsb(c);
            return HueValue(hsb.hue, hsb.saturation, hsb.brightness);
        }
        case ClrColorType::Hls: {
            const Hls hls = RgbToHls(c);
            return HueValue(hls.hue, hls.lightness, hls.saturation);
        }
        case ClrColorType::Yiq: return ChannelValue(RgbToYiq(c));
        case ClrColorType::Cmyk:
            // 128 becomes (128 * 100 + 127) / 255 = 50, so a 50 percent ink survives Decode and
            // this step.
            return {ByteToPercent(c[0]), ByteToPercent(c[1]), ByteToPercent(c[2]), ByteToPercent(c[3])};
        case ClrColorType::SixInk: {
            // Zeroed first because the inks start at byte kSixInkOffset and the bytes before them
            // are not written.
            Value value{};
            CmykToSixInks(c.data(), &value[kSixInkOffset]);
            return value;
        }
        // Grey from 128 up becomes 1, and up to 127 it becomes 0.
        case ClrColorType::BlackWhite: return {static_cast<uint8_t>(c[0] > kFull / 2)};
        case ClrColorType::Gray16: return {c[0], c[0]};
        case ClrColorType::Lab: return {c[0], FlipSign(c[1]), FlipSign(c[2])};
        case ClrColorType::Xyz: return ChannelValue(LabToXyz(c));
        // Types whose bytes are the channels themselves, such as Cmyk255, Gray and LabOffset.
        default: return ChannelValue(c);
    }
}

}  // namespace vek::color
