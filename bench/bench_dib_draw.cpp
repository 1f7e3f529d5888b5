// Painting a 1024 x 1024 8-bit CDib into a window's off-screen bitmap (32-bit premultiplied, what
// CMyMemDC paints into), beside a plain blit of the same bytes in the same run:
//  - baseline/blit: the bitmap's rows as an indexed QImage drawn at 1:1 without a transform (Qt
//    turns the indices into colours and copies; the picture comes out upside down);
//  - reference/flipped_blit: the same image drawn through a vertical flip, as the rows must be
//    turned upright, which sends Qt down its transformed path;
//  - reference/blit_32bit: a 32-bit picture of the same size drawn at 1:1, nothing but a copy of
//    rows, the least a paint can cost;
//  - draw/*: CDib::Draw at 1:1, shrunk to fit a 512 x 512 window, a 512 x 512 part grown 2 x, and
//    a 24-bit bitmap at 1:1.
// Each draw reports "x_blit", its time over the blit's (the target at 1:1 is 2 or less).
// Shrinking a plane into a window (2048^2 -> 500^2, 4096^2 -> 1000^2): baseline/scaled_* draws the
// bitmap's bytes as an indexed QImage scaled into the target rectangle (Qt's plain, unsmoothed
// scaling), shrink/* is CDib::Draw of the same bitmap averaging every source pixel; each shrink
// reports "x_scaled", its time over its baseline's (the target is 2 or less).
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <chrono>
#include <random>

#include "display/engine/CDib.h"

namespace {

constexpr int kSide = 1024;

double& BlitSeconds() {
    static double seconds = 0;
    return seconds;
}

const CDib& Bitmap(int bitCount, int side = kSide) {
    static CDib dibs[4];
    CDib& dib = dibs[(bitCount == 8 ? 0 : 1) + (side == kSide ? 0 : side == 2048 ? 2 : 3)];
    if (!dib.GetBits()) {
        dib.Create({side, side}, bitCount, 12, 0, 255, -1, -1, 50, 0, nullptr);
        std::mt19937 rng(kSide);
        for (uint32_t i = 0; i < dib.GetImageSize(); ++i)
            dib.GetBits()[i] = static_cast<uint8_t>(rng());
    }
    return dib;
}

// The 8-bit bitmap's rows and colour table as a QImage over the same bytes.
QImage IndexedView(int side = kSide) {
    const CDib& dib = Bitmap(8, side);
    QImage view(dib.GetBits(), side, side, dib.GetBytesPerLine(), QImage::Format_Indexed8);
    QList<QRgb> colors;
    for (int i = 0; i < dib.GetPaletteSize(); ++i) {
        const RGBQUAD& q = dib.GetColorTable()[i];
        colors.append(qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue));
    }
    view.setColorTable(colors);
    return view;
}

// One window for every benchmark, made before any picture. A row copy slows down about tenfold
// when its source lies just below its destination at the same offset within a page (the loads
// wait on the stores they seem to overlap), so pictures made before the window would time the
// addresses the allocator happened to give instead of the drawing.
QImage& Window() {
    static QImage window = [] {
        QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        return image;
    }();
    return window;
}

template <typename Paint>
double Run(benchmark::State& state, Paint paint) {
    QImage& window = Window();
    QPainter painter(&window);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        paint(painter);
        benchmark::DoNotOptimize(window.constBits());
        benchmark::ClobberMemory();
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
    return elapsed.count() / static_cast<double>(state.iterations());
}

void Report(benchmark::State& state, double seconds) {
    if (BlitSeconds() > 0) state.counters["x_blit"] = seconds / BlitSeconds();
}

void BM_Blit(benchmark::State& state) {
    Window();
    const QImage view = IndexedView();
    BlitSeconds() = Run(state, [&](QPainter& p) { p.drawImage(0, 0, view); });
}

void BM_FlippedBlit(benchmark::State& state) {
    const QImage view = IndexedView();
    Report(state, Run(state, [&](QPainter& p) {
               p.save();
               p.translate(0, kSide);
               p.scale(1, -1);
               p.drawImage(0, 0, view);
               p.restore();
           }));
}

void BM_Blit32(benchmark::State& state) {
    QImage picture(kSide, kSide, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    Report(state, Run(state, [&](QPainter& p) { p.drawImage(0, 0, picture); }));
}

void BM_Draw(benchmark::State& state, int bitCount, SIZE dest, SIZE source) {
    const CDib& dib = Bitmap(bitCount);
    Report(state, Run(state, [&](QPainter& p) { dib.Draw(p, {0, 0}, dest, {0, 0}, source); }));
}

double& ScaledSeconds(int side) {
    static double seconds[2] = {};
    return seconds[side == 2048 ? 0 : 1];
}

void BM_Scaled(benchmark::State& state, int side, int target) {
    const QImage view = IndexedView(side);
    ScaledSeconds(side) =
        Run(state, [&](QPainter& p) { p.drawImage(QRect(0, 0, target, target), view); });
}

void BM_Shrink(benchmark::State& state, int side, int target) {
    const CDib& dib = Bitmap(8, side);
    const double seconds = Run(state, [&](QPainter& p) {
        dib.Draw(p, {0, 0}, {target, target}, {0, 0}, {0, 0});
    });
    if (ScaledSeconds(side) > 0) state.counters["x_scaled"] = seconds / ScaledSeconds(side);
}

}  // namespace

// The baseline first: each draw's ratio uses the blit measured just before it.
BENCHMARK(BM_Blit)->Name("baseline/blit")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_FlippedBlit)
    ->Name("reference/flipped_blit")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_Blit32)->Name("reference/blit_32bit")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Draw, one_to_one_8bit, 8, SIZE{kSide, kSide}, SIZE{0, 0})
    ->Name("draw/one_to_one_8bit")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Draw, fit_512_8bit, 8, SIZE{512, 512}, SIZE{0, 0})
    ->Name("draw/fit_512_8bit")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Draw, zoom_2x_8bit, 8, SIZE{kSide, kSide}, SIZE{512, 512})
    ->Name("draw/zoom_2x_8bit")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Draw, one_to_one_24bit, 24, SIZE{kSide, kSide}, SIZE{0, 0})
    ->Name("draw/one_to_one_24bit")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Scaled, s2048, 2048, 500)
    ->Name("baseline/scaled_2048_to_500")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Shrink, s2048, 2048, 500)
    ->Name("shrink/2048_to_500")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Scaled, s4096, 4096, 1000)
    ->Name("baseline/scaled_4096_to_1000")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Shrink, s4096, 4096, 1000)
    ->Name("shrink/4096_to_1000")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
