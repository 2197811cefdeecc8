// The inks that a placed EPS file declares in its comments, and a stand-in for it that has a plate for each.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "vekgfx/image/handle.h"
#include "vekplatform/color/color_spec.h"
#include "vekplatform/io/stream.h"

struct EpsColorInfo {
    std::set<std::u16string> processNames;  ///< Out of Cyan, Magenta, Yellow, Black, Red, Green and Blue.
    std::set<std::u16string> customNames;
    std::map<std::u16string, CLR_COLORSPEC> cmykColors;  ///< What custom inks look like; the first mention counts.
    std::map<std::u16string, CLR_COLORSPEC> rgbColors;
};

/// The names of one comment line: the texts in parentheses or, without any, the words that hold none of "():%".
VEKGFX_API std::vector<std::u16string> UDIIMGSplitEpsColorNames(std::u16string_view line);

/// Reads the whole stream from its start. False, leaving `info` alone, when no comment declares a colour.
VEKGFX_API bool UDIIMGParseEpsColorInfo(TamUtils::Stream stream, std::shared_ptr<EpsColorInfo>& info);

/// What the image's EPS data declares, read once and then kept in the handle; empty when that is nothing.
VEKGFX_API std::shared_ptr<EpsColorInfo> UDIIMGGetEpsColorInformation(UDIIMG* image);

/// A spot-ink image that shows the preview on the plate of each custom ink whose colour is declared, and on a process
/// plate when process inks are. Null when no custom ink is named, or no plate comes of it.
VEKGFX_API UDIIMG* UDIIMGConvertEpsPreviewToDeviceN(UDIIMG* image, const ColorSystem::ColorContext& context);
