/*
 * Tests how CImg samples rows, columns, bands and free lines, along with the point mapping and the
 * pixel reach that go with turned lines. The images are small, and many have values that give away
 * the position they were read from. Expected results come from a separate route: a whole turned
 * image, a direct formula, sums of single rows, or an image poisoned outside the reach. Many cases
 * also fix what is refused, where the functions return 0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/CImg.h"
#include "core/point_rotation.h"
#include "core/turned_line_reach.h"
#include "tests/core/test_images.h"

using tq::test::MakeImage;
using Img8 = CImg<unsigned char, float>;
using Img16 = CImg<unsigned short, float>;

namespace {

constexpr double kPi = 3.1415926;

struct Lines {
    std::vector<unsigned short> row, column;
};

// Samples one row and one column through (x, y) and checks that the call succeeds. The buffers
// start at 999, so a sample left unwritten stands out. The image width already counts the samples
// of every pixel, while the height does not, so only the column is multiplied by samples.
Lines RowColumn(const Img16& image, double angle, int x, int y, int interpolate, int samples = 1,
                bool clearMarker = false) {
    Lines lines{std::vector<unsigned short>(image.width, 999),
                std::vector<unsigned short>(static_cast<size_t>(image.height) * samples, 999)};
    EXPECT_EQ(
        image.GetRotatedRowColumn(angle, x, y, lines.row.data(), lines.column.data(), interpolate,
                                  static_cast<unsigned char>(samples), clearMarker),
        1);
    return lines;
}

// True within 0.001 of a half: 7.4995 less 0.5 is 6.9995, close to a whole number, while 7.4 gives
// 6.9 and is not.
bool NearHalf(double v) { return std::fabs(v - 0.5 - std::round(v - 0.5)) < 1e-3; }

}  // namespace

TEST(CImgGetRotatedRowColumn, AtAngleZeroGivesTheRowAndColumnThroughThePoint) {
    const Img16 image = MakeImage<unsigned short>(7, 5, tq::test::Scrambled);
    // Angles this close to a whole turn must give exact pixels, even though interpolation is on.
    for (const double angle : {0.0, 0.0005, 359.9995, 360.0, -360.0}) {
        const Lines lines = RowColumn(image, angle, 4, 2, 1);
        for (int x = 0; x < 7; ++x) EXPECT_EQ(lines.row[x], image.rows[2][x]) << angle;
        for (int y = 0; y < 5; ++y) EXPECT_EQ(lines.column[y], image.rows[y][4]) << angle;
    }
}

// The row through a point of the turned image is the row of the image that CImg::Rotate turns;
// the column likewise. Quarter turns fall on whole pixels, so they must agree exactly; with
// interpolation up to the rounding (CImg::Rotate rounds, the turned rows truncate).
TEST(CImgGetRotatedRowColumn, QuarterTurnsMatchTheRowsAndColumnsOfTheTurnedImage) {
    const Img16 image = MakeImage<unsigned short>(9, 7, tq::test::Scrambled);
    // The centre of a 9 x 7 image, (9 - 1) / 2 and (7 - 1) / 2.
    const double cx = 4, cy = 3;
    const int x = 6, y = 1;
    for (const double angle : {90.0, 180.0, 270.0, -90.0}) {
        for (const int interpolate : {0, 1}) {
            SCOPED_TRACE(testing::Message() << angle << (interpolate ? " bilinear" : " nearest"));
            Img16 turned;
            // Rotate works in place, so a copy is turned and the source stays usable for sampling.
            turned = image;
            turned.Rotate(angle, interpolate, 1, 1.0f, false, nullptr, false);
            const Lines lines = RowColumn(image, angle, x, y, interpolate);
            const double t = angle * kPi / 180.0;
            // Where (x, y) lies after the turn. At 90 degrees (6, 1) is 2 right of and 2 above the
            // centre and moves to row 3 + 2 = 5, column 4 + 2 = 6. lround takes up the small error
            // from kPi.
            const int row =
                static_cast<int>(std::lround(cy + (x - cx) * std::sin(t) + (y - cy) * std::cos(t)));
            const int column =
                static_cast<int>(std::lround(cx + (x - cx) * std::cos(t) - (y - cy) * std::sin(t)));
            for (int j = 0; j < 9; ++j) {
                const int expected = row >= 0 && row < 7 ? turned.rows[row][j] : 0;
                // The interpolate flag doubles as the tolerance: 0 demands equality, 1 allows a
                // difference of one grey level.
                EXPECT_NEAR(lines.row[j], expected, interpolate) << "row sample " << j;
            }
            for (int i = 0; i < 7; ++i) {
                const int expected = column >= 0 && column < 9 ? turned.rows[i][column] : 0;
                EXPECT_NEAR(lines.column[i], expected, interpolate) << "column sample " << i;
            }
        }
    }
    // At 90 degrees the row follows column x upwards: sample i from row cy + cx - i.
    const Lines up = RowColumn(image, 90.0, x, y, 0);
    // Nine samples meet only seven rows: sample 0 would read row 7 and sample 8 row -1, so both
    // are 0, and samples 1 to 7 read rows 6 down to 0.
    for (int i = 0; i < 9; ++i) {
        const int source = 3 + 4 - i;
        EXPECT_EQ(up.row[i], source >= 0 && source < 7 ? image.rows[source][x] : 0) << i;
    }
}

TEST(CImgGetRotatedRowColumn, GeneralAnglesMatchTheDirectFormula) {
    const Img16 image = MakeImage<unsigned short>(31, 23, tq::test::Scrambled);
    const double cx = 15, cy = 11;
    for (const double angle : {23.0, 141.0, 222.5, 318.0}) {
        const int x = 20, y = 7;
        const Lines lines = RowColumn(image, angle, x, y, 0);
        // Checks one line against nearest-pixel positions worked out directly. Here o is the
        // line's signed distance from the centre, and sample i lies i - origin steps along it in
        // the direction (c, -s). At 0 degrees this reduces to px = i and py = y.
        auto check = [&](double degrees, const std::vector<unsigned short>& line, double origin) {
            const double t = static_cast<float>(degrees * kPi / 180.0);
            const double s = std::sin(t), c = std::cos(t);
            const double o = (x - cx) * s + (y - cy) * c;
            for (size_t i = 0; i < line.size(); ++i) {
                const double px = cx + o * s + (i - origin) * c, py = cy + o * c - (i - origin) * s;
                // So close to a pixel border, tiny floating-point differences decide which
                // neighbour is read, so the sample proves nothing.
                if (NearHalf(px) || NearHalf(py)) continue;
                const int ix = static_cast<int>(std::floor(px + 0.5)),
                          iy = static_cast<int>(std::floor(py + 0.5));
                const int expected =
                    ix >= 0 && ix < 31 && iy >= 0 && iy < 23 ? image.rows[iy][ix] : 0;
                EXPECT_EQ(line[i], expected) << degrees << " degrees, sample " << i;
            }
        };
        check(angle, lines.row, cx);
        // A column is a row turned by a further 270 degrees and counted from cy. At angle 0 that
        // gives px = x and py = i, the plain column downwards.
        check(angle + 270.0, lines.column, cy);
    }
}

TEST(CImgGetRotatedRowColumn, ColourPixelsAndMarkers) {
    // Twelve values across are four pixels of three samples, so the pixel image is 4 x 4 and the
    // column buffer also needs 12 values.
    Img8 colour = MakeImage<unsigned char>(12, 4, [](int x, int y) { return 10 * y + x; });
    std::vector<unsigned char> row(12), column(12);
    ASSERT_EQ(colour.GetRotatedRowColumn(180.0, 1, 1, row.data(), column.data(), 1, 3, false), 1);
    // Turned half-way about (1.5, 1.5): the row and the column through pixel (1, 1), backwards.
    for (int p = 0; p < 4; ++p)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(row[3 * p + k], colour.rows[1][3 * (3 - p) + k]) << p;
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(column[3 * i + k], colour.rows[3 - i][3 * 1 + k]) << i;

    // Column 2 is filled with the marker value 65534; elsewhere the value tells the row.
    Img16 marked =
        MakeImage<unsigned short>(5, 5, [](int x, int y) { return x == 2 ? 65534 : 100 * y; });
    // Clearing turns the marker into 0 and leaves the neighbour at 100. The column runs wholly
    // through markers, so its last sample is 0 too.
    const Lines cleared = RowColumn(marked, 0.0, 2, 1, 0, 1, true);
    EXPECT_EQ(cleared.row[2], 0);
    EXPECT_EQ(cleared.row[3], 100);
    EXPECT_EQ(cleared.column[4], 0);
    // At 90 degrees the row runs along column 2, so the markers must come through interpolation
    // unchanged when they are not cleared.
    const Lines kept = RowColumn(marked, 90.0, 2, 1, 1, 1, false);
    EXPECT_EQ(kept.row[0], 65534);
}

TEST(CImgGetRotatedRowColumn, RefusesPointsOutsideTheImage) {
    const Img16 image = MakeImage<unsigned short>(6, 4, tq::test::Scrambled);
    std::vector<unsigned short> row(6), column(12);
    // Six values with three samples make two pixels, so x = 2 is already outside while x = 1 on
    // the next line is accepted.
    EXPECT_EQ(image.GetRotatedRowColumn(30.0, 2, 1, row.data(), column.data(), 0, 3, false), 0);
    EXPECT_EQ(image.GetRotatedRowColumn(30.0, 1, 1, row.data(), column.data(), 0, 3, false), 1);
    EXPECT_EQ(image.GetRotatedRowColumn(30.0, 6, 1, row.data(), column.data(), 0, 1, false), 0);
    EXPECT_EQ(image.GetRotatedRowColumn(30.0, -1, 1, row.data(), column.data(), 0, 1, false), 0);
    EXPECT_EQ(image.GetRotatedRowColumn(30.0, 1, 4, row.data(), column.data(), 0, 1, false), 0);
    EXPECT_EQ(image.GetRotatedRowColumn(30.0, 1, -1, row.data(), column.data(), 0, 1, false), 0);
    EXPECT_EQ(image.GetRotatedRowColumn(30.0, 1, 1, row.data(), column.data(), 0, 0, false), 0);
    Img16 empty;
    // An image without pixels has no point inside, not even (0, 0).
    EXPECT_EQ(empty.GetRotatedRowColumn(30.0, 0, 0, row.data(), column.data(), 0, 1, false), 0);
}

TEST(CImgGetRotatedBandProfiles, BandsStayCentredAndFoldAsAsked) {
    // Row r holds r * r + column, column c adds c: rows and columns all differ.
    const Img16 image =
        MakeImage<unsigned short>(16, 14, [](int x, int y) { return y * y + 40 * x; });
    std::vector<unsigned short> row(16), column(14);
    // Projection 1 takes the maximum of the band, 2 the minimum, and 0 a rounded mean.
    struct Band {
        int y, width;
        unsigned int projection;
        int expectedAtColumn0;
    };
    // A band stays centred by shrinking on both sides. Width 5 at row 1 lacks row -1, so row 3 is
    // dropped as well; were it kept, the maximum would be 9 and not 4.
    const Band bands[] = {
        {1, 5, 1, 4},                      // rows 0 to 2: the maximum is row 2
        {1, 5, 2, 0},                      // the minimum is row 0
        {1, 5, 0, 2},                      // (0 + 1 + 4) / 3 = 1.67, rounded
        {10, 4, 1, 121}, {10, 4, 2, 64},   // rows 8 to 11
        {10, 4, 7, 93},                    // (64 + 81 + 100 + 121) / 4 = 91.5 -> 92
        {13, 3, 1, 169}, {13, 4, 2, 144},  // at the bottom: rows 12 and 13
    };
    for (const Band& b : bands) {
        SCOPED_TRACE(testing::Message()
                     << "row " << b.y << ", band " << b.width << ", projection " << b.projection);
        ASSERT_EQ(image.GetRotatedBandProfiles(0.0, 3, b.y, row.data(), nullptr, 0, 1, false,
                                               b.width, b.projection),
                  1);
        if (b.projection == 7) {
            EXPECT_EQ(row[0], 92);
        } else {
            EXPECT_EQ(row[0], b.expectedAtColumn0);
        }
        // Five columns at 40 each make 200 whichever rows are folded, which shows that the fold
        // runs separately for each column.
        EXPECT_EQ(row[5] - row[0], 200);
    }
    // Columns: band 3 around column 0 shrinks to column 0 alone; around column 15 to 14 and 15.
    ASSERT_EQ(image.GetRotatedBandProfiles(0.0, 0, 2, nullptr, column.data(), 0, 1, false, 3, 1),
              1);
    // Sample 3 of column 0 is 3 * 3 = 9; had column 1 been included, the maximum would be 49.
    EXPECT_EQ(column[3], 9);
    ASSERT_EQ(image.GetRotatedBandProfiles(0.0, 15, 2, nullptr, column.data(), 0, 1, false, 4, 2),
              1);
    EXPECT_EQ(column[3], 9 + 40 * 14);
    ASSERT_EQ(image.GetRotatedBandProfiles(0.0, 15, 2, nullptr, column.data(), 0, 1, false, 4, 0),
              1);
    // The mean of 569 in column 14 and 609 in column 15 is 589.
    EXPECT_EQ(column[3], 9 + 40 * 14 + 20);

    // A band of width 0 is refused. So is x = 5 with three samples, because 16 values hold only
    // five whole pixels.
    EXPECT_EQ(image.GetRotatedBandProfiles(0.0, 3, 2, row.data(), nullptr, 0, 1, false, 0, 1), 0);
    EXPECT_EQ(image.GetRotatedBandProfiles(0.0, 5, 2, row.data(), nullptr, 0, 3, false, 3, 1), 0);
}

TEST(CImgGetRotatedBandProfiles, TurnedBandsFoldTheTurnedRows) {
    const Img16 image = MakeImage<unsigned short>(21, 17, tq::test::SmoothPattern);
    std::vector<unsigned short> band(21), single(21);
    std::vector<double> sum(21, 0.0);
    ASSERT_EQ(image.GetRotatedBandProfiles(37.0, 12, 8, band.data(), nullptr, 1, 1, false, 3, 0),
              1);
    // The band steps through the image's own rows at x = 12 and turns each one, so neighbouring
    // lines lie cos 37 degrees, about 0.8 pixel, apart instead of a whole pixel.
    for (int r = 7; r <= 9; ++r) {
        ASSERT_EQ(image.GetRotatedRowColumn(37.0, 12, r, single.data(), nullptr, 1, 1, false), 1);
        for (int j = 0; j < 21; ++j) sum[j] += single[j];
    }
    // The mean is formed from the finished whole-number rows and then rounded, so it can be
    // compared exactly.
    for (int j = 0; j < 21; ++j) EXPECT_EQ(band[j], static_cast<int>(sum[j] / 3.0 + 0.5)) << j;
}

TEST(CImgGetLineProfile, SamplesAlongTheLine) {
    const Img16 image =
        MakeImage<unsigned short>(12, 6, [](int x, int y) { return 10 * x + 1000 * y; });
    const POINT origin{0, 0}, next{1, 0}, far{10, 0};
    int count = -1;
    // A line of length 1 is refused and leaves count as it was. A null profile with a count
    // pointer asks for the length alone, and with both null there is nothing to return.
    EXPECT_EQ(image.GetLineProfile(&origin, &next, nullptr, 0, 0, 1.0f, &count, 1, 1), 0);
    EXPECT_EQ(count, -1);
    EXPECT_EQ(image.GetLineProfile(&origin, &far, nullptr, 0, 0, 1.0f, &count, 1, 1), 1);
    EXPECT_EQ(count, 10);
    EXPECT_EQ(image.GetLineProfile(&origin, &far, nullptr, 0, 0, 1.0f, nullptr, 1, 1), 0);

    for (const int interpolate : {0, 1}) {
        std::vector<float> profile(10, -1.0f);
        const POINT start{0, 2};
        const POINT end{10, 2};
        ASSERT_EQ(
            image.GetLineProfile(&start, &end, profile.data(), 0, interpolate, 1.0f, nullptr, 1, 1),
            1);
        // Ten pixels of length give samples at x = 0 to 9, so the end point itself is not sampled.
        for (int j = 0; j < 10; ++j) EXPECT_FLOAT_EQ(profile[j], 10.0f * j + 2000.0f) << j;
    }
    // A diagonal: 3-4-5 steps of one pixel along (0.6, 0.8).
    std::vector<float> diagonal(5);
    const POINT a{1, 0}, b{4, 4};
    ASSERT_EQ(image.GetLineProfile(&a, &b, diagonal.data(), 0, 1, 1.0f, &count, 1, 1), 1);
    EXPECT_EQ(count, 5);
    // Sample 2 lies at (2.2, 1.6) and reads 22 + 1600 = 1622.
    for (int j = 0; j < 5; ++j)
        EXPECT_NEAR(diagonal[j], 10.0 * (1 + 0.6 * j) + 1000.0 * 0.8 * j, 0.05) << j;
}

TEST(CImgGetLineProfile, ParallelLinesAverageWhereTheyHit) {
    const Img16 image = MakeImage<unsigned short>(10, 5, [](int x, int y) { return 100 * y + x; });
    std::vector<float> profile(12, -1.0f);
    // The line runs two samples past the last column, and with a half width of 1 one parallel
    // falls above the image.
    const POINT start{0, 0}, end{12, 0};
    // Half width 1: lines at rows 0, -1 and 1; the line above the image never hits.
    ASSERT_EQ(image.GetLineProfile(&start, &end, profile.data(), 1, 0, 1.0f, nullptr, 1, 1), 1);
    // Only the lines that hit are counted: rows 0 and 1 give (j + 100 + j) / 2 = 50 + j, where
    // dividing by all three lines would give less.
    for (int j = 0; j < 10; ++j) EXPECT_FLOAT_EQ(profile[j], 50.0f + j) << j;
    // Beyond the last column no line hits.
    EXPECT_EQ(profile[10], 0.0f);
    EXPECT_EQ(profile[11], 0.0f);

    const POINT middle{0, 2}, middleEnd{10, 2};
    std::vector<float> three(10);
    ASSERT_EQ(image.GetLineProfile(&middle, &middleEnd, three.data(), 2, 1, 1.0f, nullptr, 1, 1),
              1);
    EXPECT_FLOAT_EQ(three[4], 204.0f);  // rows 0 to 4 averaged
}

TEST(CImgGetLineProfile, ColourChannelsAndTheirMean) {
    // Fifteen values are five pixels, each holding 10, 20 and 31.
    const Img8 colour = MakeImage<unsigned char>(15, 2, [](int x, int) {
        return x % 3 == 0 ? 10 : x % 3 == 1 ? 20 : 31;
    });
    std::vector<float> profile(4);
    const POINT start{0, 1}, end{4, 1};
    // Indexed by channel number, so entry 0 is not used. The mean 61 / 3 = 20.33 is expected as
    // 20, without its fraction.
    const float expected[] = {0.0f, 10.0f, 20.0f, 31.0f, 20.0f};  // channel 4: (10 + 20 + 31) / 3
    for (const int channel : {1, 2, 3, 4}) {
        ASSERT_EQ(
            colour.GetLineProfile(&start, &end, profile.data(), 0, 0, 1.0f, nullptr, 3, channel),
            1);
        EXPECT_FLOAT_EQ(profile[2], expected[channel]) << channel;
    }
    // Two samples per pixel have no third to read.
    EXPECT_EQ(colour.GetLineProfile(&start, &end, profile.data(), 0, 0, 1.0f, nullptr, 2, 3), 0);
    // The second sample of two can still be read, while zero samples per pixel is refused whatever
    // the channel.
    EXPECT_EQ(colour.GetLineProfile(&start, &end, profile.data(), 0, 0, 1.0f, nullptr, 2, 2), 1);
    EXPECT_EQ(colour.GetLineProfile(&start, &end, profile.data(), 0, 0, 1.0f, nullptr, 0, 1), 0);
}

TEST(CImgGetLineProfile, AspectScalesTheWalkFromTheFirstPointAsGiven) {
    // Value 1000 per row and 10 per column: a bilinear sample tells exactly where it was taken.
    const Img16 image =
        MakeImage<unsigned short>(12, 8, [](int x, int y) { return 10 * x + 1000 * y; });
    struct Case {
        POINT first, second;
        float aspect;
        int count;
        double column0, row0, columnStep, rowStep;  // where sample j is taken
    } cases[] = {
        // Tall pixels: the row difference is stretched (4 rows -> 8 samples) and every walked
        // y is divided back, starting from the first point's y as given (row 2 / 2 = 1).
        {{1, 2}, {1, 6}, 2.0f, 8, 1.0, 1.0, 0.0, 0.5},
        // Wide pixels: the column difference is stretched and every walked x multiplied back.
        {{2, 1}, {6, 1}, 0.5f, 8, 1.0, 1.0, 0.5, 0.0},
        {{0, 3}, {8, 3}, 1.0f, 8, 0.0, 3.0, 1.0, 0.0},
    };
    for (const Case& c : cases) {
        std::vector<float> profile(c.count, -1.0f);
        int count = 0;
        ASSERT_EQ(
            image.GetLineProfile(&c.first, &c.second, profile.data(), 0, 1, c.aspect, &count, 1, 1),
            1);
        ASSERT_EQ(count, c.count) << c.aspect;
        // In the first case sample 3 is taken at row (2 + 3) / 2 = 2.5 and reads 10 + 2500. In the
        // second it is at column (2 + 3) * 0.5 = 2.5 and reads 25 + 1000.
        for (int j = 0; j < c.count; ++j)
            EXPECT_NEAR(profile[j],
                        10.0 * (c.column0 + j * c.columnStep) + 1000.0 * (c.row0 + j * c.rowStep),
                        1e-3)
                << c.aspect << " " << j;
    }
}

TEST(CImgGetLineProfile, RefusesAnAspectThatIsNoPixelHeight) {
    const Img16 image = MakeImage<unsigned short>(12, 8, [](int x, int y) { return x + y; });
    const POINT first{1, 1}, second{9, 6};
    std::vector<float> profile(64, -1.0f);
    // Zero, negative and non-finite aspects are refused, as are finite ones so extreme that the
    // stretched length is no usable count. Neither count nor the profile may be touched.
    for (const float aspect : {0.0f, -1.0f, -0.5f, INFINITY, -INFINITY, NAN, 1e30f, 1e-30f}) {
        int count = -1;
        EXPECT_EQ(image.GetLineProfile(&first, &second, profile.data(), 1, 1, aspect, &count, 1, 1),
                  0)
            << aspect;
        EXPECT_EQ(count, -1) << aspect;
    }
    EXPECT_EQ(profile[0], -1.0f);
    // Points so far apart that the line's length, or their difference, is no count.
    const POINT farLeft{-1000000000, 0}, farRight{1000000000, 2000000000};
    // Here the difference of 4000000000 alone exceeds a signed 32-bit integer.
    const POINT farOut{-2000000000, 0}, farOtherWay{2000000000, 0};
    int count = -1;
    EXPECT_EQ(image.GetLineProfile(&farLeft, &farRight, nullptr, 0, 1, 1.0f, &count, 1, 1), 0);
    EXPECT_EQ(image.GetLineProfile(&farOut, &farOtherWay, nullptr, 0, 1, 1.0f, &count, 1, 1), 0);
    EXPECT_EQ(count, -1);
}

TEST(RotatePointInImage, TurnsBackByTheAngle) {
    int x = -1, y = -1;
    // Pixel (2, 2) is the centre of a 5 x 5 image, so it must map to itself at every angle.
    for (const float angle : {0.0f, 33.0f, 90.0f, 271.0f}) {
        EXPECT_EQ(RotatePointInImage(&x, &y, 2, 2, angle, 5, 5), 1);
        EXPECT_EQ(x, 2);
        EXPECT_EQ(y, 2);
    }
    // In a 9 x 9 image turned by 90 degrees, pixel (2, 7) came from (7, 6).
    EXPECT_EQ(RotatePointInImage(&x, &y, 2, 7, 90.0f, 9, 9), 1);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 6);
    Img16 image = MakeImage<unsigned short>(9, 9, tq::test::Scrambled);
    const unsigned short original = image.rows[6][7];
    // Cross-check against Rotate itself: after the turn, pixel (2, 7) must hold the value that
    // stood at (7, 6).
    image.Rotate(90.0, 0, 1, 1.0f, false, nullptr, false);
    EXPECT_EQ(image.rows[7][2], original);

    // A corner of a 5 x 3 image turned out of it: coordinates still written. One pixel before
    // the first row is outside as well, not rounded onto it.
    EXPECT_EQ(RotatePointInImage(&x, &y, 0, 0, 90.0f, 5, 3), 0);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 3);
    EXPECT_EQ(RotatePointInImage(&x, &y, 0, 0, 270.0f, 5, 3), 0);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, -1);
}

// Every pixel outside a turned line's reach poisoned: the line comes out the same, so the
// sampler reads nothing beyond the reach; and at a small turn the reach is a narrow band.
TEST(RotatedLineReach, CoversEveryPixelTheTurnedRowOrColumnReadsAndNoMore) {
    constexpr int kW = 61, kH = 47;
    const Img16 image = MakeImage<unsigned short>(kW, kH, tq::test::Scrambled);
    // The angles include near-zero turns and quarter turns, and the points include two opposite
    // corners, where much of a turned line leaves the image.
    const double angles[] = {0.0005, 3, 30, 45, 89.9, 90, 137, 180, 200, 270, 333, 359.9995};
    const int points[][2] = {{0, 0}, {30, 23}, {kW - 1, kH - 1}, {5, 40}};
    for (const double angle : angles)
        for (const auto& p : points)
            for (const bool column : {false, true}) {
                SCOPED_TRACE(::testing::Message()
                             << angle << " (" << p[0] << "," << p[1] << ") " << column);
                const TurnedLineReach reach = RotatedLineReach(angle, p[0], p[1], kW, kH, column);
                Img16 poisoned = MakeImage<unsigned short>(kW, kH, tq::test::Scrambled);
                // Overwrites everything outside the reported rows and columns, so a sample taken
                // from there would normally change the result.
                for (int r = 0; r < kH; ++r)
                    for (int c = 0; c < kW; ++c)
                        if (r < reach.rows.first || r > reach.rows.last ||
                            c < reach.columns.first || c > reach.columns.last)
                            poisoned.rows[r][c] = 65535;
                // Both modes are needed, because bilinear sampling also reads neighbours that
                // nearest sampling does not.
                for (const int interpolate : {0, 1}) {
                    const Lines clean = RowColumn(image, angle, p[0], p[1], interpolate);
                    const Lines seen = RowColumn(poisoned, angle, p[0], p[1], interpolate);
                    // Only the line whose reach was asked for is compared; the other one may cross
                    // poisoned pixels.
                    EXPECT_EQ(column ? seen.column : seen.row, column ? clean.column : clean.row);
                }
            }
    const TurnedLineReach narrow = RotatedLineReach(3, 30, 23, kW, kH, false);
    // 61 * sin 3 degrees is about 3.19, cut to 3, so at most 11 of the 47 rows may be reported,
    // while the row still crosses all the columns.
    EXPECT_LE(narrow.rows.Count(), int(kW * std::sin(3 * kPi / 180)) + 8);
    EXPECT_EQ(narrow.columns.Count(), kW);
    const TurnedLineReach steep = RotatedLineReach(3, 30, 23, kW, kH, true);
    // The column is 47 samples long, so it drifts about 2.46 columns, cut to 2, and the limit is
    // 10.
    EXPECT_LE(steep.columns.Count(), int(kH * std::sin(3 * kPi / 180)) + 8);
}
