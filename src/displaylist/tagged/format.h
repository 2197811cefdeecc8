// The constants of the 64-bit display-list file: record kinds, directory chunks, reserved indices and versions.
#pragma once

#include <climits>
#include <cstdint>

#include "vekplatform/io/wire.h"
#include "vekplatform/math/geometry.h"

namespace udi::tagged {

/// The little-endian number whose bytes in the file are the four characters of `code`.
using vek::FourCC;

inline constexpr uint32_t kFileKey = FourCC("ZUL3");
inline constexpr char kFileTitle[] = "Pexor Binary Meta File";
inline constexpr uint32_t kFileTitleLength = sizeof(kFileTitle) - 1;
/// Key, length, the title as a string, the compression byte and the end tag.
inline constexpr uint32_t kHeaderSize = 8 + 4 + kFileTitleLength + 1 + 8;

// Record kinds.
inline constexpr uint32_t kScope = FourCC("RCRS");
inline constexpr uint32_t kReturn = FourCC("RET!");
inline constexpr uint32_t kCall = FourCC("CALL");
inline constexpr uint32_t kJump = FourCC("JMP!");
inline constexpr uint32_t kVersionJump = FourCC("JGEQ");
inline constexpr uint32_t kStop = FourCC("STOP");
inline constexpr uint32_t kNothing = FourCC("NOOP");
inline constexpr uint32_t kMessage = FourCC("UDIM");
inline constexpr uint32_t kShape = FourCC("POLY");
inline constexpr uint32_t kAttributeNode = FourCC("ATTR");
inline constexpr uint32_t kDraw = FourCC("DRAW");
inline constexpr uint32_t kTextAttributes = FourCC("CVIS");
inline constexpr uint32_t kImage = FourCC("BMPD");
inline constexpr uint32_t kArrowhead = FourCC("ARRW");
inline constexpr uint32_t kEmbeddedStream = FourCC("MBED");
inline constexpr uint32_t kRelease = FourCC("FREE");
inline constexpr uint32_t kStyleSheet = FourCC("CSTY");
inline constexpr uint32_t kThumbnail = FourCC("THUM");
inline constexpr uint32_t kDirectory = FourCC("META");

// Directory chunks.
inline constexpr uint32_t kChunkVersion = FourCC("vers");
inline constexpr uint32_t kChunkTarget = FourCC("targ");
inline constexpr uint32_t kChunkProduct = FourCC("prod");
inline constexpr uint32_t kChunkNotes = FourCC("note");
inline constexpr uint32_t kChunkKeywords = FourCC("keyw");
inline constexpr uint32_t kChunkBox = FourCC("bbox");
inline constexpr uint32_t kChunkIndex = FourCC("indx");
inline constexpr uint32_t kChunkPages = FourCC("page");
inline constexpr uint32_t kChunkPageExtents = FourCC("pgsz");
inline constexpr uint32_t kChunkText = FourCC("text");
inline constexpr uint32_t kChunkGraphics = FourCC("vect");
/// The style bits that select a face; the ones above them are the caller's own and pass through a mapping.
inline constexpr uint32_t kFontStyleMask = 0x3FFFF;

inline constexpr uint32_t kChunkFonts = FourCC("font");
inline constexpr uint32_t kChunkFontsEx = FourCC("fntx");

/// Record-table entries that every file has: where the records start, and the last thumbnail and style sheet.
inline constexpr uint32_t kIndexStart = 0;
inline constexpr uint32_t kIndexThumbnail = 1;
inline constexpr uint32_t kIndexStyleSheet = 2;

/// The version that this reader declares to version jumps.
inline constexpr uint32_t kReaderVersion = 2500;
/// The versions that a writer names for readers of outlines with dash adjustment, variable widths and the rest.
inline constexpr uint32_t kVersionOutlines = 1700;
inline constexpr uint32_t kVersionDashAdjust = 2000;
inline constexpr uint32_t kVersionVariableWidths = 2430;

/// A rectangle that any extent widens.
inline constexpr tagRECT kEmptyExtent{INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX};

/// Nesting beyond this, of calls, stored blocks and attribute trees, marks a damaged file.
inline constexpr uint32_t kMaxNesting = 64;

}  // namespace udi::tagged
