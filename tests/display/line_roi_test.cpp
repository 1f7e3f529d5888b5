#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "display/engine/CROILine.h"
#include "display/engine/matrix_mapping.h"

namespace {

TEST(MatrixMapping, ClientPointsMapToThePixelPaintedUnderThem) {
    // A 50 x 50 image painted over 100 x 100 client pixels (right and bottom outside): image
    // pixel k covers client pixels 2k and 2k + 1, rows counted from the bottom.
    const RECT client{0, 0, 100, 100};
    const SIZE image{50, 50};
    struct Case {
        POINT client;
        int inside;
        POINT matrix;
    };
    const Case cases[] = {
        {{0, 99}, 1, {0, 0}},  // bottom-left corner
        {{1, 98}, 1, {0, 0}},     {{2, 97}, 1, {1, 1}},
        {{99, 0}, 1, {49, 49}},  // the last column and the top row are reachable
        {{100, 50}, 0, {50, 24}}, {{-1, 50}, 0, {-1, 24}},  // left of the picture reads nothing
        {{50, 50}, 1, {25, 24}},  {{50, 100}, 0, {25, -1}},
    };
    for (const Case& c : cases) {
        POINT m{};
        const int result = ClientToMatrix(&m, &c.client, &client, &image);
        EXPECT_EQ(result, c.inside) << c.client.x << "," << c.client.y;
        EXPECT_EQ(m.x, c.matrix.x) << c.client.x << "," << c.client.y;
        EXPECT_EQ(m.y, c.matrix.y) << c.client.x << "," << c.client.y;
    }
    float fx = 0, fy = 0;
    POINT m{};
    const POINT p{10, 10};
    EXPECT_EQ(ClientToMatrix(&m, &p, &client, &image, &fx, &fy), 1);
    EXPECT_FLOAT_EQ(fx, 5.25f);  // the client pixel's centre
    EXPECT_FLOAT_EQ(fy, 44.75f);
}

TEST(MatrixMapping, RefusesMissingPointersAndEmptySizes) {
    const RECT client{0, 0, 99, 99};
    const SIZE image{50, 50}, empty{0, 50};
    const RECT inverted{10, 0, 5, 99};
    POINT m{}, c{};
    const POINT p{1, 1};
    EXPECT_EQ(ClientToMatrix(nullptr, &p, &client, &image), 0);
    EXPECT_EQ(ClientToMatrix(&m, &p, &client, &empty), 0);
    EXPECT_EQ(ClientToMatrix(&m, &p, &inverted, &image), 0);
    EXPECT_EQ(MatrixToClient(&p, nullptr, &client, &image), 0);
    EXPECT_EQ(MatrixToClient(&p, &c, &client, &empty), 0);
    const POINT outside{50, 0};
    EXPECT_EQ(MatrixToClient(&outside, &c, &client, &image), 0);
}

TEST(MatrixMapping, MatrixPointsRoundTripAtSeveralZooms) {
    const SIZE image{40, 30};
    for (RECT client :
         {RECT{0, 0, 39, 29}, RECT{10, 20, 90, 80}, RECT{0, 0, 160, 120}, RECT{5, 5, 24, 19}}) {
        // Below a zoom of 2 the point placed one client pixel per width + 1 may land on the
        // neighbour, as several matrix points share a client pixel when shrunk.
        const bool belowTwo = client.right - client.left < 2 * image.cx;
        for (int y = 0; y < image.cy; y += 7) {
            for (int x = 0; x < image.cx; x += 3) {
                const POINT matrix{x, y};
                POINT c{}, back{};
                ASSERT_EQ(MatrixToClient(&matrix, &c, &client, &image), 1);
                EXPECT_GE(c.x, client.left);
                EXPECT_LT(c.y, client.bottom + 1);
                if (belowTwo) continue;
                EXPECT_EQ(ClientToMatrix(&back, &c, &client, &image), 1);
                EXPECT_EQ(back.x, x) << client.right;
                EXPECT_EQ(back.y, y) << client.right;
            }
        }
    }
    const RECT client{0, 0, 99, 99};
    const SIZE half{50, 50};
    const POINT corner{49, 49};
    POINT c{};
    MatrixToClient(&corner, &c, &client, &half);
    EXPECT_EQ(c.x, 98);
    EXPECT_EQ(c.y, 0);
}

// A 101 x 101 image over a 100 x 100 client area: one client pixel per image pixel, rows upward.
const RECT kClient{0, 0, 100, 100};
const SIZE kImage{101, 101};

bool Same(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }

TEST(LineRoi, EndPointsAndBandLinesOnTheClientArea) {
    const CROILine line(kImage, {10, 50}, {90, 50}, 1, 10, 10);
    ROILineLayout layout = line.Layout(kClient, 5);
    ASSERT_TRUE(layout.valid);
    EXPECT_TRUE(Same(layout.line.from, {10, 49}));
    EXPECT_TRUE(Same(layout.line.to, {90, 49}));
    ASSERT_EQ(layout.band.size(), 2u);  // 5 image pixels = 4.95 client pixels either side
    EXPECT_TRUE(Same(layout.band[0].from, {10, 44}));
    EXPECT_TRUE(Same(layout.band[0].to, {90, 44}));
    EXPECT_TRUE(Same(layout.band[1].from, {10, 54}));

    EXPECT_TRUE(line.Layout(kClient, 0).band.empty());
    const CROILine tiny(kImage, {10, 50}, {11, 50}, 1, 10, 10);
    layout = tiny.Layout(kClient, 5);
    EXPECT_TRUE(layout.valid);
    EXPECT_TRUE(layout.band.empty());

    const CROILine off(kImage, {10, 50}, {101, 50}, 1, 10, 10);
    EXPECT_FALSE(off.Layout(kClient, 5).valid);
}

TEST(LineRoi, BandWidthFollowsTheSideOfTheLargerPixelSize) {
    // With a wider pixel the band is measured in client rows: 5 x 50 / 101 on a 100 x 50 client.
    const CROILine line(kImage, {10, 50}, {90, 50}, 1, 20, 10);
    const ROILineLayout layout = line.Layout({0, 0, 100, 50}, 5);
    ASSERT_EQ(layout.band.size(), 2u);
    EXPECT_EQ(layout.line.from.y - layout.band[0].from.y, 2);
}

TEST(LineRoi, BandLinesAreClippedToTheClientArea) {
    const CROILine nearTop(kImage, {10, 98}, {90, 98}, 1, 10, 10);
    ROILineLayout layout = nearTop.Layout(kClient, 5);
    ASSERT_EQ(layout.band.size(), 1u);  // the upper band line lies wholly outside
    EXPECT_EQ(layout.band[0].from.y, 6);

    // A diagonal whose band leaves the window at its far end.
    const CROILine diagonal(kImage, {50, 50}, {100, 100}, 1, 10, 10);
    layout = diagonal.Layout(kClient, 4);
    ASSERT_EQ(layout.band.size(), 2u);
    EXPECT_TRUE(Same(layout.band[0].from, {47, 46}));
    EXPECT_TRUE(Same(layout.band[0].to, {93, 0}));
    EXPECT_TRUE(Same(layout.band[1].from, {53, 52}));
    EXPECT_TRUE(Same(layout.band[1].to, {99, 5}));
}

TEST(LineRoi, DrawsARedLineAndGreenBand) {
    QImage canvas(100, 100, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    const CROILine line(kImage, {10, 50}, {90, 50}, 1, 10, 10);
    QPainter p(&canvas);
    const CGeneralROI& roi = line;
    roi.Draw(p, 5);
    p.end();
    EXPECT_EQ(canvas.pixel(50, 49), qRgb(255, 0, 0));
    EXPECT_EQ(canvas.pixel(10, 49), qRgb(255, 0, 0));
    EXPECT_EQ(canvas.pixel(50, 44), qRgb(0, 255, 0));
    EXPECT_EQ(canvas.pixel(50, 54), qRgb(0, 255, 0));
    EXPECT_EQ(canvas.pixel(50, 47), qRgb(0, 0, 0));
    EXPECT_EQ(canvas.pixel(5, 49), qRgb(0, 0, 0));
}

}  // namespace
