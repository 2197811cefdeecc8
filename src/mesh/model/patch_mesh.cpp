/*
 * Turns a coloured grid of curves into the Coons patches that render it, and builds, refines and
 * hit-tests such grids. The patches take their edges from the displayed curves, cut at the grid
 * nodes, and their colours from a copy brought into one colour space. Hit testing runs on the same
 * patches and maps the position found back to a cell through the values of the lines. A linear
 * approximation and a mesh made from raw curve data are both built aside and handed over only when
 * complete. Render forms and new meshes go out as raw pointers that the caller gives back to the
 * matching delete function.
 */
#include "vekgfx/mesh/patch_mesh.h"

#include <algorithm>
#include <memory>
#include <new>

#include "mesh/color_curve.h"
#include "mesh/piece.h"
#include "port/guarded.h"
#include "vekgfx/mesh/coons_mesh.h"
#include "vekplatform/color/channel_accessor.h"
#include "vekplatform/color/color_converter.h"

using namespace VekGfx;
using namespace VekGfx::mesh;

namespace {

// Bounds the nodes of the grid that ConvertToLinearApproximation makes: 100 by 100 cells in 10
// parts need 1001 * 1001 = 1002001 and fit, in 11 parts 1101 * 1101 = 1212201 and do not.
constexpr int64_t kMaxApproximationNodes = int64_t{1} << 20;

/// For each curve, its displayed pieces from one grid node to the next.
std::vector<std::vector<Piece>> EdgesOf(std::span<const WMeshDisplayCurve> curves) {
    std::vector<std::vector<Piece>> edges;
    for (const WMeshCurve& curve : curves) {
        const std::vector<int> nodes = curve.GetIntersectionNodes();
        std::vector<Piece>& pieces = edges.emplace_back();
        for (size_t k = 1; k < nodes.size(); ++k)
            pieces.push_back(PieceBetween(curve.GetDisplayPoints(), curve.GetUVValues(), nodes[k - 1], nodes[k]));
    }
    return edges;
}

int CellAt(std::span<const WMeshDisplayCurve> curves, double position) {
    for (int index = 1; index < std::ssize(curves); ++index) {
        if (curves[index].GetCurveValue() > position)
            return index - 1;
    }
    return -1;
}

/// Cuts each gap between the lines of one family into equal parts, leaving the colours alone.
bool SubdivideLines(WMesh& mesh, bool horizontal, int parts) {
    // Copied first, because the insertions add lines to the family being read.
    std::vector<double> positions;
    for (const WMeshCurve& curve : mesh.GetCurves(horizontal))
        positions.push_back(curve.GetCurveValue());
    for (int gap = 0; gap + 1 < std::ssize(positions); ++gap) {
        for (int part = 1; part < parts; ++part) {
            const double position = positions[gap] + (positions[gap + 1] - positions[gap]) * part / parts;
            int index = -1;
            // Each earlier gap now takes up `parts` places, so part 1 of gap 2 in 4 parts must
            // land at 9. Any other index, such as the -1 for a line that already stood there, ends
            // the work.
            if (!mesh.WMesh::InsertIntersectionCurve(&index, horizontal, position, false) ||
                index != gap * parts + part)
                return false;
        }
    }
    return true;
}

/// The smooth colour surface of `coarse`, sampled `parts` times as finely.
WMeshColors SampleSmoothly(const WMeshColors& coarse, int parts) {
    const tagSIZE cells{coarse.Size().cx - 1, coarse.Size().cy - 1};
    WMeshColors fine(coarse.BlendsCMYK());
    // The caller has held the size down, so only memory can be short.
    if (!fine.Create({cells.cx * parts + 1, cells.cy * parts + 1}))
        throw std::bad_alloc();
    // Serves as a template: the channels are overwritten for each sample and the rest stays that
    // of the first colour. The colours must therefore share one colour space already, as the
    // caller has arranged.
    CLR_COLORSPEC color = coarse.Colors().front();
    for (int cell = 0; cell < cells.cx * cells.cy; ++cell) {
        const WMeshCoord at{cell % cells.cx, cell / cells.cx};
        const PatchColors patch = coarse.SetupPatch(at, true);
        // Both ends are included, so neighbouring cells write their shared border twice: in 2
        // parts, column 2 comes from cell 0 at across 2 and again from cell 1 at across 0.
        for (int up = 0; up <= parts; ++up) {
            for (int across = 0; across <= parts; ++across) {
                const double s = static_cast<double>(across) / parts;
                const double t = static_cast<double>(up) / parts;
                for (int channel = 0; channel < std::ssize(patch); ++channel)
                    ChannelAccessor(color).set(channel, ToChannel(EvalPatchColor(s, t, patch[channel])));
                if (!fine.SetColorAndOpacity({at.column * parts + across, at.row * parts + up}, color))
                    throw std::bad_alloc();
            }
        }
    }
    return fine;
}

}  // namespace

WCoonsMesh* WCoonsPatchMesh::CreateCoonsMesh(bool forDisplay) const {
    return GuardedOr(static_cast<WCoonsMesh*>(nullptr), [&]() -> WCoonsMesh* {
        const ColorContext& context = forDisplay ? ColorContext::GetDisplayColorContext() : GetColorContext();
        auto form = std::make_unique<WCoonsMesh>();
        form->SetRenderingColorModel(GetInterpolationColorModel());
        form->SetColorSpaceDeviceN(WMeshColors::CreateDeviceNColorSpaceFromColors(
            m_colors.Colors(), m_colors.BlendsCMYK(), DeviceN_Process_Layout::Packed, context));
        const auto [columns, rows] = GetGridSize();
        // A grid without cells gives a form without patches, which the caller can tell from the
        // null of a failure.
        if (columns < 1 || rows < 1)
            return form.release();
        if (!IsFullyColored())
            return nullptr;

        // Each segment of the first curves usually begins a column or a row of patches, and each cell gives at least
        // one. The room never passes that least number, however many segments a stored curve has.
        const auto patchesAlong = [&](bool horizontal, int cells) {
            // Segments share their end nodes and take 3 more each, so 13 nodes make 4 segments;
            // with 3 cells the room is held to 3.
            return std::min((GetCurves(horizontal).front().GetNumPoints() - 1) / 3, cells);
        };
        if (!form->Reserve(patchesAlong(true, columns), patchesAlong(false, rows)))
            return nullptr;

        // Works on a copy, so that conversion for the display leaves the mesh's own colours alone.
        WMeshColors colors = m_colors;
        if (forDisplay) {
            const ColorSystem::ColorConverter converter(GetColorContext(), context);
            const auto convert = [&](CLR_COLORSPEC& color) { return converter.Convert(color, color); };
            colors.IterateColors(udi::ColorEditor(convert));
        }
        colors.ForceMatchedColorsSpace(colors.BlendsCMYK(), context);

        const auto across = EdgesOf(GetCurves(true));
        const auto upward = EdgesOf(GetCurves(false));
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < columns; ++x) {
                const Cell cell{upward[x][y], across[y][x], upward[x + 1][y], across[y + 1][x], y == 0, x == 0};
                if (!form->AppendComplexPatch(cell, colors.SetupPatch({x, y}, IsSmooth()), colors.Colors().front()))
                    return nullptr;
            }
        }
        return form.release();
    });
}

void WCoonsPatchMesh::DeleteCoonsMesh(WCoonsMesh* renderForm) {
    delete renderForm;
}

bool WCoonsPatchMesh::HitTestMesh(const tagPOINT& point, const tagSIZE& tolerance, WMeshCoord& cell,
                                  TamMath::Vector2d& uv, const WCoonsMesh* renderForm) const {
    return GuardedOr(false, [&] {
        // A render form passed in is only borrowed; one made here is freed on return.
        const std::unique_ptr<WCoonsMesh> own(renderForm ? nullptr : CreateCoonsMesh(false));
        const WCoonsMesh* form = renderForm ? renderForm : own.get();
        if (!form || !form->HitTest(uv, point, tolerance))
            return false;
        cell = {CellAt(GetCurves(false), uv.x), CellAt(GetCurves(true), uv.y)};
        return true;
    });
}

bool WCoonsPatchMesh::ConvertToLinearApproximation() {
    const int parts = std::max(GetInterpolationAccuracy(), 1);
    const auto [columns, rows] = GetGridSize();
    // The node count is worked out in double, since the product could overflow an int before it
    // met the limit.
    if (GetInterpolationMethod() == InterpolationMethod::Linear || columns < 1 || rows < 1 || !IsFullyColored() ||
        (1.0 * columns * parts + 1) * (1.0 * rows * parts + 1) > kMaxApproximationNodes)
        return false;

    // The finer grid and its colours are made aside, and take the place of the old ones only when both exist.
    return GuardedOr(false, [&] {
        // Copies only the WMesh part, so the lines can be cut without touching this object's grid
        // or colours.
        WMesh grid = *this;
        if (!SubdivideLines(grid, true, parts) || !SubdivideLines(grid, false, parts))
            return false;
        WMeshColors coarse = m_colors;
        coarse.ForceMatchedColorsSpace(coarse.BlendsCMYK(), GetColorContext());
        WMeshColors fine = SampleSmoothly(coarse, parts);
        WMesh::operator=(std::move(grid));
        // The new nodes already hold samples of the smooth surface, so linear blending between
        // them approximates it.
        SetInterpolationMethod(InterpolationMethod::Linear);
        m_colors = std::move(fine);
        return true;
    });
}

bool WCoonsPatchMesh::SplitAtFreeNodes() {
    return GuardedOr(false, [&] {
        std::vector<double> positions;
        for (const bool horizontal : {true, false}) {
            // The insertions change these curves, but add none to their family.
            for (const WMeshCurve& curve : GetCurves(horizontal)) {
                curve.GetNonGridNodeUVs(positions);
                for (const double position : positions) {
                    int index = -1;
                    // The result is not used: a position that already has a line, or where none
                    // can be made, is passed over and the rest go on.
                    InsertIntersectionCurve(&index, !horizontal, position, false);
                }
            }
        }
        return true;
    });
}

WCoonsPatchMesh* UDICreateMesh(tagSIZE cells, const WMeshCurveData* curves, unsigned int curveCount,
                               const CLR_COLORSPEC* colors, unsigned int colorCount,
                               const ColorSystem::ColorContext& context) {
    // A grid of 3 by 2 cells has 4 + 3 = 7 lines and 4 * 3 = 12 nodes. The number of curves must
    // match exactly, while surplus colours are not read. The sums are made in 64 bits so that
    // large sizes do not overflow.
    if (!curves || !colors || cells.cx < 0 || cells.cy < 0 || curveCount != int64_t{cells.cx} + cells.cy + 2 ||
        colorCount < (int64_t{cells.cx} + 1) * (int64_t{cells.cy} + 1))
        return nullptr;
    return GuardedOr<WCoonsPatchMesh*>(nullptr, [&] {
        auto mesh = std::make_unique<WCoonsPatchMesh>(context);
        mesh->SetInterpolationMethod(WMesh::InterpolationMethod::Linear);
        // The two families may come mixed, but each in ascending order, because AddCurve numbers a
        // curve by its arrival.
        const bool built = std::all_of(curves, curves + curveCount, [&](const WMeshCurveData& c) {
            return mesh->AddCurve(c.points, c.nodeTypes, c.gridFlags, c.parameters, c.count, c.position, c.horizontal,
                                  false);
        });
        // The total alone would let 5 and 2 lines pass for 4 and 3, so the grid size is compared
        // too.
        if (!built || mesh->GetGridSize() != cells || !mesh->IsComplete() || !mesh->SetColorSize(cells))
            return static_cast<WCoonsPatchMesh*>(nullptr);
        for (int32_t row = 0; row <= cells.cy; ++row) {
            for (int32_t column = 0; column <= cells.cx; ++column) {
                // Colours come row by row: with 3 columns of cells, entry 4 is column 0 of row 1.
                if (!mesh->SetColor({column, row}, *colors++, false))
                    return static_cast<WCoonsPatchMesh*>(nullptr);
            }
        }
        return mesh.release();
    });
}

// Counterpart of UDICreateMesh, whose result the caller owns; null is ignored.
void UDIDeleteMesh(WCoonsPatchMesh* mesh) {
    delete mesh;
}
