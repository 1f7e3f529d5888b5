// CImg::ResampleAxis: one axis scaled by 1 / factor into a new image. The source position of
// each output grows by the factor in single precision; near the far edge, where interpolation
// would need a pixel beyond the last, the outputs take the last source pixel (or row).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/CImg.h"

namespace {

// How many leading outputs are sampled; the rest repeat the last source pixel. Interpolated
// outputs stop one short of the first whose span would reach the end.
int32_t SampledOutputs(int32_t outputs, float factor, int32_t sourceLength, bool interpolate) {
    int32_t count = outputs;
    if (interpolate) {
        while (std::ceil(static_cast<float>(count) * factor) >= static_cast<float>(sourceLength))
            --count;
        return std::max(count - 1, 0);
    }
    while (static_cast<int32_t>(static_cast<double>(static_cast<float>(count) * factor) + 0.5) >=
           sourceLength)
        --count;
    return count;
}

// The source index of an output at position t. The clamp only matters where the float walk has
// drifted past the end, which would otherwise read outside the row.
int32_t NearestIndex(float t, int32_t last) {
    return std::min(static_cast<int32_t>(static_cast<double>(t) + 0.5), last);
}

int32_t LowerIndex(float t, int32_t last) {
    return std::min(static_cast<int32_t>(t), std::max(last - 1, 0));
}

template <class T, class U>
void ResampleWidth(const CImg<T, U>& source, CImg<T, U>& result, float factor, bool interpolate) {
    const int32_t last = source.width - 1;
    const int32_t sampled = SampledOutputs(result.width, factor, source.width, interpolate);
    for (int32_t i = 0; i < source.height; ++i) {
        const T* q = source.rows[i];
        T* out = result.rows[i];
        float t = 0.0f;
        for (int32_t o = 0; o < sampled; ++o, t += factor) {
            if (interpolate) {
                const int32_t p = LowerIndex(t, last);
                out[o] = static_cast<T>(
                    static_cast<float>(static_cast<int>(q[p + 1]) - static_cast<int>(q[p])) *
                        (t - static_cast<float>(p)) +
                    static_cast<float>(q[p]));
            } else {
                out[o] = q[NearestIndex(t, last)];
            }
        }
        std::fill(out + sampled, out + result.width, q[last]);
    }
}

template <class T, class U>
void ResampleHeight(const CImg<T, U>& source, CImg<T, U>& result, float factor, bool interpolate) {
    const int32_t last = source.height - 1;
    const size_t rowBytes = static_cast<size_t>(source.width) * sizeof(T);
    const int32_t sampled = SampledOutputs(result.height, factor, source.height, interpolate);
    float t = 0.0f;
    for (int32_t o = 0; o < sampled; ++o, t += factor) {
        T* out = result.rows[o];
        if (interpolate) {
            const int32_t p = LowerIndex(t, last);
            const float fraction = t - static_cast<float>(p);
            const T* p0 = source.rows[p];
            const T* p1 = source.rows[p + 1];
            for (int32_t j = 0; j < source.width; ++j)
                out[j] = static_cast<T>(static_cast<float>(p1[j]) * fraction +
                                        static_cast<float>(p0[j]) * (1.0f - fraction));
        } else {
            std::memcpy(out, source.rows[NearestIndex(t, last)], rowBytes);
        }
    }
    for (int32_t o = sampled; o < result.height; ++o)
        std::memcpy(result.rows[o], source.rows[last], rowBytes);
}

}  // namespace

template <class T, class U>
int CImg<T, U>::ResampleAxis(CImg& destination, float factor, int interpolate, int axis,
                             int alignment) const {
    const bool widthAxis = axis != 0;
    const float length = static_cast<float>(widthAxis ? width : height) / factor;
    // A size beyond 32 bits cannot be allocated; refusing it also keeps the conversion defined.
    if (rows == nullptr || width <= 0 || height <= 0 || std::fabs(factor - 1.0f) < 1e-6f ||
        factor < 1e-6f || !(length < static_cast<float>(std::numeric_limits<int32_t>::max()))) {
        destination.Free();
        return 0;
    }
    const auto newLength = static_cast<int32_t>(length);
    // Built before the destination is freed, so that an image may be resampled into itself.
    CImg result(widthAxis ? newLength : width, widthAxis ? height : newLength, alignment);
    if (newLength > 0 && result.rows == nullptr) {
        destination.Free();
        return 0;
    }
    if (result.rows != nullptr) {
        if (widthAxis)
            ResampleWidth(*this, result, factor, interpolate != 0);
        else
            ResampleHeight(*this, result, factor, interpolate != 0);
    }
    destination.Free();
    destination = result;
    return result.rows == nullptr || destination.rows != nullptr ? 1 : 0;
}

template int CImg<unsigned char, unsigned short>::ResampleAxis(CImg&, float, int, int, int) const;
template int CImg<unsigned char, float>::ResampleAxis(CImg&, float, int, int, int) const;
template int CImg<unsigned short, uint32_t>::ResampleAxis(CImg&, float, int, int, int) const;
template int CImg<unsigned short, float>::ResampleAxis(CImg&, float, int, int, int) const;
