// The handle memory manager.
#include "vekplatform/memory/handle.h"

#include <gmock/gmock.h>

#include <thread>

#include "vekplatform/memory/block.h"

namespace {

using testing::ElementsAre;
using vek::LockedBlock;
using vek::OwnedBlock;

constexpr uint8_t kBytes[] = {1, 2, 3};

TEST(HandleMemory, HandleSurvivesFourBytesAndIsNoSmallIndex) {
    const OwnedBlock block = OwnedBlock::CopyOf(kBytes);
    const uint32_t value = vek::HandleToValue(block.get());
    // The top two bits are 01, so the value is at least 2^30 and cannot be mistaken for a small
    // index.
    EXPECT_EQ(value >> 30, 1u);
    EXPECT_THAT(LockedBlock(vek::HandleFromValue(value)).bytes(), ElementsAre(1, 2, 3));
}

TEST(HandleMemory, ResizingKeepsBytesZeroesNewOnesAndLeavesDuplicatesAlone) {
    const OwnedBlock block = OwnedBlock::CopyOf(kBytes);
    const OwnedBlock copy(MEMMANDuplicate(block.get()));
    // Shrinking drops the 3 for good: growing to 4 afterwards gives zeros, not the old byte.
    HMEM handle = MEMMANReAlloc(block.get(), 2);
    void* address = nullptr;
    ASSERT_TRUE(MEMMANReAllocLock(&handle, &address, 4));
    // A refused size must leave handle and address as the successful call set them.
    EXPECT_FALSE(MEMMANReAllocLock(&handle, &address, SIZE_MAX));
    EXPECT_EQ(handle, block.get());
    EXPECT_EQ(address, MEMMANLock(handle));
    EXPECT_THAT(LockedBlock(handle).bytes(), ElementsAre(1, 2, 0, 0));
    EXPECT_THAT(LockedBlock(copy.get()).bytes(), ElementsAre(1, 2, 3));
}

TEST(HandleMemory, ValuesThatAreNoLiveHandleAreRefused) {
    HMEM freed = nullptr;
    void* address = nullptr;
    ASSERT_TRUE(MEMMANAllocLock(&freed, &address, 8));
    EXPECT_TRUE(MEMMANFree(freed));
    // A block of the same size may take the freed one's place, and the old handle has to be
    // refused even then.
    const OwnedBlock later(MEMMANAlloc(8));
    // The low 32 bits are those of a live handle, so a check of these alone would accept it.
    const auto withHighBits = reinterpret_cast<HMEM>(reinterpret_cast<uintptr_t>(later.get()) | uintptr_t{1} << 40);

    for (const HMEM handle : {freed, HMEM{}, vek::HandleFromValue(7), withHighBits}) {
        EXPECT_FALSE(LockedBlock(handle));
        EXPECT_EQ(MEMMANDuplicate(handle), nullptr);
        EXPECT_EQ(MEMMANReAlloc(handle, 4), nullptr);
        EXPECT_FALSE(MEMMANUnlock(handle));
        EXPECT_FALSE(MEMMANFree(handle));
    }
}

TEST(HandleMemory, EmptyBlockIsLiveButHoldsNoRecord) {
    const OwnedBlock block(MEMMANAlloc(0));
    const LockedBlock locked(block.get());
    EXPECT_TRUE(locked);
    EXPECT_EQ(locked.as<uint32_t>(), nullptr);
}

TEST(HandleMemory, ThreadsKeepTheirOwnBlocksAndLeaveNone) {
    const size_t before = vek::LiveHandleCount();
    const auto churn = [](uint8_t mark) {
        OwnedBlock block;
        for (int i = 0; i < 2000; ++i) {
            // The assignment lets go of the block from the turn before, so blocks do not pile up.
            block = OwnedBlock::CopyOf({&mark, 1});
            ASSERT_EQ(LockedBlock(block.get()).bytes()[0], mark);
        }
    };
    { const std::jthread threads[] = {std::jthread(churn, 1), std::jthread(churn, 2), std::jthread(churn, 3)}; }
    // The jthreads joined at the end of their braces, so none of them still holds a block when the
    // count is taken.
    EXPECT_EQ(vek::LiveHandleCount(), before);
}

}  // namespace
