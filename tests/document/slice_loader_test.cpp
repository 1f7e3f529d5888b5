// The threaded slice loader through Load3D on real series: every road gives the voxels computed
// here from the pictures, with one reader and with the pool; Stop in the progress window and a
// corrupt file end the load as one reader would.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "document/CTarvelDoc.h"
#include "formats/failure_reasons.h"
#include "platform/qt/CSimProgDlg.h"
#include "tests/support/RecordingDocumentFrame.h"
#include "tests/support/ScriptedUser.h"
#include "tests/document/volume_load_fixture.h"

namespace {

using tq::test::TempDir;

// One load setting to try. rx, ry and rz are whole-number reduction factors; downsampleMode
// decides whether rz pictures are averaged or just the first of each group is taken. The window
// matters to the expected values only where 16-bit data goes to 8 bits without averaging.
struct Road {
    const char* name;
    FixtureFormat format;
    int width, height, count;
    bool inMemory;
    int rx, ry, rz, downsampleMode;
    float windowMin, windowMax;
};

uint8_t Window(uint32_t v, float lo, float hi) {
    if (!(hi > lo) || (lo == 0.0f && hi == 65535.0f)) return static_cast<uint8_t>(v >> 8);
    const auto f = static_cast<float>(v);
    if (f <= lo) return 0;
    if (f >= hi) return 255;
    return static_cast<uint8_t>((f - lo) * (255.0f / (hi - lo)));
}

// Destination slice k as the road defines it, from the pictures read back one by one.
std::vector<uint8_t> Expected(const CTarvelDoc& doc, const Road& r,
                              const std::vector<std::string>& paths, int k, int destinationBytes) {
    const int samples = r.format == FixtureFormat::Bmp24 ? 3 : 1;
    const int sourceBytes = r.format == FixtureFormat::Tif16 ? 2 : 1;
    // A factor in x or y averages whatever the mode. rz averages only with downsampleMode set;
    // otherwise nz is 1 and the other pictures of the group are left out.
    const bool averaging = r.rx > 1 || r.ry > 1 || (r.rz > 1 && r.downsampleMode);
    const int nz = r.downsampleMode && r.rz > 1 ? r.rz : 1;
    // Whole division drops what does not fill a block: 15 pixels at rx 2 give 7 columns, and the
    // last pixel counts nowhere.
    const int columns = r.width / r.rx, rows = r.height / r.ry;
    std::vector<std::vector<uint8_t>> pictures;
    // Slice k starts at picture k * rz: at rz 3, slice 1 takes pictures 3, 4 and 5. The caller
    // must keep k below count / rz, or paths is read past its end.
    for (int i = 0; i < nz; ++i)
        pictures.push_back(tq::test::ReadPicture(doc, paths[k * r.rz + i], samples * sourceBytes,
                                                 r.width, r.height));
    auto sample = [&](int i, int y, int x, int c) -> uint32_t {
        const uint8_t* p =
            pictures[i].data() + (static_cast<size_t>(y) * r.width + x) * samples * sourceBytes;
        return sourceBytes == 2 ? uint32_t(p[0] | p[1] << 8) : p[c];
    };
    std::vector<uint8_t> out(static_cast<size_t>(columns) * samples * rows * destinationBytes);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
            for (int c = 0; c < samples; ++c) {
                uint32_t v = 0;
                if (averaging) {
                    for (int i = 0; i < nz; ++i)
                        for (int j = 0; j < r.ry; ++j)
                            for (int q = 0; q < r.rx; ++q)
                                v += sample(i, y * r.ry + j, x * r.rx + q, c);
                    // The mean is cut to a whole number, not rounded, and a 16-bit mean going to 8
                    // bits takes the high byte: the window is not applied to averaged data.
                    v /= static_cast<uint32_t>(nz * r.rx * r.ry);
                    if (sourceBytes == 2 && destinationBytes == 1) v >>= 8;
                } else {
                    v = sample(0, y, x, c);
                    if (sourceBytes == 2 && destinationBytes == 1)
                        v = Window(v, r.windowMin, r.windowMax);
                }
                // Rows are packed without padding and a pixel's colour samples lie side by side,
                // the layout VolumeSlice also returns, so whole slices can be compared.
                const size_t at =
                    ((static_cast<size_t>(y) * columns + x) * samples + c) * destinationBytes;
                out[at] = static_cast<uint8_t>(v);
                if (destinationBytes == 2) out[at + 1] = static_cast<uint8_t>(v >> 8);
            }
    return out;
}

void Configure(CTarvelDoc& doc, const Road& r, int readers) {
    doc.bKeepInMemory = r.inMemory;
    doc.iResizeX = r.rx;
    doc.iResizeY = r.ry;
    doc.iResizeZ = r.rz;
    doc.iDownsampleMode = r.downsampleMode;
    doc.fWindowMin = r.windowMin;
    doc.fWindowMax = r.windowMax;
    doc.nLoadReaders = readers;
}

// Several sizes leave a remainder (15 columns by 2, 13 by 3, 7 pictures by 3), so the dropped
// edges are covered too. Rows of 13 bytes, or of 11 * 3 in colour, are no multiple of 4.
const Road kRoads[] = {
    {"straight 8-bit, 13 wide, memory", FixtureFormat::Bmp8, 13, 7, 5, true, 1, 1, 1, 0, 0, 0},
    {"straight 8-bit, 13 wide, disk", FixtureFormat::Bmp8, 13, 7, 5, false, 1, 1, 1, 0, 0, 0},
    {"16 to 8 bits, full window", FixtureFormat::Tif16, 16, 8, 4, true, 1, 1, 1, 0, 0, 65535},
    {"16 to 8 bits, window 1000..40000", FixtureFormat::Tif16, 16, 8, 4, true, 1, 1, 1, 0, 1000,
     40000},
    {"2D block average 8-bit", FixtureFormat::Bmp8, 15, 9, 6, true, 2, 3, 2, 0, 0, 0},
    {"3D block average 8-bit", FixtureFormat::Bmp8, 16, 8, 7, false, 2, 2, 3, 1, 0, 0},
    {"3D block average 16 into 8", FixtureFormat::Tif16, 16, 8, 6, true, 2, 2, 2, 1, 0, 0},
    {"colour, memory", FixtureFormat::Bmp24, 11, 5, 3, true, 1, 1, 1, 0, 0, 0},
    {"colour averaged per channel, disk", FixtureFormat::Bmp24, 13, 6, 4, false, 3, 2, 1, 0, 0, 0},
    {"16-bit store", FixtureFormat::Tif16, 12, 6, 4, false, 1, 1, 1, 0, 0, 0},
    {"16-bit store averaged", FixtureFormat::Tif16, 12, 6, 6, false, 2, 2, 2, 1, 0, 0},
};

TEST(SliceLoader, EveryRoadGivesTheVoxelsOfThePicturesWithOneReaderAndThePool) {
    ScriptedUser user;
    for (const Road& r : kRoads) {
        SCOPED_TRACE(r.name);
        TempDir dir;
        const auto paths = tq::test::WriteLoadSeries(dir, r.format, r.width, r.height, r.count);
        std::vector<uint8_t> first;
        // One reader has to come first: its voxels fill first, which the run with four is compared
        // to.
        for (int readers : {1, 4}) {
            CTarvelDoc doc;
            tq::test::PrepareLoad(doc, paths[0]);
            Configure(doc, r, readers);
            // An incomplete last group makes no slice: 7 pictures at rz 3 give 2.
            const int slices = r.count / r.rz;
            ASSERT_EQ(doc.Load3D(), slices);
            EXPECT_EQ(doc.bImg3DInRam, r.inMemory ? 1 : 0);
            const int samples = r.format == FixtureFormat::Bmp24 ? 3 : 1;
            // Only a 16-bit series kept on disk stays at two bytes a voxel; in memory it is
            // narrowed to one.
            const int destinationBytes = !r.inMemory && r.format == FixtureFormat::Tif16 ? 2 : 1;
            const int rowBytes = r.width / r.rx * samples * destinationBytes;
            std::vector<uint32_t> histogram(256);
            std::vector<uint8_t> all;
            for (int k = 0; k < slices; ++k) {
                const auto expected = Expected(doc, r, paths, k, destinationBytes);
                const auto got = tq::test::VolumeSlice(doc, k, rowBytes, r.height / r.ry);
                ASSERT_EQ(got, expected) << "slice " << k << ", readers " << readers;
                all.insert(all.end(), got.begin(), got.end());
                // Odd bytes are the high bytes of the 16-bit voxels, so a voxel counts in the bin
                // of its value / 256: 0x1234 goes to bin 18.
                for (size_t i = 1; destinationBytes == 2 && i < got.size(); i += 2)
                    ++histogram[got[i]];
            }
            if (destinationBytes == 2) {
                ASSERT_TRUE(doc.pVolumeHistogram);
                EXPECT_EQ(std::vector<uint32_t>(doc.pVolumeHistogram.get(),
                                                doc.pVolumeHistogram.get() + 256),
                          histogram);
            }
            if (readers == 1)
                first = all;
            else
                EXPECT_EQ(all, first);
        }
    }
}

// 100 slices; the reader that reaches slice 40 waits there for the stop flag, so the press falls
// exactly between slices 39 and 40 whatever the speed of the machine.
TEST(SliceLoader, StopInTheProgressWindowEndsBeforeTheNextSliceWithoutABox) {
    ScriptedUser user;
    TempDir dir;
    const auto paths = tq::test::WriteLoadSeries(dir, FixtureFormat::Bmp8, 8, 4, 100);
    for (int readers : {1, 4}) {
        SCOPED_TRACE(readers);
        CTarvelDoc doc;
        tq::test::PrepareLoad(doc, paths[0]);
        doc.bKeepInMemory = 1;
        doc.nLoadReaders = readers;
        std::atomic<bool> atForty{false};
        // Slices below 40 pass at once. The wait at 40 ends when the press sets bStopWorkers, so
        // Load3D has to keep Qt events running meanwhile; if it blocked this thread, the timer
        // could not fire and the test would hang.
        doc.beforeLoadSlice = [&](int32_t n) {
            if (n != 40) return;
            atForty = true;
            while (!doc.bStopWorkers.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        QTimer presser;
        QString title;
        QObject::connect(&presser, &QTimer::timeout, [&] {
            // No press before slice 40 is reached, or the number of loaded slices would depend on
            // timing.
            if (!atForty) return;
            // Load3D makes the progress window itself, so it is looked up among the top-level
            // widgets. Its title is read before the click, while it is still visible.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* window = qobject_cast<CSimProgDlg*>(w);
                    window != nullptr && window->isVisible()) {
                    title = window->windowTitle();
                    window->stopButton->click();
                }
        });
        presser.start(1);
        EXPECT_EQ(doc.Load3D(), 40);
        EXPECT_EQ(title, " Load image ... ");
        EXPECT_EQ(doc.nVolSlices, 40);
        EXPECT_EQ(doc.workerStatus[0].load(), 0);
        EXPECT_EQ(doc.bStopWorkers.load(), 0);
        EXPECT_EQ(doc.iLoadBin.load(), 255);
        // The hook holds back only slice 40. Whatever other readers do with later slices, nothing
        // of them may remain.
        for (int k = 40; k < 100; ++k)
            ASSERT_EQ(tq::test::VolumeSlice(doc, k, 8, 4), std::vector<uint8_t>(32, 0)) << k;
    }
    EXPECT_TRUE(user.shown().empty());
}

TEST(SliceLoader, ACorruptFileWarnsWithItsIndexAndTheReadersText) {
    TempDir dir;
    const auto paths = tq::test::WriteLoadSeries(dir, FixtureFormat::Bmp8, 8, 4, 100);
    // The file keeps its name and first bytes, so the series still counts 100 pictures and the
    // failure comes when picture 17 is read.
    std::filesystem::resize_file(paths[17], 100);
    for (int readers : {1, 4}) {
        SCOPED_TRACE(readers);
        ScriptedUser user;
        user.AnswerMessageBox(IDOK);
        CTarvelDoc doc;
        tq::test::PrepareLoad(doc, paths[0]);
        doc.bKeepInMemory = 1;
        doc.nLoadReaders = readers;
        EXPECT_EQ(doc.Load3D(), 17);
        ASSERT_EQ(user.shown().size(), 1u);
        EXPECT_EQ(user.shown()[0].caption, "Warning!");
        const std::string text = user.shown()[0].text.toStdString();
        // rfind from position 0 tests for a prefix: the text is fixed up to the error number,
        // which is left open.
        EXPECT_EQ(
            text.rfind("Only 17 images out of 100 are loaded. Possible reason: \nFailed to read " +
                           paths[17] + ". \nError ",
                       0),
            0u)
            << text;
        // The pictures after 17 are intact and another reader may get to them before the failure
        // is known; their slices must still end up blank.
        for (int k = 17; k < 100; ++k)
            ASSERT_EQ(tq::test::VolumeSlice(doc, k, 8, 4), std::vector<uint8_t>(32, 0)) << k;
        EXPECT_EQ(doc.workerStatus[0].load(), 0);
    }
}

// A picture of another size than the series' first ends the load there on every format and road,
// with the reader's -4; the slices before it are whole and the slice itself stays blank (no
// other slice's pixels in the part it does not cover). Larger and smaller pictures alike.
TEST(SliceLoader, APictureOfAnotherSizeEndsTheLoadThereOnEveryFormatAndRoad) {
    struct Storage {
        const char* name;
        bool inMemory;
        int resize;
    };
    const Storage storages[] = {
        {"memory", true, 1}, {"page store", false, 1}, {"averaging", false, 2}};
    for (FixtureFormat format :
         {FixtureFormat::Bmp8, FixtureFormat::Png8, FixtureFormat::Tif8, FixtureFormat::Dicom16})
        for (const Storage& storage : storages)
            for (int odd : {24, 48}) {
                SCOPED_TRACE(std::string(FixtureExtension(format)) + ", " + storage.name + ", " +
                             std::to_string(odd));
                TempDir dir;
                auto paths = tq::test::WriteLoadSeries(dir, format, 40, 32, 8);
                // The odd picture is 24 x 16 or 48 x 32, so the larger one differs in width alone.
                // Its own prefix keeps it from overwriting picture 0 before it replaces picture 5.
                const auto other =
                    tq::test::WriteLoadSeries(dir, format, odd, odd * 2 / 3, 1, "other", 5);
                std::filesystem::rename(other[0], paths[5]);
                ScriptedUser user;
                user.AnswerMessageBox(IDOK);
                CTarvelDoc doc;
                tq::test::PrepareLoad(doc, paths[0]);
                doc.bKeepInMemory = storage.inMemory;
                doc.iResizeX = doc.iResizeY = storage.resize;
                ASSERT_EQ(doc.Load3D(), 5);
                ASSERT_EQ(user.shown().size(), 1u);
                EXPECT_EQ(user.shown()[0].text.toStdString(),
                          "Only 5 images out of 8 are loaded. Possible reason: \nFailed to read " +
                              paths[5] + ". \nError -4: " + FailureReason(-4) + " ");
                // 16-bit data stays at two bytes in the page store, averaged or not: at resize 2 a
                // row is 20 * 2 = 40 bytes.
                const int bytes = format == FixtureFormat::Dicom16 && !storage.inMemory ? 2 : 1;
                const int rowBytes = 40 / storage.resize * bytes, rows = 32 / storage.resize;
                const std::vector<uint8_t> blank(size_t(rowBytes) * rows, 0);
                // Gives the blank checks below their meaning: the slice just before the odd
                // picture does hold pixels.
                EXPECT_NE(tq::test::VolumeSlice(doc, 4, rowBytes, rows), blank);
                // Slice 5 shows that a smaller picture leaves no partial slice, 6 and 7 that good
                // pictures after the failure are not kept.
                for (int k = 5; k < 8; ++k)
                    EXPECT_EQ(tq::test::VolumeSlice(doc, k, rowBytes, rows), blank) << k;
            }
}

// While the loader reads, the document is busy and a navigation is refused before it touches
// anything: the volume it would cut from is being filled.
TEST(SliceLoader, ANavigationWhileTheLoaderReadsIsRefusedAndTheDocumentIsBusy) {
    TempDir dir;
    const auto paths = tq::test::WriteLoadSeries(dir, FixtureFormat::Bmp8, 8, 4, 6);
    tq::test::RecordingFrame frame;
    ScriptedUser user;
    CTarvelDoc doc;
    doc.SetFrame(&frame);
    tq::test::PrepareLoad(doc, paths[0]);
    doc.bVolumeLoaded = 1;  // as an earlier load left it
    doc.nLoadReaders = 1;
    std::atomic<bool> asked{false};
    // Keeps the load at slice 2 until the navigation has been tried. The wait is capped at 5000
    // sleeps of 1 ms, so a callback that never runs makes the test fail instead of hang.
    doc.beforeLoadSlice = [&asked](int32_t n) {
        for (int i = 0; n == 2 && i < 5000 && !asked; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    // -1 tells a callback that never ran from a refusal, which is 0.
    int navigated = -1, busy = -1;
    // Queued now, but run only once Load3D processes events. asked is set last, so the reader goes
    // on after both values are taken.
    QTimer::singleShot(0, [&] {
        navigated = doc.NavigateTo(1, 1, 1, 0, 255, 0);
        busy = doc.bBusy.load();
        asked = true;
    });
    EXPECT_EQ(doc.Load3D(), 6);
    EXPECT_EQ(navigated, 0);
    EXPECT_EQ(busy, 1);
    EXPECT_EQ(doc.bBusy.load(), 0);
    // Only the load's own busy mark reached the view, never a navigation's.
    EXPECT_EQ(frame.log,
              (tq::test::CallLog{"SetBusy(1)", "SetBusy(1)", "EnableInput(0, 1, 1, 1, 1)",
                                 "DragAcceptFiles(0)", "SetBusy(0)", "SetBusy(0)",
                                 "EnableInput(1, 1, 1, 1, 1)", "DragAcceptFiles(1)"}));
}

}  // namespace
