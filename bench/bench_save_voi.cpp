// SaveVoi3D of a 256^3 VOI turned by 30, 20 and 10 degrees, from a series of 512 slices of
// 512 x 512 16-bit TIFF, to 16-bit TIFF: in one run, and forced into 4 runs by the free memory
// it is told of; beside the plain loop that preads the rows of the source slices the VOI's
// bounds cover and writes the output's bytes, in the same run. bench/peers_save_voi.py times
// tifffile reads, scipy.ndimage.affine_transform (order 1) and tifffile writes of the same VOI.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "document/CTarvelDoc.h"
#include "document/engine/file_type_index.h"
#include "export/engine/voi_save_runs.h"
#include "tools/dataset_fixture.h"

namespace {

constexpr int kSide = 512, kSlices = 512, kVoi = 256;

std::filesystem::path g_folder;
std::vector<std::string> g_paths;
uint64_t g_available = 0;
uint64_t Available() { return g_available; }

RegPose Turned() {
    RegPose pose;
    pose.SetEulerAngles(30, 20, 10);
    return pose;
}

const std::vector<std::string>& Series() {
    if (!g_paths.empty()) return g_paths;
    DatasetFixture f;
    f.folder = (g_folder / "src").string();
    f.prefix = "bench_rec";
    f.format = FixtureFormat::Tif16;
    f.width = f.height = kSide;
    f.count = kSlices;
    g_paths = WriteDataset(f);
    sync();
    return g_paths;
}

// The block of source voxels the whole turned VOI needs.
VoiSaveGeometry Geometry() {
    VoiSaveGeometry g;
    g.pose = Turned();
    g.rotated = true;
    g.size = vec3(kVoi, kVoi, kVoi);
    g.origin = vec3(128, 128, 128);
    g.width = g.height = kSide;
    g.count = kSlices;
    g.centre = vec3(kSide * 0.5f, kSide * 0.5f, kSlices * 0.5f);
    return g;
}

void Save(benchmark::State& state, int runs) {
    const std::vector<std::string>& paths = Series();
    const VoiSaveGeometry g = Geometry();
    vec3 bo, b;
    VoiSlabBounds(g, g.origin, g.size, bo, b);
    const double q = double(b.x) * b.y * b.z / (double(kVoi) * kVoi * kVoi);
    g_available = runs == 1 ? (uint64_t(1) << 40)
                            : uint64_t(VoiBinnedVoxels(g, b) * 2 * q / runs / 0.8);
    CTarvelDoc doc;
    const std::string out = (g_folder / ("out" + std::to_string(runs))).string();
    std::filesystem::create_directories(out);
    for (auto _ : state) {
        int cancelled = 0;
        if (!doc.SaveVoi3D(paths.front(), out + "/voi", kFileTif, g.size, g.origin,
                           vec3(1, 1, 1), g.pose, 0, 0, 0, 65535, nullptr, nullptr, 0, 0, nullptr,
                           nullptr, 0, nullptr, nullptr, &cancelled, 0, Available)) {
            state.SkipWithError("the VOI was not saved");
            break;
        }
    }
}

void BM_SaveVoi3DOneRun(benchmark::State& state) { Save(state, 1); }
void BM_SaveVoi3DFourRuns(benchmark::State& state) { Save(state, 4); }

// Reads the rows of every source slice that the VOI's bounds cover, as the save must, and writes
// the output's bytes.
void BM_PlainReadWrite(benchmark::State& state) {
    const std::vector<std::string>& paths = Series();
    const VoiSaveGeometry g = Geometry();
    vec3 bo, b;
    VoiSlabBounds(g, g.origin, g.size, bo, b);
    const std::string out = (g_folder / "plain").string();
    std::filesystem::create_directories(out);
    // The fixture's TIFF writer puts the rows, top row first, right after its 16-byte header;
    // bottom-up rows bo.y .. bo.y + b.y - 1 are one run of them.
    constexpr size_t kRow = size_t(kSide) * 2, kPixelsAt = 16;
    const size_t at = kPixelsAt + size_t(kSide - int(bo.y + b.y)) * kRow;
    std::vector<char> rows(size_t(b.y) * kRow);
    std::vector<char> image(size_t(kVoi) * kVoi * 2, 1);
    for (auto _ : state) {
        for (int z = int(bo.z); z < int(bo.z + b.z); ++z) {
            const int fd = open(paths[size_t(z)].c_str(), O_RDONLY);
            if (fd < 0 || pread(fd, rows.data(), rows.size(), off_t(at)) != ssize_t(rows.size()))
                state.SkipWithError("read");
            if (fd >= 0) close(fd);
        }
        for (int k = 0; k < kVoi; ++k) {
            const std::string name = out + "/plain" + std::to_string(k) + ".raw";
            const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || write(fd, image.data(), image.size()) < 0) state.SkipWithError("write");
            if (fd >= 0) close(fd);
        }
    }
}

}  // namespace

BENCHMARK(BM_PlainReadWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SaveVoi3DOneRun)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SaveVoi3DFourRuns)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    bool kept = false;
    g_folder = BenchSeriesFolder("TARVEL_BENCH_SAVE_VOI_DIR", "save-voi", kept);
    if (g_folder.empty()) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double plain = reporter.msPerIteration["BM_PlainReadWrite"];
    const double one = reporter.msPerIteration["BM_SaveVoi3DOneRun"];
    const double four = reporter.msPerIteration["BM_SaveVoi3DFourRuns"];
    if (plain > 0 && one > 0)
        std::printf("Turned 256^3 VOI to 16-bit TIFF: %.2fx the plain loop's time; 4 runs %.2fx "
                    "the one run's\n",
                    one / plain, four / one);
    std::error_code ignored;
    if (!kept) std::filesystem::remove_all(g_folder, ignored);
    benchmark::Shutdown();
    return 0;
}
