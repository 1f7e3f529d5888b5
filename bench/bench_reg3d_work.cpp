// The 3D registration panel at work, each beside the engine or loader calls it is built on, in
// the same run:
// - `RegisterTrue3D` on the 128^3 pair that bench/peers_registration.py writes (folder in
//   TARVEL_REG_PAIR), loaded through "Load", beside Init to the end of Run6 alone on the same
//   previews with the same VOI, start and bounds (target: within 1.2 x); the pseudo-3D run on
//   the same pair beside them. The found poses are counters, for bench/peers_reg3d_work.py to
//   judge their errors.
// - "Load" (`OnLoad`) of two 256-slice 512 x 512 16-bit TIFF series with scan logs, with
//   `iPreviewDim` 256, beside the two `LoadFromDisk` calls alone into the same previews (target:
//   within 1.3 x).
// One run is one iteration; the script repeats them in random order and compares the medians,
// so that a machine whose load changes weighs on both sides alike.
#include <benchmark/benchmark.h>

#include <QLabel>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/reg_pair_file.h"
#include "bench/qt_bench_main.h"
#include "bench/ratio_reporter.h"
#include "core/VolumeBuffer.h"
#include "display/engine/ImageWindowModel.h"
#include "document/CTarvelDoc.h"
#include "platform/qt/CSimProgDlg.h"
#include "registration3d/C3DRegDlg.h"
#include "registration3d/engine/reg3d_run_rules.h"
#include "registration3d/engine/rigid_reg3d.h"
#include "tests/support/RecordingDocumentFrame.h"
#include "tools/dataset_fixture.h"

namespace {

std::filesystem::path g_folder;

// The panel over a real document and three image windows, both sides chosen from `target` and
// `reference` (first files) and loaded.
struct LoadedPanel {
    tq::test::RecordingFrame frame;
    ImageWindowModel windows[3];
    CTarvelDoc doc;
    C3DRegDlg panel{&doc, &frame};
    bool ready = false;

    LoadedPanel(const std::string& target, const std::string& reference) {
        const ImageWindowId ids[3] = {ImageWindowId::Transaxial, ImageWindowId::Coronal,
                                      ImageWindowId::Sagittal};
        for (int k = 0; k < 3; ++k) {
            windows[k].iViewType = k;
            frame.view.windows[ids[k]] = &windows[k];
        }
        frame.registration3DPanel = &panel;
        doc.SetFrame(&frame);
        doc.iRegPreviewDim = 256;
        std::string message;
        if (panel.PreloadDataset(message, reference, 1) == 0 ||
            panel.PreloadDataset(message, target, 0) == 0) {
            std::fprintf(stderr, "pre-load failed: %s\n", message.c_str());
            return;
        }
        panel.OnLoad();
        ready = panel.bLoaded == 1;
        if (!ready)
            std::fprintf(stderr, "load failed: %s\n", panel.status->text().toStdString().c_str());
    }
    ~LoadedPanel() { frame.registration3DPanel = nullptr; }
};

// The sessions are made once and never deleted: a panel must not outlive the application,
// which ends first.

// --- The 128^3 pair -----------------------------------------------------------------------

// The raw volume as an 8-bit TIFF series with a scan log; its rows go in as the pictures'
// bottom-up rows, so that the preview holds the volume as it is. The first file, or empty.
std::string WriteSeries(const std::string& raw, const std::string& prefix) {
    constexpr int n = 128;
    const std::vector<uint8_t> voxels = ReadPairFile(raw.c_str(), size_t(n) * n * n);
    if (voxels.empty()) return {};
    DatasetFixture f;
    f.folder = (g_folder / prefix).string();
    f.prefix = prefix;
    f.format = FixtureFormat::Tif8;
    f.width = f.height = n;
    f.count = n;
    std::filesystem::create_directories(f.folder);
    std::vector<uint16_t> picture(size_t(n) * n);
    for (int z = 0; z < n; ++z) {
        for (size_t k = 0; k < picture.size(); ++k)
            picture[k] = uint16_t(voxels[size_t(z) * n * n + k] << 8);
        WriteFixtureImage(FixtureImagePath(f, z), f.format, picture.data(), n, n, f.pixelSizeUm, 0,
                          0);
    }
    WriteFixtureScanLog(f.folder + "/" + prefix + ".log", 1.0f, f.pixelSizeUm, n, n, false);
    return FixtureImagePath(f, 0);
}

LoadedPanel* PairPanel() {
    static LoadedPanel* loaded = [] {
        const std::string target = WriteSeries("tar128.raw", "tar128_rec"),
                          reference = WriteSeries("ref128.raw", "ref128_rec");
        return target.empty() || reference.empty() ? nullptr : new LoadedPanel(target, reference);
    }();
    return loaded != nullptr && loaded->ready ? loaded : nullptr;
}

void PoseCounters(benchmark::State& state, const RigidTransParams& pose) {
    const char* names[6] = {"sx", "sy", "sz", "alpha", "beta", "gamma"};
    for (int k = 0; k < 3; ++k) {
        state.counters[names[k]] = pose.shift[k];
        state.counters[names[3 + k]] = pose.angle[k];
    }
}

void BM_RegisterTrue3D(benchmark::State& state) {
    LoadedPanel* p = PairPanel();
    if (p == nullptr) {
        state.SkipWithError("TARVEL_REG_PAIR holds no 128^3 pair, or it did not load");
        return;
    }
    CSimProgDlg progress;
    progress.Create(CSimProgDlg::IDD, nullptr);
    progress.show();
    for (auto _ : state) {
        p->panel.OnReset();
        p->panel.iStopFlag.exchange(0);
        if (p->panel.RegisterTrue3D(&progress) != 0) {
            state.SkipWithError("the true-3D run failed");
            return;
        }
    }
    PoseCounters(state, p->panel.pose);
}
BENCHMARK(BM_RegisterTrue3D)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The same search without the panel: the previews wrapped, the VOI of the panel's boxes, the
// start and bounds of the panel's options, from no motion.
void BM_Run6Alone(benchmark::State& state) {
    LoadedPanel* p = PairPanel();
    if (p == nullptr) {
        state.SkipWithError("TARVEL_REG_PAIR holds no 128^3 pair, or it did not load");
        return;
    }
    C3DRegDlg& panel = p->panel;
    const Img3DRecord &t = *panel.pImg3D[0], &r = *panel.pImg3D[8];
    const True3DVoi voi =
        True3DVoiFromBoxes(p->windows[0].roi.rcBound, p->windows[0].roi.szImage.cy,
                           p->windows[1].roi.rcBound, p->windows[1].roi.szImage.cy);
    const True3DSearch search = MakeTrue3DSearch(RigidTransParams{}, PreviewRatios{},
                                                 panel.fShiftRange, panel.fRotationRange3D);
    float result[9] = {};
    for (auto _ : state) {
        VolumeBuffer target, reference;
        target.Wrap8(t.memoryOutput, t.width, t.height, t.depth, 1, 1);
        reference.Wrap8(r.memoryOutput, r.width, r.height, r.depth, 1, 1);
        RigidReg3DRun run;
        RigidReg3D_ClearStatic(nullptr);
        RigidReg3D_Init(&run, &target, nullptr, &reference, nullptr, 80, 80, 80);
        RigidReg3D_SetVOI(&run, voi.width, voi.height, voi.depth, voi.x0, voi.y0, voi.z0, 0);
        RigidReg3D_SetParameters(&run, 1, search.start, search.frozen, search.bounds);
        std::string log;
        float cost = 0;
        RigidReg3D_Run6(&run, log, result, &cost, nullptr, &run.iteration, &run.progress,
                        &run.costTimes1000, 1);
        RigidReg3D_Reset(&run);
        target.Release();
        reference.Release();
    }
    RigidTransParams found;
    for (int k = 0; k < 3; ++k) {
        found.shift[k] = result[k];
        found.angle[k] = result[3 + k];
    }
    PoseCounters(state, found);
}
BENCHMARK(BM_Run6Alone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_RegisterPseudo3D(benchmark::State& state) {
    LoadedPanel* p = PairPanel();
    if (p == nullptr) {
        state.SkipWithError("TARVEL_REG_PAIR holds no 128^3 pair, or it did not load");
        return;
    }
    for (auto _ : state) {
        p->panel.OnReset();
        p->panel.iStopFlag.exchange(0);
        if (p->panel.RegisterPseudo3D() != 0) {
            state.SkipWithError("the pseudo-3D run failed");
            return;
        }
    }
    PoseCounters(state, p->panel.pose);
}
BENCHMARK(BM_RegisterPseudo3D)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// --- Two 256-slice 512^2 series ------------------------------------------------------------

LoadedPanel* SeriesPanel() {
    static LoadedPanel* loaded = [] {
        std::string first[2];
        const char* prefixes[2] = {"target_rec", "reference_rec"};
        for (int side = 0; side < 2; ++side) {
            DatasetFixture f;
            f.folder = (g_folder / prefixes[side]).string();
            f.prefix = prefixes[side];
            f.format = FixtureFormat::Tif16;
            f.width = f.height = 512;
            f.count = 256;
            f.scanLog = true;
            first[side] = WriteDataset(f).front();
        }
        return new LoadedPanel(first[0], first[1]);
    }();
    return loaded->ready ? loaded : nullptr;
}

void BM_OnLoad(benchmark::State& state) {
    LoadedPanel* p = SeriesPanel();
    if (p == nullptr) {
        state.SkipWithError("the series did not load");
        return;
    }
    for (auto _ : state) {
        p->panel.OnLoad();
        if (p->panel.bLoaded != 1) {
            state.SkipWithError("the series did not load again");
            return;
        }
    }
    state.counters["preview"] = p->panel.pImg3D[0]->width;
}
BENCHMARK(BM_OnLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The loader's two calls as "Load" makes them, into the panel's own previews.
void BM_TwoLoadFromDisk(benchmark::State& state) {
    LoadedPanel* p = SeriesPanel();
    if (p == nullptr) {
        state.SkipWithError("the series did not load");
        return;
    }
    C3DRegDlg& panel = p->panel;
    for (auto _ : state) {
        for (int side = 0; side < 2; ++side) {
            const ImgDscpGlobal& dscp = side == 0 ? *panel.pTargetDscp : *panel.pReferenceDscp;
            BITMAPINFOHEADER header = side == 0 ? panel.hdrTarget : panel.hdrReference;
            header.biXPelsPerMeter = int32_t(1000.0f / dscp.pixelSizeX + 0.5f);
            header.biYPelsPerMeter = int32_t(1000.0f / dscp.pixelSizeY + 0.5f);
            std::string reason;
            if (!CTarvelDoc::LoadFromDisk(
                    &p->doc, side == 0 ? panel.strTargetName[0] : panel.strReferenceName[0],
                    side == 0 ? panel.dsInfoTarget : panel.dsInfoReference, *panel.pImg3D[side * 8],
                    reason, 0, 1, 0, &header, panel.wColorToGray, 0)) {
                state.SkipWithError(reason.c_str());
                return;
            }
        }
    }
}
BENCHMARK(BM_TwoLoadFromDisk)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bool kept = false;
    g_folder = BenchSeriesFolder("TARVEL_BENCH_REG3D_DIR", "reg3d-work", kept);
    if (g_folder.empty()) return 1;
    benchmark::RunSpecifiedBenchmarks();
    std::error_code ignored;
    if (!kept) std::filesystem::remove_all(g_folder, ignored);
    benchmark::Shutdown();
    return 0;
}
