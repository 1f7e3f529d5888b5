#pragma once
// The slice grid of a registered-volume save, in pixels of the loaded volumes: the slice size
// handed to the view extraction, the written rectangle inside it, and the slice range and file
// numbers. A VOI touching the border grows the grid by what the turned and shifted target needs.
#include "core/RegPose.h"

// The VOI as the main view draws it.
struct RegVoiRegion {
    int imageWidth = 0;   // W, the transaxial window's image size
    int imageHeight = 0;  // H
    int left = 0, top = 0, right = 0, bottom = 0;  // the transaxial region's bounding rectangle
    int imageDepth = 0;                           // D, the coronal window's image height
    int coronalTop = 0, coronalBottom = 0;
};

struct RegSaveGrid {
    int sliceWidth = 0;  // W' x H', the extracted slice
    int sliceHeight = 0;
    int x0 = 0, y0 = 0;  // the written rectangle, relative to the main view's volume
    int width = 0, height = 0;
    int marginX = 0, marginY = 0;  // between the grid and the main view's volume
    int z0 = 0, count = 0;         // slices z0 ... z0 + count - 1
};

// The whole first target volume (X x Y x Z).
RegSaveGrid WholeVolumeGrid(int width, int height, int depth);

// The VOI grown by the turned box of the pose (its Euler angles set) and the shift in loaded
// pixels; the width is rounded up to a multiple of 4.
RegSaveGrid VoiGrid(const RegVoiRegion& voi, const RegPose& pose, const int shift[3]);

// The panel's shift (common pixels) in loaded target pixels, rounded half away from zero.
void ShiftInLoadedPixels(const float shift[3], const float commonPixel[3],
                         const float loadedPixel[3], int out[3]);

// File numbers: slice k is numbered first + k + offset; the offset lifts a negative first number
// to 0.
struct RegSaveNumbering {
    int first = 0;
    int offset = 0;
    int Number(int k) const { return first + k + offset; }
};
RegSaveNumbering PlanRegNumbering(float commonZOrigin, float loadedPixelX, bool withVoi, int z0);
