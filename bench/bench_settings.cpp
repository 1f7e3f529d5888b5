// One settings read (ReadRegInt: four keys opened, one value read) from a settings store of 40
// sections of 10 values, against one plain read of the store's file in the same run: before
// the store kept its parsed file, each read cost several such reads and parses.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "core/settings.h"
#include "platform/file_replace.h"
#include "platform/registry_store.h"

namespace {

// A private config home with a filled store, made once.
void FillStore() {
    static bool filled = false;
    if (filled) return;
    filled = true;
    const std::filesystem::path home = std::filesystem::temp_directory_path() /
                                       ("tarvel-bench-settings-" + std::to_string(getpid()));
    std::filesystem::create_directories(home);
    setenv("TARVEL_CONFIG_HOME", home.c_str(), 1);
    for (int s = 0; s < 40; ++s)
        for (int v = 0; v < 10; ++v)
            WriteRegInt("Tarvel", ("Section" + std::to_string(s)).c_str(),
                        ("Value" + std::to_string(v)).c_str(), s * 10 + v);
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(std::getenv("TARVEL_CONFIG_HOME"), ec);
    });
}

void BM_SettingsRead(benchmark::State& state) {
    FillStore();
    int32_t sum = 0;
    for (auto _ : state) sum += ReadRegInt("Tarvel", "Section37", "Value5", -1);
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_SettingsRead);

// Baseline: the file read once, without parsing.
void BM_StoreFileReadOnce(benchmark::State& state) {
    FillStore();
    const std::string path = RegistryFilePath();
    std::string text;
    for (auto _ : state) {
        ReadWholeFile(path, text);
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_StoreFileReadOnce);

}  // namespace
