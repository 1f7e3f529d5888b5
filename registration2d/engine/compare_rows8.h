#pragma once
// Sixteen or eight rows of the registration's comparison of 8-bit single-sample pictures at once,
// one row a vector lane: the search spends nearly all its time here. Each lane advances its own
// position pixel by pixel and adds its own squares one after another in double precision, so
// every row's sum and count are exactly those of the per-pixel walk in cRigidReg.cpp.
#include <cstddef>
#include <cstdint>

// The most rows one walk takes.
constexpr int kMaxLaneRows = 16;

struct Rows8Walk {
    int rows = 8;                        // rows walked at once: 16 or 8
    const uint8_t* target = nullptr;     // the whole target picture
    size_t targetStride = 0;             // bytes per target row
    const uint32_t* quads = nullptr;     // the target's packed neighbours, or none
    size_t quadStride = 0;               // words per row of `quads`
    int lastX = 0, lastY = 0;            // the last top-left corner column and row a pixel may use
    const uint8_t* reference = nullptr;  // the first row's first compared sample
    size_t referenceStride = 0;          // bytes per reference row
    size_t rowBytesLeft = 0;             // samples from the first compared one to the row's last
    int width = 0;                       // pixels compared in each row
    float tx[kMaxLaneRows] = {};         // each row's first position in the target
    float ty[kMaxLaneRows] = {};
    float stepX = 0, stepY = 0;  // along the rows
};

// Each pixel's four bilinear neighbours (x, y), (x + 1, y), (x, y + 1), (x + 1, y + 1) packed
// into one word, low byte first, for x up to width - 2 and y up to height - 2 (width - 1 words a
// row): one gather then fetches a lane's whole neighbourhood. TargetQuadCount words are written,
// none for a picture narrower or lower than 2.
size_t TargetQuadCount(int width, int height);
void PackTargetQuads(const uint8_t* target, int width, int height, size_t stride, uint32_t* quads);

// The rows' sums of squares and counts of pixels inside the target. False, with nothing written,
// where the processor lacks the vector instructions for that many rows (16 need 512-bit
// vectors) or the pictures are too small or too large for them (the caller then takes fewer rows
// at once or walks them pixel by pixel).
bool SumRows8Vector(const Rows8Walk& walk, double* sums, int* counts);
