// The boolean engine on two paths: every operation, and cutting the first to the second, to a band and to a box. The
// contour weld of both together, with and without twists dropped.
#include <vector>

#include "harness/paths.h"
#include "harness/target.h"
#include "vekgfx/clip/clip_object.h"
#include "vekgfx/clip/contour_weld.h"
#include "vekgfx/clip/result_arrays.h"
#include "vekgfx/clip/weld.h"

namespace {

int Discard(tagPOINT*, NODETYPE*, int, void*, void*) {
    return 1;
}

}  // namespace

VEKGFX_FUZZ_TARGET(boolean) {
    fuzz::ByteSource source(bytes);
    const uint8_t mode = source.U8();
    const fuzz::Path first = fuzz::ReadPath(source, 400);
    const fuzz::Path second = fuzz::ReadPath(source, 400);

    fuzz::Path both = first;
    both.points.insert(both.points.end(), second.points.begin(), second.points.end());
    both.types.insert(both.types.end(), second.types.begin(), second.types.end());
    const int count = static_cast<int>(both.points.size());
    int starts[4] = {0, static_cast<int>(first.points.size()), count, count};
    if (second.points.empty())
        starts[1] = count;

    const uint32_t op = mode % 9 | (mode & 0x10 ? kClipIgnoredFlag : 0);
    const CLP6FlattenSettings settings{static_cast<uint8_t>(mode >> 5 & 1), (mode >> 6) * 40};
    CLP6SetFuzzyIntersectionMode(mode & 0x20 ? kFuzzyIntersectionOff : kFuzzyIntersectionOn);
    tagPOINT* points = nullptr;
    NODETYPE* types = nullptr;
    int resultCount = 0;
    int capacity = 0;
    uint32_t status = 0;
    CLPWeld2(both.points.data(), both.types.data(), count, starts, op, &points, &types, &resultCount, &status,
             &capacity, &settings);
    CLPFreeResultPointsAndNodeTypes(&points, &types);

    const int firstCount = static_cast<int>(first.points.size());
    const CLPClipShape shapes[] = {
        CLPClipShape::OfPath(second.view()),
        CLPClipShape::OfBand(-1000, 5000, mode & 1 ? CLPClipShape::Axis::Vertical : CLPClipShape::Axis::Horizontal),
        CLPClipShape::OfRect({-2000, 3000, 4000, -500}),
    };
    for (const CLPClipShape& shape : shapes)
        CLPClipObject(first.points.data(), first.types.data(), firstCount, &shape, Discard, nullptr, nullptr);

    std::vector<tagPOINT> weldedPoints;
    std::vector<NODETYPE> weldedTypes;
    CLPContourWeld(both.points.data(), both.types.data(), count, &weldedPoints, &weldedTypes, mode & 1, mode >> 1 & 1,
                   nullptr, nullptr);
    CLP6SetFuzzyIntersectionMode(kFuzzyIntersectionOn);
}
