/*
 * Checks the percentages that zooming steps through, and the modes and conditions for dragging an
 * image that is larger than its window. A zoom step depends only on the current percentage and the
 * step size. The hand goes from off or open into a grabbing mode when a drag starts, and release
 * leads back to where it came from.
 */
#include <gtest/gtest.h>

#include <vector>

#include "shell/engine/hand_mode.h"
#include "shell/engine/zoom_steps.h"

TEST(ZoomSteps, WalkDownAndUpWithStepTen) {
    std::vector<int32_t> down{30};
    while (down.back() > 1) down.push_back(ZoomOutPercent(down.back(), 10));
    // Up to the step size the percentage moves by 1 and above it by whole steps, so the walk from
    // 30 changes pace at 10. It stays at 1 when it gets there.
    EXPECT_EQ(down, (std::vector<int32_t>{30, 20, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(ZoomOutPercent(1, 10), 1);

    std::vector<int32_t> up{1};
    while (up.back() < 30) up.push_back(ZoomInPercent(up.back(), 10));
    EXPECT_EQ(up, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 20, 30}));

    struct Case {
        int32_t zoom, step, in, out;
    };
    // A zoom between two multiples goes to the neighbouring one: 238 at step 25 gives 250 or 225.
    // Zoom 0 ends at 1 in both directions, and step 0 moves by 1.
    const Case cases[] = {{125, 10, 130, 120}, {15, 10, 20, 10}, {0, 10, 1, 1},
                          {238, 25, 250, 225}, {3, 25, 4, 2},    {40, 0, 41, 39}};
    for (const Case& c : cases) {
        EXPECT_EQ(ZoomInPercent(c.zoom, c.step), c.in) << c.zoom << " step " << c.step;
        EXPECT_EQ(ZoomOutPercent(c.zoom, c.step), c.out) << c.zoom << " step " << c.step;
    }
}

TEST(HandMode, DragsStartOnlyOverOverhangingContent) {
    HandDragConditions c{2, {900, 700}, {400, 300}, false, false, false};
    EXPECT_TRUE(DragMayStart(c));
    HandDragConditions fits = c;
    fits.layout = {401, 301};  // within one pixel of the client area
    EXPECT_FALSE(DragMayStart(fits));
    HandDragConditions fit = c;
    fit.fit = true;
    EXPECT_FALSE(DragMayStart(fit));
    HandDragConditions reslicing = c;
    reslicing.reslicing = true;
    EXPECT_FALSE(DragMayStart(reslicing));
    HandDragConditions none = c;
    none.viewMode = 0;
    EXPECT_FALSE(DragMayStart(none));
}

TEST(HandMode, ManualAndAutomaticDrags) {
    EXPECT_EQ(ToggledHandMode(kHandOff), kHandOpen);
    EXPECT_EQ(ToggledHandMode(kHandOpen), kHandOff);
    EXPECT_EQ(ToggledHandMode(kHandAutoGrabbing), kHandOff);

    EXPECT_EQ(DragStartMode(kHandOpen, false), kHandGrabbing);
    EXPECT_EQ(DragStartMode(kHandOpen, true), kHandGrabbing);
    EXPECT_EQ(DragStartMode(kHandOff, false), kHandAutoGrabbing);
    // With the hand off, the second argument decides: false grabs automatically, true gives -1
    // instead of a mode.
    EXPECT_EQ(DragStartMode(kHandOff, true), -1);

    EXPECT_EQ(ModeAfterRelease(kHandGrabbing), kHandOpen);
    // An automatic grab began with the hand off, so it must not leave the hand open.
    EXPECT_EQ(ModeAfterRelease(kHandAutoGrabbing), kHandOff);
    EXPECT_EQ(ModeAfterRelease(kHandOff), kHandOff);

    // The content follows the pointer, so the scroll offset moves against it: 100 + 200 - 180 =
    // 120 and 50 + 150 - 170 = 30.
    POINT s = DragScroll({100, 50}, {200, 150}, {180, 170});
    EXPECT_EQ(s.x, 120);
    EXPECT_EQ(s.y, 30);
}

TEST(HandMode, CommandEnabling) {
    EXPECT_TRUE(HandModeEnabled(2, true, false, false, false, {900, 700}, {400, 300}));
    // Mode 2 depends on the second argument; modes 1, 4 and 5 below are enabled without it.
    EXPECT_FALSE(HandModeEnabled(2, false, false, false, false, {900, 700}, {400, 300}));
    for (int32_t mode : {1, 4, 5})
        EXPECT_TRUE(HandModeEnabled(mode, false, false, false, false, {900, 700}, {400, 300}));
    EXPECT_FALSE(HandModeEnabled(1, false, true, false, false, {900, 700}, {400, 300}));
    EXPECT_FALSE(HandModeEnabled(1, false, false, false, true, {900, 700}, {400, 300}));
    // Content of exactly the window's size leaves nothing to drag.
    EXPECT_FALSE(HandModeEnabled(1, false, false, false, false, {400, 300}, {400, 300}));
}
