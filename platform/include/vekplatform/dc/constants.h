// The numbers of the device-context layer. Metafiles store them, so they are those of the published formats.
#pragma once

#include <cstdint>

// Kinds of object.
inline constexpr uint32_t OBJ_PEN = 1;
inline constexpr uint32_t OBJ_BRUSH = 2;
inline constexpr uint32_t OBJ_DC = 3;
inline constexpr uint32_t OBJ_METADC = 4;
inline constexpr uint32_t OBJ_PAL = 5;
inline constexpr uint32_t OBJ_FONT = 6;
inline constexpr uint32_t OBJ_BITMAP = 7;
inline constexpr uint32_t OBJ_REGION = 8;
inline constexpr uint32_t OBJ_METAFILE = 9;
inline constexpr uint32_t OBJ_MEMDC = 10;
inline constexpr uint32_t OBJ_EXTPEN = 11;
inline constexpr uint32_t OBJ_ENHMETADC = 12;
inline constexpr uint32_t OBJ_ENHMETAFILE = 13;

// Stock objects. There is no number 9.
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int HOLLOW_BRUSH = NULL_BRUSH;
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;
inline constexpr int OEM_FIXED_FONT = 10;
inline constexpr int ANSI_FIXED_FONT = 11;
inline constexpr int ANSI_VAR_FONT = 12;
inline constexpr int SYSTEM_FONT = 13;
inline constexpr int DEVICE_DEFAULT_FONT = 14;
inline constexpr int DEFAULT_PALETTE = 15;
inline constexpr int SYSTEM_FIXED_FONT = 16;
inline constexpr int DEFAULT_GUI_FONT = 17;

// A pen style is a line pattern, a cap, a join and a type.
inline constexpr uint32_t PS_SOLID = 0;
inline constexpr uint32_t PS_DASH = 1;
inline constexpr uint32_t PS_DOT = 2;
inline constexpr uint32_t PS_DASHDOT = 3;
inline constexpr uint32_t PS_DASHDOTDOT = 4;
inline constexpr uint32_t PS_NULL = 5;
inline constexpr uint32_t PS_INSIDEFRAME = 6;
inline constexpr uint32_t PS_USERSTYLE = 7;
inline constexpr uint32_t PS_ALTERNATE = 8;
inline constexpr uint32_t PS_STYLE_MASK = 0xF;
inline constexpr uint32_t PS_ENDCAP_ROUND = 0;
inline constexpr uint32_t PS_ENDCAP_SQUARE = 0x100;
inline constexpr uint32_t PS_ENDCAP_FLAT = 0x200;
inline constexpr uint32_t PS_ENDCAP_MASK = 0xF00;
inline constexpr uint32_t PS_JOIN_ROUND = 0;
inline constexpr uint32_t PS_JOIN_BEVEL = 0x1000;
inline constexpr uint32_t PS_JOIN_MITER = 0x2000;
inline constexpr uint32_t PS_JOIN_MASK = 0xF000;
inline constexpr uint32_t PS_COSMETIC = 0;
inline constexpr uint32_t PS_GEOMETRIC = 0x10000;

// Brush styles and hatches.
inline constexpr uint32_t BS_SOLID = 0;
inline constexpr uint32_t BS_NULL = 1;
inline constexpr uint32_t BS_HATCHED = 2;
inline constexpr uint32_t BS_PATTERN = 3;
inline constexpr uint32_t HS_HORIZONTAL = 0;
inline constexpr uint32_t HS_VERTICAL = 1;
inline constexpr uint32_t HS_FDIAGONAL = 2;
inline constexpr uint32_t HS_BDIAGONAL = 3;
inline constexpr uint32_t HS_CROSS = 4;
inline constexpr uint32_t HS_DIAGCROSS = 5;

// Fill modes: even-odd and non-zero.
inline constexpr int ALTERNATE = 1;
inline constexpr int WINDING = 2;

// Background modes: whether the gaps of hatches, dashes and text get the background colour.
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

// How a pen or a brush meets the pixels. Each of 1 to 16 is a truth table plus one.
inline constexpr int R2_BLACK = 1;
inline constexpr int R2_NOT = 6;
inline constexpr int R2_XORPEN = 7;
inline constexpr int R2_MASKPEN = 9;
inline constexpr int R2_NOP = 11;
inline constexpr int R2_COPYPEN = 13;
inline constexpr int R2_MERGEPEN = 15;
inline constexpr int R2_WHITE = 16;

// Blit operations. The third byte is the truth table over brush, source and destination.
inline constexpr uint32_t BLACKNESS = 0x000042;
inline constexpr uint32_t NOTSRCCOPY = 0x330008;
inline constexpr uint32_t DSTINVERT = 0x550009;
inline constexpr uint32_t PATINVERT = 0x5A0049;
inline constexpr uint32_t SRCINVERT = 0x660046;
inline constexpr uint32_t SRCAND = 0x8800C6;
inline constexpr uint32_t SRCCOPY = 0xCC0020;
inline constexpr uint32_t SRCPAINT = 0xEE0086;
inline constexpr uint32_t PATCOPY = 0xF00021;
inline constexpr uint32_t WHITENESS = 0xFF0062;
inline constexpr uint32_t kBlitAndNotSource = 0x220326;
inline constexpr uint32_t kBlitBrushWhereSourceIsBlack = 0xB8074A;

// What becomes of the pixels that a shrinking blit merges: ANDed, ORed, or dropped by the last two.
inline constexpr int BLACKONWHITE = 1;
inline constexpr int WHITEONBLACK = 2;
inline constexpr int COLORONCOLOR = 3;
inline constexpr int HALFTONE = 4;

// Colour matching, which is only remembered.
inline constexpr int ICM_OFF = 1;
inline constexpr int ICM_ON = 2;
inline constexpr int ICM_QUERY = 3;
inline constexpr int ICM_DONE_OUTSIDEDC = 4;

inline constexpr uint32_t GDI_ERROR = 0xFFFFFFFF;

// Layouts: right to left, and whether bitmaps keep their way round in it.
inline constexpr uint32_t LAYOUT_RTL = 0x1;
inline constexpr uint32_t LAYOUT_BITMAPORIENTATIONPRESERVED = 0x8;

// Flood fills: up to a border of the colour, or over the surface of the colour.
inline constexpr uint32_t FLOODFILLBORDER = 0;
inline constexpr uint32_t FLOODFILLSURFACE = 1;

// Map modes.
inline constexpr int MM_TEXT = 1;
inline constexpr int MM_LOMETRIC = 2;
inline constexpr int MM_HIMETRIC = 3;
inline constexpr int MM_LOENGLISH = 4;
inline constexpr int MM_HIENGLISH = 5;
inline constexpr int MM_TWIPS = 6;
inline constexpr int MM_ISOTROPIC = 7;
inline constexpr int MM_ANISOTROPIC = 8;

// Ways to combine regions, and the kinds of region that result.
inline constexpr int RGN_AND = 1;
inline constexpr int RGN_OR = 2;
inline constexpr int RGN_XOR = 3;
inline constexpr int RGN_DIFF = 4;
inline constexpr int RGN_COPY = 5;
inline constexpr int RGN_ERROR = 0;
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;

// Text alignment.
inline constexpr uint32_t TA_LEFT = 0;
inline constexpr uint32_t TA_TOP = 0;
inline constexpr uint32_t TA_UPDATECP = 1;
inline constexpr uint32_t TA_RIGHT = 2;
inline constexpr uint32_t TA_CENTER = 6;
inline constexpr uint32_t TA_BOTTOM = 8;
inline constexpr uint32_t TA_BASELINE = 24;

// Capabilities, and their answers.
inline constexpr int TECHNOLOGY = 2;
inline constexpr int HORZSIZE = 4;
inline constexpr int VERTSIZE = 6;
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int BITSPIXEL = 12;
inline constexpr int PLANES = 14;
inline constexpr int NUMCOLORS = 24;
inline constexpr int RASTERCAPS = 38;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;
inline constexpr int SIZEPALETTE = 104;
inline constexpr int SCALINGFACTORX = 114;
inline constexpr int SCALINGFACTORY = 115;
inline constexpr int DT_RASDISPLAY = 1;
inline constexpr int DT_RASPRINTER = 2;
inline constexpr int DT_CHARSTREAM = 5;
inline constexpr int RC_BITMAP64 = 0x8;
inline constexpr int RC_PALETTE = 0x100;

// Escapes.
inline constexpr int GETSCALINGFACTOR = 14;
