// The stored form of a fountain.
//
// The main block holds what the oldest readers know: the stops, and the geometry as an angle, a padding and a centre
// offset. The extension holds the exact geometry and the blending of each stop. It comes second, against the usual
// order of blocks, because it has one entry for each stop of the main block.
#include <bit>
#include <cmath>
#include <limits>

#include "core/fill/fill_blocks.h"
#include "core/record_fields.h"
#include "vekgfx/core/fill/fountain.h"

using namespace VekGfx;

namespace {

/// The main block's values that count only in a file without the extension.
struct LegacySettings {
    int16_t padding = 0;
    int32_t angle = 0;
    tagPOINT centerOffset{};
    TovFountainFillBlendMode blendMode = TovFountainFillBlendMode::Direct;
    uint16_t rateFlag = 0;  ///< 0: the midpoint is centred. 1: it is moved. Any other value is a blend-rate method.
    int16_t midpoint = CLR_FOUNTCOLOR::kCenteredMidpoint;
};

/// A stored blend-rate method as it stands. Only 0 and 1 have names; any other value, which only another writer
/// stores, is kept so that the fountain is stored again as it came, and blends as the smooth method does.
ClrBlendRateMethod StoredBlendRateMethod(uint16_t stored) {
    return std::bit_cast<ClrBlendRateMethod>(stored);
}

void SaveMain(udi::OutputArchive& archive, const TOV_FOUNTAINFILL& fountain) {
    const int16_t midpoint = fountain.GetBlendRateValue();
    archive.Write(fountain.GetType(), fountain.GetScreenSpec(), fountain.GetPadding(), fountain.GetAngle());
    archive.Write(fountain.GetCenterOffsetX(), fountain.GetCenterOffsetY());
    archive.Write(fountain.GetNumSteps(), fountain.GetLegacyBlendMode());
    archive.Write(uint16_t{midpoint != CLR_FOUNTCOLOR::kCenteredMidpoint}, midpoint);

    archive.Check(fountain.GetNumColors() <= std::numeric_limits<uint16_t>::max());
    archive.Write(static_cast<uint16_t>(fountain.GetNumColors()));
    for (const CLR_FOUNTCOLOR& stop : fountain.GetColors()) {
        SaveNested(archive, stop.color);
        archive.Write(stop.position);
    }
}

void SaveExtension(udi::OutputArchive& archive, const TOV_FOUNTAINFILL& fountain) {
    const CLR_FOUNTCOLOR_ARRAY& stops = fountain.GetColors();
    archive.Write(fountain.GetOrigin().x, fountain.GetOrigin().y);
    SaveMatrix(archive, fountain.GetMatrix());
    archive.Write(fountain.GetFlags(), stops.GetROP(), stops.GetBlendRateAcceleration(), stops.GetBlendRateMethod());
    for (const CLR_FOUNTCOLOR& stop : stops)
        archive.Write(stop.opacity, stop.blendMode, stop.midpoint);
}

LegacySettings LoadMain(udi::InputArchive& archive, TOV_FOUNTAINFILL& fountain) {
    LegacySettings legacy;
    ClrFountainFillType type = fountain.GetType();
    int16_t steps = 0;
    uint16_t stopCount = 0;
    archive.Read(type, fountain.GetScreenSpec(), legacy.padding, legacy.angle, legacy.centerOffset);
    archive.Read(steps, legacy.blendMode, legacy.rateFlag, legacy.midpoint, stopCount);
    fountain.SetType(type);
    fountain.SetNumSteps(steps);

    CLR_FOUNTCOLOR_ARRAY& stops = fountain.GetColors();
    stops.SetSize(0);
    CLR_FOUNTCOLOR stop;
    while (stops.GetSize() < stopCount && LoadNested(archive, stop.color) && archive.Read(stop.position))
        stops.Append(stop.color, stop.position);
    return legacy;
}

void LoadExtension(udi::InputArchive& archive, TOV_FOUNTAINFILL& fountain) {
    TamMath::Vector2d origin;
    MATRIX matrix;
    archive.Read(origin.x, origin.y);
    LoadMatrix(archive, matrix);
    fountain.SetOrigin(origin);
    fountain.SetMatrix(std::isnan(matrix.m11) ? TamMath::IdentityMatrix : matrix);
    fountain.SetFlags(archive.ReadValue<uint16_t>());

    CLR_FOUNTCOLOR_ARRAY& stops = fountain.GetColors();
    stops.SetROP(archive.ReadValue<uint32_t>());
    stops.SetBlendRateAcceleration(archive.ReadValue<double>());
    stops.SetBlendRateMethod(StoredBlendRateMethod(archive.ReadValue<uint16_t>()));
    for (CLR_FOUNTCOLOR& stop : stops)
        archive.Read(stop.opacity, stop.blendMode, stop.midpoint);
}

void Apply(const LegacySettings& legacy, TOV_FOUNTAINFILL& fountain) {
    fountain.SetPadding(legacy.padding);
    fountain.SetAngle(legacy.angle);
    fountain.SetCenterOffsetX(legacy.centerOffset.x);
    fountain.SetCenterOffsetY(legacy.centerOffset.y);
    fountain.SetLegacyBlendMode(legacy.blendMode);
    fountain.SetBlendRateMethod(legacy.rateFlag <= 1 ? ClrBlendRateMethod::Linear
                                                     : StoredBlendRateMethod(legacy.rateFlag));
    fountain.SetBlendRateValue(legacy.rateFlag == 0 ? CLR_FOUNTCOLOR::kCenteredMidpoint : legacy.midpoint);
}

}  // namespace

bool TOV_FOUNTAINFILL::SaveIn(udi::OutputArchive& archive) const {
    archive.WriteBlock(kFillMainTag, [&] { SaveMain(archive, *this); });
    archive.WriteBlock(kFountainExtensionTag, [&] { SaveExtension(archive, *this); });
    return archive.WriteEndTag();
}

bool TOV_FOUNTAINFILL::LoadFrom(udi::InputArchive& archive) {
    Clear();
    LegacySettings legacy;
    bool extended = false;
    const auto readMain = [&] { legacy = LoadMain(archive, *this); };
    const auto readExtension = [&] {
        LoadExtension(archive, *this);
        extended = true;
    };
    LoadFillBlocks(archive, readMain, kFountainExtensionTag, readExtension);

    FilterDuplicates();
    if (!extended)
        Apply(legacy, *this);
    return archive.IsOK();
}
