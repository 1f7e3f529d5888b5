// The pages of slices no longer sampled moved under the slices read next: which ones move, which
// stay, and that a page moved keeps what it held (so it was moved, not made afresh).
#include "document/engine/slab_page_recycler.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/virtual_memory.h"

namespace {

constexpr size_t kUnit = kHugePageBytes;
constexpr size_t kSlice = kUnit * 3 / 2;  // slices straddle the units
constexpr int kSlices = 5;                // 7.5 units: units 0..6 whole, 7 half

class SlabPageRecyclerTest : public ::testing::Test {
protected:
    void SetUp() override {
        block_ = static_cast<uint8_t*>(VirtualAllocBlock(kSlice * kSlices));
        ASSERT_NE(block_, nullptr);
    }
    void TearDown() override { VirtualFreeBlock(block_); }

    uint8_t* Unit(int k) const { return block_ + size_t(k) * kUnit; }
    bool Resident(int k) const { return PagesResident(Unit(k), kUnit); }
    void ReadSlice(int s) { std::memset(block_ + size_t(s) * kSlice, 10 + s, kSlice); }

    uint8_t* block_ = nullptr;
};

TEST_F(SlabPageRecyclerTest, ReleasedWholeUnitsMoveUnderTheUntouchedUnitsOfTheNextSlices) {
    SlabPageRecycler recycler(block_, kSlice * kSlices, kSlice, kSlices);
    ReadSlice(0);
    ReadSlice(1);  // units 0, 1 and 2 touched
    ASSERT_TRUE(Resident(0));
    ASSERT_FALSE(Resident(3));

    // Slice 2 starts units 3 and 4; released slice 0 frees unit 0 only (unit 1 holds slice 1).
    recycler.Release(1);
    EXPECT_FALSE(recycler.Covers(2, 3));
    recycler.Prepare(2, 3);
    EXPECT_FALSE(Resident(0));
    EXPECT_TRUE(Resident(3));
    EXPECT_EQ(Unit(3)[0], 10);  // slice 0's byte, moved along with its page
    EXPECT_EQ(Unit(3)[kUnit - 1], 10);
    EXPECT_FALSE(Resident(4));  // nothing left to move: a fresh unit
    EXPECT_EQ(Unit(0)[0], 0);   // the moved-away unit reads as fresh memory
    ReadSlice(2);

    // Slice 3 starts unit 5 (unit 4 was prepared with slice 2); units 1 and 2 are free now.
    EXPECT_FALSE(recycler.Covers(3, 4));
    recycler.Release(3);
    EXPECT_TRUE(recycler.Covers(3, 4));
    EXPECT_TRUE(recycler.Covers(3, 5));  // units 5, 6: units 1 and 2 are there for them
    recycler.Prepare(3, 5);
    EXPECT_FALSE(Resident(1));
    EXPECT_EQ(Unit(5)[0], 10);  // unit 1 held the end of slice 0
    EXPECT_FALSE(Resident(2));
    EXPECT_EQ(Unit(6)[0], 11);  // unit 2 held slice 1
    // The half unit past the block's whole ones is never a target.
    EXPECT_FALSE(Resident(7));
}

// Released past the slices read, only units below the reading serve; a unit that has its page
// already (a block used again) is neither a target nor taken.
TEST_F(SlabPageRecyclerTest, TouchedUnitsAndUnitsOfUnreadSlicesStayPut) {
    SlabPageRecycler recycler(block_, kSlice * kSlices, kSlice, kSlices);
    ReadSlice(0);
    ReadSlice(1);
    Unit(3)[0] = 7;
    recycler.Release(kSlices);
    EXPECT_TRUE(recycler.Covers(2, 4));  // units 4 and 5 wanted, units 0 to 2 free
    recycler.Prepare(2, 4);
    EXPECT_EQ(Unit(3)[0], 7);
    EXPECT_EQ(Unit(4)[0], 10);  // from unit 0
    EXPECT_EQ(Unit(5)[0], 10);  // from unit 1, which began with the end of slice 0
    EXPECT_TRUE(Resident(2));   // not needed
    EXPECT_FALSE(Resident(6));
}

TEST_F(SlabPageRecyclerTest, ABlockNotOnAHugePageIsLeftAlone) {
    SlabPageRecycler recycler(block_ + 4096, kSlice * kSlices - 4096, kSlice, kSlices - 1);
    ReadSlice(0);
    ReadSlice(1);
    recycler.Release(kSlices);
    EXPECT_FALSE(recycler.Covers(2, 3));
    recycler.Prepare(2, 3);
    EXPECT_TRUE(Resident(0));
    EXPECT_FALSE(Resident(4));
}

}  // namespace
