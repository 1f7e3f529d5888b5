/*
 * Checks the scripted user that answers dialogs in place of a person. Answers are queued first,
 * the dialog calls then take them, and shown() keeps a record of each call in order. An answer
 * serves only its own kind of dialog. A call without a matching answer, an answer the box has no
 * button for and an answer left unused each give a test failure. The script created last serves
 * the calls, and its end hands them back to the one before.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>

#include "platform/qt/CAskValueDlg.h"
#include "tests/support/ScriptedUser.h"

TEST(ScriptedUser, AnswersInOrderAndRecordsWhatWasShown) {
    ScriptedUser user;
    user.AnswerMessageBox(IDCANCEL).AnswerOpenFile("/data/scan_0001.bmp").AnswerFolder("");
    EXPECT_EQ(MessageBox(nullptr, "Continue?", "Attention!", MB_OKCANCEL), IDCANCEL);
    FileDialogRequest request;
    request.caption = " Load image/dataset";
    request.filters = {"BMP files (*.bmp)"};
    EXPECT_EQ(ChooseOpenFile(request), "/data/scan_0001.bmp");
    EXPECT_EQ(ChooseFolder(nullptr, "Select a directory", "/data"), "");
    ASSERT_EQ(user.shown().size(), 3u);
    EXPECT_EQ(user.shown()[0].caption, "Attention!");
    EXPECT_EQ(user.shown()[0].text, "Continue?");
    EXPECT_EQ(user.shown()[0].type, MB_OKCANCEL);
    EXPECT_EQ(user.shown()[1].kind, ScriptedUser::Kind::OpenFile);
    EXPECT_EQ(user.shown()[1].details, QStringList{"BMP files (*.bmp)"});
    EXPECT_EQ(user.shown()[2].text, "/data");
    EXPECT_EQ(user.pending(), 0u);
}

TEST(ScriptedUser, FillsThePromptOnOkOnly) {
    ScriptedUser user;
    ScriptedUser::PromptAnswer typed;
    typed.values[0] = "0.25";
    typed.checks[1] = true;
    ScriptedUser::PromptAnswer cancelled;
    cancelled.result = IDCANCEL;
    // The value is there to be ignored: after Cancel the prompt must still hold 0.25 from the
    // first round.
    cancelled.values[0] = "9";
    user.AnswerPrompt(typed).AnswerPrompt(cancelled);

    CAskValueDlg prompt;
    prompt.messageText = "Enter the pixel size";
    prompt.valueShown[0] = 1;
    prompt.labelText[0] = "X:";
    // Both check boxes are shown because the answer ticks the second: checks[] counts from 0, so
    // checks[1] ends up in checkState2.
    prompt.checkShown[0] = prompt.checkShown[1] = 1;
    EXPECT_EQ(prompt.DoModal(), IDOK);
    EXPECT_EQ(prompt.valueText[0], "0.25");
    EXPECT_EQ(prompt.checkState2, 1);
    EXPECT_EQ(prompt.DoModal(), IDCANCEL);
    EXPECT_EQ(prompt.valueText[0], "0.25");
    EXPECT_EQ(user.shown()[0].caption, "      User input");
    EXPECT_EQ(user.shown()[0].text, "Enter the pixel size");
    EXPECT_EQ(user.shown()[0].details, QStringList{"X:"});
}

TEST(ScriptedUser, UnexpectedBoxesFailTheTest) {
    // The macro wants exactly one nonfatal failure with this text, so the inner comparison with 0
    // has to pass. The script is created inside the block so that its end is covered too.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedUser user;
            EXPECT_EQ(MessageBox(nullptr, "Saved in /tmp/x", "Attention!", MB_OK), 0);
        },
        "unexpected message box \"Attention!\": \"Saved in /tmp/x\"");
    // If the open-file call used up the save answer, ChooseSaveFile would add a second failure and
    // the macro would not accept that.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedUser user;
            user.AnswerSaveFile("/tmp/a.csv");
            ChooseOpenFile(FileDialogRequest{});
            ChooseSaveFile(FileDialogRequest{});  // the answer is still there for its own kind
        },
        "unexpected open-file chooser");
    // IDCANCEL is the 2 in the expected text. A Yes/No box has no such button, so the call reports
    // it and returns 0.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedUser user;
            user.AnswerMessageBox(IDCANCEL);
            EXPECT_EQ(MessageBox(nullptr, "Delete?", "Attention", MB_YESNO), 0);
        },
        "has no button for the answer 2");
    // No call takes the answer, so the failure has to come from the script's destructor at the
    // closing brace.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedUser user;
            user.AnswerMessageBox(IDOK);
        },
        "a message box was expected but never shown");
}

TEST(ScriptedUser, NestedScriptsRestoreTheOuterOne) {
    ScriptedUser outer;
    outer.AnswerMessageBox(IDOK);
    {
        // The inner script must leave the outer IDOK unused: the Yes/No box could not take it, and
        // the last call still needs it.
        ScriptedUser inner;
        inner.AnswerMessageBox(IDNO);
        EXPECT_EQ(MessageBox(nullptr, "?", "Attention", MB_YESNO), IDNO);
    }
    EXPECT_EQ(MessageBox(nullptr, "Done", "Attention!", MB_OK), IDOK);
}

TEST(ScriptedUser, WorksInTheRealDialogAndCountsBeeps) {
    ScriptedUser user;
    QLineEdit* typedInto = nullptr;
    // Runs with the dialog already visible, and the returned int becomes the result of RunModal.
    user.AnswerDialog([&](QDialog& dialog) {
        EXPECT_TRUE(dialog.isVisible());
        typedInto = dialog.findChild<QLineEdit*>("1001");
        typedInto->setText("40");
        return int(QDialog::Accepted);
    });
    QDialog dialog;
    // The record keeps the object name as its text and the window title as its caption.
    dialog.setObjectName("141");
    dialog.setWindowTitle("Open");
    auto* edit = new QLineEdit(&dialog);
    edit->setObjectName("1001");
    Beep();
    Beep();
    EXPECT_EQ(RunModal(dialog), QDialog::Accepted);
    EXPECT_EQ(edit->text(), "40");
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(user.beeps(), 2);
    ASSERT_EQ(user.shown().size(), 1u);
    EXPECT_EQ(user.shown()[0].kind, ScriptedUser::Kind::Dialog);
    EXPECT_EQ(user.shown()[0].caption, "Open");
    EXPECT_EQ(user.shown()[0].text, "141");

    QDialog unscripted;
    // The outer script is still in force but its only dialog answer is used up, so this call is
    // reported and gives Rejected.
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(RunModal(unscripted), QDialog::Rejected),
                            "unexpected dialog");
}
