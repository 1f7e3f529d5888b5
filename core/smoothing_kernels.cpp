/*
 * Computes rows of box, Gaussian and median filters for 8-bit and 16-bit samples. The exported
 * functions at the end are compiled as vector clones; except for Gauss5Float, which holds its own
 * loops, they just forward to always-inlined templates, so that the loops are built inside each
 * clone. For a square box, the caller keeps column sums current with BoxUpdateSums and then takes
 * means with BoxMeanRow, while BoxMeanAlongRow handles a single row alone. The Gaussians weight
 * rows and columns, and the medians run fixed minimum and maximum steps on many pixels at once. No
 * state is kept between calls: sums and scratch belong to the caller.
 */
#include "core/smoothing_kernels.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

#include "core/vector_clones.h"

// The vector helpers are always inlined into their clones, so the vector calling convention of
// a target without AVX never applies to them.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

template <class T>
[[gnu::always_inline]] inline void UpdateSums(const T* __restrict add, const T* __restrict subtract,
                                              uint32_t* __restrict sums, int columns) {
    // A null row to subtract means that the window is still filling. Testing it once, outside the
    // loops, keeps each loop free of branches.
    if (subtract == nullptr) {
        for (int x = 0; x < columns; ++x) sums[x] += add[x];
    } else {
        // The difference may wrap below zero, but unsigned arithmetic brings the sum out right:
        // adding 3 and subtracting 10 turns 50 into 43. The subtracted row must have been added
        // earlier.
        for (int x = 0; x < columns; ++x) sums[x] += uint32_t{add[x]} - uint32_t{subtract[x]};
    }
}

// Sums of d consecutive values; short windows add directly (vectorised), long ones slide.
[[gnu::always_inline]] inline void WindowSums(const uint32_t* __restrict in, int d,
                                              uint32_t* __restrict out, int count) {
    // Both ways give identical sums, since integer addition does not depend on order. Either one
    // reads count + d - 1 inputs.
    if (d <= 7) {
        for (int x = 0; x < count; ++x) out[x] = in[x];
        for (int k = 1; k < d; ++k)
            for (int x = 0; x < count; ++x) out[x] += in[x + k];
        return;
    }
    uint32_t s = 0;
    for (int k = 0; k < d; ++k) s += in[k];
    for (int x = 0; x < count; ++x) {
        out[x] = s;
        // No slide follows the last output, as it would read one value too many: with count 4 and
        // d 9 the inputs end at index 11, and x = 3 would reach in[12].
        if (x + 1 < count) s += in[x + d] - in[x];
    }
}

template <class T>
[[gnu::always_inline]] inline void Quotients(const uint32_t* __restrict sums, float divisor,
                                             T* __restrict out, int count) {
    // The cast drops the fraction: a sum of 23 over 9 is 2.56 and gives 2. Sums below 2^24 convert
    // to float without rounding.
    for (int x = 0; x < count; ++x) out[x] = static_cast<T>(static_cast<float>(sums[x]) / divisor);
}

template <class T>
[[gnu::always_inline]] inline void MeanRow(const uint32_t* sums, int d, float divisor, T* out,
                                           int count) {
    // Sums in blocks, so the block stays in the first-level cache between the two passes.
    constexpr int kBlock = 256;
    uint32_t block[kBlock];
    for (int x = 0; x < count; x += kBlock) {
        const int n = std::min(kBlock, count - x);
        // Each block starts its window afresh at its own first column and reads d - 1 columns
        // beyond its end, so nothing carries over between blocks. A count of 600 runs as 256, 256
        // and 88.
        WindowSums(sums + x, d, block, n);
        Quotients(block, divisor, out + x, n);
    }
}

template <class T>
[[gnu::always_inline]] inline void MeanAlongRow(const T* __restrict row, int d, T* __restrict out,
                                                int count, uint32_t* __restrict scratch) {
    // The last output's window ends d - 1 pixels after its start, so 10 outputs with d = 5 need 14
    // pixels, and as many entries in scratch.
    const int columns = count + d - 1;
    // Widened to 32 bits, the pixels serve as column sums of a window one row high, which is why
    // the divisor below is d alone.
    for (int x = 0; x < columns; ++x) scratch[x] = row[x];
    MeanRow(scratch, d, static_cast<float>(d), out, count);
}

template <class T>
[[gnu::always_inline]] inline void Gauss3(const T* const* rows, T* __restrict out, int count,
                                          uint32_t* __restrict v) {
    const T* __restrict a = rows[0];
    const T* __restrict b = rows[1];
    const T* __restrict c = rows[2];
    const int columns = count + 2;
    // The rows are folded first with weights 1 2 1, then the columns below with the same weights.
    // On a flat area of 100, v is 400 and the total 1600, which shifts down to 100. The largest
    // 16-bit total is 16 * 65535 = 1048560.
    for (int x = 0; x < columns; ++x) v[x] = uint32_t{a[x]} + 2 * uint32_t{b[x]} + uint32_t{c[x]};
    // The sum of the 16 weights stays below 2^24, so float division by 16 is this shift.
    for (int x = 0; x < count; ++x) out[x] = static_cast<T>((v[x] + 2 * v[x + 1] + v[x + 2]) >> 4);
}

// Kernel columns 0/4, 1/3 and 2 of the 5 x 5 kernel, folded over the symmetric rows.
template <class T>
[[gnu::always_inline]] inline void Gauss5Int(const T* const* rows, T* __restrict out, int count,
                                             uint32_t* __restrict scratch) {
    const T* __restrict r0 = rows[0];
    const T* __restrict r1 = rows[1];
    const T* __restrict r2 = rows[2];
    const T* __restrict r3 = rows[3];
    const T* __restrict r4 = rows[4];
    const int columns = count + 4;
    // The three folded rows lie end to end in scratch, which therefore needs 3 * (count + 4)
    // entries.
    uint32_t* __restrict p = scratch;
    uint32_t* __restrict q = scratch + columns;
    uint32_t* __restrict r = scratch + 2 * columns;
    for (int x = 0; x < columns; ++x) {
        // Rows 0 and 4 have equal weights, as do rows 1 and 3, so each pair is added before
        // multiplying.
        const uint32_t outer = uint32_t{r0[x]} + r4[x];
        const uint32_t inner = uint32_t{r1[x]} + r3[x];
        const uint32_t centre = r2[x];
        p[x] = 2 * outer + 7 * inner + 12 * centre;
        q[x] = 7 * outer + 31 * inner + 52 * centre;
        r[x] = 12 * outer + 52 * inner + 127 * centre;
    }
    for (int x = 0; x < count; ++x) {
        // Columns 0 and 4 share p, and 1 and 3 share q. On a flat area of 100 these are p = 3000,
        // q = 12800 and r = 25500, so s = 57100 and the result is 100.
        const uint32_t s = p[x] + p[x + 4] + q[x + 1] + q[x + 3] + r[x + 2];
        // 571 is the sum of all 25 weights. The conversion of s is exact for samples up to 29382,
        // as 571 * 29382 = 16777122 is still below 2^24.
        out[x] = static_cast<T>(static_cast<float>(s) / 571.0f);
    }
}

// The same weights as folded into Gauss5Int, with row sums 30, 128, 255, 128 and 30. A change here
// must be made there too, and in both divisors of 571.
constexpr float kGauss5[5][5] = {{2, 7, 12, 7, 2},
                                 {7, 31, 52, 31, 7},
                                 {12, 52, 127, 52, 12},
                                 {7, 31, 52, 31, 7},
                                 {2, 7, 12, 7, 2}};

// Compare-exchanges that leave the median of 25 values at index 12: an odd-even merge sort
// network with the comparators that cannot reach the median removed. Flags: 1 the smaller value
// is used later, 2 the larger one, 3 both.
struct Exchange {
    // low and high are slots in the array of 25 samples; the smaller value goes to slot low, the
    // larger to slot high.
    uint8_t low, high, use;
};
// The order is part of the network. An entry flagged 1 or 2 leaves its other slot stale, and no
// later entry reads that slot: after {7, 15, 1}, slot 15 does not appear again. Moving, adding or
// dropping an entry means working out the flags anew.
constexpr Exchange kMedian25[] = {
    {0, 1, 3},   {2, 3, 3},   {4, 5, 3},   {6, 7, 3},   {8, 9, 3},   {10, 11, 3}, {12, 13, 3},
    {14, 15, 3}, {16, 17, 3}, {18, 19, 3}, {20, 21, 3}, {22, 23, 3}, {0, 2, 3},   {1, 3, 3},
    {4, 6, 3},   {5, 7, 3},   {8, 10, 3},  {9, 11, 3},  {12, 14, 3}, {13, 15, 3}, {16, 18, 3},
    {17, 19, 3}, {20, 22, 3}, {21, 23, 3}, {1, 2, 3},   {5, 6, 3},   {9, 10, 3},  {13, 14, 3},
    {17, 18, 3}, {21, 22, 3}, {0, 4, 3},   {1, 5, 3},   {2, 6, 3},   {3, 7, 3},   {8, 12, 3},
    {9, 13, 3},  {10, 14, 3}, {11, 15, 3}, {16, 20, 3}, {17, 21, 3}, {18, 22, 3}, {19, 23, 3},
    {2, 4, 3},   {3, 5, 3},   {10, 12, 3}, {11, 13, 3}, {18, 20, 3}, {19, 21, 3}, {1, 2, 3},
    {3, 4, 3},   {5, 6, 3},   {9, 10, 3},  {11, 12, 3}, {13, 14, 3}, {17, 18, 3}, {19, 20, 3},
    {21, 22, 3}, {0, 8, 3},   {1, 9, 3},   {2, 10, 3},  {3, 11, 3},  {4, 12, 3},  {5, 13, 3},
    {6, 14, 3},  {7, 15, 1},  {16, 24, 3}, {4, 8, 3},   {5, 9, 3},   {6, 10, 3},  {7, 11, 3},
    {20, 24, 3}, {2, 4, 3},   {3, 5, 3},   {6, 8, 3},   {7, 9, 3},   {10, 12, 3}, {11, 13, 3},
    {18, 20, 3}, {19, 21, 3}, {22, 24, 3}, {1, 2, 3},   {3, 4, 3},   {5, 6, 3},   {7, 8, 3},
    {9, 10, 3},  {11, 12, 3}, {13, 14, 1}, {17, 18, 3}, {19, 20, 3}, {21, 22, 3}, {23, 24, 3},
    {0, 16, 2},  {1, 17, 2},  {2, 18, 2},  {3, 19, 2},  {4, 20, 2},  {5, 21, 2},  {6, 22, 1},
    {7, 23, 1},  {8, 24, 1},  {8, 16, 2},  {9, 17, 2},  {10, 18, 1}, {11, 19, 1}, {12, 20, 1},
    {13, 21, 1}, {6, 10, 2},  {7, 11, 2},  {12, 16, 1}, {13, 17, 1}, {10, 12, 2}, {11, 13, 1},
    {11, 12, 2}};

// Whole vectors of neighbouring pixels: lane i holds the sample of output pixel x + i.
typedef uint8_t Bytes32 __attribute__((vector_size(32)));
typedef uint16_t Words16 __attribute__((vector_size(32)));
typedef float Floats8 __attribute__((vector_size(32)));
typedef int32_t Ints8 __attribute__((vector_size(32)));
typedef uint16_t Words8 __attribute__((vector_size(16)));
// Gives the 32-byte vector for a sample type: 32 lanes of bytes or 16 lanes of 16-bit samples. The
// general template has no definition, so other types fail to compile.
template <class T>
struct Vector;
template <>
struct Vector<uint8_t> {
    using Type = Bytes32;
};
template <>
struct Vector<uint16_t> {
    using Type = Words16;
};

template <class V>
[[gnu::always_inline]] inline V Min(V a, V b) {
    // On vector types the comparison gives a mask and the choice is made lane by lane; on plain
    // samples it is the ordinary conditional. One template thus serves both vectors and single
    // pixels.
    return a < b ? a : b;
}
template <class V>
[[gnu::always_inline]] inline V Max(V a, V b) {
    return a < b ? b : a;
}

template <class V>
[[gnu::always_inline]] inline V Load(const void* p) {
    V v;
    // Copying bytes allows an address of any alignment, which is needed because windows start at
    // every column.
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class V>
[[gnu::always_inline]] inline void Store(void* p, V v) {
    std::memcpy(p, &v, sizeof v);
}

template <Exchange kE, class V>
[[gnu::always_inline]] inline void Apply(V* v) {
    // Only the outputs used later are computed.
    if constexpr (kE.use == 3) {
        // The minimum waits in lo because the next line still needs the old v[kE.low].
        const V lo = Min(v[kE.low], v[kE.high]);
        v[kE.high] = Max(v[kE.low], v[kE.high]);
        v[kE.low] = lo;
    } else if constexpr (kE.use == 1) {
        v[kE.low] = Min(v[kE.low], v[kE.high]);
    } else {
        v[kE.high] = Max(v[kE.low], v[kE.high]);
    }
}

// The comma fold runs the exchanges from left to right, in table order, with every slot number
// fixed at compile time.
template <const auto& kNetwork, class V, size_t... I>
[[gnu::always_inline]] inline void ApplyAll(V* v, std::index_sequence<I...>) {
    (Apply<kNetwork[I]>(v), ...);
}

template <class V>
[[gnu::always_inline]] inline V Gauss5Sum(float* const* f, int x) {
    V acc{};
    // The order of the taps decides the result, because partial sums can pass 2^24 and round
    // there. The products themselves cannot: the largest is 127 * 65535 = 8322945.
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) acc += kGauss5[i][j] * Load<V>(f[i] + x + j);
    return acc;
}

// Median of 25 for a vector (or a single pixel) of output pixels starting at column x.
template <class V, class T>
[[gnu::always_inline]] inline V Median25(const T* const* rows, int x) {
    V v[25];
    // Slot i * 5 + j holds row i, column j of the window. Loading at x + j gives every lane its
    // own window, shifted by one column from lane to lane.
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) v[i * 5 + j] = Load<V>(rows[i] + x + j);
    ApplyAll<kMedian25>(v, std::make_index_sequence<std::size(kMedian25)>());
    return v[12];
}

template <class T>
[[gnu::always_inline]] inline void Median5(const T* const* rows, T* __restrict out, int count) {
    using V = typename Vector<T>::Type;
    constexpr int kLanes = sizeof(V) / sizeof(T);
    // A full vector would write past the end of such a short row, so these pixels are done one at
    // a time.
    if (count < kLanes) {
        for (int x = 0; x < count; ++x) out[x] = Median25<T>(rows, x);
        return;
    }
    // The last vector overlaps the one before it rather than leaving a scalar tail.
    for (int x = 0;; x += kLanes) {
        // With 32 lanes and a count of 40, x takes the values 0 and 8; columns 8 to 31 are written
        // twice with equal values. This relies on out not overlapping the input rows.
        x = std::min(x, count - kLanes);
        Store(out + x, Median25<V>(rows, x));
        if (x == count - kLanes) break;
    }
}

// 3 x 3: with each column sorted (low, middle, high), the median is the median of the largest
// low, the median of the middles and the smallest high of the three columns.
template <class T>
[[gnu::always_inline]] inline void Median3(const T* const* rows, T* __restrict out, int count) {
    constexpr int kBlock = 256;
    // The two additional columns complete the windows of a block's last two outputs. The next
    // block sorts them again as its first two.
    T low[kBlock + 2], mid[kBlock + 2], high[kBlock + 2];
    const T* __restrict a = rows[0];
    const T* __restrict b = rows[1];
    const T* __restrict c = rows[2];
    for (int x0 = 0; x0 < count; x0 += kBlock) {
        const int n = std::min(kBlock, count - x0);
        for (int x = 0; x < n + 2; ++x) {
            const T p = a[x0 + x], q = b[x0 + x], r = c[x0 + x];
            const T pqLow = Min(p, q), pqHigh = Max(p, q);
            low[x] = Min(pqLow, r);
            high[x] = Max(pqHigh, r);
            // The middle value without a full sort: for 9, 2, 5 the pair gives 2 and 9, and max(2,
            // min(9, 5)) = 5.
            mid[x] = Max(pqLow, Min(pqHigh, r));
        }
        for (int x = 0; x < n; ++x) {
            // For columns (1, 5, 9), (2, 3, 4) and (6, 7, 8), lo is 6, md is 5 and hi is 4; the
            // median of those three is 5, as it is for 1 to 9.
            const T lo = Max(Max(low[x], low[x + 1]), low[x + 2]);
            const T hi = Min(Min(high[x], high[x + 1]), high[x + 2]);
            const T p = mid[x], q = mid[x + 1], r = mid[x + 2];
            const T md = Max(Min(p, q), Min(Max(p, q), r));
            out[x0 + x] = Max(Min(lo, md), Min(Max(lo, md), hi));
        }
    }
}

template <class T>
[[gnu::always_inline]] inline void MedianOf(const T* const* rows, int d, T* out, int count) {
    // Any d other than 3 takes the five-row path, so rows must then hold five pointers.
    if (d == 3)
        Median3(rows, out, count);
    else
        Median5(rows, out, count);
}

}  // namespace

TQ_VECTOR_CLONES void BoxUpdateSums(const uint8_t* add, const uint8_t* subtract, uint32_t* sums,
                                    int columns) {
    UpdateSums(add, subtract, sums, columns);
}
TQ_VECTOR_CLONES void BoxUpdateSums(const uint16_t* add, const uint16_t* subtract, uint32_t* sums,
                                    int columns) {
    UpdateSums(add, subtract, sums, columns);
}
// The sums already span several rows, so divisor is passed apart from d: three rows and d = 3 need
// 9 for a true mean.
TQ_VECTOR_CLONES void BoxMeanRow(const uint32_t* sums, int d, float divisor, uint8_t* out,
                                 int count) {
    MeanRow(sums, d, divisor, out, count);
}
TQ_VECTOR_CLONES void BoxMeanRow(const uint32_t* sums, int d, float divisor, uint16_t* out,
                                 int count) {
    MeanRow(sums, d, divisor, out, count);
}
TQ_VECTOR_CLONES void BoxMeanAlongRow(const uint8_t* row, int d, uint8_t* out, int count,
                                      uint32_t* scratch) {
    MeanAlongRow(row, d, out, count, scratch);
}
TQ_VECTOR_CLONES void BoxMeanAlongRow(const uint16_t* row, int d, uint16_t* out, int count,
                                      uint32_t* scratch) {
    MeanAlongRow(row, d, out, count, scratch);
}
TQ_VECTOR_CLONES void Gauss3Row(const uint8_t* const* rows, uint8_t* out, int count,
                                uint32_t* scratch) {
    Gauss3(rows, out, count, scratch);
}
TQ_VECTOR_CLONES void Gauss3Row(const uint16_t* const* rows, uint16_t* out, int count,
                                uint32_t* scratch) {
    Gauss3(rows, out, count, scratch);
}
TQ_VECTOR_CLONES void Gauss5Exact(const uint8_t* const* rows, uint8_t* out, int count,
                                  uint32_t* scratch) {
    Gauss5Int(rows, out, count, scratch);
}
TQ_VECTOR_CLONES void Gauss5Exact(const uint16_t* const* rows, uint16_t* out, int count,
                                  uint32_t* scratch) {
    Gauss5Int(rows, out, count, scratch);
}

TQ_VECTOR_CLONES void Gauss5Float(const uint16_t* const* rows, uint16_t* out, int count,
                                  float* scratch) {
    // The float rows of the window, then each output summed tap by tap in row-major order. Each
    // product is exact, so every partial sum is rounded exactly as in the definition.
    const size_t columns = static_cast<size_t>(count) + 4;
    float* f[5];
    for (int i = 0; i < 5; ++i) {
        // The five converted rows lie one after another, count + 4 floats each. Every 16-bit
        // sample is exact in a float.
        f[i] = scratch + i * columns;
        for (size_t x = 0; x < columns; ++x) f[i][x] = rows[i][x];
    }
    constexpr int kLanes = 8;
    if (count < kLanes) {
        for (int x = 0; x < count; ++x)
            out[x] = static_cast<uint16_t>(Gauss5Sum<float>(f, x) / 571.0f);
        return;
    }
    for (int x = 0;; x += kLanes) {
        // For a count of 20, x runs 0, 8, 12, and columns 12 to 15 are computed twice with the
        // same result, as the inputs are separate copies in scratch.
        x = std::min(x, count - kLanes);
        // Truncation to int is exact here: every quotient lies in 0..65535.
        const Ints8 q = __builtin_convertvector(Gauss5Sum<Floats8>(f, x) / 571.0f, Ints8);
        Store(out + x, __builtin_convertvector(q, Words8));
        if (x == count - kLanes) break;
    }
}

// Each of the d rows is read up to column count + d - 2, the right edge of the last pixel's
// window.
TQ_VECTOR_CLONES void MedianRow(const uint8_t* const* rows, int d, uint8_t* out, int count) {
    MedianOf(rows, d, out, count);
}
TQ_VECTOR_CLONES void MedianRow(const uint16_t* const* rows, int d, uint16_t* out, int count) {
    MedianOf(rows, d, out, count);
}
