/*
 * Finds a place for the gating ROI on each benchmark by looking for the image area that changes
 * most between the frames of a rotation step. For one benchmark, the frame differences of up to
 * four steps are summed into a map, the map is scaled to 16 bits and cleared of its background,
 * and a weighted window slides over it to find the largest sum. SearchGatingRoiTrack runs this in
 * benchmark order, which matters because a failed benchmark takes over its predecessor's position.
 * Stop is polled before each step and each window row, and a stopped benchmark keeps the position
 * it had.
 */
#include "scantools/engine/roi_search.h"

#include <algorithm>
#include <new>
#include <vector>

#include "document/engine/slice_block_reader.h"
#include "formats/pixel_conversions.h"
#include "platform/c_locale.h"

// Adds to `map` without clearing it, so the caller zeroes it before the first pair. Values 110 and
// 100 add 10 * 10 / 100 = 1, while 105 and 100 add 25 / 100 = 0, so small differences vanish in
// the integer division.
void AddFrameDifference(const uint16_t* a, const uint16_t* b, int32_t width, int32_t height,
                        float* map) {
    for (int32_t r = 2; r < height - 2; ++r) {
        const size_t in = static_cast<size_t>(r) * width;
        // Turns the bottom-up frame over: with 128 rows, frame row 2 goes to map row 125.
        float* out = map + static_cast<size_t>(height - 1 - r) * width;
        for (int32_t c = 2; c < width - 2; ++c) {
            const uint32_t p = a[in + c], q = b[in + c];
            const uint32_t low = std::min(p, q), d = p > q ? p - q : q - p;
            // d * d fits 32 bits for 16-bit values.
            if (low != 0) out[c] += static_cast<float>(d * d / low);
        }
    }
}

bool ThresholdDifferenceMap(const float* map, int32_t width, int32_t height, uint16_t* out) {
    float maximum = 0, minimum = 0;
    FindMinMax(map, width, height, &maximum, &minimum, nullptr, nullptr);
    if (FloatToUShort(map, out, width, height, maximum, 0, nullptr) != 0) return false;
    const size_t count = static_cast<size_t>(width) * height;
    uint32_t histogram[256] = {};
    for (size_t i = 0; i < count; ++i) ++histogram[out[i] >> 8];
    // Among equally full bins max_element returns the first, so a tie goes to the darker one.
    const int mode = static_cast<int>(std::max_element(histogram, histogram + 256) - histogram);
    // A low mode is doubled to clear more of the background: mode 10 gives 20 * 256 = 5120, but
    // mode 40 gives 40 * 256 = 10240. With mode 0 the floor is 0 and nothing is cleared.
    const uint32_t floor = static_cast<uint32_t>(mode < 30 ? 2 * mode : mode) * 256;
    for (size_t i = 0; i < count; ++i)
        if (out[i] < floor) out[i] = 0;
    return true;
}

bool FindMovingWindow(const uint16_t* map, int32_t width, int32_t height, int32_t roiWidth,
                      int32_t roiHeight, BlockReadProgress* progress, int32_t& x, int32_t& y) {
    x = y = 0;
    const int32_t cx = roiWidth / 2, cy = roiHeight / 2;
    // Window corners stay half a ROI inside the map. For width 128 and ROI width 20, cx is 10 and
    // columnEnd 98, so the left edge runs over columns 10 to 97. A ROI too large for any corner
    // leaves (0, 0).
    const int32_t rowEnd = height - roiHeight - cy, columnEnd = width - roiWidth - cx;
    if (rowEnd <= cy || columnEnd <= cx) return progress == nullptr || !progress->Stopped();
    const auto columns = static_cast<size_t>(columnEnd - cx);
    // The kernel is a row weight times a column mask (columns 1 .. 2cx - 1 but the centre) plus
    // its centre: each map row's masked sums over the windows' columns, from prefix sums.
    std::vector<double> masked(static_cast<size_t>(height) * columns, 0.0);
    std::vector<double> prefix(static_cast<size_t>(width) + 1);
    // With cx 0 the formula below would subtract the centre pixel twice and turn negative, so the
    // masked sums stay 0.
    if (cx >= 1) {
        for (int32_t row = 0; row < height; ++row) {
            const uint16_t* m = map + static_cast<size_t>(row) * width;
            prefix[0] = 0;
            for (int32_t j = 0; j < width; ++j) prefix[j + 1] = prefix[j] + m[j];
            double* out = masked.data() + static_cast<size_t>(row) * columns;
            for (size_t k = 0; k < columns; ++k) {
                const size_t c = static_cast<size_t>(cx) + k;
                // Sums columns c + 1 to c + 2cx - 1 and takes out the centre column c + cx. The
                // sums are whole numbers far below the limit of a double's precision, so the
                // subtraction is exact.
                out[k] = prefix[c + 2 * cx] - prefix[c + 1] - m[c + cx];
            }
        }
    }
    std::vector<double> sums(columns);
    double best = 0;
    for (int32_t r = cy; r < rowEnd; r += 2) {
        if (progress != nullptr && progress->Stopped()) return false;
        const uint16_t* centre = map + static_cast<size_t>(r + cy) * width + cx;
        // The centre row contributes only its centre pixel, with weight 1. `centre` already starts
        // at column cx, so adding cx + k reaches the centre column of window k.
        for (size_t k = 0; k < columns; ++k) sums[k] = centre[cx + k];
        // Rows weigh less with their distance from the centre: 1 for the nearest, 1/2 for the
        // next, and down to 1/9 for a ROI height of 20. Using the prepared row sums, a pair of
        // rows costs one addition per window, not one per pixel.
        for (int32_t d = 1; d < cy; ++d) {
            const double weight = 1.0 / d;
            const double* above = masked.data() + static_cast<size_t>(r + cy - d) * columns;
            const double* below = masked.data() + static_cast<size_t>(r + cy + d) * columns;
            for (size_t k = 0; k < columns; ++k) sums[k] += weight * (above[k] + below[k]);
        }
        // The strict comparison keeps the first of equal sums, the topmost and then the leftmost
        // window.
        for (size_t k = 0; k < columns; ++k)
            if (sums[k] > best) {
                best = sums[k];
                x = cx + static_cast<int32_t>(k);
                y = r;
            }
    }
    return true;
}

// Aims at two steps before the benchmark, one after it and its own, moved inward at the ends. With
// 60 steps, step 10 starts at 8, step 1 at 0 and step 59 at 56. Fewer than four steps start at 0.
int32_t FirstSearchStep(int32_t step, int32_t steps) {
    const int32_t first = step == 0 ? 0 : step == steps - 1 ? steps - 4 : step - 2;
    return std::max(0, std::min(first, steps - 4));
}

namespace {

enum class BenchmarkOutcome { Placed, Failed, Stopped };

// Keeps references to the caller's objects, which must outlive it, and reuses its buffers from one
// benchmark to the next.
class RoiSearch {
public:
    RoiSearch(GatingRoiTrack& track, const ListmodeNames& names, GatingFrameReader& reader,
              BlockReadProgress* progress)
        : track_(track), names_(names), reader_(reader), progress_(progress) {}

    BenchmarkOutcome Search(int32_t benchmark);

private:
    GatingRoiTrack& track_;
    const ListmodeNames& names_;
    GatingFrameReader& reader_;
    BlockReadProgress* progress_;
    std::vector<float> map_;
    std::vector<uint16_t> map16_;
    std::vector<uint16_t> frames_;
};

BenchmarkOutcome RoiSearch::Search(int32_t benchmark) {
    const int32_t width = track_.nProjWidth, height = track_.nProjHeight;
    const int32_t frameCount = track_.nFramesPerStep;
    const size_t pixels = static_cast<size_t>(width) * height;
    // The map must start at zero for every benchmark because differences are added to it; the
    // other two buffers are overwritten.
    map_.assign(pixels, 0.0f);
    map16_.resize(pixels);
    frames_.resize(pixels * static_cast<size_t>(frameCount));
    const int32_t first = FirstSearchStep(track_.pBenchmarkStep[benchmark], track_.nSteps);
    const int32_t passes = std::min(4, track_.nSteps);
    for (int32_t pass = 0; pass < passes; ++pass) {
        if (progress_ != nullptr) {
            if (progress_->Stopped()) return BenchmarkOutcome::Stopped;
            // Every benchmark counts as four passes: pass 2 of benchmark 1 out of 5 gives (2 + 4)
            // * 100 / 20 = 30 percent.
            const int percent =
                static_cast<int>((pass + 4 * benchmark) * 100 / (4 * track_.nBenchmarks));
            progress_->SetPos(percent);
            progress_->SetText(FormatC(
                "Configure ROI automatically(%d%%). Interrupt for manual adjustment ...", percent));
        }
        for (int32_t f = 0; f < frameCount; ++f) {
            std::string reason;
            if (!reader_.Read(ListmodeFrameName(names_, first + pass, f), width, height, nullptr,
                              nullptr, frames_.data() + pixels * static_cast<size_t>(f), reason))
                return BenchmarkOutcome::Failed;
        }
        // Compares each pair of frames within one step once, six pairs for four frames. Frames of
        // different steps are never compared, so the rotation itself does not count as movement. A
        // single frame yields no pair and leaves the map unchanged.
        for (int32_t j = 0; j < frameCount; ++j)
            for (int32_t k = j + 1; k < frameCount; ++k)
                AddFrameDifference(frames_.data() + pixels * static_cast<size_t>(j),
                                   frames_.data() + pixels * static_cast<size_t>(k), width, height,
                                   map_.data());
    }
    if (!ThresholdDifferenceMap(map_.data(), width, height, map16_.data()))
        return BenchmarkOutcome::Failed;
    int32_t x = 0, y = 0;
    if (!FindMovingWindow(map16_.data(), width, height, track_.nRoiWidth, track_.nRoiHeight,
                          progress_, x, y))
        return BenchmarkOutcome::Stopped;
    // Positions are written only here, after everything succeeded, so a failed or stopped search
    // leaves the benchmark's old position for the caller.
    track_.pRoiX[benchmark] = x;
    track_.pRoiY[benchmark] = y;
    return BenchmarkOutcome::Placed;
}

}  // namespace

bool SearchGatingRoiTrack(GatingRoiTrack& track, const ListmodeNames& names,
                          GatingFrameReader& reader, BlockReadProgress* progress,
                          const std::function<void(int32_t benchmark)>& shown) {
    // False here means only that nobody stopped the search; no position is touched and `shown` is
    // not called.
    if (track.nBenchmarks < 1 || !track.pRoiX || !track.pRoiY || !track.pBenchmarkStep ||
        track.nProjWidth < 1 || track.nProjHeight < 1 || track.nSteps < 1)
        return false;
    RoiSearch search(track, names, reader, progress);
    for (int32_t u = 0; u < track.nBenchmarks; ++u) {
        BenchmarkOutcome outcome = BenchmarkOutcome::Failed;
        try {
            outcome = search.Search(u);
        } catch (const std::bad_alloc&) {
            outcome = BenchmarkOutcome::Failed;
        }
        if (outcome == BenchmarkOutcome::Stopped) return true;
        if (outcome == BenchmarkOutcome::Failed) {
            // The predecessor is already final, so a run of failures repeats the last position
            // found. If the first benchmark fails at width 128, it goes to column 42.
            track.pRoiX[u] = u == 0 ? track.nProjWidth / 3 : track.pRoiX[u - 1];
            track.pRoiY[u] = u == 0 ? track.nProjHeight / 3 : track.pRoiY[u - 1];
        }
        // Also called for a benchmark that got a fallback position, but not for the one at which
        // the search was stopped.
        if (shown) shown(u);
    }
    return false;
}
