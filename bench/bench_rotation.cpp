// Turning a 2048 x 2048 16-bit image (CImg::Rotate) and taking the turned row and column through
// a point (CImg::GetRotatedRowColumn), each beside a plain loop that moves the same bytes:
//  - baseline/rotate_traffic: the image copied to a working image and back (what Rotate reads
//    and writes: one working copy, one pass of output);
//  - baseline/row_column: row y and column x copied out unturned (what the turned row and
//    column read and write);
//  - reference/image_copy: one copy of the whole image, the cost a working copy per turned row
//    would add.
// The ratio turned / baseline says how close to plain memory traffic each operation runs.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/random_image.h"
#include "core/CImg.h"

namespace {

constexpr int kSize = bench::kImageSize;

using Image = CImg<unsigned short, float>;

const Image& Source() { return bench::RandomImage16(); }

void CopyImage(const Image& from, Image& to) {
    for (int y = 0; y < kSize; ++y) {
        const unsigned short* in = from.rows[y];
        unsigned short* out = to.rows[y];
        for (int x = 0; x < kSize; ++x) out[x] = in[x];
    }
}

void RotateTraffic(benchmark::State& state) {
    Image img(Source());
    Image work(kSize, kSize, 4);
    for (auto _ : state) {
        CopyImage(img, work);
        CopyImage(work, img);
        benchmark::DoNotOptimize(img.rows[kSize - 1][kSize - 1]);
        benchmark::ClobberMemory();
    }
}

void Rotate(benchmark::State& state, int interpolate) {
    Image img(Source());
    for (auto _ : state) {
        state.PauseTiming();
        img = Source();
        state.ResumeTiming();
        img.Rotate(30.0, interpolate, 1, 1.0f, false, nullptr, false);
        benchmark::DoNotOptimize(img.rows[kSize / 2][kSize / 2]);
        benchmark::ClobberMemory();
    }
}

void RowColumnTraffic(benchmark::State& state) {
    const Image& img = Source();
    std::vector<unsigned short> row(kSize), column(kSize);
    int y = 0;
    for (auto _ : state) {
        y = (y + 97) % kSize;
        const unsigned short* in = img.rows[y];
        for (int x = 0; x < kSize; ++x) row[x] = in[x];
        for (int i = 0; i < kSize; ++i) column[i] = img.rows[i][y];
        benchmark::DoNotOptimize(row.data());
        benchmark::DoNotOptimize(column.data());
        benchmark::ClobberMemory();
    }
}

void RowColumn(benchmark::State& state, int interpolate) {
    const Image& img = Source();
    std::vector<unsigned short> row(kSize), column(kSize);
    int y = 0;
    for (auto _ : state) {
        y = (y + 97) % kSize;
        img.GetRotatedRowColumn(30.0, kSize - 1 - y, y, row.data(), column.data(), interpolate, 1,
                                false);
        benchmark::DoNotOptimize(row.data());
        benchmark::DoNotOptimize(column.data());
        benchmark::ClobberMemory();
    }
}

void ImageCopy(benchmark::State& state) {
    Image work(kSize, kSize, 4);
    for (auto _ : state) {
        CopyImage(Source(), work);
        benchmark::DoNotOptimize(work.rows[kSize - 1][kSize - 1]);
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(RotateTraffic)->Name("baseline/rotate_traffic")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Rotate, bilinear, 1)->Name("rotate/bilinear")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Rotate, nearest, 0)->Name("rotate/nearest")->Unit(benchmark::kMillisecond);
BENCHMARK(RowColumnTraffic)->Name("baseline/row_column")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RowColumn, bilinear, 1)
    ->Name("row_column/bilinear")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RowColumn, nearest, 0)->Name("row_column/nearest")->Unit(benchmark::kMicrosecond);
BENCHMARK(ImageCopy)->Name("reference/image_copy")->Unit(benchmark::kMicrosecond);
