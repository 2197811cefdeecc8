// The enhanced-metafile port. Paths go to the raw handle in its device units; everything else is the display port's.
#include "backend/gdi/emf_glue.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "backend/gdi/context_calls.h"
#include "backend/gdi/metafile_play.h"
#include "port/send.h"
#include "vekgfx/core/clipping_region.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/core/payload/shapes.h"
#include "vekgfx/core/payload/text.h"
#include "vekgfx/fill/shape_curves.h"
#include "vekgfx/fill/text_shapes.h"
#include "vekgfx/port/region.h"
#include "vekplatform/curve/measure.h"
#include "vekplatform/curve/node.h"
#include "vekplatform/dc/cgi.h"
#include "vekplatform/dc/drawing.h"
#include "vekplatform/dc/metafile.h"
#include "vekplatform/dc/region.h"
#include "vekplatform/font/glyph_cluster.h"
#include "vekplatform/font/glyphs.h"
#include "vekplatform/font/text_coverage.h"
#include "vekplatform/font/text_output.h"
#include "vekplatform/math/rounding.h"

using namespace VekGfx;

namespace {

// Records shapes, text, clips and old metafiles into an enhanced metafile's context. Each message
// is tried here first, and what comes back as not handled goes to the display port. Rectangles and
// ellipses are sent on as curves, and curves become a GDI path in device units that is then
// stroked, filled or used as a clip. Clips rest on saved context states, so pushes and pops must
// nest. The answers on effects and requests have to agree with what the drawing code here can do.
constexpr int kMetafileSegmentLimit = 32;

// A cap without a case of its own becomes round, just as joins do below.
uint32_t CapStyle(LineCap cap) {
    switch (cap) {
        case LineCap::Butt: return PS_ENDCAP_FLAT;
        case LineCap::Square: return PS_ENDCAP_SQUARE;
        default: return PS_ENDCAP_ROUND;
    }
}

uint32_t JoinStyle(LineJoin join) {
    switch (join) {
        case LineJoin::Miter: return PS_JOIN_MITER;
        case LineJoin::Bevel: return PS_JOIN_BEVEL;
        default: return PS_JOIN_ROUND;
    }
}

}  // namespace

CEMFGlue::CEMFGlue(TOV_GRAPHICSTATE* state) : CDisplayGlue(state) {
    // Set after the base constructor has run, so this limit replaces whatever the display port
    // chose.
    m_segmentLimit = kMetafileSegmentLimit;
}

UDI_RC CEMFGlue::ObjectConductor(UDIMSG_TYPE id, void* payload) {
    const UDI_RC result = m_dc ? HandleEmf(id, payload) : UDIRC_NOTHANDLED;
    // Only UDIRC_NOTHANDLED passes on. A real failure is returned as it is, since a second try by
    // the display port could draw the object twice.
    return result == UDIRC_NOTHANDLED ? CDisplayGlue::ObjectConductor(id, payload) : result;
}

UDI_RC CEMFGlue::HandleEmf(UDIMSG_TYPE id, void* payload) {
    using G = CEMFGlue;
    switch (id) {
        case UDIMSG_POLYCURVE: return Dispatch<UDIMSG_POLYCURVE>(payload, this, &G::OnEmfPolyCurve);
        case UDIMSG_RECTANGLE:
        // The display port would draw plain ones directly with pen and brush; as curves they take
        // the same path route as all other shapes.
        case UDIMSG_ELLIPSE: return SendShapeAsCurve(id, payload);
        case UDIMSG_ADDCLIPPINGREGION: return Dispatch<UDIMSG_ADDCLIPPINGREGION>(payload, this, &G::OnEmfPushClip);
        case UDIMSG_REMOVELASTCLIPPINGREGION: return OnEmfPopClip();
        case UDIMSG_SETTEXTSTYLE: {
            const auto* style = PayloadOf<UDIMSG_SETTEXTSTYLE>(payload);
            if (!style)
                return UDIRC_BADPARAM;
            // Smoothing is off only while the font is opened. The payload test stands before this
            // line, so every way out from here passes the call that turns it on again.
            CFMEnableAntiAliasing(false);
            UDI_RC result = OnSetTextStyle(*style);
            // The display glue would only try the same again.
            if (result == UDIRC_NOTHANDLED)
                result = IUDI::ObjectConductor(id, payload);  // NOLINT(bugprone-parent-virtual-call)
            CFMEnableAntiAliasing(true);
            return result;
        }
        case UDIMSG_DRAWCHARS: return Dispatch<UDIMSG_DRAWCHARS>(payload, this, &G::OnEmfDrawChars);
        case UDIMSG_PLAYMETAFILE: return Dispatch<UDIMSG_PLAYMETAFILE>(payload, this, &G::OnEmfPlayMetaFile);
        default: return UDIRC_NOTHANDLED;
    }
}

// Leaves a finished path in the context for the caller to stroke, fill or clip with, and returns
// true only if the path was closed properly. The pen or brush has to be selected by the time the
// path is used, not while it is built.
bool CEMFGlue::BuildEMFPath(vek::PathView path) {
    const HDC dc = vek::HandleOf(m_dc);
    if (!BeginPath(dc))
        return false;
    // The raw calls take device units while nodes are in document units, so each point is
    // converted as a copy.
    const auto device = [&](tagPOINT point) {
        CgiLPtoDP(m_dc, std::span(&point, 1));
        return point;
    };
    tagPOINT start{};
    // Control points fall through all the tests and are picked up later by the curve end that
    // follows them.
    for (size_t i = 0; i < path.size(); ++i) {
        const NODETYPE type = path.types[i];
        if (vek::IsStart(type)) {
            start = path.points[i];
            const tagPOINT p = device(start);
            MoveToEx(dc, p.x, p.y);
        } else if (vek::IsLineEnd(type)) {
            // A closed polygon need not repeat its first point; its last corner still needs the line.
            const bool backAtStart = path.points[i].x == start.x && path.points[i].y == start.y;
            // A square given as four corners needs the line to the fourth, and CloseFigure then
            // draws the last side. Given as five points, the last equals the first and is skipped,
            // so no side of zero length enters the path. The comparison uses document units,
            // before rounding to the device.
            if (!vek::IsClosed(type) || !backAtStart) {
                const tagPOINT p = device(path.points[i]);
                LineTo(dc, p.x, p.y);
            }
            if (vek::IsClosed(type))
                CloseFigure(dc);
        } else if (vek::IsCurveEnd(type) && i >= 2) {
            // The curve starts at the current position, so only two control points and the end are
            // passed. The index test above guarantees that both control points exist.
            const std::array<tagPOINT, 3> curve{device(path.points[i - 2]), device(path.points[i - 1]),
                                                device(path.points[i])};
            PolyBezierTo(dc, curve);
            if (vek::IsClosed(type))
                CloseFigure(dc);
        }
    }
    return EndPath(dc);
}

HPEN CEMFGlue::CreateEMFOutlinePen(const TOV_OUTLINE& outline) const {
    const COLORREF color = ToColorRef(outline.color);
    // The width is measured by converting a horizontal segment of that length. If its ends land on
    // (100, 200) and (103, 204), the pen is 5 units wide; the difference removes any shift of the
    // origin, and the hypotenuse allows for rotation.
    std::array<tagPOINT, 2> ends{tagPOINT{0, 0}, tagPOINT{outline.width, 0}};
    CgiLPtoDP(m_dc, std::span(ends));
    const auto width =
        static_cast<int32_t>(std::lround(std::hypot(double(ends[1].x) - ends[0].x, double(ends[1].y) - ends[0].y)));
    // A width that rounds to 0 gets the one-pixel pen, which has no caps or joins to set.
    if (width == 0)
        return CreatePen(PS_SOLID, 0, color);
    return ExtCreatePen(PS_GEOMETRIC | CapStyle(outline.cap) | JoinStyle(outline.join), width,
                        LOGBRUSH{BS_SOLID, color, 0});
}

UDI_RC CEMFGlue::Stroke(vek::PathView path, const TOV_OUTLINE& outline) {
    const HPEN pen = CreateEMFOutlinePen(outline);
    if (!pen)
        return UDIRC_FAILED;
    const HPEN displaced = CgiSelectPen(m_dc, pen);
    // StrokePath uses the pen selected at that moment, so the old pen returns only after it; the
    // new one can then be deleted.
    const bool drawn = BuildEMFPath(path) && StrokePath(vek::HandleOf(m_dc));
    CgiSelectPen(m_dc, displaced);
    CgiDeletePen(pen);
    return drawn ? UDIRC_OK : UDIRC_FAILED;
}

// Picks the fewest paths that still give the right stacking: a uniform fill under a front outline
// shares one path, and other pairs are drawn one after the other.
UDI_RC CEMFGlue::OnEmfPolyCurve(const UDI_POLYCURVE& shape) {
    // This handler replaces the display port's own, so it has to do the search too; the bitmap
    // fills below draw nothing without the clip manager.
    if (!m_clipManagerLooked) {
        m_clipManagerLooked = true;
        m_clipManager = GetTopPort() ? GetTopPort()->GetFilter(UDIPORT_CLIPMGR) : nullptr;
    }
    const TOV_OUTLINE* outline = SimpleOutlineOrNull(shape.attrib);
    const TOV_FILL* fill = SimpleFillOrNull(shape.attrib);
    const vek::PathView path = shape.Path();
    const bool filled = fill && !fill->IsNone();
    if (!TOVOutlineDraws(outline))
        return filled ? PolyCurveFill(shape.points, shape.nodeTypes, shape.count, fill, shape.bbox) : UDIRC_OK;
    if (!filled) {
        Stroke(path, *outline);
        return UDIRC_OK;
    }
    // StrokeAndFillPath puts the stroke on top, so an outline behind the fill needs its own path
    // first.
    if (outline->IsBehindFill()) {
        Stroke(path, *outline);
        return PolyCurveFill(shape.points, shape.nodeTypes, shape.count, fill, shape.bbox);
    }
    // One solid brush cannot stand for such a fill, so it is painted by its own route and the
    // stroke follows on top.
    if (fill->GetType() != TovFillType::Uniform) {
        const UDI_RC result = PolyCurveFill(shape.points, shape.nodeTypes, shape.count, fill, shape.bbox);
        Stroke(path, *outline);
        return result;
    }
    // One path, stroked and filled at once.
    const HPEN pen = CreateEMFOutlinePen(*outline);
    const HBRUSH brush = CreateSolidColorBrush(fill->GetUniform().color);
    // Either object may have failed alone, so the one that exists must be freed before leaving.
    if (!pen || !brush) {
        if (pen)
            CgiDeletePen(pen);
        if (brush)
            CgiDeleteBrush(brush);
        return UDIRC_FAILED;
    }
    const HPEN displacedPen = CgiSelectPen(m_dc, pen);
    const HBRUSH displacedBrush = CgiSelectBrush(m_dc, brush);
    if (BuildEMFPath(path))
        StrokeAndFillPath(vek::HandleOf(m_dc));
    CgiSelectBrush(m_dc, displacedBrush);
    CgiSelectPen(m_dc, displacedPen);
    CgiDeleteBrush(brush);
    CgiDeletePen(pen);
    return UDIRC_OK;
}

UDI_RC CEMFGlue::PolyFill(const tagPOINT* points, uint32_t count, const CLR_COLORSPEC* color) {
    // The outline mode is not looked at here, unlike in the display port's version, so each
    // polygon must bring its own colour.
    if (!points || count == 0 || !color)
        return UDIRC_BADPARAM;
    return gdi::FillPolygon(m_dc, CreateSolidColorBrush(*color), std::span(points, count));
}

UDI_RC CEMFGlue::PolyCurveFill(const tagPOINT* points, const NODETYPE* types, uint32_t count,
                               const CLR_COLORSPEC* color) {
    if (!color)
        return UDIRC_BADPARAM;
    const HBRUSH brush = CreateSolidColorBrush(*color);
    if (!brush)
        return UDIRC_FAILED;
    // The null pen keeps an edge line out of the recorded fill.
    const HPEN pen = CgiSelectPen(m_dc, CgiGetStockPen(NULL_PEN));
    const HBRUSH displaced = CgiSelectBrush(m_dc, brush);
    if (BuildEMFPath({points, types, count}))
        FillPath(vek::HandleOf(m_dc));
    CgiSelectBrush(m_dc, displaced);
    CgiSelectPen(m_dc, pen);
    CgiDeleteBrush(brush);
    return UDIRC_OK;
}

// Unlike the display port's version this does not flatten, so curves stay curves in the metafile
// and remain smooth when it is enlarged.
UDI_RC CEMFGlue::PolyCurveLine(const tagPOINT* points, const NODETYPE* types, uint32_t count,
                               const CLR_COLORSPEC* color) {
    if (!color)
        return UDIRC_BADPARAM;
    const HPEN pen = CreatePen(PS_SOLID, 0, ToColorRef(*color));
    if (!pen)
        return UDIRC_FAILED;
    const HPEN displaced = CgiSelectPen(m_dc, pen);
    if (BuildEMFPath({points, types, count}))
        StrokePath(vek::HandleOf(m_dc));
    CgiSelectPen(m_dc, displaced);
    CgiDeletePen(pen);
    return UDIRC_OK;
}

UDI_RC CEMFGlue::PolyCurveFill(const tagPOINT* points, const NODETYPE* types, uint32_t count, const TOV_FILL* fill,
                               const tagRECT* box) {
    if (m_exoticPending)
        fill = m_textFill;
    // Fewer than three points enclose no area, which counts as success.
    if (!fill || fill->IsNone() || count < 3)
        return UDIRC_OK;
    switch (fill->GetType()) {
        case TovFillType::Uniform: return PolyCurveFill(points, types, count, &fill->GetUniform().color);
        case TovFillType::PostScript: return CDisplayGlue::PolyCurveFill(points, types, count, fill, box);
        case TovFillType::MonoBitmap:
        case TovFillType::MonoBitmapFixed:
        case TovFillType::ColorBitmap:
        case TovFillType::Vector:
        case TovFillType::Texture: {
            // These fills paint a rectangle and depend on a clip for their shape; without a clip
            // manager they would cover the whole box, so nothing is drawn.
            if (!m_clipManager)
                return UDIRC_OK;
            UDIRGN region = UDIRGN::OverPath({points, types, count});
            UDI_CLIPPINGREGION clip;
            clip.region = &region;
            clip.mode = kClipModeIntersect;
            // The clip is removed only if it was added, which keeps the manager's stack level. The
            // region is a local and stays alive until after the removal.
            if (m_clipManager->ObjectConductor(UDIMSG_ADDCLIPPINGREGION, &clip) == UDIRC_OK) {
                const VekCrv::Polycurve& flattened = Flatten({points, types, count}, true);
                // The box of the flattened points serves when the caller gives none.
                ExoticFill(false, box ? *box : VekCrv::GetLooseBBox(flattened.points()), *fill, true, 0, nullptr);
                m_clipManager->ObjectConductor(UDIMSG_REMOVELASTCLIPPINGREGION, nullptr);
            }
            return UDIRC_OK;
        }
        // Fountains and hatches end up here undrawn; CanDoEffect answers 0 for both.
        default: return UDIRC_OK;
    }
}

UDI_RC CEMFGlue::OnEmfPushClip(const UDI_CLIPPINGREGION& clip) {
    if (!clip.region)
        return UDIRC_CLIPFAILED;
    const HDC dc = vek::HandleOf(m_dc);
    const UDIRGN& region = *clip.region;
    // Other kinds are refused before SaveDC, so that exit has nothing to undo.
    if (region.kind != UDIRGN::Kind::Path && region.kind != UDIRGN::Kind::Rectangle)
        return UDIRC_CLIPFAILED;
    // The whole context is saved because popping the clip is then a single RestoreDC. Other
    // settings changed between push and pop are undone with it.
    if (SaveDC(dc) == 0)
        return UDIRC_CLIPFAILED;
    bool built = false;
    if (region.kind == UDIRGN::Kind::Path) {
        built = BuildEMFPath(region.path.View());
    } else {
        const tagRECT r = region.rect.ToRect();
        built = BeginPath(dc) && CgiRectangle(m_dc, r.left, r.top, r.right, r.bottom) && EndPath(dc);
    }
    // A failure after SaveDC must take the saved state back, or the states would outnumber
    // m_clipPushes and a later pop would restore the wrong one.
    if (!built || !SelectClipPath(dc, RGN_COPY)) {
        RestoreDC(dc, -1);
        return UDIRC_CLIPFAILED;
    }
    ++m_clipPushes;
    return UDIRC_OK;
}

UDI_RC CEMFGlue::OnEmfPopClip() {
    // Without this test a pop too many could restore a state that some other code had saved.
    if (m_clipPushes == 0)
        return UDIRC_FAILED;
    --m_clipPushes;
    return RestoreDC(vek::HandleOf(m_dc), -1) ? UDIRC_OK : UDIRC_FAILED;
}

UDI_RC CEMFGlue::OnEmfDrawChars(const UDI_DRAWCHARS& run) {
    // Characters rather than the glyph indices of one font, so that any reader can show the text. A glyph that no
    // character stands for goes as its outline between the runs of characters.
    const bool glyphs = CFMGetOutputGlyphs(m_font.get());
    CFMSetOutputGlyphs(m_font.get(), false);
    UDI_DRAWCHARS pending;
    // Sends the collected characters as one run and empties both lists even on failure, so the
    // next stretch starts clean. With nothing collected it succeeds without a message.
    const auto flush = [&] {
        UDI_RC result = UDIRC_OK;
        if (!pending.characters.empty()) {
            result = OnDrawChars(pending);
            // The display glue would only try the same again.
            if (result == UDIRC_NOTHANDLED)
                result = IUDI::ObjectConductor(UDIMSG_DRAWCHARS, &pending);  // NOLINT(bugprone-parent-virtual-call)
        }
        pending.characters.clear();
        pending.positions.clear();
        return result;
    };
    UDI_RC result = UDIRC_OK;
    const size_t count = std::min(run.characters.size(), run.positions.size());
    // The first character alone decides whether the run is treated as shaped text.
    if (!run.clusters.empty() && count > 0 && run.characters.front().IsGlyphIndex()) {
        // Shaped text: each stretch of clusters gives back the characters it stands for.
        const size_t clusters = std::min(run.clusters.size(), count);
        // Clusters and positions advance by the same offset. Five clusters may go as two and then
        // three, each stretch being sent before the next is read.
        for (size_t offset = 0; offset < clusters && result == UDIRC_OK;) {
            const size_t consumed = CFMGetGlbCharsFromGlyphClusters(
                std::span(run.clusters).subspan(offset, clusters - offset),
                std::span(run.positions).subspan(offset, clusters - offset), pending.characters, pending.positions,
                m_fontInfo.size, m_fontInfo.angle);
            // With nothing consumed the offset would stand still and the loop would never end, so
            // this is a failure.
            if (consumed == 0) {
                result = UDIRC_FAILED;
                break;
            }
            result = flush();
            offset += consumed;
        }
        CFMSetOutputGlyphs(m_font.get(), glyphs);
        return result;
    }
    for (size_t i = 0; i < count && result == UDIRC_OK; ++i) {
        CGlbChar character = run.characters[i];
        if (character.IsGlyphIndex()) {
            const char16_t unicode = CFMGetUnicodeCharForGlyphIndex(m_font.get(), character.code);
            // For A, B, a glyph without a character, and C, the run AB is sent first, then the
            // outline, and C goes with the last flush. Flushing here keeps the drawing order.
            if (unicode == 0) {
                result = flush();
                DISPATTRIB bundle(m_textBundle);
                // The outline must take the same paint as the characters around it, so the group's
                // chosen fill and outline go in, as in OnDrawChars.
                bundle.SetPrimaryFill(m_textFill);
                bundle.SetPrimaryOutline(m_textOutline);
                tagPOINT position = run.positions[i];
                if (result == UDIRC_OK &&
                    !CTEXTRenderCharsAsPolyCurves(GetBottomPort(), m_font.get(), &m_fontInfo, &character, 1, &position,
                                                  m_groupMatrix, m_fontInfo.angle, &bundle, &m_textRect))
                    result = UDIRC_FAILED;
                continue;
            }
            character.SetFromUnicode(unicode);
        }
        pending.characters.push_back(character);
        pending.positions.push_back(run.positions[i]);
    }
    // After a failure the characters still waiting are dropped.
    if (result == UDIRC_OK)
        result = flush();
    CFMSetOutputGlyphs(m_font.get(), glyphs);
    return result;
}

UDI_RC CEMFGlue::OnEmfPlayMetaFile(const UDI_METAFILE& metafile) {
    HMETAFILE classic = static_cast<HMETAFILE>(metafile.handle);
    // A path wins over a handle given in the same message.
    if (metafile.path)
        classic = GetMetaFileW(metafile.path);
    if (!classic)
        return UDIRC_BADPARAM;
    // The first call has an empty buffer and returns the size; the second one copies the data.
    std::vector<uint8_t> bits(GetMetaFileBitsEx(classic, {}));
    GetMetaFileBitsEx(classic, bits);
    // Deletes the handle even when it came from the caller, so the caller must not use it after
    // this message. From here on only the copied bits count.
    DeleteMetaFile(classic);
    const HENHMETAFILE enhanced = SetWinMetaFileBits(bits, nullptr);
    if (!enhanced)
        return UDIRC_BADPARAM;
    if (gdi::PlayConvertedEnhMetaFile(m_dc, enhanced, metafile.target))
        return UDIRC_OK;
    // The caller's metafile is gone: the port below gets a converted copy, and nothing may play the old handle. Its
    // target counts in hundredths, as that of every enhanced metafile.
    std::optional<tagRECT> target;
    if (const tagRECT* given = metafile.target) {
        // Multiplied in 64 bits and then limited: 30,000,000 would become 3,000,000,000, which
        // exceeds 32 bits and is held at 2,147,483,647.
        const auto hundredfold = [](int32_t value) { return vek::Saturate<int32_t>(int64_t{value} * 100); };
        target = tagRECT{hundredfold(given->left), hundredfold(given->top), hundredfold(given->right),
                         hundredfold(given->bottom)};
    }
    // Converted afresh from the bits, because the first enhanced handle was already given to the
    // attempt above. The target points at a local, so it holds only during the call below.
    UDI_METAFILE copy{.handle = SetWinMetaFileBits(bits, nullptr),
                      .target = target ? &*target : nullptr,
                      .hostData = metafile.hostData};
    return gdi::PassOnConverted(*this, UDIMSG_PLAYENHMETAFILE, copy);
}

// An answer of 0 means that this port cannot take the effect as it stands. A null argument also
// gives 0 where the fill or outline has to be inspected.
int CEMFGlue::CanDoEffect(uint32_t effect, void* argument) {
    switch (effect) {
        case 4: {
            const auto* fill = static_cast<const TOV_FILL*>(argument);
            if (!fill)
                return 0;
            const TovFillType type = fill->GetType();
            // Must match PolyCurveFill: a fountain or hatch accepted here would reach its default
            // case and leave no mark.
            if (type == TovFillType::Fountain || type == TovFillType::PostScript || type == TovFillType::Hatch)
                return 0;
            return CDisplayGlue::CanDoEffect(effect, argument);
        }
        case 5:
        case 18:
        case 24:
        case 25:
        case 26: return 0;
        case 17: {
            const auto* outline = static_cast<const TOV_OUTLINE*>(argument);
            if (!outline)
                return 0;
            // No outline is nothing to draw, so any port can do it; the tests below would refuse
            // it for not being solid.
            if (outline->GetType() == kOutlineNone)
                return 1;
            // A pen has one width: an outline whose width varies along it comes back from the filters as fills.
            return outline->GetType() == kOutlineSolid && outline->stretch == TOV_OUTLINE::kRoundNib &&
                           !outline->HasArrowheads() && (!outline->IsDashAdjusted() || !outline->IsDotDashLine()) &&
                           outline->strokePosition == StrokePosition::Centered && !outline->HasVariableWidth()
                       ? 1
                       : 0;
        }
        default: return CDisplayGlue::CanDoEffect(effect, argument);
    }
}

int64_t CEMFGlue::Request(UDI_REQUEST_TYPE id, void* a, void* b) {
    // The answers given here are fixed and ignore both arguments; all other requests go to the
    // display port.
    switch (id) {
        case kReqGreekingThreshold:
        case kReqTakesRasterImages: return 0;
        case kReqHasDeviceScale:
        case UDIREQ_RECTVISIBLE: return 1;
        default: return CDisplayGlue::Request(id, a, b);
    }
}
