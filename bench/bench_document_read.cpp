// The document's image reader over a series (the road of the 2D image and the 3D loader), which
// checks each file's header against the caller's rows before it reads, against the format reader
// alone, in the same run: 64 slices of 1024 x 1024, 16-bit TIFF and 8-bit BMP, from the page
// cache, into one reused buffer.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "document/engine/image_files.h"
#include "formats/bmp_file.h"
#include "formats/tif_file.h"
#include "tools/dataset_fixture.h"

namespace {

// Written makes the series of a format on first request and hands the same paths to both
// benchmarks, so each pair reads identical files. FormatReader calls the TIFF or BMP reader
// directly, while DocumentReader goes through ReadImageFile; the gap between their times is what
// the document's layer costs. Both fetch the paths and allocate their buffer before the timed
// loop.
constexpr int kSlices = 64;
constexpr int kSize = 1024;

// The series' folder, removed at exit.
struct BenchFolder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("tarvel-bench-doc-" + std::to_string(getpid()));
    // The error code overload keeps a failed removal from throwing out of a destructor, which
    // would end the process.
    ~BenchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

const std::vector<std::string>& Written(FixtureFormat format) {
    // Static, so the folder lasts until normal exit, after the last benchmark has read from it.
    static const BenchFolder bench;
    const std::filesystem::path& folder = bench.path;
    static std::map<FixtureFormat, std::vector<std::string>> series;
    // A std::map does not move its entries, so a reference returned for one format stays valid
    // when another is added.
    std::vector<std::string>& paths = series[format];
    // An empty list means this format has not been written yet; later calls skip straight to the
    // return.
    if (paths.empty()) {
        DatasetFixture f;
        f.folder = (folder / FixtureExtension(format)).string();
        f.format = format;
        f.width = f.height = kSize;
        f.count = kSlices;
        paths = WriteDataset(f);
    }
    return paths;
}

// Every format except Tif16 counts as one byte per pixel, so adding another wide format needs a
// case here, or the buffers will be too small.
int BytesOf(FixtureFormat format) { return format == FixtureFormat::Tif16 ? 2 : 1; }

void FormatReader(benchmark::State& state, FixtureFormat format) {
    const auto& paths = Written(format);
    const int bytes = BytesOf(format);
    std::vector<uint8_t> slice(static_cast<size_t>(kSize) * kSize * bytes);
    for (auto _ : state)
        for (const std::string& p : paths) {
            const int ok =
                format == FixtureFormat::Tif16
                    ? ReadTif(p.c_str(), slice.data(), bytes, kSize, kSize, nullptr, nullptr,
                              nullptr, nullptr, nullptr, 0, 0, nullptr, 0, nullptr)
                    : ReadBmp(p.c_str(), slice.data(), nullptr, nullptr, nullptr, 0, nullptr, 0, 0);
            benchmark::DoNotOptimize(ok);
        }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(slice.size()) * kSlices);
}

void DocumentReader(benchmark::State& state, FixtureFormat format) {
    const auto& paths = Written(format);
    const int bytes = BytesOf(format);
    std::vector<uint8_t> slice(static_cast<size_t>(kSize) * kSize * bytes);
    // Made once outside the loop, so its construction is not timed.
    const ImageReadContext context;
    for (auto _ : state)
        for (const std::string& p : paths) {
            const int ok = ReadImageFile(p, bytes, slice.data(), kSize, kSize, nullptr, nullptr,
                                         nullptr, nullptr, 0, 0, nullptr, 0, 0, 0, context);
            benchmark::DoNotOptimize(ok);
        }
    // One iteration reads the whole series: for tif16, 64 slices of 2 MiB, or 128 MiB.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(slice.size()) * kSlices);
}

BENCHMARK_CAPTURE(FormatReader, tif16, FixtureFormat::Tif16)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(DocumentReader, tif16, FixtureFormat::Tif16)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(FormatReader, bmp8, FixtureFormat::Bmp8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(DocumentReader, bmp8, FixtureFormat::Bmp8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
