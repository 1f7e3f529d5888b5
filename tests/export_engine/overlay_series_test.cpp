// The numbers an overlaid series covers and where its masks go.
#include <gtest/gtest.h>

#include "export/engine/overlay_series.h"

TEST(OverlaySeries, RangeOnTheSeriesGrid) {
    // Series 0, 2, 4, ..., 38 (20 numbers).
    struct Case {
        int first, last, start, stop;
    } cases[] = {
        {17, 18, 16, 17},  // one slice asked between grid numbers: the one below
        {4, 10, 4, 10},    {-5, 10, 0, 10},   {60, 70, 0, 40},  // first outside: from the start
        {4, 99, 4, 40},    {8, 3, 8, 40},     {5, 40, 4, 40},
    };
    for (const Case& c : cases) {
        const OverlaySeriesRange r = PlanOverlaySeries(c.first, c.last, 0, 2, 20);
        EXPECT_EQ(r.start, c.start) << c.first << ".." << c.last;
        EXPECT_EQ(r.stop, c.stop) << c.first << ".." << c.last;
        EXPECT_EQ(r.step, 2);
    }
}

TEST(OverlaySeries, MaskBesideTheOutputNamedAfterTheSecondary) {
    EXPECT_EQ(OverlayMaskFileName("/out/ov_Overlay_0012.bmp", "/s/sec0012.tif", 12, 4),
              "/out/sec_mask_0012.jpg");
    EXPECT_EQ(OverlayMaskFileName("/out/a0001.bmp", "/s/sec00000003.bmp", 7, 8),
              "/out/sec_mask_00000007.jpg");
    EXPECT_EQ(OverlayMaskFileName("/out/a0001.bmp", "/s/nodigits.bmp", 7, 4), "");
}
