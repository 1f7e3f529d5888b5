/*
 * Converts slice pixels between 16 and 8 bits, subtracts the reference from the target, and works
 * out the grey range that goes with the written values. The channel maps move pixels and range
 * through the same window, so low and high keep describing the darkest and brightest output
 * values. Differences are centred on 32768 or 128, and DifferenceGreyRange gives a range around
 * zero to match. DifferenceSideWindow has to run before MapSideForDifference, which divides by the
 * window's width. No state is kept; the work is done in the caller's buffers.
 */
#include "registration3d/engine/reg_save_pixels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// The whole part of a value, saturated to the 32-bit range (a calibration from a damaged log
// may be anything).
int32_t WholePart(double v) {
    // The negated test also catches NaN, which becomes 0. Both limits are checked before the cast
    // because converting an out-of-range double to int32_t is undefined.
    if (!(v > -2147483648.0)) return v != v ? 0 : INT32_MIN;
    return v >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(v);
}

}  // namespace

PrivateImageBlock RegGreyRange::Block() const {
    PrivateImageBlock block{};
    block.low = low;
    block.high = high;
    return block;
}

RegGreyRange ChannelGreyRange(float huSlope, float huIntercept, int bytesPerPixel) {
    if (!(huSlope > 0.1f)) return {};
    const float full = bytesPerPixel == 2 ? 65535.0f : 255.0f;
    // For 2-byte data with slope 1 and intercept -1000 this gives -1000 and 64535.
    return {WholePart(huIntercept), WholePart(double(full) * huSlope + huIntercept + 0.5)};
}

namespace {

// The range that a window (lo, hi) of a full scale shows.
void NarrowRange(RegGreyRange& range, int lo, int hi, int full) {
    if (range.high > range.low && hi > lo) {
        // 64-bit arithmetic, since span times window limit can pass 32 bits. With a range of -1000
        // to 64535, a window of 1000 to 3000 on the 65535 scale gives 0 to 2000.
        const int64_t span = int64_t(range.high) - range.low;
        const int32_t low = range.low;
        range.low = static_cast<int32_t>(low + span * lo / full);
        range.high = static_cast<int32_t>(low + span * hi / full);
    }
}

}  // namespace

void MapChannel16To8(uint8_t* buffer, size_t pixels, int lo, int hi, RegGreyRange& range) {
    NarrowRange(range, lo, hi, 65535);
    // With an empty window the factor is never used: a value is either at most lo and gives 0, or
    // above it, hence at least hi, and gives 255.
    const float f = hi > lo ? 255.0f / float(hi - lo) : 1.0f;
    // Byte i is written after 16-bit pixel i was read, and i <= 2i, so the packing never
    // overwrites a pixel still to be read.
    for (size_t i = 0; i < pixels; ++i) {
        uint16_t v;
        std::memcpy(&v, buffer + 2 * i, 2);
        buffer[i] = v <= lo ? 0 : v >= hi ? 255 : static_cast<uint8_t>(float(v - lo) * f);
    }
}

void MapChannel8(uint8_t* buffer, size_t pixels, int lo, int hi, RegGreyRange& range) {
    // Leaves before NarrowRange, so pixels and range both stay untouched.
    if (hi <= lo) return;
    NarrowRange(range, lo, hi, 255);
    if (lo <= 0 && hi >= 255) return;
    uint8_t table[256];
    const float f = 255.0f / float(hi - lo);
    for (int v = 0; v < 256; ++v)
        table[v] = v <= lo ? 0 : v >= hi ? 255 : static_cast<uint8_t>(float(v - lo) * f);
    for (size_t i = 0; i < pixels; ++i) buffer[i] = table[buffer[i]];
}

void NarrowForDifference(uint8_t* buffer, size_t pixels) {
    for (size_t i = 0; i < pixels; ++i) {
        uint16_t v;
        std::memcpy(&v, buffer + 2 * i, 2);
        buffer[i] = v == 65535 ? 255 : static_cast<uint8_t>(float(v) * 0.0038910506f);
    }
}

void FormDifference16(uint16_t* target, const uint16_t* reference, size_t pixels) {
    // The subtraction is done in 32 bits so that it can go negative before the clamp. Equal pixels
    // give 32768.
    for (size_t i = 0; i < pixels; ++i)
        target[i] = static_cast<uint16_t>(
            std::clamp(int32_t(target[i]) - int32_t(reference[i]) + 32768, 0, 65535));
}

void FormDifference8(uint8_t* target, const uint8_t* reference, size_t pixels) {
    // Equal pixels give 128; 200 against 50 would be 278 and is clamped to 255.
    for (size_t i = 0; i < pixels; ++i)
        target[i] = static_cast<uint8_t>(
            std::clamp(int32_t(target[i]) - int32_t(reference[i]) + 128, 0, 255));
}

RegGreyRange DifferenceGreyRange(bool originalRange, const RegHuCalibration& target,
                                 const RegHuCalibration& reference, int differenceBytes) {
    if (!originalRange || !(target.slope > 0.0f)) return {};
    if (!(std::abs(reference.slope - target.slope) < 0.001f) ||
        !(std::abs(reference.intercept - target.intercept) < 0.001f))
        return {};
    const bool wide = differenceBytes == 2;
    const float full = wide ? 65535.0f : 255.0f;
    // Only the span counts, as equal intercepts cancel in a difference. With slope 1 and intercept
    // -1000 the wide span is 65535; the low end is -32768 + 0.5, cut towards zero to -32767, and
    // the high end is 32767.
    const int32_t low0 = WholePart(target.intercept);
    const int32_t high0 = WholePart(double(full) * target.slope + target.intercept + 0.5);
    const int64_t range = int64_t(high0) - low0;
    // Integer divisions first, as the stored files have always had them.
    if (wide)
        return {WholePart(double(range * 32768 / -65535) + 0.5),
                WholePart(double(range * 32767 / 65535) + 0.5)};
    return {WholePart(double(range * 128 / -255) + 0.5), WholePart(double(range * 127 / 255) + 0.5)};
}

void DifferenceSideWindow(bool originalRange, int& lo, int& hi) {
    if (originalRange || lo >= hi || lo < 0 || hi > 65535) {
        lo = 0;
        hi = 65535;
    }
}

void MapSideForDifference(const uint16_t* in, uint8_t* out, size_t pixels, int lo, int hi) {
    // Needs hi > lo, which DifferenceSideWindow ensures. Unlike MapChannel16To8, this map rounds
    // to the nearest byte.
    const float f = 255.0f / float(hi - lo);
    for (size_t i = 0; i < pixels; ++i) {
        const int v = in[i];
        out[i] = v < lo ? 0 : v >= hi ? 255 : static_cast<uint8_t>(f * float(v - lo) + 0.5f);
    }
}
