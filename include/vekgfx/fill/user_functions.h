// The PostScript procedures of "userproc.ps", in the custom folder of the user's language.
//
// A line "%@Fill" or "%@Spot" starts each. The next holds its name and, in a comment, what a user sees of it:
//
//     /Dots %Dots, 2, Spacing=100, Size=60
//
// Blanks in that line are dropped. An id is the procedure's place in the file, from 1 to 100; its key is the letter of
// its kind, F or S, and its name ("F/Dots"). Lists are in the order of the display names.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vekgfx/export.h"
#include "vekplatform/memory/handle.h"

// The bits of a kind mask.
inline constexpr uint32_t kUserFunctionFill = 1;
inline constexpr uint32_t kUserFunctionSpot = 2;

inline constexpr size_t kUserFunctionMaxParameters = 5;
/// Room for a display or parameter name, and for a key, with their terminators.
inline constexpr size_t kUserFunctionNameSize = 21;
inline constexpr size_t kUserFunctionKeySize = 150;

/// The host calls this before the queries and before PostScript fills are drawn. The first call reads the table, which
/// is empty without the file, and answers 1; later ones only count, and answer 0. Not to be called while others run.
VEKGFX_API int UFNStartupPSUserFnMan();
/// The last one frees the table. Keys keep their ids for the life of the process. Always 1.
VEKGFX_API int UFNShutdownPSUserFnMan();

/// Answers 0 to stop.
using UFNEnumCallback = int (*)(uint16_t id, const char16_t* displayName, void* user);
/// Gives the last answer of the callback; 1 when it was not called, and 0 without a table.
VEKGFX_API int UFNEnumUserFunctions(uint32_t kindMask, UFNEnumCallback callback, void* user);

// Each of these answers 0 for what is not there. Positions count from 0, among the procedures of those kinds.
VEKGFX_API uint16_t UFNGetIDFromPositionInList(uint32_t kindMask, int position);
VEKGFX_API int UFNGetPositionInListFromID(uint32_t kindMask, uint16_t id);
VEKGFX_API uint16_t UFNGetIDFromString(const char16_t* key);
/// These two write a terminated text and answer its length.
VEKGFX_API int UFNGetStringFromID(uint16_t id, char16_t key[kUserFunctionKeySize]);
VEKGFX_API int UFNGetDisplayName(uint16_t id, char16_t name[kUserFunctionNameSize]);
/// Answers the number of parameters, and zeroes the entries beyond them. Either array may be null.
VEKGFX_API int UFNGetParms(uint16_t id, uint16_t defaults[kUserFunctionMaxParameters],
                           char16_t names[kUserFunctionMaxParameters][kUserFunctionNameSize]);

/// A block for the caller to free, or null: a u16, which is the length of the code less two, and the terminated code.
/// That runs from the name to the "%@" of the next procedure, or to the end of the file, with CR LF between lines.
VEKGFX_API HMEM UFNGetPostScriptCode(uint16_t id);
