// The two point queues of a thread's outline.
#include "render/outline/wideline/dual_buffer.h"

#include "render/outline/piece/point_math.h"

using namespace VekGfx::stroke;

namespace VekGfx::wideline {
namespace {

// `edge` and `next` are successive steps along one side. Steps on the same axis merge unless they
// point opposite ways, so (3,0) then (5,0) becomes one edge, while (3,0) then (-1,0) keeps its
// turning point. A slanting step merges just with an identical one.
bool CarriesOn(tagPOINT edge, tagPOINT next) {
    const bool onOneAxis = (edge.x == 0 && next.x == 0) || (edge.y == 0 && next.y == 0);
    return edge == next || (onOneAxis && Dot(edge, next) >= 0);
}

}  // namespace

void CDualBuff::AddPoint(Side side, tagPOINT point) {
    // Both queues share the capacity. The flush leaves the last point of each queue in place, so
    // the comparisons below still have a predecessor and the first points are not recorded anew.
    if (Queue(Side::Front).size() + Queue(Side::Back).size() >= kCapacity)
        Flush();
    std::vector<tagPOINT>& queue = Queue(side);
    if (queue.empty())
        m_firstPoints[static_cast<size_t>(side)] = point;
    else if (queue.back() == point)
        return;
    if (queue.size() >= 2 && CarriesOn(queue.back() - queue[queue.size() - 2], point - queue.back()))
        queue.back() = point;
    else
        queue.push_back(point);
}

void CDualBuff::Flush() {
    std::vector<tagPOINT> polygon = Queue(Side::Front);
    polygon.insert(polygon.end(), Queue(Side::Back).rbegin(), Queue(Side::Back).rend());
    EmitPolygon(polygon);
    for (std::vector<tagPOINT>& queue : m_queues) {
        if (!queue.empty())
            queue.erase(queue.begin(), queue.end() - 1);
    }
}

void CDualBuff::Finish(bool ring) {
    if (const auto [front, back] = m_firstPoints; ring && front && back) {
        // The two points go straight into the queue, past the check in AddPoint, so room for them
        // is made here.
        if (Queue(Side::Front).size() + Queue(Side::Back).size() + 2 > kCapacity)
            Flush();
        Queue(Side::Front).insert(Queue(Side::Front).end(), {*front, *back});
    }
    Flush();
    m_queues = {};
    m_firstPoints = {};
}

}  // namespace VekGfx::wideline
