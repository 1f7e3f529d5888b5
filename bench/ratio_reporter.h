#pragma once
// What the benchmarks that compare two roads in one run share: a reporter that keeps each
// benchmark's time per iteration by its function name, and the folder of the written series (the
// one a peers script names in `keptVariable`, kept for it, else a fresh temporary one).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                msPerIteration[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> msPerIteration;
};

// The series folder; empty when no temporary folder could be made. `kept` tells whether it
// belongs to the peers script (and so stays).
inline std::string BenchSeriesFolder(const char* keptVariable, const char* name, bool& kept) {
    const char* named = std::getenv(keptVariable);
    kept = named != nullptr && *named;
    if (kept) return named;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/tarvel-bench-" + name + "-XXXXXX";
    return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}
