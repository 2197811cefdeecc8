// The stored forms of a mesh.
#include <cstring>

#include "mesh/mesh_test.h"

namespace mesh_test {
namespace {

// Builds a mesh that differs from a fresh one in each way set here: an added crossing, a node
// between crossings, a CMYK colour, a named ink and a partial opacity. A field lost in storage
// then shows up in the comparisons below.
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

/// Reads the bytes as a record whose length field is true.
std::unique_ptr<WCoonsPatchMesh> Read(Bytes bytes) {
    // The true size goes over the first four bytes, so a cut or damaged record is judged by its
    // contents and not by a wrong length. The bytes must therefore number at least four. They are
    // taken by value, which leaves the caller's record unchanged, and the result is null when the
    // record is refused.
    const auto length = static_cast<int32_t>(bytes.size());
    std::memcpy(bytes.data(), &length, sizeof length);
    return std::unique_ptr<WCoonsPatchMesh>(ReadMesh(bytes.data(), {}));
}

TEST(MeshStorage, ARecordReadsBackToTheSameBytes) {
    const Bytes record = Written(EditedMesh());
    ASSERT_FALSE(record.empty());
    const auto mesh = Read(record);
    ASSERT_TRUE(mesh);
    // Comparing the rewritten bytes covers all that the record holds, without naming each
    // property.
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
        // The mesh keeps the version it was read with, and both versions come back with linear
        // interpolation in RGB at accuracy 9.
        EXPECT_EQ(mesh->GetVersion(), version);
        EXPECT_EQ(mesh->GetInterpolationMethod(), kLinear);
        EXPECT_EQ(mesh->GetInterpolationAccuracy(), 9);
        EXPECT_EQ(mesh->GetInterpolationColorModel(), ClrColorType::Rgb);
        ExpectWholeGrid(*mesh);
    }
}

/// One square cell with straight sides and twelve-byte colours, whose reds count the nodes.
Bytes HandMadeRecord() {
    // A line takes 70 bytes: version and node count (8), two points (16), two node types (2), two
    // grid coordinates (16), then three doubles and the direction (28). The offsets in
    // RefusesARecordThatIsNoGrid are counted from this layout and must move with it.
    const auto line = [](int32_t horizontal, int32_t index) {
        const auto ends = [=](int32_t across, int32_t along) {
            return horizontal ? Fields(0, across, along, across) : Fields(across, 0, across, along);
        };
        return Joined({Fields(150, 2), ends(500 * index, 500), Fields(uint8_t{0}, uint8_t{0x40}), ends(index, 1),
                       Fields(0.0, 1.0, 1.0 * index, horizontal)});
    };
    const auto color = [](uint8_t red) {
        CLR_COLORSPEC_125X legacy;
        CLR_COLORSPEC::MakeRGB(red, 0, 0).SaveIn12(legacy, DefaultContext());
        const auto bytes = legacy.ToBytes();
        return Bytes(bytes.begin(), bytes.end());
    };
    return Joined({Fields(0, 150, 2, 2), line(1, 0), line(1, 1), line(0, 0), line(0, 1),
                   Fields(1.0, 0.0, 0.0, 1.0, 0.0, 0.0), Fields(120, 2, 2), color(0), color(1), color(2), color(3),
                   Fields(1, 4, 3)});
}

TEST(MeshStorage, ReadsARecordMadeByHand) {
    const auto mesh = Read(HandMadeRecord());
    ASSERT_TRUE(mesh);
    ExpectWholeGrid(*mesh);
    EXPECT_EQ(GridPoint(*mesh, {1, 0}), (tagPOINT{500, 0}));
    EXPECT_EQ(GridPoint(*mesh, {0, 1}, false), (tagPOINT{0, 500}));
    EXPECT_EQ(mesh->GetCurves(true)[1].GetCurveValue(), 1);
    CLR_COLORSPEC color;
    mesh->GetColor({0, 1}, &color);
    // Colours are stored row by row: node {0, 1} is the third, whose red is 2.
    EXPECT_EQ(color, CLR_COLORSPEC::MakeRGB(2, 0, 0));
    // The record's last three numbers, 1, 4 and 3, come back as smooth interpolation, accuracy 4
    // and the CMYK255 model.
    EXPECT_EQ(mesh->GetInterpolationMethod(), WMesh::InterpolationMethod::Smooth);
    EXPECT_EQ(mesh->GetInterpolationAccuracy(), 4);
    EXPECT_EQ(mesh->GetInterpolationColorModel(), ClrColorType::Cmyk255);
}

TEST(MeshStorage, RefusesARecordThatIsNoGrid) {
    const struct {
        const char* fault;
        // Offsets count from the start of the record. The first line begins at 16, so its node
        // count is at 20, its second node type at 41 and its second grid coordinate at 50. That
        // coordinate is (1, 0): writing 0 over its column repeats the first crossing, and -1, -1
        // removes it.
        size_t offset;
        Bytes bytes;
    } cases[] = {
        {"too old", 4, Fields(89)},
        {"negative curve count", 8, Fields(-1)},
        {"huge node count", 20, Fields(INT32_MAX)},
        {"cubic without controls", 41, {0x80}},
        {"a crossing is missing", 50, Fields(-1, -1)},
        {"one curve is crossed twice", 50, Fields(0)},
        {"colour grid of another shape", 348, Fields(4, 1)},
    };
    for (const auto& [fault, offset, bytes] : cases) {
        Bytes record = HandMadeRecord();
        std::ranges::copy(bytes, record.begin() + offset);
        EXPECT_FALSE(Read(record)) << fault;
    }

    // In the archive a grid that lacks a curve, or the whole grid, is no mesh either: a curve slot left empty or
    // colours for nodes that no curves make would be passed on as a mesh that cannot be drawn.
    constexpr size_t kGridBlock = 2 * 8;
    constexpr size_t kFirstPresenceByte = 3 * 8 + 4;
    const struct {
        const char* fault;
        size_t offset;
        Bytes bytes;
    } archived[] = {
        {"a curve is not there", kFirstPresenceByte, {0}},
        {"the grid is a block of another version", kGridBlock, Fields(uint32_t{0xFFFFFFFF})},
    };
    for (const auto& [fault, offset, bytes] : archived) {
        Bytes archive = SavedBytes(EditedMesh());
        // Guards the offset: if the archive's layout shifts, this stops the test before it damages
        // some unrelated byte and passes for the wrong reason.
        ASSERT_EQ(archive[kFirstPresenceByte], 1);
        std::ranges::copy(bytes, archive.begin() + offset);
        WCoonsPatchMesh loaded(DefaultContext());
        EXPECT_EQ(LoadBytes(loaded, archive), LoadOutcome::Failed) << fault;
    }
}

TEST(MeshStorage, SurvivesAnArchive) {
    const WCoonsPatchMesh original = EditedMesh();
    WCoonsPatchMesh loaded(DefaultContext());
    ASSERT_EQ(LoadBytes(loaded, SavedBytes(original)), LoadOutcome::Loaded);
    EXPECT_EQ(Written(loaded), Written(original));
}

TEST(MeshStorage, AnArchiveWithoutTheMeshBlockGivesAnEmptyMeshAndReadsOn) {
    // A block of a lower version than the mesh's ends the search for it, and is left for whatever reads next.
    const Bytes archive = Joined({Block(0xFFFFFFFF, {Fields(uint32_t{7})}), SavedBytes(EditedMesh())});
    WCoonsPatchMesh loaded(DefaultContext());
    EXPECT_EQ(LoadBytes(loaded, archive), LoadOutcome::LeftBytesUnread);
    EXPECT_TRUE(loaded.GetCurves(true).empty());
    EXPECT_TRUE(loaded.GetCurves(false).empty());
    // Even an empty mesh must accept the request for a render form, and what comes back is
    // released through DeleteCoonsMesh, not with delete.
    const std::unique_ptr<WCoonsMesh, void (*)(WCoonsMesh*)> render(loaded.CreateCoonsMesh(false),
                                                                    &WCoonsPatchMesh::DeleteCoonsMesh);

    WCoonsPatchMesh cut(DefaultContext());
    // Two bytes end in the middle of a block's header, which is a failure and not merely an absent
    // mesh.
    EXPECT_EQ(LoadBytes(cut, Bytes{1, 2}), LoadOutcome::Failed);
}

TEST(MeshStorage, DamagedRecordsGiveNothingOrAUsableMesh) {
    const Bytes record = Written(EditedMesh());
    // Starts at 4 because Read writes a four-byte length, and tries cuts in the first half of the
    // record only.
    for (size_t length = 4; length < record.size() / 2; length += 7)
        EXPECT_FALSE(Read({record.begin(), record.begin() + length})) << length;

    // A fixed seed repeats the same damage on each run, so a failing round can be reproduced from
    // its number.
    std::mt19937 random(1);
    for (int round = 0; round < 1500; ++round) {
        // One to three bytes are hit, with 0xFF in odd rounds and random values in even ones;
        // round 5 writes 0xFF three times. A hit on the length is undone by Read.
        Bytes damaged = record;
        for (int i = 0; i <= round % 3; ++i)
            damaged[random() % damaged.size()] = round % 2 ? 0xFF : random();
        // Refusal is a valid outcome, but a mesh that is accepted must also yield a render form.
        if (const auto mesh = Read(damaged)) {
            EXPECT_TRUE(RenderFormOf(*mesh)) << round;
        }
    }
}

}  // namespace
}  // namespace mesh_test
