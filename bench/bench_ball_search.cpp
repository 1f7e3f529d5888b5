// The ball search of the 3-ball calibration, two ways:
// - the full scan of one working image (bench/ball_scan_image.h: three balls and 200 specks on
//   1024 x 1024), as the search runs it on a projection without known centres;
// - the document's whole run over 360 projections of 1024 x 1024 16-bit TIFF (tracking, the
//   automatic range every 5 projections, the ball position file written), the files written by
//   the 3-ball fixture into $TARVEL_BALL_SCAN_DIR (kept) or a temporary folder (removed at exit).
// bench/peers_ball_search.py runs this program beside scipy and OpenCV on the same data.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/ball_scan_image.h"
#include "bench/qt_bench_main.h"
#include "display/CImageWinEx.h"
#include "document/CTarvelDoc.h"
#include "scantools/engine/ball_scan.h"
#include "tests/support/RecordingDocumentFrame.h"
#include "tools/ball_scan_fixture.h"
#include "tools/dataset_fixture.h"

namespace {

void FullScan(benchmark::State& state) {
    const std::vector<uint8_t> source = bench::BallScanImage();
    const int n = bench::kBallImageSize;
    BallImage work(n, n, 1);
    BallSearchLimits limits;
    limits.radius = 20;
    limits.minPixels = 600;
    limits.maxPixels = 2400;
    int balls = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int y = 0; y < n; ++y)
            std::copy_n(source.data() + static_cast<size_t>(y) * n, n, work.rows[y]);
        std::string found, details;
        state.ResumeTiming();
        balls = ScanForBalls(work, limits, false, found, details);
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["balls"] = balls;
}

const std::vector<std::string>& WrittenBallScan() {
    static std::vector<std::string> paths;
    if (!paths.empty()) return paths;
    BallScanFixture f;
    const char* kept = std::getenv("TARVEL_BALL_SCAN_DIR");
    f.folder = kept != nullptr ? kept
                               : (std::filesystem::temp_directory_path() /
                                  ("tarvel-bench-balls-" + std::to_string(getpid())))
                                     .string();
    f.width = f.height = 1024;
    f.count = 360;
    f.ballRadiusPx = 20;
    f.orbitRadiusPx = 300;
    f.tiltPx = 20;
    DatasetFixture names;
    names.folder = f.folder;
    names.prefix = f.prefix;
    names.format = FixtureFormat::Tif16;
    if (kept != nullptr && std::filesystem::exists(FixtureImagePath(names, f.count - 1))) {
        for (int p = 0; p < f.count; ++p) paths.push_back(FixtureImagePath(names, p));
        return paths;
    }
    paths = WriteBallScan(f).paths;
    if (kept == nullptr)
        std::atexit([] {
            std::filesystem::remove_all(std::filesystem::path(paths.front()).parent_path());
        });
    return paths;
}

struct RunBench {
    RunBench() {
        for (auto id : {ImageWindowId::Transaxial, ImageWindowId::Coronal, ImageWindowId::Sagittal,
                        ImageWindowId::TwoD})
            frame.view.windows[id] = &windows[static_cast<int>(id)];
        doc.SetFrame(&frame);
    }
    ~RunBench() { doc.ClearDocument(1, 1, 0); }

    tq::test::RecordingFrame frame;
    CImageWinEx windows[4];
    CTarvelDoc doc;
};

void WholeRun(benchmark::State& state) {
    const std::vector<std::string>& paths = WrittenBallScan();
    int done = 0;
    for (auto _ : state) {
        state.PauseTiming();
        RunBench bench;
        if (bench.doc.LoadDataset(paths.front(), -1, 0, 4, 0, 0) != 0) {
            state.SkipWithError("the scan did not open");
            break;
        }
        bench.doc.SetDisplayRange(0, 40000, 1);
        std::string report;
        state.ResumeTiming();
        bench.doc.FindBallPositions(report, false, 0, 360, 600, 2400, true, nullptr, true, 21,
                                    nullptr, nullptr, &done, 5, true, 420, nullptr);
        state.PauseTiming();
        if (done != 360) state.SkipWithError("not every projection's balls were found");
        state.ResumeTiming();
    }
    state.counters["projections"] = done;
}

}  // namespace

BENCHMARK(FullScan)->Name("ball_search/full_scan_1024")->Unit(benchmark::kMillisecond);
BENCHMARK(WholeRun)
    ->Name("ball_search/run_360x1024")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

int main(int argc, char** argv) { return RunQtBenchmarks(argc, argv); }
