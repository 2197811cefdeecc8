// Mesh records, which begin with their own length.
#include <cstring>
#include <memory>
#include <vector>

#include "harness/target.h"
#include "vekgfx/mesh/patch_mesh.h"
#include "vekplatform/color/color_archive.h"

VEKGFX_FUZZ_TARGET(mesh_record) {
    // The record must be as long as it says, so the length is that of the input.
    std::vector<unsigned char> record(sizeof(int32_t) + bytes.size());
    const auto length = static_cast<int32_t>(record.size());
    std::memcpy(record.data(), &length, sizeof length);
    if (!bytes.empty())
        std::memcpy(record.data() + sizeof length, bytes.data(), bytes.size());
    if (WCoonsPatchMesh* mesh = ReadMesh(record.data(), TamClr::ColorArchiveContext{}))
        UDIDeleteMesh(mesh);
}
