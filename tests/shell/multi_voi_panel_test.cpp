// The multi-VOI panel in the real frame over a written series opened in 3D: adding beside the
// current VOI, removing with renumbering, the display following the list and the bar, "Same VOI"
// and the label prompt.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>

#include "platform/qt/QtUserDialogs.h"

#include "display/CImageWinEx.h"
#include "platform/dialog_codes.h"
#include "platform/qt/CAskValueDlg.h"
#include "shell/CTarvelView.h"
#include "tests/shell/multi_voi_fixture.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/text_fit.h"

namespace tq::test {
namespace {

// The tests run the multi-VOI command in the real frame, replace the list through SetVois, work
// the panel's own controls and then compare the document's boxes and labels with the rows of the
// list and the state of the views. A box is written as x, y, z, width, height, depth, with y
// counted from the bottom of the picture, while the rectangles returned here count rows from the
// top. Questions are answered by a ScriptedUser whose answers are queued before the click that
// raises them.
RECT Roi(CMainFrame& frame, ViewWindow window) {
    return frame.MainView()->Window(window)->roi.rcBound;
}

TEST(MultiVoiPanel, TheFirstVoiIsTheViewsBoxOrWithoutOneHalfTheVolumeAroundTheCrossHair) {
    {
        MultiVoiFixture f;
        f.Open();
        ASSERT_EQ(f.doc.iViewMode, kView3D);
        // Empty rectangles in all three windows leave the view without a box, which forces the
        // fallback around the cross-hair.
        for (ViewWindow w : {kWinTransaxial, kWinCoronal, kWinSagittal})
            f.frame->MainView()->Window(w)->roi.rcBound = RECT{0, 0, 0, 0};
        // The position is noted before the command runs, as the expected box is built from where
        // the cross-hair stood then.
        const int x = f.doc.iCurX, y = f.doc.iCurY, z = f.doc.iCurZ;
        ASSERT_TRUE(f.frame->RunCommand(CMainFrame::ID_MULTIPLE_VOI));
        EXPECT_TRUE(f.frame->IsBarVisible(ControlBar::MultipleVoi));
        EXPECT_EQ(f.doc.bShowVoi, 1);
        ASSERT_EQ(f.doc.voiList.nVoi, 1);
        // Half of 200 x 120 x 24 is 100 x 60 x 12, and the origin lies half of that size before
        // the cross-hair: 50, 30 and 6.
        EXPECT_EQ(f.Voi(0), (std::vector<int>{x - 50, y - 30, z - 6, 100, 60, 12}));
        EXPECT_EQ(f.Label(0), "VOI1");
        // The three windows draw the box, rows counted from the top.
        const RECT t = Roi(*f.frame, kWinTransaxial);
        EXPECT_EQ(t.left, x - 50);
        EXPECT_EQ(t.right, x + 50);
        // The box's lowest y is its bottom edge on screen: with y at 60 the box starts at 30, and
        // 120 - 30 gives row 90.
        EXPECT_EQ(t.bottom, 120 - (y - 30));
        // The star marks the current VOI.
        EXPECT_EQ(f.Panel().list->topLevelItem(0)->text(0), " 1* ");
        EXPECT_EQ(f.Panel().list->topLevelItem(0)->text(2),
                  QString::asprintf("100x60x12@(%d,%d,%d)", x - 50, y - 30, z - 6));
    }
    {
        MultiVoiFixture f;
        f.Open();
        CTarvelView& view = *f.frame->MainView();
        for (ViewWindow w : {kWinTransaxial, kWinCoronal, kWinSagittal}) {
            view.Window(w)->roi.nShape = 1;
            view.Window(w)->roi.SetState(1, 1, nullptr, nullptr);
        }
        // The arguments are pairs of bounds, x 10 to 30, y 20 to 40 and z 5 to 15, which turn into
        // the origin 10, 20, 5 and the size 20, 20, 10.
        view.UpdateRoiWindows(10, 30, 20, 40, 5, 15);
        ASSERT_TRUE(f.frame->RunCommand(CMainFrame::ID_MULTIPLE_VOI));
        ASSERT_EQ(f.doc.voiList.nVoi, 1);
        EXPECT_EQ(f.Voi(0), (std::vector<int>{10, 20, 5, 20, 20, 10}));
        EXPECT_EQ(f.Label(0), "VOI1");
    }
}

TEST(MultiVoiPanel, AddBesideTheCurrentVoiRemoveRenumbersRemoveAllEndsTheDisplay) {
    MultiVoiFixture f;
    f.Open();
    ASSERT_TRUE(f.frame->RunCommand(CMainFrame::ID_MULTIPLE_VOI));
    C3DROIDlg& panel = f.Panel();
    f.SetVois({{100, 20, 4, 40, 20, 10}});
    // The cross-hair lies inside the only VOI, which makes that VOI the reference to put the new
    // one beside.
    f.doc.iCurX = 110, f.doc.iCurY = 25, f.doc.iCurZ = 6;
    panel.addButton->click();
    ASSERT_EQ(f.doc.voiList.nVoi, 2);
    // In x the new box starts where the reference ends, 100 + 40 = 140. In y and z it is centred
    // on the cross-hair: 25 - 10 = 15 and 6 - 5 = 1.
    EXPECT_EQ(f.Voi(1), (std::vector<int>{140, 15, 1, 40, 20, 10}));  // centre x 160
    EXPECT_EQ(f.Label(1), "VOI2");
    EXPECT_EQ(panel.iCurVoi, 1);
    // The cross-hair moved to the new VOI's centre, outside the reference: the third is centred
    // on it, the same size.
    panel.addButton->click();
    ASSERT_EQ(f.doc.voiList.nVoi, 3);
    EXPECT_EQ(f.Voi(2)[3], 40);
    EXPECT_EQ(f.Label(2), "VOI3");

    panel.list->setCurrentItem(panel.list->topLevelItem(1));
    EXPECT_EQ(panel.iCurVoi, 1);
    // Copied before the removal, because the third VOI then moves up into the second place.
    const std::vector<int> third = f.Voi(2);
    panel.removeButton->click();
    ASSERT_EQ(f.doc.voiList.nVoi, 2);
    EXPECT_EQ(f.Label(0), "VOI1");
    // The former VOI3 is renumbered to its new position.
    EXPECT_EQ(f.Label(1), "VOI2");
    EXPECT_EQ(f.Voi(1), third);
    EXPECT_EQ(f.SelectedRow(), 1);
    // The current index stays at 1 and now means the VOI that moved up.
    EXPECT_EQ(panel.iCurVoi, 1);
    EXPECT_EQ(panel.list->topLevelItem(1)->text(0), " 2* ");

    panel.removeAllButton->click();
    EXPECT_EQ(f.doc.voiList.nVoi, 0);
    EXPECT_EQ(panel.list->topLevelItemCount(), 0);
    EXPECT_EQ(f.doc.bShowVoi, 0);
}

TEST(MultiVoiPanel, SameVoiGivesTheLargestSizeKeepingCentresAndCancelUnchecks) {
    // The first VOI reaches from slice 9 to 39, so this test needs a deeper volume than the
    // others.
    MultiVoiFixture f(FixtureFormat::Bmp8, false, 200, 120, 48);
    f.Open();
    ASSERT_TRUE(f.frame->RunCommand(CMainFrame::ID_MULTIPLE_VOI));
    C3DROIDlg& panel = f.Panel();
    f.SetVois({{45, 40, 9, 10, 20, 30}, {100, 58, 21, 40, 5, 6}});
    const auto centre = [&](int i) {
        const std::vector<int> v = f.Voi(i);
        // Halves are whole numbers, so odd sizes round down: the second VOI has its centre at y 58
        // + 5 / 2 = 60.
        return std::vector<int>{v[0] + v[3] / 2, v[1] + v[4] / 2, v[2] + v[5] / 2};
    };
    const std::vector<int> c0 = centre(0), c1 = centre(1);
    ScriptedUser user;
    // Only the two clicks that switch the option on ask a question, so two answers cover three
    // clicks.
    user.AnswerMessageBox(IDYES).AnswerMessageBox(IDCANCEL);
    panel.sameVoiCheck->click();
    EXPECT_EQ(panel.bSameVoi, 1);
    EXPECT_TRUE(panel.sameVoiCheck->isChecked());
    // Each dimension takes its maximum separately: width 40 from the second VOI, height 20 and
    // depth 30 from the first. The second then starts at 120 - 20, 60 - 10, 24 - 15, that is 100,
    // 50, 9.
    for (int i : {0, 1}) {
        EXPECT_EQ(f.Voi(i)[3], 40) << i;
        EXPECT_EQ(f.Voi(i)[4], 20) << i;
        EXPECT_EQ(f.Voi(i)[5], 30) << i;
    }
    EXPECT_EQ(centre(0), c0);
    EXPECT_EQ(centre(1), c1);
    ASSERT_EQ(user.shown().size(), 1u);
    EXPECT_EQ(user.shown()[0].caption, "Attention!");
    EXPECT_TRUE(user.shown()[0].text.startsWith(
        "Check this option will force all VOI's to have the same dimension."));

    panel.sameVoiCheck->click();  // unchecked: off without a question
    EXPECT_EQ(panel.bSameVoi, 0);
    panel.sameVoiCheck->click();  // Cancel
    // Qt has already ticked the box when the question appears, so Cancel must untick it again to
    // keep it in step with bSameVoi.
    EXPECT_FALSE(panel.sameVoiCheck->isChecked());
    EXPECT_EQ(panel.bSameVoi, 0);
}

TEST(MultiVoiPanel, TheLabelPromptAsksAgainUntilALabelFitsAndAPrefixRelabelsAll) {
    MultiVoiFixture f;
    f.Open();
    ASSERT_TRUE(f.frame->RunCommand(CMainFrame::ID_MULTIPLE_VOI));
    C3DROIDlg& panel = f.Panel();
    std::vector<std::vector<int>> boxes;
    // Eleven VOIs, so that automatic numbers reach two digits.
    for (int i = 0; i < 11; ++i) boxes.push_back({10 + i, 10, 2, 20, 20, 10});
    f.SetVois(boxes);
    // The prompt edits the label of the current row, here the second VOI.
    panel.list->setCurrentItem(panel.list->topLevelItem(1));

    ScriptedUser user;
    ScriptedUser::PromptAnswer same;               // unchanged (case aside): asked again
    same.values[0] = QStringLiteral("voi");
    ScriptedUser::PromptAnswer tooLong;            // 16 letters, individual: refused
    tooLong.values[0] = QStringLiteral("ABCDEFGHIJKLMNOP");
    tooLong.checks[0] = false;
    ScriptedUser::PromptAnswer fits;
    fits.values[0] = QStringLiteral("  Lesion");
    fits.checks[0] = false;
    // The unchanged label brings the prompt back without a message, the long one only after a
    // message, hence the uneven queue and the message at index 2.
    user.AnswerPrompt(same).AnswerPrompt(tooLong).AnswerMessageBox(IDOK).AnswerPrompt(fits);
    panel.OnDblClickList();
    EXPECT_EQ(f.Label(1), "Lesion");
    EXPECT_EQ(f.Label(0), "VOI1");
    // One individual label ends automatic labelling, which the next prompt shows by saying
    // "individual" where this one said "global".
    EXPECT_EQ(panel.bAutoLabel, 0);
    ASSERT_EQ(user.shown().size(), 4u);
    EXPECT_EQ(user.shown()[0].caption, "Edit VOI: label only");
    EXPECT_EQ(user.shown()[0].details.value(0), "VOI label (global)");
    EXPECT_EQ(user.shown()[2].text, "VOI label should have a length between 1 and 15 letters!");

    // Automatic labels with a 14-letter prefix: cut to 15 letters from the tenth VOI on; No asks
    // again.
    ScriptedUser::PromptAnswer prefix;
    prefix.values[0] = QStringLiteral("ABCDEFGHIJKLMN");
    prefix.checks[0] = true;
    ScriptedUser again;
    // Two rounds of prompt and question: No returns to the prompt and Yes relabels.
    again.AnswerPrompt(prefix).AnswerMessageBox(IDNO).AnswerPrompt(prefix).AnswerMessageBox(IDYES);
    panel.OnDblClickList();
    EXPECT_EQ(again.shown()[0].details.value(0), "VOI label (individual)");
    EXPECT_EQ(again.shown()[1].text,
              "VOI's will be labeled automatically such as ABCDEFGHIJKLMN1, ABCDEFGHIJKLMN2 ... "
              "\nIndividually defined labels, if any, will be lost. \nContinue?");
    EXPECT_EQ(panel.bAutoLabel, 1);
    EXPECT_EQ(panel.strLabelPrefix, "ABCDEFGHIJKLMN");
    // 14 letters and one digit just fill the 15 that a label may have.
    EXPECT_EQ(f.Label(8), "ABCDEFGHIJKLMN9");
    // The number 10 would make 16 letters, so its 0 is lost and the label equals that of the first
    // VOI; number 11 ends the same way.
    EXPECT_EQ(f.Label(9), "ABCDEFGHIJKLMN1");
    EXPECT_EQ(f.Label(10), "ABCDEFGHIJKLMN1");
    EXPECT_EQ(panel.list->topLevelItem(9)->text(1), "ABCDEFGHIJKLMN1");
}

TEST(MultiVoiPanel, HidingTheBarClearsTheBoxesAndTheCommandBringsThemBack) {
    MultiVoiFixture f;
    f.Open();
    ASSERT_TRUE(f.frame->RunCommand(CMainFrame::ID_MULTIPLE_VOI));
    f.SetVois({{20, 20, 2, 30, 30, 10}, {80, 30, 4, 30, 30, 10}});
    CommandState state;
    ASSERT_TRUE(f.frame->UpdateCommand(CMainFrame::ID_MULTIPLE_VOI, state));
    EXPECT_TRUE(state.enabled && state.checked);
    // Closing the bar itself, without the command, must also switch the display off and clear the
    // command's check mark.
    f.frame->Bar(ControlBar::MultipleVoi)->CloseByButton();
    EXPECT_FALSE(f.frame->IsBarVisible(ControlBar::MultipleVoi));
    EXPECT_EQ(f.doc.bShowVoi, 0);
    f.frame->UpdateCommand(CMainFrame::ID_MULTIPLE_VOI, state);
    EXPECT_FALSE(state.checked);

    // Opened again: the VOIs are kept, nothing is read, the display is on.
    std::string error, info;
    bool stopped = false;
    ASSERT_TRUE(f.frame->LoadDatasetIn3D(error, info, stopped, 0, nullptr, false));
    EXPECT_TRUE(error.empty());
    EXPECT_TRUE(info.empty());
    // Hiding the bar only ends the display; the list stays in the document.
    EXPECT_EQ(f.doc.voiList.nVoi, 2);
    EXPECT_EQ(f.doc.bShowVoi, 1);
    EXPECT_TRUE(f.frame->IsBarVisible(ControlBar::MultipleVoi));
    // The command hides it again.
    ASSERT_TRUE(f.frame->RunCommand(CMainFrame::ID_MULTIPLE_VOI));
    EXPECT_FALSE(f.frame->IsBarVisible(ControlBar::MultipleVoi));
    EXPECT_EQ(f.doc.bShowVoi, 0);

}

TEST(MultiVoiPanel, ButtonsFormAColumnAtTheRightAndEveryTextFits) {
    MultiVoiFixture f;
    f.Open();
    ASSERT_TRUE(f.frame->RunCommand(CMainFrame::ID_MULTIPLE_VOI));
    f.SetVois({{20, 20, 2, 30, 30, 10}, {80, 30, 4, 30, 30, 10}, {60, 60, 8, 20, 20, 6}});
    C3DROIDlg& panel = f.Panel();
    panel.ArrangeControls(600, 320);
    // The column's left edge follows from the right margin of 5 and the button width, and the
    // checks share it with the buttons.
    const int left = 600 - 5 - panel.addButton->width();
    for (QWidget* control : std::initializer_list<QWidget*>{
             panel.addButton, panel.removeButton, panel.removeAllButton, panel.loadButton,
             panel.keepButton, panel.shiftAllCheck, panel.sameVoiCheck, panel.optionsButton,
             panel.saveButton})
        EXPECT_EQ(control->x(), left) << control->objectName().toStdString();
    // QRect::bottom is the last row inside the rectangle, one less than top plus height, hence the
    // + 1; right works the same way.
    EXPECT_EQ(panel.saveButton->geometry().bottom() + 1, 320 - 5);
    EXPECT_EQ(panel.list->geometry().right() + 1, left - 5);
    EXPECT_EQ(panel.list->geometry().bottom() + 1, 320 - 5);
    const QRect before = panel.list->geometry();
    // A width with the 0x8000 bit set leaves the previous layout as it was.
    panel.ArrangeControls(0x8000 | 600, 320);  // ignored
    EXPECT_EQ(panel.list->geometry(), before);
    // ArrangeControls only places the controls, so the panel itself gets the size before its texts
    // are measured and it is grabbed.
    panel.resize(600, 320);
    EXPECT_EQ(TextsThatDoNotFit(panel), std::vector<std::string>{});

    // Looked at beside its design when a folder is given (the screenshot run under Xvfb).
    if (const char* folder = std::getenv("TARVEL_SCREENSHOTS")) {
        panel.grab().save(QString::fromUtf8(folder) + "/multi_voi_panel.png");
        QtUserDialogs screen;
        // While this scope lives, dialogs go to the real Qt windows, as a picture needs one on
        // screen.
        UserDialogsScope scope(screen);
        // The timer is set before OnOptions because that call waits in the open prompt; the timer
        // fires inside the prompt's event loop.
        QTimer::singleShot(500, [folder] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* prompt = qobject_cast<CAskValueDlg*>(w); prompt && prompt->isVisible()) {
                    prompt->grab().save(QString::fromUtf8(folder) + "/multi_voi_options.png");
                    // Rejecting the prompt lets OnOptions return; otherwise the run would wait for
                    // a person.
                    prompt->reject();
                }
        });
        panel.OnOptions();
    }
}

}  // namespace
}  // namespace tq::test
