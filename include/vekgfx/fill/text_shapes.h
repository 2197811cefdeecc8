// Text for ports that will not draw it as text: as the outlines of its glyphs, or as bars when it is too small to read.
//
// Positions are in text space, which `matrix` maps to the document. Rotations turn each character about its own
// origin, in millionths of a degree.
#pragma once

#include <cstdint>

#include "vekgfx/export.h"
#include "vekplatform/curve/polycurve.h"
#include "vekplatform/font/font_engine.h"
#include "vekplatform/text/character.h"

class IUDI;
struct DISPATTRIB;

/// Whether text of that size is more than 500 device pixels high. False for a null port, and for the ports that store
/// or hand on their text.
VEKGFX_API bool UDIShouldConvertTextToCurves(void* port, int32_t size, const MATRIX& matrix);

/// The outline of one character or glyph index in document units, as one letter; empty when the font gives none.
VEKGFX_API VekCrv::Polycurve CTEXTGetCharOutline(HACCFONT font, CGlbChar character, int32_t rotation,
                                                 const MATRIX& matrix, tagPOINT position);

/// Sends each character that may be visible as a poly-curve under the winding rule, with the bundle and the boxes
/// given; a null `secondBox` stands for `box`. 1, or 0 as soon as the port refuses one.
VEKGFX_API int CTEXTRenderCharsAsPolyCurves(IUDI* port, HACCFONT font, const TXT_FontInfo* info,
                                            const CGlbChar* characters, uint32_t count, const tagPOINT* positions,
                                            const MATRIX& matrix, int32_t rotation, DISPATTRIB* attrib, tagRECT* box,
                                            tagRECT* secondBox = nullptr);

/// 1 when the em is at most `threshold` device pixels high or wide, else 0.
VEKGFX_API int CTEXTIsTextTooSmall(IUDI* port, const TXT_FontInfo* info, const MATRIX& matrix, int32_t threshold);

/// Draws a bar through each stretch of characters on one line: filled in the colour of a uniform fill and in black for
/// any other fill, or else as a line in the outline's colour. 1, or 0 when the font cannot measure the characters.
VEKGFX_API int CTEXTRenderCharsAsBars(IUDI* port, HACCFONT font, const TXT_FontInfo* info, const CGlbChar* characters,
                                      uint32_t count, const tagPOINT* positions, const MATRIX& matrix,
                                      const DISPATTRIB* attrib);
