// Text filled with a tiled fill on a port that cannot tile: the fill under the run, seen through its glyphs.
#include <cmath>

#include "image/engine_use.h"
#include "port/brackets.h"
#include "port/guarded.h"
#include "port/polygon_set.h"
#include "render/fill/tiles/tiles.h"
#include "vekgfx/clip/weld.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/payload/text.h"
#include "vekgfx/image/handle.h"
#include "vekplatform/curve/measure.h"
#include "vekplatform/font/glyph_cluster.h"
#include "vekplatform/font/glyphs.h"
#include "vekplatform/math/rect.h"
#include "vekplatform/math/rounding.h"

namespace VekGfx::tiles {
namespace {

// The glyph that a stretched cluster repeats; its copies overlap.
std::optional<uint16_t> StretchedGlyph(const UDI_DRAWCHARS& run) {
    // Only the first cluster is looked at, so a run has at most one stretched glyph index.
    if (run.clusters.empty() || !run.clusters.front() ||
        run.clusters.front()->GetKind() != ITamGlyphCluster::Kind::Stretched)
        return std::nullopt;
    return run.clusters.front()->GetGlyphIndex();
}

// The glyphs of the run at their positions, in one outline. The copies of a stretched glyph are united, so that
// their overlaps are not holes.
VekCrv::Polycurve GlyphOutlines(HACCFONT font, int32_t angle, const UDI_DRAWCHARS& run) {
    // Characters and positions are paired by index, so the shorter list sets the limit.
    const size_t count = std::min(run.characters.size(), run.positions.size());
    const std::span<const CGlbChar> text(run.characters.data(), count);
    const std::optional<uint16_t> stretched = StretchedGlyph(run);
    CPolygonSet objects;
    VekCrv::Polycurve outlines;
    VekCrv::Polycurve glyph;
    bool previousStretched = false;
    for (size_t i = 0; i < count; ++i) {
        // Characters without an outline are skipped and do not change `previousStretched`, so a
        // stretched glyph before them still ends up in an object of its own.
        if (!CFMGetCharOutline(font, text, i, glyph) || glyph.empty())
            continue;
        MATRIX place;
        UTLRotateMatrix(place, angle);
        UTLTranslateMatrix(place, run.positions[i].x, run.positions[i].y);
        glyph.TransformPoints(place);
        const bool isStretched = stretched && text[i].IsGlyphIndex() && text[i].code == *stretched;
        // The outline collected so far is closed off before and after each stretched glyph. For
        // the glyphs A S S B with S stretched, the objects are A, S, S and B, so the copies of S
        // can be united; neighbouring ordinary glyphs stay together in one object.
        if (isStretched || previousStretched) {
            if (!outlines.empty())
                objects.AddPolyline(outlines.view());
            outlines.Clear();
        }
        outlines.PushBack(glyph.view());
        previousStretched = isStretched;
    }
    // No object was split off, so there is nothing to unite and the plain outline is returned.
    if (objects.count() == 0)
        return outlines;
    if (!outlines.empty())
        objects.AddPolyline(outlines.view());
    // A failed union leaves the glyphs as they were.
    if (!objects.Weld(kClipUnion))
        return objects.polycurve();
    VekCrv::Polycurve united = objects.polycurve();
    for (NODETYPE& type : united.types())
        if (vek::IsClosed(type) && !vek::IsStart(type))
            type &= ~vek::kNodeJoint;
    return united;
}

// The pixels of the prepared fill that `box`, a part of its visible rectangle, touches. `box` grows to their edges, so
// that the image of those pixels keeps the fill's phase.
tagRECT ChunkUnder(tagRECT& box, const BITMAP_FILL_STATE& state) {
    // Both rectangles are inclusive. If 1000 units cover 100 pixels, a pixel is 10 units wide, and
    // a box from 25 to 47 touches columns 2 to 4; it then grows to 20 and 49, the outer edges of
    // those columns.
    const tagRECT& device = state.deviceRect;
    const tagRECT& visible = state.visibleRect;
    const double unitsX = (double(visible.right) - visible.left + 1) / (double(device.right) - device.left + 1);
    const double unitsY = (double(visible.top) - visible.bottom + 1) / (double(device.top) - device.bottom + 1);
    const auto column = [&](int32_t x) {
        return static_cast<int32_t>(std::floor((double(x) - visible.left) / unitsX));
    };
    const auto row = [&](int32_t y) { return static_cast<int32_t>(std::floor((double(y) - visible.bottom) / unitsY)); };
    // These indices count from the visible corner, and the return below adds the device corner.
    // The box must lie inside the visible rectangle, or the indices would leave the prepared fill.
    const tagRECT pixels{column(box.left), row(box.top), column(box.right), row(box.bottom)};
    const auto x = [&](double edge) { return vek::Saturate<int32_t>(std::round(visible.left + edge * unitsX)); };
    const auto y = [&](double edge) { return vek::Saturate<int32_t>(std::round(visible.bottom + edge * unitsY)); };
    box = {x(pixels.left), y(pixels.top + 1.0) - 1, x(pixels.right + 1.0) - 1, y(pixels.bottom)};
    return {device.left + pixels.left, device.bottom + pixels.top, device.left + pixels.right,
            device.bottom + pixels.bottom};
}

void DrawGlyphFill(IUDI& port, const TXT_FontInfo& style, const MATRIX* matrix, uint32_t height,
                   const BITMAP_FILL_STATE& state, const UDI_DRAWCHARS& run) {
    TXT_FontInfo sized = style;
    // The height given by the caller replaces the size in a copy of the style, while the angle is
    // still read from the original.
    sized.size = vek::Saturate<int32_t>(height);
    const vek::OwnedFont font = vek::OpenFont(nullptr, sized);
    if (!font)
        return;
    VekCrv::Polycurve outlines = GlyphOutlines(font.get(), style.angle, run);
    if (matrix)
        outlines.TransformPoints(*matrix);
    if (outlines.empty())
        return;
    // A loose box may be larger than the glyphs, which only costs pixels, since the clip cuts the
    // image. The intersection keeps it inside the visible rectangle, as ChunkUnder needs.
    tagRECT box = VekCrv::GetLooseBBox(outlines.points());
    if (!TamMath::IntersectRect(box, state.visibleRect))
        return;

    // The optional lets the clip outlive the inner block, which limits the winding mode to the
    // moment the outline is pushed. Winding matters because the glyphs share one outline, where
    // overlapping shapes of the same direction must not cancel out.
    std::optional<ScopedClip> clip;
    {
        const ScopedFillMode winding(port, kFillModeWinding);
        clip.emplace(port, outlines.view());
    }
    if (!clip->pushed())
        return;
    const tagRECT chunk = ChunkUnder(box, state);
    // The chunk is drawn from the same prepared fill with its own corner as origin, so separate
    // runs show parts of one continuous pattern.
    const udi::ImagePtr image(
        RenderBitmapFillChunkImage(*state.tile, chunk, *state.fill, {chunk.left, chunk.bottom}, port));
    if (!image || !MayDrawImage(port, image.get()))
        return;
    DISPATTRIB bundle(state.chunkFill, state.chunkOutline);
    // `box` is by now the enlarged one, matching the chunk's pixel edges. The clip is still in
    // force here and ends with the function, after the image has been sent.
    SendImage(port, bundle, *image, state.imageKind, box, MATRIX(), &box);
}

}  // namespace
}  // namespace VekGfx::tiles

// Reports success in every case: missing arguments or a state that is not ready draw nothing, and
// the outcome of the drawing itself is dropped. A caller cannot tell from the result whether the
// text was filled.
UDI_RC RenderGlyphOutlineFill(const DISPATTRIB* bundle, IUDI* port, const TXT_FontInfo* style, const MATRIX* matrix,
                              uint32_t height, const BITMAP_FILL_STATE* state, const void* /*unused*/,
                              const UDI_DRAWCHARS* run) {
    if (!bundle || !bundle->GetPrimaryFill() || !port || !style || !state || !state->IsReady() || !run)
        return UDIRC_OK;
    VekGfx::Guarded([&] {
        VekGfx::tiles::DrawGlyphFill(*port, *style, matrix, height, *state, *run);
        return UDIRC_OK;
    });
    return UDIRC_OK;
}
