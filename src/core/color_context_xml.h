// A colour context as XML, the form in which display lists store it:
//
//     <ColorContext>
//       <ColorProfile id="Rgb">sRGB</ColorProfile>     one for each profile
//       <ColorModel>Rgb</ColorModel>                   the blending model
//       <RenderingIntent>Perceptual</RenderingIntent>
//     </ColorContext>
#pragma once

#include <string_view>

#include "vekplatform/color/color_context.h"
#include "vekplatform/io/xml.h"

namespace VekGfx {

/// The empty document below whose root the display lists save a context, with an empty id.
inline constexpr std::u16string_view kColorContextDocument = u"<?xml version='1.0'?><BUDIColorContext/>";

}  // namespace VekGfx

/// Writes the tree below `parent`, in place of an earlier one. A non-empty `id` tells several contexts apart.
/// False when an element could not be made.
bool SaveColorContextToXml(const WXmlNode& parent, const ColorSystem::ColorContext& context, std::u16string_view id);

/// Sets every known profile of the tree on `context`, and then its model and intent. False, with those two left as
/// they were, when the tree is missing, when its last profile is unknown, or when the model or the intent is.
/// `allProfilesKnown`, when given, tells whether every profile that the tree names was known: only then does the
/// same tree always load the same way, since names are never taken back or given to another profile.
bool LoadColorContextFromXml(const WXmlNode& parent, ColorSystem::ColorContext& context, std::u16string_view id,
                             bool* allProfilesKnown = nullptr);
