/*
 * Stores the colours of a mesh in one array, row after row, and blends new rows and columns out of
 * the existing ones. Opacity has no field of its own: a translucent node holds a DeviceN colour
 * with a soft mask plate, and a colour that is not DeviceN counts as opaque, so the setters switch
 * between the two forms. Insertion builds a larger grid and replaces the old one once it is
 * complete, while removal compacts in place. Before mixing, unlike colours are brought into one
 * shared space and then blended channel by channel.
 */
#include <algorithm>

#include "core/preferences.h"
#include "mesh/color_curve.h"
#include "port/guarded.h"
#include "vekplatform/color/channel_accessor.h"
#include "vekplatform/color/convert.h"
#include "vekplatform/color/fountain_colors.h"

using namespace VekGfx;
using namespace VekGfx::mesh;
using ColorSystem::ColorContext;

namespace {

// This is 67,108,864, so a grid of 8192 by 8192 nodes just fits.
constexpr int64_t kMaxNodes = int64_t{1} << 26;

DeviceN_Process_Type ProcessTypeOf(bool cmyk) {
    return cmyk ? DeviceN_Process_Type::Cmyk : DeviceN_Process_Type::Rgb;
}

ClrColorType ModelOf(bool cmyk) {
    return cmyk ? ClrColorType::Cmyk255 : ClrColorType::Rgb;
}

bool HasPlate(const CLR_COLORSPEC& color, DeviceN_Plate_Type type) {
    return color.IsDeviceN() && color.GetDeviceN()->GetColorSpace().HasColorPlate(type);
}

bool IsTranslucent(const CLR_COLORSPEC& color) {
    return color.IsDeviceN() && color.GetDeviceN()->GetOpacity() < WMeshColors::kOpaque;
}

bool HasSpot(const CLR_COLORSPEC& color) {
    return color.IsSpot() || HasPlate(color, DeviceN_Plate_Type::Spot);
}

bool HasOnlyProcessPlates(const WClrColorSpaceDeviceN& space) {
    return space.GetNumPlates() > 0 &&
           std::ranges::all_of(space.GetColorPlates(), IsChannelPlate, &DeviceN_Plate::type);
}

double ChannelOf(const CLR_COLORSPEC& color, int channel) {
    return ConstChannelAccessor(color).get(channel);
}

/// The node `along` the line `index` of a family.
WMeshCoord NodeOn(bool isRow, int index, int along) {
    return isRow ? WMeshCoord{along, index} : WMeshCoord{index, along};
}

}  // namespace

// The product is formed in 64 bits, where two 32-bit sizes cannot overflow. The size is set after
// the colours exist, so a refusal or a failed allocation leaves an empty 0 by 0 grid, not a size
// without colours behind it.
bool WMeshColors::Create(tagSIZE size) {
    const bool possible = size.cx >= 0 && size.cy >= 0 && int64_t{size.cx} * size.cy <= kMaxNodes;
    m_size = {};
    m_colors.clear();
    const bool made = possible && VekGfx::GuardedOr(false, [&] {
                          m_colors.resize(static_cast<size_t>(size.cx) * size.cy);
                          return true;
                      });
    if (made)
        m_size = size;
    else
        m_colors.clear();
    return made;
}

bool WMeshColors::Has(WMeshCoord at) const {
    return at.column >= 0 && at.column < m_size.cx && at.row >= 0 && at.row < m_size.cy;
}

bool WMeshColors::GetColor(WMeshCoord at, CLR_COLORSPEC* color) const {
    if (Has(at))
        *color = At(at);
    return Has(at);
}

bool WMeshColors::GetOpacity(WMeshCoord at, int& opacity) const {
    if (Has(at))
        opacity = At(at).IsDeviceN() ? At(at).GetDeviceN()->GetOpacity() : kOpaque;
    return Has(at);
}

bool WMeshColors::SetColorAndOpacity(WMeshCoord at, const CLR_COLORSPEC& color) {
    return Has(at) && VekGfx::GuardedOr(false, [&] {
               // ChangeOpacity passes the node's own colour in here. Copying before the node is
               // written also leaves the old colour whole if the copy throws.
               CLR_COLORSPEC copy = color;
               At(at) = std::move(copy);
               return true;
           });
}

bool WMeshColors::SetColorAndOpacity(WMeshCoord at, const CLR_COLORSPEC& color, int opacity,
                                     const ColorContext& context) {
    if (opacity >= kOpaque)
        return SetColorAndOpacity(at, color);
    return VekGfx::GuardedOr(false, [&] { return SetTranslucent(at, color, opacity, context); });
}

bool WMeshColors::SetTranslucent(WMeshCoord at, const CLR_COLORSPEC& color, int opacity, const ColorContext& context) {
    WClrColorSpaceDeviceN space(DeviceN_Process_Layout::Separate, ProcessTypeOf(m_blendCMYK));
    space.AddColorPlate(color, context);
    space.AddColorPlate(DeviceN_Plate_Type::SoftMask);
    WClrColorDeviceN translucent(std::move(space));
    translucent.SetColorComponent(color, context);
    translucent.SetOpacity(opacity);
    return SetColorAndOpacity(at, CLR_COLORSPEC::MakeDEVICEN(std::move(translucent)));
}

bool WMeshColors::SetColor(WMeshCoord at, const CLR_COLORSPEC& color, const ColorContext& context) {
    int opacity = kOpaque;
    GetOpacity(at, opacity);
    // Otherwise painting a new mesh would show nothing.
    if (opacity == 0 && GetPreferences().meshStartAsTransparent.GetValue())
        opacity = kOpaque;
    return SetColorAndOpacity(at, color, opacity, context);
}

bool WMeshColors::SetOpacity(WMeshCoord at, int opacity, const ColorContext& context) {
    return VekGfx::GuardedOr(false, [&] { return ChangeOpacity(at, opacity, context); });
}

bool WMeshColors::ChangeOpacity(WMeshCoord at, int opacity, const ColorContext& context) {
    if (!Has(at))
        return false;
    if (!HasPlate(At(at), DeviceN_Plate_Type::SoftMask))
        return SetColorAndOpacity(at, At(at), opacity, context);

    WClrColorDeviceN& color = *At(at).GetDeviceN();
    if (opacity < kOpaque) {
        color.SetOpacity(opacity);
        return true;
    }
    color.RemoveSoftMaskPlate();
    // With the mask gone, a colour of process plates alone can go back to its plain form, while
    // one with a spot plate must stay DeviceN. The reference `color` points into the node, so
    // nothing may use it after this assignment.
    if (HasOnlyProcessPlates(color.GetColorSpace()))
        At(at) = color.GetProcessColor();
    return true;
}

bool WMeshColors::SetAll(const CLR_COLORSPEC& color, int opacity, const ColorContext& context) {
    return VekGfx::GuardedOr(false, [&] {
        if (!SetColorAndOpacity({0, 0}, color, opacity, context))
            return false;
        // The store above fails on an empty grid, so begin() + 1 is in range here. Copying the
        // first node spares building the same DeviceN space again for the others.
        std::fill(m_colors.begin() + 1, m_colors.end(), m_colors.front());
        return true;
    });
}

bool WMeshColors::RepairFromNeighbours(WMeshCoord at, const ColorContext& context) {
    const auto [column, row] = at;
    int taken = 0;
    for (const WMeshCoord other :
         {WMeshCoord{column - 1, row}, {column + 1, row}, {column, row - 1}, {column, row + 1}}) {
        if (!Has(other) || At(other).IsInvalid())
            continue;
        ++taken;
        // Keeps a running mean by giving the newest neighbour a weight of 1 / taken. Values 10, 20
        // and 60 lead to 10, then 15, then 15 * 2/3 + 60 * 1/3 = 30, their average.
        At(at) = taken == 1 ? At(other)
                            : CMGBlendColorSpecByRatios(At(at), At(other), 1.0 / taken, ClrBlendMode{}, context, true);
    }
    return !At(at).IsInvalid();
}

bool WMeshColors::ReplaceInvalidColors(const CLR_COLORSPEC* fallback, const ColorContext& context) {
    return VekGfx::GuardedOr(false, [&] {
        // Passes repeat until one repairs nothing, and a repaired node serves as a source later in
        // the same pass. In a row of three where the last node alone is valid, the first pass
        // fills the middle, the second fills the first node and the third ends the loop.
        for (bool repaired = true; std::exchange(repaired, false);) {
            for (int row = 0; row < m_size.cy; ++row) {
                // With |= the right side runs even when repaired is already true; || would skip
                // the remaining repairs of the pass.
                for (int column = 0; column < m_size.cx; ++column)
                    repaired |= At({column, row}).IsInvalid() && RepairFromNeighbours({column, row}, context);
            }
        }
        std::ranges::replace_if(m_colors, &CLR_COLORSPEC::IsInvalid,
                                fallback ? *fallback : CLR_COLORSPEC::MakeCMYK(0, 0, 0, 0));
        return !m_colors.empty();
    });
}

bool WMeshColors::IterateColors(const udi::ColorEditor& edit) {
    return std::ranges::all_of(m_colors, [&](CLR_COLORSPEC& color) { return edit(color); });
}

bool WMeshColors::IterateColors(const udi::ColorVisitor& visit) const {
    return std::ranges::all_of(m_colors, [&](const CLR_COLORSPEC& color) { return visit(color); });
}

bool WMeshColors::HasSpotColors() const {
    return std::ranges::any_of(m_colors, HasSpot);
}

bool WMeshColors::HasCMYKOrSpotColors() const {
    return std::ranges::any_of(m_colors, [](const CLR_COLORSPEC& color) {
        return color.IsCMYK() || HasSpot(color) ||
               (color.IsDeviceN() &&
                color.GetDeviceN()->GetColorSpace().GetProcessType() == DeviceN_Process_Type::Cmyk);
    });
}

bool WMeshColors::HasSoftMask() const {
    return std::ranges::any_of(
        m_colors, [](const CLR_COLORSPEC& color) { return HasPlate(color, DeviceN_Plate_Type::SoftMask); });
}

/// The colour at `t` between the middle two of four nodes in a line, in the plainest form that holds it.
CLR_COLORSPEC WMeshColors::Between(std::array<CLR_COLORSPEC, 4> line, double t, bool smooth,
                                   const ColorContext& context) const {
    const ClrColorType type = line[1].GetType();
    if (line[1] == line[2] && (type == ClrColorType::Rgb || type == ClrColorType::Cmyk255))
        return line[1];
    const bool sameType = type == line[2].GetType();
    // Two colours of one type get that type back even when the mixing runs in another model.
    // Unlike types end as RGB, or as CMYK when the grid blends in CMYK or both are CMYK of
    // different kinds.
    const ClrColorType wanted = sameType ? type : ModelOf(m_blendCMYK || (line[1].IsCMYK() && line[2].IsCMYK()));

    ForceMatchedColorsSpace(smooth ? std::span(line).subspan(0) : std::span(line).subspan(1, 2), m_blendCMYK, context);
    CLR_COLORSPEC mixed = line[1];
    ChannelAccessor channels(mixed);
    for (int channel = 0; channel < channels.size(); ++channel) {
        std::array<double, 4> values;
        std::ranges::transform(line, values.begin(),
                               [=](const CLR_COLORSPEC& color) { return ChannelOf(color, channel); });
        channels.set(channel, ToChannel(EvalColorBezier(t, CurveBetween(values, smooth))));
    }

    // The opacity lives in the DeviceN form, so a translucent result has to keep it.
    if (mixed.IsDeviceN())
        return IsTranslucent(mixed) ? mixed : mixed.GetDeviceN()->SimplifyColor();
    WClrConvert::ConvertColorSpec(mixed, wanted, context);
    return mixed;
}

WMeshColors WMeshColors::WithLine(bool isRow, int index, double ratio, bool smooth, const ColorContext& context) const {
    const int length = isRow ? m_size.cx : m_size.cy;
    const int lines = isRow ? m_size.cy : m_size.cx;
    std::vector<CLR_COLORSPEC> added(length);
    // Without lines, the clamp below would get an upper bound of -1 and there would be nothing to
    // read, so the new colours stay as constructed.
    for (int along = 0; lines > 0 && along < length; ++along) {
        // Offsets beyond the grid repeat the border line. With 3 lines and index 1, the offsets -2
        // to 1 ask for lines -1, 0, 1 and 2 and read 0, 0, 1 and 2.
        const auto node = [&](int offset) {
            return At(NodeOn(isRow, std::clamp(index + offset, 0, lines - 1), along));
        };
        const bool isBorder = index == 0 || index == lines;
        added[along] = isBorder ? node(0) : Between({node(-2), node(-1), node(0), node(1)}, ratio, smooth, context);
    }

    WMeshColors grown(m_blendCMYK);
    grown.m_size = {m_size.cx + !isRow, m_size.cy + isRow};
    grown.m_colors.resize(m_colors.size() + length);
    for (int line = 0; line <= lines; ++line) {
        for (int along = 0; along < length; ++along) {
            CLR_COLORSPEC& target = grown.At(NodeOn(isRow, line, along));
            if (line == index)
                target = std::move(added[along]);
            else
                target = At(NodeOn(isRow, line - (line > index), along));
        }
    }
    return grown;
}

bool WMeshColors::InsertColors(WMeshCoord at, bool row, bool column, double columnRatio, double rowRatio, bool smooth,
                               const ColorContext& context) {
    std::optional<WMeshColors> grown = WithColorsInserted(at, row, column, columnRatio, rowRatio, smooth, context);
    if (grown)
        *this = std::move(*grown);
    return grown.has_value();
}

std::optional<WMeshColors> WMeshColors::WithColorsInserted(WMeshCoord at, bool row, bool column, double columnRatio,
                                                           double rowRatio, bool smooth,
                                                           const ColorContext& context) const {
    if ((row && (at.row < 0 || at.row > m_size.cy)) || (column && (at.column < 0 || at.column > m_size.cx)))
        return std::nullopt;
    return VekGfx::GuardedOr(std::optional<WMeshColors>(), [&]() -> std::optional<WMeshColors> {
        if (!row && !column)
            return *this;
        const WMeshColors* source = this;
        WMeshColors grown;
        if (row) {
            grown = WithLine(true, at.row, rowRatio, smooth, context);
            source = &grown;
        }
        // The column is cut from the grid that already has the row, so its blend covers the new
        // row too and decides the colour at the crossing. WithLine returns a finished grid before
        // the assignment, so source may point at grown.
        if (column)
            grown = source->WithLine(false, at.column, columnRatio, smooth, context);
        return grown;
    });
}

bool WMeshColors::RemoveColors(WMeshCoord at, bool row, bool column) {
    if ((row && (at.row < 0 || at.row >= m_size.cy)) || (column && (at.column < 0 || at.column >= m_size.cx)))
        return false;
    // The nodes that stay move forward in place.
    size_t kept = 0;
    for (int y = 0; y < m_size.cy; ++y) {
        for (int x = 0; x < m_size.cx; ++x) {
            if ((row && y == at.row) || (column && x == at.column))
                continue;
            // The write position never runs ahead of the node read, so no colour is overwritten
            // before it has moved. Indices depend on m_size, which therefore shrinks after the
            // loop. Removing row 1 and column 1 from 3 by 3 nodes keeps the four corners as a 2 by
            // 2 grid.
            if (const size_t from = IndexOf({x, y}); from != kept)
                m_colors[kept] = std::move(m_colors[from]);
            ++kept;
        }
    }
    m_colors.erase(m_colors.begin() + static_cast<std::ptrdiff_t>(kept), m_colors.end());
    m_size = {m_size.cx - column, m_size.cy - row};
    return true;
}

WClrColorSpaceDeviceN WMeshColors::CreateDeviceNColorSpaceFromColors(std::span<const CLR_COLORSPEC> colors, bool cmyk,
                                                                     DeviceN_Process_Layout layout,
                                                                     const ColorContext& context) {
    WClrColorSpaceDeviceN space(layout, ProcessTypeOf(cmyk));
    space.AddColorPlate(DeviceN_Plate_Type::Process);
    for (const CLR_COLORSPEC& color : colors) {
        // White and registration colours bring no plates of their own, so they cannot force a
        // blend out of the plain process model.
        if (!color.IsRegistration() && !IsColorWhite(color))
            space.AddColorPlate(color, context);
    }
    return space;
}

void WMeshColors::ForceMatchedColorsSpace(std::span<CLR_COLORSPEC> colors, bool cmyk, const ColorContext& context) {
    const WClrColorSpaceDeviceN space =
        CreateDeviceNColorSpaceFromColors(colors, cmyk, DeviceN_Process_Layout::Separate, context);
    const bool plain = HasOnlyProcessPlates(space);
    for (CLR_COLORSPEC& color : colors) {
        // When process plates suffice, the colours go to plain RGB or CMYK. Otherwise a colour
        // that does not convert directly takes a detour through the plain model, with white as the
        // last resort, and is then tried again.
        if (!plain && WClrConvert::ConvertToDeviceN(color, space, context))
            continue;
        if (!WClrConvert::ConvertColorSpec(color, ModelOf(cmyk), context))
            color = CLR_COLORSPEC::MakeWhite(ModelOf(cmyk));
        if (!plain)
            WClrConvert::ConvertToDeviceN(color, space, context);
    }
}

void WMeshColors::MakeDeviceNWhite(CLR_COLORSPEC& color, const ColorContext& context, ClrColorType model) {
    color = CLR_COLORSPEC::MakeDEVICEN(WClrColorDeviceN(CreateDeviceNColorSpaceFromColors(
        {}, model == ClrColorType::Cmyk255, DeviceN_Process_Layout::Separate, context)));
}

PatchColors WMeshColors::SetupPatch(WMeshCoord cell, bool smooth) const {
    if (!Has(cell) || !Has({cell.column + 1, cell.row + 1}))
        return {};
    struct Step {
        int columns;
        int rows;
    };
    // Down the left edge, along the lower one, up the right and back.
    constexpr Step kEdges[] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};

    // The channel count comes from this corner, so the nodes read, up to one line beyond the cell,
    // are expected to share one colour form already.
    PatchColors patch(ConstChannelAccessor(At(cell)).size());
    WMeshCoord corner{cell.column, cell.row + 1};
    for (size_t edge = 0; edge < std::size(kEdges); ++edge) {
        const auto stepsOn = [&](int steps) {
            return WMeshCoord{std::clamp(corner.column + steps * kEdges[edge].columns, 0, m_size.cx - 1),
                              std::clamp(corner.row + steps * kEdges[edge].rows, 0, m_size.cy - 1)};
        };
        for (int channel = 0; channel < std::ssize(patch); ++channel) {
            const auto value = [&](int steps) { return ChannelOf(At(stepsOn(steps)), channel); };
            // Four values in a line give the curve between the middle two. Three of its points are
            // kept, as the corner that ends one edge opens the next, which makes 4 * 3 = 12 per
            // channel.
            std::copy_n(CurveBetween({value(-1), value(0), value(1), value(2)}, smooth).begin(), 3,
                        patch[channel].begin() + 3 * edge);
        }
        // stepsOn reads corner by reference, so it moves on after the edge is done. For cell {0,
        // 0} the corners run {0, 1}, {0, 0}, {1, 0}, {1, 1} and back.
        corner = stepsOn(1);
    }
    return patch;
}
