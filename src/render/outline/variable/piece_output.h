// The way of the pieces of a variable-width outline to the device: cleaned, cut back at sharp corners, and then
// outlined, filled one by one, or gathered and perhaps welded.
#pragma once

#include "port/polygon_set.h"
#include "render/outline/variable/width_profile.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/outline/device.h"

class IUDI;

namespace VekGfx::stroke {

/// Passes every call on to another device, whose callbacks thus still get their own record. Any may then be replaced.
struct RelayDevice : DEVICE {
    explicit RelayDevice(DEVICE& target);
};

class PieceOutput {
public:
    /// Borrows its arguments; `port` may be null.
    PieceOutput(IUDI* port, DEVICE& device, const TOV_OUTLINE& outline, VarRenderType type);

    static bool CanServe(const DEVICE& device, VarRenderType type);

    /// The device for which pieces are to be built.
    DEVICE& device() { return m_relay; }
    VarRenderType type() const { return m_type; }
    /// Where filled pieces wait; null when pieces are not filled.
    CPolygonSet* set() { return m_fills ? &m_set : nullptr; }
    /// Whether the pieces wait to be welded into one shape.
    bool welds() const { return m_fills && m_accumulate && m_welds; }

    /// `widths`, which may be null, are those of the piece's segment. A band is cut at that segment's sharp corners.
    void EmitVariablePiece(vek::PathView piece, const VariableSegmentWidths* widths, bool isBand = false);

    /// Sends what still waits.
    void Finish();

private:
    void Fill(const VekCrv::Polycurve& path);

    DEVICE& m_device;
    RelayDevice m_relay;
    const TOV_OUTLINE& m_outline;
    VarRenderType m_type;
    bool m_fills;
    bool m_accumulate;
    bool m_welds;
    CPolygonSet m_set;
};

}  // namespace VekGfx::stroke
