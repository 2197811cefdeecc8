// Windows metafiles: the record walk, playing them onto pixels, and their conversion to enhanced ones.
#include "harness/target.h"
#include "support/platform/device.h"
#include "vekplatform/dc/metafile.h"
#include "vekplatform/dc/metafile_format.h"

VEKGFX_FUZZ_TARGET(wmf) {
    vek::metafile::WalkWmf(bytes, [](const vek::metafile::Record&) { return true; });
    if (const HMETAFILE metafile = SetMetaFileBitsEx(bytes)) {
        support::PixelDevice device(40, 30);
        PlayMetaFile(device.handle(), metafile);
        DeleteMetaFile(metafile);
    }
    if (const HENHMETAFILE converted = SetWinMetaFileBits(bytes, nullptr)) {
        support::PixelDevice device(40, 30);
        PlayEnhMetaFile(device.handle(), converted, {0, 0, 40, 30});
        DeleteEnhMetaFile(converted);
    }
}
