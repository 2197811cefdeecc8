// Drawing a font handle's text on its device context. Positions are in document units, before the handle's matrix.
// Every call fails for a null handle, and those that draw for a handle without a context.
#pragma once

#include <span>

#include "vekplatform/dc/paint_bitmap.h"
#include "vekplatform/dc/types.h"
#include "vekplatform/export.h"
#include "vekplatform/font/font_engine.h"
#include "vekplatform/math/geometry.h"
#include "vekplatform/text/character.h"

/// Pixels get the colour through the text's coverage, smooth as CFMEnableAntiAliasing says. A recorder gets a font
/// and text, or outlines where the text is slanted, stretched or mirrored.
VEKPLATFORM_API bool CFMOutputTextTrans(HACCFONT font, std::span<const CGlbChar> text,
                                        std::span<const tagPOINT> positions, COLORREF color);

/// The same with the colours of `fill`, which lies over the document rectangle `fillRect` as the device shows it.
/// Where it cannot show through the text, as on a recorder, the colour of its middle stands for it.
VEKPLATFORM_API bool CFMOutputTextTransEx(HACCFONT font, std::span<const CGlbChar> text,
                                          std::span<const tagPOINT> positions, const tagRECT& fillRect,
                                          vek::PaintBitmap& fill);

/// Adds the text's coverage to `mask`, whose left-top pixel is the origin of the context's viewport space.
VEKPLATFORM_API bool CFMGetTextMask(HACCFONT font, std::span<const CGlbChar> text, std::span<const tagPOINT> positions,
                                    const vek::PaintPixels& mask);

/// Whether a recorder is given glyph indices, as at first, or characters wherever the text has them.
VEKPLATFORM_API bool CFMGetOutputGlyphs(HACCFONT font);
VEKPLATFORM_API bool CFMSetOutputGlyphs(HACCFONT font, bool glyphs);

/// The face, size and angle as a font of the device-context layer, in document units. The handle owns it.
VEKPLATFORM_API HFONT CFMGetHFONT(HACCFONT font);
