// What the headers of the attribute records share: the names of the archives that store them, and the callbacks
// that visit their colours.
#pragma once

#include "vekplatform/host/delegate.h"

class CLR_COLORSPEC;

namespace ColorSystem {
class ColorContext;
}

namespace TamClr {
class InputArchive;
class OutputArchive;
}  // namespace TamClr

namespace udi {

class InputArchive;
class OutputArchive;

/// Called for each colour of a record. The first false stops the walk and becomes its result.
using ColorEditor = TamUtils::Delegate<bool(CLR_COLORSPEC&)>;
using ColorVisitor = TamUtils::Delegate<bool(const CLR_COLORSPEC&)>;

}  // namespace udi
