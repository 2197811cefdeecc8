/*
 * Turns the settings of one lens into layers and lets each layer map points, rectangles or
 * colours, or insert a matching filter below a port. BuildLensLayers fills a CLensLayerStack, and
 * the stack passes geometry through its layers in the order they were added, each working on what
 * the one before it left. Layers and the filters they insert share no lens data: matrices and
 * parameters are handed over by value and tint lists are copied. The owner key ties both back to
 * their lens.
 */
#include "filter/lens/lens_layers.h"

#include <algorithm>
#include <array>

#include "filter/fisheye/fisheye_filter.h"
#include "filter/fisheye/path_warp.h"
#include "filter/tint/tint_filter.h"
#include "filter/wireframe/wireframe_filter.h"
#include "filter/zoom/zoom_filter.h"
#include "vekplatform/color/color_context.h"
#include "vekplatform/color/color_converter.h"
#include "vekplatform/curve/measure.h"
#include "vekplatform/math/rect.h"
#include "vekplatform/math/rounding.h"

namespace {

/// Below this a zoom cannot be undone.
constexpr double kInversionTolerance = 2.220446049250313e-16;

void* OwnerPointer(uintptr_t owner) {
    return reinterpret_cast<void*>(owner);
}

}  // namespace

CZoomLayer::CZoomLayer(uintptr_t owner, bool paintBackground, const MATRIX& matrix)
    : CLensLayer(LensLayerKind::Zoom, owner, paintBackground), m_matrix(matrix), m_inverse(matrix) {
    // `m_inverse` starts as a copy of the matrix and is inverted in place. A zoom that cannot be
    // undone, such as one with scale 0, gets the identity, so Inverse() then does not lead back to
    // the source.
    if (!m_inverse.Invert(kInversionTolerance))
        m_inverse = UTLGetIdentityMatrix();
}

// A matrix moves nodes but neither adds nor retypes them, so the types and the limit play no part.
uint32_t CZoomLayer::MapPoints(tagPOINT* points, NODETYPE* /*types*/, uint32_t count, uint32_t /*limit*/) const {
    m_matrix.TransformPoints(std::span(points, count));
    return count;
}

bool CZoomLayer::InsertFilter(IUDI* port, const tagRECT* /*bounds*/) const {
    if (port)
        port->InsertChildPort(new CZoomFilter(m_matrix, OwnerPointer(Owner())));
    return true;
}

bool CZoomLayer::MapRect(tagRECT& rect) const {
    // Two corners are enough while the matrix only shifts and stretches, as those from
    // BuildLensLayers do; a rotation would need all four.
    std::array<tagPOINT, 2> corners{{{rect.left, rect.top}, {rect.right, rect.bottom}}};
    m_matrix.TransformPoints(corners);
    rect = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    return true;
}

std::unique_ptr<CLensLayer> CTintLayer::Clone() const {
    return std::make_unique<CTintLayer>(Owner(), PaintsBackground(),
                                        std::unique_ptr<TINT_LIST>(TNTCopyTintList(m_tints.get())));
}

bool CTintLayer::ConvertColor(CLR_COLORSPEC& color, bool /*first*/, const ColorSystem::ColorContext& context) {
    return TNTApplyTintListToCS(m_tints.get(), color, color, context);
}

bool CTintLayer::InsertFilter(IUDI* port, const tagRECT* bounds) const {
    if (port)
        port->InsertChildPort(new CTintFilter(std::unique_ptr<TINT_LIST>(TNTCopyTintList(m_tints.get())), bounds));
    return true;
}

bool CWireframeLayer::ConvertColor(CLR_COLORSPEC& color, bool first, const ColorSystem::ColorContext& context) {
    // The fill colour is used only in Replace mode, over a layer already applied, and when its
    // conversion to RGB succeeds. In the other cases the answer is white.
    if (!first && m_lens.fillMode == WIREFRAME::Mode::Replace) {
        CLR_COLORSPEC converted = m_lens.fillColor;
        if (ColorSystem::ColorConverter(context).Convert(m_lens.fillColor, ClrColorType::Rgb, converted)) {
            color = converted;
            return true;
        }
    }
    color = CLR_COLORSPEC::MakeRGB(255, 255, 255);
    return true;
}

bool CWireframeLayer::InsertFilter(IUDI* port, const tagRECT* /*bounds*/) const {
    if (port)
        port->InsertChildPort(new CWireframeFilter(m_lens, OwnerPointer(Owner())));
    return true;
}

uint32_t CFisheyeLayer::MapPoints(tagPOINT* points, NODETYPE* types, uint32_t count, uint32_t limit) const {
    const VekCrv::Polycurve warped = VekGfx::FisheyeWarp({points, types, count}, m_lens);
    if (warped.size() == 0)
        return 0;
    // The warp can need more nodes than it was given. A line of 2 nodes that crosses the circle
    // twice becomes 3 pieces, and with control points on each that is 1 + 3 × 3 = 10 nodes; with a
    // limit of 8 the last 2 are lost.
    const auto kept = static_cast<uint32_t>(std::min<size_t>(warped.size(), limit));
    std::copy_n(warped.points().begin(), kept, points);
    std::copy_n(warped.types().begin(), kept, types);
    return kept;
}

bool CFisheyeLayer::InsertFilter(IUDI* port, const tagRECT* /*bounds*/) const {
    if (port)
        port->InsertChildPort(new CFisheyeFilter(m_lens, OwnerPointer(Owner())));
    return true;
}

bool CFisheyeLayer::MapRect(tagRECT& rect) const {
    // Lens areas come from the caller's coordinates, so their extents can need 33 bits.
    const auto midX = static_cast<int32_t>(rect.left + (TamMath::GetRectWidth(rect) / 2));
    // Half the height is added to the bottom because y grows upwards here: a bottom of 0 and a top
    // of 100 give 50.
    const auto midY = static_cast<int32_t>(rect.bottom + (TamMath::GetRectHeight(rect) / 2));
    std::array<tagPOINT, 8> around{{{rect.left, rect.top},
                                    {midX, rect.top},
                                    {rect.right, rect.top},
                                    {rect.right, midY},
                                    {rect.right, rect.bottom},
                                    {midX, rect.bottom},
                                    {rect.left, rect.bottom},
                                    {rect.left, midY}}};
    FisheyeTransform(&m_lens, around.data(), static_cast<unsigned>(around.size()));
    rect = VekCrv::GetLooseBBox(around);
    // The margin is taken from the warped box, not from the rectangle that came in: a warped box
    // 400 wide grows by 100 on each side to 600.
    rect = TamMath::Inflated(rect, TamMath::GetRectWidth(rect) / 4, TamMath::GetRectHeight(rect) / 4);
    return true;
}

void CLensLayerStack::Add(std::unique_ptr<CLensLayer> layer) {
    if (!layer)
        return;
    // The flags are only ever set, which holds because layers are added and not taken out. A new
    // way to remove a layer would have to work them out again.
    m_geometric = m_geometric || layer->IsGeometric();
    m_nonLinear = m_nonLinear || layer->IsNonLinear();
    m_layers.push_back(std::move(layer));
}

void CLensLayerStack::AppendClones(const CLensLayerStack& other) {
    for (const auto& layer : other.m_layers)
        Add(layer->Clone());
}

bool CLensLayerStack::MapRect(tagRECT& rect) const {
    if (!m_geometric)
        return false;
    bool mapped = false;
    // The call stands before `|| mapped` so that each layer gets its turn. With the operands
    // swapped, the layers after the first success would be skipped.
    for (const auto& layer : m_layers)
        mapped = layer->MapRect(rect) || mapped;
    return mapped;
}

uint32_t CLensLayerStack::MapPoints(tagPOINT* points, NODETYPE* types, uint32_t count, uint32_t limit) const {
    if (!m_geometric)
        return count;
    // `limit` stays the size of the caller's arrays throughout, while `count` may grow or shrink
    // from layer to layer.
    for (const auto& layer : m_layers)
        count = layer->MapPoints(points, types, count, limit);
    return count;
}

void BuildLensLayers(const TOV_LENS& lens, const tagRECT& bounds, CLensLayerStack& stack) {
    const auto owner = reinterpret_cast<uintptr_t>(lens.object);
    const bool background = lens.paintBackground != 0;
    const auto [centerX, centerY] = TamMath::GetRectCenter(bounds);

    // Viewpoint and magnification share one matrix. The shift brings the viewpoint to the centre
    // of the lens: a viewpoint at x 300 under a centre at 500 shifts by 200.
    MATRIX zoom = UTLGetIdentityMatrix();
    const bool hasViewpoint = lens.viewpoint.enabled != 0;
    if (hasViewpoint)
        UTLTranslateMatrix(zoom, double(centerX) - lens.viewpoint.point.x, double(centerY) - lens.viewpoint.point.y);
    if (lens.kind == LensKind::Magnify) {
        // Magnification is given in tenths, so 20 means a scale of 2.
        const auto scale = static_cast<double>(static_cast<float>(lens.magnify.magnification) / 10.0f);
        UTLStretchMatrix(zoom, scale, scale, centerX, centerY);
    }
    // The zoom is added before the layer of the lens kind, so a fisheye with a viewpoint first
    // shifts the objects and then bends them. Without a viewpoint, only a magnifier gets a zoom.
    if (lens.kind == LensKind::Magnify || hasViewpoint)
        stack.Add(std::make_unique<CZoomLayer>(owner, background, zoom));

    switch (lens.kind) {
        case LensKind::Glass: {
            auto tints = std::unique_ptr<TINT_LIST>(TNTGetNewTintList());
            TINT* tint = TNTGetNewTintFor6(lens.glass.color, lens.glass.rate, lens.glass.mode, lens.glass.secondColor);
            // The tint carries the owner key itself, as the tint filter, unlike the other three,
            // is not handed one.
            if (tint)
                tint->owner = owner;
            TNTAddTintToListEnd(tints.get(), tint);
            stack.Add(std::make_unique<CTintLayer>(owner, background, std::move(tints)));
            break;
        }
        case LensKind::Wireframe:
            stack.Add(std::make_unique<CWireframeLayer>(owner, background, lens.wireframe));
            break;
        case LensKind::Fisheye: {
            // Half the longer side is the radius, so bounds of 400 by 300 give 200 and the circle
            // reaches past the shorter sides. Extreme bounds are held to the 32-bit range.
            const int32_t radius =
                vek::Saturate(std::max(TamMath::GetRectWidth(bounds), TamMath::GetRectHeight(bounds)) / 2);
            stack.Add(std::make_unique<CFisheyeLayer>(owner, background,
                                                      FisheyeParams{centerX, centerY, radius, lens.fisheye.rate}));
            break;
        }
        // A magnifier ends here too, its zoom being in place already. Other kinds add nothing of
        // their own.
        default: break;
    }
}
