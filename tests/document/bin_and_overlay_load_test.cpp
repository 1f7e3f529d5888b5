// Loads of a time-binned dataset, whose bins are named by a stamp in every file name, and of an
// overlay, whose slices come from the overlay writer.
#include <gtest/gtest.h>

#include "document/CTarvelDoc.h"
#include "tests/support/ScriptedUser.h"
#include "tests/document/volume_load_fixture.h"

namespace {

using tq::test::TempDir;

// Two bins of 6 slices, 3D-averaged in pairs: each bin's store holds the averages of its own
// files, the extra slice of a pair included; a bin without files (numbered 0, or above the
// dataset's parts) is counted and left blank.
TEST(BinnedLoad, ThreeDAveragesReadTheBinsOwnFilesAndABinWithoutFilesStaysBlank) {
    TempDir dir;
    const auto bin0 =
        tq::test::WriteLoadSeries(dir, FixtureFormat::Bmp8, 8, 4, 6, "scan~#0002~_rec", 0);
    const auto bin1 =
        tq::test::WriteLoadSeries(dir, FixtureFormat::Bmp8, 8, 4, 6, "scan~#0102~_rec", 77);
    for (int secondPart : {2, 0, 3}) {
        SCOPED_TRACE(secondPart);
        ScriptedUser user;
        CTarvelDoc doc;
        tq::test::PrepareLoad(doc, bin0[0]);
        doc.nBins = 2;
        doc.pMemMgrBins.reset(new MemManager[1]);
        doc.dsInfo.nParts = 2;
        doc.binPartNumber[0] = 1;
        doc.binPartNumber[1] = static_cast<uint16_t>(secondPart);
        doc.iResizeZ = 2;
        doc.iDownsampleMode = 1;
        EXPECT_EQ(doc.Load3D(), 3);
        for (int k = 0; k < 3; ++k) {
            const auto a = tq::test::ReadPicture(doc, bin1[2 * k], 1, 8, 4);
            const auto b = tq::test::ReadPicture(doc, bin1[2 * k + 1], 1, 8, 4);
            std::vector<uint8_t> expected(32, 0);
            for (size_t i = 0; secondPart == 2 && i < expected.size(); ++i)
                expected[i] = static_cast<uint8_t>((a[i] + b[i]) / 2);
            EXPECT_EQ(tq::test::StorePage(doc.pMemMgrBins[0], k, 8, 4), expected) << k;
        }
    }
}

// An overlay slice the composer cannot make (here: no secondary series described) ends the load
// with the composer's text instead of leaving blank slices behind a successful load.
TEST(OverlayLoad, ASliceTheComposerCannotMakeEndsTheLoadWithItsText) {
    TempDir dir;
    const auto paths = tq::test::WriteLoadSeries(dir, FixtureFormat::Bmp8, 8, 4, 3);
    ScriptedUser user;
    user.AnswerMessageBox(IDOK);
    CTarvelDoc doc;
    tq::test::PrepareLoad(doc, paths[0]);
    doc.bOverlayMode = 1;
    doc.pOverlaySetup = std::make_unique<OverlaySetup>();
    EXPECT_EQ(doc.Load3D(), 0);
    EXPECT_EQ(doc.memMgr.width, 24);
    ASSERT_EQ(user.shown().size(), 1u);
    EXPECT_EQ(user.shown()[0].caption, "Warning!");
    std::string writer;
    doc.SaveOverlaidImages(writer, *doc.pOverlaySetup, 0, 1, nullptr, nullptr, 0, 0);
    EXPECT_EQ(user.shown()[0].text.toStdString(),
              "Only 0 images out of 3 are loaded. Possible reason: \n" + writer);
    EXPECT_EQ(doc.workerStatus[0].load(), 0);
}

}  // namespace
