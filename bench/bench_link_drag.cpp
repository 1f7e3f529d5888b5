// One mouse move of a left drag in the main frame's transaxial window, from the window's notice to
// the three windows repainted, on the 1024^3 8-bit volume in memory: unlinked, then with a link
// session active and three peers listening (each on a thread of its own, reading every record as
// it comes), then with a fourth peer beside them that never reads and whose queue is full. All in
// one run, in a private runtime folder, so that the frame's channel and the peers share one link
// folder and no running copy of the machine hears them.
#include <benchmark/benchmark.h>
#include <poll.h>

#include <QApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "bench/ratio_reporter.h"
#include "bench/volume_1024.h"
#include "display/engine/matrix_mapping.h"
#include "document/CTarvelDoc.h"
#include "platform/link_channel.h"
#include "shell/CMainFrame.h"
#include "shell/CTarvelView.h"

namespace {

constexpr int kSessionCode = 123456;

// Another copy waiting in poll() for records and reading each one.
class ListeningPeer {
public:
    ListeningPeer() : thread_([this] { Listen(); }) {}
    ~ListeningPeer() {
        stop_ = true;
        thread_.join();
    }
    int Received() const { return received_; }

private:
    void Listen() {
        pollfd wait{channel_.Descriptor(), POLLIN, 0};
        while (!stop_) {
            if (poll(&wait, 1, 20) <= 0) continue;
            while (channel_.Receive()) ++received_;
        }
    }

    LinkChannel channel_;
    std::atomic<bool> stop_{false};
    std::atomic<int> received_{0};
    std::thread thread_;
};

// The program's frame and view over a document that wraps the shared volume, refreshed as after
// a load.
struct FrameBench {
    CTarvelDoc doc;
    std::unique_ptr<CMainFrame> frame;
    CTarvelView* view = nullptr;

    FrameBench() {
        frame = std::make_unique<CMainFrame>(&doc);
        view = frame->MainView();
        frame->resize(1500, 1200);
        frame->show();
        doc.pImg3D = std::make_unique<VolumeBuffer>();
        doc.pImg3D->Wrap8(static_cast<uint8_t*>(Volume().data), kBig, kBig, kBig, 1, 1);
        doc.bImg3DInRam = 1;
        doc.imgHeader.biWidth = doc.imgHeader.biHeight = kBig;
        doc.dsInfo.iTotalSeq = kBig;
        doc.nVolWidth = doc.nVolHeight = kBig;
        doc.nVolSlices = doc.nVolSlicesTotal = kBig;
        doc.fPixelSizeX = doc.fPixelSizeY = doc.fPixelSizeZ = 10;
        doc.bVolumeLoaded = 1;
        doc.bOrthoViews = 1;
        doc.iViewMode = kView3D;
        doc.bShowCoronal = doc.bShowSagittal = 1;
        doc.bFitToScreen = 1;
        view->RefreshAll();
        doc.iUpdateMask = 7;
        doc.NavigateTo(kBig / 2, kBig / 2, kBig / 2, 1, 255, 0);
    }
    // The frame goes first: the document's own clearing on destruction must not reach it.
    ~FrameBench() {
        doc.ClearDocument(1, 1, 0);
        frame.reset();
    }

    bool Link() {
        std::string message;
        return doc.SetLinkMode(message, kSessionCode, 0, 1) == 1;
    }

    // The client point of image point (x, y) in the transaxial window.
    POINT ClientOf(int x, int y) {
        CImageWinEx& t = *view->Window(kWinTransaxial);
        RECT rect{};
        SIZE size{};
        const POINT m{x, y};
        POINT client{0, 0};
        if (t.GetImageRect(&rect) && t.GetImageSize(&size))
            MatrixToClient(&m, &client, &rect, &size);
        return client;
    }

    // The timed drag between two points; the steps made.
    int Drag(benchmark::State& state) {
        CImageWinEx& t = *view->Window(kWinTransaxial);
        const POINT points[2] = {ClientOf(400, 300), ClientOf(600, 700)};
        t.OnLButtonDown(MK_LBUTTON, points[0]);
        int step = 0;
        for (auto _ : state) t.OnMouseMove(MK_LBUTTON, points[++step & 1]);
        t.OnLButtonUp(0, points[step & 1]);
        // The window is zoomed below 100%: a client point lands near, not on, the image point.
        if (std::abs(doc.iCurX - (step & 1 ? 600 : 400)) > 2)
            state.SkipWithError("the drag did not navigate");
        return step;
    }
};

void BM_DragUnlinked(benchmark::State& state) {
    FrameBench bench;
    ListeningPeer peers[3];
    bench.Drag(state);
    for (const ListeningPeer& peer : peers)
        if (peer.Received() != 0) state.SkipWithError("an unlinked drag sent records");
}
BENCHMARK(BM_DragUnlinked)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2);

// Every listening peer must have heard the drag; how many of its records each one read.
void ReportPeers(benchmark::State& state, const ListeningPeer (&peers)[3], int steps) {
    int least = steps;
    for (const ListeningPeer& peer : peers) least = std::min(least, peer.Received());
    if (least == 0) state.SkipWithError("a listening peer heard nothing");
    state.counters["least_read_per_step"] = steps > 0 ? double(least) / steps : 0;
}

void BM_DragLinkedThreePeers(benchmark::State& state) {
    FrameBench bench;
    ListeningPeer peers[3];
    if (!bench.Link()) state.SkipWithError("the session could not start");
    const int steps = bench.Drag(state);
    // The peers read on their own threads: the last records may still be on their way.
    for (int wait = 0; wait < 100 && peers[2].Received() < steps; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ReportPeers(state, peers, steps);
}
BENCHMARK(BM_DragLinkedThreePeers)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2);

void BM_DragLinkedDeafPeer(benchmark::State& state) {
    FrameBench bench;
    ListeningPeer peers[3];
    LinkChannel deaf;
    if (!deaf.IsOpen() || !bench.Link()) state.SkipWithError("the session could not start");
    // Far more records than any datagram queue holds: the deaf peer's is full from here on.
    for (int i = 0; i < 1000; ++i) bench.frame->BroadcastLinkState();
    const int steps = bench.Drag(state);
    for (int wait = 0; wait < 100 && peers[2].Received() < steps; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ReportPeers(state, peers, steps);
}
BENCHMARK(BM_DragLinkedDeafPeer)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
    // The frame's channel and the peers' meet in a link folder of this run alone; settings are
    // read from there too.
    std::string folder = std::filesystem::temp_directory_path().string() + "/tarvel-link-XXXXXX";
    if (mkdtemp(folder.data()) == nullptr) return 1;
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int status = 0;
    {
        QApplication application(argc, argv);
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
            status = 1;
        } else {
            RatioReporter reporter;
            benchmark::RunSpecifiedBenchmarks(&reporter);
            const double unlinked = reporter.msPerIteration["BM_DragUnlinked"];
            const double linked = reporter.msPerIteration["BM_DragLinkedThreePeers"];
            const double deaf = reporter.msPerIteration["BM_DragLinkedDeafPeer"];
            if (unlinked > 0 && linked > 0)
                std::printf("linked with three peers / unlinked: %.3f x (target within 1.1 x)\n",
                            linked / unlinked);
            // Times are in microseconds, as the benchmarks report them.
            if (linked > 0 && deaf > 0)
                std::printf("a peer that never reads costs %.3f ms a step (target at most 10 ms)\n",
                            (deaf - linked) / 1000.0);
        }
        benchmark::Shutdown();
    }
    std::filesystem::remove_all(folder);
    return status;
}
