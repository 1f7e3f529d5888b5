// Image-based gating on a listmode scan of 360 steps x 10 frames of 512 x 512 16-bit TIFF files
// (3600 files, read from the page cache after the first pass): the curve's retrieval beside a
// plain loop that opens each file, preads its pixels and sums the ROI; the sort into 4 gates;
// and the ROI search's window pass on a 512 x 512 map with a 64 x 48 kernel. "Get Curve" of the
// gating panel (offscreen, its progress window shown) runs on the same scan beside the engine.
// bench/peers_gating.py runs this program and times tifffile, numpy and scipy on the same files.
// TARVEL_BENCH_GATING_DIR names a folder to keep the scan in (written when empty).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/qt_bench_main.h"
#include "display/engine/ImageWindowModel.h"
#include "document/CTarvelDoc.h"
#include "scantools/CGatingDlg.h"
#include "scantools/engine/curve_processing.h"
#include "scantools/engine/curve_retrieval.h"
#include "scantools/engine/gating_layout.h"
#include "scantools/engine/roi_search.h"
#include "scantools/engine/sort_worker.h"
#include "tests/support/RecordingDocumentFrame.h"
#include "tools/dataset_fixture.h"

namespace {

constexpr int kSteps = 360, kFrames = 10, kSize = 512, kRoiWidth = 160, kRoiHeight = 120;
constexpr int kRoiX = 140, kRoiY = 120;

struct Scan {
    DatasetFixture fixture;
    std::vector<std::string> paths;
    std::string folder;

    Scan() {
        const char* kept = std::getenv("TARVEL_BENCH_GATING_DIR");
        folder = kept != nullptr
                     ? kept
                     : (std::filesystem::temp_directory_path() / "tarvel_bench_gating").string();
        fixture.folder = folder + "/scan";
        fixture.prefix = "lung";
        fixture.width = fixture.height = kSize;
        fixture.count = kSteps;
        fixture.projections = true;
        fixture.rotationStep = 0.5f;
        fixture.listmodeFrames = kFrames;
        const std::string last = ListmodeFramePath(fixture, kSteps - 1, kFrames - 1);
        if (std::filesystem::exists(last)) {
            for (int s = 0; s < kSteps; ++s)
                for (int k = 0; k < kFrames; ++k) paths.push_back(ListmodeFramePath(fixture, s, k));
        } else {
            paths = WriteDataset(fixture);
        }
    }
};

double Median(std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

const Scan& TheScan() {
    static const Scan scan;
    return scan;
}

struct Track {
    GatingRoiTrack t{};
    Track() {
        AllocateGatingRoiTrack(t, 2);
        t.pBenchmarkStep[1] = kSteps - 1;
        t.pRoiX[0] = t.pRoiX[1] = kRoiX;
        t.pRoiY[0] = t.pRoiY[1] = kRoiY;
        t.nSteps = kSteps;
        t.nFramesPerStep = kFrames;
        t.nProjWidth = t.nProjHeight = kSize;
        t.nRoiWidth = kRoiWidth;
        t.nRoiHeight = kRoiHeight;
    }
    ~Track() { FreeGatingRoiTrack(t); }
};

void Curve(benchmark::State& state) {
    const Scan& scan = TheScan();
    Track track;
    ListmodeNames names;
    ListmodeNamesOf(scan.paths[0], 4, names);
    TifFrameReader reader;
    std::vector<float> raw;
    for (auto _ : state) {
        std::string errors;
        if (RetrieveGatingCurve(track.t, names, reader, nullptr, raw, errors) != 0)
            state.SkipWithError(errors.c_str());
        const ProcessedCurve curve = ProcessGatingCurve(raw.data(), kSteps, kFrames, 0, nullptr);
        benchmark::DoNotOptimize(curve.levels.data());
    }
}

// The plain loop: open, pread the whole pixel block (the program's TIFF files keep it right
// after their 16-byte header), sum the ROI.
void PlainPreadSum(benchmark::State& state) {
    const Scan& scan = TheScan();
    std::vector<uint16_t> pixels(static_cast<size_t>(kSize) * kSize);
    std::vector<float> sums(scan.paths.size());
    for (auto _ : state) {
        for (size_t i = 0; i < scan.paths.size(); ++i) {
            const int fd = open(scan.paths[i].c_str(), O_RDONLY);
            const ssize_t got = pread(fd, pixels.data(), pixels.size() * 2, 16);
            close(fd);
            if (got != static_cast<ssize_t>(pixels.size() * 2)) state.SkipWithError("short read");
            uint64_t sum = 0;
            for (int r = kRoiY; r < kRoiY + kRoiHeight; ++r)
                for (int c = kRoiX; c < kRoiX + kRoiWidth; ++c) sum += pixels[r * kSize + c];
            sums[i] = static_cast<float>(sum);
        }
        benchmark::DoNotOptimize(sums.data());
    }
}

void Sort(benchmark::State& state) {
    const Scan& scan = TheScan();
    const std::string out = scan.folder + "/sorted";
    std::filesystem::create_directories(out);
    std::vector<float> levels(static_cast<size_t>(kSteps) * kFrames);
    for (size_t k = 0; k < levels.size(); ++k) levels[k] = static_cast<float>(k % kFrames) * 10.0f;
    const uint8_t included[4] = {1, 1, 1, 1};
    ListmodeSortRequest request;
    request.scanPath = scan.paths[0];
    request.outputPrefix = out + "/lung";
    request.levels = levels.data();
    request.bins = 4;
    request.included = included;
    request.steps = kSteps;
    request.frames = kFrames;
    for (auto _ : state) {
        std::string message;
        int32_t empty = 0;
        if (SortListmodeImageBased(request, message, empty) != kSteps)
            state.SkipWithError(message.c_str());
    }
}

// The panel's whole "Get Curve" work: retrieval through the document's image reading and the
// processing, under the progress window, with the curve files written beside the scan; timed in
// rounds beside the engine alone on the same, warm files. The two roads take turns going first,
// so neither always finds the caches the other left. Each round's two times are compared, and the
// median of those ratios is reported beside the medians of the times: on a machine shared with
// other work a single run can be slowed by a neighbour, and the load drifts between rounds.
void PanelGetCurve(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const Scan& scan = TheScan();
    tq::test::RecordingFrame frame;
    ImageWindowModel twoD;
    frame.view.windows[ImageWindowId::TwoD] = &twoD;
    CTarvelDoc doc;
    doc.SetFrame(&frame);
    if (doc.LoadDataset(scan.paths[0], -1, 0, 4, 0, 0) != 0) {
        state.SkipWithError("the scan did not open");
        doc.SetFrame(nullptr);
        return;
    }
    Track track;
    ListmodeNames names;
    ListmodeNamesOf(scan.paths[0], 4, names);
    TifFrameReader reader;
    std::vector<float> raw;
    std::vector<double> panelMs, engineMs, ratios;
    {
        CGatingDlg panel(&doc);
        frame.gatingPanel = &panel;
        panel.AttachRoiTrack(&track.t);
        panel.SetState(1);
        const auto runPanel = [&] {
            std::string message;
            if (panel.RetrieveIntensityCurve(message, true, true, true) != 0)
                state.SkipWithError(message.c_str());
        };
        const auto runEngine = [&] {
            std::string errors;
            if (RetrieveGatingCurve(track.t, names, reader, nullptr, raw, errors) != 0)
                state.SkipWithError(errors.c_str());
            const ProcessedCurve curve =
                ProcessGatingCurve(raw.data(), kSteps, kFrames, 0, nullptr);
            benchmark::DoNotOptimize(curve.levels.data());
        };
        const auto timed = [](const auto& run) {
            const Clock::time_point start = Clock::now();
            run();
            return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        };
        // The program has shown its windows before the person presses "Get Curve": the fonts
        // and styles that a process's first window loads are not the panel's cost.
        runPanel();
        runEngine();
        int round = 0;
        for (auto _ : state) {
            if (round++ % 2 == 0) {
                engineMs.push_back(timed(runEngine));
                panelMs.push_back(timed(runPanel));
            } else {
                panelMs.push_back(timed(runPanel));
                engineMs.push_back(timed(runEngine));
            }
            ratios.push_back(panelMs.back() / engineMs.back());
            state.SetIterationTime(panelMs.back() * 1e-3);
        }
        frame.gatingPanel = nullptr;
    }
    doc.SetFrame(nullptr);
    if (panelMs.empty()) return;
    state.counters["panel_median_ms"] = Median(panelMs);
    state.counters["engine_median_ms"] = Median(engineMs);
    state.counters["panel_per_engine"] = Median(ratios);
}

void WindowSearch(benchmark::State& state) {
    std::vector<uint16_t> map(static_cast<size_t>(kSize) * kSize);
    uint32_t seed = 7;
    for (auto& v : map) {
        seed = seed * 1103515245u + 12345u;
        v = static_cast<uint16_t>(seed >> 16);
    }
    for (auto _ : state) {
        int32_t x = 0, y = 0;
        FindMovingWindow(map.data(), kSize, kSize, 64, 48, nullptr, x, y);
        benchmark::DoNotOptimize(x + y);
    }
}

}  // namespace

BENCHMARK(Curve)->Name("curve/retrieve_and_process")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(PanelGetCurve)
    ->Name("curve/panel_get_curve")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(31);
BENCHMARK(PlainPreadSum)
    ->Name("baseline/pread_and_sum")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(Sort)->Name("sort/4_gates")->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(WindowSearch)->Name("search/window_512_64x48")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return RunQtBenchmarks(argc, argv); }
