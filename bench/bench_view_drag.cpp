// One mouse move of a left drag in the main view's transaxial window, from the window's notice to
// the three windows repainted, on a side^3 8-bit volume in memory or in the page store (with and
// without the column copy a load makes), on a 2048 x 2048 x 512 volume and on a rotated 1024^3
// one in memory; beside NavigateTo alone (no redraw) and the three planes copied by plain loops,
// in the same run. Each drag reports the transaxial window's zoom (zoom_pct). Each step is timed on its own: p50 and p95 in ms and
// p95 in 60 Hz frames are the counters. bench/peers_view_drag.py runs the page-store steps again
// inside a memory-capped control group.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/qt_bench_main.h"
#include "bench/volume_1024.h"
#include "core/band_pool.h"
#include "display/engine/matrix_mapping.h"
#include "document/CTarvelDoc.h"
#include "shell/CTarvelView.h"
#include "tests/support/RecordingDocumentFrame.h"

namespace {

enum Source { kMemory, kPages, kPagesWithColumns };

// The byte of voxel (x, y, z): each slice a different pattern, as bench/volume_1024.h has it.
uint8_t VoxelAt(int y, int z) { return uint8_t((z * 3 + y) & 255); }

// A volume's width, height and slices.
struct Shape {
    int width, height, slices;
};

// The real view over a document holding a volume as a load leaves it, refreshed as after the load;
// `rotated` turns the view about two axes first, as the rotation commands leave it.
struct ViewBench {
    tq::test::RecordingFrame frame;
    CTarvelDoc doc;
    CTarvelView view;
    bool ready = false;
    double fillMs = 0;    // the volume made and filled, or its pages written, as a load does
    double copyMs = 0;    // their column copy made
    double refillMs = 0;  // the volume in memory filled a second time

    // `degrees`: the view turned about z by so much before the first navigation; `fresh`: a
    // volume in memory of its own even at 1024^3, its filling timed.
    ViewBench(int side, int source, float degrees = 0, bool fresh = false)
        : ViewBench(Shape{side, side, side}, source, false, 1200, degrees, fresh) {}
    // `viewWidth` sets the zoom that fitting gives: the view is 5 / 6 as high.
    ViewBench(Shape shape, int source, bool rotated, int viewWidth, float degrees = 0,
              bool fresh = false) {
        frame.activeView = &view;
        doc.SetFrame(&frame);
        view.SetDocument(&doc);
        view.resize(viewWidth, viewWidth * 5 / 6);
        view.show();
        if (source == kMemory) {
            doc.pImg3D = std::make_unique<VolumeBuffer>();
            if (shape.width == kBig && shape.height == kBig && shape.slices == kBig && !fresh) {
                doc.pImg3D->Wrap8(static_cast<uint8_t*>(Volume().data), kBig, kBig, kBig, 1, 1);
            } else {
                const auto start = std::chrono::steady_clock::now();
                if (!AllocateVolume8(doc.pImg3D.get(), shape.slices, shape.width, shape.height, 1,
                                     0, 0, 0, 0, 0, 0, 1))
                    return;
                // Slices filled on the pool, as the loader's readers fill theirs: the first
                // touch of a fresh volume is the larger part of its filling, and it spreads over
                // the cores.
                VolumeBuffer& volume = *doc.pImg3D;
                const auto fill = [&] {
                    BandPool::Shared().Run(shape.slices, 1, [&](int z0, int z1) {
                        for (int z = z0; z < z1; ++z)
                            for (int y = 0; y < shape.height; ++y)
                                std::memset(volume.Row8(z, y), VoxelAt(y, z), size_t(shape.width));
                    });
                };
                fill();
                const auto filled = std::chrono::steady_clock::now();
                // The same filling over pages already touched: what is left of the first is
                // the first touch.
                fill();
                fillMs = std::chrono::duration<double, std::milli>(filled - start).count();
                refillMs = std::chrono::duration<double, std::milli>(
                               std::chrono::steady_clock::now() - filled)
                               .count();
            }
            doc.bImg3DInRam = 1;
        } else {
            const auto start = std::chrono::steady_clock::now();
            if (!doc.memMgr.Create(shape.slices, SIZE{shape.width, shape.height}, 1, 1, nullptr))
                return;
            // Each page filled in a buffer and written whole, on the pool, as the loader's
            // readers write theirs.
            MemManager& store = doc.memMgr;
            std::atomic<bool> failed{false};
            BandPool::Shared().Run(shape.slices, 8, [&](int z0, int z1) {
                std::vector<uint8_t> page(store.pageSize);
                for (int z = z0; z < z1 && !failed; ++z) {
                    for (int y = 0; y < shape.height; ++y)
                        std::memset(&page[size_t(y) * store.stride], VoxelAt(y, z),
                                    size_t(shape.width));
                    if (!store.TransferPage(z, 0, 0, page.data(), 1, nullptr)) failed = true;
                }
            });
            if (failed) return;
            const auto filled = std::chrono::steady_clock::now();
            if (source == kPagesWithColumns && !doc.memMgr.BuildColumns(1)) return;
            fillMs = std::chrono::duration<double, std::milli>(filled - start).count();
            copyMs =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - filled)
                    .count();
        }
        doc.nVolWidth = shape.width;
        doc.nVolHeight = shape.height;
        doc.nVolSlices = doc.nVolSlicesTotal = shape.slices;
        doc.fPixelSizeX = doc.fPixelSizeY = doc.fPixelSizeZ = 10;
        doc.bVolumeLoaded = 1;
        doc.bOrthoViews = 1;
        doc.iViewMode = kView3D;
        doc.bShowCoronal = doc.bShowSagittal = 1;
        doc.bFitToScreen = 1;
        if (degrees != 0) doc.poseView.SetEulerAngles(degrees, 0, 0);
        view.RefreshAll();
        if (rotated) doc.poseView.SetEulerAngles(20, 15, 0);
        doc.iUpdateMask = 7;
        ready = doc.NavigateTo(shape.width / 2, shape.height / 2, shape.slices / 2, 1, 255, 0) != 0;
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

    // The transaxial window's zoom in percent: its image rectangle's width over the plane's.
    double ZoomPercent() {
        CImageWinEx& t = *view.Window(kWinTransaxial);
        RECT rect{};
        SIZE size{};
        if (!t.GetImageRect(&rect) || !t.GetImageSize(&size) || size.cx <= 0) return 0;
        return 100.0 * (rect.right - rect.left) / size.cx;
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

// Moves the mouse back and forth across the transaxial window of `bench`, each move timed.
void DragSteps(benchmark::State& state, ViewBench& bench, Shape shape, int source) {
    if (!bench.ready) {
        state.SkipWithError("the volume could not be made");
        return;
    }
    CImageWinEx& t = *bench.view.Window(kWinTransaxial);
    const int xs[2] = {shape.width * 2 / 5, shape.width * 3 / 5},
              ys[2] = {shape.height * 3 / 10, shape.height * 7 / 10};
    const POINT points[2] = {bench.ClientOf(xs[0], ys[0]), bench.ClientOf(xs[1], ys[1])};
    t.OnLButtonDown(MK_LBUTTON, points[0]);
    StepTimes times;
    int step = 0, positions[2] = {-1, -1};
    const uint64_t readBefore = bench.doc.memMgr.BytesRead();
    for (auto _ : state) {
        bench.frame.log.clear();
        const auto start = std::chrono::steady_clock::now();
        t.OnMouseMove(MK_LBUTTON, points[++step & 1]);
        const auto taken = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(std::chrono::duration<double>(taken).count());
        times.Add(taken);
        positions[step & 1] = bench.doc.iCurX;
    }
    t.OnLButtonUp(0, points[step & 1]);
    // The window is zoomed below 100%: a client point lands near, not on, the image point; a
    // rotated plane's points are not the volume's, but the two ends of the drag still differ.
    if (bench.doc.poseView.rotation.w < 1.0f
            ? positions[0] == positions[1]
            : std::abs(bench.doc.iCurX - xs[step & 1]) > 2 + shape.width / 512)
        state.SkipWithError("the drag did not navigate");
    times.Report(state);
    state.counters["zoom_pct"] = bench.ZoomPercent();
    if (source != kMemory && step > 0)
        state.counters["MiB_read_per_step"] =
            double(bench.doc.memMgr.BytesRead() - readBefore) / double(step) / (1 << 20);
    if (bench.fillMs > 0) {
        state.counters["fill_ms"] = bench.fillMs;
        if (source != kMemory) state.counters["copy_ms"] = bench.copyMs;
        if (source == kMemory) state.counters["refill_ms"] = bench.refillMs;
    }
}

// Drag steps over a side^3 volume from `source`, the view turned about z by `degrees`.
void TimeDragSteps(benchmark::State& state, int side, int source, int degrees, bool fresh = false) {
    ViewBench bench(side, source, float(degrees), fresh);
    DragSteps(state, bench, Shape{side, side, side}, source);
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

// Volumes in memory at other zooms, not cubes or not upright: 512^3 in a smaller view, which fits
// it at about three quarters (a zoom that is no whole fraction), a 2048 x 2048 x 512 volume, and
// 1024^3 turned about two axes, each of whose steps cuts all three planes from the rotated volume.
// Args: width, height, slices, rotated, the view's width.
void BM_DragInMemory(benchmark::State& state) {
    const Shape shape{int(state.range(0)), int(state.range(1)), int(state.range(2))};
    ViewBench bench(shape, kMemory, state.range(3) != 0, int(state.range(4)));
    DragSteps(state, bench, shape, kMemory);
}
BENCHMARK(BM_DragInMemory)
    ->ArgNames({"width", "height", "slices", "rotated", "view"})
    ->Args({512, 512, 512, 0, 950})
    ->Args({2048, 2048, 512, 0, 1200})
    ->Args({kBig, kBig, kBig, 1, 1200})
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
