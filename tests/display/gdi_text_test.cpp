/*
 * Checks how LOGFONT heights, weights and faces, point sizes and RECTs turn into Qt fonts and
 * rectangles.
 */
#include <gtest/gtest.h>

#include <QFontDatabase>

#include "display/gdi_text.h"

namespace {

TEST(GdiText, LogFontHeightIsPixelsAndAMissingFaceGivesTheDefaultSans) {
    LOGFONT font{-20, 0, 0, 0, 700, 1, 0, 0, 1, 0, 0, 0, 0, "No Such Face 123"};
    const QFont q = FontFromLogFont(&font);
    EXPECT_EQ(q.pixelSize(), 20);
    EXPECT_TRUE(q.italic());
    EXPECT_EQ(q.weight(), QFont::Bold);
    EXPECT_EQ(q.family(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    EXPECT_EQ(FontFromLogFont(nullptr).pixelSize(), 13);
    // Points become pixels at 96 per inch: 12 * 96 / 72 = 16.
    EXPECT_EQ(PointFont("Arial", 12).pixelSize(), 16);
    EXPECT_EQ(PointFont("Arial", 6).pixelSize(), 8);
    EXPECT_EQ(RectOf(RECT{1, 2, 11, 7}), QRect(1, 2, 10, 5));
}

}  // namespace
