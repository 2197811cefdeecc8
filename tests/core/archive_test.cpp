// Pointer remappers, and the preferences that they and the rest of the engine read.
#include "vekgfx/core/archive.h"

#include <gtest/gtest.h>

#include "core/preferences.h"
#include "support/platform/failing_stream.h"
#include "vekgfx/core/preferences.h"
#include "vekplatform/host/scope_exit.h"
#include "vekplatform/io/byte_writer.h"

namespace {

using TamUtils::Guid;
using TamUtils::MemStream;
using TamUtils::Serialization::StreamIO;
using udi::MappedPtr;

// Writes pointers through the three remappers and reads them back, then checks how the persistent
// one hands out ids and how the raster resolution passes through the preference store. The
// preferences and their manager are shared by the whole process, so tests that change them put
// them back at the end.
constexpr auto kResource = MappedPtr::PtrType::Resource;

const void* At(uint64_t address) {
    return reinterpret_cast<const void*>(address);
}

TEST(PtrRemapper, EachStoresItsOwnForm) {
    udi::NoPtrRemapper none;
    udi::TransientPtrRemapper transient;
    udi::PersistentPtrRemapper persistent;
    const std::pair<udi::PtrRemapper*, uint64_t> cases[] = {
        {&none, 0x55667788}, {&transient, 0x1122334455667788}, {&persistent, 1}};
    for (const auto& [remapper, stored] : cases) {
        std::vector<uint8_t> bytes;
        StreamIO io(MemStream::CreateOnRef(bytes));
        udi::OutputArchiveVersioned output(*remapper, io, {}, 1900);
        EXPECT_TRUE(MappedPtr(At(0x1122334455667788), kResource).SaveIn(output));
        // Remappers store different numbers of bytes, so only as many as this one writes are
        // compared with the start of the 64-bit form.
        EXPECT_TRUE(
            std::ranges::equal(bytes, vek::ByteWriter().U64(stored).bytes().first(remapper->GetMappedPtrSize())));

        io.GetStream().Rewind();
        udi::InputArchive input(*remapper, io, {});
        MappedPtr loaded(input);
        // What comes back is the stored form, not always the address: the first remapper keeps the
        // low 32 bits, and the persistent one gives its id 1 as a pointer.
        EXPECT_EQ(loaded.pointer, At(stored));
        // Only one pointer was written, so the stream is at its end and a second load must fail.
        EXPECT_FALSE(loaded.LoadFrom(input));

        StreamIO broken(support::FailingStream(3));
        udi::OutputArchive failing(*remapper, broken, {});
        EXPECT_FALSE(MappedPtr(kResource).SaveIn(failing));
    }
}

TEST(PtrRemapper, PersistentIdsCountUpWithinEachKind) {
    udi::PersistentPtrRemapper remapper;
    EXPECT_EQ(remapper.RemapPtr(nullptr, {}, kResource), 0u);
    EXPECT_EQ(remapper.RemapPtr(At(80), Guid(1, 2, 3, {}), kResource), 1u);
    EXPECT_EQ(remapper.RemapPtr(At(16), {}, kResource), 2u);
    // A known pointer keeps its id of 1, even though it comes without its Guid this time. The
    // other kind below starts counting at 1 again for an address already used here.
    EXPECT_EQ(remapper.RemapPtr(At(80), {}, kResource), 1u);
    EXPECT_EQ(remapper.RemapPtr(At(16), {}, MappedPtr::PtrType{0}), 1u);
    EXPECT_EQ(remapper.RemapPtr(At(16), {}, MappedPtr::PtrType{6}), 0u);
}

TEST(PtrRemapper, StableIdsComeFromTheGuidAndAreNeverZeroOrTaken) {
    auto& stable = VekGfx::GetPreferences().useBinaryStableFormat;
    stable.SetValue(true);
    // The setting is global, and the guard also resets it when the test ends early.
    const vek::ScopeExit restore([&] { stable.SetValue(false); });

    const Guid guid("609317e5-366a-adaa-45e4-5e1ce7ff6a94");
    udi::PersistentPtrRemapper remapper;
    EXPECT_EQ(remapper.RemapPtr(At(8), guid, kResource), 0x133CB2CAu);
    // The id made from this Guid is taken by the first pointer, so the second one gets another.
    EXPECT_EQ(remapper.RemapPtr(At(16), guid, kResource), 0xE14CC198u);
    // An empty Guid gives nothing to derive an id from, so the running number is used; this is the
    // third pointer.
    EXPECT_EQ(remapper.RemapPtr(At(24), Guid(), kResource), 3u);
    EXPECT_EQ(remapper.RemapPtr(At(32), {}, kResource), 4u);
}

TEST(Preferences, TheRasterResolutionIsWrittenBackAndReadAgain) {
    CAppPrefManager& manager = CAppPrefManager::GetInstance();
    EXPECT_EQ(UDIGetRasterDPI(), 300);
    // The setter takes a signed number, but the preference is unsigned: -1294967296 + 2^32 =
    // 3000000000. The store keeps the signed text, and the value is read back as unsigned further
    // down.
    UDISetRasterDPI(-1294967296);
    manager.DetachAll(true);
    EXPECT_EQ(manager.GetStore().GetText(u"Rendering/RasterizationDPI"), u"-1294967296");

    // While the preferences are detached, setting has no effect and reading gives the default of
    // 300.
    UDISetRasterDPI(72);
    EXPECT_EQ(UDIGetRasterDPI(), 300);
    manager.AttachAll();
    EXPECT_EQ(VekGfx::GetPreferences().rasterizationDpi.GetValue(), 3'000'000'000u);
    manager.GetStore().SetText(u"Rendering/RasterizationDPI", std::nullopt);
}

}  // namespace
