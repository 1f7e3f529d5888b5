// The save-VOI options dialog offscreen: its starting box, the extension check boxes, the Apply
// states, the down-sampling and names, the summary, and every change drawn in the views.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "document/CTarvelDoc.h"
#include "export/CSaveVOIOptionDlg.h"
#include "tests/support/RecordingDocumentFrame.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text_fit.h"

namespace {

// The document comes before the dialog because the dialog is built on its address, and the reverse
// order of destruction lets the dialog go first.
struct VoiDialog : ::testing::Test {
    tq::test::RecordingFrame frame;
    CTarvelDoc doc;
    CSaveVOIOptionDlg dlg{&doc};

    // Volume of 100 x 80 x 50 with a box of 30 x 20 x 10 at (10, 20, 5). The dialog is not shown
    // here, so a test can still change these numbers before the box is corrected on showing.
    void SetUp() override {
        doc.SetFrame(&frame);
        dlg.nImageWidth = dlg.nVolWidth = 100;
        dlg.nImageHeight = dlg.nVolHeight = 80;
        dlg.wTotalSeq = dlg.wVolSlices = 50;
        dlg.nVoiWidth = 30;
        dlg.nVoiHeight = 20;
        dlg.wVoiSlices = 10;
        dlg.iVoiOffsetX = 10;
        dlg.iVoiOffsetY = 20;
        dlg.iVoiOffsetZ = 5;
        dlg.strPrefixPath = "/scan/abc";
    }
    // Clears the log after the first events have run, so that LastDrawn() later reports what the
    // test's own steps drew. A test of the opening draw has to call dlg.show() itself.
    void Show() {
        dlg.show();
        QApplication::processEvents();
        frame.log.clear();
    }
    // Controls are found by object name, which is the control id written as a decimal number.
    template <class W>
    W* Child(int id) {
        W* w = dlg.findChild<W*>(QString::number(id));
        EXPECT_NE(w, nullptr) << id;
        return w;
    }
    // Offsets x, y, z first, then width, height and slices.
    std::vector<int> Box() const {
        return {dlg.iVoiOffsetX, dlg.iVoiOffsetY, dlg.iVoiOffsetZ,
                dlg.nVoiWidth,   dlg.nVoiHeight,  dlg.wVoiSlices};
    }
    // Searches backwards from the newest call; an empty string means that no box was drawn since
    // the log was last cleared.
    std::string LastDrawn() const {
        for (auto it = frame.log.rbegin(); it != frame.log.rend(); ++it)
            if (it->rfind("UpdateRoiWindows", 0) == 0) return *it;
        return {};
    }
    // QLineEdit::setText does not emit textEdited, so the signal is sent by hand to make the
    // change count as typing.
    void Type(int id, const char* text) {
        QLineEdit* edit = Child<QLineEdit>(id);
        edit->setText(text);
        emit edit->textEdited(text);
    }
};

TEST_F(VoiDialog, UnrotatedBoxStartsInsideWithTheMarginRowDisabled) {
    dlg.iVoiOffsetX = -6;  // far edge at 24
    dlg.iVoiOffsetY = 70;  // past the top at 90
    dlg.show();
    QApplication::processEvents();
    // X ran from -6 to 24: the start moves to 4 and the far edge stays, leaving a width of 20. Y
    // ran from 70 to 90: the start stays and the far edge moves to 76, 4 short of 80, leaving 6. Z
    // from 5 to 15 already fits.
    EXPECT_EQ(Box(), (std::vector<int>{4, 70, 5, 20, 6, 10}));
    // The call takes start and end per axis, the end being start plus size: 4 + 20 = 24, 70 + 6 =
    // 76.
    EXPECT_EQ(LastDrawn(), "UpdateRoiWindows(4, 24, 70, 76, 5, 15)");
    for (int id : {1216, 1217, 1218, 1219, 1220, 1221})
        EXPECT_FALSE(Child<QCheckBox>(id)->isEnabled()) << id;
    EXPECT_EQ(Child<QLineEdit>(1209)->text(), "4");
    EXPECT_FALSE(Child<QPushButton>(1201)->isEnabled());
}

TEST_F(VoiDialog, RotatedBoxReachesIntoTheMargin) {
    dlg.wMarginX = 12;
    dlg.iVoiOffsetX = 80;  // past the right edge
    Show();
    // 100 - 80 + 12 = 32, so the far edge lands at 112, the outer end of the margin, although the
    // box asked for 110.
    EXPECT_EQ(dlg.nVoiWidth, 32);  // width - offset + margin
    EXPECT_TRUE(Child<QCheckBox>(1217)->isChecked());
    EXPECT_TRUE(Child<QCheckBox>(1216)->isEnabled());
    // The Y margin is still 0, so its box stays disabled while the X ones are enabled.
    EXPECT_FALSE(Child<QCheckBox>(1218)->isEnabled());

    Child<QCheckBox>(1216)->click();  // X- into the margin, far edge kept
    // The start goes to -12 and the far edge stays at 112, hence 112 + 12 = 124.
    EXPECT_EQ(Box(), (std::vector<int>{-12, 20, 5, 124, 20, 10}));
    EXPECT_EQ(LastDrawn(), "UpdateRoiWindows(-12, 112, 20, 40, 5, 15)");
    Child<QPushButton>(1205)->click();
    // Y and Z now span the whole volume, while X keeps its reach into both margins.
    EXPECT_EQ(Box(), (std::vector<int>{-12, 0, 0, 124, 80, 50}));
}

// The typed offsets 120, 90 and 60 all lie beyond the volume's 100, 80 and 50, so the old far
// edges cannot be used to centre anything.
TEST_F(VoiDialog, EqualPlusPastTheFarEdgeResetsEveryAxisAlike) {
    Show();
    Type(1209, "120");
    Type(1210, "90");
    Type(1062, "60");
    EXPECT_TRUE(Child<QPushButton>(1201)->isEnabled());
    // Each click takes the typed numbers first, then acts on its axis.
    for (int id : {1211, 1213, 1215}) Child<QCheckBox>(id)->click();
    // Each axis restarts at a quarter of its length in whole numbers and runs to the far edge: 100
    // / 4 = 25 leaves 75, 80 / 4 = 20 leaves 60, 50 / 4 = 12 leaves 38.
    EXPECT_EQ(Box(), (std::vector<int>{25, 20, 12, 75, 60, 38}));
    EXPECT_FALSE(Child<QPushButton>(1201)->isEnabled());
    for (int id : {1211, 1213, 1215}) EXPECT_TRUE(Child<QCheckBox>(id)->isChecked()) << id;
    Child<QCheckBox>(1208)->click();  // X- to the edge
    EXPECT_EQ(dlg.iVoiOffsetX, 0);
    EXPECT_EQ(dlg.nVoiWidth, 100);
    Child<QCheckBox>(1208)->click();  // and back 4 in
    EXPECT_EQ(dlg.iVoiOffsetX, 4);
    EXPECT_EQ(dlg.nVoiWidth, 96);
}

TEST_F(VoiDialog, ApplyTakesTypedNumbersAndOkWithoutApplyKeepsTheBox) {
    Show();
    Type(1206, "40");
    Child<QPushButton>(1201)->click();
    EXPECT_EQ(dlg.nVoiWidth, 40);
    EXPECT_EQ(LastDrawn(), "UpdateRoiWindows(10, 50, 20, 40, 5, 15)");
    EXPECT_FALSE(Child<QPushButton>(1201)->isEnabled());
    // Typed but not applied: OK must accept the dialog with the height still at 20 and without
    // drawing, which the cleared log makes visible.
    Type(1207, "33");
    frame.log.clear();
    Child<QPushButton>(1)->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.nVoiHeight, 20);
    EXPECT_EQ(LastDrawn(), "");
}

TEST_F(VoiDialog, ResizeNamesAndSummary) {
    dlg.bIndexStep = 2;
    Show();
    QComboBox* resize = Child<QComboBox>(1080);
    ASSERT_EQ(resize->count(), 8);
    EXPECT_EQ(resize->itemText(2), "    3 ");
    // The entry at index i stands for the factor i + 1. X and Y take it whole, Z takes it divided
    // by the index step of 2 in whole numbers: 3 gives 1, 4 gives 2.
    for (const auto& [index, expected] :
         {std::pair{2, std::vector<int>{3, 3, 1}}, std::pair{3, std::vector<int>{4, 4, 2}}}) {
        resize->setCurrentIndex(index);
        // QComboBox emits activated for a user's choice, not for setCurrentIndex, so the test
        // sends it.
        emit resize->activated(index);
        EXPECT_EQ((std::vector<int>{dlg.bOutResizeX, dlg.bOutResizeY, dlg.bOutResizeZ}), expected);
    }
    QComboBox* view = Child<QComboBox>(1054);
    view->setCurrentIndex(1);
    emit view->activated(1);
    EXPECT_EQ(dlg.strOutputName, "/scan/abc_Cor");
    EXPECT_EQ(Child<QLineEdit>(1082)->text(), "/scan/abc_Cor0000.bmp");
    Child<QPushButton>(1)->click();
    EXPECT_EQ(dlg.bOrientation, 1);

    // 601 slices of 2000 x 2000 bytes, the whole box.
    CSaveVOIOptionDlg big(&doc);
    // 2000 x 2000 x 601 = 2,404,000,000 bytes, shown as 2404.000 MB at a million bytes each. The
    // count exceeds the largest signed 32-bit number, 2,147,483,647, so such arithmetic would
    // overflow.
    big.nVolWidth = big.nVolHeight = big.nVoiWidth = big.nVoiHeight = 2000;
    big.wVolSlices = big.wVoiSlices = 601;
    big.fMaxMemoryMB = 5000;
    big.show();
    QApplication::processEvents();
    auto* list = big.findChild<QListWidget*>("1066");
    ASSERT_EQ(list->count(), 11);
    EXPECT_EQ(list->item(9)->text(), "VOI size: 2404.000 MB; maximum memory to use: ~4000.000 MB");
}

TEST_F(VoiDialog, ChooserSetsTheFormatAndStem) {
    tq::test::TempDir dir;
    ScriptedUser user;
    // The answer must be waiting before the click that opens the chooser.
    user.AnswerSaveFile(QString::fromStdString(dir.file("out0000.tif")));
    dlg.bBytesPerPixel = 2;
    Show();
    Child<QPushButton>(1083)->click();
    ASSERT_EQ(user.shown().size(), 1u);
    EXPECT_EQ(user.shown()[0].caption, "Select output folder and file name");
    EXPECT_EQ(dlg.bFileType, 1);
    // The stem loses both the extension and the four-digit number: out0000.tif becomes out.
    EXPECT_EQ(dlg.strOutputName, dir.file("out"));
}

TEST_F(VoiDialog, TextsFitAndTheWindowIsGrabbed) {
    dlg.bGated = 1;
    dlg.bIntensityChanged = 1;
    dlg.wMarginX = dlg.wMarginY = dlg.wMarginZ = 6;
    dlg.fMaxMemoryMB = 8000;
    dlg.fPixelSize = 2.5f;
    Show();
    EXPECT_EQ(tq::test::TextsThatDoNotFit(dlg), std::vector<std::string>{});
    dlg.grab().save(QStringLiteral(TARVEL_BINARY_DIR "/save_voi_option_dialog.png"));
}

}  // namespace
