// The suite's resource strings, found by identifier.
#pragma once

#include <string>
#include <string_view>

#include "vekplatform/export.h"

namespace TamResources {

/// The face that stands in for a font without a name.
inline constexpr std::u16string_view kDefaultFontNameId = u"cb463858-ab62-4d9a-a8eb-b0e61078e8f1";

/// The text of a resource; empty for an identifier that is not known.
VEKPLATFORM_API std::u16string GetString(std::u16string_view id);

}  // namespace TamResources
