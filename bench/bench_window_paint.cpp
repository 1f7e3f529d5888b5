// A full paint of an image window fitting a 1024 x 1024 8-bit bitmap into 1000 x 1000, with
// cross-hair, view label and information band, beside the bare CDib::Draw of the same bitmap into
// the same rectangle (baseline/dib_draw); and the same window at 1600% with 1000 x 1000 of it
// exposed, as in a scrolled view. A navigation repaints three windows: under a third of a
// 60 Hz frame (5.6 ms) each.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cstring>

#include "display/CColorScale.h"
#include "display/CImageWinEx.h"
#include "display/engine/AnnotationSettings.h"
#include "formats/scan_log.h"

namespace {

constexpr int kImage = 1024;
constexpr int kView = 1000;

QApplication& App() {
    static int argc = 1;
    static char name[] = "bench_window_paint";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

void FillBitmap(CDib& dib) {
    dib.Create({kImage, kImage}, 8, 0, 0, 255, -1, -1, 50, 0, nullptr);
    uint8_t* bits = dib.GetBits();
    const uint32_t stride = dib.GetBytesPerLine();
    for (int y = 0; y < kImage; ++y)
        for (int x = 0; x < kImage; ++x)
            bits[y * stride + x] = static_cast<uint8_t>((x * 7 + y * 3) & 0xFF);
}

void DibDraw(benchmark::State& state) {
    App();
    CDib dib;
    FillBitmap(dib);
    QImage target(kView, kView, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&target);
        dib.Draw(p, POINT{0, 0}, SIZE{kView, kView}, POINT{0, 0}, SIZE{0, 0});
        p.end();
        benchmark::DoNotOptimize(target.bits());
    }
}

struct PaintedWindow {
    PaintedWindow(int side) {
        App();
        FillBitmap(win.dib);
        win.resize(side, side);
        win.bKeepAspect = 1;
        win.iCrossMode = 1;
        win.ptCross[0] = 400;
        win.ptCross[1] = 600;
        win.iViewLabel = 1;
        font.lfHeight = -13;
        settings.pFont = &font;
        settings.b2DAnnotation = 1;
        settings.i2DLevel = 2;
        settings.bColorBar = settings.bScaleBar = settings.bScanner = settings.bObjectName = 1;
        settings.fZoom = 1;
        settings.fPixelSize = 10;
        settings.pColorScale = &scale;
        settings.pAcqInfo = &acq;
        std::strcpy(acq.scannerLabel, "Korvane 5110");
        std::strcpy(settings.szDataName, "bench_rec");
        settings.rgbText[0] = settings.rgbText[1] = 255;
        win.SetAnnotation(&settings);
    }
    LOGFONT font{};
    AcqInfo acq{};
    AnnotationSettings settings{};
    CColorScale scale;
    CImageWinEx win;
};

void Paint(benchmark::State& state, int side) {
    PaintedWindow w(side);
    QImage target(kView, kView, QImage::Format_RGB32);
    // The exposed part of a zoomed window lies in its middle.
    const int offset = (side - kView) / 2;
    const QRegion exposed(offset, offset, kView, kView);
    for (auto _ : state) {
        w.win.render(&target, QPoint(), exposed, QWidget::DrawChildren);
        benchmark::DoNotOptimize(target.bits());
    }
}

}  // namespace

BENCHMARK(DibDraw)->Name("baseline/dib_draw")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Paint, fitted, kView)
    ->Name("paint/fitted_1000")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Paint, zoomed, kImage * 16)
    ->Name("paint/zoom_1600_exposed_1000")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
