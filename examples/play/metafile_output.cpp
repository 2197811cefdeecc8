// Metafiles: the metafile ports record the drawing through a recording context, at 96 pixels to the inch.
#include <vector>

#include "formats.h"
#include "vekgfx/core/graphic_state.h"
#include "vekgfx/port/port_type.h"
#include "vekplatform/dc/cgi.h"
#include "vekplatform/dc/metafile.h"
#include "vekplatform/math/rect.h"
#include "vekplatform/text/encoding.h"

namespace play {
namespace {

constexpr double kUnitsPerPixel = 254000.0 / 96;

/// Plays the input into a port of `type` on a recording context, which is handed back for closing.
void Record(Input& input, HDC recorder, UDIPORT_TYPE type) {
    const vek::OwnedCgiDC dc(CgiAttachHDC(recorder));
    if (!dc)
        throw Failure("cannot record a metafile");
    const tagRECT bounds = input.Bounds();
    CgiSetMapMode(dc.get(), MM_ANISOTROPIC);
    CgiSetWindowOrg(dc.get(), bounds.left, bounds.top);
    CgiSetWindowExt(dc.get(), TamMath::GetRectWidth(bounds), -TamMath::GetRectHeight(bounds));
    CgiSetViewportExt(dc.get(), TamMath::GetRectWidth(bounds) / kUnitsPerPixel,
                      TamMath::GetRectHeight(bounds) / kUnitsPerPixel);
    TOV_GRAPHICSTATE state;
    TOVInitGraphicState(&state, dc.get());
    state.portRect = bounds;
    PlayAndClose(input, OpenPort(type, &state));
}

}  // namespace

void WriteEmf(Input& input, const Options& /*options*/, const std::string& path) {
    // The engine's own players know a metafile of the engine by this description, and then take its clips as it
    // meant them.
    const HDC recorder = CreateEnhMetaFileW(nullptr, nullptr, u"PexorEMF");
    if (!recorder)
        throw Failure("cannot record a metafile");
    Record(input, recorder, UDIPORT_EMF);
    const HENHMETAFILE metafile = CloseEnhMetaFile(recorder);
    const HENHMETAFILE written =
        metafile ? CopyEnhMetaFileW(metafile, TamUtils::DataEncoding::Utf8Decode(path).c_str()) : nullptr;
    DeleteEnhMetaFile(metafile);
    if (!written)
        throw Failure("cannot write " + path);
    DeleteEnhMetaFile(written);
}

void WriteWmf(Input& input, const Options& /*options*/, const std::string& path) {
    const HDC recorder = CreateMetaFileW();
    if (!recorder)
        throw Failure("cannot record a metafile");
    Record(input, recorder, UDIPORT_WMF);
    const HMETAFILE metafile = CloseMetaFile(recorder);
    const HMETAFILE written =
        metafile ? CopyMetaFileW(metafile, TamUtils::DataEncoding::Utf8Decode(path).c_str()) : nullptr;
    DeleteMetaFile(metafile);
    if (!written)
        throw Failure("cannot write " + path);
    DeleteMetaFile(written);
}

}  // namespace play
