// The enhanced-metafile player: entry points, the record dispatch and the device-context state with its mapping.
#include "import/metafile/emf/player.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "vekgfx/core/payload/color_context.h"
#include "vekgfx/import/metafile.h"
#include "vekgfx/port/message_id.h"
#include "vekgfx/port/udi.h"
#include "vekplatform/dc/constants.h"
#include "vekplatform/host/scope_exit.h"
#include "vekplatform/math/rounding.h"

namespace VekGfx::emf {

using namespace metafile;

namespace {

/// The description that the engine's own metafile writer gives.
constexpr std::u16string_view kOwnWriterDescription = u"PexorEMF";
// The object table is built with this many entries, each of kind Unused; it is a size and not just
// reserved room.
constexpr size_t kObjectTableStart = 30;

/// The records after which lines already drawn would land elsewhere, or be cut otherwise, if they were sent later.
bool ChangesMappingOrClip(uint32_t type) {
    // EMR_RESTOREDC also brings back a mapping and a clip, but it is missing here because
    // RestoreDc flushes the figure itself. A new record that alters the mapping or the clip
    // belongs in this list, or its handler must flush the same way.
    switch (type) {
        case EMR_INTERSECTCLIPRECT:
        case EMR_SELECTCLIPPATH:
        case EMR_EXTSELECTCLIPRGN:
        case EMR_SETWINDOWEXTEX:
        case EMR_SETWINDOWORGEX:
        case EMR_SETVIEWPORTEXTEX:
        case EMR_SETVIEWPORTORGEX:
        case EMR_SETMAPMODE:
        case EMR_SCALEVIEWPORTEXTEX:
        case EMR_SCALEWINDOWEXTEX:
        case EMR_SETWORLDTRANSFORM:
        case EMR_MODIFYWORLDTRANSFORM: return true;
        default: return false;
    }
}

template <typename T>
bool ReadRecord(const Record& record, T& value) {
    return record.Read(value);
}

}  // namespace

// The play starts from the stock black pen, white brush and device default font, so a metafile
// that draws before it selects anything still has valid objects. The stock values are also kept
// apart from the state, which the records overwrite.
Player::Player(IUDI& port, const tagRECT& destination, bool keepAspect, uint32_t codePage)
    : m_port(port), m_destination(destination), m_codePage(codePage), m_objects(kObjectTableStart) {
    // The destination has y up, so its top is the larger number. DeviceMapping mirrors about this
    // height: bottom 100 and top 500 give 300, and the mirror takes y to 600 - y.
    m_state.flipCenter = {destination.left, destination.bottom + (destination.top - destination.bottom) / 2};
    m_state.keepAspect = keepAspect;
    GetObjectW(GetStockObject(BLACK_PEN), m_defaultPen);
    GetObjectW(GetStockObject(WHITE_BRUSH), m_defaultBrush);
    GetObjectW(GetStockObject(DEVICE_DEFAULT_FONT), m_defaultFont);
    m_state.pen = {ObjectKind::Pen, m_defaultPen.lopnStyle, static_cast<uint32_t>(m_defaultPen.lopnWidth.x),
                   static_cast<uint32_t>(m_defaultPen.lopnWidth.y), m_defaultPen.lopnColor};
    m_state.brush = {m_defaultBrush.lbStyle, m_defaultBrush.lbColor, m_defaultBrush.lbHatch};
    m_state.font = m_defaultFont;
}

// The early returns need no clean-up, since no clip has been pushed before the records are walked.
// After the walk everything runs down to PopClipsTo, whatever the result.
uint32_t Player::Play(HENHMETAFILE metafile, bool copyPalette) {
    // The port learns the source colour context before any drawing reaches it. Only UDIRC_STOPPED
    // counts as a refusal; with any other answer the play goes on.
    UDI_COLORCONTEXT colorContext{ColorSystem::ColorContext{}, true, false, false};
    if (m_port.ObjectConductor(UDIMSG_SETSOURCECOLORCONTEXT, &colorContext) == UDIRC_STOPPED)
        return kColorContextRefused;

    ENHMETAHEADER header{};
    if (GetEnhMetaFileHeader(metafile, &header) == 0)
        return kStopped;
    m_handleCount = header.nHandles;

    // The span covers the eight characters of the name and its terminator. The tenth element is
    // not handed out and stays zero, so the view built from data() ends inside the array whatever
    // was written. The flag decides in RestoreDc how clips come back.
    if (header.nDescription != 0) {
        std::array<char16_t, 10> description{};
        GetEnhMetaFileDescriptionW(metafile, std::span(description).first(kOwnWriterDescription.size() + 1));
        m_state.ownWriter = std::u16string_view(description.data()) == kOwnWriterDescription;
    }

    // The first call, with an empty span, only asks for the number of entries. Zero or GDI_ERROR
    // leaves the palette empty and the play goes on.
    if (copyPalette) {
        const uint32_t count = GetEnhMetaFilePaletteEntries(metafile, {});
        if (count != 0 && count != GDI_ERROR) {
            m_palette.resize(count);
            GetEnhMetaFilePaletteEntries(metafile, m_palette);
        }
    }

    // The enumeration goes on while the callback answers 1. Any result but kPlayed becomes 0 and
    // ends it, so the exact code of a failing record is lost and Play reports kStopped.
    const auto visit = [](HDC, HANDLETABLE&, const Record& record, int, void* data) {
        Player& player = *static_cast<Player*>(data);
        return AnswerOrNoMemory([&] { return player.PlayRecord(record); }) == kPlayed ? 1 : 0;
    };
    uint32_t result = EnumEnhMetaFile(nullptr, metafile, visit, this) ? kPlayed : kStopped;
    // The last polyline has no later record that would send it, so it is flushed here. After a
    // broken walk the open figure is dropped. Failures that NoteFailure kept turn a play that ran
    // to its end into kStopped as well.
    if (result == kPlayed) {
        result = FlushFigure();
        if (result == kPlayed && m_firstFailure != kPlayed)
            result = kStopped;
        result = result == kPlayed ? kPlayed : kStopped;
    }
    // Whatever became of the play, the caller gets its port back with the clip it had.
    PopClipsTo(0);
    return result;
}

// Only the first failure is kept, and kPlayed passed in changes nothing, so callers can hand over
// each result unchecked.
void Player::NoteFailure(uint32_t result) {
    if (m_firstFailure == kPlayed)
        m_firstFailure = result;
}

uint32_t Player::PlayRecord(const Record& record) {
    // The lines drawn so far lie where the mapping of their time put them, cut by the clip of their time.
    if (ChangesMappingOrClip(record.type)) {
        // A refused flush ends the play before the record takes effect.
        if (const uint32_t flushed = FlushFigure(); flushed != kPlayed)
            return flushed;
    }
    switch (record.type) {
        case EMR_HEADER: return PlayHeader(record);
        case EMR_POLYBEZIER:
        case EMR_POLYGON:
        case EMR_POLYLINE:
        case EMR_POLYBEZIER16:
        case EMR_POLYGON16:
        case EMR_POLYLINE16: return DrawPoly(record);
        case EMR_POLYBEZIERTO:
        case EMR_POLYLINETO:
        case EMR_POLYBEZIERTO16:
        case EMR_POLYLINETO16:
        case EMR_MOVETOEX:
        case EMR_LINETO: return AddFigurePoints(record);
        case EMR_POLYPOLYGON:
        case EMR_POLYPOLYLINE:
        case EMR_POLYPOLYLINE16:
        case EMR_POLYPOLYGON16: return DrawPolyPoly(record);
        case EMR_SETWINDOWEXTEX:
        case EMR_SETWINDOWORGEX:
        case EMR_SETVIEWPORTEXTEX:
        case EMR_SETVIEWPORTORGEX:
        case EMR_SETMAPMODE:
        case EMR_SETBKMODE:
        case EMR_SETPOLYFILLMODE:
        case EMR_SETROP2:
        case EMR_SETSTRETCHBLTMODE:
        case EMR_SETTEXTALIGN:
        case EMR_SETTEXTCOLOR:
        case EMR_SETBKCOLOR:
        case EMR_SCALEVIEWPORTEXTEX:
        case EMR_SCALEWINDOWEXTEX: return SetDcValue(record);
        case EMR_INTERSECTCLIPRECT: return IntersectClipRect(record);
        case EMR_SAVEDC: return SaveDc();
        case EMR_RESTOREDC: return RestoreDc(record);
        case EMR_SETWORLDTRANSFORM:
        case EMR_MODIFYWORLDTRANSFORM: return SetWorldTransform(record);
        case EMR_SELECTOBJECT: return SelectObject(record);
        case EMR_CREATEPEN:
        case EMR_EXTCREATEPEN: return CreatePen(record);
        case EMR_CREATEBRUSHINDIRECT: return CreateBrush(record);
        case EMR_CREATEMONOBRUSH:
        case EMR_CREATEDIBPATTERNBRUSHPT: return CreatePatternBrush(record);
        case EMR_EXTCREATEFONTINDIRECTW: return CreateFont(record);
        case EMR_DELETEOBJECT: return DeleteObject(record);
        case EMR_ELLIPSE: return DrawEllipse(record);
        case EMR_RECTANGLE: return DrawRectangleRecord(record);
        case EMR_ROUNDRECT: return DrawRoundRect(record);
        case EMR_ARC:
        case EMR_CHORD:
        case EMR_PIE: return DrawArc(record);
        case EMR_BEGINPATH: m_inPath = true; return kPlayed;
        // The points stay in m_path after the flag drops. They wait there for the record that
        // fills, strokes or clips with them, while later lines go to the open figure.
        case EMR_ENDPATH: m_inPath = false; return kPlayed;
        case EMR_CLOSEFIGURE: return CloseFigure();
        case EMR_FILLPATH:
        case EMR_STROKEANDFILLPATH:
        case EMR_STROKEPATH: return DrawPath(record);
        case EMR_SELECTCLIPPATH: return SelectClipPath(record);
        case EMR_EXTSELECTCLIPRGN: return ExtSelectClipRgn(record);
        case EMR_BITBLT:
        case EMR_STRETCHBLT:
        case EMR_STRETCHDIBITS: return DrawBitmap(record);
        case EMR_EXTTEXTOUTA:
        case EMR_EXTTEXTOUTW: return ExtTextOut(record);
        // Record types without a case are passed over and do not stop the play.
        default: return kPlayed;
    }
}

uint32_t Player::PlayHeader(const Record& record) {
    // A second header is bad input and ends the play, as the fit to the destination rests on one
    // frame. The first one marks the mapping as stale because DeviceMapping reads that frame.
    if (m_header)
        return kBadInput;
    ENHMETAHEADER header{};
    if (!vek::metafile::ReadEmfHeader(record.bytes, header))
        return kBadInput;
    m_header = header;
    m_state.mappingValid = false;
    return kPlayed;
}

uint32_t Player::SetDcValue(const Record& record) {
    DcState& s = m_state;
    if (record.type == EMR_SCALEVIEWPORTEXTEX || record.type == EMR_SCALEWINDOWEXTEX) {
        EMRSCALEEXT scale{};
        if (!ReadRecord(record, scale))
            return kBadInput;
        // In MM_TEXT the extents stay at 1 by 1, so scaling them has no effect. A zero denominator
        // drops the record without failing the play.
        if (s.mapMode == MM_TEXT || scale.xDenom == 0 || scale.yDenom == 0)
            return kPlayed;
        tagSIZE& extent = record.type == EMR_SCALEVIEWPORTEXTEX ? s.viewportExtent : s.windowExtent;
        // The result is cut towards zero and held within 32 bits: 3/2 of 5 gives 7, and 3/2 of -5
        // gives -7.
        const auto scaled = [](int32_t num, int32_t denom, int32_t value) {
            const float product = static_cast<float>(num) / static_cast<float>(denom) * static_cast<float>(value);
            return vek::Saturate<int32_t>(std::trunc(product));
        };
        const tagSIZE next{scaled(scale.xNum, scale.xDenom, extent.cx), scaled(scale.yNum, scale.yDenom, extent.cy)};
        // The window extent is what the mapping divides by, so a scaling that would bring either
        // side to 0 is dropped whole: 1/3 of 2 is cut to 0. A viewport extent may become 0.
        if (record.type == EMR_SCALEWINDOWEXTEX && (next.cx == 0 || next.cy == 0))
            return kPlayed;
        extent = next;
        s.mappingValid = false;
        return kPlayed;
    }
    // Four of the remaining records carry a point and the others a single value. Only the matching
    // structure is read, and the other stays zero, so each case below must use the one that
    // belongs to its type.
    const bool carriesPoint = record.type == EMR_SETWINDOWEXTEX || record.type == EMR_SETWINDOWORGEX ||
                              record.type == EMR_SETVIEWPORTEXTEX || record.type == EMR_SETVIEWPORTORGEX;
    EMRPOINT point{};
    EMRVALUE single{};
    if (carriesPoint ? !ReadRecord(record, point) : !ReadRecord(record, single))
        return kBadInput;
    const uint32_t value = single.value;
    switch (record.type) {
        case EMR_SETWINDOWEXTEX:
            // One zero coordinate leaves both window extents as they were.
            if (s.mapMode != MM_TEXT && point.point.x != 0 && point.point.y != 0) {
                s.windowExtent = {point.point.x, point.point.y};
                s.mappingValid = false;
            }
            break;
        case EMR_SETVIEWPORTEXTEX:
            if (s.mapMode != MM_TEXT) {
                s.viewportExtent = {point.point.x, point.point.y};
                s.mappingValid = false;
            }
            break;
        case EMR_SETWINDOWORGEX:
            s.windowOrigin = point.point;
            s.mappingValid = false;
            break;
        case EMR_SETVIEWPORTORGEX:
            s.viewportOrigin = point.point;
            s.mappingValid = false;
            break;
        case EMR_SETMAPMODE:
            s.mappingValid = false;
            s.mapMode = value;
            // MM_TEXT resets the extents but keeps the origins. MM_ISOTROPIC and MM_ANISOTROPIC
            // keep everything until extent records follow. In the remaining modes the window takes
            // over the viewport's values, so the two origins cancel out: with both at 30, x - 30 +
            // 30 is x again.
            if (value == MM_TEXT) {
                s.windowExtent = {1, 1};
                s.viewportExtent = {1, 1};
            } else if (value != MM_ISOTROPIC && value != MM_ANISOTROPIC) {
                s.windowOrigin = s.viewportOrigin;
                s.windowExtent = s.viewportExtent;
            }
            break;
        case EMR_SETBKMODE: s.backgroundMode = value; break;
        case EMR_SETPOLYFILLMODE: s.polyFillMode = value; break;
        case EMR_SETROP2: return SetRop2(value);
        case EMR_SETSTRETCHBLTMODE: s.stretchMode = value; break;
        case EMR_SETTEXTALIGN: s.textAlign = value; break;
        case EMR_SETTEXTCOLOR: s.textColor = value; break;
        case EMR_SETBKCOLOR: s.backgroundColor = value; break;
        default: return kBadInput;
    }
    return kPlayed;
}

uint32_t Player::SetWorldTransform(const Record& record) {
    // XFORM is laid out for row vectors and MATRIX row by row for column vectors, hence the
    // swapped order: x' = eM11 * x + eM21 * y + eDx.
    const auto toMatrix = [](const XFORM& x) { return MATRIX{x.eM11, x.eM21, x.eDx, x.eM12, x.eM22, x.eDy}; };
    if (record.type == EMR_SETWORLDTRANSFORM) {
        EMRSETWORLDTRANSFORM set{};
        if (!ReadRecord(record, set))
            return kBadInput;
        m_state.world = toMatrix(set.xform);
        m_state.mappingValid = false;
        return kPlayed;
    }
    EMRMODIFYWORLDTRANSFORM modify{};
    if (!ReadRecord(record, modify))
        return kBadInput;
    switch (modify.iMode) {
        case MWT_IDENTITY: m_state.world = {}; break;
        // The record's transform applies first, then the old one.
        case MWT_LEFTMULTIPLY: m_state.world = m_state.world * toMatrix(modify.xform); break;
        // Here the old transform applies first and the record's after it, since the right-hand
        // factor of a product acts first.
        case MWT_RIGHTMULTIPLY: m_state.world = toMatrix(modify.xform) * m_state.world; break;
        default: return kPlayed;
    }
    m_state.mappingValid = false;
    return kPlayed;
}

// The whole state is copied, the cached mapping included. The clip list shares its regions by
// pointer, so a save does not duplicate their points. The open figure is not part of the state and
// runs on across a save.
uint32_t Player::SaveDc() {
    m_saved.push_back(m_state);
    return kPlayed;
}

uint32_t Player::RestoreDc(const Record& record) {
    // The open figure belongs to the state that is about to go, so it is sent first. Its result is
    // only returned at the end, so a refused flush does not leave the restore half done.
    const uint32_t flushed = FlushFigure();
    EMRVALUE restore{};
    if (!ReadRecord(record, restore))
        return kBadInput;
    // A negative level counts back from the newest save, a positive one forward from the oldest.
    // With three saves, -1 keeps 2 and restores the third, -3 keeps none and restores the first,
    // and 2 keeps 1 and restores the second. Zero or a level beyond the stack is bad input.
    // Negating in 64 bits keeps the lowest 32-bit value from overflowing.
    const auto level = static_cast<int32_t>(restore.value);
    const size_t count = m_saved.size();
    size_t keep = 0;
    if (level < 0 && static_cast<size_t>(-static_cast<int64_t>(level)) <= count)
        keep = count - static_cast<size_t>(-static_cast<int64_t>(level));
    else if (level > 0 && static_cast<size_t>(level) <= count)
        keep = static_cast<size_t>(level) - 1;
    else
        return kBadInput;

    // What was pushed since the save comes off. In the engine's own metafiles what a clear took off stays off;
    // in others the regions that a replacing clip took off since the save come back.
    const uint32_t depth = m_state.clipDepth;
    // A clear since the save may have left fewer clips than were saved, so the smaller depth is
    // the target: saved 2 and now 5 gives 2, saved 2 and now 1 gives 1.
    const uint32_t target = std::min(m_saved[keep].clipDepth, depth);
    // The live list and depth describe what the port holds at this moment, which assigning the
    // saved state does not change. They are carried over the assignment so that the pops and
    // pushes below start from the truth. The saved state must be copied out before the resize,
    // which destroys it.
    auto live = std::move(m_state.clips);
    m_state = m_saved[keep];
    m_saved.resize(keep);
    const auto saved = std::move(m_state.clips);
    m_state.clips = std::move(live);
    m_state.clipDepth = depth;
    if (m_state.ownWriter)
        PopClipsTo(target);
    else
        RestoreClips(saved);
    return flushed;
}

// Handlers that change the mapping just clear mappingValid, and the matrix is built on the next
// use. The reference points into m_state, so a later restore or rebuild changes what it shows.
const MATRIX& Player::Mapping() {
    if (!m_state.mappingValid)
        UpdateMapping();
    return m_state.mapping;
}

// Each new factor stands on the left and so acts after those before it: world transform, window
// origin, scale, viewport origin, device. With no world transform, window origin 10, scale 2 and
// viewport origin 5, x = 12 becomes (12 - 10) * 2 + 5 = 9 before the device step.
void Player::UpdateMapping() {
    DcState& s = m_state;
    const auto [sx, sy] = WindowScale(s.windowExtent, s.viewportExtent, s.keepAspect);
    MATRIX m = s.world;
    m = MATRIX{1, 0, -static_cast<double>(s.windowOrigin.x), 0, 1, -static_cast<double>(s.windowOrigin.y)} * m;
    m = MATRIX{sx, 0, 0, 0, sy, 0} * m;
    m = MATRIX{1, 0, static_cast<double>(s.viewportOrigin.x), 0, 1, static_cast<double>(s.viewportOrigin.y)} * m;
    s.mapping = DeviceMapping() * m;
    s.mappingValid = true;
}

MATRIX Player::DeviceMapping() const {
    const DcState& s = m_state;
    MATRIX m;
    // Until a header record is played there is no frame to fit, and only the mirror at the end
    // applies.
    if (m_header) {
        // The picture frame, in pixels of the reference device, goes onto the destination: the bounds of what was
        // drawn may be smaller than the frame or lie away from its origin.
        const TamMath::Vector2d per = vek::dc::PixelsPerFrameUnit(*m_header);
        const tagRECT& frame = m_header->rclFrame;
        const double left = frame.left * per.x;
        const double top = frame.top * per.y;
        // Both lengths count without sign, so a reversed frame does not mirror the picture here. A
        // frame of no extent gets factor 1 instead of a division by zero. A destination 400 wide
        // and a frame of 200 pixels give 2.
        const auto fit = [](int64_t destination, double extent) {
            return extent == 0 ? 1.0f
                               : static_cast<float>(std::llabs(destination)) / static_cast<float>(std::fabs(extent));
        };
        float kx = fit(int64_t{m_destination.right} - m_destination.left,
                       (static_cast<double>(frame.right) - frame.left) * per.x);
        float ky = fit(int64_t{m_destination.top} - m_destination.bottom,
                       (static_cast<double>(frame.bottom) - frame.top) * per.y);
        // Both axes take the larger factor: 2 and 3 become 3 and 3.
        if (s.keepAspect)
            kx = ky = std::max(kx, ky);
        m = MATRIX{1, 0, -left, 0, 1, -top} * m;
        m = MATRIX{kx, 0, 0, 0, ky, 0} * m;
        m = MATRIX{1, 0, static_cast<double>(m_destination.left), 0, 1, static_cast<double>(m_destination.bottom)} * m;
    }
    // Until now y ran down from the destination's bottom edge. With bottom 100 and top 500 the top
    // of the frame lies at 100, and 600 - 100 puts it at 500, the upper edge.
    return MATRIX{1, 0, 0, 0, -1, 2.0 * s.flipCenter.y} * m;
}

}  // namespace VekGfx::emf

// The handle stays the caller's and is not deleted here. This way in uses code page 0 and does not
// copy the palette.
uint32_t EMF2UDI_PlayEMFFromEnhMetaFileHandle(IUDI* port, HENHMETAFILE metafile, const tagRECT* destination,
                                              uint32_t keepAspect) {
    if (!port || !metafile || !destination)
        return VekGfx::metafile::kBadInput;
    return VekGfx::metafile::AnswerOrNoMemory([&] {
        VekGfx::emf::Player player(*port, *destination, keepAspect != 0, 0);
        return player.Play(metafile, false);
    });
}

uint32_t EMF2UDI_PlayEMFFromFileName(IUDI* port, const char16_t* fileName, const tagRECT* destination,
                                     uint32_t keepAspect, void*, uint32_t codePage) {
    if (!port || !fileName || !destination)
        return VekGfx::metafile::kBadInput;
    return VekGfx::metafile::AnswerOrNoMemory([&]() -> uint32_t {
        HENHMETAFILE metafile = GetEnhMetaFileW(fileName);
        if (!metafile)
            return VekGfx::metafile::kBadInput;
        // The handle opened here is deleted on every way out, an exception included. The player is
        // declared later and so is destroyed first, while the metafile still exists.
        const vek::ScopeExit release([&] { DeleteEnhMetaFile(metafile); });
        VekGfx::emf::Player player(*port, *destination, keepAspect != 0, codePage);
        return player.Play(metafile, true);
    });
}
