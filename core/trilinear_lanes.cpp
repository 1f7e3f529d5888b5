#include "core/trilinear_lanes.h"

#include <immintrin.h>

#include <climits>
#include <cstddef>

namespace {

bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// Lanes address voxels by 32-bit byte offsets from the buffer's first voxel.
bool OffsetsFit(const PlaneGrid& g) {
    return double(g.z.last - g.z.lo + 1) * double(g.sliceBytes) < double(INT_MAX) - 8;
}

// Each gather takes a voxel and its right-hand neighbour in one 32-bit word: for 16-bit samples
// from the voxel on, for bytes ending with them (the voxel two bytes into the word), so that no
// word reaches past the buffer's last voxel; none begins before its first, as every pixel lies
// at least one voxel inside.
template <class T>
constexpr int kWordShift = sizeof(T) == 2 ? 0 : 2;

template <class T>
[[gnu::target("avx2")]] inline void Pair(const uint8_t* base, __m256i at, __m256i& left,
                                         __m256i& right) {
    const __m256i word =
        _mm256_i32gather_epi32(reinterpret_cast<const int*>(base),
                               _mm256_sub_epi32(at, _mm256_set1_epi32(kWordShift<T>)), 1);
    if constexpr (sizeof(T) == 2) {
        left = _mm256_and_si256(word, _mm256_set1_epi32(0xFFFF));
        right = _mm256_srli_epi32(word, 16);
    } else {
        left = _mm256_and_si256(_mm256_srli_epi32(word, 16), _mm256_set1_epi32(0xFF));
        right = _mm256_srli_epi32(word, 24);
    }
}

// a + f * (b - a), as the scalar rule forms it from whole samples: the difference converted,
// multiplied, then added to the converted sample; no fused multiply-add, which rounds once.
[[gnu::target("avx2")]] inline __m256 MixWhole(__m256i a, __m256i b, __m256 f) {
    return _mm256_add_ps(_mm256_cvtepi32_ps(a),
                         _mm256_mul_ps(f, _mm256_cvtepi32_ps(_mm256_sub_epi32(b, a))));
}

[[gnu::target("avx2")]] inline __m256 Mix(__m256 a, __m256 b, __m256 f) {
    return _mm256_add_ps(a, _mm256_mul_ps(f, _mm256_sub_ps(b, a)));
}

// Truncated grid index and its fraction, as float(p - int(p)), of eight positions.
[[gnu::target("avx2")]] inline void Split(__m256d lo, __m256d hi, __m256i& index,
                                          __m256& fraction) {
    const __m128i ilo = _mm256_cvttpd_epi32(lo), ihi = _mm256_cvttpd_epi32(hi);
    const __m128 flo = _mm256_cvtpd_ps(_mm256_sub_pd(lo, _mm256_cvtepi32_pd(ilo)));
    const __m128 fhi = _mm256_cvtpd_ps(_mm256_sub_pd(hi, _mm256_cvtepi32_pd(ihi)));
    index = _mm256_set_m128i(ihi, ilo);
    fraction = _mm256_set_m128(fhi, flo);
}

// Position p + k u of the eight pixels k, k + 1, ..., k + 7 from the run's first: a product and a
// sum, each rounded once, as the per-pixel rule forms them.
[[gnu::target("avx2")]] inline void Positions(double p, double u, __m256d k0, __m256d k1,
                                              __m256i& index, __m256& fraction) {
    const __m256d start = _mm256_set1_pd(p), step = _mm256_set1_pd(u);
    Split(_mm256_add_pd(start, _mm256_mul_pd(k0, step)),
          _mm256_add_pd(start, _mm256_mul_pd(k1, step)), index, fraction);
}

// Eight values in [0, 65535.5) truncated into the row.
[[gnu::target("avx2")]] inline void Store(__m256 value, uint16_t* row) {
    const __m256i words = _mm256_cvttps_epi32(value);
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(words, words), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row), _mm256_castsi256_si128(packed));
}

[[gnu::target("avx2")]] inline void Store(__m256 value, uint8_t* row) {
    const __m256i words = _mm256_cvttps_epi32(value);
    const __m128i shorts =
        _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi32(words, words), 0x08));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(row), _mm_packus_epi16(shorts, shorts));
}

template <class T>
[[gnu::target("avx2")]] int Lanes(const PlaneGrid& g, T* row, int n, double x, double y, double z) {
    const PlaneSteps& s = g.steps;
    const __m256i sampleBytes = _mm256_set1_epi32(int(sizeof(T)));
    const __m256i stride = _mm256_set1_epi32(int(g.stride));
    const __m256i sliceBytes = _mm256_set1_epi32(int(g.sliceBytes));
    const __m256i lo = _mm256_set1_epi32(g.x.lo), loY = _mm256_set1_epi32(g.y.lo),
                  loZ = _mm256_set1_epi32(g.z.lo);
    const __m256 half = _mm256_set1_ps(0.5f);
    const int filled = n / 8 * 8;
    const __m256d four = _mm256_set1_pd(4);
    for (int i = 0; i < filled; i += 8) {
        const __m256d k0 = _mm256_add_pd(_mm256_set1_pd(double(i)), _mm256_setr_pd(0, 1, 2, 3));
        const __m256d k1 = _mm256_add_pd(k0, four);
        __m256i ix, iy, iz;
        __m256 fx, fy, fz;
        Positions(x, s.ux, k0, k1, ix, fx);
        Positions(y, s.uy, k0, k1, iy, fy);
        Positions(z, s.uz, k0, k1, iz, fz);
        const __m256i at = _mm256_add_epi32(
            _mm256_add_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(iz, loZ), sliceBytes),
                             _mm256_mullo_epi32(_mm256_sub_epi32(iy, loY), stride)),
            _mm256_mullo_epi32(_mm256_sub_epi32(ix, lo), sampleBytes));
        __m256i v00, v01, v10, v11, w00, w01, w10, w11;
        Pair<T>(g.base, at, v00, w00);
        Pair<T>(g.base, _mm256_add_epi32(at, stride), v01, w01);
        const __m256i next = _mm256_add_epi32(at, sliceBytes);
        Pair<T>(g.base, next, v10, w10);
        Pair<T>(g.base, _mm256_add_epi32(next, stride), v11, w11);
        const __m256 a00 = MixWhole(v00, w00, fx), a01 = MixWhole(v01, w01, fx);
        const __m256 a10 = MixWhole(v10, w10, fx), a11 = MixWhole(v11, w11, fx);
        const __m256 b0 = Mix(a00, a01, fy), b1 = Mix(a10, a11, fy);
        Store(_mm256_add_ps(Mix(b0, b1, fz), half), row + i);
    }
    return filled;
}

template <class T>
int LanesIfAvailable(const PlaneGrid& g, T* row, int n, double x, double y, double z) {
    if (n < 8 || g.samplesPerVoxel != 1 || !HasAvx2() || !OffsetsFit(g)) return 0;
    return Lanes(g, row, n, x, y, z);
}

}  // namespace

int TrilinearLanes(const PlaneGrid& g, uint8_t* row, int n, double x, double y, double z) {
    return LanesIfAvailable(g, row, n, x, y, z);
}

int TrilinearLanes(const PlaneGrid& g, uint16_t* row, int n, double x, double y, double z) {
    return LanesIfAvailable(g, row, n, x, y, z);
}
