// A Coons patch as a bicubic surface over position and colour together, and the reading of patch lists.
#pragma once

#include <array>
#include <bit>
#include <optional>
#include <span>
#include <vector>

#include "raster/span/pixel_format.h"
#include "vekplatform/math/bounds.h"
#include "vekplatform/raster/coons_patch.h"

namespace vek::raster {

/// The channels of a pixel, from 0 to 255, in a form that one instruction can work on.
using Channels = float __attribute__((vector_size(kMaxChannels * sizeof(float))));

/// Rounded, and limited to bytes.
inline Pixel ToPixel(Channels color) {
    using Integers = int32_t __attribute__((vector_size(sizeof(Channels))));
    constexpr Channels kNone{};
    constexpr Channels kAll = kNone + kFull;
    color = color > kNone ? color : kNone;
    color = color < kAll ? color : kAll;
    const Integers levels = __builtin_convertvector(color + 0.5f, Integers);
    return std::bit_cast<Pixel>(__builtin_convertvector(levels, uint8_t __attribute__((vector_size(kMaxChannels)))));
}

struct Vertex {
    TamMath::Vector2d position;
    Channels color;

    friend Vertex operator+(const Vertex& a, const Vertex& b) { return {a.position + b.position, a.color + b.color}; }
    friend Vertex operator-(const Vertex& a, const Vertex& b) { return {a.position - b.position, a.color - b.color}; }
};

inline Vertex Lerp(const Vertex& a, const Vertex& b, double t) {
    return {TamMath::Lerp(a.position, b.position, t), a.color + (b.color - a.color) * static_cast<float>(t)};
}

/// The control vertices of a cubic.
using VertexCurve = std::array<Vertex, 4>;

Vertex Evaluate(const VertexCurve& curve, double t);

inline constexpr size_t kPatchPoints = 12;

/// Where the points p0 to p11 of a patch lie in the arrays of its list.
using PatchIndices = std::array<size_t, kPatchPoints>;

/// Nothing for a list that is malformed or needs more than `pointCount` points.
std::optional<std::vector<PatchIndices>> ReadPatchList(std::span<const PatchProperties> patches, size_t pointCount);

enum class Direction { S, T };

struct Surface {
    /// Each is a cubic in s, and t runs across them.
    std::array<VertexCurve, 4> rows;

    /// The patch whose point or colour number `i` is `vertexAt(indices[i])`.
    template <typename VertexAt>
    static Surface Of(const PatchIndices& indices, const VertexAt& vertexAt) {
        std::array<Vertex, kPatchPoints> border;
        for (size_t i = 0; i < kPatchPoints; ++i)
            border[i] = vertexAt(indices[i]);
        return FromBorder(border);
    }
    static Surface FromBorder(const std::array<Vertex, kPatchPoints>& p);

    /// The same surface with s and t exchanged.
    Surface Transposed() const;
    /// The cubic in s at `t`.
    VertexCurve RowAt(double t) const;
    std::pair<Surface, Surface> Halves(Direction direction) const;

    /// A box that holds the surface.
    TamMath::Bounds Hull() const;
    /// No curve of the surface in that direction is longer.
    double Length(Direction direction) const;
};

}  // namespace vek::raster
