// " Image view preferences" driven as a person would, and the Viewing command that runs it from
// the frame.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <cstdlib>
#include <memory>

#include "core/settings.h"
#include "display/CImageWinEx.h"
#include "document/engine/preferences.h"
#include "platform/dialog_codes.h"
#include "shell/COptionDlg.h"
#include "tests/shell/frame_fixture.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/test_volumes.h"

namespace {

// Preferences the dialog is opened with. Kernel 7 differs from the 3 typed in a later test, so a
// wrongly accepted change shows up.
ViewingPreferences Values(int crossHair = 1) {
    ViewingPreferences v;
    v.crossHair = crossHair;
    v.kernel = 7;
    return v;
}

TEST(OptionDialog, CrossHairCodeOutsideTheListShowsAndReturnsFull) {
    // Code 5 has no entry in the list, so the dialog falls back to the full cross-hair and hands
    // back 1 instead of 5.
    COptionDlg dialog(Values(5), nullptr, nullptr);
    auto* list = dialog.findChild<QComboBox*>("1049");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->currentText(), "Full cross-hair");
    EXPECT_TRUE(dialog.findChild<QRadioButton*>("1031")->isChecked());
    if (const char* out = std::getenv("TARVEL_SCREENSHOTS"))
        dialog.grab().save(QString(out) + "/option_dialog.png");
    dialog.accept();
    EXPECT_EQ(dialog.Values().crossHair, 1);

    // Codes and list positions are not the same thing: code 15 is the entry at index 8, while
    // index 2 below gives code 2.
    COptionDlg hollow(Values(15), nullptr, nullptr);
    EXPECT_EQ(hollow.crossHairList->currentIndex(), 8);
    hollow.crossHairList->setCurrentIndex(2);
    // setCurrentIndex does not emit activated, the signal of a choice made by the user, so the
    // handler is called directly.
    hollow.OnCrossHairChange();
    EXPECT_TRUE(hollow.findChild<QRadioButton*>("1032")->isChecked());
    EXPECT_EQ(hollow.Values().crossHair, 2);
}

TEST(OptionDialog, DisabledAxisButtonsAndTheGaussianKernel) {
    ViewingPreferences v = Values();
    // Axis 1 is asked for while its button is disabled. The dialog must select 1042 instead and
    // return axis 0.
    v.axis = 1;
    v.axisEnabled[1] = v.axisEnabled[2] = v.axisEnabled[3] = 0;
    COptionDlg dialog(v, nullptr, nullptr);
    for (const char* id : {"1043", "1044", "1047"})
        EXPECT_FALSE(dialog.findChild<QRadioButton*>(id)->isEnabled()) << id;
    EXPECT_TRUE(dialog.findChild<QRadioButton*>("1042")->isChecked());
    dialog.filterList->setCurrentIndex(3);  // "Gaussian(5x5)"
    EXPECT_FALSE(dialog.kernelSpin->isEnabled());
    // A disabled spin box still takes a value set from code. The result must nevertheless be the
    // kernel passed in, 7 and not 3.
    dialog.kernelSpin->setValue(3);
    dialog.accept();
    EXPECT_EQ(dialog.Values().axis, 0);
    EXPECT_EQ(dialog.Values().filter, 3);
    EXPECT_EQ(dialog.Values().kernel, 7);
}

// QSpinBox clamps what it is given: 99 frames per second becomes the maximum of 30, and 0 passes
// the minimum of 1.
TEST(OptionDialog, SpinBoxesHoldOnlyValuesInRange) {
    COptionDlg dialog(Values(), nullptr, nullptr);
    dialog.rateSpin->setValue(99);
    dialog.passesSpin->setValue(0);
    dialog.accept();
    EXPECT_EQ(dialog.Values().framesPerSecond, 30u);
    EXPECT_EQ(dialog.Values().passes, 1);
}

TEST(OptionDialog, InvalidRotationStepBecomesOneDegree) {
    // One text is a number that cannot serve as a step, the other is no number at all; both take
    // the same path.
    for (const char* text : {"0", "abc"}) {
        // Made anew in each round, so shown() counts the boxes of this text alone.
        ScriptedUser user;
        user.AnswerMessageBox(IDOK);
        COptionDlg dialog(Values(), nullptr, nullptr);
        EXPECT_EQ(dialog.rotationEdit->text(), "1.000000");
        dialog.rotationEdit->setText(text);
        dialog.accept();
        ASSERT_EQ(user.shown().size(), 1u) << text;
        EXPECT_EQ(user.shown()[0].text,
                  "Invalid value for rot. step in deg. Return to default value of 1 deg/step.");
        EXPECT_EQ(user.shown()[0].caption, "Attention");
        EXPECT_EQ(dialog.Values().rotationStep, 1.0f);
        // The bad step is replaced and the dialog still closes as accepted; the user is not sent
        // back to correct it.
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
}

class ViewingCommand : public ::testing::Test {
protected:
    static constexpr int kW = 21, kH = 17, kS = 13;

    void SetUp() override {
        fixture.Make();
        CTarvelDoc& doc = fixture.doc;
        // The document owns the volume. The sizes set below must match those it is filled with, as
        // they are stored separately.
        doc.pImg3D = std::make_unique<VolumeBuffer>();
        tq::test::FillVolume8(*doc.pImg3D, kW, kH, kS);
        doc.bImg3DInRam = 1;
        doc.nVolWidth = kW;
        doc.nVolHeight = kH;
        doc.nVolSlices = doc.nVolSlicesTotal = kS;
        doc.bVolumeLoaded = 1;
        doc.iViewMode = kView3D;
        doc.bShowCoronal = doc.bShowSagittal = 1;
        // The cross-hair starts at 1 in both places that hold it, so the change to 0 in the Escape
        // test can be seen.
        doc.iCrossHairOption = doc.iImageOptions[2] = 1;
    }

    tq::test::FrameFixture fixture;
};

TEST_F(ViewingCommand, ImmediateCrossHairStaysAfterEscapeAndNothingIsSaved) {
    ScriptedUser user;
    user.AnswerDialog([](QDialog& d) {
        auto& dialog = static_cast<COptionDlg&>(d);
        dialog.crossHairList->setCurrentIndex(0);
        // Emitted by hand to stand for a user's pick. This is what applies the cross-hair while
        // the dialog is still open, before it is rejected.
        emit dialog.crossHairList->activated(0);
        return QDialog::Rejected;
    });
    EXPECT_TRUE(fixture.frame->RunCommand(CMainFrame::ID_PREF_VIEWING));
    EXPECT_EQ(fixture.doc.iCrossHairOption, 0);
    // -7 is the default handed to the read. Getting it back means that no value was stored under
    // this name.
    EXPECT_EQ(ReadRegInt(kAppName, kPreferencesSection, "Extended Cross Hair Option", -7), -7);
}

TEST_F(ViewingCommand, ThreeDNavigationBarComesUpAtOnce) {
    // The bar must be hidden beforehand, or finding it visible after the command would prove
    // nothing.
    ASSERT_FALSE(fixture.frame->IsBarVisible(ControlBar::Navigation3D));
    ScriptedUser user;
    user.AnswerDialog([](QDialog& d) {
        auto& dialog = static_cast<COptionDlg&>(d);
        dialog.glWindowCheck->setChecked(true);
        dialog.accept();
        return QDialog::Accepted;
    });
    EXPECT_TRUE(fixture.frame->RunCommand(CMainFrame::ID_PREF_VIEWING));
    EXPECT_TRUE(fixture.frame->IsBarVisible(ControlBar::Navigation3D));
    EXPECT_EQ(fixture.doc.bShowGLWindow, 1);
    // Accepting does store the preferences: the cross-hair code 1 from SetUp is read back in place
    // of the default -7, unlike after Escape.
    EXPECT_EQ(ReadRegInt(kAppName, kPreferencesSection, "Extended Cross Hair Option", -7), 1);
}

}  // namespace
