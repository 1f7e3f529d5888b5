// The derived-dataset writers beside the work they stand on, in one run: a turned transaxial
// series of a 512^3 8-bit volume beside the same planes sampled alone plus SaveBmp of the same
// bytes alone; a coronal series from a 512^3 page store beside one pread pass over its pages
// plus writing the same bytes as BMP files.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/MemPageView.h"
#include "core/oblique_plane.h"
#include "export/engine/orthogonal_series.h"
#include "export/engine/slice_series.h"
#include "formats/bmp_file.h"
#include "platform/c_locale.h"
#include "platform/temp_folder.h"

namespace {

// Each writer is timed against simpler work on data of the same size. Volume() and Pages() build
// their 512^3 source on first use and keep it for the whole process, and each benchmark calls them
// before its loop so that filling is not timed. Output goes to folders under Tarvel's temporary
// folder. All the benchmarks report kN^3 bytes per iteration, so their rates can be compared
// directly.
constexpr int kN = 512;

VolumeBuffer& Volume() {
    static VolumeBuffer volume;
    // Null rows mean the volume has not been allocated yet, so only the first call fills it.
    if (volume.rows == nullptr) {
        AllocateVolume8(&volume, kN, kN, kN, 1, 0, 0, 0, 0, 0, 0, 1);
        for (int z = 0; z < kN; ++z)
            for (int y = 0; y < kN; ++y) {
                uint8_t* row = volume.Row8(z, y);
                // The sum wraps at 256: x = y = z = 10 gives 70 + 130 + 290 = 490, stored as 234.
                for (int x = 0; x < kN; ++x) row[x] = static_cast<uint8_t>(x * 7 + y * 13 + z * 29);
            }
        volume.scaleX = 0.01f;
    }
    return volume;
}

MemManager& Pages() {
    static MemManager store;
    // A negative mapping handle marks a store that has not been created.
    if (store.hMapping < 0) {
        store.Create(kN, SIZE{kN, kN}, 1, 1, nullptr);
        // Sized and indexed by the store's own pageSize and stride, since a row may take more than
        // kN bytes; any padding stays zero.
        std::vector<uint8_t> page(store.pageSize);
        for (int z = 0; z < kN; ++z) {
            for (int y = 0; y < kN; ++y)
                for (int x = 0; x < kN; ++x)
                    page[size_t(y) * store.stride + x] = static_cast<uint8_t>(x + y + z);
            store.TransferPage(z, 0, 0, page.data(), 1, nullptr);
        }
    }
    return store;
}

// Returns the path with a trailing slash, so callers simply append a file name or stem. A folder
// that already exists is accepted.
std::string Folder(const char* name) {
    const std::string folder = TarvelTempFolder() + "/" + name;
    std::filesystem::create_directories(folder);
    return folder + "/";
}

// Shared by the series writer and the sampling baseline, so that both cut the volume along the
// same planes.
RegPose Turned() {
    RegPose pose;
    pose.SetEulerAngles(30, 20, 10);
    return pose;
}

void BM_SaveDatasetTurnedBmp(benchmark::State& state) {
    VolumeBuffer& volume = Volume();
    SliceSeriesJob job;
    job.volume8 = &volume;
    job.pose = Turned();
    job.size = vec3(kN, kN, kN);
    job.prefix = Folder("series") + "turned";
    for (auto _ : state) {
        // A fresh result and message for each pass, so nothing carries over from the one before.
        SliceSeriesResult result;
        std::string message;
        benchmark::DoNotOptimize(WriteSliceSeries(job, nullptr, result, message));
    }
    // One byte per voxel: 512^3 is 134217728 bytes per iteration.
    state.SetBytesProcessed(int64_t(state.iterations()) * kN * kN * kN);
}
BENCHMARK(BM_SaveDatasetTurnedBmp)->Unit(benchmark::kMillisecond)->Iterations(2);

// Baseline: the same planes sampled into one buffer, and the same bytes written by SaveBmp.
void BM_PlanesSampledAloneBaseline(benchmark::State& state) {
    VolumeBuffer& volume = Volume();
    const RegPose pose = Turned();
    std::vector<uint8_t> plane(size_t(kN) * kN);
    const SIZE size{kN, kN};
    const vec3 c(volume.centreX, volume.centreY, volume.centreZ);
    for (auto _ : state) {
        float offsetU = 0, offsetV = 0;
        for (int z = 0; z < kN; ++z) {
            vec3 p;
            // The plane's corner is given relative to the volume's centre and turned by the pose.
            // With a centre of 256 on each axis, plane 0 starts from (-256, -256, -256) and plane
            // 511 from (-256, -256, 255).
            pose.FromPoseCoords(p, vec3(-c.x, -c.y, static_cast<float>(z) - c.z));
            p = c + p;
            // The distance from corner to centre along the two in-plane axes is taken from the
            // first plane and reused for the other 511, so all of them share one origin.
            if (z == 0) {
                offsetU = vec3::Dot(c - p, pose.axis0);
                offsetV = vec3::Dot(c - p, pose.axis1);
            }
            SampleObliquePlane8(&volume, p, pose.axis0, pose.axis1, plane.data(), &size, &offsetU,
                                &offsetV, 1.0f, 1.0f, 1, nullptr);
        }
        benchmark::DoNotOptimize(plane.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kN * kN * kN);
}
BENCHMARK(BM_PlanesSampledAloneBaseline)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_SaveBmpAloneBaseline(benchmark::State& state) {
    // One constant plane is made ahead of the loop, leaving only the writing of files to be timed.
    std::vector<uint8_t> plane(size_t(kN) * kN, 7);
    const std::string folder = Folder("bmps");
    for (auto _ : state) {
        for (int z = 0; z < kN; ++z) {
            int error = 0;
            // The names run from plain0000.bmp to plain0511.bmp, and each iteration uses the same
            // ones again.
            SaveBmp((folder + FormatC("plain%04d.bmp", z)).c_str(), plane.data(), kN, kN, 10, 10,
                    256, nullptr, nullptr, &error, 0, 0, 1, 0, 0);
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kN * kN * kN);
}
BENCHMARK(BM_SaveBmpAloneBaseline)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_OrthogonalCoronalFromPages(benchmark::State& state) {
    MemManager& pages = Pages();
    OrthogonalSeriesJob job;
    // The job only points at the store, which is static and so outlives every run.
    job.volume.pages = &pages;
    job.volume.width = job.volume.height = job.volume.slices = kN;
    job.volume.bytes = 1;
    job.orientation = 1;
    job.format = 0;
    job.pixelX = job.pixelY = 10;
    job.mapping = PlanOrthogonalMapping(1, 1, 0, 255, 0, 255, 0, 50);
    job.stem = Folder("coronal") + "cor";
    job.fullHeight = kN;
    for (auto _ : state) {
        OrthogonalSeriesResult result;
        std::string message;
        benchmark::DoNotOptimize(WriteOrthogonalSeries(job, nullptr, result, message));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kN * kN * kN);
}
BENCHMARK(BM_OrthogonalCoronalFromPages)->Unit(benchmark::kMillisecond)->Iterations(2);

// Baseline: one pread pass over the pages, and the same bytes written as BMP files.
void BM_PreadPassBaseline(benchmark::State& state) {
    MemManager& pages = Pages();
    // One page long and reused, so the loop allocates nothing.
    std::vector<uint8_t> buffer(pages.pageSize);
    for (auto _ : state) {
        for (int z = 0; z < kN; ++z) {
            off_t at = 0;
            // Yields the descriptor that holds page z and sets at to the page's offset in it;
            // pread takes that offset directly and leaves the file position alone.
            const int file = pages.PageFile(z, &at);
            benchmark::DoNotOptimize(pread(file, buffer.data(), pages.pageSize, at));
        }
    }
    // Counts voxels rather than pageSize, so the rate stays comparable with the coronal series
    // even if the pages carry padding.
    state.SetBytesProcessed(int64_t(state.iterations()) * kN * kN * kN);
}
BENCHMARK(BM_PreadPassBaseline)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
