/*
 * Finds the shift, angle and scale that best lay a target image over a reference by minimising
 * their mean squared difference. Initialize copies both images into one block; Set4XYT and
 * InitSearch then set geometry, start values and bounds, and RegXYT or RegXYTS run the search.
 * Search gives the Powell minimiser CachedCost, which calls Cost for poses it does not remember,
 * and Cost goes through Compare to the pixel loop. The copies, settings and remembered costs share
 * state_, so whatever changes the geometry, the region or the bounds must clear the cache.
 */
#include "registration2d/engine/cRigidReg.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/angles.h"
#include "core/band_pool.h"
#include "platform/c_locale.h"
#include "platform/checked_size.h"
#include "platform/virtual_memory.h"
#include "registration2d/engine/compare_rows8.h"

namespace {

// Returned when a pose cannot be evaluated, for instance when no region pixel falls inside the
// target. It is large so that the minimiser turns away from such poses.
constexpr double kFailedCost = 99999999.0;
// Later attempts run only while the minimiser has reported no iteration.
constexpr int kAttempts = 3;
constexpr int kIterationCap = 200;
constexpr double kTolerance = 1e-6;
// Parameters in the order of the start values: shift x, shift y, angle, scale.
constexpr float kCacheTolerance[4] = {0.001f, 0.001f, 0.0001f, 0.000001f};

// The restart offsets come from the generator every thread starts with, so that a search run on
// a new worker thread draws the same offsets every time.
int RestartDraw() {
    // The state advances with each draw and is kept per thread, so no lock is needed. The results
    // lie in 0..32767, and the first one is (214013 + 2531011) >> 16 = 41.
    thread_local uint32_t state = 1;
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFF);
}

// Brings value into [min, max] and returns what the penalty factor grows by (0 inside).
// A closed range pins the value to its minimum once it moves more than the tolerance away.
float Penalise(float& value, float min, float max, float tolerance, float weight) {
    // The returned amount is at least 1, so even a tiny overshoot doubles a factor of 1. For a
    // shift of 55 in [-50, 50] with weight 1, the value becomes 50 and 5 is returned, so the
    // factor grows from 1 to 6.
    if (std::fabs(max - min) < tolerance && std::fabs(value - min) > tolerance) {
        const float excess = std::fabs(value - min);
        value = min;
        return std::max(1.0f, excess * weight);
    }
    if (value < min) {
        const float excess = min - value;
        value = min;
        return std::max(1.0f, excess * weight);
    }
    if (value > max) {
        const float excess = value - max;
        value = max;
        return std::max(1.0f, excess * weight);
    }
    return 0.0f;
}

// Maps each region pixel of the reference into the target through the inverse pose, interpolates
// there and sums the squared differences. `sum` covers all samples of a pixel, while `count`
// counts pixels, so they match only with one sample per pixel. The caller must keep the region
// inside the reference, as only target positions are tested. False means unsuitable sample counts
// or no memory for the row sums.
template <class T>
bool TransformCompare(double& sum, int& count, const T* target, const T* reference,
                      const RegImageGeometry& tg, const RegImageGeometry& rg, float shiftX,
                      float shiftY, float angle, float scaleX, float scaleY, int x0, int y0,
                      int width, int height, const uint32_t* quads = nullptr) {
    const int spp = tg.samplesPerPixel;
    // Pixels hold one sample, or a multiple of four when slices lie side by side, and both images
    // must agree.
    if (spp != rg.samplesPerPixel || (spp != 1 && (spp <= 0 || spp % 4 != 0))) return false;
    try {
        const float theta = static_cast<float>(angle * kPi / 180.0);
        const float c = std::cos(theta), s = std::sin(theta);
        const float sx = tg.scaleX * scaleX, sy = tg.scaleY * scaleY;
        // One reference column to the right moves the target position by this much, so a row is
        // walked by two additions per pixel.
        const float stepX = c / sx, stepY = -s / sy;
        // The shift is given along the reference axes and is turned into the target's. At angle 0
        // and scale 1 with equal centres, a shift of 5 makes reference column 100 read target
        // column 95.
        const float shiftTx = shiftX * c + shiftY * s, shiftTy = shiftY * c - shiftX * s;
        // A stride counts bytes, and 0 stands for packed rows.
        const size_t tStride =
            tg.stride > 0 ? size_t(tg.stride) : size_t(tg.width) * size_t(spp) * sizeof(T);
        const size_t rStride =
            rg.stride > 0 ? size_t(rg.stride) : size_t(rg.width) * size_t(spp) * sizeof(T);
        const auto* tBytes = reinterpret_cast<const uint8_t*>(target);
        const auto* rBytes = reinterpret_cast<const uint8_t*>(reference);
        // Interpolation needs a right and a lower neighbour, so the last usable column and row are
        // one short of the edge.
        const int lastX = tg.width - 2, lastY = tg.height - 2;

        // Each row sums on its own; the rows are added in order afterwards, so the result does
        // not depend on how the rows were shared out.
        const int rows = std::max(0, height);
        // Sized before the rows are shared out. Each band writes only the entries of its own rows,
        // so the workers need no lock.
        std::vector<double> rowSums(size_t(rows), 0.0);
        std::vector<int> rowCounts(size_t(rows), 0);
        // Where row r's first compared pixel lies in the target.
        const auto rowStart = [&](int r, float& tx, float& ty) {
            const float dy = (y0 + r) - rg.centreY;
            const float dx0 = x0 - rg.centreX;
            tx = tg.centreX + (dx0 * c + dy * s) / sx - shiftTx;
            ty = tg.centreY + (-dx0 * s + dy * c) / sy - shiftTy;
        };
        // Handles the rows [first, last). 8-bit rows go through the vector code in groups as far
        // as it accepts them, and the plain loop takes what is left.
        auto sumRows = [&](int first, int last) {
            int r = first;
            if constexpr (std::is_same_v<T, uint8_t>) {
                Rows8Walk walk;
                walk.target = target;
                walk.targetStride = tStride;
                walk.quads = quads;
                walk.quadStride = size_t(std::max(1, tg.width - 1));
                walk.lastX = lastX;
                walk.lastY = lastY;
                walk.referenceStride = rStride;
                // Clamped before the cast, because a negative difference would become a huge
                // size_t.
                walk.rowBytesLeft = size_t(std::max(0, rg.width - x0));
                walk.width = width;
                walk.stepX = stepX;
                walk.stepY = stepY;
                // With every group accepted, 30 rows are done as 16, then 8, then 6 in the plain
                // loop. A refused group leaves r where it was, so its rows are taken up by a later
                // stage and none is counted twice.
                for (const int lanes : {16, 8}) {
                    walk.rows = lanes;
                    for (; spp == 1 && r + lanes <= last; r += lanes) {
                        walk.reference = reference + size_t(y0 + r) * rStride + size_t(x0);
                        for (int m = 0; m < lanes; ++m) rowStart(r + m, walk.tx[m], walk.ty[m]);
                        if (!SumRows8Vector(walk, &rowSums[size_t(r)], &rowCounts[size_t(r)]))
                            break;
                    }
                }
            }
            for (; r < last; ++r) {
                const int Y = y0 + r;
                float tx, ty;
                rowStart(r, tx, ty);
                const T* rRow = reinterpret_cast<const T*>(rBytes + size_t(Y) * rStride) +
                                size_t(x0) * size_t(spp);
                double rowSum = 0.0;
                int rowCount = 0;
                for (int k = 0; k < width; ++k, tx += stepX, ty += stepY, rRow += spp) {
                    // Negative positions must go before the cast, which would turn -0.3 into
                    // column 0. Written as a negation, the test drops a NaN as well.
                    if (!(tx >= 0.0f && ty > 0.0f)) continue;
                    const int i = static_cast<int>(tx), j = static_cast<int>(ty);
                    if (i > lastX || j > lastY) continue;
                    ++rowCount;
                    const float fx = tx - i, fy = ty - j;
                    const float w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy),
                                w01 = (1 - fx) * fy, w11 = fx * fy;
                    const T* t0 = reinterpret_cast<const T*>(tBytes + size_t(j) * tStride) +
                                  size_t(i) * size_t(spp);
                    const T* t1 = reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(t0) +
                                                             tStride);
                    for (int q = 0; q < spp; ++q) {
                        const float value = w00 * float(t0[q]) + w10 * float(t0[q + spp]) +
                                            w01 * float(t1[q]) + w11 * float(t1[q + spp]);
                        // The difference is squared and added in double, so that a long row loses
                        // little to rounding.
                        const double d = double(rRow[q]) - double(value);
                        rowSum += d * d;
                    }
                }
                rowSums[size_t(r)] = rowSum;
                rowCounts[size_t(r)] = rowCount;
            }
        };
        // One core compares 64k samples in about 60 microseconds; below that, waiting at every
        // evaluation for a worker that a busy system has set aside costs more than sharing the
        // rows gains.
        constexpr int kBandRows = 16;
        // Samples are counted in 64 bits to avoid overflow. A 256 x 255 region of single samples
        // (65280) stays on the calling thread; 256 x 256 is shared out.
        if (int64_t(rows) * width * spp < (int64_t(1) << 16))
            sumRows(0, rows);
        else
            BandPool::Shared().Run(rows, kBandRows, sumRows);
        sum = 0.0;
        count = 0;
        for (int r = 0; r < rows; ++r) {
            sum += rowSums[size_t(r)];
            count += rowCounts[size_t(r)];
        }
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// The squared differences of n 8-bit samples, summed exactly, sixteen at a time.
uint64_t IntegerSquaredSum(const uint8_t* a, const uint8_t* b, unsigned n) {
    uint64_t total = 0;
    unsigned k = 0;
    const __m128i zero = _mm_setzero_si128();
    // Each 32-bit lane takes two squares (at most 2 x 255^2) per step: 4096 steps stay below 2^31.
    while (n - k >= 16) {
        // One lane takes a pair of squares from the low half and a pair from the high half, at
        // most 4 x 65025 = 260100 per step. After 4096 steps that is 1065369600, which still fits;
        // then the lanes are emptied into the 64-bit total.
        const unsigned steps = std::min((n - k) / 16, 4096u);
        __m128i lanes = _mm_setzero_si128();
        for (unsigned s = 0; s < steps; ++s, k += 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + k));
            const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k));
            // Interleaving with zeros widens the bytes to 16 bits, so the differences keep their
            // sign (-255..255). The multiply-add then squares them and adds neighbours in pairs.
            const __m128i dLow = _mm_sub_epi16(_mm_unpacklo_epi8(x, zero), _mm_unpacklo_epi8(y, zero));
            const __m128i dHigh = _mm_sub_epi16(_mm_unpackhi_epi8(x, zero), _mm_unpackhi_epi8(y, zero));
            lanes = _mm_add_epi32(lanes, _mm_add_epi32(_mm_madd_epi16(dLow, dLow), _mm_madd_epi16(dHigh, dHigh)));
        }
        alignas(16) uint32_t part[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(part), lanes);
        total += uint64_t(part[0]) + part[1] + part[2] + part[3];
    }
    // The last 0 to 15 samples, fewer than a vector holds.
    for (; k < n; ++k) {
        const int d = int(a[k]) - int(b[k]);
        total += uint64_t(d * d);
    }
    return total;
}

uint64_t IntegerSquaredSum(const uint16_t* a, const uint16_t* b, unsigned n) {
    uint64_t total = 0;
    for (unsigned k = 0; k < n; ++k) {
        // A squared 16-bit difference reaches 4294836225, beyond a signed 32-bit int.
        const int64_t d = int64_t(a[k]) - int64_t(b[k]);
        total += uint64_t(d * d);
    }
    return total;
}

// Gives the value of a plain one-by-one float sum. The integer sum replaces that loop when it is
// small enough to be the same number; otherwise the loop runs, because its rounding is part of the
// result. With n = 0 the result is 0.
template <class T>
void SumSquared(float& result, const T* a, const T* b, unsigned n, bool mean) {
    if (ExactSquaredSum(IntegerSquaredSum(a, b, n), n, mean, result)) return;
    float sum = 0.0f;
    for (unsigned k = 0; k < n; ++k) {
        const float d = float(int(a[k]) - int(b[k]));
        sum += d * d;
    }
    result = mean && n > 0 ? sum / float(n) : sum;
}

// The (n - 1) / 2 of a size, as integer halves.
float CentreOf(int n) { return n % 2 == 0 ? float(n / 2) - 0.5f : float(n / 2); }

}  // namespace

cRigidReg::cRigidReg() = default;

// Null images make Initialize release the block and reset the state.
cRigidReg::~cRigidReg() { Initialize(nullptr, nullptr, 4, 0, 0, 1, 0, 0, 1, 0, 0); }

// Puts the settings back to their defaults but leaves the block and the image pointers alone, so
// that Initialize can refill the same memory.
void cRigidReg::ResetWorking() {
    Working& w = state_;
    std::fill(std::begin(w.start), std::end(w.start), 0.0);
    std::fill(std::begin(w.frozen), std::end(w.frozen), uint8_t(0));
    std::fill(std::begin(w.ranges), std::end(w.ranges), 0.0f);
    // State 0 makes Set4XYT and InitSearch refuse until Initialize has succeeded.
    w.state = 0;
    w.targetWidth = w.targetHeight = w.referenceWidth = w.referenceHeight = 0;
    w.targetSlices = w.referenceSlices = 1;
    w.bytesPerSample = 0;
    w.transposed = false;
    w.targetCentreX = w.targetCentreY = w.referenceCentreX = w.referenceCentreY = 0.0f;
    w.targetScaleX = w.targetScaleY = 1.0f;
    w.regionWidth = w.regionHeight = w.regionX0 = w.regionY0 = 0;
    w.regionSlices = 1;
    w.regionFirstSlice = 0;
    ClearCache();
    std::fill(std::begin(w.lastParams), std::end(w.lastParams), 0.0f);
    runXYT.fShiftX = runXYT.fShiftY = runXYT.fAngle = runXYT.fAngleRange = runXYT.fValue = 0;
    runXYT.iShiftRangeX = runXYT.iShiftRangeY = 0;
    runXYT.pStopFlag = nullptr;
    runXYT.bBusy = 0;
}

namespace {

// Copies one image into the engine's block: as it lies, or with the slices of each pixel side
// by side, and narrowed to 8 bits when `reduce` (16-bit: the high byte; float: through the
// pair's common range `floatMin`, `floatFactor`).
template <class S>
void CopyImage(uint8_t* block, const S* src, int width, int height, int slices, bool transpose,
               bool reduce, float floatMin, float floatFactor) {
    const size_t plane = size_t(width) * size_t(height);
    // Stores one sample at index `to`, counted in samples of the block's final type: bytes when
    // reducing, S otherwise.
    auto put = [&](size_t to, S v) {
        if (!reduce) {
            reinterpret_cast<S*>(block)[to] = v;
        } else if constexpr (sizeof(S) == 2) {
            block[to] = static_cast<uint8_t>(v >> 8);
        } else if constexpr (sizeof(S) == 4) {
            const float r = (float(v) - floatMin) * floatFactor;
            // The largest input maps to 256 and is clamped to 255. A NaN becomes 0, because the
            // inner max returns its first argument when the comparison fails; casting it would be
            // undefined.
            block[to] = static_cast<uint8_t>(std::min(255.0f, std::max(0.0f, std::trunc(r))));
        } else {
            block[to] = v;
        }
    };
    for (int z = 0; z < slices; ++z)
        for (size_t p = 0; p < plane; ++p) {
            // With 4 slices, slice 2 of pixel 10 moves to index 10 x 4 + 2 = 42.
            const size_t from = size_t(z) * plane + p;
            put(transpose ? p * size_t(slices) + size_t(z) : from, src[from]);
        }
}

}  // namespace

// Takes over a pair of images and sets default centres and a default region. The samples are
// copied, so the caller's buffers are not needed afterwards. Missing images or unusable sizes
// release the copies and return 1, which is how the destructor frees them. 0 means that the sizes
// overflow, memory is short or the default region does not fit.
int cRigidReg::Initialize(const void* target, const void* reference, int bytesPerSample,
                          int targetWidth, int targetHeight, int targetSlices,
                          int referenceWidth, int referenceHeight, int referenceSlices,
                          int reduceTo8Bit, int transpose) {
    Working& w = state_;
    const bool valid = target != nullptr && reference != nullptr && targetWidth > 0 &&
                       targetHeight > 0 && referenceWidth > 0 && referenceHeight > 0 &&
                       (bytesPerSample == 1 || bytesPerSample == 2 || bytesPerSample == 4);
    targetSlices = std::max(1, targetSlices);
    referenceSlices = std::max(1, referenceSlices);
    const bool transposed = transpose != 0 && (targetSlices > 1 || referenceSlices > 1);
    const bool reduce = reduceTo8Bit != 0 && (bytesPerSample == 2 || bytesPerSample == 4);
    const int copyBytes = reduce ? 1 : bytesPerSample;
    // Compared before ResetWorking, which zeroes the stored sizes. Equal sizes and sample width
    // also mean the same layout and the same need for packed neighbours, so the block fits as it
    // is.
    const bool reuse = valid && w.target && w.reference && w.targetWidth == targetWidth &&
                       w.targetHeight == targetHeight && w.targetSlices == targetSlices &&
                       w.referenceWidth == referenceWidth &&
                       w.referenceHeight == referenceHeight &&
                       w.referenceSlices == referenceSlices && w.bytesPerSample == copyBytes;
    if (!reuse) {
        w.block.Release();
        w.target = w.reference = nullptr;
        w.quads = nullptr;
    }
    ResetWorking();
    if (!valid) {
        // State 1 is set here without images; SetActiveRegion and Cost therefore test the pointers
        // themselves.
        w.state = 1;
        return 1;
    }

    size_t targetCount = 0, referenceCount = 0, tBytes = 0, rBytes = 0;
    if (!CheckedMultiply(size_t(targetWidth), size_t(targetHeight), size_t(targetSlices),
                         targetCount) ||
        !CheckedMultiply(size_t(referenceWidth), size_t(referenceHeight),
                         size_t(referenceSlices), referenceCount) ||
        !CheckedMultiply(targetCount, size_t(copyBytes), tBytes) ||
        !CheckedMultiply(referenceCount, size_t(copyBytes), rBytes))
        return 0;
    // Packed neighbours serve the 8-bit vector code only, which works on single-slice images.
    const size_t quadCount =
        copyBytes == 1 && targetSlices == 1 ? TargetQuadCount(targetWidth, targetHeight) : 0;
    if (!reuse && !AllocateCopies(tBytes, rBytes, quadCount)) return 0;

    float floatMin = 0.0f, floatFactor = 1.0f;
    if (reduce && bytesPerSample == 4) {
        // Both images share one range, so equal values stay equal after the reduction. A range of
        // -1000..3096 gives the factor 256 / 4096 = 0.0625, and the value 0 becomes 62.
        float lo = 65535.0f, hi = -65535.0f;
        for (const auto& [p, n] : {std::pair{static_cast<const float*>(target), targetCount},
                                   std::pair{static_cast<const float*>(reference),
                                             referenceCount}})
            for (size_t k = 0; k < n; ++k) {
                lo = std::min(lo, p[k]);
                hi = std::max(hi, p[k]);
            }
        // Flat images would otherwise divide by zero; this way their single value becomes 0.
        if (!(lo < hi)) hi = lo + 1.0f;
        floatMin = lo;
        floatFactor = 256.0f / (hi - lo);
    }
    auto copy = [&](uint8_t* block, const void* src, int width, int height, int slices) {
        switch (bytesPerSample) {
        case 1:
            CopyImage(block, static_cast<const uint8_t*>(src), width, height, slices, transposed,
                      false, 0, 1);
            break;
        case 2:
            CopyImage(block, static_cast<const uint16_t*>(src), width, height, slices,
                      transposed, reduce, 0, 1);
            break;
        default:
            CopyImage(block, static_cast<const float*>(src), width, height, slices, transposed,
                      reduce, floatMin, floatFactor);
            break;
        }
    };
    copy(w.target, target, targetWidth, targetHeight, targetSlices);
    copy(w.reference, reference, referenceWidth, referenceHeight, referenceSlices);
    // Must follow the copy, as it reads the engine's own 8-bit target. It also runs when the block
    // is reused, since the samples are new.
    if (w.quads) PackTargetQuads(w.target, targetWidth, targetHeight, size_t(targetWidth), w.quads);

    // The sizes are stored before SetActiveRegion is called, because it checks the region against
    // them.
    w.targetWidth = targetWidth;
    w.targetHeight = targetHeight;
    w.targetSlices = targetSlices;
    w.referenceWidth = referenceWidth;
    w.referenceHeight = referenceHeight;
    w.referenceSlices = referenceSlices;
    w.bytesPerSample = copyBytes;
    w.transposed = transposed;
    w.targetCentreX = CentreOf(targetWidth);
    w.targetCentreY = CentreOf(targetHeight);
    w.referenceCentreX = CentreOf(referenceWidth);
    w.referenceCentreY = CentreOf(referenceHeight);
    // The default region is the middle half in each direction: for a 512-wide reference, 256
    // columns from column 128.
    const int ok = SetActiveRegion(referenceWidth / 2, referenceHeight / 2, referenceWidth / 4,
                                   referenceHeight / 4, targetSlices, 0);
    w.state = ok ? 1 : 0;
    return ok;
}

// One block holds the target, the reference and, if there is room, the packed neighbours, each
// starting on a multiple of 64 bytes. A target of 100 bytes puts the reference at offset 128.
bool cRigidReg::AllocateCopies(size_t targetBytes, size_t referenceBytes, size_t quadCount) {
    Working& w = state_;
    constexpr size_t kAlign = 64;
    const auto aligned = [](size_t n) { return (n + kAlign - 1) / kAlign * kAlign; };
    const size_t copies = aligned(targetBytes) + aligned(referenceBytes);
    // Without the memory for the packed neighbours the comparison reads the copy itself.
    size_t quadBytes = 0;
    const bool fitsQuads =
        CheckedMultiply(quadCount, sizeof(uint32_t), quadBytes) && quadBytes <= SIZE_MAX - copies;
    // The first try includes the packed neighbours, the second only the two copies. The images
    // must fit; the neighbours only add speed.
    for (const size_t bytes : {fitsQuads ? copies + quadBytes : copies, copies}) {
        if (w.block.Allocate(FilledToHugePage(bytes))) {
            w.target = w.block.data();
            w.reference = w.target + aligned(targetBytes);
            // A null pointer here tells Initialize to skip the packing and the comparison to read
            // the copy.
            w.quads = quadCount > 0 && bytes > copies
                          ? reinterpret_cast<uint32_t*>(w.target + copies)
                          : nullptr;
            return true;
        }
    }
    return false;
}

// Sets the part of the reference that is compared. The cache goes first, since remembered costs
// belong to the old region. A refused rectangle leaves the stored one unchanged, while a refused
// slice range comes after the rectangle has been stored.
int cRigidReg::SetActiveRegion(int width, int height, int x0, int y0, int slices,
                               int firstSlice) {
    Working& w = state_;
    ClearCache();
    if (!w.target || !w.reference || x0 < 0 || y0 < 0 || x0 + width > w.referenceWidth ||
        y0 + height > w.referenceHeight)
        return 0;
    w.regionWidth = width;
    w.regionHeight = height;
    w.regionX0 = x0;
    w.regionY0 = y0;
    if (w.targetSlices < 2 || slices < 1) return 1;
    if (firstSlice < 0 || firstSlice + slices > w.referenceSlices) return 0;
    w.regionSlices = slices;
    w.regionFirstSlice = firstSlice;
    return 1;
}

// Replaces the default centres and scales, so it must come after Initialize, which resets them.
// The remembered costs were measured with the old geometry and are dropped.
int cRigidReg::Set4XYT(float targetCentreX, float targetCentreY, float referenceCentreX,
                       float referenceCentreY, float targetScaleX, float targetScaleY) {
    Working& w = state_;
    if (w.state == 0) return 0;
    w.targetCentreX = targetCentreX;
    w.targetCentreY = targetCentreY;
    w.referenceCentreX = referenceCentreX;
    w.referenceCentreY = referenceCentreY;
    w.targetScaleX = targetScaleX;
    w.targetScaleY = targetScaleY;
    ClearCache();
    w.state = 2;
    return 1;
}

// The arrays hold 6 start values, 6 flags, and 6 minima followed by 6 maxima. A null start or
// ranges keeps the stored values, but null flags free every parameter.
int cRigidReg::InitSearch(const double* start, const uint8_t* frozen, const float* ranges) {
    Working& w = state_;
    if (w.state == 0) return 0;
    if (start) std::copy(start, start + 6, w.start);
    if (ranges) std::copy(ranges, ranges + 12, w.ranges);
    if (frozen)
        std::copy(frozen, frozen + 6, w.frozen);
    else
        std::fill(std::begin(w.frozen), std::end(w.frozen), uint8_t(0));
    ClearCache();
    return 1;
}

// The typed entry points pass no packed neighbours, because their target can be any image.
bool cRigidReg::TransformCompare8(double& sum, int& count, const uint8_t* target,
                                  const uint8_t* reference, const RegImageGeometry& tg,
                                  const RegImageGeometry& rg, float shiftX, float shiftY,
                                  float angle, float scaleX, float scaleY, int x0, int y0,
                                  int width, int height) {
    return TransformCompare(sum, count, target, reference, tg, rg, shiftX, shiftY, angle, scaleX,
                            scaleY, x0, y0, width, height);
}

bool cRigidReg::TransformCompare16(double& sum, int& count, const uint16_t* target,
                                   const uint16_t* reference, const RegImageGeometry& tg,
                                   const RegImageGeometry& rg, float shiftX, float shiftY,
                                   float angle, float scaleX, float scaleY, int x0, int y0,
                                   int width, int height) {
    return TransformCompare(sum, count, target, reference, tg, rg, shiftX, shiftY, angle, scaleX,
                            scaleY, x0, y0, width, height);
}

bool cRigidReg::TransformCompareFloat(double& sum, int& count, const float* target,
                                      const float* reference, const RegImageGeometry& tg,
                                      const RegImageGeometry& rg, float shiftX, float shiftY,
                                      float angle, float scaleX, float scaleY, int x0, int y0,
                                      int width, int height) {
    return TransformCompare(sum, count, target, reference, tg, rg, shiftX, shiftY, angle, scaleX,
                            scaleY, x0, y0, width, height);
}

// Chooses the sample type by the width stored at Initialize and adds the active region. The
// pointers may address one slice inside the copies.
bool cRigidReg::Compare(double& sum, int& count, const uint8_t* target, const uint8_t* reference,
                        const RegImageGeometry& tg, const RegImageGeometry& rg, float shiftX,
                        float shiftY, float angle, float scaleX, float scaleY) const {
    const Working& w = state_;
    const int x0 = w.regionX0, y0 = w.regionY0, width = w.regionWidth, height = w.regionHeight;
    switch (w.bytesPerSample) {
    case 2:
        return TransformCompare16(sum, count, reinterpret_cast<const uint16_t*>(target),
                                  reinterpret_cast<const uint16_t*>(reference), tg, rg, shiftX,
                                  shiftY, angle, scaleX, scaleY, x0, y0, width, height);
    case 4:
        return TransformCompareFloat(sum, count, reinterpret_cast<const float*>(target),
                                     reinterpret_cast<const float*>(reference), tg, rg, shiftX,
                                     shiftY, angle, scaleX, scaleY, x0, y0, width, height);
    default:
        // The packed neighbours describe the engine's own single-slice target only.
        return TransformCompare(sum, count, target, reference, tg, rg, shiftX, shiftY, angle,
                                scaleX, scaleY, x0, y0, width, height,
                                target == w.target ? w.quads : nullptr);
    }
}

// The mean squared difference per region pixel at one pose, times the penalty factor. False means
// that there are no images, the comparison failed or nothing overlaps; `cost` is then unwritten.
bool cRigidReg::Cost(float& cost, float shiftX, float shiftY, float angle, float scaleX,
                     float scaleY, bool withScale, bool withPenalty) {
    const Working& w = state_;
    const float* lo = w.ranges;
    const float* hi = w.ranges + 6;
    float factor = 1.0f;
    // When no range is open, as with the zeros after a reset, the parameters are not bounded at
    // all.
    const bool open = hi[0] > lo[0] || hi[1] > lo[1] || hi[2] > lo[2] ||
                      (withScale && hi[3] > lo[3]);
    if (withPenalty && open) {
        // The parameters are the function's own copies. The image is compared at the clamped pose,
        // while the minimiser's point stays outside and pays through the factor.
        factor += Penalise(shiftX, lo[0], hi[0], 0.001f, 1.0f);
        factor += Penalise(shiftY, lo[1], hi[1], 0.001f, 1.0f);
        factor += Penalise(angle, lo[2], hi[2], 1e-5f, 10.0f);
        if (withScale) {
            factor += Penalise(scaleX, lo[3], hi[3], 1e-5f, 10.0f);
            factor += Penalise(scaleY, lo[4], hi[4], 1e-5f, 10.0f);
        }
    }
    if (!w.target || !w.reference) return false;

    // Transposed copies hold the slices as samples of one pixel, so a single pass compares them
    // all.
    const int spp = w.transposed ? w.targetSlices : 1;
    const RegImageGeometry rg{w.referenceWidth, w.referenceHeight,
                              w.transposed ? w.referenceSlices : 1, 0, w.referenceCentreX,
                              w.referenceCentreY, 1.0f, 1.0f};
    const RegImageGeometry tg{w.targetWidth, w.targetHeight, spp, 0, w.targetCentreX,
                              w.targetCentreY, w.targetScaleX, w.targetScaleY};
    double sum = 0.0;
    int count = 0;
    if (w.transposed || w.targetSlices < 2 || w.targetSlices != w.referenceSlices) {
        if (!Compare(sum, count, w.target, w.reference, tg, rg, shiftX, shiftY, angle, scaleX,
                     scaleY))
            return false;
    } else {
        const size_t tPlane = size_t(w.targetWidth) * size_t(w.targetHeight) * w.bytesPerSample;
        const size_t rPlane =
            size_t(w.referenceWidth) * size_t(w.referenceHeight) * w.bytesPerSample;
        // Every slice uses the same pose and region, so each call gives the same count and
        // overwriting it is enough. Only the sums are added up and then averaged over the slices.
        for (int z = 0; z < w.targetSlices; ++z) {
            double sliceSum = 0.0;
            if (!Compare(sliceSum, count, w.target + size_t(z) * tPlane,
                         w.reference + size_t(z) * rPlane, tg, rg, shiftX, shiftY, angle, scaleX,
                         scaleY))
                return false;
            sum += sliceSum;
        }
        sum /= w.targetSlices;
    }
    // No region pixel inside the target has no mean: a failed evaluation.
    if (count == 0) return false;
    cost = static_cast<float>(sum / count) * factor;
    return true;
}

// Turns the minimiser's vector into a full pose, and evaluates it only if neither the last pose
// nor the recent ones match.
double cRigidReg::CachedCost(const OptVector* v, bool withScale) {
    Working& w = state_;
    const int parameters = withScale ? 4 : 3;
    float p[4] = {float(w.start[0]), float(w.start[1]), float(w.start[2]), float(w.start[3])};
    int next = 0;
    // The vector holds only the free parameters, packed in order; frozen ones keep their start
    // value. With shift y frozen, data[1] is the angle.
    for (int k = 0; k < parameters; ++k)
        if (!w.frozen[k]) p[k] = float(v->data[next++]);
    // A last cost of 0 is not reused here; the lookup in w.recent follows instead.
    if (w.lastCost > 0.0f) {
        bool same = true;
        for (int k = 0; k < parameters && same; ++k)
            if (!w.frozen[k] && !(std::fabs(p[k] - w.lastParams[k]) < kCacheTolerance[k]))
                same = false;
        // A hit leaves lastParams untouched, so a chain of tiny steps is measured from one fixed
        // pose and cannot creep away from it.
        if (same) return w.lastCost;
    }
    float cost = 0.0f;
    if (!w.recent.Find(p, withScale, cost)) {
        // One scale serves both axes. Without it the scale is held at 1 whatever the start value
        // says.
        const bool ok = withScale ? Cost(cost, p[0], p[1], p[2], p[3], p[3], true, true)
                                  : Cost(cost, p[0], p[1], p[2], 1.0f, 1.0f, false, true);
        // A failure is not stored, so the same pose is evaluated again if it comes back.
        if (!ok) return kFailedCost;
        w.recent.Add(p, withScale, cost);
    }
    w.lastCost = cost;
    std::copy(p, p + 4, w.lastParams);
    return cost;
}

double cRigidReg::CostXYT(OptVector* v) { return CachedCost(v, false); }

double cRigidReg::CostXYTS(OptVector* v) { return CachedCost(v, true); }

// Runs the minimiser from the start values given to InitSearch, not from what `out` holds on
// entry. `ranges` only spreads the restarts; the bounds of the search are those from InitSearch.
// Returns 0 when every parameter is frozen, leaving all outputs untouched, or when the stop flag
// is found set before an attempt.
int cRigidReg::Search(std::string& log, float* out, int parameterCount, const float* ranges,
                      float* value, const std::atomic<int32_t>* stopFlag,
                      std::atomic<int32_t>* iterationProgress) {
    Working& w = state_;
    parameterCount = std::clamp(parameterCount, 1, 4);
    const bool withScale = parameterCount == 4;
    // Position of each parameter in the minimiser's vector, with 255 for a frozen one. Shift y
    // frozen out of three gives 0, 255, 1.
    uint8_t index[4] = {255, 255, 255, 255};
    int n = 0;
    for (int k = 0; k < parameterCount; ++k)
        if (!w.frozen[k]) index[k] = static_cast<uint8_t>(n++);
    if (n == 0) return 0;

    // Kept apart because the restarts write new values into w.start, while their offsets are
    // measured from the first start.
    double initial[4];
    std::copy(w.start, w.start + 4, initial);
    for (int k = 0; k < parameterCount; ++k) out[k] = float(initial[k]);
    OptVector vector = AllocOptVector(n);
    for (int k = 0; k < parameterCount; ++k)
        if (index[k] != 255) vector.data[index[k]] = initial[k];

    auto line = [&](const float* p) {
        std::string s;
        for (int k = 0; k < parameterCount; ++k) s += FormatC(k ? ", %.6f" : "%.6f", p[k]);
        return s;
    };
    const OptCostFunction cost = [this, withScale](OptVector* v) {
        return CachedCost(v, withScale);
    };
    float best[4] = {};
    float bestCost = 0.0f;
    int iterations = 0;
    int result = 1;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // A restart is worthwhile only if the attempt before it ended without an iteration.
        if (attempt > 0 && iterations >= 1) break;
        if (stopFlag != nullptr && stopFlag->load() > 0) {
            log = "user cancel.";
            result = 0;
            break;
        }
        if (attempt > 0) {
            for (int k = 0; k < parameterCount; ++k) {
                double start = initial[k];
                // The test for k < 3 comes before ranges[k], because callers pass three ranges
                // even when the scale is searched. Draws of 0 and 32767 give -range and +range; a
                // draw of 41 with range 50 gives about -49.87.
                if (k < 3 && index[k] != 255 && ranges[k] > 0)
                    start = start + RestartDraw() * 2.0 * ranges[k] / 32767.0 - ranges[k];
                out[k] = float(start);
                w.start[k] = start;
                if (index[k] != 255) vector.data[index[k]] = start;
            }
        }
        // Each attempt gets a fresh direction set and the full iteration cap, since the minimiser
        // changes both.
        OptMatrix directions = AllocOptMatrix(n);
        iterations = kIterationCap;
        double attemptCost = 0.0;
        PowellMinimize(&vector, &directions, kTolerance, &iterations, &attemptCost, cost,
                       stopFlag, iterationProgress);
        FreeOptMatrix(&directions);
        // Frozen parameters have no place in the vector and are reported at their first start
        // value.
        for (int k = 0; k < parameterCount; ++k)
            out[k] = index[k] != 255 ? float(vector.data[index[k]]) : float(initial[k]);

        const std::string values = line(out);
        if (attempt == 0)
            log = FormatC("\nIterations: %d; (", iterations) + values + ")->";
        else
            log += FormatC("Iterations: %d; (", iterations) + values + ")->";
        log += "  (" + values + FormatC("). Value: %.6f. \n", attemptCost);

        const float c = static_cast<float>(attemptCost);
        // The first attempt always counts as the best so far. A worse restart is undone by copying
        // the best pose back, so `out` and `value` belong together after each attempt.
        if (attempt == 0 || c < bestCost) {
            std::copy(out, out + parameterCount, best);
            bestCost = c;
            if (value) *value = c;
            // A cost this close to 0 leaves nothing to improve.
            if (c < 1e-6f) break;
        } else if (c > bestCost) {
            std::copy(best, best + parameterCount, out);
            if (value) *value = bestCost;
        }
    }
    // The loop is left by break rather than return, so that the vector is freed here.
    FreeOptVector(&vector);
    return result;
}

// Searches shift and angle with the scale held at 1. The references are overwritten even on a
// cancel, with the start values if no attempt has run.
int cRigidReg::RegXYT(std::string& log, float& shiftX, float& shiftY, float& angle, int rangeX,
                      int rangeY, float angleRange, float* value,
                      const std::atomic<int32_t>* stopFlag,
                      std::atomic<int32_t>* iterationProgress) {
    float out[3] = {shiftX, shiftY, angle};
    const float ranges[3] = {float(rangeX), float(rangeY), angleRange};
    const int result = Search(log, out, 3, ranges, value, stopFlag, iterationProgress);
    shiftX = out[0];
    shiftY = out[1];
    angle = out[2];
    return result;
}

// As RegXYT with one common scale as fourth parameter. The scale is bounded by the ranges from
// InitSearch and is not moved by restarts.
int cRigidReg::RegXYTS(std::string& log, float& shiftX, float& shiftY, float& angle,
                       float& scale, int rangeX, int rangeY, float angleRange, float /*scaleRange*/,
                       float* value, const std::atomic<int32_t>* stopFlag,
                       std::atomic<int32_t>* iterationProgress) {
    float out[4] = {shiftX, shiftY, angle, scale};
    const float ranges[3] = {float(rangeX), float(rangeY), angleRange};
    const int result = Search(log, out, 4, ranges, value, stopFlag, iterationProgress);
    shiftX = out[0];
    shiftY = out[1];
    angle = out[2];
    scale = out[3];
    return result;
}

// Offers the integer sum as the float result when both must agree. 258 differences of 255 add up
// to 16776450 and pass; one more gives 16841475 and is refused, leaving `result` unwritten.
bool ExactSquaredSum(uint64_t exact, unsigned n, bool mean, float& result) {
    // Single precision holds every whole number below 2^24, so while the squares add up to less
    // than that, no partial sum of the one-by-one float addition is ever rounded.
    if (exact >= (uint64_t(1) << 24)) return false;
    const float sum = float(exact);
    result = mean && n > 0 ? sum / float(n) : sum;
    return true;
}

// With `mean` the sum is divided by n, except that n = 0 gives 0.
bool SumSquaredDiff8(float& result, const uint8_t* a, const uint8_t* b, unsigned n, bool mean) {
    SumSquared(result, a, b, n, mean);
    return true;
}

// Differences of 4096 or more exceed the exact limit with a single square, so these samples fall
// back to the float loop much sooner than 8-bit ones.
bool SumSquaredDiff16(float& result, const uint16_t* a, const uint16_t* b, unsigned n,
                      bool mean) {
    SumSquared(result, a, b, n, mean);
    return true;
}
