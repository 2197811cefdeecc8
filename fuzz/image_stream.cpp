// Images read from a stream in any of its modes, and from the chunks of an archive.
#include "harness/target.h"
#include "vekgfx/core/archive.h"
#include "vekgfx/core/ptr_remapper.h"
#include "vekgfx/image/archive.h"
#include "vekgfx/image/handle.h"
#include "vekgfx/image/stream.h"
#include "vekplatform/color/color_context.h"
#include "vekplatform/io/temp_file.h"

namespace {

void Drop(UDIIMG* image) {
    if (!image)
        return;
    const vek::ScopedTempFile eps(image->epsId);
    UDIIMGDestroy(image);
}

}  // namespace

VEKGFX_FUZZ_TARGET(image_stream) {
    if (bytes.empty())
        return;
    const auto& context = ColorSystem::ColorContext::GetApplicationDefaultColorContext();
    // The first byte says which reader has the rest.
    const auto rest = bytes.subspan(1);
    if (bytes[0] & 1) {
        uint16_t magic = 0;
        bool shortRead = false;
        Drop(UDII_ReadImage(TamUtils::MemStream::OpenOnRef(rest), &magic, context, nullptr, &shortRead));
        return;
    }
    udi::NoPtrRemapper remapper;
    TamUtils::Serialization::StreamIO io(TamUtils::MemStream::OpenOnRef(rest));
    udi::InputArchive archive(remapper, io, {&context});
    UDIIMG* image = nullptr;
    UDIIMGReadFromArchive(image, archive);
    Drop(image);
}
