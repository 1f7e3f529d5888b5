/*
 * These tests fix the number formats in which views send each other notices through the two
 * integers of a window message. Encoders such as ShiftParams and RotateDragEndParams turn values
 * into wParam and lParam, and the matching decoders turn them back. Angles and shifts travel as
 * thousandths, curve limits as fractions of a range, and small fields are packed into bits or
 * decimal digits. Sender and receiver must agree on each layout, so several tests check raw
 * numbers besides round trips. The registered message ids and the unit axes are checked as well.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/message_params.h"
#include "core/unit_axes.h"
#include "core/window_messages.h"

TEST(WindowMessages, SixteenDistinctIdsAndTheLinkToken) {
    const uint32_t ids[] = {msgLink,
                            msgUpdateColorscale,
                            msgChangeColorscale,
                            msgUpdateCurveWindow,
                            msgUpdateImageView,
                            msgUpdateRoiView,
                            msgModifyVoiAll,
                            msgRotateImageView,
                            msgShiftImageView,
                            msgModifyZoomAll,
                            msgUpdateHighlightStatus,
                            msgCwUpdateMinmax,
                            msgCwUpdateHorzrule,
                            msgCwAskHorzrule,
                            msgUpdateTQImageView,
                            msgTqClearWindows};
    std::set<uint32_t> distinct(std::begin(ids), std::end(ids));
    EXPECT_EQ(distinct.size(), 16u);
    // RegisterWindowMessage returns ids from 0xC000 up, or 0 on failure. Checking the smallest id
    // therefore covers them all.
    EXPECT_GE(*distinct.begin(), 0xC000u);
    // Registering the same string again yields the same id, which is how separate programs come to
    // share a message.
    EXPECT_EQ(msgUpdateImageView, RegisterWindowMessageA("Update_Image_View"));
    EXPECT_EQ(msgLink, RegisterWindowMessageA(linkToken));
    std::string token = linkToken;
    // Nine characters, a dash and a braced part of 38 add up to 48.
    ASSERT_EQ(token.size(), 48u);
    EXPECT_EQ(token[9], '-');
    EXPECT_EQ(token[10], '{');
    EXPECT_EQ(token.back(), '}');
}

TEST(WindowMessages, UnitAxes) {
    EXPECT_EQ(unitAxisX.x, 1.0f);
    EXPECT_EQ(unitAxisX.y + unitAxisX.z, 0.0f);
    EXPECT_EQ(unitAxisY.y, 1.0f);
    EXPECT_EQ(unitAxisY.x + unitAxisY.z, 0.0f);
    EXPECT_EQ(unitAxisZ.z, 1.0f);
    EXPECT_EQ(unitAxisZ.x + unitAxisZ.y, 0.0f);
}

TEST(MessageParams, NumbersWidenWithTheirSign) {
    EXPECT_EQ(WParamOf(-7), 0xFFFFFFFFFFFFFFF9ull);
    EXPECT_EQ(Low32(WParamOf(-7)), -7);
    EXPECT_EQ(Low32(LPARAM{0x1234567800000005}), 5);
    // Half is added before truncating toward zero: -3.4 + 0.5 = -2.9 gives -2, and 2.1 + 0.5 = 2.6
    // gives 2.
    EXPECT_EQ(ToThousandths(-0.0034), -2);
    EXPECT_EQ(ToThousandths(0.0021), 2);
    EXPECT_EQ(ToThousandths(-15.0), -14999);  // −15000 + 0.5 truncates toward zero
}

TEST(MessageParams, ShiftTravelsInThousandthsWithTheViewInTheLowBits) {
    MessageParams params = ShiftParams(1, -0.0034, 0.0021);
    // The view takes the two lowest bits and the shift the bits above: -2 * 4 + 1 = -7. Decoding
    // must keep the sign to get back -2 and view 1.
    EXPECT_EQ(Low32(params.wParam), -7);
    EXPECT_EQ(params.lParam, 2);
    ShiftNotice notice = DecodeShiftNotice(params.wParam, params.lParam);
    EXPECT_EQ(notice.view, 1);
    EXPECT_DOUBLE_EQ(notice.dx, -0.002);
    EXPECT_DOUBLE_EQ(notice.dy, 0.002);

    notice =
        DecodeShiftNotice(ShiftParams(2, 3.25, -1.5).wParam, ShiftParams(2, 3.25, -1.5).lParam);
    EXPECT_EQ(notice.view, 2);
    EXPECT_DOUBLE_EQ(notice.dx, 3.25);
    // A negative shift that is a whole number of thousandths loses one on the way: -1500 + 0.5
    // truncates to -1499. The positive 3.25 comes back exactly.
    EXPECT_DOUBLE_EQ(notice.dy, -1.499);
}

TEST(MessageParams, RotateStartEndAndReset) {
    RotateNotice start =
        DecodeRotateNotice(RotateDragStartParams().wParam, RotateDragStartParams().lParam);
    EXPECT_TRUE(start.dragStart);

    RotateNotice reset = DecodeRotateNotice(0, 1);
    EXPECT_FALSE(reset.dragStart);
    EXPECT_TRUE(reset.reset);
    EXPECT_EQ(reset.axis, 0);

    // The angle is in thousandths of a degree, and the hundreds of lParam give the axis.
    RotateNotice turn = DecodeRotateNotice(WParamOf(-15000), 200);
    EXPECT_FALSE(turn.reset);
    EXPECT_EQ(turn.axis, 2);
    EXPECT_DOUBLE_EQ(turn.angleDegrees, -15.0);

    MessageParams end = RotateDragEndParams(12.5, 2);
    EXPECT_EQ(Low32(end.wParam), 12500);
    EXPECT_EQ(end.lParam, 200);
    MessageParams resetView = RotateResetParams(1);
    // Axis 1 times 100, plus 1 for the reset.
    EXPECT_EQ(resetView.lParam, 101);
    EXPECT_TRUE(DecodeRotateNotice(resetView.wParam, resetView.lParam).reset);
    EXPECT_EQ(DecodeRotateNotice(resetView.wParam, resetView.lParam).axis, 1);
}

TEST(MessageParams, RotateLParamTable) {
    struct Case {
        LPARAM lParam;
        bool dragStart;
        int32_t axis;
        bool reset;
        bool quiet;
    };
    // The last digit of lParam marks a reset, the hundreds digit is the axis, and values from 1000
    // up mean quiet. The exact value 10001 is an exception: it marks the start of a drag, whereas
    // 10000 is an ordinary quiet turn about axis 0.
    const Case cases[] = {
        {0, false, 0, false, false},    {100, false, 1, false, false},
        {201, false, 2, true, false},   {1100, false, 1, false, true},
        {2001, false, 0, true, true},   {10000, false, 0, false, true},
        {10001, true, 0, false, false}, {1201, false, 2, true, true},
    };
    for (const Case& c : cases) {
        RotateNotice n = DecodeRotateNotice(WParamOf(90000), c.lParam);
        EXPECT_EQ(n.dragStart, c.dragStart) << c.lParam;
        // A drag start is recognised by lParam alone, so the remaining fields are not compared.
        if (c.dragStart) continue;
        EXPECT_EQ(n.axis, c.axis) << c.lParam;
        EXPECT_EQ(n.reset, c.reset) << c.lParam;
        EXPECT_EQ(n.quiet, c.quiet) << c.lParam;
        EXPECT_DOUBLE_EQ(n.angleDegrees, 90.0);
    }
}

TEST(MessageParams, ColorScaleSchemeLimitsAndGamma) {
    // Scheme -2 with lower limit 0 encodes to wParam 0, so this negative scheme does not make the
    // parameter negative. Without gamma, lParam is just the upper limit.
    MessageParams lowest = EncodeColorScaleNotice({-2, 0, 255, 0});
    EXPECT_EQ(lowest.wParam, 0u);
    EXPECT_EQ(lowest.lParam, 255);

    MessageParams withGamma = EncodeColorScaleNotice({5, 12, 200, 40});
    ColorScaleNotice back = DecodeColorScaleNotice(withGamma.wParam, withGamma.lParam);
    EXPECT_EQ(back.scheme, 5);
    EXPECT_EQ(back.lower, 12);
    EXPECT_EQ(back.upper, 200);
    EXPECT_EQ(back.gamma, 40);

    // Gamma sits above the low 16 bits of lParam. Both 0 and 100 decode to 0, meaning no gamma,
    // and neither disturbs the upper limit.
    for (int32_t gamma : {0, 100}) {
        ColorScaleNotice none = DecodeColorScaleNotice(7012, (int64_t{gamma} << 16) | 200);
        EXPECT_EQ(none.gamma, 0) << gamma;
        EXPECT_EQ(none.upper, 200);
    }
}

TEST(MessageParams, CurveWindowCodes) {
    struct Case {
        WPARAM wParam;
        bool valid;
        int32_t view;
        int32_t code;
    };
    // Below 40 the tens give the code and the units the view, so 23 is a paint in view 3. From 40
    // to 79 the code is a right press and the view is wParam - 40, up to 39. 80 is refused.
    const Case cases[] = {{2, true, 2, kCurveMove},         {11, true, 1, kCurveClick},
                          {23, true, 3, kCurvePaint},       {40, true, 0, kCurveRightPress},
                          {79, true, 39, kCurveRightPress}, {80, false, 0, 0}};
    for (const Case& c : cases) {
        CurveWindowNotice notice = DecodeCurveWindowNotice(c.wParam);
        EXPECT_EQ(notice.valid, c.valid) << c.wParam;
        if (!c.valid) continue;
        EXPECT_EQ(notice.view, c.view) << c.wParam;
        EXPECT_EQ(notice.code, c.code) << c.wParam;
    }
}

TEST(MessageParams, ImageViewCoordinatesPerView) {
    auto same = [](VolumePoint p, int32_t x, int32_t y, int32_t z) {
        return p.x == x && p.y == y && p.z == z;
    };
    // The arguments are view, pixel column, pixel row and slice. The slice becomes z in view 0, y
    // in views 1 and 3, and x in view 2, where the pixel column becomes z.
    EXPECT_TRUE(same(ViewPixelToVolume(0, 10, 20, 5), 10, 20, 5));
    EXPECT_TRUE(same(ViewPixelToVolume(1, 10, 20, 5), 10, 5, 20));
    EXPECT_TRUE(same(ViewPixelToVolume(3, 10, 20, 5), 10, 5, 20));
    EXPECT_TRUE(same(ViewPixelToVolume(2, 10, 20, 5), 5, 20, 10));

    const int32_t xy[2] = {7, 9};
    EXPECT_EQ(ParamPoint(PointParam(xy))[1], 9);
}

TEST(MessageParams, MinMaxNotices) {
    double lower = 10, upper = 90;
    // -1 leaves its end where it is, and the call still reports success.
    EXPECT_TRUE(ApplyMinMaxNotice(WParamOf(-1), -1, 0, 200, lower, upper));
    EXPECT_EQ(lower, 10);
    EXPECT_EQ(upper, 90);

    // Limits are fractions of the full range in units of 10^-8: 25000000 is a quarter of 0 to 200,
    // hence 50.
    EXPECT_TRUE(ApplyMinMaxNotice(WParamOf(25000000), -1, 0, 200, lower, upper));
    EXPECT_DOUBLE_EQ(lower, 50);
    EXPECT_EQ(upper, 90);

    // A double-click: (lower, −10^8) resets the upper end, (0, −upper) the lower end.
    EXPECT_TRUE(ApplyMinMaxNotice(WParamOf(25000000), -kMinMaxFull, 0, 200, lower, upper));
    EXPECT_DOUBLE_EQ(lower, 50);
    EXPECT_EQ(upper, 200);
    EXPECT_TRUE(ApplyMinMaxNotice(0, -50000000, 0, 200, lower, upper));
    EXPECT_EQ(lower, 0);
    EXPECT_DOUBLE_EQ(upper, 100);
    // The magnitude of INT32_MIN exceeds both 10^8 and the largest 32-bit integer, yet the upper
    // end stops at the range's 200.
    EXPECT_TRUE(ApplyMinMaxNotice(0, INT32_MIN, 0, 200, lower, upper));
    EXPECT_EQ(upper, 200);

    // An empty full range moves nothing.
    lower = 3;
    EXPECT_FALSE(ApplyMinMaxNotice(0, 0, 5, 5, lower, upper));
    EXPECT_EQ(lower, 3);
}
