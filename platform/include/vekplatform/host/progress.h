// How long work tells its caller how far it is, and learns that it should stop.
#pragma once

#include <cstdint>

#include "vekplatform/export.h"

namespace TamUtl {

class VEKPLATFORM_API ITaskProgress {
public:
    virtual ~ITaskProgress() = default;

    /// `percent` runs from 0 to 100.
    virtual void ReportProgress(uint32_t percent) = 0;

    virtual bool IsCancelled() = 0;
};

}  // namespace TamUtl
