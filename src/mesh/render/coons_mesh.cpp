/*
 * Answers questions about a mesh of Coons patches that is ready to draw, and makes altered copies
 * of it. Points, colours, flags and UV ranges lie in separate lists that are walked in step, with
 * one UV range for each patch. Plate queries go through `SpaceIndexOf`, because callers count
 * plates without the registration plate while the colour space includes it. The tinted,
 * transformed and fisheye versions work on a copy that the caller owns, and give null on failure.
 */
#include "vekgfx/mesh/coons_mesh.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "port/guarded.h"
#include "vekgfx/core/fisheye.h"
#include "vekplatform/color/convert.h"
#include "vekplatform/color/tint.h"
#include "vekplatform/math/matrix.h"

using ColorSystem::ColorContext;

namespace {

/// What `color` paints on one plate of `space`.
std::optional<CLR_COLORSPEC> PaintOnPlate(CLR_COLORSPEC color, const WClrColorSpaceDeviceN& space, int plate,
                                          const ColorContext& context) {
    // `color` is a copy, so converting it in place leaves the mesh's colour alone.
    if (!WClrConvert::ConvertToDeviceN(color, space, context))
        return std::nullopt;
    const WClrColorDeviceN& inks = *color.GetDeviceN();
    if (space.GetColorPlates()[plate].type == DeviceN_Plate_Type::Process)
        return inks.GetProcessColor();
    // Scales the ink from its plate's own range to 0–255: 40 out of 100 becomes 102.
    return CLR_COLORSPEC::MakeGRAY(static_cast<uint8_t>(inks.GetComponent(plate) * 255 / inks.GetPlateDivisor(plate)));
}

}  // namespace

void WCoonsMesh::Clear() {
    // The rendering model is a setting, not content, so it outlives the reset.
    const ClrColorType model = m_model;
    *this = {};
    m_model = model;
}

WCoonsMesh* WCoonsMesh::Clone() const {
    return VekGfx::GuardedOr<WCoonsMesh*>(nullptr, [&] { return new WCoonsMesh(*this); });
}

bool WCoonsMesh::Reserve(int across, int up) {
    if (across <= 0 || up <= 0)
        return true;
    // Widened before multiplying, so that a large grid does not overflow `int`. Twelve points and
    // colours per patch is what a whole patch needs.
    const auto patches = static_cast<size_t>(across) * static_cast<size_t>(up);
    return VekGfx::GuardedOr(false, [&] {
        m_points.edit().reserve(12 * patches);
        m_colors.edit().reserve(12 * patches);
        m_flags.edit().reserve(2 * patches);
        m_uvs.edit().reserve(patches);
        return true;
    });
}

ClrColorType WCoonsMesh::SetRenderingColorModel(ClrColorType model) {
    const bool allowed = model == ClrColorType::Cmyk255 || model == ClrColorType::Rgb;
    // Answers the previous model on success. A refused model changes nothing and gets the present
    // one, so the answer alone does not show a refusal.
    return allowed ? std::exchange(m_model, model) : m_model;
}

int WCoonsMesh::GetNumPlates() const {
    return m_space ? m_space->GetNumPlates() - m_space->HasColorPlate(DeviceN_Plate_Type::Registration) : 0;
}

/// The index in the space of a plate that exists.
int WCoonsMesh::SpaceIndexOf(unsigned int index) const {
    const int registration = m_space ? m_space->GetColorPlateIndex(DeviceN_Plate_Type::Registration) : -1;
    const auto plate = static_cast<int>(index);
    // With the registration plate at 2, indices 0 and 1 stay as they are and 2 becomes 3.
    return registration >= 0 && registration <= plate ? plate + 1 : plate;
}

bool WCoonsMesh::IsDeviceN() const {
    // A space whose only plate, registration aside, is the process plate does not count as
    // DeviceN.
    return m_space &&
           (GetNumPlates() > 1 || (GetNumPlates() == 1 && !m_space->HasColorPlate(DeviceN_Plate_Type::Process)));
}

int WCoonsMesh::GetPlateIndex(DeviceN_Plate_Type type) const {
    if (!m_space)
        return -1;
    // Runs over the callers' indices, so asking for the registration plate gives -1 even when the
    // space has one.
    for (int index = 0; index < GetNumPlates(); ++index) {
        if (m_space->GetColorPlates()[SpaceIndexOf(index)].type == type)
            return index;
    }
    return -1;
}

bool WCoonsMesh::GetPlateType(unsigned int index, DeviceN_Plate_Type& type) const {
    CLR_COLORSPEC color;
    return GetPlateDetails(index, type, color);
}

bool WCoonsMesh::GetPlateDetails(unsigned int index, DeviceN_Plate_Type& type, CLR_COLORSPEC& color,
                                 std::vector<CLR_COLORSPEC>* pointColors, const ColorContext* context) const {
    return VekGfx::GuardedOr(false, [&] {
        if (!m_space || index >= static_cast<unsigned int>(GetNumPlates()) ||
            !m_space->GetPlate(SpaceIndexOf(index), type, color))
            return false;
        if (!pointColors || !context)
            return true;

        // Gathered aside, so a colour that cannot be converted leaves `pointColors` untouched.
        // `type` and `color` have been filled in by then.
        std::vector<CLR_COLORSPEC> paints;
        for (const CLR_COLORSPEC& pointColor : GetClrs()) {
            std::optional<CLR_COLORSPEC> paint = PaintOnPlate(pointColor, *m_space, SpaceIndexOf(index), *context);
            if (!paint)
                return false;
            paints.push_back(std::move(*paint));
        }
        *pointColors = std::move(paints);
        return true;
    });
}

bool WCoonsMesh::IterateColors(const udi::ColorEditor& edit) {
    // Stops at the first colour the editor refuses; those before it stay edited.
    return std::ranges::all_of(m_colors.edit(), [&](CLR_COLORSPEC& color) { return edit(color); });
}

bool WCoonsMesh::IterateColors(const udi::ColorVisitor& visit) const {
    return std::ranges::all_of(GetClrs(), [&](const CLR_COLORSPEC& color) { return visit(color); });
}

void WCoonsMesh::GetMeshCornerColors(std::vector<CLR_COLORSPEC>& colors) const {
    colors.clear();
    const CLR_COLORSPEC* next = GetClrs().data();
    // A whole patch has 12 colours and a continuing one 8, as it shares an edge. A whole patch
    // followed by a continuing one yields colours 0, 3, 6, 9, 14 and 17. Only as many flags are
    // read as there are UV ranges.
    for (const PatchProperties& patch : GetFlags().first(GetUvs().size())) {
        if (patch.kind == PatchKind::Whole) {
            colors.insert(colors.end(), {next[0], next[3]});
            next += 4;
        }
        colors.insert(colors.end(), {next[2], next[5]});
        next += 8;
    }
}

bool WCoonsMesh::HitTest(TamMath::Vector2d& uv, const tagPOINT& point, const tagSIZE& tolerance) const {
    // What the caller sees on a miss.
    uv = {-1, -1};
    TamMath::Vector2d inPatch;
    int patch = -1;
    if (!RIPCoonsPatchHitTest(inPatch, patch, point, tolerance, GetPts(), GetFlags()) || patch < 0 ||
        patch >= std::ssize(GetUvs()))
        return false;
    const PatchUV& range = GetUvs()[patch];
    // Maps the place within the patch to the patch's share of the mesh: halfway across a range
    // from 0.25 to 0.5 is 0.375.
    uv = {std::lerp(range.startU, range.endU, inPatch.x), std::lerp(range.startV, range.endV, inPatch.y)};
    return true;
}

WCoonsMesh* WCoonsMesh::GetTintedMesh(const TINT_LIST* tints, const ColorContext& context) const {
    return VekGfx::GuardedOr<WCoonsMesh*>(nullptr, [&] {
        auto tinted = std::make_unique<WCoonsMesh>(*this);
        const auto apply = [&](CLR_COLORSPEC& color) {
            // The source is a separate copy because the result is written over the same colour.
            return TNTApplyTintListToCS(tints, CLR_COLORSPEC(color), color, context);
        };
        // Without tints the result is a plain copy. If one colour cannot be tinted the copy is
        // discarded, so no half-tinted mesh gets out.
        return !tints || tinted->IterateColors(udi::ColorEditor(apply)) ? tinted.release() : nullptr;
    });
}

WCoonsMesh* WCoonsMesh::GetTransformedMesh(const MATRIX* matrix) const {
    return VekGfx::GuardedOr<WCoonsMesh*>(nullptr, [&] {
        auto transformed = std::make_unique<WCoonsMesh>(*this);
        if (matrix)
            UTLTransformPoint(transformed->EditPts(), *matrix);
        return transformed.release();
    });
}

WCoonsMesh* WCoonsMesh::GetFisheyeMesh(const FisheyeParams* lens) const {
    return VekGfx::GuardedOr<WCoonsMesh*>(nullptr, [&] {
        auto bent = std::make_unique<WCoonsMesh>(*this);
        // Without a lens the caller still gets a copy of its own, as `GetTransformedMesh` gives
        // without a matrix.
        if (lens) {
            const std::span<tagPOINT> points = bent->EditPts();
            FisheyeTransform(lens, points.data(), static_cast<unsigned int>(points.size()));
        }
        return bent.release();
    });
}
