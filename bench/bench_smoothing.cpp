// The smoothing filters on a 2048 x 2048 16-bit image, as the savers call them (CImg::Smooth),
// beside a plain loop that reads and writes the image once: the ratio filter / baseline says how
// many image passes of memory time a filter costs. bench/peers_smoothing.py runs this program
// together with scipy and OpenCV on an image of the same size.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/random_image.h"
#include "core/CImg.h"

namespace {

constexpr int kSize = bench::kImageSize;

using Image = CImg<unsigned short, float>;

const Image& Source() { return bench::RandomImage16(); }

void Baseline(benchmark::State& state) {
    Image img(Source());
    Image out(kSize, kSize, 4);
    for (auto _ : state) {
        for (int y = 0; y < kSize; ++y) {
            const unsigned short* in = img.rows[y];
            unsigned short* to = out.rows[y];
            for (int x = 0; x < kSize; ++x) to[x] = in[x];
        }
        benchmark::DoNotOptimize(out.rows[kSize - 1][kSize - 1]);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSize * kSize * 2 * 2);
}

// Each run filters a fresh copy of the source, so every run sees the same content.
void Filter(benchmark::State& state, int type, int n) {
    Image img(Source());
    for (auto _ : state) {
        state.PauseTiming();
        img = Source();
        state.ResumeTiming();
        img.Smooth(type, n);
        benchmark::DoNotOptimize(img.rows[kSize / 2][kSize / 2]);
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(Baseline)->Name("baseline/read_write")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Filter, box3, 0, 1)->Name("box3")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Filter, box5, 0, 2)->Name("box5")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Filter, median3, 1, 1)->Name("median3")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Filter, median5, 1, 2)->Name("median5")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Filter, gauss3, 2, 0)->Name("gauss3")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Filter, gauss5, 3, 0)->Name("gauss5")->Unit(benchmark::kMillisecond);
