// One mouse move of a left drag in the main view's transaxial window, from the window's notice to
// the three windows repainted, on the 1024^3 8-bit volume in memory; beside NavigateTo alone
// (no redraw) and the three planes copied by plain loops, in the same run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/qt_bench_main.h"
#include "bench/volume_1024.h"
#include "display/engine/matrix_mapping.h"
#include "document/CTarvelDoc.h"
#include "shell/CTarvelView.h"
#include "tests/support/RecordingDocumentFrame.h"

namespace {

// The real view over a document that wraps the shared volume, refreshed as after a load.
struct ViewBench {
    tq::test::RecordingFrame frame;
    CTarvelDoc doc;
    CTarvelView view;

    ViewBench() {
        frame.activeView = &view;
        doc.SetFrame(&frame);
        view.SetDocument(&doc);
        view.resize(1200, 1000);
        view.show();
        doc.pImg3D = std::make_unique<VolumeBuffer>();
        doc.pImg3D->Wrap8(static_cast<uint8_t*>(Volume().data), kBig, kBig, kBig, 1, 1);
        doc.bImg3DInRam = 1;
        doc.nVolWidth = doc.nVolHeight = kBig;
        doc.nVolSlices = doc.nVolSlicesTotal = kBig;
        doc.fPixelSizeX = doc.fPixelSizeY = doc.fPixelSizeZ = 10;
        doc.bVolumeLoaded = 1;
        doc.bOrthoViews = 1;
        doc.iViewMode = kView3D;
        doc.bShowCoronal = doc.bShowSagittal = 1;
        doc.bFitToScreen = 1;
        view.RefreshAll();
        doc.iUpdateMask = 7;
        doc.NavigateTo(kBig / 2, kBig / 2, kBig / 2, 1, 255, 0);
    }
    // The view goes first: the document's own clearing on destruction must not reach it.
    ~ViewBench() {
        doc.ClearDocument(1, 1, 0);
        frame.activeView = nullptr;
    }

    // The client point of image point (x, y) in the transaxial window.
    POINT ClientOf(int x, int y) {
        CImageWinEx& t = *view.Window(kWinTransaxial);
        RECT rect{};
        SIZE size{};
        const POINT m{x, y};
        POINT client{0, 0};
        if (t.GetImageRect(&rect) && t.GetImageSize(&size))
            MatrixToClient(&m, &client, &rect, &size);
        return client;
    }
};

void BM_DragMoveToRepaint(benchmark::State& state) {
    ViewBench bench;
    CImageWinEx& t = *bench.view.Window(kWinTransaxial);
    const POINT points[2] = {bench.ClientOf(400, 300), bench.ClientOf(600, 700)};
    t.OnLButtonDown(MK_LBUTTON, points[0]);
    int step = 0;
    for (auto _ : state) {
        bench.frame.log.clear();
        t.OnMouseMove(MK_LBUTTON, points[++step & 1]);
    }
    t.OnLButtonUp(0, points[step & 1]);
    // The window is zoomed below 100%: a client point lands near, not on, the image point.
    if (std::abs(bench.doc.iCurX - (step & 1 ? 600 : 400)) > 2)
        state.SkipWithError("the drag did not navigate");
}
BENCHMARK(BM_DragMoveToRepaint)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_NavigateToAlone(benchmark::State& state) {
    ViewBench bench;
    int step = 0;
    for (auto _ : state) {
        ++step;
        bench.doc.iUpdateMask = 7;
        bench.frame.log.clear();
        if (!bench.doc.NavigateTo(step & 1 ? 600 : 400, step & 1 ? 700 : 300, kBig / 2, 0, 255, 0))
            state.SkipWithError("navigation failed");
    }
}
BENCHMARK(BM_NavigateToAlone)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The transaxial slice, the coronal row of every slice and the sagittal column of every slice,
// each copied by a plain loop.
void BM_ThreePlanesByLoops(benchmark::State& state) {
    const VolumeBuffer& volume = Volume();
    std::vector<uint8_t> xy(size_t(kBig) * kBig), xz(xy.size()), zy(xy.size());
    int step = 0;
    for (auto _ : state) {
        ++step;
        const int x = step & 1 ? 600 : 400, y = step & 1 ? 700 : 300, z = kBig / 2;
        for (int r = 0; r < kBig; ++r) std::memcpy(&xy[size_t(r) * kBig], volume.Row8(z, r), kBig);
        for (int k = 0; k < kBig; ++k) std::memcpy(&xz[size_t(k) * kBig], volume.Row8(k, y), kBig);
        for (int k = 0; k < kBig; ++k)
            for (int r = 0; r < kBig; ++r) zy[size_t(k) * kBig + r] = volume.Row8(k, r)[x];
        benchmark::DoNotOptimize(zy.data());
    }
}
BENCHMARK(BM_ThreePlanesByLoops)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return RunQtBenchmarks(argc, argv); }
