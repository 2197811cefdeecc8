// Building and combining sets of pixels.
#include "dc/pixels/area.h"

#include <algorithm>
#include <array>

#include "dc/pixels/scan.h"
#include "vekplatform/dc/constants.h"
#include "vekplatform/math/device_rect.h"

namespace vek::dc {
namespace {

// Slanted edges cost a band a row, so their reach is limited.
constexpr int32_t kReach = 1 << 17;

// The default case serves RGN_COPY, which takes the first set alone.
bool IsKept(bool inFirst, bool inSecond, int mode) {
    switch (mode) {
        case RGN_AND: return inFirst && inSecond;
        case RGN_OR: return inFirst || inSecond;
        case RGN_XOR: return inFirst != inSecond;
        case RGN_DIFF: return inFirst && !inSecond;
        default: return inFirst;
    }
}

void CombineRows(std::span<const int32_t> first, std::span<const int32_t> second, int mode,
                 std::vector<int32_t>& result) {
    // In each list, an odd number of edges passed means inside.
    result.clear();
    for (size_t i = 0, j = 0; i < first.size() || j < second.size();) {
        // A list that has ended offers INT32_MAX, so the other one supplies the next edge. The
        // index tests below keep an ended list from advancing.
        const int32_t x = std::min(i < first.size() ? first[i] : INT32_MAX, j < second.size() ? second[j] : INT32_MAX);
        i += i < first.size() && first[i] == x;
        j += j < second.size() && second[j] == x;
        // An edge is written only where the answer changes, so touching spans fuse: {0, 4} or {4,
        // 8} gives {0, 8}, as 4 changes nothing.
        if (IsKept(i % 2, j % 2, mode) != (result.size() % 2 == 1))
            result.push_back(x);
    }
}

}  // namespace

// Gathers the scanner's spans into bands. Rows must come from the top down and the spans of a row
// from left to right, as Append only adds below.
class Area::Builder final : public SpanSink {
public:
    void Span(int32_t y, int32_t left, int32_t right) override {
        if (y != m_y)
            EndRow();
        m_y = y;
        if (!m_edges.empty() && m_edges.back() == left)
            m_edges.back() = right;
        else
            m_edges.insert(m_edges.end(), {left, right});
    }

    // The last row has no successor to end it, so it is ended here. The area is moved out, so this
    // is called once.
    Area Finish() {
        EndRow();
        return std::move(m_area);
    }

private:
    void EndRow() {
        m_area.Append(m_y, m_y + 1, m_edges);
        m_edges.clear();
    }

    Area m_area;
    int32_t m_y = 0;
    std::vector<int32_t> m_edges;
};

Area::Area(const tagRECT& rect) {
    if (!IsRectEmpty(rect))
        Append(rect.top, rect.bottom, std::array{rect.left, rect.right});
}

// Rows that continue the last band with the same edges lengthen it. That keeps a rectangle in one
// band, which kind() relies on.
void Area::Append(int32_t top, int32_t bottom, std::span<const int32_t> edges) {
    if (edges.empty())
        return;
    UnionRect(m_box, tagRECT(m_box), {edges.front(), top, edges.back(), bottom});
    if (!m_bands.empty() && m_bands.back().bottom == top && std::ranges::equal(m_bands.back().edges, edges))
        m_bands.back().bottom = bottom;
    else
        m_bands.push_back({top, bottom, {edges.begin(), edges.end()}});
}

Area Area::Offset(int32_t dx, int32_t dy) const {
    constexpr int32_t kFarthest = 1 << 24;
    dx = std::clamp(dx, -kFarthest, kFarthest);
    dy = std::clamp(dy, -kFarthest, kFarthest);
    // What is moved beyond the ends of the coordinates is lost, and the rest stops at them.
    const auto move = [](int32_t value, int32_t by) { return Saturate(int64_t{value} + by); };
    Area moved;
    std::vector<int32_t> edges;
    for (const Band& band : m_bands) {
        const int32_t top = move(band.top, dy);
        const int32_t bottom = move(band.bottom, dy);
        // Both ends have stopped at the same limit, so no row of the band is left.
        if (top == bottom)
            continue;
        edges.clear();
        for (size_t i = 0; i + 1 < band.edges.size(); i += 2) {
            const int32_t left = move(band.edges[i], dx);
            const int32_t right = move(band.edges[i + 1], dx);
            if (left != right)
                edges.insert(edges.end(), {left, right});
        }
        // Going through Append works out the box again and skips a band that has lost all its
        // spans.
        moved.Append(top, bottom, edges);
    }
    return moved;
}

Area Area::Inside(PathView path, int fillMode) {
    Scanner scanner;
    // The limits must be set before the path is added, and the path before the scan.
    scanner.Reset({-kReach, -kReach, kReach, kReach});
    scanner.AddPath(path);
    Builder builder;
    scanner.Scan(fillMode, builder);
    return builder.Finish();
}

Area Area::Combine(const Area& first, const Area& second, int mode) {
    std::vector<int32_t> cuts;
    for (const Area* area : {&first, &second}) {
        for (const Band& band : area->m_bands)
            cuts.insert(cuts.end(), {band.top, band.bottom});
    }
    // Between two neighbouring cuts neither area changes, so one row stands for the strip. Rows 10
    // to 20 and 15 to 30 give the strips 10 to 15, 15 to 20 and 20 to 30; Append joins those that
    // come out alike.
    std::ranges::sort(cuts);
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

    Area result;
    std::vector<int32_t> edges;
    for (size_t i = 1; i < cuts.size(); ++i) {
        CombineRows(first.Row(cuts[i - 1]), second.Row(cuts[i - 1]), mode, edges);
        result.Append(cuts[i - 1], cuts[i], edges);
    }
    return result;
}

// Finds the first band that ends below y. A bottom is exclusive, so row 5 is not in a band from 0
// to 5. The result points into the area and holds only while that is unchanged.
std::span<const int32_t> Area::Row(int32_t y) const {
    const auto band = std::ranges::upper_bound(m_bands, y, {}, &Band::bottom);
    if (band == m_bands.end() || y < band->top)
        return {};
    return band->edges;
}

int Area::kind() const {
    if (m_bands.empty())
        return NULLREGION;
    return m_bands.size() == 1 && m_bands.front().edges.size() == 2 ? SIMPLEREGION : COMPLEXREGION;
}

}  // namespace vek::dc
