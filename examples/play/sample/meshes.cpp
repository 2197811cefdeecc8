// Mesh fills, whose grids the engine fits to any contour.
#include "sample/panels.h"
#include "vekgfx/mesh.h"
#include "vekplatform/curve/measure.h"

namespace play::sample {
namespace {

/// Fills `contour` with a square grid that has `colors` at its nodes, row by row.
void DrawMesh(const Sheet& sheet, const Curve& contour, int cells, std::initializer_list<Rgb> colors) {
    const vek::PathView path = contour;
    const int count = static_cast<int>(path.size());
    const MATRIX identity;
    WCoonsPatchMesh mesh(ColorSystem::ColorContext::GetApplicationDefaultColorContext());
    if (!mesh.Create({cells, cells}, count, path.points.data(), &identity, path.types.data(), nullptr, nullptr))
        Check(UDIRC_FAILED);
    for (int node = 0; const Rgb color : colors) {
        mesh.SetColor({node % (cells + 1), node / (cells + 1)}, Color(color), false);
        ++node;
    }

    const Look look{.outline = Pen(kInk, 1)};
    DISPATTRIB bundle = look.Bundle();
    tagRECT box = VekCrv::GetTightBBox(path);
    Check(UDIDrawMeshObject(sheet.port(), &bundle, nullptr, &mesh, count, path.points.data(), path.types.data(), &box));
}

}  // namespace

void DrawMeshes(const Sheet& sheet) {
    DrawMesh(sheet, sheet.Circle({60, 70}, 48), 2, {kPlum, kOcean, kInk, kCoral, kWhite, kTeal, kGold, kGold, kSky});
    DrawMesh(sheet, sheet.Rectangle({122, 22}, {186, 118}), 3,
             {kInk, kOcean, kInk, kOcean, kTeal, kPlum, kSky, kPlum,  //
              kCoral, kGold, kCoral, kGold, kPaper, kCoral, kGold, kWhite});
}

}  // namespace play::sample
