// PostScript fills: a page is written and interpreted, and its marks are sent to the port.
#include "vekgfx/fill/postscript_fill.h"

#include <algorithm>

#include "port/brackets.h"
#include "port/guarded.h"
#include "render/fill/postscript/fill_page.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/payload/shapes.h"
#include "vekgfx/port/region.h"
#include "vekplatform/host/locks.h"
#include "vekplatform/math/rect.h"
#include "vekplatform/postscript/interpreter.h"

namespace VekGfx {
namespace {

namespace ps = vek::postscript;

std::optional<ps::Page> InterpretFill(const TOV_PSFILL& fill, const tagRECT& box) {
    static TamUtils::ThreadLock interpreterLock;
    const TamUtils::WriteLock lock(interpreterLock);
    const vek::ScopedTempFile file = WritePostScriptFillFile(fill, box);
    return file.id() != 0 ? ps::Interpret(TMPGetTmpFileName(file.id())) : std::nullopt;
}

void MoveIntoDocument(ps::Page& page) {
    const MATRIX move = TamMath::ConstructTranslationMatrix(-kPostScriptPageCenter.x, -kPostScriptPageCenter.y);
    for (ps::Clip& clip : page.clips)
        clip.path.TransformPoints(move);
    for (ps::Mark& mark : page.marks)
        mark.path.TransformPoints(move);
}

TOV_OUTLINE OutlineOf(const ps::Pen& pen, const CLR_COLORSPEC& color) {
    TOV_OUTLINE outline(color, pen.width);
    outline.cap = static_cast<LineCap>(pen.cap);
    outline.join = static_cast<LineJoin>(pen.join);
    outline.SetMiterLimitRatio(pen.miterLimit);
    return outline;
}

// Sends marks, and keeps the port's clips and fill mode in step with them.
class MarkSender {
public:
    MarkSender(IUDI& port, std::span<const ps::Clip> clips)
        : m_port(port), m_clips(clips), m_modeOfCaller(port, m_mode) {}
    MarkSender(const MarkSender&) = delete;
    MarkSender& operator=(const MarkSender&) = delete;
    ~MarkSender() { PopClipsDownTo(0); }

    bool Draw(const ps::Mark& mark) { return SelectClip(mark.clip) && SendPath(mark); }

private:
    void SelectRule(bool evenOdd) {
        const UDIFILLMODE mode = evenOdd ? kFillModeAlternate : kFillModeWinding;
        if (std::exchange(m_mode, mode) != mode)
            Send<UDIMSG_SETFILLMODE>(m_port, mode);
    }

    void PopClipsDownTo(size_t depth) {
        for (; m_pushed.size() > depth; m_pushed.pop_back())
            Send<UDIMSG_REMOVELASTCLIPPINGREGION>(m_port);
    }

    // An inner clip has a higher index than those round it, so the pushed ones are sorted.
    bool SelectClip(int clip) {
        std::vector<int> missing;
        for (; clip != ps::kUnclipped && !std::ranges::binary_search(m_pushed, clip); clip = m_clips[clip].outer)
            missing.push_back(clip);
        PopClipsDownTo(std::ranges::upper_bound(m_pushed, clip) - m_pushed.begin());
        m_pushed.reserve(m_pushed.size() + missing.size());
        for (; !missing.empty(); missing.pop_back()) {
            const ps::Clip& next = m_clips[missing.back()];
            SelectRule(next.evenOdd);
            if (PushClip(m_port, UDIRGN::OverPath(next.path), kClipModeIntersect) != UDIRC_OK)
                return false;
            m_pushed.push_back(missing.back());
        }
        return true;
    }

    bool SendPath(const ps::Mark& mark) {
        const TOV_FILL fill = mark.pen ? TOV_FILL() : TOV_FILL(mark.color);
        const TOV_OUTLINE outline = mark.pen ? OutlineOf(*mark.pen, mark.color) : TOV_OUTLINE();
        if (!mark.pen)
            SelectRule(mark.evenOdd);
        DISPATTRIB bundle(&fill, &outline);
        tagRECT box = VekCrv::GetTightBBox(mark.path);
        // As far as the longest miter, or the corner of a square cap, can reach.
        const int32_t reach = mark.pen ? vek::Round(outline.width * std::max(mark.pen->miterLimit / 2, 1.0)) : 0;
        tagRECT outlinedBox = TamMath::Inflated(box, reach, reach);
        return !IsFailure(Send(m_port, UDI_POLYCURVE(&bundle, mark.path, &box, &outlinedBox)));
    }

    IUDI& m_port;
    std::span<const ps::Clip> m_clips;
    UDIFILLMODE m_mode = kFillModeWinding;
    ScopedFillMode m_modeOfCaller;
    std::vector<int> m_pushed;
};

}  // namespace
}  // namespace VekGfx

int LoadPostScriptFillInterpreter(IUDI* port, const TOV_PSFILL* fill, const tagRECT* box) {
    if (!port || !fill || !box)
        return 0;
    return VekGfx::GuardedOr(0, [&] {
        std::optional<vek::postscript::Page> page = VekGfx::InterpretFill(*fill, TamMath::Upward(*box));
        if (!page)
            return false;
        VekGfx::MoveIntoDocument(*page);
        VekGfx::MarkSender sender(*port, page->clips);
        return std::ranges::all_of(page->marks, [&](const vek::postscript::Mark& mark) { return sender.Draw(mark); });
    });
}
