/*
 * Sends msgModifyVoiAll to a view and checks the dialogs that follow, the ROI rectangles they
 * leave behind and the calls logged by the fixture. Answers are queued in a ScriptedUser before
 * the message goes out, in the order the dialogs will ask for them, and shown() lists the dialogs
 * in that order afterwards. The prompts count y and z from the bottom of the image while the ROI
 * rectangles count rows from the top, so the expected tops and bottoms are flipped against the
 * image height.
 */
#include <gtest/gtest.h>

#include "core/window_messages.h"
#include "platform/qt/RegisteredMessageEvent.h"
#include "tests/shell/view_fixture.h"
#include "tests/support/ScriptedUser.h"

namespace {

// Only the first two of the four values are given, the offset and then the size; result keeps the
// default that PromptAnswer gives it.
ScriptedUser::PromptAnswer Typed(const char* offset, const char* size) {
    ScriptedUser::PromptAnswer a;
    a.values = {QString(offset), QString(size), std::nullopt, std::nullopt};
    return a;
}

ScriptedUser::PromptAnswer Cancelled() {
    ScriptedUser::PromptAnswer a;
    a.result = IDCANCEL;
    return a;
}

}  // namespace

TEST(MainViewPrompts, VoiOffsetWithTwoNumbersIsRefused) {
    ViewFixture f;
    f.LoadVolume();
    f.SetBox();
    ScriptedUser user;
    // The offset has two numbers and the size has three, so the refusal must come from the offset
    // alone. IDCANCEL answers "Try again?", which ends the exchange without a second prompt.
    user.AnswerPrompt(Typed("10 20", "20  20  10")).AnswerMessageBox(IDCANCEL);
    SendRegisteredMessage(&f.view, msgModifyVoiAll, 0, 0);
    ASSERT_EQ(user.shown().size(), 2u);
    EXPECT_EQ(user.shown()[0].caption, "Modify VOI, or save-to/load-from file");
    EXPECT_EQ(user.shown()[0].text, "VOI is defined on (XxYxZ): 64x48x16");
    EXPECT_EQ(user.shown()[0].details,
              (QStringList{"VOI offset (10, 20, 5) ", "VOI dimension (20 20 10) "}));
    EXPECT_EQ(user.shown()[1].caption, "Attention!");
    EXPECT_EQ(user.shown()[1].text, "\nVOI offset values are invalid.\nTry again?");
    // The left edge is still that of the box set above and no list refresh was logged: a refused
    // entry changes neither the ROI nor the VOI list.
    const RECT t = f.view.Window(kWinTransaxial)->roi.rcBound;
    EXPECT_EQ(t.left, 10);
    EXPECT_TRUE(f.Calls("RefreshList").empty());
}

TEST(MainViewPrompts, UnchangedVoiAsksAgainThenTypedValuesApply) {
    ViewFixture f;
    f.LoadVolume();
    f.SetBox();
    f.ShowMultiVoiPanel();
    ScriptedUser user;
    // The first answer repeats the current box, with double spaces between its numbers. It
    // therefore parses but counts as no change, and IDOK in the message box leads back to the
    // prompt for the second answer.
    user.AnswerPrompt(Typed("10  20  5", "20  20  10"))
        .AnswerMessageBox(IDOK)
        .AnswerPrompt(Typed("2 4 6", "10 12 5"));
    SendRegisteredMessage(&f.view, msgModifyVoiAll, 0, 0);
    ASSERT_EQ(user.shown().size(), 3u);
    EXPECT_EQ(user.shown()[1].text, "\nThe VOI is not modified.\nTry again?");
    const RECT t = f.view.Window(kWinTransaxial)->roi.rcBound;
    const RECT c = f.view.Window(kWinCoronal)->roi.rcBound;
    const RECT s = f.view.Window(kWinSagittal)->roi.rcBound;
    EXPECT_EQ(t.left, 2);
    EXPECT_EQ(t.right, 12);
    // y offset 4 and height 12 in an image of 48 rows: bottom = 48 - 4 = 44, top = 44 - 12 = 32.
    EXPECT_EQ(t.bottom, 44);
    EXPECT_EQ(t.top, 32);
    // The coronal rows are slices, flipped in the same way: z offset 6 with 5 slices out of 16
    // gives bottom = 16 - 6 = 10 and top = 10 - 5 = 5.
    EXPECT_EQ(c.top, 5);
    EXPECT_EQ(c.bottom, 10);
    // Slices run along the sagittal window's x axis without a flip, so z 6 with 5 slices is simply
    // 6..11.
    EXPECT_EQ(s.left, 6);
    EXPECT_EQ(s.right, 11);
    // No current VOI in the panel: VOI 0 takes the box and becomes the current one.
    EXPECT_NE(f.IndexOf("SetCurrentVoi(0)"), -1);
    EXPECT_EQ(f.Voi0(), (std::vector<int>{2, 4, 6, 10, 12, 5}));
    EXPECT_NE(f.IndexOf("SetPaneText(2, VOI (10x12x5)@(2,4,6), 0)"), -1);
}

TEST(MainViewPrompts, TwoDRoiShownFromTheImageBottom) {
    ViewFixture f;
    f.doc.iViewMode = 1;
    CImageWinEx* w = f.view.Window(kWin2D);
    w->dib.Create({64, 50}, 8, 0, 0, 255, -1, -1, 50, 0, nullptr);
    w->roi.nShape = 1;
    // The rectangle ends at row 50, the image height, so its offset from the bottom is 50 - 50 = 0
    // and its height 50 - 10 = 40, as the prompt has to show.
    RECT r{3, 10, 13, 50};
    w->roi.SetState(1, 1, &r, nullptr);
    ScriptedUser user;
    user.AnswerPrompt(Cancelled());
    SendRegisteredMessage(&f.view, msgModifyVoiAll, 0, 0);
    ASSERT_EQ(user.shown().size(), 1u);
    EXPECT_EQ(user.shown()[0].caption, "Modify ROI manually");
    EXPECT_EQ(user.shown()[0].text, "The ROI is defined on matrix (X x Y): 64 x 50");
    EXPECT_EQ(user.shown()[0].details,
              (QStringList{"ROI offset (3, 0) ", "ROI dimension (10 40) "}));

    user.AnswerPrompt(Typed("5 2", "8 6"));
    SendRegisteredMessage(&f.view, msgModifyVoiAll, 0, 0);
    const RECT moved = w->roi.rcBound;
    EXPECT_EQ(moved.left, 5);
    // Offset 2 and height 6 counted from the bottom of 50 rows: bottom = 50 - 2 = 48, top = 48 - 6
    // = 42.
    EXPECT_EQ(moved.top, 42);
    EXPECT_EQ(moved.right, 13);
    EXPECT_EQ(moved.bottom, 48);
    EXPECT_NE(f.IndexOf("SetPaneText(2, ROI (8x6)@(5,2), 0)"), -1);

    // View mode 3 never prompts.
    f.doc.iViewMode = 3;
    SendRegisteredMessage(&f.view, msgModifyVoiAll, 0, 0);
}

TEST(MainViewPrompts, BothBoxesTickedLoadThenSave) {
    ViewFixture f;
    f.LoadVolume();
    f.SetBox();
    f.doc.iResizeX = 2;
    f.doc.iResizeY = 3;
    f.doc.dsInfo.iSeqStep = 2;
    ScriptedUser user;
    ScriptedUser::PromptAnswer ticked;
    // Both boxes are ticked and no numbers are typed, so this one prompt starts the load and then
    // the save.
    ticked.checks = {true, true, std::nullopt, std::nullopt};
    user.AnswerPrompt(ticked)
        .AnswerOpenFile("/data/scan/voi.vlf")
        .AnswerMessageBox(IDOK)
        .AnswerSaveFile("/data/scan/scan_rec.LOG")
        .AnswerMessageBox(IDOK);
    SendRegisteredMessage(&f.view, msgModifyVoiAll, 0, 0);
    // The five are the prompt, the open dialog, its error, the save dialog and its error. The
    // failed load does not keep the save from being offered.
    ASSERT_EQ(user.shown().size(), 5u);
    EXPECT_EQ(user.shown()[1].caption, "Load VOI definition from a log or a VLF file (*.vlf)");
    EXPECT_EQ(user.shown()[1].text, "/data/scan/scan_rec.log");
    EXPECT_EQ(user.shown()[2].caption, "Error!");
    EXPECT_EQ(user.shown()[2].text,
              "Failed to load VOI from file: voi.vlf. \nPossible reason: .\n");
    EXPECT_EQ(user.shown()[3].caption, "Keep VOI in a log file or save in a VLF file (*.vlf)");
    EXPECT_EQ(user.shown()[4].text,
              "Failed saving voi in the given log file. Possible reason: \n\n");
    const RECT t = f.view.Window(kWinTransaxial)->roi.rcBound;
    EXPECT_EQ(t.left, 10);  // a failed load changes nothing
    // Both ways the records are in micrometres of one loaded voxel (z: the step's x pixels).
    const std::vector<float> voxel{20, 30, 20};
    // With the fixture's pixels of 10 micrometres: x = 10 * 2, y = 10 * 3, and z = 10 * the
    // sequence step of 2.
    EXPECT_EQ(f.voiStore.readVoxel, voxel);
    EXPECT_EQ(f.voiStore.writtenVoxel, voxel);
}
