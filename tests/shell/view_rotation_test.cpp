/*
 * Turns the image by the rotate commands, by msgRotateImageView and by the Euler angle prompt,
 * then checks the pose, the 2D angle, the position and the status panes. A volume turn ends in a
 * NavigateTo call, which the fixture logs, so the log shows both where the view went and whether
 * it was recomputed at all. Clearing the log between steps limits a check to the calls of the last
 * step. Turns made there and back are compared with the starting values, which exposes any drift.
 */
#include <gtest/gtest.h>

#include "core/message_params.h"
#include "core/window_messages.h"
#include "platform/qt/RegisteredMessageEvent.h"
#include "platform/temp_folder.h"
#include "shell/engine/view_layout.h"
#include "tests/shell/view_fixture.h"
#include "tests/support/ScriptedUser.h"

namespace {

// The navigation stand-in also moves the document's position, as the document does.
void FollowNavigation(ViewFixture& f) {
    // A second turn starts from the position in the document. Without this write-back it would
    // start from the unturned position, and turning back could not end where the first turn began.
    // The lambda holds f by reference, so the fixture must outlive its use.
    f.view.navigateTo = [&f](int x, int y, int z, int redraw, int bin, int link) {
        f.frame.log.push_back(tq::test::CallText("NavigateTo", x, y, z, redraw, bin, link));
        f.doc.iCurX = x;
        f.doc.iCurY = y;
        f.doc.iCurZ = z;
        return 1;
    };
}

}  // namespace

TEST(MainViewRotation, NinetyLeftThenRightIsTheIdentityAndKeepsThePosition) {
    ViewFixture f;
    f.LoadVolume();
    FollowNavigation(f);
    f.doc.iCurX = 12;
    f.doc.iCurY = 30;
    f.doc.iCurZ = 7;
    // The highlighted window decides which axis the commands turn about. With the transaxial one
    // the turn is in its own plane and shows up in fRotAngle2D.
    f.view.Window(kWinTransaxial)->bHighlighted = 1;
    f.view.OnRotate90Left();
    EXPECT_TRUE(PoseIsRotated(f.doc.poseView));
    EXPECT_FLOAT_EQ(f.doc.fRotAngle2D, 90);
    EXPECT_NE(f.IndexOf("SetPaneText(4, Rot: 90.0, 0)"), -1);
    EXPECT_NE(f.IndexOf("SetPaneText(2, , 0)"), -1);
    EXPECT_EQ(f.IndexOf("NavigateTo(12, 30, 7, 1, 255, 1)"), -1);  // the turned position
    f.view.OnRotate90Right();
    EXPECT_FALSE(PoseIsRotated(f.doc.poseView));
    EXPECT_FLOAT_EQ(f.doc.fRotAngle2D, 0);
    // The log has not been cleared since the first turn, where this same call was absent, so it
    // can only come from the turn back.
    EXPECT_NE(f.IndexOf("NavigateTo(12, 30, 7, 1, 255, 1)"), -1);
    EXPECT_EQ(f.doc.iCurX, 12);
    EXPECT_EQ(f.doc.iCurY, 30);
    EXPECT_EQ(f.doc.iCurZ, 7);
}

TEST(MainViewRotation, NoticesResetStopAndGoQuietly) {
    ViewFixture f;
    f.LoadVolume();
    // Turns the volume first, so that the later reset has something to undo.
    f.view.OnRotateImageView(WParamOf(30000), 0);
    f.frame.log.clear();
    SendRegisteredMessage(&f.view, msgRotateImageView, 0, 10001);
    // The whole log is compared: this notice stops the animation and must not navigate or write to
    // a pane.
    EXPECT_EQ(f.frame.log, std::vector<std::string>{"StopAnimation(0)"});
    SendRegisteredMessage(&f.view, msgRotateImageView, 0, 201);  // Ctrl-double-click
    EXPECT_FALSE(PoseIsRotated(f.doc.poseView));
    EXPECT_FLOAT_EQ(f.doc.fRotAngle2D, 0);
    EXPECT_NE(f.IndexOf("SetPaneText(4, , 0)"), -1);
    f.frame.log.clear();
    SendRegisteredMessage(&f.view, msgRotateImageView, WParamOf(0), 1000);
    const std::vector<std::string> quiet = f.Calls("NavigateTo");
    ASSERT_EQ(quiet.size(), 1u);
    // The last logged argument is link. It is 0 here, whereas the rotate commands above pass 1.
    EXPECT_TRUE(quiet[0].ends_with(", 0)")) << quiet[0];
}

TEST(MainViewRotation, ADiskVolumeAsksBeforeACoronalTurn) {
    ViewFixture f;
    f.LoadVolume();
    // Marks the volume as not held in memory, the condition under which a turn out of the
    // transaxial plane has to ask first.
    f.doc.bImg3DInRam = 0;
    f.view.Window(kWinCoronal)->bHighlighted = 1;
    {
        // Cancel keeps the pose, yet the views are computed again.
        ScriptedUser user;
        user.AnswerMessageBox(IDCANCEL);
        f.view.OnRotate90Left();
        ASSERT_EQ(user.shown().size(), 1u);
        EXPECT_EQ(user.shown()[0].caption, "Attention!");
        EXPECT_EQ(user.shown()[0].text,
                  "3D rotation requires data being stored in memory.\n Load it from temp buffer? ");
        EXPECT_FALSE(PoseIsRotated(f.doc.poseView));
        EXPECT_EQ(f.Calls("NavigateTo").size(), 1u);
    }
    {
        // OK without a page store: the reason, and no turn.
        ScriptedUser user;
        // The first IDOK accepts the loading, the second closes the error box that follows because
        // no page store exists yet.
        user.AnswerMessageBox(IDOK).AnswerMessageBox(IDOK);
        f.view.OnRotateImageView(0, 100);  // a turn by 0 degrees still asks
        ASSERT_EQ(user.shown().size(), 2u);
        EXPECT_EQ(user.shown()[1].caption, "Error!");
        EXPECT_EQ(user.shown()[1].text,
                  "No valid temporary file. \nFailed loading. No 3D rotation possible.");
        EXPECT_FALSE(PoseIsRotated(f.doc.poseView));
    }
    {
        // OK with the volume in a page store moves it into memory and turns.
        ASSERT_TRUE(f.doc.memMgr.Create(16, SIZE{64, 48}, 4, 1, TarvelTempFolder().c_str()));
        // One answer is enough: the load succeeds, so no error box follows the question.
        ScriptedUser user;
        user.AnswerMessageBox(IDOK);
        f.view.OnRotate90Left();
        EXPECT_EQ(f.doc.bImg3DInRam, 1);
        EXPECT_TRUE(PoseIsRotated(f.doc.poseView));
    }
}

TEST(MainViewRotation, DistancePointsOfADownSampledDatasetSurviveATurnAndBack) {
    ViewFixture f;
    f.LoadVolume();
    // The points are kept in voxels of the full dataset, not of the loaded one. The second point's
    // y of 50 lies beyond the 48 loaded rows, but at half size it is row 25.
    f.doc.iResizeX = f.doc.iResizeY = f.doc.iResizeZ = 2;
    f.doc.fPixelSizeX = f.doc.fPixelSizeY = f.doc.fPixelSizeZ = 5;
    f.doc.iSeqFirst = 100;
    f.doc.iSeqStep = 2;
    f.doc.nVolSlicesTotal = 48;
    // The last entry, with -1 throughout, goes through both turns as well and has to come back as
    // it was.
    f.doc.distPoints = {{40, 30, 112, 0}, {60, 50, 140, 0}, {-1, -1, -1, 0}};
    const std::vector<DistPoint> before = f.doc.distPoints;
    f.view.OnRotateImageView(WParamOf(90000), 100);
    // Makes sure that the first turn really moved a point; otherwise the comparison below would
    // also pass if neither turn did anything.
    EXPECT_NE(f.doc.distPoints[0].x, before[0].x);
    EXPECT_NE(f.IndexOf("UpdatePointList(-1)"), -1);
    f.view.OnRotateImageView(WParamOf(-90000), 100);
    // The comparison is exact, so converting to loaded voxels, turning and converting back must
    // not shift a coordinate by even one through rounding.
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(f.doc.distPoints[i].x, before[i].x) << i;
        EXPECT_EQ(f.doc.distPoints[i].y, before[i].y) << i;
        EXPECT_EQ(f.doc.distPoints[i].z, before[i].z) << i;
    }
}

TEST(MainViewRotation, AnyOrientationPrompt) {
    ViewFixture f;
    f.LoadVolume();
    ScriptedUser user;
    ScriptedUser::PromptAnswer answer;
    answer.values = {QString("270"), QString("0"), QString("0")};
    user.AnswerPrompt(answer);
    f.view.OnRotateAny();
    ASSERT_EQ(user.shown().size(), 1u);
    EXPECT_EQ(user.shown()[0].caption, "Image rotation (defined by Euler angles)");
    EXPECT_EQ(user.shown()[0].text, "(Alternative: Ctrl+left-mouse on the image views)");
    EXPECT_EQ(user.shown()[0].details,
              (QStringList{"Alpha (deg.): ", "Beta (deg.): ", "Gamma (deg.): "}));
    float angle = 0;
    ASSERT_EQ(GetRotationAngleZ(f.doc.poseView, &angle), 0);
    // Alpha = 270 reads back as 90: the angle taken from the pose runs the opposite way, and -270
    // + 360 = 90.
    EXPECT_NEAR(angle, 90.0f, 1e-3f);
}

TEST(MainViewRotation, TwoDViewingShowsTheImageAgainThroughTheDocument) {
    ViewFixture f;
    f.doc.iViewMode = 1;
    f.doc.strFilePath = "/data/missing/scan0000.bmp";
    f.view.OnRotate90Left();
    EXPECT_FLOAT_EQ(f.doc.fRotAngle2D, 90);
    // The image is reloaded with its turn: here it is gone, and the document says so.
    EXPECT_NE(f.IndexOf("SetPaneText(0, Failed updating image, 0)"), -1);
    // In 2D viewing there is no volume position to go to, so the turn must not navigate.
    EXPECT_TRUE(f.Calls("NavigateTo").empty());
}
