/*
 * Translates drawing messages into writer records: ObjectConductor refuses messages while the port
 * is not open, Handle picks a method by message number, and what Handle does not know goes to the
 * base class. Rectangles, ellipses and text that get no record of their own become paths and pass
 * through DrawPolyCurve to DrawPath. Text relies on state from earlier messages: the style message
 * stores the font, BeginTextGroup the matrix, fill and outline, and DrawChars reads both. A
 * pattern fill needs a block ahead of its shape, which PrepareFill writes by letting the
 * fillContent callback draw into a nested port that finds its outer port through g_outer. Most
 * choices of form depend on the writer settings, which CanDoEffect also consults.
 */
#include "backend/gdi/orb/orb_port.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "port/image_box.h"
#include "port/send.h"
#include "vekgfx/clip/result_arrays.h"
#include "vekgfx/clip/subpaths.h"
#include "vekgfx/clip/weld.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill/fountain_geometry.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/core/payload/shapes.h"
#include "vekgfx/core/payload/text.h"
#include "vekgfx/fill/shape_curves.h"
#include "vekgfx/image/handle.h"
#include "vekgfx/port/factory.h"
#include "vekplatform/curve/polycurve.h"
#include "vekplatform/font/font_engine.h"
#include "vekplatform/font/font_manager.h"
#include "vekplatform/font/glyphs.h"
#include "vekplatform/math/angle.h"
#include "vekplatform/math/rounding.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/text/encoding.h"

using namespace VekGfx;
using namespace vek::orb;

namespace {

/// The outline of what a path covers by the non-zero rule, in the result arrays of the boolean engine. Empty when
/// the engine fails, and then the path is written as it came.
struct ResolvedArea {
    // Runs a union over the single path, handed in as one range from node 0 up to n. An answer of
    // 0 means failure; count is then set to 0, which DrawPath's test for more than one node
    // rejects.
    ResolvedArea(const tagPOINT* path, const NODETYPE* types, int n) {
        int starts[] = {0, n};
        if (CLPWeld2(path, types, n, starts, kClipUnion, &points, &nodeTypes, &count, nullptr, &capacity, nullptr) == 0)
            count = 0;
    }
    // The engine allocated the arrays, so its own function releases them. Pointers taken from here
    // are valid only while this object lives.
    ~ResolvedArea() { CLPFreeResultPointsAndNodeTypes(&points, &nodeTypes); }
    // A copy would hold the same two arrays, and both destructors would release them.
    ResolvedArea(const ResolvedArea&) = delete;
    ResolvedArea& operator=(const ResolvedArea&) = delete;

    tagPOINT* points = nullptr;
    NODETYPE* nodeTypes = nullptr;
    int count = 0;
    int capacity = 0;
};

/// Whether a path filled by the non-zero rule must be written as its covered area. A file has no fill rule, and a
/// reader fills by the even-odd one, so where closed pieces of one filled path overlap (a stroke's pieces and its
/// arrowhead, say) the fill would cancel. A path with an outline keeps its pieces, which the outline follows.
bool NeedsResolving(const NODETYPE* types, int n, const TOV_FILL* fill, const TOV_OUTLINE* outline) {
    // Without a visible fill nothing can cancel, and a drawn outline has to follow the pieces as
    // they came.
    if (!fill || fill->IsNone() || TOVOutlineDraws(outline))
        return false;
    // The start nodes count the subpaths. Two closed pieces qualify; a single piece, or a path
    // with an open subpath among its pieces, is left as it is.
    const auto starts = std::count_if(types, types + n, [](NODETYPE t) { return vek::IsStart(t); });
    return starts > 1 && CLPContainsOpenSubpath(types, n) == 0;
}

/// The port whose pattern fill is being drawn, while its nested port is made, used and destroyed.
CORBGlue* g_outer = nullptr;

// Restores the previous port rather than null, so that a pattern drawn inside another pattern
// gives the outer one its place back.
struct OuterScope {
    explicit OuterScope(CORBGlue* port) : saved(g_outer) { g_outer = port; }
    ~OuterScope() { g_outer = saved; }
    CORBGlue* saved;
};

// The outline width OneColor gives to lines, which come with a colour but no width.
constexpr int32_t kLineWidth = 3;
// The answer to request 1 when the creator's deviceValue is zero or negative.
constexpr int32_t kDefaultDeviceValue = 30;
// A solid outline narrower than this is accepted even during an item callback: there a width of 7
// can pass the last tests of CanWriteOutline, and 8 cannot.
constexpr int64_t kHairline = 8;

// True for the fill types whose content PrepareFill has to draw into a block. A null fill counts
// as no fill.
bool IsPattern(const TOV_FILL* fill) {
    const auto type = fill ? fill->GetType() : TovFillType::None;
    return type == TovFillType::ColorBitmap || type == TovFillType::Vector || type == TovFillType::Texture;
}

// Splits the matrix into rotation, two scales and skew. Both scales are axis lengths, and a mirror
// puts its sign on sy. With x axis (1, 0) and y axis (0, -1) the determinant is -1, so sy is -1;
// the y axis is turned back before its angle is taken, which leaves a skew of 0.
OrbTextFrame Decompose(const MATRIX& m) {
    OrbTextFrame f;
    const TamMath::Vector2d x = m.XAxis();
    const TamMath::Vector2d y = m.YAxis();
    f.rotation = TamMath::DRAWANGLE::VectorToAngle(x);
    f.sx = std::hypot(x.x, x.y);
    f.sy = std::hypot(y.x, y.y) * (m.Determinant() < 0 ? -1 : 1);
    // The angles are subtracted in 64 bits and normalised afterwards, so the difference cannot
    // overflow on the way.
    const int32_t between = TamMath::DRAWANGLE::NormalizeAngle(
        int64_t{TamMath::DRAWANGLE::VectorToAngle(m.Determinant() < 0 ? TamMath::Vector2d{-y.x, -y.y} : y)} -
        f.rotation);
    // Axes at a right angle are a quarter turn apart and give 0, the value GetTextMode compares
    // with exactly.
    f.skew = between - TamMath::DRAWANGLE::kQuarterTurn;
    return f;
}

tagPOINT Transform(const MATRIX& m, const tagPOINT& p) {
    return m.TransformPoint(p);
}

/// Text positions come from the caller, or from a file, and may lie anywhere in the 32-bit range.
int32_t Offset(int32_t value, int64_t by) {
    // The sum is made in 64 bits and then limited to 32, so a position near the end of the range
    // stays there instead of wrapping to the other side.
    return vek::Saturate(int64_t{value} + by);
}

}  // namespace

// Three cases: a creator's record makes a port with its own writer, no record but an outer port
// makes a nested one, and neither leaves a port that stays unopened and refuses messages.
CORBGlue::CORBGlue(UDI_ORB_PORT_PARAM* params) {
    // The creator's record may go once the port is made: the port keeps its own copy, and reports only through
    // the creator's status field.
    if (params) {
        // The record is copied, but not what it points to: the bounds rectangle is still read
        // through its pointer in Request, and caller settings through m_settings, so both must
        // outlive their use by the port.
        m_params = *params;
        // Until this point m_status refers to the status inside the port's own copy, so it can be
        // written in the other cases as well.
        m_status = &params->status;
        m_settings = params->settings ? params->settings : &m_localSettings;
        // A table counts only when useCallerTable is set; otherwise the writer is created with
        // null in its place.
        const ORBXCALLBACKFUNCTIONTABLE* table = params->useCallerTable ? params->callerTable : nullptr;
        m_writer = ORBWriterCreate(params->stream, *m_settings, table);
        if (m_writer)
            m_open = ORBApiOpen(*m_writer, params->bounds) == 1;
    } else if (g_outer) {
        // A nested port writes with its outer port's writer, and reports to the same creator.
        m_nested = true;
        // The writer is shared, so the nested port's records land inside the block the outer port
        // has just begun. m_open is set directly, because opening again would repeat the opening
        // in the middle of the output.
        m_params = g_outer->m_params;
        m_status = g_outer->m_status;
        m_settings = g_outer->m_settings;
        m_writer = g_outer->m_writer;
        m_open = true;
    } else {
        // m_open stays false here, but m_settings is still given a target so that it is not left
        // null.
        m_settings = &m_localSettings;
    }
    *m_status = 0;
}

CORBGlue::~CORBGlue() {
    // Closing uses the writer, so it has to come before the writer is destroyed. A nested port
    // does neither, since the outer port goes on writing.
    Destroy();
    if (!m_nested && m_writer)
        ORBWriterDestroy(*m_writer);
}

// May be called repeatedly: a port that is unopened, nested or already closed answers OK and
// writes nothing.
UDI_RC CORBGlue::Destroy() {
    if (!m_open || m_nested || m_closed)
        return UDIRC_OK;
    // Set before the closing is attempted, so that the destructor's later call does not try again
    // after a failure.
    m_closed = true;
    return Written(ORBApiClose(*m_writer));
}

// Reads the writer's last result at once, before another writer call can replace it, and keeps its
// low 16 bits.
UDI_RC CORBGlue::Failed() {
    *m_status = static_cast<uint16_t>(ORBLastResult());
    return UDIRC_ORBWRITEFAILED;
}

int CORBGlue::CanDoEffect(uint32_t effect, void* argument) {
    // A port that cannot write has no effects to offer, whatever its settings say.
    if (!m_open || m_closed || effect < 1 || effect > 27)
        return 0;
    const ORBWriterSettings& s = *m_settings;
    switch (effect) {
        case UDIEFFECT_FILL: return CanWriteFill(static_cast<const TOV_FILL*>(argument));
        case 6:
        case 7:
            // One text form is enough for a yes. Which form a run really gets is settled per run
            // by GetTextMode.
            return s.characterRecords || s.textRecords || s.textBoxes[0] || s.textBoxes[1] || s.textBoxes[2] ||
                   s.textWithWidths;
        case 9: return s.coloredImages || s.images8 || s.images24;
        case 11: return s.patternFills || s.fillAsOutline;
        case 14: return 1;
        case 17: return CanWriteOutline(static_cast<const TOV_OUTLINE*>(argument));
        case 19: {
            const auto* value = static_cast<const int32_t*>(argument);
            // A value of 3 is refused. A missing argument is treated like other values and
            // answered by the images8 setting.
            return value && *value == 3 ? 0 : s.images8 != 0;
        }
        default: return 0;
    }
}

// Decides from the fill's type and the settings alone. GetTextMode asks it too, so a fill refused
// here also sends text to curves.
bool CORBGlue::CanWriteFill(const TOV_FILL* fill) const {
    const ORBWriterSettings& s = *m_settings;
    // With fillAsOutline set and hatchMode at 0 the fill's type does not matter, so the answer is
    // yes before it is looked at.
    if (!fill || (s.fillAsOutline && s.hatchMode == 0))
        return true;
    switch (fill->GetType()) {
        case TovFillType::None:
        case TovFillType::Uniform: return true;
        case TovFillType::Fountain: {
            const TamMath::BoundsT<double> unit{0, 0, 1, 1};
            // The shape is not known here, so the fountain is tested against a unit box with an
            // identity matrix. During an item callback fountains are refused whatever the
            // settings.
            return s.fountainFills && !m_inCallback && TOVIsLegacyFountainFill(fill->GetFountain(), unit, MATRIX());
        }
        case TovFillType::MonoBitmap:
        case TovFillType::MonoBitmapFixed: return s.monoBitmapFills != 0;
        case TovFillType::ColorBitmap:
        case TovFillType::Vector:
        case TovFillType::Texture: return s.patternFills != 0;
        default: return false;
    }
}

// The tests run from general to particular, and their order matters: the nib, position, arrowhead
// and variable width tests come before the hairline one, so being thin does not excuse those
// features.
bool CORBGlue::CanWriteOutline(const TOV_OUTLINE* outline) const {
    const ORBWriterSettings& s = *m_settings;
    if (!outline || s.fillAsOutline)
        return true;
    const uint32_t kind = outline->GetType();
    if (kind == kOutlineWideline)
        return false;
    if (kind == kOutlineNone)
        return true;
    // A round nib at angle 0 needs no setting; another stretch or angle needs
    // calligraphicOutlines.
    if ((outline->stretch != TOV_OUTLINE::kRoundNib || outline->nibAngle != 0) && !s.calligraphicOutlines)
        return false;
    if (outline->strokePosition != StrokePosition::Centered || outline->startArrowhead || outline->endArrowhead)
        return false;
    // The file has one width for a whole outline.
    if (outline->HasVariableWidth())
        return false;
    // Has to precede the last test, which refuses whatever reaches it during an item callback.
    if (kind == kOutlineSolid && outline->width < kHairline)
        return true;
    return kind != kOutlineDotDash && !m_inCallback;
}

int64_t CORBGlue::Request(UDI_REQUEST_TYPE id, void* a, void* b) {
    switch (id) {
        case 1: return m_params.deviceValue > 0 ? m_params.deviceValue : kDefaultDeviceValue;
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 8: return 0;
        case 7: return 8;
        // Copies the bounds into the caller's rectangle and answers 1. Without bounds, or without
        // a rectangle to fill, it answers 0 and writes nothing.
        case 9:
            if (!m_params.bounds || !a)
                return 0;
            *static_cast<tagRECT*>(a) = *m_params.bounds;
            return 1;
        default: return CUDIGlue::Request(id, a, b);
    }
}

UDI_RC CORBGlue::ObjectConductor(UDIMSG_TYPE id, void* payload) {
    if (!m_open || m_closed)
        return UDIRC_ORBNOTOPEN;
    // Only the "not handled" answer moves on to the base class. A write failure is returned as it
    // is, so a message that failed here is not drawn a second time there.
    const UDI_RC result = Handle(id, payload);
    return result == UDIRC_NOTHANDLED ? CUDIGlue::ObjectConductor(id, payload) : result;
}

UDI_RC CORBGlue::Handle(UDIMSG_TYPE id, void* payload) {
    switch (id) {
        case UDIMSG_POLYCURVE: return Dispatch<UDIMSG_POLYCURVE>(payload, this, &CORBGlue::DrawPolyCurve);
        case UDIMSG_RECTANGLE: return Dispatch<UDIMSG_RECTANGLE>(payload, this, &CORBGlue::DrawRectangle);
        case UDIMSG_ELLIPSE: return Dispatch<UDIMSG_ELLIPSE>(payload, this, &CORBGlue::DrawEllipse);
        case UDIMSG_IMAGE: return Dispatch<UDIMSG_IMAGE>(payload, this, &CORBGlue::DrawImage);
        case UDIMSG_BEGINTEXTGROUP: return Dispatch<UDIMSG_BEGINTEXTGROUP>(payload, this, &CORBGlue::BeginTextGroup);
        case UDIMSG_ENDTEXTGROUP: return EndTextGroup();
        case UDIMSG_BEGINGROUP: return Written(ORBApiBeginGroup(*m_writer));
        case UDIMSG_ENDGROUP: return Written(ORBApiEndGroup(*m_writer));
        // These messages have no record, but they must be accepted here, or they would go on to
        // the base class.
        case UDIMSG_BEGINPAGE:
        case UDIMSG_ENDPAGE:
        case UDIMSG_BEGINTEXTOBJECT:
        case UDIMSG_ENDTEXTOBJECT:
        case 122: return UDIRC_OK;
        // Nothing is written yet: the font waits here for the next DrawChars. A null payload keeps
        // the style set before.
        case UDIMSG_SETTEXTSTYLE: {
            if (const auto* style = static_cast<const UDI_TEXTSTYLE*>(payload)) {
                m_fontId = style->fontId;
                m_fontStyle = style->fontStyle;
                m_fontSize = style->size;
                m_fontAngle = style->angle;
            }
            return UDIRC_OK;
        }
        case UDIMSG_DRAWCHARS: return Dispatch<UDIMSG_DRAWCHARS>(payload, this, &CORBGlue::DrawChars);
        case UDIMSG_DRAWBELOWITEMCALLBACK: return CallBack(m_params.drawBelowItem, payload);
        case UDIMSG_DRAWITEMCALLBACK: return CallBack(m_params.drawItem, payload);
        default: return UDIRC_NOTHANDLED;
    }
}

// A missing callback counts as success, and an answer of 0 from a present one as failure.
UDI_RC CORBGlue::CallBack(ORBItemCallback callback, void* item) {
    if (!callback)
        return UDIRC_OK;
    // While this is set, CanWriteFill refuses fountains and CanWriteOutline refuses outlines
    // beyond the hairline case, so questions asked during the callback get stricter answers.
    m_inCallback = true;
    const int answer = callback(GetTopPort(), static_cast<HMEM>(item), m_params.userData);
    m_inCallback = false;
    return answer ? UDIRC_OK : UDIRC_FAILED;
}

// Must run right before the record of the shape it belongs to. Go means the shape may be written,
// LeftOut that the pattern could not be drawn, and WriteFailed that a block record failed and the
// status is already set.
CORBGlue::Preparation CORBGlue::PrepareFill(const TOV_FILL* fill) {
    const ORBWriterSettings& s = *m_settings;
    // Fills that are not patterns need no block, nor do patterns when the settings write fills as
    // outlines.
    if (!fill || s.fillAsOutline || !IsPattern(fill))
        return Preparation::Go;
    if (!s.patternFills) {
        *m_status = static_cast<uint16_t>(ORBLastResult());
        return Preparation::LeftOut;
    }
    if (ORBApiBeginVectorFill(*m_writer, *fill) != 1) {
        Failed();
        return Preparation::WriteFailed;
    }
    bool drawn = false;
    {
        // Must be in place before the port is created: the null record below makes the constructor
        // take its writer, settings and status from g_outer.
        const OuterScope outer(this);
        IUDI* nested = UDICreatePort(UDIPORT_ORB, nullptr, udi::PortColorContext(GetColorContext()));
        if (nested) {
            // The top port of this chain is told about the nested port before anything is drawn
            // into it.
            if (IUDI* top = GetTopPort())
                top->ObjectConductor(UDIMSG_ADDFILTERINGTOTILEPORT, nested);
            const TOV_VECTORFILL* picture = fill->GetPicture();
            // Without a fillContent callback drawn stays false. The block is then written empty,
            // and the answer is LeftOut.
            drawn = m_params.fillContent &&
                    m_params.fillContent(nested, picture ? picture->data : nullptr, m_params.userData) != 0;
            // Destroyed inside the scope, while g_outer still names this port. Its Destroy writes
            // nothing, because it is nested.
            UDIDestroyPort(nested);
        }
    }
    // The block is closed whatever its content did, so that the records after it stay outside.
    if (ORBApiEndVectorFill(*m_writer) != 1) {
        Failed();
        return Preparation::WriteFailed;
    }
    return drawn ? Preparation::Go : Preparation::LeftOut;
}

// The last step for paths, shared by DrawPolyCurve and OneColor. It does not prepare pattern
// fills; the caller must have done that.
UDI_RC CORBGlue::DrawPath(const tagPOINT* points, const NODETYPE* types, uint32_t count, const TOV_FILL* fill,
                          const TOV_OUTLINE* outline) {
    // Nested ports share the writer and point this at their own colour context, so it is set anew
    // for each path.
    m_writer->colors = &GetColorContext();
    int n = DropTrailingMoves(types, static_cast<int>(count));
    // Declared outside the branch because points and types may refer to its arrays until the
    // record is written.
    std::optional<ResolvedArea> area;
    // Welding is limited to winding mode; in other modes the pieces go out as they came.
    if (m_fillMode == kFillModeWinding && NeedsResolving(types, n, fill, outline))
        area.emplace(points, types, n);
    // A failed or empty weld leaves the caller's arrays and count in use.
    if (area && area->count > 1) {
        points = area->points;
        types = area->nodeTypes;
        n = area->count;
    }
    return Written(ORBWriteShapePath(*m_writer, n, points, types, fill, outline, GetColorContext()));
}

UDI_RC CORBGlue::DrawPolyCurve(const UDI_POLYCURVE& shape) {
    // An empty shape is not an error and must not reach PrepareFill, which could write a block
    // with no shape after it.
    if (shape.count == 0 || !shape.points || !shape.nodeTypes)
        return UDIRC_OK;
    const TOV_FILL* fill = SimpleFillOrNull(shape.attrib);
    switch (PrepareFill(fill)) {
        // The shape is dropped together with its outline, and OK lets the rest of the drawing go
        // on.
        case Preparation::LeftOut: return UDIRC_OK;
        case Preparation::WriteFailed: return UDIRC_ORBWRITEFAILED;
        case Preparation::Go: break;
    }
    return DrawPath(shape.points, shape.nodeTypes, shape.count, fill, SimpleOutlineOrNull(shape.attrib));
}

UDI_RC CORBGlue::DrawRectangle(const UDI_RECTANGLE& shape) {
    const TOV_FILL* fill = SimpleFillOrNull(shape.attrib);
    if (m_settings->nativeShapes) {
        // The native record bypasses DrawPolyCurve, so the fill is prepared here. The path branch
        // below leaves that to DrawPolyCurve; preparing it in both would write the block twice.
        if (PrepareFill(fill) != Preparation::Go)
            return UDIRC_ORBWRITEFAILED;
        return Written(ORBApiRectangle(*m_writer, shape.centerX, shape.centerY, shape.width, shape.height,
                                       shape.cornerRadius, shape.rotation, fill, SimpleOutlineOrNull(shape.attrib),
                                       GetColorContext()));
    }
    tagPOINT points[kMaxRectangleNodes];
    NODETYPE types[kMaxRectangleNodes];
    // Takes the array size as its limit. A result below 1 means that there is no path to draw.
    const int32_t n = UUTL_CreateRectangle(shape.centerX, shape.centerY, shape.width, shape.height, shape.cornerRadius,
                                           shape.rotation, kMaxRectangleNodes, points, types);
    if (n < 1)
        return UDIRC_ORBWRITEFAILED;
    const UDI_POLYCURVE path(shape.attrib, static_cast<uint32_t>(n), points, types, shape.bbox, shape.bbox2);
    return DrawPolyCurve(path);
}

UDI_RC CORBGlue::DrawEllipse(const UDI_ELLIPSE& shape) {
    const TOV_FILL* fill = SimpleFillOrNull(shape.attrib);
    if (m_settings->nativeShapes) {
        if (PrepareFill(fill) != Preparation::Go)
            return UDIRC_ORBWRITEFAILED;
        return Written(ORBApiEllipse(*m_writer, shape.centerX, shape.centerY, shape.width, shape.height,
                                     shape.startAngle, shape.endAngle, shape.pie, shape.rotation, fill,
                                     SimpleOutlineOrNull(shape.attrib), GetColorContext()));
    }
    // As for rectangles, the path lives in local arrays, which is enough because DrawPolyCurve
    // finishes with them before it returns.
    tagPOINT points[kMaxPieNodes];
    NODETYPE types[kMaxPieNodes];
    const int32_t n =
        UUTL_CreateEllipse(shape.centerX, shape.centerY, shape.width, shape.height, 0, 0, shape.startAngle,
                           shape.endAngle, 1, shape.pie, shape.rotation, kMaxPieNodes, points, types);
    if (n < 1)
        return UDIRC_ORBWRITEFAILED;
    const UDI_POLYCURVE path(shape.attrib, static_cast<uint32_t>(n), points, types, shape.bbox, shape.bbox2);
    return DrawPolyCurve(path);
}

UDI_RC CORBGlue::DrawImage(const UDI_IMAGE& picture) {
    if (!picture.image)
        return UDIRC_OK;
    // The record holds the whole raster, so it is placed over the whole image; put into the visible part only, it
    // would come out squeezed.
    if (!picture.imageRect)
        return UDIRC_OK;
    const tagRECT& whole = *picture.imageRect;
    const MATRIX matrix = PlacementMatrix(picture);
    tagPOINT corners[2] = {{whole.left, whole.top}, {whole.right, whole.bottom}};
    matrix.TransformPoints(corners);
    tagRECT rect{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    // The records take the larger y as top. An image rectangle with top 0 and bottom 50, placed
    // unchanged, ends up with top 50 and bottom 0.
    std::swap(rect.top, rect.bottom);

    const TOV_FILL* fill = SimpleFillOrNull(picture.attrib);
    const TOV_OUTLINE* outline = SimpleOutlineOrNull(picture.attrib);
    switch (PrepareFill(fill)) {
        // What the filters above make of a pattern that the file cannot hold comes as images under that pattern: the
        // pattern is left out from behind them, not the images.
        case Preparation::LeftOut: fill = nullptr; break;
        case Preparation::WriteFailed: return UDIRC_ORBWRITEFAILED;
        case Preparation::Go: break;
    }
    // Image records that take a colour get the outline's, or full black when there is no outline.
    const TOV_FILL colorFill(outline ? outline->color : CLR_COLORSPEC::MakeCMYK(0, 0, 0, 100));
    const ORBWriterSettings& s = *m_settings;
    const ColorSystem::ColorContext& colors = GetColorContext();
    int depth = 0;
    // The kinds are compared by order: up to one-bit, then up to ordinary. Kinds above those are
    // accepted without a record.
    if (picture.kind <= kImageKindOneBit) {
        if (s.coloredImages)
            return Written(ORBApiColorImage(*m_writer, rect, picture.image, fill, colorFill, 0, colors));
        if (!s.images8 && !s.images24)
            return UDIRC_OK;
        // A one-bit image without colour records is written as an 8-bit one if the settings allow
        // it, otherwise as a 24-bit one.
        depth = s.images8 ? 8 : 24;
    } else if (picture.kind <= kImageKindOrdinary) {
        const _RIMAGE* raster = UDIIMGGetBaseImage(picture.image);
        // Three planes of 8 bits make 24. Without a base image the result is 0, which the next
        // test passes over like other depths it does not list.
        const int32_t bits = raster ? RIPGetPlanes(raster) * RIPGetBitsPerPlane(raster) : 0;
        if (bits != 4 && bits != 8 && bits != 24 && bits != 32)
            return UDIRC_OK;
        // Shallow images try the 8-bit setting first, deep ones the 24-bit one; a depth of 0 keeps the image's own.
        const bool shallow = bits <= 8;
        // Each pair holds whether the setting allows a depth and what to ask for. With both
        // settings on, an 8-bit image asks for 0, a 4-bit one for 8 and a 32-bit one for 24. With
        // only images24 on, the 8-bit image asks for 24.
        const std::pair<bool, int> choices[2] = {{s.images8 != 0, bits == 8 ? 0 : 8},
                                                 {s.images24 != 0, bits == 24 ? 0 : 24}};
        const auto& preferred = choices[shallow ? 0 : 1];
        const auto& other = choices[shallow ? 1 : 0];
        if (!preferred.first && !other.first) {
            if (!s.coloredImages)
                return UDIRC_OK;
            return Written(ORBApiColorImage(*m_writer, rect, picture.image, fill, colorFill, 1, colors));
        }
        depth = preferred.first ? preferred.second : other.second;
    } else {
        return UDIRC_OK;
    }
    return Written(ORBApiImage(*m_writer, rect, picture.image, depth, colors));
}

// Writes the record first and stores the group's state only on success. The state is copied
// because the characters arrive in later messages.
UDI_RC CORBGlue::BeginTextGroup(const UDI_TEXTGROUP& group) {
    const tagRECT frame = group.bbox ? *group.bbox : tagRECT{};
    if (ORBApiBeginTextGroup(*m_writer, frame) != 1)
        return Failed();
    const TOV_FILL* fill = SimpleFillOrNull(group.attrib);
    const TOV_OUTLINE* outline = SimpleOutlineOrNull(group.attrib);
    // The flags tell whether the stored fill and outline belong to this group. A group without a
    // fill leaves the older one in m_textFill, so that member must not be read without its flag.
    m_hasTextFill = fill != nullptr;
    m_hasTextOutline = outline != nullptr;
    if (fill)
        m_textFill = *fill;
    if (outline)
        m_textOutline = *outline;
    m_textFrame = frame;
    // A group without a matrix gets the identity, not the matrix of the group before.
    m_textMatrix = group.matrix ? *group.matrix : MATRIX();
    return UDIRC_OK;
}

UDI_RC CORBGlue::EndTextGroup() {
    return Written(ORBApiEndTextGroup(*m_writer));
}

// Picks the form DrawChars writes: 5 is text with widths, 4 a text record per run, 3 a text box
// per run, 2 a record per character and 1 curves. A fill or outline that cannot be written, or a
// mirrored frame, leads to curves at once.
int CORBGlue::GetTextMode(const OrbTextFrame& frame) const {
    const ORBWriterSettings& s = *m_settings;
    const TOV_FILL* fill = m_hasTextFill ? &m_textFill : nullptr;
    const TOV_OUTLINE* outline = m_hasTextOutline ? &m_textOutline : nullptr;
    if (!CanWriteFill(fill) || !CanWriteOutline(outline) || frame.sx < 0 || frame.sy < 0)
        return 1;
    const bool anyBox = s.textBoxes[0] || s.textBoxes[1] || s.textBoxes[2];
    // The scales are computed lengths, so a plain rotation may leave them a rounding error apart;
    // an exact comparison would send such text to a poorer form.
    const bool equalScales = std::abs(frame.sx - frame.sy) < 1e-9;
    if (frame.skew == 0 && equalScales) {
        if (s.textWithWidths)
            return 5;
        // Unskewed text with equal scales fits records that carry one size and one angle. Rotation
        // 0 with textRecords on and textWithWidths off gives 4; the same text rotated needs
        // rotatedText as well.
        if (frame.rotation == 0 || s.rotatedText) {
            if (s.textRecords)
                return 4;
            if (anyBox)
                return 3;
            if (s.characterRecords)
                return 2;
            return 1;
        }
        if (s.textBoxes[0])
            return 3;
    } else if (frame.skew == 0 && s.textBoxes[0]) {
        // Text stretched 2 by 1 has no single size, so the forms built on one size are passed over
        // and it needs a text box.
        return 3;
    }
    // Reached by skewed text, and by the cases above that textBoxes[0] could not serve: one of the
    // other two box settings is needed, or the text becomes curves.
    return s.textBoxes[1] || s.textBoxes[2] ? 3 : 1;
}

UDI_RC CORBGlue::DrawChars(const UDI_DRAWCHARS& run) {
    const size_t count = run.characters.size();
    if (count == 0)
        return UDIRC_OK;
    const TOV_FILL* fill = m_hasTextFill ? &m_textFill : nullptr;
    const TOV_OUTLINE* outline = m_hasTextOutline ? &m_textOutline : nullptr;
    if (PrepareFill(fill) != Preparation::Go)
        return UDIRC_ORBWRITEFAILED;
    const OrbTextFrame frame = Decompose(m_textMatrix);
    // This font is made with the text matrix and is used for the code page check and the character
    // extents. The curves below use another one.
    const vek::OwnedFont font(
        VEKFNTGetFontEngine()->CreateFont(nullptr, {m_fontId, m_fontStyle, m_fontSize, m_fontAngle}, &m_textMatrix));
    uint32_t codePage = GetACP();
    // The lookup is handed codePage to fill in, so the system code page is put back if it fails or
    // there is no font.
    if (!font || !CFMGetCodePage(m_fontId, codePage))
        codePage = GetACP();
    std::string bytes;
    bool singleBytes = true;
    // A character that the code page cannot hold would come out as a stand-in, so the text goes as curves then,
    // as it does when a character takes more than one byte.
    for (const CGlbChar& c : run.characters) {
        // Exactly one byte is kept per character, so that index i means the same character in
        // bytes, positions and run.characters. Shortened or replaced characters do no harm,
        // because they clear singleBytes and the text goes as curves.
        const std::string b = c.GetMultiByte(codePage);
        singleBytes = singleBytes && b.size() == 1 && vek::CanEncode(c.code, codePage);
        bytes += b.empty() ? std::string("?") : b.substr(0, 1);
    }
    std::vector<tagPOINT> positions(count);
    // Characters beyond the supplied positions are placed at the origin, so the later loops can
    // index positions freely.
    for (size_t i = 0; i < count; ++i)
        positions[i] = i < run.positions.size() ? run.positions[i] : tagPOINT{};
    // Without a font the extents are all zero, so widths come from the positions alone.
    auto extent = [&](size_t i) {
        tagRECT e{};
        if (font)
            CFMGetCharExtents(font.get(), run.characters[i], e);
        return e;
    };
    // The records take the size after scaling: a font size of 24 under a vertical scale of 1.5 is
    // written as 36.
    const auto size = static_cast<int32_t>(std::lround(m_fontSize * std::abs(frame.sy)));
    // The text's direction is the matrix rotation plus the angle from the style message.
    const int32_t angle = TamMath::DRAWANGLE::NormalizeAngle(int64_t{frame.rotation} + m_fontAngle);
    const OrbFont orbFont{m_fontId, m_fontStyle};
    const ColorSystem::ColorContext& colors = GetColorContext();
    const int mode = singleBytes ? GetTextMode(frame) : 1;

    // The runs of characters on one baseline.
    std::vector<std::pair<size_t, size_t>> runs;
    // Splits the characters wherever y changes. Baselines 0, 0, 50 give the pairs (0, 2) and (2,
    // 3), whose second number is one past the last character.
    for (size_t i = 0; i < count;) {
        size_t end = i + 1;
        while (end < count && positions[end].y == positions[i].y)
            ++end;
        runs.emplace_back(i, end);
        i = end;
    }
    // Here last is the last character itself, so callers holding a run's end pass end - 1.
    // Characters at x 0 and 100, the second with a right extent of 40, give 140.
    auto runWidth = [&](size_t first, size_t last) {
        return Offset(extent(last).right, int64_t{positions[last].x} - positions[first].x);
    };

    switch (mode) {
        case 5: {
            // Top and bottom start at opposite extremes so that the first character replaces both.
            // Y grows upwards here, so the top is a maximum and the bottom a minimum.
            tagRECT box{positions[0].x, std::numeric_limits<int32_t>::min(),
                        Offset(positions[0].x, runWidth(0, count - 1)), std::numeric_limits<int32_t>::max()};
            for (size_t i = 0; i < count; ++i) {
                const tagRECT e = extent(i);
                box.top = std::max(box.top, Offset(positions[0].y, e.top));
                // The bottom extent counts downwards from the baseline: at y 0, extents of 30
                // above and 8 below give a box from 30 to -8.
                box.bottom = std::min(box.bottom, Offset(positions[0].y, -int64_t{e.bottom}));
            }
            const tagPOINT corners[4] = {
                Transform(m_textMatrix, {box.left, box.top}), Transform(m_textMatrix, {box.right, box.top}),
                Transform(m_textMatrix, {box.left, box.bottom}), Transform(m_textMatrix, {box.right, box.bottom})};
            tagRECT bounds{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
            // A rotated box has its extremes at any of its corners, so all four are measured to
            // get the upright rectangle around it.
            for (const tagPOINT& p : corners) {
                bounds.left = std::min(bounds.left, p.x);
                bounds.right = std::max(bounds.right, p.x);
                bounds.top = std::max(bounds.top, p.y);
                bounds.bottom = std::min(bounds.bottom, p.y);
            }
            std::vector<tagPOINT> placed(count);
            // The record takes an angle per character; the whole run has the same one.
            std::vector<int32_t> angles(count, angle);
            for (size_t i = 0; i < count; ++i)
                placed[i] = Transform(m_textMatrix, positions[i]);
            return Written(ORBApiTextWithWidths(*m_writer, orbFont, bounds, size, bytes, placed.data(), angles.data(),
                                                fill, outline, colors));
        }
        case 4:
            for (const auto& [first, end] : runs) {
                const tagPOINT at = Transform(m_textMatrix, positions[first]);
                // Records are written run by run, so a failure leaves those of the earlier runs in
                // the output.
                if (ORBApiText(*m_writer, orbFont, at.x, at.y, size, std::string_view(bytes).substr(first, end - first),
                               angle, fill, outline, colors) != 1)
                    return Failed();
            }
            return UDIRC_OK;
        case 3:
            for (const auto& [first, end] : runs) {
                const tagPOINT start = positions[first];
                const int32_t width = runWidth(first, end - 1);
                // The run's baseline from start to end, then the same edge moved up by the font
                // size. Passing four transformed corners lets the box carry stretch and skew,
                // which one size and angle could not.
                const tagPOINT corners[4] = {
                    Transform(m_textMatrix, start), Transform(m_textMatrix, {Offset(start.x, width), start.y}),
                    Transform(m_textMatrix, {start.x, Offset(start.y, m_fontSize)}),
                    Transform(m_textMatrix, {Offset(start.x, width), Offset(start.y, m_fontSize)})};
                if (ORBApiTextBox(*m_writer, orbFont, std::string_view(bytes).substr(first, end - first), corners, fill,
                                  outline, colors) != 1)
                    return Failed();
            }
            return UDIRC_OK;
        case 2:
            // Each character has its own record and position, so baselines play no part and the
            // runs are not used.
            for (size_t i = 0; i < count; ++i) {
                const tagPOINT at = Transform(m_textMatrix, positions[i]);
                if (ORBApiChar(*m_writer, orbFont, at.x, at.y, size, bytes[i], frame.rotation, fill, outline, colors) !=
                    1)
                    return Failed();
            }
            return UDIRC_OK;
        default: break;
    }
    // Curves: each glyph at its own position.
    if (!font)
        return UDIRC_OK;
    // Made without the matrix, because the outlines are put through m_textMatrix below; with the
    // other font it could be applied twice.
    const vek::OwnedFont plain(
        VEKFNTGetFontEngine()->CreateFont(nullptr, {m_fontId, m_fontStyle, m_fontSize, m_fontAngle}));
    DISPATTRIB bundle(fill, outline);
    for (size_t i = 0; i < count; ++i) {
        VekCrv::Polycurve glyph;
        // A glyph with no outline, such as a space, is passed over and does not end the run.
        if (!plain || !CFMGetCharOutline(plain.get(), run.characters[i], glyph) || glyph.empty())
            continue;
        // The glyph is moved to its position before the matrix is applied, since positions are
        // given in the text's own coordinates.
        for (tagPOINT& p : glyph.points())
            p = {Offset(p.x, positions[i].x), Offset(p.y, positions[i].y)};
        m_textMatrix.TransformPoints(glyph.points());
        NODETYPE* types = glyph.GetNodeTypes();
        // The first node keeps its letter mark, and it is taken off the rest.
        for (size_t k = 1; k < glyph.size(); ++k)
            types[k] = static_cast<NODETYPE>(types[k] & ~vek::kNodeLetter);
        // Each glyph is a shape of its own, with its pattern's block before it.
        const UDI_POLYCURVE shape(&bundle, static_cast<uint32_t>(glyph.size()), glyph.GetPoints(), types, nullptr);
        const UDI_RC result = DrawPolyCurve(shape);
        if (result != UDIRC_OK)
            return result;
    }
    return UDIRC_OK;
}

// Serves the four one-colour primitives. They do not come through ObjectConductor, so the check
// for an open port is made here again.
UDI_RC CORBGlue::OneColor(const tagPOINT* points, const NODETYPE* types, uint32_t count, const CLR_COLORSPEC* color,
                          bool filled) {
    if (!m_open || m_closed)
        return UDIRC_ORBNOTOPEN;
    if (count == 0 || !points)
        return UDIRC_OK;
    std::vector<NODETYPE> polygon;
    if (!types) {
        // Only a filled polygon is closed.
        polygon.assign(count, vek::kLineNode);
        // Three points become a closed start, a line and a closing line when filled, and an open
        // start and two lines when not.
        polygon[0] = filled ? vek::kClosedStartNode : vek::kOpenStartNode;
        if (filled)
            polygon[count - 1] |= vek::kNodeClosed;
        // The vector is declared outside this block because types refers to it until DrawPath
        // returns.
        types = polygon.data();
    }
    // A missing colour means full black.
    const CLR_COLORSPEC ink = color ? *color : CLR_COLORSPEC::MakeCMYK(0, 0, 0, 100);
    const TOV_FILL fill(ink);
    const TOV_OUTLINE outline(ink, kLineWidth);
    // Passes either the fill or the outline, not both. The fill is one plain colour, so it needs
    // no PrepareFill.
    return DrawPath(points, types, count, filled ? &fill : nullptr, filled ? nullptr : &outline);
}

UDI_RC CORBGlue::PolyFill(const tagPOINT* points, uint32_t count, const CLR_COLORSPEC* color) {
    return OneColor(points, nullptr, count, color, true);
}

UDI_RC CORBGlue::PolyLine(const tagPOINT* points, uint32_t count, const CLR_COLORSPEC* color) {
    return OneColor(points, nullptr, count, color, false);
}

UDI_RC CORBGlue::PolyCurveFill(const tagPOINT* points, const NODETYPE* types, uint32_t count,
                               const CLR_COLORSPEC* color) {
    // Missing node types would make OneColor treat the points as a polygon, so a curve without
    // them is passed over here.
    return types ? OneColor(points, types, count, color, true) : UDIRC_OK;
}

UDI_RC CORBGlue::PolyCurveLine(const tagPOINT* points, const NODETYPE* types, uint32_t count,
                               const CLR_COLORSPEC* color) {
    return types ? OneColor(points, types, count, color, false) : UDIRC_OK;
}
