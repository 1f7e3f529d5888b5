/*
 * Packs colour scales, rotations and shifts into the two integers of a window message and unpacks
 * them again, along with curve events and selection ends. Small fields share one integer by
 * decimal places or by bits, and fractions travel as scaled whole numbers. Decoders cut each
 * parameter to its low 32 bits first, so packed values must fit there. No state is kept between
 * calls.
 */
#include "core/message_params.h"

int32_t ToThousandths(double value) { return static_cast<int32_t>(value * 1000.0 + 0.5); }

VolumePoint ViewPixelToVolume(int32_t view, int32_t column, int32_t row, int32_t slice) {
    switch (view) {
    case 1:
    case 3:
        return {column, slice, row};
    case 2:
        return {slice, row, column};
    default:
        return {column, row, slice};
    }
}

MessageParams EncodeColorScaleNotice(const ColorScaleNotice& notice) {
    // Adding 2 keeps the lowest scheme, -2, from going negative, and lower must stay below 1000:
    // scheme -1 with lower 40 gives 1040, which decodes to 1040 / 1000 - 2 = -1 and 40.
    return {WParamOf((notice.scheme + 2) * 1000 + notice.lower),
            static_cast<LPARAM>((static_cast<uint32_t>(notice.gamma) << 16) |
                                (static_cast<uint32_t>(notice.upper) & 0xFFFF))};
}

ColorScaleNotice DecodeColorScaleNotice(WPARAM wParam, LPARAM lParam) {
    int32_t w = Low32(wParam);
    uint32_t l = static_cast<uint32_t>(Low32(lParam));
    ColorScaleNotice notice;
    notice.scheme = w / 1000 - 2;
    notice.lower = w % 1000;
    notice.upper = static_cast<int32_t>(l & 0xFFFF);
    int32_t gamma = static_cast<int32_t>(l >> 16);
    notice.gamma = gamma >= 1 && gamma <= 99 ? gamma : 0;
    return notice;
}

CurveWindowNotice DecodeCurveWindowNotice(WPARAM wParam) {
    int32_t w = Low32(wParam);
    CurveWindowNotice notice;
    if (w >= 80) return notice;
    notice.valid = true;
    // Tested from the largest code down, so the remainder is the view: 23 is a paint of view 3.
    notice.code = w >= 40   ? kCurveRightPress
                  : w >= 20 ? kCurvePaint
                  : w >= 10 ? kCurveClick
                            : kCurveMove;
    notice.view = w - notice.code;
    return notice;
}

MessageParams RotateDragStartParams() { return {0, 10001}; }

MessageParams RotateDragEndParams(double angleDegrees, int32_t view) {
    return {WParamOf(ToThousandths(angleDegrees)), static_cast<LPARAM>(view) * 100};
}

MessageParams RotateResetParams(int32_t view) { return {0, static_cast<LPARAM>(view) * 100 + 1}; }

RotateNotice DecodeRotateNotice(WPARAM wParam, LPARAM lParam) {
    int32_t l = Low32(lParam);
    RotateNotice notice;
    if (l > 10000) {
        notice.dragStart = true;
        return notice;
    }
    // For example, 1201 gives axis 2, a reset and quiet.
    notice.axis = (l % 1000) / 100;
    notice.reset = l % 100 != 0;
    notice.quiet = l / 1000 != 0;
    notice.angleDegrees = Low32(wParam) / 1000.0;
    return notice;
}

MessageParams ShiftParams(int32_t view, double dx, double dy) {
    return {WParamOf(view + 4 * ToThousandths(dx)), static_cast<LPARAM>(ToThousandths(dy))};
}

ShiftNotice DecodeShiftNotice(WPARAM wParam, LPARAM lParam) {
    int32_t w = Low32(wParam);
    // The low two bits hold the view even when dx is negative: view 1 with -2 thousandths travels
    // as -7, and -7 & 3 is 1, -7 >> 2 is -2.
    return {w & 3, (w >> 2) / 1000.0, Low32(lParam) / 1000.0};
}

bool ApplyMinMaxNotice(WPARAM wParam, LPARAM lParam, double fullMin, double fullMax, double& lower,
                       double& upper) {
    // Written as a negation so that a NaN bound is refused too.
    if (!(fullMax > fullMin)) return false;
    auto position = [&](int32_t v) {
        return fullMin + v / double(kMinMaxFull) * (fullMax - fullMin);
    };
    int32_t low = Low32(wParam);
    int32_t high = Low32(lParam);
    if (low >= 0) lower = position(low);
    if (high >= 0) {
        upper = position(high);
    } else if (high < kMinMaxUnchanged) {
        // Testing for full scale first gives exactly fullMax and keeps the most negative integer
        // from being negated. Over a range of 0 to 200, (0, -25000000) sets lower to 0 and upper
        // to 50.
        upper = high <= -kMinMaxFull ? fullMax : position(-high);
    }
    return true;
}
