/*
 * Checks that a ScreenSizeScope replaces the reported screen size while it lives and that its end
 * brings back the size before it: 640 wide, then 1000, then the real width.
 */
#include <gtest/gtest.h>

#include "platform/qt/ScreenSize.h"

namespace {

TEST(ScreenSize, ScopesNestAndRestore) {
    const SIZE screen = PrimaryScreenSize();
    EXPECT_GT(screen.cx, 0);
    EXPECT_GT(screen.cy, 0);
    {
        ScreenSizeScope outer(SIZE{1000, 500});
        {
            ScreenSizeScope inner(SIZE{640, 480});
            EXPECT_EQ(PrimaryScreenSize().cx, 640);
        }
        EXPECT_EQ(PrimaryScreenSize().cx, 1000);
        EXPECT_EQ(PrimaryScreenSize().cy, 500);
    }
    EXPECT_EQ(PrimaryScreenSize().cx, screen.cx);
}

}  // namespace
