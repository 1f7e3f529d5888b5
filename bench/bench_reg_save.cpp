// The original-resolution road's difference pass: 256 pairs of 512 x 512 16-bit TIFF saved
// series read back and their difference written, in one run. bench/peers_reg_save.py times
// tifffile with numpy over the same files.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "document/engine/slice_block_reader.h"
#include "registration3d/engine/reg_save_names.h"
#include "registration3d/engine/reg_save_original.h"
#include "registration3d/engine/reg_save_slices.h"

namespace {

constexpr int kPairs = 256;
constexpr int kSize = 512;

std::filesystem::path g_folder;

class NoStop : public BlockReadProgress {
public:
    bool Stopped() override { return false; }
    void SetPos(int) override {}
};

RegDifferenceJob Job() {
    RegDifferenceJob job;
    job.targetSeries = (g_folder / "bench__Tar").string();
    job.referenceSeries = (g_folder / "bench__Ref").string();
    job.differenceSeries = (g_folder / "bench__Diff").string();
    job.targetExt = job.referenceExt = job.differenceExt = "tif";
    job.first = 0;
    job.last = kPairs - 1;
    job.originalRange = true;
    return job;
}

bool WritePairs() {
    const RegDifferenceJob job = Job();
    std::vector<uint16_t> t(size_t(kSize) * kSize), r(t.size());
    for (int i = 0; i < kPairs; ++i) {
        for (size_t k = 0; k < t.size(); ++k) {
            t[k] = uint16_t((k * 7 + size_t(i) * 13) & 0xFFFF);
            r[k] = uint16_t((k * 5 + size_t(i) * 3) & 0xFFFF);
        }
        if (!WriteRegSlice(RegSliceFileName(job.targetSeries, i, 4, "tif"), "tif", t.data(), kSize,
                           kSize, 10, 10, {}) ||
            !WriteRegSlice(RegSliceFileName(job.referenceSeries, i, 4, "tif"), "tif", r.data(),
                           kSize, kSize, 10, 10, {}))
            return false;
    }
    return true;
}

void BM_RegDifferencePass(benchmark::State& state) {
    static const bool written = WritePairs();
    if (!written) {
        state.SkipWithError("pairs not written");
        return;
    }
    for (auto _ : state) {
        NoStop progress;
        std::string errors;
        const RegDifferenceResult result = RunRegDifference(Job(), progress, errors);
        if (result.written != kPairs) {
            state.SkipWithError("difference not written");
            break;
        }
    }
}

}  // namespace

BENCHMARK(BM_RegDifferencePass)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The peers script names a folder to keep the series in, so that it reads the same files.
    bool kept = false;
    g_folder = BenchSeriesFolder("TARVEL_BENCH_REG_SAVE_DIR", "reg-save", kept);
    if (g_folder.empty()) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::error_code ignored;
    if (!kept) std::filesystem::remove_all(g_folder, ignored);
    benchmark::Shutdown();
    return 0;
}
