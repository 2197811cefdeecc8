// The classic-metafile player: entry points, the record dispatch and the device-context state with its mapping.
#include "import/metafile/wmf/player.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "import/metafile/wmf/bits.h"
#include "vekgfx/core/payload/color_context.h"
#include "vekgfx/import/metafile.h"
#include "vekgfx/port/message_id.h"
#include "vekgfx/port/state_calls.h"
#include "vekgfx/port/udi.h"
#include "vekplatform/dc/constants.h"
#include "vekplatform/dc/context.h"
#include "vekplatform/host/scope_exit.h"

namespace VekGfx::wmf {

using namespace metafile;

namespace {

/// Document units to the inch.
constexpr double kDocumentPerInch = 254000;
constexpr size_t kPlaceableSize = sizeof(PLACEABLEHEADER);
constexpr size_t kHeaderSize = sizeof(METAHEADER);

bool DrawsShapeOrBitmap(uint32_t function) {
    switch (function) {
        case META_POLYGON:
        case META_POLYLINE:
        case META_POLYPOLYGON:
        case META_RECTANGLE:
        case META_ROUNDRECT:
        case META_PATBLT:
        case META_ELLIPSE:
        case META_ARC:
        case META_PIE:
        case META_CHORD:
        case META_BITBLT:
        case META_STRETCHBLT:
        case META_DIBBITBLT:
        case META_DIBSTRETCHBLT:
        case META_SETDIBTODEV:
        case META_STRETCHDIB: return true;
        default: return false;
    }
}

/// The records that change the mapping from logical units to document units.
constexpr uint32_t kMappingRecords[] = {META_SETMAPMODE,        META_SETWINDOWORG,   META_SETWINDOWEXT,
                                        META_SETVIEWPORTORG,    META_SETVIEWPORTEXT, META_OFFSETWINDOWORG,
                                        META_OFFSETVIEWPORTORG, META_SCALEWINDOWEXT, META_SCALEVIEWPORTEXT};

bool ChangesMapping(uint32_t function) {
    return std::ranges::find(kMappingRecords, function) != std::end(kMappingRecords);
}

/// The records after which lines already drawn would take another pen, land elsewhere or be cut otherwise, if they
/// were sent later.
bool EndsPolyline(uint32_t function) {
    return ChangesMapping(function) || function == META_SELECTOBJECT || function == META_RESTOREDC ||
           function == META_INTERSECTCLIPRECT || function == META_SELECTCLIPREGION;
}

int32_t WindowExtentFor(int32_t viewport, int32_t resolution) {
    return static_cast<int32_t>(std::trunc((static_cast<double>(viewport) + 1) * resolution / kDocumentPerInch));
}

}  // namespace

WMFPlayContext::WMFPlayContext(IUDI& port, const tagRECT& destination, bool keepAspect, uint32_t resolution)
    : m_port(port), m_destination(destination) {
    if (HDC screen = GetDC(nullptr)) {
        m_screenDpiX = GetDeviceCaps(screen, LOGPIXELSX);
        m_screenDpiY = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
    } else {
        m_screenDpiX = m_screenDpiY = 72;
    }
    WMFDeviceState& s = m_state;
    s.font.lfHeight = 333;
    s.font.lfWidth = 333;
    s.font.lfWeight = 400;  // Normal.
    s.viewportOrigin = {destination.left, destination.bottom};
    s.viewportExtent = {destination.right - destination.left, destination.top - destination.bottom};
    const int32_t dpiX = resolution != 0 ? static_cast<int32_t>(resolution) : m_screenDpiX;
    const int32_t dpiY = resolution != 0 ? static_cast<int32_t>(resolution) : m_screenDpiY;
    s.windowExtent = {WindowExtentFor(s.viewportExtent.cx, dpiX), WindowExtentFor(s.viewportExtent.cy, dpiY)};
    s.anchor = {destination.left, destination.bottom + (destination.top - destination.bottom) / 2};
    s.keepAspect = keepAspect;
}

WMFPlayContext::~WMFPlayContext() = default;

bool WMFPlayContext::SendColorContext() {
    UDI_COLORCONTEXT colorContext{ColorSystem::ColorContext{}, true, false, false};
    return m_port.ObjectConductor(UDIMSG_SETSOURCECOLORCONTEXT, &colorContext) != UDIRC_STOPPED;
}

void WMFPlayContext::NoteFailure(uint32_t result) {
    if (m_firstFailure == kPlayed)
        m_firstFailure = result;
}

uint32_t WMFPlayContext::WMFEndPlayContext(uint32_t result, bool flush) {
    if (flush) {
        const uint32_t flushed = WMFFlushPolyline();
        if (result == kPlayed)
            result = flushed;
    }
    if (result == kPlayed)
        result = m_firstFailure;
    // Whatever became of the play, the caller gets its port back with the clip it had.
    PopClipsTo(0);
    return result;
}

uint32_t WMFPlayContext::PopClipsTo(uint32_t depth) {
    uint32_t result = kPlayed;
    while (m_state.clipDepth > depth) {
        const uint32_t removed = SendRemoveLastClip(m_port);
        if (result == kPlayed)
            result = removed;
        --m_state.clipDepth;
    }
    return result;
}

uint32_t WMFPlayContext::WMF2UDI_PlayRecord(const Record& record) {
    // The lines drawn so far keep the pen, the mapping and the clip of their time.
    if (EndsPolyline(record.type)) {
        if (const uint32_t flushed = WMFFlushPolyline(); flushed != kPlayed)
            return flushed;
    }
    switch (record.type) {
        case META_SAVEDC: WMFApplyPendingClip(kClipModeReplace); return SaveDc();
        case META_SETROP2: return SetRop2(record.UParam(0));
        case META_INTERSECTCLIPRECT: return IntersectClipRect(record);
        case META_SELECTCLIPREGION: return SelectClipRegion();
        case META_RESTOREDC: return RestoreDc(record);
        case META_CREATEPALETTE: return WMFAddObjectSlot(ObjectKind::Unkept, 0);
        case META_CREATEREGION: m_regionCreated = true; return WMFAddObjectSlot(ObjectKind::Unkept, 0);
        case META_SETBKMODE:
        case META_SETMAPMODE:
        case META_SETRELABS:
        case META_SETPOLYFILLMODE:
        case META_SETSTRETCHBLTMODE:
        case META_SETTEXTCHAREXTRA:
        case META_SETTEXTALIGN:
        case META_SETBKCOLOR:
        case META_SETTEXTCOLOR:
        case META_SETTEXTJUSTIFICATION:
        case META_SETWINDOWORG:
        case META_SETWINDOWEXT:
        case META_SETVIEWPORTORG:
        case META_SETVIEWPORTEXT:
        case META_OFFSETWINDOWORG:
        case META_OFFSETVIEWPORTORG:
        case META_SCALEWINDOWEXT:
        case META_SCALEVIEWPORTEXT: return WMFSetStateRecord(record);
        case META_SELECTOBJECT: return SelectObject(record);
        case META_DELETEOBJECT: return DeleteObject(record);
        case META_CREATEPENINDIRECT: return CreatePen(record);
        case META_CREATEBRUSHINDIRECT: return WMFCreateBrush(record);
        case META_DIBCREATEPATTERNBRUSH:
        case META_CREATEPATTERNBRUSH: return CreatePatternBrush(record);
        case META_CREATEFONTINDIRECT: return WMFCreateFont(record);
        case META_LINETO: return LineTo(record);
        case META_MOVETO: return MoveTo(record);
        case META_TEXTOUT:
        case META_EXTTEXTOUT: return WMFTextRecord(record);
        default:
            if (!DrawsShapeOrBitmap(record.type))
                return kPlayed;
            break;
    }
    // Shapes and bitmaps are cut by the clip rectangle given before them; in the first step of the mask idiom they
    // are not drawn.
    WMFApplyPendingClip(kClipModeReplace);
    if (MaskSkipsShapes())
        return kPlayed;
    switch (record.type) {
        case META_POLYGON: return DrawPoly(record, true);
        case META_POLYLINE: return DrawPoly(record, false);
        case META_POLYPOLYGON: return DrawPolyPolygon(record);
        case META_RECTANGLE: return WMFDrawRectangle(record);
        case META_PATBLT: return PatBlt(record);
        case META_ROUNDRECT: return DrawRoundRect(record);
        case META_ELLIPSE: return DrawEllipse(record);
        case META_ARC:
        case META_PIE:
        case META_CHORD: return DrawArc(record);
        case META_BITBLT:
        case META_STRETCHBLT: return kBadInput;  // Device-dependent bitmaps are not played.
        case META_DIBBITBLT:
        case META_DIBSTRETCHBLT:
        case META_SETDIBTODEV:
        case META_STRETCHDIB: return DrawBitmap(record);
        default: return kPlayed;
    }
}

uint32_t WMFPlayContext::SaveDc() {
    m_saved.push_back(m_state);
    return kPlayed;
}

uint32_t WMFPlayContext::RestoreDc(const Record& record) {
    if (m_saved.empty())
        return kBadInput;
    const int32_t level = record.Param(0);
    size_t keep = 0;
    if (level == -1)
        keep = m_saved.size() - 1;
    else if (level >= 1 && static_cast<size_t>(level) <= m_saved.size())
        keep = static_cast<size_t>(level) - 1;
    else
        return kBadInput;
    const uint32_t depth = m_state.clipDepth;
    const MaskPhase phase = m_state.maskPhase;
    const uint32_t maskDepth = m_state.maskDepth;
    const uint32_t savedDepth = m_saved[keep].clipDepth;
    m_state = m_saved[keep];
    m_saved.resize(keep);
    // Regions pushed since the save go; the state brought back names only those that were there at the save.
    m_state.clipDepth = depth;
    PopClipsTo(savedDepth);
    m_clipPending = false;
    // A restore in the midst of the mask idiom goes on with it, in the raster operation restored.
    if ((phase == MaskPhase::FirstXor || phase == MaskPhase::SecondXor) && m_state.maskPhase == MaskPhase::Idle) {
        m_state.maskPhase = phase;
        m_state.maskDepth = std::min(maskDepth, m_state.clipDepth);
        SetRop2(m_state.rop2);
    }
    return kPlayed;
}

void WMFPlayContext::SetMapMode(uint32_t mode) {
    WMFDeviceState& s = m_state;
    s.mapMode = mode;
    if (mode == MM_TEXT) {
        s.windowOrigin = {};
        s.windowExtent = {WindowExtentFor(s.viewportExtent.cx, m_screenDpiX),
                          WindowExtentFor(s.viewportExtent.cy, m_screenDpiY)};
    } else if (mode != MM_ISOTROPIC && mode != MM_ANISOTROPIC) {
        s.windowOrigin = s.viewportOrigin;
        s.windowExtent = s.viewportExtent;
    }
}

uint32_t WMFPlayContext::WMFSetStateRecord(const Record& record) {
    WMFDeviceState& s = m_state;
    const tagPOINT pair{record.Param(1), record.Param(0)};
    // A window of no width or height maps nothing; such a record is passed over.
    if (record.type == META_SETWINDOWEXT && (pair.x == 0 || pair.y == 0))
        return kPlayed;
    // Mapping changes apply the clip rectangle given before them, and leave the matrix to be rebuilt.
    if (ChangesMapping(record.type))
        WMFApplyPendingClip(kClipModeReplace);
    const auto mapping = [&] { s.matrixValid = false; };
    // A scale in single precision; none of a zero denominator or one that would collapse the extent.
    const auto scale = [&](tagSIZE& extent) {
        const int32_t yDen = record.Param(0), yNum = record.Param(1), xDen = record.Param(2), xNum = record.Param(3);
        if (xDen == 0 || yDen == 0)
            return;
        const auto scaled = [](int32_t value, int32_t num, int32_t den) {
            return static_cast<int32_t>(
                std::trunc(static_cast<float>(num) / static_cast<float>(den) * static_cast<float>(value)));
        };
        const tagSIZE next{scaled(extent.cx, xNum, xDen), scaled(extent.cy, yNum, yDen)};
        if (&extent == &s.windowExtent && (next.cx == 0 || next.cy == 0))
            return;
        extent = next;
        mapping();
    };
    switch (record.type) {
        case META_SETBKMODE: s.backgroundMode = record.UParam(0); break;
        case META_SETMAPMODE:
            mapping();
            SetMapMode(record.UParam(0));
            break;
        case META_SETRELABS: s.relAbs = record.UParam(0); break;
        case META_SETPOLYFILLMODE:
            s.polyFillMode = record.UParam(0);
            if (s.polyFillMode == ALTERNATE || s.polyFillMode == WINDING)
                UDISetFillMode(&m_port, static_cast<UDIFILLMODE>(s.polyFillMode));
            break;
        case META_SETSTRETCHBLTMODE: s.stretchMode = record.UParam(0); break;
        case META_SETTEXTCHAREXTRA: s.charExtra = record.UParam(0); break;
        case META_SETTEXTALIGN: s.textAlign = record.UParam(0); break;
        case META_SETBKCOLOR: s.backgroundColor = record.Param32(0); break;
        case META_SETTEXTCOLOR: s.textColor = record.Param32(0); break;
        case META_SETTEXTJUSTIFICATION: {
            const uint32_t count = record.UParam(0);
            const uint32_t extra = record.UParam(1);
            if (count != 0) {
                s.justifyExtra = extra / count;
                s.justifyRemainder = extra % count;
            }
            break;
        }
        case META_SETWINDOWORG:
            s.windowOrigin = pair;
            mapping();
            break;
        case META_SETWINDOWEXT:
            s.windowExtent = {pair.x, pair.y};
            mapping();
            break;
        case META_SETVIEWPORTORG:
            s.viewportOrigin = pair;
            m_ownViewport = true;
            mapping();
            break;
        case META_SETVIEWPORTEXT:
            s.viewportExtent = {pair.x, pair.y};
            m_ownViewport = true;
            mapping();
            break;
        case META_OFFSETWINDOWORG:
            s.windowOrigin = {s.windowOrigin.x + pair.x, s.windowOrigin.y + pair.y};
            mapping();
            break;
        case META_OFFSETVIEWPORTORG:
            s.viewportOrigin = {s.viewportOrigin.x + pair.x, s.viewportOrigin.y + pair.y};
            mapping();
            break;
        case META_SCALEWINDOWEXT: scale(s.windowExtent); break;
        case META_SCALEVIEWPORTEXT: scale(s.viewportExtent); break;
        default: break;
    }
    return kPlayed;
}

MATRIX WMFPlayContext::FrameOntoDestination(const ViewportFrame& frame, bool keepAspect) const {
    const auto x = static_cast<double>(frame.origin.x);
    const auto y = static_cast<double>(frame.origin.y);
    const double left = std::min(x, x + frame.extent.cx);
    const double bottom = std::min(y, y + frame.extent.cy);
    const auto fit = [](int64_t destination, int32_t extent) {
        return extent == 0 ? 1.0
                           : static_cast<double>(std::llabs(destination)) / std::fabs(static_cast<double>(extent));
    };
    double kx = fit(int64_t{m_destination.right} - m_destination.left, frame.extent.cx);
    double ky = fit(int64_t{m_destination.top} - m_destination.bottom, frame.extent.cy);
    if (keepAspect)
        kx = ky = std::min(kx, ky);
    MATRIX m{1, 0, -left, 0, 1, -bottom};
    m = MATRIX{kx, 0, 0, 0, ky, 0} * m;
    return MATRIX{1, 0, static_cast<double>(m_destination.left), 0, 1, static_cast<double>(m_destination.bottom)} * m;
}

const MATRIX& WMFPlayContext::WMFComputeMatrix() {
    WMFDeviceState& s = m_state;
    if (s.matrixValid)
        return s.matrix;
    // A window extent of 0 that no guard could keep out counts as 1.
    const auto [sx, sy] = WindowScale(s.windowExtent, s.viewportExtent, s.keepAspect);
    MATRIX m{1, 0, -static_cast<double>(s.windowOrigin.x), 0, 1, -static_cast<double>(s.windowOrigin.y)};
    m = MATRIX{sx, 0, 0, 0, sy, 0} * m;
    m = MATRIX{1, 0, static_cast<double>(s.viewportOrigin.x), 0, 1, static_cast<double>(s.viewportOrigin.y)} * m;
    // A viewport of the file's own is in the pixels of the device it was made for: that rectangle, as the file first
    // draws in it, is the picture, and goes onto the destination.
    if (m_ownViewport && !m_viewportFrame)
        m_viewportFrame = {s.viewportOrigin, s.viewportExtent};
    if (m_viewportFrame)
        m = FrameOntoDestination(*m_viewportFrame, s.keepAspect) * m;
    m = MATRIX{1, 0, 0, 0, -1, 2.0 * s.anchor.y} * m;
    s.matrix = m;
    s.matrixValid = true;
    return s.matrix;
}

namespace {

/// The walk's end as a result: a record that stopped it with its own code, a walk that could not go on with 2.
uint32_t WalkEnd(bool walked, uint32_t stopCode) {
    if (walked)
        return kPlayed;
    return stopCode == kPlayed ? kBadInput : stopCode;
}

struct Enumeration {
    WMFPlayContext* player = nullptr;
    uint32_t stopCode = 0;
    uint64_t consumed = 0;  ///< Bytes of the records played.
};

int WMFEnumRecordProc(HDC, HANDLETABLE&, const Record& record, int, void* data) {
    auto& enumeration = *static_cast<Enumeration*>(data);
    const uint32_t result = AnswerOrNoMemory([&] { return enumeration.player->WMF2UDI_PlayRecord(record); });
    enumeration.consumed += record.bytes.size();
    if (result == kPlayed)
        return 1;
    enumeration.stopCode = result;
    return 0;
}

/// Plays the handle; the stop code of the handler that stopped it, 2 for a walk that could not go on.
uint32_t PlayWMFWithResolution(IUDI& port, HMETAFILE metafile, const tagRECT& destination, uint32_t flags,
                               uint32_t resolution) {
    WMFPlayContext player(port, destination, flags != 0, resolution);
    if (!player.SendColorContext())
        return kColorContextRefused;
    Enumeration enumeration{&player};
    bool walked = EnumMetaFile(nullptr, metafile, WMFEnumRecordProc, &enumeration);
    // Data that ends right after a whole record has only lost its end record.
    if (!walked && enumeration.stopCode == kPlayed && enumeration.consumed != 0)
        walked = kHeaderSize + enumeration.consumed == GetMetaFileBitsEx(metafile, {});
    const uint32_t result = WalkEnd(walked, enumeration.stopCode);
    return player.WMFEndPlayContext(result, result == kPlayed);
}

}  // namespace

}  // namespace VekGfx::wmf

using namespace VekGfx::metafile;

std::span<const uint8_t> SkipPlaceableHead(std::span<const uint8_t> bits) {
    using VekGfx::wmf::kPlaceableSize;
    if (bits.empty() || bits[0] != (kPlaceableMetafileKey & 0xFF))
        return bits;
    return bits.size() > kPlaceableSize ? bits.subspan(kPlaceableSize) : std::span<const uint8_t>{};
}

uint32_t WMF2UDI_PlayWMFBits(IUDI* port, std::span<const uint8_t> bits, const tagRECT* destination) {
    if (!port || !destination)
        return kPlayed;
    bits = SkipPlaceableHead(bits);
    AnswerOrNoMemory([&] {
        VekGfx::wmf::WMFPlayContext player(*port, *destination, true, 0);
        uint32_t stopCode = kPlayed;
        const auto walked = vek::metafile::WalkWmf(bits, [&](const vek::metafile::Record& record) {
            stopCode = AnswerOrNoMemory([&] { return player.WMF2UDI_PlayRecord(record); });
            return stopCode == kPlayed;
        });
        // What is pending is drawn unless a record stopped the walk, even when damage ended it.
        return player.WMFEndPlayContext(VekGfx::wmf::WalkEnd(walked == vek::metafile::WalkResult::Ended, stopCode),
                                        walked != vek::metafile::WalkResult::Stopped);
    });
    // A damaged picture must not stop the document around it.
    return kPlayed;
}

uint32_t WMF2UDI_PlayWMFFromMetaFileHandle(IUDI* port, HMETAFILE metafile, const tagRECT* destination, uint32_t flags) {
    if (!port || !metafile || !destination)
        return kBadInput;
    return AnswerOrNoMemory(
        [&] { return VekGfx::wmf::PlayWMFWithResolution(*port, metafile, *destination, flags, 0); });
}

uint32_t WMF2UDI_PlayWMFFromFileName(IUDI* port, const char16_t* fileName, const tagRECT* destination, uint32_t flags) {
    if (!port || !fileName || !destination)
        return kBadInput;
    return AnswerOrNoMemory([&]() -> uint32_t {
        if (HENHMETAFILE enhanced = GetEnhMetaFileW(fileName)) {
            const vek::ScopeExit release([&] { DeleteEnhMetaFile(enhanced); });
            return EMF2UDI_PlayEMFFromEnhMetaFileHandle(port, enhanced, destination, flags);
        }
        std::ifstream file(std::filesystem::path(std::u16string(fileName)), std::ios::binary);
        if (!file)
            return kBadInput;
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (file.bad() || bytes.size() < 4)
            return kBadInput;
        // A placeable file gives its units to the inch; the records after its head are read from memory, so no copy of
        // the file is made.
        std::span<const uint8_t> records(bytes);
        uint32_t resolution = 0;
        uint32_t key = 0;
        std::memcpy(&key, bytes.data(), sizeof key);
        if (key == kPlaceableMetafileKey) {
            if (bytes.size() < VekGfx::wmf::kPlaceableSize + VekGfx::wmf::kHeaderSize)
                return kBadInput;
            PLACEABLEHEADER placeable{};
            std::memcpy(&placeable, bytes.data(), sizeof placeable);
            resolution = placeable.inch;
            records = records.subspan(VekGfx::wmf::kPlaceableSize);
        } else if (bytes.size() < VekGfx::wmf::kHeaderSize) {
            return kBadInput;
        }
        HMETAFILE metafile = SetMetaFileBitsEx(records);
        if (!metafile)
            return kBadInput;
        const vek::ScopeExit release([&] { DeleteMetaFile(metafile); });
        uint32_t result = VekGfx::wmf::PlayWMFWithResolution(*port, metafile, *destination, flags, resolution);
        // From a file the caller learns only whether the input was bad, or that a record stopped the play.
        if (result != kPlayed && result != kBadInput && result != kColorContextRefused)
            result = kStopped;
        return result;
    });
}

uint32_t WMF2UDI_PlayWMFFromFileNameEx(IUDI* port, const char16_t* fileName, const tagRECT* destination,
                                       uint32_t flags) {
    if (!fileName)
        return kBadInput;
    return AnswerOrNoMemory([&] {
        const std::u16string copy(fileName);
        return WMF2UDI_PlayWMFFromFileName(port, copy.data(), destination, flags);
    });
}
