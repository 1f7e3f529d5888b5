/*
 * Compares the search for the moving region with slow or hand-worked answers. The stages come
 * first: differences between two frames are added into a map, the map is scaled and cut at a noise
 * floor, and a window search finds the best place in it. The last two tests run the whole search
 * over image files, where it moves the track's corners one benchmark after another.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "document/engine/slice_block_reader.h"
#include "scantools/engine/roi_search.h"
#include "tests/scantools_engine/listmode_scan.h"

namespace {

using tq::test::ListmodeScan;
using tq::test::ScanTrack;

// The kernel sum of the window at (c, r) written out element by element.
double DirectSum(const std::vector<uint16_t>& map, int width, int w, int h, int c, int r) {
    const int cx = w / 2, cy = h / 2;
    double sum = map[static_cast<size_t>(r + cy) * width + c + cx];
    // The centre pixel counts once with weight 1, and rows at distance d above and below it count
    // with 1 / d. Column 0 and the centre column are left out. With height 8, d runs from 1 to 3;
    // with height 3 no row is left and the sum is the centre pixel alone.
    for (int d = 1; d < cy; ++d)
        for (int j = 1; j < 2 * cx; ++j) {
            if (j == cx) continue;
            sum += (map[static_cast<size_t>(r + cy - d) * width + c + j] +
                    map[static_cast<size_t>(r + cy + d) * width + c + j]) /
                   static_cast<double>(d);
        }
    return sum;
}

TEST(RoiSearch, WindowSearchEqualsTheKernelWrittenOut) {
    for (const auto& [w, h] : {std::pair{12, 8}, {9, 7}, {4, 3}, {16, 12}}) {
        const int width = 45, height = 38;
        std::vector<uint16_t> map(static_cast<size_t>(width) * height);
        uint32_t seed = 12345;
        for (auto& v : map) {
            seed = seed * 1103515245u + 12345u;
            v = static_cast<uint16_t>((seed >> 16) % 4096);
        }
        // Starting at -1, outside the map, shows that the search really wrote its result.
        int32_t x = -1, y = -1;
        ASSERT_TRUE(FindMovingWindow(map.data(), width, height, w, h, nullptr, x, y));
        int bestX = 0, bestY = 0;
        double best = 0;
        for (int r = h / 2; r < height - h - h / 2; r += 2)
            for (int c = w / 2; c < width - w - w / 2; ++c) {
                const double s = DirectSum(map, width, w, h, c, r);
                // The small relative margin keeps the first of two equal sums even if rounding
                // makes the later one a trace larger.
                if (s > best + 1e-9 * s) {
                    best = s;
                    bestX = c;
                    bestY = r;
                }
            }
        EXPECT_EQ(x, bestX) << w << "x" << h;
        EXPECT_EQ(y, bestY) << w << "x" << h;
    }
    // An empty map places nothing: (0, 0).
    std::vector<uint16_t> zeros(40 * 40, 0);
    int32_t x = -1, y = -1;
    ASSERT_TRUE(FindMovingWindow(zeros.data(), 40, 40, 8, 6, nullptr, x, y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

TEST(RoiSearch, FrameDifferencesAndTheNoiseFloor) {
    const int width = 8, height = 7;
    std::vector<uint16_t> a(width * height, 100), b(width * height, 100);
    std::vector<float> map(width * height, 0.0f);
    // Rows are turned upside down: row 2 of 7 lands in map row 7 - 1 - 2 = 4. The value is the
    // squared difference over the smaller pixel, here 65534 squared over 1, which still fits 32
    // bits.
    a[2 * width + 3] = 65535;  // buffer row 2 is map row 4
    b[2 * width + 3] = 1;
    a[3 * width + 4] = 0;  // a smaller value of 0 adds nothing
    b[3 * width + 4] = 500;
    a[1 * width + 3] = 5000;  // an edge row is left out
    a[3 * width + 2] = 110;   // (10^2) / 100 = 1
    AddFrameDifference(a.data(), b.data(), width, height, map.data());
    EXPECT_EQ(map[4 * width + 3], static_cast<float>(65534u * 65534u));
    EXPECT_EQ(map[3 * width + 4], 0);
    EXPECT_EQ(map[5 * width + 3], 0);
    EXPECT_EQ(map[3 * width + 2], 1);

    // The noise floor: the mode of the upper bytes m, doubled below 30, times 256.
    const float M = 1000;
    // The maximum is scaled to 65535 first: 0.2 becomes 13107, whose upper byte is 51, and the
    // floor 51 x 256 = 13056 lets it through. In the last row 0.25 becomes 16384, above the
    // doubled floor of 12800.
    struct Case {
        float mode, other;
        uint16_t modeOut, otherOut;
    } cases[] = {
        {0.2f, 0.1f, 13107, 0},  // m = 51: 0.1 M (6554) falls below 51 x 256
        {0.1f, 0.15f, 0, 0},     // m = 25: the floor 50 x 256 takes the mode too
        {0.1f, 0.25f, 0, 16384},
    };
    for (const Case& c : cases) {
        // This leaves 30 values of other, 60 of mode and 10 of the maximum, so mode supplies the
        // commonest upper byte.
        std::vector<float> values(100, c.mode * M);
        std::fill(values.begin(), values.begin() + 30, c.other * M);
        std::fill(values.begin() + 90, values.end(), M);
        std::vector<uint16_t> out(100);
        ASSERT_TRUE(ThresholdDifferenceMap(values.data(), 10, 10, out.data()));
        EXPECT_EQ(out[50], c.modeOut) << c.mode;
        EXPECT_EQ(out[0], c.otherOut) << c.other;
        EXPECT_EQ(out[99], 65535);
    }
    std::vector<float> flat(width * height, 0.0f);
    std::vector<uint16_t> out(width * height);
    // A map of zeros has no maximum to scale by and is refused.
    EXPECT_FALSE(ThresholdDifferenceMap(flat.data(), width, height, out.data()));
}

TEST(RoiSearch, FirstSearchStepTable) {
    // No result lies after the step asked for or below 0: 90 of 360 begins at 88, 35 of 36 at 32.
    EXPECT_EQ(FirstSearchStep(0, 36), 0);
    EXPECT_EQ(FirstSearchStep(35, 36), 32);
    EXPECT_EQ(FirstSearchStep(90, 360), 88);
    EXPECT_EQ(FirstSearchStep(1, 36), 0);
    EXPECT_EQ(FirstSearchStep(34, 36), 32);
    EXPECT_EQ(FirstSearchStep(2, 3), 0);
}

// Lets the first n polls go on and answers stop from poll n + 1 onwards.
class StopAt : public BlockReadProgress {
public:
    explicit StopAt(int n) : left_(n) {}
    bool Stopped() override { return --left_ < 0; }
    void SetPos(int) override {}

private:
    int left_;
};

TEST(RoiSearch, TheBreathingDiscIsFoundOnEveryBenchmark) {
    const ListmodeScan scan(36, 6);
    ScanTrack track(scan, {0, 17, 35}, {24, 24, 24}, {26, 26, 26}, 16, 12, 0);
    ListmodeNames names;
    ASSERT_TRUE(ListmodeNamesOf(scan.Frame(0, 0), 4, names));
    TifFrameReader reader;
    std::vector<int32_t> shown;
    // false means that the search ran to its end; the stopped run below returns true.
    EXPECT_FALSE(SearchGatingRoiTrack(track.t, names, reader, nullptr,
                                      [&](int32_t u) { shown.push_back(u); }));
    EXPECT_EQ(shown, (std::vector<int32_t>{0, 1, 2}));
    const ListmodeDisc disc = ListmodeDiscOf(64, 64);
    for (int u = 0; u < 3; ++u) {
        // The track stores the corner, so half of the 16 x 12 region is added to compare centres.
        EXPECT_NEAR(track.t.pRoiX[u] + 8, disc.column, 3) << u;
        EXPECT_NEAR(track.t.pRoiY[u] + 6, disc.row, 3) << u;
    }

    // A Stop keeps the rest where they were.
    ScanTrack stopped(scan, {0, 17, 35}, {24, 24, 24}, {26, 26, 26}, 16, 12, 0);
    StopAt stop(5);  // the four passes of the first benchmark and its first window row
    EXPECT_TRUE(SearchGatingRoiTrack(stopped.t, names, reader, &stop, nullptr));
    for (int u = 0; u < 3; ++u) EXPECT_EQ(stopped.t.pRoiX[u], 24);
}

TEST(RoiSearch, IdenticalFramesPlaceTheFirstAtAThirdAndTheOthersOnTheirPredecessor) {
    const ListmodeScan scan(8, 3, 8, 8, 48);
    // The source file is skipped because copying a file onto itself fails.
    for (const std::string& path : scan.paths)
        if (path != scan.Frame(0, 0))
            std::filesystem::copy_file(scan.Frame(0, 0), path,
                                       std::filesystem::copy_options::overwrite_existing);
    ScanTrack track(scan, {0, 4, 7}, {20, 20, 20}, {20, 20, 20}, 12, 8, 0);
    ListmodeNames names;
    ASSERT_TRUE(ListmodeNamesOf(scan.Frame(0, 0), 8, names));
    TifFrameReader reader;
    EXPECT_FALSE(SearchGatingRoiTrack(track.t, names, reader, nullptr, nullptr));
    for (int u = 0; u < 3; ++u) {
        // A third of the 48 pixel image is 16. The track started at 20, so all three benchmarks
        // have moved.
        EXPECT_EQ(track.t.pRoiX[u], 16);
        EXPECT_EQ(track.t.pRoiY[u], 16);
    }
}

}  // namespace
