// Creating, growing and converting VOI lists.
#include <gtest/gtest.h>

#include <algorithm>

#include "document/engine/voi_list_ops.h"

namespace {

struct Box {
    int x, y, z, w, h, d;
    bool operator==(const Box&) const = default;
};

Box At(const VoiList& list, int i) {
    const VoiRecord& v = list.pVoi[i];
    return {v.xStart, v.yStart, v.zStart, v.nWidth, v.nHeight, v.nSlices};
}

// A list over a volume of `cur` voxels, `global` at full resolution, voxels `pixel` micrometres.
struct OwnedList {
    VoiList list{};
    OwnedList(int cur, int global, int down, float pixel, std::vector<Box> boxes = {}) {
        list.nCurWidth = list.nCurHeight = cur;
        list.nCurSlices = cur / 2;
        list.nGlobalWidth = list.nGlobalHeight = global;
        list.nGlobalSlices = global / 2;
        list.iDownX = list.iDownY = list.iDownZ = down;
        list.iSeqStep = 1;
        list.fPixelX = list.fPixelY = list.fPixelZ = pixel;
        // Without boxes no records are allocated and pVoi stays null. The tests with unusable
        // geometry depend on this, since ResizeVoiArray would fail here.
        if (boxes.empty()) return;
        EXPECT_EQ(ResizeVoiArray(list, int(boxes.size())), int(boxes.size()));
        for (size_t i = 0; i < boxes.size(); ++i) {
            const Box& b = boxes[i];
            // Type 7 and label L are marks that let a test see whether a copy carries them along.
            list.pVoi[i] = VoiRecord{b.x, b.y, b.z, b.w, b.h, b.d, 7, 0, "L"};
        }
        list.nVoi = int32_t(boxes.size());
    }
    ~OwnedList() { ReleaseVoiList(list); }
};

TEST(VoiListOps, InitTakesTheGeometryAndAllocatesZeroedRecords) {
    OwnedList geometry(100, 200, 2, 5.0f);
    VoiList list{};
    EXPECT_EQ(InitVoiList(list, 5, &geometry.list), 5);
    EXPECT_EQ(list.nCapacity, 5);
    EXPECT_EQ(list.nVoi, 0);
    EXPECT_EQ(list.nGlobalWidth, 200);
    EXPECT_EQ(list.iDownZ, 2);
    EXPECT_TRUE(std::all_of(list.pVoi, list.pVoi + 5, [](const VoiRecord& r) {
        return r.nWidth == 0 && r.szLabel[0] == 0;
    }));
    // A count of 0 leaves no records, and without a geometry the old one is cleared as well. A
    // negative count acts like 0.
    EXPECT_EQ(InitVoiList(list, 0, nullptr), 0);
    EXPECT_EQ(list.pVoi, nullptr);
    EXPECT_EQ(list.nGlobalWidth, 0);
    EXPECT_EQ(InitVoiList(list, -3, nullptr), 0);
}

TEST(VoiListOps, ResizeRefusesAListWithoutSaneGeometry) {
    struct Case {
        int cur, global;
    };
    // The current width must be above 0 and no larger than the full width: 101 voxels cannot come
    // from 100.
    for (Case c : {Case{0, 100}, Case{101, 100}}) {
        OwnedList l(c.cur, c.global, 1, 1.0f);
        EXPECT_EQ(ResizeVoiArray(l.list, 8), -1) << c.cur;
        EXPECT_EQ(l.list.pVoi, nullptr);
    }
    OwnedList counted(10, 10, 1, 1.0f);
    counted.list.nVoi = 2;  // VOIs counted but no records
    EXPECT_EQ(ResizeVoiArray(counted.list, 8), -1);
    // Set back so that the destructor gets a list whose count agrees with its records.
    counted.list.nVoi = 0;
}

TEST(VoiListOps, GrowingKeepsTheVoisAndZeroesTheNewSlots) {
    OwnedList l(100, 100, 1, 1.0f);
    ASSERT_EQ(ResizeVoiArray(l.list, 64), 64);
    for (int i = 0; i < 3; ++i) l.list.pVoi[i] = VoiRecord{i, i, i, 5, 5, 5, 0, 0, "V"};
    l.list.nVoi = 3;
    // The number is added to an array that exists, 64 + 64 = 128. The result is then 0, while the
    // first allocation returned 64, so 0 is no failure here; a refusal gives -1.
    EXPECT_EQ(ResizeVoiArray(l.list, 64), 0);
    EXPECT_EQ(l.list.nCapacity, 128);
    EXPECT_EQ(At(l.list, 2), (Box{2, 2, 2, 5, 5, 5}));
    EXPECT_STREQ(l.list.pVoi[1].szLabel, "V");
    EXPECT_TRUE(std::all_of(l.list.pVoi + 3, l.list.pVoi + 128,
                            [](const VoiRecord& r) { return r.nWidth == 0 && r.xStart == 0; }));
}

TEST(VoiListOps, CopyIntoAZeroedListTakesGeometryAndRecordsUnchanged) {
    OwnedList source(100, 200, 2, 5.0f, {{10, 20, 5, 30, 40, 10}});
    VoiList target{};
    ASSERT_EQ(CopyVoiList(source.list, target), 1);
    EXPECT_EQ(At(target, 0), (Box{10, 20, 5, 30, 40, 10}));
    EXPECT_EQ(target.nGlobalWidth, 200);
    EXPECT_EQ(target.iDownX, 2);
    // The target gets room for 64 records though a single one is copied.
    EXPECT_EQ(target.nCapacity, 64);
    EXPECT_EQ(target.pVoi[0].iType, 7);
    EXPECT_STREQ(target.pVoi[0].szLabel, "L");
    ReleaseVoiList(target);
}

TEST(VoiListOps, CopyConvertsByFactorsOrByVoxelSizes) {
    // Same dataset, target down-sampled by 2.
    OwnedList bySource(400, 400, 1, 10.0f, {{100, 100, 50, 40, 40, 20}});
    // The full size is the same and the voxel sizes differ slightly, 10 against 10.05. That must
    // not disturb the result: 100 / 2 = 50 exactly.
    OwnedList byTarget(200, 400, 2, 10.05f);
    ASSERT_EQ(CopyVoiList(bySource.list, byTarget.list), 1);
    EXPECT_EQ(At(byTarget.list, 0), (Box{50, 50, 25, 20, 20, 10}));

    // Another dataset: the VOI keeps its place in micrometres, 300 x 10 um = 600 x 5 um.
    OwnedList physical(1000, 1000, 1, 10.0f, {{300, 300, 100, 50, 50, 20}});
    // The width 1000 equals that of the source, so equal voxel counts alone must not pass for the
    // same dataset. The voxel size 5 against 10 still has to double the numbers.
    for (int width : {2000, 1000}) {
        OwnedList target(width, width, 1, 5.0f);
        ASSERT_EQ(CopyVoiList(physical.list, target.list), 1) << width;
        EXPECT_EQ(At(target.list, 0), (Box{600, 600, 200, 100, 100, 40})) << width;
    }
    // A down-sampled source: its voxels are larger.
    OwnedList coarse(500, 1000, 2, 10.0f, {{150, 150, 50, 25, 25, 10}});
    // The voxel size is that of full resolution, so the source's factor comes on top: 150 x 2 x 10
    // / 5 = 600.
    OwnedList fine(2000, 2000, 1, 5.0f);
    ASSERT_EQ(CopyVoiList(coarse.list, fine.list), 1);
    EXPECT_EQ(At(fine.list, 0), (Box{600, 600, 200, 100, 100, 40}));

    // A list file that states no voxel size: its VOIs are in the volume's voxels, not emptied.
    OwnedList unsized(1000, 1000, 1, 0.0f, {{300, 300, 100, 50, 50, 20}});
    OwnedList sized(1000, 1000, 1, 10.0f);
    ASSERT_EQ(CopyVoiList(unsized.list, sized.list), 1);
    EXPECT_EQ(At(sized.list, 0), (Box{300, 300, 100, 50, 50, 20}));
}

TEST(VoiListOps, CopyClipsEachAxisOnItsOwnAndStartsStayNonNegative) {
    OwnedList source(100, 100, 1, 1.0f,
                     {{90, 10, 5, 20, 20, 10}, {-4, 10, 5, 20, 20, 10}, {10, 10, 5, 150, 20, 10}});
    OwnedList target(100, 100, 1, 1.0f);
    target.list.nCurSlices = 40;  // differs: converted, with r = 1
    ASSERT_EQ(CopyVoiList(source.list, target.list), 3);
    // A VOI that fits the volume is moved and keeps its size: 90 + 20 passes 100, so the start
    // becomes 80, and -4 becomes 0 with the width still 20. One wider than the volume keeps its
    // start 10 and is cut to 100 - 10 = 90. The other axes stay as they were.
    EXPECT_EQ(At(target.list, 0), (Box{80, 10, 5, 20, 20, 10}));
    EXPECT_EQ(At(target.list, 1), (Box{0, 10, 5, 20, 20, 10}));
    EXPECT_EQ(At(target.list, 2), (Box{10, 10, 5, 90, 20, 10}));
}

TEST(VoiListOps, CopyOfAnEmptySourceFailsAndKeepsTheTarget) {
    OwnedList source(100, 100, 1, 1.0f);
    OwnedList target(100, 100, 1, 1.0f, {{1, 1, 1, 2, 2, 2}});
    // The result 0 means that nothing was copied. The target keeps its own VOI and is not emptied.
    EXPECT_EQ(CopyVoiList(source.list, target.list), 0);
    EXPECT_EQ(target.list.nVoi, 1);
}

}  // namespace
