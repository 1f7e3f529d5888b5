// The document's SPR navigation image: written from a series on disk and found again for the
// navigation panel's image window.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "display/engine/ImageWindowModel.h"
#include "document/CTarvelDoc.h"
#include "formats/bmp_file.h"
#include "tests/support/RecordingDocumentFrame.h"
#include "tests/support/temp_dir.h"
#include "tools/dataset_fixture.h"

namespace {

class SprFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        doc.SetFrame(&frame);
        frame.navigation.navigationImage = &navImage;
    }

    // A grey BMP of `width` x 8 pixels of `pixelSizeUm`.
    void WriteBmp(const std::string& name, int width, float pixelSizeUm = 10.0f) {
        std::vector<uint8_t> grey(static_cast<size_t>(width) * 8, 50);
        ASSERT_TRUE(SaveBmp(folder.file(name).c_str(), grey.data(), width, 8, pixelSizeUm,
                            pixelSizeUm, 256, nullptr, nullptr, nullptr, 0, 0, 1, 1, 0));
    }

    tq::test::TempDir folder;
    tq::test::RecordingFrame frame;
    ImageWindowModel navImage;
    CTarvelDoc doc;
};

TEST_F(SprFileTest, CreateSprFileWritesTheSideViewOfTheDocumentsSeries) {
    DatasetFixture f;
    f.folder = folder.path().string();
    f.format = FixtureFormat::Tif16;
    f.width = 64;
    f.height = 50;
    f.count = 60;
    const std::vector<std::string> slices = WriteDataset(f);
    EXPECT_NE(doc.CreateSprFile(slices[3], nullptr, 4), 0);
    EXPECT_TRUE(std::filesystem::exists(folder.file("scan_spr.tif")));
    EXPECT_EQ(doc.CreateSprFile(folder.file("scan0003.xyz"), nullptr, 4), 0);
}

TEST_F(SprFileTest, ShowSprImageTakesTheFirstNameFoundAndItsPixelSize) {
    DatasetFixture f;
    f.folder = folder.path().string();
    f.format = FixtureFormat::Jpg8;
    f.count = 3;
    const std::vector<std::string> slices = WriteDataset(f);
    doc.strFilePath = slices[1];
    doc.nIndexLength = 4;
    doc.dsInfo.iType = DatasetKind::CrossSections;

    // Widths tell the candidates apart: "_spr.jpg" and "_sp2.jpg" are not there.
    WriteBmp("scan_sp2.bmp", 24);
    WriteBmp("scan_spr.bmp", 16, 12.5f);
    doc.ShowSprImage(0);
    ASSERT_NE(navImage.dib.GetHeader(), nullptr);
    EXPECT_EQ(navImage.dib.GetHeader()->biWidth, 16);
    EXPECT_NEAR(navImage.fPixelSize[0], 12.5f, 0.01f);
    EXPECT_NEAR(navImage.fPixelSize[2], 12.5f, 0.01f);
    EXPECT_EQ(frame.log.back(), "Invalidate()");

    std::filesystem::remove(folder.file("scan_spr.bmp"));
    doc.ShowSprImage(0);
    EXPECT_EQ(navImage.dib.GetHeader()->biWidth, 24);

    // Clear only: the window is reset and nothing is loaded.
    frame.log.clear();
    navImage.dib.Free();
    doc.ShowSprImage(1);
    EXPECT_EQ(frame.log, (tq::test::CallLog{"ResetImageWindow()"}));
    EXPECT_EQ(navImage.dib.GetHeader(), nullptr);

    // Projections carry no navigation image.
    doc.dsInfo.iType = DatasetKind::ShadowImages;
    doc.ShowSprImage(0);
    EXPECT_EQ(navImage.dib.GetHeader(), nullptr);
}

}  // namespace
