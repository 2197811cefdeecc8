// The stored forms of a mesh.
#include <cstring>

#include "mesh/mesh_test.h"
#include "support/archive_bytes.h"

namespace mesh_test {
namespace {

WCoonsPatchMesh EditedMesh() {
    WCoonsPatchMesh mesh = MeshOver(CirclePath({}, 80000), {2, 2});
    PaintMotley(mesh);
    WMeshCoord added;
    mesh.InsertIntersectionOnMesh(0.3, 0.6, &added);
    mesh.InsertNodeOnCurve({1, 0, 3}, 0.4);
    mesh.SetColor({0, 1}, CLR_COLORSPEC::MakeCMYK255(10, 200, 30, 40), false);
    mesh.SetColor({1, 1}, NamedInk(u"Rust", CLR_COLORSPEC::MakeRGB(180, 70, 20)), false);
    mesh.SetOpacity({2, 2}, 128);
    return mesh;
}

Bytes Written(const WCoonsPatchMesh& mesh, int version = WMesh::kCurrentVersion) {
    unsigned char* buffer = nullptr;
    const int length = WriteMesh(&mesh, buffer, version, {});
    Bytes bytes(buffer, buffer + length);
    std::free(buffer);
    return bytes;
}

/// Reads the bytes as a record whose length field is true.
std::unique_ptr<WCoonsPatchMesh> Read(Bytes bytes) {
    const auto length = static_cast<int32_t>(bytes.size());
    std::memcpy(bytes.data(), &length, sizeof length);
    return std::unique_ptr<WCoonsPatchMesh>(ReadMesh(bytes.data(), {}));
}

TEST(MeshStorage, ARecordReadsBackToTheSameBytes) {
    const Bytes record = Written(EditedMesh());
    ASSERT_FALSE(record.empty());
    const auto mesh = Read(record);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(Written(*mesh), record);
    EXPECT_EQ(WMesh::ReadGridSize(record.data()).cx, 3);
    int opacity = 0;
    EXPECT_TRUE(mesh->GetOpacity({2, 2}, opacity));
    EXPECT_EQ(opacity, 128);
}

TEST(MeshStorage, OlderVersionsKeepTheGrid) {
    for (const int version : {120, 130}) {
        const auto mesh = Read(Written(EditedMesh(), version));
        ASSERT_TRUE(mesh) << version;
        EXPECT_EQ(mesh->GetVersion(), version);
        EXPECT_EQ(mesh->GetInterpolationMethod(), kLinear);
        ExpectWholeGrid(*mesh);
    }
}

TEST(MeshStorage, SurvivesAnArchive) {
    const WCoonsPatchMesh original = EditedMesh();
    WCoonsPatchMesh loaded(DefaultContext());
    ASSERT_EQ(LoadBytes(loaded, SavedBytes(original)), LoadOutcome::Loaded);
    EXPECT_EQ(Written(loaded), Written(original));
}

TEST(MeshStorage, DamagedRecordsGiveNothingOrAUsableMesh) {
    const Bytes record = Written(EditedMesh());
    for (size_t length = 4; length < record.size() / 2; length += 7)
        EXPECT_FALSE(Read({record.begin(), record.begin() + length})) << length;

    std::mt19937 random(1);
    for (int round = 0; round < 1500; ++round) {
        Bytes damaged = record;
        for (int i = 0; i <= round % 3; ++i)
            damaged[random() % damaged.size()] = round % 2 ? 0xFF : random();
        if (const auto mesh = Read(damaged)) {
            EXPECT_TRUE(RenderFormOf(*mesh)) << round;
        }
    }
}

}  // namespace
}  // namespace mesh_test
