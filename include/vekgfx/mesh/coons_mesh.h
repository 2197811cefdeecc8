// What a mesh fill is drawn from: a flat list of Coons patches, and the plates that their colours ink.
#pragma once

#include <memory>
#include <optional>

#include "vekgfx/mesh/mesh_colors.h"
#include "vekplatform/raster/coons_patch.h"

struct FisheyeParams;
struct MATRIX;
struct TINT_LIST;
enum RIPType : uint32_t;

namespace VekGfx::mesh {
struct Cell;
}

/// Copies and derived forms share the arrays that they do not change. Those that are made here the caller deletes; they
/// are null when memory runs out. Plate indices leave the registration plate out.
class VEKGFX_API WCoonsMesh {
public:
    using ColorContext = ColorSystem::ColorContext;

    /// The range of the mesh's positions that a patch covers: u across the vertical curves, v across the horizontal.
    struct PatchUV {
        double startU;
        double endU;
        double startV;
        double endV;
    };

    WCoonsMesh* Clone() const;
    /// Empties the arrays and drops the plates.
    void Clear();

    std::span<const tagPOINT> GetPts() const { return m_points.view(); }
    /// One for each point.
    std::span<const CLR_COLORSPEC> GetClrs() const { return m_colors.view(); }
    /// One for each patch, and an end record.
    std::span<const PatchProperties> GetFlags() const { return m_flags.view(); }
    std::span<const PatchUV> GetUvs() const { return m_uvs.view(); }
    int GetNumPts() const { return static_cast<int>(GetPts().size()); }
    int GetNumClrs() const { return static_cast<int>(GetClrs().size()); }
    int GetNumFlags() const { return static_cast<int>(GetFlags().size()); }
    int GetNumUv() const { return static_cast<int>(GetUvs().size()); }
    /// -1 for an empty form.
    int GetNumPatches() const { return GetNumFlags() - 1; }
    /// This form's own points, to be moved.
    std::span<tagPOINT> EditPts() { return m_points.edit(); }

    /// Makes room for `across` by `up` patches of twelve points, without changing what the form holds. False when
    /// there is no memory for it.
    bool Reserve(int across, int up);
    /// Appends the patches of one cell, with colours in the space of `likeness`. When memory runs out the form is
    /// emptied, loses its plates and is to be discarded, and the answer is false.
    bool AppendComplexPatch(const VekGfx::mesh::Cell& cell, const PatchColors& colors, const CLR_COLORSPEC& likeness);

    /// Stores `Cmyk255` or `Rgb` and ignores other models. Answers the one before.
    ClrColorType SetRenderingColorModel(ClrColorType model);
    ClrColorType GetRenderingColorModel() const { return m_model; }

    // Plates.

    const WClrColorSpaceDeviceN* GetColorSpaceDeviceN() const { return m_space ? &*m_space : nullptr; }
    void SetColorSpaceDeviceN(WClrColorSpaceDeviceN space) { m_space = std::move(space); }
    void ClearDeviceNData() { m_space.reset(); }
    int GetNumPlates() const;
    bool HasSoftMaskPlate() const { return m_space && m_space->HasSoftMaskPlate(); }
    /// Whether it has any plate but the process plate.
    bool IsDeviceN() const;
    /// -1 when there is none.
    int GetPlateIndex(DeviceN_Plate_Type type) const;
    bool GetPlateType(unsigned int index, DeviceN_Plate_Type& type) const;
    /// With `pointColors` and `context` also gives, for each point, what it paints on that plate: the process colour,
    /// or the amount as a grey.
    bool GetPlateDetails(unsigned int index, DeviceN_Plate_Type& type, CLR_COLORSPEC& color,
                         std::vector<CLR_COLORSPEC>* pointColors = nullptr,
                         const ColorContext* context = nullptr) const;

    /// Stop at the first false, which is then the answer.
    bool IterateColors(const udi::ColorEditor& edit);
    bool IterateColors(const udi::ColorVisitor& visit) const;
    /// Replaces `colors` by those of the corners that each patch has of its own.
    void GetMeshCornerColors(std::vector<CLR_COLORSPEC>& colors) const;

    /// The mesh's positions under `point`; (-1, -1) and false for a miss.
    bool HitTest(TamMath::Vector2d& uv, const tagPOINT& point, const tagSIZE& tolerance) const;

    /// Null arguments change nothing. Null when a colour cannot be tinted.
    WCoonsMesh* GetTintedMesh(const TINT_LIST* tints, const ColorContext& context) const;
    WCoonsMesh* GetTransformedMesh(const MATRIX* matrix) const;
    WCoonsMesh* GetFisheyeMesh(const FisheyeParams* lens) const;

    /// Draws the part in `rect` into a new image for the caller. It gets no mask, and so shows no opacity.
    bool Rasterize(UDIIMG*& result, bool keepDeviceN, RIPType portType, const tagRECT& rect, const tagSIZE& size,
                   bool tiled, const ColorContext& context) const;

private:
    /// An array that is copied when one of those who share it changes it.
    template <typename Element>
    class SharedArray {
    public:
        std::span<const Element> view() const { return m_elements ? *m_elements : std::span<const Element>(); }

        std::vector<Element>& edit() {
            if (m_elements.use_count() != 1)
                m_elements = std::make_shared<std::vector<Element>>(view().begin(), view().end());
            return *m_elements;
        }

    private:
        std::shared_ptr<std::vector<Element>> m_elements;
    };

    int SpaceIndexOf(unsigned int index) const;

    SharedArray<tagPOINT> m_points;
    SharedArray<CLR_COLORSPEC> m_colors;
    SharedArray<PatchProperties> m_flags;
    SharedArray<PatchUV> m_uvs;
    ClrColorType m_model = ClrColorType::Cmyk255;
    std::optional<WClrColorSpaceDeviceN> m_space;
};
