#include <gtest/gtest.h>

#include "document/engine/window_tables.h"

namespace {

// The read window rounds (1000 to 3000: 1500 gives 64); the copy window scales 0 to 255 by
// 255/256 and truncates (128 gives 127); both keep the high byte over 0 to 65535. The display
// window of a move rounds: 1000 to 3000 gives 0, 64, 255 for 1000, 1500, 3000; an empty window
// maps v / 256 (65535 gives 255).
TEST(WindowTables, ReadCopyAndDisplayWindows) {
    const auto read = ReadWindowTable(true, 1000, 3000);
    EXPECT_EQ(read[1000], 0);
    EXPECT_EQ(read[1500], 64);
    EXPECT_EQ(read[2999], 255);
    EXPECT_EQ(ReadWindowTable(true, 0, 65535)[0x1234], 0x12);
    EXPECT_EQ(ReadWindowTable(false, 0, 255)[77], 77);
    EXPECT_EQ(CopyWindowTable(0, 255)[128], 127);
    EXPECT_EQ(CopyWindowTable(0, 65535)[0x1234], 0x12);
    const auto window = DisplayWindowTable(1000, 3000);
    EXPECT_EQ(window[1000], 0);
    EXPECT_EQ(window[1500], 64);
    EXPECT_EQ(window[3000], 255);
    const auto empty = DisplayWindowTable(500, 500);
    EXPECT_EQ(empty[65535], 255);
    EXPECT_EQ(empty[65500], 255);  // v / 256 rounds to 256 there: the top stays 255
    EXPECT_EQ(empty[300], 1);
    EXPECT_EQ(empty[32768], 128);
}

}  // namespace
