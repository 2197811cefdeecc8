// The classic-metafile port: flattened fills as polygons, outlines as pen polylines, fountains flat past a limit.
#include "backend/gdi/wmf_glue.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "backend/gdi/metafile_play.h"
#include "core/preferences.h"
#include "port/send.h"
#include "vekgfx/clip/clip_object.h"
#include "vekgfx/core/fill/fountain.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/core/payload/shapes.h"
#include "vekgfx/core/payload/text.h"
#include "vekgfx/fill/shape_curves.h"
#include "vekgfx/fill/text_shapes.h"
#include "vekplatform/curve/measure.h"
#include "vekplatform/dc/cgi.h"
#include "vekplatform/dc/metafile.h"
#include "vekplatform/font/font_manager.h"
#include "vekplatform/font/glyphs.h"
#include "vekplatform/font/text_output.h"
#include "vekplatform/math/angle.h"
#include "vekplatform/math/matrix.h"
#include "vekplatform/math/rect.h"
#include "vekplatform/math/rounding.h"
#include "vekplatform/math/vector.h"
#include "vekplatform/text/encoding.h"

using namespace VekGfx;

namespace {

// The constructor puts this in `m_segmentLimit`, which both the fill and the outline code hand to
// the flattening of curves.
constexpr int kMetafileSegmentLimit = 32;
// Counted in points of one flattened subpath. `PolyCurveOutline` cuts longer ones into several
// polylines.
constexpr size_t kPolylineLimit = 16000;

/// The pieces of a band go back through the same writer.
struct BandWriter {
    CWMFGlue* port;
    int32_t sourceHeight;
};

// Closes the recursion: `WMFPolyPolygonFill` cuts a shape into bands, and each piece of a band
// comes back here to be written or cut again. A shape 100 high yields pieces about 50 high, which
// pass. A shape one unit high yields a piece that is still one unit high, which is refused with 0.
int WriteBandPiece(tagPOINT* points, NODETYPE* types, int count, void* user, void* /*unused*/) {
    const auto& writer = *static_cast<BandWriter*>(user);
    const tagRECT box = VekCrv::GetLooseBBox(std::span(points, static_cast<size_t>(count)));
    // A piece that is no lower than what it was cut from would be cut for ever.
    if (box.top - box.bottom >= writer.sourceHeight)
        return 0;
    return writer.port->WMFPolyPolygonFill(points, types, static_cast<uint32_t>(count)) ? 1 : 0;
}

}  // namespace

CWMFGlue::CWMFGlue(TOV_GRAPHICSTATE* state, UDIPORT_TYPE type) : CDisplayGlue(state), m_type(type) {
    m_segmentLimit = kMetafileSegmentLimit;
    // For other types the limit stays 0, which turns off the fountain test in `CanDoEffect`.
    if (type == UDIPORT_WMF)
        m_objectLimit = GetPreferences().wmfObjectLimit.GetValue();
}

UDI_RC CWMFGlue::ObjectConductor(UDIMSG_TYPE id, void* payload) {
    // Without a context nothing is handled here, so every message goes to the base class. The same
    // happens to each message that a handler below answers with `UDIRC_NOTHANDLED`.
    const UDI_RC result = m_dc ? HandleWmf(id, payload) : UDIRC_NOTHANDLED;
    return result == UDIRC_NOTHANDLED ? CDisplayGlue::ObjectConductor(id, payload) : result;
}

UDI_RC CWMFGlue::HandleWmf(UDIMSG_TYPE id, void* payload) {
    using G = CWMFGlue;
    switch (id) {
        case UDIMSG_POLYCURVE: return Dispatch<UDIMSG_POLYCURVE>(payload, this, &G::OnWmfPolyCurve);
        case UDIMSG_RECTANGLE:
        case UDIMSG_ELLIPSE: return SendShapeAsCurve(id, payload);
        case UDIMSG_IMAGE: return Dispatch<UDIMSG_IMAGE>(payload, this, &G::OnWmfImage);
        case UDIMSG_DRAWCHARS: return Dispatch<UDIMSG_DRAWCHARS>(payload, this, &G::WMFDrawChars);
        case UDIMSG_PLAYENHMETAFILE: return Dispatch<UDIMSG_PLAYENHMETAFILE>(payload, this, &G::OnWmfPlayEnhMetaFile);
        default: return UDIRC_NOTHANDLED;
    }
}

// Draws in painting order: an outline behind the fill first, then the fill, then an outline in
// front. An outline is drawn in one of the two places, never both, because the tests of
// `IsBehindFill` are opposites.
UDI_RC CWMFGlue::OnWmfPolyCurve(const UDI_POLYCURVE& shape) {
    const TOV_OUTLINE* outline = SimpleOutlineOrNull(shape.attrib);
    const TOV_FILL* fill = SimpleFillOrNull(shape.attrib);
    UDI_RC result = UDIRC_OK;
    if (TOVOutlineDraws(outline) && outline->IsBehindFill())
        result = PolyCurveOutline(shape.points, shape.nodeTypes, shape.count, *outline);
    if (fill && !fill->IsNone()) {
        // The colour stays null for a fill that is neither uniform nor a fountain with at least
        // one colour. Such a shape gets no interior, but that is no failure, so its outline is
        // still drawn. A fountain is painted flat in its first colour.
        const CLR_COLORSPEC* color = nullptr;
        if (fill->GetType() == TovFillType::Uniform)
            color = &fill->GetUniform().color;
        else if (fill->GetType() == TovFillType::Fountain && fill->GetFountain().GetNumColors() > 0)
            color = &fill->GetFountain().GetFirstColor().color;
        result = color ? PolyCurveFill(shape.points, shape.nodeTypes, shape.count, color) : UDIRC_OK;
    }
    if (result != UDIRC_OK)
        return result;
    if (TOVOutlineDraws(outline) && !outline->IsBehindFill())
        return PolyCurveOutline(shape.points, shape.nodeTypes, shape.count, *outline);
    return UDIRC_OK;
}

// The count feeds the fountain limit in `CanDoEffect`, so each fill entry point of this class has
// to raise it.
UDI_RC CWMFGlue::PolyFill(const tagPOINT* points, uint32_t count, const CLR_COLORSPEC* color) {
    ++m_objectCount;
    return CDisplayGlue::PolyFill(points, count, color, 0);
}

UDI_RC CWMFGlue::PolyCurveFill(const tagPOINT* points, const NODETYPE* types, uint32_t count,
                               const CLR_COLORSPEC* color) {
    if (!color)
        return UDIRC_OK;
    // Counted once per shape, however many bands the shape is later cut into, because
    // `WMFPolyPolygonFill` does not count.
    ++m_objectCount;
    const HBRUSH brush = CreateSolidColorBrush(*color);
    if (!brush)
        return UDIRC_FAILED;
    // GDI strokes the edge of a polygon with the current pen. The null pen keeps the fill from
    // growing a border.
    const HPEN pen = CgiSelectPen(m_dc, CgiGetStockPen(NULL_PEN));
    const HBRUSH displaced = CgiSelectBrush(m_dc, brush);
    const int mode = CgiSetPolyFillMode(m_dc, m_fillMode);
    const bool written = WMFPolyPolygonFill(points, types, count);
    CgiSetPolyFillMode(m_dc, mode);
    // The old brush has to be back before the new one is deleted, since GDI does not delete an
    // object that is still selected.
    CgiSelectBrush(m_dc, displaced);
    CgiSelectPen(m_dc, pen);
    CgiDeleteBrush(brush);
    return written ? UDIRC_OK : UDIRC_FAILED;
}

// Needs the brush, pen and fill mode to be set already, as `PolyCurveFill` does. They stay in
// force through the recursion, so all pieces of a shape are painted alike.
bool CWMFGlue::WMFPolyPolygonFill(const tagPOINT* points, const NODETYPE* types, uint32_t count) {
    const VekCrv::Polycurve flattened =
        VekCrv::Polycurve(points, types, count).GetPolyline(true, m_segmentLimit, m_tolerance);
    // A shape that flattens to nothing counts as written.
    if (flattened.empty())
        return true;
    if (WritePolygons(flattened))
        return true;
    // Too large for one record: the halves above and below the middle go the same way.
    const tagRECT box = VekCrv::GetLooseBBox(flattened.points());
    // The sum is taken in 64 bits because two large coordinates can overflow 32: a top of
    // 2000000000 and a bottom of 1000000000 give a middle of 1500000000.
    const int32_t middle = static_cast<int32_t>((int64_t{box.top} + box.bottom) / 2);
    // The height goes along so that `WriteBandPiece` can tell whether the cut made any progress.
    BandWriter writer{this, box.top - box.bottom};
    // The two bands share the edge at `middle` and otherwise reach to the clip limits, so together
    // they cover the whole shape.
    for (const CLPClipShape band : {CLPClipShape::OfBand(kClipBandMin, middle, CLPClipShape::Axis::Horizontal),
                                    CLPClipShape::OfBand(middle, kClipBandMax, CLPClipShape::Axis::Horizontal)}) {
        if (!CLPClipObject(flattened.GetPoints(), flattened.GetNodeTypes(), flattened.GetNumPoints(), &band,
                           WriteBandPiece, &writer, nullptr))
            return false;
    }
    return true;
}

// Tries the cheapest form first: one polygon, then one record for all subpaths, then one record
// per group. False tells `WMFPolyPolygonFill` to cut the shape into bands.
bool CWMFGlue::WritePolygons(const VekCrv::Polycurve& flattened) {
    const std::vector<vek::Subpath> subpaths = flattened.GetSubPaths();
    if (subpaths.size() == 1)
        return CgiPolygonNew(m_dc, flattened.points());
    std::vector<int32_t> counts;
    counts.reserve(subpaths.size());
    for (const vek::Subpath& subpath : subpaths)
        counts.push_back(static_cast<int32_t>(subpath.size()));
    if (CgiPolyPolygonNew(m_dc, flattened.points(), counts))
        return true;

    // Groups of subpaths whose boxes meet, so that no hole is parted from what surrounds it.
    std::vector<tagRECT> boxes;
    boxes.reserve(subpaths.size());
    for (const vek::Subpath& subpath : subpaths)
        boxes.push_back(VekCrv::GetLooseBBox(subpath.points));
    // A group is a run of neighbouring subpaths from `i` to `end`. The search goes from the back,
    // takes the farthest subpath that meets a member, and pulls in everything between. It then
    // starts again, as the new members may meet others. With five subpaths where 0 meets 2 and 1
    // meets 3, `end` goes from 0 to 2 to 3. Subpath 4 is left to form the next group.
    for (size_t i = 0; i < subpaths.size();) {
        size_t end = i;
        for (bool grew = true; grew;) {
            grew = false;
            for (size_t k = subpaths.size() - 1; k > end; --k) {
                const bool meets = std::any_of(
                    boxes.begin() + static_cast<ptrdiff_t>(i), boxes.begin() + static_cast<ptrdiff_t>(end) + 1,
                    [&](const tagRECT& member) { return TamMath::RectsMeet(member, boxes[k]); });
                if (meets) {
                    end = k;
                    grew = true;
                    break;
                }
            }
        }
        // Points of a group lie side by side in the flattened array, which is why a group has to
        // be an unbroken run. `last` is inclusive, hence the added one.
        const size_t first = subpaths[i].first;
        const size_t last = subpaths[end].last();
        const std::span<const tagPOINT> groupPoints = flattened.points().subspan(first, last - first + 1);
        const bool written = end == i ? CgiPolygonNew(m_dc, groupPoints)
                                      : CgiPolyPolygonNew(m_dc, groupPoints, std::span(counts).subspan(i, end - i + 1));
        if (!written)
            return false;
        i = end + 1;
    }
    return true;
}

UDI_RC CWMFGlue::PolyCurveOutline(const tagPOINT* points, const NODETYPE* types, uint32_t count,
                                  const TOV_OUTLINE& outline) {
    // Just the width and colour of the outline reach the pen; the line is solid.
    const HPEN pen = CgiCreatePen(m_dc, PS_SOLID, outline.width, ToColorRef(outline.color));
    if (!pen)
        return UDIRC_FAILED;
    // Closed subpaths are drawn as polygons, which GDI also fills. The hollow brush leaves their
    // interior untouched.
    const HBRUSH brush = CgiSelectBrush(m_dc, CgiGetStockBrush(HOLLOW_BRUSH));
    const HPEN displaced = CgiSelectPen(m_dc, pen);
    const VekCrv::Polycurve flattened =
        VekCrv::Polycurve(points, types, count).GetPolyline(false, m_segmentLimit, m_tolerance);
    for (const vek::Subpath& subpath : flattened.GetSubPaths()) {
        VekCrv::Polycurve piece(subpath);
        // Remembered before the subpath is opened, since it decides below between a polygon, which
        // draws the closing edge itself, and a polyline.
        bool closed = subpath.closed();
        if (closed)
            piece.OpenAllSubpaths();
        const size_t n = piece.size();
        if (n > kPolylineLimit) {
            // Rounds the number of pieces up: 40000 points give 39999 / 16000 + 1 = 3 pieces of
            // 13333, cut at 26666 and then at 13333. Going from the last cut to the first keeps
            // the earlier indexes valid, whatever a break does to the nodes after it.
            const size_t pieces = (n - 1) / kPolylineLimit + 1;
            const size_t length = n / pieces;
            for (size_t cut = pieces - 1; cut > 0; --cut)
                piece.BreakAt(static_cast<int>(cut * length));
            // Parts of a cut contour must be drawn as polylines. As polygons, each would get a
            // chord from its end back to its start.
            closed = false;
        }
        for (const vek::Subpath& part : piece.GetSubPaths()) {
            if (closed)
                CgiPolygonNew(m_dc, part.points);
            else
                CgiPolylineNew(m_dc, part.points);
        }
    }
    CgiSelectPen(m_dc, displaced);
    CgiSelectBrush(m_dc, brush);
    CgiDeletePen(pen);
    return UDIRC_OK;
}

UDI_RC CWMFGlue::OnWmfImage(const UDI_IMAGE& image) {
    // `UDIRC_OK` ends the matter: a turned or skewed image is left out and the base class never
    // sees it. Images that pass both tests are handed on with `UDIRC_NOTHANDLED`.
    if (image.matrix && image.matrix->IsSkewedOrRotated(0.001))
        return UDIRC_OK;
    // Kinds that no image drawing knows are left out.
    if (image.kind > kImageKindOrdinary)
        return UDIRC_OK;
    return UDIRC_NOTHANDLED;
}

// Writes text as byte strings in a code page, gathered into runs along one baseline. The group
// matrix is folded into positions, angle and height up front, because a classic metafile has no
// world transform to carry it.
UDI_RC CWMFGlue::WMFDrawChars(const UDI_DRAWCHARS& run) {
    const size_t count = std::min(run.characters.size(), run.positions.size());
    if (count == 0)
        return UDIRC_OK;
    std::vector<tagPOINT> positions(count);
    for (size_t i = 0; i < count; ++i)
        positions[i] = m_groupMatrix.TransformPoint(run.positions[i]);
    const int32_t escapement = TamMath::DRAWANGLE::NormalizeAngle(
        int64_t{TamMath::DRAWANGLE::VectorToAngle(m_groupMatrix.XAxis())} + m_fontInfo.angle);
    // The length of the y axis is the vertical scale: a size of 100 under a matrix that doubles
    // heights gives 200.
    int32_t height = static_cast<int32_t>(std::lround(m_fontInfo.size * TamMath::Length(m_groupMatrix.YAxis())));

    // No font of the recorder may be taller than this many device units.
    constexpr int32_t kTallest = 6000;
    // Stays 0 unless the context is saved below. Both later exits test it, so the changed extents
    // do not outlast this call.
    int level = 0;
    const int32_t deviceHeight = CgiGetHeightDP(m_dc, height);
    if (std::abs(deviceHeight) > kTallest) {
        level = CgiSaveDC(m_dc);
        const tagSIZE viewport = CgiGetViewportExt(m_dc);
        const tagSIZE window = CgiGetWindowExt(m_dc);
        const double scale = double{kTallest} / std::abs(deviceHeight);
        CgiSetViewportExt(m_dc, viewport.cx * scale, viewport.cy * scale);
        CgiSetWindowExt(m_dc, window.cx, window.cy);
    }
    const FONTSTYLE style = m_fontInfo.fontStyle & ~FONTSTYLE{(1u << 27) | (1u << 28)};
    const vek::OwnedFont font = vek::OpenFont(m_dc, {m_fontInfo.fontId, style, height, escapement});
    if (!font) {
        if (level)
            CgiRestoreDC(m_dc, level);
        return UDIRC_FAILED;
    }
    // Only a uniform fill has one colour to give to the text; any other fill, or none, is written
    // in black.
    const TOV_FILL* fill = m_textBundle.GetPrimaryFill();
    const COLORREF color =
        fill && fill->GetType() == TovFillType::Uniform ? ToColorRef(fill->GetUniform().color) : vek::kBlackColorRef;
    const HFONT displacedFont = CgiSelectFont(m_dc, CFMGetHFONT(font.get()));
    const COLORREF textColor = CgiSetTextColor(m_dc, color);
    const uint32_t alignment = CgiSetTextAlign(m_dc, TA_BASELINE);
    const int backgroundMode = CgiSetBkMode(m_dc, TRANSPARENT);
    // The font's own code page, else the system's.
    uint32_t codePage = 1252;
    if (!CFMGetCodePage(m_fontInfo.fontId, codePage))
        codePage = GetACP();

    UDI_RC result = UDIRC_OK;
    std::string bytes;
    std::vector<int32_t> advances;
    size_t runStart = 0;
    // Writes the gathered bytes at the position of the run's first character and starts a new run
    // at `next`. With nothing gathered it just moves the start.
    const auto flush = [&](size_t next) {
        if (!bytes.empty())
            CgiExtTextOutA(m_dc, positions[runStart].x, positions[runStart].y, bytes, advances);
        bytes.clear();
        advances.clear();
        runStart = next;
    };
    for (size_t i = 0; i < count && result == UDIRC_OK; ++i) {
        CGlbChar character = run.characters[i];
        if (character.IsGlyphIndex()) {
            const char16_t unicode = CFMGetUnicodeCharForGlyphIndex(font.get(), character.code);
            // A glyph without a Unicode value has no bytes to write, so it is drawn as curves. The
            // pending run goes out first to keep the drawing order, and the next one starts behind
            // this glyph.
            if (unicode == 0) {
                flush(i + 1);
                DISPATTRIB bundle(m_textBundle);
                bundle.SetPrimaryFill(m_textFill);
                bundle.SetPrimaryOutline(m_textOutline);
                // The untransformed position is used here, since the matrix is passed along with
                // it.
                tagPOINT position = run.positions[i];
                if (!CTEXTRenderCharsAsPolyCurves(GetBottomPort(), m_font.get(), &m_fontInfo, &character, 1, &position,
                                                  m_groupMatrix, m_fontInfo.angle, &bundle, &m_textRect))
                    result = UDIRC_FAILED;
                continue;
            }
            character.SetFromUnicode(unicode);
        }
        // Distance to the next character, so the font's own widths do not matter: x positions of
        // 100 and 160 give 60. The last character has no successor and gets 0.
        const int32_t advance = i + 1 < count ? vek::Saturate(int64_t{positions[i + 1].x} - positions[i].x) : 0;
        const std::string encoded = character.GetMultiByte(codePage);
        // There must be one advance per byte. The first byte of a character carries the whole
        // distance: a two-byte character with an advance of 60 gives 60 and 0.
        for (size_t b = 0; b < encoded.size(); ++b) {
            bytes.push_back(encoded[b]);
            advances.push_back(b == 0 ? advance : 0);
        }
        // Advances hold horizontal distances only, so a run ends where the baseline changes, and
        // turned text goes out character by character. With y at 500, 500 and 480, the first two
        // characters share a run.
        if (i + 1 == count || escapement != 0 || positions[i + 1].y != positions[i].y)
            flush(i + 1);
    }
    flush(count);

    CgiSetBkMode(m_dc, backgroundMode);
    CgiSetTextAlign(m_dc, alignment);
    CgiSetTextColor(m_dc, textColor);
    // The font is taken out of the context here, before `font` goes out of scope.
    CgiSelectFont(m_dc, displacedFont);
    if (level)
        CgiRestoreDC(m_dc, level);
    return result;
}

UDI_RC CWMFGlue::OnWmfPlayEnhMetaFile(const UDI_METAFILE& metafile) {
    // A path takes precedence over the handle. Whichever metafile is used is deleted below, so a
    // handle passed in is used up by this call.
    HENHMETAFILE enhanced = static_cast<HENHMETAFILE>(metafile.handle);
    if (metafile.path)
        enhanced = GetEnhMetaFileW(metafile.path);
    if (!enhanced)
        return UDIRC_BADPARAM;
    // The first call, with no room given, yields the size; the second fills the buffer. Both need
    // the enhanced metafile, so it is deleted only after them.
    std::vector<uint8_t> bits(GetWinMetaFileBits(enhanced, {}, MM_TEXT));
    GetWinMetaFileBits(enhanced, bits, MM_TEXT);
    DeleteEnhMetaFile(enhanced);
    const HMETAFILE classic = SetMetaFileBitsEx(bits);
    if (!classic)
        return UDIRC_BADPARAM;
    // An enhanced metafile's target counts in hundredths of document units, a classic one's in whole ones.
    std::optional<tagRECT> target;
    // Integer division drops the fraction towards zero: 2550 becomes 25 and -2550 becomes -25.
    if (const tagRECT* given = metafile.target)
        target = tagRECT{given->left / 100, given->top / 100, given->right / 100, given->bottom / 100};
    tagRECT* placed = target ? &*target : nullptr;
    if (gdi::PlayMetaFileIntoDC(m_dc, nullptr, classic, placed))
        return UDIRC_OK;
    // The caller's metafile is gone: the port below gets a converted copy, and nothing may play the old handle.
    UDI_METAFILE copy{.handle = SetMetaFileBitsEx(bits), .target = placed, .hostData = metafile.hostData};
    return gdi::PassOnConverted(*this, UDIMSG_PLAYMETAFILE, copy);
}

int CWMFGlue::CanDoEffect(uint32_t effect, void* argument) {
    if (effect < 2 || effect > 29)
        return 0;
    switch (effect) {
        // Claims a fountain only when the count of fills has passed the limit; `OnWmfPolyCurve`
        // then paints it flat. With a limit of 100 the answer turns to 1 at a count of 101. A
        // limit of 0 never claims it.
        case 4: {
            const auto* fill = static_cast<const TOV_FILL*>(argument);
            return fill && fill->GetType() == TovFillType::Fountain && m_objectLimit >= 1 &&
                           m_objectCount > m_objectLimit
                       ? 1
                       : 0;
        }
        case 6: {
            if (m_state && m_state->renderTextAsCurves)
                return 0;
            const auto* matrix = static_cast<const MATRIX*>(argument);
            if (!matrix)
                return 1;
            // A font has one height and one angle, so both axes must be scaled alike. Signs are
            // ignored: a scale of 2 by -2 passes, 2 by 1 does not. A turn by 30 degrees passes
            // too, with 0.866 twice and 0.5 twice.
            return std::abs(std::abs(matrix->m11) - std::abs(matrix->m22)) <= 0.002 &&
                           std::abs(std::abs(matrix->m12) - std::abs(matrix->m21)) <= 0.002
                       ? 1
                       : 0;
        }
        case 9:
        case 14:
        case 22:
        case 23:
        case 29: return 1;
        case 17: {
            // `PolyCurveOutline` knows only a solid, centred line of one width, so arrowheads,
            // variable width and other stroke positions are refused.
            const auto* outline = static_cast<const TOV_OUTLINE*>(argument);
            return outline && outline->GetType() != kOutlineNone && outline->width < 3528 && outline->stretch >= 50 &&
                           outline->GetType() != kOutlineWideline && outline->GetType() != kOutlineDotDash &&
                           !outline->HasArrowheads() && outline->strokePosition == StrokePosition::Centered &&
                           !outline->HasVariableWidth()
                       ? 1
                       : 0;
        }
        default: return 0;
    }
}

int64_t CWMFGlue::Request(UDI_REQUEST_TYPE id, void* a, void* b) {
    switch (id) {
        case kReqGreekingThreshold:
        case kReqTakesRasterImages: return 0;
        case kReqHasDeviceScale:
        case UDIREQ_RECTVISIBLE: return 1;
        case UDIREQ_HAIRLINEWIDTH: return m_dc ? 2 * CgiGetWidthDP(m_dc, 762) : 0;
        case UDIREQ_GETCOLORCONTEXT:
            // `a` is the address of the caller's pointer, which is set to this port's colour
            // context; nothing is copied.
            if (!a)
                return 0;
            *static_cast<const ColorSystem::ColorContext**>(a) = &GetColorContext();
            return 1;
        default: return CDisplayGlue::Request(id, a, b);
    }
}
