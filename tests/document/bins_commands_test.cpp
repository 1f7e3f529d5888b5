// The document's 3D-distance and VOI viewing commands against the recording frame.
#include <gtest/gtest.h>

#include "display/engine/ImageWindowModel.h"
#include "document/CTarvelDoc.h"
#include "tests/support/RecordingDocumentFrame.h"
#include "tests/support/ScriptedUser.h"

namespace {

using tq::test::CallLog;
constexpr int kDistanceBar = static_cast<int>(ControlBar::Distance3D);

// A volume of 2000 x 1600 x 1200 source voxels shown down-sampled by 4.
void MakeVolume(CTarvelDoc& doc) {
    doc.bVolumeLoaded = 1;
    doc.iViewMode = kView3D;
    doc.nImageWidth = 2000;
    doc.nImageHeight = 1600;
    doc.nSeqImages = 1200;
    doc.iResizeX = doc.iResizeY = doc.iResizeZ = 4;
    doc.nVolWidth = doc.nVoiWidth = 500;
    doc.nVolHeight = doc.nVoiHeight = 400;
    doc.nVolSlicesTotal = 300;
    doc.iSeqFirst = 0;
    doc.iSeqStep = 1;
    doc.strFilePath = "/data/scan0007.bmp";
}

TEST(DistPoints, CrossHairBecomesAPointWithItsSequenceNumber) {
    tq::test::RecordingFrame frame;
    CTarvelDoc doc;
    doc.SetFrame(&frame);
    MakeVolume(doc);
    doc.iCurX = 10;
    doc.iCurY = 20;
    doc.iCurZ = 10000;  // slice 40000 at full resolution: beyond a 16-bit coordinate
    doc.OnCommand(ID_ADD_DIST_POINT);
    ASSERT_EQ(doc.distPoints.size(), 1u);
    EXPECT_EQ(doc.distPoints[0].x, 40);
    EXPECT_EQ(doc.distPoints[0].y, 80);
    EXPECT_EQ(doc.distPoints[0].z, 40000);
    EXPECT_EQ(frame.log,
              (CallLog{"ReadPointListFile(/data/scan_PointList.csv)",
                       "ShowControlBar(" + std::to_string(kDistanceBar) + ", 1)", "GoToPoint(0)",
                       "SetPaneText(2, 3D-dist origin: (40,80,40000), 1)"}));

    // In VOI viewing the cursor is inside the VOI; sequence numbers follow the series.
    frame.log.clear();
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
    EXPECT_EQ(frame.log.back(), "SetPaneText(2, , 1)");

    frame.barsVisible[ControlBar::Distance3D] = false;
    {
        ScriptedUser user;
        user.AnswerMessageBox(IDNO);
        doc.OnAddDistPoint();
    }
    EXPECT_EQ(doc.distPoints.size(), 1u);
}

TEST(DistPoints, ViewTogglesTheBarAndUpdateHandler) {
    tq::test::RecordingFrame frame;
    CTarvelDoc doc;
    doc.SetFrame(&frame);
    CommandState state;
    doc.OnUpdateCommand(ID_VIEW_DIST_POINTS, state);
    EXPECT_FALSE(state.enabled);
    MakeVolume(doc);
    doc.OnUpdateCommand(ID_VIEW_DIST_POINTS, state);
    EXPECT_TRUE(state.enabled);
    doc.iViewMode = kView3DVoi;
    doc.fRotAngle2D = 0.002f;
    doc.OnUpdateCommand(ID_ADD_DIST_POINT, state);
    EXPECT_FALSE(state.enabled);
    doc.fRotAngle2D = 0;
    doc.bBusy = 1;
    doc.OnUpdateCommand(ID_ADD_DIST_POINT, state);
    EXPECT_FALSE(state.enabled);
    doc.bBusy = 0;

    doc.OnViewDistPoints();  // no points: the bar is hidden
    doc.distPoints.push_back({1, 2, 3, 0});
    doc.OnViewDistPoints();
    doc.OnViewDistPoints();
    const std::string bar = std::to_string(kDistanceBar);
    EXPECT_EQ(frame.log, (CallLog{"UpdatePointList(-1)", "ShowControlBar(" + bar + ", 0)",
                                  "UpdatePointList(-1)", "ShowControlBar(" + bar + ", 1)",
                                  "UpdatePointList(-1)", "ShowControlBar(" + bar + ", 0)"}));
}

// A document whose VOI reads answer from a list, one entry per bin.
class VoiDoc : public CTarvelDoc {
public:
    std::vector<int> slicesRead;
    std::vector<int> binsAsked;
    int LoadBin(int bin) override {
        binsAsked.push_back(bin);
        return bin < static_cast<int>(slicesRead.size()) ? slicesRead[bin] : 0;
    }
};

TEST(VoiViewing, InAndOutAroundTheCursor) {
    tq::test::RecordingFrame frame;
    ImageWindowModel tra, cor, sag;
    frame.view.windows = {{ImageWindowId::Transaxial, &tra},
                          {ImageWindowId::Coronal, &cor},
                          {ImageWindowId::Sagittal, &sag}};
    tra.roi.SetState(1, 1, nullptr, nullptr);
    VoiDoc doc;
    doc.SetFrame(&frame);
    MakeVolume(doc);
    doc.nBins = 2;
    doc.slicesRead = {300, 300};
    doc.bShowVoi = 1;
    doc.iCurX = 490;  // near the upper x edge
    doc.iCurY = 5;    // near the lower y edge
    doc.iCurZ = 150;
    doc.OnCommand(ID_VOI_VIEWING_MODE);
    EXPECT_EQ(doc.iViewMode, kView3DVoi);
    EXPECT_EQ(doc.bShowVoi, 0);
    EXPECT_EQ(tra.roi.iSign, 0);
    EXPECT_EQ(doc.voiOrigin[0], 1500);
    EXPECT_EQ(doc.voiOrigin[1], 0);
    EXPECT_EQ(doc.voiOrigin[2], 600 - 150 + 1);
    EXPECT_EQ(doc.nVoiSlices, 300);
    EXPECT_EQ(doc.binsAsked, (std::vector<int>{0, 1}));
    EXPECT_EQ(doc.iUpdateMask, 7);
    EXPECT_EQ(doc.bBusy, 0);
    EXPECT_EQ(frame.log,
              (CallLog{"ClearWindows(1)", "RefreshAll()", "SetPosition(1, 460, 20, 149, -1, 1)",
                       "SetPaneText(1, VOI at (1500, 0,451), 1)", "Invalidate(1)"}));
    CommandState state;
    doc.OnUpdateCommand(ID_VOI_VIEWING_MODE, state);
    EXPECT_TRUE(state.enabled && state.checked);

    // Out again: the cursor goes back to the down-sampled volume.
    frame.log.clear();
    doc.iDownsampleMode = 1;
    doc.iCurX = 460;  // where the navigation panel moved the cursor
    doc.iCurY = 20;
    doc.iCurZ = 149;
    doc.OnCommand(ID_VOI_VIEWING_MODE);
    EXPECT_EQ(doc.iViewMode, kView3D);
    EXPECT_EQ(frame.log,
              (CallLog{"ClearWindows(1)", "RefreshAll()", "SetPosition(1, 490, 5, 150, -1, 1)",
                       "SetPaneText(1, 3D(disk):3D resize(4), 1)", "Invalidate(1)"}));
}

TEST(VoiViewing, NothingReadStaysWithTheWholeVolume) {
    tq::test::RecordingFrame frame;
    VoiDoc doc;
    doc.SetFrame(&frame);
    MakeVolume(doc);
    doc.OnVoiViewingMode();
    EXPECT_EQ(doc.iViewMode, kView3D);
    EXPECT_EQ(frame.log, (CallLog{"ClearWindows(1)", "Invalidate(1)"}));
    // A partial first bin stops the reading with what it got.
    doc.nBins = 3;
    doc.slicesRead = {120, 300, 300};
    doc.OnVoiViewingMode();
    EXPECT_EQ(doc.iViewMode, kView3DVoi);
    EXPECT_EQ(doc.nVoiSlices, 120);
    EXPECT_EQ(doc.binsAsked, (std::vector<int>{0, 0}));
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

    doc.pImg3D = std::make_unique<VolumeBuffer>();
    doc.pImg3D->slices = 1;
    doc.bImg3DInRam = 1;
    doc.OnUpdateVoiViewingMode(state);
    EXPECT_FALSE(state.enabled);
    doc.bImg3DInRam = 0;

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
    doc.poseView.Reset();
    doc.iResizeX = doc.iResizeY = doc.iResizeZ = 1;
    doc.OnUpdateVoiViewingMode(state);
    EXPECT_FALSE(state.enabled);
}

TEST(VoiViewing, LinkedSessionKeptByThePersonStopsTheSwitch) {
    tq::test::RecordingFrame frame;
    VoiDoc doc;
    doc.SetFrame(&frame);
    MakeVolume(doc);
    doc.imgHeader.biWidth = 2000;
    doc.imgHeader.biHeight = 1600;
    std::string message;
    doc.SetLinkMode(message, 120000, 0, 1);
    ScriptedUser user;
    user.AnswerMessageBox(IDNO);
    doc.OnVoiViewingMode();
    EXPECT_EQ(doc.iViewMode, kView3D);
    EXPECT_TRUE(doc.binsAsked.empty());
    EXPECT_EQ(doc.bLinkActive, 1);
}

}  // namespace
