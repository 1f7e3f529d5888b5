// Reading a whole series into one volume, 512 slices of 1024 x 1024 as 16-bit TIFF and as 8-bit
// BMP, through the format readers, against a plain loop that preads each file's bytes into one
// buffer, in the same run. The files are written by the fixture library into a temporary folder
// just before their first benchmark, written back and read once, so both sides read from the page
// cache; allocation is included on both sides. The loader's worker runs the same series into a
// volume in memory and into a page store, with one reader and with the pool; over a DICOM series
// (one file a slice, 128 slices of 512 x 512) it runs with the series' size asked of every slice,
// as Load3D asks it (a header read before each slice), and without.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/MemManager.h"
#include "core/VolumeBuffer.h"
#include "document/engine/slice_loader.h"
#include "formats/bmp_file.h"
#include "formats/tif_file.h"
#include "platform/virtual_memory.h"
#include "bench/ratio_reporter.h"
#include "tools/dataset_fixture.h"

namespace {

constexpr int kSlices = 512;
constexpr int kSize = 1024;
constexpr int kDicomSlices = 128;
constexpr int kDicomSize = 512;

int Slices(FixtureFormat format) {
    return format == FixtureFormat::Dicom16 ? kDicomSlices : kSlices;
}
int Side(FixtureFormat format) { return format == FixtureFormat::Dicom16 ? kDicomSize : kSize; }

struct Series {
    std::vector<std::string> paths;
    size_t fileBytes = 0;
};

std::filesystem::path g_folder;
std::map<FixtureFormat, Series> g_series;

const Series& Written(FixtureFormat format) {
    Series& s = g_series[format];
    if (!s.paths.empty()) return s;
    DatasetFixture f;
    f.folder = (g_folder / FixtureExtension(format)).string();
    f.prefix = "bench_rec";
    f.format = format;
    f.width = f.height = Side(format);
    f.count = Slices(format);
    s.paths = WriteDataset(f);
    for (const std::string& p : s.paths) s.fileBytes += std::filesystem::file_size(p);
    // Written back to disk and read once, so that no side pays for the writing.
    sync();
    std::vector<char> sink(std::filesystem::file_size(s.paths.front()) + 65536);
    for (const std::string& p : s.paths) {
        const int fd = open(p.c_str(), O_RDONLY);
        while (read(fd, sink.data(), sink.size()) > 0) {}
        close(fd);
    }
    // Huge pages for a volume are gathered on the first allocation of its size: done here, so that
    // the first benchmark does not pay for the memory of all the others.
    const size_t volumeBytes = s.fileBytes + (size_t{4} << 20);
    auto* warm = static_cast<uint8_t*>(VirtualAllocBlock(volumeBytes));
    std::memset(warm, 1, volumeBytes);
    VirtualFreeBlock(warm);
    return s;
}

// The baseline: every file's bytes, one after another, into one huge-page buffer. The buffer is
// touched before the reads: page faults taken inside the kernel's copy cost several times more
// than the same faults taken by a store, and the baseline should be the fastest plain loop.
void PlainRead(benchmark::State& state, FixtureFormat format) {
    const Series& s = Written(format);
    for (auto _ : state) {
        auto* volume = static_cast<uint8_t*>(VirtualAllocBlock(s.fileBytes));
        std::memset(volume, 0, s.fileBytes);
        size_t at = 0;
        for (const std::string& p : s.paths) {
            const int fd = open(p.c_str(), O_RDONLY);
            struct stat st {};
            fstat(fd, &st);
            for (off_t done = 0; done < st.st_size;) {
                const ssize_t n =
                    pread(fd, volume + at + done, static_cast<size_t>(st.st_size - done), done);
                if (n <= 0) break;
                done += n;
            }
            at += static_cast<size_t>(st.st_size);
            close(fd);
        }
        benchmark::DoNotOptimize(volume[at / 2]);
        VirtualFreeBlock(volume);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.fileBytes));
}

void ReaderLoad(benchmark::State& state, FixtureFormat format) {
    const Series& s = Written(format);
    const int bytes = format == FixtureFormat::Tif16 ? 2 : 1;
    const size_t slice = size_t{kSize} * kSize * bytes;
    for (auto _ : state) {
        auto* volume = static_cast<uint8_t*>(VirtualAllocBlock(slice * kSlices));
        int error = 0;
        RGBQUAD palette[256];
        for (int z = 0; z < kSlices; ++z) {
            const char* path = s.paths[z].c_str();
            const int ok =
                format == FixtureFormat::Tif16
                    ? ReadTif(path, volume + slice * z, bytes, kSize, kSize, palette, nullptr,
                              nullptr, nullptr, &error, 0, 0, nullptr, 0, nullptr)
                    : ReadBmp(path, volume + slice * z, palette, nullptr, nullptr, 0, &error, 0, 0);
            if (!ok) {
                state.SkipWithError("slice not read");
                break;
            }
        }
        benchmark::DoNotOptimize(volume[slice * kSlices / 2]);
        VirtualFreeBlock(volume);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.fileBytes));
}

// The loader's worker over the whole series, as Load3D runs it without a progress window: into
// an 8-bit volume in memory (16-bit samples through the full window) or into a page store of the
// source's own sample size, allocation included; `readers` 1 or 0 (one per core).
void LoaderLoad(benchmark::State& state, FixtureFormat format, bool inMemory, int readers,
                bool seriesSize = true) {
    const Series& s = Written(format);
    const int bytes = format == FixtureFormat::Tif16 || format == FixtureFormat::Dicom16 ? 2 : 1;
    const int slices = Slices(format), side = Side(format);
    SliceLoadJob job;
    job.source.path = s.paths.front();
    job.source.seqImages = slices;
    job.source.width = job.source.height = side;
    job.source.bytes = bytes;
    if (seriesSize) job.source.reader.seriesWidth = job.source.reader.seriesHeight = side;
    job.last = slices - 1;
    job.windowMax = 65535;
    job.readers = readers;
    std::atomic<int32_t> stop{0}, status{0};
    std::string message;
    const char* folder = std::getenv("TMPDIR");
    for (auto _ : state) {
        VolumeBuffer volume;
        MemManager store;
        const int made =
            inMemory ? AllocateVolume8(&volume, slices, side, side, 1, 0, 0, 0, 0, 0, 0, 1)
                     : store.Create(slices, SIZE{side, side}, 1, static_cast<uint32_t>(bytes),
                                    folder != nullptr && *folder ? folder : "/tmp");
        job.destination.volume = inMemory ? &volume : nullptr;
        job.destination.store = inMemory ? nullptr : &store;
        if (!made || !LoadSliceRange(job, SliceLoadReport{&stop, &status, &message}) ||
            (status.load() & 0xFFFF) != slices) {
            state.SkipWithError(("load failed: " + message).c_str());
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.fileBytes));
}

void BM_LoaderTif16Memory1(benchmark::State& state) {
    LoaderLoad(state, FixtureFormat::Tif16, true, 1);
}
void BM_LoaderTif16MemoryPool(benchmark::State& state) {
    LoaderLoad(state, FixtureFormat::Tif16, true, 0);
}
void BM_LoaderTif16Disk1(benchmark::State& state) {
    LoaderLoad(state, FixtureFormat::Tif16, false, 1);
}
void BM_LoaderTif16DiskPool(benchmark::State& state) {
    LoaderLoad(state, FixtureFormat::Tif16, false, 0);
}
void BM_LoaderBmp8Memory1(benchmark::State& state) {
    LoaderLoad(state, FixtureFormat::Bmp8, true, 1);
}
void BM_LoaderBmp8MemoryPool(benchmark::State& state) {
    LoaderLoad(state, FixtureFormat::Bmp8, true, 0);
}
void BM_LoaderBmp8Disk1(benchmark::State& state) {
    LoaderLoad(state, FixtureFormat::Bmp8, false, 1);
}
void BM_LoaderBmp8DiskPool(benchmark::State& state) {
    LoaderLoad(state, FixtureFormat::Bmp8, false, 0);
}

void BM_LoaderDicom16Disk1(benchmark::State& state) {
    LoaderLoad(state, FixtureFormat::Dicom16, false, 1);
}
void BM_LoaderDicom16Disk1WithoutSize(benchmark::State& state) {
    LoaderLoad(state, FixtureFormat::Dicom16, false, 1, false);
}

void BM_PlainReadTif16(benchmark::State& state) { PlainRead(state, FixtureFormat::Tif16); }
void BM_ReadTif16Series(benchmark::State& state) { ReaderLoad(state, FixtureFormat::Tif16); }
void BM_PlainReadBmp8(benchmark::State& state) { PlainRead(state, FixtureFormat::Bmp8); }
void BM_ReadBmp8Series(benchmark::State& state) { ReaderLoad(state, FixtureFormat::Bmp8); }

}  // namespace

BENCHMARK(BM_PlainReadTif16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ReadTif16Series)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_PlainReadBmp8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ReadBmp8Series)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_LoaderTif16Memory1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_LoaderTif16MemoryPool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_LoaderTif16Disk1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_LoaderTif16DiskPool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_LoaderBmp8Memory1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_LoaderBmp8MemoryPool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_LoaderBmp8Disk1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_LoaderBmp8DiskPool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_LoaderDicom16Disk1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_LoaderDicom16Disk1WithoutSize)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The peers script names a folder to keep the series in, so that it reads the same files.
    bool kept = false;
    g_folder = BenchSeriesFolder("TARVEL_BENCH_SERIES_DIR", "series", kept);
    if (g_folder.empty()) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ratio = [&](const char* plain, const char* reader) {
        const double p = reporter.msPerIteration[plain], r = reporter.msPerIteration[reader];
        return r > 0 ? p / r : 0.0;
    };
    std::printf(
        "series load, %d slices of %d x %d: 16-bit TIFF %.2fx the plain loop, 8-bit BMP %.2fx the "
        "plain loop\n",
        kSlices, kSize, kSize, ratio("BM_PlainReadTif16", "BM_ReadTif16Series"),
        ratio("BM_PlainReadBmp8", "BM_ReadBmp8Series"));
    for (const char* side : {"Tif16", "Bmp8"})
        for (const char* road : {"Memory1", "MemoryPool", "Disk1", "DiskPool"}) {
            const std::string loader = std::string("BM_Loader") + side + road;
            if (reporter.msPerIteration.count(loader))
                std::printf("loader %s %s: %.2fx the plain loop\n", side, road,
                            ratio((std::string("BM_PlainRead") + side).c_str(), loader.c_str()));
        }
    if (reporter.msPerIteration.count("BM_LoaderDicom16Disk1"))
        std::printf("loader DICOM, the series' size asked of every slice: %.2fx without\n",
                    ratio("BM_LoaderDicom16Disk1WithoutSize", "BM_LoaderDicom16Disk1"));
    std::error_code ignored;
    if (!kept) std::filesystem::remove_all(g_folder, ignored);
    benchmark::Shutdown();
    return 0;
}
