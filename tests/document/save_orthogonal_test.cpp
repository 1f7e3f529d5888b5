// Saving the orthogonal views of a loaded dataset as new datasets, on the program's road: a
// written series opened in 3D, saved, and the new dataset opened again.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/settings.h"
#include "document/CTarvelDoc.h"
#include "document/engine/file_type_index.h"
#include "formats/file_names.h"
#include "formats/recon_info.h"
#include "platform/c_locale.h"
#include "tests/document/document_windows.h"
#include "tests/support/RecordingDocumentFrame.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/temp_dir.h"
#include "tools/dataset_fixture.h"

namespace {

using tq::test::ReadFileBytes;

// The fixture writes a small tif series, opens it in 3D and leaves the document ready for its
// writers. Each test calls Open first, saves under a new stem in the same temporary folder, and
// then checks the result by file names, by pixels, by the text of the log or by opening it in
// another document. The frame and the windows are declared before the document, so they are
// destroyed after it and the frame pointer it holds stays valid.
class SaveOrthogonalTest : public ::testing::Test {
protected:
    void SetUp() override {
        doc.SetFrame(&frame);
        // Set before any load; a test that needs the volume in memory switches it to 1 before it
        // calls Open.
        doc.bKeepInMemory = 0;
    }

    // A 16-bit series with its log, opened in 3D with the full window.
    void Open(int count = 6, bool log = true) {
        DatasetFixture fixture;
        fixture.folder = folder.path().string();
        fixture.prefix = "scan_rec";
        fixture.format = FixtureFormat::Tif16;
        fixture.count = count;
        fixture.width = 20;
        fixture.height = 16;
        fixture.scanLog = log;
        fixture.reconstruction = log;
        paths = WriteDataset(fixture);
        ScriptedUser user;
        // An ASSERT here returns from Open only, so a failed load is recorded but the calling test
        // still runs on.
        ASSERT_EQ(doc.LoadDataset(paths[0], 1, 0, 4, 0, 1), 0);
        ASSERT_EQ(doc.iViewMode, kView3D);
        // The full 16-bit window and the full 0 to 255 scheme keep the saved grey values unscaled,
        // which the pixel comparison of the tif copy depends on.
        doc.fWindowMin = 0;
        doc.fWindowMax = 65535;
        doc.iSchemeLow = 0;
        doc.iSchemeHigh = 255;
    }

    std::string ConversionDescription(const std::string& log) {
        RecInfo rec{};
        // The record starts zeroed and the reader's result is not looked at, so a log that could
        // not be read shows up as a wrong text in the caller's comparison.
        ReadReconInfo(log.c_str(), rec);
        return rec.conversionDescription;
    }

    tq::test::TempDir folder;
    tq::test::RecordingFrame frame;
    tq::test::DocumentWindows windows{frame};
    CTarvelDoc doc;
    std::vector<std::string> paths;
};

TEST_F(SaveOrthogonalTest, FullWindowTiffCopyOpensAgainAsTheSameSeries) {
    Open();
    const std::string stem = folder.file("copy_rec");
    ASSERT_EQ(doc.SaveOrthogonalImages(0, stem.c_str(), kFileTif, 0, -1, -1, 1, 0), 1);
    // Slice k of the copy is numbered k, so both files are read by the same reader at 20 x 16 and
    // compared pixel by pixel.
    for (int k = 0; k < 6; ++k) {
        std::vector<uint16_t> a(20 * 16), b(20 * 16);
        int error = 0;
        ASSERT_TRUE(doc.ReadImageFile(paths[k], 2, a.data(), 20, 16, nullptr, nullptr, nullptr,
                                      &error, 0, 0, nullptr, 0, 0, 0));
        ASSERT_TRUE(doc.ReadImageFile(MakeSeriesFileName(stem, "tif", k, kNoStamp, 0, 0, 4), 2,
                                      b.data(), 20, 16, nullptr, nullptr, nullptr, &error, 0, 0,
                                      nullptr, 0, 0, 0));
        EXPECT_EQ(a, b) << k;
    }
    // The log holds the bare prefix, without the folder that is part of the stem.
    EXPECT_EQ(ReadIniText((stem + ".log").c_str(), "File name convention", "Filename Prefix", 64),
              "copy_rec");
    tq::test::RecordingFrame frame2;
    CTarvelDoc again;
    again.SetFrame(&frame2);
    ScriptedUser user;
    // The copy is opened through its third file, number 2, and must still be found as a whole
    // series of six slices.
    ASSERT_EQ(
        again.LoadDataset(MakeSeriesFileName(stem, "tif", 2, kNoStamp, 0, 0, 4), 1, 0, 4, 0, 1), 0);
    EXPECT_EQ(again.iViewMode, kView3D);
    EXPECT_EQ(again.dsInfo.iType, DatasetKind::CrossSections);
    EXPECT_EQ(again.nVolWidth, 20);
    EXPECT_EQ(again.nVolHeight, 16);
    EXPECT_EQ(again.nVolSlices, 6);
    EXPECT_EQ(again.nIndexLength, 4);
}

TEST_F(SaveOrthogonalTest, TheLogIsWrittenBeforeTheFirstImage) {
    Open(6, false);
    const std::string stem = folder.file("nolog");
    ScriptedUser user;
    // The source was written without a log, so the saver warns about the missing original. Cancel
    // at that warning ends the save with 0, after the new log exists but before any image does.
    user.AnswerMessageBox(IDCANCEL);
    EXPECT_EQ(doc.SaveOrthogonalImages(1, stem.c_str(), kFilePng, 0, -1, -1, 1, 0), 0);
    ASSERT_EQ(user.shown().size(), 1u);
    EXPECT_EQ(user.shown()[0].caption, "Warning!");
    EXPECT_TRUE(user.shown()[0].text.startsWith(
        "Failed to save a log file or it may be saved incomplete: \nWarning: The original log "
        "file "));
    EXPECT_TRUE(std::filesystem::exists(stem + ".log"));
    // Number 15 belongs to row 0 of the 16 rows, the first coronal image, so its absence shows
    // that the writing of images had not begun.
    EXPECT_FALSE(std::filesystem::exists(MakeSeriesFileName(stem, "png", 15, kNoStamp, 0, 0, 4)));
}

TEST_F(SaveOrthogonalTest, HistoryNotesTheViewsTurnAboutZ) {
    Open();
    doc.poseView.SetEulerAngles(30, 0, 0);
    const std::string stem = folder.file("turned");
    // The pair 2, 3 is the smoothing that the log reports as "Gauss,3"; the other saves in this
    // fixture pass -1, -1 for none.
    ASSERT_EQ(doc.SaveOrthogonalImages(0, stem.c_str(), kFilePng, 0, 2, 3, 1, 0), 1);
    const std::string text = ConversionDescription(stem + ".log");
    // The reader drops the trailing blank; a 30 degree turn reads 30.000, not 390.000.
    EXPECT_EQ(text, "...Smoothed(Gauss,3). Rotated around Z by 30.000 deg.");
    EXPECT_TRUE(std::filesystem::exists(MakeSeriesFileName(stem, "png", 5, kNoStamp, 0, 0, 4)));
}

// Slices thicker than the pixels number the transaxial files q apart: q = trunc(25 / 10) = 2,
// and with the y pixel the smaller, q = trunc(20 / 8 + 0.5) = 3.
TEST_F(SaveOrthogonalTest, ThickSlicesNumberTheFilesByTheIndexStep) {
    Open();
    struct Case {
        float x, y, z;
        int step;
    };
    for (const Case& c : {Case{10, 10, 25, 2}, Case{10, 8, 20, 3}}) {
        doc.fPixelSizeX = c.x;
        doc.fPixelSizeY = c.y;
        doc.fPixelSizeZ = c.z;
        const std::string stem = folder.file(FormatC("q%d_", c.step));
        ASSERT_EQ(doc.SaveOrthogonalImages(0, stem.c_str(), kFilePng, 0, -1, -1, 1, 0), 1);
        // Six slices with step 2 give 0, 2, 4, 6, 8, 10, and with step 3 they give 0, 3, 6, 9, 12,
        // 15. The loop includes 6 * step itself to catch a seventh file.
        for (int n = 0; n <= 6 * c.step; ++n)
            EXPECT_EQ(
                std::filesystem::exists(MakeSeriesFileName(stem, "png", n, kNoStamp, 0, 0, 4)),
                n % c.step == 0 && n < 6 * c.step)
                << c.step << " " << n;
    }
}

TEST_F(SaveOrthogonalTest, CoronalNumbersAndRefusedFormats) {
    Open();
    const std::string stem = folder.file("cor");
    ASSERT_EQ(doc.SaveOrthogonalImages(1, stem.c_str(), kFilePng, 0, -1, -1, 1, 0), 1);
    // 16 rows: the first (row 0) is numbered 15, the last 0.
    for (int n = 0; n < 16; ++n)
        EXPECT_TRUE(std::filesystem::exists(MakeSeriesFileName(stem, "png", n, kNoStamp, 0, 0, 4)));
    // A raw save is refused before the log is written, so a refusal leaves no stray raw.log in the
    // folder.
    EXPECT_EQ(doc.SaveOrthogonalImages(1, folder.file("raw").c_str(), kFileRaw, 0, -1, -1, 1, 0),
              0);
    EXPECT_FALSE(std::filesystem::exists(folder.file("raw.log")));
}

}  // namespace

namespace {

// The other writers on the same road: a series opened, written by the writer, its log written
// by SaveLogCS, and the new dataset opened again with the expected kind, size and digits.
TEST_F(SaveOrthogonalTest, SliceSeriesAndProcessedImagesOpenAgain) {
    struct Opened {
        DatasetKind kind;
        int width, height, slices;
    };
    // Mode 1 opens the series as a volume and takes the size from the volume fields; mode -1 opens
    // it in 2D, where the size comes from the current image and the slice count from the dataset
    // info. The frame and windows are declared before the document so that they outlive it.
    const auto reopen = [](const std::string& path, int mode) {
        tq::test::RecordingFrame f;
        tq::test::DocumentWindows w{f};
        CTarvelDoc d;
        d.SetFrame(&f);
        d.bKeepInMemory = 0;
        ScriptedUser user;
        EXPECT_EQ(d.LoadDataset(path, mode, 0, 4, 0, 1), 0) << path;
        Opened o{d.dsInfo.iType, mode == 1 ? d.nVolWidth : d.nCurImageWidth,
                 mode == 1 ? d.nVolHeight : d.nCurImageHeight,
                 mode == 1 ? d.nVolSlices : d.dsInfo.iTotalSeq};
        EXPECT_EQ(d.nIndexLength, 4);
        return o;
    };

    // The slice series of the volume kept in memory as bytes.
    doc.bKeepInMemory = 1;
    Open();
    ASSERT_TRUE(doc.pImg3D && doc.bImg3DInRam);
    std::string message;
    const std::string slices = folder.file("slices_rec");
    VolumeBuffer& volume = *doc.pImg3D;
    // The size 20 x 16 x 6 covers the whole volume, so the reopened series must have the same
    // dimensions as the source.
    ASSERT_EQ(doc.SaveDataset(message, doc.poseView, vec3(20, 16, 6), vec3(0, 0, 0), slices,
                              kFilePng, &volume, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr, 0, 0),
              1)
        << message;
    std::string report;
    ASSERT_TRUE(doc.SaveLogCS(slices.c_str(), "...", report)) << report;
    const Opened a = reopen(MakeSeriesFileName(slices, "png", 0, kNoStamp, 0, 0, 4), 1);
    EXPECT_EQ(a.kind, DatasetKind::CrossSections);
    EXPECT_EQ(a.width, 20);
    EXPECT_EQ(a.height, 16);
    EXPECT_EQ(a.slices, 6);
    // The text handed to SaveLogCS comes back unchanged, with no smoothing or rotation note added.
    EXPECT_EQ(ConversionDescription(slices + ".log"), "...");

    // The same series opened in 2D and written again as processed images.
    CTarvelDoc flat;
    tq::test::RecordingFrame flatFrame;
    tq::test::DocumentWindows flatWindows{flatFrame};
    flat.SetFrame(&flatFrame);
    {
        ScriptedUser user;
        ASSERT_EQ(flat.LoadDataset(paths[1], -1, 0, 4, 0, 1), 0);
    }
    const std::string processed = folder.file("proc_rec");
    // The pair 0, 3 selects the smoothing that the log reports as "BoxCar,3", and that note is
    // added after the "..." text.
    ASSERT_EQ(flat.SaveProcessedImages(message, processed.c_str(), kFileTif, 0, 0, 3, 1), 1)
        << message;
    const Opened b = reopen(MakeSeriesFileName(processed, "tif", 0, kNoStamp, 0, 0, 4), -1);
    EXPECT_EQ(b.kind, DatasetKind::CrossSections);
    EXPECT_EQ(b.width, 20);
    EXPECT_EQ(b.height, 16);
    EXPECT_EQ(b.slices, 6);
    EXPECT_EQ(ConversionDescription(processed + ".log"), "...Smoothed(BoxCar,3).");
    // Here the document is declared before its frame, so the frame is destroyed first. Detaching
    // it keeps the document from holding a dangling pointer while it is destroyed.
    flat.SetFrame(nullptr);
}

}  // namespace
