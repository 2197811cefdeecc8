// The enhanced-metafile player's clipping: the port clips, and the player counts the regions that it pushed so that a
// restore, the end of the masking idiom and the end of the play take off exactly those.
#include "import/metafile/emf/player.h"
#include "vekplatform/curve/measure.h"
#include "vekplatform/dc/constants.h"

namespace VekGfx::emf {

using namespace metafile;

namespace {

constexpr uint32_t kRegionRectangles = 1;
constexpr size_t kRegionHeaderSize = sizeof(RGNDATAHEADER);

}  // namespace

uint32_t Player::PushClip(PathBuffer& shape, UDICLIPMODE mode) {
    const uint32_t result = SendClipRegion(m_port, shape.points, shape.types, mode);
    if (result == kPlayed) {
        ++m_state.clipDepth;
        m_state.clips.push_back(std::make_shared<const PushedClip>(PushedClip{shape, mode}));
    }
    return result;
}

uint32_t Player::MapAndPushClip(PathBuffer& shape) {
    Mapping().TransformPoints(shape.points);
    return PushClip(shape, kClipModeReplace);
}

uint32_t Player::PopClipsTo(uint32_t depth) {
    uint32_t result = kPlayed;
    while (m_state.clipDepth > depth) {
        --m_state.clipDepth;
        if (m_state.clips.size() > m_state.clipDepth)
            m_state.clips.resize(m_state.clipDepth);
        const uint32_t popped = SendRemoveLastClip(m_port);
        if (result == kPlayed)
            result = popped;
    }
    return result;
}

void Player::RestoreClips(const std::vector<std::shared_ptr<const PushedClip>>& clips) {
    size_t shared = 0;
    while (shared < clips.size() && shared < m_state.clips.size() && clips[shared] == m_state.clips[shared])
        ++shared;
    PopClipsTo(static_cast<uint32_t>(shared));
    // What comes back was pushed before and is pushed as it was; a refusal leaves that region off.
    for (size_t i = shared; i < clips.size(); ++i) {
        if (SendClipRegion(m_port, clips[i]->region.points, clips[i]->region.types, clips[i]->mode) != kPlayed)
            continue;
        ++m_state.clipDepth;
        m_state.clips.push_back(clips[i]);
    }
}

bool Player::MaskSkipsShapes() {
    if (m_state.maskPhase != MaskPhase::FirstXor)
        return false;
    m_state.maskPassSkipped = true;
    return true;
}

uint32_t Player::SetRop2(uint32_t operation) {
    DcState& s = m_state;
    s.rop2 = operation;
    if (operation == R2_XORPEN) {
        if (s.maskPhase == MaskPhase::Idle) {
            s.maskPhase = MaskPhase::FirstXor;
            s.maskPassSkipped = false;
        } else if (s.maskPhase == MaskPhase::Mask) {
            s.maskPhase = MaskPhase::SecondXor;
        }
    } else if (operation == R2_COPYPEN) {
        // An exclusive-or pass that drew no shape was a drawing in that mode alone, not the start of a mask: what
        // follows is drawn as usual.
        if (s.maskPhase == MaskPhase::FirstXor && !s.maskPassSkipped) {
            s.maskPhase = MaskPhase::Idle;
        } else if (s.maskPhase == MaskPhase::FirstXor) {
            s.maskPhase = MaskPhase::Mask;
            s.maskDepth = s.clipDepth;
        } else if (s.maskPhase == MaskPhase::SecondXor) {
            // The mask comes off; a port that will not take it off stops the play.
            s.maskPhase = MaskPhase::Idle;
            return PopClipsTo(s.maskDepth);
        }
    }
    return kPlayed;
}

uint32_t Player::IntersectClipRect(const Record& record) {
    EMRRECT clip{};
    if (!record.Read(clip))
        return kBadInput;
    const tagRECT& r = clip.rect;
    PathBuffer box;
    box.Add({r.left, r.bottom}, kNodeMoveClosed);
    box.Add({r.left, r.top}, kNodeLine);
    box.Add({r.right, r.top}, kNodeLine);
    box.Add({r.right, r.bottom}, kNodeLine);
    box.Add({r.left, r.bottom}, kNodeLineClosed);
    Mapping().TransformPoints(box.points);
    // A refused clip does not stop the play.
    PushClip(box, kClipModeIntersect);
    m_state.clipBox = VekCrv::GetLooseBBox(box.points);
    m_state.clipBoxValid = true;
    return kPlayed;
}

uint32_t Player::SelectClipPath(const Record& record) {
    EMRVALUE select{};
    if (!record.Read(select))
        return kBadInput;
    CloseSubpaths(m_path);
    // A path that replaces the clip takes off what this play pushed, as a region record does.
    if (select.value == RGN_COPY) {
        PopClipsTo(0);
        m_state.clipBoxValid = false;
    }
    MapAndPushClip(m_path);
    m_path.Clear();
    return kPlayed;
}

uint32_t Player::ExtSelectClipRgn(const Record& record) {
    EMREXTSELECTCLIPRGN select{};
    if (!record.Read(select))
        return kBadInput;
    if (m_state.ownWriter) {
        // The engine's own writer draws the clip shape next; its region data is only a stand-in.
        if (select.cbRgnData != 0) {
            m_state.clipNextShape = true;
            return kPlayed;
        }
        // A port that cannot clear its clip still draws what follows, so its answer does not end the play; the
        // regions this play pushed come off one by one instead, and the caller's stay.
        m_state.clipNextShape = false;
        if (SendClearClip(m_port) != kPlayed)
            PopClipsTo(0);
        m_state.clipDepth = 0;
        m_state.clips.clear();
        return kPlayed;
    }
    // A copy replaces the clip: ports need not honour a clip mode, so the player takes off what it pushed itself.
    // The caller's own clip stays.
    const bool replaces = select.iMode == RGN_COPY;
    if (select.cbRgnData == 0) {
        if (replaces) {
            PopClipsTo(0);
            m_state.clipBoxValid = false;
        }
        return kPlayed;
    }

    const auto data = record.Part(sizeof select, select.cbRgnData);
    RGNDATAHEADER header{};
    if (data.size() < kRegionHeaderSize)
        return kBadInput;
    std::memcpy(&header, data.data(), sizeof header);
    std::vector<tagRECT> rects;
    const Record region{record.type, data};
    if (header.iType != kRegionRectangles || header.nCount == 0 ||
        !region.Array(std::max<size_t>(header.dwSize, kRegionHeaderSize), header.nCount, rects))
        return kBadInput;
    m_shape.Clear();
    for (const tagRECT& r : rects) {
        m_shape.Add({r.left, r.top}, kNodeMoveClosed);
        m_shape.Add({r.right, r.top}, kNodeLine);
        m_shape.Add({r.right, r.bottom}, kNodeLine);
        m_shape.Add({r.left, r.bottom}, kNodeLine);
        m_shape.Add({r.left, r.top}, kNodeLineClosed);
    }
    if (replaces) {
        PopClipsTo(0);
        m_state.clipBoxValid = false;
    }
    // A region is given in pixels of the reference device, apart from the window, the viewport and the world
    // transform.
    DeviceMapping().TransformPoints(m_shape.points);
    return PushClip(m_shape, kClipModeReplace);
}

}  // namespace VekGfx::emf
