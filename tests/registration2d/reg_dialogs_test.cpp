// The registration options and data-information dialogs on their own: what they show, what
// they check, and what reaches the opener.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include "platform/qt/CAskValueDlg.h"
#include "registration2d/CRegDataInfoDlg.h"
#include "registration2d/CRegOptionDlg.h"
#include "tests/support/RecordingDocumentFrame.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/reg_side_fixture.h"
#include "tests/support/text_fit.h"

namespace {

// A static_cast checks nothing at run time, so this may be used only in a handler whose dialog is
// known to be a CRegOptionDlg.
CRegOptionDlg& Options(QDialog& d) { return static_cast<CRegOptionDlg&>(d); }

// The handler is queued before RunModal and runs while the dialog is open. The log and the owner
// are declared before the dialog and so outlive it, which matters because the dialog's options
// keep the owner's address.
TEST(RegOptionDlg, FromThe3DPanelAKeepLoadOutOfRangeShowsTransformAndAViewPickArrivesAtOnce) {
    ScriptedUser user;
    tq::test::CallLog log;
    tq::test::RecordingRegistration3D owner{log};
    CRegOptionDlg dialog;
    dialog.options.pOwner = &owner;
    // 5 is no valid choice. Opening the dialog shows "Transform" and also writes 0 back into the
    // options, even though the dialog is later rejected.
    dialog.options.iKeepLoadOption = 5;
    dialog.options.fRotationRange3D = 0;
    user.AnswerDialog([&](QDialog& d) {
        CRegOptionDlg& o = Options(d);
        EXPECT_TRUE(o.previewDimEdit->isEnabled());
        EXPECT_EQ(o.keepLoadCombo->currentText(), "Transform");
        EXPECT_EQ(o.rotationRange3DCombo->currentText(), "     0     ");
        EXPECT_EQ(o.options.iKeepLoadOption, 0);
        // The person picks "MIP view": the owner shows it while the dialog is open.
        o.viewOptionCombo->setCurrentIndex(1);
        // In Qt setCurrentIndex does not emit activated, which is kept for a choice made by a
        // person, so the test emits it by hand to reach the dialog's handler.
        emit o.viewOptionCombo->activated(1);
        EXPECT_EQ(log, tq::test::CallLog{"SetViewOption(1)"});
        o.reject();
        return o.result();
    });
    EXPECT_EQ(RunModal(dialog), QDialog::Rejected);
    // There is still one entry after the reject: closing the dialog neither repeats the view
    // change nor sends a second call to undo it.
    EXPECT_EQ(log, tq::test::CallLog{"SetViewOption(1)"});
    // The checks above sit inside the queued handler, so a handler that was never called would let
    // them pass unseen. Zero pending answers rules that out.
    EXPECT_EQ(user.pending(), 0u);
}

// The explanation box opens from within the activated signal, while the options dialog is still
// up. Its answer therefore has to be queued before RunModal, and shown() lists the dialog first
// and the box second.
TEST(RegOptionDlg, KeepLoadPickExplainsItself) {
    ScriptedUser user;
    CRegOptionDlg dialog;
    user.AnswerDialog([&](QDialog& d) {
        CRegOptionDlg& o = Options(d);
        o.keepLoadCombo->setCurrentIndex(1);
        emit o.keepLoadCombo->activated(1);
        EXPECT_EQ(o.options.iKeepLoadOption, 1);
        o.reject();
        return o.result();
    });
    user.AnswerMessageBox(IDOK);
    RunModal(dialog);
    ASSERT_EQ(user.shown().size(), 2u);
    EXPECT_EQ(user.shown()[1].caption, "Attention");
    EXPECT_EQ(user.shown()[1].text,
              "Keep/Load transform parameters and VOI.   \n"
              "Transform parameters (rotation/shifts) are recorded in the log file of target "
              "image.\nVOI definition is saved in the log file of reference image.\n");
}

// The first accept fails on two empty steps and leaves the dialog open; the second, with both
// filled in, closes it. Two entries in shown(), the dialog and one box, prove that both failures
// share a single message.
TEST(RegOptionDlg, InvalidValuesKeepTheDialogOpenWithOneBoxAndRangesTakeDigitsOnly) {
    ScriptedUser user;
    CRegOptionDlg dialog;
    dialog.options.b3DControls = 0;
    user.AnswerDialog([&](QDialog& d) {
        CRegOptionDlg& o = Options(d);
        EXPECT_FALSE(o.previewDimEdit->isEnabled());
        EXPECT_FALSE(o.viewOptionCombo->isEnabled());
        // The edit shows per cent while the options hold a fraction: a typed "10.0" is stored as
        // 0.1.
        EXPECT_EQ(o.scalingStepEdit->text(), "10.0");
        EXPECT_EQ(o.shiftRangeEdit->text(), "50");
        o.shiftStepEdit->clear();
        o.rotationStepEdit->clear();
        o.previewDimEdit->clear();  // not tested from the 2D panel
        o.accept();
        EXPECT_TRUE(o.isVisible());
        o.shiftStepEdit->setText("2.5");
        o.rotationStepEdit->setText("0.2");
        o.shiftRangeEdit->clear();
        // Sent as key presses, because setText does not run a line edit's validator. The minus and
        // the point do not arrive, so "-1.5" leaves "15", and 15 is what the second accept stores.
        QTest::keyClicks(o.shiftRangeEdit, "-1.5");
        EXPECT_EQ(o.shiftRangeEdit->text(), "15");
        o.accept();
        return o.result();
    });
    user.AnswerMessageBox(IDOK);
    EXPECT_EQ(RunModal(dialog), QDialog::Accepted);
    ASSERT_EQ(user.shown().size(), 2u);
    EXPECT_EQ(user.shown()[1].caption, "Attention!");
    EXPECT_EQ(user.shown()[1].text, "Empty or invalid for: \nshift-step \nrotation-step ");
    EXPECT_FLOAT_EQ(dialog.options.fShiftStep, 2.5f);
    EXPECT_FLOAT_EQ(dialog.options.fRotationStep, 0.2f);
    EXPECT_EQ(dialog.options.fShiftRange, 15.0f);
}

using Side3D = tq::test::RegSide3D;

// With a count of 1 the reference is a side that is named but not loaded, since loaded begins at
// 101. Its name and pixel size can be shown and changed, while there is no set-up volume and no
// target.
TEST(RegDataInfoDlg, ANamedSideAloneIsPresetNotLoadedAndItsTinyChangeOnlyAsksContinue) {
    ScriptedUser user;
    Side3D reference("/d/ref_rec0020.tif", 1);
    RegDataInfoPair pair;
    pair.b3D = true;
    pair.reference3D = reference.side;
    CRegDataInfoDlg dialog(pair);
    EXPECT_EQ(dialog.list->topLevelItemCount(), 5);
    EXPECT_EQ(dialog.list->topLevelItem(0)->text(2), "- not loaded -");
    EXPECT_EQ(dialog.list->topLevelItem(0)->text(3), "ref_rec");
    EXPECT_EQ(dialog.note->text(), "");
    CAskValueDlg prompt;
    // FillPrompt is called alone to read what OnModify would offer. Entry 0 is the reference and
    // entry 1 the target, in micrometres, so the stored 0.010 mm appears as "10.000000". The
    // message is empty because nothing is loaded that would need a reload.
    dialog.FillPrompt(prompt);
    EXPECT_EQ(prompt.valueText[0], "10.000000");
    EXPECT_EQ(prompt.valueText[1], "--Not loaded--");
    EXPECT_EQ(prompt.messageText, "");
    // The target's "--Not loaded--" is not tested; a change below 0.001 is no change. Cancel in
    // the question leaves the dialog open and reports nothing.
    user.AnswerPrompt({IDOK, {"10.0005"}, {}});
    user.AnswerMessageBox(IDCANCEL);
    // OnModify opens the prompt first and the question second, so both answers must already be
    // queued. 10.0005 differs from 10 by 0.0005, which is under the 0.001 limit, and the question
    // is a bare "Continue?".
    dialog.OnModify();
    EXPECT_EQ(user.shown().back().text, "Continue?");
    EXPECT_EQ(user.shown().back().caption, "Attention!");
    EXPECT_FALSE(pair.bModified);
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_FLOAT_EQ(reference.dscp.pixelSizeX, 0.010f);
}

// Follows one change from the prompt to the descriptors: a refused entry, a valid one, the
// question, and then the new size in the target alone.
TEST(RegDataInfoDlg, ALoadedPairTakesANewSizeAfterTheQuestion) {
    ScriptedUser user;
    Side3D target("/d/tar_rec0020.tif", 101), reference("/d/ref_rec0020.tif", 101);
    ImgDscpGlobal common;
    // Descriptor sizes are in millimetres, so 0.010 is the 10 micrometres that the dialog shows.
    common.pixelSizeX = common.pixelSizeY = 0.010f;
    RegDataInfoPair pair;
    pair.b3D = true;
    pair.target3D = target.side;
    pair.reference3D = reference.side;
    pair.common = &common;
    pair.bLoaded = true;
    // This flag decides which volume the note names: the target here, the reference when it is not
    // set.
    pair.bUseTargetResolution = true;
    CRegDataInfoDlg dialog(pair);
    EXPECT_EQ(dialog.note->text(),
              "*Relative to original pixel size in target volume (the common pixel size)");
    // A size below 0.001 asks again.
    user.AnswerPrompt({IDOK, {"0.0001", "10"}, {}});
    // The values go in the order reference, target. The 0.0001 above was the reference's and
    // brought the prompt up again; now the reference stays at 10 and the target becomes 12.5.
    user.AnswerPrompt({IDOK, {"10", "12.5"}, {}});
    user.AnswerMessageBox(IDOK);
    dialog.OnModify();
    EXPECT_EQ(user.shown()[0].text, "Caution!!! Datasets have to be reloaded after modification!");
    EXPECT_EQ(user.shown().back().text,
              "\nTarget image pixel size will be modified: 10.000000 -> 12.500000 micron. "
              "Datasets will be reloaded after modification. Continue?");
    EXPECT_TRUE(pair.bModified);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The pair holds a copy of target.side, yet the change arrives in target.dscp, so the side
    // refers to the fixture's descriptor and the fixture must outlive the pair. 12.5 micrometres
    // is stored as 0.0125 mm.
    EXPECT_FLOAT_EQ(target.dscp.pixelSizeX, 0.0125f);
    EXPECT_FLOAT_EQ(reference.dscp.pixelSizeX, 0.010f);
    // Shown again, the target names its original size.
    CRegDataInfoDlg again(pair);
    EXPECT_EQ(again.list->topLevelItem(2)->text(2), "12.500 x 12.500(orig: 10.000 x 10.000)");
}

// With no side present OnModify shows an Info box and never reaches the prompt, so one box answer
// is enough for each pass. The user is shared by both passes, hence back() for the newest entry.
TEST(RegDataInfoDlg, NothingLoadedHasNothingToModify) {
    ScriptedUser user;
    for (bool threeD : {false, true}) {
        RegDataInfoPair pair;
        pair.b3D = threeD;
        CRegDataInfoDlg dialog(pair);
        user.AnswerMessageBox(IDOK);
        dialog.OnModify();
        EXPECT_EQ(user.shown().back().caption, "Info");
        EXPECT_EQ(user.shown().back().text, threeD ? "No dataset is loaded. \nNothing to modify."
                                                   : "No image is loaded. \nNothing to modify.");
    }
}

TEST(RegDialogs, TextsFitAndScreens) {
    CRegOptionDlg options;
    // The dialog is shown before it is measured, because Qt settles the layout and the widget
    // sizes when a window is shown.
    options.show();
    EXPECT_EQ(tq::test::TextsThatDoNotFit(options), std::vector<std::string>{});
    Side3D target("/d/tar_rec0020.tif", 101, 2), reference("/d/ref_rec0020.tif", 101);
    ImgDscpGlobal common;
    common.pixelSizeX = common.pixelSizeY = 0.010f;
    // A size that differs from the file's own 10 micrometres makes the row carry its "(orig: ...)"
    // addition, so the fit is tested with the long form of the text.
    target.dscp.pixelSizeX = target.dscp.pixelSizeY = 0.0125f;
    RegDataInfoPair pair;
    pair.b3D = true;
    pair.target3D = target.side;
    pair.reference3D = reference.side;
    pair.common = &common;
    pair.bLoaded = true;
    CRegDataInfoDlg info(pair);
    info.show();
    EXPECT_EQ(tq::test::TextsThatDoNotFit(info), std::vector<std::string>{});
    // The pictures are saved only if the variable names a folder. They are for looking at: the
    // result of save is not checked, so a folder that cannot be written does not fail the test.
    if (const char* out = std::getenv("TARVEL_SCREENSHOTS")) {
        options.grab().save(QString(out) + "/registration_options.png");
        info.grab().save(QString(out) + "/data_information_3d.png");
    }
}

}  // namespace
