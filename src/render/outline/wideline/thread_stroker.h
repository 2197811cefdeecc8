// Turns the centre line of a thread into the outline of its band, or into the centre lines of its dashes.
#pragma once

#include <functional>

#include "render/outline/wideline/dual_buffer.h"
#include "render/outline/wideline/thread_path.h"

namespace VekGfx::wideline {

// The codes of wide-line entries.
enum class ThreadCap : uint8_t {
    Round,
    Butt,
    Square,
    InnerSquare,  ///< A square-capped dash away from the path's start: butt, and longer for it.
};
enum class ThreadJoin : uint8_t { Round, Bevel, Miter };

struct ThreadStyle {
    bool outlinesBand = false;  ///< Otherwise dashes are centre lines.
    ThreadCap cap = ThreadCap::Round;
    ThreadJoin join = ThreadJoin::Round;
    int32_t halfWidth = 1;
    int32_t halfPatternWidth = 1;
    std::span<const int32_t> dashLengths{};  ///< In quarters of the pattern width.
};

class CWideline : private CDualBuff {
public:
    CWideline(const ThreadStyle& style, VekCrv::Polycurve& out) : m_style(style), m_out(out) {}

    /// Adds the thread to the output. Dashes that have no length, or would be countless, are left out of account.
    void Render(ThreadPath path);

private:
    using DashSink = std::function<void(std::vector<tagPOINT>& dash, ThreadCap cap, bool isLast)>;

    void EmitPolygon(std::span<const tagPOINT> points) override;
    tagPOINT Unscaled(tagPOINT point) const;
    void AddOffsetPoint(Side side, tagPOINT node, tagPOINT offset);
    void AddArc(tagPOINT node, int from, int to, Side side);
    std::optional<tagPOINT> GetMiterPoint(int in, int out, Side inner) const;
    void AddJoin(tagPOINT previous, tagPOINT node, tagPOINT next);
    void AddCap(tagPOINT end, tagPOINT neighbour, bool atEnd, ThreadCap cap);
    void StrokeBand(std::vector<tagPOINT> points, bool closed, ThreadCap cap);

    double RunLength(size_t run, ThreadCap cap) const;
    bool CanDash(std::span<const tagPOINT> points) const;
    void WalkDashes(std::span<const tagPOINT> points, ThreadCap cap, const DashSink& sink) const;
    void StrokeDashedBand(const ThreadPath& path);
    void EmitLine(std::span<const tagPOINT> points, bool closed);

    ThreadStyle m_style;
    VekCrv::Polycurve& m_out;
    // Small threads are worked enlarged, about their first point.
    tagPOINT m_origin{};
    int32_t m_scale = 1;
    int32_t m_halfWidth = 1;
    double m_halfPatternWidth = 1;
};

}  // namespace VekGfx::wideline
