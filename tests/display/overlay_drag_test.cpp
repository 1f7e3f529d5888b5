// A Ctrl+Shift drag of the overlay in a blend-mode window moves the overlay with the mouse and
// tells the embedder how far it went.
#include <gtest/gtest.h>

#include <QApplication>
#include <vector>

#include "core/message_params.h"
#include "core/window_messages.h"
#include "display/CImageWinEx.h"
#include "tests/display/message_receiver.h"

namespace {

constexpr int kW = 24, kH = 16;

// Two 16-bit target channels and one 8-bit reference channel, blended.
void LoadBlend(ImageWindowModel& win, const std::vector<uint16_t>& a,
               const std::vector<uint16_t>& b, const std::vector<uint8_t>& r) {
    win.dib.Create({kW, kH}, 24, 0, 0, 255, -1, -1, 50, 0, nullptr);
    win.bRgb = 1;
    const void* target[] = {a.data(), b.data()};
    const void* reference[] = {r.data()};
    ASSERT_TRUE(win.LoadChannels(2, kW, kH, 2, target, nullptr, 0, 0));
    ASSERT_TRUE(win.LoadChannels(1, kW, kH, 1, reference, nullptr, 1, 0));
    win.SetChannelScheme(2, nullptr, 1, 0);
    win.SetChannelScheme(5, nullptr, 2, 0);
    win.SetChannelWeight(50, 1, 1);
    float scale = 0;
    ASSERT_EQ(win.ComposeDisplay(2, -1, &scale, 0, 65535, 0, 50, nullptr, nullptr), 1);
}

std::vector<uint8_t> Bits(const ImageWindowModel& win) {
    return {win.dib.GetBits(), win.dib.GetBits() + win.dib.GetImageSize()};
}

TEST(OverlayDrag, TheOverlayFollowsTheMouseAndTheEndIsAnnounced) {
    std::vector<uint16_t> a(kW * kH), b(kW * kH);
    std::vector<uint8_t> r(kW * kH);
    for (int i = 0; i < kW * kH; ++i) {
        a[i] = static_cast<uint16_t>(i * 171);
        b[i] = static_cast<uint16_t>(65535 - i * 97);
        r[i] = static_cast<uint8_t>(i * 13);
    }
    tq::test::MessageReceiver embedder;
    embedder.Log(msgShiftImageView);
    embedder.resize(200, 200);
    auto* win = new CImageWinEx(&embedder);
    win->setGeometry(0, 0, 4 * kW, 4 * kH);  // four client pixels per image pixel
    win->iViewType = 1;
    LoadBlend(*win, a, b, r);
    embedder.show();
    QApplication::processEvents();
    const std::vector<uint8_t> unshifted = Bits(*win);

    // (1.5, -0.25) image pixels, y upward: 6 client pixels right, 1 down.
    const POINT start{40, 30}, end{46, 31};
    win->OnLButtonDown(MK_LBUTTON | MK_CONTROL | MK_SHIFT, start);
    win->OnMouseMove(MK_LBUTTON | MK_CONTROL | MK_SHIFT, end);

    ImageWindowModel expected;
    LoadBlend(expected, a, b, r);
    expected.xfOverlay[kShiftX] = 1.5f;
    expected.xfOverlay[kShiftY] = -0.25f;
    float scale = expected.fBlendScale;  // the brightness found for the unshifted picture
    ASSERT_EQ(expected.ComposeDisplay(2, -1, &scale, 0, 65535, 0, 50, nullptr, nullptr), 1);
    ASSERT_NE(Bits(expected), unshifted);
    EXPECT_EQ(Bits(*win), Bits(expected));

    win->OnLButtonUp(MK_CONTROL | MK_SHIFT, end);
    QApplication::processEvents();
    ASSERT_EQ(embedder.log.size(), 1u);
    EXPECT_EQ(static_cast<int64_t>(std::get<1>(embedder.log[0])), 1500 * 4 + 1);
    EXPECT_EQ(static_cast<int64_t>(std::get<2>(embedder.log[0])), -249);
}

}  // namespace
