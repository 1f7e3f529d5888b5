// The image overlay dialog over a real document and series written by the fixture library: the
// transform read from the secondary's scan log, weights, the slice and rotation edits, the
// combined view, the "TransFormed_" series and OK's note in the secondaries' logs.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/message_params.h"
#include "core/settings.h"
#include "core/window_messages.h"
#include "platform/qt/RegisteredMessageEvent.h"
#include "display/engine/ImageWindowModel.h"
#include "document/CTarvelDoc.h"
#include "platform/dialog_codes.h"
#include "registration2d/CImgOverlayDlg.h"
#include "tests/support/RecordingDocumentFrame.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/run_python.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text_fit.h"
#include "tools/dataset_fixture.h"

namespace {

constexpr int kW = 40, kH = 30;

// Neighbouring slices differ by 2000 in each pixel, so a mixed-up slice shows. The largest value
// used here, n = 10 at x = 39, y = 29, is 20000 + 27300 + 8700 = 56000 and still fits 16 bits.
std::vector<uint16_t> Picture(int n) {
    std::vector<uint16_t> p(size_t(kW) * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) p[size_t(y) * kW + x] = uint16_t(2000 * n + 700 * x + 300 * y);
    return p;
}

// Controls are found by their number, which is their object name. A missing one is reported with
// that number and comes back as null.
template <class T>
T* Child(QDialog& d, int id) {
    T* w = d.findChild<T*>(QString::number(id));
    EXPECT_NE(w, nullptr) << id;
    return w;
}

void Click(QDialog& d, int id) { QTest::mouseClick(Child<QPushButton>(d, id), Qt::LeftButton); }

void Select(QDialog& d, int row) {
    QTreeWidget* list = Child<QTreeWidget>(d, 1048);
    QTreeWidgetItem* item = list->topLevelItem(row);
    list->setCurrentItem(item);
    // Setting the current item from code does not emit itemClicked, so the signal is sent by hand.
    emit list->itemClicked(item, 0);
}

// The handler runs inside the emit, together with the file dialog or prompts it opens, so a test
// can check the outcome right after this call.
void DoubleClick(QDialog& d, int row) {
    QTreeWidget* list = Child<QTreeWidget>(d, 1048);
    QTreeWidgetItem* item = list->topLevelItem(row);
    list->setCurrentItem(item);
    emit list->itemDoubleClicked(item, 0);
}

// Types into an edit and leaves it.
void TypeAndLeave(QDialog& d, int id, const QString& text) {
    QLineEdit* edit = Child<QLineEdit>(d, id);
    // Selecting the old text first makes the typed keys replace it instead of adding to it.
    edit->selectAll();
    QTest::keyClicks(edit, text);
    // The typed keys include no Enter and the focus does not move, so the end of the edit has to
    // be signalled by hand.
    emit edit->editingFinished();
}

// Gives each test a dialog with two secondary channels and no primary yet. The member order
// matters: the dialog is destroyed before the document it points to, the document before the
// window and frame, and the folder last.
class OverlayDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame.view.windows[ImageWindowId::TwoD] = &window;
        doc.SetFrame(&frame);
        // Secondaries: two micro-XRF channels of 5 slices at 20 micrometres; the primary CT
        // series has 10 slices at 20 micrometres.
        for (const char* name : {"fe_", "zn_"})
            for (int n = 0; n < 5; ++n)
                WriteFixtureImage(folder.file(std::string(name) + "000" + std::to_string(n) + ".tif"),
                                  FixtureFormat::Tif16, Picture(n).data(), kW, kH, 20.0f, 0, 0);
        // Slice n of the primary holds Picture(n + 1), so it differs from the secondary slice with
        // the same number.
        for (int n = 0; n < 10; ++n)
            WriteFixtureImage(folder.file("ct_000" + std::to_string(n) + ".tif"),
                              FixtureFormat::Tif16, Picture(n + 1).data(), kW, kH, 20.0f, 0, 0);
        // Only the first secondary gets a log here. The zn_ series has none, so a zn_.log found
        // later was written by the dialog.
        std::ofstream(folder.file("fe_.log"))
            << "[Registration with CT]\nTransaxial rotation=0\nX shift in micron=40\n"
               "Y shift in micron=-20\nZ shift in micron=0\n";
        // Both channels are given by their file number 2, which is the slice the dialog starts on.
        dialog.SetChannel(0, folder.file("fe_0002.tif"), 0, 65535, 0xFF0000, "Fe");
        dialog.SetChannel(1, folder.file("zn_0002.tif"), 0, 65535, 0x00FF00, "Zn");
    }

    tq::test::TempDir folder;
    ScriptedUser user;
    tq::test::RecordingFrame frame;
    ImageWindowModel window;
    CTarvelDoc doc;
    CImgOverlayDlg dialog{&doc};
};

}  // namespace

TEST_F(OverlayDialogTest, LoadedPrimaryTakesTheLoggedShiftsAndOkNotesIt) {
    user.AnswerDialog([this](QDialog& d) {
        QTreeWidget* list = Child<QTreeWidget>(d, 1048);
        // One row for the primary, one for each of the two secondaries and one for the combined
        // view.
        EXPECT_EQ(list->topLevelItemCount(), 4);
        EXPECT_EQ(list->topLevelItem(1)->text(0), "Secondary 1");
        EXPECT_EQ(list->topLevelItem(1)->text(1), "(255 0 0)");
        EXPECT_EQ(list->topLevelItem(1)->text(4), "fe_");
        EXPECT_EQ(list->topLevelItem(3)->text(0), "Combined");
        EXPECT_EQ(list->topLevelItem(0)->text(4), "---");
        EXPECT_EQ(Child<QLineEdit>(d, 1055)->text(), "2");
        // Without a primary the transform cannot be edited.
        EXPECT_FALSE(Child<QLineEdit>(d, 1061)->isEnabled());
        EXPECT_FALSE(Child<QPushButton>(d, 1057)->isEnabled());
        DoubleClick(d, 0);  // no primary: the file dialog
        EXPECT_EQ(dialog.strPrimaryPath, folder.file("ct_0000.tif"));
        // 40 and -20 micrometres at 20 micrometres a pixel, negated.
        EXPECT_FLOAT_EQ(dialog.setup.shiftX, -2.0f);
        EXPECT_FLOAT_EQ(dialog.setup.shiftY, 1.0f);
        EXPECT_EQ(Child<QLineEdit>(d, 1061)->text(), "-2.00");
        EXPECT_EQ(Child<QLineEdit>(d, 1063)->text(), "1.00");
        EXPECT_TRUE(Child<QLineEdit>(d, 1061)->isEnabled());
        EXPECT_EQ(dialog.setup.primaryBytes, 2);
        EXPECT_EQ(dialog.setup.secondaryCount, 2);
        // The primary has 10 slices, but this count follows the secondaries.
        EXPECT_EQ(dialog.setup.secondarySliceCount, 5);
        EXPECT_EQ(list->topLevelItem(0)->text(4), "ct_0000.tif");  // number 0: the file name
        // The primary is shown with its histogram.
        EXPECT_EQ(window.dib.GetDimensions(false).cx, kW);
        Child<QCheckBox>(d, 1052)->setChecked(true);
        if (qEnvironmentVariableIsSet("TARVEL_SCREENSHOTS"))
            d.grab().save(qEnvironmentVariable("TARVEL_SCREENSHOTS") + "/image_overlay.png");
        EXPECT_TRUE(tq::test::TextsThatDoNotFit(d).empty());
        Click(d, IDOK);
        // The click has already ended the dialog, so its own result is passed on and becomes what
        // DoModal returns.
        return d.result();
    });
    // Used inside the dialog's callback although it is queued after it: answers are matched by
    // kind, and this one only has to be there before DoModal.
    user.AnswerOpenFile(QString::fromStdString(folder.file("ct_0000.tif")));
    ASSERT_EQ(dialog.DoModal(), IDOK);
    // Reads the box ticked in the callback. The choices stay readable after the dialog has closed.
    EXPECT_EQ(dialog.Choose3D(), 1);
    EXPECT_EQ(dialog.ShownSlice(), 2);
    EXPECT_FLOAT_EQ(dialog.Setup().shiftX, -2.0f);
    EXPECT_EQ(dialog.ChannelLabel(1), "Zn");
    // OK notes the primary in the log of each secondary, and for zn_ this also creates the file.
    for (const char* log : {"fe_.log", "zn_.log"})
        EXPECT_EQ(ReadIniText(folder.file(log).c_str(), "Viewing options", "Last-used primary image",
                              260),
                  folder.file("ct_0000.tif"))
            << log;
}

TEST_F(OverlayDialogTest, WeightsUnifyAndTheSliceAndRotationEdits) {
    dialog.SetPrimary(folder.file("ct_0000.tif"), 0, 65535, 0xFFFFFF);
    user.AnswerDialog([this](QDialog& d) {
        Select(d, 1);
        // 300 clicks are more than the 254 steps between 1 and 255, so the limit is reached from
        // any starting weight.
        for (int k = 0; k < 300; ++k) Click(d, 1057);  // Weight + stops at 255
        // Index 0 of the values is the primary and 1 and 2 are the secondaries, like the rows of
        // the list, while SetChannel counts the secondaries from 0.
        EXPECT_EQ(dialog.values.weights[1], 255);
        EXPECT_EQ(dialog.values.weights[2], 255);  // unified
        EXPECT_EQ(dialog.setup.weight[2], 255);
        Child<QCheckBox>(d, 1064)->click();  // unify off
        for (int k = 0; k < 300; ++k) Click(d, 1058);  // Weight - stops at 1
        EXPECT_EQ(dialog.values.weights[1], 1);
        // With unify off the second weight stays at 255 while the first falls to 1.
        EXPECT_EQ(dialog.values.weights[2], 255);
        EXPECT_EQ(Child<QTreeWidget>(d, 1048)->topLevelItem(1)->text(3), "1");
        Child<QCheckBox>(d, 1064)->click();  // unify on: secondary 1's values for all
        EXPECT_EQ(dialog.values.weights[2], 1);

        // A slice outside the secondary series is refused, one inside taken.
        TypeAndLeave(d, 1055, "7");
        // Slice 7 exists in the primary but not in the secondaries, which end at 4. The old slice
        // is kept and its number put back into the edit.
        EXPECT_EQ(dialog.currentSlice, 2);
        EXPECT_EQ(Child<QLineEdit>(d, 1055)->text(), "2");
        TypeAndLeave(d, 1055, "4");
        EXPECT_EQ(dialog.currentSlice, 4);

        // A rotation 0.05 higher: not while typing, but on leaving the edit.
        QLineEdit* rotation = Child<QLineEdit>(d, 1066);
        rotation->selectAll();
        QTest::keyClicks(rotation, "0.05");
        // The keys pass through 0, 0.0 and 0.05, all too close to the current 0 to be taken at
        // once.
        EXPECT_EQ(dialog.setup.rotation, 0.0f);
        emit rotation->editingFinished();
        EXPECT_FLOAT_EQ(dialog.setup.rotation, 0.05f);
        // 0.2 more while typing is taken at once.
        rotation->selectAll();
        QTest::keyClicks(rotation, "0.3");
        // The current value is 0.05, so the first 0 is no bigger a step than before and is not
        // taken, but 0.3 is 0.25 away and is. No editingFinished is sent, so the typing alone has
        // set it.
        EXPECT_FLOAT_EQ(dialog.setup.rotation, 0.3f);
        Click(d, IDCANCEL);
        return d.result();
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // Cancel writes nothing into the logs.
    EXPECT_EQ(ReadIniText(folder.file("fe_.log").c_str(), "Viewing options",
                          "Last-used primary image", 260),
              "");
}

TEST_F(OverlayDialogTest, ModeChangeRedrawsTheCombinedView) {
    dialog.SetPrimary(folder.file("ct_0000.tif"), 0, 65535, 0xFFFFFF);
    user.AnswerDialog([this](QDialog& d) {
        Select(d, 3);  // "Combined"
        // Checked by hand because ASSERT macros return nothing, while this callback has to return
        // an int. The 0 also makes the IDOK check after DoModal fail.
        if (!doc.pOverlaySetup) {
            ADD_FAILURE() << "no overlay set up";
            return 0;
        }
        EXPECT_EQ(doc.pOverlaySetup->blendMode, 0);
        EXPECT_EQ(window.dib.GetHeader()->biBitCount, 24);
        QComboBox* combine = Child<QComboBox>(d, 1054);
        combine->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, which stands for a choice made by the user, so
        // it is sent by hand.
        emit combine->activated(1);
        // Entry 1 of the list gives blend mode 3, so the position in the list is not the mode
        // itself.
        EXPECT_EQ(doc.pOverlaySetup->blendMode, 3);
        // strOverlayFile counts the secondaries from 0, unlike the weights, so [1] is the zn_
        // channel.
        EXPECT_EQ(doc.strOverlayFile[1], folder.file("zn_0002.tif"));
        Click(d, IDOK);
        return d.result();
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.Setup().blendMode, 3);
}

TEST_F(OverlayDialogTest, SaveIsRefusedAtIdentityAndWritesTheTransformedSeries) {
    dialog.SetPrimary(folder.file("ct_0000.tif"), 0, 65535, 0xFFFFFF);
    user.AnswerDialog([this](QDialog& d) {
        // The shifts in fe_.log are not in force here: a primary given through SetPrimary leaves
        // the transform at identity, while one picked in the dialog takes the logged shifts.
        Click(d, 1014);  // identity: refused
        TypeAndLeave(d, 1059, "0.4");
        EXPECT_FLOAT_EQ(dialog.setup.shiftZ, 0.4f);
        Click(d, 1014);  // the confirmation, then how many were written
        Click(d, IDCANCEL);
        return d.result();
    });
    // One answer each for the refusal, the confirmation and the final count.
    user.AnswerMessageBox(IDOK).AnswerMessageBox(IDOK).AnswerMessageBox(IDOK);
    dialog.DoModal();
    // The overlay dialog itself is entry 0, so the three message boxes are entries 1 to 3.
    ASSERT_EQ(user.shown().size(), 4u);
    EXPECT_EQ(user.shown()[1].text, "\nNo effective transformamtion parameter! ");
    // The z shift of 0.4 is set but appears as 0, since the text gives shifts in whole pixels.
    EXPECT_EQ(user.shown()[2].text,
              "Transform the primary image by\n) rotation in the slice: 0.0 degrees\n  x/y/z "
              "shift: 0 0 0 pixel\n  x/y/z zooming: 1.0 1.0 1.0 \n  output folder: " +
                  QString::fromStdString(folder.path().string()) +
                  "/\n first file: ct_TransFormed_0000.tif\n Continue?");
    // Five slices and not ten: one is written for each secondary slice, however many the primary
    // has.
    EXPECT_EQ(user.shown()[3].text, "5 of 5 transformed slices were written to " +
                                        QString::fromStdString(folder.path().string()) + "/");
    // Slice i of the secondary takes primary slice trunc(i + 0.4 + 0.5) = i.
    const std::string out = tq::test::RunPython(
        "import sys, numpy as np, tifffile\n"
        "d = sys.argv[1]\n"
        "print(all((tifffile.imread(f'{d}/ct_TransFormed_{i:04d}.tif') =="
        " tifffile.imread(f'{d}/ct_{i:04d}.tif')).all() for i in range(5)))\n",
        {folder.path().string()});
    // With i = 4 the sum is 4.9 and gives slice 4, so each of the five files must equal the
    // primary slice with its own number, pixel by pixel.
    EXPECT_EQ(out, "True\n");
}

TEST_F(OverlayDialogTest, PrimariesOfOtherTypesAreRefusedByName) {
    const std::vector<uint16_t> p = Picture(1);
    for (int n = 0; n < 3; ++n)
        WriteFixtureImage(folder.file("p8_000" + std::to_string(n) + ".tif"), FixtureFormat::Tif8,
                          p.data(), kW, kH, 20.0f, 0, 0);
    dialog.SetPrimary(folder.file("p8_0000.tif"), 0, 255, 0xFFFFFF);
    user.AnswerDialog([](QDialog& d) {
        // The shift makes the transform differ from identity, so the save gets past that refusal
        // and reaches the check of the file type.
        TypeAndLeave(d, 1061, "1.5");
        Click(d, 1014);
        Click(d, IDCANCEL);
        return d.result();
    });
    user.AnswerMessageBox(IDOK);
    dialog.DoModal();
    // The dialog and one refusal: no confirmation may be asked for a type that cannot be written.
    ASSERT_EQ(user.shown().size(), 2u);
    EXPECT_TRUE(user.shown()[1].text.contains("(8-bit, \"tif\") cannot be saved transformed"));
    EXPECT_FALSE(std::filesystem::exists(folder.file("p8_TransFormed_0000.tif")));
}

TEST_F(OverlayDialogTest, ShortPrimaryPathWritesNoLog) {
    dialog.SetPrimary("/a.tif", 0, 0, 0xFFFFFF);  // six characters
    user.AnswerDialog([](QDialog& d) {
        Click(d, IDOK);
        return d.result();
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    // OK still succeeds with such a path. The set-up wrote no zn_.log, so its absence shows that
    // nothing was noted. fe_.log does exist, so there the entry itself is checked.
    EXPECT_FALSE(std::filesystem::exists(folder.file("zn_.log")));
    EXPECT_EQ(ReadIniText(folder.file("fe_.log").c_str(), "Viewing options",
                          "Last-used primary image", 260),
              "");
}

TEST_F(OverlayDialogTest, SecondaryValuesAreCheckedUnifiedAndTheHistogramMovesRanges) {
    dialog.SetPrimary(folder.file("ct_0000.tif"), 0, 65535, 0xFFFFFF);
    user.AnswerDialog([this](QDialog& d) {
        // Row 2 is the second secondary, yet the checks below find the values in the first one
        // too, because unify is on from the start.
        DoubleClick(d, 2);  // the value prompt, an error, the prompt again
        EXPECT_EQ(dialog.values.weights[1], 9);
        EXPECT_EQ(dialog.values.weights[2], 9);  // unified
        EXPECT_EQ(dialog.values.high[1], 900);
        EXPECT_EQ(dialog.setup.weight[2], 9);
        // The histogram's selection moved to a quarter and a half of its range.
        Select(d, 1);
        // Sent directly in place of the histogram: the first value is the low end and the second
        // the high end, both as parts of kMinMaxFull.
        SendRegisteredMessage(&d, msgCwUpdateMinmax, WPARAM(kMinMaxFull / 4),
                              LPARAM(kMinMaxFull / 2));
        EXPECT_GT(dialog.values.low[1], 0);
        // A range taken from the histogram moves in whole steps of 256.
        EXPECT_EQ(dialog.values.low[1] % 256, 0);
        EXPECT_EQ(dialog.values.low[2], dialog.values.low[1]);
        EXPECT_EQ(dialog.setup.high[2], dialog.values.high[1]);
        // The primary's range changes the display only.
        Select(d, 0);
        SendRegisteredMessage(&d, msgCwUpdateMinmax, WPARAM(kMinMaxFull / 4), LPARAM(kMinMaxUnchanged));
        // The stored low end of the primary stays 0 and only the image window's own low end moves,
        // so the blend is not affected.
        EXPECT_EQ(dialog.values.low[0], 0);
        EXPECT_GT(window.wWindowLow, 0);
        Click(d, IDCANCEL);
        return d.result();
    });
    ScriptedUser::PromptAnswer bad;
    // The order is weight, low, high. Weight 0 is below 1 and 900 is above 100, so both faults
    // must appear in the one error box.
    bad.values = {QString("0"), QString("900"), QString("100"), std::nullopt};
    ScriptedUser::PromptAnswer good;
    good.values = {QString("9"), QString("100"), QString("900"), std::nullopt};
    // The first prompt takes the bad values, OK in the error box asks for others, and the second
    // prompt takes the good ones.
    user.AnswerPrompt(bad).AnswerMessageBox(IDOK).AnswerPrompt(good);
    dialog.DoModal();
    // The dialog, the first prompt, the error box and the second prompt, in that order.
    ASSERT_EQ(user.shown().size(), 4u);
    EXPECT_EQ(user.shown()[1].caption, "Modify the selected secondary image");
    EXPECT_EQ(user.shown()[2].caption, "Error!");
    EXPECT_EQ(user.shown()[2].text,
              "Invalid weight(0): must be within [1, 255].\nInvalid range: 900 - 100\nGive other "
              "values? ");
}
