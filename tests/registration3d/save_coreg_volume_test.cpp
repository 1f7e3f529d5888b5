/*
 * Drives the co-registration save dialog as a user would, checking its controls while it is open
 * and its public fields once it has closed. A test fills the fields, queues answers with
 * ScriptedUser, then calls DoModal, which hands the running dialog to the queued lambda. The
 * answers must be queued first, because DoModal does not return until the dialog closes. Controls
 * are reached by number, so renumbering one breaks these tests even if the dialog behaves the
 * same.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "platform/dialog_codes.h"
#include "registration3d/CSaveCoRegVolume.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/text_fit.h"

namespace {

template <class T>
T* Child(QDialog& d, int id) {
    // Controls carry their id, written in decimal, as the Qt object name; T has to match too, or
    // the lookup gives null and the failure names the id.
    T* w = d.findChild<T*>(QString::number(id));
    EXPECT_NE(w, nullptr) << id;
    return w;
}

// Clicks OK (or Cancel) in the running dialog and returns its result.
int Click(QDialog& d, int id) {
    QTest::mouseClick(Child<QPushButton>(d, id), Qt::LeftButton);
    // A click that leaves the dialog open returns the result already held, which is Rejected (0)
    // for a QDialog not yet accepted.
    return d.result();
}

void Choose(QDialog& d, int comboId, int index) {
    QComboBox* box = Child<QComboBox>(d, comboId);
    box->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, which Qt keeps for choices made by the user, so it
    // is sent by hand to reach handlers connected to it.
    emit box->activated(index);
}


}  // namespace

// A stored iCombined of 1 is dropped at opening when bSaveReference is 0: box 1065 comes up clear
// but enabled, and OK writes 0 back.
TEST(SaveCoRegVolume, RememberedDifferenceWithoutReferenceComesUpUnchecked) {
    CSaveCoRegVolume dialog;
    dialog.bCombinedAllowed = 1;
    dialog.iCombined = 1;
    dialog.bSaveReference = 0;
    // Starts away from 0 so that the 0 found after closing proves a reset.
    dialog.iResolution = 1;
    dialog.strFolder = "/data/Registration/";
    ScriptedUser user;
    user.AnswerDialog([](QDialog& d) {
        EXPECT_FALSE(Child<QCheckBox>(d, 1065)->isChecked());
        EXPECT_TRUE(Child<QCheckBox>(d, 1065)->isEnabled());
        EXPECT_TRUE(Child<QCheckBox>(d, 1066)->isChecked());
        EXPECT_EQ(Child<QLineEdit>(d, 1183)->text(), "/data/Registration/");
        // Not downsized: one resolution item.
        EXPECT_EQ(Child<QComboBox>(d, 1054)->count(), 1);
        EXPECT_EQ(Child<QComboBox>(d, 1054)->itemText(0), "As loaded (no resizing)");
        EXPECT_TRUE(Child<QLabel>(d, 1184)->isHidden());
        EXPECT_TRUE(tq::test::TextsThatDoNotFit(d).empty());
        return Click(d, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.iCombined, 0);
    EXPECT_EQ(dialog.iResolution, 0);  // every opening resets it
    EXPECT_EQ(dialog.bSaveTarget, 1);
}

// Box 1064 is the reference and 1065 the difference. Index 1 in the resolution combo clears and
// locks both when bSamePixelSize is 0; index 0 unlocks them again.
TEST(SaveCoRegVolume, OriginalResolutionWithDifferentPixelSizesDisablesReferenceAndDiff) {
    CSaveCoRegVolume dialog;
    dialog.bCombinedAllowed = 1;
    dialog.bDownsized = 1;
    dialog.bSamePixelSize = 0;
    dialog.bSaveReference = 1;
    dialog.iCombined = 1;
    ScriptedUser user;
    user.AnswerDialog([](QDialog& d) {
        EXPECT_TRUE(Child<QCheckBox>(d, 1064)->isChecked());
        EXPECT_TRUE(Child<QCheckBox>(d, 1065)->isChecked());
        EXPECT_EQ(Child<QComboBox>(d, 1054)->itemText(1), "Original (reslice from disk!)");
        Choose(d, 1054, 1);
        for (int id : {1064, 1065}) {
            EXPECT_FALSE(Child<QCheckBox>(d, id)->isChecked()) << id;
            EXPECT_FALSE(Child<QCheckBox>(d, id)->isEnabled()) << id;
        }
        EXPECT_FALSE(Child<QLabel>(d, 1184)->isHidden());
        if (qEnvironmentVariableIsSet("TARVEL_SCREENSHOTS"))
            d.grab().save(qEnvironmentVariable("TARVEL_SCREENSHOTS") + "/save_coreg_volume.png");
        for (const std::string& unfit : tq::test::TextsThatDoNotFit(d)) ADD_FAILURE() << unfit;
        Choose(d, 1054, 0);  // back to "As loaded": single-channel data may take them again
        EXPECT_TRUE(Child<QCheckBox>(d, 1064)->isEnabled());
        EXPECT_TRUE(Child<QCheckBox>(d, 1065)->isEnabled());
        EXPECT_TRUE(Child<QLabel>(d, 1184)->isHidden());
        // Leaves index 1 selected so that the value read back after Cancel differs from the 0 set
        // at opening.
        Choose(d, 1054, 1);
        return Click(d, IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // Cancel still reads the controls back.
    EXPECT_EQ(dialog.iResolution, 1);
    EXPECT_EQ(dialog.bSaveReference, 0);
    EXPECT_EQ(dialog.iCombined, 0);
}

// With bCombinedAllowed 0, the original resolution locks the reference too, although the pixel
// sizes agree.
TEST(SaveCoRegVolume, SeveralChannelsKeepDiffDisabled) {
    CSaveCoRegVolume dialog;
    dialog.bCombinedAllowed = 0;
    dialog.bDownsized = 1;
    dialog.bSamePixelSize = 1;
    ScriptedUser user;
    user.AnswerDialog([](QDialog& d) {
        EXPECT_FALSE(Child<QCheckBox>(d, 1065)->isEnabled());
        EXPECT_TRUE(Child<QCheckBox>(d, 1064)->isEnabled());
        Choose(d, 1054, 1);
        EXPECT_FALSE(Child<QCheckBox>(d, 1064)->isEnabled());
        // A mean or sum box clicked without combined images turns all three off.
        Child<QCheckBox>(d, 1067)->click();
        for (int id : {1065, 1067, 1068}) EXPECT_FALSE(Child<QCheckBox>(d, id)->isEnabled()) << id;
        return Click(d, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.iCombined, 0);
}

TEST(SaveCoRegVolume, OkChecksWhatIsSavedAndAsksItsQuestions) {
    CSaveCoRegVolume dialog;
    dialog.bCombinedAllowed = 1;
    dialog.bDownsized = 1;
    dialog.bSamePixelSize = 1;
    dialog.bBoth16Bit = 1;
    ScriptedUser user;
    user.AnswerDialog([](QDialog& d) {
        Child<QCheckBox>(d, 1066)->click();  // target off
        Child<QCheckBox>(d, 1067)->click();  // only "Mean image"
        // The mean box alone does not count as a file to save, so a message appears and the dialog
        // stays open.
        EXPECT_EQ(Click(d, IDOK), QDialog::Rejected);
        Child<QCheckBox>(d, 1065)->click();  // "Diff image"
        EXPECT_FALSE(Child<QCheckBox>(d, 1067)->isChecked());
        Choose(d, 1054, 1);
        Choose(d, 1056, 1);
        Choose(d, 1057, 2);
        Click(d, IDOK);  // Cancel in the first question
        EXPECT_FALSE(Child<QCheckBox>(d, 1066)->isChecked());
        Click(d, IDOK);  // OK checks both, then Cancel in the range question
        EXPECT_TRUE(Child<QCheckBox>(d, 1066)->isChecked());
        EXPECT_TRUE(Child<QCheckBox>(d, 1064)->isChecked());
        return Click(d, IDOK);
    });
    // Answers are used up in the order queued. The three later OK clicks take four of them: one
    // cancels at the difference question, the next passes it and cancels at the range question,
    // and the last meets only the range question because both sides are checked by then.
    user.AnswerMessageBox(IDOK)       // nothing to save
        .AnswerMessageBox(IDCANCEL)   // difference without both sides: stay
        .AnswerMessageBox(IDOK)       // ... then check both
        .AnswerMessageBox(IDCANCEL)   // the 16-bit range question: stay
        .AnswerMessageBox(IDOK);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // Entry 0 is the dialog itself, followed by the five message boxes, so index 4 is the first
    // range question.
    ASSERT_EQ(user.shown().size(), 6u);
    EXPECT_EQ(user.shown()[1].text, "Please select first which file to save.");
    EXPECT_EQ(user.shown()[1].caption, "Attention!");
    EXPECT_TRUE(user.shown()[2].text.startsWith("To save difference image from original data"));
    EXPECT_EQ(user.shown()[4].text,
              "Given output file format ignored (TIFF will be used instead): original data range "
              "(16-bit) is chosen. \nContinue?");
    EXPECT_EQ(dialog.bSaveTarget, 1);
    EXPECT_EQ(dialog.bSaveReference, 1);
    EXPECT_EQ(dialog.iCombined, 1);
    EXPECT_EQ(dialog.iResolution, 1);
    EXPECT_EQ(dialog.iRange, 1);
    // Agreeing to TIFF in the question does not rewrite the chosen format index.
    EXPECT_EQ(dialog.iFormat, 2);
}

TEST(SaveCoRegVolume, BrowsingGivesTheFolderWithItsSlash) {
    CSaveCoRegVolume dialog;
    dialog.strFolder = "/start/";
    ScriptedUser user;
    user.AnswerDialog([](QDialog& d) {
        QTest::mouseClick(Child<QPushButton>(d, 1083), Qt::LeftButton);
        EXPECT_EQ(Child<QLineEdit>(d, 1183)->text(), "/data/out/");
        return Click(d, IDOK);
    });
    // The picked folder has no trailing slash; the dialog adds it before showing and storing the
    // path.
    user.AnswerFolder("/data/out");
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.strFolder, "/data/out/");
    EXPECT_EQ(user.shown()[1].caption, "Select a directory");
    EXPECT_EQ(user.shown()[1].text, "/start/");
}
