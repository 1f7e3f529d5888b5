// Navigation: the reslicing engine alone and NavigateTo with three real image windows offscreen,
// on a 1024^3 8-bit volume in memory and a 512^3 16-bit volume in a page store, beside a memcpy
// of one plane's bytes and a pread pass over the page file. bench/peers_navigation.py adds the
// numpy and scipy peers and prints the ratios.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <unistd.h>
#include <vector>

#include "bench/qt_bench_main.h"
#include "bench/volume_1024.h"
#include "display/CImageWinEx.h"
#include "document/CTarvelDoc.h"
#include "core/band_pool.h"
#include "core/point_rotation.h"
#include "document/engine/reslice_request.h"
#include "document/engine/slice_rows.h"
#include "platform/temp_folder.h"
#include "tests/support/RecordingDocumentFrame.h"

namespace {

constexpr int kPaged = 512;  // the 16-bit volume in pages

// The 16-bit page store, filled once.
MemManager& Pages() {
    static MemManager pages;
    static const bool made = [] {
        if (!pages.Create(kPaged, SIZE{kPaged, kPaged}, 4, 2, TarvelTempFolder().c_str()))
            return false;
        std::vector<uint16_t> page(pages.pageSize / 2);
        for (int z = 0; z < kPaged; ++z) {
            for (size_t i = 0; i < page.size(); ++i) page[i] = uint16_t(i * 7 + size_t(z) * 1009);
            pages.TransferPage(z, 0, 0, page.data(), 1, nullptr);
        }
        return true;
    }();
    (void)made;
    return pages;
}

// The same volume in a second store that also holds its column copy.
MemManager& PagesWithColumns() {
    static MemManager pages;
    static const bool made = [] {
        MemManager& source = Pages();
        if (!pages.Create(kPaged, SIZE{kPaged, kPaged}, 4, 2, TarvelTempFolder().c_str()))
            return false;
        std::vector<uint8_t> page(source.pageSize);
        for (int z = 0; z < kPaged; ++z) {
            source.TransferPage(z, 0, 0, page.data(), 0, nullptr);
            pages.TransferPage(z, 0, 0, page.data(), 1, nullptr);
        }
        return pages.BuildColumns(2) != 0;
    }();
    (void)made;
    return pages;
}

// kSmallTurn: a view turned by a few degrees, as a drag on a turned volume mostly has it.
enum Pose { kStraight, kAboutZ, kGeneral, kSmallTurn };

RegPose PoseOf(int pose) {
    RegPose result;
    if (pose == kAboutZ)
        result.SetEulerAngles(30, 0, 0);
    else if (pose == kSmallTurn)
        result.SetEulerAngles(10, 0, 0);
    else if (pose == kGeneral)
        result.SetEulerAngles(20, 35, 10);
    return result;
}

// Engine alone: args plane mask, pose, source (0 memory, 1 pages, 2 pages with the column copy).
void BM_ResliceEngine(benchmark::State& state) {
    const bool paged = state.range(2) != 0;
    MemManager* store = state.range(2) == 2 ? &PagesWithColumns() : paged ? &Pages() : nullptr;
    const int n = paged ? kPaged : kBig, bytes = paged ? 2 : 1;
    std::vector<uint8_t> xy(size_t(n) * n * bytes), xz(xy.size()), zy(xy.size());
    std::atomic<int32_t> status{0}, stop{0};
    ResliceRequest request;
    if (paged)
        request.pages = store;
    else
        request.volume = &Volume();
    request.slicesLoaded = n;
    request.pose = PoseOf(int(state.range(1)));
    request.planes = int32_t(state.range(0));
    request.sliceWidth = request.sliceHeight = n;
    request.planeXY = xy.data();
    request.planeXZ = xz.data();
    request.planeZY = zy.data();
    request.stop = &stop;
    request.status = &status;
    int step = 0;
    const uint64_t readBefore = paged ? store->BytesRead() : 0;
    for (auto _ : state) {
        // A drag: the position moves every time.
        ++step;
        request.x = n / 2 + step % 7;
        request.y = n / 2 - step % 5;
        request.z = n / 2 + step % 3;
        if (!ResliceRotatedPart(request, 0)) state.SkipWithError("reslicing failed");
        benchmark::DoNotOptimize(zy.data());
    }
    if (paged && step > 0)
        state.counters["MiB_read"] = double(store->BytesRead() - readBefore) / step / (1 << 20);
}
BENCHMARK(BM_ResliceEngine)
    ->ArgNames({"planes", "pose", "paged"})
    ->Args({1, kStraight, 0})
    ->Args({2, kStraight, 0})
    ->Args({4, kStraight, 0})
    ->Args({7, kStraight, 0})
    ->Args({7, kAboutZ, 0})
    ->Args({7, kGeneral, 0})
    ->Args({7, kStraight, 1})
    ->Args({7, kAboutZ, 1})
    ->Args({2, kStraight, 1})
    ->Args({6, kAboutZ, 1})
    ->Args({6, kAboutZ, 2})
    ->Args({6, kSmallTurn, 1})
    ->Args({6, kSmallTurn, 2})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// The coronal plane of the paged volume as it was cut before rows were read alone: every page
// read whole for its row y (the baseline of planes:2/pose:0/paged:1 above).
void BM_CoronalFromWholePages(benchmark::State& state) {
    MemManager& pages = Pages();
    std::unique_ptr<uint8_t[]> page(new uint8_t[pages.pageSize]);
    std::vector<uint8_t> xz(size_t(kPaged) * kPaged * 2);
    const size_t rowBytes = size_t(kPaged) * 2;
    int step = 0;
    for (auto _ : state) {
        const int y = kPaged / 2 - ++step % 5;
        for (int z = 0; z < pages.pageCount; ++z) {
            if (!pages.TransferPage(z, 0, 0, page.get(), 0, nullptr))
                state.SkipWithError("reading failed");
            std::memcpy(&xz[size_t(z) * rowBytes], page.get() + size_t(y) * pages.stride, rowBytes);
        }
        benchmark::DoNotOptimize(xz.data());
    }
}
BENCHMARK(BM_CoronalFromWholePages)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The turned coronal and sagittal rows of the paged volume as they were cut before only the
// rows and columns the turned lines cross were read: every page read whole, on the band pool
// (the baseline of planes:6 paged:1 and paged:2 above). Args: the pose, the store (1 or 2).
void BM_TurnedFromWholePages(benchmark::State& state) {
    MemManager& pages = state.range(1) == 2 ? PagesWithColumns() : Pages();
    float degrees = 0;
    GetRotationAngleZ(PoseOf(int(state.range(0))), &degrees);
    const float angle = -degrees;
    std::vector<uint16_t> xz(size_t(kPaged) * kPaged), zy(xz.size());
    int step = 0;
    for (auto _ : state) {
        ++step;
        int x = 0, y = 0;
        RotatePointInImage(&x, &y, kPaged / 2 + step % 7, kPaged / 2 - step % 5, angle, kPaged,
                           kPaged);
        std::atomic<bool> failed{false};
        BandPool::Shared().Run(kPaged, 8, [&](int z0, int z1) {
            SliceRows slices(nullptr, &pages, kPaged);
            for (int z = z0; z < z1; ++z) {
                uint8_t** rows = slices.Load(z);
                if (rows == nullptr) {
                    failed = true;
                    return;
                }
                const BorrowedImage<uint16_t> slice(rows, kPaged, kPaged);
                slice.image.GetRotatedRowColumn(angle, x, y, &xz[size_t(z) * kPaged],
                                                &zy[size_t(z) * kPaged], 1, 1, false);
            }
        });
        if (failed) state.SkipWithError("reading failed");
        benchmark::DoNotOptimize(zy.data());
    }
}
BENCHMARK(BM_TurnedFromWholePages)
    ->ArgNames({"pose", "paged"})
    ->ArgsProduct({{kAboutZ, kSmallTurn}, {1, 2}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// The bytes of one 1024 x 1024 8-bit plane copied whole.
void BM_PlaneMemcpy8(benchmark::State& state) {
    std::vector<uint8_t> out(size_t(kBig) * kBig);
    for (auto _ : state) {
        std::memcpy(out.data(), Volume().Row8(kBig / 2, 0), out.size());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_PlaneMemcpy8)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Every page of the page file read once, as a navigation of the paged volume reads them.
void BM_PreadPass(benchmark::State& state) {
    MemManager& pages = Pages();
    std::unique_ptr<uint8_t[]> page(new uint8_t[pages.pageSize]);
    for (auto _ : state)
        for (int z = 0; z < pages.pageCount; ++z) {
            off_t at = 0;
            const int file = pages.PageFile(z, &at);
            if (pread(file, page.get(), pages.pageSize, at) <= 0) state.SkipWithError("pread failed");
        }
}
BENCHMARK(BM_PreadPass)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A document holding the volume (the shared one wrapped, or its own copy of the pages) with three
// real windows of the view laid out for its planes.
class NavigationBench {
public:
    explicit NavigationBench(bool paged) {
        frame.view.windows[ImageWindowId::Transaxial] = &windows[0];
        frame.view.windows[ImageWindowId::Coronal] = &windows[1];
        frame.view.windows[ImageWindowId::Sagittal] = &windows[2];
        doc.SetFrame(&frame);
        const int n = paged ? kPaged : kBig, bytes = paged ? 2 : 1;
        if (paged) {
            MemManager& source = Pages();
            doc.memMgr.Create(n, SIZE{n, n}, 4, 2, TarvelTempFolder().c_str());
            std::unique_ptr<uint8_t[]> page(new uint8_t[source.pageSize]);
            for (int z = 0; z < n; ++z) {
                source.TransferPage(z, 0, 0, page.get(), 0, nullptr);
                doc.memMgr.TransferPage(z, 0, 0, page.get(), 1, nullptr);
            }
        } else {
            doc.pImg3D = std::make_unique<VolumeBuffer>();
            doc.pImg3D->Wrap8(static_cast<uint8_t*>(Volume().data), n, n, n, 1, 1);
            doc.bImg3DInRam = 1;
        }
        doc.nVolWidth = doc.nVolHeight = doc.nVolSlices = n;
        doc.bVolumeLoaded = 1;
        doc.iViewMode = kView3D;
        doc.bShowCoronal = doc.bShowSagittal = 1;
        for (auto& window : windows) {
            window.bExtended = 1;
            window.dib.Create(SIZE{n, n}, 8, 0, 0, 255, -1, -1, 50, bytes == 2, nullptr);
            window.CreateDisplayImage(bytes);
        }
    }
    ~NavigationBench() { doc.ClearDocument(1, 1, 0); }

    tq::test::RecordingFrame frame;
    CImageWinEx windows[3];
    CTarvelDoc doc;
};

// NavigateTo: args pose, source (0 memory, 1 pages). All three planes are cut and shown.
void BM_NavigateTo(benchmark::State& state) {
    const bool paged = state.range(1) != 0;
    NavigationBench bench(paged);
    bench.doc.poseView = PoseOf(int(state.range(0)));
    const int n = paged ? kPaged : kBig;
    int step = 0;
    for (auto _ : state) {
        ++step;
        bench.doc.iUpdateMask = 7;
        bench.frame.log.clear();
        if (!bench.doc.NavigateTo(n / 2 + step % 7, n / 2 - step % 5, n / 2 + step % 3, 0, 255, 0))
            state.SkipWithError("navigation failed");
    }
}
BENCHMARK(BM_NavigateTo)
    ->ArgNames({"pose", "paged"})
    ->Args({kStraight, 0})
    ->Args({kAboutZ, 0})
    ->Args({kGeneral, 0})
    ->Args({kStraight, 1})
    ->Args({kAboutZ, 1})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// NavigateTo of one plane, the others kept: arg the plane (1 axial, 2 coronal, 4 sagittal) of the
// 1024^3 volume in memory. Each call is timed on its own, so the spread shows beside the median.
void BM_NavigateOnePlane(benchmark::State& state) {
    NavigationBench bench(false);
    const int plane = int(state.range(0));
    const int centre = kBig / 2;
    if (!bench.doc.NavigateTo(centre, centre, centre, 0, 255, 0))
        state.SkipWithError("navigation failed");
    std::vector<double> times;
    int step = 0;
    for (auto _ : state) {
        // Back and forth by one voxel along the plane's own axis: only that plane is cut.
        const int move = centre + (++step & 1);
        const int x = plane == 4 ? move : centre, y = plane == 2 ? move : centre,
                  z = plane == 1 ? move : centre;
        // The stand-in frame's record of the calls would otherwise grow through the run.
        bench.frame.log.clear();
        const auto start = std::chrono::steady_clock::now();
        const int produced = bench.doc.NavigateTo(x, y, z, 0, 255, 0);
        const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
        if (!produced) state.SkipWithError("navigation failed");
        state.SetIterationTime(taken.count());
        times.push_back(taken.count() * 1e6);
    }
    if (times.empty()) return;
    std::sort(times.begin(), times.end());
    state.counters["p50_us"] = times[times.size() / 2];
    state.counters["p90_us"] = times[times.size() * 9 / 10];
}
BENCHMARK(BM_NavigateOnePlane)
    ->ArgName("plane")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime();

}  // namespace

int main(int argc, char** argv) { return RunQtBenchmarks(argc, argv); }
