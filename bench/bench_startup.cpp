// The program's start with a dataset on its command line, as `tarvel FILE` runs it: from
// CTarvelApp::InitInstance with the first file of 512 BMP slices of 1024 x 1024 ("Load 3D data
// automatically" set; the volume kept in memory, then in the page store) until the transaxial,
// coronal and sagittal windows have each painted the loaded planes once; beside the plain loop
// that reads each file of the series whole, in the same run. The counters split the time at the
// return of InitInstance (frame, view, the whole opening road) and the paints after it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/bmp_series_1024.h"
#include "bench/qt_bench_main.h"
#include "core/settings.h"
#include "display/CImageWinEx.h"
#include "document/CTarvelDoc.h"
#include "document/engine/preferences.h"
#include "platform/qt/UserDialogs.h"
#include "shell/CTarvelApp.h"

namespace {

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
void BM_StartToFirstPaint(benchmark::State& state) {
    const BmpSeries& s = WrittenBmpSeries();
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

BENCHMARK(BM_PlainSeriesRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_StartToFirstPaint)
    ->ArgName("memory")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    // The settings the runs write stay in a private folder, not in the user's own.
    const std::filesystem::path config = std::filesystem::temp_directory_path() /
                                         ("tarvel-bench-startup-" + std::to_string(getpid()));
    std::filesystem::create_directories(config);
    setenv("TARVEL_CONFIG_HOME", config.c_str(), 1);
    const int code = RunQtBenchmarks(argc, argv);
    std::filesystem::remove_all(config);
    return code;
}
