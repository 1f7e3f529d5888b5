// Actions > Save ... through the real frame over written series: the names and titles the
// commands propose, the roads they take, and the files they write, read back by PIL.
#include <gtest/gtest.h>

#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <filesystem>

#include "document/CTarvelDoc.h"
#include "formats/file_names.h"
#include "shell/CMainFrame.h"
#include "shell/CTarvelView.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/run_python.h"
#include "tests/support/temp_dir.h"
#include "tools/dataset_fixture.h"

namespace {

namespace fs = std::filesystem;
using Kind = ScriptedUser::Kind;

// Each test loads a written series into a real document and frame, then runs the save commands
// with the answers lined up in advance. A command's route is checked by the boxes it showed, and
// its output by reading the files back in Python.
class SaveCommandsTest : public ::testing::Test {
protected:
    // A series "scan0000 ..." of `count` pictures opened in 2D and loaded for 3D viewing.
    void Open(FixtureFormat format, int width, int height, int count, bool keep = false,
              int resize = 1) {
        DatasetFixture f;
        f.folder = dir.path().string();
        f.format = format;
        f.width = width;
        f.height = height;
        f.count = count;
        f.scanLog = true;
        f.reconstruction = true;
        const std::vector<std::string> paths = WriteDataset(f);
        ScriptedUser quiet;
        // The 2D load comes first: the 3D load works on the dataset that the document already has
        // open.
        ASSERT_EQ(doc.LoadDataset(paths[0], -1, 0, 4, 0, 1), 0);
        std::string report;
        // The loader takes its options by pointer, so the flag needs a variable of its own. The
        // one resize factor is passed for all three axes.
        const uint8_t k = keep;
        ASSERT_TRUE(
            frame.LoadFor3DViewing(report, nullptr, &k, &resize, &resize, &resize, 1, 4))
            << report;
        ASSERT_EQ(doc.iViewMode, kView3D);
    }
    // What the first box of `command` after the save warning (answered Yes when `rotated`)
    // showed, cancelled there (a message box with `answer`).
    ScriptedUser::Shown FirstBox(int command, Kind kind, bool rotated = false,
                                 int answer = IDCANCEL) {
        // The answers must be queued before the command runs, because the command returns only
        // after its boxes are closed.
        ScriptedUser user;
        if (rotated) user.AnswerMessageBox(IDYES);
        if (kind == Kind::SaveFile)
            user.AnswerSaveFile(QString());
        else
            user.AnswerMessageBox(answer);
        EXPECT_TRUE(frame.RunCommand(command)) << command;
        const size_t at = rotated ? 1 : 0;
        // Returned by value, since the list goes away with `user`. If the expected box never came,
        // an empty record is returned and the caller's comparison fails.
        return user.shown().size() > at ? user.shown()[at] : ScriptedUser::Shown{};
    }
    std::string Python(const std::string& script, const std::vector<std::string>& args) {
        int status = 0;
        const std::string out = tq::test::RunPython(script, args, &status);
        // An EXPECT is used because ASSERT cannot stand in a function that returns a value.
        EXPECT_EQ(status, 0) << out;
        return out;
    }

    // The frame is declared last so that it is destroyed first, while the document it points to
    // still exists.
    tq::test::TempDir dir;
    CTarvelDoc doc;
    CMainFrame frame{&doc};
};

}  // namespace

TEST_F(SaveCommandsTest, ProposedNamesAndTitles) {
    // The resize factor of 2 gives the names their "RS2" part and halves the volume to 16 x 12 x
    // 4.
    Open(FixtureFormat::Tif16, 32, 24, 8, false, 2);
    struct Case {
        int command;
        const char* title;
        const char* name;
    } cases[] = {
        {CMainFrame::ID_SAVE_CORONAL_DATASET, "Save resampled coronal(X-Z) images as a new dataset",
         "scan_RS2_Cor"},
        {CMainFrame::ID_SAVE_SAGITTAL_DATASET,
         "Save resamped sagittal(Z-Y) images as a new dataset", "scan_RS2_Sag"},
        {CMainFrame::ID_SAVE_TRANSAXIAL_DATASET,
         "Save resamped transaxial(X-Y) images(smoothed) as a new dataset", "scan_RS2_Tra"},
        {CMainFrame::ID_SAVE_SAGITTAL_IMAGE,
         "Save current resamped sagittal(Z-Y) view as a single image", "scan_RS2_Sag3"},
    };
    // Sagittal slices are numbered by X directly, hence "Sag3" in the last case.
    doc.iCurX = 3;
    for (const Case& c : cases) {
        const ScriptedUser::Shown shown = FirstBox(c.command, Kind::SaveFile);
        EXPECT_EQ(shown.caption.toStdString(), c.title);
        EXPECT_EQ(shown.text.toStdString(), dir.file(c.name));
    }
    // The first row of the coronal view is the last from the top.
    doc.iCurY = 0;
    // Coronal images count from the other end: 12 rows after resizing, so row 0 is 12 - 1 - 0 =
    // 11.
    EXPECT_EQ(FirstBox(CMainFrame::ID_SAVE_CORONAL_IMAGE, Kind::SaveFile).text.toStdString(),
              dir.file("scan_RS2_Cor11"));
    // A VOI proposes its corner; in overlay mode coronal saving is refused.
    doc.iViewMode = kView3DVoi;
    doc.nVoiSlices = doc.nVoiSlicesTotal;
    // Three different numbers, so that an exchange of axes would show in "x4y5z6". The corner
    // takes the place of the "RS2" part.
    doc.voiOrigin[0] = 4;
    doc.voiOrigin[1] = 5;
    doc.voiOrigin[2] = 6;
    EXPECT_EQ(FirstBox(CMainFrame::ID_SAVE_CORONAL_DATASET, Kind::SaveFile).text.toStdString(),
              dir.file("scan_x4y5z6_Cor"));
    doc.bOverlayMode = 1;
    const ScriptedUser::Shown refused =
        FirstBox(CMainFrame::ID_SAVE_CORONAL_DATASET, Kind::MessageBox, false, IDOK);
    // The refusal comes before any file chooser, so the message box is the first thing shown.
    EXPECT_EQ(refused.text, "Saving overlaid coronal(X-Z) images is not provided.");
    EXPECT_EQ(refused.caption, "Attention!");
    doc.bOverlayMode = 0;
}

TEST_F(SaveCommandsTest, CoronalDatasetIsWrittenAndReadBackByPil) {
    Open(FixtureFormat::Tif16, 32, 24, 8);
    ScriptedUser user;
    user.AnswerSaveFile(QString::fromStdString(dir.file("out/cor.tif")));
    // The folder has to exist before the command runs, because the answer names a file inside it.
    fs::create_directories(dir.file("out"));
    ASSERT_TRUE(frame.RunCommand(CMainFrame::ID_SAVE_CORONAL_DATASET));
    ASSERT_GE(user.shown().size(), 1u);
    // The chooser's details list the formats on offer.
    EXPECT_TRUE(user.shown()[0].details.join("|").contains("16-bit")) << "16-bit data offer TIFF";
    // The pattern accepts only names with a four-digit number, so other TIFF files with this
    // prefix would not be counted.
    const std::string out = Python(R"(
import sys, glob, re, tifffile
files = sorted(f for f in glob.glob(sys.argv[1] + '/cor*.tif') if re.search(r'cor\d{4}\.tif$', f))
print(len(files), tifffile.imread(files[0]).shape, tifffile.imread(files[0]).dtype)
)",
                                   {dir.file("out")});
    // One coronal image for each of the 24 rows, each 8 slices high and 32 pixels wide, with the
    // 16-bit samples kept.
    EXPECT_EQ(out, "24 (8, 32) uint16\n");
    EXPECT_TRUE(fs::exists(dir.file("out/cor.log")));
}

TEST_F(SaveCommandsTest, ATurnAboutZKeepsTransaxialImagesButTurnsCoronalOnesInMemory) {
    Open(FixtureFormat::Tif16, 32, 24, 8);
    // Axis 2 is Z. Turning about it moves the pixels within each transaxial slice but mixes rows
    // and columns for the other two planes.
    doc.poseView.RotateAboutAxis(0.3f, 2);
    // Transaxial: not a rotated save, 16-bit choices stay.
    ScriptedUser::Shown shown =
        FirstBox(CMainFrame::ID_SAVE_TRANSAXIAL_DATASET, Kind::SaveFile, true);
    EXPECT_EQ(shown.kind, Kind::SaveFile);
    EXPECT_TRUE(shown.details.join("|").contains("16-bit"));
    // Coronal: the volume must come into memory first, which the person is warned of.
    shown = FirstBox(CMainFrame::ID_SAVE_CORONAL_DATASET, Kind::MessageBox, true);
    // rfind with position 0 can match only at the start of the text, so a result of 0 means
    // "begins with".
    EXPECT_EQ(shown.text.toStdString().rfind("Saving coronal(X-Z) images with rotation applied "
                                             "requires 3D-data to be kept in memory.",
                                             0),
              0u)
        << shown.text.toStdString();
    EXPECT_FALSE(fs::exists(dir.file("scan_Cor0000.bmp")));
    // Going on, the choice is 8-bit only.
    ScriptedUser user;
    // The rotation warning, the notice about memory, and then the chooser, which is cancelled once
    // its formats have been recorded.
    user.AnswerMessageBox(IDYES).AnswerMessageBox(IDOK).AnswerSaveFile(QString());
    ASSERT_TRUE(frame.RunCommand(CMainFrame::ID_SAVE_CORONAL_DATASET));
    ASSERT_EQ(user.shown().size(), 3u);
    EXPECT_FALSE(user.shown()[2].details.join("|").contains("16-bit"))
        << user.shown()[2].details.join("|").toStdString();
}

TEST_F(SaveCommandsTest, RotatedVolumeInMemoryIsSavedAtItsWidth) {
    // A colour series kept in memory, so the rotated save works on the volume that is already
    // there.
    Open(FixtureFormat::Bmp24, 20, 12, 6, true);
    ASSERT_NE(doc.pImg3D, nullptr);
    ASSERT_EQ(doc.pImg3D->samplesPerVoxel, 3) << "a colour volume";
    // A small turn about axis 0 (X) tips the transaxial slices out of their plane while their
    // width stays near the original 20.
    doc.poseView.RotateAboutAxis(0.05f, 0);
    fs::create_directories(dir.file("out"));
    ScriptedUser user;
    user.AnswerMessageBox(IDYES)
        .AnswerMessageBox(IDOK)
        .AnswerSaveFile(QString::fromStdString(dir.file("out/turned.bmp")))
        .AnswerMessageBox(IDOK);
    ASSERT_TRUE(frame.RunCommand(CMainFrame::ID_SAVE_TRANSAXIAL_DATASET));
    const std::string out = Python(R"(
import sys, glob
from PIL import Image
files = sorted(glob.glob(sys.argv[1] + '/turned*.bmp'))
print(len(files) > 0, Image.open(files[0]).size[0] if files else 0)
)",
                                   {dir.file("out")});
    EXPECT_EQ(out.substr(0, 4), "True") << out;
    // The script prints "True" and a space, five characters, before the width.
    const int width = std::atoi(out.substr(5).c_str());
    EXPECT_GE(width, 20);
    // A width counted in samples instead of pixels would be about 20 * 3 = 60.
    EXPECT_LT(width, 40) << "a colour volume is not three times as wide";
    EXPECT_NE(user.shown().back().text.indexOf("Saved in"), -1) << user.shown().back().text.toStdString();
}

TEST_F(SaveCommandsTest, AFailedMoveIntoMemoryOffersTheVoiSaveForCoronalOnly) {
    Open(FixtureFormat::Tif16, 32, 24, 8);
    // Reports a single free byte, so the move into memory is turned down without using up real
    // memory.
    doc.availableMemory = [] { return uint64_t(1); };
    doc.poseView.RotateAboutAxis(0.3f, 0);  // every plane is turned
    {
        ScriptedUser user;
        user.AnswerMessageBox(IDYES)
            .AnswerMessageBox(IDOK)
            .AnswerSaveFile(QString::fromStdString(dir.file("cor.bmp")))
            .AnswerMessageBox(IDOK)       // on to the VOI save
            .AnswerMessageBox(IDCANCEL);  // whose first question is declined
        ASSERT_TRUE(frame.RunCommand(CMainFrame::ID_SAVE_CORONAL_DATASET));
        // The rotation warning, the notice about memory, the chooser, the failure, and the first
        // question of the VOI save.
        ASSERT_EQ(user.shown().size(), 5u);
        const ScriptedUser::Shown& failed = user.shown()[3];
        EXPECT_EQ(failed.caption, "Attention!");
        // OK and Cancel, because the person may go on to a VOI or stop; the mask keeps only the
        // button bits.
        EXPECT_EQ(failed.type & 0xF, uint32_t(MB_OKCANCEL));
        EXPECT_TRUE(failed.text.startsWith("Failed to allocate")) << failed.text.toStdString();
        EXPECT_TRUE(failed.text.endsWith(
            "\nFailed loading. Do you want to select a VOI w/o reduced resolution?. "));
        EXPECT_TRUE(user.shown()[4].text.startsWith("Volume of interest for saving was not shown."))
            << user.shown()[4].text.toStdString();
    }
    {
        ScriptedUser user;
        user.AnswerMessageBox(IDYES)
            .AnswerSaveFile(QString::fromStdString(dir.file("tra.bmp")))
            .AnswerMessageBox(IDOK);
        ASSERT_TRUE(frame.RunCommand(CMainFrame::ID_SAVE_TRANSAXIAL_DATASET));
        // The rotation warning, the chooser and a plain error. The VOI is only suggested in the
        // text here, and the command ends.
        ASSERT_EQ(user.shown().size(), 3u);
        EXPECT_EQ(user.shown()[2].caption, "Error!");
        EXPECT_TRUE(user.shown()[2].text.endsWith(
            "\nFailed loading data into memory. Try with reduced resoultion or select a VOI. "));
    }
    // Neither failed attempt may leave the document claiming a volume in memory, or a first image
    // on disk.
    EXPECT_EQ(doc.bImg3DInRam, 0);
    EXPECT_FALSE(fs::exists(dir.file("cor0000.bmp")));
    EXPECT_FALSE(fs::exists(dir.file("tra0000.bmp")));
}

TEST_F(SaveCommandsTest, SelectAVoiInTwoDReloadsForThreeDAndStopsWhenTheReloadFails) {
    DatasetFixture f;
    f.format = FixtureFormat::Bmp8;
    f.width = 32;
    f.height = 24;
    f.count = 6;
    // Two identical series: one is deleted after opening to make the reload fail, the other stays
    // for the reload that works.
    for (const char* folder : {"gone", "kept"}) {
        f.folder = dir.file(folder);
        WriteDataset(f);
    }
    {
        ScriptedUser quiet;
        ASSERT_EQ(doc.LoadDataset(dir.file("gone/scan0000.bmp"), -1, 0, 4, 0, 1), 0);
    }
    ASSERT_EQ(doc.iViewMode, kView2D);
    // The 2D view is already open, so the loss of the files is noticed only when the command reads
    // them again for 3D.
    fs::remove_all(dir.file("gone"));
    {
        ScriptedUser user;
        user.AnswerMessageBox(IDOK);
        ASSERT_TRUE(frame.RunCommand(CMainFrame::ID_SELECT_VOI_TO_SAVE));
        ASSERT_EQ(user.shown().size(), 1u) << "no VOI dialog after the failed reload";
        EXPECT_EQ(user.shown().back().caption, "Error!");
        EXPECT_EQ(user.shown().back().text, "Failed loading the dataset for 3D viewing. ");
    }
    {
        ScriptedUser quiet;
        // The same document is used again, which shows that the failed reload did not block a
        // later load.
        ASSERT_EQ(doc.LoadDataset(dir.file("kept/scan0000.bmp"), -1, 0, 4, 0, 1), 0);
    }
    ASSERT_EQ(doc.iViewMode, kView2D);
    ScriptedUser user;
    user.AnswerMessageBox(IDCANCEL);
    ASSERT_TRUE(frame.RunCommand(CMainFrame::ID_SELECT_VOI_TO_SAVE));
    // The reload comes before the question, so the document stays in 3D even though the VOI was
    // declined.
    EXPECT_EQ(doc.iViewMode, kView3D);
    EXPECT_EQ(doc.bVolumeLoaded, 1);
    ASSERT_EQ(user.shown().size(), 1u);
    EXPECT_TRUE(user.shown()[0].text.startsWith("Volume of interest for saving was not shown."));
}

TEST_F(SaveCommandsTest, CaptureOfTheTransaxialViewAloneAndASeries) {
    Open(FixtureFormat::Bmp8, 24, 16, 120);
    // With both side views hidden, the picture holds the transaxial view alone and its size is
    // easy to predict.
    doc.bShowCoronal = doc.bShowSagittal = 0;
    doc.annotSettings.nPaneMode = 0;
    doc.iAnimationAxis = 2;  // no sagittal view: corrected to slices
    frame.resize(900, 700);
    frame.show();
    CImageWinEx* transaxial = frame.MainView()->Window(kWinTransaxial);
    ASSERT_NE(transaxial, nullptr);
    // The window gets its size from the shown frame, so it is read after show(); the picture's
    // expected size is built from it.
    const QSize t = transaxial->size();
    ASSERT_GT(t.width(), 0);
    fs::create_directories(dir.file("cap"));
    {
        ScriptedUser user;
        // Yes chooses the series, and the file name chosen becomes the stem to which each image's
        // number is added.
        user.AnswerMessageBox(IDYES).AnswerSaveFile(QString::fromStdString(dir.file("cap/scan_Scr_.bmp")));
        ASSERT_TRUE(frame.RunCommand(CMainFrame::ID_SAVE_SCREEN_DISPLAY));
        ASSERT_EQ(user.shown().size(), 2u);
        EXPECT_TRUE(user.shown()[0].text.startsWith(
            "The current animation option is to cine through transaxial(X-Y) image slices"));
        EXPECT_EQ(user.shown()[1].caption, "Save screen images changing along Z axis: 0 - 120");
        EXPECT_EQ(user.shown()[1].text.toStdString(), dir.file("scan_Scr_.bmp"));
    }
    // The command itself changed the axis from 2 to 0, because the sagittal view it would have run
    // through is hidden.
    EXPECT_EQ(doc.iAnimationAxis, 0);
    const QColor face = frame.palette().color(QPalette::Button);
    // Prints the number of files with the first and last names, the size of the first picture, and
    // the set of colours in its outer five pixels. Each name is 17 characters long, which the
    // slice cuts off the path.
    const std::string out = Python(R"(
import sys, glob
from PIL import Image
files = sorted(glob.glob(sys.argv[1] + '/scan_Scr_*.bmp'))
print(len(files), files[0][-17:], files[-1][-17:])
im = Image.open(files[0]).convert('RGB')
w, h = im.size
print(w, h)
frame = set(im.getpixel((x, y)) for x in range(w) for y in range(h) if x < 5 or y < 5 or x >= w - 5 or y >= h - 5)
print(frame)
)",
                                   {dir.file("cap")});
    // 120 slices numbered 0 to 119. The size is the view plus 5 pixels on each side, and a border
    // of one colour, the button face, shows that no image pixel spills into it.
    EXPECT_EQ(out, "120 scan_Scr_0000.bmp scan_Scr_0119.bmp\n" +
                       std::to_string(t.width() + 10) + " " + std::to_string(t.height() + 10) +
                       "\n{(" + std::to_string(face.red()) + ", " + std::to_string(face.green()) +
                       ", " + std::to_string(face.blue()) + ")}\n");
    // One capture: named after the position; a folder that cannot take it ends with the error.
    {
        ScriptedUser user;
        // No asks for a single picture. The folder "missing" is never created, so the writing
        // fails and the error box has to follow.
        user.AnswerMessageBox(IDNO)
            .AnswerSaveFile(QString::fromStdString(dir.file("missing/one.bmp")))
            .AnswerMessageBox(IDOK);
        ASSERT_TRUE(frame.RunCommand(CMainFrame::ID_SAVE_SCREEN_DISPLAY));
        ASSERT_EQ(user.shown().size(), 3u);
        EXPECT_EQ(user.shown()[1].caption, "Save current image display as shown");
        EXPECT_TRUE(user.shown()[1].text.endsWith(".bmp"));
        EXPECT_TRUE(QString::fromStdString(GetFileName(user.shown()[1].text.toStdString()))
                        .startsWith("scan0000_X"));
        EXPECT_EQ(user.shown()[2].caption, "Error!");
        EXPECT_EQ(user.shown()[2].text.toStdString(),
                  "Failed writing to " + dir.file("missing/one.bmp") + " ");
    }
    // A single image dataset asks nothing.
    doc.dsInfo.iType = DatasetKind::SingleImage;
    EXPECT_EQ(FirstBox(CMainFrame::ID_SAVE_SCREEN_DISPLAY, Kind::SaveFile).kind, Kind::SaveFile);
    // A busy document has its save commands disabled, so the flag must be down again after the
    // series, the failure and the cancelled save alike.
    EXPECT_EQ(doc.bBusy.load(), 0);
}

TEST_F(SaveCommandsTest, CaptureOfAllThreeViewsInBothLayouts) {
    Open(FixtureFormat::Bmp8, 48, 32, 24);
    doc.bShowCoronal = doc.bShowSagittal = 1;
    doc.annotSettings.nPaneMode = 0;
    frame.resize(1000, 800);
    frame.show();
    CTarvelView& view = *frame.MainView();
    for (int alt : {0, 1}) {
        doc.iAlt3DLayout = alt;
        // The new arrangement takes effect with the refresh, so the window sizes are read only
        // after it.
        view.RefreshAll();
        const QSize t = view.Window(kWinTransaxial)->size(), c = view.Window(kWinCoronal)->size(),
                    s = view.Window(kWinSagittal)->size();
        const std::string name = dir.file("all" + std::to_string(alt) + ".bmp");
        ScriptedUser user;
        user.AnswerMessageBox(IDNO).AnswerSaveFile(QString::fromStdString(name));
        ASSERT_TRUE(frame.RunCommand(CMainFrame::ID_SAVE_SCREEN_DISPLAY));
        // The picture, and a copy beside the build for a person to look at.
        const std::string out = Python(R"(
import sys
from PIL import Image
im = Image.open(sys.argv[1])
print(im.size[0], im.size[1])
im.save(sys.argv[2])
)",
                                       {name, std::string(TARVEL_BINARY_DIR) + "/save_capture_layout" +
                                                  std::to_string(alt) + ".png"});
        // The sagittal view adds to the width and the coronal view to the height in both layouts.
        // Each direction has three strips of 5 pixels, two outside and one between the views: 10 +
        // 5.
        EXPECT_EQ(out, std::to_string(t.width() + 10 + s.width() + 5) + " " +
                           std::to_string(t.height() + 10 + c.height() + 5) + "\n")
            << "layout " << alt;
    }
}

TEST_F(SaveCommandsTest, SaveMenuItemsAndWhenTheyAreEnabled) {
    const QMenu* actions = frame.menuBar()->actions()[0]->menu();
    const QMenu* save = nullptr;
    // Found by its title, so other entries may be added to the Actions menu without breaking the
    // search. The order inside the submenu, however, is compared in full.
    for (const QAction* item : actions->actions())
        if (item->text() == "Save ...") save = item->menu();
    ASSERT_NE(save, nullptr);
    QStringList items;
    for (const QAction* item : save->actions()) items << item->text();
    EXPECT_EQ(items, QStringList({"Select a VOI to Save ...", "Coronal(X-Z) Image As a Single Image",
                                  "Sagittal(Z-Y) Image As a Single Image",
                                  "Transaxial(X-Y) Image As a Single Image",
                                  "Coronal(X-Z) Images As a Dataset",
                                  "Sagittal(Z-Y) Images As a Dataset",
                                  "Transaxial(X-Y) Images As a Dataset", "Screen Display ..."}));
    EXPECT_EQ(actions->actions().back()->text(), "E&xit");

    // Columns: view mode, volume loaded, coronal and sagittal shown, files in the series; then
    // select VOI, coronal image, sagittal image, transaxial image, coronal, sagittal and
    // transaxial datasets, screen display.
    struct Case {
        int mode, volume, shown, files;
        bool enabled[8];
    } cases[] = {
        {kView3D, 1, 1, 8, {true, true, true, true, true, true, true, true}},
        {kView3D, 1, 0, 8, {true, false, false, true, false, false, true, true}},
        {kView2D, 0, 0, 1, {true, false, false, true, false, false, false, true}},
        {kView3DVoi, 1, 1, 8, {false, true, true, true, true, true, true, true}},
        // The capture is always offered; without a dataset it does nothing.
        {kViewNothing, 0, 0, 0, {false, false, false, false, false, false, false, true}},
    };
    // In the same order as the `enabled` columns, since one index is used for both.
    const int ids[8] = {CMainFrame::ID_SELECT_VOI_TO_SAVE,      CMainFrame::ID_SAVE_CORONAL_IMAGE,
                        CMainFrame::ID_SAVE_SAGITTAL_IMAGE,     CMainFrame::ID_SAVE_TRANSAXIAL_IMAGE,
                        CMainFrame::ID_SAVE_CORONAL_DATASET,    CMainFrame::ID_SAVE_SAGITTAL_DATASET,
                        CMainFrame::ID_SAVE_TRANSAXIAL_DATASET, CMainFrame::ID_SAVE_SCREEN_DISPLAY};
    // The states are written straight into the document with nothing loaded, so only the enabling
    // rules are tested. In the 2D row the single file rules out a transaxial dataset, while its
    // one image can still be saved.
    for (const Case& c : cases) {
        doc.iViewMode = c.mode;
        doc.bVolumeLoaded = c.volume;
        doc.bShowCoronal = doc.bShowSagittal = c.shown;
        doc.dsInfo.iTotalSeq = c.files;
        for (int k = 0; k < 8; ++k) {
            CommandState state;
            ASSERT_TRUE(frame.UpdateCommand(ids[k], state));
            EXPECT_EQ(state.enabled, c.enabled[k]) << "mode " << c.mode << " item " << k;
        }
    }
    // A busy document saves nothing but may still choose a VOI.
    doc.iViewMode = kView3D;
    doc.bVolumeLoaded = 1;
    doc.bBusy = 1;
    CommandState state;
    frame.UpdateCommand(CMainFrame::ID_SAVE_CORONAL_DATASET, state);
    EXPECT_FALSE(state.enabled);
    // The same `state` is passed again and is false at this point, so UpdateCommand has to set it
    // to true itself.
    frame.UpdateCommand(CMainFrame::ID_SELECT_VOI_TO_SAVE, state);
    EXPECT_TRUE(state.enabled);
    doc.bBusy = 0;
}
