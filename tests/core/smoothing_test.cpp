/*
 * Checks the image smoothing filters and the selection routine against independent expectations.
 * Plain pixel-by-pixel versions of the box-car, median and Gaussian filters run on copies of the
 * same random images as the real ones, and the results must be identical, not merely close. Tests
 * with small hand-worked images then fix the border rules, rounding, dispatch codes and rejected
 * parameters. The filters work in place, so each comparison takes its copy of the input before
 * filtering.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <random>
#include <vector>

#include "core/CImg.h"
#include "core/quick_select.h"

// The filters' definitions written out pixel by pixel, to check the vectorised paths against.
namespace reference {

template <class T>
using Img = CImg<T, float>;

// Does no bounds check: callers first map the coordinates into the image by clamping or mirroring.
template <class T>
T At(const Img<T>& img, int x, int y) {
    return img.rows[y][x];
}

// Mirrored borders: columns reflect with the edge repeated, rows above reflect about row 0, rows
// below repeat the edge row; clamped for images smaller than the window.
int MirrorColumn(int x, int w) {
    // For a width of 5, columns -1 and -2 map to 0 and 1, and columns 5 and 6 to 4 and 3. The
    // clamp matters when one reflection is not enough: at width 1, column -2 reflects to 1 and is
    // clamped to 0.
    return std::clamp(x < 0 ? -1 - x : x >= w ? 2 * w - 1 - x : x, 0, w - 1);
}
int MirrorRow(int y, int h) {
    // The two ends differ on purpose in this definition: for a height of 4, row -1 maps to 1,
    // skipping row 0, while row 4 maps to 3, the last row itself.
    return std::clamp(y < 0 ? -y : y >= h ? 2 * h - 1 - y : y, 0, h - 1);
}

template <class T>
void BoxCar(Img<T>& img, int n, bool extend, bool horizontal) {
    // Windows must read unfiltered pixels, so the source is copied before the loop overwrites the
    // image.
    const Img<T> src(img);
    const int d = 2 * n + 1;
    // Past the border the box-car repeats the nearest edge pixel; it does not mirror as the median
    // and Gaussian do.
    const auto sample = [&](int x, int y) -> float {
        // Without extendBorder only windows inside the image are used.
        return At(src, std::clamp(x, 0, src.width - 1), std::clamp(y, 0, src.height - 1));
    };
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            const bool inX = x >= n && x < img.width - n, inY = y >= n && y < img.height - n;
            // A horizontal window spans a single row, so only the column limits apply to it, and
            // the top and bottom rows are filtered too.
            if (!extend && (!inX || (!horizontal && !inY))) continue;
            // The sum is a float, and a 19 x 19 window of 65535 reaches 23,658,135, beyond the
            // 16,777,216 up to which floats hold every integer. Changing the type or the order of
            // additions can therefore change the expected pixels.
            float sum = 0;
            if (horizontal) {
                for (int j = -n; j <= n; ++j) sum += sample(x + j, y);
                img.rows[y][x] = static_cast<T>(sum / static_cast<float>(d));
            } else {
                for (int i = -n; i <= n; ++i)
                    for (int j = -n; j <= n; ++j) sum += sample(x + j, y + i);
                img.rows[y][x] = static_cast<T>(sum / static_cast<float>(d * d));
            }
        }
    }
}

// Here n is the half-width and m the half-height, so the window has (2n + 1)(2m + 1) pixels. That
// count is odd, which leaves one true middle value; with both at 0 the image stays as it is.
template <class T>
void Median(Img<T>& img, int n, int m, bool interior) {
    const Img<T> src(img);
    std::vector<T> window;
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            if (interior && (x < n || x >= img.width - n || y < m || y >= img.height - m)) continue;
            window.clear();
            for (int i = -m; i <= m; ++i)
                for (int j = -n; j <= n; ++j)
                    window.push_back(
                        At(src, MirrorColumn(x + j, src.width), MirrorRow(y + i, src.height)));
            // A full sort is not needed: this puts the right value at the middle index, for
            // example index 4 of 9.
            std::nth_element(window.begin(), window.begin() + window.size() / 2, window.end());
            img.rows[y][x] = window[window.size() / 2];
        }
    }
}

// Code 100 selects the 3 x 3 kernel and every other code the 5 x 5 one, so callers must pass only
// 100 or 101.
template <class T>
void Gauss(Img<T>& img, int code, bool interior) {
    static const float k3[9] = {1, 2, 1, 2, 4, 2, 1, 2, 1};
    static const float k5[25] = {2,  7,  12, 7,  2,  7,  31, 52, 31, 7,  12, 52, 127,
                                 52, 12, 7,  31, 52, 31, 7,  2,  7,  12, 7,  2};
    const int c = code == 100 ? 1 : 2, b = 2 * c + 1;
    const float* kernel = c == 1 ? k3 : k5;
    // These are the sums of the kernel weights, so a constant image keeps its value. A changed
    // weight needs a changed total.
    const float total = c == 1 ? 16.0f : 571.0f;
    const Img<T> src(img);
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            if (interior && (x < c || x >= img.width - c || y < c || y >= img.height - c)) continue;
            float sum = 0;
            for (int i = 0; i < b; ++i)
                for (int j = 0; j < b; ++j)
                    sum += kernel[i * b + j] * At(src, MirrorColumn(x + j - c, src.width),
                                                  MirrorRow(y + i - c, src.height));
            // The cast cuts off the fraction instead of rounding: 63.75 becomes 63.
            img.rows[y][x] = static_cast<T>(sum / total);
        }
    }
}

}  // namespace reference

namespace {

template <class T>
CImg<T, float> Random(int w, int h, unsigned seed, int low, int high) {
    CImg<T, float> img(w, h, 4);
    std::mt19937 rng(seed);
    // Values are drawn as int and then cast, since the standard distribution is not defined for
    // character types.
    std::uniform_int_distribution<int> dist(low, high);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.rows[y][x] = static_cast<T>(dist(rng));
    return img;
}

// The width comes from the first row, so there must be at least one row and no later row may be
// shorter.
template <class T>
CImg<T, float> FromRows(const std::vector<std::vector<int>>& values) {
    CImg<T, float> img(static_cast<int>(values[0].size()), static_cast<int>(values.size()), 1);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) img.rows[y][x] = static_cast<T>(values[y][x]);
    return img;
}

// Walks the row pointers and takes only the image's width from each, so any padding between rows
// stays out of the comparison.
template <class T>
std::vector<int> Pixels(const CImg<T, float>& img) {
    std::vector<int> v;
    for (int y = 0; y < img.height; ++y) v.insert(v.end(), img.rows[y], img.rows[y] + img.width);
    return v;
}

// Small shapes reach past the borders from both sides; wider ones cover whole vector blocks and
// their remainders.
const std::pair<int, int> kShapes[] = {{1, 1}, {2, 3}, {4, 5}, {7, 2}, {37, 23}, {150, 9}};

// Runs the filter and its written-out definition on random images of every shape and range.
template <class T>
void ExpectSameAsReference(const std::string& what,
                           const std::function<void(CImg<T, float>&)>& filter,
                           const std::function<void(CImg<T, float>&)>& definition) {
    const int top = std::numeric_limits<T>::max();
    // Full range, a dim range where 16-bit window sums stay small, and a bright one.
    unsigned seed = 1;
    // For 16-bit pixels the ranges are 0..65535, 0..20000 and 65235..65535. The seed keeps
    // advancing over shapes and ranges, so each image within a call has its own seed.
    for (auto [low, high] : {std::pair{0, top}, {0, std::min(top, 20000)}, {top - 300, top}}) {
        for (auto [w, h] : kShapes) {
            auto img = Random<T>(w, h, seed++, low, high);
            // Both versions overwrite their argument, so the copy has to be made before the filter
            // runs.
            auto expected = img;
            filter(img);
            definition(expected);
            ASSERT_EQ(Pixels(img), Pixels(expected))
                << what << " on " << w << " x " << h << ", values " << low << ".." << high;
        }
    }
}

// The half-widths go up to 9, a window of 19 that is wider than four of the six shapes, so the
// border rules are tested along with the inner pixels. The median sizes include unequal sides and
// the 1 x 1 window, which must change nothing.
template <class T>
void CheckEveryFilterAgainstItsDefinition() {
    for (int extend : {0, 1})
        for (int horizontal : {0, 1})
            for (int n : {1, 2, 3, 9})
                ExpectSameAsReference<T>(
                    "box-car n " + std::to_string(n) + " extend " + std::to_string(extend) +
                        " horizontal " + std::to_string(horizontal),
                    [=](CImg<T, float>& i) { i.BoxCar(n, extend, horizontal); },
                    [=](CImg<T, float>& i) { reference::BoxCar(i, n, extend, horizontal); });
    for (uint8_t interior : {0, 1}) {
        for (const auto& size : {std::pair{1, 1}, {2, 2}, {0, 0}, {1, 2}, {3, 0}, {3, 3}}) {
            const int n = size.first, m = size.second;
            ExpectSameAsReference<T>(
                "median " + std::to_string(n) + " x " + std::to_string(m) + " interior " +
                    std::to_string(interior),
                [=](CImg<T, float>& i) { i.MedianFilter(n, m, interior, 9999, 9999, 0, 0); },
                [=](CImg<T, float>& i) { reference::Median(i, n, m, interior); });
        }
        for (int code : {100, 101})
            ExpectSameAsReference<T>(
                "Gaussian " + std::to_string(code) + " interior " + std::to_string(interior),
                [=](CImg<T, float>& i) { i.Gauss(code, interior); },
                [=](CImg<T, float>& i) { reference::Gauss(i, code, interior); });
    }
}

}  // namespace

TEST(Smoothing, EightBitFiltersMatchTheirDefinition) {
    CheckEveryFilterAgainstItsDefinition<unsigned char>();
}

TEST(Smoothing, SixteenBitFiltersMatchTheirDefinition) {
    CheckEveryFilterAgainstItsDefinition<unsigned short>();
}

TEST(Smoothing, DispatcherCodes) {
    const auto original = Random<unsigned char>(6, 5, 7, 0, 255);
    struct Case {
        int type, n;
        bool changes;
    };
    // Types 0 and 1 need a positive n to have an effect, while types 2 and 3 filter even with n at
    // 0. Types -1 and 4 are ignored.
    for (auto c : {Case{0, 0, false},
                   {1, 0, false},
                   {4, 1, false},
                   {-1, 1, false},
                   {0, -2, false},
                   {0, 1, true},
                   {1, 1, true},
                   {2, 0, true},
                   {3, 0, true}}) {
        auto img = original;
        img.Smooth(c.type, c.n);
        EXPECT_EQ(Pixels(img) != Pixels(original), c.changes) << "type " << c.type << " n " << c.n;
    }
    CImg<unsigned short, float> empty;
    // Smoothing an empty image must return the same object and allocate no rows.
    EXPECT_EQ(&empty.Smooth(1, 1), &empty);
    EXPECT_EQ(empty.rows, nullptr);
}

TEST(Smoothing, DispatchedBoxCarChangesOnlyTheInterior) {
    auto img = FromRows<unsigned char>({{1, 2, 3}, {4, 0, 1}, {2, 3, 1}});  // sums to 17
    img.Smooth(0, 1);
    // Only the centre has a complete 3 x 3 window; its mean is 17 / 9 = 1.88, cut to 1. The other
    // eight pixels keep their values.
    EXPECT_EQ(Pixels(img), (std::vector<int>{1, 2, 3, 4, 1, 1, 2, 3, 1}));
}

// Repeating the edge gives every window the same 4321s, so the mean is exact: 25 x 4321 / 25 for
// the square window and 7 x 4321 / 7 for the horizontal one.
TEST(Smoothing, ExtendedBoxCarKeepsAConstantImage) {
    CImg<unsigned short, float> img(9, 6, 4);
    for (int y = 0; y < 6; ++y) std::fill(img.rows[y], img.rows[y] + 9, 4321);
    img.BoxCar(2, 1, 0);
    EXPECT_EQ(Pixels(img), std::vector<int>(54, 4321));
    img.BoxCar(3, 1, 1);
    EXPECT_EQ(Pixels(img), std::vector<int>(54, 4321));
}

TEST(Smoothing, MedianRemovesAnImpulseAndReflectsRowsAsDefined) {
    auto img = FromRows<unsigned char>({{0, 0, 0}, {0, 255, 0}, {0, 0, 0}});
    img.Smooth(1, 1);
    EXPECT_EQ(Pixels(img), std::vector<int>(9, 0));

    // Top row: the row above is image row 1; bottom row: the row below is the last row itself.
    auto rows = FromRows<unsigned char>({{0, 0, 0}, {9, 9, 9}, {0, 0, 0}, {5, 5, 5}});
    rows.MedianFilter(1, 1, 0, 9999, 9999, 0, 0);
    // The top window sees rows 9, 0, 9 and gives 9; the next sees 0, 9, 0 and gives 0. The third
    // sees 9, 0, 5, whose middle is 5, and the last sees 0, 5, 5 and gives 5.
    EXPECT_EQ(Pixels(rows), (std::vector<int>{9, 9, 9, 0, 0, 0, 5, 5, 5, 5, 5, 5}));
}

TEST(Smoothing, VariableMedianWindowsShrinkTowardsTheEdges) {
    // A 3 x 3 median in the middle column and none (1 x 1) at the edges.
    auto img = Random<unsigned char>(41, 7, 3, 0, 255);
    const auto original = img;
    img.MedianFilter(1, 1, 0, 0, 0, 1, 0.2f);
    auto full = original;
    full.MedianFilter(1, 1, 0, 9999, 9999, 0, 0);
    for (int y = 0; y < 7; ++y) {
        EXPECT_EQ(img.rows[y][0], original.rows[y][0]);
        EXPECT_EQ(img.rows[y][40], original.rows[y][40]);
        // Column 20 is the centre of the 41 columns and must match the fixed 3 x 3 median. Where
        // the window changes size between centre and edge is not checked.
        EXPECT_EQ(img.rows[y][20], full.rows[y][20]);
    }
    // A window too small to matter, or another mode, is the fixed window.
    auto fixed = original;
    fixed.MedianFilter(1, 1, 0, 0, 0, 1, 1e-6f);
    EXPECT_EQ(Pixels(fixed), Pixels(full));
}

TEST(Smoothing, GaussianOfConstantsAndAnImpulse) {
    for (int v : {0, 1, 100, 255}) {
        CImg<unsigned char, float> img(5, 4, 1);
        for (int y = 0; y < 4; ++y)
            std::fill(img.rows[y], img.rows[y] + 5, static_cast<unsigned char>(v));
        auto five = img;
        img.Gauss(100, 0);
        five.Gauss(101, 0);
        EXPECT_EQ(Pixels(img), std::vector<int>(20, v));
        EXPECT_EQ(Pixels(five), std::vector<int>(20, v));
    }
    auto impulse = FromRows<unsigned char>({{0, 0, 0}, {0, 255, 0}, {0, 0, 0}});
    impulse.Gauss(100, 0);
    // The centre weight is 4 of 16, so 255 x 4 / 16 = 63.75, cut to 63.
    EXPECT_EQ(impulse.rows[1][1], 63);
    // Above row 0 lies row 1 again (reflected about row 0), so the impulse counts twice there;
    // left of column 0 lies column 0 again (edge repeated), so it counts once.
    EXPECT_EQ(impulse.rows[0][1], 255 * 4 / 16);
    // One neighbour of weight 2 gives 510 / 16 = 31.875, cut to 31.
    EXPECT_EQ(impulse.rows[1][0], 255 * 2 / 16);
}

TEST(Smoothing, GaussianOnTheLastRowReflectsTheLastRows) {
    // Rows 0..3 of 0 then a bright last row: the row below the last row is the last row again,
    // never row 0.
    auto img =
        FromRows<unsigned short>({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1600, 1600, 1600}});
    img.Gauss(100, 0);
    // The row above adds nothing; the last row counts with weight 8 and its repetition with 4, so
    // 12 of 16 gives 1200. Wrapping round to row 0 would give 800.
    EXPECT_EQ(img.rows[4][1], (1600 * 12) / 16);
    EXPECT_EQ(img.rows[0][1], 0);
}

TEST(Smoothing, InvalidParametersLeaveTheImageAlone) {
    const auto original = Random<unsigned short>(8, 8, 11, 0, 65535);
    // The calls all act on one image, so a single comparison at the end covers them, but a failure
    // does not tell which call changed it.
    auto img = original;
    img.Gauss(99, 0);
    img.Gauss(-1, 1);
    img.BoxCar(0, 1, 0);
    img.BoxCar(-3, 1, 1);
    img.MedianFilter(-1, 1, 0, 9999, 9999, 0, 0);
    img.MedianFilter(1, -1, 0, 9999, 9999, 0, 0);
    // Windows wider than any working image could be.
    img.BoxCar(2000000000, 1, 0);
    img.MedianFilter(2000000000, 1, 0, 9999, 9999, 0, 0);
    EXPECT_EQ(Pixels(img), Pixels(original));
}

TEST(QuickSelect, ReturnsTheKthSmallest) {
    std::mt19937 rng(5);
    for (int count : {1, 2, 3, 9, 25, 100}) {
        for (int trial = 0; trial < 20; ++trial) {
            std::vector<unsigned short> values(static_cast<size_t>(count));
            // Odd trials draw only from 0 to 3, which gives many duplicates; even trials use the
            // full 16-bit range.
            for (auto& v : values) v = static_cast<unsigned short>(rng() % (trial % 2 ? 4 : 65536));
            // The expected order comes from a copy made before the call, so it does not depend on
            // what happens to the array during selection.
            auto sorted = values;
            std::sort(sorted.begin(), sorted.end());
            const unsigned k = static_cast<unsigned>(rng() % static_cast<unsigned>(count));
            EXPECT_EQ(QuickSelect(values.data(), count, k), sorted[k])
                << count << " values, k " << k;
        }
    }
    unsigned char nine[] = {9, 3, 7, 1, 5, 8, 2, 6, 4};
    // The index k counts from 0, so k = 4 among the values 1 to 9 is the fifth smallest, their
    // median.
    EXPECT_EQ(QuickSelect(nine, 9, 4), 5);
    unsigned char two[] = {8, 3};
    EXPECT_EQ(QuickSelect(two, 2, 0), 3);
}
