// The SPR navigation image of 512 slices of 1024 x 1024 16-bit TIFF (written by the fixture
// library, written back and read once so that both sides read from the page cache) against the
// plain loop that reads the same files with the TIFF reader into one slice buffer, in the same
// run. bench/peers_spr.py adds tifffile with numpy's maximum over the same files.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "export/engine/spr_image.h"
#include "formats/ScratchBuffer.h"
#include "formats/tif_file.h"
#include "bench/ratio_reporter.h"
#include "tools/dataset_fixture.h"

namespace {

constexpr int kSlices = 512;
constexpr int kSize = 1024;

std::filesystem::path g_folder;
std::vector<std::string> g_paths;

const std::vector<std::string>& Series() {
    if (!g_paths.empty()) return g_paths;
    DatasetFixture f;
    f.folder = (g_folder / "tif").string();
    f.prefix = "bench_rec";
    f.format = FixtureFormat::Tif16;
    f.width = f.height = kSize;
    f.count = kSlices;
    g_paths = WriteDataset(f);
    sync();
    std::vector<char> sink(std::filesystem::file_size(g_paths.front()) + 65536);
    for (const std::string& p : g_paths) {
        const int fd = open(p.c_str(), O_RDONLY);
        while (read(fd, sink.data(), sink.size()) > 0) {}
        close(fd);
    }
    return g_paths;
}

void BM_PlainReadTif16(benchmark::State& state) {
    const std::vector<std::string>& paths = Series();
    for (auto _ : state) {
        ScratchBuffer slice;
        slice.Allocate(size_t{kSize} * kSize * 2);
        int error = 0;
        for (const std::string& p : paths)
            if (!ReadTif(p.c_str(), slice.data(), 2, kSize, kSize, nullptr, nullptr, nullptr,
                         nullptr, &error, 0, 0, nullptr, 0, nullptr)) {
                state.SkipWithError("slice not read");
                break;
            }
        benchmark::DoNotOptimize(slice.data()[kSize]);
    }
}

void BM_CreateSprTif16(benchmark::State& state) {
    const std::vector<std::string>& paths = Series();
    for (auto _ : state) {
        SprPlan plan;
        if (!PlanSprImage(paths.front(), 4, 1, plan) || !CreateSprImage(plan, nullptr)) {
            state.SkipWithError("SPR not written");
            break;
        }
    }
}

}  // namespace

BENCHMARK(BM_PlainReadTif16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CreateSprTif16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The peers script names a folder to keep the series in, so that it reads the same files.
    bool kept = false;
    g_folder = BenchSeriesFolder("TARVEL_BENCH_SPR_DIR", "spr", kept);
    if (g_folder.empty()) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double plain = reporter.msPerIteration["BM_PlainReadTif16"];
    const double spr = reporter.msPerIteration["BM_CreateSprTif16"];
    if (plain > 0)
        std::printf("SPR image, %d slices of %d x %d 16-bit TIFF: %.2fx the plain loop's time\n",
                    kSlices, kSize, kSize, spr / plain);
    std::error_code ignored;
    if (!kept) std::filesystem::remove_all(g_folder, ignored);
    benchmark::Shutdown();
    return 0;
}
