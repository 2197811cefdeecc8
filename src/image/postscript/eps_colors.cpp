// The colour comments of placed EPS files, and the spot-ink stand-in that separations print for them.
#include "vekgfx/image/eps_colors.h"

#include <algorithm>
#include <array>
#include <optional>

#include "image/assembly.h"
#include "vekplatform/color/convert.h"
#include "vekplatform/color/device_n.h"
#include "vekplatform/color/palette_manager.h"
#include "vekplatform/io/temp_file.h"
#include "vekplatform/io/text_stream_reader.h"
#include "vekplatform/math/rounding.h"
#include "vekplatform/raster/blit.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/text/encoding.h"
#include "vekplatform/text/numbers.h"

using namespace VekGfx::image;
using ColorSystem::ColorContext;

namespace {

using Names = std::vector<std::u16string>;

// Reads the structured comments of an EPS file for its ink names and colours, and builds a
// spot-colour image from the file's preview with them. ParseComments walks the whole file line by
// line, and AddComment sorts what it finds into an EpsColorInfo. UDIIMGGetEpsColorInformation
// keeps that result on the image, so a successful parse is not repeated.
// UDIIMGConvertEpsPreviewToDeviceN starts from the stored result and gives each custom ink that
// has a usable colour a plate of its own.
enum class Comment { Other, CustomNames, ProcessNames, CmykColor, RgbColor };

constexpr std::pair<std::string_view, Comment> kKeywords[] = {
    {"%%DocumentCustomColors:", Comment::CustomNames},
    {"%%DocumentProcessColors:", Comment::ProcessNames},
    {"%%CMYKCustomColor:", Comment::CmykColor},
    {"%%RGBCustomColor:", Comment::RgbColor},
};
// ParseComments drops any process name that is not listed here; the comparison is exact, including
// case.
constexpr std::u16string_view kProcessNames[] = {u"Cyan", u"Magenta", u"Yellow", u"Black", u"Red", u"Green", u"Blue"};
constexpr uint8_t kFullPercent = 100;

Names NamesInParentheses(std::u16string_view line) {
    Names names;
    ptrdiff_t depth = 0;
    size_t start = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        // The depth lets a name contain balanced parentheses: "(Blue (dark))" yields "Blue
        // (dark)". The increment has to happen for inner parentheses too, which is why it sits
        // inside the condition.
        if (line[i] == u'(' && depth++ == 0)
            start = i + 1;
        else if (line[i] == u')' && --depth == 0 && i > start)
            names.emplace_back(line.substr(start, i - start));
    }
    return names;
}

Names PlainWords(std::u16string_view line) {
    Names names;
    while (!line.empty()) {
        const std::u16string_view word = line.substr(0, line.find(u' '));
        // The excluded characters drop the keyword and the "%%+" mark, so
        // "%%DocumentProcessColors: Cyan Black" leaves Cyan and Black. Empty words come from
        // repeated blanks.
        if (!word.empty() && word.find_first_of(u"():%") == word.npos)
            names.emplace_back(word);
        // The last word has no blank after it, and removing one character more than the view holds
        // would be undefined.
        line.remove_prefix(std::min(word.size() + 1, line.size()));
    }
    return names;
}

// Other also stands for a comment that is of no interest here; ParseComments needs that answer to
// end a running list.
Comment KindOf(std::string_view line) {
    const auto keyword =
        std::ranges::find_if(kKeywords, [&](const auto& entry) { return line.starts_with(entry.first); });
    return keyword == std::end(kKeywords) ? Comment::Other : keyword->second;
}

/// What lies between the keyword, or the mark of a continuation, and the name.
std::string_view ValueText(std::string_view line) {
    const size_t name = line.find('(');
    if (name == line.npos)
        return {};
    // Cutting before the name comes first, so that a ": " inside the name is not mistaken for the
    // mark. "%%CMYKCustomColor: 0 0.5 1 0 (Orange)" leaves "0 0.5 1 0 ".
    line = line.substr(0, name);
    for (const std::string_view mark : {": ", "%%+ "}) {
        if (const size_t found = line.find(mark); found != line.npos)
            return line.substr(found + mark.size());
    }
    return {};
}

/// `Count` fractions from the line, scaled to 0..`fullScale`.
template <size_t Count>
std::optional<std::array<uint8_t, Count>> ReadComponents(std::string_view line, uint8_t fullScale) {
    std::string_view text = ValueText(line);
    std::array<uint8_t, Count> components{};
    for (uint8_t& component : components) {
        // Each call has to take its number off the front of the text, so that the next one reads
        // the following component. One missing number discards the whole colour.
        const std::optional<double> fraction = vek::ConsumeDouble(text);
        if (!fraction)
            return std::nullopt;
        // Clamping comes before scaling so that the result fits a byte: 1.2 becomes 100 on the
        // percent scale, and 0.2 becomes 51 on the scale to 255.
        component = vek::Round<uint8_t>(static_cast<float>(std::clamp(*fraction, 0.0, 1.0)) * fullScale);
    }
    return components;
}

// A name comment may add many names from one line, while a colour comment describes just the first
// name on its line.
void AddComment(EpsColorInfo& info, Comment kind, std::string_view line) {
    const Names names = UDIIMGSplitEpsColorNames(TamUtils::DataEncoding::AnsiDecode(line));
    if (names.empty())
        return;
    if (kind == Comment::CustomNames || kind == Comment::ProcessNames) {
        (kind == Comment::CustomNames ? info.customNames : info.processNames).insert(names.begin(), names.end());
    } else if (kind == Comment::CmykColor) {
        if (const auto inks = ReadComponents<4>(line, kFullPercent))
            info.cmykColors.emplace(names.front(), std::apply(CLR_COLORSPEC::MakeCMYK, *inks));
    } else if (const auto channels = ReadComponents<3>(line, UINT8_MAX)) {
        info.rgbColors.emplace(names.front(), std::apply(CLR_COLORSPEC::MakeRGB, *channels));
    }
}

bool ParseComments(const TamUtils::Stream& stream, std::shared_ptr<EpsColorInfo>& result) {
    if (!stream.Rewind())
        return false;
    EpsColorInfo info;
    TamUtils::TextStreamReader reader(stream);
    Comment open = Comment::Other;
    for (std::string line; reader.ReadLine(line);) {
        if (!line.starts_with("%%"))
            continue;
        // A "%%+" line continues the comment before it, so it keeps the open kind. After
        // "%%DocumentCustomColors: (Gold)", the line "%%+ (Silver)" adds a second custom name,
        // while an unlisted comment in between would make it ignored.
        if (!line.starts_with("%%+"))
            open = KindOf(line);
        if (open != Comment::Other)
            AddComment(info, open, line);
    }
    // The result is left untouched when nothing was found. The image then still has no
    // information, and the next request parses the file again.
    if (info.processNames.empty() && info.customNames.empty() && info.cmykColors.empty() && info.rgbColors.empty())
        return false;
    // A list announced as "(atend)" yields the name "atend", which this removes from the process
    // names.
    std::erase_if(info.processNames,
                  [](const std::u16string& name) { return !std::ranges::count(kProcessNames, name); });
    result = std::make_shared<EpsColorInfo>(std::move(info));
    return true;
}

std::optional<CLR_COLORSPEC> SpotColorOf(const EpsColorInfo& info, const std::u16string& name,
                                         const ColorContext& context) {
    // The look stays invalid when the file gives the name no colour, and the ink is then left out.
    // A CMYK definition takes precedence over an RGB one.
    CLR_COLORSPEC look;
    if (const auto cmyk = info.cmykColors.find(name); cmyk != info.cmykColors.end())
        look = cmyk->second;
    else if (const auto rgb = info.rgbColors.find(name); rgb != info.rgbColors.end())
        WClrConvert::ConvertColorSpec(look, ClrColorType::Cmyk255, rgb->second, context);
    return look.IsInvalid() ? std::nullopt : WClrPaletteMgr::Instance()->FindOrAddSpotColor(name, look);
}

/// Ink wherever the preview is dark.
vek::RasterPtr InkPlateOf(const _RIMAGE* preview, const ColorContext& context) {
    vek::RasterPtr plate = ConvertRaster(preview, kRasterGray, context);
    // Gray is 0 for black, but a plate holds amounts of ink, so the plate is inverted onto itself:
    // gray 40 becomes ink 215.
    return RIPStretchBlitInContext(nullptr, plate.get(), plate.get(), kRopNotSource) ? std::move(plate) : nullptr;
}

ImagePtr SpotImageFor(const EpsColorInfo& info, const _RIMAGE* preview, const ColorContext& context) {
    WClrColorSpaceDeviceN space;
    space.EnableUniqueColorPlates(true);
    Plates plates;
    if (!info.processNames.empty()) {
        // Colours in the space and entries in the plate list correspond by position, so both grow
        // together. The preview itself serves as the plate for all process inks.
        space.AddColorPlate(CLR_COLORSPEC::MakeCMYK(kFullPercent, kFullPercent, kFullPercent, kFullPercent), context);
        plates.emplace_back(RIPDuplicateImage(preview));
    }
    const vek::RasterPtr inkPlate = InkPlateOf(preview, context);
    // The preview does not tell where each custom ink prints, so they all receive a copy of the
    // same plate. A plate is added only after the space has accepted its colour; otherwise the
    // later plates would belong to the wrong inks.
    for (const std::u16string& name : info.customNames) {
        const std::optional<CLR_COLORSPEC> spot = SpotColorOf(info, name, context);
        if (spot && inkPlate && space.AddColorPlate(*spot, context) >= 0)
            plates.emplace_back(RIPDuplicateImage(inkPlate.get()));
    }
    return MakeSpotImage(space, std::move(plates), LoneProcessPlate::BecomesOrdinary);
}

}  // namespace

std::vector<std::u16string> UDIIMGSplitEpsColorNames(std::u16string_view line) {
    return VekGfx::GuardedOr(Names(), [&] {
        Names names = NamesInParentheses(line);
        // Plain words count only when no parenthesised name exists: "(Dark Red) Gold" yields just
        // "Dark Red".
        return names.empty() ? PlainWords(line) : names;
    });
}

bool UDIIMGParseEpsColorInfo(TamUtils::Stream stream, std::shared_ptr<EpsColorInfo>& info) {
    return VekGfx::GuardedOr(false, [&] { return ParseComments(stream, info); });
}

std::shared_ptr<EpsColorInfo> UDIIMGGetEpsColorInformation(UDIIMG* image) {
    if (!image)
        return nullptr;
    // The parse result is stored on the image, so this getter can change the image and read a
    // file.
    if (!image->epsColorInfo && image->epsId != 0 && image->linkKind == ImageLink::Eps)
        UDIIMGParseEpsColorInfo(TMPOpenTmpFile(image->epsId), image->epsColorInfo);
    return image->epsColorInfo;
}

UDIIMG* UDIIMGConvertEpsPreviewToDeviceN(UDIIMG* image, const ColorContext& context) {
    const std::shared_ptr<EpsColorInfo> info = UDIIMGGetEpsColorInformation(image);
    // This also covers a null image, for which the information is null.
    if (!info || info->customNames.empty())
        return nullptr;
    return HandOut([&] { return SpotImageFor(*info, UDIIMGGetBaseImage(image), context); });
}
