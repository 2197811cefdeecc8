// Mesh fills of the classic display list, which only the 32-bit form stores.
//
// A mesh record holds its bundle, its contour, its box and the mesh in the mesh's own stream form. A record that the
// writer could also draw for readers without meshes is followed by that image and the poly-curve of its outline:
// the reader marks both, so that the player reads them without drawing them.
#include <cstring>

#include "displaylist/play/reader.h"
#include "vekgfx/mesh/patch_mesh.h"
#include "vekplatform/color/color_archive.h"

namespace {

using namespace budi::mesh_tags;

/// The low bits of an outline's type word that give its kind.
constexpr uint16_t kOutlineKindBits = 0x0F;

}  // namespace

void BUDIMeshRecord::Deleter::operator()(WCoonsPatchMesh* mesh) const {
    delete mesh;
}

UDI_RC CBUDIReader::ReadMeshObject(BUDIMeshRecord& record) {
    m_skipNextImage = false;
    m_skipNextPolyCurve = false;
    if (!IsTagged())
        return UDIRC_IOERROR;
    record = {};
    const UDI_RC result = ReadTags([&](uint8_t id) {
        switch (id) {
            case kTagMeshBundle: return FromResult(ReadAttributeBundle(record.attributes));
            case kTagMeshContour: return FromResult(ReadPolyCurveData(record.points, record.nodeTypes));
            case kTagMeshBody: {
                uint32_t size = 0;
                if (m_input.ReadU32(size) != UDIRC_OK || !CanRead(size, 1))
                    return TagResult::kFailed;
                std::vector<unsigned char> bytes(size);
                if (!m_input.Read(bytes.data(), bytes.size()))
                    return TagResult::kFailed;
                // The stream form begins with its own length, which must lie within the bytes read.
                uint32_t stated = 0;
                if (bytes.size() < sizeof(stated))
                    return TagResult::kFailed;
                std::memcpy(&stated, bytes.data(), sizeof(stated));
                if (stated > bytes.size())
                    return TagResult::kFailed;
                const TamClr::ColorArchiveContext context{
                    &ColorSystem::ColorContext::GetApplicationDefaultColorContext(), nullptr};
                record.mesh.reset(ReadMesh(bytes.data(), context));
                return record.mesh ? TagResult::kRead : TagResult::kFailed;
            }
            case kTagMeshStandIns: {
                m_skipNextImage = true;
                const TOV_OUTLINE* outline = record.attributes ? record.attributes->outline.get() : nullptr;
                m_skipNextPolyCurve = !outline || (outline->type & kOutlineKindBits) != kOutlineNone;
                return TagResult::kRead;
            }
            case kTagMeshBox: return FromResult(ReadRect(record.box));
            default: return TagResult::kUnknown;
        }
    });
    // A mesh record cannot be drawn without its bundle and its mesh.
    if (result != UDIRC_OK || !record.attributes || !record.mesh) {
        record = {};
        m_skipNextImage = false;
        m_skipNextPolyCurve = false;
        return UDIRC_IOERROR;
    }
    return UDIRC_OK;
}
