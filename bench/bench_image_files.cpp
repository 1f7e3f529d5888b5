// Reading one 1024 x 1024 slice from a file in the page cache: a 16-bit TIFF through ReadTif and an
// 8-bit BMP through ReadBmp, each beside a plain open, pread and close of the same file's bytes into
// the same kind of huge-page buffer, in the same run. The reader benchmarks report MB/s of pixel data and their
// speed as a ratio of the plain read ("vs_pread", 1.0 = as fast as pread).
// With TARVEL_BENCH_FLOAT_TIFS naming a folder (bench/peers_image_files.py makes it, since the
// program writes no compressed TIFF), also a float32 slice, uncompressed and LZW, through ReadTif.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "formats/bmp_file.h"
#include "formats/tif_file.h"
#include "platform/virtual_memory.h"

namespace {

constexpr int kSide = 1024;

struct Slices {
    std::string tif;
    std::string bmp;

    Slices() {
        const char* tmp = std::getenv("TMPDIR");
        const std::filesystem::path dir = std::filesystem::path(tmp && *tmp ? tmp : "/tmp") /
                                          ("tarvel-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        tif = (dir / "slice16.tif").string();
        bmp = (dir / "slice8.bmp").string();
        std::vector<uint16_t> grey16(size_t{kSide} * kSide);
        std::vector<uint8_t> grey8(size_t{kSide} * kSide);
        for (size_t i = 0; i < grey16.size(); ++i) {
            grey16[i] = static_cast<uint16_t>(i * 37);
            grey8[i] = static_cast<uint8_t>(i * 13);
        }
        WriteTif(tif.c_str(), grey16.data(), 2, kSide, kSide, 10, 10, 0, nullptr, nullptr, nullptr,
                 nullptr, nullptr, 0, 0, -1, nullptr);
        SaveBmp(bmp.c_str(), grey8.data(), kSide, kSide, 10, 10, 256, nullptr, nullptr, nullptr, 0,
                0, 1, 0, 0);
    }
    ~Slices() { std::filesystem::remove_all(std::filesystem::path(tif).parent_path()); }
};

Slices& Files() {
    static Slices slices;
    return slices;
}

// Seconds per iteration of each baseline, measured before the readers run.
double& BaselineSeconds(const std::string& name) {
    static std::map<std::string, double> seconds;
    return seconds[name];
}

class Buffer {
public:
    explicit Buffer(size_t bytes) : data_(VirtualAllocBlock(bytes)), bytes_(bytes) {}
    ~Buffer() { VirtualFreeBlock(data_); }
    void* data() const { return data_; }
    size_t size() const { return bytes_; }

private:
    void* data_;
    size_t bytes_;
};

// Opens, preads and closes the file, as a reader of one slice must; returns seconds per iteration.
double PlainRead(benchmark::State& state, const std::string& path) {
    const auto bytes = static_cast<size_t>(std::filesystem::file_size(path));
    Buffer buffer(bytes);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const int fd = open(path.c_str(), O_RDONLY);
        if (pread(fd, buffer.data(), bytes, 0) != static_cast<ssize_t>(bytes))
            state.SkipWithError("short read");
        close(fd);
        benchmark::DoNotOptimize(buffer.data());
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    return elapsed.count() / static_cast<double>(state.iterations());
}

void Report(benchmark::State& state, size_t pixelBytes, const std::string& name,
            std::chrono::duration<double> elapsed) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * pixelBytes));
    const double perIteration = elapsed.count() / static_cast<double>(state.iterations());
    if (BaselineSeconds(name) > 0)
        state.counters["vs_pread"] = BaselineSeconds(name) / perIteration;
}

void BM_PlainReadTif16(benchmark::State& state) {
    BaselineSeconds("tif") = PlainRead(state, Files().tif);
}

void BM_ReadTif16(benchmark::State& state) {
    Buffer slice(size_t{kSide} * kSide * 2);
    int error = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (!ReadTif(Files().tif.c_str(), slice.data(), 2, kSide, kSide, nullptr, nullptr, nullptr,
                     nullptr, &error, 0, 0, nullptr, 0, nullptr))
            state.SkipWithError("ReadTif failed");
        benchmark::DoNotOptimize(slice.data());
    }
    Report(state, slice.size(), "tif", std::chrono::steady_clock::now() - start);
}

void BM_PlainReadBmp8(benchmark::State& state) {
    BaselineSeconds("bmp") = PlainRead(state, Files().bmp);
}

void BM_ReadBmp8(benchmark::State& state) {
    Buffer slice(size_t{kSide} * kSide);
    int error = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (!ReadBmp(Files().bmp.c_str(), slice.data(), nullptr, nullptr, nullptr, 1, &error, 0, 0))
            state.SkipWithError("ReadBmp failed");
        benchmark::DoNotOptimize(slice.data());
    }
    Report(state, slice.size(), "bmp", std::chrono::steady_clock::now() - start);
}

// The float32 slice `name` in the peers' folder, or empty without one.
std::string FloatSlice(const std::string& name) {
    const char* folder = std::getenv("TARVEL_BENCH_FLOAT_TIFS");
    return folder && *folder ? std::string(folder) + "/" + name : std::string();
}

void PlainReadFloat(benchmark::State& state, const std::string& name) {
    if (FloatSlice(name).empty()) {
        state.SkipWithError(
            "TARVEL_BENCH_FLOAT_TIFS names no folder: run bench/peers_image_files.py");
        return;
    }
    BaselineSeconds(name) = PlainRead(state, FloatSlice(name));
}

void ReadFloat(benchmark::State& state, const std::string& name) {
    if (FloatSlice(name).empty()) {
        state.SkipWithError(
            "TARVEL_BENCH_FLOAT_TIFS names no folder: run bench/peers_image_files.py");
        return;
    }
    const std::string path = FloatSlice(name);
    Buffer slice(size_t{kSide} * kSide * 4);
    int error = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (!ReadTif(path.c_str(), slice.data(), 4, kSide, kSide, nullptr, nullptr, nullptr,
                     nullptr, &error, 0, 0, nullptr, 0, nullptr))
            state.SkipWithError("ReadTif failed");
        benchmark::DoNotOptimize(slice.data());
    }
    Report(state, slice.size(), name, std::chrono::steady_clock::now() - start);
}

void BM_PlainReadTifFloat32(benchmark::State& state) { PlainReadFloat(state, "float32.tif"); }
void BM_ReadTifFloat32(benchmark::State& state) { ReadFloat(state, "float32.tif"); }
void BM_PlainReadTifFloat32Lzw(benchmark::State& state) {
    PlainReadFloat(state, "float32_lzw.tif");
}
void BM_ReadTifFloat32Lzw(benchmark::State& state) { ReadFloat(state, "float32_lzw.tif"); }

}  // namespace

// Baselines first: each reader's ratio uses the baseline measured just before it.
// Wall-clock time throughout, as the ratio is taken with it.
BENCHMARK(BM_PlainReadTif16)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_ReadTif16)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_PlainReadBmp8)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_ReadBmp8)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_PlainReadTifFloat32)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_ReadTifFloat32)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_PlainReadTifFloat32Lzw)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_ReadTifFloat32Lzw)->MinTime(1.0)->UseRealTime();
