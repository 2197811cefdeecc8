// The rasterizer scans a figure, shapes the coverage of each row by its settings, and hands it to the compositor.
#include "vekplatform/raster/rasterizer.h"

#include <algorithm>
#include <utility>

#include "raster/draw/brush.h"
#include "raster/draw/scanner.h"
#include "raster/image/image.h"
#include "raster/span/arithmetic.h"
#include "raster/span/converter.h"
#include "raster/support.h"
#include "vekplatform/curve/shapes.h"

using namespace vek;
using namespace vek::raster;

namespace {

// Paints figures in one colour or with a brush. Fills and lines map their path with the current
// state and end in Draw, which gathers the figure, clip, hardening and hatch in a Stencil. The
// stencil scans strips from bottom to top and changes the coverage of each row in place before the
// brush or compositor gets it. A plain figure may instead be mixed straight into the image.
constexpr int kHatchSpacing = 8;

using Run = Scanner::Run;

CLR_COLORSPEC DefaultColor(const _RIMAGE& image) {
    return CLR_COLORSPEC::MakeGRAY(image.type == kRasterCoverage || image.type == kRasterMono ? kFull : 0);
}

std::vector<NODETYPE> PolylineTypes(size_t count) {
    return std::vector<NODETYPE>(count, kLineNode);  // the first node starts the path whatever its kind
}

void KeepInside(Run& run, const Run& clip) {
    const int32_t first = std::max(run.x, clip.x);
    const int32_t count = std::min(run.x + run.count, clip.x + clip.count) - first;
    if (count <= 0) {
        run.count = 0;
        return;
    }
    // A run of 6 pixels from x 10 and a clip of 10 from x 12 leave 4 pixels from x 12, so the
    // coverage pointer moves on by 2.
    run = {first, count, run.coverage + (first - run.x)};
    MultiplyBytes(run.coverage, clip.coverage + (first - clip.x), run.coverage, count);
}

// `overlap` is a copy that shares the coverage of `run`, so the product with the inverted clip
// lands in `run` itself. Pixels beyond the clip's run keep their coverage, and an empty clip
// changes nothing.
void KeepOutside(const Run& run, const Run& clip) {
    InvertBytes(clip.coverage, clip.coverage, clip.count);
    Run overlap = run;
    KeepInside(overlap, clip);
}

void Harden(const Run& run) {
    for (uint8_t& value : std::span(run.coverage, run.count))
        value = value > kFull / 2 ? kFull : 0;
}

// Keeps two sets of diagonals that cross at the origin, 8 pixels apart along a row. Three rows
// above the origin, one set has columns 3 and 11, the other 5 and 13. Negative remainders do not
// matter, as they are only compared with 0.
void KeepHatchLines(const Run& run, int32_t y, tagPOINT origin) {
    const int64_t up = int64_t{y} - origin.y;
    for (int32_t i = 0; i < run.count; ++i) {
        const int64_t across = int64_t{run.x} + i - origin.x;
        if ((across - up) % kHatchSpacing != 0 && (across + up) % kHatchSpacing != 0)
            run.coverage[i] = 0;
    }
}

// One figure on its way into the image.
struct Stencil {
    // Held by reference: Fill passes a temporary that lives until Draw returns, so the stencil
    // must not outlast that call.
    const Figure& figure;
    tagRECT reach;  // the figure's
    bool antiAlias;
    bool hardEdged;
    std::optional<Figure> clip;
    tagRECT clipReach = kEmptyRRect;
    bool keepsOutside;
    std::optional<tagPOINT> hatchOrigin;

    // Whether the coverage goes to the image as the scanner has it.
    bool IsPlain() const { return !clip && !hardEdged && !hatchOrigin; }

    // Calls `paint(run, y)` for the rows that have coverage within `bounds`.
    template <typename Paint>
    void Scan(const tagRECT& bounds, const Paint& paint) const {
        tagRECT area = RRectOverlap(reach, bounds);
        // Only an inside clip narrows the area; with an outside one, the figure also shows where
        // the clip does not reach.
        if (clip && !keepsOutside)
            area = RRectOverlap(area, clipReach);
        ForEachStrip(area, [&](const tagRECT& strip) { ScanStrip(strip, paint); });
    }

    // Scan and Compositor::FillSpan in one, for a plain figure on pixels of three bytes that the compositor mixes by
    // coverage alone, where UsesWideVectors().
    void MixColorInto(Compositor& compositor, const Pixel& color) const {
        ForEachStrip(RRectOverlap(reach, compositor.bounds()), [&](const tagRECT& strip) {
            Scanner scanner(figure, reach, strip, antiAlias);
            for (int32_t y = strip.bottom; y <= strip.top; ++y)
                scanner.MixNextRow(color, compositor.PixelsAt(strip.left, y, RRectWidth(strip)));
        });
    }

    template <typename Take>
    static void ForEachStrip(const tagRECT& area, const Take& take) {
        for (int32_t x = area.left; x <= area.right; x += Scanner::kMaxWidth)
            take(tagRECT{x, area.top, std::min(area.right, x + Scanner::kMaxWidth - 1), area.bottom});
    }

    template <typename Paint>
    void ScanStrip(const tagRECT& strip, const Paint& paint) const {
        Scanner scanner(figure, reach, strip, antiAlias);
        std::optional<Scanner> clipScanner;
        if (clip)
            clipScanner.emplace(*clip, clipReach, strip, antiAlias);

        for (int32_t y = strip.bottom; y <= strip.top; ++y) {
            // A scanner counts its rows itself, so both must be asked exactly once for each y,
            // even if the run is empty, or clip and figure would drift apart.
            Run run = scanner.NextRow();
            if (clip && keepsOutside)
                KeepOutside(run, clipScanner->NextRow());
            else if (clip)
                KeepInside(run, clipScanner->NextRow());
            // Comes after the clip, so that soft clip edges are hardened too: coverage of 0.8
            // under a clip of 0.6 makes 0.48 and is dropped, though each alone would count as
            // full.
            if (hardEdged)
                Harden(run);
            if (hatchOrigin)
                KeepHatchLines(run, y, *hatchOrigin);
            if (run.count > 0)
                paint(run, y);
        }
    }
};

}  // namespace

CRasterizerContext::CRasterizerContext(_RIMAGE& image, const _RS& state) : CRasterizerContext(image, state, nullptr) {}

// The state is copied, so the setters change only this context's own. Any smoothing level but 0
// turns anti-aliasing on at first.
CRasterizerContext::CRasterizerContext(_RIMAGE& image, const _RS& state, std::shared_ptr<Brush> brush)
    : m_image(image),
      m_state(state),
      m_color(DefaultColor(image)),
      m_brush(std::move(brush)),
      m_antiAlias(state.smoothingLevel != 0) {}

bool CRasterizerContext::IsSupportedImageType(const _RIMAGE* image) {
    constexpr R_IMG_ENUM kTypes[] = {kRasterBGR,  kRasterCMYK, kRasterGray, kRasterLab,
                                     kRasterRGBA, kRasterInk,  kRasterBGRA, kRasterCoverage};
    return image && std::ranges::count(kTypes, image->type) != 0;
}

bool CRasterizerContext::SetMappingMode(tagPOINT logOrigin, tagSIZE logExtent, tagPOINT devOrigin, tagSIZE devExtent) {
    // The origins are set only once the extents are accepted, so a refused call leaves them as
    // they were.
    if (!RIPSetMapMode(&m_state, logExtent.cx, logExtent.cy, devExtent.cx, devExtent.cy))
        return false;
    m_state.logOrigin = logOrigin;
    m_state.devOrigin = devOrigin;
    return true;
}

void CRasterizerContext::SetColor(const CLR_COLORSPEC& color) {
    m_color = color;
    // Draw prefers a brush to the colour, so the new colour would have no effect if the brush
    // stayed.
    m_brush.reset();
}

bool CRasterizerContext::SetAntiAliasing(bool antiAlias) {
    return std::exchange(m_antiAlias, antiAlias);
}

RIPAAMode CRasterizerContext::SetAAMode(RIPAAMode mode) {
    return std::exchange(m_aaMode, mode);
}

bool CRasterizerContext::SetWinding(bool winding) {
    return std::exchange(m_state.fillMode.winding, winding);
}

void CRasterizerContext::SetLineOpacity(double opacity) {
    m_lineOpacity = Round<uint8_t>(opacity * kFull);
}

void CRasterizerContext::SetClipShape(RIPClipShapeMode mode, PathView shape, bool winding) {
    m_keepsOutside = mode == kClipShapeOutside;
    // Any mode but inside and outside leaves no points, which Draw takes as no clip; an empty
    // shape does the same. The points are copied, so the caller's may go after the call.
    const PathView kept = m_keepsOutside || mode == kClipShapeInside ? shape : PathView();
    m_clipPoints.assign(kept.points.begin(), kept.points.end());
    m_clipTypes.assign(kept.types.begin(), kept.types.end());
    m_clipWinding = winding;
}

bool CRasterizerContext::PolyFill(PathView path) {
    return Fill(path, Texture::Solid);
}

bool CRasterizerContext::Polygon(std::span<const tagPOINT> points) {
    // The vector of types lives until PolyFill returns, which is as long as the view needs it. It
    // is allocated before PolyFill's own guard against running out of memory, hence this one.
    return UnlessOutOfMemory([&] { return PolyFill({points, PolylineTypes(points.size())}); });
}

bool CRasterizerContext::RectFill(const tagRECT& rect) {
    return PolyFill(VekCrv::BuildRectangle(rect));
}

bool CRasterizerContext::HatchPolyFill(PathView path) {
    return Fill(path, Texture::Hatched);
}

bool CRasterizerContext::HatchRectFill(const tagRECT& rect) {
    return HatchPolyFill(VekCrv::BuildRectangle(rect));
}

bool CRasterizerContext::PolyDraw(PathView path, bool startCap, bool endCap) {
    return UnlessOutOfMemory([&] {
        const Figure figure = HairlineFigure(path, m_state, {m_alignment, m_centersLines, startCap, endCap});
        return Draw(figure, Texture::Solid, Multiply(m_state.opacity, m_lineOpacity));
    });
}

bool CRasterizerContext::PolyLine(std::span<const tagPOINT> points) {
    return UnlessOutOfMemory([&] { return PolyDraw({points, PolylineTypes(points.size())}, true, true); });
}

bool CRasterizerContext::Fill(PathView path, Texture texture) {
    return UnlessOutOfMemory([&] {
        return Draw(FillFigure(path, m_state, m_state.fillMode.winding, m_alignment), texture, m_state.opacity);
    });
}

bool CRasterizerContext::Draw(const Figure& figure, Texture texture, uint8_t opacity) {
    Compositor compositor(m_image, {.rop = m_state.rop, .opacity = opacity});
    if (!compositor.isValid())
        return false;

    Stencil stencil{.figure = figure,
                    .reach = figure.Reach(),
                    .antiAlias = m_antiAlias && m_image.format().isContinuous(),
                    .hardEdged = m_aaMode == kAAModeHardEdged,
                    .keepsOutside = m_keepsOutside};
    if (!m_clipPoints.empty()) {
        // The clip is mapped anew for each figure, so a change of mapping or alignment after
        // SetClipShape moves the clip as well.
        stencil.clip = FillFigure(PathView(m_clipPoints, m_clipTypes), m_state, m_clipWinding, m_alignment);
        stencil.clipReach = stencil.clip->Reach();
    }
    if (texture == Texture::Hatched)
        stencil.hatchOrigin = m_hatchOrigin;

    if (m_brush) {
        stencil.Scan(compositor.bounds(),
                     [&](const Run& run, int32_t y) { m_brush->Paint(compositor, run.x, y, run.count, run.coverage); });
        return true;
    }
    // The colour is converted before anything is painted, so a failure here leaves the image
    // unchanged.
    const std::optional<Pixel> color = ColorToPixel(m_color, compositor.sourceFormat(), m_state.colorContext);
    if (!color)
        return false;
    compositor.Prefetch(stencil.reach);
    // The direct way knows neither clip, hardening nor hatch and steps through the target by 3
    // bytes a pixel, so each of these conditions is needed; otherwise the rows go through Scan.
    if (stencil.IsPlain() && compositor.MixesByCoverage() && compositor.sourceFormat().channels() == 3 &&
        UsesWideVectors()) {
        stencil.MixColorInto(compositor, *color);
        return true;
    }
    stencil.Scan(compositor.bounds(),
                 [&](const Run& run, int32_t y) { compositor.FillSpan(run.x, y, run.count, *color, run.coverage); });
    return true;
}

// The caller owns the result and gives it back to DeleteRC. A null image gives null.
CRasterizerContext* CreateRC(_RIMAGE* image, const _RS* state) {
    return image ? UnlessOutOfMemory([&] { return new CRasterizerContext(*image, StateOrDefault(state)); }) : nullptr;
}

void DeleteRC(CRasterizerContext* rasterizer) {
    delete rasterizer;
}
