// Node reduction: the stretches between the nodes that must stay go to the fitter one by one.
#include "vekplatform/curve/reduce.h"

#include "curve/fit.h"
#include "vekplatform/math/angle.h"

using namespace vek;

namespace VekCrv {
namespace {

// Gathers edges up to a node that must stay and has them fitted as one chain. `stretch` and
// `endTypes` grow and empty together, so `lastSource` finds the type of the node at which a fitted
// edge ends.
void ReduceSubpath(const Subpath& subpath, const NodeReductionSettings& settings, Polycurve& reduced) {
    Chain stretch;
    std::vector<NODETYPE> endTypes;
    // May run on an empty stretch, as when a corner follows a node that has just been kept.
    const auto flush = [&] {
        for (const FittedEdge& fitted : FitChain(stretch, settings))
            AppendEdge(reduced, fitted.edge, endTypes[fitted.lastSource]);
        stretch.clear();
        endTypes.clear();
    };

    reduced.PushBack(subpath.points.front(), WithNodeKind(subpath.types.front(), kNodeStart));
    Vector2d arriving;
    for (const Segment& segment : subpath.segments()) {
        const Edge edge = Edge::From(segment);
        // A segment without extent has no direction, so the next turn is measured across it. With
        // a limit of 30 degrees, a turn of 45 ends the stretch before this edge joins it.
        if (!edge.IsPoint()) {
            const double turn = arriving == Vector2d{} ? 0 : std::abs(Turn(arriving, edge.Direction(0)));
            if (turn > settings.angleToSmooth * TamMath::kRadiansPerDegree)
                flush();
            arriving = edge.Direction(1);
        }
        stretch.push_back(edge);
        endTypes.push_back(segment.endType);
        if (settings.onlySelected && !IsEnabled(segment.endType))
            flush();
    }
    flush();
}

}  // namespace

Polycurve ReduceNodes(PathView path, const NodeReductionSettings& settings) {
    Polycurve reduced;
    for (const Subpath& subpath : Subpaths(path))
        ReduceSubpath(subpath, settings, reduced);
    return reduced;
}

}  // namespace VekCrv
