// The annotation dialog over a document's record and settings file, worked as a person would:
// what OK, Cancel, Load and Save as do to the record, the files and the dataset's scan log.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "document/CTarvelDoc.h"
#include "document/engine/annotation_file.h"
#include "shell/CAnnotationDlg.h"
#include "shell/CColorStatic.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/temp_dir.h"

namespace {

using tq::test::ReadFileBytes;
using tq::test::WriteFileBytes;

// Finds a control by its object name, which is the numeric id as text, and by its type. A control
// of another type counts as missing, and the id is printed with the failure.
template <class T = QPushButton>
T* Control(QDialog& d, const char* id) {
    T* c = d.findChild<T*>(QString::fromLatin1(id));
    EXPECT_NE(c, nullptr) << id;
    return c;
}

// Near the left edge: a check box takes clicks on its box and text only.
void Click(QDialog& d, const char* id) {
    // Looked up as the common base class, so one helper serves push buttons and check boxes.
    QAbstractButton* b = Control<QAbstractButton>(d, id);
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
}

// Compares raw bytes, so the pFont pointer takes part but the font behind it does not. A test that
// cares about the font has to compare doc.annotFont itself.
bool SameRecord(const AnnotationSettings& a, const AnnotationSettings& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Gives each test a document whose settings live in a temporary folder, and a scripted person to
// work the dialog. The dialog's action is queued first, then the answers to the boxes it brings
// up, in the order they appear; only then is the dialog opened.
class AnnotationDialog : public testing::Test {
protected:
    AnnotationDialog() {
        doc.strSystemFolder = dir.path().string();
        // Only the path is set and no file is written, so a test can tell from the file's
        // existence whether the dialog saved.
        doc.strAnnotationFile = dir.file("TQ_Annotation.ini");
        // The record points at the document's own font, so a font accepted in the dialog can be
        // checked in doc.annotFont.
        doc.annotSettings.pFont = &doc.annotFont;
        doc.annotSettings.bViewAnnotation = 1;
        std::strcpy(doc.annotFont.lfFaceName, "Arial");
        doc.annotFont.lfHeight = -13;
        // Red text on its automatic background, grey 230.
        doc.annotSettings.rgbText[0] = 255;
        std::memset(doc.annotSettings.rgbBack, 230, 3);
    }
    // A 2D dataset with its scan log, so remarks have somewhere to go.
    std::string OpenDataset() {
        // Sets the document's path before the log's name is derived from it, and returns that name
        // so a test can read the remarks back.
        doc.strFilePath = dir.file("tooth_rec0000.bmp");
        doc.iViewMode = kView2D;
        WriteFileBytes(doc.strFilePath, "BM");
        const std::string log = DatasetLogPath(doc.strFilePath, doc.nIndexLength);
        WriteFileBytes(log, "[System]\nScanner=Test\n");
        return log;
    }
    // The person's work in the dialog; the boxes it brings up are queued after it.
    ScriptedUser& Script(ScriptedUser::DialogAction action) {
        // Returns the scripted user so that further answers can be chained in the order they will
        // be needed.
        return user.AnswerDialog(std::move(action));
    }
    // For tests in which the dialog brings up no further boxes.
    void Run(ScriptedUser::DialogAction action) {
        Script(std::move(action));
        Open();
    }
    // The dialog has been worked and closed when this returns, so results can be checked right
    // after it.
    void Open() { OnPrefAnnotation(&doc, nullptr); }

    tq::test::TempDir dir;
    CTarvelDoc doc;
    ScriptedUser user;
};

// A light text colour gets the dark grey 20 and a dark one the light grey 230. An explicit
// background stays until UpdateBackground works it out again from the text colour, which is still
// the dark one.
TEST(ColorStatic, ContrastBackgrounds) {
    CColorStatic sample;
    sample.SetColor(0xFFFFFF);
    EXPECT_EQ(sample.crBackground, MakeColorRef(20, 20, 20));
    sample.SetColor(MakeColorRef(0, 0, 0x80));
    EXPECT_EQ(sample.crBackground, MakeColorRef(230, 230, 230));
    sample.SetBackground(0x123456);
    EXPECT_EQ(sample.crBackground, 0x123456u);
    sample.UpdateBackground();
    EXPECT_EQ(sample.crBackground, MakeColorRef(230, 230, 230));
}

// Control "1" is OK and "2" is Cancel, as in the Windows dialog codes. OK without a change must
// not even create the settings file.
TEST_F(AnnotationDialog, OkUntouchedWritesNothing) {
    OpenDataset();
    const AnnotationSettings before = doc.annotSettings;
    Run([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), " ");
        Click(d, "1");
        return d.result();
    });
    EXPECT_TRUE(SameRecord(before, doc.annotSettings));
    EXPECT_FALSE(std::filesystem::exists(doc.strAnnotationFile));
}

// Texts are cut to what the record holds: 40 letters typed for the institute come back as 31, and
// 70 for the remark as 63. The remark has to reach the dataset's log in the same cut form.
TEST_F(AnnotationDialog, ChangedTextsReachTheRecordCutAndTheRemarksTheScanLog) {
    const std::string log = OpenDataset();
    Run([](QDialog& d) {
        Click(d, "1193");
        Control<QLineEdit>(d, "1188")->setText(QString(40, 'i'));
        Control<QLineEdit>(d, "1185")->setText(QString(70, 'r'));
        Click(d, "1");
        return d.result();
    });
    EXPECT_EQ(std::string(doc.annotSettings.szInstitute), std::string(31, 'i'));
    EXPECT_EQ(std::string(doc.annotSettings.szRemark[0]), std::string(63, 'r'));
    EXPECT_TRUE(std::filesystem::exists(doc.strAnnotationFile));
    // Starts zeroed, so a remark found in it can only have come from the log.
    AnnotationSettings fromLog{};
    ReadRemarks(log, fromLog);
    EXPECT_EQ(std::string(fromLog.szRemark[0]), std::string(63, 'r'));
}

// Checking either box clears the other, tried in both directions. The background sample "1198" is
// visible only while the user background is checked.
TEST_F(AnnotationDialog, BackgroundChecksExcludeEachOther) {
    Run([](QDialog& d) {
        auto* user = Control<QCheckBox>(d, "1068");
        auto* transparent = Control<QCheckBox>(d, "1067");
        auto* back = Control<CColorStatic>(d, "1198");
        Click(d, "1068");
        EXPECT_TRUE(user->isChecked());
        EXPECT_TRUE(back->isVisible());
        Click(d, "1067");
        EXPECT_TRUE(transparent->isChecked());
        EXPECT_FALSE(user->isChecked());
        EXPECT_FALSE(back->isVisible());
        Click(d, "1068");
        EXPECT_FALSE(transparent->isChecked());
        // A picture is written only when the environment names a folder for it; the checks do not
        // depend on it.
        if (const char* out = std::getenv("TARVEL_SCREENSHOTS"))
            d.grab().save(QString(out) + "/annotation.png");
        return int(QDialog::Rejected);
    });
}

// The first Cancel is answered No and leaves the dialog up, the second Yes and closes it. The
// changes stay in the dialog until OK, so the record is untouched.
TEST_F(AnnotationDialog, CancelAfterAClickAsksAndNoKeepsTheDialog) {
    const AnnotationSettings before = doc.annotSettings;
    Script([](QDialog& d) {
        Click(d, "1195");
        Click(d, "2");
        EXPECT_TRUE(d.isVisible());
        Click(d, "2");
        EXPECT_FALSE(d.isVisible());
        return d.result();
    })
        .AnswerMessageBox(IDNO)
        .AnswerMessageBox(IDYES);
    Open();
    // Entry 0 is the dialog itself; the two questions follow as entries 1 and 2.
    ASSERT_GE(user.shown().size(), 3u);
    EXPECT_EQ(user.shown()[1].caption, "Attention!");
    EXPECT_EQ(user.shown()[1].text,
              "There might be unsaved modifications. \nDiscard them and exit?");
    EXPECT_TRUE(SameRecord(before, doc.annotSettings));
}

// Saving takes effect at once: the document's file name changes although the dialog is then left
// as rejected. The shown entries are the dialog, the first file choice, the retry question, the
// second file choice and the confirmation.
TEST_F(AnnotationDialog, SaveAsRetriesForIniAndCopiesOverTheDefaultFile) {
    const std::string chosen = dir.file("mine.ini");
    Script([](QDialog& d) {
        Click(d, "1200");
        EXPECT_EQ(Control<QLineEdit>(d, "1194")->text(), "mine.ini");
        return int(QDialog::Rejected);
    })
        .AnswerSaveFile(QString::fromStdString(dir.file("mine.txt")))
        .AnswerMessageBox(IDYES)
        .AnswerSaveFile(QString::fromStdString(chosen))
        .AnswerMessageBox(IDOK);
    Open();
    ASSERT_EQ(user.shown().size(), 5u);
    EXPECT_EQ(user.shown()[2].text, "Please select a file name with ini as extension. Try again?");
    EXPECT_EQ(user.shown()[4].text,
              "Current settings will be saved in the selected file.\n The settings will also be "
              "copied to the "
              "system folder.\n\nContinue?\n");
    EXPECT_EQ(doc.strAnnotationFile, chosen);
    // Checked first, so that two empty reads cannot pass for a copy.
    ASSERT_FALSE(ReadFileBytes(chosen).empty());
    EXPECT_EQ(ReadFileBytes(dir.file("TQ_Annotation.ini")), ReadFileBytes(chosen));
}

// The first load names the current file in capitals, so the comparison of paths has to ignore
// case. The second names a file without the expected section, which must change neither the record
// nor the file name.
TEST_F(AnnotationDialog, LoadingTheCurrentFileDoesNothingAndAFailedLoadKeepsTheRecord) {
    std::string message;
    ASSERT_TRUE(doc.SaveAnnotationSettings(message, nullptr, 0)) << message;
    const std::string bad = dir.file("other.ini");
    WriteFileBytes(bad, "[Something else]\nkey=1\n");
    const AnnotationSettings before = doc.annotSettings;
    const std::string file = doc.strAnnotationFile;
    Script([](QDialog& d) {
        Click(d, "1199");
        Click(d, "1199");
        return int(QDialog::Rejected);
    })
        .AnswerOpenFile(QString::fromStdString(doc.strAnnotationFile).toUpper())
        .AnswerOpenFile(QString::fromStdString(bad))
        .AnswerMessageBox(IDOK);
    Open();
    // The dialog, two file choices and one warning. A fifth entry would mean that loading the
    // current file had also brought up a box.
    ASSERT_EQ(user.shown().size(), 4u);
    EXPECT_EQ(user.shown()[3].caption, "Warning!");
    EXPECT_TRUE(
        user.shown()[3].text.endsWith("\nFailed loading. Previous setting is not altered."));
    EXPECT_TRUE(SameRecord(before, doc.annotSettings));
    EXPECT_EQ(doc.strAnnotationFile, file);
}

TEST_F(AnnotationDialog, SamplesAskForColourAndFont) {
    FontChoice picked;
    std::strcpy(picked.font.lfFaceName, "Courier");
    picked.font.lfHeight = -20;
    // The red part is the low byte, so 0x0000FF arrives as 255 in rgbText[0]; likewise 0x00FF00
    // below arrives as 255 in rgbBack[1].
    picked.color = 0x0000FF;
    Script([](QDialog& d) {
        QTest::mouseClick(Control<CColorStatic>(d, "1196"), Qt::LeftButton);
        // The background sample is hidden until this box is checked, so the click comes before the
        // one on the sample.
        Click(d, "1068");
        QTest::mouseClick(Control<CColorStatic>(d, "1198"), Qt::LeftButton);
        Click(d, "1");
        return d.result();
    })
        .AnswerFont(picked)
        .AnswerColor(0x00FF00);
    Open();
    ASSERT_EQ(user.shown().size(), 3u);
    EXPECT_EQ(user.shown()[1].kind, ScriptedUser::Kind::Font);
    EXPECT_STREQ(user.shown()[1].font.lfFaceName, "Arial");
    EXPECT_EQ(user.shown()[2].type,
              MakeColorRef(230, 230, 230));  // the back sample took the text's contrast
    EXPECT_TRUE(LogFontEquals(doc.annotFont, picked.font));
    EXPECT_EQ(doc.annotSettings.rgbText[0], 255);
    EXPECT_EQ(doc.annotSettings.rgbBack[1], 255);
}

}  // namespace
