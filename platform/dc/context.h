// A device context: a state, a path and a target.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "dc/target.h"
#include "vekplatform/dc/context.h"

namespace vek::dc {

enum class PathStage { None, Open, Ended };

struct Context : Object {
    using Handle = HDC;

    Context(uint32_t objectType, std::unique_ptr<Target> drawnOn, const DeviceTraits& deviceTraits)
        : Object(objectType), target(std::move(drawnOn)), traits(deviceTraits) {}

    static bool Is(uint32_t objectType) {
        return objectType == OBJ_DC || objectType == OBJ_MEMDC || objectType == OBJ_METADC ||
               objectType == OBJ_ENHMETADC;
    }

    /// The pixels of the target that the clip leaves.
    Area VisibleArea() const;

    /// Draws the shape, or adds it to the open path.
    bool Draw(const Shape& shape);
    /// Fails for a blit that the device cannot take. An empty one succeeds.
    bool Draw(const Blit& blit);
    /// Makes a mirrored layout mirror about the width of the pixels drawn on now; a recorder has none.
    void FollowPixels();

    std::unique_ptr<Target> target;
    DeviceTraits traits;
    State state;
    std::vector<State> savedStates;
    PathStage pathStage = PathStage::None;
    VekCrv::Polycurve path;
    bool figureIsOpen = false;  ///< Whether the next line goes on with the last figure of the path.
    VekCrv::Polycurve scratch;
};

/// A context together with the matrix from a caller's units to its pixels. The calls on raw handles and those of the
/// 2D layer differ only in how they make one. Without a context every call fails.
class MappedContext {
public:
    explicit MappedContext(HDC dc);
    explicit MappedContext(const __CGIDC* dc);

    explicit operator bool() const { return m_context != nullptr; }
    Context* operator->() const { return m_context.get(); }
    const MATRIX& toDevice() const { return m_toDevice; }

    tagPOINT Map(tagPOINT point) const { return m_toDevice.TransformPoint(point); }
    /// As two corners, not put in order.
    tagRECT Map(const tagRECT& rect) const;
    /// The same for the edges of a blit, which a mirrored layout keeps around the same pixels.
    tagRECT MapEdges(const tagRECT& rect) const;
    /// The edges of a blit's destination, which a mirrored layout mirrors unless it keeps bitmaps the right way round.
    tagRECT MapBlit(const tagRECT& rect) const;

    bool Rectangle(const tagRECT& rect) const;
    bool Ellipse(const tagRECT& rect) const;
    bool Polygon(std::span<const tagPOINT> points) const;
    bool PolyPolygon(std::span<const tagPOINT> points, std::span<const int32_t> counts) const;
    bool Polyline(std::span<const tagPOINT> points) const;
    bool MoveTo(tagPOINT point) const;
    bool LineTo(tagPOINT point) const;
    bool CurvesTo(std::span<const tagPOINT> points) const;
    bool SetPixel(tagPOINT point, COLORREF color) const;
    /// With `glyphIndices`, the units are numbers of the font's glyphs.
    bool TextOut(tagPOINT point, std::u16string_view units, std::span<const int32_t> advances,
                 bool glyphIndices = false) const;

    /// The rectangles are as EdgesOf makes them.
    bool StretchBlt(const tagRECT& destination, const MappedContext& source, const tagRECT& sourceRect,
                    uint32_t operation) const;
    int32_t StretchDib(const tagRECT& destination, const tagRECT& sourceRect, std::span<const uint8_t> bits,
                       std::span<const uint8_t> info, uint32_t operation) const;

    int ClipBox(tagRECT& box) const;
    bool IsVisible(const tagRECT& rect) const;

private:
    tagRECT FrameOf(const tagRECT& rect) const;
    bool GoOn(std::span<const tagPOINT> points, bool curves) const;

    std::shared_ptr<Context> m_context;
    MATRIX m_toDevice;
};

/// From (x, y) to (x + width, y + height).
constexpr tagRECT EdgesOf(int32_t x, int32_t y, int32_t width, int32_t height) {
    return {x, y, Saturate(int64_t{x} + width), Saturate(int64_t{y} + height)};
}

/// Replaces an ended path by the outline of what the context's pen draws along it. Nothing, and the path kept, without
/// an ended path, a pen with a width of its own or an outline; likewise TooLarge for an outline too large to make.
Widening WidenContextPath(Context& context);

/// Replaces `path` by closed subpaths. False when a count is below 2 or the points are too few.
bool BuildPolygons(std::span<const tagPOINT> points, std::span<const int32_t> counts, VekCrv::Polycurve& path);

}  // namespace vek::dc
