// Saving a registered pair, in one run: the original-resolution road's difference pass (256 pairs
// of 512 x 512 16-bit TIFF saved series read back and their difference written), and the
// loaded-resolution road over two 256^3 16-bit previews in memory through a turned pose (target,
// reference and difference written as TIFF series with their logs, each round into a new folder).
// bench/peers_reg_save.py times
// tifffile with numpy over the same files, and scipy's affine_transform with tifffile writes of
// the same three series.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "document/engine/slice_block_reader.h"
#include "registration3d/engine/reg_save_loaded.h"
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

constexpr int kVolume = 256;

// A 256^3 16-bit preview whose voxel (x, y, z) holds (x * 7 + y * 13 + z * 29 + seed) & 0xFFFF,
// as the peers script makes it.
struct BenchPreview {
    std::vector<uint16_t> voxels;
    Img3DRecord record;
    explicit BenchPreview(int seed) : voxels(size_t(kVolume) * kVolume * kVolume) {
        size_t i = 0;
        for (int z = 0; z < kVolume; ++z)
            for (int y = 0; y < kVolume; ++y)
                for (int x = 0; x < kVolume; ++x)
                    voxels[i++] = uint16_t((x * 7 + y * 13 + z * 29 + seed) & 0xFFFF);
        record.width = record.height = record.depth = kVolume;
        record.outputKind = 2;
        record.stride = kVolume * 2;
        record.pixelSizeX = record.pixelSizeY = record.pixelSizeZ = 0.01f;
        record.memoryOutput = reinterpret_cast<uint8_t*>(voxels.data());
        record.displayHigh = 65535;
    }
};

// Each round saves into a folder of its own, as the panel saves after deleting older series;
// the peers script writes each of its rounds into a new folder as well.
RegLoadedSaveJob LoadedJob(const BenchPreview& target, const BenchPreview& reference, int round) {
    const std::string sources = (g_folder / "loaded").string() + "/";
    const std::string out = sources + "round" + std::to_string(round) + "/";
    std::filesystem::create_directories(out);
    RegLoadedSaveJob job;
    for (int side = 0; side < 2; ++side) {
        RegLoadedSide& s = side == 0 ? job.target : job.reference;
        s.volumes[0] = side == 0 ? &target.record : &reference.record;
        s.count = 1;
        s.datasetFiles[0] = sources + (side == 0 ? "src_tar0000.tif" : "src_ref0000.tif");
        std::FILE* log = std::fopen(RegSourceLogPath(s.datasetFiles[0], 4).c_str(), "w");
        if (log != nullptr) {
            std::fputs("[Reconstruction]\nPixel Size (um)=10\n", log);
            std::fclose(log);
        }
        s.series[0] = RegSeriesName(out, s.datasetFiles[0], 4,
                                    side == 0 ? kRegTargetSuffix : kRegReferenceSuffix);
        s.extension = "tif";
        s.save = true;
    }
    job.referencePass = job.originalRange = job.difference = true;
    job.differenceSeries = RegSeriesName(out, job.target.datasetFiles[0], 4, kRegDifferenceSuffix);
    job.differenceExtension = "tif";
    job.grid = WholeVolumeGrid(kVolume, kVolume, kVolume);
    job.rotation.SetEulerAngles(3.0f, 2.0f, 1.0f);
    job.shift = vec3(2.5f, -1.5f, 1.0f);
    job.pixelUm[0] = job.pixelUm[1] = 10.0f;
    job.stamp = RegLogStamp::Now();
    return job;
}

void BM_RegLoadedSave(benchmark::State& state) {
    static const BenchPreview target(0), reference(11);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const RegLoadedSaveJob job = LoadedJob(target, reference, round++);
        state.ResumeTiming();
        NoStop progress;
        const RegLoadedSaveResult result = SaveRegisteredLoaded(job, progress);
        if (result.errors != 0 || result.lastDifference.empty()) {
            state.SkipWithError(("save failed: " + result.errorText).c_str());
            break;
        }
    }
}

}  // namespace

BENCHMARK(BM_RegDifferencePass)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_RegLoadedSave)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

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
