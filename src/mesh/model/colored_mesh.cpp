/*
 * Keeps one colour for each crossing of a horizontal and a vertical curve, in step with the mesh
 * as lines come and go. The curves belong to the WMesh base and the colours to m_colors; Create
 * builds the curves, sizes the colour grid, and then fills it with white or from an image. Edits
 * collect node coordinates and write the colours back one by one. An insertion prepares the larger
 * colour grid first, lets the mesh add its curve and then moves the colours in, while a removal
 * asks the mesh first and drops the colours afterwards.
 */
#include "vekgfx/mesh/colored_mesh.h"

#include <algorithm>

#include "core/preferences.h"
#include "mesh/piece.h"
#include "port/guarded.h"
#include "vekgfx/image/handle.h"
#include "vekplatform/color/convert.h"
#include "vekplatform/color/fountain_colors.h"
#include "vekplatform/math/rect.h"
#include "vekplatform/raster/image.h"

using namespace VekGfx;

namespace {

/// How much of a colour one dab mixes into a node.
constexpr double kDabRatio = 0.1;

}  // namespace

bool WColoredMesh::Create(const MESH_OPTIONS& options, int count, const tagPOINT* points, const MATRIX* matrix,
                          const NODETYPE* types, const tagRECT* rect, UDIIMG* image) {
    return GuardedOr(false, [&] {
        // The tests run left to right, so missing arguments are refused before the curves are
        // touched. Options of 4 columns and 3 rows make a grid of 5 by 4 nodes, 20 colours.
        if (!m_context.IsValid() || !matrix || (image && !rect) || !WMesh::Create(points, types, count, options, {}) ||
            !SetColorSize({options.columns, options.rows}))
            return false;

        SetInterpolationMethod(options.interpolation);
        SetInterpolationColorModel(kRgb);
        SetTransformationMatrix(*matrix);
        const CLR_COLORSPEC white = CLR_COLORSPEC::MakeWhite(m_context.BlendsInCmyk() ? kCmyk : kRgb);
        if (image)
            return SampleImage(*image, *rect, *matrix, white);
        return m_colors.SetAll(white, GetPreferences().meshStartAsTransparent.GetValue() ? 0 : WMeshColors::kOpaque,
                               m_context);
    });
}

bool WColoredMesh::SampleImage(UDIIMG& image, const tagRECT& rect, const MATRIX& matrix, const CLR_COLORSPEC& outside) {
    const _RIMAGE* raster = image.baseLevel() ? image.baseLevel()->image() : nullptr;
    // The position buffer below is sized by the number of colours but filled curve by curve, so
    // both grids have to agree before it is used.
    if (!raster || !IsFullyColored())
        return false;

    const int columns = m_colors.Size().cx;
    std::vector<tagPOINT> positions(m_colors.Colors().size());
    // Each curve writes at most one row and the pointer moves on by the number written, which puts
    // the positions in the same row by row order as the colours.
    for (tagPOINT* row = positions.data(); const WMeshCurve& curve : GetCurves(true))
        row += curve.GetLogicalGridPoints(row, columns);
    UTLTransformPoint(positions, matrix);

    // Maps a coordinate to a pixel by its share of the rectangle. With an extent of 99 and 200
    // pixels, an offset of 99 gives 99 * 200 / 100 = 198, below the pixel count. The added 1 also
    // keeps a zero extent from dividing by zero, and double arithmetic avoids overflow in the
    // subtraction.
    const auto pixel = [](int32_t value, int32_t low, int64_t extent, int32_t pixels) {
        return vek::Saturate((static_cast<double>(value) - low) * pixels / static_cast<double>(extent + 1));
    };
    for (tagPOINT& at : positions) {
        at = {pixel(at.x, rect.left, TamMath::GetRectWidth(rect), RIPGetWidth(raster)),
              pixel(at.y, rect.bottom, TamMath::GetRectHeight(rect), RIPGetHeight(raster))};
    }
    return m_colors.SampleBitmap(&image, positions.data(), outside, m_context);
}

// A row of n cells has n + 1 nodes. The sum is made in 64 bits, so the largest 32-bit count
// saturates instead of wrapping to a negative size.
bool WColoredMesh::SetColorSize(tagSIZE cells) {
    return m_colors.Create({vek::Saturate(int64_t{cells.cx} + 1), vek::Saturate(int64_t{cells.cy} + 1)});
}

bool WColoredMesh::IsFullyColored() const {
    return m_colors.Size() == tagSIZE{GetVerticalGridSize(), GetHorizontalGridSize()} && IsComplete();
}

CLR_COLORSPEC WColoredMesh::GetInvalidColorSubstitute(ClrColorType type, ClrColorType model) {
    CLR_COLORSPEC white = CLR_COLORSPEC::MakeWhite(type);
    if (type == ClrColorType::DeviceN)
        WMeshColors::MakeDeviceNWhite(white, ColorContext::GetActiveColorContext(), model);
    return white;
}

WClrColorSpaceDeviceN* WColoredMesh::CreateDeviceNColorSpaceFromColors(const ColorContext& context) const {
    return GuardedOr(static_cast<WClrColorSpaceDeviceN*>(nullptr), [&] {
        return new WClrColorSpaceDeviceN(WMeshColors::CreateDeviceNColorSpaceFromColors(
            m_colors.Colors(), m_colors.BlendsCMYK(), DeviceN_Process_Layout::Packed, context));
    });
}

bool WColoredMesh::SetColor(WMeshCoord at, const CLR_COLORSPEC& color, bool blend) {
    return GuardedOr(false, [&] {
        CLR_COLORSPEC stored = color;
        // The new colour has a weight of 0.1 against the one present, so repeated dabs approach it
        // step by step. Outside the grid there is nothing to blend with, and the store below
        // returns false.
        if (CLR_COLORSPEC present; blend && GetColor(at, &present))
            stored = CMGBlendColorSpecByRatios(present, color, kDabRatio, ClrBlendMode{}, m_context, false);
        const bool done = m_colors.SetColor(at, stored, m_context);
        SetInterpolationColorModel(kRgb);
        return done;
    });
}

std::vector<WMeshCoord> WColoredMesh::Nodes(bool onlyEnabled) const {
    std::vector<WMeshCoord> nodes;
    std::vector<WMeshCoord> row;
    for (const WMeshCurve& curve : GetCurves(true)) {
        onlyEnabled ? curve.GetEnabledIntersections(row) : curve.GetAllIntersections(row);
        nodes.insert(nodes.end(), row.begin(), row.end());
    }
    return nodes;
}

void WColoredMesh::SetEnabledNodesColor(const CLR_COLORSPEC& color, bool blend) {
    static_cast<void>(GuardedOr(false, [&] {
        CLR_COLORSPEC first;
        const bool erases = color.IsInvalid() && GetColor({0, 0}, &first);
        const CLR_COLORSPEC paint =
            erases ? GetInvalidColorSubstitute(first.GetType(), GetInterpolationColorModel()) : color;
        for (const WMeshCoord at : Nodes(true))
            SetColor(at, paint, blend);
        // This has to follow the painting: SetColor can raise an opacity of 0 to opaque, which
        // would undo the erasing if the order were reversed.
        if (erases)
            SetEnabledNodesOpacity(0);
        return true;
    }));
}

void WColoredMesh::SetEnabledNodesOpacity(int opacity) {
    static_cast<void>(GuardedOr(false, [&] {
        for (const WMeshCoord at : Nodes(true))
            SetOpacity(at, opacity);
        return true;
    }));
}

void WColoredMesh::GetEnabledNodesColors(std::vector<CLR_COLORSPEC>& colors) const {
    static_cast<void>(GuardedOr(false, [&] {
        for (const WMeshCoord at : Nodes(true)) {
            if (CLR_COLORSPEC color; GetColor(at, &color))
                colors.push_back(std::move(color));
        }
        return true;
    }));
}

// Reports the highest opacity and whether the enabled nodes differ. For 100, 40 and 100, the first
// replaces -1 without counting as a difference, the second sets mixed and leaves the maximum at
// 100, and the third changes nothing. Without enabled nodes, opacity stays -1 and the result is
// false.
bool WColoredMesh::GetEnabledNodesOpacity(int& opacity, bool& mixed) const {
    return GuardedOr(false, [&] {
        opacity = -1;
        mixed = false;
        for (const WMeshCoord at : Nodes(true)) {
            if (int own = 0; GetOpacity(at, own)) {
                mixed |= opacity >= 0 && own != opacity;
                opacity = std::max(opacity, own);
            }
        }
        return opacity >= 0;
    });
}

void WColoredMesh::GetAllNodesColors(std::vector<CLR_COLORSPEC>& colors) const {
    static_cast<void>(GuardedOr(false, [&] {
        colors.insert(colors.end(), m_colors.Colors().begin(), m_colors.Colors().end());
        return true;
    }));
}

bool WColoredMesh::HasColor(const CLR_COLORSPEC& color) const {
    return !GetCurves(true).empty() && std::ranges::count(m_colors.Colors(), color) > 0;
}

void WColoredMesh::ReplaceColor(const CLR_COLORSPEC& from, const CLR_COLORSPEC& to) {
    static_cast<void>(GuardedOr(false, [&] {
        for (const WMeshCoord at : Nodes(false)) {
            if (CLR_COLORSPEC color; GetColor(at, &color) && color == from)
                SetColor(at, to, false);
        }
        return true;
    }));
}

void WColoredMesh::ReplaceModel(ClrColorType type, ClrPaletteType palette, ClrColorType model,
                                const ColorContext& context) {
    static_cast<void>(GuardedOr(false, [&] {
        for (const WMeshCoord at : Nodes(false)) {
            CLR_COLORSPEC color;
            if (GetColor(at, &color) && (type == ClrColorType::Invalid || color.GetType() == type) &&
                (palette == kNoPalette || color.GetPaletteType() == palette) &&
                WClrConvert::ConvertColorSpec(color, model, context))
                SetColor(at, color, false);
        }
        return true;
    }));
}

// S_FALSE means that nothing was stored, S_OK that at least one node was: results of S_FALSE, S_OK
// and S_FALSE combine to S_OK. A failure ends the loop and is returned, while nodes stored before
// it keep their new colours.
HRESULT WColoredMesh::ProcessAllColors(HRESULT (*process)(CLR_COLORSPEC&, const ColorContext&, void*),
                                       const ColorContext& context, void* user) {
    return GuardedOr(E_OUTOFMEMORY, [&] {
        HRESULT combined = S_FALSE;
        for (const WMeshCoord at : Nodes(false)) {
            CLR_COLORSPEC color;
            const HRESULT result = GetColor(at, &color) ? process(color, context, user) : S_FALSE;
            if (FAILED(result))
                return result;
            if (result == S_OK && m_colors.SetColor(at, color, m_context))
                combined = S_OK;
        }
        return combined;
    });
}

bool WColoredMesh::ApplyFXToAllColors(void (*effect)(CLR_COLORSPEC*, void*), void* user) {
    return GuardedOr(false, [&] {
        for (const WMeshCoord at : Nodes(false)) {
            if (CLR_COLORSPEC color; GetColor(at, &color)) {
                effect(&color, user);
                m_colors.SetColor(at, color, m_context);
            }
        }
        return true;
    });
}

// Relies on curves sorted by rising value. With curves at 0, 0.5 and 1, position 0.75 stops at
// index 2 and is measured between 0.5 and 1. A position at or before the first curve, past the
// last or exactly on a curve yields nothing, which also ensures that next[-1] exists.
std::optional<WColoredMesh::NewLine> WColoredMesh::FindNewLine(bool horizontal, double position) const {
    const std::span<const WMeshDisplayCurve> family = GetCurves(horizontal);
    const auto next =
        std::ranges::find_if(family, [=](const WMeshCurve& curve) { return curve.GetCurveValue() >= position; });
    if (next == family.begin() || next == family.end() || next->GetCurveValue() == position)
        return std::nullopt;
    return NewLine{static_cast<int>(next - family.begin()),
                   mesh::RatioIn(position, next[-1].GetCurveValue(), next->GetCurveValue())};
}

std::optional<WMeshColors> WColoredMesh::WithLine(const WMeshColors& colors, bool horizontal,
                                                  const NewLine& line) const {
    return colors.WithColorsInserted(horizontal ? WMeshCoord{-1, line.index} : WMeshCoord{line.index, -1}, horizontal,
                                     !horizontal, line.ratio, line.ratio, IsSmooth(), m_context);
}

/// The colours of the line come first, so that a line is never left without them.
bool WColoredMesh::InsertLineWithColors(int* index, bool horizontal, double position, bool reduce) {
    *index = -1;
    return GuardedOr(false, [&] {
        std::optional<WMeshColors> colors;
        if (const std::optional<NewLine> line = FindNewLine(horizontal, position)) {
            colors = WithLine(m_colors, horizontal, *line);
            if (!colors)
                return false;
        }
        return InsertLineWithColors(index, horizontal, position, reduce, std::move(colors));
    });
}

bool WColoredMesh::InsertLineWithColors(int* index, bool horizontal, double position, bool reduce,
                                        std::optional<WMeshColors> colors) {
    *index = -1;
    // The base class has to be named here; an unqualified call would come back through
    // InsertIntersectionCurve of this class and never end.
    if (!WMesh::InsertIntersectionCurve(index, horizontal, position, reduce))
        return false;
    if (*index >= 0 && colors)
        m_colors = std::move(*colors);
    // An index still below 0 means that the mesh added no line, which counts as success without
    // new colours. Moving from *colors leaves the optional engaged, so it can still be tested
    // here.
    return *index < 0 || colors;
}

bool WColoredMesh::InsertIntersectionCurve(int* index, bool horizontal, double position, bool reduce) {
    return InsertLineWithColors(index, horizontal, position, reduce);
}

bool WColoredMesh::InsertIntersectionOnMesh(double u, double v, WMeshCoord* where) {
    *where = {};
    PrealignUVs(true, u);
    PrealignUVs(false, v);
    return GuardedOr(false, [&] {
        // The mesh makes the column first, but the colours go in as if the row came first: the column's colours are
        // blended across every row, the new one included, so the node where the two lines cross follows the new row.
        const std::optional<NewLine> column = FindNewLine(false, u);
        // Both lines are located before either is inserted; the column index stays right because
        // adding a row does not renumber columns. From 3 by 3 nodes, withColumn is 4 by 3, withRow
        // 3 by 4 and withBoth 4 by 4.
        const std::optional<NewLine> row = FindNewLine(true, v);
        std::optional<WMeshColors> withColumn;
        std::optional<WMeshColors> withRow;
        std::optional<WMeshColors> withBoth;
        if (column && !(withColumn = WithLine(m_colors, false, *column)))
            return false;
        if (row) {
            withRow = WithLine(m_colors, true, *row);
            if (!withRow || (column && !(withBoth = WithLine(*withRow, false, *column))))
                return false;
        }
        // The first line stays when the second is refused, with its colours.
        if (!InsertLineWithColors(&where->column, false, u, true, std::move(withColumn)))
            return false;
        // Once the column is in, the row needs the colours that contain both; if the mesh added no
        // column, the grid with the row alone fits.
        return InsertLineWithColors(&where->row, true, v, true,
                                    where->column >= 0 && withBoth ? std::move(withBoth) : std::move(withRow));
    });
}

bool WColoredMesh::InsertIntersectionOnCurve(const MESH_CURVE_POINT& at, double t, WMeshCoord* where) {
    const std::span<const WMeshDisplayCurve> family = GetCurves(at.horizontal);
    double position = 0;
    if (at.curve < 0 || at.curve >= std::ssize(family) ||
        !family[at.curve].GetUVFromSegmentSplitRatio(&position, at.node, t))
        return false;
    PrealignUVs(at.horizontal, position);
    *where = {at.curve, at.curve};
    return InsertLineWithColors(at.horizontal ? &where->column : &where->row, !at.horizontal, position, true);
}

bool WColoredMesh::RemoveIntersection(WMeshCoord at) {
    // Read before the mesh changes, as the indices can mean other curves afterwards. With neither
    // flag set, RemoveColors changes nothing and returns true.
    const bool row = IsInnerCurve(true, at.row);
    const bool column = IsInnerCurve(false, at.column);
    return WMesh::RemoveIntersection(at) && m_colors.RemoveColors(at, row, column);
}

bool WColoredMesh::RemoveCurve(bool horizontal, int index) {
    return WMesh::RemoveCurve(horizontal, index) && m_colors.RemoveColors({index, index}, horizontal, !horizontal);
}
