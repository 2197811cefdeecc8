// The service that may forbid the drawing of an image.
#pragma once

#include <cstdint>

#include "vekplatform/export.h"

struct _RIMAGE;

namespace Siv {

class VEKPLATFORM_API WSIVManager {
public:
    virtual ~WSIVManager() = default;

    /// Whether the raster may be drawn. Unless a host overrides this, every one may.
    virtual bool IsImageAllowed(const _RIMAGE& raster);

    /// Follows the verdict on a composite that stood in for `original`, with the composite's raster flags.
    virtual void NoteScreenedComposite(const _RIMAGE& original, uint32_t compositeFlags);

    static WSIVManager& GetInstance();

    /// Puts the host's service, which stays the host's, in place of the default; null brings the default back.
    static void SetInstance(WSIVManager* manager);
};

}  // namespace Siv
