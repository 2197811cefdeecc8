// The pictures of the sample. sample.cpp lays them out.
#pragma once

#include "sample/sheet.h"

namespace play::sample {

/// Each panel draws on a white card of this size, from the sheet's origin.
inline constexpr Point kPanelSize{200, 140};
inline constexpr Point kPanelCenter = kPanelSize / 2;

// banner.cpp
void DrawBanner(const Sheet& sheet, Point size);

// shapes.cpp
void DrawCurves(const Sheet& sheet);
void DrawFigures(const Sheet& sheet);
void DrawClips(const Sheet& sheet);

// outlines.cpp
void DrawCapsAndJoins(const Sheet& sheet);
void DrawDashes(const Sheet& sheet);
void DrawNibs(const Sheet& sheet);
void DrawArrowheads(const Sheet& sheet);
void DrawWidthsAndPositions(const Sheet& sheet);

// fountains.cpp
void DrawFountains(const Sheet& sheet);
void DrawFountainBlends(const Sheet& sheet);

// images.cpp
void DrawImages(const Sheet& sheet);
void DrawPatterns(const Sheet& sheet);

// procedural.cpp
void DrawHatches(const Sheet& sheet);
void DrawProcedures(const Sheet& sheet);

// transparency.cpp
void DrawTransparency(const Sheet& sheet);
void DrawMergeModes(const Sheet& sheet);

// meshes.cpp
void DrawMeshes(const Sheet& sheet);

// table.cpp
void DrawTable(const Sheet& sheet);

// text.cpp
void DrawText(const Sheet& sheet);

}  // namespace play::sample
