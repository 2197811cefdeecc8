// Every input, output and back end of vekgfx-play is one row here.
#include "formats.h"

#include <algorithm>
#include <cctype>

namespace play {
namespace {

/// They are tried in this order.
constexpr InputFormat kInputs[] = {
    {"the word 'sample', for a built-in document", OpenSample},
    {"an RTF document", OpenRtf},
    {"a text metafile, ending in .orb", OpenOrb},
    {"a display list", OpenDisplayList},
    {"an enhanced metafile", OpenEnhancedMetafile},
    {"a Windows metafile, ending in .wmf", OpenWindowsMetafile},
};

// Endings must be in lower case here, since HasEnding lowers only the characters of the path. The
// first row that fits wins.
constexpr OutputFormat kOutputs[] = {
    {".png", "a picture on white", WritePng},
    {".txt", "the messages, one a line", WriteListing},
    {".orb", "a text metafile", WriteOrb},
    {".zul", "a display list, of the form that --form names", WriteDisplayList},
    {".emf", "an enhanced metafile", WriteEmf},
    {".wmf", "a classic metafile", WriteWmf},
};

// Names are matched exactly, case included, and the usage text shows them in this order.
constexpr PixelPort kPixelPorts[] = {
    {"skia", DrawWithSkia}, {"raster", DrawWithRasterPort}, {"plates", DrawPlates},
    {"gdi", DrawWithGdi},   {"wireframe", DrawWireframe},
};

// For "A.PNG" and ".png" the last four characters are lowered and compared, which gives a match.
// The length test comes first because the subtraction would wrap around for a path shorter than
// the ending. Taking the path's characters as unsigned keeps tolower defined for bytes above 127.
bool HasEnding(std::string_view path, std::string_view ending) {
    return path.size() >= ending.size() &&
           std::ranges::equal(path.substr(path.size() - ending.size()), ending,
                              [](unsigned char given, char wanted) { return std::tolower(given) == wanted; });
}

}  // namespace

// The span views a static table, so it stays valid for the whole run.
std::span<const InputFormat> InputFormats() {
    return kInputs;
}

std::span<const OutputFormat> OutputFormats() {
    return kOutputs;
}

std::span<const PixelPort> PixelPorts() {
    return kPixelPorts;
}

const OutputFormat* FindOutputFormat(std::string_view path) {
    // On an array the search yields a plain pointer, which can be returned as it is; the end
    // pointer becomes null.
    const auto found = std::ranges::find_if(kOutputs, [&](const auto& row) { return HasEnding(path, row.ending); });
    return found != std::end(kOutputs) ? found : nullptr;
}

const PixelPort* FindPixelPort(std::string_view name) {
    const auto found = std::ranges::find(kPixelPorts, name, &PixelPort::name);
    return found != std::end(kPixelPorts) ? found : nullptr;
}

}  // namespace play
