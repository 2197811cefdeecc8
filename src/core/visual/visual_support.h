// What the classes of visual effects share: the blocks of their stored form, and the way they send a shape.
#pragma once

#include <cstdint>

#include "core/record_fields.h"
#include "vekgfx/port/result.h"
#include "vekplatform/curve/path_view.h"

class IUDI;
struct DISPATTRIB;
struct TOV_OUTLINE;

namespace VekGfx {

inline constexpr uint32_t kVisualGeneratedTag = 3;
inline constexpr uint32_t kVisualSettingsTag = 2;
inline constexpr uint32_t kVisualRecordTag = 1;

template <class WriteSettings, class Record>
bool SaveVisual(udi::OutputArchive& archive, bool generatedBySimple, WriteSettings&& writeSettings,
                const Record& record) {
    archive.WriteBlock(kVisualGeneratedTag, [&] { archive.Write(generatedBySimple); });
    archive.WriteBlock(kVisualSettingsTag, writeSettings);
    archive.WriteBlock(kVisualRecordTag, [&] { SaveNested(archive, record); });
    return archive.WriteEndTag();
}

template <class ReadSettings, class Record>
bool LoadVisual(udi::InputArchive& archive, bool& generatedBySimple, ReadSettings&& readSettings, Record& record) {
    if (archive.BeginTag(kVisualGeneratedTag))
        archive.Read(generatedBySimple);
    if (archive.BeginTag(kVisualSettingsTag))
        readSettings();
    if (archive.BeginTag(kVisualRecordTag))
        LoadNested(archive, record);
    archive.BeginTag(TamUtils::Serialization::kEndTag);
    return archive.IsOK();
}

inline MATRIX MatrixOrIdentity(const MATRIX* matrix) {
    return matrix ? *matrix : TamMath::IdentityMatrix;
}

/// The box of `path` stroked with `outline`; `UDIRC_FAILED` when it cannot be stroked.
UDI_RC GetStrokeBox(const TOV_OUTLINE& outline, vek::PathView path, tagRECT& box);

/// Sends `path` as a poly-curve to the child of `port`.
UDI_RC SendLayerDown(IUDI& port, DISPATTRIB& layer, vek::PathView path, tagRECT* bbox, tagRECT* bbox2);

}  // namespace VekGfx
