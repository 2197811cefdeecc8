// Playing an enhanced metafile on a context. The player maps every point itself, from the metafile's units through
// its world transform, window and viewport, and then its frame onto the caller's rectangle, to the context's pixels;
// the context meanwhile has the identity mapping.
#include <algorithm>
#include <cmath>

#include "dc/context.h"
#include "dc/metafile/playback.h"
#include "dc/metafile/recording.h"
#include "vekplatform/dc/drawing.h"
#include "vekplatform/math/rounding.h"
#include "vekplatform/text/encoding.h"

namespace vek::dc {
namespace {

using metafile::Record;
using TamMath::Vector2d;

/// Where the metafile's own units go, as it sets them.
struct Page {
    int mapMode = MM_TEXT;
    Vector2d windowOrigin{0, 0};
    Vector2d windowExtent{1, 1};
    Vector2d viewportOrigin{0, 0};
    Vector2d viewportExtent{1, 1};
    MATRIX world;
};

MATRIX MatrixOf(const XFORM& form) {
    return {form.eM11, form.eM21, form.eDx, form.eM12, form.eM22, form.eDy};
}

class EmfPlayer {
public:
    EmfPlayer(HDC dc, const ENHMETAHEADER& header, const MATRIX& toDevice, size_t objects)
        : m_dc(dc), m_header(header), m_toDevice(toDevice), m_objects(objects), m_clip(dc) {}
    EmfPlayer(const EmfPlayer&) = delete;
    EmfPlayer& operator=(const EmfPlayer&) = delete;
    ~EmfPlayer() {
        for (const HGDIOBJ object : m_objects)
            DeleteObject(object);
    }

    void Play(const Record& record);

private:
    MATRIX PageMatrix() const;
    MATRIX Full() const { return m_toDevice * PageMatrix() * m_page.world; }
    tagPOINT Map(tagPOINT point) const { return Full().TransformPoint(point); }
    tagPOINT Map(Vector2d point) const { return TamMath::ToPoint(Full().TransformPoint(point)); }
    /// How long a unit along x and along y comes out.
    Vector2d Scale() const {
        const MATRIX full = Full();
        return {std::hypot(full.m11, full.m21), std::hypot(full.m12, full.m22)};
    }
    /// The device rectangle of a logical one, when the mapping keeps it upright.
    std::optional<tagRECT> MapRect(const tagRECT& rect) const {
        if (Full().IsSkewedOrRotated(1e-9))
            return std::nullopt;
        const tagPOINT first = Map(tagPOINT{rect.left, rect.top});
        const tagPOINT second = Map(tagPOINT{rect.right, rect.bottom});
        return tagRECT{first.x, first.y, second.x, second.y};
    }

    template <typename Point>
    void PlayPoints(const Record& record);
    template <typename Point>
    void PlayPolyPoints(const Record& record);
    template <typename Point>
    void PlayPolyDraw(const Record& record);
    void PlayObject(const Record& record);
    void PlayMapping(const Record& record);
    void PlayClip(const Record& record);
    void PlayBitmap(const Record& record);
    void PlayText(const Record& record);
    void PlayShape(const Record& record);
    void Polygon(std::span<const Vector2d> points, bool closed);

    HGDIOBJ* Slot(uint32_t index) { return index < m_objects.size() && index > 0 ? &m_objects[index] : nullptr; }
    void Keep(uint32_t index, HGDIOBJ object) {
        if (HGDIOBJ* slot = Slot(index)) {
            DeleteObject(*slot);
            *slot = object;
        } else {
            DeleteObject(object);
        }
    }

    HDC m_dc;
    ENHMETAHEADER m_header;
    MATRIX m_toDevice;
    Page m_page;
    std::vector<Page> m_savedPages;
    std::vector<HGDIOBJ> m_objects;
    PlaybackClip m_clip;
    tagPOINT m_position{};  ///< In pixels.
    uint32_t m_codePage = GetACP();
};

MATRIX EmfPlayer::PageMatrix() const {
    // The metric modes count in fixed units of the reference device, with y running up.
    const auto pixelsPer = [&](double millimetres) {
        const double across =
            m_header.szlMillimeters.cx > 0 ? double(m_header.szlDevice.cx) / m_header.szlMillimeters.cx : 96 / 25.4;
        const double down =
            m_header.szlMillimeters.cy > 0 ? double(m_header.szlDevice.cy) / m_header.szlMillimeters.cy : 96 / 25.4;
        return Vector2d{across * millimetres, -down * millimetres};
    };
    Vector2d scale{1, 1};
    switch (m_page.mapMode) {
        case MM_LOMETRIC: scale = pixelsPer(0.1); break;
        case MM_HIMETRIC: scale = pixelsPer(0.01); break;
        case MM_LOENGLISH: scale = pixelsPer(0.254); break;
        case MM_HIENGLISH: scale = pixelsPer(0.0254); break;
        case MM_TWIPS: scale = pixelsPer(25.4 / 1440); break;
        case MM_ISOTROPIC:
        case MM_ANISOTROPIC:
            scale = {m_page.viewportExtent.x / m_page.windowExtent.x, m_page.viewportExtent.y / m_page.windowExtent.y};
            break;
        default: break;
    }
    return {scale.x, 0,       m_page.viewportOrigin.x - m_page.windowOrigin.x * scale.x,
            0,       scale.y, m_page.viewportOrigin.y - m_page.windowOrigin.y * scale.y};
}

template <typename Point>
void EmfPlayer::PlayPoints(const Record& record) {
    EMRPOLYLINE head;
    std::vector<Point> read;
    if (!record.Read(head) || !record.Array(kEmrPolyPoints, head.cptl, read) || read.empty())
        return;
    std::vector<tagPOINT> points;
    points.reserve(read.size());
    for (const Point& point : read)
        points.push_back(Map(tagPOINT{point.x, point.y}));

    const tagPOINT last = points.back();
    switch (record.type) {
        case EMR_POLYGON:
        case EMR_POLYGON16: ::Polygon(m_dc, points); return;
        case EMR_POLYLINE:
        case EMR_POLYLINE16: ::Polyline(m_dc, points); return;
        case EMR_POLYBEZIER:
        case EMR_POLYBEZIER16:
            // It neither starts at the current position nor moves it.
            MoveToEx(m_dc, points.front().x, points.front().y);
            PolyBezierTo(m_dc, std::span(points).subspan(1, (points.size() - 1) / 3 * 3));
            MoveToEx(m_dc, m_position.x, m_position.y);
            return;
        case EMR_POLYBEZIERTO:
        case EMR_POLYBEZIERTO16: PolyBezierTo(m_dc, std::span(points).first(points.size() / 3 * 3)); break;
        default:
            for (const tagPOINT point : points)
                LineTo(m_dc, point.x, point.y);
            break;
    }
    m_position = last;
}

template <typename Point>
void EmfPlayer::PlayPolyPoints(const Record& record) {
    EMRPOLYPOLYLINE head;
    std::vector<uint32_t> counts;
    std::vector<Point> read;
    if (!record.Read(head) || !record.Array(kEmrPolyPolyCounts, head.nPolys, counts) ||
        !record.Array(kEmrPolyPolyCounts + counts.size() * 4, head.cptl, read))
        return;
    std::vector<tagPOINT> points;
    points.reserve(read.size());
    for (const Point& point : read)
        points.push_back(Map(tagPOINT{point.x, point.y}));
    const bool polygons = record.type == EMR_POLYPOLYGON || record.type == EMR_POLYPOLYGON16;
    std::vector<int32_t> signedCounts;
    size_t at = 0;
    for (const uint32_t count : counts) {
        if (count > points.size() - at)
            return;
        if (!polygons)
            ::Polyline(m_dc, std::span(points).subspan(at, count));
        signedCounts.push_back(static_cast<int32_t>(count));
        at += count;
    }
    if (polygons)
        ::PolyPolygon(m_dc, std::span(points).first(at), signedCounts);
}

template <typename Point>
void EmfPlayer::PlayPolyDraw(const Record& record) {
    EMRPOLYDRAW head;
    std::vector<Point> read;
    std::vector<uint8_t> types;
    if (!record.Read(head) || !record.Array(kEmrPolyPoints, head.cptl, read) ||
        !record.Array(kEmrPolyPoints + read.size() * sizeof(Point), head.cptl, types))
        return;
    for (size_t i = 0; i < read.size(); ++i) {
        const tagPOINT point = Map(tagPOINT{read[i].x, read[i].y});
        switch (types[i] & ~PT_CLOSEFIGURE) {
            case PT_MOVETO: MoveToEx(m_dc, point.x, point.y); break;
            case PT_LINETO: LineTo(m_dc, point.x, point.y); break;
            case PT_BEZIERTO:
                if (i + 2 < read.size()) {
                    const tagPOINT curve[] = {point, Map(tagPOINT{read[i + 1].x, read[i + 1].y}),
                                              Map(tagPOINT{read[i + 2].x, read[i + 2].y})};
                    PolyBezierTo(m_dc, curve);
                    i += 2;
                }
                break;
            default: break;
        }
        if (types[i] & PT_CLOSEFIGURE)
            CloseFigure(m_dc);
    }
}

void EmfPlayer::PlayObject(const Record& record) {
    switch (record.type) {
        case EMR_CREATEPEN: {
            EMRCREATEPEN pen;
            if (record.Read(pen)) {
                const int32_t width = Saturate<int32_t>(Round(pen.lopn.lopnWidth.x * Scale().x));
                Keep(pen.ihPen, CreatePen(pen.lopn.lopnStyle, width, pen.lopn.lopnColor));
            }
            return;
        }
        case EMR_EXTCREATEPEN: {
            EMREXTCREATEPEN pen;
            if (record.Read(pen)) {
                const bool geometric = pen.elpPenStyle & PS_GEOMETRIC;
                const int32_t width =
                    geometric ? Saturate<int32_t>(Round(std::min<double>(pen.elpWidth, INT32_MAX) * Scale().x)) : 1;
                const LOGBRUSH brush{pen.elpBrushStyle == BS_NULL ? BS_NULL : BS_SOLID, pen.elpColor, 0};
                Keep(pen.ihPen, ExtCreatePen(pen.elpPenStyle, width, brush));
            }
            return;
        }
        case EMR_CREATEBRUSHINDIRECT: {
            EMRCREATEBRUSHINDIRECT brush;
            if (!record.Read(brush))
                return;
            switch (brush.lb.lbStyle) {
                case BS_SOLID: Keep(brush.ihBrush, CreateSolidBrush(brush.lb.lbColor)); return;
                case BS_HATCHED: Keep(brush.ihBrush, CreateHatchBrush(brush.lb.lbHatch, brush.lb.lbColor)); return;
                default: Keep(brush.ihBrush, GetStockObject(NULL_BRUSH)); return;
            }
        }
        case EMR_CREATEDIBPATTERNBRUSHPT:
        case EMR_CREATEMONOBRUSH: {
            EMRCREATEDIBPATTERNBRUSHPT brush;
            if (record.Read(brush)) {
                Keep(brush.ihBrush,
                     PatternBrushFromDib(record.Part(brush.offBmi, brush.cbBmi),
                                         record.Part(brush.offBits, brush.cbBits), record.type == EMR_CREATEMONOBRUSH));
            }
            return;
        }
        case EMR_EXTCREATEFONTINDIRECTW: {
            EMREXTCREATEFONTINDIRECTW font;
            if (record.Read(font)) {
                const Vector2d scale = Scale();
                font.elfw.lfHeight = Saturate<int32_t>(Round(font.elfw.lfHeight * scale.y));
                font.elfw.lfWidth = Saturate<int32_t>(Round(font.elfw.lfWidth * scale.x));
                Keep(font.ihFont, CreateFontIndirectW(font.elfw));
            }
            return;
        }
        case EMR_CREATEPALETTE: {
            EMRCREATEPALETTE palette;
            std::vector<PALETTEENTRY> entries;
            if (record.Read(palette) && record.Array(sizeof palette, palette.palNumEntries, entries))
                Keep(palette.ihPal, CreatePalette(entries));
            return;
        }
        case EMR_SELECTOBJECT:
        case EMR_SELECTPALETTE: {
            EMRSELECTOBJECT select;
            if (!record.Read(select))
                return;
            if (select.value & kStockObjectFlag) {
                SelectObject(m_dc, GetStockObject(static_cast<int>(select.value & ~kStockObjectFlag)));
            } else if (const HGDIOBJ* slot = Slot(select.value)) {
                SelectObject(m_dc, *slot);
            }
            return;
        }
        case EMR_DELETEOBJECT: {
            EMRDELETEOBJECT object;
            if (HGDIOBJ* slot = record.Read(object) ? Slot(object.value) : nullptr) {
                DeleteObject(*slot);
                *slot = nullptr;
            }
            return;
        }
        default: return;
    }
}

void EmfPlayer::PlayMapping(const Record& record) {
    EMRPOINT pair;
    const bool hasPair = record.Read(pair);
    const Vector2d value{double(pair.point.x), double(pair.point.y)};
    switch (record.type) {
        case EMR_SETMAPMODE: {
            EMRSETMAPMODE mode;
            if (record.Read(mode) && mode.value >= MM_TEXT && mode.value <= MM_ANISOTROPIC)
                m_page.mapMode = static_cast<int>(mode.value);
            return;
        }
        case EMR_SETWINDOWORGEX:
            if (hasPair)
                m_page.windowOrigin = value;
            return;
        case EMR_SETVIEWPORTORGEX:
            if (hasPair)
                m_page.viewportOrigin = value;
            return;
        case EMR_SETWINDOWEXTEX:
            if (hasPair && value.x != 0 && value.y != 0)
                m_page.windowExtent = value;
            return;
        case EMR_SETVIEWPORTEXTEX:
            if (hasPair && value.x != 0 && value.y != 0)
                m_page.viewportExtent = value;
            return;
        case EMR_SCALEWINDOWEXTEX:
        case EMR_SCALEVIEWPORTEXTEX: {
            EMRSCALEEXT scale;
            if (!record.Read(scale) || !scale.xDenom || !scale.yDenom || !scale.xNum || !scale.yNum)
                return;
            Vector2d& extent = record.type == EMR_SCALEWINDOWEXTEX ? m_page.windowExtent : m_page.viewportExtent;
            extent = {extent.x * scale.xNum / scale.xDenom, extent.y * scale.yNum / scale.yDenom};
            return;
        }
        case EMR_SETWORLDTRANSFORM: {
            EMRSETWORLDTRANSFORM set;
            if (record.Read(set) && MatrixOf(set.xform).Determinant() != 0)
                m_page.world = MatrixOf(set.xform);
            return;
        }
        case EMR_MODIFYWORLDTRANSFORM: {
            EMRMODIFYWORLDTRANSFORM modify;
            if (!record.Read(modify))
                return;
            const MATRIX given = MatrixOf(modify.xform);
            switch (modify.iMode) {
                case MWT_IDENTITY: m_page.world = {}; break;
                case MWT_LEFTMULTIPLY: m_page.world = m_page.world * given; break;
                case MWT_RIGHTMULTIPLY: m_page.world = given * m_page.world; break;
                case MWT_SET: m_page.world = given; break;
                default: break;
            }
            if (m_page.world.Determinant() == 0 || !std::isfinite(m_page.world.Determinant()))
                m_page.world = {};
            return;
        }
        case EMR_SAVEDC:
            SaveDC(m_dc);
            m_savedPages.push_back(m_page);
            return;
        case EMR_RESTOREDC: {
            EMRRESTOREDC restore;
            if (!record.Read(restore))
                return;
            const auto level = static_cast<int32_t>(restore.value);
            const int64_t back = level < 0 ? -int64_t{level} : std::ssize(m_savedPages) - level + 1;
            if (back < 1 || back > std::ssize(m_savedPages))
                return;
            RestoreDC(m_dc, static_cast<int>(-back));
            m_page = m_savedPages[m_savedPages.size() - static_cast<size_t>(back)];
            m_savedPages.resize(m_savedPages.size() - static_cast<size_t>(back));
            return;
        }
        default: return;
    }
}

void EmfPlayer::PlayClip(const Record& record) {
    switch (record.type) {
        case EMR_EXTSELECTCLIPRGN: {
            EMREXTSELECTCLIPRGN select;
            if (!record.Read(select) || select.iMode < RGN_AND || select.iMode > RGN_COPY)
                return;
            if (select.cbRgnData == 0)
                return select.iMode == RGN_COPY ? m_clip.Combine(nullptr, RGN_COPY) : void();
            const auto rects = RegionRects(record.Part(kEmrClipRegion, select.cbRgnData));
            if (!rects)
                return;
            // The region is in the metafile's pixels.
            std::vector<tagRECT> mapped;
            for (const tagRECT& rect : *rects) {
                const tagPOINT first = m_toDevice.TransformPoint(tagPOINT{rect.left, rect.top});
                const tagPOINT second = m_toDevice.TransformPoint(tagPOINT{rect.right, rect.bottom});
                const tagRECT device{std::min(first.x, second.x), std::min(first.y, second.y),
                                     std::max(first.x, second.x), std::max(first.y, second.y)};
                if (device.left < device.right && device.top < device.bottom)
                    mapped.push_back(device);
            }
            m_clip.Rectangles(mapped, static_cast<int>(select.iMode));
            return;
        }
        case EMR_INTERSECTCLIPRECT:
        case EMR_EXCLUDECLIPRECT: {
            EMRRECT clip;
            if (!record.Read(clip))
                return;
            const Vector2d corners[] = {{double(clip.rect.left), double(clip.rect.top)},
                                        {double(clip.rect.right), double(clip.rect.top)},
                                        {double(clip.rect.right), double(clip.rect.bottom)},
                                        {double(clip.rect.left), double(clip.rect.bottom)}};
            std::vector<tagPOINT> points;
            for (const Vector2d corner : corners)
                points.push_back(Map(corner));
            const HRGN region = CreatePolygonRgn(points, ALTERNATE);
            m_clip.Combine(region, record.type == EMR_INTERSECTCLIPRECT ? RGN_AND : RGN_DIFF);
            DeleteObject(region);
            return;
        }
        case EMR_SELECTCLIPPATH: {
            EMRSELECTCLIPPATH select;
            if (record.Read(select) && SelectClipPath(m_dc, static_cast<int>(select.value)))
                m_clip.Confine();
            return;
        }
        default: return;
    }
}

void EmfPlayer::PlayBitmap(const Record& record) {
    tagRECT destination{};  // As corners, in the metafile's units.
    tagRECT source{};
    uint32_t operation = 0;
    std::span<const uint8_t> info;
    std::span<const uint8_t> bits;
    switch (record.type) {
        case EMR_STRETCHDIBITS: {
            EMRSTRETCHDIBITS blit;
            if (!record.Read(blit))
                return;
            destination = EdgesOf(blit.xDest, blit.yDest, blit.cxDest, blit.cyDest);
            source = EdgesOf(blit.xSrc, blit.ySrc, blit.cxSrc, blit.cySrc);
            operation = blit.dwRop;
            info = record.Part(blit.offBmiSrc, blit.cbBmiSrc);
            bits = record.Part(blit.offBitsSrc, blit.cbBitsSrc);
            break;
        }
        case EMR_SETDIBITSTODEVICE: {
            EMRSETDIBITSTODEVICE blit;
            if (!record.Read(blit))
                return;
            destination = EdgesOf(blit.xDest, blit.yDest, blit.cxSrc, blit.cySrc);
            source = EdgesOf(blit.xSrc, blit.ySrc, blit.cxSrc, blit.cySrc);
            operation = SRCCOPY;
            info = record.Part(blit.offBmiSrc, blit.cbBmiSrc);
            bits = record.Part(blit.offBitsSrc, blit.cbBitsSrc);
            break;
        }
        case EMR_BITBLT:
        case EMR_STRETCHBLT: {
            EMRSTRETCHBLT blit{};
            if (!(record.type == EMR_BITBLT ? record.Read(static_cast<EMRBITBLT&>(blit)) : record.Read(blit)))
                return;
            if (record.type == EMR_BITBLT) {
                blit.cxSrc = blit.cxDest;
                blit.cySrc = blit.cyDest;
            }
            destination = EdgesOf(blit.xDest, blit.yDest, blit.cxDest, blit.cyDest);
            source = EdgesOf(blit.xSrc, blit.ySrc, blit.cxSrc, blit.cySrc);
            operation = blit.dwRop;
            if (blit.cbBmiSrc) {
                info = record.Part(blit.offBmiSrc, blit.cbBmiSrc);
                bits = record.Part(blit.offBitsSrc, blit.cbBitsSrc);
                if (info.empty())
                    return;
            }
            break;
        }
        default: return;
    }
    const tagPOINT first = Map(tagPOINT{destination.left, destination.top});
    const tagPOINT second = Map(tagPOINT{destination.right, destination.bottom});
    if (info.empty()) {
        StretchBlt(m_dc, first.x, first.y, second.x - first.x, second.y - first.y, nullptr, 0, 0, 0, 0, operation);
        return;
    }
    StretchDIBits(m_dc, first.x, first.y, second.x - first.x, second.y - first.y, source.left, source.top,
                  source.right - source.left, source.bottom - source.top, bits, info, operation);
}

void EmfPlayer::PlayText(const Record& record) {
    EMREXTTEXTOUTW text;
    if (!record.Read(text) || (text.emrtext.fOptions & ETO_GLYPH_INDEX))
        return;
    const EMRTEXT& run = text.emrtext;
    std::u16string units;
    if (record.type == EMR_EXTTEXTOUTW) {
        std::vector<uint16_t> read;
        if (!record.Array(run.offString, run.nChars, read))
            return;
        units.assign(read.begin(), read.end());
    } else {
        const std::span<const uint8_t> bytes = record.Part(run.offString, run.nChars);
        if (bytes.size() != run.nChars)
            return;
        units = TamUtils::DataEncoding::AnsiDecode(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), m_codePage);
    }
    std::vector<int32_t> advances;
    if (run.offDx && record.Array(run.offDx, run.nChars, advances) && advances.size() == units.size()) {
        const double scale = Scale().x;
        for (int32_t& advance : advances)
            advance = Saturate<int32_t>(Round(advance * scale));
    } else {
        advances.clear();
    }
    const tagPOINT origin = Map(run.ptlReference);
    ExtTextOutW(m_dc, origin.x, origin.y, units, advances);
}

void EmfPlayer::Polygon(std::span<const Vector2d> points, bool closed) {
    std::vector<tagPOINT> mapped;
    mapped.reserve(points.size());
    for (const Vector2d point : points)
        mapped.push_back(Map(point));
    if (closed)
        ::Polygon(m_dc, mapped);
    else
        ::Polyline(m_dc, mapped);
}

void EmfPlayer::PlayShape(const Record& record) {
    switch (record.type) {
        case EMR_RECTANGLE:
        case EMR_ELLIPSE: {
            EMRRECT shape;
            if (!record.Read(shape))
                return;
            if (const auto rect = MapRect(shape.rect)) {
                (record.type == EMR_RECTANGLE ? ::Rectangle : ::Ellipse)(m_dc, rect->left, rect->top, rect->right,
                                                                         rect->bottom);
            } else if (record.type == EMR_RECTANGLE) {
                Polygon(RoundRectPoints(shape.rect, {0, 0}), true);
            } else {
                const tagPOINT side{shape.rect.right, (shape.rect.top + shape.rect.bottom) / 2};
                Polygon(ArcPoints(shape.rect, side, side, ArcShape::Chord), true);
            }
            return;
        }
        case EMR_ROUNDRECT: {
            EMRROUNDRECT shape;
            if (record.Read(shape))
                Polygon(RoundRectPoints(shape.rclBox, shape.szlCorner), true);
            return;
        }
        case EMR_ARC:
        case EMR_ARCTO:
        case EMR_CHORD:
        case EMR_PIE: {
            EMRARC arc;
            if (!record.Read(arc))
                return;
            const ArcShape shape = record.type == EMR_CHORD ? ArcShape::Chord
                                   : record.type == EMR_PIE ? ArcShape::Pie
                                                            : ArcShape::Arc;
            const auto points = ArcPoints(arc.rclBox, arc.ptlStart, arc.ptlEnd, shape);
            if (record.type == EMR_ARCTO) {
                for (const Vector2d point : points) {
                    m_position = Map(point);
                    LineTo(m_dc, m_position.x, m_position.y);
                }
                return;
            }
            Polygon(points, shape != ArcShape::Arc);
            return;
        }
        case EMR_SETPIXELV: {
            EMRSETPIXELV pixel;
            if (record.Read(pixel)) {
                const tagPOINT point = Map(pixel.ptlPixel);
                SetPixel(m_dc, point.x, point.y, pixel.crColor);
            }
            return;
        }
        case EMR_MOVETOEX:
        case EMR_LINETO: {
            EMRPOINT move;
            if (!record.Read(move))
                return;
            m_position = Map(move.point);
            (record.type == EMR_MOVETOEX ? MoveToEx : LineTo)(m_dc, m_position.x, m_position.y);
            return;
        }
        default: return;
    }
}

void EmfPlayer::Play(const Record& record) {
    EMRVALUE value{};
    const bool hasValue = record.Read(value);
    const auto mode = static_cast<int>(value.value);
    switch (record.type) {
        case EMR_POLYGON:
        case EMR_POLYLINE:
        case EMR_POLYBEZIER:
        case EMR_POLYBEZIERTO:
        case EMR_POLYLINETO: return PlayPoints<tagPOINT>(record);
        case EMR_POLYGON16:
        case EMR_POLYLINE16:
        case EMR_POLYBEZIER16:
        case EMR_POLYBEZIERTO16:
        case EMR_POLYLINETO16: return PlayPoints<POINTS>(record);
        case EMR_POLYPOLYGON:
        case EMR_POLYPOLYLINE: return PlayPolyPoints<tagPOINT>(record);
        case EMR_POLYPOLYGON16:
        case EMR_POLYPOLYLINE16: return PlayPolyPoints<POINTS>(record);
        case EMR_POLYDRAW: return PlayPolyDraw<tagPOINT>(record);
        case EMR_POLYDRAW16: return PlayPolyDraw<POINTS>(record);
        case EMR_CREATEPEN:
        case EMR_EXTCREATEPEN:
        case EMR_CREATEBRUSHINDIRECT:
        case EMR_CREATEDIBPATTERNBRUSHPT:
        case EMR_CREATEMONOBRUSH:
        case EMR_EXTCREATEFONTINDIRECTW:
        case EMR_CREATEPALETTE:
        case EMR_SELECTOBJECT:
        case EMR_SELECTPALETTE:
        case EMR_DELETEOBJECT: return PlayObject(record);
        case EMR_SETMAPMODE:
        case EMR_SETWINDOWORGEX:
        case EMR_SETWINDOWEXTEX:
        case EMR_SETVIEWPORTORGEX:
        case EMR_SETVIEWPORTEXTEX:
        case EMR_SCALEWINDOWEXTEX:
        case EMR_SCALEVIEWPORTEXTEX:
        case EMR_SETWORLDTRANSFORM:
        case EMR_MODIFYWORLDTRANSFORM:
        case EMR_SAVEDC:
        case EMR_RESTOREDC: return PlayMapping(record);
        case EMR_EXTSELECTCLIPRGN:
        case EMR_INTERSECTCLIPRECT:
        case EMR_EXCLUDECLIPRECT:
        case EMR_SELECTCLIPPATH: return PlayClip(record);
        case EMR_BITBLT:
        case EMR_STRETCHBLT:
        case EMR_STRETCHDIBITS:
        case EMR_SETDIBITSTODEVICE: return PlayBitmap(record);
        case EMR_EXTTEXTOUTW:
        case EMR_EXTTEXTOUTA: return PlayText(record);
        case EMR_SETBKMODE:
            if (hasValue)
                SetBkMode(m_dc, mode);
            return;
        case EMR_SETPOLYFILLMODE:
            if (hasValue)
                SetPolyFillMode(m_dc, mode);
            return;
        case EMR_SETROP2:
            if (hasValue)
                SetROP2(m_dc, mode);
            return;
        case EMR_SETSTRETCHBLTMODE:
            if (hasValue)
                SetStretchBltMode(m_dc, mode);
            return;
        case EMR_SETTEXTALIGN:
            if (hasValue)
                SetTextAlign(m_dc, value.value);
            return;
        case EMR_SETTEXTCOLOR:
            if (hasValue)
                SetTextColor(m_dc, value.value);
            return;
        case EMR_SETBKCOLOR:
            if (hasValue)
                SetBkColor(m_dc, value.value);
            return;
        case EMR_BEGINPATH: BeginPath(m_dc); return;
        case EMR_ENDPATH: EndPath(m_dc); return;
        case EMR_CLOSEFIGURE: CloseFigure(m_dc); return;
        case EMR_FILLPATH: FillPath(m_dc); return;
        case EMR_STROKEPATH: StrokePath(m_dc); return;
        case EMR_STROKEANDFILLPATH: StrokeAndFillPath(m_dc); return;
        default: return PlayShape(record);
    }
}

}  // namespace
}  // namespace vek::dc

using namespace vek::dc;

bool PlayEnhMetaFile(HDC dc, HENHMETAFILE metafile, const tagRECT& rect) {
    const auto found = Find<EnhMetafile>(metafile);
    const auto context = Find<Context>(dc);
    ENHMETAHEADER header;
    if (!found || !context || !vek::metafile::ReadEmfHeader(found->bytes, header))
        return false;

    // The frame, in the metafile's pixels, goes onto the rectangle in the context's units.
    const TamMath::Vector2d per = PixelsPerFrameUnit(header);
    const double perX = per.x;
    const double perY = per.y;
    const tagRECT& frame = header.rclFrame;
    const double frameWidth = (double(frame.right) - frame.left) * perX;
    const double frameHeight = (double(frame.bottom) - frame.top) * perY;
    const double scaleX = frameWidth != 0 ? (double(rect.right) - rect.left) / frameWidth : 1;
    const double scaleY = frameHeight != 0 ? (double(rect.bottom) - rect.top) / frameHeight : 1;
    const MATRIX onRect{scaleX, 0,      rect.left - frame.left * perX * scaleX,
                        0,      scaleY, rect.top - frame.top * perY * scaleY};
    const MATRIX toDevice = context->state.ToDevice() * onRect;

    const int level = SaveDC(dc);
    SetMapMode(dc, MM_TEXT);
    SetWindowOrgEx(dc, 0, 0);
    SetViewportOrgEx(dc, 0, 0);
    SetWindowExtEx(dc, 1, 1);
    SetViewportExtEx(dc, 1, 1);
    bool ended = false;
    {
        EmfPlayer player(dc, header, toDevice, header.nHandles);
        ended = vek::metafile::WalkEmf(found->bytes, [&](const vek::metafile::Record& record) {
                    player.Play(record);
                    return true;
                }) == vek::metafile::WalkResult::Ended;
    }
    // A path that the metafile left open goes with the saved state.
    EndPath(dc);
    RestoreDC(dc, level);
    return ended;
}
