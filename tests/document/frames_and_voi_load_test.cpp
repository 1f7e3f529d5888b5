// Loads that read one data file by image number (a multi-frame DICOM file) and the VOI viewing
// mode's load of a box of the dataset into its own page store.
#include <gtest/gtest.h>

#include "document/CTarvelDoc.h"
#include "tests/support/ScriptedUser.h"
#include "tests/document/volume_load_fixture.h"

namespace {

using tq::test::TempDir;

TEST(FramesLoad, AMultiFrameDicomFileIsReadFrameByFrame) {
    ScriptedUser user;
    TempDir dir;
    DatasetFixture f;
    f.folder = dir.path().string();
    f.format = FixtureFormat::Dicom16;
    f.width = 16;
    f.height = 12;
    f.dicomFrames = 5;
    const std::string path = WriteDataset(f).front();
    CTarvelDoc doc;
    tq::test::PrepareLoad(doc, path);
    ASSERT_EQ(doc.dsInfo.nFrames, 5);
    EXPECT_EQ(doc.Load3D(), 5);
    EXPECT_EQ(doc.memMgr.bytesPerPixel, 2u);
    for (int n = 0; n < 5; ++n) {
        std::vector<uint8_t> frame(16 * 12 * 2);
        int error = 0;
        ASSERT_TRUE(doc.ReadImageFile(path, 2, frame.data(), 16, 12, nullptr, nullptr, nullptr,
                                      &error, 0, doc.dsInfo.iFirstSeq + n * doc.dsInfo.iSeqStep,
                                      nullptr, 0, 0, 0));
        EXPECT_EQ(tq::test::VolumeSlice(doc, n, 32, 12), frame) << n;
    }
    EXPECT_NE(tq::test::VolumeSlice(doc, 0, 32, 12), tq::test::VolumeSlice(doc, 2, 32, 12));
}

// The VOI mode reads the box's rows and slices only, into the VOI's page store, at full size.
TEST(VoiLoad, TheBoxOfEachSliceLandsInTheVoiStore) {
    ScriptedUser user;
    TempDir dir;
    const auto paths = tq::test::WriteLoadSeries(dir, FixtureFormat::Tif16, 16, 8, 6);
    CTarvelDoc doc;
    tq::test::PrepareLoad(doc, paths[0]);
    doc.iViewMode = kView3DVoi;
    doc.iResizeX = doc.iResizeY = doc.iResizeZ = 2;  // the VOI is read at full size
    doc.iSeqFirst = 0;
    doc.iSeqStep = 1;
    doc.nSeqImages = 6;
    doc.nImageWidth = 16;
    doc.nImageHeight = 8;
    doc.voiOrigin[0] = 3;
    doc.voiOrigin[1] = 2;
    doc.voiOrigin[2] = 1;
    doc.nVoiWidth = 5;
    doc.nVoiHeight = 4;
    doc.nVoiSlices = 3;
    ASSERT_TRUE(doc.memMgr2.Create(3, SIZE{5, 4}, 1, 2, doc.strTempDir.c_str()));
    EXPECT_EQ(doc.ReadVolumeThreaded(1, 3, 0, 255), 3);
    for (int k = 0; k < 3; ++k) {
        const auto picture = tq::test::ReadPicture(doc, paths[k + 1], 2, 16, 8);
        std::vector<uint8_t> box;
        for (int y = 2; y < 6; ++y)
            box.insert(box.end(), picture.begin() + (y * 16 + 3) * 2,
                       picture.begin() + (y * 16 + 8) * 2);
        EXPECT_EQ(tq::test::StorePage(doc.memMgr2, k, 10, 4), box) << k;
    }
}

}  // namespace
