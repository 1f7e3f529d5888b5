// Where Load3D puts a volume, the questions when memory is short, AllocVolume8/16, and Load3D's
// own edge cases, over real series.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "core/axis_rotation.h"
#include "document/CTarvelDoc.h"
#include "document/engine/file_type_index.h"
#include "tests/support/ScriptedUser.h"
#include "tests/document/volume_load_fixture.h"

namespace {

using tq::test::TempDir;

// The load runs once per row of the table, with a new folder and document each time. With the flag
// set, the volume sits in pImg3D and memMgr has no pages; with it clear, pImg3D stays empty and
// memMgr holds one page per slice. The page layout follows the source: a 24-bit row of 6 pixels is
// stored as 18 one-byte elements, while a 16-bit row stays 6 elements of two bytes.
TEST(VolumeStorage, KeepInMemoryDecidesAndDiskKeepsTheSourceFormat) {
    ScriptedUser user;
    struct Case {
        FixtureFormat format;
        bool keep;
        // samples is compared just for loads kept in memory, storeWidth and storeBytes just for
        // loads on disk, so the zeros on the other side are fillers and not expectations.
        int inRam, samples, storeWidth, storeBytes;
        // Expected presence of pVolumeHistogram. In this table it is true for the 16-bit series on
        // disk and false for the same series kept in memory.
        bool histogram;
    } cases[] = {
        {FixtureFormat::Bmp8, false, 0, 0, 6, 1, false},
        {FixtureFormat::Bmp8, true, 1, 1, 0, 0, false},
        {FixtureFormat::Bmp24, true, 1, 3, 0, 0, false},
        {FixtureFormat::Bmp24, false, 0, 0, 18, 1, false},
        {FixtureFormat::Tif16, true, 1, 1, 0, 0, false},
        {FixtureFormat::Tif16, false, 0, 0, 6, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(FixtureExtension(c.format) + std::string(c.keep ? " keep" : ""));
        TempDir dir;
        const auto paths = tq::test::WriteLoadSeries(dir, c.format, 6, 4, 3);
        CTarvelDoc doc;
        tq::test::PrepareLoad(doc, paths[0]);
        // Set after PrepareLoad so that the case's value is the one Load3D sees, whatever the
        // preparation puts there.
        doc.bKeepInMemory = c.keep;
        EXPECT_EQ(doc.Load3D(), 3);
        EXPECT_EQ(doc.bImg3DInRam, c.inRam);
        if (c.inRam) {
            EXPECT_EQ(doc.pImg3D->samplesPerVoxel, c.samples);
            EXPECT_EQ(doc.pImg3D->slices, 3);
            EXPECT_EQ(doc.memMgr.pageCount, 0);
        } else {
            EXPECT_FALSE(doc.pImg3D);
            EXPECT_EQ(doc.memMgr.pageCount, 3);
            EXPECT_EQ(doc.memMgr.width, c.storeWidth);
            EXPECT_EQ(doc.memMgr.bytesPerPixel, static_cast<uint32_t>(c.storeBytes));
            // Sagittal planes come from the column copy the load makes: column 5 of every page.
            const auto voxel = static_cast<uint32_t>(c.storeBytes * c.storeWidth / 6);
            // Room for one voxel per row of the three 4-row pages. For Tif16 voxel is 2 * 6 / 6 =
            // 2 bytes and the buffer 24 bytes; for Bmp24 it is 1 * 18 / 6 = 3 bytes and the buffer
            // 36.
            std::vector<uint8_t> column(3 * 4 * voxel), page(doc.memMgr.pageSize);
            // The column number counts whole voxels, not bytes: column 5 of a colour row is bytes
            // 15 to 17. An ASSERT, because the comparisons below mean nothing if the buffer was
            // not filled.
            ASSERT_EQ(doc.memMgr.ReadColumns(5, voxel, 0, 3, column.data()), 1);
            for (int z = 0; z < 3; ++z) {
                // The page itself is the reference: the column copy must agree with it byte for
                // byte.
                ASSERT_TRUE(doc.memMgr.TransferPage(z, 0, 0, page.data(), 0, nullptr));
                // The column buffer runs through the rows of page 0, then page 1, and so on. Page
                // 2, row 1 is entry 2 * 4 + 1 = 9, which for colour starts at byte 27. On the page
                // side rows are stride bytes apart, which may be more than the pixels need.
                for (int y = 0; y < 4; ++y)
                    EXPECT_EQ(std::memcmp(&column[size_t(z * 4 + y) * voxel],
                                          &page[y * doc.memMgr.stride + 5 * voxel], voxel),
                              0)
                        << z << "," << y;
            }
        }
        EXPECT_EQ(bool(doc.pVolumeHistogram), c.histogram);
    }
}

// Asking for memory with more than one bin brings a question instead of an allocation. OK carries
// on with page stores, Cancel turns the same text into the load's error message.
TEST(VolumeStorage, MultiBinKeepShowsTheNoticeAndMakesOneStorePerBin) {
    TempDir dir;
    const auto paths = tq::test::WriteLoadSeries(dir, FixtureFormat::Bmp8, 6, 4, 3);
    for (int answer : {IDOK, IDCANCEL}) {
        ScriptedUser user;
        user.AnswerMessageBox(answer);
        // Cancel leads to a second box, the error, so that path needs two answers queued in the
        // order the boxes appear.
        if (answer == IDCANCEL) user.AnswerMessageBox(IDOK);
        CTarvelDoc doc;
        tq::test::PrepareLoad(doc, paths[0]);
        doc.bKeepInMemory = 1;
        doc.nBins = 3;
        // memMgr serves the first bin and this array the later ones, so it has nBins - 1 = 2
        // entries. It must exist before Load3D, which fills it.
        doc.pMemMgrBins.reset(new MemManager[2]);
        const int result = doc.Load3D();
        const std::string notice =
            "Loading full 3D image into memory is not yet available for multi-bin data!\n"
            "Continue using disk instead as buffer ";
        EXPECT_EQ(user.shown()[0].caption, "Attention!");
        EXPECT_EQ(user.shown()[0].text.toStdString(), notice);
        if (answer == IDOK) {
            EXPECT_EQ(result, 3);
            EXPECT_EQ(doc.memMgr.pageCount, 3);
            EXPECT_EQ(doc.pMemMgrBins[0].pageCount, 3);
            EXPECT_EQ(doc.pMemMgrBins[1].pageCount, 3);
            // One byte per voxel, 4 rows on each of 3 pages: 12 bytes.
            uint8_t column[12];
            // A result of 1 from each store shows that the later bins got a column copy as well as
            // their pages.
            EXPECT_EQ(doc.memMgr.ReadColumns(2, 1, 0, 3, column), 1);
            EXPECT_EQ(doc.pMemMgrBins[0].ReadColumns(2, 1, 0, 3, column), 1);
            EXPECT_EQ(doc.pMemMgrBins[1].ReadColumns(2, 1, 0, 3, column), 1);
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(user.shown()[1].caption, "Error!");
            EXPECT_EQ(user.shown()[1].text.toStdString(), "failed loading: " + notice);
            EXPECT_EQ(doc.bVolumeLoaded, 0);
        }
    }
}

// A later bin that loads short makes the result its own count: the load is partial.
TEST(VolumeStorage, ALaterBinLoadingShortMakesTheLoadPartial) {
    ScriptedUser user;
    TempDir dir;
    const auto paths = tq::test::WriteLoadSeries(dir, FixtureFormat::Bmp8, 6, 4, 5);
    CTarvelDoc doc;
    tq::test::PrepareLoad(doc, paths[0]);
    doc.nBins = 3;
    doc.pMemMgrBins.reset(new MemManager[2]);
    int binsStarted = 0;
    // The hook runs before a slice is loaded and gets its number; iLoadBin tells which bin is
    // being filled. A call with n == 0 therefore marks the start of a bin. Stopping at slice 2 of
    // bin 1 leaves that bin with slices 0 and 1.
    doc.beforeLoadSlice = [&](int32_t n) {
        if (n == 0) ++binsStarted;
        if (doc.iLoadBin == 1 && n == 2) doc.bStopWorkers = 1;
    };
    // The first bin loaded all 5 slices, yet the result is the second bin's 2. binsStarted staying
    // at 2 shows that the third bin is not begun after a short one.
    EXPECT_EQ(doc.Load3D(), 2);
    EXPECT_EQ(binsStarted, 2);
    // The planned slice count is not lowered by the partial load.
    EXPECT_EQ(doc.nVolSlicesTotal, 5);
}

// Two ways of needing memory are tried with both answers: the user's flag on an unrotated view,
// and a rotated view with the flag off. The question is the same except for the added line saying
// the rotation will be lost.
TEST(VolumeStorage, AllocationFailureAsksAndCancelFailsOrOkTakesThePageStore) {
    TempDir dir;
    // The process is told it may have one byte less than the volume, so the question comes
    // whatever this machine's memory, and the page store takes only the volume's 1 MB of disk.
    constexpr int width = 400, height = 300, slices = 9;
    const std::string path = tq::test::WriteLoadSeries(dir, FixtureFormat::Bmp8, width, height,
                                                       slices)[0];
    // 400 * 300 * 9 = 1,080,000 bytes, which divided by 1,048,576 gives the 1.03 in the question.
    // Changing the dimensions means changing that text too. The cast comes first so that the
    // product is formed in 64 bits.
    constexpr uint64_t volumeBytes = uint64_t(width) * height * slices;
    const std::string question =
        "Failed to allocate   1.03 MB memory.\nDo you want to continue using disk instead as "
        "buffer?";
    for (bool rotated : {false, true}) {
        for (int answer : {IDCANCEL, IDOK}) {
            SCOPED_TRACE(std::to_string(rotated) + " " + std::to_string(answer));
            ScriptedUser user;
            user.AnswerMessageBox(answer);
            if (answer == IDCANCEL) user.AnswerMessageBox(IDOK);
            CTarvelDoc doc;
            // One byte short is enough to bring the question. volumeBytes is a compile-time
            // constant, so the lambda needs no capture.
            doc.availableMemory = [] { return volumeBytes - 1; };
            tq::test::PrepareLoad(doc, path);
            // The load stops before its first slice: the question and the storage are the point.
            doc.beforeLoadSlice = [&doc](int32_t) { doc.bStopWorkers = 1; };
            // The flag is off for the rotated case, so there the rotation alone is what makes the
            // load ask for memory.
            doc.bKeepInMemory = !rotated;
            if (rotated) doc.poseView.SetEulerAngles(0, 30, 0);
            const std::string asked =
                question + (rotated ? "\n(Current rotation will be reset.)" : "");
            const int result = doc.Load3D();
            // Zero for both answers: Cancel fails the load, and after OK the hook stops it before
            // a slice is in. The page count and bVolumeLoaded below tell the two apart.
            EXPECT_EQ(result, 0);
            ASSERT_EQ(user.shown().size(), answer == IDCANCEL ? 2u : 1u);
            EXPECT_EQ(user.shown()[0].caption, "Attention!");
            EXPECT_EQ(user.shown()[0].text.toStdString(), asked);
            if (answer == IDCANCEL) {
                EXPECT_EQ(user.shown()[1].caption, "Error!");
                EXPECT_EQ(user.shown()[1].text.toStdString(), "failed loading: " + asked);
                EXPECT_EQ(doc.memMgr.pageCount, 0);
                EXPECT_EQ(doc.bVolumeLoaded, 0);
            } else {
                EXPECT_EQ(doc.bImg3DInRam, 0);
                EXPECT_EQ(doc.memMgr.pageCount, 9);
                // A load stopped by the user still counts as loaded, unlike a refused one, even
                // with no slice read.
                EXPECT_EQ(doc.bVolumeLoaded, 1);
                // axis2 lying along z again shows that the reset announced in the question took
                // place. In the unrotated case this holds from the start.
                EXPECT_FLOAT_EQ(doc.poseView.axis2.z, 1.0f);
                doc.memMgr.Close();
            }
        }
    }
}

// "Keep 3D data in memory" on a volume larger than the memory the process can have: the block is
// not taken (it would end in the out-of-memory kill once written); the question comes, and OK
// loads into the page store. A figure that holds the volume keeps it in memory.
TEST(VolumeStorage, AVolumeBeyondTheAvailableMemoryAsksAndOkTakesThePageStore) {
    TempDir dir;
    const auto paths = tq::test::WriteLoadSeries(dir, FixtureFormat::Bmp8, 40, 32, 6);
    // One byte per voxel: 7680 bytes in total.
    const uint64_t volumeBytes = 40 * 32 * 6;
    // The two figures sit on either side of the limit: 7679 is refused and 7680, exactly the need,
    // is accepted.
    for (uint64_t available : {volumeBytes - 1, volumeBytes}) {
        SCOPED_TRACE(available);
        const bool fits = available >= volumeBytes;
        ScriptedUser user;
        if (!fits) user.AnswerMessageBox(IDOK);
        CTarvelDoc doc;
        doc.availableMemory = [available] { return available; };
        tq::test::PrepareLoad(doc, paths[0]);
        doc.bKeepInMemory = 1;
        EXPECT_EQ(doc.Load3D(), 6);
        EXPECT_EQ(doc.bImg3DInRam, fits ? 1 : 0);
        EXPECT_EQ(doc.memMgr.pageCount, fits ? 0 : 6);
        if (!fits) {
            ASSERT_EQ(user.shown().size(), 1u);
            EXPECT_EQ(user.shown()[0].caption, "Attention!");
            EXPECT_EQ(user.shown()[0].text.toStdString(),
                      "Failed to allocate   0.01 MB memory.\nDo you want to continue using disk "
                      "instead as buffer?");
        }
        // Both storages must give back the same pixels as the source pictures, so the fallback to
        // disk changes where the volume is and not what it holds.
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(tq::test::VolumeSlice(doc, k, 40, 32),
                      tq::test::ReadPicture(doc, paths[k], 1, 40, 32))
                << k;
        // Moving the page store into memory meets the same figure.
        if (!fits) {
            std::string message;
            // The volume is already in the page store here, and the move must be refused for the
            // same missing byte. The figure in this message is 7680 / 1,000,000 rounded to 0.008;
            // a division by 1,048,576, as in the load's question, would print 0.007.
            EXPECT_EQ(doc.MoveVolumeToMemory(message, 0), 0);
            EXPECT_EQ(message,
                      "Failed to allocate 0.008MB memory for 3D data.\nResizing at 3D loading "
                      "may help. ");
        }
    }
}

// The cases run in order on one shared record. The row that allocates anew has to stay last,
// because after it the remembered block pointer and total no longer describe v.
TEST(AllocVolume, ReuseAllocateOrRefuseAndTheRecordChangesOnlyOnSuccess) {
    VolumeBuffer v;
    // Width 10 is padded to a stride of 12 by the alignment of 4, which gives 4 * 10 * 12 = 480
    // bytes, the size the reuse cases aim at.
    ASSERT_TRUE(AllocateVolume8(&v, 4, 10, 10, 4, 0, 0, 0, 0, 0, 0, 1));
    void* block = v.data;
    const int64_t total = v.totalBytes;  // 4 x 10 x 12
    struct Case {
        int slices, width, height, alignment;
        // Upper limit in millions of bytes for a new block; 0 forbids one. 5 slices of 20 rows of
        // 12 bytes need 1200 bytes, so 0.0012 equals the need and is still refused, while 1 lets
        // the allocation through.
        float limit;
        int result;
        bool sameBlock;
    } cases[] = {
        {0, 10, 10, 4, 100, 0, true},
        {2, 12, 20, 4, 0, 1, true},        // need 2 x 20 x 12 equals the total: reused
        {5, 12, 8, 3, 0, 1, true},         // alignment 3 counts as 1
        {5, 12, 20, 4, 0, 0, true},        // too small, limit 0: refused
        {5, 12, 20, 4, 0.0012f, 0, true},  // the limit is not above the need
        {5, 12, 20, 4, 1, 1, false},       // allocated anew
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slices * 1000 + c.width);
        // Taken anew for each case, since an earlier success has already changed the record.
        const int32_t slicesBefore = v.slices;
        EXPECT_EQ(CTarvelDoc::AllocVolume8(&v, c.slices, c.width, c.height, c.alignment, 1, 2, 3, 0,
                                           0, 0, 1, c.limit),
                  c.result);
        if (c.sameBlock)
            EXPECT_EQ(v.data, block);
        else
            EXPECT_GT(v.totalBytes, total);
        if (c.result) {
            EXPECT_EQ(v.slices, c.slices);
            EXPECT_EQ(v.gridWidth, c.width);
            EXPECT_EQ(v.offsetZ, 3.0f);
            // Rows follow each other without a gap between slices. For 2 slices of 20 rows the
            // last row starts at (2 * 20 - 1) * 12 = 468 and ends at 480, the end of the block.
            EXPECT_EQ(v.Row8(c.slices - 1, c.height - 1) - static_cast<uint8_t*>(v.data),
                      int64_t(c.slices * c.height - 1) * v.stride);
        } else {
            EXPECT_EQ(v.slices, slicesBefore);
        }
    }
    // A record without a row table is left as it was (it kept the new sizes before).
    VolumeBuffer empty;
    // The claimed 1 MiB is far more than the request needs, so size alone would allow reuse; the
    // missing row table is what makes the call return 0.
    empty.totalBytes = 1 << 20;
    EXPECT_EQ(CTarvelDoc::AllocVolume16(&empty, 2, 4, 4, 1, 0, 0, 0, 0, 0, 0, 1, 0), 0);
    EXPECT_EQ(empty.width, 0);
    EXPECT_EQ(empty.stride, 0);
}

// A null message stands for a load that succeeds. That row declares the type as kFileBmp over a
// TIFF series and still gets its three slices.
TEST(Load3D, RefusalsAndSeriesTable) {
    TempDir dir;
    const auto paths = tq::test::WriteLoadSeries(dir, FixtureFormat::Tif8, 6, 4, 3);
    struct Case {
        int fileType;
        int frames;
        const char* message;
    } cases[] = {
        {kFileRaw, 0,
         "failed loading: Invalid data type! Only *.bmp, *.tif, *.dcm, *.jpg and *png are "
         "accepted."},
        {kFileF4f, 0, "failed loading: Invalid float file (32-bit pixel required)!"},
        {kFileBmp, 0, nullptr},
        {kFileTif, 70000, "failed loading: Too many slices to load: 70000 (at most 65535)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileType);
        ScriptedUser user;
        if (c.message != nullptr) user.AnswerMessageBox(IDOK);
        CTarvelDoc doc;
        tq::test::PrepareLoad(doc, paths[0]);
        // Changed after PrepareLoad, on the in-memory type alone: the files stay 8-bit TIFFs.
        doc.iFileType[1] = c.fileType;
        if (c.frames) {
            // The slice count is claimed through dsInfo, so the limit can be passed with three
            // files on disk. The refusal quotes iTotalSeq.
            doc.dsInfo.nFrames = 2;
            doc.dsInfo.iSeqStep = 1;
            doc.dsInfo.iTotalSeq = c.frames;
        }
        const int result = doc.Load3D();
        if (c.message == nullptr) {
            EXPECT_EQ(result, 3);
            continue;
        }
        EXPECT_EQ(result, 0);
        ASSERT_EQ(user.shown().size(), 1u);
        EXPECT_EQ(user.shown()[0].caption, "Error!");
        EXPECT_EQ(user.shown()[0].text.toStdString(), c.message);
        EXPECT_EQ(doc.bVolumeLoaded, 0);
    }
}

// Pixel densities cleared in the first file's header.
void ClearDensity(const std::string& path, bool keepX) {
    std::string bytes = tq::test::ReadFileBytes(path);
    // A BMP header holds the horizontal density in bytes 38 to 41 and the vertical one in 42 to
    // 45. With keepX just the last four are zeroed; otherwise all eight are.
    std::memset(&bytes[keepX ? 42 : 38], 0, keepX ? 4 : 8);
    tq::test::WriteFileBytes(path, bytes);
}

// The first two rows clear the same colour header and differ in bEnable3DRgb: off, no prompt
// appears and both sizes become 1; on, the user is asked. The last two rows show that Cancel and a
// negative entry both end at 1, although the prompt offered the header's 10 for X.
TEST(Load3D, PixelSizesFromTheHeaderOrThePrompt) {
    struct Case {
        FixtureFormat format;
        bool keepX;
        int enableRgb;
        bool asked;
        int answer;
        const char* typedX;
        float x, y;
    } cases[] = {
        {FixtureFormat::Bmp24, false, 0, false, 0, nullptr, 1.0f, 1.0f},
        {FixtureFormat::Bmp24, false, 1, true, IDOK, "2.5", 2.5f, 1.0f},
        {FixtureFormat::Bmp8, true, 1, true, IDCANCEL, nullptr, 1.0f, 1.0f},
        {FixtureFormat::Bmp8, true, 1, true, IDOK, "-3", 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const auto paths = tq::test::WriteLoadSeries(dir, c.format, 6, 4, 3);
        ClearDensity(paths[0], c.keepX);
        ScriptedUser user;
        if (c.asked) {
            ScriptedUser::PromptAnswer a;
            a.result = c.answer;
            // Entry 0 is the X field. Y is never typed, so the 1.000 it offers is what comes back.
            if (c.typedX) a.values[0] = QString(c.typedX);
            user.AnswerPrompt(a);
        }
        CTarvelDoc doc;
        tq::test::PrepareLoad(doc, paths[0]);
        doc.bEnable3DRgb = c.enableRgb;
        EXPECT_EQ(doc.Load3D(), 3);
        EXPECT_FLOAT_EQ(doc.fPixelSizeX, c.x);
        EXPECT_FLOAT_EQ(doc.fPixelSizeY, c.y);
        ASSERT_EQ(user.shown().size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(user.shown()[0].text.toStdString(),
                      "The pixel-sizes are unknown. Please fill in accordingly ");
            // A density still present in the header is offered as the X value, a cleared one as
            // 1.000.
            const QString x =
                c.keepX ? "X pixel-size in micron (10.000): " : "X pixel-size in micron (1.000): ";
            EXPECT_EQ(user.shown()[0].details.value(0), x);
            EXPECT_EQ(user.shown()[0].details.value(1), "Y pixel-size in micron (1.000): ");
        }
    }
}

// 101 images reduced by 2 in z: 50 slices from sources 0 to 99; image 100 is never read.
TEST(Load3D, ZReductionReadsWholeGroupsOnly) {
    ScriptedUser user;
    TempDir dir;
    const auto paths = tq::test::WriteLoadSeries(dir, FixtureFormat::Bmp8, 4, 4, 101);
    // Cut to 10 bytes, the last image can no longer be decoded, so a load that touched it could
    // not pass unnoticed. 101 / 2 leaves 50 whole groups and this one image over.
    std::filesystem::resize_file(paths[100], 10);
    CTarvelDoc doc;
    tq::test::PrepareLoad(doc, paths[0]);
    doc.iResizeZ = 2;
    doc.bKeepInMemory = 1;
    EXPECT_EQ(doc.Load3D(), 50);
    EXPECT_EQ(doc.nVolSlicesTotal, 50);
    EXPECT_EQ(doc.nVolSlices, 50);
    EXPECT_EQ(doc.nVolWidth, 4);
    EXPECT_EQ(doc.bOrthoViews, 1);
    // Each loaded slice stands for two source slices, so its thickness relative to the X pixel
    // size doubles.
    EXPECT_FLOAT_EQ(doc.pImg3D->scaleZ, 2.0f * doc.fPixelSizeZ / doc.fPixelSizeX);
}

}  // namespace
