#pragma once
// The VOI box of the three orthogonal views, held as the ROI rectangles of the transaxial (x by
// rows H - y), coronal (x by rows D - z) and sagittal (z by rows H - y) windows, rows counted from
// the top. These functions keep the three consistent and word them for the status bar.
#include <cstdint>
#include <string>

#include "platform/win_types.h"

struct VoiRects {
    RECT t{};
    RECT c{};
    RECT s{};
};

// Carries the rectangle of the window that changed (0 transaxial, 1 coronal, 2 sagittal) into the
// two others, each keeping its other coordinates. D is the number of slices.
void CoupleVoiRects(int32_t changed, int32_t D, VoiRects& r);

// The ROI signs of the three windows around the current point (x, y, z): 1 where the point lies
// strictly inside the box along the window's own axis (and the VOI is shown), else -1.
struct VoiSigns {
    int32_t t = -1;
    int32_t c = -1;
    int32_t s = -1;
};
VoiSigns SignsAround(bool showVoi, int32_t x, int32_t y, int32_t z, int32_t H, const VoiRects& r);

// The three rectangles of a box in volume voxels (x0..x1, y0..y1 from the bottom, z0..z1), before
// each is put in order.
VoiRects VoiRectsFromBox(int32_t x0, int32_t x1, int32_t y0, int32_t y1, int32_t z0, int32_t z1,
                         int32_t H, int32_t D);

// "VOI (%dx%dx%d)@(%d,%d,%d)" in source voxels, from the window of `type`; empty when the box is
// not complete. sagittalHeight is the sagittal image's height.
std::string VoiStatusText(int32_t type, int32_t W, int32_t H, int32_t D, int32_t sagittalHeight,
                          const VoiRects& r, const int32_t resize[3]);
// "ROI (%dx%d)@(%d,%d)", the offset counted from the image bottom.
std::string RoiStatusText(const RECT& roi, int32_t imageHeight);

// The profile panel's length label for n pixels of p micrometres.
std::string ProfileLengthText(int32_t n, float p);
