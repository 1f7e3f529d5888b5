/*
 * Checks that GetVoiListExtent gives the VOIs of a list one common size while they keep their
 * centres as far as the volume allows. List owns the records and lends them to the VoiList by
 * pointer, so the call changes them in place and At reads the result.
 */
#include <gtest/gtest.h>

#include <vector>

#include "document/engine/voi_list_extent.h"

namespace {

struct Box {
    int x, y, z, w, h, d;
};

// A list over a 100 x 80 x 50 volume.
struct List {
    explicit List(std::vector<Box> boxes) : records(boxes.size()) {
        for (size_t i = 0; i < boxes.size(); ++i) {
            const Box& b = boxes[i];
            records[i] = VoiRecord{b.x, b.y, b.z, b.w, b.h, b.d, 0, 0, {}};
        }
        list.nVoi = list.nCapacity = int32_t(records.size());
        list.nCurWidth = 100;
        list.nCurHeight = 80;
        list.nCurSlices = 50;
        list.pVoi = records.data();
    }
    Box At(int i) const {
        const VoiRecord& v = records[size_t(i)];
        return {v.xStart, v.yStart, v.zStart, v.nWidth, v.nHeight, v.nSlices};
    }
    std::vector<VoiRecord> records;
    VoiList list{};
};

bool operator==(const Box& a, const Box& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w && a.h == b.h && a.d == b.d;
}

TEST(VoiListExtent, SizeOfOneVoiTheLargestOrTheRoundedUpMeanAboutEachCentreInsideTheVolume) {
    const std::vector<Box> boxes = {{10, 10, 10, 10, 20, 5}, {90, 70, 45, 20, 10, 6}};
    const struct {
        int index;
        uint8_t useMaximum;
        Box first, second;
    } cases[] = {
        {0, 0, {10, 10, 10, 10, 20, 5}, {90, 60, 45, 10, 20, 5}},
        {5, 1, {5, 10, 9, 20, 20, 6}, {80, 60, 44, 20, 20, 6}},
        {-1, 0, {7, 12, 9, 15, 15, 6}, {85, 65, 44, 15, 15, 6}},
    };
    for (const auto& c : cases) {
        List list(boxes);
        ASSERT_TRUE(GetVoiListExtent(list.list, c.index, c.useMaximum));
        EXPECT_TRUE(list.At(0) == c.first) << c.index;
        EXPECT_TRUE(list.At(1) == c.second) << c.index;
    }
    List empty({});
    EXPECT_FALSE(GetVoiListExtent(empty.list, -1, 1));
}

}  // namespace
