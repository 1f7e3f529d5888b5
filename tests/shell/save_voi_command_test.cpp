// The save-VOI command through the program: the application opened with a series in 3D, the
// box of the real view taken into the scripted options dialog, the new dataset on disk and
// opened again; the volume in memory put back (or the dataset reloaded); the gates of a gated
// dataset saved one by one.
#include <gtest/gtest.h>

#include <QDialog>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

#include "core/settings.h"
#include "document/CTarvelDoc.h"
#include "document/engine/preferences.h"
#include "export/CSaveVOIOptionDlg.h"
#include "platform/dialog_codes.h"
#include "shell/BarState.h"
#include "shell/CMainFrame.h"
#include "shell/CTarvelApp.h"
#include "shell/CTarvelView.h"
#include "platform/qt/PumpPendingMessages.h"
#include "tests/shell/quiet_program.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/run_python.h"
#include "tests/support/temp_dir.h"
#include "tools/dataset_fixture.h"

namespace {

namespace fs = std::filesystem;

// Returns an empty list when the folder does not exist, because the error_code overload of the
// iterator does not throw. The extension is matched exactly, dot included. Directory order is
// unspecified, so the names are sorted before callers compare lists or take the first one.
std::vector<std::string> Listed(const std::string& folder, const std::string& ext) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& e : fs::directory_iterator(folder, error))
        if (e.path().extension() == ext) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The numbered members of a series "<prefix>NNNN<ext>" in the folder.
std::vector<std::string> Members(const std::string& folder, const std::string& prefix,
                                 const std::string& ext) {
    std::vector<std::string> names;
    // The digit right after the prefix keeps derived names apart from a series: "scan" matches
    // "scan0005.bmp" but not "scan_Tra0005.bmp". The size check comes first so that a name equal
    // to the prefix is not indexed past its end.
    for (const std::string& n : Listed(folder, ext))
        if (n.rfind(prefix, 0) == 0 && n.size() > prefix.size() && std::isdigit(n[prefix.size()]))
            names.push_back(n);
    return names;
}

// Flattens the volume row by row, taking width * samplesPerVoxel bytes from each row, so two
// volumes compare equal by content even if their rows are spaced differently in memory.
std::vector<uint8_t> VolumeBytes(const VolumeBuffer& v) {
    std::vector<uint8_t> bytes;
    for (int z = 0; z < v.slices; ++z)
        for (int y = 0; y < v.height; ++y)
            bytes.insert(bytes.end(), v.Row8(z, y), v.Row8(z, y) + v.width * v.samplesPerVoxel);
    return bytes;
}

// Settings outlive a single test, so the fixture sets those it depends on before each test and
// switches both preferences off afterwards, including when an ASSERT has ended the test early.
class SaveVoiCommand : public testing::Test {
protected:
    void SetUp() override {
        WriteRegInt(kAppName, kPreferencesSection, "Load 3D data automatically", 1);
        WriteRegString(kAppName, kBarStateSection, "State", nullptr);
    }
    void TearDown() override {
        WriteRegInt(kAppName, kPreferencesSection, "Load 3D data automatically", 0);
        WriteRegInt(kAppName, kPreferencesSection, "Keep 3D data in memory if possible", 0);
    }
    // Writes a 64 x 48 x 16 dataset into "data" and returns the paths of its files. Calls with
    // different prefixes share that folder, which is how the gated test builds its eight series.
    std::vector<std::string> Write(FixtureFormat format, const std::string& prefix = "scan") {
        DatasetFixture fixture;
        fixture.folder = dir.file("data");
        fixture.prefix = prefix;
        fixture.format = format;
        fixture.width = 64;
        fixture.height = 48;
        fixture.count = 16;
        fixture.scanLog = true;
        fixture.reconstruction = true;
        return WriteDataset(fixture);
    }
    // Starts the program with the dataset as its command-line argument and returns the frame once
    // the document is in 3D. The checks are EXPECTs because an ASSERT cannot be used in a function
    // that returns a value.
    CMainFrame& Open(QuietApp& app, const std::string& path) {
        EXPECT_TRUE(app.InitInstance({"tarvel", QString::fromStdString(path)}));
        PumpPendingMessages();
        // A series taken for projections opens in 2D by the preferences: asked for in 3D.
        if (app.Document()->iViewMode != kView3D) {
            EXPECT_EQ(app.Document()->LoadDataset(path, 1, 0, 4, 0, 0), 0);
        }
        PumpPendingMessages();
        EXPECT_EQ(app.Document()->iViewMode, kView3D);
        return *app.MainFrame();
    }
    // The box of the real view, as the view draws it.
    static void DrawBox(CMainFrame& frame, int x0, int x1, int y0, int y1, int z0, int z1) {
        CTarvelDoc& doc = *frame.Document();
        // With the VOI hidden, SaveVOI first puts up a message box, which would get in the way of
        // the scripted dialog answer. The upper bounds are exclusive: x from 10 to 30 gives a
        // width of 20.
        doc.bShowVoi = 1;
        frame.MainView()->ApplyDisplayOptions();
        frame.MainView()->UpdateRoiWindows(x0, x1, y0, y1, z0, z1);
    }

    tq::test::TempDir dir;
};

TEST_F(SaveVoiCommand, TurnedViewsBoxIsSavedAndOpensAgainWithItsSize) {
    const auto paths = Write(FixtureFormat::Bmp8);
    ScriptedUser user;
    QuietApp app;
    CMainFrame& frame = Open(app, paths[0]);
    ASSERT_FALSE(HasFatalFailure());
    CTarvelDoc& doc = *app.Document();
    doc.poseView.SetEulerAngles(0, 0, 20);
    doc.NavigateTo(-1, -1, -1, 1, 255, 0);
    PumpPendingMessages();
    DrawBox(frame, 10, 30, 20, 40, 5, 15);

    std::vector<int> shown;
    // Answers are queued before SaveVOI is called, since the call runs its dialogs to the end
    // before it returns. The box is copied out here, while the dialog still exists, and checked
    // afterwards.
    user.AnswerDialog([&](QDialog& dialog) {
        auto& dlg = static_cast<CSaveVOIOptionDlg&>(dialog);
        shown = {dlg.iVoiOffsetX, dlg.iVoiOffsetY, dlg.iVoiOffsetZ,
                 dlg.nVoiWidth,   dlg.nVoiHeight,  dlg.wVoiSlices};
        EXPECT_GT(dlg.wMarginX, 0);  // the turn reaches out of the volume
        EXPECT_EQ(dlg.bFileType, 0);
        dlg.accept();
        return IDOK;
    });
    fs::create_directories(dir.file("out"));
    // The first argument picks the orientation, seen in the file names: 0 gives "_Tra", 1 "_Cor"
    // and 2 "_Sag". The result is the number of datasets saved. Only the folder of the given path
    // shows up in the output; the names come from the source prefix, not from "voi".
    EXPECT_EQ(frame.SaveVOI(0, dir.file("out/voi")), 1);
    EXPECT_EQ(shown, (std::vector<int>{10, 20, 5, 20, 20, 10}));
    EXPECT_EQ(Members(dir.file("out"), "scan_Tra", ".bmp").size(), 10u);
    EXPECT_EQ(Listed(dir.file("out"), ".log"), (std::vector<std::string>{"scan_Tra.log"}));
    EXPECT_EQ(frame.StatusBarPanes().PaneText(1), "3D(disk)");  // the volume went back out

    // Saved slices keep their position in the volume: the box starts at z = 5, so the first file
    // is number 0005, not 0000.
    const std::string first = dir.file("out/scan_Tra0005.bmp");
    ASSERT_TRUE(fs::exists(first));
    ASSERT_EQ(doc.LoadDataset(first, 1, 0, 4, 0, 0), 0);
    EXPECT_EQ(doc.nImageWidth, 20);
    EXPECT_EQ(doc.nImageHeight, 20);
    EXPECT_EQ(doc.dsInfo.iTotalSeq, 10);
    EXPECT_EQ(app.ExitInstance(), 0);
}

// Two passes over the same question. Cancel returns 0 before any options dialog but leaves the VOI
// switched on, so the flag has to be cleared again before the second pass or the question would
// not come back.
TEST_F(SaveVoiCommand, TheVoiTurnedOnAsksFirstAndCancelKeepsItShown) {
    const auto paths = Write(FixtureFormat::Bmp8);
    ScriptedUser user;
    QuietApp app;
    CMainFrame& frame = Open(app, paths[0]);
    ASSERT_FALSE(HasFatalFailure());
    CTarvelDoc& doc = *app.Document();
    doc.bShowVoi = 0;
    user.AnswerMessageBox(IDCANCEL);
    EXPECT_EQ(frame.SaveVOI(0, dir.file("out/voi")), 0);
    ASSERT_EQ(user.shown().size(), 1u);  // no dialog after Cancel
    EXPECT_EQ(user.shown()[0].caption, "Attention");
    EXPECT_TRUE(user.shown()[0].text.startsWith(
        "Volume of interest for saving was not shown. It is now turned on (default to the central "
        "80%).\nYou can turn it on/off via view menu, or press CTRL SHIFT V.\n"));
    EXPECT_TRUE(user.shown()[0].text.endsWith("start again.\nContinue?"));
    EXPECT_EQ(doc.bShowVoi, 1);
    EXPECT_FALSE(fs::exists(dir.file("out")));

    // OK: the dialog starts from the central 80% of the 64 x 48 x 16 volume.
    doc.bShowVoi = 0;
    std::vector<int> box;
    // Answers are used in the order the prompts appear: the question first, then the options
    // dialog. Cancelling the dialog makes SaveVOI return 0, as cancelling the question does.
    user.AnswerMessageBox(IDOK).AnswerDialog([&](QDialog& dialog) {
        auto& dlg = static_cast<CSaveVOIOptionDlg&>(dialog);
        box = {dlg.iVoiOffsetX, dlg.iVoiOffsetY, dlg.iVoiOffsetZ,
               dlg.nVoiWidth,   dlg.nVoiHeight,  dlg.wVoiSlices};
        return IDCANCEL;
    });
    EXPECT_EQ(frame.SaveVOI(0, dir.file("out/voi")), 0);
    // Offsets are a tenth of each axis and sizes four fifths, each truncated on its own: 6.4, 4.8
    // and 1.6 become 6, 4 and 1; 51.2, 38.4 and 12.8 become 51, 38 and 12. Truncating the end
    // positions instead would give 39 rows and 13 slices.
    EXPECT_EQ(box, (std::vector<int>{6, 4, 1, 51, 38, 12}));
    EXPECT_EQ(app.ExitInstance(), 0);
}

// A colour volume on disk that cannot come into memory: OK shows the dialog again, Cancel saves
// from the source images.
TEST_F(SaveVoiCommand, ColourVolumeThatCannotComeIntoMemoryAsks) {
    const auto paths = Write(FixtureFormat::Bmp24);
    ScriptedUser user;
    QuietApp app;
    CMainFrame& frame = Open(app, paths[0]);
    ASSERT_FALSE(HasFatalFailure());
    CTarvelDoc& doc = *app.Document();
    ASSERT_EQ(doc.bRgbVolume, 1);
    ASSERT_FALSE(doc.pImg3D);  // on disk
    // Reporting no free memory makes the move of the volume into memory fail, whatever the machine
    // running the test has.
    doc.availableMemory = []() -> uint64_t { return 0; };
    DrawBox(frame, 8, 40, 4, 36, 2, 14);
    const QString question = "Failed loading 3D data (RGB) into memory. \nTry with a smaller VOI?";
    int dialogs = 0;
    const auto accept = [&](QDialog& dialog) {
        ++dialogs;
        static_cast<CSaveVOIOptionDlg&>(dialog).accept();
        return IDOK;
    };
    fs::create_directories(dir.file("out"));
    // The first round: the dialog is accepted, the load fails, OK to the question brings the
    // dialog back, and that one is cancelled. This gives two dialogs but three prompts, so the
    // question is entry 1 of shown().
    user.AnswerDialog(accept).AnswerMessageBox(IDOK).AnswerDialog([&](QDialog&) {
        ++dialogs;
        return IDCANCEL;
    });
    EXPECT_EQ(frame.SaveVOI(0, dir.file("out/voi")), 0);
    EXPECT_EQ(dialogs, 2);
    EXPECT_FALSE(doc.pImg3D);  // the failed move leaves no empty volume behind
    ASSERT_EQ(user.shown().size(), 3u);
    EXPECT_EQ(user.shown()[1].caption, "Attention!");
    EXPECT_EQ(user.shown()[1].text, question);
    EXPECT_TRUE(Listed(dir.file("out"), ".bmp").empty());

    user.AnswerDialog(accept).AnswerMessageBox(IDCANCEL);
    EXPECT_EQ(frame.SaveVOI(0, dir.file("out/voi")), 1);
    EXPECT_EQ(user.shown().back().text, question);
    // Slices 2 up to but not including 14 make 12 files, written although the volume never came
    // into memory.
    ASSERT_EQ(Members(dir.file("out"), "scan_Tra", ".bmp").size(), 12u);
    EXPECT_FALSE(doc.pImg3D);
    // The colours of the source files, read by PIL.
    const char* script = R"(
import sys, glob, numpy as np
from PIL import Image
src = sorted(glob.glob(sys.argv[1] + '/scan[0-9]*.bmp'))
out = sorted(glob.glob(sys.argv[2] + '/scan_Tra[0-9]*.bmp'))
vol = np.stack([np.asarray(Image.open(f).convert('RGB'))[::-1] for f in src])
ok = len(out) == 12
for k, f in enumerate(out):
    img = np.asarray(Image.open(f).convert('RGB'))[::-1]
    ok &= np.array_equal(img[:, :32], vol[2 + k, 4:36, 8:40])
print('same' if ok else 'different')
)";
    int status = -1;
    // The script flips the rows of both sides, because the box counts y from the bottom row while
    // PIL returns the top row first. Output slice k must equal source slice 2 + k, rows 4 to 35,
    // columns 8 to 39; columns of the output past the 32nd are not compared.
    EXPECT_EQ(tq::test::RunPython(script, {dir.file("data"), dir.file("out")}, &status),
              "same\n");
    EXPECT_EQ(app.ExitInstance(), 0);
}

TEST_F(SaveVoiCommand, WidthsOfTransaxialAndCoronalSavesAreWholeWords) {
    const auto paths = Write(FixtureFormat::Bmp8);
    ScriptedUser user;
    QuietApp app;
    CMainFrame& frame = Open(app, paths[0]);
    ASSERT_FALSE(HasFatalFailure());
    for (int orientation : {1, 2}) {
        // Drawn again on each pass so that both saves start from the same box, whatever the
        // previous save left in the view. The box is 61 wide, which is not a multiple of 4, and
        // takes the full 48 rows and 16 slices.
        DrawBox(frame, 0, 61, 0, 48, 0, 16);
        user.AnswerDialog([&](QDialog& dialog) {
            static_cast<CSaveVOIOptionDlg&>(dialog).accept();
            return IDOK;
        });
        const std::string folder = dir.file("out" + std::to_string(orientation));
        fs::create_directories(folder);
        ASSERT_EQ(frame.SaveVOI(orientation, folder + "/voi"), 1) << orientation;
        const auto files = Members(folder, orientation == 1 ? "scan_Cor" : "scan_Sag", ".bmp");
        ASSERT_FALSE(files.empty());
        int width = 0, height = 0;
        // A separate document reads the header of the saved file, leaving the one in the running
        // program untouched.
        CTarvelDoc probe;
        BITMAPINFOHEADER header{};
        std::string report;
        int count = 0, firstIndex = 0, step = 0;
        ASSERT_TRUE(probe.GetImageFileInfo(folder + "/" + files[0], report, &header, &count,
                                           &firstIndex, &step, nullptr, nullptr, nullptr,
                                           nullptr, 4, 0));
        width = header.biWidth;
        // A bitmap header stores a negative height when its rows run from the top down, so only
        // the magnitude is compared.
        height = std::abs(header.biHeight);
        // A coronal save writes one file per row, 48 of them, with x across the image. A sagittal
        // save writes one file per column, 61 of them, with the 48 rows across. Slices run
        // vertically in both, hence the common height of 16.
        if (orientation == 1) {
            EXPECT_EQ(width, 64);  // 61 wide, saved 64
            EXPECT_EQ(files.size(), 48u);
        } else {
            EXPECT_EQ(files.size(), 61u);  // sagittal: the 61 stay
            EXPECT_EQ(width, 48);
        }
        EXPECT_EQ(height, 16);
    }
    EXPECT_EQ(app.ExitInstance(), 0);
}

TEST_F(SaveVoiCommand, TiffChoiceTakesTheFilesAndPutsTheVolumeBack) {
    // Has to be set before the program opens the dataset, so that the volume is loaded into memory
    // and there is something to put back after the save.
    WriteRegInt(kAppName, kPreferencesSection, "Keep 3D data in memory if possible", 1);
    const auto paths = Write(FixtureFormat::Tif8);
    ScriptedUser user;
    QuietApp app;
    CMainFrame& frame = Open(app, paths[0]);
    ASSERT_FALSE(HasFatalFailure());
    CTarvelDoc& doc = *app.Document();
    ASSERT_TRUE(doc.pImg3D);
    // A copy of the contents, not a pointer, since the save may replace the buffer. The pointer is
    // read afresh afterwards for the comparison.
    const std::vector<uint8_t> before = VolumeBytes(*doc.pImg3D);
    DrawBox(frame, 8, 40, 4, 36, 2, 14);
    user.AnswerDialog([&](QDialog& dialog) {
        auto& dlg = static_cast<CSaveVOIOptionDlg&>(dialog);
        EXPECT_EQ(dlg.bFileType, 3);  // a TIFF dataset proposes PNG
        dlg.bFileType = 1;
        dlg.accept();
        return IDOK;
    });
    fs::create_directories(dir.file("out"));
    ASSERT_EQ(frame.SaveVOI(0, dir.file("out/voi")), 1);
    ASSERT_TRUE(doc.pImg3D);
    EXPECT_EQ(doc.bImg3DInRam, 1);
    EXPECT_TRUE(VolumeBytes(*doc.pImg3D) == before);
    ASSERT_EQ(Members(dir.file("out"), "scan_Tra", ".tif").size(), 12u);

    // The values are the source's, written as 16-bit samples, read by tifffile.
    const char* script = R"(
import sys, glob, numpy as np, tifffile
src = sorted(glob.glob(sys.argv[1] + '/scan[0-9]*.tif'))
out = sorted(glob.glob(sys.argv[2] + '/scan_Tra[0-9]*.tif'))
vol = np.stack([tifffile.imread(f)[::-1] for f in src])
ok = True
for k, f in enumerate(out):
    img = tifffile.imread(f)[::-1]
    ok &= img.dtype == np.uint16 and np.array_equal(img[:, :32], vol[2 + k, 4:36, 8:40])
print('same' if ok else 'different')
)";
    // array_equal compares values across types, so 8-bit sources can match 16-bit output; the
    // script checks the sample type separately.
    int status = -1;
    const std::string printed = tq::test::RunPython(
        script, {dir.file("data"), dir.file("out")}, &status);
    EXPECT_EQ(printed, "same\n");

    // A volume that cannot come back takes the dataset's loading road again.
    int calls = 0;
    // The first query is told there is no memory and later ones that there is no limit, so putting
    // the volume back fails while the reload that follows succeeds.
    doc.availableMemory = [&calls]() -> uint64_t { return calls++ == 0 ? 0 : UINT64_MAX; };
    DrawBox(frame, 8, 40, 4, 36, 2, 14);
    user.AnswerDialog([&](QDialog& dialog) {
        auto& dlg = static_cast<CSaveVOIOptionDlg&>(dialog);
        dlg.bFileType = 1;
        dlg.accept();
        return IDOK;
    });
    fs::create_directories(dir.file("again"));
    ASSERT_EQ(frame.SaveVOI(0, dir.file("again/voi")), 1);
    EXPECT_EQ(doc.iViewMode, kView3D);
    EXPECT_EQ(doc.bVolumeLoaded, 1);
    EXPECT_GE(calls, 2);  // refused once for the put-back, then asked again by the reload
    EXPECT_EQ(app.ExitInstance(), 0);
}

// Builds eight gates as eight series in one folder, removes one after opening, and expects the
// save to carry on past the gap and report it at the end.
TEST_F(SaveVoiCommand, EveryGateIsSavedAndAMissingGateIsNamed) {
    std::vector<std::string> first, third;
    for (int g = 0; g < 8; ++g) {
        char prefix[32];
        // The gate number takes two digits and the 08 after it is literal: gate index 3 gives
        // "scan~#0308~".
        std::snprintf(prefix, sizeof prefix, "scan~#%02d08~", g);
        const auto paths = Write(FixtureFormat::Bmp8, prefix);
        if (g == 0) first = paths;
        if (g == 3) third = paths;
    }
    ScriptedUser user;
    // Queued before the program starts, because the question about the bins comes up while the
    // dataset is being opened.
    user.AnswerMessageBox(IDYES);  // every bin
    QuietApp app;
    CMainFrame& frame = Open(app, first[0]);
    ASSERT_FALSE(HasFatalFailure());
    CTarvelDoc& doc = *app.Document();
    ASSERT_EQ(doc.nBins, 8);
    // Removed only after opening, when the document has already counted eight bins, so the gap is
    // met during the save. Index 3 is reported as gate 4, since messages count from one.
    for (const std::string& p : third) fs::remove(p);
    DrawBox(frame, 8, 40, 4, 36, 2, 14);
    user.AnswerDialog([&](QDialog& dialog) {
        auto& dlg = static_cast<CSaveVOIOptionDlg&>(dialog);
        EXPECT_EQ(dlg.bGated, 1);
        dlg.accept();
        return IDOK;
    });
    user.AnswerMessageBox(IDOK);  // gate 4's own failure
    user.AnswerMessageBox(IDOK);  // the gates' summary
    // An empty path puts the output beside the source files. One options dialog serves all gates,
    // and the result counts those that succeeded: 8 - 1 = 7.
    EXPECT_EQ(frame.SaveVOI(0, ""), 7);
    ASSERT_GE(user.shown().size(), 3u);
    EXPECT_EQ(user.shown().back().caption, "Attention!");
    EXPECT_EQ(user.shown().back().text, "\nFailed to save VOI for gate 4");
    const auto saved = Listed(dir.file("data"), ".bmp");
    for (int g = 0; g < 8; ++g) {
        char name[48];
        // Each gate keeps its own prefix, and numbering starts at the box's first slice, 2: the
        // first gate gives "scan~#0008~_Tra0002.bmp". The removed gate must leave no such file.
        std::snprintf(name, sizeof name, "scan~#%02d08~_Tra0002.bmp", g);
        EXPECT_EQ(std::count(saved.begin(), saved.end(), name), g == 3 ? 0 : 1) << name;
    }
    EXPECT_EQ(app.ExitInstance(), 0);
}

}  // namespace
