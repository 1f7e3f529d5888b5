#pragma once
// Where the output rows of CImg::RigidTransform (turn, scale and shift) sample their source, and
// how one output row is sampled. Shared with callers whose source is not an image in memory (the
// fused display of two channels looks each source pixel up in a colour table), so that both give
// the same values to the last bit: the position walks along a row by one single-precision
// addition per pixel, and those additions and the truncations below decide the output.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// The source position of the current output pixel and how it moves per output pixel.
struct SourceWalk {
    float x, y;
    float stepX, stepY;
};

class RigidRows {
public:
    // The transform of an image `widthElements` wide (samples of all pixels of a row) and
    // `height` high about the centre {cx, cy}; angles in degrees, aspect a pixel's height over its
    // width, `offset` an extra source shift or null. False when RigidTransform leaves such an
    // image as it is: a shift as large as the image or a scale below 1e-4.
    bool Prepare(float angle, float shiftX, float shiftY, float scaleX, float scaleY, float aspect,
                 float cx, float cy, const float* offset, int32_t widthElements, int32_t height);

    SourceWalk Row(int32_t i) const {
        const float fromCentre = static_cast<float>(i) - cy_;
        return {cx_ + (0.0f - cx_) * d_ + fromCentre * f_ - moveX_ - offsetX_,
                cy_ + (0.0f - cx_) * c_ + fromCentre * e_ - moveY_ - offsetY_, d_, c_};
    }

private:
    float cx_ = 0, cy_ = 0, d_ = 1, f_ = 0, c_ = 0, e_ = 1;
    float moveX_ = 0, moveY_ = 0, offsetX_ = 0, offsetY_ = 0;
};

// The sample interpolated from four pixels' same element (left and right of the upper row, left
// and right of the lower one), rounded for whole-number pixel types.
template <class T>
T BilinearOfFour(const T* topLeft, const T* bottomLeft, const T* topRight, const T* bottomRight,
                 float fx, float fy) {
    float value = static_cast<float>(*topLeft) * (1.0f - fy) * (1.0f - fx) +
                  static_cast<float>(*bottomLeft) * (1.0f - fx) * fy +
                  static_cast<float>(*topRight) * (1.0f - fy) * fx +
                  static_cast<float>(*bottomRight) * fy * fx;
    if constexpr (std::is_same_v<T, float>)
        return value;
    else
        return static_cast<T>(value + 0.5f);
}

// One output row of `count` pixels of S elements from a source `count` pixels wide and `height`
// high whose pixel (ix, iy) is source.At(ix, iy) (S elements). Bilinear where all four
// neighbours lie inside; otherwise, with `clamp` or without interpolation, the pixel there (the
// nearest edge pixel with `clamp`), else 0.
template <int S, class T, class Source>
void SampleRigidRow(const Source& source, T* out, int32_t count, int32_t height, SourceWalk walk,
                    bool interpolate, bool clamp) {
    const int32_t h = height;
    for (int32_t j = 0; j < count; ++j, walk.x += walk.stepX, walk.y += walk.stepY) {
        T* to = out + static_cast<std::ptrdiff_t>(j) * S;
        int32_t ix = static_cast<int32_t>(walk.x);
        int32_t iy = static_cast<int32_t>(walk.y);
        if (interpolate && walk.x >= 0.0f && walk.y >= 0.0f && ix < count - 1 && iy < h - 1) {
            const float fx = walk.x - static_cast<float>(ix);
            const float fy = walk.y - static_cast<float>(iy);
            const T* topLeft = source.At(ix, iy);
            const T* topRight = source.At(ix + 1, iy);
            const T* bottomLeft = source.At(ix, iy + 1);
            const T* bottomRight = source.At(ix + 1, iy + 1);
            for (int k = 0; k < S; ++k)
                to[k] = BilinearOfFour(topLeft + k, bottomLeft + k, topRight + k, bottomRight + k,
                                       fx, fy);
            continue;
        }
        if (clamp) {
            ix = std::clamp(ix, 0, count - 1);
            iy = std::clamp(iy, 0, h - 1);
        }
        // With interpolation every point that reaches here is outside its range.
        if (!interpolate || clamp) {
            if (ix >= 0 && ix <= count - 1 && iy >= 0 && iy <= h - 1) {
                const T* from = source.At(ix, iy);
                for (int k = 0; k < S; ++k) to[k] = from[k];
                continue;
            }
        }
        for (int k = 0; k < S; ++k) to[k] = T(0);
    }
}
