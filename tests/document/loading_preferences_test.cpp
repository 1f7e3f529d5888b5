// " Preferences at loading ..." worked by a scripted person, and what OK changes in the document,
// its folders and the settings store.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <sys/stat.h>

#include "core/settings.h"
#include "document/BrowseForFileOrFolder.h"
#include "document/CTQPrefDlg.h"
#include "document/CTarvelDoc.h"
#include "document/engine/loading_preferences.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/temp_dir.h"

namespace {

using tq::test::TempDir;

// Works the loading preferences dialog through callbacks queued on a ScriptedUser and checks which
// edits reach the document. A callback runs while the dialog is open, finds widgets by their
// numeric object names through Child, and returns the dialog's result. Everything the person will
// answer, including boxes and folder choosers raised from within the dialog, is queued before
// EditLoadingPreferences is called. The last two tests leave the dialog out: one calls the file
// chooser directly, the other passes edited values straight to ApplyLoadingPreferences.
template <typename W>
W* Child(QDialog& dialog, const char* id) {
    W* widget = dialog.findChild<W*>(id);
    EXPECT_NE(widget, nullptr) << id;
    return widget;
}

// findChild also matches derived classes, so one lookup as QAbstractButton serves push buttons and
// check boxes alike.
void Click(QDialog& dialog, const char* id) { Child<QAbstractButton>(dialog, id)->click(); }

// Returns -1 if the dialog is still open after OK, meaning the input was refused, and otherwise
// the dialog's result.
int ClickOk(QDialog& dialog) {
    Click(dialog, "1");
    return dialog.isVisible() ? -1 : dialog.result();
}

TEST(LoadingPreferencesDialog, ResizeOptionEnablesLimitAndAveraging) {
    CTarvelDoc doc;
    // The resize option starts off, so the limit and averaging fields must be disabled until
    // "1058" is clicked.
    doc.bAlwaysDownsample = 0;
    doc.wRgbToGray = 5;
    ScriptedUser user;
    user.AnswerDialog([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), " Preferences at loading ...");
        EXPECT_EQ(Child<QComboBox>(d, "1054")->currentText(), "Luma");
        EXPECT_FALSE(Child<QLineEdit>(d, "1061")->isEnabled());
        EXPECT_FALSE(Child<QCheckBox>(d, "1062")->isEnabled());
        Click(d, "1058");
        EXPECT_TRUE(Child<QLineEdit>(d, "1061")->isEnabled());
        EXPECT_TRUE(Child<QCheckBox>(d, "1062")->isEnabled());
        // A picture is saved just when the environment variable names a folder; an ordinary run
        // writes nothing.
        if (const char* out = std::getenv("TARVEL_SCREENSHOTS"))
            d.grab().save(QString(out) + "/loading_preferences.png");
        return QDialog::Rejected;
    });
    EXPECT_EQ(doc.EditLoadingPreferences(nullptr), IDCANCEL);
    EXPECT_EQ(doc.bAlwaysDownsample, 0);  // Cancel changes nothing
}

TEST(LoadingPreferencesDialog, VoxelLimitOutsideTheRangeKeepsTheDialogOpen) {
    CTarvelDoc doc;
    doc.bAlwaysDownsample = 1;
    ScriptedUser user;
    user.AnswerDialog([](QDialog& d) {
        auto* limit = Child<QLineEdit>(d, "1061");
        // The nearest values outside the range 1 to 50000, one at each end; 50000 itself is then
        // accepted.
        for (const char* text : {"0", "50001"}) {
            limit->setText(text);
            EXPECT_EQ(ClickOk(d), -1) << text;
        }
        limit->setText("50000");
        return ClickOk(d);
    });
    // One OK for each refused value. The boxes open while ClickOk is still running inside the
    // dialog callback.
    user.AnswerMessageBox(IDOK).AnswerMessageBox(IDOK);
    EXPECT_EQ(doc.EditLoadingPreferences(nullptr), IDOK);
    // The dialog itself is entry 0, followed by the two boxes.
    ASSERT_EQ(user.shown().size(), 3u);
    EXPECT_EQ(user.shown()[1].text, "Please enter an integer between 1 and 50000.");
    EXPECT_EQ(doc.iDownsampleLimitZ, 50000);
    // The limit is kept in units of 1024 x 1024 voxels. 50000 of them are 52,428,800,000 voxels,
    // more than 32 bits hold, hence the ull.
    EXPECT_EQ(VoxelLimitOf(doc), 50000ull * 1024 * 1024);
}

TEST(LoadingPreferencesDialog, FolderButtonsShowTheChoiceAtOnceAndKeepOtherEdits) {
    TempDir dir;
    CTarvelDoc doc;
    const QString before = QString::fromStdString(LoadingPreferencesOf(doc).tempFolder);
    ScriptedUser user;
    user.AnswerDialog([&](QDialog& d) {
        auto* folder = Child<QLineEdit>(d, "1057");
        EXPECT_EQ(folder->text(), before);
        Click(d, "1065");  // a change not yet taken must survive the refresh
        const bool animate = Child<QCheckBox>(d, "1065")->isChecked();
        // The first click gets an empty answer, a cancelled chooser, and must leave the folder as
        // it was; the second gets a real folder and shows it at once.
        Click(d, "3");
        EXPECT_EQ(folder->text(), before);
        Click(d, "3");
        EXPECT_EQ(folder->text(), QString::fromStdString(dir.path().string()));
        EXPECT_EQ(Child<QCheckBox>(d, "1065")->isChecked(), animate);
        return QDialog::Rejected;
    });
    user.AnswerFolder("").AnswerFolder(QString::fromStdString(dir.path().string()));
    doc.EditLoadingPreferences(nullptr);
    EXPECT_EQ(user.shown()[1].caption, "Select a folder for temporary files");
}

TEST(LoadingPreferencesDialog, BrowseForAFile) {
    ScriptedUser user;
    user.AnswerOpenFile("").AnswerOpenFile("/data/a.bmp");
    std::string path = "/data";
    // A cancelled choice returns 1 and leaves path alone, so the second call still starts in
    // /data. A made choice returns 0 and replaces path. Without a name the chooser proposes
    // "AnyFile", and without a title "Select a file".
    EXPECT_EQ(BrowseForFileOrFolder(path, nullptr, false, nullptr), 1);
    EXPECT_EQ(path, "/data");
    EXPECT_EQ(BrowseForFileOrFolder(path, "scan.tif", false, "Pick"), 0);
    EXPECT_EQ(path, "/data/a.bmp");
    ASSERT_EQ(user.shown().size(), 2u);
    EXPECT_EQ(user.shown()[0].caption, "Select a file");
    EXPECT_EQ(user.shown()[0].text, "/data/AnyFile");
    EXPECT_EQ(user.shown()[0].details,
              (QStringList{"TIFF-Shadow Images (*.tif)", "BMP-Shadow Images (*.bmp)"}));
    EXPECT_EQ(user.shown()[1].caption, "Pick");
    EXPECT_EQ(user.shown()[1].text, "/data/scan.tif");
}

TEST(LoadingPreferences, AfterOkFoldersValuesAndStore) {
    TempDir dir;
    const std::string oldSys = dir.file("old"), newSys = dir.file("new"), temp = dir.file("tmp");
    for (const auto& f : {oldSys, newSys, temp}) std::filesystem::create_directory(f);
    // Each file covers one rule of moving the system folder: an ini file already in the new folder
    // is kept, one that is absent there is copied even with its extension in capitals, and other
    // files stay behind.
    tq::test::WriteFileBytes(oldSys + "/TQ_Annotation.ini", "old annotation");
    tq::test::WriteFileBytes(oldSys + "/Other.INI", "other");
    tq::test::WriteFileBytes(oldSys + "/notes.txt", "not copied");
    tq::test::WriteFileBytes(newSys + "/TQ_Annotation.ini", "kept");

    CTarvelDoc doc;
    doc.strSystemFolder = oldSys;
    doc.iDownsampleLimitZ = 512;
    // Starting from the document's present values means that fields not set below are applied
    // unchanged.
    LoadingPreferences v = LoadingPreferencesOf(doc);
    v.tempFolder = temp;
    v.systemFolder = newSys;
    v.resizeLarge = 0;
    v.voxelLimitMln = 3000;  // not taken while the resize option is off
    v.keepInRam = 1;
    v.rgbOption = 4;
    ApplyLoadingPreferences(doc, v);
    EXPECT_EQ(doc.strTempDir, temp + "/Tarvel");
    struct stat st;
    ASSERT_EQ(stat((temp + "/Tarvel").c_str(), &st), 0);
    // The new subfolder is open to its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    char stored[300] = {};
    ReadRegString("Tarvel", "Preferences", "Temporary directory", "", stored, 254);
    // The store holds the folder as chosen, without the added "/Tarvel"; the subfolder is added
    // when the choice is applied.
    EXPECT_EQ(std::string(stored), temp);
    EXPECT_EQ(doc.strSystemFolder, newSys);
    EXPECT_EQ(tq::test::ReadFileBytes(newSys + "/TQ_Annotation.ini"), "kept");
    EXPECT_EQ(tq::test::ReadFileBytes(newSys + "/Other.INI"), "other");
    EXPECT_FALSE(std::filesystem::exists(newSys + "/notes.txt"));
    EXPECT_EQ(doc.iDownsampleLimitZ, 512);
    EXPECT_EQ(doc.bKeepInMemory, 1);
    EXPECT_EQ(doc.wRgbToGray, 4);
    // A folder that already ends in the product name is used as it is, and shown as it is.
    v.tempFolder = dir.file("my-tarvel");
    std::filesystem::create_directory(v.tempFolder);
    ApplyLoadingPreferences(doc, v);
    EXPECT_EQ(doc.strTempDir, v.tempFolder);
    EXPECT_EQ(LoadingPreferencesOf(doc).tempFolder, v.tempFolder);
}

}  // namespace
