// Copying a dataset to a new prefix beside `cp` of the same files, in one run: 512 files of
// 2 MiB, each copy into an emptied folder. The ratio of the two times is the figure to watch.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/ratio_reporter.h"
#include "export/engine/dataset_renaming.h"
#include "platform/c_locale.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 512;
constexpr size_t kFileBytes = size_t(2) << 20;

// The written dataset, removed at exit unless the caller named the folder.
struct BenchFolder {
    std::string path;
    bool kept = false;
    ~BenchFolder() {
        std::error_code ec;
        if (!kept && !path.empty()) fs::remove_all(path, ec);
    }
};

const std::string& Folder() {
    static BenchFolder bench;
    std::string& folder = bench.path;
    if (folder.empty()) {
        folder = BenchSeriesFolder("TARVEL_BENCH_RENAME_FOLDER", "rename", bench.kept);
        std::vector<char> bytes(kFileBytes);
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31);
        for (int n = 0; n < kFiles; ++n) {
            bytes[0] = static_cast<char>(n);
            std::ofstream(FormatC("%s/scan%04d.tif", folder.c_str(), n), std::ios::binary)
                .write(bytes.data(), std::streamsize(bytes.size()));
        }
        fs::create_directory(folder + "/out");
    }
    return folder;
}

// Every copy starts with nothing left to write back: the dataset just written or the previous
// copy would otherwise be flushed during the next one and charge it for their writes.
void EmptyOut(benchmark::State& state) {
    state.PauseTiming();
    fs::remove_all(Folder() + "/out");
    fs::create_directory(Folder() + "/out");
    ::sync();
    state.ResumeTiming();
}

void BM_RenameCopyDataset(benchmark::State& state) {
    RenameCopyRequest request;
    request.sourceFile = Folder() + "/scan0000.tif";
    request.destinationPrefix = Folder() + "/out/copy_";
    request.count = kFiles;
    request.sourceDigits = 4;
    request.outputDigits = 8;
    for (auto _ : state) {
        EmptyOut(state);
        const RenameCopyOutcome outcome = RunRenameCopy(request, nullptr);
        if (outcome.done != kFiles) state.SkipWithError("copy failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFiles * int64_t(kFileBytes));
}
BENCHMARK(BM_RenameCopyDataset)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_CpSameFiles(benchmark::State& state) {
    const std::string command = "cp " + Folder() + "/scan*.tif " + Folder() + "/out/";
    for (auto _ : state) {
        EmptyOut(state);
        if (std::system(command.c_str()) != 0) state.SkipWithError("cp failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFiles * int64_t(kFileBytes));
}
BENCHMARK(BM_CpSameFiles)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
