// Advanced > "Rename/Copy Dataset" and Actions > "Rename/Copy/Shift Dataset" through the real
// frame, the prompts and the dialog answered by the scripted person, over series on disk.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "document/CTarvelDoc.h"
#include "formats/file_names.h"
#include "formats/tif_file.h"
#include "platform/c_locale.h"
#include "platform/dialog_codes.h"
#include "shell/CMainFrame.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/text_fit.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Prompt = ScriptedUser::PromptAnswer;

// A 2 x 2 8-bit TIFF whose first pixel is `value`, so copies can be told apart.
void WriteImage(const std::string& path, uint8_t value) {
    const uint8_t pixels[4] = {value, 0, 0, 0};
    int error = 0;
    ASSERT_TRUE(WriteTif(path.c_str(), pixels, 1, 2, 2, 10, 10, 0, nullptr, nullptr, nullptr,
                         &error, nullptr, 0, 0, 0, nullptr))
        << path;
}

// Answers the output prompt: the digit count, the shift added to the sequence numbers, and the
// check box that chooses renaming over copying.
Prompt Output(const char* digits, const char* shift, bool rename = false) {
    Prompt p;
    p.values[0] = digits;
    p.values[1] = shift;
    p.checks[0] = rename;
    return p;
}

// The tests write small images and then describe the dataset to the document by hand instead of
// loading it. The description can therefore differ from what is on disk, which is how the misread
// and sparse series below are set up.
class RenameCopyTest : public ::testing::Test {
protected:
    // The document as an opened series of `count` files from `first` by `step` shows it.
    void Describe(const std::string& file, int digits, int first, int step, int count,
                  int lastFound) {
        doc.strFilePath = folder.file(file);
        doc.nIndexLength = static_cast<uint8_t>(digits);
        doc.iViewMode = kView2D;
        doc.dsInfo.iType = DatasetKind::CrossSections;
        doc.dsInfo.iFirstSeq = first;
        doc.dsInfo.iSeqStep = step;
        doc.dsInfo.iTotalSeq = count;
        doc.dsInfo.iFirstFound = first;
        // Passed on its own, not derived. For a regular series it is first + (count - 1) * step,
        // such as 0 + 99 * 100 = 9900.
        doc.dsInfo.iLastFound = lastFound;
    }
    // A box that never appeared gives an empty text, so the comparison fails instead of reading
    // past the end of the list.
    std::string Text(const ScriptedUser& user, size_t i) const {
        return i < user.shown().size() ? user.shown()[i].text.toStdString() : "";
    }

    // Declared in this order so that the frame is destroyed before the document it points to.
    tq::test::TempDir folder;
    CTarvelDoc doc;
    CMainFrame frame{&doc};
};

TEST_F(RenameCopyTest, FourPlusDatasetIsCopiedToEightDigitsAfterFourAreRefused) {
    // "%04d" pads to at least four digits, so the names run from scan0000 to scan9900 and then go
    // on with five digits, scan10000 to scan10400: 105 files in all.
    for (int n = 0; n <= 10400; n += 100)
        WriteImage(folder.file(FormatC("scan%04d.tif", n)), static_cast<uint8_t>(n / 100));
    // The document knows only the four-digit part, 100 files up to 9900. The command has to find
    // the five-digit files itself.
    Describe("scan0000.tif", 4, 0, 100, 100, 9900);
    ScriptedUser user;
    // The answers follow the boxes in order: the notice about the dataset, the prompt with 4
    // digits, its refusal, the prompt with 8 digits, the destination and the result. The indexes
    // into the shown boxes below count the same way.
    user.AnswerMessageBox(IDOK)
        .AnswerPrompt(Output("4", "0"))
        .AnswerMessageBox(IDOK)
        .AnswerPrompt(Output("8", "0"))
        .AnswerOpenFile(QString::fromStdString(folder.file("new")))
        .AnswerMessageBox(IDOK);
    ASSERT_TRUE(frame.RunCommand(CMainFrame::ID_RENAME_COPY_DATASET));
    EXPECT_NE(Text(user, 0).find("\nThe current dataset is a 4+ digit dataset from 0 to 10400 "
                                 "with step 100, \nIt is not correctly recognized"),
              std::string::npos);
    EXPECT_EQ(user.shown()[1].caption, "Rename/copy/shift the current dataset");
    EXPECT_EQ(Text(user, 1), "Current prefix: scan, sequence: 4+");
    // The last number, 10400, does not fit in four digits, so the prompt has to come back.
    EXPECT_EQ(Text(user, 2).substr(0, 70),
              "With given shift and output digit, the last sequence(s) cann't be cont");
    EXPECT_EQ(Text(user, 5).substr(0, 24), "Done between file 0 and ");
    for (int n = 0; n <= 10400; n += 100) {
        // The destination "new" gets an underscore before the number. The number keeps its value
        // and is only padded to eight digits.
        const std::string copy = folder.file(FormatC("new_%08d.tif", n));
        ASSERT_TRUE(fs::exists(copy)) << n;
        EXPECT_EQ(fs::file_size(copy), fs::file_size(folder.file(FormatC("scan%04d.tif", n))));
    }
}

TEST_F(RenameCopyTest, FourPlusDatasetOpenedFromItsFiveDigitPartIsCountedWhole) {
    // The 5-digit part starts at 10100, so the probe must be stepped down past 10000.
    for (int n = 0; n <= 10400; n += 100)
        if (n != 10000) WriteImage(folder.file(FormatC("scan%04d.tif", n)), 0);
    Describe("scan10100.tif", 5, 10100, 100, 4, 10400);
    ScriptedUser user;
    // Cancelling the notice ends the command, so its text is all that is tested here.
    user.AnswerMessageBox(IDCANCEL);
    ASSERT_TRUE(frame.RunCommand(CMainFrame::ID_RENAME_COPY_DATASET));
    // Without number 10000 there are 100 + 4 = 104 files, and the reported end is (104 - 1) * 100
    // = 10300.
    EXPECT_NE(Text(user, 0).find("4+ digit dataset from 0 to 10300 with step 100"),
              std::string::npos)
        << Text(user, 0);
}

TEST_F(RenameCopyTest, DatasetDeclaredUnpaddedIsCopiedFromItsUnpaddedNames) {
    // The range crosses from 9 to 10, so the unpadded names change length within the series.
    for (int n = 8; n <= 11; ++n) WriteImage(folder.file(FormatC("img%d.tif", n)), uint8_t(n));
    Describe("img8.tif", 0, 8, 1, 4, 11);
    Prompt numbering;
    // The values are the digit count (0 for unpadded), the first number, the last number and the
    // step, matching the files written above.
    numbering.values = {QString("0"), QString("8"), QString("11"), QString("1")};
    numbering.checks[0] = false;
    ScriptedUser user;
    user.AnswerPrompt(numbering)
        .AnswerMessageBox(IDOK)
        .AnswerPrompt(Output("4", "0"))
        .AnswerOpenFile(QString::fromStdString(folder.file("pad")))
        .AnswerMessageBox(IDOK);
    ASSERT_TRUE(frame.RunCommand(CMainFrame::ID_RENAME_COPY_DATASET));
    EXPECT_EQ(user.shown()[0].caption, "The sequence in current dataset is not standard. ");
    EXPECT_EQ(Text(user, 2), "Current prefix: img, no zero-padding in sequence number");
    // The chooser starts from the source's own prefix in its own folder.
    EXPECT_EQ(Text(user, 3), folder.file("img"));
    // Each image has its number as first pixel, so comparing the bytes also catches a copy made
    // from the wrong source.
    for (int n = 8; n <= 11; ++n)
        EXPECT_EQ(tq::test::ReadFileBytes(folder.file(FormatC("pad_%04d.tif", n))),
                  tq::test::ReadFileBytes(folder.file(FormatC("img%d.tif", n))))
            << n;
}

TEST_F(RenameCopyTest, CommandsSitInTheirMenusAndFollowTheViewMode) {
    auto texts = [](const QMenu* menu) {
        QStringList items;
        for (const QAction* action : menu->actions()) items << action->text();
        return items;
    };
    const QMenu* actions = frame.menuBar()->actions()[0]->menu();
    EXPECT_TRUE(texts(actions).contains("Rename/Copy/Shift Dataset"));
    ScriptedUser user;
    user.AnswerMessageBox(IDOK);
    frame.RunCommand(CMainFrame::ID_ENGINEERING_MODE);
    // Looked up by its title after the mode switch, so its place in the menu bar does not matter.
    const QMenu* advanced = nullptr;
    for (const QAction* popup : frame.menuBar()->actions())
        if (popup->text() == "Advanced") advanced = popup->menu();
    ASSERT_NE(advanced, nullptr);
    EXPECT_TRUE(texts(advanced).contains("Save As Raw Data"));
    EXPECT_TRUE(texts(advanced).contains("Rename/Copy Dataset"));

    struct Case {
        const char* path;
        int mode;
        bool enabled;
    };
    // The command needs a path long enough for a name and extension, so "a.ti" with its four
    // characters is refused, and it needs the 2D or the 3D view; modes 4 and 5 disable it even
    // with a good path.
    for (const Case& c :
         {Case{"a.tif", kView2D, true}, Case{"a.ti", kView2D, false}, Case{"a.tif", 4, false},
          Case{"a.tif", 5, false}, Case{"a.tif", kView3D, true}}) {
        // Only the document's fields are changed; UpdateCommand works the state out anew from them
        // on each call.
        doc.strFilePath = c.path;
        doc.iViewMode = c.mode;
        CommandState state;
        ASSERT_TRUE(frame.UpdateCommand(CMainFrame::ID_RENAME_COPY_SHIFT_DATASET, state));
        EXPECT_EQ(state.enabled, c.enabled) << c.path << " " << c.mode;
    }
}

TEST_F(RenameCopyTest, NegativeStartAsksAndTheOwnPrefixIsRefused) {
    for (int n = 0; n < 6; ++n) WriteImage(folder.file(FormatC("s_%04d.tif", n)), uint8_t(n));
    Describe("s_0000.tif", 4, 0, 1, 6, 5);
    ScriptedUser user;
    // The answers lead through both refusals: a shift of -5 is declined at the question, the
    // prompt returns and 0 is accepted, then two destinations are turned down before the chooser
    // is cancelled.
    user.AnswerMessageBox(IDOK)
        .AnswerPrompt(Output("8", "-5"))
        .AnswerMessageBox(IDNO)
        .AnswerPrompt(Output("8", "0"))
        .AnswerOpenFile(QString::fromStdString(folder.file("s")))
        .AnswerMessageBox(IDOK)
        .AnswerOpenFile(QString::fromStdString(folder.file("S_")))
        .AnswerMessageBox(IDOK)
        .AnswerOpenFile(QString());
    ASSERT_TRUE(frame.RunCommand(CMainFrame::ID_RENAME_COPY_DATASET));
    // A shift of -5 would turn numbers 0 to 4 into -5 to -1, so five of the six files have no
    // valid new number.
    EXPECT_EQ(Text(user, 2),
              "With given shift, start sequence would be negative: the first 5 "
              "file(s) will be lost.\nDo you want to continue?");
    // The low four bits of a message box type hold its set of buttons; the mask drops the icon and
    // other flags.
    EXPECT_EQ(user.shown()[2].type & 0xF, uint32_t(MB_YESNO));
    EXPECT_EQ(Text(user, 4), folder.file("s_"));
    // "s" gets an underscore and becomes "s_", the source's own prefix.
    EXPECT_EQ(Text(user, 5).substr(0, 43), "Please specify a different prefix or folder");
    // "S_" differs from the source only in case and is refused as well, since some file systems
    // treat the two as one name.
    EXPECT_EQ(Text(user, 7).substr(0, 43), "Please specify a different prefix or folder");
    // Still the six source files: nothing was copied and no folder was made.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 6);
}

// The dialog's controls by their ids.
template <typename T>
T* Control(QDialog& dialog, int id) {
    // The dialog's widgets carry their numeric id as object name; findChild returns null if the id
    // or the widget type does not match.
    return dialog.findChild<T*>(QString::number(id));
}

void Type(QDialog& dialog, int id, const QString& text) {
    QLineEdit* edit = Control<QLineEdit>(dialog, id);
    edit->setText(text);
    // setText() does not emit editingFinished, so it is emitted here as if the person had left the
    // field.
    emit edit->editingFinished();
}

TEST_F(RenameCopyTest, DialogDescribesTheDatasetAndCopiesItShifted) {
    // Only 12 files exist, 0 to 550 in steps of 50, while the document claims 600 with step 1. The
    // copy therefore has to pass over the missing numbers.
    for (int n = 0; n < 600; n += 50) WriteImage(folder.file(FormatC("abc%04d.tif", n)), 1);
    Describe("abc0000.tif", 4, 0, 1, 600, 599);
    ScriptedUser user;
    // Collected while the dialog is open and compared after the command returns, because the
    // widgets belong to the dialog.
    std::vector<QString> lines;
    int digitsAfter9400 = 0;
    user.AnswerDialog([&](QDialog& dialog) {
            QListWidget* list = Control<QListWidget>(dialog, 1222);
            for (int i = 0; i < list->count(); ++i) lines.push_back(list->item(i)->text());
            EXPECT_EQ(tq::test::TextsThatDoNotFit(dialog), std::vector<std::string>{});
            // With this variable set to a folder, the test also leaves a picture of the dialog
            // there; without it nothing is saved.
            if (const char* out = std::getenv("TARVEL_SCREENSHOTS"))
                dialog.grab().save(QString(out) + "/rename_dataset.png");
            // 599 + 9400 = 9999 is the largest number that four digits can hold, so the digit
            // choice must stay at index 0.
            Type(dialog, 1225, "9400");
            digitsAfter9400 = Control<QComboBox>(dialog, 1054)->currentIndex();
            // 599 + 9500 = 10099 needs a fifth digit, which brings up the box about switching to
            // eight digits.
            Type(dialog, 1225, "9500");
            Type(dialog, 1224, "  xyz  ");
            // A blank prefix must not replace the good one. The copies below are named "xyz",
            // which also shows that the spaces typed around it were dropped.
            Type(dialog, 1224, "   ");
            Control<QPushButton>(dialog, 1)->click();
            return dialog.result();
        })
        .AnswerMessageBox(IDOK)   // the switch to 8 digits
        .AnswerMessageBox(IDOK);  // the copy's result
    ASSERT_TRUE(frame.RunCommand(CMainFrame::ID_RENAME_COPY_SHIFT_DATASET));
    const std::string dir = folder.path().string();
    const std::vector<QString> expected = {QString::fromStdString("Input folder:      " + dir),
                                           "Input prefix:      abc", "Input format:     tif",
                                           "File digit:            4 (e.g., 0006)",
                                           "File sequence:   [0, 599], step: 1"};
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(digitsAfter9400, 0);
    EXPECT_EQ(Text(user, 1).substr(0, 45), "Current file digit is not sufficient for the ");
    EXPECT_TRUE(fs::is_directory(folder.file("Renamed")));
    // The source number plus the shift, padded to eight digits: abc0050.tif becomes
    // xyz00009550.tif. Unlike the other command, the dialog puts no underscore after the prefix.
    for (int n = 0; n < 600; n += 50)
        EXPECT_TRUE(fs::exists(folder.file(FormatC("Renamed/xyz%08d.tif", n + 9500)))) << n;
}

TEST_F(RenameCopyTest, DialogRefusesStemsThatMeetTheSourceAndRemovesNothing) {
    for (int n = 0; n < 20; ++n) WriteImage(folder.file(FormatC("scan%08d.tif", n)), uint8_t(n));
    // Shares the source's prefix without being one of its images, so a clearing of files by prefix
    // would take it too.
    WriteImage(folder.file("scan.log"), 0);
    Describe("scan00000000.tif", 8, 0, 1, 20, 19);
    const auto before = fs::file_size(folder.file("scan00000007.tif"));
    ScriptedUser user;
    user.AnswerDialog([&](QDialog& dialog) {
            // This button opens the file chooser, whose answer moves the output from the Renamed
            // folder into the source folder. Only then can the output names meet the source names.
            Control<QPushButton>(dialog, 1083)->click();
            // Equal to the source prefix except for case, and refused.
            Type(dialog, 1224, "SCAN");
            Control<QPushButton>(dialog, 1)->click();
            // Four digits after "scan0000" spell the sources' own names.
            Type(dialog, 1224, "scan0000");
            Control<QComboBox>(dialog, 1054)->setCurrentIndex(0);
            // Setting the index in code does not emit activated, so it is emitted by hand to let
            // the dialog take up the four-digit choice.
            emit Control<QComboBox>(dialog, 1054)->activated(0);
            Control<QPushButton>(dialog, 1)->click();
            // A refused OK leaves the dialog open for a correction, so the test has to close it
            // itself.
            EXPECT_TRUE(dialog.isVisible());
            dialog.reject();
            return dialog.result();
        })
        .AnswerOpenFile(QString::fromStdString(folder.file("AnyFile")))
        .AnswerMessageBox(IDOK)
        .AnswerMessageBox(IDOK);
    ASSERT_TRUE(frame.RunCommand(CMainFrame::ID_RENAME_COPY_SHIFT_DATASET));
    const char* identical =
        "Input and output filenames are identical.\nThis will cause file "
        "corruption.\nPlease modify either output folder or prefix.";
    EXPECT_EQ(Text(user, 1), folder.path().string() + "/Renamed/AnyFile");
    EXPECT_EQ(Text(user, 2), identical);
    EXPECT_EQ(Text(user, 3), identical);
    for (int n = 0; n < 20; ++n)
        EXPECT_TRUE(fs::exists(folder.file(FormatC("scan%08d.tif", n)))) << n;
    // The unchanged size shows that the source was not opened for writing and cut short.
    EXPECT_EQ(fs::file_size(folder.file("scan00000007.tif")), before);
    EXPECT_TRUE(fs::exists(folder.file("scan.log")));
}

TEST_F(RenameCopyTest, DialogCopiesEveryGateUnderItsStampWithOneResultBox) {
    // The stamp between the tildes holds the gate in two digits and then 04, the number of gates:
    // 4 gates with 3 images each.
    for (int g = 0; g < 4; ++g)
        for (int n = 0; n < 3; ++n)
            WriteImage(folder.file(FormatC("g~#%02d04~%04d.tif", g, n)), uint8_t(g));
    Describe("g~#0004~0000.tif", 4, 0, 1, 3, 2);
    // The description above covers the three images of gate 0; this count tells the command that
    // there are three more gates to copy.
    doc.nBins = 4;
    // A stale gate-stamped file of the destination prefix goes with the clearing.
    fs::create_directory(folder.file("Renamed"));
    // Number 7 is beyond the copied 0 to 2, so no copy overwrites this file; only the clearing can
    // remove it.
    WriteImage(folder.file("Renamed/g~#0104~0007.tif"), 9);
    ScriptedUser user;
    user.AnswerDialog([&](QDialog& dialog) {
            Control<QPushButton>(dialog, 1)->click();
            return dialog.result();
        })
        .AnswerMessageBox(IDOK)
        .AnswerMessageBox(IDOK);
    ASSERT_TRUE(frame.RunCommand(CMainFrame::ID_RENAME_COPY_SHIFT_DATASET));
    // The dialog, the question about the files found, and one result box for all four gates
    // together.
    EXPECT_EQ(user.shown().size(), 3u);
    EXPECT_EQ(Text(user, 1).substr(0, 58),
              "Files with same prefix in the destination folder are found");
    EXPECT_FALSE(fs::exists(folder.file("Renamed/g~#0104~0007.tif")));
    for (int g = 0; g < 4; ++g)
        for (int n = 0; n < 3; ++n)
            EXPECT_TRUE(fs::exists(folder.file(FormatC("Renamed/g~#%02d04~%04d.tif", g, n))))
                << g << n;
}

}  // namespace
