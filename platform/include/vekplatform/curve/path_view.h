// A poly-curve seen through its two parallel arrays, and the walk over its subpaths and segments.
//
//     for (const vek::Subpath& subpath : vek::Subpaths({points, types, count}))
//         for (const vek::Segment& segment : subpath.segments())
//             segment.isCubic() ? DrawCubic(segment.points) : DrawLine(segment.start(), segment.end());
//
// The walk is safe on any bytes. The first node starts a subpath whatever its kind, and an entry that is not part
// of a whole cubic (control, control, curve end) reads as the end of a line.
#pragma once

#include <concepts>
#include <cstddef>
#include <span>

#include "vekplatform/curve/node.h"
#include "vekplatform/math/geometry.h"

namespace vek {

/// Borrowed points with one node type each. Use it as `PathView` or `PathSpan`.
template <typename Point, typename Type>
struct BasicPathView {
    std::span<Point> points;
    std::span<Type> types;

    constexpr BasicPathView() = default;

    /// Empty for a null array or a count below 1.
    template <std::integral Count>
    constexpr BasicPathView(Point* pointArray, Type* typeArray, Count count) {
        if (pointArray && typeArray && count > 0) {
            points = {pointArray, static_cast<size_t>(count)};
            types = {typeArray, static_cast<size_t>(count)};
        }
    }

    /// As long as the shorter of the two.
    constexpr BasicPathView(std::span<Point> pointArray, std::span<Type> typeArray)
        : BasicPathView(pointArray.data(), typeArray.data(),
                        pointArray.size() < typeArray.size() ? pointArray.size() : typeArray.size()) {}

    template <typename OtherPoint, typename OtherType>
    requires std::convertible_to<OtherPoint*, Point*>
    constexpr BasicPathView(BasicPathView<OtherPoint, OtherType> other) : points(other.points), types(other.types) {}

    constexpr size_t size() const { return points.size(); }
    constexpr bool empty() const { return points.empty(); }

    /// The `count` nodes from `first` on, which must lie inside the path.
    constexpr BasicPathView slice(size_t first, size_t count) const {
        return {points.subspan(first, count), types.subspan(first, count)};
    }
};

using PathView = BasicPathView<const tagPOINT, const NODETYPE>;
/// A path that may be changed in place.
using PathSpan = BasicPathView<tagPOINT, NODETYPE>;

/// Whether the entries from `index` on are two control points and a curve end.
constexpr bool CubicFollowsAt(std::span<const NODETYPE> types, size_t index) {
    return index < types.size() && types.size() - index > 2 && IsControl(types[index]) && IsControl(types[index + 1]) &&
           IsCurveEnd(types[index + 2]);
}

/// The index just behind the subpath that holds `node`.
constexpr size_t SubpathEnd(std::span<const NODETYPE> types, size_t node) {
    size_t end = node + 1;
    while (end < types.size() && !IsStart(types[end]))
        ++end;
    return end;
}

/// One line or cubic.
struct Segment {
    const tagPOINT* points = nullptr;  ///< Two points for a line, four for a cubic.
    size_t first = 0;                  ///< Index of its start in the path that is walked.
    size_t last = 0;                   ///< Index of its end.
    NODETYPE endType = 0;              ///< The end's byte, with the kind that the walk takes it for.

    constexpr bool isCubic() const { return last - first == 3; }
    constexpr size_t size() const { return last - first + 1; }
    constexpr tagPOINT start() const { return points[0]; }
    constexpr tagPOINT end() const { return points[last - first]; }
};

/// What an iterator of a walk equals once it is through.
struct WalkEnd {};

/// The segments of all subpaths, in order. A closed subpath gets no segment that its nodes do not spell out.
class Segments {
public:
    class Iterator {
    public:
        constexpr Iterator(PathView path, size_t base) : m_path(path), m_base(base) { ++*this; }

        constexpr const Segment& operator*() const { return m_segment; }
        constexpr const Segment* operator->() const { return &m_segment; }
        constexpr bool operator==(WalkEnd) const { return m_last >= m_path.size(); }

        constexpr Iterator& operator++() {
            do
                ++m_last;
            while (m_last < m_path.size() && IsStart(m_path.types[m_last]));
            if (m_last >= m_path.size())
                return *this;

            const size_t first = m_last - 1;
            const bool cubic = CubicFollowsAt(m_path.types, m_last);
            if (cubic)
                m_last += 2;
            m_segment = {&m_path.points[first], m_base + first, m_base + m_last,
                         WithNodeKind(m_path.types[m_last], cubic ? kNodeCurveEnd : kNodeLineEnd)};
            return *this;
        }

    private:
        PathView m_path;
        size_t m_base;
        size_t m_last = 0;
        Segment m_segment;
    };

    /// `base` is added to the indices, for a path that is a slice of another.
    constexpr explicit Segments(PathView path, size_t base = 0) : m_path(path), m_base(base) {}

    constexpr Iterator begin() const { return {m_path, m_base}; }
    constexpr WalkEnd end() const { return {}; }

private:
    PathView m_path;
    size_t m_base;
};

/// The nodes from one start node up to the next. It is a path itself, of at least one node.
struct Subpath : PathView {
    size_t first = 0;  ///< Index of its start node in the path that is walked.

    constexpr size_t last() const { return first + size() - 1; }
    /// False for a lone start node.
    constexpr bool hasSegments() const { return size() > 1; }
    /// The last node decides.
    constexpr bool closed() const { return IsClosed(types.back()); }
    /// Its segments, with indices into the whole path.
    constexpr Segments segments() const { return Segments(*this, first); }
};

/// The subpaths of a path, in order, lone start nodes included.
class Subpaths {
public:
    class Iterator {
    public:
        constexpr explicit Iterator(PathView path) : m_path(path) { ++*this; }

        constexpr const Subpath& operator*() const { return m_subpath; }
        constexpr const Subpath* operator->() const { return &m_subpath; }
        constexpr bool operator==(WalkEnd) const { return m_subpath.empty(); }

        constexpr Iterator& operator++() {
            const size_t first = m_subpath.first + m_subpath.size();
            const size_t end = first < m_path.size() ? SubpathEnd(m_path.types, first) : first;
            m_subpath = {m_path.slice(first, end - first), first};
            return *this;
        }

    private:
        PathView m_path;
        Subpath m_subpath;
    };

    constexpr explicit Subpaths(PathView path) : m_path(path) {}

    constexpr Iterator begin() const { return Iterator(m_path); }
    constexpr WalkEnd end() const { return {}; }

private:
    PathView m_path;
};

}  // namespace vek
