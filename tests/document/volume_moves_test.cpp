// Volumes moved between the page store and memory, over real page files, with the calls the
// document makes of the frame and view.
#include <gtest/gtest.h>

#include <unistd.h>

#include "core/MemPageView.h"
#include "document/CTarvelDoc.h"
#include "platform/temp_folder.h"
#include "tests/support/RecordingDocumentFrame.h"
#include "tests/support/ScriptedUser.h"

namespace {

using tq::test::CallLog;

// A page store of `pages` pages, row width `width` samples, whose sample (x, y) of page z is
// value(x, y, z).
template <class T, class F>
void FillStore(MemManager& store, int pages, int width, int height, F value) {
    ASSERT_TRUE(store.Create(pages, SIZE{width, height}, 4, sizeof(T), TarvelTempFolder().c_str()));
    MemPageView view;
    for (int z = 0; z < pages; ++z) {
        ASSERT_TRUE(view.AttachPage(&store, z, 0, 0, 0, nullptr));
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<T*>(static_cast<uint8_t*>(view.viewBase) +
                                             size_t(y) * store.stride);
            for (int x = 0; x < width; ++x) row[x] = static_cast<T>(value(x, y, z));
        }
    }
    ASSERT_TRUE(view.Detach());
}

// Cuts the page files after `pages` pages: the pages past it cannot be read. From the last page
// down, so that each file ends at the first of its pages cut.
void CutStore(MemManager& store, int pages) {
    for (int page = store.pageCount - 1; page >= pages; --page) {
        off_t at = 0;
        const int file = store.PageFile(page, &at);
        ASSERT_EQ(ftruncate(file, at), 0);
    }
}

uint16_t Value16(int x, int y, int z) { return uint16_t(x * 1000 + y * 100 + z * 7); }

// Memory, disk, memory: an 8-bit colour volume and a 16-bit volume come back unchanged; the
// 16-bit one narrowed to 8 bits through a copy window.
TEST(DocumentVolumeMoves, RoundTripThroughThePageStore) {
    CTarvelDoc doc;
    std::string message;
    VolumeBuffer colour;
    ASSERT_TRUE(AllocateVolume8(&colour, 3, 5, 4, 1, 0, 0, 0, 0, 0, 0, 3));
    for (int z = 0; z < 3; ++z)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 15; ++x) colour.Row8(z, y)[x] = uint8_t(x + 16 * y + 64 * z);
    MemManager disk;
    ASSERT_EQ(doc.CopyMemoryToDisk(message, &disk, &colour, nullptr, TarvelTempFolder()), 1)
        << message;
    EXPECT_EQ(disk.width, 15);
    EXPECT_EQ(disk.bytesPerPixel, 1u);
    VolumeBuffer back;
    ASSERT_EQ(doc.CopyDiskToMemory(message, &disk, &back, nullptr, 3, 0, 65535), 1) << message;
    ASSERT_EQ(back.samplesPerVoxel, 3);
    ASSERT_EQ(back.width, 5);
    for (int z = 0; z < 3; ++z)
        for (int y = 0; y < 4; ++y)
            ASSERT_EQ(std::memcmp(back.Row8(z, y), colour.Row8(z, y), 15), 0);

    VolumeBuffer deep;
    ASSERT_TRUE(AllocateVolume16(&deep, 2, 7, 3, 1, 0, 0, 0, 0, 0, 0, 1));
    for (int z = 0; z < 2; ++z)
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 7; ++x) deep.Row16(z, y)[x] = Value16(x, y, z) * 9;
    ASSERT_EQ(doc.CopyMemoryToDisk(message, &disk, nullptr, &deep, TarvelTempFolder()), 1)
        << message;
    VolumeBuffer deepBack, narrow;
    ASSERT_EQ(doc.CopyDiskToMemory(message, &disk, nullptr, &deepBack, 1, 0, 65535), 1) << message;
    ASSERT_EQ(doc.CopyDiskToMemory(message, &disk, &narrow, nullptr, 1, 0, 255), 1) << message;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x) {
            const uint16_t v = Value16(x, y, 1) * 9;
            ASSERT_EQ(deepBack.Row16(1, y)[x], v);
            ASSERT_EQ(narrow.Row8(1, y)[x], v >= 255 ? 255 : int(v * 255.0 / 256));
        }
}

// A 16-bit volume on disk goes into memory through the display window; the document marks
// the whole view for update, stops the workers and relabels the colour scales.
TEST(DocumentVolumeMoves, MoveToMemoryNarrowsSixteenBitData) {
    tq::test::RecordingFrame frame;
    CTarvelDoc doc;
    doc.SetFrame(&frame);
    FillStore<uint16_t>(doc.memMgr, 3, 4, 2, [](int x, int, int z) { return 1000 + 500 * x + z; });
    doc.fWindowMin = 1000;
    doc.fWindowMax = 3000;
    doc.iResizeX = 2;
    doc.fPixelSizeX = doc.fPixelSizeY = doc.fPixelSizeZ = 10;
    std::string message = "old";
    ASSERT_EQ(doc.MoveVolumeToMemory(message, 1), 1) << message;
    EXPECT_EQ(message, "");
    ASSERT_NE(doc.pImg3D, nullptr);
    EXPECT_EQ(doc.bImg3DInRam, 1);
    EXPECT_EQ(doc.pImg3D->slices, 3);
    EXPECT_FLOAT_EQ(doc.pImg3D->scaleX, 0.02f);
    EXPECT_FLOAT_EQ(doc.pImg3D->scaleZ, 0.5f);
    const uint8_t expected[] = {0, 64, 128, 191};
    for (int x = 0; x < 4; ++x) EXPECT_EQ(doc.pImg3D->Row8(0, 1)[x], expected[x]) << x;
    EXPECT_EQ(doc.iUpdateMask, 7);
    EXPECT_EQ(doc.bStopWorkers.load(), 1);
    EXPECT_EQ(frame.log,
              (CallLog{"UpdateColorScales(1)", "SetPaneText(1, 3D(RAM):2D resize(2,1,1), 0)"}));
    EXPECT_EQ(doc.memMgr.pageCount, 3);  // the page store stays
}

// A colour volume on disk (rows three samples a pixel) comes into memory with three samples a
// voxel; the bins and the VOI view take their own stores; no store, or one of float pages, is
// refused.
TEST(DocumentVolumeMoves, MoveToMemoryPicksTheStoreOfTheBinAndView) {
    CTarvelDoc doc;
    std::string message;
    EXPECT_EQ(doc.MoveVolumeToMemory(message, 0), 0);
    EXPECT_EQ(message, "No valid temporary file. ");
    FillStore<float>(doc.memMgr, 1, 4, 1, [](int, int, int) { return 1.5f; });
    EXPECT_EQ(doc.MoveVolumeToMemory(message, 0), 0);  // float pages are no volume
    EXPECT_EQ(message, "No valid temporary file. ");

    doc.bRgbVolume = 1;
    FillStore<uint8_t>(doc.memMgr, 2, 12, 3, [](int x, int y, int) { return x + y; });
    ASSERT_EQ(doc.MoveVolumeToMemory(message, 0), 1) << message;
    EXPECT_EQ(doc.pImg3D->samplesPerVoxel, 3);
    EXPECT_EQ(doc.pImg3D->width, 4);
    EXPECT_EQ(doc.pImg3D->Row8(1, 2)[11], 13);
    EXPECT_EQ(doc.iUpdateMask, 0);  // 8-bit data: nothing shown changes

    doc.bRgbVolume = 0;
    doc.nBins = 3;
    doc.iCurBin = 2;
    doc.pMemMgrBins = std::make_unique<MemManager[]>(2);
    EXPECT_EQ(doc.MoveVolumeToMemory(message, 0), 0);  // bin 2's store has no pages
    EXPECT_EQ(message, "No valid temporary file. ");
    FillStore<uint8_t>(doc.pMemMgrBins[1], 1, 6, 2, [](int, int, int) { return 42; });
    ASSERT_EQ(doc.MoveVolumeToMemory(message, 0), 1) << message;
    EXPECT_EQ(doc.pImg3D->Row8(0, 1)[5], 42);

    doc.iViewMode = kView3DVoi;
    doc.nBins = 1;
    FillStore<uint8_t>(doc.memMgr2, 1, 8, 2, [](int, int, int) { return 7; });
    ASSERT_EQ(doc.MoveVolumeToMemory(message, 0), 1) << message;
    EXPECT_EQ(doc.pImg3D->width, 8);
    EXPECT_EQ(doc.pImg3D->Row8(0, 0)[0], 7);
}

// A page that cannot be read fails both copies with the store's text; the new volume is
// released and the page store kept, so the volume stays usable from disk.
TEST(DocumentVolumeMoves, UnreadablePageFailsAndKeepsTheStore) {
    CTarvelDoc doc;
    FillStore<uint8_t>(doc.memMgr, 4, 8, 2, [](int, int, int) { return 9; });
    CutStore(doc.memMgr, 2);
    std::string message;
    EXPECT_EQ(doc.MoveVolumeToMemory(message, 0), 0);
    EXPECT_EQ(message.rfind("Failed mapping view at 2", 0), 0u) << message;
    EXPECT_EQ(doc.bImg3DInRam, 0);
    EXPECT_TRUE(doc.pImg3D == nullptr || doc.pImg3D->rows == nullptr);
    EXPECT_EQ(doc.memMgr.pageCount, 4);

    VolumeBuffer volume;
    EXPECT_EQ(doc.CopyDiskToMemory(message, &doc.memMgr, &volume, nullptr, 1, 0, 65535), 0);
    EXPECT_EQ(message.rfind("Failed mapping view at 2", 0), 0u) << message;
    EXPECT_EQ(volume.rows, nullptr);
}

// The copy's checks, each with its text (float pages would overrun the rows); the status line shows the copy and then its idle
// text, also when a check fails.
TEST(DocumentVolumeMoves, CopyChecks) {
    tq::test::RecordingFrame frame;
    CTarvelDoc doc;
    doc.SetFrame(&frame);
    std::string message;
    VolumeBuffer v8, v16;
    MemManager empty;
    EXPECT_EQ(doc.CopyDiskToMemory(message, &empty, &v8, nullptr, 1, 0, 65535), 0);
    EXPECT_EQ(message, "\nInvalid memory manager. ");
    EXPECT_EQ(frame.log, (CallLog{"SetPaneText(0, Reading temp 3D data into memory ..., 0)",
                                  "SetPaneText(0, For Help, press F1, 0)"}));
    MemManager floats;
    FillStore<float>(floats, 1, 4, 1, [](int, int, int) { return 1.5f; });
    EXPECT_EQ(doc.CopyDiskToMemory(message, &floats, &v8, nullptr, 1, 0, 65535), 0);
    EXPECT_EQ(message, "\nInvalid memory manager. ");
    FillStore<uint8_t>(doc.memMgr, 1, 4, 1, [](int, int, int) { return 1; });
    EXPECT_EQ(doc.CopyDiskToMemory(message, &doc.memMgr, &v8, nullptr, 2, 0, 65535), 0);
    EXPECT_EQ(message, "\nA pixel can only contain either 1 or 3 channels (RGB). ");
    EXPECT_EQ(doc.CopyDiskToMemory(message, &doc.memMgr, nullptr, &v16, 1, 0, 65535), 0);
    EXPECT_EQ(message, "\nUnmatched pixel format: 1-byte file to 2-bytes memory is not allowed.");
    EXPECT_EQ(doc.CopyMemoryToDisk(message, &empty, &v8, nullptr, TarvelTempFolder()), 0);
    EXPECT_EQ(message, "\nInvalid 3D array. ");
    doc.iViewMode = kViewRegistration2D;
    frame.log.clear();
    EXPECT_EQ(doc.CopyMemoryToDisk(message, &empty, nullptr, nullptr, TarvelTempFolder()), 0);
    EXPECT_EQ(frame.log.back(),
              "SetPaneText(0, CTL SHF UpArrow to load/switch, SHF arrow to shift, 0)");
}

// A bin is loaded only in VOI viewing of a loaded volume, for 0 <= bin < nBins; a store that
// received nothing is closed again.
TEST(DocumentVolumeMoves, LoadBinRefusalsAndEmptyRead) {
    CTarvelDoc doc;
    doc.nBins = 2;
    doc.bVolumeLoaded = 1;
    doc.iViewMode = kView3D;
    EXPECT_EQ(doc.LoadBin(0), 0);
    doc.iViewMode = kView3DVoi;
    EXPECT_EQ(doc.LoadBin(2), 0);
    EXPECT_EQ(doc.LoadBin(-1), 0);
    EXPECT_EQ(doc.memMgr2.pageCount, 0);
    FillStore<uint8_t>(doc.memMgr, 1, 4, 1, [](int, int, int) { return 1; });
    doc.nVoiSlices = 3;
    doc.nVoiWidth = 5;
    doc.nVoiHeight = 4;
    doc.strTempDir = TarvelTempFolder();
    // No file of the bin can be read: the loader's warning, then the empty store is closed.
    ScriptedUser user;
    user.AnswerMessageBox(IDOK);
    EXPECT_EQ(doc.LoadBin(0), 0);
    ASSERT_EQ(user.shown().size(), 1u);
    EXPECT_EQ(user.shown()[0].caption, "Warning!");
    EXPECT_EQ(doc.memMgr2.hMapping, -1);
}

}  // namespace
