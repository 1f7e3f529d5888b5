/*
 * Runs CTarvelDoc::LoadCurrentImage on small image files written to a temporary folder and checks
 * what reaches the 2D window. The fixture hangs the window on a recording frame and the frame on
 * the document. A test then writes its files and fills in the dataset fields by hand, in place of
 * opening the dataset, before it loads by image number. Results are read back from the window's
 * 8-bit bitmap, its 16-bit image, the document's fields and the report text. The document keeps
 * its current image, pose and grey window from one load to the next, so the order of loads within
 * a test matters.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "core/CImg.h"
#include "display/CImageWinEx.h"
#include "document/CTarvelDoc.h"
#include "formats/bmp_file.h"
#include "platform/c_locale.h"
#include "platform/dialog_codes.h"
#include "tests/support/RecordingDocumentFrame.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/run_python.h"
#include "tests/support/temp_dir.h"
#include "tools/dataset_fixture.h"

namespace {

// A BMP row of 13 bytes is padded to 16, so code that takes the width for the line length shears
// the picture and fails the pixel checks.
constexpr int kW = 13, kH = 9;  // a width that is no multiple of 4

// The index term makes the same pixel differ by 10 between neighbouring images of the series, so a
// pixel tells which file was loaded. Large sums wrap: x 18, y 8, index 30 gives 260, stored as 4.
uint8_t Pixel8(int x, int y, int index) { return static_cast<uint8_t>(x * 7 + y * 13 + index); }

class CurrentImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame.view.windows[ImageWindowId::TwoD] = &window;
        doc.SetFrame(&frame);
        doc.iViewMode = kView2D;
        // Matches the four digits that FormatName puts in the file names.
        doc.nIndexLength = 4;
    }

    // An 8-bit BMP of Pixel8 (of `width` x kH) as image `index` of the series "s_".
    std::string WriteImage(int index, int width = kW) {
        // The fixture writer takes 16-bit grey values even for an 8-bit file. The wanted byte goes
        // into the high half, and the tests expect exactly that byte back.
        std::vector<uint16_t> pixels(size_t(width) * kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < width; ++x)
                pixels[size_t(y) * width + x] = uint16_t(Pixel8(x, y, index) << 8);
        const std::string path = folder.file(FormatName(index));
        WriteFixtureImage(path, FixtureFormat::Bmp8, pixels.data(), width, kH, 10.0f, 0, 0);
        return path;
    }

    static std::string FormatName(int index) {
        char name[32];
        std::snprintf(name, sizeof(name), "s_%04d.bmp", index);
        return name;
    }

    // The series 10, 20, 30 recognised as the opening road leaves it.
    void OpenSeries() {
        // Writes the files first, then describes them in the document; LoadCurrentImage finds its
        // files through strFilePath and these fields.
        for (int i : {10, 20, 30}) WriteImage(i);
        doc.strFilePath = folder.file(FormatName(10));
        doc.dsInfo = DatasetInfo{};
        doc.dsInfo.iType = DatasetKind::CrossSections;
        // The numbers must agree with the files on disk: first 10, step 10 and 3 images give the
        // last one as 10 + 2 * 10 = 30.
        doc.dsInfo.iFirstSeq = doc.dsInfo.iFirstFound = 10;
        doc.dsInfo.iSeqStep = 10;
        doc.dsInfo.iTotalSeq = doc.dsInfo.iFilesFound = 3;
        doc.dsInfo.iLastFound = 30;
        doc.imgHeader.biWidth = kW;
        doc.imgHeader.biHeight = kH;
        doc.imgHeader.biBitCount = 8;
    }

    // The bitmap has one byte per pixel, also when the file had 16 bits, and its rows lie
    // GetBytesPerLine() apart rather than one picture width.
    uint8_t Bit(int x, int y) const {
        return window.dib.GetBits()[size_t(y) * window.dib.GetBytesPerLine() + size_t(x)];
    }

    // Members are destroyed in reverse order, so the document goes before the window and the frame
    // it points to.
    tq::test::TempDir folder;
    tq::test::RecordingFrame frame;
    CImageWinEx window;
    CTarvelDoc doc;
    std::string report;
};

TEST_F(CurrentImageTest, SearchSnapsToTheGridAndWrapsAtTheEnds) {
    OpenSeries();
    const struct {
        // On the grid 10, 20, 30, number 21 searched upwards gives 30, and 31 lies past the end
        // and wraps to 10. Downwards, 19 gives 10; 9 still lands on 10, while 5 goes round to 30.
        int n, step, shown;
    } cases[] = {{20, 0, 20}, {21, 1, 30}, {31, 1, 10}, {19, -1, 10}, {9, -1, 10}, {5, -1, 30}};
    for (const auto& c : cases) {
        ASSERT_TRUE(doc.LoadCurrentImage(c.n, report, c.step, 0, -1, 1)) << c.n << ": " << report;
        EXPECT_EQ(doc.iCurImage, c.shown) << c.n;
        EXPECT_EQ(Bit(5, 3), Pixel8(5, 3, c.shown));
        EXPECT_EQ(window.iSlice, c.shown);
        EXPECT_EQ(doc.nCurImageWidth, kW);
    }
    EXPECT_FALSE(doc.LoadCurrentImage(25, report, 0, 0, -1, 1)) << "step 0 takes the file as named";
    EXPECT_NE(report.find("Failed to obtain info from: \n"), std::string::npos);
    // With the whole series gone no candidate can succeed, so the next load returns at all just
    // because the search is bounded.
    for (int i : {10, 20, 30}) std::filesystem::remove(folder.file(FormatName(i)));
    EXPECT_FALSE(doc.LoadCurrentImage(21, report, 1, 0, -1, 1))
        << "the search stops at the second wrap";
    EXPECT_NE(report.find("Failed to obtain info from: \n"), std::string::npos);
    // 30 is what the last row of the table left as the current image.
    EXPECT_EQ(doc.iCurImage, 30) << "a failure keeps the current image";
}

TEST_F(CurrentImageTest, FirstImageOfAnotherSizeAsksOnceThenEachImageKeepsItsSize) {
    OpenSeries();
    // Overwrites two files of the series with widths 17 and 19, while the document's header still
    // says 13.
    WriteImage(20, kW + 4);
    WriteImage(30, kW + 6);
    ScriptedUser user;
    // One answer is queued, for the box that the first load brings up; the second load is expected
    // to ask nothing, the dataset being marked Inconsistent by then.
    user.AnswerMessageBox(IDOK);
    ASSERT_TRUE(doc.LoadCurrentImage(20, report, 0, 0, -1, 1)) << report;
    ASSERT_EQ(user.shown().size(), 1u);
    EXPECT_EQ(user.shown()[0].caption, "Attention!");
    EXPECT_EQ(user.shown()[0].text,
              "Inconsistency detected: \nVariable dimension.\n 3D view option will be disabled.  ");
    EXPECT_EQ(doc.dsInfo.iType, DatasetKind::Inconsistent);
    EXPECT_EQ(doc.nCurImageWidth, kW + 4);
    // Drops the calls of the first load, so that the exact comparison below covers the second load
    // alone.
    frame.log.clear();
    ASSERT_TRUE(doc.LoadCurrentImage(30, report, 0, 0, -1, 1)) << report;
    EXPECT_EQ(doc.nCurImageWidth, kW + 6);
    EXPECT_EQ(frame.log, tq::test::CallLog{"LayoutWindows(0)"});
    // Column 18 is the last of the 19 in image 30 and lies beyond the 17 of the image before, so
    // the value 18 * 7 + 2 * 13 + 30 = 182 can come just from a bitmap of the new size.
    EXPECT_EQ(Bit(kW + 5, 2), Pixel8(kW + 5, 2, 30));
}

TEST_F(CurrentImageTest, InPlaneTurnOfTheViewPoseTurnsTheImage) {
    OpenSeries();
    for (float degrees : {30.0f, -30.0f}) {
        doc.poseView.Reset();
        doc.poseView.SetEulerAngles(degrees, 0, 0);
        float a = 0;
        ASSERT_EQ(GetRotationAngleZ(doc.poseView, &a), 0);
        // The angle comes back in the range of a full positive turn: -30 degrees is reported as
        // 330.
        EXPECT_NEAR(a, degrees < 0 ? 330.0f : 30.0f, 1e-3);
        ASSERT_TRUE(doc.LoadCurrentImage(20, report, 0, 0, -1, 1)) << report;
        CImg<unsigned char, float> expected(kW, kH, 1);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) expected.rows[y][x] = Pixel8(x, y, 20);
        // The expected picture is made with the same Rotate as the application has, so the test
        // fixes the angle, its sign and the options passed, not the interpolation. The image turns
        // against the pose, hence the minus.
        expected.Rotate(-a, 1, 1, 1.0f, false, nullptr, false);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) ASSERT_EQ(Bit(x, y), expected.rows[y][x]) << x << "," << y;
    }
    doc.poseView.Reset();
    // Keeps the 30 degrees that turned the image above and adds a tilt of 20, so it is the tilt
    // that makes the difference.
    doc.poseView.SetEulerAngles(30, 20, 0);
    ASSERT_TRUE(doc.LoadCurrentImage(20, report, 0, 0, -1, 1));
    EXPECT_EQ(Bit(4, 4), Pixel8(4, 4, 20)) << "a tilted pose leaves the image unturned";
}

TEST_F(CurrentImageTest, SixteenBitWindowsMapToTheBitmapAndTheHistogram) {
    std::vector<uint16_t> pixels(size_t(kW) * kH, 1000);
    pixels[1] = 1500;
    pixels[2] = 2000;
    pixels[3] = 300;
    const std::string path = folder.file("t_rec0000.tif");
    WriteFixtureImage(path, FixtureFormat::Tif16, pixels.data(), kW, kH, 10.0f, 0, 0);
    doc.strFilePath = path;
    doc.dsInfo.i3DRefused = 1;
    doc.bVolumeLoaded = 0;

    // Grey values map linearly from the window to 0..255 and are cut to whole numbers: 1500 gives
    // 500 * 0.255 = 127.5, stored as 127. The limits themselves give 0 and 255.
    doc.fWindowMin = 1000;
    doc.fWindowMax = 2000;
    ASSERT_TRUE(doc.LoadCurrentImage(0, report, 0, 0, -1, 1)) << report;
    EXPECT_EQ(Bit(0, 0), 0);
    EXPECT_EQ(Bit(1, 0), 127);
    EXPECT_EQ(Bit(2, 0), 255);
    EXPECT_EQ(window.wWindowLow, 1000);
    ASSERT_NE(doc.pImageHistogram, nullptr);
    // A bin covers 256 grey values, so 1000 falls into bin 3 (768 to 1023). The three changed
    // pixels go to bins 5, 7 and 1, leaving 117 - 3 = 114.
    EXPECT_EQ(doc.pImageHistogram[1000 / 256], uint32_t(kW * kH - 3));

    // Limits of 0 and 0 leave the choice of the window to the load, which writes its choice back
    // to these fields.
    doc.fWindowMin = doc.fWindowMax = 0;
    std::fill(pixels.begin(), pixels.end(), 40);
    pixels[5] = 300;
    WriteFixtureImage(path, FixtureFormat::Tif16, pixels.data(), kW, kH, 10.0f, 0, 0);
    ASSERT_TRUE(doc.LoadCurrentImage(0, report, 0, 0, -1, 1)) << report;
    // 300 >> 8 is 1. The window 40 to 300 found by this load is not yet applied to its bitmap,
    // where 300 would have become 255.
    EXPECT_EQ(Bit(5, 0), 1) << "the high byte";
    EXPECT_EQ(Bit(4, 0), 0);
    EXPECT_EQ(doc.fWindowMin, 40) << "a small range becomes the window";
    EXPECT_EQ(doc.fWindowMax, 300);

    // The full window's histogram counts only the values 2 to 65528.
    doc.fWindowMin = doc.fWindowMax = 0;
    std::fill(pixels.begin(), pixels.end(), 40);
    pixels[4] = 1;
    pixels[5] = 2;
    pixels[6] = 65528;
    pixels[7] = 65529;
    pixels[8] = 65535;
    WriteFixtureImage(path, FixtureFormat::Tif16, pixels.data(), kW, kH, 10.0f, 0, 0);
    ASSERT_TRUE(doc.LoadCurrentImage(0, report, 0, 0, -1, 1)) << report;
    // 113 of the 117 pixels: the 112 that hold 40 and the one that holds 2. The 1 is left out, and
    // the other three are far above this bin.
    EXPECT_EQ(doc.pImageHistogram[0], uint32_t(kW * kH - 4));
    // 65528 is counted here, while 65529 and 65535 would share the bin but lie beyond the counted
    // range.
    EXPECT_EQ(doc.pImageHistogram[255], 1u);
}

// Every 16-bit value through a few windows, against the mapping written out plainly; the
// full window takes the high byte.
TEST_F(CurrentImageTest, EverySixteenBitValueMapsAsItsWindowSays) {
    // 256 by 256 pixels hold the 65536 possible values once each, the value being y * 256 + x.
    constexpr int kSide = 256;
    std::vector<uint16_t> pixels(size_t(kSide) * kSide);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint16_t(i);
    const std::string path = folder.file("all_rec0000.tif");
    WriteFixtureImage(path, FixtureFormat::Tif16, pixels.data(), kSide, kSide, 10.0f, 0, 0);
    doc.strFilePath = path;
    doc.dsInfo.i3DRefused = 1;
    doc.bVolumeLoaded = 0;
    // The second window is nearly full but must still take the linear path: 65534 gives 254 there
    // and 255 as a high byte. The third has no whole value between its limits and so acts as a
    // threshold.
    const float windows[][2] = {{1000, 2000}, {0.5f, 65534.5f}, {30000, 30001}, {0, 65535}};
    for (const auto& w : windows) {
        doc.fWindowMin = w[0];
        doc.fWindowMax = w[1];
        ASSERT_TRUE(doc.LoadCurrentImage(0, report, 0, 0, -1, 1)) << report;
        const bool full = w[0] == 0 && w[1] == 65535;
        int wrong = 0;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                // Taken from the window's own 16-bit image, so the bitmap is checked against the
                // picture kept beside it.
                const uint16_t v = window.pImg16->rows[y][x];
                const float f = v;
                // The scale is worked out first and the product is cut, not rounded. Regrouping
                // the float arithmetic could move a value near a whole grey level by one.
                const int expected = full        ? v >> 8
                                     : f <= w[0] ? 0
                                     : f >= w[1] ? 255
                                                 : int((f - w[0]) * (255.0f / (w[1] - w[0])));
                // Counted rather than asserted, so a wrong mapping gives one message per window
                // instead of thousands.
                wrong += Bit(x, y) != expected;
            }
        EXPECT_EQ(wrong, 0) << w[0] << ".." << w[1];
    }
}

// The window keeps its image from one picture to the next of the same size; a read that fails
// leaves it blank, not holding the picture before. The second file is a deflated TIFF whose
// header reads but whose data do not inflate.
TEST_F(CurrentImageTest, AFailedReadLeavesNothingOfThePictureBefore) {
    int status = 0;
    // The path is passed with its %04d still in it, and the script fills in 0 and 1. Overwriting
    // just the compressed bytes keeps the tags of the second file readable, while 0xff cannot
    // start a zlib stream.
    const std::string out = tq::test::RunPython(R"(
import sys, numpy as np, tifffile
for k in range(2):
    tifffile.imwrite(sys.argv[1] % k, np.full((9, 13), 1000, np.uint16), compression='zlib')
page = tifffile.TiffFile(sys.argv[1] % 1).pages[0]
with open(sys.argv[1] % 1, 'r+b') as f:
    f.seek(page.dataoffsets[0])
    f.write(b'\xff' * page.databytecounts[0])
)",
                                                {folder.file("f_rec%04d.tif")}, &status);
    // Stops here if the script did not run, since missing files would make the loads below fail
    // for another reason.
    ASSERT_EQ(status, 0) << out;
    doc.strFilePath = folder.file("f_rec0000.tif");
    doc.dsInfo.i3DRefused = 1;
    doc.bVolumeLoaded = 0;
    ASSERT_TRUE(doc.LoadCurrentImage(0, report, 0, 0, -1, 1)) << report;
    // Proves that the window held the first picture down to its last pixel; otherwise the zeros
    // found later would show nothing.
    EXPECT_EQ(window.pImg16->rows[kH - 1][kW - 1], 1000);
    EXPECT_FALSE(doc.LoadCurrentImage(1, report, 0, 0, -1, 1));
    EXPECT_NE(report.find("Failed reading data from"), std::string::npos) << report;
    ASSERT_NE(window.pImg16, nullptr);
    int left = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) left += window.pImg16->rows[y][x] != 0;
    EXPECT_EQ(left, 0);
}

TEST_F(CurrentImageTest, MultiFrameDicomFramesGoToTheFrameInTheDirectionAsked) {
    DatasetFixture fixture;
    fixture.folder = folder.path().string();
    fixture.format = FixtureFormat::Dicom16;
    fixture.width = kW;
    fixture.height = kH;
    fixture.dicomFrames = 5;
    const std::vector<std::string> files = WriteDataset(fixture);
    ASSERT_FALSE(files.empty());
    doc.strFilePath = files[0];
    doc.dsInfo.i3DRefused = 1;
    doc.dsInfo.nFrames = 5;
    doc.dsInfo.iFirstSeq = 0;
    doc.dsInfo.iSeqStep = 2;
    doc.dsInfo.iTotalSeq = 5;
    const struct {
        // Five frames from 0 in steps of 2 carry the numbers 0, 2, 4, 6 and 8. From 3 the search
        // goes up to 4 or down to 2, step 0 passes 3 on unchanged, and 20 ends at the last frame,
        // 8, in both directions.
        int n, step, frame;
    } cases[] = {{3, 1, 4}, {3, -1, 2}, {3, 0, 3}, {20, 1, 8}, {20, -1, 8}, {4, 0, 4}};
    for (const auto& c : cases) {
        // Puts the current image outside the sequence, so a case cannot pass on what the one
        // before it left behind.
        doc.iCurImage = -5;
        doc.LoadCurrentImage(c.n, report, c.step, 0, -1, 1);
        EXPECT_EQ(window.iSlice, c.frame) << c.n << " " << c.step << ": " << report;
    }
}

}  // namespace
