// The colour context and the colour style sheet, which the file keeps as text: XML and JSON.
#pragma once

#include <memory>

#include "displaylist/tagged/field_forms.h"
#include "vekgfx/core/payload/color_context.h"
#include "vekplatform/color/color_style_sheet.h"

namespace udi::tagged {

void SaveColorContext(FormWriter& io, const UDI_COLORCONTEXT& record);
/// A text that is not a colour context leaves the record's context as it is; only a failed read fails.
void LoadColorContext(FormReader& io, UDI_COLORCONTEXT& record);

/// A null sheet is written as the empty text.
void SaveStyleSheet(FormWriter& io, const TamClr::ColorStyleSheet* sheet);
/// Null for an empty text or one that is not a sheet; only a failed read fails the archive.
std::unique_ptr<TamClr::ColorStyleSheet> LoadStyleSheet(FormReader& io);

}  // namespace udi::tagged
