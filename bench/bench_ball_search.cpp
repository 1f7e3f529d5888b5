// The ball search's full scan of one working image (bench/ball_scan_image.h: three balls and
// 200 specks on 1024 x 1024), as the search runs it on a projection without known centres.
// bench/peers_ball_search.py runs this program beside scipy.ndimage's labelling and OpenCV's
// connected components on the same image.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "bench/ball_scan_image.h"
#include "scantools/engine/ball_scan.h"

namespace {

void FullScan(benchmark::State& state) {
    const std::vector<uint8_t> source = bench::BallScanImage();
    const int n = bench::kBallImageSize;
    BallImage work(n, n, 1);
    BallSearchLimits limits;
    limits.radius = 20;
    limits.minPixels = 600;
    limits.maxPixels = 2400;
    int balls = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int y = 0; y < n; ++y)
            std::copy_n(source.data() + static_cast<size_t>(y) * n, n, work.rows[y]);
        std::string found, details;
        state.ResumeTiming();
        balls = ScanForBalls(work, limits, false, found, details);
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["balls"] = balls;
}

}  // namespace

BENCHMARK(FullScan)->Name("ball_search/full_scan_1024")->Unit(benchmark::kMillisecond);
