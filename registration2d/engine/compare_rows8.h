#pragma once
// Eight rows of the registration's comparison of 8-bit single-sample pictures at once, one row a
// vector lane: the search spends nearly all its time here. Each lane advances its own position
// pixel by pixel and adds its own squares one after another in double precision, so every row's
// sum and count are exactly those of the per-pixel walk in cRigidReg.cpp.
#include <cstddef>
#include <cstdint>

struct Rows8Walk {
    const uint8_t* target = nullptr;     // the whole target picture
    size_t targetStride = 0;             // bytes per target row
    int lastX = 0, lastY = 0;            // the last top-left corner column and row a pixel may use
    const uint8_t* reference = nullptr;  // the first row's first compared sample
    size_t referenceStride = 0;          // bytes per reference row
    size_t rowBytesLeft = 0;             // samples from the first compared one to the row's last
    int width = 0;                       // pixels compared in each row
    float tx[8] = {}, ty[8] = {};        // each row's first position in the target
    float stepX = 0, stepY = 0;          // along the rows
};

// The eight rows' sums of squares and counts of pixels inside the target. False, with nothing
// written, where the processor lacks the vector instructions or the pictures are too small or
// too large for them (the caller then walks the rows pixel by pixel).
bool SumRows8Vector(const Rows8Walk& walk, double sums[8], int counts[8]);
