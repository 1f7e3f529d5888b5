// Opening a series of 512 BMP slices of 1024 x 1024 for 3D viewing through the whole opening road
// (recognition, the header check of every member, the threaded load; into memory and into a
// page store) beside the plain loop that preads each file into one buffer, in the same run; and
// the header check alone beside reading each file's first 1078 bytes (header and palette).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "bench/bmp_series_1024.h"
#include "bench/qt_bench_main.h"
#include "display/CImageWinEx.h"
#include "document/CTarvelDoc.h"
#include "tests/support/RecordingDocumentFrame.h"

namespace {

constexpr size_t kHeaderBytes = 1078;

struct OpenBench {
    OpenBench() {
        for (auto id : {ImageWindowId::Transaxial, ImageWindowId::Coronal, ImageWindowId::Sagittal,
                        ImageWindowId::TwoD})
            frame.view.windows[id] = &windows[static_cast<int>(id)];
        doc.SetFrame(&frame);
    }
    ~OpenBench() { doc.ClearDocument(1, 1, 0); }

    tq::test::RecordingFrame frame;
    CImageWinEx windows[4];
    CTarvelDoc doc;
};

// Arg: 1 keeps the volume in memory, 0 loads it into the page store.
void BM_LoadDataset3D(benchmark::State& state) {
    const BmpSeries& s = WrittenBmpSeries();
    for (auto _ : state) {
        OpenBench bench;
        bench.doc.bKeepInMemory = static_cast<int32_t>(state.range(0));
        bench.doc.bConsistencyCheck = 1;
        if (bench.doc.LoadDataset(s.paths.front(), 1, 0, 4, 0, 0) != 0 ||
            bench.doc.iViewMode != kView3D)
            state.SkipWithError("the dataset did not open in 3D");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.fileBytes));
}

void BM_PlainHeaderRead(benchmark::State& state) {
    const BmpSeries& s = WrittenBmpSeries();
    char header[kHeaderBytes];
    for (auto _ : state) {
        for (const std::string& p : s.paths) {
            const int fd = open(p.c_str(), O_RDONLY);
            benchmark::DoNotOptimize(pread(fd, header, sizeof header, 0));
            close(fd);
        }
    }
}

void BM_IntegrityCheck(benchmark::State& state) {
    const BmpSeries& s = WrittenBmpSeries();
    OpenBench bench;
    // Recognised once in 2D, so that the check alone is timed.
    if (bench.doc.LoadDataset(s.paths.front(), -1, 0, 4, 0, 0) != 0)
        state.SkipWithError("the dataset did not open");
    for (auto _ : state) {
        bench.doc.dsInfo.iIntegrityChecked = 0;
        std::string report;
        if (!bench.doc.CheckIntegrity(report)) state.SkipWithError(report.c_str());
    }
}

BENCHMARK(BM_PlainSeriesRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_LoadDataset3D)
    ->ArgName("memory")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(BM_PlainHeaderRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IntegrityCheck)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return RunQtBenchmarks(argc, argv); }
