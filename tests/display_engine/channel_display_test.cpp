/*
 * Composes raw channel samples into an ImageWindowModel's bitmap and compares the bytes with
 * colours worked out here from the same colour tables. Set 0 is the target and set 1 the
 * reference; the target has to be loaded first. ComposeDisplay then shows the target (mode 0), the
 * reference (mode 1) or a weighted blend of both (mode 2), and returns 0 when it refuses. Blends
 * go into a 24-bit bitmap with bRgb set, single channels into an 8-bit one. Windows, weights and
 * the overlay stay in the model between calls, so the order of steps within a test matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "display/engine/ImageWindowModel.h"

namespace {

// Bitmap rows are padded to a multiple of 4 bytes. A width of 24 gives rows of 24 or 72 bytes, so
// there is no padding, and several checks index with y * kW or y * kW * 3 on that ground. Another
// width must keep this or those checks must use GetBytesPerLine.
constexpr int kW = 24, kH = 16;

// Three different patterns, so a mix-up of channels shows. a rises to 383 * 171 = 65493 and b
// falls to 65535 - 383 * 97 = 28384, both without wrapping. r wraps at 256: sample 20 is 260 - 256
// = 4.
struct Channels {
    std::vector<uint16_t> a = std::vector<uint16_t>(kW * kH), b = std::vector<uint16_t>(kW * kH);
    std::vector<uint8_t> r = std::vector<uint8_t>(kW * kH);
    Channels() {
        for (int i = 0; i < kW * kH; ++i) {
            a[i] = static_cast<uint16_t>(i * 171);
            b[i] = static_cast<uint16_t>(65535 - i * 97);
            r[i] = static_cast<uint8_t>(i * 13);
        }
    }
};

// A colour window with two 16-bit target channels and one 8-bit reference channel.
void LoadBlendWindow(ImageWindowModel& win, const Channels& ch) {
    // A failed ASSERT_TRUE in here ends this helper and not the test that called it. In
    // LoadChannels the fourth argument is the bytes per sample (2 for 16-bit, 1 for 8-bit, 3 for
    // colour) and the one before the last picks the set.
    win.Reset(false, false);
    win.dib.Create({kW, kH}, 24, 0, 0, 255, -1, -1, 50, 0, nullptr);
    win.bRgb = 1;
    const void* target[] = {ch.a.data(), ch.b.data()};
    const void* reference[] = {ch.r.data()};
    ASSERT_TRUE(win.LoadChannels(2, kW, kH, 2, target, nullptr, 0, 0));
    ASSERT_TRUE(win.LoadChannels(1, kW, kH, 1, reference, nullptr, 1, 0));
}

// Returns a copy, so the bytes of one composition can still be compared after the next has
// overwritten the bitmap.
std::vector<uint8_t> Bits(const ImageWindowModel& win) {
    return {win.dib.GetBits(), win.dib.GetBits() + win.dib.GetImageSize()};
}

// Valid for a 24-bit bitmap only, because of the 3 bytes per pixel, which lie in the order blue,
// green, red. The pointer goes into the bitmap itself, so it shows whatever was composed last.
const uint8_t* Pixel(const ImageWindowModel& win, int x, int y) {
    return win.dib.GetBits() + static_cast<size_t>(y) * win.dib.GetBytesPerLine() + x * 3;
}

// The table colours of a scheme through the display window 0..255, as a channel's blend uses them.
std::vector<RGBQUAD> Table(ColorScheme scheme, int32_t extra) {
    // The custom colour is the integer's bytes in memory order: on a little-endian machine
    // 0x00FF8040 becomes 40, 80, FF, 00. The table is copied out because the bitmap ends with this
    // function.
    CDib dib;
    uint8_t custom[4];
    std::memcpy(custom, &extra, 4);
    dib.Create({16, 16}, 8, scheme, 0, 255, -1, -1, 50, 1, custom);
    return {dib.GetColorTable(), dib.GetColorTable() + 256};
}

TEST(ChannelDisplay, BlendIsTheWeightedSumOfTableColours) {
    Channels ch;
    ImageWindowModel win;
    LoadBlendWindow(win, ch);
    // The setters count channels from 1, and 0 means the whole set. Scheme 2 therefore goes to
    // ch.a and scheme 5 to ch.b, matching t2 and t5 below.
    win.SetChannelScheme(2, nullptr, 1, 0);
    win.SetChannelScheme(5, nullptr, 2, 0);
    win.SetChannelWeight(50, 1, 1);
    // A scale of 0 asks ComposeDisplay to find the brightness from the picture and write it back.
    float scale = 0;
    ASSERT_EQ(win.ComposeDisplay(2, -1, &scale, 0, 65535, 0, 50, nullptr, nullptr), 1);
    // The mode sits above the low byte, which holds the channel index. Mode 2 with channel 0 gives
    // 512, and a later test gets plain 1 for mode 0 with channel 1.
    EXPECT_EQ(win.iDisplayMode, 2 << 8);
    EXPECT_GT(scale, 0);
    EXPECT_FLOAT_EQ(win.fBlendScale, scale);

    const auto t2 = Table(2, 0), t5 = Table(5, 0), t0 = Table(0, 0);
    std::vector<float> sum(kW * kH * 3);
    // The weights are 100, 100 and the 50 just set, so each share is the weight over their sum of
    // 250.
    const float shares[3] = {100 / 250.0f, 100 / 250.0f, 50 / 250.0f};
    for (int i = 0; i < kW * kH; ++i) {
        // A 16-bit sample is brought to a table index by 255 / 65535 and rounded: a[100] is 17100,
        // which gives 66.54 and so entry 67. The 8-bit reference sample is the index itself.
        const RGBQUAD* q[3] = {&t2[static_cast<int>(ch.a[i] * (255.0f / 65535) + 0.5f)],
                               &t5[static_cast<int>(ch.b[i] * (255.0f / 65535) + 0.5f)],
                               &t0[ch.r[i]]};
        for (int k = 0; k < 3; ++k) {
            sum[i * 3 + 0] += q[k]->rgbBlue * shares[k];
            sum[i * 3 + 1] += q[k]->rgbGreen * shares[k];
            sum[i * 3 + 2] += q[k]->rgbRed * shares[k];
        }
    }
    const float top = *std::max_element(sum.begin(), sum.end());
    // The brightness lifts the largest component of the weighted sum to 255; a top of 200 would
    // give 1.275.
    EXPECT_NEAR(scale, 255 / top, 1e-4f);
    int brightest = 0;
    for (int y = 0; y < kH; y += 3)
        for (int x = 0; x < kW; x += 5)
            for (int k = 0; k < 3; ++k) {
                // The sums here and those in the model may round differently, hence the tolerance
                // of 1 below.
                const int expected =
                    std::min(255, static_cast<int>(sum[(y * kW + x) * 3 + k] * 255 / top + 0.5f));
                EXPECT_NEAR(Pixel(win, x, y)[k], expected, 1) << x << "," << y << " " << k;
            }
    // The scan covers each component of the picture, as the index x runs over the row's 72 bytes
    // from Pixel(win, 0, y). The brightest must be exactly 255, with no tolerance.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW * 3; ++x) brightest = std::max<int>(brightest, Pixel(win, 0, y)[x]);
    EXPECT_EQ(brightest, 255);
}

TEST(ChannelDisplay, BlendTablesBySchemeRule) {
    Channels ch;
    ImageWindowModel win;
    struct Case {
        const char* what;
        int type;
        int targetScheme, referenceScheme;
        float scale;
        ColorScheme expectTarget, expectReference;
        float brightness;
    };
    const int32_t extra = 0x00FF8040;
    // With type 1 the schemes 7 and 9 are ignored: the target uses table 0, and the given
    // brightness of 1.5 holds. With type 0 and scheme 4 on both sides, the target uses scheme 18
    // with its custom colour, and brightness 2 replaces the given 1.5.
    const Case cases[] = {
        {"two fixed tables", 1, 7, 9, 1.5f, 0, 1, 1.5f},
        {"one scheme for all: custom colours, brightness 2", 0, 4, 4, 1.5f, 18, 18, 2.0f},
    };
    for (const Case& c : cases) {
        LoadBlendWindow(win, ch);
        win.SetChannelScheme(c.targetScheme, nullptr, 0, 0);
        win.SetChannelScheme(c.referenceScheme, nullptr, 0, 1);
        // The data ends are equal, so the stored window stays as it is and just the gamma and the
        // custom colour in extra are taken.
        win.SetChannelWindow(0, 0, 0, 0, 0, 50, 0, &extra);
        win.SetChannelWindow(0, 0, 0, 0, 0, 50, 1, &extra);
        // With the other weights at 0 the first target channel has a share of 1, so a pixel is
        // simply its table colour times the brightness, cut at 255.
        win.SetChannelWeight(0, 2, 0);
        win.SetChannelWeight(0, 1, 1);  // only target channel 1 shows
        float scale = c.scale;
        ASSERT_EQ(win.ComposeDisplay(2, 0, &scale, c.type, 65535, 0, 50, nullptr, nullptr), 1)
            << c.what;
        const auto table = Table(c.expectTarget, extra);
        for (int i = 0; i < kW * kH; i += 7) {
            const RGBQUAD& q = table[static_cast<int>(ch.a[i] * (255.0f / 65535) + 0.5f)];
            const uint8_t* p = Pixel(win, i % kW, i / kW);
            EXPECT_EQ(p[0], std::min(255, static_cast<int>(c.brightness * q.rgbBlue + 0.5f)))
                << c.what;
            EXPECT_EQ(p[2], std::min(255, static_cast<int>(c.brightness * q.rgbRed + 0.5f)))
                << c.what;
        }
    }
}

TEST(ChannelDisplay, EdgeCases) {
    Channels ch;
    ImageWindowModel win;
    LoadBlendWindow(win, ch);
    float scale = 0;

    // All weights 0: refused, picture unchanged.
    const auto before = Bits(win);
    win.SetChannelWeight(0, 1, 0);
    win.SetChannelWeight(0, 2, 0);
    win.SetChannelWeight(0, 1, 1);
    EXPECT_EQ(win.ComposeDisplay(2, 0, &scale, 0, 65535, 0, 50, nullptr, nullptr), 0);
    EXPECT_EQ(Bits(win), before);

    // Weight 0 for channel 0 gives every loaded channel 100; a channel number picks one.
    EXPECT_TRUE(win.SetChannelWeight(70, 0, 0));
    EXPECT_EQ(win.setTarget.iWeight[0], 100);
    EXPECT_EQ(win.setTarget.iWeight[1], 100);
    EXPECT_TRUE(win.SetChannelWeight(70, 2, 0));
    EXPECT_EQ(win.setTarget.iWeight[1], 70);
    EXPECT_FALSE(win.SetChannelWeight(70, 3, 0));
    EXPECT_FALSE(win.SetChannelWeight(70, -1, 0));

    // Windows: equal data ends change only gamma and extra; a display top of 300 fails.
    const int32_t extra = 5;
    // The arguments are the data ends, the display ends, the channel counted from 1, the gamma,
    // the set and the extra value. This call stores 100 to 200 and 10 to 20, which the next call
    // must leave alone.
    ASSERT_TRUE(win.SetChannelWindow(100, 200, 10, 20, 1, 50, 0, nullptr));
    ASSERT_TRUE(win.SetChannelWindow(300, 300, 0, 0, 1, 70, 0, &extra));
    EXPECT_EQ(win.setTarget.win[0].iDataLow, 100);
    EXPECT_EQ(win.setTarget.win[0].iDispHigh, 20);
    EXPECT_EQ(win.setTarget.win[0].iGamma, 70);
    EXPECT_EQ(win.setTarget.win[0].iExtra, 5);
    EXPECT_FALSE(win.SetChannelWindow(0, 100, 0, 300, 1, 50, 0, nullptr));
    // Refused because the target has two channels and this names a third.
    EXPECT_FALSE(win.SetChannelWindow(0, 100, 0, 200, 3, 50, 0, nullptr));

    // Single channels: the kept channel, a channel beyond the set, mode 3.
    win.dib.Create({kW, kH}, 8, 0, 0, 255, -1, -1, 50, 0, nullptr);
    win.bRgb = 0;
    // ComposeDisplay counts channels from 0, unlike the setters, so 1 means ch.b. The model
    // remembers it, and the -1 in the next call shows the same channel again.
    ASSERT_EQ(win.ComposeDisplay(0, 1, &scale, 0, 0, 0, 50, nullptr, nullptr), 1);
    EXPECT_EQ(win.iDisplayMode, 1);
    ASSERT_EQ(win.ComposeDisplay(0, -1, &scale, 0, 0, 0, 50, nullptr, nullptr), 1);
    // b[5] is 65535 - 485 = 65050. Its high byte is 254, so the scaled value applies: 253.11 plus
    // 0.5, cut to 253.
    EXPECT_EQ(win.dib.GetBits()[5],
              ch.b[5] >> 8 == 255 ? 255 : static_cast<int>(ch.b[5] * (255.0f / 65535) + 0.5f));
    EXPECT_EQ(win.ComposeDisplay(0, 5, &scale, 0, 0, 0, 50, nullptr, nullptr), 0);
    EXPECT_EQ(win.ComposeDisplay(3, 0, &scale, 0, 0, 0, 50, nullptr, nullptr), 0);
    // A window and gamma given with a single channel become that channel's.
    ASSERT_EQ(win.ComposeDisplay(0, 0, &scale, 0, 1000, 2000, 70, nullptr, nullptr), 1);
    // Was 200 from the window set earlier in this test; the call's own window has replaced it.
    EXPECT_EQ(win.setTarget.win[0].iDataHigh, 2000);
    EXPECT_EQ(win.setTarget.win[0].iGamma, 70);

    // The overlay moves the target only: reference mode ignores it.
    const float turn[5] = {3, 0, 30, 1, 1};
    ASSERT_EQ(win.ComposeDisplay(1, 0, &scale, 0, 0, 0, 50, nullptr, nullptr), 1);
    const auto reference = Bits(win);
    // The five floats are two shifts, a turn and two scale factors; 0, 0, 0, 1, 1 is the identity.
    // The mode 1 picture must stay the same under this pose.
    std::memcpy(win.xfOverlay, turn, sizeof turn);
    ASSERT_EQ(win.ComposeDisplay(1, 0, &scale, 0, 0, 0, 50, nullptr, nullptr), 1);
    EXPECT_EQ(Bits(win), reference);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) ASSERT_EQ(win.dib.GetBits()[y * kW + x], ch.r[y * kW + x]);

    // A centre resets the overlay, not the copy a drag took of it.
    win.xfOverlayStart[kAngle] = 4;
    const OverlayCentre centre{1, 2, 0, 0, 9};
    ASSERT_EQ(win.ComposeDisplay(1, 0, &scale, 0, 0, 0, 50, nullptr, &centre), 1);
    // Passing a centre has cleared the pose copied in above. The centre's last number is kept, and
    // the 4 in xfOverlayStart survives.
    EXPECT_TRUE(win.OverlayIsIdentity());
    EXPECT_EQ(win.xfCentre.keptInt, 9);
    EXPECT_EQ(win.xfOverlayStart[kAngle], 4);

    // A colour set takes no window.
    std::vector<uint8_t> colour(kW * kH * 3, 1);
    const void* colourBuffers[] = {colour.data()};
    ASSERT_TRUE(win.LoadChannels(1, kW, kH, 3, colourBuffers, nullptr, 1, 0));
    EXPECT_FALSE(win.SetChannelWindow(0, 100, 0, 200, 1, 50, 1, nullptr));

    // A reference before any target is refused, and the overlay is reset all the same.
    ImageWindowModel empty;
    std::memcpy(empty.xfOverlay, turn, sizeof turn);
    EXPECT_FALSE(empty.LoadChannels(1, kW, kH, 3, colourBuffers, nullptr, 1, 0));
    EXPECT_TRUE(empty.OverlayIsIdentity());
    EXPECT_EQ(empty.ComposeDisplay(0, 0, &scale, 0, 0, 0, 50, nullptr, nullptr), 0);
}

TEST(ChannelDisplay, ChannelsSmallerThanThePictureFillOnlyTheirPart) {
    std::vector<uint8_t> small(4 * 3, 200);
    const void* buffers[] = {small.data()};
    ImageWindowModel win;
    ASSERT_TRUE(win.LoadChannels(1, 4, 3, 1, buffers, nullptr, 0, 1));
    ASSERT_TRUE(win.LoadChannels(1, 4, 3, 1, buffers, nullptr, 1, 0));
    win.dib.Create({kW, kH}, 8, 0, 0, 255, -1, -1, 50, 0, nullptr);
    float scale = 0;
    ASSERT_EQ(win.ComposeDisplay(0, 0, &scale, 0, 0, 0, 50, nullptr, nullptr), 1);
    // Column 3 of row 2 is the last sample of the 4 x 3 channel. The next column and the next row
    // lie outside it and stay 0.
    EXPECT_EQ(win.dib.GetBits()[2 * kW + 3], 200);
    EXPECT_EQ(win.dib.GetBits()[2 * kW + 4], 0);
    EXPECT_EQ(win.dib.GetBits()[3 * kW], 0);
    win.dib.Create({kW, kH}, 24, 0, 0, 255, -1, -1, 50, 0, nullptr);
    win.bRgb = 1;
    ASSERT_EQ(win.ComposeDisplay(2, 0, &scale, 1, 0, 0, 50, nullptr, nullptr), 1);
    EXPECT_EQ(Pixel(win, 3, 2)[0], 255);  // grey 200 of the target is the brightest component
    // Type 1 shows the reference through table 1, which turns a sample of 0 white. The black here
    // means that a pixel beyond the channels gets no colour at all, not the colour of a zero
    // sample.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(Pixel(win, 4, 2)[k], 0);
}

TEST(ChannelDisplay, OverlayMovesOnlyTheTargetInTheBlend) {
    Channels ch;
    ImageWindowModel win;
    LoadBlendWindow(win, ch);
    win.SetChannelWeight(0, 1, 1);  // reference off: the target alone
    win.bBilinear = 0;
    // A given brightness keeps both pictures comparable. With 0 each composition would find its
    // own, and it could change once the brightest pixel is shifted out of the picture.
    float scale = 1;
    ASSERT_EQ(win.ComposeDisplay(2, 0, &scale, 1, 65535, 0, 50, nullptr, nullptr), 1);
    const auto straight = Bits(win);
    // A shift of 2 moves the target right, so column 2 must now show what column 0 showed. Columns
    // 0 and 1 have no source and are not compared.
    const float shift[5] = {2, 0, 0, 1, 1};
    std::memcpy(win.xfOverlay, shift, sizeof shift);
    ASSERT_EQ(win.ComposeDisplay(2, 0, &scale, 1, 65535, 0, 50, nullptr, nullptr), 1);
    // Two pixels to the right.
    for (int y = 0; y < kH; ++y)
        for (int x = 2; x < kW; ++x)
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(Pixel(win, x, y)[k], straight[y * kW * 3 + (x - 2) * 3 + k])
                    << x << "," << y;

    // With the target off, the reference shows where it lies whatever the overlay.
    win.SetChannelWeight(0, 1, 0);
    win.SetChannelWeight(0, 2, 0);
    win.SetChannelWeight(100, 1, 1);
    // With a reference share of 1 and brightness 1, each pixel is the plain entry of table 1, and
    // the overlay's shift of 2, still set, must not move it.
    ASSERT_EQ(win.ComposeDisplay(2, 0, &scale, 1, 65535, 0, 50, nullptr, nullptr), 1);
    const auto table1 = Table(1, 0);
    for (int i = 0; i < kW * kH; i += 5)
        EXPECT_EQ(Pixel(win, i % kW, i / kW)[1], table1[ch.r[i]].rgbGreen);
}

TEST(ChannelDisplay, OneGreyChannelEachBlendsToTheGeneralRoadsBytes) {
    // One channel a side takes the one-pass road when the brightness is given; with the
    // brightness found from the picture (scale 0) the general road runs. At that same brightness
    // both must give the same bytes, under any pose, sample widths and windows.
    Channels ch;
    std::vector<uint8_t> eight(kW * kH);
    // Falls by 7 per sample and wraps below 0: sample 37 is 255 - 259 = -4, stored as 252.
    for (int i = 0; i < kW * kH; ++i) eight[i] = static_cast<uint8_t>(255 - i * 7);
    struct Case {
        const char* what;
        bool wideTarget;
        int window8Low;  // an 8-bit data window narrower than 0..255 is looked up
        int bilinear;
        float pose[5];
    } cases[] = {
        {"16-bit target, still", true, 0, 1, {0, 0, 0, 1, 1}},
        {"16-bit target, turned", true, 0, 1, {2.5f, -1.25f, 7.3f, 1.1f, 1.1f}},
        {"8-bit windowed target, turned", false, 40, 1, {-3.0f, 2.0f, -20.0f, 0.8f, 0.8f}},
        {"nearest, turned", true, 0, 0, {1.5f, 0.5f, 33.0f, 1.0f, 1.0f}},
        {"shift beyond the picture", false, 0, 1, {100.0f, 0, 5.0f, 1, 1}},
    };
    for (const Case& c : cases) {
        ImageWindowModel win;
        win.Reset(false, false);
        win.dib.Create({kW, kH}, 24, 0, 0, 255, -1, -1, 50, 0, nullptr);
        win.bRgb = 1;
        win.bBilinear = c.bilinear;
        const void* target[] = {c.wideTarget ? static_cast<const void*>(ch.a.data())
                                             : eight.data()};
        const void* reference[] = {ch.r.data()};
        ASSERT_TRUE(win.LoadChannels(1, kW, kH, c.wideTarget ? 2 : 1, target, nullptr, 0, 0));
        ASSERT_TRUE(win.LoadChannels(1, kW, kH, 1, reference, nullptr, 1, 0));
        if (c.wideTarget)
            win.SetChannelWindow(3000, 50000, 10, 240, 1, 50, 0, nullptr);
        else
            win.SetChannelWindow(c.window8Low, 200, 0, 255, 1, 50, 0, nullptr);
        // The target keeps its weight of 100, so the shares are 100 / 170 and 70 / 170 and both
        // sides contribute to each blend.
        win.SetChannelWeight(70, 1, 1);
        std::memcpy(win.xfOverlay, c.pose, sizeof c.pose);
        float found = 0;
        ASSERT_EQ(win.ComposeDisplay(2, 0, &found, 1, 0, 0, 50, nullptr, nullptr), 1) << c.what;
        const auto general = Bits(win);
        // A separate copy goes into the second call, since ComposeDisplay can write to its scale
        // argument; found stays as the first call left it for the comparison at the end.
        float given = found;
        ASSERT_EQ(win.ComposeDisplay(2, 0, &given, 1, 0, 0, 50, nullptr, nullptr), 1) << c.what;
        EXPECT_EQ(Bits(win), general) << c.what;
        EXPECT_EQ(win.fBlendScale, found) << c.what;
    }
}

}  // namespace
