/*
 * Sums the squared differences between an oblique plane through an 8-bit target and a rectangle of
 * the reference, many rows at a time. PlaneSquaredSum8 first checks that the job suits the vector
 * code and that the plane stays inside the target, since the row kernels do no bounds handling of
 * their own. It then hands down groups of sixteen rows, groups of eight, and leaves the remainder
 * to the scalar sampler. Within a kernel each vector lane is one plane row, and the walk goes
 * along the columns. The reference bytes are therefore transposed first, so that one load supplies
 * the same column for all lanes.
 */
#include "registration3d/engine/plane_difference8.h"

#include <immintrin.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/oblique_plane.h"

namespace {

// The sampler cuts its rows in tiles of this many pixels and starts each tile's positions afresh
// from the plane's origin; the lanes do the same, so that every position is the sampler's.
constexpr int kTileWidth = 64;
// Far above the drift of positions advanced by one addition a pixel, far below a voxel.
constexpr double kMargin = 1e-6;

// True when every pixel lies strictly inside the target's interior on all three axes, where the
// sampler mixes the eight voxels around it: the plane's positions are affine in the pixel, so
// its four corners decide.
bool WhollyInterior(const PlaneSteps& s, const VolumeBuffer& v, int w, int h) {
    const double start[3] = {s.x0, s.y0, s.z0}, along[3] = {s.ux, s.uy, s.uz},
                 down[3] = {s.vx, s.vy, s.vz};
    const int size[3] = {v.width, v.height, v.slices};
    for (int a = 0; a < 3; ++a) {
        double lo = start[a], hi = start[a];
        // A plane one pixel wide or high simply visits the same corner twice.
        for (const int i : {0, w - 1})
            for (const int j : {0, h - 1}) {
                const double p = start[a] + i * along[a] + j * down[a];
                lo = std::min(lo, p);
                hi = std::max(hi, p);
            }
        // For a width of 100, positions must lie between 1 and 99, so truncation gives 1 to 98 and
        // the right-hand neighbour is at most column 99. The lower bound also keeps the gathers,
        // which begin two bytes early, inside the block. The negated test rejects NaN.
        if (!(lo >= 1 + kMargin && hi <= size[a] - 1 - kMargin)) return false;
    }
    return true;
}

// Eight reference rows' samples of columns [from, from + 8) laid out column after column.
[[gnu::target("avx2")]] void ReferenceColumns(const uint8_t* const rows[8], int from, int count,
                                              bool whole, uint8_t columns[64]) {
    // This path loads eight bytes from each row even when count is smaller, so the caller must
    // know that the reference row still has eight bytes from this column on. Surplus columns are
    // loaded but not used.
    if (whole) {
        const auto row = [&](int m) {
            return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows[m] + from));
        };
        const __m128i a0 = _mm_unpacklo_epi8(row(0), row(1)),
                      a1 = _mm_unpacklo_epi8(row(2), row(3));
        const __m128i a2 = _mm_unpacklo_epi8(row(4), row(5)),
                      a3 = _mm_unpacklo_epi8(row(6), row(7));
        // The transposition doubles its runs at each stage: a0 holds pairs from rows 0 and 1, b0
        // holds columns 0 to 3 of rows 0 to 3, and interleaving b0 with b2 gives columns 0 and 1
        // with all eight rows each.
        const __m128i b0 = _mm_unpacklo_epi16(a0, a1), b1 = _mm_unpackhi_epi16(a0, a1);
        const __m128i b2 = _mm_unpacklo_epi16(a2, a3), b3 = _mm_unpackhi_epi16(a2, a3);
        auto* out = reinterpret_cast<__m128i*>(columns);
        _mm_storeu_si128(out, _mm_unpacklo_epi32(b0, b2));
        _mm_storeu_si128(out + 1, _mm_unpackhi_epi32(b0, b2));
        _mm_storeu_si128(out + 2, _mm_unpacklo_epi32(b1, b3));
        _mm_storeu_si128(out + 3, _mm_unpackhi_epi32(b1, b3));
        return;
    }
    // Near the end of a reference row, bytes are copied singly to avoid reading past it. Columns
    // from count on stay unset, and the kernels do not read them.
    for (int c = 0; c < count; ++c)
        for (int m = 0; m < 8; ++m) columns[c * 8 + m] = rows[m][from + c];
}

// The fraction of each lane's position beyond its truncation, as the sampler forms it: the
// difference in double precision, then narrowed.
[[gnu::target("avx2")]] inline __m256 Fraction(__m256d low, __m256d high, __m128i iLow,
                                               __m128i iHigh) {
    const __m128 a = _mm256_cvtpd_ps(_mm256_sub_pd(low, _mm256_cvtepi32_pd(iLow)));
    const __m128 b = _mm256_cvtpd_ps(_mm256_sub_pd(high, _mm256_cvtepi32_pd(iHigh)));
    return _mm256_set_m128(b, a);
}

// Lane-wise p + f * (q - p) with whole-number voxels p and q, as the sampler mixes two voxels.
[[gnu::target("avx2")]] inline __m256 Mix(__m256i p, __m256i q, __m256 f) {
    // The voxel difference is formed in integers, where it is exact, so rounding enters only with
    // the multiplication and the addition.
    return _mm256_add_ps(_mm256_cvtepi32_ps(p),
                         _mm256_mul_ps(f, _mm256_cvtepi32_ps(_mm256_sub_epi32(q, p))));
}

// The two voxels a gathered word holds in its upper bytes.
[[gnu::target("avx2")]] inline __m256i First(__m256i word) {
    // On this little-endian processor bits 16 to 23 are the voxel at the truncated position and
    // bits 24 to 31 its right-hand neighbour.
    return _mm256_and_si256(_mm256_srli_epi32(word, 16), _mm256_set1_epi32(0xFF));
}
// The logical shift fills with zeros, so voxels of 128 and more stay positive and no mask is
// needed.
[[gnu::target("avx2")]] inline __m256i Second(__m256i word) { return _mm256_srli_epi32(word, 24); }

// Rows [j, j + 8) of the plane; the squares of each lane (row) summed in 32 bits, which a row
// of at most 32768 pixels cannot overflow.
[[gnu::target("avx2")]] uint64_t EightRows(const PlaneSteps& s, const VolumeBuffer& target,
                                           const uint8_t* const referenceRows[8],
                                           int referenceRowLeft, int w, int j) {
    const auto* base = static_cast<const int*>(target.data);
    // Both steps are in bytes, as a voxel is one byte here. The slice step fits an int because
    // Suits limits the size of the whole block.
    const int stride = target.stride, slice = target.stride * target.height;
    const __m256i strideV = _mm256_set1_epi32(stride), sliceV = _mm256_set1_epi32(slice);
    // A lane's two neighbouring voxels are the upper bytes of the word two bytes before them, so
    // that no gather reads past the block's last voxel.
    const __m256i before = _mm256_set1_epi32(-2);
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256d ux = _mm256_set1_pd(s.ux), uy = _mm256_set1_pd(s.uy), uz = _mm256_set1_pd(s.uz);
    // The worst case per lane is 32768 x 255 x 255 = 2,130,739,200, which is still below 2^31.
    __m256i squares = _mm256_setzero_si256();
    alignas(16) uint8_t columns[64];
    for (int it = 0; it < w; it += kTileWidth) {
        alignas(32) double sx[8], sy[8], sz[8];
        for (int m = 0; m < 8; ++m) {
            // Lane m stands for plane row j + m: with j = 8, lane 3 of the second tile starts at
            // pixel 64 of row 11.
            sx[m] = s.x0 + it * s.ux + (j + m) * s.vx;
            sy[m] = s.y0 + it * s.uy + (j + m) * s.vy;
            sz[m] = s.z0 + it * s.uz + (j + m) * s.vz;
        }
        // A register holds four doubles, so the eight lanes are split into a low and a high half,
        // which must advance together.
        __m256d xl = _mm256_load_pd(sx), xh = _mm256_load_pd(sx + 4);
        __m256d yl = _mm256_load_pd(sy), yh = _mm256_load_pd(sy + 4);
        __m256d zl = _mm256_load_pd(sz), zh = _mm256_load_pd(sz + 4);
        const int tileEnd = std::min(it + kTileWidth, w);
        for (int from = it; from < tileEnd; from += 8) {
            const int count = std::min(8, tileEnd - from);
            // referenceRowLeft counts from the plane's first column. With 70 bytes left in the
            // row, the group at 64 has only 6 and takes the bytewise path.
            ReferenceColumns(referenceRows, from, count, referenceRowLeft - from >= 8, columns);
            for (int c = 0; c < count; ++c) {
                // Truncation equals rounding down here, because WhollyInterior has ensured that
                // the positions are at least 1.
                const __m128i ixl = _mm256_cvttpd_epi32(xl), ixh = _mm256_cvttpd_epi32(xh);
                const __m128i iyl = _mm256_cvttpd_epi32(yl), iyh = _mm256_cvttpd_epi32(yh);
                const __m128i izl = _mm256_cvttpd_epi32(zl), izh = _mm256_cvttpd_epi32(zh);
                const __m256 fx = Fraction(xl, xh, ixl, ixh);
                const __m256 fy = Fraction(yl, yh, iyl, iyh);
                const __m256 fz = Fraction(zl, zh, izl, izh);
                // With stride 512, height 512 and voxel (10, 3, 2) the offset is 2 x 262144 + 3 x
                // 512 + 10 - 2 = 525832. Bytes 2 and 3 of the word there are voxels 525834 and
                // 525835, the x neighbours.
                const __m256i at = _mm256_add_epi32(
                    _mm256_add_epi32(_mm256_mullo_epi32(_mm256_set_m128i(izh, izl), sliceV),
                                     _mm256_mullo_epi32(_mm256_set_m128i(iyh, iyl), strideV)),
                    _mm256_add_epi32(_mm256_set_m128i(ixh, ixl), before));
                // The scale is 1 because the offsets count bytes, although base is an int pointer.
                // The four words cover this row, the next row, the next slice, and the next row of
                // the next slice.
                const __m256i w00 = _mm256_i32gather_epi32(base, at, 1);
                const __m256i w01 = _mm256_i32gather_epi32(base, _mm256_add_epi32(at, strideV), 1);
                const __m256i w10 = _mm256_i32gather_epi32(base, _mm256_add_epi32(at, sliceV), 1);
                const __m256i w11 = _mm256_i32gather_epi32(
                    base, _mm256_add_epi32(at, _mm256_add_epi32(sliceV, strideV)), 1);
                // Mixing runs along x, then y, then z. Single-precision results depend on this
                // order, so changing it could alter a rounded pixel and thus the sum.
                const __m256 a00 = Mix(First(w00), Second(w00), fx);
                const __m256 a01 = Mix(First(w01), Second(w01), fx);
                const __m256 a10 = Mix(First(w10), Second(w10), fx);
                const __m256 a11 = Mix(First(w11), Second(w11), fx);
                const __m256 b0 = _mm256_add_ps(a00, _mm256_mul_ps(fy, _mm256_sub_ps(a01, a00)));
                const __m256 b1 = _mm256_add_ps(a10, _mm256_mul_ps(fy, _mm256_sub_ps(a11, a10)));
                // Adding a half before truncation rounds half up, for instance 127.5 to 128, which
                // works because the mixed values are not negative.
                const __m256i value = _mm256_cvttps_epi32(_mm256_add_ps(
                    _mm256_add_ps(b0, _mm256_mul_ps(fz, _mm256_sub_ps(b1, b0))), half));
                // Column c occupies eight consecutive bytes, one per row, so byte m lands in the
                // lane that sampled row j + m.
                const __m256i r = _mm256_cvtepu8_epi32(
                    _mm_loadl_epi64(reinterpret_cast<const __m128i*>(columns + c * 8)));
                const __m256i d = _mm256_sub_epi32(value, r);
                squares = _mm256_add_epi32(squares, _mm256_mullo_epi32(d, d));
                // The position is advanced by repeated addition rather than computed as start plus
                // c times the step. The two can differ in the last bits, and the sampler adds.
                xl = _mm256_add_pd(xl, ux);
                xh = _mm256_add_pd(xh, ux);
                yl = _mm256_add_pd(yl, uy);
                yh = _mm256_add_pd(yh, uy);
                zl = _mm256_add_pd(zl, uz);
                zh = _mm256_add_pd(zh, uz);
            }
        }
    }
    // The lanes are added in 64 bits, since eight full lanes together can exceed 32 bits.
    alignas(32) uint32_t lanes[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), squares);
    uint64_t total = 0;
    for (const uint32_t v : lanes) total += v;
    return total;
}

// GCC 12's 512-bit conversions start from deliberately undefined registers and then warn that
// they may be used uninitialised.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// The same as EightRows for sixteen rows, where the processor has 512-bit vectors: half the
// instructions a sample, and room in the registers for all the lanes' positions.
[[gnu::target("avx512f")]] inline __m512 Combine(__m256 low, __m256 high) {
    // The detour through doubles is needed because inserting eight floats directly requires
    // AVX-512DQ, while this insertion is part of AVX-512F.
    return _mm512_castpd_ps(_mm512_insertf64x4(_mm512_castps_pd(_mm512_castps256_ps512(low)),
                                               _mm256_castps_pd(high), 1));
}

// The low half fills lanes 0 to 7 and the high half lanes 8 to 15, the same row order as the
// position arrays.
[[gnu::target("avx512f")]] inline __m512i Truncate(__m512d low, __m512d high) {
    return _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvttpd_epi32(low)),
                              _mm512_cvttpd_epi32(high), 1);
}

// The indices arrive as one vector of sixteen and are split again, since only eight doubles fit in
// a register.
[[gnu::target("avx512f")]] inline __m512 Fraction16(__m512d low, __m512d high, __m512i i) {
    const __m256 a =
        _mm512_cvtpd_ps(_mm512_sub_pd(low, _mm512_cvtepi32_pd(_mm512_castsi512_si256(i))));
    const __m256 b =
        _mm512_cvtpd_ps(_mm512_sub_pd(high, _mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(i, 1))));
    return Combine(a, b);
}

[[gnu::target("avx512f")]] inline __m512 Mix16(__m512i p, __m512i q, __m512 f) {
    return _mm512_add_ps(_mm512_cvtepi32_ps(p),
                         _mm512_mul_ps(f, _mm512_cvtepi32_ps(_mm512_sub_epi32(q, p))));
}

// Mix16 of the two voxels in a gathered word's upper bytes.
[[gnu::target("avx512f")]] inline __m512 MixWord(__m512i word, __m512 f) {
    return Mix16(_mm512_and_si512(_mm512_srli_epi32(word, 16), _mm512_set1_epi32(0xFF)),
                 _mm512_srli_epi32(word, 24), f);
}

// Follows EightRows step by step, with sixteen lanes and two transposed blocks per column group. A
// change to the position, mixing or rounding arithmetic has to be made in both, or the result
// would depend on the processor.
[[gnu::target("avx512f")]] uint64_t SixteenRows(const PlaneSteps& s, const VolumeBuffer& target,
                                                const uint8_t* const referenceRows[16],
                                                int referenceRowLeft, int w, int j) {
    const void* base = target.data;
    const int stride = target.stride, slice = target.stride * target.height;
    const __m512i strideV = _mm512_set1_epi32(stride), sliceV = _mm512_set1_epi32(slice);
    const __m512i before = _mm512_set1_epi32(-2);
    const __m512 half = _mm512_set1_ps(0.5f);
    const __m512d ux = _mm512_set1_pd(s.ux), uy = _mm512_set1_pd(s.uy), uz = _mm512_set1_pd(s.uz);
    __m512i squares = _mm512_setzero_si512();
    alignas(16) uint8_t upper[64], lower[64];
    for (int it = 0; it < w; it += kTileWidth) {
        alignas(64) double sx[16], sy[16], sz[16];
        for (int m = 0; m < 16; ++m) {
            sx[m] = s.x0 + it * s.ux + (j + m) * s.vx;
            sy[m] = s.y0 + it * s.uy + (j + m) * s.vy;
            sz[m] = s.z0 + it * s.uz + (j + m) * s.vz;
        }
        __m512d xl = _mm512_load_pd(sx), xh = _mm512_load_pd(sx + 8);
        __m512d yl = _mm512_load_pd(sy), yh = _mm512_load_pd(sy + 8);
        __m512d zl = _mm512_load_pd(sz), zh = _mm512_load_pd(sz + 8);
        const int tileEnd = std::min(it + kTileWidth, w);
        for (int from = it; from < tileEnd; from += 8) {
            const int count = std::min(8, tileEnd - from);
            // One test serves both blocks, because all sixteen rows start at the same reference
            // column.
            const bool whole = referenceRowLeft - from >= 8;
            ReferenceColumns(referenceRows, from, count, whole, upper);
            ReferenceColumns(referenceRows + 8, from, count, whole, lower);
            for (int c = 0; c < count; ++c) {
                const __m512i ix = Truncate(xl, xh), iy = Truncate(yl, yh), iz = Truncate(zl, zh);
                const __m512 fx = Fraction16(xl, xh, ix);
                const __m512 fy = Fraction16(yl, yh, iy);
                const __m512 fz = Fraction16(zl, zh, iz);
                const __m512i at =
                    _mm512_add_epi32(_mm512_add_epi32(_mm512_mullo_epi32(iz, sliceV),
                                                      _mm512_mullo_epi32(iy, strideV)),
                                     _mm512_add_epi32(ix, before));
                // The 512-bit gather takes the offsets first and the base second, the reverse of
                // the 256-bit one.
                const __m512i w00 = _mm512_i32gather_epi32(at, base, 1);
                const __m512i w01 = _mm512_i32gather_epi32(_mm512_add_epi32(at, strideV), base, 1);
                const __m512i w10 = _mm512_i32gather_epi32(_mm512_add_epi32(at, sliceV), base, 1);
                const __m512i w11 = _mm512_i32gather_epi32(
                    _mm512_add_epi32(at, _mm512_add_epi32(sliceV, strideV)), base, 1);
                const __m512 a00 = MixWord(w00, fx), a01 = MixWord(w01, fx), a10 = MixWord(w10, fx),
                             a11 = MixWord(w11, fx);
                const __m512 b0 = _mm512_add_ps(a00, _mm512_mul_ps(fy, _mm512_sub_ps(a01, a00)));
                const __m512 b1 = _mm512_add_ps(a10, _mm512_mul_ps(fy, _mm512_sub_ps(a11, a10)));
                const __m512i value = _mm512_cvttps_epi32(_mm512_add_ps(
                    _mm512_add_ps(b0, _mm512_mul_ps(fz, _mm512_sub_ps(b1, b0))), half));
                // The first eight rows go into the low half and the next eight into the high half,
                // so that each reference byte meets the lane of its own row.
                const __m128i bytes = _mm_unpacklo_epi64(
                    _mm_loadl_epi64(reinterpret_cast<const __m128i*>(upper + c * 8)),
                    _mm_loadl_epi64(reinterpret_cast<const __m128i*>(lower + c * 8)));
                const __m512i d = _mm512_sub_epi32(value, _mm512_cvtepu8_epi32(bytes));
                squares = _mm512_add_epi32(squares, _mm512_mullo_epi32(d, d));
                xl = _mm512_add_pd(xl, ux);
                xh = _mm512_add_pd(xh, ux);
                yl = _mm512_add_pd(yl, uy);
                yh = _mm512_add_pd(yh, uy);
                zl = _mm512_add_pd(zl, uz);
                zh = _mm512_add_pd(zh, uz);
            }
        }
    }
    alignas(64) uint32_t lanes[16];
    _mm512_store_si512(lanes, squares);
    uint64_t total = 0;
    for (const uint32_t v : lanes) total += v;
    return total;
}

#pragma GCC diagnostic pop

bool Suits(const PlaneDifference8& job) {
    const VolumeBuffer* t = job.target;
    const VolumeBuffer* r = job.reference;
    // The null tests precede every access through the pointers. The width limit is what keeps the
    // kernels' 32-bit lane sums from overflowing.
    if (!__builtin_cpu_supports("avx2") || t == nullptr || r == nullptr || !t->data || !t->rows ||
        !r->rows || t->samplesPerVoxel != 1 || job.width < 1 || job.width > 32768 || job.height < 1)
        return false;
    // The sampler's grid starts at voxel 0 only for buffers without offsets; gathers address
    // the whole block in 32 bits.
    if (t->offsetX != 0 || t->offsetY != 0 || t->offsetZ != 0 || t->stride < t->width ||
        int64_t(t->stride) * t->height * t->slices >= INT_MAX)
        return false;
    // The compared rectangle must lie wholly inside one reference slice, as the row pointers are
    // formed without clamping.
    return job.x0 >= 0 && job.y0 >= 0 && job.z >= 0 && job.x0 + job.width <= r->width &&
           job.y0 + job.height <= r->height && job.z < r->slices;
}

}  // namespace

// The sum is written only on success, so after false the caller's value is unchanged. The tail
// rows are stored in scratch at their own row index, which is why it needs room for the full plane
// even though few rows are written.
bool PlaneSquaredSum8(const PlaneDifference8& job, uint8_t* scratch, uint64_t& sum) {
    // Suits must come first because the lines below dereference both volumes. Axes whose dot
    // product exceeds 0.001 in size are not perpendicular enough and are refused.
    if (!Suits(job) || std::fabs(vec3::Dot(job.axisU, job.axisV)) > 0.001f) return false;
    const VolumeBuffer& t = *job.target;
    const PlaneSteps s = ObliquePlaneSteps(t, job.point, job.axisU, job.axisV, job.width,
                                           job.height, nullptr, nullptr, 1.0f, 1.0f, &job.offset);
    if (!WhollyInterior(s, t, job.width, job.height)) return false;
    const VolumeBuffer& r = *job.reference;
    // Bytes available in a reference row from the plane's first column on, which may be more than
    // the plane's width.
    const int rowLeft = r.width - job.x0;
    uint64_t total = 0;
    int j = 0;
    const uint8_t* rows[16];
    // The lambda reads the current j, so it has to run before each kernel call and before j
    // advances.
    const auto take = [&](int count) {
        for (int m = 0; m < count; ++m) rows[m] = r.Row8(job.z, job.y0 + j + m) + job.x0;
    };
    // With AVX-512F, 30 rows split into 16 here, 8 in the next loop and 6 for the sampler. Without
    // it they split into three groups of 8 and the same 6.
    if (__builtin_cpu_supports("avx512f"))
        for (; j + 16 <= job.height; j += 16) {
            take(16);
            total += SixteenRows(s, t, rows, rowLeft, job.width, j);
        }
    for (; j + 8 <= job.height; j += 8) {
        take(8);
        total += EightRows(s, t, rows, rowLeft, job.width, j);
    }
    // One to seven rows remain. They are sampled at their true index j within the full plane size,
    // so their positions are those of the whole plane.
    if (j < job.height) {
        const SIZE size{job.width, job.height};
        SampleObliquePlaneRows8(job.target, job.point, job.axisU, job.axisV, scratch, &size,
                                nullptr, nullptr, 1.0f, 1.0f, 1, &job.offset, j, job.height);
        for (; j < job.height; ++j) {
            const uint8_t* a = scratch + size_t(j) * size_t(job.width);
            const uint8_t* b = r.Row8(job.z, job.y0 + j) + job.x0;
            for (int i = 0; i < job.width; ++i) {
                const int d = int(a[i]) - int(b[i]);
                total += uint64_t(d * d);
            }
        }
    }
    sum = total;
    return true;
}
