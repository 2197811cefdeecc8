// The back end that writes the text metafile, or hands its records to a caller's table.
#pragma once

#include <memory>

#include "backend/gdi/orb/writer.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/orb.h"
#include "vekgfx/port/glue.h"
#include "vekplatform/math/matrix.h"

struct UDI_DRAWCHARS;
struct UDI_ELLIPSE;
struct UDI_IMAGE;
struct UDI_POLYCURVE;
struct UDI_RECTANGLE;
struct UDI_TEXTGROUP;
struct UDI_TEXTSTYLE;

/// What a text matrix does to the text.
struct OrbTextFrame {
    int32_t rotation = 0;  ///< Of the x axis.
    int32_t skew = 0;      ///< Of the angle between the axes, from a right angle.
    double sx = 1;         ///< Negative when mirrored.
    double sy = 1;
};

/// Decides which messages become records, and in which form. Until its header is written it takes no message
/// (`UDIRC_ORBNOTOPEN`); a record that fails answers `UDIRC_ORBWRITEFAILED` and leaves the writer's code in the
/// creator's status. Pattern fills are drawn through a nested port that shares the writer.
class CORBGlue final : public CUDIGlue {
public:
    /// With null, a nested port of the outer port that is preparing a pattern fill.
    explicit CORBGlue(UDI_ORB_PORT_PARAM* params);
    ~CORBGlue() override;

    using IUDI::ObjectConductor;
    using IUDI::Request;

    int CanDoEffect(uint32_t effect, void* argument) override;
    int64_t Request(UDI_REQUEST_TYPE id, void* a, void* b) override;
    UDI_RC ObjectConductor(UDIMSG_TYPE id, void* payload) override;
    bool IsPortValid() const override { return true; }
    UDIPORT_TYPE GetFilterType() const override { return UDIPORT_ORB; }
    /// Writes the closing brace.
    UDI_RC Destroy() override;

    UDI_RC PolyFill(const tagPOINT* points, uint32_t count, const CLR_COLORSPEC* color) override;
    UDI_RC PolyLine(const tagPOINT* points, uint32_t count, const CLR_COLORSPEC* color) override;
    UDI_RC PolyCurveFill(const tagPOINT* points, const NODETYPE* types, uint32_t count,
                         const CLR_COLORSPEC* color) override;
    UDI_RC PolyCurveLine(const tagPOINT* points, const NODETYPE* types, uint32_t count,
                         const CLR_COLORSPEC* color) override;

private:
    UDI_RC Handle(UDIMSG_TYPE id, void* payload);
    UDI_RC Failed();
    UDI_RC Written(int answer) { return answer == 1 ? UDIRC_OK : Failed(); }

    enum class Preparation { Go, LeftOut, WriteFailed };
    /// Writes a pattern fill's block before its shape.
    Preparation PrepareFill(const TOV_FILL* fill);
    int GetTextMode(const OrbTextFrame& frame) const;
    bool CanWriteFill(const TOV_FILL* fill) const;
    bool CanWriteOutline(const TOV_OUTLINE* outline) const;

    UDI_RC DrawPath(const tagPOINT* points, const NODETYPE* types, uint32_t count, const TOV_FILL* fill,
                    const TOV_OUTLINE* outline);
    UDI_RC DrawPolyCurve(const UDI_POLYCURVE& shape);
    UDI_RC DrawRectangle(const UDI_RECTANGLE& shape);
    UDI_RC DrawEllipse(const UDI_ELLIPSE& shape);
    UDI_RC DrawImage(const UDI_IMAGE& picture);
    UDI_RC BeginTextGroup(const UDI_TEXTGROUP& group);
    UDI_RC EndTextGroup();
    UDI_RC DrawChars(const UDI_DRAWCHARS& run);
    UDI_RC CallBack(ORBItemCallback callback, void* item);
    /// The one-colour primitives: a fill, or a thin outline, of `color`. Without node types, a polygon.
    UDI_RC OneColor(const tagPOINT* points, const NODETYPE* types, uint32_t count, const CLR_COLORSPEC* color,
                    bool filled);

    std::shared_ptr<vek::orb::ORBWriterState> m_writer;
    UDI_ORB_PORT_PARAM m_params;            ///< A copy of the creator's record, of the outer port's for a nested one.
    uint16_t* m_status = &m_params.status;  ///< The creator's status field.
    bool m_open = false;
    bool m_nested = false;
    bool m_closed = false;
    ORBWriterSettings* m_settings = nullptr;
    ORBWriterSettings m_localSettings;

    tagRECT m_textFrame{};
    TOV_FILL m_textFill;
    TOV_OUTLINE m_textOutline;
    bool m_hasTextFill = false;
    bool m_hasTextOutline = false;
    MATRIX m_textMatrix;
    int32_t m_fontId = 0;
    uint32_t m_fontStyle = 0;
    int32_t m_fontSize = 0;
    int32_t m_fontAngle = 0;
    bool m_inCallback = false;
};
