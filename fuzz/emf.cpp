// Enhanced metafiles: the record walk, and playing them onto pixels.
#include "harness/target.h"
#include "support/platform/device.h"
#include "vekplatform/dc/metafile.h"
#include "vekplatform/dc/metafile_format.h"

VEKGFX_FUZZ_TARGET(emf) {
    vek::metafile::WalkEmf(bytes, [](const vek::metafile::Record&) { return true; });
    const HENHMETAFILE metafile = SetEnhMetaFileBits(bytes);
    if (!metafile)
        return;
    support::PixelDevice device(40, 30);
    PlayEnhMetaFile(device.handle(), metafile, {0, 0, 40, 30});
    DeleteEnhMetaFile(metafile);
}
