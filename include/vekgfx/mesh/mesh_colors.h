// The colours of a mesh, one for each grid node. A node's opacity, 0 to 255, is the soft-mask plate of its colour.
// Calls that name a node outside the grid do nothing and answer false, as do those that run out of memory.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "vekgfx/core/record_support.h"
#include "vekgfx/export.h"
#include "vekgfx/mesh/coord.h"
#include "vekplatform/color/device_n.h"
#include "vekplatform/math/geometry.h"

struct UDIIMG;

/// The colour control values of a cell, for each channel of its colours. They run round the cell from its corner on the
/// first column and the second row, down to the first row and on, so that entries 0, 3, 6 and 9 are the corners.
using PatchChannel = std::array<double, 12>;
using PatchColors = std::vector<PatchChannel>;

class VEKGFX_API WMeshColors {
public:
    using ColorContext = ColorSystem::ColorContext;

    static constexpr int kOpaque = 255;

    explicit WMeshColors(bool blendCMYK = false) : m_blendCMYK(blendCMYK) {}

    /// Becomes a grid of invalid colours. False, and empty, for a size that is negative or absurdly large.
    bool Create(tagSIZE size);
    tagSIZE Size() const { return m_size; }
    /// Row by row.
    std::span<const CLR_COLORSPEC> Colors() const { return m_colors; }
    /// Whether colours are mixed as CMYK, not as RGB.
    bool BlendsCMYK() const { return m_blendCMYK; }
    void SetBlendCMYK(bool blend) { m_blendCMYK = blend; }

    bool GetColor(WMeshCoord at, CLR_COLORSPEC* color) const;
    bool GetOpacity(WMeshCoord at, int& opacity) const;
    /// Keeps the node's opacity; but while new meshes start transparent, a wholly transparent node becomes opaque.
    bool SetColor(WMeshCoord at, const CLR_COLORSPEC& color, const ColorContext& context);
    bool SetOpacity(WMeshCoord at, int opacity, const ColorContext& context);
    /// Stores the colour as it is.
    bool SetColorAndOpacity(WMeshCoord at, const CLR_COLORSPEC& color);
    bool SetColorAndOpacity(WMeshCoord at, const CLR_COLORSPEC& color, int opacity, const ColorContext& context);
    /// False for an empty grid, like the next two.
    bool SetAll(const CLR_COLORSPEC& color, int opacity, const ColorContext& context);
    /// Takes each node's colour from the pixel at its entry of `positions`, or for null from pixels spread evenly.
    bool SampleBitmap(UDIIMG* image, const tagPOINT* positions, const CLR_COLORSPEC& outside,
                      const ColorContext& context);
    /// Gives invalid nodes the mean of their neighbours, or else `fallback`; CMYK white for null.
    bool ReplaceInvalidColors(const CLR_COLORSPEC* fallback, const ColorContext& context);

    /// Stop at the first false, which is then the answer.
    bool IterateColors(const udi::ColorEditor& edit);
    bool IterateColors(const udi::ColorVisitor& visit) const;

    bool HasSpotColors() const;
    bool HasCMYKOrSpotColors() const;
    bool HasSoftMask() const;

    /// Inserts a row before `at.row`, a column before `at.column`, or both. Their colours lie at the given ratios
    /// between their neighbours, on a `smooth` curve through the next ones or a straight one; a border is a copy.
    bool InsertColors(WMeshCoord at, bool row, bool column, double columnRatio, double rowRatio, bool smooth,
                      const ColorContext& context);
    /// The grid that `InsertColors` would make, for a caller that must change something else in step; this one stays.
    /// Nothing when the insertion is refused or there is no memory for it.
    std::optional<WMeshColors> WithColorsInserted(WMeshCoord at, bool row, bool column, double columnRatio,
                                                  double rowRatio, bool smooth, const ColorContext& context) const;
    /// Needs no memory.
    bool RemoveColors(WMeshCoord at, bool row, bool column);

    /// The process plates and those that the colours ink.
    static WClrColorSpaceDeviceN CreateDeviceNColorSpaceFromColors(std::span<const CLR_COLORSPEC> colors, bool cmyk,
                                                                   DeviceN_Process_Layout layout,
                                                                   const ColorContext& context);
    /// Brings the colours into one space, so that they have the same channels. An invalid one becomes paper.
    static void ForceMatchedColorsSpace(std::span<CLR_COLORSPEC> colors, bool cmyk, const ColorContext& context);
    void ForceMatchedColorsSpace(bool cmyk, const ColorContext& context) {
        ForceMatchedColorsSpace(m_colors, cmyk, context);
    }
    /// White as a DeviceN colour with CMYK plates for the model `Cmyk255`, else with RGB plates.
    static void MakeDeviceNWhite(CLR_COLORSPEC& color, const ColorContext& context, ClrColorType model);

    /// The control values of a cell of the grid, whose colours must share one space. `smooth` bends them towards the
    /// neighbouring nodes, without ever passing a node's value.
    PatchColors SetupPatch(WMeshCoord cell, bool smooth) const;

    // Stored forms: the part of a mesh stream, and the archive block.

    bool Write(TamClr::OutputArchive& record, int version) const;
    bool Read(TamClr::InputArchive& record);
    bool SaveIn(TamClr::OutputArchive& archive) const;
    bool LoadFrom(TamClr::InputArchive& archive);

private:
    bool Has(WMeshCoord at) const;
    size_t IndexOf(WMeshCoord at) const { return static_cast<size_t>(at.row) * m_size.cx + at.column; }
    const CLR_COLORSPEC& At(WMeshCoord at) const { return m_colors[IndexOf(at)]; }
    CLR_COLORSPEC& At(WMeshCoord at) { return m_colors[IndexOf(at)]; }
    bool SetTranslucent(WMeshCoord at, const CLR_COLORSPEC& color, int opacity, const ColorContext& context);
    bool ChangeOpacity(WMeshCoord at, int opacity, const ColorContext& context);
    WMeshColors WithLine(bool isRow, int index, double ratio, bool smooth, const ColorContext& context) const;
    CLR_COLORSPEC Between(std::array<CLR_COLORSPEC, 4> line, double t, bool smooth, const ColorContext& context) const;
    bool RepairFromNeighbours(WMeshCoord at, const ColorContext& context);
    template <typename ReadColor>
    bool ReadGrid(TamClr::InputArchive& archive, ReadColor readColor);

    std::vector<CLR_COLORSPEC> m_colors;
    tagSIZE m_size{};
    bool m_blendCMYK;
};
