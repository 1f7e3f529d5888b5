// The program's start with a dataset on its command line, as `tarvel FILE` runs it: from
// CTarvelApp::InitInstance with the first file of 512 16-bit TIFF slices of 1024 x 1024 ("Load 3D
// data automatically" set; the volume kept in memory, then in the page store) until the
// transaxial, coronal and sagittal windows have each painted the loaded planes once; beside the
// plain loops that read each file of the series whole into one fresh block, with one thread and
// with eight, in the same run. The counters split the time at the return of InitInstance (frame,
// view, the whole opening road) and the paints after it. The series (1 GiB) is written into a
// temporary folder, read once so that every road finds it in the page cache, and removed at exit.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/ratio_reporter.h"
#include "core/settings.h"
#include "display/CImageWinEx.h"
#include "document/CTarvelDoc.h"
#include "document/engine/preferences.h"
#include "platform/qt/UserDialogs.h"
#include "platform/virtual_memory.h"
#include "shell/CTarvelApp.h"
#include "tools/dataset_fixture.h"

namespace {

constexpr int kSeriesSlices = 512;
constexpr int kSeriesSize = 1024;

struct Series {
    std::string folder;
    std::vector<std::string> paths;
    std::vector<size_t> bytes;  // each file's size
    size_t fileBytes = 0;
    bool kept = false;  // the folder was named by the caller and stays
};

Series g_series;

void WriteSeries() {
    g_series.folder = BenchSeriesFolder("TARVEL_BENCH_STARTUP_DIR", "startup", g_series.kept);
    DatasetFixture f;
    f.folder = g_series.folder + "/data";
    f.prefix = "bench_rec";
    f.format = FixtureFormat::Tif16;
    f.width = f.height = kSeriesSize;
    f.count = kSeriesSlices;
    f.scanLog = f.reconstruction = true;
    g_series.paths = WriteDataset(f);
    for (const std::string& p : g_series.paths) {
        g_series.bytes.push_back(std::filesystem::file_size(p));
        g_series.fileBytes += g_series.bytes.back();
    }
    // Written back and read once, so that no road pays for the writing or the disk.
    sync();
    std::vector<char> sink(g_series.bytes.front() + 65536);
    for (const std::string& p : g_series.paths) {
        const int fd = open(p.c_str(), O_RDONLY);
        while (read(fd, sink.data(), sink.size()) > 0) {}
        close(fd);
    }
}

// The baselines: every file whole into its place in one fresh block, the files shared out among
// `threads` threads in turn (file i to thread i mod threads), the block freed after; with the
// second argument set, each thread first touches a file's place with a store, since page faults
// taken inside the kernel's copy cost several times more than the same faults taken by a store.
// The program is compared with the faster of the two loops of each thread count.
void PlainRead(benchmark::State& state) {
    const auto threads = static_cast<int>(state.range(0));
    std::vector<size_t> at(g_series.paths.size() + 1, 0);
    for (size_t i = 0; i < g_series.paths.size(); ++i) at[i + 1] = at[i] + g_series.bytes[i];
    for (auto _ : state) {
        auto* block = static_cast<uint8_t*>(VirtualAllocBlock(g_series.fileBytes));
        const auto readShare = [&](int t) {
            for (size_t i = static_cast<size_t>(t); i < g_series.paths.size();
                 i += static_cast<size_t>(threads)) {
                if (state.range(1) != 0) std::memset(block + at[i], 0, g_series.bytes[i]);
                const int fd = open(g_series.paths[i].c_str(), O_RDONLY);
                for (size_t done = 0; done < g_series.bytes[i];) {
                    const ssize_t n = pread(fd, block + at[i] + done, g_series.bytes[i] - done,
                                            static_cast<off_t>(done));
                    if (n <= 0) break;
                    done += static_cast<size_t>(n);
                }
                close(fd);
            }
        };
        std::vector<std::thread> pool;
        for (int t = 1; t < threads; ++t) pool.emplace_back(readShare, t);
        readShare(0);
        for (std::thread& t : pool) t.join();
        benchmark::DoNotOptimize(block[g_series.fileBytes / 2]);
        VirtualFreeBlock(block);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_series.fileBytes));
}

// Nobody sits at the screen: whatever would ask a person ends the measurement with its text.
class NobodyThere : public UserDialogs {
public:
    std::string asked;

    int MessageBox(QWidget*, const QString& text, const QString&, uint32_t) override {
        asked = text.toStdString();
        return IDCANCEL;
    }
    int AskValue(CAskValueDlg&) override { return Refuse("a value prompt"); }
    QString ChooseOpenFile(const FileDialogRequest&) override { return Nothing("an open chooser"); }
    QString ChooseSaveFile(const FileDialogRequest&) override { return Nothing("a save chooser"); }
    QString ChooseFolder(QWidget*, const QString&, const QString&) override {
        return Nothing("a folder chooser");
    }
    int RunModal(QDialog&) override { return Refuse("a dialog"); }
    void Beep() override {}
    bool ChooseColor(QWidget*, uint32_t&) override { return Refuse("a colour chooser") != 0; }
    bool ChooseFont(QWidget*, FontChoice&) override { return Refuse("a font chooser") != 0; }

private:
    int Refuse(const char* what) {
        asked = what;
        return 0;
    }
    QString Nothing(const char* what) {
        asked = what;
        return {};
    }
};

class QuietApp : public CTarvelApp {
protected:
    void ShowWelcomePage() override {}
};

// Notes when each of the windows "1000" (transaxial), "1001" (coronal) and "1002" (sagittal)
// receives a paint while it holds an image: the first paint of the loaded planes.
class PlanePaints : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint) return false;
        const QString name = watched->objectName();
        const int which = name == "1000" ? 0 : name == "1001" ? 1 : name == "1002" ? 2 : -1;
        if (which < 0) return false;
        auto* window = qobject_cast<CImageWinEx*>(watched);
        SIZE size{};
        if (window != nullptr && window->GetImageSize(&size) && size.cx > 0 && size.cy > 0)
            painted[which] = true;
        return false;
    }
    bool All() const { return painted[0] && painted[1] && painted[2]; }

    std::array<bool, 3> painted{};
};

// Empty when the whole series was loaded in 3D, in the storage asked for; else what went wrong.
std::string WholeVolumeFault(const CTarvelDoc& doc, bool inMemory) {
    if (doc.iViewMode != kView3D || doc.nVolWidth != kSeriesSize || doc.nVolHeight != kSeriesSize ||
        doc.nVolSlicesTotal != kSeriesSlices)
        return "the series was not loaded whole in 3D";
    if ((doc.bImg3DInRam != 0) != inMemory) return "the volume is not in the storage asked for";
    return {};
}

// Arg: 1 keeps the volume in memory, 0 loads it into the page store.
void StartToFirstPaint(benchmark::State& state) {
    const Series& s = g_series;
    WriteRegInt(kAppName, kPreferencesSection, "Load 3D data automatically", 1);
    WriteRegInt(kAppName, kPreferencesSection, "Keep 3D data in memory if possible",
                static_cast<int>(state.range(0)));
    const QStringList command{"tarvel", QString::fromStdString(s.paths.front())};
    double initSeconds = 0, paintSeconds = 0;
    for (auto _ : state) {
        NobodyThere nobody;
        UserDialogsScope scope(nobody);
        PlanePaints paints;
        qApp->installEventFilter(&paints);
        QElapsedTimer clock;
        clock.start();
        QuietApp app;
        const bool started = app.InitInstance(command);
        const qint64 initNs = clock.nsecsElapsed();
        while (started && nobody.asked.empty() && !paints.All() && clock.elapsed() < 600000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        const qint64 totalNs = clock.nsecsElapsed();
        qApp->removeEventFilter(&paints);
        state.SetIterationTime(static_cast<double>(totalNs) * 1e-9);
        initSeconds += static_cast<double>(initNs) * 1e-9;
        paintSeconds += static_cast<double>(totalNs - initNs) * 1e-9;
        const std::string fault = !nobody.asked.empty() ? "asked a person: " + nobody.asked
                                  : !started || !paints.All()
                                      ? std::string("the three windows were never painted")
                                      : WholeVolumeFault(*app.Document(), state.range(0) != 0);
        app.ExitInstance();
        if (!fault.empty()) {
            state.SkipWithError(fault.c_str());
            break;
        }
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["init_ms"] = initSeconds * 1e3 / n;
    state.counters["paint_ms"] = paintSeconds * 1e3 / n;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.fileBytes));
}

BENCHMARK(PlainRead)
    ->Name("plain_read/1_thread")
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(PlainRead)
    ->Name("plain_read/8_threads")
    ->Args({8, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(PlainRead)
    ->Name("plain_read_touched/1_thread")
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(PlainRead)
    ->Name("plain_read_touched/8_threads")
    ->Args({8, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(StartToFirstPaint)
    ->Name("tarvel_file/memory")
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK(StartToFirstPaint)
    ->Name("tarvel_file/page_store")
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    // The settings the runs write stay in a private folder, not in the user's own.
    const std::filesystem::path config = std::filesystem::temp_directory_path() /
                                         ("tarvel-bench-startup-" + std::to_string(getpid()));
    std::filesystem::create_directories(config);
    setenv("TARVEL_CONFIG_HOME", config.c_str(), 1);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    WriteSeries();
    if (g_series.paths.empty()) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::map<std::string, double>& ms = reporter.msPerIteration;
    const auto fastest = [&](const char* plain, const char* touched) {
        const double a = ms.count(plain) ? ms[plain] : 0, b = ms.count(touched) ? ms[touched] : 0;
        return a > 0 && b > 0 ? std::min(a, b) : std::max(a, b);
    };
    const double one = fastest("plain_read/1_thread", "plain_read_touched/1_thread");
    const double eight = fastest("plain_read/8_threads", "plain_read_touched/8_threads");
    for (const char* road : {"tarvel_file/memory", "tarvel_file/page_store"})
        if (ms.count(road) && one > 0 && eight > 0)
            std::printf(
                "%s: %.2fx the faster one-thread plain read, %.2fx the faster "
                "eight-thread one\n",
                road, ms[road] / one, ms[road] / eight);
    benchmark::Shutdown();
    std::error_code ignored;
    if (!g_series.kept) std::filesystem::remove_all(g_series.folder, ignored);
    std::filesystem::remove_all(config, ignored);
    return 0;
}
