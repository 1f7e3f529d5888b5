// The 2D registration panel's manual step on a 2048 x 2048 pair shown as their fusion: one
// AddTransform (a turn and a shift, then DisplayImage in mode 4, which resamples the target under
// the new pose, blends both and repaints) beside ComposeDisplay alone on the same window and
// pose, so the panel's own share of a step shows. A step should fit one 60 Hz frame (16.7 ms).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/qt_bench_main.h"
#include "display/engine/ImageWindowModel.h"
#include "document/CTarvelDoc.h"
#include "registration2d/C2DRegDlg.h"
#include "tests/support/RecordingDocumentFrame.h"
#include "tools/dataset_fixture.h"

namespace {

constexpr int kSize = 2048;

// A smooth 8-bit picture with a bright block; the target is the same picture a little shifted.
std::vector<uint16_t> Picture(int shift) {
    std::vector<uint16_t> p(size_t(kSize) * kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const int u = x + shift;
            p[size_t(y) * kSize + x] = uint16_t(((u * 37 + y * 23) % 40000) +
                                                (u > 600 && u < 1200 && y > 700 ? 20000 : 0));
        }
    return p;
}

struct LoadedPanel {
    std::string folder;
    tq::test::RecordingFrame frame;
    ImageWindowModel window;
    CTarvelDoc doc;
    C2DRegDlg panel{&doc, &frame};
    bool ready = false;

    LoadedPanel() {
        folder = (std::filesystem::temp_directory_path() / "tarvel_bench_reg2d").string();
        std::filesystem::create_directories(folder);
        frame.view.windows[ImageWindowId::TwoD] = &window;
        frame.registration2DPanel = &panel;
        doc.SetFrame(&frame);
        const std::string target = folder + "/target.bmp", reference = folder + "/reference.bmp";
        WriteFixtureImage(target, FixtureFormat::Bmp8, Picture(5).data(), kSize, kSize, 10.0f, 0, 0);
        WriteFixtureImage(reference, FixtureFormat::Bmp8, Picture(0).data(), kSize, kSize, 10.0f,
                          0, 0);
        panel.strTargetPath = target;
        panel.strReferencePath = reference;
        panel.OnLoad();
        std::string log;
        ready = panel.bReady && panel.DisplayImage(log, 2, 0, 0) == 1;
    }
    ~LoadedPanel() {
        frame.registration2DPanel = nullptr;
        std::filesystem::remove_all(folder);
    }
};

LoadedPanel& Panel() {
    static LoadedPanel loaded;
    return loaded;
}

void ManualStep(benchmark::State& state) {
    LoadedPanel& p = Panel();
    if (!p.ready) {
        state.SkipWithError("the pair did not load");
        return;
    }
    float sign = 1;
    for (auto _ : state) {
        p.panel.AddTransform(0.5f * sign, 1.0f * sign, 0.0f);
        sign = -sign;
        benchmark::DoNotOptimize(p.window.dib.GetBits());
    }
}

void ComposeAlone(benchmark::State& state) {
    LoadedPanel& p = Panel();
    if (!p.ready) {
        state.SkipWithError("the pair did not load");
        return;
    }
    float sign = 1;
    for (auto _ : state) {
        p.window.xfOverlay[2] += 0.5f * sign;
        sign = -sign;
        float factor = 1.0f;
        p.window.ComposeDisplay(2, 0, &factor, p.panel.iBlendMode, 0, 0, 50, nullptr, nullptr);
        benchmark::DoNotOptimize(p.window.dib.GetBits());
    }
}

}  // namespace

BENCHMARK(ManualStep)->Name("reg2d/manual_step_2048_fusion")->Unit(benchmark::kMillisecond);
BENCHMARK(ComposeAlone)->Name("reg2d/compose_display_2048_fusion")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return RunQtBenchmarks(argc, argv); }
