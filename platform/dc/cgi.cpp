// The calls of the 2D layer, which put the document's mapping in front of a raw handle.
#include "vekplatform/dc/cgi.h"

#include <algorithm>

#include "dc/context.h"
#include "host/user_count.h"
#include "vekplatform/dc/bitmap.h"
#include "vekplatform/dc/region.h"
#include "vekplatform/text/charset.h"
#include "vekplatform/text/encoding.h"

using namespace vek::dc;
using vek::HandleOf;

namespace {

vek::UserCount users;

}  // namespace

bool CgiInitialize() {
    users.Add();
    return true;
}

bool CgiShutdown() {
    return users.Remove();
}

__CGIDC* CgiAttachHDC(HDC handle) {
    return Find<Context>(handle) ? new __CGIDC(handle) : nullptr;
}

__CGIDC* CgiCreateCompatibleDC(const __CGIDC* model) {
    __CGIDC* dc = CgiAttachHDC(CreateCompatibleDC(HandleOf(model)));
    if (dc)
        dc->ownedHandle.reset(dc->handle);
    return dc;
}

bool CgiDeleteDC(__CGIDC* dc) {
    return std::unique_ptr<__CGIDC>(dc) != nullptr;
}

int CgiSaveDC(__CGIDC* dc) {
    const int level = SaveDC(HandleOf(dc));
    if (level != 0) {
        // Levels that were undone on the raw handle leave their mappings behind.
        std::erase_if(dc->savedMappings, [level](const auto& saved) { return saved.level >= level; });
        dc->savedMappings.push_back({level, *dc});
    }
    return level;
}

bool CgiRestoreDC(__CGIDC* dc, int level) {
    if (!RestoreDC(HandleOf(dc), level))
        return false;
    const int restored = static_cast<int>(Find<Context>(dc->handle)->savedStates.size()) + 1;
    auto& saved = dc->savedMappings;
    for (; !saved.empty() && saved.back().level >= restored; saved.pop_back())
        CgiCopyCoordinateSystem(dc, &saved.back().mapping);
    return true;
}

bool CgiEscape(const __CGIDC* dc, int escape, tagPOINT& result) {
    if (escape != GETSCALINGFACTOR || CgiGetDeviceCaps(dc, TECHNOLOGY) != DT_RASPRINTER)
        return false;
    result = {CgiGetDeviceCaps(dc, SCALINGFACTORX), CgiGetDeviceCaps(dc, SCALINGFACTORY)};
    return true;
}

int CgiGetClipBox(const __CGIDC* dc, tagRECT& box) {
    return MappedContext(dc).ClipBox(box);
}

bool CgiRectVisible(const __CGIDC* dc, const tagRECT& rect) {
    return MappedContext(dc).IsVisible(rect);
}

int CgiSelectClipRgn(__CGIDC* dc, Tam2D::RegionOnCRgn region) {
    return SelectClipRgn(HandleOf(dc), region.handle);
}

HPEN CgiCreatePen(const __CGIDC* dc, uint32_t style, int32_t width, COLORREF color) {
    return dc ? CreatePen(style, vek::Saturate(std::abs(int64_t{CgiGetWidthDP(dc, width)})), color) : nullptr;
}

HBITMAP CgiCreateCompatibleBitmap(const __CGIDC* dc, int32_t width, int32_t height) {
    return CreateCompatibleBitmap(HandleOf(dc), width, height);
}

bool CgiRectangle(__CGIDC* dc, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return MappedContext(dc).Rectangle({left, top, right, bottom});
}

bool CgiEllipse(__CGIDC* dc, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return MappedContext(dc).Ellipse({left, top, right, bottom});
}

bool CgiPolygon(__CGIDC* dc, std::span<const tagPOINT> points) {
    return MappedContext(dc).Polygon(points);
}

bool CgiPolyPolygon(__CGIDC* dc, std::span<const tagPOINT> points, std::span<const int32_t> counts) {
    return MappedContext(dc).PolyPolygon(points, counts);
}

bool CgiPolylineNew(__CGIDC* dc, std::span<const tagPOINT> points) {
    return MappedContext(dc).Polyline(points);
}

bool CgiClippedPolyPolygon(__CGIDC* dc, vek::PathView flattened) {
    std::vector<tagPOINT> points;
    std::vector<int32_t> counts;
    for (const vek::Subpath& subpath : vek::Subpaths(flattened)) {
        if (subpath.hasSegments()) {
            points.insert(points.end(), subpath.points.begin(), subpath.points.end());
            counts.push_back(vek::Saturate(subpath.size()));
        }
    }
    const MappedContext context(dc);
    return context && !flattened.empty() && (counts.empty() || context.PolyPolygon(points, counts));
}

bool CgiMoveTo(__CGIDC* dc, int32_t x, int32_t y) {
    return MappedContext(dc).MoveTo({x, y});
}

bool CgiLineTo(__CGIDC* dc, int32_t x, int32_t y) {
    return MappedContext(dc).LineTo({x, y});
}

bool CgiSetPixel(__CGIDC* dc, int32_t x, int32_t y, COLORREF color) {
    return MappedContext(dc).SetPixel({x, y}, color);
}

bool CgiExtTextOutA(__CGIDC* dc, int32_t x, int32_t y, std::string_view bytes, std::span<const int32_t> advances) {
    const MappedContext context(dc);
    if (!context || (!advances.empty() && advances.size() < bytes.size()))
        return false;

    const uint32_t codePage = CodePageFromCharSet(context->state.font->record.lfCharSet);
    std::u16string units;
    std::vector<int32_t> unitAdvances;
    for (size_t i = 0; i < bytes.size();) {
        const size_t end = std::min(bytes.size(), i + (vek::IsLeadByte(codePage, bytes[i]) ? 2 : 1));
        uint16_t code = 0;
        int64_t advance = 0;
        for (; i < end; ++i) {
            code = static_cast<uint16_t>(code << 8 | static_cast<uint8_t>(bytes[i]));
            advance += advances.empty() ? 0 : advances[i];
        }
        units.push_back(vek::DecodeCharacter(code, codePage));
        if (!advances.empty())
            unitAdvances.push_back(vek::Saturate(advance));
    }
    return context.TextOut({x, y}, units, unitAdvances);
}

bool CgiStretchBlt(__CGIDC* dc, int32_t x, int32_t y, int32_t width, int32_t height, const __CGIDC* source,
                   int32_t sourceX, int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight, uint32_t operation) {
    return MappedContext(dc).StretchBlt(EdgesOf(x, y, width, height), MappedContext(source),
                                        EdgesOf(sourceX, sourceY, sourceWidth, sourceHeight), operation);
}

int32_t CgiStretchDIBits(__CGIDC* dc, int32_t x, int32_t y, int32_t width, int32_t height, int32_t sourceX,
                         int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight, std::span<const uint8_t> bits,
                         std::span<const uint8_t> info, uint32_t operation) {
    return MappedContext(dc).StretchDib(EdgesOf(x, y, width, height),
                                        EdgesOf(sourceX, sourceY, sourceWidth, sourceHeight), bits, info, operation);
}
