// Painting a curve window with nine curves of 2048 points (the profile panel during a line drag:
// the profile and its channels) into a 32-bit premultiplied picture of the window's size (what
// CMyMemDC paints into), beside a bare QPainter::drawPolyline of the same points already mapped
// to pixels, in the same run:
//  - baseline/polyline: nine drawPolyline calls with the curves' pens, nothing else;
//  - paint/curve_window: CCurveWin::Draw, the whole picture (frame, ticks, labels, the curves
//    with their point marks), reported with "x_polyline", its time over the baseline's.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "display/CCurveWin.h"

namespace {

constexpr int kCurves = 9, kPoints = 2048, kWidth = 640, kHeight = 260;

double& PolylineSeconds() {
    static double seconds = 0;
    return seconds;
}

CCurveWin& Window() {
    static CCurveWin* win = [] {
        auto* w = new CCurveWin;
        w->resize(kWidth, kHeight);
        for (int k = 0; k < kCurves; ++k) {
            CCurve c(kPoints, "x", "y");
            for (int i = 0; i < kPoints; ++i) {
                c.x[i] = static_cast<float>(i);
                c.y[i] = 1000.0f + 800.0f * std::sin(i * 0.01f + k) +
                         static_cast<float>((i * 7919 + k * 104729) % 97);
            }
            w->curveSet.curves.push_back(std::move(c));
        }
        w->curveSet.bDirty = 1;
        return w;
    }();
    return *win;
}

QImage& Picture() {
    static QImage picture(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    return picture;
}

template <class Paint>
double Run(benchmark::State& state, Paint paint) {
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QPainter p(&Picture());
        paint(p);
        p.end();
        const auto stop = std::chrono::steady_clock::now();
        seconds += std::chrono::duration<double>(stop - start).count();
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
        benchmark::DoNotOptimize(Picture().constBits());
    }
    return seconds / static_cast<double>(state.iterations());
}

void BM_Polyline(benchmark::State& state) {
    CCurveWin& win = Window();
    win.Layout(kWidth, kHeight);
    std::vector<std::vector<QPoint>> mapped(kCurves);
    for (int k = 0; k < kCurves; ++k)
        for (int i = 0; i < kPoints; ++i)
            mapped[k].emplace_back(win.MapX(win.curveSet.curves[k].x[i]),
                                   win.MapY(win.curveSet.curves[k].y[i]));
    PolylineSeconds() = Run(state, [&](QPainter& p) {
        for (int k = 0; k < kCurves; ++k) {
            p.setPen(QPen(QColor::fromRgb(static_cast<QRgb>(win.curveSet.PenColor(k))), 1,
                          k % 2 ? Qt::DashLine : Qt::SolidLine));
            p.drawPolyline(mapped[k].data(), kPoints);
        }
    });
}
BENCHMARK(BM_Polyline)->Name("baseline/polyline")->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_CurveWindow(benchmark::State& state) {
    CCurveWin& win = Window();
    const double seconds = Run(state, [&](QPainter& p) { win.Draw(p); });
    if (PolylineSeconds() > 0) state.counters["x_polyline"] = seconds / PolylineSeconds();
}
BENCHMARK(BM_CurveWindow)
    ->Name("paint/curve_window")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Painting needs the application's fonts and styles, not a screen.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
