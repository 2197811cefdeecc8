// A mesh whose grid nodes have colours, which follow every insertion and removal of a grid line.
#pragma once

#include <optional>

#include "vekgfx/mesh/mesh.h"
#include "vekgfx/mesh/mesh_colors.h"
#include "vekplatform/host/hresult.h"

class VEKGFX_API WColoredMesh : public WMesh {
public:
    using ColorContext = ColorSystem::ColorContext;

    explicit WColoredMesh(const ColorContext& context) : m_context(context) {}

    /// Generates the grid for a contour and makes it white, or takes its colours from `image`, which covers `rect`
    /// in the coordinates to which `matrix` maps the contour. After a failure the mesh is to be discarded.
    bool Create(const MESH_OPTIONS& options, int count, const tagPOINT* points, const MATRIX* matrix,
                const NODETYPE* types, const tagRECT* rect, UDIIMG* image);
    /// Makes room for the colours of so many cells, for a caller that adds the curves itself.
    bool SetColorSize(tagSIZE cells);

    const ColorContext& GetColorContext() const { return m_context; }
    void SetColorContext(const ColorContext& context) { m_context = context; }
    const WMeshColors& GetColors() const { return m_colors; }

    /// `Rgb` or `Cmyk255`, the model in which colours are mixed. Any other is taken for `Rgb`.
    ClrColorType GetInterpolationColorModel() const { return m_colors.BlendsCMYK() ? kCmyk : kRgb; }
    void SetInterpolationColorModel(ClrColorType model) { m_colors.SetBlendCMYK(model == kCmyk); }
    ClrColorType GetRenderColorType() const { return kRgb; }
    ClrColorType GetNativeRenderColorType() const { return m_colors.HasCMYKOrSpotColors() ? kCmyk : kRgb; }
    bool HasSoftMask() const { return m_colors.HasSoftMask(); }
    /// White of that type; `model` says which process plates a DeviceN white has.
    static CLR_COLORSPEC GetInvalidColorSubstitute(ClrColorType type, ClrColorType model);
    /// The plates that the mesh inks. The caller deletes the space.
    WClrColorSpaceDeviceN* CreateDeviceNColorSpaceFromColors(const ColorContext& context) const;

    // Single nodes. See `WMeshColors`.

    /// With `blend` only a tenth of the colour is mixed in. The mesh then mixes its colours as RGB.
    bool SetColor(WMeshCoord at, const CLR_COLORSPEC& color, bool blend);
    bool GetColor(WMeshCoord at, CLR_COLORSPEC* color) const { return m_colors.GetColor(at, color); }
    bool SetOpacity(WMeshCoord at, int opacity) { return m_colors.SetOpacity(at, opacity, m_context); }
    bool GetOpacity(WMeshCoord at, int& opacity) const { return m_colors.GetOpacity(at, opacity); }

    // The nodes that are selected on their horizontal curves.

    /// An invalid colour makes them white and transparent.
    void SetEnabledNodesColor(const CLR_COLORSPEC& color, bool blend);
    void SetEnabledNodesOpacity(int opacity);
    /// Appends.
    void GetEnabledNodesColors(std::vector<CLR_COLORSPEC>& colors) const;
    /// The largest opacity, and whether they differ. False, with -1, when none is selected.
    bool GetEnabledNodesOpacity(int& opacity, bool& mixed) const;

    // All nodes.

    bool SetAllColors(const CLR_COLORSPEC& color) { return m_colors.SetAll(color, WMeshColors::kOpaque, m_context); }
    void GetAllNodesColors(std::vector<CLR_COLORSPEC>& colors) const;
    bool HasColor(const CLR_COLORSPEC& color) const;
    void ReplaceColor(const CLR_COLORSPEC& from, const CLR_COLORSPEC& to);
    /// Converts the colours of a type and palette to `model`; `Invalid` and `kNoPalette` match any.
    void ReplaceModel(ClrColorType type, ClrPaletteType palette, ClrColorType model, const ColorContext& context);
    bool IterateColors(const udi::ColorEditor& edit) { return m_colors.IterateColors(edit); }
    /// Keeps the changes for which `process` answers `S_OK`, and stops at its first failure, which is then the answer.
    /// Otherwise answers `S_OK` when any was kept, and `S_FALSE`.
    HRESULT ProcessAllColors(HRESULT (*process)(CLR_COLORSPEC&, const ColorContext&, void*),
                             const ColorContext& context, void* user);
    bool ApplyFXToAllColors(void (*effect)(CLR_COLORSPEC*, void*), void* user);

    bool InsertIntersectionCurve(int* index, bool horizontal, double position, bool reduce) override;
    bool InsertIntersectionOnMesh(double u, double v, WMeshCoord* where) override;
    bool InsertIntersectionOnCurve(const MESH_CURVE_POINT& at, double t, WMeshCoord* where) override;
    bool RemoveIntersection(WMeshCoord at) override;
    bool RemoveCurve(bool horizontal, int index) override;

    bool Write(AbstractFileStream* stream, int version, const TamClr::ColorArchiveContext& context) const override;
    bool Read(AbstractFileStream* stream, const TamClr::ColorArchiveContext& context) override;
    bool SaveIn(TamClr::OutputArchive& archive) const;
    bool LoadFrom(TamClr::InputArchive& archive);

protected:
    /// Whether the grid is complete and has a colour for every node.
    bool IsFullyColored() const;
    bool IsSmooth() const { return GetInterpolationMethod() == InterpolationMethod::Smooth; }

    WMeshColors m_colors;

private:
    static constexpr ClrColorType kRgb = ClrColorType::Rgb;
    static constexpr ClrColorType kCmyk = ClrColorType::Cmyk255;

    bool SampleImage(UDIIMG& image, const tagRECT& rect, const MATRIX& matrix, const CLR_COLORSPEC& outside);
    std::vector<WMeshCoord> Nodes(bool onlyEnabled) const;
    /// A line that the grid makes: its index, and where it lies between the lines on either side.
    struct NewLine {
        int index;
        double ratio;
    };
    /// Nothing where the grid makes no line: on a line that it has, or outside its border lines.
    std::optional<NewLine> FindNewLine(bool horizontal, double position) const;
    std::optional<WMeshColors> WithLine(const WMeshColors& colors, bool horizontal, const NewLine& line) const;
    bool InsertLineWithColors(int* index, bool horizontal, double position, bool reduce);
    /// Gives the grid `colors`, worked out before, once the mesh has made the line.
    bool InsertLineWithColors(int* index, bool horizontal, double position, bool reduce,
                              std::optional<WMeshColors> colors);
    bool WriteSettings(TamUtils::Serialization::OutputArchive& archive) const;
    bool ReadSettings(TamUtils::Serialization::InputArchive& archive);

    ColorContext m_context;
};
