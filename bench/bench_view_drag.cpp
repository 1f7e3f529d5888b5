// One mouse move of a left drag in the main view's transaxial window, from the window's notice to
// the three windows repainted, on a side^3 8-bit volume in memory or in the page store (with and
// without the column copy a load makes); beside NavigateTo alone (no redraw) and the three planes
// copied by plain loops, in the same run. Each step is timed on its own: p50 and p95 in ms and
// p95 in 60 Hz frames are the counters. bench/peers_view_drag.py runs the page-store steps again
// inside a memory-capped control group.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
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

enum Source { kMemory, kPages, kPagesWithColumns };

// The byte of voxel (x, y, z): each slice a different pattern, as bench/volume_1024.h has it.
uint8_t VoxelAt(int y, int z) { return uint8_t((z * 3 + y) & 255); }

// The real view over a document holding a side^3 volume as a load leaves it, refreshed as after
// the load.
struct ViewBench {
    tq::test::RecordingFrame frame;
    CTarvelDoc doc;
    CTarvelView view;
    bool ready = false;
    double fillMs = 0;  // the pages written, as a load writes them
    double copyMs = 0;  // their column copy made

    // `degrees`: the view turned about z by so much before the first navigation; `fresh`: a
    // volume in memory of its own even at 1024^3, its filling timed.
    ViewBench(int side, int source, float degrees = 0, bool fresh = false) {
        frame.activeView = &view;
        doc.SetFrame(&frame);
        view.SetDocument(&doc);
        view.resize(1200, 1000);
        view.show();
        if (source == kMemory) {
            doc.pImg3D = std::make_unique<VolumeBuffer>();
            if (side == kBig && !fresh) {
                doc.pImg3D->Wrap8(static_cast<uint8_t*>(Volume().data), kBig, kBig, kBig, 1, 1);
            } else {
                const auto start = std::chrono::steady_clock::now();
                if (!AllocateVolume8(doc.pImg3D.get(), side, side, side, 1, 0, 0, 0, 0, 0, 0, 1))
                    return;
                for (int z = 0; z < side; ++z)
                    for (int y = 0; y < side; ++y)
                        std::memset(doc.pImg3D->Row8(z, y), VoxelAt(y, z), size_t(side));
                fillMs = std::chrono::duration<double, std::milli>(
                             std::chrono::steady_clock::now() - start)
                             .count();
            }
            doc.bImg3DInRam = 1;
        } else {
            const auto start = std::chrono::steady_clock::now();
            if (!doc.memMgr.Create(side, SIZE{side, side}, 1, 1, nullptr)) return;
            std::vector<uint8_t> page(doc.memMgr.pageSize);
            for (int z = 0; z < side; ++z) {
                for (int y = 0; y < side; ++y)
                    std::memset(&page[size_t(y) * doc.memMgr.stride], VoxelAt(y, z), size_t(side));
                if (!doc.memMgr.TransferPage(z, 0, 0, page.data(), 1, nullptr)) return;
            }
            const auto filled = std::chrono::steady_clock::now();
            if (source == kPagesWithColumns && !doc.memMgr.BuildColumns(1)) return;
            fillMs = std::chrono::duration<double, std::milli>(filled - start).count();
            copyMs =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - filled)
                    .count();
        }
        doc.nVolWidth = doc.nVolHeight = side;
        doc.nVolSlices = doc.nVolSlicesTotal = side;
        doc.fPixelSizeX = doc.fPixelSizeY = doc.fPixelSizeZ = 10;
        doc.bVolumeLoaded = 1;
        doc.bOrthoViews = 1;
        doc.iViewMode = kView3D;
        doc.bShowCoronal = doc.bShowSagittal = 1;
        doc.bFitToScreen = 1;
        if (degrees != 0) doc.poseView.SetEulerAngles(degrees, 0, 0);
        view.RefreshAll();
        doc.iUpdateMask = 7;
        ready = doc.NavigateTo(side / 2, side / 2, side / 2, 1, 255, 0) != 0;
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

// Steps timed one by one, with their median and 95th percentile as counters.
class StepTimes {
public:
    void Add(std::chrono::steady_clock::duration taken) {
        times_.push_back(std::chrono::duration<double, std::milli>(taken).count());
    }
    void Report(benchmark::State& state) {
        if (times_.empty()) return;
        std::sort(times_.begin(), times_.end());
        const double p95 = times_[std::min(times_.size() - 1, times_.size() * 95 / 100)];
        state.counters["p50_ms"] = times_[times_.size() / 2];
        state.counters["p95_ms"] = p95;
        state.counters["p95_frames"] = p95 * 60 / 1000;
    }

private:
    std::vector<double> times_;
};

// Drag steps over a side^3 volume from `source`, the view turned about z by `degrees`.
void TimeDragSteps(benchmark::State& state, int side, int source, int degrees, bool fresh = false) {
    ViewBench bench(side, source, float(degrees), fresh);
    if (!bench.ready) {
        state.SkipWithError("the volume could not be made");
        return;
    }
    CImageWinEx& t = *bench.view.Window(kWinTransaxial);
    const int xs[2] = {side * 2 / 5, side * 3 / 5}, ys[2] = {side * 3 / 10, side * 7 / 10};
    const POINT points[2] = {bench.ClientOf(xs[0], ys[0]), bench.ClientOf(xs[1], ys[1])};
    t.OnLButtonDown(MK_LBUTTON, points[0]);
    StepTimes times;
    int step = 0;
    const uint64_t readBefore = bench.doc.memMgr.BytesRead();
    for (auto _ : state) {
        bench.frame.log.clear();
        const auto start = std::chrono::steady_clock::now();
        t.OnMouseMove(MK_LBUTTON, points[++step & 1]);
        const auto taken = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(std::chrono::duration<double>(taken).count());
        times.Add(taken);
    }
    t.OnLButtonUp(0, points[step & 1]);
    // The window is zoomed below 100%: a client point lands near, not on, the image point (in
    // the turned slice, another point still).
    if (degrees == 0 && std::abs(bench.doc.iCurX - xs[step & 1]) > 2 + side / 512)
        state.SkipWithError("the drag did not navigate");
    times.Report(state);
    if (source != kMemory && step > 0)
        state.counters["MiB_read_per_step"] =
            double(bench.doc.memMgr.BytesRead() - readBefore) / double(step) / (1 << 20);
    if (bench.fillMs > 0) {
        state.counters["fill_ms"] = bench.fillMs;
        if (source != kMemory) state.counters["copy_ms"] = bench.copyMs;
    }
}
// Args: the volume's side and its source.
void BM_DragMoveToRepaint(benchmark::State& state) {
    TimeDragSteps(state, int(state.range(0)), int(state.range(1)), 0);
}
BENCHMARK(BM_DragMoveToRepaint)
    ->ArgNames({"side", "source"})
    ->Args({kBig, kMemory})
    ->Args({kBig, kPages})
    ->Args({kBig, kPagesWithColumns})
    ->Iterations(150)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// The same step over volumes from 256^3 to 1536^3, in memory and from the page store with its
// column copy: the step should stay flat as the volume grows.
void BM_DragStepBySide(benchmark::State& state) {
    TimeDragSteps(state, int(state.range(0)), int(state.range(1)), 0, true);
}
BENCHMARK(BM_DragStepBySide)
    ->ArgNames({"side", "source"})
    ->ArgsProduct({{256, 512, 1024, 1536}, {kMemory, kPagesWithColumns}})
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// The same step with the view turned about z: from the page store, only the rows (and, with the
// column copy, the columns) the turned planes cross are read. Args: side, source, degrees.
void BM_TurnedDragStep(benchmark::State& state) {
    TimeDragSteps(state, int(state.range(0)), int(state.range(1)), int(state.range(2)));
}
BENCHMARK(BM_TurnedDragStep)
    ->ArgNames({"side", "source", "degrees"})
    ->ArgsProduct({{kBig}, {kMemory, kPages, kPagesWithColumns}, {10, 40}})
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

void BM_NavigateToAlone(benchmark::State& state) {
    ViewBench bench(kBig, kMemory);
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
