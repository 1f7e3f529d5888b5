#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/CImg.h"
#include "tests/core/test_images.h"

using tq::test::MakeImage;
using tq::test::SameImage;
using Img8 = CImg<unsigned char, float>;
using Img16 = CImg<unsigned short, float>;
using ImgF = CImg<float, float>;

namespace {

constexpr double kPi = 3.1415926;

// Where output pixel (j, i) of an image turned by `angle` degrees about (cx, cy) samples its
// source, computed directly in double precision (no walk).
struct Position {
    double x, y;
};

Position SourceOf(double angle, int j, int i, double cx, double cy, double aspect) {
    const double t = angle * kPi / 180.0, s = std::sin(t), c = std::cos(t);
    return {cx + (j - cx) * c + (i - cy) * s * aspect, cy - (j - cx) * s / aspect + (i - cy) * c};
}

// True where a tiny difference in position could change which pixels are read.
bool NearDecision(double v, double at) { return std::fabs(v - at - std::round(v - at)) < 1e-3; }

// Bilinear value of CImg::Rotate at a source position: outside 0; where the four neighbours
// leave the image the nearest pixel; else the four neighbours weighted and rounded.
double ExpectedBilinear(const Img16& src, Position p) {
    const int ix = static_cast<int>(p.x), iy = static_cast<int>(p.y);
    if (ix < 0 || iy < 0 || ix >= src.width || iy >= src.height) return 0.0;
    if (p.x < 0.0 || p.y < 0.0 || ix == src.width - 1 || iy == src.height - 1)
        return src.rows[std::clamp(static_cast<int>(std::floor(p.y + 0.5)), 0, src.height - 1)]
                       [std::clamp(static_cast<int>(std::floor(p.x + 0.5)), 0, src.width - 1)];
    const double fx = p.x - ix, fy = p.y - iy;
    return std::floor(src.rows[iy][ix] * (1 - fx) * (1 - fy) +
                      src.rows[iy][ix + 1] * fx * (1 - fy) + src.rows[iy + 1][ix] * (1 - fx) * fy +
                      src.rows[iy + 1][ix + 1] * fx * fy + 0.5);
}

double ExpectedNearest(const Img16& src, Position p) {
    const int ix = static_cast<int>(std::floor(p.x + 0.5)),
              iy = static_cast<int>(std::floor(p.y + 0.5));
    if (ix < 0 || iy < 0 || ix >= src.width || iy >= src.height) return 0.0;
    return src.rows[iy][ix];
}

struct TurnCase {
    double angle;
    float aspect;
    bool ownCentre;
};

const TurnCase kTurnCases[] = {
    {17.0, 1.0f, false},  {90.0, 1.0f, false},  {145.0, 1.0f, false}, {180.0, 1.0f, false},
    {270.0, 1.0f, false}, {301.5, 1.0f, false}, {-33.0, 1.0f, false}, {33.0, 1.3f, false},
    {33.0, 0.8f, true},   {90.0, 1.0f, true},
};

}  // namespace

// The whole-image operation against a direct per-pixel formula, so that the origin corner, the
// centre, the sense of the turn and the rounding cannot be wrong together unnoticed.
TEST(CImgRotate, EveryPixelMatchesTheDirectFormula) {
    const Img16 source = MakeImage<unsigned short>(41, 29, tq::test::Scrambled);
    const float centre[2] = {12.25f, 9.5f};
    for (const TurnCase& turn : kTurnCases) {
        for (const bool bilinear : {true, false}) {
            SCOPED_TRACE(testing::Message() << turn.angle << " degrees, aspect " << turn.aspect
                                            << (turn.ownCentre ? ", own centre" : "")
                                            << (bilinear ? ", bilinear" : ", nearest"));
            Img16 image;
            image = source;
            image.Rotate(turn.angle, bilinear ? 1 : 0, 1, turn.aspect, false,
                         turn.ownCentre ? centre : nullptr, false);
            const double cx = turn.ownCentre ? centre[0] : 20.0,
                         cy = turn.ownCentre ? centre[1] : 14.0;
            int compared = 0;
            for (int i = 0; i < image.height; ++i) {
                for (int j = 0; j < image.width; ++j) {
                    const Position p = SourceOf(turn.angle, j, i, cx, cy, turn.aspect);
                    if (NearDecision(p.x, 0.5) || NearDecision(p.y, 0.5) ||
                        (bilinear && (NearDecision(p.x, 0.0) || NearDecision(p.y, 0.0))))
                        continue;
                    const double expected =
                        bilinear ? ExpectedBilinear(source, p) : ExpectedNearest(source, p);
                    // The walk in single precision drifts by up to ~1e-4 pixel over a row, which
                    // moves a bilinear value between such different neighbours by a few levels.
                    ASSERT_NEAR(image.rows[i][j], expected, bilinear ? 8.0 : 0.0)
                        << "pixel (" << j << ", " << i << ") from (" << p.x << ", " << p.y << ")";
                    ++compared;
                }
            }
            // Quarter turns fall on whole pixels, where only the nearest neighbour is decided.
            if (!bilinear || std::fmod(turn.angle, 90.0) != 0.0) {
                EXPECT_GT(compared, image.width * image.height * 3 / 4);
            }
        }
    }
}

TEST(CImgRotate, QuarterTurnsPermuteThePixels) {
    const Img16 source = MakeImage<unsigned short>(9, 9, tq::test::Scrambled);
    struct Quarter {
        double angle;
        int (*x)(int j, int i);
        int (*y)(int j, int i);
    };
    const Quarter quarters[] = {
        {90.0, [](int, int i) { return i; }, [](int j, int) { return 8 - j; }},
        {-270.0, [](int, int i) { return i; }, [](int j, int) { return 8 - j; }},
        {180.0, [](int j, int) { return 8 - j; }, [](int, int i) { return 8 - i; }},
        {270.0, [](int, int i) { return 8 - i; }, [](int j, int) { return j; }},
        {-90.0, [](int, int i) { return 8 - i; }, [](int j, int) { return j; }},
    };
    for (const Quarter& q : quarters) {
        for (const int interpolate : {0, 1}) {
            SCOPED_TRACE(testing::Message() << q.angle << (interpolate ? " bilinear" : " nearest"));
            Img16 image;
            image = source;
            image.Rotate(q.angle, interpolate, 1, 1.0f, false, nullptr, false);
            for (int i = 0; i < 9; ++i)
                for (int j = 0; j < 9; ++j)
                    ASSERT_EQ(image.rows[i][j], source.rows[q.y(j, i)][q.x(j, i)])
                        << j << ", " << i;
        }
    }
}

// The strips that a quarter turn of an oblong image uncovers stay 0 on both sides: positions a
// whole pixel before the first row are outside, not rounded toward zero onto it.
TEST(CImgRotate, QuarterTurnOfAnOblongImageLeavesTheUncoveredStripsEmpty) {
    const Img16 source =
        MakeImage<unsigned short>(9, 5, [](int x, int y) { return 1 + x + 10 * y; });
    for (const int interpolate : {0, 1}) {
        Img16 image;
        image = source;
        image.Rotate(90.0, interpolate, 1, 1.0f, false, nullptr, false);
        for (int i = 0; i < 5; ++i) {
            for (int j = 0; j < 9; ++j) {
                const int x = i + 2, y = 6 - j;  // about the centre (4, 2)
                EXPECT_EQ(image.rows[i][j], y >= 0 && y < 5 ? source.rows[y][x] : 0)
                    << j << ", " << i << (interpolate ? " bilinear" : " nearest");
            }
        }
    }
}

// Image rows run downwards, so a positive angle turns the picture clockwise as it is shown: what
// lay right of the centre comes to lie below it.
TEST(CImgRotate, PositiveAnglesTurnClockwiseOnScreen) {
    Img8 image =
        MakeImage<unsigned char>(5, 5, [](int x, int y) { return x == 3 && y == 2 ? 200 : 0; });
    image.Rotate(90.0, 0, 1, 1.0f, false, nullptr, false);
    EXPECT_EQ(image.rows[3][2], 200);
    EXPECT_EQ(image.rows[2][3], 0);
}

TEST(CImgRotate, NearlyWholeTurnsLeaveTheImage) {
    const Img16 source = MakeImage<unsigned short>(8, 6, tq::test::Scrambled);
    for (const double angle : {0.0, 360.0, 1e-5, 359.99999, -360.0, 720.0}) {
        Img16 image;
        image = source;
        image.Rotate(angle, 1, 1, 1.0f, false, nullptr, false);
        EXPECT_TRUE(SameImage(image, source)) << angle;
    }
    Img16 empty;
    empty.Rotate(30.0, 1, 1, 1.0f, false, nullptr, false);
    EXPECT_EQ(empty.rows, nullptr);
}

TEST(CImgRotate, TurningThereAndBackRestoresTheInterior) {
    const Img16 source = MakeImage<unsigned short>(64, 64, tq::test::SmoothPattern);
    for (const double angle : {30.0, 90.0, 135.0, 200.5, 270.0, 333.0}) {
        Img16 image;
        image = source;
        image.Rotate(angle, 1, 1, 1.0f, false, nullptr, false);
        image.Rotate(-angle, 1, 1, 1.0f, false, nullptr, false);
        double worst = 0.0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                if (std::hypot(x - 31.5, y - 31.5) < 28.0)
                    worst = std::max(worst, std::fabs(static_cast<double>(image.rows[y][x]) -
                                                      source.rows[y][x]));
        EXPECT_LT(worst, 60.0) << angle;  // about 0.2% of the pattern's range
    }
}

TEST(CImgRotate, ClampFillsFromTheNearestEdgePixel) {
    const Img8 source =
        MakeImage<unsigned char>(7, 7, [](int x, int y) { return 10 + x + 10 * y; });
    Img8 image;
    image = source;
    image.Rotate(45.0, 1, 1, 1.0f, false, nullptr, true);
    // Output (0, 0) samples left of the image at row ~ -1.2 + ...: clamped, never 0.
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 7; ++j) EXPECT_GE(image.rows[i][j], 10) << j << ", " << i;
    image = source;
    image.Rotate(45.0, 1, 1, 1.0f, false, nullptr, false);
    EXPECT_EQ(image.rows[0][0], 0);
}

TEST(CImgRotate, MarkerIsClearedOnlyInItsOwnPixelType) {
    auto withMarker = [](int x, int y) { return x == 2 && y == 2 ? 65534 : 1000; };
    Img16 image = MakeImage<unsigned short>(5, 5, withMarker);
    image.Rotate(180.0, 0, 1, 1.0f, true, nullptr, false);
    EXPECT_EQ(image.rows[2][2], 0);
    EXPECT_EQ(image.rows[1][1], 1000);

    Img16 kept =
        MakeImage<unsigned short>(5, 5, [](int x, int y) { return x == 2 && y == 2 ? 254 : 1000; });
    kept.Rotate(180.0, 0, 1, 1.0f, true, nullptr, false);
    EXPECT_EQ(kept.rows[2][2], 254);

    Img8 bytes =
        MakeImage<unsigned char>(5, 5, [](int x, int y) { return x == 2 && y == 2 ? 254 : 9; });
    bytes.Rotate(180.0, 0, 1, 1.0f, true, nullptr, false);
    EXPECT_EQ(bytes.rows[2][2], 0);
    Img16 unflagged = MakeImage<unsigned short>(5, 5, withMarker);
    unflagged.Rotate(180.0, 0, 1, 1.0f, false, nullptr, false);
    EXPECT_EQ(unflagged.rows[2][2], 65534);
}

TEST(CImgRotate, ColourPixelsTurnWholeByNearestNeighbour) {
    // 5 x 4 pixels of three samples, plus one spare element per row that stays 0.
    const Img8 grey = MakeImage<unsigned char>(5, 4, [](int x, int y) { return 1 + x + 5 * y; });
    Img8 colour = MakeImage<unsigned char>(
        16, 4, [](int x, int y) { return x < 15 ? 100 * (x % 3) + 1 + x / 3 + 5 * y : 77; });
    colour.Rotate(37.0, 1, 3, 1.0f, false, nullptr, false);
    Img8 expected;
    expected = grey;
    expected.Rotate(37.0, 0, 1, 1.0f, false, nullptr, false);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 5; ++x) {
            const int v = expected.rows[y][x];
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(colour.rows[y][3 * x + k], v == 0 ? 0 : v + 100 * k) << x << ", " << y;
        }
        EXPECT_EQ(colour.rows[y][15], 0);
    }
}

// Rows are written through the row table: a view laid bottom-up over a caller's buffer, or over
// a sub-rectangle, turns like an owned image and leaves the bytes around it alone.
TEST(CImgRotate, AttachedViewsTurnInPlace) {
    const int w = 6, h = 5, pitch = 8;
    std::vector<unsigned char> buffer(static_cast<size_t>(pitch) * (h + 2), 0xEE);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            buffer[static_cast<size_t>(y + 1) * pitch + x + 1] =
                static_cast<unsigned char>(1 + x + 10 * y);
    Img8 view;
    const RECT inner{1, 1, 1 + w, 1 + h};
    ASSERT_EQ(view.Attach(buffer.data(), SIZE{pitch, h + 2}, 1, &inner, 1), 1);
    Img8 owned;
    owned = view;
    owned.Rotate(30.0, 1, 1, 1.0f, false, nullptr, false);
    view.Rotate(30.0, 1, 1, 1.0f, false, nullptr, false);
    EXPECT_TRUE(SameImage(view, owned));
    for (int x = 0; x < pitch; ++x) {
        EXPECT_EQ(buffer[x], 0xEE);
        EXPECT_EQ(buffer[static_cast<size_t>(h + 1) * pitch + x], 0xEE);
    }
    for (int y = 0; y < h + 2; ++y) {
        EXPECT_EQ(buffer[static_cast<size_t>(y) * pitch], 0xEE);
        EXPECT_EQ(buffer[static_cast<size_t>(y) * pitch + 7], 0xEE);
    }
}

TEST(CImgRotate, ZeroSamplesPerPixelLeavesTheImage) {
    const Img8 source = MakeImage<unsigned char>(6, 6, [](int x, int y) { return x + 6 * y; });
    Img8 image;
    image = source;
    image.Rotate(45.0, 1, 0, 1.0f, false, nullptr, false);
    EXPECT_TRUE(SameImage(image, source));
    bool done = true;
    image.RigidTransform(&done, 45.0f, 0, 0, 1, 1, 1, 0, 1.0f, nullptr, false, nullptr);
    EXPECT_FALSE(done);
    EXPECT_TRUE(SameImage(image, source));
}

TEST(CImgRigidTransform, IdentityKeepsAllButTheLastColumnAndRowUnlessClamped) {
    const Img16 source = MakeImage<unsigned short>(7, 5, tq::test::Scrambled);
    Img16 image;
    image = source;
    bool done = false;
    image.RigidTransform(&done, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1, 1, 1.0f, nullptr, false, nullptr);
    EXPECT_TRUE(done);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(image.rows[y][x], x == 6 || y == 4 ? 0 : source.rows[y][x]) << x << ", " << y;

    image = source;
    image.RigidTransform(&done, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1, 1, 1.0f, nullptr, true, nullptr);
    EXPECT_TRUE(SameImage(image, source));
    image = source;
    image.RigidTransform(&done, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0, 1, 1.0f, nullptr, false, nullptr);
    EXPECT_TRUE(SameImage(image, source));
}

TEST(CImgRigidTransform, RefusesShiftsBeyondTheImageAndTinyScales) {
    const Img8 source = MakeImage<unsigned char>(8, 6, [](int x, int y) { return x + 8 * y; });
    struct Refused {
        float shiftX, shiftY, scaleX, scaleY;
    };
    for (const Refused r : {Refused{8, 0, 1, 1}, Refused{-8, 0, 1, 1}, Refused{0, 6, 1, 1},
                            Refused{0, 0, 0.00009f, 1}, Refused{0, 0, 1, 0}}) {
        Img8 image;
        image = source;
        bool done = true;
        image.RigidTransform(&done, 10.0f, r.shiftX, r.shiftY, r.scaleX, r.scaleY, 1, 1, 1.0f,
                             nullptr, false, nullptr);
        EXPECT_FALSE(done);
        EXPECT_TRUE(SameImage(image, source));
    }
    Img8 empty;
    bool done = false;
    empty.RigidTransform(&done, 10.0f, 100, 0, 1, 1, 1, 1, 1.0f, nullptr, false, nullptr);
    EXPECT_TRUE(done);
}

TEST(CImgRigidTransform, ShiftScaleAndOffsetMoveTheContent) {
    const Img16 source = MakeImage<unsigned short>(9, 7, tq::test::Scrambled);
    bool done = false;
    // Shifted by (2, 1): the content moves right and down; truncation without interpolation.
    Img16 shifted;
    shifted = source;
    shifted.RigidTransform(&done, 0.0f, 2.0f, 1.0f, 1.0f, 1.0f, 0, 1, 1.0f, nullptr, false,
                           nullptr);
    // The extra offset moves the same way as the shift at angle 0.
    Img16 offset;
    offset = source;
    const float extra[2] = {2.0f, 1.0f};
    offset.RigidTransform(&done, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0, 1, 1.0f, nullptr, false, extra);
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 9; ++x) {
            const unsigned short expected = x >= 2 && y >= 1 ? source.rows[y - 1][x - 2] : 0;
            EXPECT_EQ(shifted.rows[y][x], expected) << x << ", " << y;
            EXPECT_EQ(offset.rows[y][x], expected) << x << ", " << y;
        }
    }
    // Scale 2 about the centre (4, 3): output x samples 4 + (x - 4) / 2.
    Img16 zoomed;
    zoomed = source;
    zoomed.RigidTransform(&done, 0.0f, 0.0f, 0.0f, 2.0f, 2.0f, 0, 1, 1.0f, nullptr, false, nullptr);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x)
            EXPECT_EQ(zoomed.rows[y][x], source.rows[static_cast<int>(3 + (y - 3) / 2.0f)]
                                                    [static_cast<int>(4 + (x - 4) / 2.0f)]);
}

TEST(CImgRigidTransform, TurnsLikeRotateAndKeepsFloatsUnrounded) {
    const Img16 source = MakeImage<unsigned short>(33, 25, tq::test::SmoothPattern);
    Img16 turned, rotated;
    turned = source;
    rotated = source;
    bool done = false;
    turned.RigidTransform(&done, 25.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1, 1, 1.0f, nullptr, false,
                          nullptr);
    rotated.Rotate(25.0, 1, 1, 1.0f, false, nullptr, false);
    for (int y = 3; y < 22; ++y) {
        for (int x = 3; x < 30; ++x) {
            if (std::hypot(x - 16, y - 12) < 10) {
                EXPECT_NEAR(turned.rows[y][x], rotated.rows[y][x], 1.0) << x << ", " << y;
            }
        }
    }

    ImgF floats = MakeImage<float>(4, 3, [](int x, int) { return x * 1.0f; });
    floats.RigidTransform(&done, 0.0f, 0.25f, 0.0f, 1.0f, 1.0f, 1, 1, 1.0f, nullptr, false,
                          nullptr);
    EXPECT_FLOAT_EQ(floats.rows[1][1], 0.75f);
    EXPECT_FLOAT_EQ(floats.rows[1][2], 1.75f);
}

TEST(CImgRigidTransform, ShiftsTurnWithTheImageAndTheAspectStretchesRows) {
    // 90 degrees on pixels twice as tall as wide, shifted by (0.25, 0.5): output (j, i) samples
    // about x = 2i - 1.5 and y = 7.75 - j / 2 (centre (7, 4)). Value 10 per column and 4 per row,
    // so each sample is a whole number that tells where it was taken.
    const Img8 source =
        MakeImage<unsigned char>(15, 9, [](int x, int y) { return 10 * x + 4 * y; });
    Img8 image;
    image = source;
    bool done = false;
    image.RigidTransform(&done, 90.0f, 0.25f, 0.5f, 1.0f, 1.0f, 1, 1, 2.0f, nullptr, false,
                         nullptr);
    ASSERT_TRUE(done);
    const double theta = 90.0 * kPi / 180.0;
    const double s = static_cast<float>(std::sin(theta)), c = static_cast<float>(std::cos(theta));
    for (int i = 0; i < 9; ++i) {
        for (int j = 0; j < 15; ++j) {
            const double x = 7 + (j - 7) * c + (i - 4) * s * 2.0 - (c * 0.25 + s * 0.5);
            const double y = 4 - (j - 7) * s / 2.0 + (i - 4) * c - (c * 0.5 - s * 0.25);
            const bool inside = x >= 0 && y >= 0 && x < 14 && y < 8;
            EXPECT_EQ(image.rows[i][j], inside ? static_cast<int>(10 * x + 4 * y + 0.5) : 0)
                << j << ", " << i;
        }
    }
}

TEST(CImgRigidTransform, RoundsInterpolatedIntegersAndTruncatesNearestPositions) {
    const Img8 source = MakeImage<unsigned char>(6, 3, [](int x, int) { return 10 + x; });
    bool done = false;
    // Half a pixel to the right: each sample is the mean of two neighbours, x.5, rounded up.
    Img8 half;
    half = source;
    half.RigidTransform(&done, 0.0f, 0.5f, 0.0f, 1.0f, 1.0f, 1, 1, 1.0f, nullptr, false, nullptr);
    for (int j = 1; j < 5; ++j) EXPECT_EQ(half.rows[0][j], 10 + j) << j;
    // Without interpolation, 0.6 to the right: positions are truncated toward zero, so column 0
    // (at -0.6) still takes pixel 0 and column j pixel j - 1.
    Img8 nearest;
    nearest = source;
    nearest.RigidTransform(&done, 0.0f, 0.6f, 0.0f, 1.0f, 1.0f, 0, 1, 1.0f, nullptr, false,
                           nullptr);
    EXPECT_EQ(nearest.rows[1][0], 10);
    for (int j = 1; j < 6; ++j) EXPECT_EQ(nearest.rows[1][j], 9 + j) << j;
}

TEST(CImgRigidTransform, InterpolatesEachColourSampleOnItsOwn) {
    Img8 colour =
        MakeImage<unsigned char>(12, 3, [](int x, int) { return (x % 3) * 100 + 10 * (x / 3); });
    bool done = false;
    colour.RigidTransform(&done, 0.0f, 0.5f, 0.0f, 1.0f, 1.0f, 1, 3, 1.0f, nullptr, false, nullptr);
    // Pixel 2 samples half-way between pixels 1 and 2: 15, 115, 215 (rounded up from .5).
    EXPECT_EQ(colour.rows[1][6], 15);
    EXPECT_EQ(colour.rows[1][7], 115);
    EXPECT_EQ(colour.rows[1][8], 215);
    // Other sample counts write nothing.
    Img8 pairs = MakeImage<unsigned char>(8, 3, [](int, int) { return 5; });
    pairs.RigidTransform(&done, 10.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1, 2, 1.0f, nullptr, true, nullptr);
    EXPECT_TRUE(done);
    EXPECT_EQ(pairs.rows[1][3], 0);
}
