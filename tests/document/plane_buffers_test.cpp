#include <gtest/gtest.h>

#include <cstring>

#include "document/CTarvelDoc.h"
#include "document/engine/plane_buffers.h"

namespace {

// The buffers made are as large as the sizes say (AddressSanitizer checks the writes).
TEST(DocumentPlaneBuffers, AllocatedAtTheVolumeSizeAndFreed) {
    CTarvelDoc doc;
    doc.AllocPlaneBuffers(1, 1, 1);
    EXPECT_EQ(doc.pPlaneXY, nullptr);  // no volume: all three stay null
    EXPECT_EQ(doc.pPlaneXZ, nullptr);
    EXPECT_EQ(doc.pPlaneZY, nullptr);

    doc.memMgr.width = 48;
    doc.memMgr.height = 20;
    doc.memMgr.pageCount = 30;
    doc.memMgr.bytesPerPixel = 1;
    doc.bRgbVolume = 1;
    doc.AllocPlaneBuffers(1, 0, 1);
    ASSERT_NE(doc.pPlaneXY, nullptr);
    EXPECT_EQ(doc.pPlaneXZ, nullptr);
    ASSERT_NE(doc.pPlaneZY, nullptr);
    const PlaneSizes sizes = ComputePlaneSizes(DescribePlaneSource(doc));
    std::memset(doc.pPlaneXY.get(), 1, sizes.xy);
    std::memset(doc.pPlaneZY.get(), 1, sizes.zy);
    EXPECT_EQ(sizes.zy, 20u * 30 * 3);

    // A flagged plane is made again at the current size.
    doc.memMgr.pageCount = 60;
    doc.AllocPlaneBuffers(0, 1, 1);
    ASSERT_NE(doc.pPlaneXZ, nullptr);
    std::memset(doc.pPlaneZY.get(), 2, 20u * 60 * 3);
    std::memset(doc.pPlaneXZ.get(), 2, 48u * 60);

    doc.FreePlaneBuffers(1, 0, 1);
    EXPECT_EQ(doc.pPlaneXY, nullptr);
    EXPECT_NE(doc.pPlaneXZ, nullptr);
    EXPECT_EQ(doc.pPlaneZY, nullptr);
}

}  // namespace
