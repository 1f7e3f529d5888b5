#pragma once
// The registration runs' rules without a window: how a 2D result on one orthogonal view moves
// and turns the 3D pose, the true-3D search's start, bounds and frozen parameters, the texts
// the runs show, and the regions they compare.
#include <cstdint>
#include <string>

#include "core/RigidTransParams.h"
#include "platform/win_types.h"

// View indices of the runs and of the manual transform: 0 transaxial, 1 coronal, 2 sagittal;
// 3 or more is the sagittal window, which registers for its cost but moves nothing.
const char* ViewName(int view);          // "X-Y(TRA)", "X-Z(COR)", "Z-Y(SAG)"
const char* ViewProgressName(int view);  // "X-Y (TRA)", ...

// Preview voxels per common pixel along x, y, z.
struct PreviewRatios {
    float r[3] = {1, 1, 1};
};

// Shifts the pose in the view's plane by (s1, s2) preview pixels (window horizontal, then
// vertical) and turns it by `degrees` about the axis normal to the view: transaxial -degrees
// about z, coronal +degrees about y, sagittal +degrees about x. Other views change nothing.
void TurnAndShiftInView(RigidTransParams& pose, int view, float s1, float s2, float degrees,
                        const PreviewRatios& ratios);

// Turns the pose by `degrees` about one of its own axes (0 x, 1 y, 2 z).
void TurnPoseAbout(RigidTransParams& pose, int axis, float degrees);

// A view run's result moves the pose only when a shift or the angle exceeds 0.001.
bool ViewResultMoves(float dx, float dy, float angle);
// "X-Y view(TRA) registration: ..." with the values, or the "no change" text; empty for the
// sagittal window.
std::string ViewResultText(int view, float dx, float dy, float angle, float value);
std::string ViewNoChangeText(int view);

// The six parameters of a true-3D search in the engine's order (shift x, y, z in preview
// voxels, Alpha, Beta, Gamma).
struct True3DSearch {
    double start[6] = {};
    uint8_t frozen[6] = {};
    float bounds[12] = {};  // six lower, six upper
};
True3DSearch MakeTrue3DSearch(const RigidTransParams& pose, const PreviewRatios& ratios,
                              float shiftRange, float rotationRange3D);
// The pose a true-3D result gives: shifts back into common pixels, angles as found.
RigidTransParams PoseFromTrue3D(const float result[6], const PreviewRatios& ratios);

// The start, frozen flags and ranges of one view's 2D search (shift x, shift y, angle, then the
// unused scale terms): from no motion, shifts frozen below a range of 0.001 pixel, the angle below
// 0.001 degree.
struct ViewSearch {
    double start[6] = {};
    uint8_t frozen[6] = {};
    float ranges[12] = {};  // six minima, then six maxima
};
ViewSearch MakeViewSearch(float shiftRange, float rotationRange);

// The progress text's cost, from the cost x 1000 counter.
std::string CostText(int32_t costTimes1000, int32_t iteration, int32_t progress);

// The region a view run compares, from the view window's VOI box (rows from the top, bottom
// exclusive) on its W x H image, in display-bitmap rows counted from the bottom; the size is
// cut to the picture.
struct ViewRegion {
    int x0 = 0, y0 = 0, width = 0, height = 0;
};
ViewRegion ViewRegionFromBox(const RECT& box, int W, int H);

// The true-3D VOI from the transaxial box (image height Ht) and the coronal box (height Hc).
struct True3DVoi {
    int x0 = 0, y0 = 0, z0 = 0, width = 0, height = 0, depth = 0;
};
True3DVoi True3DVoiFromBoxes(const RECT& transaxial, int Ht, const RECT& coronal, int Hc);

// "VOI is not visible on view: ..." with the advice, for ROI signs below 1; empty when the box
// shows on all three views.
std::string HiddenVoiText(const int32_t signs[3]);
// False when the box reaches beyond the transaxial (Wt x Ht) or coronal (height Hc) picture.
bool VoiInsidePictures(const RECT& transaxial, int Wt, int Ht, const RECT& coronal, int Hc);
