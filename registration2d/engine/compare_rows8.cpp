/*
 * Compares 8 or 16 reference rows at once with the target picture sampled bilinearly, one vector
 * lane to a row, and adds up the squared differences. SumRows8Vector tests the processor and the
 * offset range, then picks one of four kernels by the row count and by whether packed neighbours
 * were given. The kernel steps its lanes' positions column by column, while ReferenceColumns turns
 * the reference rows into columns so that one load serves every lane. PackTargetQuads must have
 * filled the packed words before a walk that uses them. Sums and counts stay in registers until
 * the walk ends.
 */
#include "registration2d/engine/compare_rows8.h"

#include <immintrin.h>

#include <algorithm>
#include <climits>
#include <cstdint>

#include "core/pixel_transpose.h"

namespace {

// The reference samples of the walk's rows, `count` columns from `from`, laid out column after
// column (one byte a row), so that a step along the rows loads all its samples at once. Whole
// blocks of eight rows by eight columns are transposed in registers; near a row's end only the
// samples within it are read.
void ReferenceColumns(const Rows8Walk& w, int from, int count, uint8_t* columns) {
    // The buffer must hold eight columns of `rows` bytes whatever `count` is, because the
    // transposing path fills eight even for a shorter last block. That path also takes rows eight
    // at a time, so `rows` has to be a multiple of eight.
    const uint8_t* at = w.reference + from;
    const size_t rows = size_t(w.rows);
    // The test asks what the row still holds, not how much is compared. With 21 samples left, the
    // block at 8 needs 16 and is transposed; the block at 16 would need 24, so it goes to the loop
    // below, which reads `count` columns.
    if (size_t(from) + 8 <= w.rowBytesLeft) {
        for (size_t m = 0; m < rows; m += 8)
            pixel_transpose_detail::Transpose8x8(at + m * w.referenceStride, w.referenceStride,
                                                 columns + m, rows);
        return;
    }
    for (int c = 0; c < count; ++c)
        for (size_t m = 0; m < rows; ++m) columns[c * rows + m] = at[m * w.referenceStride + c];
}

// Eight rows in 256-bit vectors. Without packed neighbours, the upper gather takes a pixel's two
// upper target samples as the low bytes of a 32-bit word and the lower gather its two lower
// samples as the high bytes, so that neither reads before the picture's first byte or after its
// last. Pixels outside the target are masked out of every gather.
template <bool kQuads>
[[gnu::target("avx2")]] void SumRows8Avx2(const Rows8Walk& w, double* sums, int* counts) {
    const auto* target = reinterpret_cast<const int*>(w.target);
    const auto* quads = reinterpret_cast<const int*>(w.quads);
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
    // trunc(t) <= last exactly when t < last + 1, for t >= 0.
    const __m256 endX = _mm256_set1_ps(float(w.lastX + 1));
    const __m256 endY = _mm256_set1_ps(float(w.lastY + 1));
    const __m256 stepX = _mm256_set1_ps(w.stepX), stepY = _mm256_set1_ps(w.stepY);
    const __m256i stride = _mm256_set1_epi32(int(kQuads ? w.quadStride : w.targetStride));
    // Added to a pixel's offset, this starts the lower word two bytes before the sample below.
    // With a stride of 100, pixel (5, 3) is at 305: the upper word covers 305 to 308 and gives 305
    // and 306, the lower covers 403 to 406 and gives 405 and 406 from its upper half.
    const __m256i lowerOffset = _mm256_set1_epi32(int(w.targetStride) - 2);
    const __m256i byteMask = _mm256_set1_epi32(0xFF);
    __m256 x = _mm256_loadu_ps(w.tx), y = _mm256_loadu_ps(w.ty);
    __m256d sumLow = _mm256_setzero_pd(), sumHigh = _mm256_setzero_pd();
    __m256i count = _mm256_setzero_si256();
    alignas(16) uint8_t columns[64];
    for (int from = 0; from < w.width; from += 8) {
        const int block = std::min(8, w.width - from);
        ReferenceColumns(w, from, block, columns);
        // The positions move in the loop header so that the `continue` below still advances them.
        // They grow by repeated addition, since computing start + n * step would round differently
        // from a walk that adds one step a pixel.
        for (int c = 0; c < block; ++c, x = _mm256_add_ps(x, stepX), y = _mm256_add_ps(y, stepY)) {
            // Column 0 counts as inside but a y of exactly 0 does not. With lastX 98, endX is 99,
            // so x = 98.75 is taken and 99.0 is not. The ordered comparisons are false for NaN,
            // which therefore counts as outside.
            const __m256 inside = _mm256_and_ps(_mm256_and_ps(_mm256_cmp_ps(x, zero, _CMP_GE_OQ),
                                                              _mm256_cmp_ps(y, zero, _CMP_GT_OQ)),
                                                _mm256_and_ps(_mm256_cmp_ps(x, endX, _CMP_LT_OQ),
                                                              _mm256_cmp_ps(y, endY, _CMP_LT_OQ)));
            if (_mm256_testz_ps(inside, inside)) continue;
            const __m256i mask = _mm256_castps_si256(inside);
            // Truncation equals rounding down here because lanes inside are not negative. Lanes
            // outside may get meaningless indices, which the mask keeps from ever being read.
            const __m256i i = _mm256_cvttps_epi32(x), j = _mm256_cvttps_epi32(y);
            const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(j, stride), i);
            __m256 t00, t10, t01, t11;
            if constexpr (kQuads) {
                // The index counts words, hence scale 4, where the byte gathers below use scale 1.
                // A lane whose mask is clear reads no memory and keeps the zero given as source.
                const __m256i q =
                    _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), quads, at, mask, 4);
                t00 = _mm256_cvtepi32_ps(_mm256_and_si256(q, byteMask));
                t10 = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(q, 8), byteMask));
                t01 = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(q, 16), byteMask));
                t11 = _mm256_cvtepi32_ps(_mm256_srli_epi32(q, 24));
            } else {
                const __m256i upper =
                    _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), target, at, mask, 1);
                const __m256i lower = _mm256_mask_i32gather_epi32(
                    _mm256_setzero_si256(), target, _mm256_add_epi32(at, lowerOffset), mask, 1);
                t00 = _mm256_cvtepi32_ps(_mm256_and_si256(upper, byteMask));
                t10 = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(upper, 8), byteMask));
                t01 = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(lower, 16), byteMask));
                t11 = _mm256_cvtepi32_ps(_mm256_srli_epi32(lower, 24));
            }
            // The fractions weight the four neighbours. With fx 0.25 and fy 0.5 the weights are
            // 0.375, 0.125, 0.375 and 0.125, so samples 10, 20, 30 and 40 give 22.5; against a
            // reference of 20 the pixel adds 6.25.
            const __m256 fx = _mm256_sub_ps(x, _mm256_cvtepi32_ps(i));
            const __m256 fy = _mm256_sub_ps(y, _mm256_cvtepi32_ps(j));
            const __m256 gx = _mm256_sub_ps(one, fx), gy = _mm256_sub_ps(one, fy);
            // The four terms are summed in the same order as in the sixteen-row kernel. Regrouping
            // them can change the last bits of the float result, and with them the row's sum.
            __m256 value = _mm256_mul_ps(_mm256_mul_ps(gx, gy), t00);
            value = _mm256_add_ps(value, _mm256_mul_ps(_mm256_mul_ps(fx, gy), t10));
            value = _mm256_add_ps(value, _mm256_mul_ps(_mm256_mul_ps(gx, fy), t01));
            value = _mm256_add_ps(value, _mm256_mul_ps(_mm256_mul_ps(fx, fy), t11));
            const __m256i r = _mm256_cvtepu8_epi32(
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(columns + c * 8)));
            // A 256-bit vector holds four doubles, so rows 0 to 3 and rows 4 to 7 are widened and
            // summed apart.
            const __m256d dLow = _mm256_sub_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(r)),
                                               _mm256_cvtps_pd(_mm256_castps256_ps128(value)));
            const __m256d dHigh = _mm256_sub_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(r, 1)),
                                                _mm256_cvtps_pd(_mm256_extractf128_ps(value, 1)));
            // Pixels outside add +0.0, which leaves a row's sum as it is.
            const __m256d keepLow =
                _mm256_castsi256_pd(_mm256_cvtepi32_epi64(_mm256_castsi256_si128(mask)));
            // Sign extension turns a lane's 32 set bits into 64, so the mask keeps or clears a
            // whole double.
            const __m256d keepHigh =
                _mm256_castsi256_pd(_mm256_cvtepi32_epi64(_mm256_extracti128_si256(mask, 1)));
            sumLow = _mm256_add_pd(sumLow, _mm256_and_pd(_mm256_mul_pd(dLow, dLow), keepLow));
            sumHigh = _mm256_add_pd(sumHigh, _mm256_and_pd(_mm256_mul_pd(dHigh, dHigh), keepHigh));
            count = _mm256_sub_epi32(count, mask);  // a lane inside is -1
        }
    }
    // The outputs are overwritten, not added to, and take eight entries each in row order. A walk
    // with no pixel inside gives zeros.
    _mm256_storeu_pd(sums, sumLow);
    _mm256_storeu_pd(sums + 4, sumHigh);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(counts), count);
}

// GCC 12's 512-bit conversions start from deliberately undefined registers and then warn that
// they may be used uninitialised.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// The same for sixteen rows in 512-bit vectors: half the instructions a pixel, and lanes outside
// the target simply left out of the additions by the comparison's mask.
template <bool kQuads>
[[gnu::target("avx512f,avx512bw,avx512dq")]] void SumRows16Avx512(const Rows8Walk& w, double* sums,
                                                                  int* counts) {
    const auto* target = reinterpret_cast<const int*>(w.target);
    const auto* quads = reinterpret_cast<const int*>(w.quads);
    const __m512 zero = _mm512_setzero_ps(), one = _mm512_set1_ps(1.0f);
    const __m512 endX = _mm512_set1_ps(float(w.lastX + 1));
    const __m512 endY = _mm512_set1_ps(float(w.lastY + 1));
    const __m512 stepX = _mm512_set1_ps(w.stepX), stepY = _mm512_set1_ps(w.stepY);
    const __m512i stride = _mm512_set1_epi32(int(kQuads ? w.quadStride : w.targetStride));
    const __m512i lowerOffset = _mm512_set1_epi32(int(w.targetStride) - 2);
    const __m512i lowByte = _mm512_set1_epi32(0xFF), oneLane = _mm512_set1_epi32(1);
    // Byte 1, or byte 2, of every word moved to its low byte, the others cleared.
    const __m512i secondByte =
        _mm512_set4_epi32(int(0x8080800D), int(0x80808009), int(0x80808005), int(0x80808001));
    // In a byte shuffle, a control byte with its top bit set writes zero and the others pick a
    // byte within their own 128-bit part. The arguments run from the highest word to the lowest,
    // so word 0 takes byte 2 and word 3 takes byte 14.
    const __m512i thirdByte =
        _mm512_set4_epi32(int(0x8080800E), int(0x8080800A), int(0x80808006), int(0x80808002));
    __m512 x = _mm512_loadu_ps(w.tx), y = _mm512_loadu_ps(w.ty);
    __m512d sumLow = _mm512_setzero_pd(), sumHigh = _mm512_setzero_pd();
    __m512i count = _mm512_setzero_si512();
    alignas(64) uint8_t columns[128];
    for (int from = 0; from < w.width; from += 8) {
        const int block = std::min(8, w.width - from);
        ReferenceColumns(w, from, block, columns);
        for (int c = 0; c < block; ++c, x = _mm512_add_ps(x, stepX), y = _mm512_add_ps(y, stepY)) {
            // Bit m stands for row m. The same 16 bits then steer the gathers, both halves of the
            // sums and the count, so no vector mask has to be widened.
            const __mmask16 inside =
                _mm512_cmp_ps_mask(x, zero, _CMP_GE_OQ) & _mm512_cmp_ps_mask(y, zero, _CMP_GT_OQ) &
                _mm512_cmp_ps_mask(x, endX, _CMP_LT_OQ) & _mm512_cmp_ps_mask(y, endY, _CMP_LT_OQ);
            if (inside == 0) continue;
            const __m512i i = _mm512_cvttps_epi32(x), j = _mm512_cvttps_epi32(y);
            const __m512i at = _mm512_add_epi32(_mm512_mullo_epi32(j, stride), i);
            __m512 t00, t10, t01, t11;
            if constexpr (kQuads) {
                const __m512i q =
                    _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), inside, at, quads, 4);
                t00 = _mm512_cvtepi32_ps(_mm512_and_si512(q, lowByte));
                t10 = _mm512_cvtepi32_ps(_mm512_shuffle_epi8(q, secondByte));
                t01 = _mm512_cvtepi32_ps(_mm512_shuffle_epi8(q, thirdByte));
                t11 = _mm512_cvtepi32_ps(_mm512_srli_epi32(q, 24));
            } else {
                const __m512i upper =
                    _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), inside, at, target, 1);
                const __m512i lower = _mm512_mask_i32gather_epi32(
                    _mm512_setzero_si512(), inside, _mm512_add_epi32(at, lowerOffset), target, 1);
                t00 = _mm512_cvtepi32_ps(_mm512_and_si512(upper, lowByte));
                t10 = _mm512_cvtepi32_ps(_mm512_shuffle_epi8(upper, secondByte));
                t01 = _mm512_cvtepi32_ps(_mm512_shuffle_epi8(lower, thirdByte));
                t11 = _mm512_cvtepi32_ps(_mm512_srli_epi32(lower, 24));
            }
            const __m512 fx = _mm512_sub_ps(x, _mm512_cvtepi32_ps(i));
            const __m512 fy = _mm512_sub_ps(y, _mm512_cvtepi32_ps(j));
            const __m512 gx = _mm512_sub_ps(one, fx), gy = _mm512_sub_ps(one, fy);
            __m512 value = _mm512_mul_ps(_mm512_mul_ps(gx, gy), t00);
            value = _mm512_add_ps(value, _mm512_mul_ps(_mm512_mul_ps(fx, gy), t10));
            value = _mm512_add_ps(value, _mm512_mul_ps(_mm512_mul_ps(gx, fy), t01));
            value = _mm512_add_ps(value, _mm512_mul_ps(_mm512_mul_ps(fx, fy), t11));
            // The aligned load holds because `columns` starts on a 64-byte boundary and every
            // column is 16 bytes long.
            const __m512i r = _mm512_cvtepu8_epi32(
                _mm_load_si128(reinterpret_cast<const __m128i*>(columns + c * 16)));
            const __m512d dLow = _mm512_sub_pd(_mm512_cvtepi32_pd(_mm512_castsi512_si256(r)),
                                               _mm512_cvtps_pd(_mm512_castps512_ps256(value)));
            const __m512d dHigh = _mm512_sub_pd(_mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(r, 1)),
                                                _mm512_cvtps_pd(_mm512_extractf32x8_ps(value, 1)));
            // The cast keeps the low eight bits, rows 0 to 7, and the shift below brings down rows
            // 8 to 15. A lane whose bit is clear keeps its old sum.
            sumLow =
                _mm512_mask_add_pd(sumLow, __mmask8(inside), sumLow, _mm512_mul_pd(dLow, dLow));
            sumHigh = _mm512_mask_add_pd(sumHigh, __mmask8(inside >> 8), sumHigh,
                                         _mm512_mul_pd(dHigh, dHigh));
            count = _mm512_mask_add_epi32(count, inside, count, oneLane);
        }
    }
    _mm512_storeu_pd(sums, sumLow);
    _mm512_storeu_pd(sums + 8, sumHigh);
    _mm512_storeu_si512(counts, count);
}

#pragma GCC diagnostic pop

}  // namespace

size_t TargetQuadCount(int width, int height) {
    // The last column and the last row have no right or lower neighbour, so a 5 by 4 picture gives
    // 4 * 3 = 12 words. Widening before the product keeps it from overflowing an int.
    return width < 2 || height < 2 ? 0 : (size_t(width) - 1) * (size_t(height) - 1);
}

void PackTargetQuads(const uint8_t* target, int width, int height, size_t stride, uint32_t* quads) {
    // This must come before the subtraction below, which would wrap to a huge column count for a
    // width of 0.
    if (TargetQuadCount(width, height) == 0) return;
    const size_t columns = size_t(width) - 1;
    for (int y = 0; y + 1 < height; ++y) {
        const uint8_t* upper = target + size_t(y) * stride;
        const uint8_t* lower = upper + stride;
        // Rows of words follow each other without padding, so a walk's quadStride has to be width
        // - 1. For a width of 5, pixel (2, 1) is word 1 * 4 + 2 = 6.
        uint32_t* out = quads + size_t(y) * columns;
        // Upper samples 1 and 2 over lower samples 3 and 4 give 0x04030201. Widening to unsigned
        // first keeps the shift by 24 out of a sign bit.
        for (size_t x = 0; x < columns; ++x)
            out[x] = uint32_t(upper[x]) | uint32_t(upper[x + 1]) << 8 | uint32_t(lower[x]) << 16 |
                     uint32_t(lower[x + 1]) << 24;
    }
}

bool SumRows8Vector(const Rows8Walk& walk, double* sums, int* counts) {
    const bool wide = walk.rows == 16;
    // The sixteen-row kernel needs the byte and word extension for its byte shuffles and the
    // doubleword and quadword one for taking out the upper eight floats. Row counts other than 8
    // and 16 are refused.
    const bool supported = wide ? __builtin_cpu_supports("avx512f") &&
                                      __builtin_cpu_supports("avx512bw") &&
                                      __builtin_cpu_supports("avx512dq")
                                : walk.rows == 8 && __builtin_cpu_supports("avx2");
    // The unpacked kernels subtract 2 from the stride, so a smaller one would make the lower
    // gather's offset negative.
    if (!supported || walk.targetStride < 2) return false;
    // Gather offsets stay within 32 bits.
    if (walk.lastY >= 0 && (size_t(walk.lastY) + 2) > size_t(INT_MAX) / walk.targetStride)
        return false;
    const bool packed = walk.quads != nullptr;
    // Packed walks read rows 0 to lastY, one fewer than the byte gathers, which also reach the row
    // below. Limiting the words to INT_MAX / 4 keeps the scaled byte offset within 32 bits too. A
    // negative lastY needs no limit, since no y can then be inside; quadStride must not be 0 here,
    // as it divides.
    if (packed && walk.lastY >= 0 &&
        (size_t(walk.lastY) + 1) > size_t(INT_MAX / 4) / walk.quadStride)
        return false;
    using Kernel = void (*)(const Rows8Walk&, double*, int*);
    // The kernels hold instructions that an older processor cannot execute, so none may be called
    // before the support test above has passed.
    const Kernel kernel = wide ? (packed ? SumRows16Avx512<true> : SumRows16Avx512<false>)
                               : (packed ? SumRows8Avx2<true> : SumRows8Avx2<false>);
    kernel(walk, sums, counts);
    return true;
}
