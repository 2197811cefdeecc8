// A helper port of the recorders: measures how far a shape reaches once its outline is stroked.
#pragma once

#include "vekgfx/port/glue.h"
#include "vekplatform/math/rect.h"

struct MATRIX;
struct TOV_OUTLINE;
struct UDI_POLYCURVE;

/// Takes poly-curves, rectangles and ellipses, and writes each one's extent into its second box. That is the box of the
/// stroke in document units; for a shape without an outline it is the first box in the owner's device units.
class VEKGFX_API CUDIExtent : public CUDIGlue {
public:
    /// `owner`, which may be null, maps between logical and device units and must outlive the port.
    explicit CUDIExtent(CUDIGlue* owner) : m_owner(owner) {}

    using IUDI::DevToLog;
    using IUDI::LogToDev;
    using IUDI::ObjectConductor;

    UDI_RC ObjectConductor(UDIMSG_TYPE id, void* payload) override;
    UDIPORT_TYPE GetFilterType() const override { return kPortTypeNone; }

    UDI_RC PolyFill(const tagPOINT* points, uint32_t count, const CLR_COLORSPEC* color) override;
    UDI_RC PolyLine(const tagPOINT* points, uint32_t count, const CLR_COLORSPEC* color) override;
    UDI_RC PolyCurveFill(const tagPOINT* points, const NODETYPE* types, uint32_t count,
                         const CLR_COLORSPEC* color) override;
    UDI_RC PolyCurveLine(const tagPOINT* points, const NODETYPE* types, uint32_t count,
                         const CLR_COLORSPEC* color) override;

    void LogToDev(size_t count, const TamMath::Vector2d* from, TamMath::Vector2d* to) override;
    void LogToDev(int count, const tagPOINT* from, tagPOINT* to) const override;
    void DevToLog(size_t count, const TamMath::Vector2d* from, TamMath::Vector2d* to) override;
    void DevToLog(int count, const tagPOINT* from, tagPOINT* to) const override;

    /// Writes `*rect` in device units, grown by the longest miter of `outline` if there is one.
    virtual UDI_RC AdjustBBox(const TOV_OUTLINE* outline, const tagRECT* rect, tagRECT* out);

    /// Writes the box of `*cropRect` under `matrix` in device units. `UDIRC_FAILED` without `out`.
    virtual UDI_RC DrawImage(const DISPATTRIB* bundle, const tagRECT* imageRect, const tagRECT* cropRect,
                             const MATRIX* matrix, tagRECT* out);

private:
    UDI_RC OnPolyCurve(const UDI_POLYCURVE& shape);
    tagRECT CornersToDevice(const tagRECT& rect) const;

    CUDIGlue* m_owner;
    tagRECT m_extent = TamMath::kEmptyRect;
};
