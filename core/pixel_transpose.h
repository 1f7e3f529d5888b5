#pragma once
// Copies a picture with rows and columns swapped: output row j, column k takes input row k,
// column j. Tiles keep both sides in cache, and 8-bit and 16-bit grey tiles turn over eight by
// eight in vector registers, so a large slice goes through at close to memory speed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Does nothing with a copied run; the default of CopyTransposed's `visit`.
struct NoVisit {
    void operator()(int, int, int) const {}
};

namespace pixel_transpose_detail {

constexpr int kTile = 32;

#if defined(__SSE2__)
// An 8 x 8 block of 16-bit elements: output row i takes element i of the eight input rows.
inline void Transpose8x8(const uint16_t* in, size_t inPitch, uint16_t* out, size_t outPitch) {
    __m128i r[8];
    for (int i = 0; i < 8; ++i)
        r[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i * inPitch));
    const __m128i t0 = _mm_unpacklo_epi16(r[0], r[1]), t1 = _mm_unpackhi_epi16(r[0], r[1]);
    const __m128i t2 = _mm_unpacklo_epi16(r[2], r[3]), t3 = _mm_unpackhi_epi16(r[2], r[3]);
    const __m128i t4 = _mm_unpacklo_epi16(r[4], r[5]), t5 = _mm_unpackhi_epi16(r[4], r[5]);
    const __m128i t6 = _mm_unpacklo_epi16(r[6], r[7]), t7 = _mm_unpackhi_epi16(r[6], r[7]);
    const __m128i u0 = _mm_unpacklo_epi32(t0, t2), u1 = _mm_unpackhi_epi32(t0, t2);
    const __m128i u2 = _mm_unpacklo_epi32(t1, t3), u3 = _mm_unpackhi_epi32(t1, t3);
    const __m128i u4 = _mm_unpacklo_epi32(t4, t6), u5 = _mm_unpackhi_epi32(t4, t6);
    const __m128i u6 = _mm_unpacklo_epi32(t5, t7), u7 = _mm_unpackhi_epi32(t5, t7);
    const __m128i o[8] = {_mm_unpacklo_epi64(u0, u4), _mm_unpackhi_epi64(u0, u4),
                          _mm_unpacklo_epi64(u1, u5), _mm_unpackhi_epi64(u1, u5),
                          _mm_unpacklo_epi64(u2, u6), _mm_unpackhi_epi64(u2, u6),
                          _mm_unpacklo_epi64(u3, u7), _mm_unpackhi_epi64(u3, u7)};
    for (int i = 0; i < 8; ++i)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i * outPitch), o[i]);
}

// The same for 8-bit elements: eight bytes of each input row become output rows of eight bytes.
inline void Transpose8x8(const uint8_t* in, size_t inPitch, uint8_t* out, size_t outPitch) {
    __m128i r[8];
    for (int i = 0; i < 8; ++i)
        r[i] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + i * inPitch));
    const __m128i t0 = _mm_unpacklo_epi8(r[0], r[1]), t1 = _mm_unpacklo_epi8(r[2], r[3]);
    const __m128i t2 = _mm_unpacklo_epi8(r[4], r[5]), t3 = _mm_unpacklo_epi8(r[6], r[7]);
    const __m128i u0 = _mm_unpacklo_epi16(t0, t1), u1 = _mm_unpackhi_epi16(t0, t1);
    const __m128i u2 = _mm_unpacklo_epi16(t2, t3), u3 = _mm_unpackhi_epi16(t2, t3);
    // Each holds two output rows: elements 0-3 of both from u0/u2 and so on.
    const __m128i o[4] = {_mm_unpacklo_epi32(u0, u2), _mm_unpackhi_epi32(u0, u2),
                          _mm_unpacklo_epi32(u1, u3), _mm_unpackhi_epi32(u1, u3)};
    for (int i = 0; i < 4; ++i) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + (2 * i) * outPitch), o[i]);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + (2 * i + 1) * outPitch),
                         _mm_unpackhi_epi64(o[i], o[i]));
    }
}
#endif

// Output rows j0..j1 - 1, columns k0..k1 - 1, element by element.
template <class T>
void CopyTile(const T* source, size_t sourcePitch, T* target, size_t targetPitch, int j0, int j1,
              int k0, int k1, size_t s) {
    for (int j = j0; j < j1; ++j) {
        T* out = target + static_cast<size_t>(j) * targetPitch + static_cast<size_t>(k0) * s;
        const T* in = source + static_cast<size_t>(k0) * sourcePitch + static_cast<size_t>(j) * s;
        if (s == 1) {
            for (int k = k0; k < k1; ++k, in += sourcePitch) *out++ = *in;
        } else {
            for (int k = k0; k < k1; ++k, in += sourcePitch, out += s)
                std::memcpy(out, in, s * sizeof(T));
        }
    }
}

}  // namespace pixel_transpose_detail

// `samples` elements a pixel; pitches count elements. Writes rows x columns output pixels, so the
// input must hold `columns` rows of at least `rows` pixels. `visit`(j, k0, k1) is called once
// output row j holds pixels k0 to k1 - 1 of a tile, while they are still in cache, so a second
// output can be made from them in the same pass.
template <class T, class Visit = NoVisit>
void CopyTransposed(const T* source, size_t sourcePitch, T* target, size_t targetPitch, int rows,
                    int columns, int samples, Visit visit = {}) {
    using namespace pixel_transpose_detail;
    const size_t s = static_cast<size_t>(samples);
    for (int j0 = 0; j0 < rows; j0 += kTile) {
        const int j1 = std::min(rows, j0 + kTile);
        for (int k0 = 0; k0 < columns; k0 += kTile) {
            const int k1 = std::min(columns, k0 + kTile);
            bool done = false;
#if defined(__SSE2__)
            if constexpr ((sizeof(T) == 1 || sizeof(T) == 2) && std::is_integral_v<T>) {
                if (s == 1 && j1 - j0 == kTile && k1 - k0 == kTile) {
                    using Bits = std::conditional_t<sizeof(T) == 1, uint8_t, uint16_t>;
                    const auto* in = reinterpret_cast<const Bits*>(source);
                    auto* out = reinterpret_cast<Bits*>(target);
                    for (int bj = j0; bj < j1; bj += 8)
                        for (int bk = k0; bk < k1; bk += 8)
                            Transpose8x8(
                                in + static_cast<size_t>(bk) * sourcePitch + bj, sourcePitch,
                                out + static_cast<size_t>(bj) * targetPitch + bk, targetPitch);
                    done = true;
                }
            }
#endif
            if (!done) CopyTile(source, sourcePitch, target, targetPitch, j0, j1, k0, k1, s);
            for (int j = j0; j < j1; ++j) visit(j, k0, k1);
        }
    }
}
