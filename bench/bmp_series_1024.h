#pragma once
// The series the opening benchmarks load: 512 BMP slices of 1024 x 1024 (8-bit, with scan log and
// reconstruction record), written once per run into a temporary folder that goes at exit and read
// once so that every benchmark finds it in the page cache; and the plain loop that reads each file
// whole into one buffer, the baseline they are measured beside.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/virtual_memory.h"
#include "tools/dataset_fixture.h"

constexpr int kSeriesSlices = 512;
constexpr int kSeriesSize = 1024;

struct BmpSeries {
    std::vector<std::string> paths;
    size_t fileBytes = 0;
};

inline const BmpSeries& WrittenBmpSeries() {
    static BmpSeries s;
    if (!s.paths.empty()) return s;
    DatasetFixture f;
    f.folder =
        (std::filesystem::temp_directory_path() / ("tarvel-bench-open-" + std::to_string(getpid())))
            .string();
    f.prefix = "bench_rec";
    f.width = f.height = kSeriesSize;
    f.count = kSeriesSlices;
    f.scanLog = f.reconstruction = true;
    s.paths = WriteDataset(f);
    for (const std::string& p : s.paths) s.fileBytes += std::filesystem::file_size(p);
    std::atexit(
        [] { std::filesystem::remove_all(std::filesystem::path(s.paths.front()).parent_path()); });
    sync();
    std::vector<char> sink(s.fileBytes / kSeriesSlices + 65536);
    for (const std::string& p : s.paths) {
        const int fd = open(p.c_str(), O_RDONLY);
        while (read(fd, sink.data(), sink.size()) > 0) {}
        close(fd);
    }
    return s;
}

// Reads every file of the series whole into one fresh zeroed block, one after the other.
inline void ReadSeriesWhole(const BmpSeries& s) {
    auto* volume = static_cast<uint8_t*>(VirtualAllocBlock(s.fileBytes));
    std::memset(volume, 0, s.fileBytes);
    size_t at = 0;
    for (const std::string& p : s.paths) {
        const int fd = open(p.c_str(), O_RDONLY);
        const auto size = static_cast<size_t>(std::filesystem::file_size(p));
        for (size_t done = 0; done < size;) {
            const ssize_t n = pread(fd, volume + at + done, size - done, static_cast<off_t>(done));
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        at += size;
        close(fd);
    }
    benchmark::DoNotOptimize(volume[at / 2]);
    VirtualFreeBlock(volume);
}

// The baseline itself, which each program registers beside what it times.
inline void BM_PlainSeriesRead(benchmark::State& state) {
    const BmpSeries& s = WrittenBmpSeries();
    for (auto _ : state) ReadSeriesWhole(s);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.fileBytes));
}
