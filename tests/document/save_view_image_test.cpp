// One orthogonal view written as one file, from a series opened in 3D.
#include <gtest/gtest.h>

#include <cstring>

#include "display/CColorScale.h"
#include "document/CTarvelDoc.h"
#include "document/engine/file_type_index.h"
#include "formats/bmp_file.h"
#include "formats/jpg_png_file.h"
#include "formats/tif_file.h"
#include "tests/document/document_windows.h"
#include "tests/support/RecordingDocumentFrame.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/run_python.h"
#include "tests/support/temp_dir.h"
#include "tools/dataset_fixture.h"

namespace {

// What Python's own readers (tifffile, PIL) print of a written file.
std::string PythonReads(const std::string& script, const std::string& file) {
    int status = 0;
    // The file's path reaches the script as sys.argv[1]. What the script prints is compared as
    // text, with its closing newline.
    const std::string out = tq::test::RunPython(script, {file}, &status);
    EXPECT_EQ(status, 0) << out;
    return out;
}

// doc is the last member and so the first to be destroyed, while the frame and windows it works
// with still exist.
class SaveViewImageTest : public ::testing::Test {
protected:
    void SetUp() override { doc.SetFrame(&frame); }

    void Open(int width, int height, int slices, FixtureFormat format) {
        DatasetFixture fixture;
        fixture.folder = folder.path().string();
        fixture.prefix = "vol_rec";
        fixture.format = format;
        fixture.count = slices;
        fixture.width = width;
        fixture.height = height;
        const auto paths = WriteDataset(fixture);
        ScriptedUser user;
        // The second argument is 1 here, and the series comes up in the 3D view that the save of a
        // single plane needs.
        ASSERT_EQ(doc.LoadDataset(paths[0], 1, 0, 4, 0, 1), 0);
        ASSERT_EQ(doc.iViewMode, kView3D);
        // The windows as the view lays them out for the planes.
        const int bytes = format == FixtureFormat::Tif16 ? 2 : 1;
        // In order: the slice plane, the coronal plane with one row per slice, and the sagittal
        // plane with the slices side by side. A 4 x 300 series of 120 slices thus gets a 120 x 300
        // sagittal window, while the saved file of that view is 300 x 120.
        const SIZE sizes[] = {{width, height}, {width, slices}, {slices, height}};
        for (int i = 0; i < 3; ++i) {
            windows.windows[i].bExtended = 1;
            windows.windows[i].dib.Create(sizes[i], 8, 0, 0, 255, -1, -1, 50, bytes == 2, nullptr);
            // The display image has the depth of the source, two bytes for 16-bit TIFF and one for
            // BMP.
            windows.windows[i].CreateDisplayImage(bytes);
        }
        doc.bShowCoronal = doc.bShowSagittal = 1;
        doc.iUpdateMask = 7;
        // Going to the middle of each axis has to succeed before a test saves a view. For 12 x 8 x
        // 6 that is the point (6, 4, 3).
        ASSERT_EQ(doc.NavigateTo(width / 2, height / 2, slices / 2, 1, 255, 0), 1)
            << doc.bVolumeLoaded;
    }

    tq::test::TempDir folder;
    tq::test::RecordingFrame frame;
    tq::test::DocumentWindows windows{frame};
    CTarvelDoc doc;
};

TEST_F(SaveViewImageTest, CoronalOfThickSlicesIsResampledToSquarePixels) {
    Open(12, 8, 6, FixtureFormat::Tif16);
    doc.fPixelSizeX = doc.fPixelSizeY = 10;
    // Slices are twice as far apart as pixels, so the 6 slices cover 6 x 20 = 120 um and become
    // 120 / 10 = 12 rows. Without resampling the file would have 6 rows.
    doc.fPixelSizeZ = 20;
    doc.fWindowMin = 0;
    doc.fWindowMax = 65535;
    doc.recInfo.huSlope = 0.1f;
    std::string message;
    ASSERT_EQ(doc.SaveViewImage(message, 1, folder.file("cor").c_str(), kFileTif, -1, -1, 1), 1)
        << message;
    // Shape, resolution (dots per inch of a 10 um pixel) and the calibration block's range:
    // the Hounsfield values of 0 and 65535, 0 and trunc(0.1 x 65535).
    EXPECT_EQ(PythonReads(R"(
import sys, tifffile
page = tifffile.TiffFile(sys.argv[1]).pages[0]
x, y = page.tags['XResolution'].value, page.tags['YResolution'].value
print(*page.shape, round(x[0] / x[1]), round(y[0] / y[1]), page.tags[0xFF00].value,
      page.tags[0xFF01].value)
)",
                          folder.file("cor.tif")),
              "12 12 2540 2540 0 6553\n");
    // The same file goes through the program's own header reader: the resolution has to turn back
    // into 10 um on both axes. The small tolerance allows for the way through dots per inch and
    // float.
    int width = 0, height = 0;
    float px = 0, py = 0;
    ASSERT_TRUE(ReadTifHeader(folder.file("cor.tif").c_str(), 0, &width, &height, &px, &py, nullptr,
                              nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(width, 12);
    EXPECT_EQ(height, 12);
    EXPECT_NEAR(px, 10.0f, 1e-3f);
    EXPECT_NEAR(py, 10.0f, 1e-3f);
}

TEST_F(SaveViewImageTest, SagittalRunsAlongYWithTheSlicesAsRows) {
    // The three dimensions all differ, so an exchanged axis can't pass unseen: the width must be
    // the 300 rows of a slice and the height the 120 slices.
    Open(4, 300, 120, FixtureFormat::Bmp8);
    std::string message;
    ASSERT_EQ(doc.SaveViewImage(message, 2, folder.file("sag").c_str(), kFilePng, 0, 3, 1), 1)
        << message;
    BITMAPINFOHEADER header{};
    ASSERT_TRUE(
        ReadJpgPngHeader(folder.file("sag.png").c_str(), &header, nullptr, nullptr, nullptr));
    EXPECT_EQ(header.biWidth, 300);
    EXPECT_EQ(header.biHeight, 120);
    EXPECT_EQ(PythonReads("import sys\nfrom PIL import Image\nprint(*Image.open(sys.argv[1]).size)",
                          folder.file("sag.png")),
              "300 120\n");
}

TEST_F(SaveViewImageTest, InvertedGammaSchemeSavesAnInvertedGreyRamp) {
    Open(8, 8, 4, FixtureFormat::Bmp8);
    CColorScale scale;
    // The same scheme and gamma as are set in the document below, so the scale in the navigation
    // window and the document agree.
    scale.SetScale(21, 0, 255, 0, 25);
    // The frame keeps a pointer to this local, so scale has to live until the save is done.
    frame.navigation.colorScale = &scale;
    doc.iColorScheme = 21;
    doc.iGammaPercent = 25;
    std::string message;
    ASSERT_EQ(doc.SaveViewImage(message, 0, folder.file("gam").c_str(), kFileBmp, -1, -1, 1), 1)
        << message;
    BITMAPINFOHEADER header{};
    RGBQUAD palette[256]{};
    ASSERT_TRUE(ReadBmpHeader(folder.file("gam.bmp").c_str(), &header, nullptr, palette, nullptr));
    // Steps of 51 reach both ends, as 255 = 5 x 51. The ramp must be straight: entry 51 is 204,
    // with no trace of the 25 per cent gamma. The script below checks the red value of all 256
    // entries.
    for (int i = 0; i < 256; i += 51) {
        EXPECT_EQ(palette[i].rgbRed, 255 - i) << i;
        EXPECT_EQ(palette[i].rgbBlue, 255 - i) << i;
    }
    // PIL turns a BMP with a plain rising grey palette into mode L; the falling ramp keeps it in
    // mode P, so the palette can be read.
    EXPECT_EQ(PythonReads(R"(
import sys
from PIL import Image
im = Image.open(sys.argv[1])
print(im.mode, im.getpalette()[0:768:3] == list(range(255, -1, -1)))
)",
                          folder.file("gam.bmp")),
              "P True\n");
}

TEST_F(SaveViewImageTest, RefusalsBeforeAnythingIsWritten) {
    std::string message;
    // No volume is loaded yet either, so this message also shows that the file name is checked
    // first.
    EXPECT_EQ(doc.SaveViewImage(message, 0, nullptr, kFileBmp, -1, -1, 1), 0);
    EXPECT_EQ(message, "No file name given.");
    // Same state with a name given: now the lack of a loaded series stops the save.
    EXPECT_EQ(doc.SaveViewImage(message, 0, folder.file("x").c_str(), kFileBmp, -1, -1, 1), 0);
    EXPECT_EQ(message, "Invalid input: ");
    // The format is judged only once there is a volume to save, so the series must be opened
    // before the last refusal can be reached.
    Open(8, 8, 4, FixtureFormat::Bmp8);
    EXPECT_EQ(doc.SaveViewImage(message, 0, folder.file("x.raw").c_str(), kFileRaw, -1, -1, 1), 0);
    EXPECT_EQ(message, "\nUnknown or invalid output format required: raw. \n");
}

}  // namespace
