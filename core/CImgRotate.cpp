// Turning a whole image in place: CImg::Rotate and CImg::RigidTransform. Both sample a copy of
// the image, walking the source position along each output row by one addition per pixel in
// single precision; those additions and the truncations below decide the exact output values.
// Every output element is written through the row table (0 where nothing is sampled), so images
// laid over a caller's buffer, bottom-up or as a sub-rectangle, are turned in place as well.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

#include "core/CImg.h"
#include "core/angles.h"
#include "core/image_rotation_conventions.h"
#include "core/rigid_rows.h"

namespace {

// The pixels an operation samples from, copied before the image is overwritten. They are taken
// from the heap rather than as fresh pages: the allocator hands the same memory back call after
// call, where fresh pages cost a fault each (milliseconds for a display-sized image).
template <class T>
struct Snapshot {
    std::unique_ptr<T[]> pixels;
    std::unique_ptr<T*[]> rows;
    int32_t width = 0;
    int32_t height = 0;

    // False when the memory cannot be had.
    template <class U>
    bool Take(const CImg<T, U>& image) {
        try {
            const size_t count =
                static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
            pixels.reset(new T[count]);
            rows.reset(new T*[static_cast<size_t>(image.height)]);
        } catch (const std::bad_alloc&) {
            return false;
        }
        width = image.width;
        height = image.height;
        for (int32_t i = 0; i < height; ++i) {
            rows[i] = pixels.get() + static_cast<size_t>(i) * static_cast<size_t>(width);
            std::memcpy(rows[i], image.rows[i], static_cast<size_t>(width) * sizeof(T));
        }
        return true;
    }

    void ClearMarkers() {
        if constexpr (kHasMarker<T>) {
            const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
            for (size_t k = 0; k < count; ++k)
                pixels[k] = pixels[k] == kMarkerValue<T> ? T(0) : pixels[k];
        }
    }
};

// The pixel nearest to (x, y), a point within one pixel of the image.
template <class T>
T NearestInside(const Snapshot<T>& image, float x, float y) {
    const int32_t ix = std::clamp(RoundToPixel(x), 0, image.width - 1);
    const int32_t iy = std::clamp(RoundToPixel(y), 0, image.height - 1);
    return image.rows[iy][ix];
}

// One output row of CImg::Rotate with bilinear interpolation (one sample per pixel). Where the
// four neighbours leave the image (last column or row, or a point before the first pixel) the
// nearest pixel is taken; the first column and row are interpolated like any other. A quarter
// turn, whose positions fall a hair off whole numbers, so keeps every pixel in place.
template <class T>
void RotateRowBilinear(const Snapshot<T>& source, T* out, int32_t count, SourceWalk walk,
                       bool clamp) {
    const int32_t w = source.width, h = source.height;
    for (int32_t j = 0; j < count; ++j, walk.x += walk.stepX, walk.y += walk.stepY) {
        int32_t ix = static_cast<int32_t>(walk.x);
        int32_t iy = static_cast<int32_t>(walk.y);
        if (ix < 0 || ix >= w || iy < 0 || iy >= h) {
            if (clamp) {
                ix = std::clamp(ix, 0, w - 1);
                iy = std::clamp(iy, 0, h - 1);
                out[j] = source.rows[iy][ix];
            } else {
                out[j] = T(0);
            }
            continue;
        }
        if (walk.x < 0.0f || walk.y < 0.0f || ix == w - 1 || iy == h - 1) {
            out[j] = NearestInside(source, walk.x, walk.y);
            continue;
        }
        const float fx = walk.x - static_cast<float>(ix);
        const float fy = walk.y - static_cast<float>(iy);
        const T* top = source.rows[iy] + ix;
        const T* bottom = source.rows[iy + 1] + ix;
        const double sum =
            static_cast<double>(static_cast<float>(top[0]) * (1.0f - fy) * (1.0f - fx)) + 0.5 +
            static_cast<double>(static_cast<float>(bottom[0]) * fy * (1.0f - fx)) +
            static_cast<double>(static_cast<float>(top[1]) * (1.0f - fy) * fx) +
            static_cast<double>(static_cast<float>(bottom[1]) * fy * fx);
        out[j] = static_cast<T>(sum);
    }
}

// One output row of CImg::Rotate by nearest neighbour: `count` pixels of `samples` elements.
// `samples` is an int, or std::integral_constant for the common single sample.
template <class T, class Samples>
void RotateRowNearest(const Snapshot<T>& source, T* out, int32_t count, Samples samples,
                      SourceWalk walk) {
    const int32_t h = source.height;
    for (int32_t j = 0; j < count; ++j, walk.x += walk.stepX, walk.y += walk.stepY) {
        const int32_t ix = RoundToPixel(walk.x);
        const int32_t iy = RoundToPixel(walk.y);
        T* to = out + static_cast<std::ptrdiff_t>(j) * samples;
        if (ix >= 0 && ix < count && iy >= 0 && iy < h) {
            const T* from = source.rows[iy] + static_cast<std::ptrdiff_t>(ix) * samples;
            for (int k = 0; k < samples; ++k) to[k] = from[k];
        } else {
            for (int k = 0; k < samples; ++k) to[k] = T(0);
        }
    }
}

// A snapshot seen as pixels of S elements, as SampleRigidRow reads its source.
template <int S, class T>
struct SnapshotPixels {
    const Snapshot<T>& image;
    const T* At(int32_t ix, int32_t iy) const {
        return image.rows[iy] + static_cast<std::ptrdiff_t>(ix) * S;
    }
};

template <class T, class U>
void ClearRowTail(CImg<T, U>& image, int32_t row, int32_t used) {
    if (used < image.width)
        std::memset(image.rows[row] + used, 0, static_cast<size_t>(image.width - used) * sizeof(T));
}

}  // namespace

template <class T, class U>
CImg<T, U>& CImg<T, U>::Rotate(double angle, int interpolate, unsigned char samples, float aspect,
                               bool clearMarker, const float* centre, bool clamp) {
    angle = NormalizeDegrees(angle);
    // Zero samples per pixel would leave no pixel to turn (and divide by zero).
    if (rows == nullptr || width <= 0 || height <= 0 || angle < 1e-4 || angle > 360.0 - 1e-4 ||
        samples == 0)
        return *this;
    Snapshot<T> copy;
    if (!copy.Take(*this)) return *this;
    if (clearMarker && samples == 1) copy.ClearMarkers();

    const int32_t n = width / samples;
    const float theta = static_cast<float>(angle * kPi / 180.0);
    const float sine = std::sin(theta), cosine = std::cos(theta);
    const float cx = centre ? centre[0] : ImageCentre(n);
    const float cy = centre ? centre[1] : ImageCentre(height);
    const float rowStepX = sine * aspect;
    const float columnStepY = -(sine / aspect);
    float rowX = cx + (0.0f - cx) * cosine + (0.0f - cy) * rowStepX;
    float rowY = cy - (0.0f - cx) * (sine / aspect) + (0.0f - cy) * cosine;
    const bool bilinear = interpolate != 0 && samples == 1;
    for (int32_t i = 0; i < height; ++i, rowX += rowStepX, rowY += cosine) {
        const SourceWalk walk{rowX, rowY, cosine, columnStepY};
        if (bilinear)
            RotateRowBilinear(copy, rows[i], n, walk, clamp);
        else if (samples == 1)
            RotateRowNearest(copy, rows[i], n, std::integral_constant<int, 1>{}, walk);
        else
            RotateRowNearest(copy, rows[i], n, int{samples}, walk);
        ClearRowTail(*this, i, n * samples);
    }
    return *this;
}

template <class T, class U>
CImg<T, U>& CImg<T, U>::RigidTransform(bool* success, float angle, float shiftX, float shiftY,
                                       float scaleX, float scaleY, int interpolate,
                                       unsigned char samples, float aspect, const float* centre,
                                       bool clamp, const float* offset) {
    auto report = [success](bool done) {
        if (success != nullptr) *success = done;
    };
    report(true);
    if (rows == nullptr || width <= 0 || height <= 0) return *this;
    const int32_t n = samples == 0 ? 0 : width / samples;
    RigidRows plan;
    Snapshot<T> copy;
    if (samples == 0 ||
        !plan.Prepare(angle, shiftX, shiftY, scaleX, scaleY, aspect,
                      centre ? centre[0] : ImageCentre(n), centre ? centre[1] : ImageCentre(height),
                      offset, width, height) ||
        !copy.Take(*this)) {
        report(false);
        return *this;
    }
    const bool bilinear = interpolate > 0;
    for (int32_t i = 0; i < height; ++i) {
        const SourceWalk walk = plan.Row(i);
        if (samples == 1) {
            SampleRigidRow<1>(SnapshotPixels<1, T>{copy}, rows[i], n, copy.height, walk, bilinear,
                              clamp);
            ClearRowTail(*this, i, n);
        } else if (samples == 3) {
            SampleRigidRow<3>(SnapshotPixels<3, T>{copy}, rows[i], n, copy.height, walk, bilinear,
                              clamp);
            ClearRowTail(*this, i, n * 3);
        } else {
            // Only grey and three-sample colour pixels are turned; others leave a cleared image.
            ClearRowTail(*this, i, 0);
        }
    }
    return *this;
}

template CImg<unsigned char, unsigned short>& CImg<unsigned char, unsigned short>::Rotate(
    double, int, unsigned char, float, bool, const float*, bool);
template CImg<unsigned char, float>& CImg<unsigned char, float>::Rotate(double, int, unsigned char,
                                                                        float, bool, const float*,
                                                                        bool);
template CImg<unsigned short, uint32_t>& CImg<unsigned short, uint32_t>::Rotate(double, int,
                                                                                unsigned char,
                                                                                float, bool,
                                                                                const float*, bool);
template CImg<unsigned short, float>& CImg<unsigned short, float>::Rotate(double, int,
                                                                          unsigned char, float,
                                                                          bool, const float*, bool);

#define TQ_RIGID_TRANSFORM(T, U)                                                                   \
    template CImg<T, U>& CImg<T, U>::RigidTransform(bool*, float, float, float, float, float, int, \
                                                    unsigned char, float, const float*, bool,      \
                                                    const float*);
TQ_RIGID_TRANSFORM(unsigned char, unsigned short)
TQ_RIGID_TRANSFORM(unsigned char, float)
TQ_RIGID_TRANSFORM(unsigned short, uint32_t)
TQ_RIGID_TRANSFORM(unsigned short, float)
TQ_RIGID_TRANSFORM(float, float)
#undef TQ_RIGID_TRANSFORM
