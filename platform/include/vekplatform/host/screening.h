// The service that may forbid the drawing of an image.
#pragma once

#include "vekplatform/export.h"

struct _RIMAGE;

namespace Siv {

class VEKPLATFORM_API WSIVManager {
public:
    virtual ~WSIVManager() = default;

    /// Whether the raster may be drawn. Unless a host overrides this, every one may.
    virtual bool IsImageAllowed(const _RIMAGE& raster);

    static WSIVManager& GetInstance();

    /// Puts the host's service, which stays the host's, in place of the default; null brings the default back.
    static void SetInstance(WSIVManager* manager);
};

}  // namespace Siv
