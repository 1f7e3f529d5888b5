// The VOI entry of a scan log turned into the boxes of the three windows of a 40 x 30 x 20 volume.
#include <gtest/gtest.h>

#include "document/engine/logged_voi_boxes.h"

namespace {

// RECT is a plain C struct without a comparison of its own.
bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(LoggedVoiBoxes, YAndZCountFromTheBottom) {
    // With height 30, y from 4 to 12 becomes top 30 - 12 = 18 and bottom 30 - 4 = 26. With 20
    // slices, z from 3 to 9 becomes 11 to 17 in the coronal box. In the sagittal box z runs
    // horizontally and is not flipped, so it stays 3 to 9.
    const int32_t start[3] = {5, 4, 3}, size[3] = {10, 8, 6}, extent[3] = {40, 30, 20};
    OrthogonalBoxes boxes;
    ASSERT_TRUE(BoxesOfLoggedVoi(start, size, extent, 40, 30, 20, boxes));
    EXPECT_TRUE(boxes.transaxial == (RECT{5, 18, 15, 26}));
    EXPECT_TRUE(boxes.coronal == (RECT{5, 11, 15, 17}));
    EXPECT_TRUE(boxes.sagittal == (RECT{3, 18, 9, 26}));
}

TEST(LoggedVoiBoxes, AnEntryOfAnotherVolumeOrOutsideIsRefused) {
    struct Case {
        const char* what;
        int32_t start[3], size[3], extent[3];
        bool taken;
    };
    // Extents may differ by 2 but not by 3. The negative size ends at 20 - 5 = 15, inside the
    // volume, so an end check alone would let it through.
    const Case cases[] = {
        {"extent within 2", {0, 0, 0}, {40, 30, 20}, {42, 28, 22}, true},
        {"width 3 more", {0, 0, 0}, {10, 10, 10}, {43, 30, 20}, false},
        {"slices 3 fewer", {0, 0, 0}, {10, 10, 10}, {40, 30, 17}, false},
        {"negative start", {0, -1, 0}, {10, 10, 10}, {40, 30, 20}, false},
        {"past the last slice", {0, 0, 15}, {10, 10, 6}, {40, 30, 20}, false},
        {"negative size", {20, 10, 10}, {-5, 10, 5}, {40, 30, 20}, false},
    };
    for (const Case& c : cases) {
        OrthogonalBoxes boxes;
        // Marker values show that a refusal leaves the caller's boxes untouched.
        boxes.transaxial = RECT{1, 2, 3, 4};
        EXPECT_EQ(BoxesOfLoggedVoi(c.start, c.size, c.extent, 40, 30, 20, boxes), c.taken)
            << c.what;
        if (!c.taken) {
            EXPECT_TRUE(boxes.transaxial == (RECT{1, 2, 3, 4})) << c.what;
        }
    }
}

}  // namespace
