// How the making of a render form grows with the grid. The drawing of patches is measured with the raster library.
#include "harness.h"
#include "support/meshes.h"
#include "vekplatform/curve/shapes.h"

namespace {

WCoonsPatchMesh MotleyDisc(int cells) {
    WCoonsPatchMesh mesh = support::MeshOver(VekCrv::BuildCircle({0, 0}, 1'000'000), {cells, cells});
    support::PaintMotley(mesh);
    return mesh;
}

const bench::Registration kGrowth("mesh/growth", [] {
    const auto converter = [](int cells) {
        return [cells, mesh = MotleyDisc(cells)] {
            bench::Require(support::RenderFormOf(mesh)->GetNumPatches() >= cells * cells, "patches are missing");
        };
    };
    return bench::Compare(converter(50), converter(16));
});

}  // namespace
