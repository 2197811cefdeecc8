// What one lens does to the objects below it, as layers that a lens node keeps and the painter turns into filters.
//
// A node seen through several lenses holds the layers of all of them, lowest lens first, so that whatever lies
// below is first bent by the lower lens and then by the upper one.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "vekgfx/core/fisheye.h"
#include "vekgfx/core/lens.h"
#include "vekplatform/color/tint.h"
#include "vekplatform/curve/node.h"
#include "vekplatform/math/matrix.h"

class IUDI;
namespace ColorSystem {
class ColorContext;
}

enum class LensLayerKind : uint32_t { Zoom = 1, Tint = 2, Wireframe = 3, Fisheye = 4 };

class CLensLayer {
public:
    CLensLayer(LensLayerKind kind, uintptr_t owner, bool paintBackground)
        : m_kind(kind), m_owner(owner), m_paintBackground(paintBackground) {}
    virtual ~CLensLayer() = default;

    LensLayerKind Kind() const { return m_kind; }
    /// The key of the lens that the layer comes from; removing its lens layer switches the layer's filter off.
    uintptr_t Owner() const { return m_owner; }
    bool PaintsBackground() const { return m_paintBackground; }

    virtual std::unique_ptr<CLensLayer> Clone() const = 0;
    /// Moves geometry.
    virtual bool IsGeometric() const { return false; }
    /// Bends geometry, so that rectangles do not stay rectangles.
    virtual bool IsNonLinear() const { return false; }
    /// Converts `color` in place as the layer shows it; `first` says that no layer before it was applied.
    virtual bool ConvertColor(CLR_COLORSPEC& /*color*/, bool /*first*/, const ColorSystem::ColorContext& /*context*/) {
        return false;
    }
    /// Maps a path in place. `points` and `types` have room for `limit` nodes; the answer is the new count.
    virtual uint32_t MapPoints(tagPOINT* /*points*/, NODETYPE* /*types*/, uint32_t count, uint32_t /*limit*/) const {
        return count;
    }
    /// Inserts the filter that does what the layer does directly below `port`; a null port gets none. `bounds` must
    /// outlive the filter.
    virtual bool InsertFilter(IUDI* /*port*/, const tagRECT* /*bounds*/) const { return false; }
    virtual bool MapRect(tagRECT& /*rect*/) const { return false; }

private:
    LensLayerKind m_kind;
    uintptr_t m_owner;
    bool m_paintBackground;
};

class CZoomLayer final : public CLensLayer {
public:
    CZoomLayer(uintptr_t owner, bool paintBackground, const MATRIX& matrix);

    std::unique_ptr<CLensLayer> Clone() const override { return std::make_unique<CZoomLayer>(*this); }
    bool IsGeometric() const override { return true; }
    uint32_t MapPoints(tagPOINT* points, NODETYPE* types, uint32_t count, uint32_t limit) const override;
    bool InsertFilter(IUDI* port, const tagRECT* bounds) const override;
    /// Maps the two corners, which are not put back in order.
    bool MapRect(tagRECT& rect) const override;

    const MATRIX& Matrix() const { return m_matrix; }
    const MATRIX& Inverse() const { return m_inverse; }

private:
    MATRIX m_matrix;
    MATRIX m_inverse;
};

class CTintLayer final : public CLensLayer {
public:
    CTintLayer(uintptr_t owner, bool paintBackground, std::unique_ptr<TINT_LIST> tints)
        : CLensLayer(LensLayerKind::Tint, owner, paintBackground), m_tints(std::move(tints)) {}

    std::unique_ptr<CLensLayer> Clone() const override;
    bool ConvertColor(CLR_COLORSPEC& color, bool first, const ColorSystem::ColorContext& context) override;
    bool InsertFilter(IUDI* port, const tagRECT* bounds) const override;

    const TINT_LIST& Tints() const { return *m_tints; }

private:
    std::unique_ptr<TINT_LIST> m_tints;
};

class CWireframeLayer final : public CLensLayer {
public:
    CWireframeLayer(uintptr_t owner, bool paintBackground, const WIREFRAME& lens)
        : CLensLayer(LensLayerKind::Wireframe, owner, paintBackground), m_lens(lens) {}

    std::unique_ptr<CLensLayer> Clone() const override { return std::make_unique<CWireframeLayer>(*this); }
    /// The background of a wireframe view is white, unless a layer below chose a colour that this one replaces.
    bool ConvertColor(CLR_COLORSPEC& color, bool first, const ColorSystem::ColorContext& context) override;
    bool InsertFilter(IUDI* port, const tagRECT* bounds) const override;

private:
    WIREFRAME m_lens;
};

class CFisheyeLayer final : public CLensLayer {
public:
    CFisheyeLayer(uintptr_t owner, bool paintBackground, const FisheyeParams& lens)
        : CLensLayer(LensLayerKind::Fisheye, owner, paintBackground), m_lens(lens) {}

    std::unique_ptr<CLensLayer> Clone() const override { return std::make_unique<CFisheyeLayer>(*this); }
    bool IsGeometric() const override { return true; }
    bool IsNonLinear() const override { return true; }
    /// The warped path, cut to `limit` nodes; 0 when it cannot be warped.
    uint32_t MapPoints(tagPOINT* points, NODETYPE* types, uint32_t count, uint32_t limit) const override;
    bool InsertFilter(IUDI* port, const tagRECT* bounds) const override;
    /// The box of the warped corners and edge midpoints, grown by a quarter of its size on each side, since the
    /// edges between them bulge.
    bool MapRect(tagRECT& rect) const override;

    const FisheyeParams& Params() const { return m_lens; }

private:
    FisheyeParams m_lens;
};

class CLensLayerStack {
public:
    CLensLayerStack() = default;
    CLensLayerStack(const CLensLayerStack& other) { AppendClones(other); }
    CLensLayerStack& operator=(const CLensLayerStack&) = delete;

    void Add(std::unique_ptr<CLensLayer> layer);
    void AppendClones(const CLensLayerStack& other);

    bool IsGeometric() const { return m_geometric; }
    bool IsNonLinear() const { return m_nonLinear; }
    bool empty() const { return m_layers.empty(); }
    size_t size() const { return m_layers.size(); }
    const std::vector<std::unique_ptr<CLensLayer>>& Layers() const { return m_layers; }

    /// Nothing unless a layer moves geometry; otherwise whether any layer mapped the rectangle.
    bool MapRect(tagRECT& rect) const;
    /// Each layer maps the count that the one before it left; the answer is the last count.
    uint32_t MapPoints(tagPOINT* points, NODETYPE* types, uint32_t count, uint32_t limit) const;

private:
    std::vector<std::unique_ptr<CLensLayer>> m_layers;
    bool m_geometric = false;
    bool m_nonLinear = false;
};

/// The layers of `lens` over an area with `bounds`.
void BuildLensLayers(const TOV_LENS& lens, const tagRECT& bounds, CLensLayerStack& stack);
