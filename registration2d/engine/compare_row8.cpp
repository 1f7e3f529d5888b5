#include "registration2d/engine/compare_row8.h"

#include <immintrin.h>

#include <climits>
#include <cstdint>

namespace {

// Whole groups of eight pixels; the pixels' target values, with what lies outside the target
// left to the masks. The upper gather takes a pixel's two upper samples as the low bytes of a 32-bit
// word and the lower gather its two lower samples as the high bytes, so that neither reads
// before the picture's first byte or after its last.
[[gnu::target("avx2")]] int SumRow8Avx2(const Row8Walk& w, double& sumOut, int& countOut,
                                        float& txOut, float& tyOut) {
    const auto* base = reinterpret_cast<const int*>(w.target);
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
    // trunc(t) <= last exactly when t < last + 1, for t >= 0.
    const __m256 endX = _mm256_set1_ps(float(w.lastX + 1)),
                 endY = _mm256_set1_ps(float(w.lastY + 1));
    const __m256i stride = _mm256_set1_epi32(int(w.targetStride));
    const __m256i lowerOffset = _mm256_set1_epi32(int(w.targetStride) - 2);
    const __m256i byteMask = _mm256_set1_epi32(0xFF);
    alignas(32) float xs[8], ys[8];
    alignas(32) double squares[8];
    float tx = w.tx, ty = w.ty;
    double sum = 0.0;
    int count = 0;
    for (int m = 0; m < 8; ++m, tx += w.stepX, ty += w.stepY) {
        xs[m] = tx;
        ys[m] = ty;
    }
    int k = 0;
    for (; k + 8 <= w.width; k += 8) {
        const __m256 x = _mm256_load_ps(xs), y = _mm256_load_ps(ys);
        const __m256 inside = _mm256_and_ps(
            _mm256_and_ps(_mm256_cmp_ps(x, zero, _CMP_GE_OQ), _mm256_cmp_ps(y, zero, _CMP_GT_OQ)),
            _mm256_and_ps(_mm256_cmp_ps(x, endX, _CMP_LT_OQ), _mm256_cmp_ps(y, endY, _CMP_LT_OQ)));
        const int lanes = _mm256_movemask_ps(inside);
        if (lanes != 0) {
            const __m256i i = _mm256_cvttps_epi32(x), j = _mm256_cvttps_epi32(y);
            const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(j, stride), i);
            const __m256i mask = _mm256_castps_si256(inside);
            const __m256i upper =
                _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), base, at, mask, 1);
            const __m256i lower = _mm256_mask_i32gather_epi32(
                _mm256_setzero_si256(), base, _mm256_add_epi32(at, lowerOffset), mask, 1);
            const __m256 t00 = _mm256_cvtepi32_ps(_mm256_and_si256(upper, byteMask));
            const __m256 t10 =
                _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(upper, 8), byteMask));
            const __m256 t01 =
                _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(lower, 16), byteMask));
            const __m256 t11 = _mm256_cvtepi32_ps(_mm256_srli_epi32(lower, 24));
            const __m256 fx = _mm256_sub_ps(x, _mm256_cvtepi32_ps(i));
            const __m256 fy = _mm256_sub_ps(y, _mm256_cvtepi32_ps(j));
            const __m256 gx = _mm256_sub_ps(one, fx), gy = _mm256_sub_ps(one, fy);
            __m256 value = _mm256_mul_ps(_mm256_mul_ps(gx, gy), t00);
            value = _mm256_add_ps(value, _mm256_mul_ps(_mm256_mul_ps(fx, gy), t10));
            value = _mm256_add_ps(value, _mm256_mul_ps(_mm256_mul_ps(gx, fy), t01));
            value = _mm256_add_ps(value, _mm256_mul_ps(_mm256_mul_ps(fx, fy), t11));
            const __m256i r = _mm256_cvtepu8_epi32(
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(w.reference + k)));
            const __m256d dLow = _mm256_sub_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(r)),
                                               _mm256_cvtps_pd(_mm256_castps256_ps128(value)));
            const __m256d dHigh = _mm256_sub_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(r, 1)),
                                                _mm256_cvtps_pd(_mm256_extractf128_ps(value, 1)));
            // Pixels outside add +0.0, which leaves the sum as it is.
            const __m256d keepLow =
                _mm256_castsi256_pd(_mm256_cvtepi32_epi64(_mm256_castsi256_si128(mask)));
            const __m256d keepHigh =
                _mm256_castsi256_pd(_mm256_cvtepi32_epi64(_mm256_extracti128_si256(mask, 1)));
            _mm256_store_pd(squares, _mm256_and_pd(_mm256_mul_pd(dLow, dLow), keepLow));
            _mm256_store_pd(squares + 4, _mm256_and_pd(_mm256_mul_pd(dHigh, dHigh), keepHigh));
            count += __builtin_popcount(unsigned(lanes));
        } else {
            _mm256_store_pd(squares, _mm256_setzero_pd());
            _mm256_store_pd(squares + 4, _mm256_setzero_pd());
        }
        // The squares in pixel order, while the next eight positions are taken.
        for (int m = 0; m < 8; ++m, tx += w.stepX, ty += w.stepY) {
            sum += squares[m];
            xs[m] = tx;
            ys[m] = ty;
        }
    }
    sumOut = sum;
    countOut = count;
    txOut = xs[0];
    tyOut = ys[0];
    return k;
}

}  // namespace

int SumRow8Vector(const Row8Walk& walk, double& sum, int& count, float& tx, float& ty) {
    if (!__builtin_cpu_supports("avx2") || walk.targetStride < 2 || walk.width < 8) return 0;
    if (size_t(walk.lastY) + 2 > size_t(INT32_MAX) / walk.targetStride) return 0;
    return SumRow8Avx2(walk, sum, count, tx, ty);
}
