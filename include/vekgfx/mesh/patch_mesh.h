// The mesh fill that documents hold: a coloured mesh that can make its render form.
#pragma once

#include "vekgfx/mesh/colored_mesh.h"

class VEKGFX_API WCoonsPatchMesh final : public WColoredMesh {
public:
    using WColoredMesh::WColoredMesh;

    /// A new render form in display coordinates, which the caller deletes; with `forDisplay` in the monitor's colours.
    /// Null when curves and colours do not make a whole grid.
    WCoonsMesh* CreateCoonsMesh(bool forDisplay) const;
    /// Deletes such a render form. Takes null.
    static void DeleteCoonsMesh(WCoonsMesh* renderForm);

    /// Without a render form it makes one. On a far border that part of the cell is -1.
    bool HitTestMesh(const tagPOINT& point, const tagSIZE& tolerance, WMeshCoord& cell, TamMath::Vector2d& uv,
                     const WCoonsMesh* renderForm) const override;

    /// Cuts each cell by the interpolation accuracy, so that linear interpolation looks like the smooth one.
    /// False, with nothing changed, when the mesh is linear already or would get more than a million nodes.
    bool ConvertToLinearApproximation();
    /// Lays a grid line through every ordinary node, so that each cell is one patch.
    bool SplitAtFreeNodes();

    bool SaveIn(TamClr::OutputArchive& archive) const;
    bool LoadFrom(TamClr::InputArchive& archive);
};

/// The arguments of `WMesh::AddCurve`.
struct WMeshCurveData {
    const tagPOINT* points = nullptr;
    const NODETYPE* nodeTypes = nullptr;
    const int* gridFlags = nullptr;
    const double* parameters = nullptr;
    int32_t count = 0;
    double position = 0;
    int32_t horizontal = 0;
};

/// A linear mesh of `cells` from its curves and its node colours, row by row, for the caller to delete with
/// UDIDeleteMesh. Null when they do not make that grid.
VEKGFX_API WCoonsPatchMesh* UDICreateMesh(tagSIZE cells, const WMeshCurveData* curves, unsigned int curveCount,
                                          const CLR_COLORSPEC* colors, unsigned int colorCount,
                                          const ColorSystem::ColorContext& context);
/// Deletes a mesh of UDICreateMesh or ReadMesh. Takes null.
VEKGFX_API void UDIDeleteMesh(WCoonsPatchMesh* mesh);

/// Writes the stream record, which begins with its own length, into a buffer that the caller frees with `free`.
/// Answers that length, or 0 with a null buffer.
VEKGFX_API int WriteMesh(const WCoonsPatchMesh* mesh, unsigned char*& buffer, int version,
                         const TamClr::ColorArchiveContext& context);

/// The mesh of a record, which must be as long as it says, for the caller to delete with UDIDeleteMesh. Null when it
/// is damaged; empty for a length below 1.
VEKGFX_API WCoonsPatchMesh* ReadMesh(const unsigned char* record, const TamClr::ColorArchiveContext& context);
