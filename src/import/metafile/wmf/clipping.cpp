// The classic-metafile player's clipping: clip rectangles kept until a drawing needs them, the reset to the window,
// and the idiom of raster operations that draws a picture through a mask.
#include <algorithm>

#include "clip/boolean.h"
#include "clip/result.h"
#include "import/metafile/wmf/player.h"
#include "vekgfx/clip/weld.h"
#include "vekplatform/dc/constants.h"
#include "vekplatform/raster/rect.h"

namespace VekGfx::wmf {

using namespace metafile;

namespace {

/// How far a clip rectangle reaches beyond its edges, in document units.
constexpr int32_t kClipMargin = 3528;

constexpr uint32_t kNotXorPen = 10;

// Either of these operations counts as the XOR step of the mask idiom that SetRop2 follows.
bool IsXor(uint32_t operation) {
    return operation == R2_XORPEN || operation == kNotXorPen;
}

bool IsCopy(uint32_t operation) {
    return operation == R2_MASKPEN || operation == R2_COPYPEN;
}

}  // namespace

// The depth counts just the regions the port accepted, in replace mode as in intersect mode,
// because PopClipsTo removes one region for each count. A refused region must not be counted, or a
// later pop would take away a clip of the caller's.
uint32_t WMFPlayContext::PushClip(PathBuffer& shape, UDICLIPMODE mode) {
    const uint32_t result = SendClipRegion(m_port, shape.points, shape.types, mode);
    if (result == kPlayed)
        ++m_state.clipDepth;
    return result;
}

// Sends the waiting rectangle, if there is one, through the matrix of this moment. A caller about
// to change the mapping must therefore call this first, or the rectangle would land elsewhere.
uint32_t WMFPlayContext::WMFApplyPendingClip(UDICLIPMODE mode) {
    if (!m_clipPending)
        return kPlayed;
    // Cleared before sending, so a rectangle goes out once at most, and one the port refuses is
    // not tried again.
    m_clipPending = false;
    tagPOINT corners[] = {{m_pendingClip.left, m_pendingClip.top}, {m_pendingClip.right, m_pendingClip.bottom}};
    WMFComputeMatrix().TransformPoints(corners);
    // Document units have y up: the top is the larger y, and the margin widens the box on every side.
    tagRECT box{std::min(corners[0].x, corners[1].x), std::max(corners[0].y, corners[1].y),
                std::max(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y)};
    RIPInflateRRect(box, kClipMargin, kClipMargin);
    PathBuffer path;
    path.Add({box.left, box.bottom}, kNodeMoveClosed);
    path.Add({box.left, box.top}, kNodeLine);
    path.Add({box.right, box.top}, kNodeLine);
    path.Add({box.right, box.bottom}, kNodeLine);
    path.Add({box.left, box.bottom}, kNodeLineClosed);
    return PushClip(path, mode);
}

// The record holds its edges backwards: bottom, right, top, left. A first rectangle only waits;
// one that arrives while another waits sends both, so nothing is pending afterwards. The port's
// answers are dropped, and a refused clip does not end the play.
uint32_t WMFPlayContext::IntersectClipRect(const Record& record) {
    const tagRECT box{record.Param(3), record.Param(2), record.Param(1), record.Param(0)};
    if (!m_clipPending) {
        m_pendingClip = box;
        m_clipPending = true;
        return kPlayed;
    }
    // The waiting rectangle has to go out before the next line overwrites it.
    WMFApplyPendingClip(kClipModeIntersect);
    m_pendingClip = box;
    m_clipPending = true;
    WMFApplyPendingClip(kClipModeIntersect);
    return kPlayed;
}

// Does nothing once the metafile has created a region. Otherwise the window takes the place of a
// waiting rectangle, which is dropped unsent.
uint32_t WMFPlayContext::SelectClipRegion() {
    if (m_regionCreated)
        return kPlayed;
    const WMFDeviceState& s = m_state;
    // The window is in logical units: origin (10, 20) with extent (100, 50) gives 10, 20, 110, 70,
    // which is mapped and widened like other clip rectangles.
    m_pendingClip = {s.windowOrigin.x, s.windowOrigin.y, s.windowOrigin.x + s.windowExtent.cx,
                     s.windowOrigin.y + s.windowExtent.cy};
    m_clipPending = true;
    return WMFApplyPendingClip(kClipModeReplace);
}

// The phases go Idle, FirstXor, Mask, SecondXor and back to Idle, as XOR and copy operations
// alternate. An operation that does not fit the current phase is stored and leaves the phase as it
// is.
uint32_t WMFPlayContext::SetRop2(uint32_t operation) {
    WMFDeviceState& s = m_state;
    s.rop2 = operation;
    if (IsXor(operation)) {
        if (s.maskPhase == MaskPhase::Idle) {
            s.maskPhase = MaskPhase::FirstXor;
        } else if (s.maskPhase == MaskPhase::Mask) {
            s.maskPhase = MaskPhase::SecondXor;
            return WMFClipFromRecordedShapes();
        }
    } else if (IsCopy(operation)) {
        if (s.maskPhase == MaskPhase::FirstXor) {
            s.maskPhase = MaskPhase::Mask;
            // Remembers the depth before the mask's own clip is pushed, so the closing copy
            // operation can pop back to it.
            s.maskDepth = s.clipDepth;
        } else if (s.maskPhase == MaskPhase::SecondXor) {
            s.maskPhase = MaskPhase::Idle;
            return PopClipsTo(s.maskDepth);
        }
    }
    return kPlayed;
}

// Points and types grow by the same shape together, so one index names the same node in both.
bool WMFPlayContext::RecordMaskShape(const PathBuffer& shape) {
    if (m_state.maskPhase != MaskPhase::Mask)
        return false;
    m_recorded.points.insert(m_recorded.points.end(), shape.points.begin(), shape.points.end());
    m_recorded.types.insert(m_recorded.types.end(), shape.types.begin(), shape.types.end());
    return true;
}

uint32_t WMFPlayContext::WMFClipFromRecordedShapes() {
    if (m_recorded.empty())
        return kPlayed;
    // Taken out of the member first, so the next mask starts empty whichever return is reached
    // below.
    PathBuffer recorded = std::move(m_recorded);
    m_recorded.Clear();
    std::vector<int> starts;
    for (size_t i = 0; i < recorded.size(); ++i) {
        if (IsMove(recorded.types[i]))
            starts.push_back(static_cast<int>(i));
    }
    // The extra bound closes the last figure: moves at 0 and 5 in 10 nodes give 0, 5, 10, which is
    // two figures.
    starts.push_back(static_cast<int>(recorded.size()));
    const int figures = static_cast<int>(starts.size()) - 1;
    if (figures <= 1)
        return PushClip(recorded, kClipModeIntersect);

    // The union of the figures, the running result loaded afresh for each further figure, as a combination uses up
    // its operands.
    ClipResult running;
    bool united = true;
    for (int k = 2; k <= figures && united; ++k) {
        CLP6Path first, second;
        if (k == 2) {
            united = CLP6LoadOperand(recorded.points.data(), recorded.types.data(), starts.data(), 1, &first, nullptr);
        } else {
            // The running result is loaded as one span from its first node to its last.
            const int bounds[] = {0, running.count};
            united = CLP6LoadOperand(running.points, running.nodeTypes, bounds, 1, &first, nullptr);
        }
        united = united &&
                 CLP6LoadOperand(recorded.points.data(), recorded.types.data(), starts.data(), k, &second, nullptr);
        ClipResult next;
        united = united && CLP6CombinePaths(&first, &second, kClipUnion, &next.points, &next.nodeTypes, &next.count,
                                            nullptr, &next.capacity, 0) == 1;
        // Freed on failure too, since the loop may stop after loading just one operand.
        CLP6FreePath(&first);
        CLP6FreePath(&second);
        std::swap(running.points, next.points);
        std::swap(running.nodeTypes, next.nodeTypes);
        std::swap(running.count, next.count);
        std::swap(running.capacity, next.capacity);
    }
    // Without a usable union the recorded figures still clip, unmerged.
    if (!united || running.count == 0)
        return PushClip(recorded, kClipModeIntersect);
    PathBuffer united_path;
    for (int i = 0; i < running.count; ++i) {
        NODETYPE type = running.nodeTypes[i];
        if ((type & kNodeClosedBit) && !IsMove(type))
            type &= static_cast<NODETYPE>(~0x04);
        united_path.Add(running.points[i], type);
    }
    return PushClip(united_path, kClipModeIntersect);
}

}  // namespace VekGfx::wmf
