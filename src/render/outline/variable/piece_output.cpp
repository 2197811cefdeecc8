// What each render type and each kind of port makes of the pieces.
#include "render/outline/variable/piece_output.h"

#include <algorithm>

#include "port/queries.h"
#include "render/outline/dash/dasher.h"
#include "render/outline/piece/piece.h"
#include "render/outline/port_device.h"
#include "vekgfx/clip/weld.h"
#include "vekplatform/curve/reduce.h"
#include "vekplatform/curve/slice.h"
#include "vekplatform/math/rect.h"

using VekCrv::Polycurve;

namespace VekGfx::stroke {
namespace {

/// How far the welded shape may move when it is smoothed.
constexpr double kSmoothingError = 481;

/// By type, those of hosts included. Curves are flattened finely for the first, whatever their scale. The second
/// store shapes, and want few.
constexpr std::array<uint32_t, 7> kPixelPorts{UDIPORT_DISPLAY,       4,  UDIPORT_RIP, UDIPORT_RIPLAYER,
                                              UDIPORT_RIPSEPARATION, 20, UDIPORT_SKIA};
constexpr std::array<uint32_t, 6> kShapePorts{UDIPORT_EMF, UDIPORT_RECORDER, UDIPORT_GENERIC, kPortTypeHostClipping, 16,
                                              22};

bool IsAmong(const IUDI& port, std::span<const uint32_t> types) {
    return std::ranges::find(types, static_cast<uint32_t>(BackEndTypeOf(port))) != types.end();
}

/// Keeps what lies on the inner side of the neighbouring segment, so that a wide band does not stick out behind it.
void CutBack(Polycurve& path, const std::optional<SegmentCorner>& corner) {
    if (!corner)
        return;
    // The neighbouring segment serves as the knife. It is kept open, so that it cuts as a line and
    // does not enclose an area.
    Polycurve knife;
    knife.MoveTo(corner->neighbour.start());
    knife.PushBack(corner->neighbour);
    knife.OpenAllSubpaths();
    Polycurve left;
    Polycurve right;
    if (!VekCrv::Slice(path, knife, left, right))
        return;
    // At a left turn the inner side is the left one. If that half is empty the piece stays whole,
    // so a cut never makes it vanish.
    if (Polycurve& kept = corner->TurnsLeft() ? left : right; !kept.empty())
        path = std::move(kept);
}

// `piece` must not be empty, since its first type is read at once; EmitVariablePiece sees to that.
Polycurve BuildPiecePath(vek::PathView piece, const VariableSegmentWidths* cuts) {
    Polycurve path(piece);
    if (!vek::IsStart(path.types()[0]))
        path.types()[0] = vek::kOpenStartNode;
    // Short edges stay: without them, neighbouring pieces would no longer meet.
    path.RemoveShortSegments(0, true);
    // The path is closed before the cuts, which are meant to divide an area. Removing short
    // segments may have left nothing, hence the test for an empty path below.
    path.CloseOpenSubpaths();
    if (cuts && !path.empty()) {
        CutBack(path, cuts->startCut);
        CutBack(path, cuts->endCut);
    }
    return path;
}

template <auto callback>
void Relay(DEVICE& relay) {
    // A missing callback stays null, so code that tests for one gets the same answer from the
    // relay as from the target.
    if (relay.*callback) {
        // The lambda captures nothing, so that it converts to a plain function pointer. It finds
        // the target through `context`.
        relay.*callback = [](DEVICE* self, auto... arguments) {
            auto* target = static_cast<DEVICE*>(self->context);
            return (target->*callback)(target, arguments...);
        };
    }
}

template <auto... callbacks>
void RelayAll(DEVICE& relay) {
    (Relay<callbacks>(relay), ...);
}

}  // namespace

// The base is a copy, so plain fields such as the clip rectangle pointer are as they were at
// construction. The target must outlive the relay, which keeps its address.
RelayDevice::RelayDevice(DEVICE& target) : DEVICE(target) {
    context = &target;
    RelayAll<&DEVICE::LogToDevPoints, &DEVICE::DevToLogPoints, &DEVICE::LogToDevVectors, &DEVICE::DevToLogVectors,
             &DEVICE::PolyLine, &DEVICE::PolyFill, &DEVICE::PolyCurveLine, &DEVICE::PolyCurveFill>(*this);
}

PieceOutput::PieceOutput(IUDI* port, DEVICE& device, const TOV_OUTLINE& outline, VarRenderType type)
    : m_device(device),
      m_relay(device),
      m_outline(outline),
      m_type(type),
      m_fills(type != VarRenderType::OutlinedPieces && device.PolyCurveFill),
      m_accumulate(!port || !CanDraw(*port, kEffectStrokePieces)),
      m_welds(HasDashPattern(outline) ? type == VarRenderType::Welded : type != VarRenderType::Unwelded) {
    if (!port || type != VarRenderType::ForPort)
        return;
    // For a port, welding also depends on its type: a solid outline is welded for UDIPORT_EMF but
    // not for UDIPORT_DISPLAY. A dashed one was already ruled out above, since its type is not
    // Welded.
    m_welds = m_welds && IsAmong(*port, kShapePorts);
    if (IsAmong(*port, kPixelPorts)) {
        // Only the relay loses its conversions. Finished pieces go to m_device, which keeps them.
        m_relay.LogToDevPoints = m_relay.DevToLogPoints = nullptr;
        m_relay.LogToDevVectors = m_relay.DevToLogVectors = nullptr;
    }
}

// To be asked before pieces are emitted, because EmitVariablePiece calls PolyCurveLine without
// testing it when it does not fill.
bool PieceOutput::CanServe(const DEVICE& device, VarRenderType type) {
    switch (type) {
        case VarRenderType::ForPort:
        case VarRenderType::Welded:
        case VarRenderType::Unwelded: return device.PolyCurveFill;
        case VarRenderType::OutlinedPieces: return device.PolyCurveLine;
        case VarRenderType::FilledOrOutlined: return device.PolyCurveFill || device.PolyCurveLine;
    }
    return true;
}

void PieceOutput::EmitVariablePiece(vek::PathView piece, const VariableSegmentWidths* widths, bool isBand) {
    // This relies on the order of the values in VarRenderType: those after Unwelded emit nothing
    // here.
    if (piece.empty() || m_type > VarRenderType::Unwelded)
        return;
    // A segment without width leaves no ink, but its pieces are still outlined for OutlinedPieces.
    if (widths && widths->zeroWidth && m_type != VarRenderType::OutlinedPieces)
        return;
    // The box is taken before the cuts, which can only make a piece smaller, so nothing visible is
    // skipped.
    if (m_fills && m_device.clipRect && !TamMath::RectsMeet(VekCrv::GetLooseBBox(piece.points), *m_device.clipRect))
        return;
    const Polycurve path = BuildPiecePath(piece, isBand ? widths : nullptr);
    if (m_fills)
        Fill(path);
    else if (!path.empty())
        m_device.PolyCurveLine(&m_device, path.GetPoints(), path.GetNodeTypes(), path.GetNumPoints());
}

// Each subpath becomes a piece of its own. Without accumulation it is flushed at once, so the set
// is ready for the next one.
void PieceOutput::Fill(const Polycurve& path) {
    Piece ring;
    for (const vek::Subpath& subpath : vek::Subpaths(path)) {
        ring.Set(subpath);
        TOVAddClosedPiece(m_set, ring, true);
        if (!m_accumulate)
            TOVFlushPieceSet(m_device, m_set, m_outline.color);
    }
}

// Must follow the last piece, or gathered pieces never reach the device. If the weld yields
// nothing, smoothing is skipped and the set is flushed as it stands.
void PieceOutput::Finish() {
    if (!m_fills)
        return;
    if (welds() && m_set.count() > 0 && m_set.Weld(kClipUnion))
        m_set.SetPolycurve(VekCrv::ReduceNodes(m_set.polycurve(), {.maxError = kSmoothingError}));
    TOVFlushPieceSet(m_device, m_set, m_outline.color);
}

}  // namespace VekGfx::stroke
