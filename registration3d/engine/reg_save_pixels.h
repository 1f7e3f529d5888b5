#pragma once
// The value work of a registered-volume save, in place in the slice buffers: grey-range blocks,
// the 16 -> 8-bit maps, and the difference of the target and reference slices with its block.
#include <cstddef>
#include <cstdint>

#include "formats/PrivateImageBlock.h"

// The low and high values a written slice stands for (only these of the calibration block are
// set); no block goes with a file when they are equal.
struct RegGreyRange {
    int32_t low = 0;
    int32_t high = 0;
    bool Present() const { return low != high; }
    PrivateImageBlock Block() const;  // brand tag and density zero
};

// A channel's range from its HU calibration: for a slope above 0.1, the intercept and the value
// of the full pixel (65535 or 255); otherwise none.
RegGreyRange ChannelGreyRange(float huSlope, float huIntercept, int bytesPerPixel);

// A 2-byte channel written with 1 byte through the window (lo, hi): v <= lo gives 0, v >= hi
// 255, else the whole part of (v - lo) x 255 / (hi - lo); the bytes are packed from the start of
// the same buffer. The range follows the window.
void MapChannel16To8(uint8_t* buffer, size_t pixels, int lo, int hi, RegGreyRange& range);
// A 1-byte channel through its window: nothing when hi <= lo; the range follows the window, and
// the pixels are remapped only for a window narrower than 0 ... 255.
void MapChannel8(uint8_t* buffer, size_t pixels, int lo, int hi, RegGreyRange& range);
// A 2-byte side narrowed for a 1-byte difference: 0 stays 0, 65535 gives 255, any other v the
// whole part of v x 0.0038910506; packed from the start of the same buffer.
void NarrowForDifference(uint8_t* buffer, size_t pixels);

// t - r + 32768 (2 bytes) or + 128 (1 byte), clamped, into the target buffer.
void FormDifference16(uint16_t* target, const uint16_t* reference, size_t pixels);
void FormDifference8(uint8_t* target, const uint8_t* reference, size_t pixels);

// The difference's range: set only for the original data range with a positive target HU
// slope that the reference matches (slope and intercept within 0.001); else none.
struct RegHuCalibration {
    float slope = 0;
    float intercept = 0;
};
RegGreyRange DifferenceGreyRange(bool originalRange, const RegHuCalibration& target,
                                 const RegHuCalibration& reference, int differenceBytes);

// A 16-bit side read from disk turned into 1 byte for a 1-byte difference: the window falls back
// to 0 ... 65535 when it is empty or leaves that range, and always with the original range;
// v < lo gives 0, v >= hi 255, else the whole part of 255 / (hi - lo) x (v - lo) + 0.5.
void DifferenceSideWindow(bool originalRange, int& lo, int& hi);
void MapSideForDifference(const uint16_t* in, uint8_t* out, size_t pixels, int lo, int hi);
