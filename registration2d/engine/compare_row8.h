#pragma once
// One row of the registration's comparison of 8-bit single-sample pictures, eight pixels at a
// time: the search spends nearly all its time here. The positions still advance pixel by pixel
// and the squares are still added one after another in double precision, so the row's sum and
// count are exactly those of the per-pixel loop in cRigidReg.cpp.
#include <cstddef>
#include <cstdint>

struct Row8Walk {
    const uint8_t* target = nullptr;     // the whole target picture
    size_t targetStride = 0;             // bytes per target row, at least 2
    int lastX = 0, lastY = 0;            // the last top-left corner column and row a pixel may use
    const uint8_t* reference = nullptr;  // the row's first compared reference sample
    int width = 0;
    float tx = 0, ty = 0;        // the first pixel's position in the target
    float stepX = 0, stepY = 0;  // along the row
};

// The row's pixels in whole groups of eight: their sum of squares, their count inside the
// target, and the position of the first pixel left, which the caller walks pixel by pixel
// (adding to the same sum). Returns the pixels done: 0 where the processor lacks the vector
// instructions or the target is too large for 32-bit offsets.
int SumRow8Vector(const Row8Walk& walk, double& sum, int& count, float& tx, float& ty);
