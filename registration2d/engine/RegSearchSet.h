#pragma once
// What the automatic 2D registration searches: from the panel's switches, ranges and pose, the
// start values, frozen flags and ranges that cRigidReg::InitSearch takes, and the compared region
// from the view's region of interest.
#include <cstdint>

struct RegSearchInput {
    bool shiftX = true, shiftY = true, rotation = true, zoom = false;
    float shiftRange = 50, rotationRange = 45, scalingRange = 10;
    float poseShiftX = 0, poseShiftY = 0, poseAngle = 0, poseScale = 1;
};

struct RegSearchSet {
    bool searchShiftX = false, searchShiftY = false, searchRotation = false, searchZoom = false;
    double start[6] = {};   // shift x, shift y, angle, scale x, scale y, unused
    uint8_t frozen[6] = {};
    float ranges[12] = {};  // six minima, then six maxima

    bool AnySearched() const { return searchShiftX || searchShiftY || searchRotation || searchZoom; }
};

RegSearchSet MakeRegSearchSet(const RegSearchInput& in);

// The compared region in display-bitmap coordinates (rows counted from the bottom).
struct RegRegion {
    int x0 = 0, y0 = 0, width = 0, height = 0;
};

// A drawn region (left, top, right, bottom with rows from the top and right and bottom
// exclusive, on an image of imageWidth x imageHeight): false when it leaves the image.
bool RegionFromRoi(RegRegion& region, int left, int top, int right, int bottom, int imageWidth,
                   int imageHeight);
// Without a drawn region: the central 80 % of a width x height picture.
RegRegion CentralRegion(int width, int height);
