// The weld: one operation over all objects of a pair of arrays.
#include "vekgfx/clip/weld.h"

#include <algorithm>

#include "clip/boolean.h"
#include "clip/combine.h"
#include "clip/overlay/overlay.h"
#include "clip/result.h"
#include "clip/segments.h"
#include "port/guarded.h"

using namespace VekGfx;
using namespace VekGfx::clip;
using vek::PathView;

namespace {

/// Up to so many objects are united one after the other, each with the union of those before it, which decides the
/// order of the rings and where they start. A union of more is made at once, in the order of its own rings: folding
/// would cost time quadratic in the objects.
constexpr size_t kMostFoldedUnion = 8;

/// None when the starts do not rise.
std::vector<PathView> SplitIntoObjects(PathView path, const int* starts) {
    const auto count = static_cast<int>(path.size());
    std::vector<PathView> objects;
    for (; starts[0] < count; ++starts) {
        if (starts[0] < 0 || starts[1] < starts[0])
            return {};
        objects.push_back(path.slice(starts[0], std::min(starts[1], count) - starts[0]));
    }
    return objects;
}

bool HasOpenStart(PathView object) {
    return std::ranges::any_of(object.types, [](NODETYPE type) { return vek::IsStart(type) && !vek::IsClosed(type); });
}

/// Nothing when an object is malformed. `knifeCuts` tells whether the second object has lines that cut the first.
std::optional<Combination> CombineObjects(std::span<const PathView> objects, uint32_t op,
                                          const CLP6FlattenSettings* settings, bool& knifeCuts) {
    std::vector<CLP6Path> operands;
    operands.reserve(objects.size());
    for (const PathView& object : objects) {
        std::optional<CLP6Path> operand = LoadPath(object, settings);
        if (!operand)
            return std::nullopt;
        operands.push_back(std::move(*operand));
    }
    knifeCuts = IsDifference(op) && operands.size() == 2 && std::ranges::any_of(operands[1].subpaths, IsLine);

    Combination result;
    if (operands.size() == 1) {
        ResolveOverlaps(operands[0], result.path);
    } else if (op == kClipUnion && operands.size() > kMostFoldedUnion) {
        Unite(Addresses(operands), result.path);
    } else {
        result = Combine(operands[0], operands[1], op, false);
        for (const CLP6Path& next : std::span(operands).subspan(2))
            // A result always loads again; were it not to, the throw would fail the call at the edge of the library.
            result = Combine(LoadPath(result.path, settings).value(), next, op, false);  // NOLINT(*optional-access)
    }
    return result;
}

}  // namespace

int CLP6WeldObjects(const tagPOINT* points, const NODETYPE* nodeTypes, int count, int* starts, uint32_t op,
                    tagPOINT** resultPoints, NODETYPE** resultTypes, int* resultCount, uint32_t* status, int* capacity,
                    const CLP6FlattenSettings* settings) {
    *status = 0;
    *resultCount = 0;
    op &= ~kClipIgnoredFlag;
    return GuardedOr(0, [&] {
        std::vector<PathView> objects = SplitIntoObjects({points, nodeTypes, count}, starts);
        if (objects.empty())
            return false;
        const bool isCut = IsDifference(op) && objects.size() > 1 && HasOpenStart(objects[1]);
        if (isCut)
            objects.resize(2);

        bool knifeCuts = false;
        const std::optional<Combination> result = CombineObjects(objects, op, settings, knifeCuts);
        if (!result || !AppendToResult(result->path, resultPoints, resultTypes, resultCount, capacity))
            return false;
        if (op == kClipSplitThree && objects.size() > 1)
            WritePartBounds(*result, 0, starts);
        // A cut that leaves nothing has still succeeded.
        *status = knifeCuts || *resultCount > 0;
        return isCut || *resultCount > 0;
    });
}

int CLPWeld2(const tagPOINT* points, const NODETYPE* nodeTypes, int count, int* starts, uint32_t op,
             tagPOINT** resultPoints, NODETYPE** resultTypes, int* resultCount, uint32_t* status, int* capacity,
             const CLP6FlattenSettings* settings) {
    uint32_t hasResult = 0;
    const int done = CLP6WeldObjects(points, nodeTypes, count, starts, op, resultPoints, resultTypes, resultCount,
                                     &hasResult, capacity, settings);
    if (status)
        *status = hasResult;
    if (hasResult)
        ClearClosingJoints({*resultTypes, static_cast<size_t>(*resultCount)});
    return done;
}
