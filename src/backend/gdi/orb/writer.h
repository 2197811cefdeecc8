// The text-metafile writer: the record emitters, the entry points that convert document values for them, and the
// path pipeline that decides how a filled and outlined path is written.
//
// The emitters and the active table are module state: one writer works at a time, on one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "vekgfx/core/fill.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/orb.h"
#include "vekplatform/color/color_context.h"

struct UDIIMG;
struct MATRIX;

namespace vek::orb {

/// One per port; nested ports share their outer port's.
struct ORBWriterState {
    TamUtils::Stream stream;
    ORBWriterSettings settings;
    // Handed to the break-up callbacks.
    const TOV_FILL* currentFill = nullptr;
    const TOV_OUTLINE* currentOutline = nullptr;
    const ColorSystem::ColorContext* colors = nullptr;
    bool fillSubstituted = false;
    tagRECT textFrame{};
    bool ownsAccumulatedArea = false;
};

/// Null when there is no memory. Plotter output clears the settings that it cannot use, in `settings` too.
/// With `callerTable` the records go there, else to the stream.
std::unique_ptr<ORBWriterState> ORBWriterCreate(TamUtils::Stream stream, ORBWriterSettings& settings,
                                                const ORBXCALLBACKFUNCTIONTABLE* callerTable);
/// Releases what the state holds beyond itself.
void ORBWriterDestroy(ORBWriterState& state);

/// The slot result of the last record, which the port leaves in its caller's status.
int32_t ORBLastResult();
void ORBSetLastResult(int32_t result);

/// The table that writes a file.
const ORBXCALLBACKFUNCTIONTABLE& ORBFileTable();
/// Where the file table writes.
void ORBSetEmitterStream(TamUtils::Stream stream);

// The entry points. Each answers 1 when every record it wrote gave 0, else -1; lengths are in document units,
// angles in millionths of a degree.

int ORBApiOpen(ORBWriterState& state, const tagRECT* bounds);
int ORBApiClose(ORBWriterState& state);
int ORBApiWriteMp(ORBWriterState& state, int32_t value);
int ORBApiWriteMl(ORBWriterState& state, int32_t value);
int ORBApiBeginVectorFill(ORBWriterState& state, const TOV_FILL& fill);
int ORBApiEndVectorFill(ORBWriterState& state);
int ORBApiBeginGroup(ORBWriterState& state);
int ORBApiEndGroup(ORBWriterState& state);
int ORBApiPolyCurve(ORBWriterState& state, int count, const tagPOINT* points, const NODETYPE* types,
                    const TOV_FILL* fill, const TOV_OUTLINE* outline, const ColorSystem::ColorContext& colors);
/// Palette depth 0 keeps the image's own depth.
int ORBApiImage(ORBWriterState& state, const tagRECT& rect, UDIIMG* image, int depth,
                const ColorSystem::ColorContext& colors);
int ORBApiColorImage(ORBWriterState& state, const tagRECT& rect, UDIIMG* image, const TOV_FILL* fill,
                     const TOV_FILL& colorFill, int depth, const ColorSystem::ColorContext& colors);
/// `font` is the face number of the font manager, `style` its style bits.
struct OrbFont {
    int32_t face = 0;
    uint32_t style = 0;
};
int ORBApiText(ORBWriterState& state, const OrbFont& font, int32_t x, int32_t y, int32_t size, std::string_view text,
               int32_t angle, const TOV_FILL* fill, const TOV_OUTLINE* outline,
               const ColorSystem::ColorContext& colors);
int ORBApiTextWithWidths(ORBWriterState& state, const OrbFont& font, const tagRECT& box, int32_t size,
                         std::string_view text, const tagPOINT* positions, const int32_t* angles, const TOV_FILL* fill,
                         const TOV_OUTLINE* outline, const ColorSystem::ColorContext& colors);
int ORBApiEllipse(ORBWriterState& state, int32_t cx, int32_t cy, int32_t width, int32_t height, int32_t start,
                  int32_t end, int32_t pie, int32_t rotation, const TOV_FILL* fill, const TOV_OUTLINE* outline,
                  const ColorSystem::ColorContext& colors);
int ORBApiRectangle(ORBWriterState& state, int32_t cx, int32_t cy, int32_t width, int32_t height, int32_t corner,
                    int32_t rotation, const TOV_FILL* fill, const TOV_OUTLINE* outline,
                    const ColorSystem::ColorContext& colors);
int ORBApiBeginTextGroup(ORBWriterState& state, const tagRECT& frame);
int ORBApiEndTextGroup(ORBWriterState& state);
int ORBApiTextBox(ORBWriterState& state, const OrbFont& font, std::string_view text, const tagPOINT (&corners)[4],
                  const TOV_FILL* fill, const TOV_OUTLINE* outline, const ColorSystem::ColorContext& colors);
int ORBApiChar(ORBWriterState& state, const OrbFont& font, int32_t x, int32_t y, int32_t size, char code, int32_t angle,
               const TOV_FILL* fill, const TOV_OUTLINE* outline, const ColorSystem::ColorContext& colors);

// The path pipeline. Both answer 1 when the path was written and -1 otherwise.

int ORBWriteShapePath(ORBWriterState& state, int count, const tagPOINT* points, const NODETYPE* types,
                      const TOV_FILL* fill, const TOV_OUTLINE* outline, const ColorSystem::ColorContext& colors);
int ORBWritePath(ORBWriterState& state, int count, const tagPOINT* points, const NODETYPE* types, const TOV_FILL* fill,
                 const TOV_OUTLINE* outline, const ColorSystem::ColorContext& colors);

/// The count without the trailing start nodes that begin nothing.
int DropTrailingMoves(const NODETYPE* types, int count);

/// A plain solid outline as plotters draw it.
TOV_OUTLINE HairlineOutline(const TOV_FILL* fill);

// Parts that the tests reach.

/// Curves replaced by lines that stay within the tolerance (file units). Moves are never dropped.
struct FlatPath {
    std::vector<tagPOINT> points;
    std::vector<NODETYPE> types;
};
FlatPath Flatten(const tagPOINT* points, const NODETYPE* types, int count, int tolerance);

/// Hatch segments of one pass at `angle` (tenths of a degree) with `spacing` in document units.
std::vector<std::pair<tagPOINT, tagPOINT>> HatchSegments(const tagPOINT* points, const NODETYPE* types, int count,
                                                         int32_t angle, int32_t spacing);

}  // namespace vek::orb
