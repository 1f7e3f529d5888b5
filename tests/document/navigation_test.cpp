#include <QCoreApplication>
#include <QMouseEvent>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

#include "display/engine/ImageWindowModel.h"
#include "document/engine/worker_status.h"
#include "tests/document/navigation_fixture.h"

namespace {

using tq::test::CallText;
using tq::test::Value16;
using tq::test::Value8;

class NavigationTest : public tq::test::NavigationFixture {
protected:
    // One-plane moves of a volume taller than a band of the pool: each band of rows goes into
    // the window as it is cut, and where the picture's rows are as long as the plane's the plane
    // is cut straight into them. Every picture row and source-image row is the plane's, rows of
    // slices not loaded yet blank in both, whichever road the width takes.
    void ExpectOnePlaneMovesReachTheWindowsWhole(int w) {
        constexpr int h = 300, s = 260, loaded = 250;
        SCOPED_TRACE(w);
        doc.pImg3D = std::make_unique<VolumeBuffer>();
        tq::test::FillVolume8(*doc.pImg3D, w, h, s);
        doc.bImg3DInRam = 1;
        Loaded(1, w, h, s);
        ASSERT_EQ(doc.NavigateTo(5, 6, 7, 0, 255, 0), 1);
        // The pictures are full first, so a blank row below is one the move blanked.
        doc.nVolSlices = loaded;
        ASSERT_EQ(doc.NavigateTo(5, 6, 211, 0, 255, 0), 1);    // transaxial alone
        ASSERT_EQ(doc.NavigateTo(5, 287, 211, 0, 255, 0), 1);  // coronal alone
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                ASSERT_EQ(Bit(0, x, y), Value8(x, y, 211)) << x << "," << y;
                ASSERT_EQ(windows[0].pImg8->rows[y][x], Value8(x, y, 211)) << x << "," << y;
            }
        for (int i = 0; i < s; ++i)
            for (int x = 0; x < w; ++x) {
                const uint8_t want = i < loaded ? Value8(x, 287, i) : 0;
                ASSERT_EQ(Bit(1, x, i), want) << x << "," << i;
                ASSERT_EQ(windows[1].pImg8->rows[i][x], want) << x << "," << i;
            }
    }

    // Holds the worker until the stop word is raised (or a second has passed).
    void HoldWorkerUntilStopped() {
        doc.beforeReslice = [this] {
            for (int i = 0; i < 1000 && doc.bStopWorkers.load() == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
    }
};

TEST_F(NavigationTest, PlanesFromMemoryReachTheWindowsAtEachPosition) {
    LoadInMemory();
    const int positions[][3] = {
        {kW / 2, kH / 2, kS / 2}, {0, 0, 0}, {kW - 1, kH - 1, kS - 1}, {3, 20, 5}};
    for (const auto& p : positions) {
        SCOPED_TRACE(::testing::Message() << p[0] << "," << p[1] << "," << p[2]);
        doc.iUpdateMask = 7;
        frame.log.clear();
        ASSERT_EQ(doc.NavigateTo(p[0], p[1], p[2], 0, 255, 0), 1);
        EXPECT_EQ(doc.iUpdateMask, 0);
        EXPECT_EQ(doc.bWorkerBusy.load(), 0);
        EXPECT_EQ(std::make_tuple(doc.iCurX, doc.iCurY, doc.iCurZ),
                  std::make_tuple(p[0], p[1], p[2]));
        EXPECT_TRUE(Logged(CallText("SetPosition", 1, p[0], p[1], p[2], -1, 0)));
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) ASSERT_EQ(Bit(0, x, y), Value8(x, y, p[2]));
        for (int i = 0; i < kS; ++i) {
            for (int x = 0; x < kW; ++x) ASSERT_EQ(Bit(1, x, i), Value8(x, p[1], i));
            // The sagittal plane is shown transposed: slice i is column i.
            for (int y = 0; y < kH; ++y) ASSERT_EQ(Bit(2, i, y), Value8(p[0], y, i));
        }
        EXPECT_EQ(windows[2].ptCross[0], p[2]);
        EXPECT_EQ(windows[2].ptCross[1], p[1]);
        EXPECT_EQ(windows[1].iSlice, p[1]);
    }
}

TEST_F(NavigationTest, SixteenBitPlanesFromPagesReachTheWindowsThroughTheDisplayWindow) {
    LoadInPages();
    doc.fWindowMin = 1000;
    doc.fWindowMax = 20000;
    ASSERT_EQ(doc.NavigateTo(11, 7, 13, 0, 255, 0), 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(windows[i].wWindowLow, 1000);
        EXPECT_EQ(windows[i].wWindowHigh, 20000);
        EXPECT_EQ(windows[i].bGammaPercent, 50);
    }
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) ASSERT_EQ(windows[0].pImg16->rows[y][x], Value16(x, y, 13));
    for (int i = 0; i < kS; ++i) {
        for (int x = 0; x < kW; ++x) ASSERT_EQ(windows[1].pImg16->rows[i][x], Value16(x, 7, i));
        for (int y = 0; y < kH; ++y) ASSERT_EQ(windows[2].pImg16->rows[y][i], Value16(11, y, i));
    }
    // The bits are the images through the window, as the window renders them itself.
    ImageWindowModel reference;
    reference.dib.Create({kW, kH}, 8, 0, 0, 255, -1, -1, 50, 1, nullptr);
    reference.CreateDisplayImage(2);
    ASSERT_TRUE(reference.SetSliceData(doc.pPlaneXY.get(), kW, kH, kH, 2, 1000, 20000, 0, 50));
    EXPECT_TRUE(std::equal(reference.dib.GetBits(),
                           reference.dib.GetBits() + reference.dib.GetBytesPerLine() * kH,
                           windows[0].dib.GetBits()));
}

TEST_F(NavigationTest, RefusalsAndNothingToDo) {
    LoadInMemory();
    ASSERT_EQ(doc.NavigateTo(5, 5, 5, 0, 255, 0), 1);
    frame.log.clear();
    EXPECT_EQ(doc.NavigateTo(5, 5, 5, 0, 255, 0), 0) << "same position, nothing forced";
    EXPECT_TRUE(frame.log.empty());
    doc.bWorkerBusy.store(1);
    EXPECT_EQ(doc.NavigateTo(6, 5, 5, 0, 255, 0), 0);
    doc.bWorkerBusy.store(0);
    doc.bVolumeLoaded = 0;
    EXPECT_EQ(doc.NavigateTo(6, 5, 5, 0, 255, 0), 0);
    EXPECT_EQ(doc.iCurX, 5);
    doc.bVolumeLoaded = 1;
    doc.poseView.SetEulerAngles(10, 0, 0);
    EXPECT_EQ(doc.NavigateTo(5, 5, 5, 0, 255, 0), 1) << "a rotated pose recomputes all planes";
    EXPECT_EQ(doc.iUpdateMask, 0);
}

// A right-button release or double-click on a window stops the worker.
TEST_F(NavigationTest, RightButtonReleaseOnAWindowStopsTheWorkerAndTheWindowsKeepTheirPlanes) {
    LoadInMemory();
    ASSERT_EQ(doc.NavigateTo(5, 6, 7, 0, 255, 0), 1);
    // A turned view is cut on the worker.
    doc.poseView.SetEulerAngles(10, 0, 0);
    HoldWorkerUntilStopped();
    for (QEvent::Type type : {QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick}) {
        SCOPED_TRACE(type);
        QTimer::singleShot(0, [this, type] {
            QMouseEvent event(type, QPointF(2, 2), QPointF(2, 2), Qt::RightButton,
                              type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::RightButton,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(&windows[1], &event);
        });
        EXPECT_EQ(doc.NavigateTo(9, 10, 11, 0, 255, 0), 0);
        EXPECT_EQ(doc.iCurZ, 7);
        EXPECT_EQ(Bit(0, 3, 4), Value8(3, 4, 7));
        EXPECT_EQ(Bit(1, 3, 4), Value8(3, 6, 4));
        EXPECT_EQ(doc.bWorkerBusy.load(), 0);
    }
}

TEST_F(NavigationTest, ClearingTheDocumentDuringTheWaitEndsTheNavigationWithoutTouchingAnything) {
    LoadInMemory();
    doc.poseView.SetEulerAngles(10, 0, 0);  // cut on the worker
    doc.beforeReslice = [] { std::this_thread::sleep_for(std::chrono::milliseconds(100)); };
    QTimer::singleShot(0, [this] { doc.ClearDocument(1, 1, 0); });
    EXPECT_EQ(doc.NavigateTo(9, 10, 11, 0, 255, 0), 0);
    EXPECT_EQ(doc.pImg3D, nullptr);
    EXPECT_EQ(doc.pPlaneXY, nullptr);
    EXPECT_EQ(doc.iCurZ, 0);
    EXPECT_EQ(doc.bWorkerBusy.load(), 0);
}

TEST_F(NavigationTest, DeleteContentsJoinsTheWorker) {
    LoadInMemory();
    doc.poseView.SetEulerAngles(10, 0, 0);  // cut on the worker
    // The worker goes on for longer than DeleteContents waits after the stop.
    doc.beforeReslice = [this] {
        while (doc.bStopWorkers.load() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
    };
    int stateAfter = -1;
    QTimer::singleShot(0, [this, &stateAfter] {
        doc.DeleteContents();
        stateAfter = WorkerStatus::State(doc.resliceReport.status.load());
    });
    EXPECT_EQ(doc.NavigateTo(9, 10, 11, 0, 255, 0), 0);
    EXPECT_EQ(stateAfter, 91);
}

// Whether the kernel still lists thread `tid` of this process.
bool ThreadLives(pid_t tid) {
    return std::filesystem::exists("/proc/self/task/" + std::to_string(tid));
}

TEST_F(NavigationTest, OneKeptWorkerCutsEveryPositionUntilTheVolumeGoes) {
    LoadInPages();
    // Kernel thread numbers: a library thread id is the address of its record, which the next
    // thread made after one ended takes again.
    std::set<pid_t> cutters;
    std::atomic<pid_t> cutter{0};
    doc.beforeReslice = [&cutters, &cutter] {
        cutter.store(pid_t(syscall(SYS_gettid)));
        cutters.insert(cutter.load());
    };
    for (int z = 1; z <= 4; ++z) ASSERT_EQ(doc.NavigateTo(3, 4, z, 0, 255, 0), 1);
    EXPECT_EQ(cutters.size(), 1u);
    EXPECT_EQ(cutters.count(pid_t(syscall(SYS_gettid))), 0u);
    EXPECT_TRUE(ThreadLives(cutter.load())) << "kept between navigations";
    // Freeing the plane buffers ends the worker; the next navigation has one again.
    doc.FreePlaneBuffers(1, 1, 1);
    EXPECT_FALSE(ThreadLives(cutter.load())) << "joined with the buffers it cut into";
    doc.iUpdateMask = 7;
    ASSERT_EQ(doc.NavigateTo(3, 4, 5, 0, 255, 0), 1);
    EXPECT_EQ(windows[0].pImg16->rows[4][3], Value16(3, 4, 5));
    // Clearing the volume leaves no thread of the reslicer behind.
    const pid_t second = cutter.load();
    EXPECT_TRUE(ThreadLives(second));
    doc.ClearDocument(1, 1, 0);
    EXPECT_FALSE(ThreadLives(second));
}

// Unturned planes of a volume in memory take less time than a hand-off to the worker: they are
// cut on the calling thread, and the kept worker is left as it is.
TEST_F(NavigationTest, UnturnedPlanesInMemoryAreCutAtOnceTurnedOnesOnTheWorker) {
    LoadInMemory();
    std::set<pid_t> cutters;
    doc.beforeReslice = [&cutters] { cutters.insert(pid_t(syscall(SYS_gettid))); };
    for (int z = 1; z <= 3; ++z) ASSERT_EQ(doc.NavigateTo(3, 4, z, 0, 255, 0), 1);
    ASSERT_EQ(doc.NavigateTo(3, 5, 3, 0, 255, 0), 1);
    EXPECT_TRUE(cutters.empty());
    EXPECT_EQ(Bit(1, 3, 4), Value8(3, 5, 4));
    doc.poseView.SetEulerAngles(10, 0, 0);
    ASSERT_EQ(doc.NavigateTo(3, 5, 3, 0, 255, 0), 1);
    ASSERT_EQ(cutters.size(), 1u);
    EXPECT_EQ(cutters.count(pid_t(syscall(SYS_gettid))), 0u);
    doc.poseView.Reset();
    doc.iUpdateMask = 7;
    ASSERT_EQ(doc.NavigateTo(3, 4, 5, 0, 255, 0), 1);
    EXPECT_EQ(cutters.size(), 1u);
    EXPECT_EQ(Bit(0, 3, 4), Value8(3, 4, 5));
}

TEST_F(NavigationTest, OnePlaneMovesOfALargeVolumeReachTheWindowsWhole) {
    ExpectOnePlaneMovesReachTheWindowsWhole(41);  // picture rows padded to 44
}

TEST_F(NavigationTest, OnePlaneMovesCutStraightIntoPicturesReachTheWindowsWhole) {
    ExpectOnePlaneMovesReachTheWindowsWhole(44);
}

// Planes a cut writes only in part start blank: the coronal and sagittal rows of slices not
// loaded yet hold nothing of an earlier position.
TEST_F(NavigationTest, RowsOfSlicesNotLoadedYetAreBlank) {
    LoadInMemory();
    ASSERT_EQ(doc.NavigateTo(3, 4, 5, 0, 255, 0), 1);
    const int loaded = kS - 6;
    doc.nVolSlices = loaded;
    doc.iUpdateMask = 7;
    ASSERT_EQ(doc.NavigateTo(6, 7, 8, 0, 255, 0), 1);
    for (int i = 0; i < kS; ++i) {
        SCOPED_TRACE(i);
        for (int x = 0; x < kW; ++x)
            ASSERT_EQ(doc.pPlaneXZ[size_t(i) * kW + x], i < loaded ? Value8(x, 7, i) : 0);
        for (int y = 0; y < kH; ++y)
            ASSERT_EQ(doc.pPlaneZY[size_t(i) * kH + y], i < loaded ? Value8(6, y, i) : 0);
    }
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) ASSERT_EQ(doc.pPlaneXY[size_t(y) * kW + x], Value8(x, y, 8));
}

TEST_F(NavigationTest, SubRangeOfTheGammaSchemesNarrowsTheWindow) {
    LoadInPages();
    doc.fWindowMin = 1000;
    doc.fWindowMax = 2000;
    doc.iColorScheme = 20;
    doc.iGammaPercent = 70;
    const struct {
        int low, high, windowLow, windowHigh;
    } cases[] = {{0, 255, 1000, 2000}, {64, 192, 1251, 1753}};
    for (const auto& c : cases) {
        doc.iSchemeLow = c.low;
        doc.iSchemeHigh = c.high;
        doc.iUpdateMask = 7;
        ASSERT_EQ(doc.NavigateTo(1, 2, 3, 0, 255, 0), 1);
        EXPECT_EQ(windows[0].wWindowLow, c.windowLow);
        EXPECT_EQ(windows[0].wWindowHigh, c.windowHigh);
        EXPECT_EQ(windows[0].bGammaPercent, 70);
    }
}

TEST_F(NavigationTest, BinChangeCutsFromTheBinsPagesAndShowsItsLabel) {
    LoadInPages();
    doc.nBins = 2;
    doc.pMemMgrBins.reset(new MemManager[1]);
    // The second bin holds the first's values two slices on.
    ASSERT_TRUE(tq::test::FillPages(doc.pMemMgrBins[0], kW, kH, kS, 2, folder.path().string(), 2));
    doc.strBinLabel[1] = "Fe";
    ASSERT_TRUE(windows[0].SetCaptionCount(1));
    ASSERT_EQ(doc.NavigateTo(1, 2, 3, 0, 255, 0), 1);
    EXPECT_EQ(doc.iCurBin, 0) << "bin 255 keeps the current bin";
    ASSERT_EQ(doc.NavigateTo(-1, -1, -1, 0, 1, 0), 1);
    EXPECT_EQ(doc.iCurBin, 1);
    EXPECT_EQ(windows[0].pImg16->rows[4][5], Value16(5, 4, 5));
    EXPECT_EQ(windows[1].pImg16->rows[4][5], Value16(5, 2, 6));
    EXPECT_EQ(windows[0].strCaption[0], "Fe");
    doc.nBins = 1;
    doc.iUpdateMask = 7;
    ASSERT_EQ(doc.NavigateTo(-1, -1, -1, 0, 1, 0), 1);
    EXPECT_EQ(doc.iCurBin, 0) << "with one bin every bin is 0";
}

}  // namespace
