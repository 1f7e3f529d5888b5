/*
 * Converts between a 3D pose, the numbers a search works with and the texts a run displays,
 * without keeping any state. MakeTrue3DSearch divides the pose's shifts by the preview ratios and
 * PoseFromTrue3D multiplies them back, so both need the same ratios. For a 2D search,
 * MakeViewSearch sets the limits, ViewResultMoves tests a result against a threshold and
 * TurnAndShiftInView applies one to the pose. The box functions turn window rows, counted from the
 * top, into positions counted from the bottom.
 */
#include "registration3d/engine/reg3d_run_rules.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "core/RegPose.h"
#include "core/angles.h"
#include "platform/c_locale.h"

const char* ViewName(int view) {
    return view == 0 ? "X-Y(TRA)" : view == 1 ? "X-Z(COR)" : "Z-Y(SAG)";
}

const char* ViewProgressName(int view) {
    return view == 0 ? "X-Y (TRA)" : view == 1 ? "X-Z (COR)" : "Z-Y (SAG)";
}

// The turn is composed with the present rotation and the three angles are read back, because
// adding the degrees to one Euler angle would give another rotation once the other angles are not
// zero. The shift is untouched.
void TurnPoseAbout(RigidTransParams& pose, int axis, float degrees) {
    RegPose turn;
    turn.SetEulerAngles(pose.angle[0], pose.angle[1], pose.angle[2]);
    turn.RotateAboutAxis(float(degrees * kPi / 180.0), axis);
    turn.GetEulerAngles(&pose.angle[0], &pose.angle[1], &pose.angle[2], false);
}

void TurnAndShiftInView(RigidTransParams& pose, int view, float s1, float s2, float degrees,
                        const PreviewRatios& ratios) {
    // Per view: the axes the window's horizontal and vertical shifts move, the pose axis normal
    // to the view, and the turn's sign on it.
    static const int kFirst[3] = {0, 0, 2}, kSecond[3] = {1, 2, 1}, kNormal[3] = {2, 1, 0};
    static const float kSign[3] = {-1, 1, 1};
    // Has to come before the table lookups, since view 3 would read past the arrays.
    if (view < 0 || view > 2) return;
    if (degrees != 0) TurnPoseAbout(pose, kNormal[view], kSign[view] * degrees);
    // Each shift is scaled by the ratio of the axis it moves. In view 2, s1 = 4 with r[2] = 0.5
    // adds 2 to the z shift, and s2 goes to y.
    pose.shift[kFirst[view]] += s1 * ratios.r[kFirst[view]];
    pose.shift[kSecond[view]] += s2 * ratios.r[kSecond[view]];
}

// One value over the limit is enough, in either direction. A NaN compares false and so counts as
// no movement.
bool ViewResultMoves(float dx, float dy, float angle) {
    return std::fabs(dx) > 0.001f || std::fabs(dy) > 0.001f || std::fabs(angle) > 0.001f;
}

std::string ViewResultText(int view, float dx, float dy, float angle, float value) {
    static const char* const kFormat[3] = {
        "X-Y view(TRA) registration: %.3f, %.3f, %.3f degrees. Value: %.3f. ",
        "X-Z view(COR) registration: %.3f, %.3f, %.3f degrees.  Value: %.3f.  ",
        "Z-Y view(SAG) registration: %.3f, %.3f, %.3f degrees. Value: %.3f. "};
    if (view < 0 || view > 2) return {};
    return FormatC(kFormat[view], dx, dy, angle, value);
}

std::string ViewNoChangeText(int view) {
    if (view < 0 || view > 2) return {};
    return FormatC("%s registration: no change. ", view == 0   ? "X-Y view(TRA)"
                                                   : view == 1 ? "X-Z view(COR)"
                                                               : "Z-Y view(SAG)");
}

True3DSearch MakeTrue3DSearch(const RigidTransParams& pose, const PreviewRatios& ratios,
                              float shiftRange, float rotationRange3D) {
    True3DSearch s;
    for (int k = 0; k < 3; ++k) {
        // The ratios must not be zero. A shift of 6 at ratio 2 starts at 3, and a range of 5 then
        // bounds it from -2 to 8.
        s.start[k] = pose.shift[k] / ratios.r[k];
        s.start[3 + k] = pose.angle[k];
        s.bounds[k] = float(s.start[k]) - shiftRange;
        s.bounds[6 + k] = float(s.start[k]) + shiftRange;
        s.frozen[k] = shiftRange < 0.1f ? 1 : 0;
        const bool turns = rotationRange3D >= 0.001f;
        s.frozen[3 + k] = turns ? 0 : 1;
        // A frozen angle gets equal lower and upper bounds, which also keeps a negative range from
        // turning them round.
        const float reach = turns ? rotationRange3D : 0.0f;
        s.bounds[3 + k] = pose.angle[k] - reach;
        s.bounds[9 + k] = pose.angle[k] + reach;
    }
    return s;
}

RigidTransParams PoseFromTrue3D(const float result[6], const PreviewRatios& ratios) {
    RigidTransParams pose;
    for (int k = 0; k < 3; ++k) {
        pose.shift[k] = result[k] * ratios.r[k];
        pose.angle[k] = result[3 + k];
    }
    return pose;
}

// The start stays all zero. Entries 0 to 2 hold the minima and 6 to 8 the maxima of shift x, shift
// y and angle; the scale entries between and after them stay zero.
ViewSearch MakeViewSearch(float shiftRange, float rotationRange) {
    ViewSearch s;
    s.frozen[0] = s.frozen[1] = shiftRange < 0.001f ? 1 : 0;
    s.frozen[2] = rotationRange < 0.001f ? 1 : 0;
    s.ranges[0] = s.ranges[1] = -shiftRange;
    s.ranges[6] = s.ranges[7] = shiftRange;
    s.ranges[2] = -rotationRange;
    s.ranges[8] = rotationRange;
    return s;
}

std::string CostText(int32_t c, int32_t iteration, int32_t progress) {
    // The top of the counter's range means "at least this much", so it is caught before it could
    // be printed as an exact cost.
    if (c == INT32_MAX) return ">2147483.647";
    if (c > 0) return FormatC("%.3f", c * 0.001);
    // Zero is ambiguous: before any iteration or progress there is no cost yet, afterwards the
    // cost is below one thousandth.
    if (c == 0) return iteration > 0 || progress > 0 ? "<0.001" : "...";
    return "...";
}

ViewRegion ViewRegionFromBox(const RECT& box, int W, int H) {
    ViewRegion r;
    r.x0 = std::max(0, int(box.left));
    r.width = std::abs(int(box.right - box.left));
    if (r.x0 + r.width > W) r.width = W - r.x0;
    // With H 100, a box from row 70 to row 90 starts at 10 and is 20 high.
    r.y0 = std::max(0, H - int(box.bottom));
    r.height = std::abs(int(box.bottom - box.top));
    if (r.y0 + r.height > H) r.height = H - r.y0;
    return r;
}

// Sizes are not cut to the pictures here, unlike in ViewRegionFromBox; VoiInsidePictures tests the
// same edges.
True3DVoi True3DVoiFromBoxes(const RECT& t, int Ht, const RECT& c, int Hc) {
    True3DVoi v;
    v.x0 = std::max(0, int(t.left));
    v.width = std::abs(int(t.right - t.left));
    v.y0 = std::max(0, Ht - int(t.bottom));
    v.height = std::abs(int(t.top - t.bottom));
    v.z0 = std::max(0, Hc - int(c.bottom));
    v.depth = std::abs(int(c.top - c.bottom));
    return v;
}

std::string HiddenVoiText(const int32_t signs[3]) {
    if (signs[0] >= 1 && signs[1] >= 1 && signs[2] >= 1) return {};
    return FormatC("VOI is not visible on view: %s %s %s", signs[0] < 1 ? "TRA(X-Y)" : "",
                   signs[1] < 1 ? "COR(X-Z)" : "", signs[2] < 1 ? "SAG(Z-Y)" : "") +
           "\nPlease make sure that VOI is visible on all views." +
           "\nThis can be done by placing the cross-hair inside the VOI (double-click)." +
           "\nOr moving the VOI such that the cross-hair is inside." +
           "\nPlease also check that the VOI does not go beyond the display box.";
}

// A box may touch the right edge exactly, as its right column is exclusive. Horizontal limits are
// tested on the transaxial box alone.
bool VoiInsidePictures(const RECT& t, int Wt, int Ht, const RECT& c, int Hc) {
    const int yb = Ht - int(t.bottom), zb = Hc - int(c.bottom);
    const int h = std::abs(int(t.top - t.bottom)), d = std::abs(int(c.top - c.bottom));
    return !(int(t.left) < 0 || yb < 0 || zb < 0 || int(t.right) > Wt || h + yb > Ht ||
             d + zb > Hc);
}
