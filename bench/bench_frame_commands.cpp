// Answering the enablement of every command of the menus from the command table (each id looked
// up and its rule run over the record of states), against a loop that only reads the same
// fields of the record once per command, in the same run. Target: within 3 x, no allocation.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "shell/engine/frame_commands.h"

namespace {

FrameCommandStates Volume() {
    static const std::string path = "/data/scan/scan_rec0000.bmp";
    FrameCommandStates s;
    s.document = s.view = s.volumeLoaded = true;
    s.viewMode = 2;
    s.filePath = &path;
    s.indexLength = 4;
    s.datasetKind = 20;
    s.totalSeq = s.filesFound = s.volSlices = 512;
    s.showCoronal = s.showSagittal = s.multiSliceVolume = s.windowHighlighted = true;
    s.panel2D = s.gatingPanel = s.imageControlBar = s.statusBar = s.toolBar = true;
    return s;
}

std::vector<int> MenuIds() {
    std::vector<int> ids;
    for (const FrameCommand& command : FrameCommands())
        if (command.id != 0 && command.menu != 0 && command.rule != nullptr)
            ids.push_back(command.id);
    return ids;
}

void BM_UpdateEveryMenuItem(benchmark::State& state) {
    const FrameCommandStates s = Volume();
    const std::vector<int> ids = MenuIds();
    int enabled = 0;
    for (auto _ : state) {
        for (int id : ids) {
            const CommandState answer = FindFrameCommand(id)->rule(s);
            enabled += answer.enabled + answer.checked;
        }
        benchmark::DoNotOptimize(enabled);
    }
    state.counters["items"] = double(ids.size());
}

// The same number of commands, each reading the record's fields the rules read.
void BM_ReadTheFieldsOnly(benchmark::State& state) {
    const FrameCommandStates s = Volume();
    const size_t count = MenuIds().size();
    int sum = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < count; ++i) {
            benchmark::DoNotOptimize(&s);
            sum += s.document + s.busy + s.workerBusy + s.volumeLoaded + s.viewMode +
                   s.datasetKind + s.totalSeq + s.showCoronal + s.showSagittal +
                   s.animationRunning + s.windowHighlighted + int(s.filePath->size());
        }
        benchmark::DoNotOptimize(sum);
    }
}

BENCHMARK(BM_UpdateEveryMenuItem);
BENCHMARK(BM_ReadTheFieldsOnly);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double rules = reporter.msPerIteration["BM_UpdateEveryMenuItem"];
    const double fields = reporter.msPerIteration["BM_ReadTheFieldsOnly"];
    if (fields > 0)
        std::printf("every menu item answered / fields read: %.2f x (target within 3 x)\n",
                    rules / fields);
    benchmark::Shutdown();
    return 0;
}
