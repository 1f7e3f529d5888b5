// The image window's rendering of a 1024 x 1024 16-bit slice and its four-channel blend, each
// beside a plain loop that does the least the same output needs:
//  - baseline/table_map: every pixel looked up in a ready 65536-entry table (what any rendering of
//    a window must do per pixel);
//  - slice/*: SetSliceData with its SetDisplayWindow, linear and gamma 70, straight and
//    transposed (copy, window table built for the call, mapping);
//  - slice/rotation_preview: one SetDisplayWindow of a rotation drag (mapping, then the turn);
//  - baseline/blend_sum: four channels summed as table colours times weights into a float
//    accumulator, then written as bytes;
//  - blend/*: ComposeDisplay of the same four channels, plain and with a turned overlay.
// A 60 Hz frame is 16.7 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench/random_image.h"
#include "display/engine/ImageWindowModel.h"
#include "display/engine/display_window_table.h"

namespace {

// Side in pixels of the square slice, used as both width and height throughout, so every buffer
// here holds 1024 x 1024 = 1,048,576 pixels per channel.
constexpr int kSize = 1024;

// Built once, on the first call, and then shared, so the cost of making it falls outside the timed
// loops that pass it on. The rows are copied one after another without padding: pixel (3, 2) lies
// at 2 * 1024 + 3 = 2051. The random image must be at least 1024 x 1024.
const std::vector<uint16_t>& Slice() {
    static const std::vector<uint16_t> slice = [] {
        const auto& image = bench::RandomImage16();
        std::vector<uint16_t> s(static_cast<size_t>(kSize) * kSize);
        for (int y = 0; y < kSize; ++y)
            std::copy_n(image.rows[y], kSize, s.data() + static_cast<size_t>(y) * kSize);
        return s;
    }();
    return slice;
}

// The table is built before the timed loop, so only the lookups count. A 16-bit pixel can't index
// past the table's 65536 entries, which is why the loop needs no range check.
void TableMap(benchmark::State& state) {
    std::vector<uint8_t> table(kWindowTable16), out(static_cast<size_t>(kSize) * kSize);
    BuildWindowTable16(table.data(), 1000, 60000, 50, LinearRounding::Truncate);
    const uint16_t* in = Slice().data();
    for (auto _ : state) {
        for (size_t i = 0; i < out.size(); ++i) out[i] = table[in[i]];
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

// Runs before timing starts, so creating the 8-bit bitmap and the display image is not part of any
// slice figure.
void PrepareSliceWindow(ImageWindowModel& win) {
    win.dib.Create({kSize, kSize}, 8, 0, 0, 255, -1, -1, 50, 0, nullptr);
    win.CreateDisplayImage(2);
}

void SliceDisplay(benchmark::State& state, int gamma, int transpose) {
    ImageWindowModel win;
    PrepareSliceWindow(win);
    for (auto _ : state) {
        win.SetSliceData(Slice().data(), kSize, kSize, kSize, 2, 1000, 60000, transpose,
                         static_cast<uint8_t>(gamma));
        benchmark::DoNotOptimize(win.dib.GetBits());
        benchmark::ClobberMemory();
    }
}

// The slice is handed over once, before the loop, because SetDisplayWindow is given no pixels and
// works on what the window already has.
void RotationPreview(benchmark::State& state) {
    ImageWindowModel win;
    PrepareSliceWindow(win);
    win.SetSliceData(Slice().data(), kSize, kSize, kSize, 2, 1000, 60000, 0, 50);
    float angle = 5;
    for (auto _ : state) {
        win.SetDisplayWindow(1000, 60000, 50, angle);
        // A new angle on each pass (5, 5.25, 5.5, ...) keeps a pass from asking for the same turn
        // as the one before it.
        angle += 0.25f;
        benchmark::DoNotOptimize(win.dib.GetBits());
        benchmark::ClobberMemory();
    }
}

// Channel 0 is the slice itself; channels 1 to 3 are it times 3, 5 and 7, wrapped to 16 bits:
// 30000 in channel 1 becomes 90000 - 65536 = 24464. The pointers stay valid because the vectors
// they point into are static too.
const void* const* Channels() {
    static const std::vector<std::vector<uint16_t>> channels = [] {
        std::vector<std::vector<uint16_t>> c(4, Slice());
        for (int k = 1; k < 4; ++k)
            for (auto& v : c[k]) v = static_cast<uint16_t>(v * (2 * k + 1));
        return c;
    }();
    static const void* pointers[4] = {channels[0].data(), channels[1].data(), channels[2].data(),
                                      channels[3].data()};
    return pointers;
}

// Channels 0 and 1 are loaded with 0 as the next-to-last argument, channels 2 and 3 with 1.
void PrepareBlendWindow(ImageWindowModel& win) {
    win.dib.Create({kSize, kSize}, 24, 0, 0, 255, -1, -1, 50, 0, nullptr);
    win.bRgb = 1;
    win.LoadChannels(2, kSize, kSize, 2, Channels(), nullptr, 0, 0);
    win.LoadChannels(2, kSize, kSize, 2, Channels() + 2, nullptr, 1, 0);
    for (int c = 1; c <= 2; ++c) {
        // The first argument differs for all four channels: 2 and 3 here, 4 and 5 in the call
        // below.
        win.SetChannelScheme(c + 1, nullptr, c, 0);
        win.SetChannelScheme(c + 3, nullptr, c, 1);
        win.SetChannelWindow(1000, 60000, 0, 255, c, 50, 0, nullptr);
        win.SetChannelWindow(1000, 60000, 0, 255, c, 50, 1, nullptr);
    }
}

void BlendSum(benchmark::State& state) {
    const size_t pixels = static_cast<size_t>(kSize) * kSize;
    std::vector<float> accumulator(pixels * 3);
    std::vector<uint8_t> table(kWindowTable16), out(pixels * 3);
    BuildWindowTable16(table.data(), 1000, 60000, 50, LinearRounding::Nearest);
    // Each entry is at most 255 * 0.25 = 63.75, so four channels sum to at most 255. For k = 1, i
    // = 100, s = 2: 400 & 255 = 144, giving 36.
    float colours[4][256][3];
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 256; ++i)
            for (int s = 0; s < 3; ++s)
                colours[k][i][s] = static_cast<float>((i * (s + k + 1)) & 255) * 0.25f;
    for (auto _ : state) {
        // Without this reset, sums would carry over from pass to pass and saturate the output.
        std::fill(accumulator.begin(), accumulator.end(), 0.0f);
        for (int k = 0; k < 4; ++k) {
            const auto* in = static_cast<const uint16_t*>(Channels()[k]);
            float* acc = accumulator.data();
            for (size_t i = 0; i < pixels; ++i, acc += 3) {
                const float* c = colours[k][table[in[i]]];
                acc[0] += c[0];
                acc[1] += c[1];
                acc[2] += c[2];
            }
        }
        // Adding 0.5 before the truncating cast rounds to nearest. A sum of 200 gives 300 and is
        // capped at 255; sums are never negative, so no lower limit is needed.
        for (size_t i = 0; i < pixels * 3; ++i)
            out[i] =
                static_cast<uint8_t>(std::min(255, static_cast<int>(accumulator[i] * 1.5f + 0.5f)));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

// Both variants share the same setup and differ only in the overlay terms, so the gap between
// their times is the cost of the turned overlay.
void Blend(benchmark::State& state, bool turned) {
    ImageWindowModel win;
    PrepareBlendWindow(win);
    const float overlay[kOverlayTerms] = {3.5f, -2.0f, 7.0f, 1.02f, 0.98f};
    if (turned) std::copy_n(overlay, kOverlayTerms, win.xfOverlay);
    for (auto _ : state) {
        float scale = 0;
        win.ComposeDisplay(2, 0, &scale, 0, 0, 0, 50, nullptr, nullptr);
        benchmark::DoNotOptimize(win.dib.GetBits());
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(TableMap)->Name("baseline/table_map")->Unit(benchmark::kMillisecond)->UseRealTime();
// The captured values are gamma, then transpose. Wall-clock time is used for all benchmarks here,
// so the figures can be set against a frame's duration even if work runs on other threads.
BENCHMARK_CAPTURE(SliceDisplay, linear, 50, 0)
    ->Name("slice/linear")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(SliceDisplay, gamma, 70, 0)
    ->Name("slice/gamma70")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(SliceDisplay, linear_t, 50, 1)
    ->Name("slice/linear_transposed")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(SliceDisplay, gamma_t, 70, 1)
    ->Name("slice/gamma70_transposed")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(RotationPreview)
    ->Name("slice/rotation_preview")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BlendSum)->Name("baseline/blend_sum")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Blend, plain, false)
    ->Name("blend/four_channels")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Blend, turned, true)
    ->Name("blend/four_channels_turned_overlay")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
