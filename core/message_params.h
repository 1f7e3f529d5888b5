#pragma once
// How the registered messages of core/window_messages.h carry their values in wParam and lParam.
// Senders and handlers both go through these functions, so the two ends cannot drift apart.
// What a handler then does with the values belongs to its window.
#include <cstdint>

#include "platform/registered_messages.h"

struct MessageParams {
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// A 32-bit signed number widened with its sign into a parameter, and read back from the low 32
// bits of one.
constexpr WPARAM WParamOf(int32_t value) {
    return static_cast<WPARAM>(static_cast<int64_t>(value));
}
constexpr int32_t Low32(uint64_t param) {
    return static_cast<int32_t>(static_cast<uint32_t>(param));
}
constexpr int32_t Low32(int64_t param) { return Low32(static_cast<uint64_t>(param)); }

// trunc(value × 1000 + 0.5): angles, shifts and the like in thousandths. A negative value moves up
// by half a unit before the truncation toward zero, so −0.0034 becomes −2.
int32_t ToThousandths(double value);

// "Update_Image_View" and "Update_TQImage_View" carry a pointer to two integers (x, y) in lParam;
// such messages are always sent, never posted, because the integers live on the sender's stack.
inline LPARAM PointParam(const int32_t* xy) { return reinterpret_cast<LPARAM>(xy); }
inline const int32_t* ParamPoint(LPARAM lParam) { return reinterpret_cast<const int32_t*>(lParam); }

// The volume position of pixel (column, row) of an image window of the given view index showing
// slice `slice`: view 0 (column, row, slice), 1 and 3 (column, slice, row), 2 (slice, row, column).
struct VolumePoint {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
};
VolumePoint ViewPixelToVolume(int32_t view, int32_t column, int32_t row, int32_t slice);

// "update_colorscale": wParam (scheme + 2) × 1000 + lower, lParam (gamma << 16) | upper. A gamma
// outside 1..99 reads back as 0, no gamma.
struct ColorScaleNotice {
    int32_t scheme = 0;  // from −2 up
    int32_t lower = 0;   // 0..255
    int32_t upper = 0;   // 0..65535
    int32_t gamma = 0;   // 0: the scheme has none
};
MessageParams EncodeColorScaleNotice(const ColorScaleNotice& notice);
ColorScaleNotice DecodeColorScaleNotice(WPARAM wParam, LPARAM lParam);

// "Update_Curve_Window": wParam = view index + event code.
inline constexpr int32_t kCurveMove = 0;         // mouse move while a profile line is drawn
inline constexpr int32_t kCurveClick = 10;       // left press, right release over a profile line
inline constexpr int32_t kCurvePaint = 20;       // painting a view that shows a profile line
inline constexpr int32_t kCurveRightPress = 40;  // right press: stops a cine animation first
struct CurveWindowNotice {
    bool valid = false;  // false for 80 and above, which handlers ignore
    int32_t view = 0;
    int32_t code = 0;
};
CurveWindowNotice DecodeCurveWindowNotice(WPARAM wParam);

// "Rotate_Image_View": a drag start (0, 10001), a drag end (angle in thousandths of a degree,
// view × 100), a reset (0, view × 100 + 1); senders add thousands to lParam to navigate quietly.
MessageParams RotateDragStartParams();
MessageParams RotateDragEndParams(double angleDegrees, int32_t view);
MessageParams RotateResetParams(int32_t view);
struct RotateNotice {
    bool dragStart = false;  // lParam above 10000: nothing but stopping the animation
    int32_t axis = 0;
    bool reset = false;
    bool quiet = false;  // any thousands in lParam: navigate without the link broadcast
    double angleDegrees = 0;
};
RotateNotice DecodeRotateNotice(WPARAM wParam, LPARAM lParam);

// "Shift_Image_View": wParam view + 4 × dx in thousandths, lParam dy in thousandths.
MessageParams ShiftParams(int32_t view, double dx, double dy);
struct ShiftNotice {
    int32_t view = 0;
    double dx = 0;
    double dy = 0;
};
ShiftNotice DecodeShiftNotice(WPARAM wParam, LPARAM lParam);

// "cw_update_minmax": each end of a curve plot's selection as a fraction of the plot's full x
// range times 10^8, −1 for an end that stays. A double-click sends the upper end negated to mark a
// reset: (lower, −10^8) resets the upper end, (0, −upper) the lower end.
inline constexpr int32_t kMinMaxFull = 100000000;
inline constexpr int32_t kMinMaxUnchanged = -1;
// Moves the ends of [lower, upper] as the notice says, within the full range [fullMin, fullMax];
// false, and nothing moved, when that range is empty. Handlers add their own conditions.
bool ApplyMinMaxNotice(WPARAM wParam, LPARAM lParam, double fullMin, double fullMax, double& lower,
                       double& upper);
