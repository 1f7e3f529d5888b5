// The save front end as a person meets it: the warning before a save, the chooser with the
// prefix-clash check and its deletion, and the notes on the grey values.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "document/CTarvelDoc.h"
#include "document/engine/file_type_index.h"
#include "platform/c_locale.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/temp_dir.h"

namespace {

using tq::test::TempDir;

// The tests call the document's save questions with scripted answers and compare what the person
// was shown with what is left on disk. Answers are queued on ScriptedUser in the order the windows
// come up, and shown() keeps that order, so with AskSaveImageFiles index 0 is the file chooser and
// index 1 the first message box. Files made here hold a single byte, since the clash check and the
// deletion are exercised through file names and not through image content.
void Touch(const std::string& path) { std::ofstream(path) << "x"; }

QString Q(const std::string& s) { return QString::fromStdString(s); }

TEST(SaveFrontEnd, ConfirmsOnlyStatesThatChangeTheSave) {
    CTarvelDoc doc;
    doc.iViewMode = kView3D;
    // With all 10 of 10 slices loaded and no filter there is nothing to ask. The result is 1, and
    // the -1 in smoothing is still overwritten with 0.
    doc.nVolSlices = doc.nVolSlicesTotal = 10;
    int smoothing = -1;
    {
        ScriptedUser user;
        EXPECT_EQ(doc.ConfirmSaveConditions(&smoothing), 1);
        EXPECT_EQ(smoothing, 0);
    }
    doc.bDisplayFilter = 1;
    // Two conditions, 7 of 10 slices and the filter, are joined in one box. The smoothing flag is
    // reported even though the answer No makes the call return 0.
    doc.nVolSlices = 7;
    ScriptedUser user;
    user.AnswerMessageBox(IDNO);
    EXPECT_EQ(doc.ConfirmSaveConditions(&smoothing), 0);
    EXPECT_EQ(smoothing, 1);
    ASSERT_EQ(user.shown().size(), 1u);
    EXPECT_EQ(user.shown()[0].caption, "Attention");
    EXPECT_EQ(user.shown()[0].text,
              "\nSmoothing option is ON. \nDataset is not completely loaded: part of the image "
              "will be missing.\nDo you want to continue?");
}

TEST(SaveFrontEnd, OlderSeriesUnderThePrefixIsListedAndDeletedOnYes) {
    TempDir dir;
    for (int i = 0; i < 100; ++i) Touch(dir.file(FormatC("scan%04d.png", i)));
    Touch(dir.file("scan.log"));
    Touch(dir.file("scan_spr.bmp"));
    Touch(dir.file("other0001.png"));
    CTarvelDoc doc;
    ScriptedUser user;
    // The number is cut from the chosen name, so scan0012.png means the prefix "scan" and the path
    // comes back as scan.png. The whole series 0 to 99 then counts as a clash, not just file 12.
    user.AnswerSaveFile(Q(dir.file("scan0012.png"))).AnswerMessageBox(IDYES);
    std::string path = dir.file("start.png");
    ASSERT_EQ(doc.AskSaveImageFiles("Save as", path, kFilePng, 1, 1, 0, 1, 0), 1);
    EXPECT_EQ(path, dir.file("scan.png"));
    ASSERT_EQ(user.shown().size(), 2u);
    EXPECT_EQ(user.shown()[0].details,
              QStringList({"(8-bit)BMP (*.bmp)", "(8-bit)JPG (*.jpg)", "(8-bit)PNG (*.png)"}));
    EXPECT_EQ(user.shown()[1].text,
              "Files exist with given prefix (using the same prefix as input may cause loss of "
              "data): \n100 png files from 0 to 99\n*.log configuration file\n\nDelete all of "
              "them?");
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        left.push_back(e.path().filename());
    // scan_spr.bmp goes with the series although the question names only the png files and the
    // log. other0001.png has another prefix and stays.
    EXPECT_EQ(left, std::vector<std::string>{"other0001.png"});
}

TEST(SaveFrontEnd, EightDigitSeriesUnderThePrefixIsFoundToo) {
    TempDir dir;
    for (int i = 1; i <= 3; ++i) Touch(dir.file(FormatC("scan%08d.tif", i)));
    CTarvelDoc doc;
    // The names carry eight digits, matching this index length. They are tif files while png is
    // being saved, so the check is not limited to the format of the new files.
    doc.nIndexLength = 8;
    ScriptedUser user;
    // Answering No brings the chooser back instead of ending the save. The empty file name then
    // cancels it, which makes three windows and the result 0.
    user.AnswerSaveFile(Q(dir.file("scan.png"))).AnswerMessageBox(IDNO).AnswerSaveFile({});
    std::string path;
    EXPECT_EQ(doc.AskSaveImageFiles("Save as", path, kFilePng, 1, 1, 0, 1, 0), 0);
    ASSERT_EQ(user.shown().size(), 3u);
    EXPECT_NE(user.shown()[1].text.indexOf("3 tif files from 1 to 3\n"), -1)
        << user.shown()[1].text.toStdString();
    EXPECT_TRUE(std::filesystem::exists(dir.file("scan00000002.tif")));
}

TEST(SaveFrontEnd, TheLoadedDatasetsOwnPrefixIsRefused) {
    TempDir dir;
    for (int i = 0; i < 3; ++i) Touch(dir.file(FormatC("Scan%04d.png", i)));
    Touch(dir.file("Scan.log"));
    CTarvelDoc doc;
    doc.strFilePath = dir.file("Scan0000.png");
    ScriptedUser user;
    // Through a link to the same folder and in other letter case: still the source.
    std::filesystem::create_directory_symlink(dir.path(), dir.path().string() + "-link");
    user.AnswerSaveFile(Q(dir.path().string() + "-link/scan0001.png"))
        .AnswerMessageBox(IDOK)
        .AnswerSaveFile({});
    std::string path;
    EXPECT_EQ(doc.AskSaveImageFiles("Save as", path, kFilePng, 1, 1, 0, 1, 0), 0);
    // The link lies beside the temporary folder, not inside it, so it is removed by hand. remove()
    // takes away the link itself and leaves its target, whose files are checked below.
    std::filesystem::remove(dir.path().string() + "-link");
    ASSERT_EQ(user.shown().size(), 3u);
    EXPECT_EQ(user.shown()[1].text,
              "The chosen prefix is that of the loaded dataset. Please choose a different "
              "prefix.");
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(std::filesystem::exists(dir.file(FormatC("Scan%04d.png", i))));
}

// A refused request removes nothing; a range removes its numbers only; a negative bound takes
// every number, with the log and the companions when asked.
TEST(SaveFrontEnd, DeleteDatasetFilesByRangeAndCompanions) {
    struct Case {
        int first, last, log, companions, result;
        std::vector<std::string> left;
    };
    // Kept in sorted order, because the names found on disk are sorted before they are compared
    // with it.
    const std::vector<std::string> all = {"scan.log", "scan0003.png", "scan0007.png",
                                          "scan0012.png", "scan_spr.bmp"};
    // First 10 above last 5 is refused with -1. The range 5 to 10 takes only number 7 and, with
    // both flags 0, leaves the log and the companion. In {-1, 5} the negative first bound cancels
    // the upper one too, so number 12 also goes. The last case keeps scan_spr.bmp because its
    // companions flag is 0.
    const Case cases[] = {
        {10, 5, 1, 1, -1, all},
        {5, 10, 0, 0, 1, {"scan.log", "scan0003.png", "scan0012.png", "scan_spr.bmp"}},
        {-1, 5, 1, 1, 1, {}},
        {-1, -1, 1, 0, 1, {"scan_spr.bmp"}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        for (const std::string& name : all) Touch(dir.file(name));
        CTarvelDoc doc;
        EXPECT_EQ(doc.DeleteDatasetFiles(dir.file("scan").c_str(), "png", c.log, c.companions,
                                         c.first, c.last, 4, nullptr),
                  c.result)
            << c.first << ".." << c.last;
        std::vector<std::string> left;
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            left.push_back(e.path().filename());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, c.left) << c.first << ".." << c.last;
    }
    CTarvelDoc doc;
    // A null extension is refused with -1, like a reversed range.
    EXPECT_EQ(doc.DeleteDatasetFiles("scan", nullptr, 1, 1, -1, -1, 4, nullptr), -1);
}

// Root removes files from a read-only folder; an immutable file refuses even root.
bool MakeImmutable(const std::string& path, bool on) {
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    int flags = 0;
    // The present flags are read first so that only the immutable bit changes. If the read fails,
    // the write is skipped and false is returned, which the test turns into a skip.
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return done;
}

TEST(SaveFrontEnd, AFileThatCannotBeRemovedEndsTheSaveWithTheCause) {
    TempDir dir;
    for (int i = 0; i < 3; ++i) Touch(dir.file(FormatC("old%04d.bmp", i)));
    const bool root = geteuid() == 0;
    if (root && !MakeImmutable(dir.file("old0000.bmp"), true))
        GTEST_SKIP() << "no immutable files here";
    // Removing a file needs write permission on its folder, so mode 0555 is enough to block an
    // ordinary user. Root ignores the mode and needs the immutable flag instead.
    if (!root) chmod(dir.path().c_str(), 0555);
    CTarvelDoc doc;
    ScriptedUser user;
    user.AnswerSaveFile(Q(dir.file("old.bmp"))).AnswerMessageBox(IDYES).AnswerMessageBox(IDOK);
    std::string path;
    EXPECT_EQ(doc.AskSaveImageFiles("Save as", path, kFileBmp, 1, 1, 0, 1, 0), 0);
    // The protection is lifted before the first ASSERT, since an early return from there would
    // leave files behind that cannot be deleted.
    if (root)
        MakeImmutable(dir.file("old0000.bmp"), false);
    else
        chmod(dir.path().c_str(), 0755);
    ASSERT_EQ(user.shown().size(), 3u);
    EXPECT_EQ(user.shown()[2].caption, "Error!");
    EXPECT_EQ(user.shown()[2].text, Q("Failed to delete " + dir.file("old0000.bmp") +
                                      ". \nPossible reason: access denied"));
    // In the root run only old0000.bmp is protected. That the other two survive as well shows that
    // the deletion ends at the first failure.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(std::filesystem::exists(dir.file(FormatC("old%04d.bmp", i))));
}

// The chosen file's format decides the range note; the gamma note needs a gamma other than 50.
TEST(SaveFrontEnd, NotesOnTheGreyValuesAskBeforeTheSave) {
    struct Case {
        const char* file;
        int dataKind;
        float windowMax;
        int gammaPercent;
        const char* note;  // empty: no question
    };
    // The first two cases differ only in the chosen extension: window 1000 to 5000 maps to 65535
    // for .tif and to 255 for .png, although kFilePng is passed in both. The last two have the
    // full window, so no range note appears and the gamma value alone decides.
    const Case cases[] = {
        {"out.tif", 2, 5000, 50,
         "Data dynamic range will be modified according to the view options: [1000, 5000] "
         "--> [0, 65535]\n"},
        {"out.png", 2, 5000, 50,
         "Data dynamic range will be modified according to the view options: [1000, 5000] "
         "--> [0, 255]\n"},
        {"out.png", 1, 65535, 25, "Non-linear color LUT (gamma,  2.0) will be IGNORED to data."},
        {"out.png", 1, 65535, 50, ""},
    };
    for (const Case& c : cases) {
        TempDir dir;
        CTarvelDoc doc;
        doc.iViewMode = kView3D;
        if (c.dataKind == 2) doc.pVolumeHistogram.reset(new uint32_t[256]());
        doc.fWindowMin = c.dataKind == 2 ? 1000 : 0;
        doc.fWindowMax = c.windowMax;
        doc.iColorScheme = 20;
        doc.iGammaPercent = c.gammaPercent;
        const bool asked = c.note[0] != '\0';
        ScriptedUser user;
        user.AnswerSaveFile(Q(dir.file(c.file)));
        // Cancel is queued only where a note is expected. It turns the result into 0, while the
        // case without a note goes from the chooser straight to 1.
        if (asked) user.AnswerMessageBox(IDCANCEL);
        std::string path;
        EXPECT_EQ(doc.AskSaveImageFiles("Save as", path, kFilePng, c.dataKind, 0, 0, 0, 0),
                  asked ? 0 : 1)
            << c.note;
        ASSERT_EQ(user.shown().size(), asked ? 2u : 1u) << c.note;
        if (!asked) continue;
        EXPECT_EQ(user.shown()[1].text, Q(std::string(c.note) + "\nContinue to save image(s)?"));
        // The type value also carries icon and default-button bits, so it is masked before the
        // button set is compared.
        EXPECT_EQ(user.shown()[1].type & MB_TYPEMASK, MB_OKCANCEL);
    }
}

TEST(SaveFrontEnd, ColourDataGetsOneFilterAndNoNotes) {
    TempDir dir;
    CTarvelDoc doc;
    doc.iSchemeLow = 20;  // a narrowed display would give grey data a note
    ScriptedUser user;
    user.AnswerSaveFile(Q(dir.file("colour.bmp")));
    std::string path;
    // Data kind 3 leaves a single 24-bit filter, where kind 1 offered three 8-bit ones. The chosen
    // name has no number to cut, so the path comes back as typed.
    EXPECT_EQ(doc.AskSaveImageFiles("Save as", path, kFileBmp, 3, 0, 0, 0, 0), 1);
    ASSERT_EQ(user.shown().size(), 1u);
    EXPECT_EQ(user.shown()[0].details, QStringList({"(24-bit)BMP (*.bmp)"}));
    EXPECT_EQ(path, dir.file("colour.bmp"));
}

TEST(SaveFrontEnd, FormatsThatCannotBeSavedAskNothing) {
    CTarvelDoc doc;
    ScriptedUser user;
    std::string path;
    // These formats are turned down before the chooser opens, so no answer is queued and shown()
    // must stay empty.
    for (const int format : {kFilePrj, kFileImg, kFileIif})
        EXPECT_EQ(doc.AskSaveImageFiles("Save as", path, format, 2, 1, 0, 0, 0), 0);
    EXPECT_TRUE(user.shown().empty());
}

}  // namespace
