// The document's 3D-distance and VOI viewing commands against the recording frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "display/engine/ImageWindowModel.h"
#include "document/CTarvelDoc.h"
#include "platform/c_locale.h"
#include "tests/document/volume_load_fixture.h"
#include "tests/support/RecordingDocumentFrame.h"
#include "tests/support/ScriptedUser.h"

namespace {

using tq::test::CallLog;
using tq::test::TempDir;
// Exercises the commands without real windows: the recording frame logs the document's calls as
// text, and the tests compare that log and the document's fields. Tests that need no pixels use
// MakeVolume, which only fills in fields; the others write a series and call Load3D first, because
// VOI viewing reads the slices again from their files. Two coordinate systems meet throughout. In
// the whole volume the cursor is multiplied by the resize factor to reach full resolution, while
// in VOI viewing it is added to the VOI origin.
constexpr int kDistanceBar = static_cast<int>(ControlBar::Distance3D);

// A volume of 2000 x 1600 x 1200 source voxels shown down-sampled by 4.
void MakeVolume(CTarvelDoc& doc) {
    // No pixels are loaded, so this suits commands that stop before reading a file. The sizes must
    // agree with each other: 2000, 1600 and 1200 divided by 4 give 500, 400 and 300.
    doc.bVolumeLoaded = 1;
    doc.iViewMode = kView3D;
    doc.nImageWidth = 2000;
    doc.nImageHeight = 1600;
    doc.nSeqImages = 1200;
    doc.iResizeX = doc.iResizeY = doc.iResizeZ = 4;
    doc.nVolWidth = doc.nVoiWidth = 500;
    doc.nVolHeight = doc.nVoiHeight = 400;
    doc.nVolSlicesTotal = 300;
    // With first 0 and step 1 a slice index equals its sequence number; tests that need them to
    // differ change both.
    doc.iSeqFirst = 0;
    doc.iSeqStep = 1;
    // The digits before the extension are the slice number. The point list drops them and is named
    // after the rest, /data/scan_PointList.csv.
    doc.strFilePath = "/data/scan0007.bmp";
}

TEST(DistPoints, CrossHairBecomesAPointWithItsSequenceNumber) {
    tq::test::RecordingFrame frame;
    CTarvelDoc doc;
    doc.SetFrame(&frame);
    MakeVolume(doc);
    // The whole volume is shown reduced by 4, so the cursor (10, 20, 10000) becomes the point (40,
    // 80, 40000).
    doc.iCurX = 10;
    doc.iCurY = 20;
    doc.iCurZ = 10000;  // slice 40000 at full resolution: beyond a 16-bit coordinate
    doc.OnCommand(ID_ADD_DIST_POINT);
    ASSERT_EQ(doc.distPoints.size(), 1u);
    EXPECT_EQ(doc.distPoints[0].x, 40);
    EXPECT_EQ(doc.distPoints[0].y, 80);
    EXPECT_EQ(doc.distPoints[0].z, 40000);
    // The list file is consulted before anything is shown, since points saved earlier would be
    // offered first.
    EXPECT_EQ(frame.log,
              (CallLog{"ReadPointListFile(/data/scan_PointList.csv)",
                       "ShowControlBar(" + std::to_string(kDistanceBar) + ", 1)", "GoToPoint(0)",
                       "SetPaneText(2, 3D-dist origin: (40,80,40000), 1)"}));

    // In VOI viewing the cursor is inside the VOI; sequence numbers follow the series.
    frame.log.clear();
    // Inside the VOI the resize factor plays no part: x is 100 + 10 and y is 200 + 20. Slice 300 +
    // 5 = 305 becomes sequence number 305 * 2 + 7 = 617.
    doc.iViewMode = kView3DVoi;
    doc.voiOrigin[0] = 100;
    doc.voiOrigin[1] = 200;
    doc.voiOrigin[2] = 300;
    doc.iCurZ = 5;
    doc.iSeqFirst = 7;
    doc.iSeqStep = 2;
    doc.OnCommand(ID_ADD_DIST_POINT);
    ASSERT_EQ(doc.distPoints.size(), 2u);
    EXPECT_EQ(doc.distPoints[1].x, 110);
    EXPECT_EQ(doc.distPoints[1].y, 220);
    EXPECT_EQ(doc.distPoints[1].z, 305 * 2 + 7);
    // With a point already in the list, neither the file lookup nor the showing of the bar is
    // repeated.
    EXPECT_EQ(frame.log,
              (CallLog{"GoToPoint(1)", "SetPaneText(2, 3D-dist origin: (110,220,617), 1)"}));
}

TEST(DistPoints, SavedPointsOfferedFirstAndNoRecordsTheCrossHair) {
    tq::test::RecordingFrame frame;
    CTarvelDoc doc;
    doc.SetFrame(&frame);
    MakeVolume(doc);
    frame.distances.pointsInFile = 3;
    {
        // Each answer gets its own scripted user, so the count of shown boxes starts from zero.
        ScriptedUser user;
        user.AnswerMessageBox(IDYES);
        doc.OnAddDistPoint();
        ASSERT_EQ(user.shown().size(), 1u);
        EXPECT_EQ(user.shown()[0].text,
                  "3 Point(s) have been defined for this dataset.\nLoad "
                  "them instead of recording the point giving by the cross-hair?");
        EXPECT_EQ(user.shown()[0].caption, "Attention!");
    }
    EXPECT_TRUE(doc.distPoints.empty());  // the panel fills the list from the file
    EXPECT_EQ(frame.log[1], "LoadPointList(1, /data/scan_PointList.csv)");
    // The list is still empty at this point, so the pane text is cleared instead of naming an
    // origin.
    EXPECT_EQ(frame.log.back(), "SetPaneText(2, , 1)");

    // The bar is set back to hidden and the list is still empty, so the second attempt starts like
    // the first and differs only in the answer.
    frame.barsVisible[ControlBar::Distance3D] = false;
    {
        ScriptedUser user;
        user.AnswerMessageBox(IDNO);
        doc.OnAddDistPoint();
    }
    // Answering No records the cross-hair although the file still offers three points.
    EXPECT_EQ(doc.distPoints.size(), 1u);
}

TEST(DistPoints, ViewTogglesTheBarAndUpdateHandler) {
    tq::test::RecordingFrame frame;
    CTarvelDoc doc;
    doc.SetFrame(&frame);
    CommandState state;
    doc.OnUpdateCommand(ID_VIEW_DIST_POINTS, state);
    // Without a loaded volume there is nothing to place points in.
    EXPECT_FALSE(state.enabled);
    MakeVolume(doc);
    doc.OnUpdateCommand(ID_VIEW_DIST_POINTS, state);
    EXPECT_TRUE(state.enabled);
    doc.iViewMode = kView3DVoi;
    // Even a rotation of 0.002 blocks adding a point in VOI viewing; it goes back to 0 before the
    // busy flag is tried.
    doc.fRotAngle2D = 0.002f;
    doc.OnUpdateCommand(ID_ADD_DIST_POINT, state);
    EXPECT_FALSE(state.enabled);
    doc.fRotAngle2D = 0;
    doc.bBusy = 1;
    doc.OnUpdateCommand(ID_ADD_DIST_POINT, state);
    EXPECT_FALSE(state.enabled);
    doc.bBusy = 0;

    doc.OnViewDistPoints();  // no points: the bar is hidden
    // With a point in the list the command becomes a toggle: the next call shows the hidden bar
    // and the one after hides it again. The panel is updated before the bar changes in all three
    // calls.
    doc.distPoints.push_back({1, 2, 3, 0});
    doc.OnViewDistPoints();
    doc.OnViewDistPoints();
    const std::string bar = std::to_string(kDistanceBar);
    EXPECT_EQ(frame.log, (CallLog{"UpdatePointList(-1)", "ShowControlBar(" + bar + ", 0)",
                                  "UpdatePointList(-1)", "ShowControlBar(" + bar + ", 1)",
                                  "UpdatePointList(-1)", "ShowControlBar(" + bar + ", 0)"}));
}

// VOI viewing over a written series of 16 x 12 pictures, 8 slices, loaded down-sampled by 2 into
// the page store: the VOI is 8 x 6 x 4 voxels at full resolution around the cursor.
struct VoiSeries {
    // Used as the suffix of the generated test name, so it may hold letters and digits only.
    const char* name;
    FixtureFormat format;
    // Above 1, the file names carry a bin stamp and the document keeps a separate store per bin.
    int bins;
};

class VoiViewingOverSeries : public ::testing::TestWithParam<VoiSeries> {};

TEST_P(VoiViewingOverSeries, TheViewCommandReadsTheFilesAroundTheCursor) {
    const VoiSeries& c = GetParam();
    TempDir dir;
    std::vector<std::vector<std::string>> bins;
    // Bin 0 gets the stamp #0002 and bin 1 #0102, which is how the files are told apart. The seed
    // of b * 77 gives the bins different pictures, so reading the wrong bin's files fails the
    // comparison.
    for (int b = 0; b < c.bins; ++b)
        bins.push_back(tq::test::WriteLoadSeries(
            dir, c.format, 16, 12, 8,
            c.bins > 1 ? FormatC("scan~#%02d02~_rec", b) : std::string("scan_rec"),
            uint32_t(b) * 77));
    tq::test::RecordingFrame frame;
    ImageWindowModel tra, cor, sag;
    ScriptedUser user;  // no box is expected
    CTarvelDoc doc;
    tq::test::PrepareLoad(doc, bins[0][0]);
    if (c.bins > 1) {
        // Bin 0 lives in the document's own stores and the arrays hold the rest, so bin b is at
        // index b - 1 and two bins need one element. Part numbers start at 1, because 0 stands for
        // a bin without files.
        doc.nBins = uint16_t(c.bins);
        doc.pMemMgrBins = std::make_unique<MemManager[]>(c.bins - 1);
        doc.pMemMgrBins2 = std::make_unique<MemManager[]>(c.bins - 1);
        doc.dsInfo.nParts = c.bins;
        for (int b = 0; b < c.bins; ++b) doc.binPartNumber[b] = uint16_t(b + 1);
    }
    doc.iResizeX = doc.iResizeY = doc.iResizeZ = 2;
    doc.iDownsampleMode = 1;
    ASSERT_EQ(doc.Load3D(), 4);
    // VOI viewing is not offered for a volume held in memory, so the test has no meaning unless
    // the load went to the page store.
    ASSERT_FALSE(doc.bImg3DInRam);

    frame.view.windows = {{ImageWindowId::Transaxial, &tra},
                          {ImageWindowId::Coronal, &cor},
                          {ImageWindowId::Sagittal, &sag}};
    // A region is set in the transaxial window so that the check of iSign below can show that the
    // switch removes it.
    tra.roi.SetState(1, 1, nullptr, nullptr);
    // Attached after the load, so the log holds calls made by the view command and not those of
    // Load3D. The counts of busy and idle below depend on this.
    doc.SetFrame(&frame);
    doc.iCurX = 3;  // full resolution (6, 4, 4): the VOI starts at (3, 2, 3)
    doc.iCurY = 2;
    doc.iCurZ = 2;
    CommandState state;
    doc.OnUpdateCommand(ID_VOI_VIEWING_MODE, state);
    ASSERT_TRUE(state.enabled);
    doc.OnCommand(ID_VOI_VIEWING_MODE);
    EXPECT_TRUE(user.shown().empty());
    EXPECT_EQ(doc.iViewMode, kView3DVoi);
    EXPECT_EQ(doc.nVoiSlicesTotal, 4);
    EXPECT_EQ(doc.nVoiSlices, 4);
    EXPECT_EQ(tra.roi.iSign, 0);
    // The origin is the full-resolution cursor minus half the VOI size plus 1: 6 - 4 + 1 = 3, 4 -
    // 3 + 1 = 2 and 4 - 2 + 1 = 3.
    EXPECT_EQ(doc.voiOrigin[0], 3);
    EXPECT_EQ(doc.voiOrigin[1], 2);
    EXPECT_EQ(doc.voiOrigin[2], 3);

    const int samples = c.format == FixtureFormat::Bmp24 ? 3 : 1;
    for (int b = 0; b < c.bins; ++b) {
        MemManager& store = b == 0 ? doc.memMgr2 : doc.pMemMgrBins2[b - 1];
        ASSERT_EQ(store.pageCount, 4) << b;
        for (int k = 0; k < 4; ++k) {
            // VOI slice k comes from file 3 + k, the z origin, so files 3 to 6 are compared.
            const auto picture = tq::test::ReadPicture(doc, bins[b][3 + k], samples, 16, 12);
            std::vector<uint8_t> expected;
            // Cuts rows 2 to 7 and columns 3 to 10 out of the full picture. In grey, row 2 runs
            // from sample 2 * 16 + 3 = 35 up to, but not including, 43; in colour these offsets
            // are three times as large.
            for (int y = 2; y < 8; ++y)
                expected.insert(expected.end(), picture.begin() + (y * 16 + 3) * samples,
                                picture.begin() + (y * 16 + 11) * samples);
            EXPECT_EQ(tq::test::StorePage(store, k, 8 * samples, 6), expected) << b << " " << k;
        }
    }
    // Busy while the loader pumps its window, idle again before the windows are refreshed.
    const std::string busy = "EnableInput(0, 1, 1, 1, 1)", idle = "EnableInput(1, 1, 1, 1, 1)";
    const auto first = std::find(frame.log.begin(), frame.log.end(), busy);
    const auto refresh = std::find(frame.log.begin(), frame.log.end(), "RefreshAll()");
    // Without a busy entry the order checks below would compare against the end of the log.
    ASSERT_NE(first, frame.log.end());
    // One entry of each kind shows that the input is locked and released once, with no second idle
    // call hiding a wrong order.
    EXPECT_EQ(std::count(frame.log.begin(), frame.log.end(), busy), 1);
    EXPECT_EQ(std::count(frame.log.begin(), frame.log.end(), idle), 1);
    EXPECT_LT(first, std::find(frame.log.begin(), frame.log.end(), idle));
    EXPECT_LT(std::find(frame.log.begin(), frame.log.end(), idle), refresh);
    EXPECT_EQ(frame.log.back(), "Invalidate(1)");
    EXPECT_EQ(doc.bBusy, 0);
}

// Colour covers rows of three samples per pixel, and TwoBins the second set of bin stores.
INSTANTIATE_TEST_SUITE_P(Series, VoiViewingOverSeries,
                         ::testing::Values(VoiSeries{"Grey", FixtureFormat::Bmp8, 1},
                                           VoiSeries{"Colour", FixtureFormat::Bmp24, 1},
                                           VoiSeries{"TwoBins", FixtureFormat::Tif8, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VoiViewing, InAndOutAroundTheCursor) {
    TempDir dir;
    // Reduced by 4 the volume is 10 x 8 x 6, and the VOI takes that same size in full-resolution
    // voxels.
    const auto paths = tq::test::WriteLoadSeries(dir, FixtureFormat::Bmp8, 40, 32, 24);
    tq::test::RecordingFrame frame;
    ImageWindowModel tra, cor, sag;
    ScriptedUser user;
    CTarvelDoc doc;
    tq::test::PrepareLoad(doc, paths[0]);
    doc.iResizeX = doc.iResizeY = doc.iResizeZ = 4;
    ASSERT_EQ(doc.Load3D(), 6);
    frame.view.windows = {{ImageWindowId::Transaxial, &tra},
                          {ImageWindowId::Coronal, &cor},
                          {ImageWindowId::Sagittal, &sag}};
    doc.SetFrame(&frame);
    doc.bShowVoi = 1;
    doc.iCurX = 9;  // near the upper x edge
    doc.iCurY = 0;  // at the lower y edge
    doc.iCurZ = 3;
    doc.OnCommand(ID_VOI_VIEWING_MODE);
    EXPECT_EQ(doc.iViewMode, kView3DVoi);
    EXPECT_EQ(doc.bShowVoi, 0);
    // The cursor is at 9 * 4 = 36, and centring would start the VOI at 36 - 5 + 1 = 32. Ten voxels
    // from there would pass the edge at 40, so the origin moves back to 30. In y, 0 - 4 + 1 = -3
    // is raised to 0.
    EXPECT_EQ(doc.voiOrigin[0], 40 - 10);
    EXPECT_EQ(doc.voiOrigin[1], 0);
    EXPECT_EQ(doc.voiOrigin[2], 12 - 3 + 1);
    EXPECT_EQ(doc.nVoiSlices, 6);
    EXPECT_EQ(doc.iUpdateMask, 7);
    // Just the last four calls are compared. The new position is the old cursor seen from the
    // origin: 36 - 30 = 6, 0 and 12 - 10 = 2.
    const tq::test::CallLog tail(frame.log.end() - 4, frame.log.end());
    EXPECT_EQ(tail, (CallLog{"RefreshAll()", "SetPosition(1, 6, 0, 2, -1, 1)",
                             "SetPaneText(1, VOI at (30, 0,10), 1)", "Invalidate(1)"}));
    CommandState state;
    doc.OnUpdateCommand(ID_VOI_VIEWING_MODE, state);
    EXPECT_TRUE(state.enabled && state.checked);

    // Out again: the cursor goes back to the down-sampled volume.
    frame.log.clear();
    doc.iDownsampleMode = 1;
    doc.iCurX = 6;  // where the navigation panel moved the cursor
    doc.iCurY = 0;
    doc.iCurZ = 2;
    doc.OnCommand(ID_VOI_VIEWING_MODE);
    EXPECT_EQ(doc.iViewMode, kView3D);
    EXPECT_EQ(doc.memMgr2.pageCount, 0);
    // The way back adds the origin and divides by 4: (30 + 6) / 4 = 9 in x, 0 in y and (10 + 2) /
    // 4 = 3 in z.
    EXPECT_EQ(frame.log,
              (CallLog{"ClearWindows(1)", "RefreshAll()", "SetPosition(1, 9, 0, 3, -1, 1)",
                       "SetPaneText(1, 3D(disk):3D resize(4), 1)", "Invalidate(1)"}));
}

TEST(VoiViewing, AVoiThatCannotBeReadStaysWithTheWholeVolume) {
    TempDir dir;
    const auto paths = tq::test::WriteLoadSeries(dir, FixtureFormat::Bmp8, 16, 12, 8);
    tq::test::RecordingFrame frame;
    ScriptedUser user;
    CTarvelDoc doc;
    tq::test::PrepareLoad(doc, paths[0]);
    doc.iResizeX = doc.iResizeY = doc.iResizeZ = 2;
    ASSERT_EQ(doc.Load3D(), 4);
    doc.SetFrame(&frame);
    // The files go after the load, so the reduced volume stays usable. With the cursor at slice 0
    // the VOI starts at slice 0 and needs both missing files.
    std::filesystem::remove(paths[0]);
    std::filesystem::remove(paths[1]);
    doc.iCurZ = 0;
    user.AnswerMessageBox(IDOK);
    doc.OnVoiViewingMode();
    ASSERT_EQ(user.shown().size(), 1u);
    EXPECT_EQ(user.shown()[0].caption, "Warning!");
    // A failed read leaves the view mode as it was and frees the VOI store, so no half-filled VOI
    // stays behind.
    EXPECT_EQ(doc.iViewMode, kView3D);
    EXPECT_EQ(doc.memMgr2.pageCount, 0);
    EXPECT_EQ(frame.log.back(), "Invalidate(1)");
}

TEST(VoiViewing, NotOfferedInMemoryLinkedOrTurnedOutOfPlane) {
    tq::test::RecordingFrame frame;
    CTarvelDoc doc;
    doc.SetFrame(&frame);
    MakeVolume(doc);
    CommandState state;
    doc.OnUpdateVoiViewingMode(state);
    EXPECT_TRUE(state.enabled);
    EXPECT_FALSE(state.checked);

    // The volume counts as held in memory when the buffer has slices and the flag is set. Clearing
    // the flag alone is enough to offer the command again.
    doc.pImg3D = std::make_unique<VolumeBuffer>();
    doc.pImg3D->slices = 1;
    doc.bImg3DInRam = 1;
    doc.OnUpdateVoiViewingMode(state);
    EXPECT_FALSE(state.enabled);
    doc.bImg3DInRam = 0;

    // A link blocks the command once it has a session code.
    doc.bLinkActive = 1;
    doc.linkState.sessionCode = 120000;
    doc.OnUpdateVoiViewingMode(state);
    EXPECT_FALSE(state.enabled);
    doc.linkState.sessionCode = 0;  // waiting for a session does not block it
    doc.OnUpdateVoiViewingMode(state);
    EXPECT_TRUE(state.enabled);

    doc.poseView.SetEulerAngles(0, 30, 0);
    doc.OnUpdateVoiViewingMode(state);
    EXPECT_FALSE(state.enabled);
    // The tilt is undone first, so that the refusal below comes from the resize factors alone. At
    // a factor of 1 the volume is already at full resolution and a VOI would show nothing more.
    doc.poseView.Reset();
    doc.iResizeX = doc.iResizeY = doc.iResizeZ = 1;
    doc.OnUpdateVoiViewingMode(state);
    EXPECT_FALSE(state.enabled);
}

TEST(VoiViewing, LinkedSessionKeptByThePersonStopsTheSwitch) {
    tq::test::RecordingFrame frame;
    CTarvelDoc doc;
    doc.SetFrame(&frame);
    MakeVolume(doc);
    doc.imgHeader.biWidth = 2000;
    doc.imgHeader.biHeight = 1600;
    std::string message;
    // A nonzero session code makes this a live link, so the command has to ask before it leaves
    // the linked view.
    doc.SetLinkMode(message, 120000, 0, 1);
    ScriptedUser user;
    user.AnswerMessageBox(IDNO);
    doc.OnVoiViewingMode();
    // The No must take effect before any slice is read: MakeVolume names files that do not exist,
    // and the one scripted answer covers the question alone.
    EXPECT_EQ(doc.iViewMode, kView3D);
    EXPECT_EQ(doc.memMgr2.pageCount, 0);
    EXPECT_EQ(doc.bLinkActive, 1);
}

}  // namespace
