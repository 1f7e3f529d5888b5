/*
 * Translates the panel's switches, ranges and pose into the arrays the search engine takes, and a
 * drawn region into the region it compares. Parameters keep one order in all three arrays: shift
 * x, shift y, angle, then the two scales.
 */
#include "registration2d/engine/RegSearchSet.h"

#include <cstdlib>

RegSearchSet MakeRegSearchSet(const RegSearchInput& in) {
    RegSearchSet s;
    s.searchShiftX = in.shiftX && in.shiftRange > 0.0001f;
    s.searchShiftY = in.shiftY && in.shiftRange > 0.0001f;
    s.searchRotation = in.rotation && double(in.rotationRange) >= 0.1;
    s.searchZoom = in.zoom && in.scalingRange >= 1.0f;

    s.start[0] = in.poseShiftX;
    s.start[1] = in.poseShiftY;
    s.start[2] = in.poseAngle;
    // Both scale axes start from the one pose scale.
    s.start[3] = s.searchZoom ? in.poseScale : 0.0;
    s.start[4] = s.start[3];

    s.frozen[0] = s.searchShiftX ? 0 : 1;
    s.frozen[1] = s.searchShiftY ? 0 : 1;
    // With "Rotation" off but a usable range the angle stays free, pinned by its tiny range.
    s.frozen[2] = double(in.rotationRange) < 0.1 ? 1 : 0;

    float* lo = s.ranges;
    float* hi = s.ranges + 6;
    lo[0] = lo[1] = -in.shiftRange;
    hi[0] = hi[1] = in.shiftRange;
    // The pinned range is 0.0002 wide, so an angle that strays further is clamped and penalised.
    lo[2] = s.searchRotation ? -in.rotationRange : -0.0001f;
    hi[2] = s.searchRotation ? in.rotationRange : 0.0001f;
    if (s.searchZoom) {
        const float minimum = in.scalingRange > 0 ? 1.0f / in.scalingRange : 0.1f;
        const float maximum = in.scalingRange > minimum ? in.scalingRange : 10.0f;
        lo[3] = lo[4] = minimum;
        hi[3] = hi[4] = maximum;
    }
    return s;
}

// The region is filled in even when the result is false. Flipping the rows turns top 10, bottom 30
// on a 100-row image into y0 = 70 with height 20.
bool RegionFromRoi(RegRegion& region, int left, int top, int right, int bottom, int imageWidth,
                   int imageHeight) {
    region.width = std::abs(right - left);
    region.height = std::abs(bottom - top);
    region.x0 = left;
    region.y0 = imageHeight - bottom;
    return left >= 0 && top >= 0 && right <= imageWidth && bottom <= imageHeight &&
           left <= right && top <= bottom;
}

// A width of 101 gives x0 = 10 and width 81.
RegRegion CentralRegion(int width, int height) {
    auto round = [](double v) { return static_cast<int>(v + 0.5); };
    return RegRegion{round(0.1 * width), round(0.1 * height), round(0.8 * width),
                     round(0.8 * height)};
}
