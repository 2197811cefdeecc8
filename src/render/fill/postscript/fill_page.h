// The PostScript page that runs a fill's procedure over a box.
#pragma once

#include "vekplatform/io/temp_file.h"
#include "vekplatform/math/geometry.h"

struct TOV_PSFILL;

namespace VekGfx {

/// Where the document's origin lies on the page, in document units: in the middle of a letter sheet.
inline constexpr tagPOINT kPostScriptPageCenter{1079500, 1397000};

/// Writes what runs the fill's procedure over the box: the box, the procedure, its parameters and the box as a path.
/// False when a write fails, or when the procedure is unknown, which ends the program after the box.
bool WritePostScriptFillProgram(const TOV_PSFILL& fill, const tagRECT& box, const TamUtils::Stream& stream);

/// The whole page, with the program, into a new temporary file, which is kept for an unknown procedure too. Its id is
/// 0 when the file cannot be made or written whole.
vek::ScopedTempFile WritePostScriptFillFile(const TOV_PSFILL& fill, const tagRECT& box);

}  // namespace VekGfx
