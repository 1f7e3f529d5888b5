// The multi-VOI panel's save of every VOI: 8 VOIs of 128^3 from a 512^3 8-bit volume held in
// memory (a BMP series opened in 3D through the real frame), each written as a BMP series with its
// scan log in a sub-folder of its own; beside the plain loop that copies the same boxes row by row
// and writes each output slice's bytes to a new file, in the same run. bench/peers_multi_voi.py times
// numpy slicing of the same boxes written by PIL.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "core/VolumeBuffer.h"
#include "document/CTarvelDoc.h"
#include "document/engine/voi_list_ops.h"
#include "navigation/C3DROIDlg.h"
#include "navigation/engine/multi_voi_rules.h"
#include "shell/CMainFrame.h"
#include "tools/dataset_fixture.h"

namespace {

constexpr int kSide = 512, kVoi = 128, kVois = 8;

std::filesystem::path g_folder;

// The boxes (x, y, z) of the eight VOIs: the corners of a cube inside the volume.
std::vector<std::array<int, 3>> Starts() {
    std::vector<std::array<int, 3>> starts;
    for (int z : {64, 320})
        for (int y : {64, 320})
            for (int x : {64, 320}) starts.push_back({x, y, z});
    return starts;
}

const std::vector<std::string>& Series() {
    static std::vector<std::string> paths;
    if (!paths.empty()) return paths;
    const std::filesystem::path src = g_folder / "src";
    DatasetFixture f;
    f.folder = src.string();
    f.format = FixtureFormat::Bmp8;
    f.width = f.height = kSide;
    f.count = kSide;
    f.scanLog = true;
    f.reconstruction = true;
    paths = WriteDataset(f);
    sync();
    return paths;
}

// The frame with the series opened in 3D, in memory, and the panel holding the eight VOIs.
struct OpenSeries {
    CTarvelDoc doc;
    std::unique_ptr<CMainFrame> frame;
    std::string fault;

    OpenSeries() {
        doc.strSystemFolder = g_folder.string();
        frame = std::make_unique<CMainFrame>(&doc);
        frame->SetSleep([](int) {});
        // Held in memory at full resolution, as the panel's save brings it before cutting.
        std::string reason;
        if (doc.LoadDataset(Series().front(), 1, 0, 4, 0, 0) != 0 ||
            !frame->ReloadFor3DInMemory(reason, false) || doc.bImg3DInRam == 0 ||
            doc.nVolSlicesTotal != kSide) {
            fault = "the series was not loaded whole in memory (in memory " +
                    std::to_string(doc.bImg3DInRam) + ", " + std::to_string(doc.nVolSlicesTotal) +
                    " slices)";
            return;
        }
        std::string error, info;
        bool stopped = false;
        if (!frame->LoadDatasetIn3D(error, info, stopped, 0, nullptr, false)) {
            fault = "the panel could not be opened: " + error;
            return;
        }
        VoiList& list = doc.voiList;
        const auto starts = Starts();
        for (int i = 0; i < kVois; ++i) {
            list.pVoi[i] =
                VoiRecord{starts[i][0], starts[i][1], starts[i][2], kVoi, kVoi, kVoi, 0, 0, ""};
            SetVoiLabel(list.pVoi[i], AutoVoiLabel("VOI", i + 1));
        }
        list.nVoi = kVois;
        C3DROIDlg& panel = frame->MultiVoiDialog();
        panel.options.bSaveInSubfolder = 1;
        panel.options.bKeepPrefix = 1;
        panel.options.bRemoveOriginals = 0;
        panel.options.bCreateSpr = 0;
        panel.RefreshList();
    }
};

void BM_SaveAllVois(benchmark::State& state) {
    OpenSeries open;
    if (!open.fault.empty()) {
        state.SkipWithError(open.fault.c_str());
        return;
    }
    C3DROIDlg& panel = open.frame->MultiVoiDialog();
    for (auto _ : state) {
        std::string message;
        bool cancelled = false;
        if (!panel.SaveAllVois(message, cancelled, false) || cancelled) {
            state.SkipWithError(("the VOIs were not saved: " + message).c_str());
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kVois} * kVoi * kVoi * kVoi);
}

// Copies each box out of a volume in memory row by row and writes each output slice's bytes to
// a new file.
void BM_PlainCopyWrite(benchmark::State& state) {
    std::vector<uint8_t> volume(size_t(kSide) * kSide * kSide);
    for (size_t i = 0; i < volume.size(); ++i) volume[i] = uint8_t(i * 2654435761u >> 24);
    const std::filesystem::path out = g_folder / "plain";
    std::filesystem::create_directories(out);
    std::vector<uint8_t> slice(size_t(kVoi) * kVoi);
    const auto starts = Starts();
    for (auto _ : state) {
        for (int v = 0; v < kVois; ++v) {
            const auto [x0, y0, z0] = starts[v];
            for (int k = 0; k < kVoi; ++k) {
                for (int r = 0; r < kVoi; ++r)
                    std::memcpy(&slice[size_t(r) * kVoi],
                                &volume[(size_t(z0 + k) * kSide + (y0 + r)) * kSide + x0], kVoi);
                char file[32];
                std::snprintf(file, sizeof file, "v%d_%d.raw", v, k);
                const std::string name = (out / file).string();
                // A fresh file, as the save writes after removing the earlier series: ext4 flushes a
                // file truncated and rewritten when it is closed.
                unlink(name.c_str());
                const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                if (fd < 0 || write(fd, slice.data(), slice.size()) < 0)
                    state.SkipWithError("write");
                if (fd >= 0) close(fd);
            }
        }
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kVois} * kVoi * kVoi * kVoi);
}

}  // namespace

BENCHMARK(BM_PlainCopyWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SaveAllVois)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    bool kept = false;
    g_folder = BenchSeriesFolder("TARVEL_BENCH_MULTI_VOI_DIR", "multi-voi", kept);
    if (g_folder.empty()) return 1;
    // The settings the panel reads stay in the run's folder, not in the user's own.
    const std::filesystem::path config = g_folder / "config";
    std::filesystem::create_directories(config);
    setenv("TARVEL_CONFIG_HOME", config.c_str(), 1);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double plain = reporter.msPerIteration["BM_PlainCopyWrite"];
    const double saved = reporter.msPerIteration["BM_SaveAllVois"];
    if (plain > 0 && saved > 0)
        std::printf(
            "8 VOIs of 128^3 from a 512^3 8-bit volume in memory: %.2fx the plain loop's "
            "time\n",
            saved / plain);
    std::error_code ignored;
    if (!kept) std::filesystem::remove_all(g_folder, ignored);
    benchmark::Shutdown();
    return 0;
}
